// The framework entry as the program uses it: a program of its own whose one application
// object's InitInstance checks what the entry prepared, runs a dialog as its main window and
// returns FALSE. The program exits with 0 when every check held.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "platform/mfc.h"
#include "platform/qtbridge.h"

namespace {

const platform::DialogItemTemplate kItems[] = {
    {IDCANCEL, "button", "Exit", 0, 10, 10, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
};
// Template 1 has an empty caption, so the title must come from the internal name, as the check in
// the timer shows. Its only control is an IDCANCEL Exit button.
const platform::DialogTemplate kDialogs[] = {
    {1, true, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 80, 40, "", 9, "宋体", 0, false, 1,
     kItems},
};
// InternalName becomes RESOURCE_NAME and the caption-less window's title.
const platform::VersionString kVersionStrings[] = {
    {"InternalName", "Entry Check"},
    {"OriginalFilename", "platform_entry_test"},
};
const platform::VersionBlock kVersion = {
    1, 0x0804, {1, 0, 0, 1}, {1, 0, 0, 1}, 0x3F, 0, 0x4, 0x1, 0, 0, 0, "080404B0", kVersionStrings,
    0x0804, 1200,
};
const platform::ResourceModule kModule = {2052, kDialogs, {}, &kVersion, ":/none"};

int g_failures = 0;

// A failed check is recorded and the run continues, so every check runs. main turns the failure
// count into the exit code.
void Check(bool held, const char* what) {
  if (!held) {
    std::fprintf(stderr, "check failed: %s\n", what);
    ++g_failures;
  }
}

std::string ProgramFolder() {
  // The buffer is zeroed and one byte longer than readlink may fill, so the path stays terminated.
  // On failure the empty result makes the fontconfig check fail.
  char path[PATH_MAX + 1] = {};
  if (readlink("/proc/self/exe", path, PATH_MAX) <= 0) return {};
  std::string folder(path);
  return folder.substr(0, folder.rfind('/'));
}

class EntryApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    ++runs;
    Check(QApplication::instance() != nullptr, "the Qt application exists");
    Check(AfxGetInstanceHandle() != nullptr, "the module is registered");
    const char* config = std::getenv("FONTCONFIG_FILE");
    Check(config != nullptr && ProgramFolder() + "/fonts.conf" == config,
          "fontconfig reads the program folder's fonts.conf");
    // Task bars and window switchers show this name, and X11 the instance name, not the
    // executable's file name.
    Check(qgetenv("RESOURCE_NAME") == "Entry Check",
          "X11 names the windows' instance by the version block's internal name");
    Check(QCoreApplication::applicationName() == QStringLiteral("platform_entry_test"),
          "the application, and so the X11 class, keeps the executable's name");
    Check(QFont::substitute(QString::fromUtf8("宋体"))
                  .compare(QStringLiteral("AR PL UMing CN"), Qt::CaseInsensitive) == 0,
          "the dialog font's family is bound to the Song face");

    CDialog dialog(1);
    m_pMainWnd = &dialog;
    // Queued before DoModal, so it runs inside the modal loop once the window exists.
    QTimer::singleShot(0, [&dialog] {
      Check(platform::WidgetFromHandle(dialog.m_hWnd)->windowTitle() == QStringLiteral("Entry Check"),
            "the main window without a caption is listed by the internal name");
      QTest::keyClick(platform::WidgetFromHandle(dialog.m_hWnd), Qt::Key_Escape);
    });
    Check(dialog.DoModal() == IDCANCEL, "Esc ends the main dialog");
    // Destroying the main dialog must clear m_pMainWnd.
    Check(m_pMainWnd == nullptr, "the destroyed main window is no longer the main window");
    return FALSE;
  }
  int runs = 0;
};

EntryApp theApp;

}  // namespace

int main(int argc, char** argv) {
  // Clearing this first means the check in InitInstance proves the entry set FONTCONFIG_FILE
  // itself.
  unsetenv("FONTCONFIG_FILE");
  const int code = AfxWinMain(argc, argv, kModule);
  Check(code == 0, "the entry returns 0 when InitInstance returns FALSE");
  Check(theApp.runs == 1, "InitInstance runs once");
  // The entry unregisters the module before returning, so the instance handle is null again.
  Check(AfxGetInstanceHandle() == nullptr, "the module is unregistered at the end");
  return g_failures == 0 ? 0 : 1;
}
