// The open command through the real window: the dialog it shows, each verdict's screen, the
// success screen with the vetted photo in its preview, and the success-screen file.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QtTest/QTest>

#include "app/commands.h"
#include "app/vet_dialog.h"
#include "command_fixture.h"
#include "engine.h"
#include "harness.h"
#include "platform/qtbridge.h"
#include "res/resource.h"

namespace commandtest {
namespace {

using apptest::kLeftRunning;
using apptest::RunModal;

// What the window shows after a success: the photo in the slot scaled into the preview
// rectangle, the frame's inner lines as the success screen had them, and around it exactly the
// picture `screen` (the success screen before the photo was painted in).
void ExpectSuccessScreen(CVetDlg& dlg, const cv::Mat& screen) {
  ASSERT_FALSE(dlg.m_pPhoto.empty());
  EXPECT_TRUE(dlg.m_btnSave.IsWindowVisible());
  EXPECT_EQ(ShownScreen(dlg), dlg.m_hbmSuccess);
  const cv::Mat grab = Grab(dlg);
  ASSERT_EQ(grab.size(), cv::Size(701, 480));
  EXPECT_TRUE(PreviewShows(grab(kPreviewArea), dlg.m_pPhoto));
  const cv::Rect frameLines[] = {{257, 164, 1, 230}, {433, 164, 1, 230},
                                 {257, 164, 177, 1}, {257, 393, 177, 1}};
  for (const cv::Rect& line : frameLines) {
    EXPECT_EQ(LargestDifference(grab(line), screen(line)), 0) << line;
  }
  std::vector<cv::Rect> skip = ButtonRects(dlg);
  skip.push_back(kPreviewArea);
  EXPECT_EQ(DifferingPixels(grab, screen, skip), 0);
}

// After a rejection the window is its screen, apart from the open and exit buttons on it.
void ExpectWindowIsScreen(CVetDlg& dlg, HBITMAP hbmScreen) {
  EXPECT_EQ(ShownScreen(dlg), hbmScreen);
  EXPECT_FALSE(dlg.m_btnSave.IsWindowVisible());
  const cv::Mat screen = BgrOf(platform::ImageFromBitmap(hbmScreen));
  EXPECT_EQ(DifferingPixels(Grab(dlg), screen, ButtonRects(dlg)), 0);
}

using OpenCommand = CommandTest;

TEST_F(OpenCommand, OffersTheJpegFilterAndTakesATypedNameOfAMissingFileAsResultOne) {
  CVetDlg dlg;
  User user;
  user.Will(Answer::Type(PathOf("missing.jpg")));
  const int result = RunModal(dlg, [&] {
    ClickOpen(dlg);
    ASSERT_EQ(user.Seen().size(), 1U);
    const SeenDialog& seen = user.Seen().front();
    EXPECT_FALSE(seen.save);
    EXPECT_FALSE(seen.mustExist);
    EXPECT_EQ(seen.offeredName, QString());
    EXPECT_EQ(seen.filters, QStringList{"jpg(*.jpg;*.jpeg;*.jpe;*.jfif) (*jpg *jpeg *jpe *jfif)"});
    ExpectWindowIsScreen(dlg, dlg.m_hbmReject1);
  });
  EXPECT_EQ(result, kLeftRunning);
  EXPECT_EQ(user.Unexpected(), 0);
}

// Each rejection shows its screen and hides the save button. A file that the probe refuses
// (not a JPEG, under the size floor) leaves an earlier photo in the slot; a vetting empties it.
TEST_F(OpenCommand, EachRejectionShowsItsScreenAfterASuccess) {
  struct Case {
    int result;
    HBITMAP CVetDlg::*screen;
    bool keepsPhoto;
  };
  const Case cases[] = {
      {kVetUnreadable, &CVetDlg::m_hbmReject1, true},
      {kVetTooSmall, &CVetDlg::m_hbmReject2, true},
      {kVetBadBackground, &CVetDlg::m_hbmReject3, false},
      {kVetBadHead, &CVetDlg::m_hbmReject4, false},
      {kVetNoFace, &CVetDlg::m_hbmReject5, false},
  };
  const std::string face = FacePhotoFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    const std::string rejected = RejectedPhotoFile(c.result);
    cv::Mat slot;
    ASSERT_EQ(CheckPhotoFile(ProgramFile("haarcascade_frontalface_alt2.xml").c_str(),
                             ProgramFile("photo.ini").c_str(), rejected.c_str(), slot),
              c.result);
    CVetDlg dlg;
    User user;
    user.Will(Answer::Type(face));
    user.Will(Answer::Type(rejected));
    RunModal(dlg, [&] {
      ClickOpen(dlg);
      ASSERT_TRUE(dlg.m_btnSave.IsWindowVisible());
      const void* photo = dlg.m_pPhoto.data;
      ClickOpen(dlg);
      ExpectWindowIsScreen(dlg, dlg.*c.screen);
      EXPECT_EQ(dlg.m_pPhoto.data, c.keepsPhoto ? photo : nullptr);
    });
    EXPECT_TRUE(user.Done());
  }
}

// The program folder's first success screen shows the colours of the built-in template as GDI
// shows them: its white is the button pictures' white, 255 and not the 248 of a 5-bit shift.
TEST_F(OpenCommand, FirstSuccessScreenIsWhiteAsTheButtons) {
  HBITMAP hbmTemplate = ::LoadBitmapA(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDB_SUCCESS));
  const cv::Mat builtIn = BgrOf(platform::ImageFromBitmap(hbmTemplate));
  ::DeleteObject(hbmTemplate);
  CVetDlg dlg;
  User user;
  user.Will(Answer::Type(FacePhotoFile()));
  RunModal(dlg, [&] {
    ClickOpen(dlg);
    ExpectSuccessScreen(dlg, builtIn);
    const cv::Mat grab = Grab(dlg);
    EXPECT_EQ(grab.at<cv::Vec3b>(300, 10), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(grab.at<cv::Vec3b>(300, 10), grab.at<cv::Vec3b>(158, 470));
  });
}

TEST_F(OpenCommand, FacePhotoShowsTheSuccessScreenAndWritesItBack) {
  CVetDlg dlg;
  User user;
  user.Will(Answer::Type(FacePhotoFile()));
  RunModal(dlg, [&] {
    HBITMAP hbmTemplate = dlg.m_hbmSuccess;
    const int liveBefore = platform::LiveGdiObjectCount();
    ClickOpen(dlg);
    EXPECT_EQ(dlg.m_pPhoto.size(), cv::Size(295, 413));
    EXPECT_EQ(dlg.m_pPhoto.type(), CV_8UC3);
    EXPECT_NE(dlg.m_hbmSuccess, hbmTemplate);
    // The composed screen took the place of the template, which is let go.
    EXPECT_EQ(platform::LiveGdiObjectCount(), liveBefore);
    ExpectSuccessScreen(dlg, PristineSuccessScreen());

    const cv::Mat written = cv::imread(ProgramFile("interface00.bmp"), cv::IMREAD_COLOR);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(DifferingPixels(Grab(dlg), written, ButtonRects(dlg)), 0);
  });
}

// The second success covers the first photo completely, in the window and in the file.
TEST_F(OpenCommand, TwoSuccessesInARowShowTheSecondPhotoOnly) {
  const std::string first = FacePhotoFile("first.jpg");
  cv::Mat mirrored;
  cv::flip(cv::imread(first), mirrored, 1);
  const std::string second = WriteJpeg("second.jpg", mirrored);
  CVetDlg dlg;
  User user;
  user.Will(Answer::Type(first));
  user.Will(Answer::Type(second));
  RunModal(dlg, [&] {
    ClickOpen(dlg);
    const cv::Mat firstPhoto = dlg.m_pPhoto.clone();
    const int liveAfterFirst = platform::LiveGdiObjectCount();
    ClickOpen(dlg);
    ASSERT_FALSE(dlg.m_pPhoto.empty());
    EXPECT_GT(LargestDifference(dlg.m_pPhoto, firstPhoto), 0);
    EXPECT_EQ(platform::LiveGdiObjectCount(), liveAfterFirst);
    ExpectSuccessScreen(dlg, PristineSuccessScreen());
    const cv::Mat written = cv::imread(ProgramFile("interface00.bmp"), cv::IMREAD_COLOR);
    EXPECT_TRUE(PreviewShows(written(kPreviewArea), dlg.m_pPhoto));
  });
}

// A photo saved by this system is shown whole, scaled into the preview at its own proportions.
TEST_F(OpenCommand, MarkedPhotoGivesResultSevenAndIsShownWhole) {
  const std::string marked = MarkedPhotoFile("marked.jpg", 400, 300);
  CVetDlg dlg;
  User user;
  user.Will(Answer::Type(marked));
  RunModal(dlg, [&] {
    ClickOpen(dlg);
    EXPECT_EQ(dlg.m_pPhoto.size(), cv::Size(400, 300));
    ExpectSuccessScreen(dlg, PristineSuccessScreen());
  });
}

TEST_F(OpenCommand, CancelAfterASuccessShowsTheStartScreenAndKeepsTheSlot) {
  CVetDlg dlg;
  User user;
  user.Will(Answer::Type(FacePhotoFile()));
  user.Will(Answer::Cancel());
  RunModal(dlg, [&] {
    ClickOpen(dlg);
    const void* photo = dlg.m_pPhoto.data;
    ASSERT_NE(photo, nullptr);
    ClickOpen(dlg);
    ExpectWindowIsScreen(dlg, dlg.m_hbmStart);
    EXPECT_EQ(dlg.m_pPhoto.data, photo);
  });
  EXPECT_TRUE(user.Done());
}

// Results the engine never gives show the start screen and hide the save button.
TEST_F(OpenCommand, UnknownResultsShowTheStartScreen) {
  const std::string face = FacePhotoFile();
  CVetDlg dlg;
  User user;
  RunModal(dlg, [&] {
    for (int unknown : {6, -1, 8, 1000}) {
      SCOPED_TRACE(unknown);
      user.Will(Answer::Type(face));
      ClickOpen(dlg);
      ASSERT_TRUE(dlg.m_btnSave.IsWindowVisible());
      dlg.ShowRejection(unknown);
      ExpectWindowIsScreen(dlg, dlg.m_hbmStart);
    }
  });
}

TEST_F(OpenCommand, EnterRunsTheCommandAndTheWindowStaysOpen) {
  CVetDlg dlg;
  User user;
  user.Will(Answer::Type(FacePhotoFile()));
  const int result = RunModal(dlg, [&] {
    apptest::PressKey(dlg, Qt::Key_Return);
    ASSERT_EQ(user.Seen().size(), 1U);
    EXPECT_FALSE(user.Seen().front().save);
    ExpectSuccessScreen(dlg, PristineSuccessScreen());
  });
  EXPECT_EQ(result, kLeftRunning);
}

// The files of the program folder count, not those of the working directory, which the dialog
// may change and which here holds a configuration that refuses every photo.
TEST_F(OpenCommand, AnotherWorkingDirectoryStillUsesTheProgramFolder) {
  const std::string elsewhere = PathOf("elsewhere");
  std::filesystem::create_directory(elsewhere);
  const std::string strangerScreen = elsewhere + "/interface00.bmp";
  WriteText("elsewhere/photo.ini", "[PhotoInfo]\nmin_width=9000\n");
  ASSERT_TRUE(cv::imwrite(strangerScreen, cv::Mat(480, 701, CV_8UC3, cv::Scalar::all(0))));
  const auto strangerBytes = FileBytes(strangerScreen);
  std::filesystem::create_directory(PathOf("photos"));
  const std::string face = FacePhotoFile("photos/face.jpg");
  std::filesystem::current_path(elsewhere);

  CVetDlg dlg;
  User user;
  user.Will(Answer::Type(face));
  RunModal(dlg, [&] {
    ClickOpen(dlg);
    ExpectSuccessScreen(dlg, PristineSuccessScreen());
    const cv::Mat written = cv::imread(ProgramFile("interface00.bmp"), cv::IMREAD_COLOR);
    EXPECT_TRUE(PreviewShows(written(kPreviewArea), dlg.m_pPhoto));
  });
  EXPECT_EQ(FileBytes(strangerScreen), strangerBytes);
}

// A program folder that cannot take the success screen (here: no file may grow) still shows
// this photo, composed in memory, and not what the file holds.
TEST_F(OpenCommand, SuccessScreenIsShownWhenTheProgramFolderCannotBeWritten) {
  CVetDlg dlg;
  User user;
  user.Will(Answer::Type(FacePhotoFile()));
  RunModal(dlg, [&] {
    {
      FileSizeLimit full(4096);
      ClickOpen(dlg);
    }
    EXPECT_LT(std::filesystem::file_size(ProgramFile("interface00.bmp")), 701U * 480U * 3U);
    ExpectSuccessScreen(dlg, PristineSuccessScreen());
  });
}

// Without a readable success screen the photo is composed onto the built-in template.
TEST_F(OpenCommand, MissingOrUndecodableSuccessScreenUsesTheBuiltInTemplate) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> spoil;
    bool writtenBack;
  };
  const Case cases[] = {
      {"missing", [](const std::string& path) { std::filesystem::remove(path); }, true},
      {"garbage",
       [](const std::string& path) {
         std::FILE* file = std::fopen(path.c_str(), "wb");
         std::fputs("BM this is no bitmap", file);
         std::fclose(file);
       },
       true},
      {"too small for the preview",
       [](const std::string& path) { cv::imwrite(path, cv::Mat(300, 400, CV_8UC3, cv::Scalar(0, 0, 255))); },
       true},
      {"a folder",
       [](const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       false},
  };
  const std::string face = FacePhotoFile();
  HBITMAP hbmTemplate = ::LoadBitmapA(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDB_SUCCESS));
  const cv::Mat builtIn = BgrOf(platform::ImageFromBitmap(hbmTemplate));
  ::DeleteObject(hbmTemplate);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string screenPath = ProgramFile("interface00.bmp");
    c.spoil(screenPath);
    CVetDlg dlg;
    User user;
    user.Will(Answer::Type(face));
    RunModal(dlg, [&] {
      ClickOpen(dlg);
      ExpectSuccessScreen(dlg, builtIn);
    });
    if (c.writtenBack) {
      const cv::Mat written = cv::imread(screenPath, cv::IMREAD_COLOR);
      ASSERT_EQ(written.size(), cv::Size(701, 480));
      EXPECT_TRUE(PreviewShows(written(kPreviewArea), dlg.m_pPhoto));
    }
    std::error_code ignored;
    std::filesystem::remove_all(screenPath, ignored);
  }
}

}  // namespace
}  // namespace commandtest
