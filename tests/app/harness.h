// Running a modal dialog from a test: the checks run inside the dialog's own modal loop, and a
// dialog that the checks leave running is ended by the harness, so a failed check never hangs.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QtCore/Qt>
#include <QtGui/QImage>

#include "app/vet_dialog.h"
#include "platform/mfc.h"
#include "platform/qtbridge.h"

class QWidget;

namespace apptest {

// The code with which the harness ends a dialog that the checks left running.
inline constexpr int kLeftRunning = 0x4C52;

// Runs dlg.DoModal(); `body` runs inside its modal loop once the window is shown. Returns what
// DoModal returned: kLeftRunning when the dialog was still running after the body.
int RunModal(CDialog& dlg, const std::function<void()>& body);

// Runs `body` inside whatever modal loop the next call blocks in (an about box, say), or, when
// no loop starts, as soon as the current one gets to it. Settle() runs pending bodies.
void WhenModal(const std::function<void()>& body);
void Settle();

// The Qt widget behind a window object or a control of a dialog.
QWidget* Widget(const CWnd& wnd);
QWidget* Control(const CWnd& dlg, int id);

// Presses and releases `key` on the widget that has the focus within dlg's window, or on the
// window itself.
void PressKey(const CWnd& dlg, Qt::Key key);

// The visible top-level dialogs other than `except`.
std::vector<HWND> OtherTopLevelWindows(HWND except);

// What the user sees of the main dialog and what it holds.
struct DialogState {
  QImage face;
  bool saveVisible;
  const void* photo;  // the pixels in the photo slot; null when it is empty
  HBITMAP screen;
  bool operator==(const DialogState&) const = default;
};
DialogState Snapshot(CVetDlg& dlg);

// Every message that reaches a window while it lives.
class MessageLog {
 public:
  MessageLog();
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;
  std::vector<platform::MessageRecord> Of(UINT message) const;
  void Clear() { m_records.clear(); }

 private:
  std::vector<platform::MessageRecord> m_records;
};

// The resource module with its strings or picture prefix replaced, for failure cases.
class ModuleOverride {
 public:
  explicit ModuleOverride(const platform::ResourceModule& module);
  ~ModuleOverride();
  ModuleOverride(const ModuleOverride&) = delete;
  ModuleOverride& operator=(const ModuleOverride&) = delete;

 private:
  platform::ResourceModule m_module;
};

// The pixels of `image` at `rect` (a copy); null outside the image.
QImage Crop(const QImage& image, const RECT& rect);
// The rectangle of a control in its dialog's client coordinates.
RECT ControlRect(const CWnd& dlg, int id);

}  // namespace apptest
