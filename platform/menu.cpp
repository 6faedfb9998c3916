// Menus: the system menu that a top-level window gets, the menu functions and CMenu.
#include <algorithm>
#include <cstring>
#include <optional>

#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include "platform/internal.h"

namespace platform {
namespace {

// Registers the new menu as live so that IsLiveMenu accepts its address as a handle. The caller
// owns it, and it must be freed through ReleaseMenu so that the address also leaves the live set.
std::unique_ptr<Menu> NewMenu() {
  auto menu = std::make_unique<Menu>();
  LiveObjects<Menu>().insert(menu.get());
  return menu;
}

// Unregisters the menu and clears its CMenu wrapper's handle before the menu, and with it the
// wrapper it owns, is deleted.
struct MenuDeleter {
  void operator()(Menu* menu) const {
    LiveObjects<Menu>().erase(menu);
    if (menu->wrapper) menu->wrapper->m_hMenu = nullptr;
    delete menu;
  }
};

// The system menu Windows gives a window of this style: a window that can be neither sized
// nor minimised nor maximised (a dialog) gets only Move and Close.
std::unique_ptr<Menu> DefaultSystemMenu(DWORD style) {
  auto menu = NewMenu();
  // Any one of the three styles gives the full menu. For example, a dialog with none of them gets
  // three items: Move, a separator and Close.
  const bool full = (style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
  if (full) menu->items.push_back({MF_STRING, SC_RESTORE, "还原(&R)"});
  menu->items.push_back({MF_STRING, SC_MOVE, "移动(&M)"});
  if (full) {
    menu->items.push_back({MF_STRING, SC_SIZE, "大小(&S)"});
    menu->items.push_back({MF_STRING, SC_MINIMIZE, "最小化(&N)"});
    menu->items.push_back({MF_STRING, SC_MAXIMIZE, "最大化(&X)"});
  }
  // Separators carry id 0 and no text, and FindMenuItem skips them when it searches by command.
  menu->items.push_back({MF_SEPARATOR, 0, ""});
  menu->items.push_back({MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4"});
  return menu;
}

// Whether the system command can be chosen in the window's present state, as Windows greys
// its own items each time the menu opens; other items keep the state they were given.
std::optional<bool> SystemItemEnabled(const Window* window, UINT_PTR id) {
  // Expects a window with a widget; OpenSystemMenu calls this only after checking that the window
  // is live.
  const bool minimised = window->widget->isMinimized();
  const bool maximised = window->widget->isMaximized();
  switch (id) {
    case SC_RESTORE: return minimised || maximised;
    case SC_MOVE: return !maximised;
    case SC_SIZE: return (window->style & WS_THICKFRAME) != 0 && !minimised && !maximised;
    case SC_MINIMIZE: return (window->style & WS_MINIMIZEBOX) != 0 && !minimised;
    case SC_MAXIMIZE: return (window->style & WS_MAXIMIZEBOX) != 0 && !maximised;
    default: return std::nullopt;
  }
}

}  // namespace

// Null is rejected before the lookup, so a null HMENU is never live.
bool IsLiveMenu(const Menu* menu) { return menu != nullptr && LiveObjects<Menu>().count(menu) != 0; }

// Takes the owning pointer by reference so that it is left empty once the menu is deleted.
void ReleaseMenu(std::unique_ptr<Menu>& menu) {
  if (menu) MenuDeleter()(menu.release());
}

void OpenSystemMenu(Window* window, const QPoint& globalPos) {
  // Only top-level windows have a system menu; a child window opens nothing.
  if (!IsLiveWindow(window) || window->parent != nullptr) return;
  // Built on first use from the window's current style.
  if (!window->systemMenu) window->systemMenu = DefaultSystemMenu(window->style);
  QMenu menu(window->widget);
  for (const Menu::Item& item : window->systemMenu->items) {
    if ((item.flags & MF_SEPARATOR) != 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromUtf8(item.text.c_str()));
    action->setData(QVariant::fromValue(static_cast<qulonglong>(item.id)));
    // System commands are enabled or greyed by the window's present state; any other appended item
    // follows its MF_GRAYED or MF_DISABLED flags.
    const std::optional<bool> state = SystemItemEnabled(window, item.id);
    action->setEnabled(state ? *state : (item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
  }
  QAction* chosen = menu.exec(globalPos);
  // The window may have been destroyed while the modal menu ran, so it is checked again before the
  // command is sent.
  if (chosen == nullptr || !IsLiveWindow(window)) return;
  const auto id = static_cast<WPARAM>(chosen->data().toULongLong());
  // The screen position is packed into lParam, each coordinate truncated to 16 bits.
  Deliver(window, WM_SYSCOMMAND, id,
          MAKELPARAM(static_cast<WORD>(globalPos.x()), static_cast<WORD>(globalPos.y())));
}

}  // namespace platform

// --- Free functions -----------------------------------------------------------------------

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
  if (!platform::IsLiveWindow(hWnd) || hWnd->parent != nullptr) return nullptr;
  // Reverting throws away any appended items, rebuilds the default menu and returns null.
  if (bRevert) {
    platform::ReleaseMenu(hWnd->systemMenu);
    hWnd->systemMenu = platform::DefaultSystemMenu(hWnd->style);
    return nullptr;
  }
  // Each call returns the same menu, so items appended to it stay for later openings.
  if (!hWnd->systemMenu) hWnd->systemMenu = platform::DefaultSystemMenu(hWnd->style);
  return hWnd->systemMenu.get();
}

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  if (!platform::IsLiveMenu(hMenu)) return FALSE;
  // A separator keeps its flags but ignores the given id and text.
  if ((uFlags & MF_SEPARATOR) != 0) {
    hMenu->items.push_back({uFlags, 0, ""});
  } else {
    hMenu->items.push_back({uFlags, uIDNewItem, lpNewItem != nullptr ? lpNewItem : ""});
  }
  return TRUE;
}

int GetMenuItemCount(HMENU hMenu) {
  return platform::IsLiveMenu(hMenu) ? static_cast<int>(hMenu->items.size()) : -1;
}

namespace {

const platform::Menu::Item* FindMenuItem(HMENU hMenu, UINT uId, UINT uFlags) {
  if (!platform::IsLiveMenu(hMenu)) return nullptr;
  // By position, separators count toward the index. By command, the first non-separator with that
  // id wins.
  if ((uFlags & MF_BYPOSITION) != 0) {
    return uId < hMenu->items.size() ? &hMenu->items[uId] : nullptr;
  }
  for (const platform::Menu::Item& item : hMenu->items) {
    if ((item.flags & MF_SEPARATOR) == 0 && item.id == uId) return &item;
  }
  return nullptr;
}

}  // namespace

UINT GetMenuItemID(HMENU hMenu, int nPos) {
  // 0xFFFFFFFF for a negative or out-of-range position, or a dead menu.
  if (nPos < 0) return 0xFFFFFFFF;
  const platform::Menu::Item* item = FindMenuItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
  if (item == nullptr) return 0xFFFFFFFF;
  return static_cast<UINT>(item->id);
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  const platform::Menu::Item* item = FindMenuItem(hMenu, uId, uFlags);
  // The item's stored flags without MF_BYPOSITION, or 0xFFFFFFFF when no item matches.
  return item != nullptr ? (item->flags & ~MF_BYPOSITION) : 0xFFFFFFFF;
}

int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  const platform::Menu::Item* item = FindMenuItem(hMenu, uIDItem, flags);
  if (item == nullptr) return 0;
  const int length = static_cast<int>(item->text.size());
  // With no buffer, this returns the text's byte length without its terminator. Otherwise it
  // copies at most cchMax - 1 bytes: a 10-byte text with cchMax 5 copies 4 bytes plus the zero and
  // returns 4.
  if (lpString == nullptr || cchMax <= 0) return length;
  const int copied = std::min(length, cchMax - 1);
  std::memcpy(lpString, item->text.data(), static_cast<std::size_t>(copied));
  lpString[copied] = '\0';
  return copied;
}

// --- CMenu --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu* CMenu::FromHandle(HMENU hMenu) {
  // The wrapper is made once and kept in the menu, so the same CMenu comes back each time.
  if (!platform::IsLiveMenu(hMenu)) return nullptr;
  if (!hMenu->wrapper) {
    hMenu->wrapper = std::make_unique<CMenu>();
    hMenu->wrapper->m_hMenu = hMenu;
  }
  return hMenu->wrapper.get();
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

UINT CMenu::GetMenuItemCount() const {
  // A dead handle's -1 becomes 0xFFFFFFFF.
  return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}

UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
  return ::GetMenuState(m_hMenu, nID, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // Asks for the length first, then sizes the buffer one larger for the terminator. An item that
  // is not found gives length 0 and an empty string.
  const int length = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
  LPSTR buffer = rString.GetBuffer(length + 1);
  const int copied = ::GetMenuStringA(m_hMenu, nIDItem, buffer, length + 1, nFlags);
  rString.ReleaseBuffer(copied);
  return copied;
}
