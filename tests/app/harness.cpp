/*
 * Runs dialogs under test through zero-delay timers. RunModal queues the test body so that it runs
 * inside DoModal's loop, then queues a follow-up that ends the dialog with kLeftRunning if it is
 * still running. The other helpers map window handles and control ids to Qt widgets, snapshot what
 * the main dialog shows, record messages through the platform hook and swap the resource module
 * for the life of a ModuleOverride.
 */
#include "harness.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "res/module.h"

namespace apptest {

int RunModal(CDialog& dlg, const std::function<void()>& body) {
  // Alive while this DoModal runs; the follow-up checks it so that it never touches a later
  // dialog when it is delivered after this one has ended.
  auto running = std::make_shared<bool>(true);
  // A zero-delay single shot fires only once an event loop runs, here the one DoModal starts, so
  // the body sees a shown dialog. The body is captured by copy, so it outlives RunModal's
  // reference parameter.
  QTimer::singleShot(0, [&dlg, body, running] {
    body();
    // A dialog that the body ended has left its loop before this is delivered.
    QTimer::singleShot(0, [&dlg, running] {
      if (*running) {
        dlg.EndDialog(kLeftRunning);
      }
    });
  });
  const int result = dlg.DoModal();
  *running = false;
  return result;
}

void WhenModal(const std::function<void()>& body) { QTimer::singleShot(0, body); }

// Delivers events already posted, then handles pending ones including due timers, so bodies queued
// by WhenModal run even when no modal loop took them.
void Settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

QWidget* Widget(const CWnd& wnd) { return platform::WidgetFromHandle(wnd.m_hWnd); }

QWidget* Control(const CWnd& dlg, int id) {
  return platform::WidgetFromHandle(::GetDlgItem(dlg.m_hWnd, id));
}

void PressKey(const CWnd& dlg, Qt::Key key) {
  QWidget* window = Widget(dlg);
  // The key goes to the focused child, as a user's press would, or to the window when no child has
  // focus.
  QWidget* focus = window->focusWidget();
  QTest::keyClick(focus != nullptr ? focus : window, key);
}

std::vector<HWND> OtherTopLevelWindows(HWND except) {
  std::vector<HWND> windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    HWND hWnd = platform::HandleFromWidget(widget);
    // Hidden widgets and widgets without a handle are left out.
    if (hWnd != nullptr && hWnd != except && widget->isVisible()) {
      windows.push_back(hWnd);
    }
  }
  return windows;
}

DialogState Snapshot(CVetDlg& dlg) {
  return DialogState{
      platform::RenderWindow(dlg.m_hWnd),
      dlg.m_btnSave.IsWindowVisible() != FALSE,
      dlg.m_pPhoto.empty() ? nullptr : dlg.m_pPhoto.data,
      reinterpret_cast<HBITMAP>(dlg.m_stcScreen.SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0)),
  };
}

MessageLog::MessageLog() {
  platform::SetMessageHook(
      [this](const platform::MessageRecord& record) { m_records.push_back(record); });
}

MessageLog::~MessageLog() { platform::SetMessageHook(nullptr); }

std::vector<platform::MessageRecord> MessageLog::Of(UINT message) const {
  std::vector<platform::MessageRecord> found;
  for (const platform::MessageRecord& record : m_records) {
    if (record.message == message) {
      found.push_back(record);
    }
  }
  return found;
}

ModuleOverride::ModuleOverride(const platform::ResourceModule& module) : m_module(module) {
  platform::SetResourceModule(&m_module);
}

// Always restores the program's own module, not whatever module was set before the override.
ModuleOverride::~ModuleOverride() { platform::SetResourceModule(&BrackwellResourceModule()); }

QImage Crop(const QImage& image, const RECT& rect) {
  const QRect area(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // A rectangle that reaches outside the image gives a null image rather than a clipped one.
  if (image.isNull() || !image.rect().contains(area)) {
    return {};
  }
  return image.copy(area);
}

RECT ControlRect(const CWnd& dlg, int id) {
  const QWidget* control = Control(dlg, id);
  if (control == nullptr) {
    // A missing control gives an empty rectangle at the origin.
    return RECT{0, 0, 0, 0};
  }
  const QRect g = control->geometry();
  return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

}  // namespace apptest
