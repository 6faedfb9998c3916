#include "vet_app.h"

#include "vet_dialog.h"

BEGIN_MESSAGE_MAP(CVetApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No application name: the framework's default naming applies.
CVetApp::CVetApp() : CWinApp(nullptr) {}

CVetApp::~CVetApp() = default;

BOOL CVetApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControls();

  CVetDlg dlg;
  m_pMainWnd = &dlg;
  // Every way the dialog ends, its creation failing included, ends the program the same way.
  dlg.DoModal();

  // FALSE: the framework starts no message loop of its own and the program ends.
  return FALSE;
}
