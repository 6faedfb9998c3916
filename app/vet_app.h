// The application object. Its InitInstance runs the main dialog modally and returns FALSE, so
// the dialog's modal loop is the program's only message loop and the program ends with it.
#pragma once

#include "platform/mfc.h"

class CVetApp : public CWinApp {
 public:
  CVetApp();
  ~CVetApp() override;

  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};
