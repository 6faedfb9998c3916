// The vetting pipeline: configuration, pixel size, background, face, crop geometry, margins and
// the scaled output.
#include "engine.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>

#include "internal.h"

namespace {

constexpr double kGoldenCropFactor = 1.6181229773462784;  // the double nearest 1 / 0.618
constexpr double kLeastHeadShare = 0.32;

// A 32-bit whole number from a wider one; values out of range saturate instead of wrapping.
int Saturate(std::int64_t value) {
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Halving with truncation toward zero (-7 gives -3).
int Half(std::int64_t n) { return Saturate(n / 2); }

// Lays one axis of the crop inside the photo: a crop longer than the photo spans all of it,
// otherwise it is pushed in from the low edge and then from the high edge.
void FitAxis(int& start, int& length, int photoLength) {
  if (length > photoLength) {
    start = 0;
    length = photoLength;
    return;
  }
  if (start < 0) {
    start = 0;
  }
  if (static_cast<std::int64_t>(start) + length > photoLength) {
    start = photoLength - length;
  }
}

// The checks after the gate's own, in order; the first that fails decides. May throw
// cv::Exception from inside OpenCV.
int Vet(std::future<std::shared_ptr<const CascadeFile>>& cascadeLoad, const char* configPath,
        const cv::Mat& photo, cv::Mat& slot) {
  const VetParams params = ReadVetParams(configPath);
  if (photo.cols < params.min_width || photo.rows < params.min_height) {
    return kVetTooSmall;
  }
  if (ClassifyBackground(photo, params.blue_h_min, params.blue_h_max, params.red_h_min,
                         params.red_h_max, params.i_min, params.i_max, params.s_min,
                         params.s_max) == kBackgroundOther) {
    return kVetBadBackground;
  }
  const std::shared_ptr<const CascadeFile> cascade = cascadeLoad.get();
  if (cascade == nullptr) {
    return kVetUnreadable;
  }
  const HugePageImages hugePages;
  cv::Mat grey;
  cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
  cv::equalizeHist(grey, grey);
  const std::optional<std::vector<cv::Rect>> faces = DetectFaces(grey, *cascade);
  grey.release();
  if (!faces) {
    return kVetUnreadable;
  }
  if (faces->empty()) {
    return kVetNoFace;
  }
  const cv::Rect face = PickLargestFace(*faces);
  if (!HeadLargeEnough(face, photo.cols)) {
    return kVetBadHead;
  }
  const cv::Rect crop = LayCrop(face, photo.cols, photo.rows, params.dst_width, params.dst_height);
  if (!MarginsPass(face, crop, params)) {
    return kVetBadHead;
  }
  // Margin bounds that are not finite can let through a crop with no area; it has nothing to
  // scale, so it is a rejected head position too.
  if (crop.empty() || (crop & cv::Rect(0, 0, photo.cols, photo.rows)) != crop) {
    return kVetBadHead;
  }
  cv::Mat output;
  cv::resize(photo(crop), output, cv::Size(params.dst_width, params.dst_height), 0.0, 0.0,
             cv::INTER_LINEAR);
  slot = output;
  return kVetPassed;
}

}  // namespace

int TruncateToInt(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= 2147483647.0) {
    return INT_MAX;
  }
  if (value <= -2147483648.0) {
    return INT_MIN;
  }
  return static_cast<int>(value);
}

void SilenceOpenCvLogging() {
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

// The VetResult of a decoded photo; on 0 the slot holds the scaled crop, on every other result
// it is empty. The photo is only read.
int VetAndCropPhoto(const char* cascadePath, const char* configPath, const cv::Mat* photo,
                    cv::Mat& slot) {
  SilenceOpenCvLogging();  // before the load starts: a file that does not open is logged
  return VetPhoto(StartCascadeLoad(cascadePath), configPath, photo, slot);
}

int VetPhoto(std::future<std::shared_ptr<const CascadeFile>> cascade, const char* configPath,
             const cv::Mat* photo, cv::Mat& slot) {
  SilenceOpenCvLogging();
  slot.release();
  // The gate hands over 8-bit BGR only; anything else is no usable photo.
  if (photo == nullptr || photo->empty() || photo->type() != CV_8UC3 || photo->dims != 2) {
    return kVetUnreadable;
  }
  try {
    return Vet(cascade, configPath, *photo, slot);
  } catch (...) {
    slot.release();
    return kVetUnreadable;
  }
}

cv::Rect PickLargestFace(const std::vector<cv::Rect>& faces) {
  cv::Rect face;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (i == 0 || faces[i].width > face.width) {
      face = faces[i];
    }
  }
  return face;
}

bool HeadLargeEnough(const cv::Rect& face, int photoWidth) {
  return static_cast<double>(face.width) / static_cast<double>(photoWidth) >= kLeastHeadShare;
}

// The crop around the face in the output's proportions: centred on the face, fitted into the
// photo axis by axis, then narrowed or lowered when its proportions are more than 10 % off.
cv::Rect LayCrop(const cv::Rect& face, int photoWidth, int photoHeight, int dstWidth,
                 int dstHeight) {
  cv::Rect crop;
  crop.width = TruncateToInt(face.width * kGoldenCropFactor);
  crop.height = TruncateToInt(crop.width * static_cast<double>(dstHeight) / dstWidth + 0.5);
  crop.x = Saturate(face.x - static_cast<std::int64_t>(Half(std::int64_t{crop.width} - face.width)));
  crop.y =
      Saturate(face.y - static_cast<std::int64_t>(Half(std::int64_t{crop.height} - face.height)));
  FitAxis(crop.x, crop.width, photoWidth);
  FitAxis(crop.y, crop.height, photoHeight);

  const double aspect = static_cast<double>(std::int64_t{crop.height} * dstWidth) /
                        static_cast<double>(std::int64_t{crop.width} * dstHeight);
  if (aspect < 0.9) {
    const int width = TruncateToInt(crop.height * static_cast<double>(dstWidth) / dstHeight);
    crop.x = Saturate(crop.x + static_cast<std::int64_t>(Half(std::int64_t{crop.width} - width)));
    crop.width = width;
  } else if (aspect > 1.1) {
    const int height = TruncateToInt(crop.width * static_cast<double>(dstHeight) / dstWidth);
    crop.y = Saturate(crop.y + static_cast<std::int64_t>(Half(std::int64_t{crop.height} - height)));
    crop.height = height;
  }
  return crop;
}

// True when the left, right and top margins between face and crop are within their bounds,
// every bound inclusive; a NaN ratio fails. The margin below the face is not tested.
bool MarginsPass(const cv::Rect& face, const cv::Rect& crop, const VetParams& params) {
  const double width = crop.width;
  const double left = static_cast<double>(std::int64_t{face.x} - crop.x) / width;
  const double right =
      static_cast<double>(std::int64_t{crop.x} + crop.width - face.x - face.width) / width;
  const double top = static_cast<double>(std::int64_t{face.y} - crop.y) / crop.height;
  return params.ratio_x_min <= left && left <= params.ratio_x_max &&
         params.ratio_x_min <= right && right <= params.ratio_x_max &&
         params.ratio_y_min <= top && top <= params.ratio_y_max;
}
