// The program's module, the application object and the framework's entry.
#include <cstdlib>
#include <cstring>
#include <string>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QTranslator>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>

#include "platform/internal.h"
#include "platform/qtbridge.h"

namespace platform {
namespace {

Module g_module;
CWinApp* g_app = nullptr;

bool ModuleFileExists(const ResourceModule* module, const QString& relative) {
  if (module == nullptr || module->qtPrefix == nullptr) return false;
  return QFile::exists(QString::fromUtf8(module->qtPrefix) + QLatin1Char('/') + relative);
}

std::string ProgramFolder() {
  char path[4096];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return {};
  PathRemoveFileSpecA(path);
  return path;
}

}  // namespace

void SetResourceModule(const ResourceModule* module) { g_module.resources = module; }

QString ProgramDisplayName() {
  const ResourceModule* module = CurrentModule();
  if (module == nullptr || module->version == nullptr) return {};
  for (const VersionString& string : module->version->strings) {
    if (std::strcmp(string.key, "InternalName") == 0 && string.value != nullptr) {
      return QString::fromUtf8(string.value);
    }
  }
  return {};
}

const ResourceModule* CurrentModule() { return g_module.resources; }

const DialogTemplate* FindDialogTemplate(const ResourceModule* module, int id) {
  if (module == nullptr) return nullptr;
  for (const DialogTemplate& dialog : module->dialogs) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}

const StringResource* FindStringResource(const ResourceModule* module, int id) {
  if (module == nullptr) return nullptr;
  for (const StringResource& string : module->strings) {
    if (string.id == id) return &string;
  }
  return nullptr;
}

void PrepareFontConfig() {
  if (std::getenv("FONTCONFIG_FILE") != nullptr) return;
  const std::string folder = ProgramFolder();
  if (folder.empty()) return;
  const std::string config = folder + "/fonts.conf";
  if (QFileInfo::exists(QString::fromStdString(config))) {
    setenv("FONTCONFIG_FILE", config.c_str(), 0);
  }
}

void InstallFontSubstitutions() {
  const QString song = QStringLiteral("AR PL UMing CN");
  for (const char* name : {"宋体", "SimSun", "新宋体", "NSimSun"}) {
    QFont::insertSubstitution(QString::fromUtf8(name), song);
  }
}

}  // namespace platform

// --- Resource handles ---------------------------------------------------------------------

HINSTANCE AfxGetInstanceHandle() {
  return platform::g_module.resources != nullptr ? &platform::g_module : nullptr;
}

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType) {
  const platform::ResourceModule* module = platform::CurrentModule();
  const int id = platform::ResourceNumber(lpszName);
  const int type = platform::ResourceNumber(lpszType);
  if (module == nullptr || id < 0) return nullptr;
  bool found = false;
  switch (type) {
    case 2:  // RT_BITMAP
      found = platform::ModuleFileExists(module, QStringLiteral("bitmap/%1.bmp").arg(id));
      break;
    case 5:  // RT_DIALOG
      found = platform::FindDialogTemplate(module, id) != nullptr;
      break;
    case 6:  // RT_STRING: a block of sixteen strings, numbered by the block
      for (const platform::StringResource& string : module->strings) {
        found = found || string.id / 16 + 1 == id;
      }
      break;
    case 14:  // RT_GROUP_ICON
      found = platform::ModuleFileExists(module, QStringLiteral("icon/%1.ico").arg(id));
      break;
    case 16:  // RT_VERSION
      found = module->version != nullptr && module->version->id == id;
      break;
    default:
      break;
  }
  return found ? AfxGetInstanceHandle() : nullptr;
}

void AfxEnableControlContainer(COccManager*) {}

// --- Application ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

// The framework routes no help command of its own: an application that offers help maps
// ID_HELP to OnHelp in its own map.
BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName) {
  // The one application object registers itself during static initialisation.
  if (platform::g_app == nullptr) platform::g_app = this;
}

CWinApp::~CWinApp() {
  if (platform::g_app == this) platform::g_app = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }

// The message loop, for an InitInstance that returns TRUE; ends with ExitInstance's code.
int CWinApp::Run() {
  QApplication::exec();
  return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

void CWinApp::OnHelp() {}

BOOL CWinApp::Enable3dControls() { return TRUE; }

CWinApp* AfxGetApp() { return platform::g_app; }

int AfxWinMain(int argc, char** argv, const platform::ResourceModule& resources) {
  platform::PrepareFontConfig();
  QApplication application(argc, argv);
  // Each modal dialog runs its own loop and the program ends when InitInstance returns, so a
  // window closing must not end every loop at once.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::InstallFontSubstitutions();
  // The resources are Chinese (PRC); Qt's own dialogs speak the same language when its
  // translations are installed.
  // The numbers, dates and file kinds that Qt's dialogs show follow the same language.
  if (resources.language == 2052) QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QTranslator translator;
  if (resources.language == 2052 &&
      translator.load(QStringLiteral("qtbase_zh_CN"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&translator);
  }
  platform::SetResourceModule(&resources);
  // X11 names the windows' instance after RESOURCE_NAME unless the user set it already; the
  // class stays the executable's name.
  if (const QString name = platform::ProgramDisplayName();
      !name.isEmpty() && !qEnvironmentVariableIsSet("RESOURCE_NAME")) {
    qputenv("RESOURCE_NAME", name.toLocal8Bit());
  }

  int code = 0;
  CWinApp* app = AfxGetApp();
  if (app == nullptr) {
    code = -1;
  } else if (!app->InitApplication() || !app->InitInstance()) {
    if (app->m_pMainWnd != nullptr) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  } else {
    code = app->Run();
  }
  platform::SetResourceModule(nullptr);
  return code;
}
