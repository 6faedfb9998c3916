// Windows and their messages: creation and destruction, delivery, the window classes' own
// processing, and the CWnd and control wrappers.
#include <algorithm>
#include <optional>
#include <vector>

#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include "platform/internal.h"
#include "platform/qtbridge.h"

namespace platform {
namespace {

// Created on first use and never deleted, so the hook stays usable while other statics are being
// destroyed. Deliver calls it only when it tests true.
MessageHook& Hook() {
  static auto* hook = new MessageHook;
  return *hook;
}

// The message that each WindowProc on the stack is handling, for CWnd::Default.
struct CurrentMessage {
  // The three arguments WindowProc received, which Default replays unchanged.
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Holds one entry per WindowProc call still running. A handler that sends another message pushes a
// newer entry on top, so Default always replays the innermost message. Created once and never
// deleted, like the hook.
std::vector<CurrentMessage>& MessageStack() {
  static auto* stack = new std::vector<CurrentMessage>;
  return *stack;
}

// Merges every image of the big icon, then the small one, into one QIcon and skips empty slots.
// With both slots null, the window gets an empty icon and shows none.
void UpdateWindowIcon(Window* window) {
  QIcon icon;
  for (HICON source : {window->bigIcon, window->smallIcon}) {
    if (source == nullptr) continue;
    for (const QImage& image : source->images) icon.addPixmap(QPixmap::fromImage(image));
  }
  window->widget->setWindowIcon(icon);
}

// Only windows without a parent minimise, take system commands and show their icon on the widget.
bool IsTopLevel(const Window* window) { return window->parent == nullptr; }

}  // namespace

// Checks membership in the live set and never reads the object. A handle to a destroyed and freed
// window is therefore rejected without being dereferenced.
bool IsLiveWindow(const Window* window) {
  return window != nullptr && LiveObjects<Window>().count(window) != 0;
}

// Every window must be registered here; every call that checks liveness treats an unregistered one
// as dead.
Window* NewWindow() {
  auto* window = new Window;
  LiveObjects<Window>().insert(window);
  return window;
}

namespace {

// Detaches and releases, children first, but frees no memory, so parent and child links stay
// readable for DestroyWindowTree. Nulling the wrapper's m_hWnd before resetting it keeps ~CWnd
// from calling DestroyWindow again. The template bitmap and dialog font belong to the window and
// are deleted here.
void DestroyRecursive(Window* window) {
  for (Window* child : std::vector<Window*>(window->children)) DestroyRecursive(child);
  if (window->attached != nullptr) {
    window->attached->m_hWnd = nullptr;
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == window->attached) app->m_pMainWnd = nullptr;
    window->attached = nullptr;
  }
  if (window->wrapper) {
    window->wrapper->m_hWnd = nullptr;
    window->wrapper.reset();
  }
  DeleteObject(window->templateBitmap);
  DeleteObject(window->dialogFont);
  ReleaseMenu(window->systemMenu);
  LiveObjects<Window>().erase(window);
}

// Frees memory bottom-up. It runs last because it reads each children list, which DestroyRecursive
// left intact.
void DeleteWindows(Window* window) {
  for (Window* child : window->children) DeleteWindows(child);
  delete window;
}

// WM_DESTROY reaches a parent before its children. The children list is copied and each child
// rechecked because a handler may destroy windows and so change the list.
void SendDestroy(Window* window) {
  Deliver(window, WM_DESTROY, 0, 0);
  for (Window* child : std::vector<Window*>(window->children)) {
    if (IsLiveWindow(child)) SendDestroy(child);
  }
}

}  // namespace

void ForgetWidgets(QWidget* widget);  // widgets.cpp

// A handler may destroy this window itself, hence the second liveness check. The widget pointer is
// saved before DestroyRecursive. The window is unlinked from its parent's list so that the parent
// never reaches freed memory.
void DestroyWindowTree(Window* window) {
  if (!IsLiveWindow(window)) return;
  SendDestroy(window);
  if (!IsLiveWindow(window)) return;
  QWidget* widget = window->widget;
  DestroyRecursive(window);
  if (window->parent != nullptr) {
    auto& siblings = window->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
  if (widget != nullptr) {
    ForgetWidgets(widget);
    delete widget;
  }
  DeleteWindows(window);
}

// The hook sees every message, including those of subclassed windows, before any handler. It may
// destroy the window, so liveness is checked again. An attached CWnd gets the message; otherwise
// class processing runs directly.
LRESULT Deliver(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLiveWindow(window)) return 0;
  if (Hook()) Hook()({window, message, wParam, lParam});
  if (!IsLiveWindow(window)) return 0;
  if (window->attached != nullptr) return window->attached->WindowProc(message, wParam, lParam);
  return ClassProc(window, message, wParam, lParam);
}

// Packs a button click: id in the low word, BN_CLICKED in the high word, the control as lParam.
// For example, id 2 gives wParam 0x00000002, and id -1 keeps only its low 16 bits, 0xFFFF.
void SendCommand(Window* dialog, int id, Window* control) {
  Deliver(dialog, WM_COMMAND, MAKEWPARAM(LOWORD(static_cast<std::uintptr_t>(id)), BN_CLICKED),
          reinterpret_cast<LPARAM>(control));
}

// Saving the outer event lets a paint nested inside another restore it afterwards. The paint DC is
// dropped only when the outermost paint ends. Nothing is written back if a handler destroyed the
// window.
void PaintFromEvent(Window* window, QPaintEvent* event) {
  QPaintEvent* outer = window->paintEvent;
  window->paintEvent = event;
  Deliver(window, WM_PAINT, 0, 0);
  if (IsLiveWindow(window)) {
    window->paintEvent = outer;
    if (outer == nullptr) window->paintDC = nullptr;
  }
}

// The window class's default answer to each message; any message not listed returns 0.
LRESULT ClassProc(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLiveWindow(window)) return 0;
  QWidget* widget = window->widget;
  switch (message) {
    // Stores the handle without owning it. An unknown or deleted font falls back to Qt's default
    // font. A nonzero low word of lParam asks for a redraw.
    case WM_SETFONT: {
      window->font = reinterpret_cast<HFONT>(wParam);
      widget->setFont(IsLiveFont(window->font) ? QtFontOf(*window->font) : QFont());
      if (LOWORD(static_cast<std::uintptr_t>(lParam)) != 0) widget->update();
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(window->font);

    // Only ICON_BIG and ICON_SMALL are slots; any other value changes nothing and returns 0. A
    // child stores the icon but shows none.
    case WM_SETICON: {
      HICON* slot = wParam == ICON_BIG ? &window->bigIcon
                    : wParam == ICON_SMALL ? &window->smallIcon
                                           : nullptr;
      if (slot == nullptr) return 0;
      HICON previous = *slot;
      *slot = reinterpret_cast<HICON>(lParam);
      if (IsTopLevel(window)) UpdateWindowIcon(window);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
      if (wParam == ICON_BIG) return reinterpret_cast<LRESULT>(window->bigIcon);
      if (wParam == ICON_SMALL) return reinterpret_cast<LRESULT>(window->smallIcon);
      return 0;

    // Draws through the painter of a DC that is already open, or else, only inside a Qt paint
    // event, through its own painter on the widget. Outside both, nothing is drawn. Only static
    // controls and buttons paint.
    case WM_PAINT: {
      QPainter* painter = window->paintDC != nullptr ? window->paintDC->painter : nullptr;
      std::optional<QPainter> own;
      if (painter == nullptr && window->paintEvent != nullptr) {
        own.emplace(widget);
        painter = &*own;
      }
      if (painter == nullptr) return 0;
      if (window->kind == Window::Kind::Static) PaintStatic(*painter, window);
      if (window->kind == Window::Kind::Button) PaintButton(*painter, window);
      return 0;
    }
    // Returns 1 after filling the whole widget with the palette's window brush. Returns 0 when the
    // DC has no painter.
    case WM_ICONERASEBKGND: {
      QPainter* painter = PainterFromDC(reinterpret_cast<HDC>(wParam));
      if (painter == nullptr) return 0;
      painter->fillRect(widget->rect(), widget->palette().window());
      return 1;
    }
    case WM_QUERYDRAGICON:
      return 0;  // no class icon: the platform's own drag cursor

    // The low four bits are masked off: 0xF061 becomes 0xF060, SC_CLOSE. Close goes through
    // WM_CLOSE so a CWnd handler can intercept it. SC_SIZE and unknown commands do nothing.
    case WM_SYSCOMMAND: {
      if (!IsTopLevel(window)) return 0;
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          Deliver(window, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          widget->showMinimized();
          break;
        case SC_MAXIMIZE:
          widget->showMaximized();
          break;
        case SC_RESTORE:
          widget->showNormal();
          break;
        case SC_MOVE:
          StartMove(window);
          break;
        default:
          break;
      }
      return 0;
    }
    // Without a cancel control, IDCANCEL is still sent, with a null control. Windows that are not
    // dialogs ignore the message.
    case WM_CLOSE: {
      // A dialog closes as its cancel button would, unless that button is disabled.
      if (window->kind != Window::Kind::Dialog) return 0;
      Window* cancel = GetDlgItem(window, IDCANCEL);
      if (cancel == nullptr || cancel->widget->isEnabled()) SendCommand(window, IDCANCEL, cancel);
      return 0;
    }

    // Works only on a static whose style type matches the image type. A bitmap must be live or
    // null, or the call returns 0 and changes nothing. An icon is not checked; it resizes the
    // control to the system icon size unless the control is centred or real-size. Returns the
    // previous image.
    case STM_SETIMAGE: {
      if (window->kind != Window::Kind::Static) return 0;
      const DWORD type = window->style & SS_TYPEMASK;
      HGDIOBJ previous = nullptr;
      QSize size;
      if (wParam == IMAGE_BITMAP) {
        auto* bitmap = reinterpret_cast<HBITMAP>(lParam);
        if (type != SS_BITMAP || (bitmap != nullptr && !IsLiveBitmap(bitmap))) return 0;
        previous = window->bitmap;
        window->bitmap = bitmap;
        if (bitmap != nullptr) size = bitmap->image.size();
      } else if (wParam == IMAGE_ICON) {
        if (type != SS_ICON) return 0;
        auto* icon = reinterpret_cast<HICON>(lParam);
        const LRESULT previousIcon = reinterpret_cast<LRESULT>(window->icon);
        window->icon = icon;
        if (icon != nullptr && (window->style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) == 0) {
          widget->resize(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
        }
        widget->update();
        return previousIcon;
      } else {
        return 0;
      }
      // The bitmap handed back is the caller's from now on, also the template's own.
      if (previous != nullptr && previous == window->templateBitmap) window->templateBitmap = nullptr;
      // A null bitmap leaves the size invalid, so the control keeps its current size.
      if (size.isValid() && (window->style & SS_CENTERIMAGE) == 0) widget->resize(size);
      widget->update();
      return reinterpret_cast<LRESULT>(previous);
    }
    // Answers only for the image type that the style selects; any other request returns 0.
    case STM_GETIMAGE:
      if (window->kind != Window::Kind::Static) return 0;
      if (wParam == IMAGE_BITMAP && (window->style & SS_TYPEMASK) == SS_BITMAP) {
        return reinterpret_cast<LRESULT>(window->bitmap);
      }
      if (wParam == IMAGE_ICON && (window->style & SS_TYPEMASK) == SS_ICON) {
        return reinterpret_cast<LRESULT>(window->icon);
      }
      return 0;

    case BM_SETIMAGE: {
      if (window->kind != Window::Kind::Button) return 0;
      if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON) return 0;
      // One image slot, whatever type it held before.
      const LRESULT previous = window->imageType == IMAGE_BITMAP
                                   ? reinterpret_cast<LRESULT>(window->bitmap)
                                   : reinterpret_cast<LRESULT>(window->icon);
      window->imageType = static_cast<UINT>(wParam);
      window->bitmap = wParam == IMAGE_BITMAP ? reinterpret_cast<HBITMAP>(lParam) : nullptr;
      window->icon = wParam == IMAGE_ICON ? reinterpret_cast<HICON>(lParam) : nullptr;
      widget->update();
      return previous;
    }
    // Returns the image only when the requested type equals the stored type, so asking for a
    // bitmap while an icon is set returns 0.
    case BM_GETIMAGE:
      if (window->kind != Window::Kind::Button || wParam != window->imageType) return 0;
      return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(window->bitmap)
                                    : reinterpret_cast<LRESULT>(window->icon);

    default:
      return 0;
  }
}

// Null for a dead or null handle.
QWidget* WidgetFromHandle(HWND hWnd) { return IsLiveWindow(hWnd) ? hWnd->widget : nullptr; }

// Pre-filling with the palette's window colour gives any area the widget does not paint a defined
// colour. A dead handle yields an empty image.
QImage RenderWindow(HWND hWnd) {
  if (!IsLiveWindow(hWnd)) return {};
  QWidget* widget = hWnd->widget;
  QImage image(widget->size(), QImage::Format_RGB32);
  image.fill(widget->palette().color(QPalette::Window));
  // A minimised window shows itself alone, without its children, as Windows paints an icon.
  const bool iconic = IsTopLevel(hWnd) && widget->isMinimized();
  widget->render(&image, QPoint(), QRegion(),
                 iconic ? QWidget::RenderFlags(QWidget::DrawWindowBackground)
                        : QWidget::RenderFlags(QWidget::DrawWindowBackground |
                                               QWidget::DrawChildren));
  return image;
}

// Replaces any earlier hook. A hook that tests false turns hooking off.
void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

}  // namespace platform

using platform::Window;

// --- Free functions -----------------------------------------------------------------------

LRESULT SendMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return platform::Deliver(hWnd, message, wParam, lParam);
}

