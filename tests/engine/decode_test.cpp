// The engine's JPEG decoder and the files it opens: the same pixels and refusals as OpenCV's
// imread, nothing on standard error, a pixel budget against files that claim huge frames, and no
// wait on a file that is no regular file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "engine.h"
#include "internal.h"
#include "jpeg_guards.h"
#include "jpeg_sources.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml";

class DecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "decode_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = (dir_ / name).string();
    WriteFileBytes(path, bytes);
    return path;
  }

  int Check(const std::string& path, cv::Mat& slot) const {
    return CheckPhotoFile(kCascade, (dir_ / "photo.ini").c_str(), path.c_str(), slot);
  }

  fs::path dir_;
};

Bytes Marked(Bytes bytes) {
  bytes.insert(bytes.end(), std::begin(kVetMark), std::end(kVetMark));
  return bytes;
}

Bytes Cut(const Bytes& bytes, std::size_t keep) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
}

// Where the first scan's header begins.
std::size_t ScanHeader(const Bytes& jpeg) {
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA)
    pos += 2 + (std::size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3]);
  return pos;
}

// Where the entropy-coded data of the first scan begins.
std::size_t ScanStart(const Bytes& jpeg) {
  const std::size_t pos = ScanHeader(jpeg);
  return pos + 4 <= jpeg.size() ? pos + 2 + (std::size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3])
                                : jpeg.size();
}

