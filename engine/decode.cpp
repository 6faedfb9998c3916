// The engine's one JPEG decoder, used by the gate, the load of marked files and the re-encode,
// and the non-blocking open of the files it reads.
//
// It gives what OpenCV 4.6's cv::imread gives for a JPEG, so that a photo vets the same as it
// did when the engine decoded through OpenCV: the same libjpeg-turbo, the same output colour
// space (BGR straight from libjpeg, CMYK through OpenCV's own conversion), libjpeg's default
// DCT method and upsampling, and the same refusals. Unlike imread it prints nothing, and a
// frame's size is held to a budget before libjpeg allocates anything for it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include "internal.h"
#include "jpeg_guards.h"

namespace {

// libjpeg's own working memory: the coefficient buffers of a progressive colour frame at the
// pixel budget with full chroma (three components of two bytes per pixel), and room for the
// tables and rows besides. A frame that needs more is refused rather than swapped to disk,
// which libjpeg-turbo cannot do anyway.
constexpr JDIMENSION kRowsPerRead = 16;

constexpr long kDecodeWorkingMemory = static_cast<long>(3 * 2 * kDecodePixelBudget) + (64L << 20);

// What one decode is asked for.
struct DecodeRequest {
  bool keepGrey = false;
  JpegHeaders* headers = nullptr;
};

// True when the file starts with the three bytes by which imread tells a JPEG: FF D8 FF. A
// file that starts FF D8 and goes on otherwise is no JPEG to imread, although libjpeg would
// skip the stray bytes.
bool HasJpegSignature(int fd) {
  unsigned char head[3];
  return pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) && head[0] == 0xFF &&
         head[1] == 0xD8 && head[2] == 0xFF;
}

// The JFIF density and the EXIF block, after the header has been read with APP1 saved. Without
// memory for the block's copy, the photo counts as one without EXIF.
void TakeHeaders(const jpeg_decompress_struct& codec, JpegHeaders& headers) noexcept {
  static constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  headers.jfif = codec.saw_JFIF_marker != 0;
  if (headers.jfif) {
    headers.densityUnit = codec.density_unit;
    headers.xDensity = codec.X_density;
    headers.yDensity = codec.Y_density;
  }
  for (jpeg_saved_marker_ptr m = codec.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= sizeof kExifHeader &&
        std::memcmp(m->data, kExifHeader, sizeof kExifHeader) == 0) {
      try {
        headers.exif.assign(m->data, m->data + m->data_length);
      } catch (const std::bad_alloc&) {
        headers.exif.clear();
      }
      return;
    }
  }
}

// OpenCV's conversion of libjpeg's CMYK output (Adobe's inverted form, as libjpeg leaves it) to
// BGR, with its own rounding.
void CmykRowToBgr(const JSAMPLE* cmyk, unsigned char* bgr, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const int k = cmyk[3];
    bgr[2] = static_cast<unsigned char>(k - ((255 - cmyk[0]) * k >> 8));
    bgr[1] = static_cast<unsigned char>(k - ((255 - cmyk[1]) * k >> 8));
    bgr[0] = static_cast<unsigned char>(k - ((255 - cmyk[2]) * k >> 8));
  }
}

// Decodes the JPEG in `file` into `image`. False when libjpeg refuses the data, the frame is
// over the budget, or memory is short. An error after the last row (in the data that follows
// the picture) does not undo it, as it does not in imread. Holds the setjmp point, so its
// locals are trivially destructible; `image` and `request` live in the caller.
bool RunDecode(std::FILE* file, const DecodeRequest& request, cv::Mat& image) {
  jpeg_decompress_struct codec{};
  JpegErrorManager errors;
  codec.err = InstallJpegErrorManager(errors);
  volatile bool complete = false;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&codec);
    return complete;
  }
  jpeg_create_decompress(&codec);
  codec.mem->max_memory_to_use = kDecodeWorkingMemory;
  jpeg_stdio_src(&codec, file);
  if (request.headers != nullptr) jpeg_save_markers(&codec, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&codec, TRUE);
  if (std::uint64_t{codec.image_width} * codec.image_height > kDecodePixelBudget) {
    jpeg_destroy_decompress(&codec);
    return false;
  }
  if (request.headers != nullptr) TakeHeaders(codec, *request.headers);

  const bool grey = request.keepGrey && codec.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = codec.num_components == 4;
  codec.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&codec);
  try {
    image.create(static_cast<int>(codec.output_height), static_cast<int>(codec.output_width),
                 grey ? CV_8UC1 : CV_8UC3);
  } catch (...) {
    jpeg_destroy_decompress(&codec);
    return false;
  }
  // CMYK comes one row at a time through a row of libjpeg's own, freed with the codec, and is
  // converted into the image; BGR and grey rows go straight into the image, several per call.
  JSAMPARRAY cmykRow =
      cmyk ? (*codec.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&codec), JPOOL_IMAGE,
                                        codec.output_width * 4, 1)
           : nullptr;
  while (codec.output_scanline < codec.output_height) {
    const JDIMENSION first = codec.output_scanline;
    JSAMPROW rows[kRowsPerRead];
    JDIMENSION count = cmyk ? 1 : std::min<JDIMENSION>(kRowsPerRead, codec.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = image.ptr(static_cast<int>(first + i));
    if (cmyk) rows[0] = cmykRow[0];
    count = jpeg_read_scanlines(&codec, rows, count);
    if (count == 0) {
      jpeg_destroy_decompress(&codec);
      return false;
    }
    if (cmyk) CmykRowToBgr(cmykRow[0], image.ptr(static_cast<int>(first)), codec.output_width);
  }
  complete = true;
  jpeg_finish_decompress(&codec);
  jpeg_destroy_decompress(&codec);
  return true;
}

cv::Mat Decode(int fd, const DecodeRequest& request) {
  if (fd < 0 || !HasJpegSignature(fd) || lseek(fd, 0, SEEK_SET) != 0) return cv::Mat();
  // libjpeg reads through a stream of its own on a copy of the descriptor, so that closing the
  // stream leaves the caller's descriptor open.
  FileDescriptor copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy) return cv::Mat();
  const FilePtr file(fdopen(copy.get(), "rb"));
  if (!file) return cv::Mat();
  [[maybe_unused]] const int handedOver = copy.release();
  cv::Mat image;
  if (!RunDecode(file.get(), request, image)) return cv::Mat();
  return image;
}

}  // namespace

int OpenRegularFile(const char* path, int flags) {
  if (path == nullptr) return -1;
  FileDescriptor fd(open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status {};
  if (!fd || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return fd.release();
}

cv::Mat DecodeColourPhoto(int fd) { return Decode(fd, DecodeRequest{}); }

cv::Mat DecodePhotoKeepingGrey(int fd, JpegHeaders& headers) {
  return Decode(fd, DecodeRequest{true, &headers});
}