BOOL IsWindow(HWND hWnd) { return platform::IsLiveWindow(hWnd) ? TRUE : FALSE; }

// The returned flag reads the widget's own hidden state, not its parents', unlike IsWindowVisible.
// A child cannot minimise or restore, so those commands only show it. SW_SHOW and any unlisted
// value simply show.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  if (!platform::IsLiveWindow(hWnd)) return FALSE;
  QWidget* widget = hWnd->widget;
  const BOOL wasVisible = widget->isHidden() ? FALSE : TRUE;
  const bool topLevel = hWnd->parent == nullptr;
  switch (nCmdShow) {
    case SW_HIDE:
      widget->hide();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      if (topLevel) {
        widget->showNormal();
      } else {
        widget->show();
      }
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      if (topLevel) {
        widget->showMinimized();
      } else {
        widget->show();
      }
      break;
    default:
      widget->show();
      break;
  }
  return wasVisible;
}

// Qt's isVisible is true only when every ancestor is shown too.
BOOL IsWindowVisible(HWND hWnd) {
  return platform::IsLiveWindow(hWnd) && hWnd->widget->isVisible() ? TRUE : FALSE;
}

// Always FALSE for a child window.
BOOL IsIconic(HWND hWnd) {
  if (!platform::IsLiveWindow(hWnd) || hWnd->parent != nullptr) return FALSE;
  return hWnd->widget->isMinimized() ? TRUE : FALSE;
}