// The same JPEG with the frame header claiming another pixel size.
Bytes WithFrameSize(Bytes jpeg, int width, int height) {
  std::size_t pos = 2;
  while (pos + 9 <= jpeg.size() && jpeg[pos] == 0xFF) {
    const unsigned char marker = jpeg[pos + 1];
    if (marker >= 0xC0 && marker <= 0xC2) {
      jpeg[pos + 5] = static_cast<unsigned char>(height >> 8);
      jpeg[pos + 6] = static_cast<unsigned char>(height);
      jpeg[pos + 7] = static_cast<unsigned char>(width >> 8);
      jpeg[pos + 8] = static_cast<unsigned char>(width);
      return jpeg;
    }
    pos += 2 + (std::size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3]);
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// ---------------------------------------------------------------------------------------------
// One table of every kind of JPEG a photo may be: the decoder gives imread's pixels exactly,
// and refuses what imread refuses.

struct KindCase {
  const char* name;
  Bytes bytes;
  bool decodes;  // what imread does with it, stated so that two refusals cannot pass unnoticed
};

SourceSpec Textured(int width = 61, int height = 45) {
  SourceSpec spec;
  spec.width = width;
  spec.height = height;
  spec.textured = true;
  return spec;
}

std::vector<KindCase> KindCases() {
  std::vector<KindCase> cases;
  const auto add = [&](const char* name, auto tweak) {
    SourceSpec spec = Textured();
    tweak(spec);
    cases.push_back({name, MakeJpeg(spec), true});
  };
  add("Baseline420", [](SourceSpec&) {});
  add("Baseline444", [](SourceSpec& s) { s.fullChroma = true; });
  add("Baseline422", [](SourceSpec& s) { s.lumaH = 2; s.lumaV = 1; });
  add("Baseline440", [](SourceSpec& s) { s.lumaH = 1; s.lumaV = 2; });
  add("Baseline411", [](SourceSpec& s) { s.lumaH = 4; s.lumaV = 1; });
  add("Progressive420", [](SourceSpec& s) { s.progressive = true; });
  add("Progressive444", [](SourceSpec& s) { s.progressive = s.fullChroma = true; });
  add("Progressive422", [](SourceSpec& s) { s.progressive = true; s.lumaH = 2; s.lumaV = 1; });
  add("Progressive411", [](SourceSpec& s) { s.progressive = true; s.lumaH = 4; s.lumaV = 1; });
  add("Grey", [](SourceSpec& s) { s.grey = true; });
  add("GreyProgressive", [](SourceSpec& s) { s.grey = s.progressive = true; });
  add("AdobeCmyk", [](SourceSpec& s) { s.cmyk = true; });
  add("AdobeYcck", [](SourceSpec& s) { s.cmyk = s.ycck = true; });
  add("AdobeCmykProgressive", [](SourceSpec& s) { s.cmyk = s.progressive = true; });
  add("RestartMarkers", [](SourceSpec& s) { s.restartInterval = 2; });
  add("Arithmetic", [](SourceSpec& s) { s.arithmetic = true; });
  add("LargeOddSize", [](SourceSpec& s) { s.width = 641; s.height = 483; });
  add("ExifOrientationIgnored", [](SourceSpec& s) {
    s.exif = MakeExif({.xResolution = {}, .yResolution = {}, .resolutionUnit = {}, .orientation = 6});
  });

  const Bytes baseline = MakeJpeg(Textured(160, 120));
  SourceSpec progressiveSpec = Textured(160, 120);
  progressiveSpec.progressive = true;
  const Bytes progressive = MakeJpeg(progressiveSpec);
  SourceSpec restartSpec = Textured(160, 120);
  restartSpec.restartInterval = 1;
  const Bytes restart = MakeJpeg(restartSpec);
  const std::size_t scan = ScanStart(baseline);

  // libjpeg fills what is missing and warns; imread gives the picture.
  cases.push_back({"CutInsideTheScan", Cut(baseline, (scan + baseline.size()) / 2), true});
  cases.push_back({"CutProgressive", Cut(progressive, progressive.size() * 2 / 3), true});
  // The mark's ten bytes are read as image data of a cut file.
  cases.push_back({"CutAndMarked", Marked(Cut(baseline, (scan + baseline.size()) / 2)), true});
  cases.push_back({"Marked", Marked(baseline), true});
  Bytes trailing = baseline;
  trailing.insert(trailing.end(), {'t', 'r', 'a', 'i', 'l', 'i', 'n', 'g'});
  cases.push_back({"BytesAfterTheEnd", trailing, true});
  // Damaged entropy-coded data: libjpeg resynchronises at the restart markers or decodes
  // garbage, and warns.
  Bytes damaged = baseline;
  for (std::size_t at = scan + 40; at + 60 < damaged.size(); at += 97) damaged[at] ^= 0x5A;
  cases.push_back({"DamagedScan", damaged, true});
  Bytes damagedRestart = restart;
  const std::size_t restartScan = ScanStart(restart);
  for (std::size_t at = restartScan + 30; at + 60 < damagedRestart.size(); at += 211)
    damagedRestart[at] = 0xFF;
  cases.push_back({"DamagedScanWithRestarts", damagedRestart, true});
  Bytes junkMarker = baseline;
  junkMarker.insert(junkMarker.end() - 2, {0xFF, 0xC3, 0x00, 0x02});
  cases.push_back({"UnknownFrameAfterTheScan", junkMarker, true});

  // Refusals.
  cases.push_back({"CutInsideTheHeaders", Cut(baseline, 20), false});
  cases.push_back({"CutBeforeTheScan", Cut(baseline, ScanHeader(baseline)), false});
  // A scan header cut short is read on into the end marker that libjpeg puts in place of the
  // missing bytes, and imread gives a picture.
  cases.push_back({"CutInsideTheScanHeader", Cut(baseline, scan - 1), true});
  cases.push_back({"StartMarkerOnly", {0xFF, 0xD8}, false});
  cases.push_back({"StartMarkerThenGarbage", {0xFF, 0xD8, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A}, false});
  // imread knows a JPEG by FF D8 FF; libjpeg alone would skip the stray byte.
  Bytes strayByte = baseline;
  strayByte.insert(strayByte.begin() + 2, 0x00);
  cases.push_back({"StrayByteAfterTheStartMarker", strayByte, false});
  Bytes badTable = baseline;
  badTable[ScanStart(baseline) - 5] = 0x07;  // the scan names a component the frame lacks
  cases.push_back({"ScanOfAnUnknownComponent", badTable, false});
  cases.push_back({"ZeroWidth", WithFrameSize(baseline, 0, 120), false});
  return cases;
}

TEST_F(DecodeTest, GivesImreadsPixelsForEveryKindOfJpeg) {
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(std::string(c.name) + ".jpg", c.bytes);
    const cv::Mat expected = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    const FileDescriptor file(OpenRegularFile(path.c_str(), O_RDONLY));
    ASSERT_TRUE(file);
    const cv::Mat decoded = DecodeColourPhoto(file.get());
    EXPECT_EQ(expected.empty(), !c.decodes) << "imread itself";
    ASSERT_EQ(decoded.empty(), expected.empty());
    if (expected.empty()) continue;
    ASSERT_EQ(decoded.type(), CV_8UC3);
    ASSERT_EQ(decoded.size(), expected.size());
    EXPECT_EQ(cv::norm(decoded, expected, cv::NORM_INF), 0.0);
  }
}

