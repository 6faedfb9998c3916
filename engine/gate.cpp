// The photo file gate: the probe of a file's first and last bytes, the loading of marked files,
// and the vetted mark itself.
#include "engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <memory>
#include <utility>

#include "internal.h"
#include "jpeg_guards.h"

namespace {

// True when the open file ends with the vetted mark.
bool EndsWithMark(int fd, off_t size) {
  if (size < static_cast<off_t>(kVetMarkSize)) {
    return false;
  }
  unsigned char tail[kVetMarkSize];
  return pread(fd, tail, kVetMarkSize, size - static_cast<off_t>(kVetMarkSize)) ==
             static_cast<ssize_t>(kVetMarkSize) &&
         std::memcmp(tail, kVetMark, kVetMarkSize) == 0;
}

// The probe code of an open file, or of none (-1).
int ProbeOpenFile(int fd) {
  if (fd < 0) {
    return kProbeNotJpeg;
  }
  unsigned char head[2];
  if (pread(fd, head, 2, 0) != 2 || head[0] != 0xFF || head[1] != 0xD8) {
    return kProbeNotJpeg;
  }
  // A size that cannot be determined (-1) counts as under the floor.
  const off_t size = lseek(fd, 0, SEEK_END);
  if (EndsWithMark(fd, size)) {
    return kProbeMarked;
  }
  return size < kSizeFloor ? kProbeTooSmall : kProbeOrdinary;
}

}  // namespace

// 0 not a JPEG or unreadable, 1 marked, 2 ordinary, 3 under the size floor.
int ProbePhotoFile(const char* photoPath) {
  const FileDescriptor file(OpenRegularFile(photoPath, O_RDONLY));
  return ProbeOpenFile(file.get());
}

// Appends the mark to an existing regular file. False when the file cannot be opened or the
// mark was not written whole; a mark cut short is taken off again.
bool TryAppendVetMark(const char* path) {
  const FileDescriptor file(OpenRegularFile(path, O_WRONLY));
  if (!file) {
    return false;
  }
  const off_t end = lseek(file.get(), 0, SEEK_END);
  if (end < 0) {
    return false;
  }
  if (pwrite(file.get(), kVetMark, kVetMarkSize, end) != static_cast<ssize_t>(kVetMarkSize)) {
    [[maybe_unused]] const int restored = ftruncate(file.get(), end);
    return false;
  }
  return true;
}

void AppendVetMark(const char* path) { TryAppendVetMark(path); }

// The VetResult of the file at photoPath. A file that the probe refuses leaves the slot as it
// was; results 0 and 7 leave a photo in it; every other result leaves it empty. The file is
// opened once, so the file that was probed is the file that is decoded.
int CheckPhotoFile(const char* cascadePath, const char* configPath, const char* photoPath,
                   cv::Mat& slot) {
  SilenceOpenCvLogging();
  const FileDescriptor file(OpenRegularFile(photoPath, O_RDONLY));
  switch (ProbeOpenFile(file.get())) {
    case kProbeNotJpeg:
      return kVetUnreadable;
    case kProbeTooSmall:
      return kVetTooSmall;
    case kProbeMarked: {
      slot.release();
      cv::Mat photo = DecodeColourPhoto(file.get());
      if (photo.empty()) {
        return kVetUnreadable;
      }
      slot = photo;
      return kVetAlreadyVetted;
    }
    default: {
      // The detector's data load on a thread of their own while the photo decodes.
      std::future<std::shared_ptr<const CascadeFile>> cascade = StartCascadeLoad(cascadePath);
      const HugePageImages hugePages;
      const cv::Mat photo = DecodeColourPhoto(file.get());
      return VetPhoto(std::move(cascade), configPath, photo.empty() ? nullptr : &photo, slot);
    }
  }
}
