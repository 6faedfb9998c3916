// The vetting pipeline: crop geometry and margins, the head-size and face choices, and the
// results and slot of VetAndCropPhoto.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "engine.h"
#include "vetting_files.h"

namespace {

using vetting_test::kCascade;
using vetting_test::ScratchFolder;

VetParams Defaults() { return ReadVetParams(nullptr); }

// The worked examples with the default configuration: photo size, face, final crop, outcome.
TEST(LayCrop, WorkedExamples) {
  struct Case {
    int photoWidth, photoHeight;
    cv::Rect face, crop;
    bool passes;
  };
  const Case cases[] = {
      {600, 800, {200, 250, 200, 200}, {139, 124, 323, 452}, true},
      {600, 400, {200, 100, 200, 200}, {158, 0, 285, 400}, true},
      {400, 378, {100, 80, 186, 186}, {43, 0, 300, 378}, true},   // aspect exactly 0.9
      {400, 377, {100, 80, 186, 186}, {58, 0, 269, 377}, true},   // just below 0.9
      {250, 500, {40, 100, 170, 170}, {0, 0, 250, 385}, true},    // aspect exactly 1.1
      {249, 500, {40, 100, 170, 170}, {0, 18, 249, 348}, true},   // just above 1.1
      {600, 800, {200, 574, 200, 200}, {139, 348, 323, 452}, true},  // top ratio exactly 0.5
      {600, 800, {200, 575, 200, 200}, {139, 348, 323, 452}, false}, // top ratio 0.5022
      {600, 400, {19, 100, 200, 200}, {19, 0, 285, 400}, true},   // left ratio exactly 0.0
      {600, 400, {0, 100, 200, 200}, {19, 0, 285, 400}, false},   // cut by the narrowed crop
  };
  const VetParams params = Defaults();
  for (const Case& c : cases) {
    const cv::Rect crop = LayCrop(c.face, c.photoWidth, c.photoHeight, 295, 413);
    EXPECT_EQ(crop, c.crop) << c.photoWidth << " x " << c.photoHeight << ", face " << c.face;
    EXPECT_EQ(MarginsPass(c.face, crop, params), c.passes) << c.face;
  }
}

TEST(LayCrop, OutputSizeOfZeroGivesNoAreaAndNoFault) {
  const cv::Rect face(200, 250, 200, 200);
  for (const cv::Size dst : {cv::Size(0, 413), cv::Size(295, 0), cv::Size(0, 0), cv::Size(-1, 5)}) {
    const cv::Rect crop = LayCrop(face, 600, 800, dst.width, dst.height);
    EXPECT_LE(crop.area(), 0) << dst;
  }
}

TEST(MarginsPass, BoundsAndUndefinedRatios) {
  VetParams params = Defaults();
  const cv::Rect face(10, 10, 10, 10);
  // A crop with no width gives infinite or undefined ratios: finite bounds reject it...
  const cv::Rect flat(5, 0, 0, 100);
  EXPECT_FALSE(MarginsPass(face, flat, params));
  // ...bounds that are not finite let infinities through, but never NaN.
  const double inf = std::numeric_limits<double>::infinity();
  params.ratio_x_min = params.ratio_y_min = -inf;
  params.ratio_x_max = params.ratio_y_max = inf;
  EXPECT_TRUE(MarginsPass(face, flat, params));
  EXPECT_FALSE(MarginsPass(face, cv::Rect(10, 0, 0, 100), params));  // 0 / 0 on the left
}

TEST(HeadLargeEnough, ShareOfThePhotoWidth) {
  EXPECT_TRUE(HeadLargeEnough(cv::Rect(0, 0, 192, 192), 600));  // exactly 0.32
  EXPECT_FALSE(HeadLargeEnough(cv::Rect(0, 0, 191, 191), 600));
  EXPECT_TRUE(HeadLargeEnough(cv::Rect(0, 0, 96, 96), 300));
}

TEST(PickLargestFace, FirstOfTheWidest) {
  EXPECT_EQ(PickLargestFace({}), cv::Rect());
  EXPECT_EQ(PickLargestFace({{1, 1, 50, 50}, {2, 2, 50, 90}, {3, 3, 40, 40}}),
            cv::Rect(1, 1, 50, 50));
  EXPECT_EQ(PickLargestFace({{1, 1, 50, 50}, {2, 2, 51, 10}, {3, 3, 51, 51}}),
            cv::Rect(2, 2, 51, 10));
}

class VetAndCropTest : public ScratchFolder {
 protected:
  int Vet(const cv::Mat& photo, const std::string& config, const char* cascade = kCascade) {
    return VetAndCropPhoto(cascade, config.c_str(), &photo, slot_);
  }
  cv::Mat slot_;
};

TEST_F(VetAndCropTest, NoPhotoEmptiesTheSlot) {
  slot_ = cv::Mat(413, 295, CV_8UC3);
  EXPECT_EQ(VetAndCropPhoto(kCascade, nullptr, nullptr, slot_), kVetUnreadable);
  EXPECT_TRUE(slot_.empty());
  const cv::Mat grey(400, 300, CV_8UC1, cv::Scalar(255));
  EXPECT_EQ(VetAndCropPhoto(kCascade, nullptr, &grey, slot_), kVetUnreadable);
}

TEST_F(VetAndCropTest, SizeFloorWithDefaults) {
  // Without detector data a photo that passes the size and background checks gets 1.
  const std::string none = PathOf("photo.ini");
  const std::string noCascade = PathOf("cascade.xml");
  struct Case {
    int width, height, result;
  };
  for (const Case& c : {Case{215, 300, kVetUnreadable}, Case{214, 300, kVetTooSmall},
                        Case{215, 299, kVetTooSmall}}) {
    const cv::Mat photo(c.height, c.width, CV_8UC3, vetting_test::kWhite);
    EXPECT_EQ(Vet(photo, none, noCascade.c_str()), c.result) << c.width << " x " << c.height;
  }
}

TEST_F(VetAndCropTest, DetectorDataMissingOrBroken) {
  const std::string config = PathOf("photo.ini");
  const cv::Mat small(200, 150, CV_8UC3, vetting_test::kWhite);
  const cv::Mat green(400, 300, CV_8UC3, vetting_test::kGreen);
  const cv::Mat white(400, 300, CV_8UC3, vetting_test::kWhite);
  const std::vector<unsigned char> real = ReadBytes(kCascade);
  const std::string cascades[] = {
      PathOf("missing.xml"),
      WriteText("empty.xml", ""),
      WriteText("garbage.xml", "not a cascade at all"),
      WriteBytes("truncated.xml", {real.begin(), real.begin() + static_cast<long>(real.size() / 2)}),
      WriteText("other.xml", "<?xml version=\"1.0\"?>\n<opencv_storage>\n<a>1</a>\n</opencv_storage>\n"),
  };
  for (const std::string& cascade : cascades) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Vet(small, config, cascade.c_str()), kVetTooSmall) << cascade;
    EXPECT_EQ(Vet(green, config, cascade.c_str()), kVetBadBackground) << cascade;
    slot_ = white;
    EXPECT_EQ(Vet(white, config, cascade.c_str()), kVetUnreadable) << cascade;
    EXPECT_TRUE(slot_.empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << cascade;
  }
}

