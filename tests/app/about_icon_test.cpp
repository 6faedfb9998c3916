// The system commands of the main window, the about box, and the icon of the minimised window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "app/vet_dialog.h"
#include "harness.h"
#include "res/module.h"
#include "res/resource.h"

namespace {

using apptest::kLeftRunning;
using apptest::RunModal;

// The three ways the tests close the about box.
enum class CloseBy { kOk, kEsc, kCloseButton };

// What the about box looked like, seen from inside its modal loop.
struct AboutSeen {
  // Counts the times the check found a second top-level window, so an about box that opened twice
  // would show as 2.
  int opened = 0;
  std::string caption;
  bool modal = false;
  bool hasOk = false;
};

// Arms a check that runs inside the about box's modal loop, if one starts, and closes the box.
void CloseAboutBoxWhenOpen(HWND mainWindow, CloseBy how, AboutSeen& seen) {
  // The check captures seen by reference, so seen must outlive the modal loop; each test declares
  // it before RunModal and reads it afterwards.
  apptest::WhenModal([mainWindow, how, &seen] {
    const std::vector<HWND> others = apptest::OtherTopLevelWindows(mainWindow);
    // No other top-level window means no about box was opened, so seen is left untouched and
    // opened stays 0.
    if (others.empty()) {
      return;
    }
    HWND about = others.front();
    QWidget* widget = platform::WidgetFromHandle(about);
    ++seen.opened;
    seen.caption = widget->windowTitle().toStdString();
    seen.modal = QApplication::activeModalWidget() == widget;
    HWND ok = ::GetDlgItem(about, IDOK);
    seen.hasOk = ok != nullptr;
    switch (how) {
      case CloseBy::kOk:
        QTest::mouseClick(platform::WidgetFromHandle(ok), Qt::LeftButton);
        break;
      case CloseBy::kEsc:
        apptest::PressKey(*CWnd::FromHandle(about), Qt::Key_Escape);
        break;
      case CloseBy::kCloseButton:
        widget->close();
        break;
    }
  });
}

struct SysCommandCase {
  UINT id;
  bool opensAbout;
  bool endsDialog;
};

// Only bits 4 to 15 of the command id are compared with the about command's 16.
TEST(SystemCommands, AboutCommandOpensTheAboutBoxOthersGoToTheDefault) {
  // Masking off the low four bits, 17 (0x11) and 31 (0x1F) both give 0x10, and 0x10010 keeps 0x10
  // in bits 4 to 15. By contrast, 15 gives 0 and 32 gives 0x20, so they go to the default
  // handling, where SC_CLOSE ends the dialog.
  const SysCommandCase cases[] = {
      {16, true, false},       {17, true, false},      {31, true, false},
      {0x10010, true, false},  {15, false, false},     {32, false, false},
      {SC_MOVE, false, false}, {SC_CLOSE, false, true},
  };
  for (const SysCommandCase& c : cases) {
    SCOPED_TRACE(c.id);
    CVetDlg dlg;
    AboutSeen seen;
    const int result = RunModal(dlg, [&] {
      const apptest::DialogState before = apptest::Snapshot(dlg);
      CloseAboutBoxWhenOpen(dlg.m_hWnd, CloseBy::kOk, seen);
      dlg.SendMessage(WM_SYSCOMMAND, c.id, 0);
      apptest::Settle();
      // A closed dialog has no state left to compare, so only commands that leave it running are
      // checked.
      if (!c.endsDialog) {
        EXPECT_TRUE(before == apptest::Snapshot(dlg));
      }
    });
    EXPECT_EQ(seen.opened, c.opensAbout ? 1 : 0);
    // kLeftRunning marks a dialog that the command left running, while SC_CLOSE ends it with
    // IDCANCEL.
    EXPECT_EQ(result, c.endsDialog ? IDCANCEL : kLeftRunning);
  }
}

// However the about box is closed, the main window is left exactly as it was.
TEST(SystemCommands, ClosingTheAboutBoxLeavesTheMainWindowAsItWas) {
  for (CloseBy how : {CloseBy::kOk, CloseBy::kEsc, CloseBy::kCloseButton}) {
    SCOPED_TRACE(static_cast<int>(how));
    CVetDlg dlg;
    AboutSeen seen;
    const int result = RunModal(dlg, [&] {
      // A state other than the start one, so that a reset would show.
      dlg.m_btnSave.ShowWindow(SW_SHOWNORMAL);
      dlg.m_stcScreen.SetBitmap(dlg.m_hbmReject3);
      // A photo of 413 rows by 295 columns in one known colour; its first pixel is checked again
      // after the about box closes.
      dlg.m_pPhoto = cv::Mat(413, 295, CV_8UC3, cv::Scalar(10, 20, 30));
      const apptest::DialogState before = apptest::Snapshot(dlg);
      CloseAboutBoxWhenOpen(dlg.m_hWnd, how, seen);
      dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
      apptest::Settle();
      EXPECT_TRUE(before == apptest::Snapshot(dlg));
      EXPECT_EQ(dlg.m_pPhoto.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
      EXPECT_TRUE(apptest::OtherTopLevelWindows(dlg.m_hWnd).empty());
    });
    EXPECT_EQ(result, kLeftRunning);
    EXPECT_EQ(seen.opened, 1);
    EXPECT_EQ(seen.caption, "关于 Brackwell");
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.hasOk);
  }
}

struct CornerCase {
  RECT client;
  POINT corner;
};

// The expected corners follow (size − 32 + 1) / 2 with C++ division toward zero. A size of 100
// gives 34, 101 gives 35, 0 gives −31 / 2 = −15 rather than −16, and 16 gives −7. A client at 10,
// 20 that is 100 by 101 still gives 34, 35, so only the width and height count.
TEST(MinimisedIcon, CornerIsCentredWithDivisionTowardZero) {
  const CornerCase cases[] = {
      {{0, 0, 100, 100}, {34, 34}},   {{0, 0, 101, 101}, {35, 35}},
      {{0, 0, 0, 0}, {-15, -15}},     {{0, 0, 16, 100}, {-7, 34}},
      {{10, 20, 110, 121}, {34, 35}},
  };
  for (const CornerCase& c : cases) {
    const POINT corner = IconCornerInClient(c.client, 32, 32);
    EXPECT_EQ(corner.x, c.corner.x) << c.client.right - c.client.left;
    EXPECT_EQ(corner.y, c.corner.y) << c.client.bottom - c.client.top;
  }
}

// The minimised window's face shows the icon's opaque pixels at the centred corner.
TEST(MinimisedIcon, MinimisedWindowErasesAndDrawsTheIconCentred) {
  // The client size to force and the icon corner expected inside it.
  struct Client {
    int width, height, x, y;
  };
  for (const Client c : {Client{100, 100, 34, 34}, Client{101, 101, 35, 35},
                         Client{16, 16, -7, -7}}) {
    SCOPED_TRACE(c.width);
    CVetDlg dlg;
    RunModal(dlg, [&] {
      ASSERT_NE(dlg.m_hIcon, nullptr);
      dlg.ShowWindow(SW_MINIMIZE);
      ASSERT_TRUE(dlg.IsIconic());
      // Fixing the widget's size while it is minimised sets the client size that the icon is
      // centred in.
      apptest::Widget(dlg)->setFixedSize(c.width, c.height);
      RECT client;
      dlg.GetClientRect(&client);
      ASSERT_EQ(client.right - client.left, c.width);

      apptest::MessageLog log;
      const QImage face = platform::RenderWindow(dlg.m_hWnd).convertToFormat(QImage::Format_ARGB32);
      // Rendering must send exactly one WM_ICONERASEBKGND, to the dialog itself, with a device
      // context in wParam and nothing in lParam.
      const std::vector<platform::MessageRecord> erases = log.Of(WM_ICONERASEBKGND);
      ASSERT_EQ(erases.size(), 1u);
      EXPECT_EQ(erases[0].hWnd, dlg.m_hWnd);
      EXPECT_NE(erases[0].wParam, 0u);
      EXPECT_EQ(erases[0].lParam, 0);

      const QImage icon = platform::ImageFromIcon(dlg.m_hIcon, 32).convertToFormat(QImage::Format_ARGB32);
      ASSERT_EQ(icon.size(), QSize(32, 32));
      int compared = 0;
      int wrong = 0;
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          const QPoint at(c.x + x, c.y + y);
          // Only fully opaque icon pixels are compared, because the others blend with the erased
          // background. Only pixels inside the face count as well: at 16 by 16 the corner is −7,
          // so part of the icon is cut off. ORing in 0xFF000000 ignores the face's alpha byte.
          if (qAlpha(icon.pixel(x, y)) == 255 && face.rect().contains(at)) {
            ++compared;
            wrong += (face.pixel(at) | 0xFF000000u) != icon.pixel(x, y) ? 1 : 0;
          }
        }
      }
      // Guards against a pass in which no pixel was compared at all.
      EXPECT_GT(compared, 0);
      EXPECT_EQ(wrong, 0);
      dlg.ShowWindow(SW_RESTORE);
    });
  }
}

