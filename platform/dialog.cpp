// Dialogs: the dialog manager that makes a window from a template, the modal run, and data
// exchange.
#include <algorithm>
#include <cstring>

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "platform/internal.h"
#include "platform/qtbridge.h"

namespace platform {

// One modal run of a dialog, shaped as exec() and done(): DoModal shows the window and runs
// the loop; EndDialog records the code and quits the loop.
struct DialogRun {
  // Runs nested inside DoModal until EndDialog, or WM_DESTROY during the run, exits it.
  QEventLoop loop;
  // DoModal returns this; it stays -1 unless EndDialog sets it, and destruction during the run
  // also leaves -1.
  int result = -1;
  // Set once, by EndDialog or WM_DESTROY; DoModal checks it so an end inside WM_INITDIALOG skips
  // showing and the loop.
  bool ended = false;
};

namespace {

// Names compare without case, so "BUTTON" and "Button" both give a button; a null or unknown class
// becomes a static.
Window::Kind KindOfClass(const char* className) {
  auto is = [className](const char* name) {
    return className != nullptr && QString::fromUtf8(className).compare(
                                       QLatin1String(name), Qt::CaseInsensitive) == 0;
  };
  if (is("button")) return Window::Kind::Button;
  if (is("edit")) return Window::Kind::Edit;
  return Window::Kind::Static;
}

// Links the new control into the dialog's children before its widget exists, places it in dialog
// units converted to pixels, and sets picture, visibility and enabled state before the dialog font
// is sent last.
void AddControl(Window* dialog, const DialogItemTemplate& item, const ResourceModule* module) {
  Window* control = NewWindow();
  control->kind = KindOfClass(item.className);
  control->id = item.id;
  control->style = item.style;
  control->exStyle = item.exStyle;
  control->text = QString::fromUtf8(item.text != nullptr ? item.text : "");
  control->parent = dialog;
  dialog->children.push_back(control);

  QWidget* widget = CreateControlWidget(control, dialog->widget);
  control->widget = widget;
  widget->setGeometry(DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y),
                      DialogUnitsToPixelsX(item.cx), DialogUnitsToPixelsY(item.cy));
  widget->lower();  // the first control of the template lies on top

  const DWORD type = item.style & SS_TYPEMASK;
  if (control->kind == Window::Kind::Static && type == SS_BITMAP && item.imageId > 0) {
    // A bitmap static takes its picture's size.
    control->bitmap = LoadModuleBitmap(module, item.imageId);
    control->templateBitmap = control->bitmap;
    // With SS_CENTERIMAGE the template's size is kept instead of the picture's.
    if (control->bitmap != nullptr && (item.style & SS_CENTERIMAGE) == 0) {
      widget->resize(control->bitmap->image.size());
    }
  } else if (control->kind == Window::Kind::Static && type == SS_ICON && item.imageId > 0) {
    control->imageType = IMAGE_ICON;
    control->icon = LoadModuleIcon(module, item.imageId);
    // An icon static takes the system icon size unless SS_CENTERIMAGE or SS_REALSIZEIMAGE is set;
    // with either, the template size stays.
    if (control->icon != nullptr && (item.style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) == 0) {
      widget->resize(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    }
  }
  // When several items are default push buttons, the last one in template order sets defaultId.
  if (control->kind == Window::Kind::Button && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    dialog->defaultId = item.id;
  }
  widget->setVisible((item.style & WS_VISIBLE) != 0);
  widget->setEnabled((item.style & WS_DISABLED) == 0);
  if (dialog->dialogFont != nullptr) {
    // Sent only when the template made a font; FALSE as lParam asks for no redraw.
    Deliver(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialog->dialogFont), FALSE);
  }
}

// The first control that Tab reaches: visible, enabled, with WS_TABSTOP, in template order.
Window* FirstTabStop(const Window* dialog) {
  // Null when no child qualifies; DoModal then sets no focus itself.
  for (Window* child : dialog->children) {
    if ((child->style & WS_TABSTOP) != 0 && !child->widget->isHidden() &&
        child->widget->isEnabled()) {
      return child;
    }
  }
  return nullptr;
}

// Centres the window over its owner, or on the screen, as the framework does for a dialog
// that its initialisation did not move.
void Centre(QWidget* widget, const QWidget* owner) {
  QRect area;
  if (owner != nullptr && owner->isVisible() && !owner->isMinimized()) {
    area = owner->frameGeometry();
  } else if (QScreen* screen = widget->screen() != nullptr ? widget->screen()
                                                            : QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // Owner frame at (100,100) sized 800 x 600 has centre (499,399); a 200 x 100 dialog moves to
  // (399,349). With neither owner nor screen the area is invalid and nothing moves.
  if (area.isValid()) widget->move(area.center() - QPoint(widget->width() / 2, widget->height() / 2));
}

}  // namespace

// Without a parent the application's main window owns the dialog, unless the dialog is that main
// window. The owner is walked up to its top-level window, and a dead or missing one gives null.
QWidget* OwnerWidget(CWnd* parentWnd, const CWnd* dialog) {
  CWnd* ownerWnd = parentWnd;
  CWinApp* app = AfxGetApp();
  if (ownerWnd == nullptr && app != nullptr && app->m_pMainWnd != dialog) ownerWnd = app->m_pMainWnd;
  Window* ownerWindow = ownerWnd != nullptr ? ownerWnd->m_hWnd : nullptr;
  while (IsLiveWindow(ownerWindow) && ownerWindow->parent != nullptr) ownerWindow = ownerWindow->parent;
  return IsLiveWindow(ownerWindow) ? ownerWindow->widget : nullptr;
}

struct DialogManager {
  static Window* Create(const DialogTemplate& dialogTemplate, CDialog* dialog, QWidget* owner,
                        const ResourceModule* module) {
    // Builds the font before the controls so each control receives WM_SETFONT, adds the items in
    // template order, and subclasses the dialog only after all controls exist.
    Window* window = NewWindow();
    window->kind = Window::Kind::Dialog;
    window->style = dialogTemplate.style;
    window->exStyle = dialogTemplate.exStyle;
    window->text =
        QString::fromUtf8(dialogTemplate.caption != nullptr ? dialogTemplate.caption : "");
    window->widget = CreateDialogWidget(window, owner);
    window->widget->setFixedSize(DialogUnitsToPixelsX(dialogTemplate.cx),
                                 DialogUnitsToPixelsY(dialogTemplate.cy));
    // The height is negative, meaning character height: 8 points gives -MulDiv(8, 96, 72), which
    // is -11 with MulDiv's rounding.
    if ((dialogTemplate.style & DS_SETFONT) != 0 && dialogTemplate.faceName != nullptr) {
      // The template's point size at 96 dots per inch, as the characters' height.
      window->dialogFont = CreateFontA(
          -MulDiv(dialogTemplate.pointSize, 96, 72), 0, 0, 0, dialogTemplate.weight,
          dialogTemplate.italic ? 1 : 0, 0, 0, static_cast<DWORD>(dialogTemplate.charset),
          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
          dialogTemplate.faceName);
      window->font = window->dialogFont;
      window->widget->setFont(QtFontOf(*window->dialogFont));
    }
    for (const DialogItemTemplate& item : dialogTemplate.items) AddControl(window, item, module);
    dialog->SubclassWindow(window);
    return window;
  }
};

}  // namespace platform

