// The open command: the user picks a photo, the engine vets it, and the window shows the
// verdict, either a rejection screen or the success screen with the vetted photo painted in.
#include "vet_dialog.h"

#include <cstring>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "commands.h"
#include "engine.h"
#include "platform/bitmap_bits.h"

namespace {

// The names are appended to the folder with the layer's separator.
constexpr const char* kCascadeName = "/haarcascade_frontalface_alt2.xml";
constexpr const char* kConfigName = "/photo.ini";
constexpr const char* kSuccessScreenName = "/interface00.bmp";

// The built-in success template, for a success-screen file that is missing or unreadable. A
// module without the bitmap gives a white picture of the screens' size.
cv::Mat SuccessTemplate() {
  cv::Mat screen(480, 701, CV_8UC3, cv::Scalar::all(255));
  HBITMAP hbmTemplate = ::LoadBitmapA(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDB_SUCCESS));
  BITMAP bm{};
  if (::GetObjectA(hbmTemplate, sizeof bm, &bm) == sizeof bm) {
    cv::Mat bgrx(bm.bmHeight, bm.bmWidth, CV_8UC4);
    const auto size = static_cast<LONG>(bgrx.total() * bgrx.elemSize());
    if (::GetBitmapBits(hbmTemplate, size, bgrx.data) == size) {
      cv::cvtColor(bgrx, screen, cv::COLOR_BGRA2BGR);
    }
  }
  ::DeleteObject(hbmTemplate);
  return screen;
}

// The success-screen picture from the program folder, or the built-in template when the file
// yields no picture that holds the preview rectangle.
cv::Mat ReadSuccessScreen(const char* pszPath) {
  cv::Mat screen;
  try {
    screen = cv::imread(pszPath, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  } catch (const cv::Exception&) {
    screen.release();
  }
  const cv::Rect whole(0, 0, screen.cols, screen.rows);
  if (screen.empty() || (kPreviewRect & whole) != kPreviewRect) {
    screen = SuccessTemplate();
  }
  return screen;
}

HBITMAP BitmapFromPicture(const cv::Mat& picture) {
  cv::Mat bgrx;
  cv::cvtColor(picture, bgrx, cv::COLOR_BGR2BGRA);
  return ::CreateBitmap(bgrx.cols, bgrx.rows, 1, 32, bgrx.data);
}

}  // namespace

std::optional<ProgramPaths> BuildProgramPaths() {
  char szFolder[kProgramPathSize];
  const DWORD nLength = ::GetModuleFileNameA(nullptr, szFolder, sizeof szFolder);
  // A name that filled the whole buffer was cut short.
  if (nLength == 0 || nLength >= sizeof szFolder) {
    return std::nullopt;
  }
  ::PathRemoveFileSpecA(szFolder);
  const std::size_t nFolder = std::strlen(szFolder);
  for (const char* pszName : {kCascadeName, kConfigName, kSuccessScreenName}) {
    if (nFolder + std::strlen(pszName) + 1 > sizeof szFolder) {
      return std::nullopt;
    }
  }
  return ProgramPaths{std::string(szFolder) + kCascadeName, std::string(szFolder) + kConfigName,
                      std::string(szFolder) + kSuccessScreenName};
}

void CVetDlg::OnOK() {
  // The paths come first, on every run, whether or not a photo is then chosen. A program
  // folder whose paths do not fit ends the command as a cancelled dialog would.
  const std::optional<ProgramPaths> paths = BuildProgramPaths();
  CFileDialog dlgFile(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      kPhotoFilter, this);
  if (!paths || dlgFile.DoModal() != IDOK) {
    m_stcScreen.SetBitmap(m_hbmStart);
    m_btnSave.ShowWindow(SW_HIDE);
    return;
  }

  const int nResult = CheckPhotoFile(paths->cascade.c_str(), paths->config.c_str(),
                                     dlgFile.GetPathName(), m_pPhoto);
  if ((nResult == kVetPassed || nResult == kVetAlreadyVetted) && !m_pPhoto.empty()) {
    ShowSuccessScreen(paths->successScreen.c_str());
    m_btnSave.ShowWindow(SW_SHOWNORMAL);
    return;
  }
  ShowRejection(nResult);
}

void CVetDlg::ShowRejection(int nResult) {
  HBITMAP hbmScreen = m_hbmStart;
  switch (nResult) {
    case kVetUnreadable: hbmScreen = m_hbmReject1; break;
    case kVetTooSmall: hbmScreen = m_hbmReject2; break;
    case kVetBadBackground: hbmScreen = m_hbmReject3; break;
    case kVetBadHead: hbmScreen = m_hbmReject4; break;
    case kVetNoFace: hbmScreen = m_hbmReject5; break;
    default: break;
  }
  m_stcScreen.SetBitmap(hbmScreen);
  m_btnSave.ShowWindow(SW_HIDE);
}

void CVetDlg::ShowSuccessScreen(const char* pszScreenPath) {
  cv::Mat screen = ReadSuccessScreen(pszScreenPath);
  // Each axis is scaled by its own factor, so the photo fills the rectangle whatever its
  // proportions. The view has the output size and type, so the screen is written in place.
  cv::Mat preview = screen(kPreviewRect);
  cv::resize(m_pPhoto, preview, kPreviewRect.size(), 0.0, 0.0, cv::INTER_LINEAR);

  // The file keeps the last vetted photo for the next run. The window shows the picture
  // composed here, so a program folder that cannot be written never shows a blank panel or
  // an earlier person's photo as this photo's result.
  try {
    cv::imwrite(pszScreenPath, screen);
  } catch (const cv::Exception&) {
    // Nothing to do: the screen below does not depend on the file.
  }

  HBITMAP hbmComposed = BitmapFromPicture(screen);
  m_stcScreen.SetBitmap(hbmComposed);
  // The screen no longer shows the earlier success screen, and no other member holds it.
  if (m_hbmSuccess != nullptr && m_hbmSuccess != hbmComposed) {
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(m_hbmSuccess));
  }
  m_hbmSuccess = hbmComposed;
}
