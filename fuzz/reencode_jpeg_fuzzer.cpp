// Fuzzes the re-encode with arbitrary file contents: afterwards the file is either exactly as it
// was or a JPEG that libjpeg reads back, and nothing else is left in its folder.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine.h"
#include "fuzz_workspace.h"
#include "jpeg_guards.h"

namespace {

// A bound on the pixels a run may decode: a few bytes can claim 65000 x 65000, and decoding that
// is slow and far beyond libFuzzer's memory limit without telling anything new.
constexpr unsigned long long kMaxPixels = 4000000;

enum class Read { kFailed, kHeaderOnly, kWhole };

// Reads a JPEG from memory with libjpeg: its header only, or the whole picture. Holds the setjmp
// point, so its locals are trivially destructible.
Read ReadJpeg(const std::uint8_t* data, std::size_t size, bool whole, unsigned long long* pixels) {
  jpeg_decompress_struct codec{};
  JpegErrorManager errors;
  codec.err = InstallJpegErrorManager(errors);
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&codec);
    return Read::kFailed;
  }
  jpeg_create_decompress(&codec);
  jpeg_mem_src(&codec, data, static_cast<unsigned long>(size));
  jpeg_read_header(&codec, TRUE);
  *pixels = static_cast<unsigned long long>(codec.image_width) * codec.image_height;
  if (!whole) {
    jpeg_destroy_decompress(&codec);
    return Read::kHeaderOnly;
  }
  codec.out_color_space = codec.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&codec);
  // One row of the widest picture; static, as no local here may have a destructor.
  static JSAMPLE line[3 * JPEG_MAX_DIMENSION];
  JSAMPROW row = line;
  while (codec.output_scanline < codec.output_height) jpeg_read_scanlines(&codec, &row, 1);
  jpeg_finish_decompress(&codec);
  jpeg_destroy_decompress(&codec);
  return Read::kWhole;
}

bool StartsWithJfif(const std::vector<std::uint8_t>& bytes) {
  static constexpr std::uint8_t kStart[] = {0xFF, 0xD8, 0xFF, 0xE0};
  return bytes.size() > 11 && std::memcmp(bytes.data(), kStart, sizeof kStart) == 0 &&
         std::memcmp(bytes.data() + 6, "JFIF", 5) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzWorkspace workspace;
  unsigned long long pixels = 0;
  if (ReadJpeg(data, size, false, &pixels) == Read::kHeaderOnly && pixels > kMaxPixels) return -1;

  workspace.Write("photo.jpg", data, size);
  ReencodeJpeg(workspace.PathOf("photo.jpg").c_str(), 40.0f);

  const std::vector<std::uint8_t> after = workspace.Read("photo.jpg");
  if (workspace.Names() != std::vector<std::string>{"photo.jpg"})
    FuzzFailure("the re-encode left another file beside the photo");
  const bool unchanged = after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0);
  if (!unchanged) {
    if (!StartsWithJfif(after)) FuzzFailure("the rewritten file does not start with SOI and JFIF");
    unsigned long long rewrittenPixels = 0;
    if (ReadJpeg(after.data(), after.size(), true, &rewrittenPixels) != Read::kWhole)
      FuzzFailure("libjpeg cannot read the rewritten file");
    if (rewrittenPixels != pixels) FuzzFailure("the rewritten file has another pixel size");
  }
  return 0;
}