TEST(MinimisedIcon, NoIconAndNoEraseWhileNotMinimised) {
  CVetDlg dlg;
  RunModal(dlg, [&] {
    ASSERT_FALSE(dlg.IsIconic());
    apptest::MessageLog log;
    const QImage face = platform::RenderWindow(dlg.m_hWnd);
    // A paint sent to a window that is not minimised must arrive as WM_PAINT without any icon
    // erase.
    dlg.SendMessage(WM_PAINT, 0, 0);
    EXPECT_TRUE(log.Of(WM_ICONERASEBKGND).empty());
    EXPECT_FALSE(log.Of(WM_PAINT).empty());
    // The middle of the window, where an icon would stand, is the start screen's.
    const QRect middle(334, 224, 32, 32);
    EXPECT_EQ(face.copy(middle).convertToFormat(QImage::Format_RGB32),
              platform::ImageFromBitmap(dlg.m_hbmStart).copy(middle).convertToFormat(QImage::Format_RGB32));
  });
}

TEST(MinimisedIcon, DragIconAndWindowIconsAreTheApplicationIcon) {
  CVetDlg dlg;
  // The expected icon is loaded from the resource handle that holds IDR_MAINFRAME's group icon.
  // LoadIcon returns the same shared handle for a resource each time, so the handles can be
  // compared directly.
  HICON expected = ::LoadIconA(AfxFindResourceHandle(MAKEINTRESOURCE(IDR_MAINFRAME), RT_GROUP_ICON),
                               MAKEINTRESOURCE(IDR_MAINFRAME));
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(dlg.m_hIcon, expected);
  RunModal(dlg, [&] {
    EXPECT_EQ(dlg.SendMessage(WM_QUERYDRAGICON, 0, 0), reinterpret_cast<LRESULT>(expected));
    EXPECT_EQ(dlg.SendMessage(WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(expected));
    EXPECT_EQ(dlg.SendMessage(WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(expected));
  });
}

// Without its pictures the window still starts and ends; the handles stay null.
TEST(MinimisedIcon, MissingPicturesLeaveNullHandlesAndAWorkingWindow) {
  // A copy of the module whose picture prefix has nothing behind it, put in force by the override.
  platform::ResourceModule module = BrackwellResourceModule();
  module.qtPrefix = ":/no-such-pictures";
  apptest::ModuleOverride override(module);
  CVetDlg dlg;
  EXPECT_EQ(dlg.m_hIcon, nullptr);
  const int result = RunModal(dlg, [&] {
    EXPECT_EQ(dlg.m_hbmStart, nullptr);
    EXPECT_EQ(dlg.m_hbmOpen, nullptr);
    EXPECT_EQ(dlg.SendMessage(WM_QUERYDRAGICON, 0, 0), 0);
    dlg.ShowWindow(SW_MINIMIZE);
    apptest::MessageLog log;
    platform::RenderWindow(dlg.m_hWnd);
    // The minimised window is still erased once, even with no icon to draw.
    EXPECT_EQ(log.Of(WM_ICONERASEBKGND).size(), 1u);
    dlg.ShowWindow(SW_RESTORE);
    // Escape then ends the dialog with IDCANCEL, just as in a normal run.
    apptest::PressKey(dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
