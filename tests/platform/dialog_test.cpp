// Dialogs made from templates: the modal run and its codes, command routing, the keyboard,
// hidden controls, the system menu and its default commands, sizes in dialog units, painting.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include "fixture.h"
#include "platform/qtbridge.h"

namespace {

using namespace platform_test;

// Application object for the help test: the ID_HELP row in its map sends that command to
// OnHelpCounted, and helpRequests counts each arrival.
class TestApp : public CWinApp {
 public:
  afx_msg void OnHelpCounted() { ++helpRequests; }
  int helpRequests = 0;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
  ON_COMMAND(ID_HELP, &TestApp::OnHelpCounted)
END_MESSAGE_MAP()

TestApp g_app;

// A main-window-like dialog on the test module's template 200.
class MainDialog : public CDialog {
 public:
  // Every MainDialog runs on kMainTemplate, so each test starts with the same controls: kScreen,
  // kOpen, kSave, kExit and the hidden kLabel, kEdit and kFrame.
  MainDialog() : CDialog(kMainTemplate) {}

  // DoDataExchange binds these members to the template's controls. Once DoModal returns, their
  // m_hWnd is null again, as the first DoModal test checks.
  CStatic m_stcScreen;
  CButton m_btnOpen;
  CButton m_btnSave;
  CButton m_btnExit;
  // Every test builds a fresh dialog, so these counts start at zero and show exactly which
  // handlers one run reached.
  int okCount = 0;
  int saveCount = 0;
  int cancelCount = 0;
  std::vector<UINT> sysCommands;
  // With endOk false, OnOK still counts but does not end the dialog. This lets a single run click
  // Open, then Save, then Exit.
  bool endOk = true;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kScreen, m_stcScreen);
    DDX_Control(pDX, kOpen, m_btnOpen);
    DDX_Control(pDX, kSave, m_btnSave);
    DDX_Control(pDX, kExit, m_btnExit);
  }
  // The count rises before the base call, so an OK that does not end the dialog is still recorded.
  void OnOK() override {
    ++okCount;
    if (endOk) CDialog::OnOK();
  }
  void OnCancel() override {
    ++cancelCount;
    CDialog::OnCancel();
  }
  // Records the id of every system command, whether it comes from the menu or from SendMessage.
  // The base call then does the default minimise, restore, move or close.
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam) {
    sysCommands.push_back(nID);
    CDialog::OnSysCommand(nID, lParam);
  }
  // Reached only through the BN_CLICKED row. The command case that sends another notification code
  // from kSave leaves saveCount at 0.
  afx_msg void OnSave() { ++saveCount; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainDialog, CDialog)
  ON_WM_SYSCOMMAND()
  ON_BN_CLICKED(kSave, &MainDialog::OnSave)
END_MESSAGE_MAP()

QWidget* WidgetOf(const CWnd& wnd) { return platform::WidgetFromHandle(wnd.m_hWnd); }
QWidget* WidgetOf(HWND hWnd) { return platform::WidgetFromHandle(hWnd); }
// Maps Qt's focus widget back to a handle and then to its control id, so focus order can be
// compared with template ids.
int FocusedId() { return GetDlgCtrlID(platform::HandleFromWidget(QApplication::focusWidget())); }

// Records every message while it lives.
class MessageLog {
 public:
  // The hook captures this, so copying is deleted: a copy would never receive records. The
  // destructor clears the hook, so recording stops when the log leaves scope.
  MessageLog() {
    platform::SetMessageHook([this](const platform::MessageRecord& r) { records.push_back(r); });
  }
  ~MessageLog() { platform::SetMessageHook(nullptr); }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // Counts records that match both the window and the message. For example, a dialog's
  // WM_INITDIALOG should count 1.
  int Count(HWND hWnd, UINT message) const {
    return static_cast<int>(std::count_if(records.begin(), records.end(), [&](const auto& r) {
      return r.hWnd == hWnd && r.message == message;
    }));
  }
  std::vector<platform::MessageRecord> records;
};

