// The main dialog from construction to its end: the start state, the ways it ends and the ways
// it does not, the system-menu item, the font and the pictures it holds.
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QFont>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include "app/vet_dialog.h"
#include "harness.h"
#include "res/module.h"
#include "res/resource.h"

namespace {

using apptest::ControlRect;
using apptest::Crop;
using apptest::kLeftRunning;
using apptest::RunModal;

constexpr std::array kHiddenControls{IDC_PICTURE, IDC_RESULT_LABEL, IDC_SAMPLE_CAPTION,
                                     IDC_PROCESSED_CAPTION, IDC_RESULT_EDIT};

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Pixels of `a` and `b` that differ, leaving out the rectangles in `skip`.
int Differences(const QImage& a, const QImage& b, const std::vector<RECT>& skip = {}) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  if (x.size() != y.size()) {
    return -1;
  }
  int count = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      bool skipped = false;
      for (const RECT& r : skip) {
        skipped = skipped || Inside(r, col, row);
      }
      if (!skipped && x.pixel(col, row) != y.pixel(col, row)) {
        ++count;
      }
    }
  }
  return count;
}

// The largest share of a button's own rendering that shows `picture`, over small shifts of
// the picture from the button's centre: a button that shows another picture or none scores low.
double PictureShare(const QImage& button, const QImage& picture) {
  const QImage shown = button.convertToFormat(QImage::Format_RGB32);
  const QImage pic = picture.convertToFormat(QImage::Format_RGB32);
  if (shown.isNull() || pic.isNull()) {
    return 0.0;
  }
  double best = 0.0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int ox = (shown.width() - pic.width()) / 2 + dx;
      const int oy = (shown.height() - pic.height()) / 2 + dy;
      int same = 0;
      for (int row = 0; row < shown.height(); ++row) {
        for (int col = 0; col < shown.width(); ++col) {
          const int px = col - ox;
          const int py = row - oy;
          if (px >= 0 && py >= 0 && px < pic.width() && py < pic.height() &&
              shown.pixel(col, row) == pic.pixel(px, py)) {
            ++same;
          }
        }
      }
      best = std::max(best, static_cast<double>(same) / (shown.width() * shown.height()));
    }
  }
  return best;
}

void ExpectHiddenControlsHidden(const CVetDlg& dlg) {
  for (int id : kHiddenControls) {
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, id))) << "control " << id;
    EXPECT_NE(::GetDlgItem(dlg.m_hWnd, id), nullptr) << "control " << id;
  }
}

TEST(MainDialogStart, ShowsTheStartScreenWithOpenAndExitAndFocusOnOpen) {
  CVetDlg dlg;
  const int result = RunModal(dlg, [&] {
    const QImage face = platform::RenderWindow(dlg.m_hWnd);
    const QImage start = platform::ImageFromBitmap(dlg.m_hbmStart);
    ASSERT_EQ(face.size(), QSize(701, 480));
    ASSERT_EQ(start.size(), QSize(701, 480));
    const RECT open = ControlRect(dlg, IDOK);
    const RECT exit = ControlRect(dlg, IDCANCEL);
    // The hidden save button leaves the screen's own greyed picture in view.
    EXPECT_EQ(Differences(face, start, {open, exit}), 0);

    // The open and exit buttons lie on top and show their own pictures.
    for (auto [button, picture, id] : {std::tuple{&dlg.m_btnOpen, dlg.m_hbmOpen, IDOK},
                                       std::tuple{&dlg.m_btnExit, dlg.m_hbmExit, IDCANCEL}}) {
      SCOPED_TRACE(id);
      EXPECT_TRUE(button->IsWindowVisible());
      EXPECT_EQ(reinterpret_cast<HBITMAP>(button->SendMessage(BM_GETIMAGE, IMAGE_BITMAP, 0)),
                picture);
      const QImage own = platform::RenderWindow(button->m_hWnd);
      EXPECT_EQ(Differences(Crop(face, ControlRect(dlg, id)), own), 0);
      EXPECT_GT(PictureShare(own, platform::ImageFromBitmap(picture)), 0.9);
    }
    EXPECT_FALSE(dlg.m_btnSave.IsWindowVisible());
    EXPECT_EQ(reinterpret_cast<HBITMAP>(dlg.m_btnSave.SendMessage(BM_GETIMAGE, IMAGE_BITMAP, 0)),
              dlg.m_hbmSave);

    EXPECT_EQ(apptest::Widget(dlg)->focusWidget(), apptest::Widget(dlg.m_btnOpen));
    EXPECT_EQ(reinterpret_cast<HBITMAP>(dlg.m_stcScreen.SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0)),
              dlg.m_hbmStart);
    ExpectHiddenControlsHidden(dlg);
    EXPECT_TRUE(dlg.m_pPhoto.empty());
    EXPECT_EQ(dlg.m_nReserved, 0);
    EXPECT_EQ(dlg.m_stcPicture.m_pDrawable, nullptr);
  });
  EXPECT_EQ(result, kLeftRunning);
}

