// The application object: it runs the main dialog as its main window and always returns FALSE,
// so that the program ends when the dialog does; its classes name their bases' records.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include "app/about_dialog.h"
#include "app/picture_static.h"
#include "app/vet_app.h"
#include "app/vet_dialog.h"
#include "harness.h"
#include "res/module.h"

namespace {

// Runs InitInstance; `inside` runs in the main dialog's modal loop with the main window. A
// main dialog still running afterwards is ended so that a failed check never hangs.
BOOL RunInitInstance(CVetApp& app, const std::function<void(CVetDlg*)>& inside) {
  auto running = std::make_shared<bool>(true);
  QTimer::singleShot(0, [&app, inside, running] {
    auto* dlg = dynamic_cast<CVetDlg*>(app.m_pMainWnd);
    inside(dlg);
    QTimer::singleShot(0, [dlg, running] {
      if (*running && dlg != nullptr) {
        dlg->EndDialog(apptest::kLeftRunning);
      }
    });
  });
  const BOOL result = app.InitInstance();
  *running = false;
  return result;
}

TEST(ApplicationStart, RunsTheMainDialogAsMainWindowAndReturnsFalse) {
  CVetApp app;
  bool sawMainWindow = false;
  bool sameApp = false;
  HWND mainWindow = nullptr;
  const BOOL result = RunInitInstance(app, [&](CVetDlg* dlg) {
    sawMainWindow = dlg != nullptr && ::IsWindow(dlg->m_hWnd);
    sameApp = AfxGetApp() == &app;
    if (dlg != nullptr) {
      mainWindow = dlg->m_hWnd;
      apptest::PressKey(*dlg, Qt::Key_Escape);
    }
  });
  EXPECT_EQ(result, FALSE);
  EXPECT_TRUE(sawMainWindow);
  EXPECT_TRUE(sameApp);
  EXPECT_FALSE(::IsWindow(mainWindow));
  // The dialog was a local of InitInstance: nothing may point at it now.
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

// A main dialog that cannot be made ends the program as a normal run does.
TEST(ApplicationStart, MissingMainTemplateReturnsFalseAtOnce) {
  platform::ResourceModule module = BrackwellResourceModule();
  module.dialogs = {};
  apptest::ModuleOverride override(module);
  CVetApp app;
  bool ranInside = false;
  auto running = std::make_shared<bool>(true);
  QTimer::singleShot(0, [&ranInside, running] { ranInside = *running; });
  EXPECT_EQ(app.InitInstance(), FALSE);
  *running = false;
  apptest::Settle();
  EXPECT_FALSE(ranInside);
  // The dead dialog object must not stay the main window, or the framework would destroy the
  // window of a dead object.
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

// The application's own row sends the help command to the framework's help; the framework's
// map routes none itself.
TEST(ApplicationStart, HelpCommandGoesToTheFrameworksHelp) {
  CVetApp app;
  EXPECT_TRUE(app.OnCmdMsg(ID_HELP, 0));
  EXPECT_FALSE(app.OnCmdMsg(ID_HELP + 1, 0));
  CWinApp framework;
  EXPECT_FALSE(framework.OnCmdMsg(ID_HELP, 0));
}

TEST(Classes, AnswerWithTheirBasesRuntimeClass) {
  CVetApp app;
  CVetDlg dlg;
  CAboutDlg about;
  CPictureStatic picture;
  EXPECT_EQ(app.GetRuntimeClass(), RUNTIME_CLASS(CWinApp));
  EXPECT_EQ(dlg.GetRuntimeClass(), RUNTIME_CLASS(CDialog));
  EXPECT_EQ(about.GetRuntimeClass(), RUNTIME_CLASS(CDialog));
  EXPECT_EQ(picture.GetRuntimeClass(), RUNTIME_CLASS(CStatic));
}

struct Row {
  UINT message, code, id, lastId;
  bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const platform::MessageMap* map) {
  std::vector<Row> rows;
  for (const platform::MessageMapEntry* e = map->entries; e->thunk != nullptr; ++e) {
    rows.push_back({e->message, e->code, e->id, e->lastId});
  }
  return rows;
}

// Each map holds its rows in order and chains to its base class's map.
TEST(Classes, MessageMapsHoldTheirRowsAndChainToTheirBases) {
  EXPECT_EQ(Rows(CVetDlg::GetThisMessageMap()),
            (std::vector<Row>{{WM_SYSCOMMAND, 0, 0, 0},
                              {WM_PAINT, 0, 0, 0},
                              {WM_QUERYDRAGICON, 0, 0, 0},
                              {WM_COMMAND, BN_CLICKED, IDC_SAVE, IDC_SAVE}}));
  EXPECT_EQ(CVetDlg::GetThisMessageMap()->base, &CDialog::GetThisMessageMap);
  EXPECT_EQ(Rows(CVetApp::GetThisMessageMap()), (std::vector<Row>{{WM_COMMAND, 0, ID_HELP, ID_HELP}}));
  EXPECT_EQ(CVetApp::GetThisMessageMap()->base, &CWinApp::GetThisMessageMap);
  EXPECT_TRUE(Rows(CAboutDlg::GetThisMessageMap()).empty());
  EXPECT_EQ(CAboutDlg::GetThisMessageMap()->base, &CDialog::GetThisMessageMap);
  EXPECT_EQ(Rows(CPictureStatic::GetThisMessageMap()), (std::vector<Row>{{WM_PAINT, 0, 0, 0}}));
  EXPECT_EQ(CPictureStatic::GetThisMessageMap()->base, &CStatic::GetThisMessageMap);
}

}  // namespace
