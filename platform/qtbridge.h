// The Qt side of the layer, for the program's start-up and for tests: registering the resource
// module, preparing fonts before the Qt application exists, reaching the Qt objects behind
// handles, and watching the messages that windows receive.
#pragma once

#include <functional>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include "platform/dialog_units.h"
#include "platform/resources.h"
#include "platform/win32.h"

class QPainter;
class QWidget;

namespace platform {

// Makes `module` the program's module: the one that AfxGetInstanceHandle, LoadBitmap,
// LoadIcon, CString::LoadString and dialog templates use. Null unregisters it. The module
// must outlive its registration.
void SetResourceModule(const ResourceModule* module);

// Before the Qt application exists: points fontconfig at "<program folder>/fonts.conf" when that
// file exists and FONTCONFIG_FILE is not set already.
void PrepareFontConfig();
// Once the Qt application exists: maps the Windows family names of the dialog font ("宋体",
// "SimSun", "新宋体", "NSimSun") to the Song-style CJK font at Qt's level too, so they resolve
// even without the fontconfig file.
void InstallFontSubstitutions();

// Pixels of dialog units (DialogUnitsToPixelsX and Y) come from platform/dialog_units.h.
// The Qt name filters (e.g. "jpg(*.jpg;*.jpeg) (*jpg *jpeg)") for an MFC filter string
// ("text|pattern;pattern|...||"); the list ends at the first empty part.
QStringList QtNameFiltersFromMfc(const QString& mfcFilter);

// The Qt widget of a window, and the window of a widget; null when there is none.
QWidget* WidgetFromHandle(HWND hWnd);
HWND HandleFromWidget(const QWidget* widget);
// A copy of a bitmap's pixels; a null image for a null or deleted handle.
QImage ImageFromBitmap(HBITMAP hBitmap);
// The icon's image of size x size pixels (its nearest image scaled when it has none so big).
QImage ImageFromIcon(HICON hIcon, int size);
// The painter behind a device context; null outside painting.
QPainter* PainterFromDC(HDC hDC);
// Renders the window with its children as the screen would show it, also while the window
// is minimised or hidden: its paint messages run with a device context on the returned image.
QImage RenderWindow(HWND hWnd);
// Bitmaps and fonts not yet deleted.
int LiveGdiObjectCount();

// Every message that reaches a window (sent by code or made from a Qt event) is reported
// to the hook before the window handles it. Null removes the hook.
struct MessageRecord {
  HWND hWnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
using MessageHook = std::function<void(const MessageRecord&)>;
void SetMessageHook(MessageHook hook);

}  // namespace platform