// Each member holds its own bitmap, loaded from the program's module.
TEST(MainDialogStart, HoldsTheElevenBitmapsInTheirMembers) {
  CVetDlg dlg;
  RunModal(dlg, [&] {
    const std::array<std::pair<HBITMAP CVetDlg::*, int>, 11> members{{
        {&CVetDlg::m_hbmOpen, IDB_OPEN},         {&CVetDlg::m_hbmSave, IDB_SAVE},
        {&CVetDlg::m_hbmSaveGrey, IDB_SAVE_GREY}, {&CVetDlg::m_hbmExit, IDB_EXIT},
        {&CVetDlg::m_hbmSuccess, IDB_SUCCESS},    {&CVetDlg::m_hbmReject1, IDB_REJECT1},
        {&CVetDlg::m_hbmReject2, IDB_REJECT2},    {&CVetDlg::m_hbmReject3, IDB_REJECT3},
        {&CVetDlg::m_hbmReject4, IDB_REJECT4},    {&CVetDlg::m_hbmReject5, IDB_REJECT5},
        {&CVetDlg::m_hbmStart, IDB_START},
    }};
    std::set<HBITMAP> handles;
    for (auto [member, id] : members) {
      SCOPED_TRACE(id);
      HBITMAP held = dlg.*member;
      ASSERT_NE(held, nullptr);
      handles.insert(held);
      HBITMAP fresh = ::LoadBitmapA(AfxGetInstanceHandle(), MAKEINTRESOURCE(id));
      EXPECT_EQ(platform::ImageFromBitmap(held), platform::ImageFromBitmap(fresh));
      ::DeleteObject(reinterpret_cast<HGDIOBJ>(fresh));
    }
    EXPECT_EQ(handles.size(), members.size());
  });
}

struct EndingCase {
  const char* name;
  std::function<void(CVetDlg&)> act;
};

