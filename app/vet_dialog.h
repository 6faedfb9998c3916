// The main window: a borderless modal dialog whose face is one full-window picture, with the
// open, save and exit picture buttons over it. Results are shown by swapping the picture.
#pragma once

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "picture_static.h"
#include "platform/mfc.h"
#include "res/resource.h"

class CVetDlg : public CDialog {
 public:
  explicit CVetDlg(CWnd* pParent = nullptr);
  ~CVetDlg() override;

  enum { IDD = IDD_BRACKWELL_DIALOG };

 private:
  // The font of the buttons and the hidden captions. Declared before the controls so that it
  // is destroyed after them; OnInitDialog creates it anew for each window.
  std::unique_ptr<CFont> m_pFont;

 public:
  CStatic m_stcScreen;         // control 1006: the full-window picture
  CButton m_btnExit;           // control 2
  CButton m_btnSave;           // control 3, hidden until a photo passes
  CButton m_btnOpen;           // control 1
  CEdit m_editResult;          // control 1004, hidden
  CStatic m_stcResultLabel;    // control 1001, hidden
  CPictureStatic m_stcPicture; // control 1000, hidden, with nothing to draw

  HICON m_hIcon = nullptr;           // icon 128
  HBITMAP m_hbmOpen = nullptr;       // 134
  HBITMAP m_hbmSave = nullptr;       // 135
  HBITMAP m_hbmSaveGrey = nullptr;   // 137, loaded and shown by nothing
  HBITMAP m_hbmExit = nullptr;       // 136
  HBITMAP m_hbmSuccess = nullptr;    // 138, later the success screen of the last open
  HBITMAP m_hbmReject1 = nullptr;    // 139 to 143: the screens of vetting results 1 to 5
  HBITMAP m_hbmReject2 = nullptr;
  HBITMAP m_hbmReject3 = nullptr;
  HBITMAP m_hbmReject4 = nullptr;
  HBITMAP m_hbmReject5 = nullptr;
  HBITMAP m_hbmStart = nullptr;      // 144
  std::int32_t m_nReserved = 0;      // read by nothing
  // The vetted photo, 8-bit BGR, between an open and a save; empty when there is none.
  cv::Mat m_pPhoto;

  // The screen of a vetting result other than a success: the rejection screen of results 1 to
  // 5, the start screen for any other value. Hides the save button.
  void ShowRejection(int nResult);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;      // the open command (open_command.cpp)
  void OnCancel() override;  // the exit (save_command.cpp)

  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnSavePhoto();  // save_command.cpp

  DECLARE_MESSAGE_MAP()

 private:
  void DeleteBitmaps();
  // Paints the photo in the slot into the success screen read from pszScreenPath, writes the
  // picture back there, shows it and keeps it in m_hbmSuccess.
  void ShowSuccessScreen(const char* pszScreenPath);
  // Writes the photo in the slot to strPath as a saved photo; false when the write, the
  // re-encode at quality 40 or the mark failed, or the finished file is not a JPEG ending with
  // the vetted mark.
  bool WriteSavedPhoto(const CString& strPath);
};

// The top-left corner at which an icon of cx x cy pixels stands centred in a client area. The
// division truncates toward zero, also for a client area smaller than the icon.
POINT IconCornerInClient(const RECT& client, int cx, int cy);
