// Keys that end a file dialog opened from a dialog, delivered as X delivers them: the press to
// the file dialog, then the release, and the repeats of a key still held, to the window that
// has the focus once the file dialog has closed. The owner acts on none of them.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include "fixture.h"
#include "platform/qtbridge.h"

namespace {

using namespace platform_test;

constexpr const char* kFilter = "jpg(*.jpg;*.jpeg;*.jpe;*.jfif)|*jpg;*jpeg;*jpe;*jfif||";

// X key codes of the keys under test, as a PC keyboard gives them.
constexpr quint32 kEscCode = 9;
constexpr quint32 kReturnCode = 36;

struct KeyStroke {
  QEvent::Type type;
  quint64 time;  // the server's time stamp, in milliseconds
};

// A key as the X platform hands it to a window: with its scan code and the server's time.
void SendKey(QWidget* window, Qt::Key key, quint32 code, const KeyStroke& stroke) {
  const QString text = key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r");
  QKeyEvent event(stroke.type, key, Qt::NoModifier, code, 0, 0, text);
  event.setTimestamp(stroke.time);
  ASSERT_NE(window->windowHandle(), nullptr);
  QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// A main-window-like dialog whose open button shows the open dialog, as the program's does.
class OwnerDialog : public CDialog {
 public:
  OwnerDialog() : CDialog(kMainTemplate) {}

  // Answers the first open dialog; later ones are cancelled at once.
  std::function<void(QFileDialog*)> answer;
  int opened = 0;
  int cancelled = 0;
  std::vector<int> results;

 protected:
  void OnOK() override {
    ++opened;
    const bool first = opened == 1;
    QTimer::singleShot(0, [this, first] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (first) {
        answer(dialog);
      } else {
        dialog->reject();
      }
    });
    CFileDialog dlgFile(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR, kFilter, this);
    results.push_back(dlgFile.DoModal());
  }
  void OnCancel() override {
    ++cancelled;
    CDialog::OnCancel();
  }
};

struct ModalKeyCase {
  const char* name;
  Qt::Key key;      // pressed in the file dialog at time 2000
  quint32 code;
  std::vector<KeyStroke> after;  // reach the owner once the file dialog has closed
  int result;       // of the file dialog
  int ownerCode;    // DoModal's code of the owner
  int cancelled;    // the owner's OnCancel calls
};

TEST(ModalKeys, KeysOfAClosedFileDialogDoNotReachItsOwner) {
  const std::string folder = TempDir() + "/modal_keys";
  QDir().mkpath(QString::fromStdString(folder));
  const ModalKeyCase cases[] = {
      {"Esc, released over the owner", Qt::Key_Escape, kEscCode,
       {{QEvent::KeyRelease, 2090}}, IDCANCEL, kEndedByTest, 0},
      {"Esc held: its repeat comes to the owner as a release and a press at one time",
       Qt::Key_Escape, kEscCode,
       {{QEvent::KeyRelease, 2660}, {QEvent::KeyPress, 2660}, {QEvent::KeyRelease, 2700}},
       IDCANCEL, kEndedByTest, 0},
      {"Enter on a name, held: its repeat would open the dialog again", Qt::Key_Return,
       kReturnCode,
       {{QEvent::KeyRelease, 2660}, {QEvent::KeyPress, 2660}, {QEvent::KeyRelease, 2700}}, IDOK,
       kEndedByTest, 0},
      {"Esc pressed anew at the owner still cancels it", Qt::Key_Escape, kEscCode,
       {{QEvent::KeyRelease, 2090}, {QEvent::KeyPress, 2400}, {QEvent::KeyRelease, 2480}},
       IDCANCEL, IDCANCEL, 1},
      {"Esc sent anew by a program, with no time of its own, still cancels it", Qt::Key_Escape,
       kEscCode, {{QEvent::KeyRelease, 0}, {QEvent::KeyPress, 0}, {QEvent::KeyRelease, 0}},
       IDCANCEL, IDCANCEL, 1},
  };
  for (const ModalKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwnerDialog owner;
    owner.answer = [&](QFileDialog* dialog) {
      if (c.key == Qt::Key_Return) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(folder + "/photo.jpg"));
      }
      SendKey(dialog, c.key, c.code, {QEvent::KeyPress, 2000});
      // Qt's dialog may take Enter through its default button's click, a moment later.
      for (int i = 0; i < 100 && dialog->isVisible(); ++i) ProcessEvents();
      EXPECT_FALSE(dialog->isVisible());
    };
    const int code = RunModal(owner, [&] {
      // The open button has the focus: Enter, pressed and released, opens the file dialog.
      QWidget* window = platform::WidgetFromHandle(owner.m_hWnd);
      SendKey(window, Qt::Key_Return, kReturnCode, {QEvent::KeyPress, 1000});
      SendKey(window, Qt::Key_Return, kReturnCode, {QEvent::KeyRelease, 1080});
      for (const KeyStroke& stroke : c.after) {
        if (owner.m_hWnd == nullptr || !IsWindowVisible(owner.m_hWnd)) break;
        SendKey(window, c.key, c.code, stroke);
      }
      ProcessEvents();
    });
    EXPECT_EQ(owner.opened, 1);
    EXPECT_EQ(owner.results, std::vector<int>{c.result});
    EXPECT_EQ(code, c.ownerCode);
    EXPECT_EQ(owner.cancelled, c.cancelled);
  }
}

// As in Windows, the owner is the active window again once the file dialog has closed, so that
// the keyboard reaches it without a click.
TEST(ModalKeys, OwnerIsActiveAgainWhenTheFileDialogCloses) {
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "cancelled");
    OwnerDialog owner;
    owner.answer = [&](QFileDialog* dialog) {
      if (accept) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(TempDir() + "/photo.jpg"));
        static_cast<QDialog*>(dialog)->accept();
      } else {
        dialog->reject();
      }
    };
    QWidget* active = nullptr;
    RunModal(owner, [&] {
      QWidget* window = platform::WidgetFromHandle(owner.m_hWnd);
      window->activateWindow();
      ProcessEvents();
      ASSERT_EQ(QApplication::activeWindow(), window);
      SendKey(window, Qt::Key_Return, kReturnCode, {QEvent::KeyPress, 1000});
      ProcessEvents();
      active = QApplication::activeWindow();
      EXPECT_EQ(active, window);
    });
    EXPECT_EQ(owner.results, std::vector<int>{accept ? IDOK : IDCANCEL});
  }
}

}  // namespace