// --- The modal run ------------------------------------------------------------------------

TEST(DoModal, ReturnsTheEndDialogCode) {
  // Zero and negative codes pass through unchanged. Only the missing-template case gives -1.
  for (int code : {IDOK, IDCANCEL, 0, 42, -5}) {
    MainDialog dialog;
    EXPECT_EQ(RunModal(dialog, [&] { dialog.EndDialog(code); }), code);
    // After DoModal the window is destroyed and its handle is detached from the object.
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_btnOpen.m_hWnd, nullptr) << "the controls' objects are detached";
  }
}

// Covers two failures: a template id the module lacks, and no resource module at all. Both return
// -1 without a modal loop.
TEST(DoModal, MissingTemplateGivesMinusOneAtOnce) {
  CDialog missing(kMissingTemplate);
  EXPECT_EQ(missing.DoModal(), -1);
  platform::SetResourceModule(nullptr);
  MainDialog noModule;
  EXPECT_EQ(noModule.DoModal(), -1);
  // Restores the fixture's module so that later tests find their templates again.
  platform::SetResourceModule(&TestModule());
}

TEST(DoModal, EndingInsideOnInitDialogNeverShowsTheWindow) {
  struct EndsAtOnce : CDialog {
    EndsAtOnce() : CDialog(kMainTemplate) {}
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      // Keeps the handle, because m_hWnd is null once DoModal has returned.
      hWnd = m_hWnd;
      EndDialog(7);
      return TRUE;
    }
    HWND hWnd = nullptr;
  } dialog;
  MessageLog log;
  EXPECT_EQ(dialog.DoModal(), 7);
  EXPECT_EQ(log.Count(dialog.hWnd, WM_INITDIALOG), 1);
  EXPECT_EQ(log.Count(dialog.hWnd, WM_PAINT), 0);
}

