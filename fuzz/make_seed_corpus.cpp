// Writes the fuzzing seed corpus into the folder given first: small JPEGs of every kind the
// re-encode tests use, marked and unmarked, truncated copies, and, when the photo given second
// exists, a real face photo large enough to pass the gate's size floor.
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "engine.h"
#include "jpeg_sources.h"

namespace {

void WriteSeed(const std::string& folder, const std::string& name, const Bytes& bytes) {
  WriteFileBytes(folder + "/" + name, bytes);
}

// The seed itself, the same with the vetted mark, and copies cut short.
void WriteFamily(const std::string& folder, const std::string& name, const Bytes& bytes) {
  WriteSeed(folder, name + ".jpg", bytes);
  Bytes marked = bytes;
  marked.insert(marked.end(), kVetMark, kVetMark + kVetMarkSize);
  WriteSeed(folder, name + "-marked.jpg", marked);
  for (const std::size_t percent : {30u, 70u}) {
    const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * percent / 100));
    WriteSeed(folder, name + "-cut" + std::to_string(percent) + ".jpg", cut);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <seed folder> [face photo]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const auto source = [](auto tweak) {
    SourceSpec spec;
    spec.width = 32;
    spec.height = 24;
    tweak(spec);
    return MakeJpeg(spec);
  };
  WriteFamily(folder, "colour", source([](SourceSpec&) {}));
  WriteFamily(folder, "grey", source([](SourceSpec& s) { s.grey = true; }));
  WriteFamily(folder, "progressive", source([](SourceSpec& s) { s.progressive = true; }));
  WriteFamily(folder, "full-chroma", source([](SourceSpec& s) { s.fullChroma = true; }));
  WriteFamily(folder, "no-jfif", source([](SourceSpec& s) { s.jfif = false; }));
  WriteFamily(folder, "422", source([](SourceSpec& s) { s.lumaH = 2; s.lumaV = 1; }));
  WriteFamily(folder, "411", source([](SourceSpec& s) { s.lumaH = 4; s.lumaV = 1; }));
  WriteFamily(folder, "cmyk", source([](SourceSpec& s) { s.cmyk = true; }));
  WriteFamily(folder, "ycck-progressive", source([](SourceSpec& s) { s.cmyk = s.ycck = s.progressive = true; }));
  WriteFamily(folder, "restarts", source([](SourceSpec& s) { s.restartInterval = 1; s.textured = true; }));
  WriteFamily(folder, "arithmetic", source([](SourceSpec& s) { s.arithmetic = true; }));
  WriteFamily(folder, "exif", source([](SourceSpec& s) {
    s.exif = MakeExif({.xResolution = ExifRationalValue{118, 1}, .yResolution = ExifRationalValue{118, 1},
                       .resolutionUnit = 3, .orientation = 6});
    s.comment = "seed";
  }));

  if (argc > 2) {
    const cv::Mat face = cv::imread(argv[2], cv::IMREAD_COLOR);
    if (face.empty()) {
      std::fprintf(stderr, "%s: no face photo at %s; seeds without it\n", argv[0], argv[2]);
    } else {
      Bytes photo;
      cv::imencode(".jpg", face, photo, {cv::IMWRITE_JPEG_QUALITY, 75});
      WriteFamily(folder, "face", photo);
    }
  }
  return 0;
}