TEST_F(VetAndCropTest, NoFaceGivesFiveAndAnEmptySlot) {
  slot_ = cv::Mat(413, 295, CV_8UC3);
  EXPECT_EQ(Vet(vetting_test::PlainPhoto(300, 400, vetting_test::kWhite), PathOf("photo.ini")),
            kVetNoFace);
  EXPECT_TRUE(slot_.empty());
}

TEST_F(VetAndCropTest, FaceGivesTheScaledCropAndLeavesThePhotoAlone) {
  const cv::Mat photo = vetting_test::FacePhoto();
  ASSERT_FALSE(photo.empty()) << "the face photo fixture is missing";
  const cv::Mat before = photo.clone();
  EXPECT_EQ(Vet(photo, PathOf("photo.ini")), kVetPassed);
  EXPECT_EQ(slot_.size(), cv::Size(295, 413));
  EXPECT_EQ(slot_.type(), CV_8UC3);
  EXPECT_FALSE(slot_.isSubmatrix());
  EXPECT_NE(slot_.data, photo.data);
  EXPECT_EQ(cv::norm(photo, before, cv::NORM_INF), 0.0);
  EXPECT_FALSE(photo.isSubmatrix());

  // The same photo gives the same output on every run, whatever the detector's thread timing.
  const cv::Mat first = slot_.clone();
  EXPECT_EQ(Vet(photo, PathOf("photo.ini")), kVetPassed);
  EXPECT_EQ(cv::norm(slot_, first, cv::NORM_INF), 0.0);
}

TEST_F(VetAndCropTest, ConfigurationEditsApplyAtTheNextCall) {
  const cv::Mat photo = vetting_test::FacePhoto();
  ASSERT_FALSE(photo.empty());
  const std::string config = WriteText("photo.ini", "[PhotoInfo]\ndst_width=100\ndst_height=140\n");
  EXPECT_EQ(Vet(photo, config), kVetPassed);
  EXPECT_EQ(slot_.size(), cv::Size(100, 140));
  WriteText("photo.ini", "[PhotoInfo]\nmin_width=501\n");
  EXPECT_EQ(Vet(photo, config), kVetTooSmall);
  WriteText("photo.ini", "[PhotoInfo]\nratio_y_max=0.1\n");
  EXPECT_EQ(Vet(photo, config), kVetBadHead);
  EXPECT_TRUE(slot_.empty());
  WriteText("photo.ini", "[PhotoInfo]\ni_min=2\n");
  EXPECT_EQ(Vet(photo, config), kVetBadBackground);
}