// The origin is always 0,0; a 200 x 100 widget gives {0, 0, 200, 100}.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (!platform::IsLiveWindow(hWnd) || lpRect == nullptr) return FALSE;
  *lpRect = RECT{0, 0, hWnd->widget->width(), hWnd->widget->height()};
  return TRUE;
}

// Searches direct children only and returns the first with a matching id.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  if (!platform::IsLiveWindow(hDlg)) return nullptr;
  for (Window* child : hDlg->children) {
    if (child->id == nIDDlgItem) return child;
  }
  return nullptr;
}

// 0 for a dead or null handle.
int GetDlgCtrlID(HWND hWnd) { return platform::IsLiveWindow(hWnd) ? hWnd->id : 0; }

// --- CWnd ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
  // Destroys the window only while it is still attached to this object. A wrapper, or an object
  // that destruction has already detached, leaves the window alone.
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  if (platform::IsLiveWindow(m_hWnd) && m_hWnd->attached == this) DestroyWindow();
}

// Returns the subclassing object when there is one. Otherwise it returns a wrapper created once
// per window, owned by the window and deleted when the window is destroyed.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!platform::IsLiveWindow(hWnd)) return nullptr;
  if (hWnd->attached != nullptr) return hWnd->attached;
  if (!hWnd->wrapper) {
    hWnd->wrapper = std::make_unique<CWnd>();
    hWnd->wrapper->m_hWnd = hWnd;
  }
  return hWnd->wrapper.get();
}