// A damaged photo is vetted without a word from libjpeg.
TEST_F(DecodeTest, DamagedPhotosDecodeSilently) {
  SourceSpec spec = Textured(400, 300);
  spec.comment.assign(31000, 'c');  // over the size floor, so the unmarked file is decoded
  const Bytes whole = MakeJpeg(spec);
  Bytes damaged = whole;
  for (std::size_t at = ScanStart(whole) + 40; at + 60 < damaged.size(); at += 97) damaged[at] ^= 0x5A;
  const std::string cut = Write("cut.jpg", Cut(whole, whole.size() - 200));
  const std::string corrupt = Write("corrupt.jpg", damaged);
  const std::string markedCut = Write("marked.jpg", Marked(Cut(whole, whole.size() - 200)));
  ::testing::internal::CaptureStderr();
  cv::Mat slot;
  Check(cut, slot);
  Check(corrupt, slot);
  EXPECT_EQ(Check(markedCut, slot), kVetAlreadyVetted);
  ReencodeJpeg(markedCut.c_str(), 40.0f);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// ---------------------------------------------------------------------------------------------
// A frame over 2^27 pixels does not decode, whatever the file's size: the header's claim is
// checked before anything is allocated for the frame.

struct BombCase {
  const char* name;
  Bytes bytes;
  bool marked;
};

TEST_F(DecodeTest, FramesOverThePixelBudgetDoNotDecode) {
  SourceSpec small;
  small.width = 16;
  small.height = 16;
  SourceSpec progressive = small;
  progressive.progressive = true;
  SourceSpec padded = small;
  padded.comment.assign(31000, 'p');  // over the size floor
  const BombCase cases[] = {
      {"progressive 64250 x 64250", WithFrameSize(MakeJpeg(progressive), 64250, 64250), true},
      {"baseline 32000 x 32000", WithFrameSize(MakeJpeg(padded), 32000, 32000), false},
      {"baseline 32000 x 32000, marked", WithFrameSize(MakeJpeg(padded), 32000, 32000), true},
      {"one row over the budget", WithFrameSize(MakeJpeg(small), 16384, 8193), true},
      {"progressive, one row over", WithFrameSize(MakeJpeg(progressive), 8193, 16384), true},
  };
  for (const BombCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.marked ? Marked(c.bytes) : c.bytes;
    const std::string path = Write("bomb.jpg", bytes);
    const cv::Mat earlier(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    cv::Mat slot = earlier;
    EXPECT_EQ(Check(path, slot), kVetUnreadable);
    EXPECT_TRUE(slot.empty());
    EXPECT_FALSE(TryReencodeJpeg(path.c_str(), 40.0f));
    EXPECT_EQ(ReadFileBytes(path), bytes) << "left byte for byte";
  }
}

// Within the budget a frame decodes, as large as a 108-megapixel phone photo.
TEST_F(DecodeTest, A108MegapixelFrameDecodes) {
  SourceSpec small;
  small.width = 16;
  small.height = 16;
  const std::string path = Write("large.jpg", Marked(WithFrameSize(MakeJpeg(small), 12000, 9000)));
  cv::Mat slot;
  EXPECT_EQ(Check(path, slot), kVetAlreadyVetted);
  EXPECT_EQ(slot.cols, 12000);
  EXPECT_EQ(slot.rows, 9000);
}

// A progressive frame keeps all its coefficients in memory while it decodes. Within the pixel
// budget that is bounded too: four fully sampled components at the budget would need 1 GiB,
// beyond libjpeg's bound, and the file is refused before any of it is allocated.
TEST_F(DecodeTest, ProgressiveFrameBeyondTheWorkingMemoryDoesNotDecode) {
  SourceSpec cmyk;
  cmyk.width = 16;
  cmyk.height = 16;
  cmyk.cmyk = true;
  cmyk.fullChroma = true;
  cmyk.progressive = true;
  const Bytes bytes = Marked(WithFrameSize(MakeJpeg(cmyk), 16384, 8192));
  const std::string path = Write("cmyk.jpg", bytes);
  cv::Mat slot;
  EXPECT_EQ(Check(path, slot), kVetUnreadable);
  EXPECT_FALSE(TryReencodeJpeg(path.c_str(), 40.0f));
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

// ---------------------------------------------------------------------------------------------
// A name that is no regular file is one that cannot be opened: nothing waits for a FIFO's
// writer, and nothing is written to it.

// Opens the FIFO for reading and writing after a grace period, which releases anything that
// waits on it, and records that it had to.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::string path)
      : path_(std::move(path)), thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (done_cv_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
          stepped_in_ = true;
          const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK);
          if (fd >= 0) close(fd);
        }) {}
  ~FifoWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    thread_.join();
  }
  bool SteppedIn() const { return stepped_in_; }

 private:
  std::string path_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::atomic<bool> stepped_in_{false};
  std::thread thread_;
};

TEST_F(DecodeTest, NamesThatAreNoRegularFileCannotBeOpened) {
  const std::string fifo = (dir_ / "fifo.jpg").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const std::string folder = (dir_ / "folder.jpg").string();
  fs::create_directory(folder);
  for (const std::string& path : {fifo, folder}) {
    SCOPED_TRACE(path);
    const cv::Mat earlier(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    cv::Mat slot = earlier;
    {
      FifoWatchdog watchdog(fifo);
      EXPECT_EQ(ProbePhotoFile(path.c_str()), kProbeNotJpeg);
      EXPECT_EQ(Check(path, slot), kVetUnreadable);
      EXPECT_EQ(slot.data, earlier.data) << "the slot as the probe's refusal leaves it";
      EXPECT_FALSE(TryAppendVetMark(path.c_str()));
      EXPECT_FALSE(TryReencodeJpeg(path.c_str(), 40.0f));
      EXPECT_FALSE(watchdog.SteppedIn()) << "an operation waited for the FIFO's writer";
    }
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
