/*
 * Builds JPEG test files in memory and takes them apart again. MakeExif turns optional tags into
 * an EXIF block with libexif; MakeJpeg paints a synthetic pattern, compresses it with libjpeg into
 * a memory buffer, and can embed such a block as APP1 and a comment as COM. WalkJpeg parses bytes
 * back into a segment list, so tests can see which segments an encoder wrote and what follows EOI.
 * ReadFileBytes and WriteFileBytes move the bytes to and from disk; no state is shared between
 * calls.
 */
#include "jpeg_sources.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>
#include <libexif/exif-data.h>

namespace {

// Adds `tag` to IFD 0 with libexif's default format and one component, and returns the entry
// for its value to be set.
ExifEntry* AddExifEntry(ExifData* data, ExifTag tag) {
  // The new entry is added to IFD 0's content, and then our own reference is dropped, so the
  // returned pointer lives as long as `data` does.
  ExifEntry* entry = exif_entry_new();
  exif_content_add_entry(data->ifd[EXIF_IFD_0], entry);
  exif_entry_initialize(entry, tag);
  exif_entry_unref(entry);  // the content holds it now
  return entry;
}

}  // namespace

Bytes MakeExif(const ExifSpec& spec) {
  ExifData* data = exif_data_new();
  // Without this libexif would add the mandatory tags that a case leaves out on purpose.
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  // One byte order serves the block and every value written into it, so the two agree.
  const ExifByteOrder order = EXIF_BYTE_ORDER_INTEL;
  exif_data_set_byte_order(data, order);
  // Only tags whose optional holds a value get an entry; the others are left out of the block
  // entirely.
  const auto rational = [&](ExifTag tag, const std::optional<ExifRationalValue>& value) {
    if (!value) return;
    exif_set_rational(AddExifEntry(data, tag)->data, order,
                      ExifRational{value->numerator, value->denominator});
  };
  const auto shortValue = [&](ExifTag tag, const std::optional<std::uint16_t>& value) {
    if (value) exif_set_short(AddExifEntry(data, tag)->data, order, *value);
  };
  rational(EXIF_TAG_X_RESOLUTION, spec.xResolution);
  rational(EXIF_TAG_Y_RESOLUTION, spec.yResolution);
  shortValue(EXIF_TAG_RESOLUTION_UNIT, spec.resolutionUnit);
  shortValue(EXIF_TAG_ORIENTATION, spec.orientation);

  unsigned char* saved = nullptr;
  unsigned int size = 0;
  exif_data_save_data(data, &saved, &size);
  exif_data_unref(data);
  if (saved == nullptr) throw std::runtime_error("libexif saved no EXIF block");
  Bytes block(saved, saved + size);
  // The saved buffer is a separate allocation, still valid after exif_data_unref, and is freed
  // once it has been copied.
  std::free(saved);
  return block;
}

