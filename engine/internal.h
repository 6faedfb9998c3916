// Helpers shared by the engine's own files; not part of the engine's interface.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

// Truncation toward zero. Values beyond the range of int saturate and NaN gives 0, so that no
// conversion is ever undefined, whatever the configuration or the file holds.
int TruncateToInt(double value);

// Turns OpenCV's own log lines off; safe to call from every entry point.
void SilenceOpenCvLogging();

// Drops the detector hits whose central part holds no edge or is almost black.
void PruneFlatWindows(const cv::Mat& grey, std::vector<cv::Rect>& hits);

// Frontal faces in an equalised grey image, grouped and in a sequence order that is the same on
// every run. May throw cv::Exception; callers catch it.
std::vector<cv::Rect> DetectFaces(const cv::Mat& grey, cv::CascadeClassifier& cascade);

// Opens path with `flags` (O_RDONLY, O_WRONLY or O_RDWR, nothing that creates or truncates)
// without waiting for a writer and without handing the descriptor to child processes. Only a
// regular file counts: a FIFO, a device or a folder is a file that cannot be opened. Returns
// the descriptor, or -1.
int OpenRegularFile(const char* path, int flags);

// The most pixels a JPEG frame may have for the engine to decode it: room for a 108-megapixel
// photo (12000 x 9000), checked from the header before any pixel buffer exists. The fuzzing
// build lowers it, so that one run stays quick.
#ifdef BRACKWELL_DECODE_PIXEL_BUDGET
inline constexpr std::uint64_t kDecodePixelBudget = BRACKWELL_DECODE_PIXEL_BUDGET;
#else
inline constexpr std::uint64_t kDecodePixelBudget = std::uint64_t{1} << 27;
#endif

// What the re-encode takes from a JPEG's headers besides its pixels.
struct JpegHeaders {
  bool jfif = false;  // a JFIF header was seen; the three densities below are its own
  int densityUnit = 0;
  int xDensity = 1;
  int yDensity = 1;
  std::vector<unsigned char> exif;  // the first APP1 segment that starts "Exif\0\0", if any
};

// Decodes the JPEG in the open regular file `fd`, read from its first byte, into 8-bit BGR:
// the pixels and refusals of OpenCV 4.6's cv::imread with IMREAD_COLOR and
// IMREAD_IGNORE_ORIENTATION, without a word on standard error. A frame over kDecodePixelBudget,
// or one whose working memory would exceed libjpeg's bound, does not decode. An empty Mat
// means the file did not decode.
cv::Mat DecodeColourPhoto(int fd);

// The same decode for the re-encode: a grey JPEG stays one 8-bit channel, and `headers` receives
// the JFIF density and the EXIF block.
cv::Mat DecodePhotoKeepingGrey(int fd, JpegHeaders& headers);
