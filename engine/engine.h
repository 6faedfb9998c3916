// The photo vetting engine: plain functions with plain arguments. Nothing here throws, logs or
// shows anything; the returned codes are the only report.
#pragma once

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

// Result of vetting a photo.
enum VetResult : int {
  kVetPassed = 0,        // vetted; the slot holds the crop scaled to dst_width x dst_height
  kVetUnreadable = 1,    // not a JPEG, not readable, or the face detector's data missing
  kVetTooSmall = 2,      // file under the size floor, or image under the configured minimum
  kVetBadBackground = 3, // background rejected
  kVetBadHead = 4,       // head size or head position rejected
  kVetNoFace = 5,        // no face found
  kVetAlreadyVetted = 7, // the file carries the vetted mark and was loaded unchanged
};

// Result of probing a photo file.
enum ProbeCode : int {
  kProbeNotJpeg = 0,  // cannot be opened, or does not start with FF D8
  kProbeMarked = 1,   // starts with FF D8 and ends with the vetted mark
  kProbeOrdinary = 2, // starts with FF D8, unmarked, at least the size floor
  kProbeTooSmall = 3, // starts with FF D8, unmarked, under the size floor
};

// Class of a background patch, or of the whole background.
enum BackgroundClass : int {
  kBackgroundWhite = 0,
  kBackgroundBlue = 1,
  kBackgroundRed = 2,
  kBackgroundOther = 3,
};

// The trailer appended to every saved photo and looked for at the end of every opened one: four
// bytes that are no printable ASCII, then six ASCII letters.
inline constexpr unsigned char kVetMark[10] = {0x8E, 0x00, 0xB7, 0x1F, 'B', 'R', 'C', 'K', 'W', 'L'};
inline constexpr std::size_t kVetMarkSize = sizeof kVetMark;

// An unmarked file shorter than this is too small to be a usable photo.
inline constexpr long kSizeFloor = 30720;

// The sixteen values of section "PhotoInfo" of "photo.ini".
struct VetParams {
  int min_width, min_height, dst_width, dst_height;
  double ratio_y_min, ratio_y_max, ratio_x_min, ratio_x_max, blue_h_min, blue_h_max, red_h_min,
      red_h_max, i_min, i_max, s_min, s_max;
};

// The gate: probes the file, loads a marked one unchanged, vets any other. The slot is the
// caller's; an empty Mat means an empty slot.
int CheckPhotoFile(const char* cascadePath, const char* configPath, const char* photoPath,
                   cv::Mat& slot);
int ProbePhotoFile(const char* photoPath);
void AppendVetMark(const char* path);
// AppendVetMark with its outcome, for the save command: true when the whole mark was written.
bool TryAppendVetMark(const char* path);

// The vetting pipeline. A null photo means the file did not decode.
int VetAndCropPhoto(const char* cascadePath, const char* configPath, const cv::Mat* photo,
                    cv::Mat& slot);

int ClassifyBackground(const cv::Mat& image, double blue_h_min, double blue_h_max,
                       double red_h_min, double red_h_max, double i_min, double i_max,
                       double s_min, double s_max);
int ClassifyColour(double H, double S, double I, double blue_h_min, double blue_h_max,
                   double red_h_min, double red_h_max, double i_min, double i_max, double s_min,
                   double s_max);

VetParams ReadVetParams(const char* configPath);
cv::Rect LayCrop(const cv::Rect& face, int photoWidth, int photoHeight, int dstWidth,
                 int dstHeight);
bool MarginsPass(const cv::Rect& face, const cv::Rect& crop, const VetParams& params);

// The face the crop is laid around: the first of the widest in sequence order. An empty list
// gives an empty rectangle.
cv::Rect PickLargestFace(const std::vector<cv::Rect>& faces);
// True when the face is at least 0.32 of the photo's width wide.
bool HeadLargeEnough(const cv::Rect& face, int photoWidth);

// Rewrites the JPEG at path in place as a baseline 4:2:0 JPEG of the given quality.
void ReencodeJpeg(const char* path, float quality);
// ReencodeJpeg with its outcome, for the save command: true when the file now holds the whole
// re-encoded JPEG; false when it was left as it was (it does not decode, or cannot be written).
bool TryReencodeJpeg(const char* path, float quality);