// Fails if this object already has a window, the handle is dead, or another object is attached.
// Afterwards Deliver routes every message to this object's WindowProc.
BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (m_hWnd != nullptr || !platform::IsLiveWindow(hWnd) || hWnd->attached != nullptr) {
    return FALSE;
  }
  hWnd->attached = this;
  m_hWnd = hWnd;
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!platform::IsLiveWindow(m_hWnd)) return FALSE;
  platform::DestroyWindowTree(m_hWnd);
  m_hWnd = nullptr;
  return TRUE;
}

// A null or dead m_hWnd returns 0.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

// Zeroes the rectangle when the window is dead.
void CWnd::GetClientRect(LPRECT lpRect) const {
  if (lpRect != nullptr && !::GetClientRect(m_hWnd, lpRect)) *lpRect = RECT{0, 0, 0, 0};
}

// May return a wrapper that lives only as long as the control.
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
  return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

// A null CFont sends a null font, which gives the control Qt's default font. bRedraw travels as
// lParam.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  const HFONT font = pFont != nullptr ? static_cast<HFONT>(*pFont) : nullptr;
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), bRedraw);
}

// Pushing first lets Default inside a handler replay this message. Messages the map does not
// handle fall through to class processing.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto& stack = platform::MessageStack();
  stack.push_back({message, wParam, lParam});
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  stack.pop_back();
  return result;
}

