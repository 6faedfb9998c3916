// The layer's own objects behind the handles, shared by its source files only.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <QtGui/QFont>
#include <QtGui/QImage>

#include "platform/dialog_units.h"
#include "platform/mfc.h"
#include "platform/resources.h"
#include "platform/win32.h"

class QPaintEvent;
class QPoint;
class QPainter;
class QWidget;

namespace platform {

// The objects of one kind that are alive, so that a handle can be checked before it is used.
// Never destroyed: objects nobody frees stay reachable until the process ends.
template <class T>
std::unordered_set<const T*>& LiveObjects() {
  static auto* objects = new std::unordered_set<const T*>;
  return *objects;
}

// --- GDI ------------------------------------------------------------------------------------

struct GdiObject {
  GdiObject();
  virtual ~GdiObject();
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
};

struct Bitmap final : GdiObject {
  QImage image;
  int bitsPerPixel = 0;
};

// A font as CreateFont describes it; the Qt font is made from it where it is used, so that
// nothing of Qt's font machinery outlives the Qt application.
struct Font final : GdiObject {
  int height = 0;
  int width = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  unsigned charset = 0;
  unsigned pitchAndFamily = 0;
  std::string face;
};

// Whether the handle names a bitmap or font that has not been deleted.
bool IsLiveGdiObject(const void* object);
GdiObject* GdiObjectOf(const void* object);  // null unless live
bool IsLiveBitmap(HBITMAP bitmap);
bool IsLiveFont(HFONT font);
QFont QtFontOf(const Font& font);
HBITMAP NewBitmap(QImage image, int bitsPerPixel);

// Icons are shared per resource and live until the process ends.
struct Icon {
  std::vector<QImage> images;  // as the file holds them, largest first
  QImage ImageOfSize(int size) const;
};

struct DeviceContext {
  QPainter* painter = nullptr;
  std::unique_ptr<QPainter> ownPainter;
  QImage scratch;  // the surface of painting that happens outside a paint event
  Window* window = nullptr;
};

// --- Resources --------------------------------------------------------------------------------

struct Module {
  const ResourceModule* resources = nullptr;
};

const ResourceModule* CurrentModule();
const DialogTemplate* FindDialogTemplate(const ResourceModule* module, int id);
const StringResource* FindStringResource(const ResourceModule* module, int id);
HBITMAP LoadModuleBitmap(const ResourceModule* module, int id);
HICON LoadModuleIcon(const ResourceModule* module, int id);
int ResourceNumber(LPCSTR name);  // -1 for a name that is no number
// The name under which the desktop lists the program's windows (task bar, window switcher):
// the module's internal name from its version block, the product name that the about box
// shows, rather than the executable's file name. Empty when the module has none.
QString ProgramDisplayName();

// --- Windows ----------------------------------------------------------------------------------

struct Menu {
  struct Item {
    UINT flags;
    UINT_PTR id;
    std::string text;
  };
  std::vector<Item> items;
  std::unique_ptr<CMenu> wrapper;
};

struct Window {
  enum class Kind { Dialog, Static, Button, Edit };

  Kind kind = Kind::Dialog;
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  QString text;
  Window* parent = nullptr;
  std::vector<Window*> children;  // in template order
  QWidget* widget = nullptr;      // a top-level window's widget owns its children's

  CWnd* attached = nullptr;         // the object that subclassed the window
  std::unique_ptr<CWnd> wrapper;    // FromHandle's object while nothing is attached
  HFONT font = nullptr;

  // Statics and buttons: the one image slot.
  UINT imageType = IMAGE_BITMAP;
  HBITMAP bitmap = nullptr;
  HICON icon = nullptr;
  HBITMAP templateBitmap = nullptr;  // loaded for the template; deleted with the window
                                     // unless a SET message handed it back to a caller

  // Top-level windows.
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  std::unique_ptr<Menu> systemMenu;
  HFONT dialogFont = nullptr;  // made from the template; deleted with the window
  int defaultId = IDOK;

  // Painting.
  QPaintEvent* paintEvent = nullptr;  // set while the widget handles a paint event
  DeviceContext* paintDC = nullptr;   // the CPaintDC alive during this paint, if any
  bool keyboardCues = false;          // show focus rectangles once the keyboard is used
};

bool IsLiveWindow(const Window* window);
bool IsLiveMenu(const Menu* menu);
Window* NewWindow();
// Sends WM_DESTROY to the window and its children, detaches their objects and deletes them.
void DestroyWindowTree(Window* window);

// Delivers a message: to the attached object's WindowProc, or to the window's own procedure.
LRESULT Deliver(Window* window, UINT message, WPARAM wParam, LPARAM lParam);
// The window class's own procedure: its default processing.
LRESULT ClassProc(Window* window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs WM_PAINT for a paint event of the window's widget.
void PaintFromEvent(Window* window, QPaintEvent* event);
void OpenSystemMenu(Window* window, const QPoint& globalPos);
// Deletes a menu made by the layer and forgets its CMenu object.
void ReleaseMenu(std::unique_ptr<Menu>& menu);
// The class's own painting of a static or a button, with the painter of its WM_PAINT.
void PaintStatic(QPainter& painter, const Window* window);
void PaintButton(QPainter& painter, const Window* window);
// The system menu's Move: by the window manager where it can, else by keys and mouse.
void StartMove(Window* window);
// Sends the dialog the command `id` as a click of `control` (which may be null).
void SendCommand(Window* dialog, int id, Window* control);
// The first message-map row for a message, in the class's own map and then its bases'.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id);

// The widgets of the window classes.
QWidget* CreateDialogWidget(Window* window, QWidget* owner);
// The widget of the top-level window that owns a dialog: its parent's, else the application's
// main window's unless the dialog is that window itself; null when there is none.
QWidget* OwnerWidget(CWnd* parentWnd, const CWnd* dialog);
QWidget* CreateControlWidget(Window* window, QWidget* parent);

}  // namespace platform
