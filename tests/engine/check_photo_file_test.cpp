// Whole vettings through the gate, on JPEG files made here.
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine.h"
#include "reference_detector.h"
#include "vetting_files.h"

namespace {

using vetting_test::kCascade;

// Fixture whose Check vets a file against the scratch folder's photo.ini, which no test here
// writes, so every check runs with the default configuration that ReferenceVetting also reads
// through ReadVetParams(nullptr).
class CheckPhotoFileTest : public vetting_test::ScratchFolder {
 protected:
  int Check(const std::string& path) {
    return CheckPhotoFile(kCascade, PathOf("photo.ini").c_str(), path.c_str(), slot_);
  }
  // The slot starts as a non-empty 10 x 10 image, so a test can tell a check that emptied it from
  // one that left it alone: comparing data pointers shows the very same buffer is kept.
  cv::Mat slot_ = cv::Mat(10, 10, CV_8UC3);  // an earlier photo
};

TEST_F(CheckPhotoFileTest, PhotosWithoutAFace) {
  struct Case {
    const char* name;
    cv::Scalar background;
    int result;
  };
  // White, blue and red pass the background test and fail only at face detection; green is
  // classified as another background and is rejected first, since the background test comes before
  // face detection.
  const Case cases[] = {
      {"white", vetting_test::kWhite, kVetNoFace},
      {"blue", vetting_test::kBlue, kVetNoFace},
      {"red", vetting_test::kRed, kVetNoFace},
      {"green", vetting_test::kGreen, kVetBadBackground},
  };
  for (const Case& c : cases) {
    // At 300 x 400 the photo is above the 215 x 300 minimum, so neither the size rule nor the file
    // size decides the result.
    const std::string path = WriteJpeg("photo.jpg", vetting_test::PlainPhoto(300, 400, c.background));
    // Without this, a file under the floor would give kVetTooSmall and hide the result the case is
    // meant to check.
    ASSERT_GE(ReadBytes(path).size(), static_cast<std::size_t>(kSizeFloor)) << c.name;
    EXPECT_EQ(Check(path), c.result) << c.name;
    EXPECT_TRUE(slot_.empty()) << c.name;
  }
}

TEST_F(CheckPhotoFileTest, TooSmall) {
  // A file under the size floor leaves the slot alone; an image under the minimum size empties it.
  const cv::Mat earlier = slot_;
  // A uniform white frame of full size compresses under the byte floor, so only the file-size rule
  // can reject it.
  const std::string tiny = WriteJpeg("tiny.jpg", cv::Mat(400, 300, CV_8UC3, vetting_test::kWhite));
  ASSERT_LT(ReadBytes(tiny).size(), static_cast<std::size_t>(kSizeFloor));
  EXPECT_EQ(Check(tiny), kVetTooSmall);
  // The rejection is made before the slot is touched: it still shares the earlier buffer.
  EXPECT_EQ(slot_.data, earlier.data);

  // 214 is one column under the default min_width of 215, while PlainPhoto gives enough bytes to
  // pass the floor asserted next.
  const std::string narrow = WriteJpeg("narrow.jpg", vetting_test::PlainPhoto(214, 400, vetting_test::kWhite));
  ASSERT_GE(ReadBytes(narrow).size(), static_cast<std::size_t>(kSizeFloor));
  // Unlike the file under the floor, this rejection empties the slot, as the next check shows.
  EXPECT_EQ(Check(narrow), kVetTooSmall);
  EXPECT_TRUE(slot_.empty());
}

TEST_F(CheckPhotoFileTest, NotAJpeg) {
  std::vector<unsigned char> png;
  ASSERT_TRUE(cv::imencode(".png", vetting_test::PlainPhoto(300, 400, vetting_test::kWhite), png));
  const cv::Mat earlier = slot_;
  // PNG bytes under a .jpg name are refused as unreadable, and the slot keeps its earlier buffer,
  // just as it does for a file under the floor.
  EXPECT_EQ(Check(WriteBytes("photo.jpg", png)), kVetUnreadable);
  EXPECT_EQ(slot_.data, earlier.data);
}

TEST_F(CheckPhotoFileTest, MarkedPhotoIsLoadedAtItsOwnSize) {
  // Green would be rejected and the file is under the floor: a marked file is checked for neither.
  const std::string path = WriteJpeg("saved.jpg", cv::Mat(90, 70, CV_8UC3, vetting_test::kGreen));
  // With the mark appended, the 70 x 90 green file is loaded as it is, although it fails the size
  // floor, the minimum size and the background test.
  AppendVetMark(path.c_str());
  EXPECT_EQ(Check(path), kVetAlreadyVetted);
  // cv::Mat sizes are width by height, so 70 x 90 is the frame's own size and not the 295 x 413
  // output.
  EXPECT_EQ(slot_.size(), cv::Size(70, 90));
  EXPECT_EQ(slot_.type(), CV_8UC3);
}

TEST_F(CheckPhotoFileTest, FrontalFaceIsCroppedAndScaled) {
  const cv::Mat photo = vetting_test::FacePhoto();
  ASSERT_FALSE(photo.empty()) << "the face photo fixture is missing";
  const std::string path = WriteJpeg("face.jpg", photo);
  EXPECT_EQ(Check(path), kVetPassed);
  // 295 x 413 is the default dst_width by dst_height.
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
  // A missing cascade file and a malformed one each give kVetUnreadable, and neither may write to
  // standard error.
  EXPECT_EQ(CheckPhotoFile(PathOf("missing.xml").c_str(), nullptr, path.c_str(), slot_),
            kVetUnreadable);
  EXPECT_EQ(CheckPhotoFile(WriteText("bad.xml", "<opencv").c_str(), nullptr, path.c_str(), slot_),
            kVetUnreadable);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The whole vetting done the plain way with the default configuration: its result and output.
std::pair<int, cv::Mat> ReferenceVetting(const std::string& path) {
  // Orientation is ignored so the pixels match what the gate reads from the same file.
  const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  const VetParams p = ReadVetParams(nullptr);
  // Either dimension under its minimum rejects the photo; a 214 x 400 photo fails on width alone.
  if (photo.cols < p.min_width || photo.rows < p.min_height) {
    return {kVetTooSmall, {}};
  }
  if (ClassifyBackground(photo, p.blue_h_min, p.blue_h_max, p.red_h_min, p.red_h_max, p.i_min,
                         p.i_max, p.s_min, p.s_max) == kBackgroundOther) {
    return {kVetBadBackground, {}};
  }
  const std::vector<cv::Rect> faces =
      vetting_test::ReferenceFaces(vetting_test::EqualisedGrey(photo), kCascade);
  if (faces.empty()) {
    return {kVetNoFace, {}};
  }
  // Only the largest face is judged; the crop is laid around it within the photo's bounds.
  const cv::Rect face = PickLargestFace(faces);
  const cv::Rect crop = LayCrop(face, photo.cols, photo.rows, p.dst_width, p.dst_height);
  // Each head check runs on the same face and crop that the resize below uses.
  if (!HeadLargeEnough(face, photo.cols) || !MarginsPass(face, crop, p)) {
    return {kVetBadHead, {}};
  }
  cv::Mat output;
  // Bilinear scaling of the crop to the output size is the step whose pixels the gate must match
  // exactly.
  cv::resize(photo(crop), output, cv::Size(p.dst_width, p.dst_height), 0.0, 0.0, cv::INTER_LINEAR);
  return {kVetPassed, output};
}

// On photos of several sizes, faces and places the gate gives the plain way's result and, when
// the photo passes, the very same pixels.
TEST_F(CheckPhotoFileTest, SameResultsAndPixelsAsThePlainWay) {
  // Each case gives a photo size and the share and middle passed to AstronautPhoto; the names give
  // the face's width, and widths of 0.3 and 0.25 are expected to fail the head checks.
  const struct {
    const char* name;
    cv::Size size;
    double share, middle;
    int result;
  } cases[] = {
      {"300 x 400", {300, 400}, 0.37, 0.5, kVetPassed},
      {"600 x 800", {600, 800}, 0.37, 0.5, kVetPassed},
      {"603 x 797", {603, 797}, 0.37, 0.5, kVetPassed},
      {"600 x 800, face 0.33 wide", {600, 800}, 0.33, 0.5, kVetPassed},
      {"1000 x 800", {1000, 800}, 0.37, 0.5, kVetPassed},
      {"1200 x 1600", {1200, 1600}, 0.37, 0.5, kVetPassed},
      {"2400 x 3200", {2400, 3200}, 0.37, 0.5, kVetPassed},
      {"600 x 800, face 0.3 wide", {600, 800}, 0.3, 0.5, kVetBadHead},
      {"640 x 480, face 0.25 wide", {640, 480}, 0.25, 0.5, kVetBadHead},
  };
  for (const auto& c : cases) {
    const cv::Mat photo = vetting_test::AstronautPhoto(c.size, c.share, c.middle);
    ASSERT_FALSE(photo.empty()) << "the astronaut fixture is missing";
    const std::string path = PathOf("photo.jpg");
    // Both vettings read this one file, so JPEG loss cannot make them differ.
    ASSERT_TRUE(cv::imwrite(path, photo, {cv::IMWRITE_JPEG_QUALITY, 95}));
    const auto [result, output] = ReferenceVetting(path);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(Check(path), result) << c.name;
    // On a rejection both sides are empty, so the sizes are equal and the pixel comparison is
    // skipped.
    ASSERT_EQ(slot_.size(), output.size()) << c.name;
    if (!output.empty()) {
      // An infinity norm of zero means no channel of any pixel differs.
      EXPECT_EQ(cv::norm(slot_, output, cv::NORM_INF), 0.0) << c.name;
    }
  }
}

}  // namespace
