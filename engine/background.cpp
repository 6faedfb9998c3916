// Background colour classification: three small patches near the edges, each turned into hue,
// saturation and intensity and classed as white, blue, red or other.
#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double kInverseNinePixels = 0.00043572984749455336;  // 1 / (9 * 255)
constexpr double kFullTurn = 6.28318;  // deliberately short of 2 pi; hues depend on it
constexpr double kThird = 0.3333333333333333;

// The class of one 3 x 3 patch centred on (cx, cy); all nine pixels lie inside the image.
int ClassifyPatch(const cv::Mat& image, int cx, int cy, double blue_h_min, double blue_h_max,
                  double red_h_min, double red_h_max, double i_min, double i_max, double s_min,
                  double s_max) {
  double blue = 0.0;
  double green = 0.0;
  double red = 0.0;
  for (int y = cy - 1; y <= cy + 1; ++y) {
    const unsigned char* row = image.ptr<unsigned char>(y);
    for (int x = cx - 1; x <= cx + 1; ++x) {
      const unsigned char* pixel = row + 3 * static_cast<std::ptrdiff_t>(x);
      blue += pixel[0];
      green += pixel[1];
      red += pixel[2];
    }
  }
  const double R = red * kInverseNinePixels;
  const double G = green * kInverseNinePixels;
  const double B = blue * kInverseNinePixels;

  const double numerator = ((R - B) + (R - G)) * 0.5;
  const double denominator = std::sqrt((R - G) * (R - G) + (G - B) * (R - B));
  const double theta = std::acos(numerator / denominator);
  const double H = G >= B ? theta : kFullTurn - theta;
  const double sum = (R + G) + B;
  const double I = sum * kThird;
  const double S = 1.0 - (3.0 / sum) * std::min({R, G, B});
  return ClassifyColour(H, S, I, blue_h_min, blue_h_max, red_h_min, red_h_max, i_min, i_max,
                        s_min, s_max);
}

}  // namespace

// The class of one colour. An undefined hue (NaN) is never blue and always in the red band; an
// undefined saturation counts as low enough for white and never high enough for blue or red.
int ClassifyColour(double H, double S, double I, double blue_h_min, double blue_h_max,
                   double red_h_min, double red_h_max, double i_min, double i_max, double s_min,
                   double s_max) {
  if (I < i_min) {
    return kBackgroundOther;
  }
  if (I >= i_max && !(S > s_min)) {
    return kBackgroundWhite;
  }
  if (blue_h_min <= H && H <= blue_h_max && S >= s_max) {
    return kBackgroundBlue;
  }
  if (!(H > red_h_min && H < red_h_max) && S >= s_max) {
    return kBackgroundRed;
  }
  return kBackgroundOther;
}

// The class that the three patches share, or 3 (other) when they differ. An image that is not
// 8-bit BGR, or too small to hold the patches (under 20 x 10), is other: nothing outside it is
// read.
int ClassifyBackground(const cv::Mat& image, double blue_h_min, double blue_h_max,
                       double red_h_min, double red_h_max, double i_min, double i_max,
                       double s_min, double s_max) {
  const int w = image.cols;
  const int h = image.rows;
  if (image.type() != CV_8UC3 || image.dims != 2 || w < 20 || h < 10) {
    return kBackgroundOther;
  }
  const int centres[3][2] = {{w / 10, h / 10}, {w / 10, h / 4}, {w - w / 10, h / 6}};
  int classes[3];
  for (int i = 0; i < 3; ++i) {
    classes[i] = ClassifyPatch(image, centres[i][0], centres[i][1], blue_h_min, blue_h_max,
                               red_h_min, red_h_max, i_min, i_max, s_min, s_max);
  }
  return classes[0] == classes[1] && classes[1] == classes[2] ? classes[0] : kBackgroundOther;
}
