// The pruning of detector windows: a window stays only when the central part of it (0.15 in
// from each edge, 0.7 wide and high) holds an edge and its grey values sum to 20 or more.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "internal.h"
#include "reference_detector.h"
#include "vetting_files.h"

namespace {

using vetting_test::kCascade;

// A 40 x 40 window at x has its central box over columns x + 6 to x + 33 and rows 6 to 33.
TEST(PruneFlatWindows, EdgeAndBrightnessTests) {
  cv::Mat grey(100, 300, CV_8UC1, cv::Scalar(0));
  // Windows at 0 and 100: black boxes whose last column borders a bright band, so the edge
  // falls just inside the box; the grey sum is then decided by one pixel.
  grey(cv::Rect(34, 0, 6, 40)).setTo(255);
  grey.at<unsigned char>(20, 20) = 20;
  grey(cv::Rect(134, 0, 6, 40)).setTo(255);
  grey.at<unsigned char>(20, 120) = 19;
  // Window at 200: mid grey with its borders outside the box, so the box holds no edge.
  grey(cv::Rect(200, 0, 40, 40)).setTo(128);

  const cv::Rect lit(0, 0, 40, 40);
  const cv::Rect dark(100, 0, 40, 40);
  const cv::Rect flat(200, 0, 40, 40);
  std::vector<cv::Rect> hits = {lit, dark, flat};
  PruneFlatWindows(grey, hits);
  EXPECT_EQ(hits, std::vector<cv::Rect>{lit});
}

// An edge that is weak inside the window and strong far outside it is one chain: hysteresis
// follows it out of the window and back, so the window holds an edge and stays, just as it would
// with no other window nearby.
TEST(PruneFlatWindows, EdgeChainReachingOutsideTheWindowsCounts) {
  // A step across the window that grows from 3 grey levels by one every 10 columns: faint inside
  // the window, strong enough from about column 100 on.
  cv::Mat grey(100, 300, CV_8UC1, cv::Scalar(100));
  for (int x = 0; x < grey.cols; ++x) {
    grey(cv::Rect(x, 20, 1, 80)).setTo(103 + x / 10);
  }
  const cv::Rect window(0, 0, 40, 40);
  std::vector<cv::Rect> hits = {window};
  PruneFlatWindows(grey, hits);
  EXPECT_EQ(hits, std::vector<cv::Rect>{window});
}

TEST(PruneFlatWindows, NoHitsAndHitsOutsideTheImage) {
  const cv::Mat grey(60, 60, CV_8UC1, cv::Scalar(0));
  std::vector<cv::Rect> hits;
  PruneFlatWindows(grey, hits);
  EXPECT_TRUE(hits.empty());
  hits = {cv::Rect(100, 100, 40, 40)};
  PruneFlatWindows(grey, hits);
  EXPECT_TRUE(hits.empty());
}

// The detector's ladder for a 600 x 800 image, 20 x 20 windows grown by 1.1 from 30 x 30 up to
// the image's width: window sizes 32, 35, 39, ... 562. Every band plan parts it into runs that
// follow one another without gap or overlap, the first from 30 and the last without a bound.
TEST(PlanScaleBands, PartsTheLadderWithoutGapOrOverlap) {
  const std::vector<int> ladder = {32,  35,  39,  43,  47,  52,  57,  63,  69,  76,  84,
                                   92,  101, 111, 122, 135, 148, 163, 179, 197, 217, 238,
                                   262, 288, 317, 349, 384, 422, 465, 511, 562};
  for (const int count : {1, 3, 16, 100}) {
    const std::vector<ScaleBand> plan =
        PlanScaleBands(cv::Size(600, 800), cv::Size(20, 20), cv::Size(30, 30), count);
    ASSERT_FALSE(plan.empty()) << count;
    EXPECT_EQ(plan.front().least, cv::Size(30, 30)) << count;
    EXPECT_EQ(plan.back().most, cv::Size()) << count;
    std::size_t next = 0;  // the ladder step the next band has to start at
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const ScaleBand& band = plan[i];
      ASSERT_LT(next, ladder.size()) << count;
      if (i > 0) {
        EXPECT_EQ(band.least, cv::Size(ladder[next], ladder[next])) << count << " band " << i;
      }
      const int most = band.most == cv::Size() ? ladder.back() : band.most.width;
      while (next < ladder.size() && ladder[next] <= most) {
        ++next;
      }
      EXPECT_GT(band.bytes, 0) << count;
    }
    EXPECT_EQ(next, ladder.size()) << count;
    EXPECT_GE(plan.size(), std::min<std::size_t>(static_cast<std::size_t>(count), 2)) << count;
  }
  EXPECT_TRUE(PlanScaleBands(cv::Size(40, 25), cv::Size(20, 20), cv::Size(30, 30), 8).empty());
}