// The detector's data are kept between calls only while the file stays as it was: a file put in
// its place, or an edit where it is, takes effect at the next call, even when the new content has
// the old one's size and modification time.
TEST_F(VetAndCropTest, DetectorDataChangesApplyAtTheNextCall) {
  const cv::Mat photo = vetting_test::FacePhoto();
  ASSERT_FALSE(photo.empty());
  const std::string config = PathOf("photo.ini");
  const std::vector<unsigned char> real = ReadBytes(kCascade);
  // The same cascade with its first stage's threshold raised so far that every window fails it:
  // as long as the real one, and it finds no face.
  std::string blind(real.begin(), real.end());
  const std::string threshold = "<stageThreshold>3.5069230198860168e-01</stageThreshold>";
  const std::size_t at = blind.find(threshold);
  ASSERT_NE(at, std::string::npos);
  blind.replace(at, threshold.size(), "<stageThreshold>3.5069230198860168e+29</stageThreshold>");
  const std::string working(real.begin(), real.end());
  ASSERT_EQ(blind.size(), working.size());

  const std::string cascade = WriteBytes("cascade.xml", real);
  EXPECT_EQ(Vet(photo, config, cascade.c_str()), kVetPassed);

  const struct {
    const char* what;
    const std::string& content;
    bool inPlace;
    int result;
  } steps[] = {
      {"another file put in its place", blind, false, kVetNoFace},
      {"the working one put back", working, false, kVetPassed},
      {"edited where it is", blind, true, kVetNoFace},
      {"edited back", working, true, kVetPassed},
  };
  for (const auto& step : steps) {
    struct stat before {};
    ASSERT_EQ(stat(cascade.c_str(), &before), 0);
    if (step.inPlace) {
      std::ofstream(cascade, std::ios::binary | std::ios::trunc) << step.content;
    } else {
      std::ofstream(PathOf("new.xml"), std::ios::binary) << step.content;
      ASSERT_EQ(std::rename(PathOf("new.xml").c_str(), cascade.c_str()), 0);
    }
    // Give the file its old modification time back; wait until its change time differs, which
    // no one can set.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    struct stat after {};
    do {
      ASSERT_EQ(utimensat(AT_FDCWD, cascade.c_str(), times, 0), 0);
      ASSERT_EQ(stat(cascade.c_str(), &after), 0);
      if (after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
          after.st_ctim.tv_nsec == before.st_ctim.tv_nsec) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      break;
    } while (true);
    ASSERT_EQ(after.st_size, before.st_size) << step.what;
    ASSERT_EQ(after.st_ino == before.st_ino, step.inPlace) << step.what;
    EXPECT_EQ(Vet(photo, config, cascade.c_str()), step.result) << step.what;
  }

  // Text that does not parse, then no file at all, then the working one again.
  WriteText("cascade.xml", "not a cascade");
  EXPECT_EQ(Vet(photo, config, cascade.c_str()), kVetUnreadable);
  ASSERT_EQ(std::remove(cascade.c_str()), 0);
  EXPECT_EQ(Vet(photo, config, cascade.c_str()), kVetUnreadable);
  WriteBytes("cascade.xml", real);
  EXPECT_EQ(Vet(photo, config, cascade.c_str()), kVetPassed);
}

TEST_F(VetAndCropTest, CropWithoutAreaIsRejected) {
  // Margin bounds that are not finite, with proportions no portrait has, let a crop of no width
  // through the margin test; it cannot be scaled, so it is a head-position rejection.
  const cv::Mat photo = vetting_test::FacePhoto();
  ASSERT_FALSE(photo.empty());
  const std::string config = WriteText(
      "photo.ini",
      "[PhotoInfo]\ndst_width=1\ndst_height=100000\nratio_x_min=-inf\nratio_x_max=inf\n"
      "ratio_y_min=-inf\nratio_y_max=inf\n");
  EXPECT_EQ(Vet(photo, config), kVetBadHead);
  EXPECT_TRUE(slot_.empty());
}

TEST_F(VetAndCropTest, MinimumBelowThePatchesReadsNothingOutside) {
  const std::string config = WriteText("photo.ini", "[PhotoInfo]\nmin_width=1\nmin_height=1\n");
  for (const cv::Size size : {cv::Size(19, 10), cv::Size(20, 9), cv::Size(1, 1)}) {
    const cv::Mat photo(size, CV_8UC3, vetting_test::kWhite);
    EXPECT_EQ(Vet(photo, config), kVetBadBackground) << size;
  }
}

}  // namespace
