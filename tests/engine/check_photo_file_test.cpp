// Whole vettings through the gate, on JPEG files made here.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "engine.h"
#include "vetting_files.h"

namespace {

using vetting_test::kCascade;

class CheckPhotoFileTest : public vetting_test::ScratchFolder {
 protected:
  int Check(const std::string& path) {
    return CheckPhotoFile(kCascade, PathOf("photo.ini").c_str(), path.c_str(), slot_);
  }
  cv::Mat slot_ = cv::Mat(10, 10, CV_8UC3);  // an earlier photo
};

TEST_F(CheckPhotoFileTest, PhotosWithoutAFace) {
  struct Case {
    const char* name;
    cv::Scalar background;
    int result;
  };
  const Case cases[] = {
      {"white", vetting_test::kWhite, kVetNoFace},
      {"blue", vetting_test::kBlue, kVetNoFace},
      {"red", vetting_test::kRed, kVetNoFace},
      {"green", vetting_test::kGreen, kVetBadBackground},
  };
  for (const Case& c : cases) {
    const std::string path = WriteJpeg("photo.jpg", vetting_test::PlainPhoto(300, 400, c.background));
    ASSERT_GE(ReadBytes(path).size(), static_cast<std::size_t>(kSizeFloor)) << c.name;
    EXPECT_EQ(Check(path), c.result) << c.name;
    EXPECT_TRUE(slot_.empty()) << c.name;
  }
}

TEST_F(CheckPhotoFileTest, TooSmall) {
  // A file under the size floor leaves the slot alone; an image under the minimum size empties it.
  const cv::Mat earlier = slot_;
  const std::string tiny = WriteJpeg("tiny.jpg", cv::Mat(400, 300, CV_8UC3, vetting_test::kWhite));
  ASSERT_LT(ReadBytes(tiny).size(), static_cast<std::size_t>(kSizeFloor));
  EXPECT_EQ(Check(tiny), kVetTooSmall);
  EXPECT_EQ(slot_.data, earlier.data);

  const std::string narrow = WriteJpeg("narrow.jpg", vetting_test::PlainPhoto(214, 400, vetting_test::kWhite));
  ASSERT_GE(ReadBytes(narrow).size(), static_cast<std::size_t>(kSizeFloor));
  EXPECT_EQ(Check(narrow), kVetTooSmall);
  EXPECT_TRUE(slot_.empty());
}

TEST_F(CheckPhotoFileTest, NotAJpeg) {
  std::vector<unsigned char> png;
  ASSERT_TRUE(cv::imencode(".png", vetting_test::PlainPhoto(300, 400, vetting_test::kWhite), png));
  const cv::Mat earlier = slot_;
  EXPECT_EQ(Check(WriteBytes("photo.jpg", png)), kVetUnreadable);
  EXPECT_EQ(slot_.data, earlier.data);
}

TEST_F(CheckPhotoFileTest, MarkedPhotoIsLoadedAtItsOwnSize) {
  // Green would be rejected and the file is under the floor: a marked file is checked for neither.
  const std::string path = WriteJpeg("saved.jpg", cv::Mat(90, 70, CV_8UC3, vetting_test::kGreen));
  AppendVetMark(path.c_str());
  EXPECT_EQ(Check(path), kVetAlreadyVetted);
  EXPECT_EQ(slot_.size(), cv::Size(70, 90));
  EXPECT_EQ(slot_.type(), CV_8UC3);
}

TEST_F(CheckPhotoFileTest, FrontalFaceIsCroppedAndScaled) {
  const cv::Mat photo = vetting_test::FacePhoto();
  ASSERT_FALSE(photo.empty()) << "the face photo fixture is missing";
  const std::string path = WriteJpeg("face.jpg", photo);
  EXPECT_EQ(Check(path), kVetPassed);
  EXPECT_EQ(slot_.size(), cv::Size(295, 413));
  EXPECT_EQ(slot_.type(), CV_8UC3);

  // Saved as the save command saves it, the photo comes back as already vetted, unscaled.
  const std::string saved = WriteJpeg("saved.jpg", slot_);
  AppendVetMark(saved.c_str());
  EXPECT_EQ(Check(saved), kVetAlreadyVetted);
  EXPECT_EQ(slot_.size(), cv::Size(295, 413));
}

TEST_F(CheckPhotoFileTest, LogsNothing) {
  ::testing::internal::CaptureStderr();
  const std::string path = WriteJpeg("photo.jpg", vetting_test::PlainPhoto(300, 400, vetting_test::kWhite));
  EXPECT_EQ(CheckPhotoFile(PathOf("missing.xml").c_str(), nullptr, path.c_str(), slot_),
            kVetUnreadable);
  EXPECT_EQ(CheckPhotoFile(WriteText("bad.xml", "<opencv").c_str(), nullptr, path.c_str(), slot_),
            kVetUnreadable);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
