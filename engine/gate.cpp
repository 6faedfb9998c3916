// The photo file gate: the probe of a file's first and last bytes, the loading of marked files,
// and the vetted mark itself.
#include "engine.h"

#include <cstdio>
#include <cstring>

#include <opencv2/imgcodecs.hpp>

#include "internal.h"
#include "jpeg_guards.h"

namespace {

FilePtr OpenFile(const char* path, const char* mode) {
  return FilePtr(path != nullptr ? std::fopen(path, mode) : nullptr);
}

// Decodes a photo as 8-bit BGR without turning it by its EXIF orientation. An empty Mat means
// the file did not decode; OpenCV's refusals of oversized images throw and are caught here.
cv::Mat LoadColourPhoto(const char* path) {
  try {
    return cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  } catch (...) {
    return cv::Mat();
  }
}

// True when the open file ends with the vetted mark.
bool EndsWithMark(std::FILE* file) {
  if (std::fseek(file, -static_cast<long>(kVetMarkSize), SEEK_END) != 0) {
    return false;  // shorter than the mark
  }
  unsigned char tail[kVetMarkSize];
  return std::fread(tail, 1, kVetMarkSize, file) == kVetMarkSize &&
         std::memcmp(tail, kVetMark, kVetMarkSize) == 0;
}

}  // namespace

// 0 not a JPEG or unreadable, 1 marked, 2 ordinary, 3 under the size floor.
int ProbePhotoFile(const char* photoPath) {
  FilePtr file = OpenFile(photoPath, "rb");
  if (!file) {
    return kProbeNotJpeg;
  }
  unsigned char head[2];
  if (std::fread(head, 1, 2, file.get()) != 2 || head[0] != 0xFF || head[1] != 0xD8) {
    return kProbeNotJpeg;
  }
  if (EndsWithMark(file.get())) {
    return kProbeMarked;
  }
  // A size that cannot be determined (-1) counts as under the floor.
  const long size = std::fseek(file.get(), 0, SEEK_END) == 0 ? std::ftell(file.get()) : -1L;
  return size < kSizeFloor ? kProbeTooSmall : kProbeOrdinary;
}

// Appends the mark to an existing file; a file that cannot be opened is left alone, unreported.
void AppendVetMark(const char* path) {
  FilePtr file = OpenFile(path, "rb+");
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
    return;
  }
  std::fwrite(kVetMark, 1, kVetMarkSize, file.get());
}

// The VetResult of the file at photoPath. A file that the probe refuses leaves the slot as it
// was; results 0 and 7 leave a photo in it; every other result leaves it empty.
int CheckPhotoFile(const char* cascadePath, const char* configPath, const char* photoPath,
                   cv::Mat& slot) {
  SilenceOpenCvLogging();
  switch (ProbePhotoFile(photoPath)) {
    case kProbeNotJpeg:
      return kVetUnreadable;
    case kProbeTooSmall:
      return kVetTooSmall;
    case kProbeMarked: {
      slot.release();
      cv::Mat photo = LoadColourPhoto(photoPath);
      if (photo.empty()) {
        return kVetUnreadable;
      }
      slot = photo;
      return kVetAlreadyVetted;
    }
    default: {
      const cv::Mat photo = LoadColourPhoto(photoPath);
      return VetAndCropPhoto(cascadePath, configPath, photo.empty() ? nullptr : &photo, slot);
    }
  }
}