using platform::DialogManager;
using platform::DialogRun;
using platform::Window;

// --- Data exchange ------------------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  // Null when the exchange has no dialog or the dialog has no control with that id.
  return m_pDlgWnd != nullptr ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // A control already bound keeps its window, so repeated UpdateData calls never subclass it
  // twice.
  if (pDX == nullptr || rControl.m_hWnd != nullptr) return;  // bound already
  HWND control = pDX->PrepareCtrl(nIDC);
  if (control != nullptr) rControl.SubclassWindow(control);
}

// --- CDialog ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
  // A dialog already shown or mid-run, or one whose template is not in the current module, returns
  // -1 without showing anything.
  if (m_hWnd != nullptr || m_run != nullptr) return -1;
  const platform::ResourceModule* module = platform::CurrentModule();
  const platform::DialogTemplate* dialogTemplate =
      platform::FindDialogTemplate(module, static_cast<int>(m_nIDTemplate));
  if (dialogTemplate == nullptr) return -1;

  // A QPointer turns null if the owner widget is deleted during the run, so the reactivation at
  // the end skips it.
  QPointer<QWidget> owner = platform::OwnerWidget(m_pParentWnd, this);

  Window* window = DialogManager::Create(*dialogTemplate, this, owner, module);
  QWidget* widget = window->widget;
  widget->setWindowModality(Qt::ApplicationModal);
  DialogRun run;
  // Points at a local; cleared before the function returns, so a later EndDialog finds no run and
  // does nothing.
  m_run = &run;

  // Remembered so a dialog that WM_INITDIALOG moved keeps its place; an unmoved one is centred.
  const QPoint placed = widget->pos();
  // OnInitDialog returning non-zero asks for focus on the first tab stop.
  const LRESULT defaultFocus = platform::Deliver(window, WM_INITDIALOG, 0, 0);
  if (!run.ended && platform::IsLiveWindow(window)) {
    if (widget->pos() == placed) platform::Centre(widget, owner);
    if (defaultFocus != 0) {
      if (Window* first = platform::FirstTabStop(window)) first->widget->setFocus(Qt::OtherFocusReason);
    }
    widget->show();
    widget->activateWindow();
    // Checked again because exit before exec does not stop a later exec, which would then never
    // end.
    if (!run.ended) run.loop.exec();
  }

  m_run = nullptr;
  // Skipped when WM_DESTROY already tore the window down; m_hWnd is cleared either way so DoModal
  // can run again.
  if (platform::IsLiveWindow(window)) platform::DestroyWindowTree(window);
  m_hWnd = nullptr;
  if (owner != nullptr && owner->isVisible()) owner->activateWindow();
  return run.result;
}

void CDialog::EndDialog(int nResult) {
  // Only the first end counts: a second call, or one outside DoModal, is ignored.
  if (m_run == nullptr || m_run->ended) return;
  m_run->result = nResult;
  m_run->ended = true;
  if (platform::IsLiveWindow(m_hWnd)) m_hWnd->widget->hide();
  m_run->loop.exit(nResult);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange exchange(this, bSaveAndValidate);
  DoDataExchange(&exchange);
  return TRUE;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode) {
  if (CWnd::OnCmdMsg(nID, nCode)) return TRUE;
  // Commands that no control of the dialog owns (the framework's own ids, ID_HELP among them)
  // get a last chance at the application.
  if (nCode != 0 || nID < 0x8000 || nID >= 0xF000) return FALSE;
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->OnCmdMsg(nID, nCode) : FALSE;
}

void CDialog::OnOK() {
  // A FALSE from UpdateData would keep the dialog open for correction.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The default OnInitDialog fills the controls through UpdateData(FALSE) and returns TRUE to
  // request default focus.
  if (message == WM_INITDIALOG) return OnInitDialog();
  if (message == WM_DESTROY && m_run != nullptr && !m_run->ended) {
    // Destroyed while its modal loop runs: the run ends as a failed one.
    m_run->ended = true;
    m_run->result = -1;
    m_run->loop.exit(-1);
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}