Bytes MakeJpeg(const SourceSpec& spec) {
  // Grey wins over cmyk: one, four or three components.
  const int components = spec.grey ? 1 : spec.cmyk ? 4 : 3;
  const auto width = static_cast<std::size_t>(spec.width);
  Bytes pixels(width * static_cast<std::size_t>(spec.height * components));
  for (std::size_t y = 0; y < static_cast<std::size_t>(spec.height); ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      unsigned char* p = &pixels[(y * width + x) * static_cast<std::size_t>(components)];
      if (spec.textured) {
        for (std::size_t c = 0; c < static_cast<std::size_t>(components); ++c)
          p[c] = static_cast<unsigned char>(x * (3 + c) + y * (5 + 2 * c) + ((x * y) ^ (x + 7 * c)) +
                                            ((x / 4 + y / 4) % 2) * 90);
      } else if (spec.grey) {
        // The last row reaches 255: with height 48, y = 47 gives 47 * 255 / 47.
        p[0] = static_cast<unsigned char>(y * 255 / static_cast<std::size_t>(spec.height - 1));
      } else {
        const bool left = x < width / 2;
        p[0] = left ? 255 : 0;
        p[1] = 0;
        p[2] = left ? 0 : 255;
        if (spec.cmyk) p[3] = 255;  // no black ink, in Adobe's inverted form
      }
    }
  }

  jpeg_compress_struct codec{};
  jpeg_error_mgr errors{};
  codec.err = jpeg_std_error(&errors);  // a source the tests cannot make ends the test run
  jpeg_create_compress(&codec);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&codec, &out, &outSize);
  codec.image_width = static_cast<JDIMENSION>(spec.width);
  codec.image_height = static_cast<JDIMENSION>(spec.height);
  codec.input_components = components;
  codec.in_color_space = spec.grey ? JCS_GRAYSCALE : spec.cmyk ? JCS_CMYK : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so it must follow it, and every override below must
  // come after it.
  jpeg_set_defaults(&codec);
  if (spec.ycck) jpeg_set_colorspace(&codec, JCS_YCCK);
  jpeg_set_quality(&codec, spec.quality, FALSE);
  if (spec.fullChroma) {
    codec.comp_info[0].h_samp_factor = 1;
    codec.comp_info[0].v_samp_factor = 1;
  }
  // Applied after fullChroma, so explicit factors win when both are given.
  if (spec.lumaH != 0) {
    codec.comp_info[0].h_samp_factor = spec.lumaH;
    codec.comp_info[0].v_samp_factor = spec.lumaV;
  }
  // The progression script depends on the component count and colour space, so it comes after both
  // are settled.
  if (spec.progressive) jpeg_simple_progression(&codec);
  codec.arith_code = spec.arithmetic ? TRUE : FALSE;
  codec.restart_interval = static_cast<unsigned int>(spec.restartInterval);
  codec.write_JFIF_header = spec.jfif ? TRUE : FALSE;
  codec.density_unit = static_cast<UINT8>(spec.densityUnit);
  codec.X_density = static_cast<UINT16>(spec.xDensity);
  codec.Y_density = static_cast<UINT16>(spec.yDensity);
  jpeg_start_compress(&codec, TRUE);
  // Markers can only be written between jpeg_start_compress and the first scanline; JPEG_APP0 + 1
  // is APP1.
  if (!spec.exif.empty())
    jpeg_write_marker(&codec, JPEG_APP0 + 1, spec.exif.data(),
                      static_cast<unsigned int>(spec.exif.size()));
  if (!spec.comment.empty())
    jpeg_write_marker(&codec, JPEG_COM, reinterpret_cast<const JOCTET*>(spec.comment.data()),
                      static_cast<unsigned int>(spec.comment.size()));
  const std::size_t stride = width * static_cast<std::size_t>(components);
  while (codec.next_scanline < codec.image_height) {
    JSAMPROW row = &pixels[codec.next_scanline * stride];
    jpeg_write_scanlines(&codec, &row, 1);
  }
  // Finishing flushes the last data and sets outSize; the buffer libjpeg allocated is copied and
  // then freed.
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  Bytes jpeg(out, out + outSize);
  std::free(out);
  return jpeg;
}

std::vector<Segment> WalkJpeg(const Bytes& bytes, std::size_t* trailing) {
  std::vector<Segment> segments;
  const std::size_t n = bytes.size();
  // Anything not starting with SOI yields an empty list.
  if (n < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return {};
  segments.push_back({0xD8, {}});
  std::size_t pos = 2;
  bool inScan = false;
  while (pos < n) {
    if (inScan) {
      // Entropy-coded data runs until a marker other than a stuffed zero or a restart.
      if (bytes[pos] != 0xFF) {
        ++pos;
        continue;
      }
      // 0xFF as the last byte inside a scan is malformed.
      if (pos + 1 >= n) return {};
      const unsigned char next = bytes[pos + 1];
      if (next == 0x00 || next == 0xFF) {
        // FF 00 is a stuffed data byte and skips two; FF FF skips one so that fill bytes before a
        // marker are passed over.
        pos += next == 0x00 ? 2 : 1;
        continue;
      }
      // Restart markers are recorded but keep the walk inside the scan.
      if (next >= 0xD0 && next <= 0xD7) {
        segments.push_back({next, {}});
        pos += 2;
        continue;
      }
      // Any other marker ends the scan; pos still points at its 0xFF, so the marker code below
      // reads it.
      inScan = false;
    }
    if (bytes[pos] != 0xFF) return {};
    while (pos < n && bytes[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= n) return {};
    const unsigned char marker = bytes[pos++];
    if (marker == 0xD9) {
      segments.push_back({marker, {}});
      // Bytes after EOI are counted, not parsed: a JPEG with the vet mark appended reports
      // kVetMarkSize.
      if (trailing != nullptr) *trailing = n - pos;
      return segments;
    }
    if (marker >= 0xD0 && marker <= 0xD7) {
      segments.push_back({marker, {}});
      continue;
    }
    if (pos + 2 > n) return {};
    // The big-endian length counts its own two bytes: 00 10 means 16, a 14-byte payload.
    const std::size_t length = std::size_t{bytes[pos]} << 8 | bytes[pos + 1];
    if (length < 2 || pos + length > n) return {};
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(pos + 2);
    segments.push_back({marker, Bytes(first, first + static_cast<std::ptrdiff_t>(length - 2))});
    pos += length;
    // After the SOS header the entropy-coded data follow, so the loop switches to scanning them.
    if (marker == 0xDA) inScan = true;
  }
  return {};  // no EOI
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields no bytes rather than an error.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The check after the write covers both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path);
}
