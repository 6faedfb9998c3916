// JPEG sources made with libjpeg and libexif, and a walk over the segments of a JPEG file, for
// the re-encode's tests and the fuzzing seed corpus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct ExifRationalValue {
  std::uint32_t numerator;
  std::uint32_t denominator;
};

// An EXIF block (APP1 payload, "Exif\0\0" included) with only the tags that are given.
struct ExifSpec {
  std::optional<ExifRationalValue> xResolution;
  std::optional<ExifRationalValue> yResolution;
  std::optional<std::uint16_t> resolutionUnit;
  std::optional<std::uint16_t> orientation;
};
Bytes MakeExif(const ExifSpec& spec);

// A JPEG source. Colour sources are red in the left half and blue in the right; grey sources
// run from black at the top to white at the bottom. A textured source is fine detail all over
// instead, so that every step of a decoder shows in its pixels.
struct SourceSpec {
  int width = 64;
  int height = 48;
  bool grey = false;
  bool fullChroma = false;  // 4:4:4 instead of libjpeg's default 4:2:0
  int lumaH = 0;            // luma sampling factors against chroma 1 x 1; 0 leaves them as above
  int lumaV = 0;
  bool cmyk = false;        // four components, as Adobe writes CMYK (with an Adobe segment)
  bool ycck = false;        // with cmyk: stored as YCCK
  bool progressive = false;
  bool arithmetic = false;  // arithmetic instead of Huffman coding
  int restartInterval = 0;  // MCUs between restart markers; 0 for none
  bool textured = false;
  bool jfif = true;
  int densityUnit = 0;
  int xDensity = 1;
  int yDensity = 1;
  int quality = 90;
  Bytes exif;  // written as an APP1 segment when not empty
  std::string comment;  // written as a COM segment when not empty
};
Bytes MakeJpeg(const SourceSpec& spec);

// One segment of a JPEG file: its marker code (0xD8 for SOI, 0xD0 to 0xD7 for restart markers
// found in entropy-coded data) and its payload without the length field.
struct Segment {
  unsigned char marker;
  Bytes payload;
};
// The segments from SOI to EOI; an empty list when the bytes are no well-formed JPEG.
// `trailing` receives the number of bytes after EOI.
std::vector<Segment> WalkJpeg(const Bytes& bytes, std::size_t* trailing = nullptr);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
