// The pruning of detector windows: a window stays only when the central part of it (0.15 in
// from each edge, 0.7 wide and high) holds an edge and its grey values sum to 20 or more.
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "internal.h"

namespace {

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

}  // namespace
