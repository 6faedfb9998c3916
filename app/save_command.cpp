// The save command: the vetted photo goes to a file that the user names, as a JPEG of quality
// 40 ending with the vetted mark; and the exit.
#include "vet_dialog.h"

#include <filesystem>
#include <system_error>

#include <opencv2/imgcodecs.hpp>

#include "commands.h"
#include "engine.h"

namespace {

constexpr const char* kJpgEnding = ".jpg";
constexpr int kJpgEndingLength = 4;
constexpr float kSavedQuality = 40.0F;
constexpr const char* kSaveFailedText = "照片保存失败，请选择其他位置保存。";

bool FileExists(const CString& strPath) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(static_cast<LPCSTR>(strPath)), error);
}

}  // namespace

CString CompleteJpgName(const CString& strPath) {
  if (strPath.GetLength() >= kJpgEndingLength && strPath.Right(kJpgEndingLength) == kJpgEnding) {
    return strPath;
  }
  return strPath + kJpgEnding;
}

void CVetDlg::OnSavePhoto() {
  CFileDialog dlgFile(FALSE, nullptr, kOfferedSaveName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      kPhotoFilter, this);
  if (dlgFile.DoModal() != IDOK) {
    m_stcScreen.SetBitmap(m_hbmSuccess);
    return;
  }
  CString strChosen = dlgFile.GetPathName();
  CString strPath = CompleteJpgName(strChosen);
  if (m_pPhoto.empty()) {
    return;
  }

  // The dialog asked before it returned the name of a file that exists; when the completed
  // name is another file that exists, the dialog is shown again with that name, so that its
  // own question covers the file that is about to be replaced.
  while (strPath != strChosen && FileExists(strPath)) {
    CFileDialog dlgAgain(FALSE, nullptr, strPath, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         kPhotoFilter, this);
    if (dlgAgain.DoModal() != IDOK) {
      m_stcScreen.SetBitmap(m_hbmSuccess);
      return;
    }
    strChosen = dlgAgain.GetPathName();
    strPath = CompleteJpgName(strChosen);
  }

  // A save that fails is no save: the photo stays, the success screen comes back, and the user
  // is told to choose another place.
  if (!WriteSavedPhoto(strPath)) {
    m_stcScreen.SetBitmap(m_hbmSuccess);
    AfxMessageBox(kSaveFailedText, MB_OK | MB_ICONERROR);
    return;
  }
  m_pPhoto.release();
  m_stcScreen.SetBitmap(m_hbmStart);
}

bool CVetDlg::WriteSavedPhoto(const CString& strPath) {
  bool bWritten = false;
  try {
    bWritten = cv::imwrite(static_cast<LPCSTR>(strPath), m_pPhoto);
  } catch (const cv::Exception&) {
    bWritten = false;
  }
  if (!bWritten) {
    return false;
  }
  // The mark says that the file has the saved form, so a file that was not re-encoded does not
  // get it. The mark is written last: a file that starts as a JPEG and ends with it was written
  // whole.
  return TryReencodeJpeg(strPath, kSavedQuality) && TryAppendVetMark(strPath) &&
         ProbePhotoFile(strPath) == kProbeMarked;
}

void CVetDlg::OnCancel() { CDialog::OnCancel(); }