// Grey images to scan: the astronaut at several photo sizes, face shares and places, a photo of
// noise, and images too small for a window of 30 x 30 or for any window at all.
std::vector<std::pair<const char*, cv::Mat>> ScanImages() {
  std::vector<std::pair<const char*, cv::Mat>> images;
  const struct {
    const char* name;
    cv::Size size;
    double share, middle;
  } photos[] = {
      {"300 x 400", {300, 400}, 0.37, 0.5},        {"600 x 800", {600, 800}, 0.37, 0.5},
      {"601 x 803, off centre", {601, 803}, 0.3, 0.3}, {"750 x 1000, small face", {750, 1000}, 0.15, 0.6},
      {"1200 x 1600", {1200, 1600}, 0.37, 0.5},    {"2400 x 3200", {2400, 3200}, 0.37, 0.45},
      {"640 x 480, wide", {640, 480}, 0.25, 0.5},
  };
  for (const auto& photo : photos) {
    const cv::Mat colour = vetting_test::AstronautPhoto(photo.size, photo.share, photo.middle);
    if (!colour.empty()) {
      images.emplace_back(photo.name, vetting_test::EqualisedGrey(colour));
    }
  }
  cv::Mat noise(700, 500, CV_8UC1);
  cv::RNG(7).fill(noise, cv::RNG::UNIFORM, 0, 256);
  images.emplace_back("noise", noise);
  cv::Mat narrow(25, 40, CV_8UC1);
  cv::RNG(8).fill(narrow, cv::RNG::UNIFORM, 0, 256);
  images.emplace_back("40 x 25", narrow);
  images.emplace_back("15 x 15", cv::Mat(15, 15, CV_8UC1, cv::Scalar(128)));
  return images;
}

// The bands, scanned at once by classifiers built from the kept data, find exactly the raw hits
// of one classifier loaded from the file scanning the whole ladder; and the faces made of them
// are the plain way's faces, in the same order.
TEST(DetectRawHits, SameHitsAndFacesAsOneScanOfTheWholeLadder) {
  const std::shared_ptr<const CascadeFile> cascade = LoadCascadeFile(kCascade);
  ASSERT_NE(cascade, nullptr);
  ASSERT_TRUE(cascade->currentFormat);
  const auto images = ScanImages();
  ASSERT_GE(images.size(), 8u) << "the astronaut fixture is missing";
  std::size_t withFaces = 0;
  for (const auto& [name, grey] : images) {
    const std::optional<std::vector<cv::Rect>> hits = DetectRawHits(grey, *cascade);
    ASSERT_TRUE(hits) << name;
    EXPECT_EQ(*hits, vetting_test::ReferenceRawHits(grey, kCascade)) << name;
    const std::optional<std::vector<cv::Rect>> faces = DetectFaces(grey, *cascade);
    ASSERT_TRUE(faces) << name;
    const std::vector<cv::Rect> expected = vetting_test::ReferenceFaces(grey, kCascade);
    EXPECT_EQ(*faces, expected) << name;
    withFaces += expected.empty() ? 0u : 1u;
  }
  EXPECT_GE(withFaces, 6u);  // the comparison saw faces, not only empty lists
}

// Under the guard an image of 2 MiB or more gets a mapping of its own that starts on a 2 MiB
// boundary; smaller ones and images made after the guard come from the usual allocator, and an
// image made under the guard may outlive it.
TEST(HugePageImages, LargeImagesOnlyAndOnlyWhileItLives) {
  cv::MatAllocator* const before = cv::Mat::getDefaultAllocator();
  cv::Mat big, small;
  {
    const HugePageImages guard;
    big.create(2048, 1024, CV_8UC1);     // exactly 2 MiB
    small.create(2047, 1024, CV_8UC1);  // just under
    EXPECT_NE(big.u->currAllocator, before);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big.data) % (std::size_t{2} << 20), 0u);
    EXPECT_EQ(small.u->currAllocator, big.u->currAllocator);
  }
  EXPECT_EQ(cv::Mat::getDefaultAllocator(), before);
  big.setTo(7);
  EXPECT_EQ(cv::countNonZero(big), 2048 * 1024);
  const cv::Mat later(2048, 1024, CV_8UC1);
  EXPECT_EQ(later.u->currAllocator, before);
  big.release();
  small.release();
}

}  // namespace