// Esc, the exit button and the system's close command end the dialog as its cancel command.
TEST(MainDialogEnd, EscExitButtonAndCloseEndTheDialog) {
  const std::vector<EndingCase> cases{
      {"Esc", [](CVetDlg& dlg) { apptest::PressKey(dlg, Qt::Key_Escape); }},
      {"exit button",
       [](CVetDlg& dlg) { QTest::mouseClick(apptest::Control(dlg, IDCANCEL), Qt::LeftButton); }},
      {"SC_CLOSE", [](CVetDlg& dlg) { dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    CVetDlg dlg;
    HWND hWnd = nullptr;
    const int result = RunModal(dlg, [&] {
      hWnd = dlg.m_hWnd;
      c.act(dlg);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_NE(hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(hWnd));
  }
}

// Enter and the open and save buttons run their commands, each of which opens a file dialog;
// cancelling it leaves the main dialog running.
TEST(MainDialogEnd, EnterOpenAndSaveRunTheirCommandsWithoutEndingTheDialog) {
  const std::vector<EndingCase> cases{
      {"Enter", [](CVetDlg& dlg) { apptest::PressKey(dlg, Qt::Key_Return); }},
      {"open button",
       [](CVetDlg& dlg) { QTest::mouseClick(apptest::Control(dlg, IDOK), Qt::LeftButton); }},
      {"save button",
       [](CVetDlg& dlg) { QTest::mouseClick(apptest::Control(dlg, IDC_SAVE), Qt::LeftButton); }},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    CVetDlg dlg;
    bool fileDialogShown = false;
    const int result = RunModal(dlg, [&] {
      dlg.m_btnSave.ShowWindow(SW_SHOWNORMAL);  // so that it can be clicked
      apptest::WhenModal([&] {
        QWidget* modal = QApplication::activeModalWidget();
        fileDialogShown = modal != nullptr && modal != apptest::Widget(dlg);
        if (auto* dialog = qobject_cast<QDialog*>(modal); fileDialogShown && dialog != nullptr) {
          dialog->reject();
        }
      });
      c.act(dlg);
      apptest::Settle();
      ExpectHiddenControlsHidden(dlg);
    });
    EXPECT_TRUE(fileDialogShown);
    EXPECT_EQ(result, kLeftRunning);
  }
}

// The number of system-menu items that a dialog on the main template has of itself.
int PlainSystemMenuCount() {
  CDialog plain(IDD_BRACKWELL_DIALOG);
  int count = -1;
  RunModal(plain, [&] { count = ::GetMenuItemCount(::GetSystemMenu(plain.m_hWnd, FALSE)); });
  return count;
}

struct MenuCase {
  const char* name;
  std::vector<platform::StringResource> strings;
  bool gainsAbout;
};

TEST(MainDialogSystemMenu, GainsSeparatorAndAboutItemOnlyWithItsText) {
  const int plain = PlainSystemMenuCount();
  ASSERT_GE(plain, 0);
  const std::vector<MenuCase> cases{
      {"as shipped", {{IDS_ABOUTBOX, "关于 Brackwell(&A)..."}}, true},
      {"string 101 empty", {{IDS_ABOUTBOX, ""}}, false},
      {"string 101 missing", {}, false},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ResourceModule module = BrackwellResourceModule();
    module.strings = c.strings;
    apptest::ModuleOverride override(module);
    CVetDlg dlg;
    RunModal(dlg, [&] {
      HMENU menu = ::GetSystemMenu(dlg.m_hWnd, FALSE);
      ASSERT_NE(menu, nullptr);
      const int count = ::GetMenuItemCount(menu);
      if (!c.gainsAbout) {
        EXPECT_EQ(count, plain);
        return;
      }
      ASSERT_EQ(count, plain + 2);
      EXPECT_EQ(::GetMenuItemID(menu, plain), 0u);
      EXPECT_NE(::GetMenuState(menu, static_cast<UINT>(plain), MF_BYPOSITION) & MF_SEPARATOR, 0u);
      EXPECT_EQ(::GetMenuItemID(menu, plain + 1), static_cast<UINT>(IDM_ABOUTBOX));
      char text[64] = {};
      ::GetMenuStringA(menu, static_cast<UINT>(plain + 1), text, sizeof text, MF_BYPOSITION);
      EXPECT_EQ(std::string(text), "关于 Brackwell(&A)...");
    });
  }
}

// One font, sent with redraw to the seven controls in their order; it lives as long as they
// do, and with the bitmaps it goes when the dialog object goes.
TEST(MainDialogFont, GoesToTheSevenControlsInOrderAndOutlivesThem) {
  const int liveBefore = platform::LiveGdiObjectCount();
  {
    apptest::MessageLog log;
    CVetDlg dlg;
    RunModal(dlg, [&] {
      const WPARAM font = static_cast<WPARAM>(dlg.m_editResult.SendMessage(WM_GETFONT, 0, 0));
      ASSERT_NE(font, 0u);
      std::vector<int> ids;
      for (const platform::MessageRecord& record : log.Of(WM_SETFONT)) {
        if (record.wParam == font) {
          ids.push_back(::GetDlgCtrlID(record.hWnd));
          EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(record.lParam)), TRUE);
        }
      }
      EXPECT_EQ(ids, (std::vector<int>{IDOK, IDC_SAVE, IDCANCEL, IDC_SAMPLE_CAPTION,
                                       IDC_PROCESSED_CAPTION, IDC_RESULT_LABEL, IDC_RESULT_EDIT}));

      // The font is the one these arguments make: 24 high, normal weight, plain, "宋体".
      const QFont given = apptest::Control(dlg, IDOK)->font();
      HFONT reference = ::CreateFontA(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      FF_DECORATIVE | DEFAULT_PITCH, "宋体");
      ::SendMessageA(::GetDlgItem(dlg.m_hWnd, IDC_RESULT_EDIT), WM_SETFONT,
                     reinterpret_cast<WPARAM>(reference), FALSE);
      EXPECT_EQ(apptest::Control(dlg, IDC_RESULT_EDIT)->font(), given);
      dlg.m_editResult.SendMessage(WM_SETFONT, font, FALSE);
      ::DeleteObject(reinterpret_cast<HGDIOBJ>(reference));
    });
    // The window is gone; what the dialog object holds is not yet.
    EXPECT_GE(platform::LiveGdiObjectCount(), liveBefore + 12);
  }
  EXPECT_EQ(platform::LiveGdiObjectCount(), liveBefore);
}

// A second run of the same dialog object starts afresh and leaks nothing of the first.
TEST(MainDialogFont, ASecondRunOfTheSameObjectStartsAfresh) {
  CVetDlg dlg;
  RunModal(dlg, [] {});
  const int liveAfterFirst = platform::LiveGdiObjectCount();
  RunModal(dlg, [&] {
    EXPECT_FALSE(dlg.m_btnSave.IsWindowVisible());
    EXPECT_NE(dlg.m_editResult.SendMessage(WM_GETFONT, 0, 0), 0);
  });
  EXPECT_EQ(platform::LiveGdiObjectCount(), liveAfterFirst);
}

}  // namespace
