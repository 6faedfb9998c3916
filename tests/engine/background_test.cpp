// Background classes: single colours with their exact hues, undefined values, and where the
// three patches are sampled.
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "engine.h"

namespace {

// The defaults every case starts from; cases override single fields with designated initialisers.
// The cases show white needs I ≥ i_max and S ≤ s_min, while blue and red need I ≥ i_min, S ≥ s_max
// and a hue inside their band.
struct Thresholds {
  double blue_h_min = 2.5, blue_h_max = 4.5, red_h_min = 0.5, red_h_max = 5.0, i_min = 0.1,
         i_max = 0.9, s_min = 0.05, s_max = 0.3;
};

// Spreads the thresholds into the engine call in its parameter order.
int Classify(const cv::Mat& image, const Thresholds& t = {}) {
  return ClassifyBackground(image, t.blue_h_min, t.blue_h_max, t.red_h_min, t.red_h_max, t.i_min,
                            t.i_max, t.s_min, t.s_max);
}

int ClassifyHsi(double H, double S, double I, const Thresholds& t = {}) {
  return ClassifyColour(H, S, I, t.blue_h_min, t.blue_h_max, t.red_h_min, t.red_h_max, t.i_min,
                        t.i_max, t.s_min, t.s_max);
}

// A 295 x 413 photo of one colour, given as red, green, blue.
cv::Mat Uniform(int r, int g, int b) { return cv::Mat(413, 295, CV_8UC3, cv::Scalar(b, g, r)); }

TEST(ClassifyBackground, SingleColours) {
  constexpr double kPi = std::numbers::pi;
  // The hue of (0, 0, 255) is 6.28318 - 2 pi / 3 = 4.18878489..., not 4 pi / 3 = 4.18879020...
  const double blueHue = 6.28318 - std::acos(-0.5);
  struct Case {
    const char* name;
    int r, g, b;
    Thresholds t;
    int expected;
  };
  // Each bound is tried on its value and just past it. Light grey 230 has I = 230/255 = 0.902 ≥
  // 0.9, so it is white, while 229 gives 0.898, which is other. Dark blue 76 has I = 76/765 =
  // 0.0994, under the 0.1 floor, while 77 gives 0.1007. Black with i_min and i_max at 0 becomes
  // white because I = 0 meets i_max and its undefined saturation counts as white.
  const Case cases[] = {
      {"white", 255, 255, 255, {}, kBackgroundWhite},
      {"white, inclusive i_max and s_min", 255, 255, 255,
       {.i_max = 1.0, .s_min = 0.0}, kBackgroundWhite},
      {"blue", 0, 0, 255, {}, kBackgroundBlue},
      {"blue at the top of a band ending on its hue", 0, 0, 255, {.blue_h_max = 4.1887849},
       kBackgroundBlue},
      {"blue above a band ending just below its hue", 0, 0, 255, {.blue_h_max = 4.1887848},
       kBackgroundOther},
      {"blue, band starting on its hue", 0, 0, 255, {.blue_h_min = blueHue},
       kBackgroundBlue},
      {"blue, inclusive s_max", 0, 0, 255, {.s_max = 1.0}, kBackgroundBlue},
      {"blue, intensity equal to i_min", 0, 0, 255, {.i_min = 0.3333333333333333},
       kBackgroundBlue},
      {"red", 200, 30, 30, {}, kBackgroundRed},
      {"red, hue exactly 0", 200, 30, 30, {.red_h_min = 0.0}, kBackgroundRed},
      {"cyan counts as blue", 0, 255, 255, {}, kBackgroundBlue},
      {"cyan, hue exactly pi, low bound", 0, 255, 255, {.blue_h_min = kPi}, kBackgroundBlue},
      {"cyan, hue exactly pi, high bound", 0, 255, 255, {.blue_h_max = kPi}, kBackgroundBlue},
      {"magenta is red", 255, 0, 255, {}, kBackgroundRed},
      {"magenta below a raised red_h_max", 255, 0, 255, {.red_h_max = 5.24}, kBackgroundOther},
      {"yellow", 255, 255, 0, {}, kBackgroundOther},
      {"green", 0, 255, 0, {}, kBackgroundOther},
      {"mid grey", 128, 128, 128, {}, kBackgroundOther},
      {"mid grey with s_max 0: undefined hue is red", 128, 128, 128, {.s_max = 0.0},
       kBackgroundRed},
      {"light grey 230", 230, 230, 230, {}, kBackgroundWhite},
      {"light grey 229", 229, 229, 229, {}, kBackgroundOther},
      {"bluish white: white comes first", 240, 240, 250, {}, kBackgroundWhite},
      {"dark blue under the intensity floor", 0, 0, 76, {}, kBackgroundOther},
      {"dark blue at the floor", 0, 0, 77, {}, kBackgroundBlue},
      {"black", 0, 0, 0, {}, kBackgroundOther},
      {"black with i_min 0 and i_max 0", 0, 0, 0, {.i_min = 0.0, .i_max = 0.0},
       kBackgroundWhite},
      {"black with i_min 0", 0, 0, 0, {.i_min = 0.0}, kBackgroundOther},
  };
  // A uniform photo makes all three patches agree.
  for (const Case& c : cases) {
    EXPECT_EQ(Classify(Uniform(c.r, c.g, c.b), c.t), c.expected) << c.name;
  }
}

TEST(ClassifyColour, UndefinedValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ClassifyHsi(nan, 0.5, 0.5), kBackgroundRed);     // undefined hue is in the red band
  // An undefined hue stays red even when the blue band spans -10 to 10.
  EXPECT_EQ(ClassifyHsi(nan, 0.5, 0.5, {.blue_h_min = -10, .blue_h_max = 10}), kBackgroundRed);
  EXPECT_EQ(ClassifyHsi(nan, nan, 1.0), kBackgroundWhite);   // undefined saturation is white
  EXPECT_EQ(ClassifyHsi(nan, nan, 0.5), kBackgroundOther);   // ...but never reaches s_max
  // A hue of 3.0 lies in the blue band, but an undefined saturation still fails the S ≥ s_max
  // test.
  EXPECT_EQ(ClassifyHsi(3.0, nan, 0.5), kBackgroundOther);
}