// Copies the entry because DefWindowProc may push onto the stack, and a reallocation would
// invalidate a reference. Outside any WindowProc it returns 0.
LRESULT CWnd::Default() {
  const auto& stack = platform::MessageStack();
  if (stack.empty()) return 0;
  const platform::CurrentMessage current = stack.back();
  return DefWindowProc(current.message, current.wParam, current.lParam);
}

// Calls class processing directly, bypassing the hook and WindowProc, so a handler calling it
// cannot recurse.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return platform::ClassProc(m_hWnd, message, wParam, lParam);
}

// An unhandled command returns FALSE so class processing runs. Other messages are looked up by
// message number alone, with code and id 0, and the entry's thunk unpacks the arguments.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 0;
    return TRUE;
  }
  const platform::MessageMapEntry* entry =
      platform::FindMessageEntry(GetMessageMap(), message, 0, 0);
  if (entry == nullptr) return FALSE;
  *pResult = entry->thunk(this, wParam, lParam);
  return TRUE;
}

// For example, wParam 0x00000002 calls OnCmdMsg(2, 0): id from the low word, notification code
// from the high word.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
  return OnCmdMsg(LOWORD(wParam), static_cast<int>(HIWORD(wParam)));
}

// These defaults hand the current message to class processing; ClassProc answers a drag-icon query
// with 0, a null cursor.
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnPaint() { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

// --- Controls -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatic, CWnd)

HBITMAP CStatic::SetBitmap(HBITMAP hBitmap) {
  // The previous bitmap goes back to the caller. A static that is not a bitmap static returns null
  // and keeps its image.
  return reinterpret_cast<HBITMAP>(
      SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}

HBITMAP CStatic::GetBitmap() const {
  return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

IMPLEMENT_DYNAMIC(CButton, CWnd)

HBITMAP CButton::SetBitmap(HBITMAP hBitmap) {
  // Returns whatever the single image slot held before, cast to a bitmap handle.
  return reinterpret_cast<HBITMAP>(
      SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}

HBITMAP CButton::GetBitmap() const {
  return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0));
}

IMPLEMENT_DYNAMIC(CEdit, CWnd)
