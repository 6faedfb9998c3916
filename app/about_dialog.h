// The about box: the application icon, the program's name and version, the rights notice and
// an OK button. It has no behaviour beyond what CDialog gives.
#pragma once

#include "platform/mfc.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  DECLARE_MESSAGE_MAP()
};