// The inner run's EndDialog ends only the inner loop. The outer dialog stays visible and returns
// its own code.
TEST(DoModal, NestedDialogEndsOnItsOwnAndLeavesTheOuterRunning) {
  MainDialog outer;
  int innerCode = 0;
  bool outerVisibleAfter = false;
  const int outerCode = RunModal(outer, [&] {
    CDialog inner(kAboutTemplate);
    innerCode = RunModal(inner, [&] {
      EXPECT_EQ(QApplication::activeModalWidget(), WidgetOf(inner));
      inner.EndDialog(IDOK);
    });
    outerVisibleAfter = outer.IsWindowVisible() != FALSE;
    outer.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(innerCode, IDOK);
  EXPECT_TRUE(outerVisibleAfter);
  EXPECT_EQ(outerCode, IDCANCEL);
}

// --- Commands -----------------------------------------------------------------------------

struct CommandCase {
  const char* name;
  WPARAM wParam;
  int code;  // DoModal's result
  int ok, cancel, save;
};

// A command that ends nothing leaves the dialog open, so RunModal reports kEndedByTest. Only
// BN_CLICKED from kSave reaches OnSave.
TEST(Commands, RouteToOnOKOnCancelAndTheMap) {
  const CommandCase cases[] = {
      {"IDOK", MAKEWPARAM(IDOK, BN_CLICKED), IDOK, 1, 0, 0},
      {"IDCANCEL", MAKEWPARAM(IDCANCEL, BN_CLICKED), IDCANCEL, 0, 1, 0},
      {"save button click", MAKEWPARAM(kSave, BN_CLICKED), kEndedByTest, 0, 0, 1},
      {"other notification of the save button", MAKEWPARAM(kSave, 1), kEndedByTest, 0, 0, 0},
      {"no such command", MAKEWPARAM(555, BN_CLICKED), kEndedByTest, 0, 0, 0},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    MainDialog dialog;
    // SendMessage is handled before it returns, so the counters are current when read.
    EXPECT_EQ(RunModal(dialog, [&] { dialog.SendMessage(WM_COMMAND, c.wParam, 0); }), c.code);
    EXPECT_EQ(dialog.okCount, c.ok);
    EXPECT_EQ(dialog.cancelCount, c.cancel);
    EXPECT_EQ(dialog.saveCount, c.save);
  }
}

// The counts show that the Open button sends IDOK and the Exit button IDCANCEL. Exit ends the run
// with IDCANCEL.
TEST(Commands, ButtonClicksSendTheirIds) {
  MainDialog dialog;
  dialog.endOk = false;
  const int code = RunModal(dialog, [&] {
    QTest::mouseClick(WidgetOf(dialog.m_btnOpen), Qt::LeftButton);
    QTest::mouseClick(WidgetOf(dialog.m_btnSave), Qt::LeftButton);
    QTest::mouseClick(WidgetOf(dialog.m_btnExit), Qt::LeftButton);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_EQ(dialog.okCount, 1);
  EXPECT_EQ(dialog.saveCount, 1);
  EXPECT_EQ(dialog.cancelCount, 1);
}

// F1 on the dialog and a direct ID_HELP command each reach the application, giving a count of 2.
TEST(Commands, HelpRequestReachesTheApplication) {
  // If another CWinApp were current, the count would rise on that object instead of g_app.
  ASSERT_EQ(AfxGetApp(), &g_app);
  g_app.helpRequests = 0;
  MainDialog dialog;
  RunModal(dialog, [&] {
    QTest::keyClick(WidgetOf(dialog), Qt::Key_F1);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_HELP), 0), 0);
  });
  EXPECT_EQ(g_app.helpRequests, 2);
  EXPECT_TRUE(g_app.CWinApp::OnCmdMsg(ID_HELP, 0));
}

// --- The keyboard -------------------------------------------------------------------------

TEST(Keyboard, FocusStartsOnTheFirstTabStopAndTabFollowsTheTemplate) {
  // Focus starts on kOpen. Three Tabs go to kSave and kExit, then wrap to kOpen; Backtab goes back
  // to kExit.
  MainDialog dialog;
  std::vector<int> order;
  RunModal(dialog, [&] {
    order.push_back(FocusedId());
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order.push_back(FocusedId());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    order.push_back(FocusedId());
  });
  // The hidden edit 1004 has WS_TABSTOP but is never reached.
  EXPECT_EQ(order, (std::vector<int>{kOpen, kSave, kExit, kOpen, kExit}));
}

// Hiding kSave while the dialog runs removes it from the Tab order: kOpen, kExit, then kOpen
// again.
TEST(Keyboard, TabSkipsAHiddenButton) {
  MainDialog dialog;
  std::vector<int> order;
  RunModal(dialog, [&] {
    dialog.m_btnSave.ShowWindow(SW_HIDE);
    for (int i = 0; i < 3; ++i) {
      order.push_back(FocusedId());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
  });
  EXPECT_EQ(order, (std::vector<int>{kOpen, kExit, kOpen}));
}

struct KeyCase {
  const char* name;
  int focusTabs;  // Tab presses before the key
  Qt::Key key;
  int code, ok, save, cancel;
};

// Return and keypad Enter send the focused button's id. Esc cancels wherever the focus is: with
// focus on Save, Esc gives cancel 1 and save 0.
TEST(Keyboard, EnterSendsTheFocusedButtonsCommandAndEscCancels) {
  const KeyCase cases[] = {
      {"Enter on the open button", 0, Qt::Key_Return, IDOK, 1, 0, 0},
      {"keypad Enter", 0, Qt::Key_Enter, IDOK, 1, 0, 0},
      {"Enter on the save button", 1, Qt::Key_Return, kEndedByTest, 0, 1, 0},
      {"Enter on the exit button", 2, Qt::Key_Return, IDCANCEL, 0, 0, 1},
      {"Esc", 0, Qt::Key_Escape, IDCANCEL, 0, 0, 1},
      {"Esc on the save button", 1, Qt::Key_Escape, IDCANCEL, 0, 0, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    MainDialog dialog;
    const int code = RunModal(dialog, [&] {
      for (int i = 0; i < c.focusTabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTest::keyClick(QApplication::focusWidget(), c.key);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(dialog.okCount, c.ok);
    EXPECT_EQ(dialog.saveCount, c.save);
    EXPECT_EQ(dialog.cancelCount, c.cancel);
  }
}

TEST(Keyboard, EnterWithNoButtonFocusedSendsTheDefaultCommand) {
  // Template 201 names its OK button the default one; with the focus on no control, Enter
  // still sends IDOK.
  CDialog about(kAboutTemplate);
  const int code = RunModal(about, [&] {
    // With no control focused, the key has to go to the dialog widget itself.
    QApplication::focusWidget()->clearFocus();
    QTest::keyClick(WidgetOf(about), Qt::Key_Return);
  });
  EXPECT_EQ(code, IDOK);
}

// --- Visibility ---------------------------------------------------------------------------

TEST(Visibility, ControlsWithoutWsVisibleAreCreatedHiddenAndStayHidden) {
  MainDialog dialog;
  RunModal(dialog, [&] {
    // Handles pending events first, so visibility is checked after the dialog has been shown.
    ProcessEvents();
    for (int id : {kLabel, kEdit, kFrame}) {
      SCOPED_TRACE(id);
      EXPECT_FALSE(::IsWindowVisible(GetDlgItem(dialog.m_hWnd, id)));
      EXPECT_TRUE(WidgetOf(GetDlgItem(dialog.m_hWnd, id))->isHidden());
    }
    for (int id : {kOpen, kSave, kExit, kScreen}) {
      SCOPED_TRACE(id);
      EXPECT_TRUE(::IsWindowVisible(GetDlgItem(dialog.m_hWnd, id)));
    }
    // Sending them fonts and showing the dialog again does not show them.
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
    // Redraw is TRUE, yet the label must stay hidden. A font message is no reason to show a
    // control.
    SendMessage(GetDlgItem(dialog.m_hWnd, kLabel), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    dialog.ShowWindow(SW_SHOW);
    EXPECT_FALSE(::IsWindowVisible(GetDlgItem(dialog.m_hWnd, kLabel)));
    // ShowWindow returns the previous state: nonzero if the control was visible, zero if it was
    // hidden.
    EXPECT_TRUE(dialog.m_btnSave.ShowWindow(SW_HIDE)) << "it was visible";
    EXPECT_FALSE(dialog.m_btnSave.IsWindowVisible());
    EXPECT_FALSE(dialog.m_btnSave.ShowWindow(SW_SHOWNORMAL)) << "it was hidden";
    EXPECT_TRUE(dialog.m_btnSave.IsWindowVisible());
    DeleteObject(font);
  });
}

// --- Sizes --------------------------------------------------------------------------------

TEST(DialogUnits, TemplateSizesBecomePixelsWithSixByTwelveBaseUnits) {
  // With six by twelve base units, pixels are units × 6 / 4 across and units × 12 / 8 down. For
  // example, 100 units become 150 pixels in both directions.
  CDialog sized(kSizeTemplate);
  RECT client{};
  QRect button;
  RunModal(sized, [&] {
    sized.GetClientRect(&client);
    button = WidgetOf(GetDlgItem(sized.m_hWnd, kOpen))->geometry();
  });
  EXPECT_EQ(client.right - client.left, 701);
  EXPECT_EQ(client.bottom - client.top, 480);
  EXPECT_EQ(button, QRect(470, 158, 198, 65));
}

// A static that shows a bitmap resizes to the picture, whatever size the template gives it.
TEST(DialogUnits, ABitmapStaticTakesItsPicturesSize) {
  MainDialog dialog;
  QSize screen;
  RunModal(dialog, [&] { screen = WidgetOf(dialog.m_stcScreen)->size(); });
  EXPECT_EQ(screen, ScreenImage().size()) << "the template gives it 60 x 45 pixels";
}

// --- The system menu ----------------------------------------------------------------------

std::vector<UINT> MenuIds(CMenu* menu) {
  // Separators report id 0, so {SC_MOVE, 0, SC_CLOSE} means Move, a separator, then Close.
  std::vector<UINT> ids;
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) ids.push_back(menu->GetMenuItemID(static_cast<int>(i)));
  return ids;
}

// Picks the item with `id` from the popup menu that is open now.
void ChooseFromOpenMenu(UINT_PTR id) {
  // Callers queue this with singleShot(0) before opening the menu, so it runs inside the menu's
  // own event loop while the menu is open.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  for (QAction* action : menu->actions()) {
    // Each item's command id is stored in its action's data.
    if (!action->isSeparator() && action->data().toULongLong() == id) {
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  }
  // Closing the menu ends its event loop. Without this, the failing test would hang instead of
  // reporting.
  menu->close();
  FAIL() << "no item " << id;
}

// A borderless dialog gets only Move and Close. The second GetSystemMenu(FALSE) returns the same
// menu, now with the appended separator and item 16.
TEST(SystemMenu, ABorderlessDialogHasMoveAndCloseAndTakesAppendedItems) {
  MainDialog dialog;
  std::vector<UINT> ids;
  CString text;
  RunModal(dialog, [&] {
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuIds(menu), (std::vector<UINT>{SC_MOVE, 0, SC_CLOSE}));
    EXPECT_TRUE(menu->AppendMenu(MF_SEPARATOR));
    CString about;
    EXPECT_TRUE(about.LoadString(kAboutString));
    EXPECT_TRUE(menu->AppendMenu(MF_STRING, 16, about));
    ids = MenuIds(dialog.GetSystemMenu(FALSE));
    menu->GetMenuString(16, text, MF_BYCOMMAND);
    // Position 1 is the separator between Move and Close.
    EXPECT_EQ(menu->GetMenuState(1, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(GetSystemMenu(GetDlgItem(dialog.m_hWnd, kOpen), FALSE), nullptr) << "controls have none";
  });
  EXPECT_EQ(ids, (std::vector<UINT>{SC_MOVE, 0, SC_CLOSE, 0, 16}));
  EXPECT_STREQ(text, "关于 测试(&A)...");
}

// A right-click on a child static reaches the dialog and opens its system menu, and so does
// Alt+Space. Choosing 16 each time gives two WM_SYSCOMMANDs.
TEST(SystemMenu, OpensOnRightClickAndAltSpaceAndItsItemsSendWmSysCommand) {
  MainDialog dialog;
  RunModal(dialog, [&] {
    dialog.GetSystemMenu(FALSE)->AppendMenu(MF_STRING, 16, "About");
    // A right-click on the screen picture reaches the window.
    QWidget* screen = WidgetOf(dialog.m_stcScreen);
    // Queued before the event, because sendEvent does not return until the menu's loop ends.
    QTimer::singleShot(0, [] { ChooseFromOpenMenu(16); });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), screen->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(screen, &click);
    QTimer::singleShot(0, [] { ChooseFromOpenMenu(16); });
    QTest::keyClick(WidgetOf(dialog), Qt::Key_Space, Qt::AltModifier);
  });
  EXPECT_EQ(dialog.sysCommands, (std::vector<UINT>{16, 16}));
}

// SC_CLOSE first goes through OnSysCommand. Default processing then calls OnCancel, which ends the
// dialog with IDCANCEL.
TEST(SystemMenu, CloseItemEndsTheDialogAsCancel) {
  MainDialog dialog;
  const int code = RunModal(dialog, [&] {
    QTimer::singleShot(0, [] { ChooseFromOpenMenu(SC_CLOSE); });
    QTest::keyClick(WidgetOf(dialog), Qt::Key_Space, Qt::AltModifier);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_EQ(dialog.sysCommands, (std::vector<UINT>{SC_CLOSE}));
  EXPECT_EQ(dialog.cancelCount, 1);
}

TEST(SystemMenu, DefaultProcessingMinimisesRestoresAndCloses) {
  MainDialog dialog;
  BOOL iconic = FALSE;
  BOOL restored = TRUE;
  const int code = RunModal(dialog, [&] {
    dialog.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    iconic = dialog.IsIconic();
    dialog.SendMessage(WM_SYSCOMMAND, SC_RESTORE | 2, 0);  // the low four bits are ignored
    restored = dialog.IsIconic();
    dialog.SendMessage(WM_SYSCOMMAND, SC_MOVE, 0);
    dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  EXPECT_TRUE(iconic);
  EXPECT_FALSE(restored);
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_EQ(dialog.cancelCount, 1);
}

// Each arrow moves the window 8 pixels: Down and Left give (-8, 8). Esc puts it back, and neither
// Esc nor Return reaches OnOK or OnCancel.
TEST(SystemMenu, MoveCommandMovesByKeysUntilEnterOrBackOnEsc) {
  MainDialog dialog;
  QPoint start;
  QPoint cancelled;
  QPoint moved;
  const int code = RunModal(dialog, [&] {
    QWidget* window = WidgetOf(dialog);
    start = window->pos();
    dialog.SendMessage(WM_SYSCOMMAND, SC_MOVE, 0);
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Escape);  // puts it back and does not reach the dialog
    cancelled = window->pos();
    dialog.SendMessage(WM_SYSCOMMAND, SC_MOVE, 0);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Left);
    QTest::keyClick(window, Qt::Key_Return);  // ends the move, not the dialog
    moved = window->pos();
    QTest::keyClick(window, Qt::Key_Right);  // the move has ended: the dialog's keys again
  });
  EXPECT_EQ(code, kEndedByTest);
  EXPECT_EQ(cancelled, start);
  EXPECT_EQ(moved, start + QPoint(-8, 8));
  EXPECT_EQ(dialog.okCount, 0);
  EXPECT_EQ(dialog.cancelCount, 0);
}

// Closing the top-level Qt widget acts like SC_CLOSE and ends the dialog with IDCANCEL.
TEST(SystemMenu, WindowManagersCloseButtonIsTheCloseCommand) {
  CDialog about(kAboutTemplate);
  EXPECT_EQ(RunModal(about, [&] { WidgetOf(about)->close(); }), IDCANCEL);
}

// --- Painting -----------------------------------------------------------------------------

class PaintingDialog : public CDialog {
 public:
  PaintingDialog() : CDialog(kAboutTemplate) {}
  int paints = 0;
  bool paintIcon = false;
  HICON icon = nullptr;
  QPoint iconAt{100, 10};

 protected:
  // With paintIcon false, default painting runs. Otherwise the background is erased through
  // WM_ICONERASEBKGND before the icon is drawn, which is why the icon's clear corner reads as
  // gray.
  afx_msg void OnPaint() {
    ++paints;
    if (!paintIcon) {
      Default();
      return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    dc.DrawIcon(iconAt.x(), iconAt.y(), icon);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintingDialog, CDialog)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(Painting, PaintEventsReachTheWmPaintHandler) {
  PaintingDialog dialog;
  dialog.icon = LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIcon));
  MessageLog log;
  QImage plain;
  QImage withIcon;
  RunModal(dialog, [&] {
    // Rendering runs WM_PAINT, so paints rises and the log records any WM_ICONERASEBKGND.
    plain = platform::RenderWindow(dialog.m_hWnd);
    EXPECT_GE(dialog.paints, 1);
    EXPECT_EQ(log.Count(dialog.m_hWnd, WM_ICONERASEBKGND), 0);
    dialog.paintIcon = true;
    withIcon = platform::RenderWindow(dialog.m_hWnd);
    EXPECT_GE(log.Count(dialog.m_hWnd, WM_ICONERASEBKGND), 1);
  });
  // The icon's 32 x 32 image is blue in its middle 16 x 16 square, drawn at (100, 10) where
  // no control lies below row 20.
  EXPECT_NE(plain.pixel(100 + 16, 10 + 16), qRgb(0, 0, 255));
  EXPECT_EQ(withIcon.pixel(100 + 16, 10 + 16), qRgb(0, 0, 255));
  EXPECT_EQ(withIcon.pixel(100 + 2, 10 + 28), qRgb(240, 240, 240)) << "erased; the icon is clear there";
}

TEST(Painting, AMinimisedWindowShowsItselfWithoutItsChildren) {
  PaintingDialog dialog;
  dialog.icon = LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIcon));
  dialog.paintIcon = true;
  dialog.iconAt = QPoint(10, 6);
  QImage iconic;
  RunModal(dialog, [&] {
    dialog.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    iconic = platform::RenderWindow(dialog.m_hWnd);
  });
  // The icon static of the template lies at (8, 8) 32 x 32; while minimised only the dialog's
  // own painting shows: the icon at (10, 6).
  EXPECT_EQ(iconic.pixel(10 + 16, 6 + 16), qRgb(0, 0, 255));
  // (23, 38) lies inside the template's icon static but just below the icon drawn at (10, 6),
  // which ends at row 37. The gray there shows the minimised window painted no child.
  EXPECT_EQ(iconic.pixel(8 + 15, 8 + 30), qRgb(240, 240, 240));
}

// A control bound to an object whose class has a WM_PAINT row paints through it alone.
class SilentStatic : public CStatic {
 public:
  int paints = 0;

 protected:
  // The CPaintDC is built and destroyed without drawing anything. This replaces the static's own
  // painting with nothing.
  afx_msg void OnPaint() {
    ++paints;
    CPaintDC dc(this);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SilentStatic, CStatic)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(Painting, ABoundControlsPaintHandlerReplacesItsOwnPainting) {
  struct Bound : CDialog {
    Bound() : CDialog(kMainTemplate) {}
    // DDX_Control binds kScreen to a SilentStatic, so the static's WM_PAINT goes to the map row
    // above.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kScreen, screen); }
    SilentStatic screen;
  } dialog;
  QImage image;
  int paintsPerRender = 0;
  RunModal(dialog, [&] {
    const int before = dialog.screen.paints;
    image = platform::RenderWindow(dialog.m_hWnd);
    paintsPerRender = dialog.screen.paints - before;
  });
  // One render produces exactly one WM_PAINT for the bound static.
  EXPECT_EQ(paintsPerRender, 1);
  EXPECT_NE(image, ScreenImage()) << "the static's own bitmap painting did not run";
  EXPECT_EQ(image.pixel(0, 0), qRgb(240, 240, 240));
}

TEST(Painting, DialogControlsReceiveTheTemplateFontBeforeInitialisation) {
  // The log must exist before the dialog is created so that it sees the fonts sent during
  // creation.
  MessageLog log;
  MainDialog dialog;
  HWND hWnd = nullptr;
  RunModal(dialog, [&] { hWnd = dialog.m_hWnd; });
  const auto init = std::find_if(log.records.begin(), log.records.end(), [](const auto& r) {
    return r.message == WM_INITDIALOG;
  });
  // Counts only font messages before WM_INITDIALOG. The 7 are kScreen, kOpen, kSave, kExit,
  // kLabel, kEdit and kFrame.
  const long fonts = std::count_if(log.records.begin(), init, [](const auto& r) {
    return r.message == WM_SETFONT && r.wParam != 0;
  });
  EXPECT_EQ(fonts, 7) << "one per control of the template";
}

}  // namespace
