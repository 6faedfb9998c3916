// Files and photos that the vetting tests make for themselves: a scratch folder, byte files,
// configuration files and JPEG photos on plain backgrounds.
#pragma once

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine.h"

namespace vetting_test {

inline const char* const kCascade = BRACKWELL_TEST_CASCADE;
inline const char* const kShippedConfig = BRACKWELL_TEST_PHOTO_INI;
inline const char* const kAstronaut = BRACKWELL_TEST_ASTRONAUT;

// Background colours in BGR order, as the classification sees them.
inline const cv::Scalar kWhite(255, 255, 255);
inline const cv::Scalar kBlue(255, 0, 0);
inline const cv::Scalar kRed(30, 30, 200);
inline const cv::Scalar kGreen(0, 255, 0);

// A folder of its own for each test, removed afterwards.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vetting-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string PathOf(std::string_view name) const { return (folder_ / name).string(); }

  std::string WriteBytes(std::string_view name, const std::vector<unsigned char>& bytes) const {
    const std::string path = PathOf(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::string WriteText(std::string_view name, std::string_view text) const {
    return WriteBytes(name, std::vector<unsigned char>(text.begin(), text.end()));
  }

  static std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A JPEG of the image; quality 100 keeps plain colours exact enough for their classes.
  std::string WriteJpeg(std::string_view name, const cv::Mat& image) const {
    const std::string path = PathOf(name);
    EXPECT_TRUE(cv::imwrite(path, image, {cv::IMWRITE_JPEG_QUALITY, 100}));
    return path;
  }

  std::filesystem::path folder_;
};

// A photo of one background colour with a noisy middle, so that its JPEG passes the size floor
// while the three background patches near the edges keep the plain colour. The noise is seeded:
// every run sees the same photo.
inline cv::Mat PlainPhoto(int width, int height, const cv::Scalar& colour) {
  cv::Mat photo(height, width, CV_8UC3, colour);
  cv::Mat middle = photo(cv::Rect(width / 5, height / 3, width * 3 / 5, height * 2 / 3));
  cv::RNG rng(12345);
  rng.fill(middle, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
  return photo;
}

// The astronaut's head and shoulders, twice as large, on a white photo: one frontal face about
// 0.37 of the photo's width wide, with room around it for the crop.
inline cv::Mat FacePhoto() {
  const cv::Mat astronaut = cv::imread(kAstronaut, cv::IMREAD_COLOR);
  if (astronaut.empty()) {
    return {};
  }
  cv::Mat head;
  cv::resize(astronaut(cv::Rect(130, 0, 190, 300)), head, cv::Size(380, 600), 0.0, 0.0,
             cv::INTER_LINEAR);
  cv::Mat photo(700, 500, CV_8UC3, kWhite);
  head.copyTo(photo(cv::Rect(60, 100, head.cols, head.rows)));
  return photo;
}

// The astronaut's head and shoulders on a white photo of the given size, standing on its bottom
// edge with the middle of the head at `middle` of the photo's width, scaled so that the face is
// about `share` of the photo's width wide (the astronaut's face is 92 pixels wide).
inline cv::Mat AstronautPhoto(cv::Size size, double share, double middle) {
  const cv::Mat astronaut = cv::imread(kAstronaut, cv::IMREAD_COLOR);
  if (astronaut.empty()) {
    return {};
  }
  const double scale = share * size.width / 92.0;
  cv::Mat head;
  cv::resize(astronaut(cv::Rect(130, 0, 190, 300)), head, cv::Size(), scale, scale,
             cv::INTER_LINEAR);
  cv::Mat photo(size, CV_8UC3, kWhite);
  const int x = std::clamp(static_cast<int>(middle * size.width) - head.cols / 2, 0,
                           std::max(0, size.width - head.cols));
  const cv::Rect place(x, std::max(0, size.height - head.rows), std::min(head.cols, size.width),
                       std::min(head.rows, size.height));
  head(cv::Rect(0, 0, place.width, place.height)).copyTo(photo(place));
  return photo;
}

// The equalised grey image that the detector scans.
inline cv::Mat EqualisedGrey(const cv::Mat& photo) {
  cv::Mat grey;
  cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
  cv::equalizeHist(grey, grey);
  return grey;
}

}  // namespace vetting_test
