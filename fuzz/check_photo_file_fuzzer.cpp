// Fuzzes the photo gate with arbitrary file contents and checks the promises it makes about its
// result and the caller's photo slot, and that its decoder gives what OpenCV's imread gives.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "engine.h"
#include "fuzz_workspace.h"
#include "internal.h"
#include "jpeg_guards.h"

namespace {

// OpenCV reads its image-size limit once, when the library is loaded, so the limit has to be in
// the environment before the process starts. It is the engine's own budget in this build, so
// that imread and the engine's decoder refuse the same frames.
constexpr const char* kPixelLimit = "4000000";
static_assert(kDecodePixelBudget == 4000000, "the fuzzing build's pixel budget");

// The engine's decoder gives imread's pixels, or refuses what imread refuses.
void CompareWithImread(const std::string& path) {
  cv::Mat expected;
  try {
    expected = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  } catch (const cv::Exception&) {
    expected.release();  // over OpenCV's limit
  }
  const FileDescriptor file(OpenRegularFile(path.c_str(), O_RDONLY));
  const cv::Mat decoded = DecodeColourPhoto(file.get());
  if (decoded.empty() != expected.empty()) FuzzFailure("the decoder and imread disagree on decoding");
  if (!decoded.empty() && (decoded.size() != expected.size() || decoded.type() != expected.type() ||
                           cv::norm(decoded, expected, cv::NORM_INF) != 0.0))
    FuzzFailure("the decoder's pixels differ from imread's");
}

bool EndsWithMark(const std::uint8_t* data, std::size_t size) {
  return size >= kVetMarkSize && std::memcmp(data + size - kVetMarkSize, kVetMark, kVetMarkSize) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  if (std::getenv("OPENCV_IO_MAX_IMAGE_PIXELS") == nullptr) {
    setenv("OPENCV_IO_MAX_IMAGE_PIXELS", kPixelLimit, 1);
    execv("/proc/self/exe", *argv);
    std::fprintf(stderr, "fuzz target: cannot restart with OpenCV's pixel limit; running without\n");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzWorkspace workspace;
  static const VetParams params = ReadVetParams(BRACKWELL_FUZZ_CONFIG);
  workspace.Write("photo.jpg", data, size);

  // An earlier photo in the slot shows whether the gate left the slot alone.
  const cv::Mat earlier(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
  cv::Mat slot = earlier;
  int result = -1;
  try {
    result = CheckPhotoFile(BRACKWELL_FUZZ_CASCADE, BRACKWELL_FUZZ_CONFIG,
                            workspace.PathOf("photo.jpg").c_str(), slot);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz target: CheckPhotoFile threw: %s\n", e.what());
    std::abort();
  } catch (...) {
    FuzzFailure("CheckPhotoFile threw");
  }

  const bool jpegStart = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
  // imread tries other formats for files that do not start as a JPEG; the gate refuses them.
  if (jpegStart) CompareWithImread(workspace.PathOf("photo.jpg"));
  const bool marked = jpegStart && EndsWithMark(data, size);
  const bool untouched = slot.data == earlier.data;
  switch (result) {
    case kVetPassed:
      if (!jpegStart || marked) FuzzFailure("vetted a file the probe should have handled");
      if (slot.type() != CV_8UC3 || slot.cols != params.dst_width || slot.rows != params.dst_height)
        FuzzFailure("a vetted photo that is not 8-bit BGR at the output size");
      break;
    case kVetAlreadyVetted:
      if (!marked) FuzzFailure("an unmarked file taken as already vetted");
      if (slot.empty() || untouched || slot.type() != CV_8UC3)
        FuzzFailure("an already vetted file without its 8-bit BGR image in the slot");
      break;
    case kVetUnreadable:
    case kVetTooSmall:
    case kVetBadBackground:
    case kVetBadHead:
    case kVetNoFace: {
      if (marked && result != kVetUnreadable) FuzzFailure("a marked file vetted");
      if (!jpegStart && result != kVetUnreadable) FuzzFailure("a file without FF D8 not refused");
      if (jpegStart && !marked && size < 30720 && result != kVetTooSmall)
        FuzzFailure("a small unmarked file not refused as too small");
      // The probe's refusals leave the slot alone; every other outcome empties it.
      const bool probeRefused = !jpegStart || (!marked && size < 30720);
      if (probeRefused ? !untouched : !slot.empty()) FuzzFailure("the slot was handled wrongly");
      break;
    }
    default:
      FuzzFailure("CheckPhotoFile returned a code that does not exist");
  }
  return 0;
}