TEST(ClassifyBackground, PatchMeansOfMixedPixels) {
  // Eight white pixels and one black in a patch give means of 0.888..., below i_max.
  cv::Mat image = Uniform(255, 255, 255);
  // One black pixel at each patch centre leaves 8 of the 9 pixels white, so I = 8/9.
  for (const cv::Point centre : {cv::Point(29, 41), cv::Point(29, 103), cv::Point(266, 68)}) {
    image.at<cv::Vec3b>(centre) = cv::Vec3b(0, 0, 0);
  }
  EXPECT_EQ(Classify(image), kBackgroundOther);
}

TEST(ClassifyBackground, PatchesMustAgree) {
  cv::Mat image = Uniform(255, 255, 255);
  // The rectangle spans x 250 to 294 and y 50 to 89 and covers the patch at (266, 68). The other
  // two patches stay white, so they disagree.
  image(cv::Rect(250, 50, 45, 40)).setTo(cv::Scalar(255, 0, 0));  // patch 2 blue
  EXPECT_EQ(Classify(image), kBackgroundOther);
  EXPECT_EQ(Classify(Uniform(200, 30, 30)), kBackgroundRed);
  EXPECT_EQ(Classify(Uniform(0, 255, 0)), kBackgroundOther);
}

// A 295 x 413 photo samples around (29, 41), (29, 103) and (266, 68): a dark pixel on a patch's
// corner changes the class, one just outside it does not.
TEST(ClassifyBackground, WherePatchesLie) {
  // Offsets of ±1 fall inside the 3 x 3 patch around a centre; offsets of ±2 fall outside it.
  const cv::Point centres[] = {{29, 41}, {29, 103}, {266, 68}};
  for (const cv::Point& c : centres) {
    for (const cv::Point& corner : {c + cv::Point(-1, -1), c + cv::Point(1, 1)}) {
      cv::Mat image = Uniform(255, 255, 255);
      image.at<cv::Vec3b>(corner) = cv::Vec3b(0, 0, 0);
      EXPECT_EQ(Classify(image), kBackgroundOther) << corner;
    }
    for (const cv::Point& outside : {c + cv::Point(-2, 0), c + cv::Point(2, 0),
                                     c + cv::Point(0, -2), c + cv::Point(0, 2)}) {
      cv::Mat image = Uniform(255, 255, 255);
      image.at<cv::Vec3b>(outside) = cv::Vec3b(0, 0, 0);
      EXPECT_EQ(Classify(image), kBackgroundWhite) << outside;
    }
  }
}

TEST(ClassifyBackground, SmallestAndTooSmallImages) {
  // 20 x 10 has all 27 sampled pixels inside; anything smaller is "other" and is not read.
  EXPECT_EQ(Classify(cv::Mat(10, 20, CV_8UC3, cv::Scalar::all(255))), kBackgroundWhite);
  EXPECT_EQ(Classify(cv::Mat(10, 19, CV_8UC3, cv::Scalar::all(255))), kBackgroundOther);
  EXPECT_EQ(Classify(cv::Mat(9, 20, CV_8UC3, cv::Scalar::all(255))), kBackgroundOther);
  EXPECT_EQ(Classify(cv::Mat()), kBackgroundOther);
  // Only three-channel images are classified; one channel gives other.
  EXPECT_EQ(Classify(cv::Mat(413, 295, CV_8UC1, cv::Scalar::all(255))), kBackgroundOther);
}

TEST(ClassifyBackground, ReadsAViewByItsOwnRows) {
  cv::Mat large(600, 500, CV_8UC3, cv::Scalar(0, 255, 0));
  // The view is not continuous: each row is 1500 bytes apart, not 885, so a reader that ignored
  // the step would land on the green surround.
  cv::Mat view = large(cv::Rect(100, 100, 295, 413));
  // The scalar is in blue, green, red order, so this is pure blue.
  view.setTo(cv::Scalar(255, 0, 0));
  EXPECT_EQ(Classify(view), kBackgroundBlue);
}

}  // namespace
