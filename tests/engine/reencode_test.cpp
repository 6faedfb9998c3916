// The re-encode of a saved photo, checked on the bytes of the file it leaves behind.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine.h"
#include "jpeg_sources.h"
#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;

class ReencodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "reencode_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    path_ = (dir_ / "photo.jpg").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Names in the test folder, to see that no temporary file is left behind.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    return names;
  }

  Bytes Reencode(const Bytes& source, float quality = 40.0f) {
    WriteFileBytes(path_, source);
    ReencodeJpeg(path_.c_str(), quality);
    return ReadFileBytes(path_);
  }

  fs::path dir_;
  std::string path_;
};

std::size_t Count(const std::vector<Segment>& segments, unsigned char first, unsigned char last) {
  std::size_t n = 0;
  for (const Segment& s : segments) n += s.marker >= first && s.marker <= last ? 1 : 0;
  return n;
}

std::vector<Bytes> Payloads(const std::vector<Segment>& segments, unsigned char marker) {
  std::vector<Bytes> payloads;
  for (const Segment& s : segments)
    if (s.marker == marker) payloads.push_back(s.payload);
  return payloads;
}

const Segment* Find(const std::vector<Segment>& segments, unsigned char marker) {
  for (const Segment& s : segments)
    if (s.marker == marker) return &s;
  return nullptr;
}

// What libjpeg writes as quantisation (DQT) and Huffman (DHT) tables for a baseline file with
// the standard tables at `quality`, taken from a reference file made with the same settings.
struct Tables {
  std::vector<Bytes> dqt;
  std::vector<Bytes> dht;
};
Tables ReferenceTables(bool grey, int quality) {
  SourceSpec spec;
  spec.width = 16;
  spec.height = 16;
  spec.grey = grey;
  spec.quality = quality;
  const std::vector<Segment> segments = WalkJpeg(MakeJpeg(spec));
  return {Payloads(segments, 0xDB), Payloads(segments, 0xC4)};
}

// The saved file's form: SOI, one JFIF 1.01 header in dots per inch, libjpeg's tables for the
// quality, one baseline 8-bit frame (Y 2x2, Cb and Cr 1x1, or one grey component), one scan
// without restarts, EOI as the last bytes, and no EXIF, comment or other application segment.
void ExpectSavedForm(const Bytes& saved, int width, int height, bool grey, int xDpi, int yDpi,
                     int quality = 40) {
  std::size_t trailing = 1;
  const std::vector<Segment> segments = WalkJpeg(saved, &trailing);
  ASSERT_FALSE(segments.empty()) << "no well-formed JPEG";
  EXPECT_EQ(trailing, 0u);
  EXPECT_EQ(segments.front().marker, 0xD8);
  EXPECT_EQ(segments.back().marker, 0xD9);

  ASSERT_GE(segments.size(), 2u);
  ASSERT_EQ(segments[1].marker, 0xE0) << "the JFIF header follows SOI";
  const Bytes& app0 = segments[1].payload;
  ASSERT_GE(app0.size(), 14u);
  EXPECT_EQ(Bytes(app0.begin(), app0.begin() + 5), (Bytes{'J', 'F', 'I', 'F', 0}));
  EXPECT_EQ(app0[5], 1) << "major version";
  EXPECT_EQ(app0[6], 1) << "minor version";
  EXPECT_EQ(app0[7], 1) << "density unit";
  EXPECT_EQ(app0[8] << 8 | app0[9], xDpi) << "X density";
  EXPECT_EQ(app0[10] << 8 | app0[11], yDpi) << "Y density";

  EXPECT_EQ(Count(segments, 0xE0, 0xE0), 1u) << "one APP0";
  EXPECT_EQ(Count(segments, 0xE1, 0xEF), 0u) << "no EXIF or other APPn";
  EXPECT_EQ(Count(segments, 0xFE, 0xFE), 0u) << "no comment";
  EXPECT_EQ(Count(segments, 0xDD, 0xDD), 0u) << "no restart interval";
  EXPECT_EQ(Count(segments, 0xD0, 0xD7), 0u) << "no restart markers";
  EXPECT_EQ(Count(segments, 0xDA, 0xDA), 1u) << "one scan";
  EXPECT_EQ(Count(segments, 0xC0, 0xC0), 1u) << "one baseline frame";
  EXPECT_EQ(Count(segments, 0xC1, 0xC3) + Count(segments, 0xC5, 0xC7) +
                Count(segments, 0xC9, 0xCB) + Count(segments, 0xCD, 0xCF),
            0u)
      << "no other frame type";

  const Segment* sof = Find(segments, 0xC0);
  ASSERT_NE(sof, nullptr);
  const Bytes& frame = sof->payload;
  const std::size_t components = grey ? 1 : 3;
  ASSERT_EQ(frame.size(), 6 + 3 * components);
  EXPECT_EQ(frame[0], 8) << "sample precision";
  EXPECT_EQ(frame[1] << 8 | frame[2], height);
  EXPECT_EQ(frame[3] << 8 | frame[4], width);
  ASSERT_EQ(frame[5], components);
  const std::vector<int> sampling = grey ? std::vector<int>{0x11} : std::vector<int>{0x22, 0x11, 0x11};
  for (std::size_t c = 0; c < components; ++c)
    EXPECT_EQ(frame[6 + 3 * c + 1], sampling[c]) << "sampling factors of component " << c;

  const Tables expected = ReferenceTables(grey, quality);
  EXPECT_EQ(Payloads(segments, 0xDB), expected.dqt) << "quantisation tables";
  EXPECT_EQ(Payloads(segments, 0xC4), expected.dht) << "standard Huffman tables";
}

// Red on the left, blue on the right, as MakeJpeg paints a colour source; grey sources run dark
// to bright from top to bottom.
void ExpectPicture(const Bytes& saved, int width, int height, bool grey) {
  const cv::Mat picture = cv::imdecode(saved, cv::IMREAD_UNCHANGED);
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture.cols, width);
  EXPECT_EQ(picture.rows, height);
  if (grey) {
    ASSERT_EQ(picture.channels(), 1);
    EXPECT_LT(picture.at<unsigned char>(1, width / 2), 40);
    EXPECT_GT(picture.at<unsigned char>(height - 2, width / 2), 215);
    return;
  }
  ASSERT_EQ(picture.channels(), 3);
  const cv::Vec3b left = picture.at<cv::Vec3b>(height / 2, width / 4);       // BGR
  const cv::Vec3b right = picture.at<cv::Vec3b>(height / 2, 3 * width / 4);
  EXPECT_GT(left[2], 215) << "red stays red";
  EXPECT_LT(left[0], 40);
  EXPECT_LT(left[1], 40);
  EXPECT_GT(right[0], 215) << "blue stays blue";
  EXPECT_LT(right[2], 40);
}

// ---------------------------------------------------------------------------------------------
// Sources of every kind come out in the one saved form, with their pixel size and colours.

struct FormCase {
  const char* name;
  SourceSpec source;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

std::vector<FormCase> FormCases() {
  std::vector<FormCase> cases;
  const auto add = [&](const char* name, auto tweak) {
    SourceSpec spec;
    tweak(spec);
    cases.push_back({name, spec});
  };
  add("Baseline420", [](SourceSpec&) {});
  add("Progressive", [](SourceSpec& s) { s.progressive = true; });
  add("FullChroma444", [](SourceSpec& s) { s.fullChroma = true; });
  add("ProgressiveFullChroma", [](SourceSpec& s) { s.progressive = s.fullChroma = true; });
  add("Grey", [](SourceSpec& s) { s.grey = true; });
  // Adobe's four-component files are decoded to colour, as the vetting sees them, and saved.
  add("AdobeCmyk", [](SourceSpec& s) { s.cmyk = true; });
  add("AdobeYcck", [](SourceSpec& s) { s.cmyk = s.ycck = true; });
  add("OddSize", [](SourceSpec& s) { s.width = 37; s.height = 23; });
  add("ExifAndComment", [](SourceSpec& s) {
    s.exif = MakeExif({.xResolution = ExifRationalValue{96, 1}, .yResolution = ExifRationalValue{96, 1},
                       .resolutionUnit = 2, .orientation = {}});
    s.comment = "made by a camera";
  });
  // The EXIF orientation is not applied: a tall picture stays tall, red stays on the left.
  add("ExifOrientationIgnored", [](SourceSpec& s) {
    s.width = 40;
    s.height = 72;
    s.exif = MakeExif({.xResolution = {}, .yResolution = {}, .resolutionUnit = {}, .orientation = 6});
  });
  return cases;
}

class ReencodeFormTest : public ReencodeTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ReencodeFormTest, SavedAsBaseline420WithSourcePixels) {
  const SourceSpec& source = GetParam().source;
  const Bytes saved = Reencode(MakeJpeg(source));
  ExpectSavedForm(saved, source.width, source.height, source.grey, 96, 96);
  ExpectPicture(saved, source.width, source.height, source.grey);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"photo.jpg"}) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Sources, ReencodeFormTest, ::testing::ValuesIn(FormCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------
// The resolution written into the JFIF header, from the source's EXIF block or JFIF density.

struct ResolutionCase {
  const char* name;
  SourceSpec source;
  int xDpi;
  int yDpi;
};
void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.name; }

SourceSpec Jfif(int unit, int x, int y) {
  SourceSpec spec;
  spec.densityUnit = unit;
  spec.xDensity = x;
  spec.yDensity = y;
  return spec;
}

SourceSpec WithExif(SourceSpec spec, const ExifSpec& exif) {
  spec.exif = MakeExif(exif);
  return spec;
}

ExifSpec ExifResolution(std::uint32_t x, std::uint32_t y, std::optional<std::uint16_t> unit) {
  return {.xResolution = ExifRationalValue{x, 1}, .yResolution = ExifRationalValue{y, 1},
          .resolutionUnit = unit, .orientation = {}};
}

std::vector<ResolutionCase> ResolutionCases() {
  SourceSpec noJfif;
  noJfif.jfif = false;
  SourceSpec brokenExif = Jfif(1, 300, 300);
  brokenExif.exif = {'E', 'x', 'i', 'f', 0, 0, 'n', 'o', 't', ' ', 'T', 'I', 'F', 'F'};
  return {
      {"JfifAspect1to1", Jfif(0, 1, 1), 96, 96},
      {"JfifAspect1to2", Jfif(0, 1, 2), 96, 192},
      {"JfifAspectZero", Jfif(0, 0, 5), 96, 96},
      {"JfifDpi300", Jfif(1, 300, 300), 300, 300},
      {"JfifDpi300x150", Jfif(1, 300, 150), 300, 150},
      {"JfifDpiZero", Jfif(1, 0, 0), 96, 96},
      {"JfifPerCm118Rounded", Jfif(2, 118, 118), 300, 300},
      {"JfifUnknownUnit", Jfif(7, 200, 100), 200, 100},
      {"NoJfif", noJfif, 96, 96},
      {"ExifDpi72OverJfif300", WithExif(Jfif(1, 300, 300), ExifResolution(72, 72, 2)), 72, 72},
      {"ExifNoUnitIsDpi", WithExif(Jfif(1, 300, 300), ExifResolution(150, 120, 1)), 150, 120},
      {"ExifPerCm118Truncated", WithExif(Jfif(0, 1, 1), ExifResolution(118, 118, 3)), 299, 299},
      {"ExifPerMm12", WithExif(Jfif(0, 1, 1), ExifResolution(12, 12, 4)), 304, 304},
      {"ExifWithoutUnit", WithExif(Jfif(1, 300, 300), ExifResolution(72, 72, std::nullopt)), 96, 96},
      {"ExifUnknownUnit", WithExif(Jfif(1, 300, 300), ExifResolution(72, 72, 9)), 96, 96},
      {"ExifZeroAxisKeeps96", WithExif(Jfif(1, 300, 300), ExifResolution(0, 200, 2)), 96, 200},
      {"ExifZeroDenominator",
       WithExif(Jfif(1, 300, 300), {.xResolution = ExifRationalValue{300, 0},
                                    .yResolution = ExifRationalValue{300, 1},
                                    .resolutionUnit = 2, .orientation = {}}),
       96, 300},
      {"ExifFraction", WithExif(Jfif(0, 1, 1), {.xResolution = ExifRationalValue{1441, 2},
                                                .yResolution = ExifRationalValue{1, 3},
                                                .resolutionUnit = 2, .orientation = {}}),
       720, 96},
      // The JFIF field has 16 bits: a larger resolution is saturated, not wrapped.
      {"ExifOver16BitsSaturates", WithExif(Jfif(0, 1, 1), ExifResolution(70000, 65536, 2)),
       65535, 65535},
      {"JfifPerCmOver16BitsSaturates", Jfif(2, 40000, 1000), 65535, 2540},
      {"JfifAspectOver16BitsSaturates", Jfif(0, 1, 1000), 96, 65535},
      // A block that libexif cannot read leaves the JFIF header to decide.
      {"UnreadableExifFallsBackToJfif", brokenExif, 300, 300},
  };
}

class ReencodeResolutionTest : public ReencodeTest,
                               public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(ReencodeResolutionTest, WrittenAsJfifDotsPerInch) {
  const ResolutionCase& c = GetParam();
  ExpectSavedForm(Reencode(MakeJpeg(c.source)), c.source.width, c.source.height, false, c.xDpi,
                  c.yDpi);
}

INSTANTIATE_TEST_SUITE_P(Sources, ReencodeResolutionTest, ::testing::ValuesIn(ResolutionCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------
// The quality is truncated toward zero, not rounded.

TEST_F(ReencodeTest, QualityIsTruncated) {
  const struct {
    float given;
    int used;
  } cases[] = {{40.0f, 40}, {40.9f, 40}, {75.99f, 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const Bytes saved = Reencode(MakeJpeg({}), c.given);
    ExpectSavedForm(saved, 64, 48, false, 96, 96, c.used);
  }
  // At 40 the standard tables are scaled to 125 %: the luminance table starts 16 -> 20 and the
  // chrominance table 17 -> 21.
  const std::vector<Segment> segments = WalkJpeg(Reencode(MakeJpeg({}), 40.9f));
  std::vector<int> firstEntries;
  for (const Bytes& dqt : Payloads(segments, 0xDB))
    for (std::size_t at = 0; at + 65 <= dqt.size(); at += 65) firstEntries.push_back(dqt[at + 1]);
  EXPECT_EQ(firstEntries, (std::vector<int>{20, 21}));
}

// Qualities outside 1 to 100 are never passed; they are held to libjpeg's range, and a NaN,
// which names no quality, leaves the photo alone.
TEST_F(ReencodeTest, QualityOutsideRange) {
  const struct {
    float given;
    int used;
  } cases[] = {{0.5f, 1}, {-7.0f, 1}, {1000.0f, 100}, {1e30f, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // Below about 24 the tables need 16-bit entries and libjpeg writes an extended frame, as
    // it does for any quality when baseline tables are not forced; only the tables are compared.
    EXPECT_EQ(Payloads(WalkJpeg(Reencode(MakeJpeg({}), c.given)), 0xDB),
              ReferenceTables(false, c.used).dqt);
  }
  const Bytes source = MakeJpeg({});
  EXPECT_EQ(Reencode(source, std::numeric_limits<float>::quiet_NaN()), source);
}

// libjpeg decodes a file cut inside its scan, warning about the missing rest; the picture it
// gives is saved like any other.
TEST_F(ReencodeTest, FileCutInsideScanIsSaved) {
  SourceSpec spec;
  spec.width = 128;
  spec.height = 128;
  const Bytes whole = MakeJpeg(spec);
  const Bytes cut(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(whole.size() / 4));
  ExpectSavedForm(Reencode(cut), 128, 128, false, 96, 96);
}

// ---------------------------------------------------------------------------------------------
// Files that do not decode, and paths that cannot be written, are left exactly as they were.

TEST_F(ReencodeTest, MissingPathCreatesNothing) {
  ReencodeJpeg(path_.c_str(), 40.0f);
  EXPECT_TRUE(FolderNames().empty());
}

TEST_F(ReencodeTest, UndecodableFilesStayByteForByte) {
  const Bytes jpeg = MakeJpeg({});
  const std::vector<Segment> segments = WalkJpeg(jpeg);
  Bytes png;
  cv::imencode(".png", cv::Mat(8, 8, CV_8UC3, cv::Scalar(0, 0, 255)), png);
  // A copy cut right after the frame header, before the scan begins.
  std::size_t cut = 2;
  for (const Segment& s : segments) {
    cut += (s.marker == 0xD8 ? 0 : 4 + s.payload.size());
    if (s.marker == 0xC0) break;
  }
  const struct {
    const char* name;
    Bytes content;
  } cases[] = {
      {"empty", {}},
      {"text", {'n', 'o', ' ', 'p', 'h', 'o', 't', 'o', '\n'}},
      {"png", png},
      {"start marker then garbage", {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A}},
      {"cut inside the headers", Bytes(jpeg.begin(), jpeg.begin() + 20)},
      {"cut before the scan", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(cut))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reencode(c.content), c.content);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"photo.jpg"});
  }
}

// Within its scope no file may grow beyond `bytes`: a write past it fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*oldHandler_)(int);
};

// A photo whose re-encoding is larger than the file-size limits below.
Bytes LargeSource() {
  SourceSpec spec;
  spec.width = 400;
  spec.height = 300;
  spec.quality = 100;
  return MakeJpeg(spec);
}

// A write that fails half way (here the file-size limit plays a disk without room for the
// copy) leaves the photo as it was and no temporary file beside it, and says so.
TEST_F(ReencodeTest, FailedWriteLeavesPhotoAsItWas) {
  const Bytes source = LargeSource();
  WriteFileBytes(path_, source);
  {
    FileSizeLimit full(2000);
    EXPECT_FALSE(TryReencodeJpeg(path_.c_str(), 40.0f));
  }
  EXPECT_EQ(ReadFileBytes(path_), source);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"photo.jpg"});
}

// A file with a second name is rewritten in place, so both names keep showing one file; when
// that write fails half way, the bytes it overwrote are put back.
TEST_F(ReencodeTest, HardLinkedFileIsRewrittenInPlace) {
  const std::string other = (dir_ / "other.jpg").string();
  const Bytes source = MakeJpeg(Jfif(1, 300, 300));
  WriteFileBytes(path_, source);
  fs::create_hard_link(path_, other);
  struct stat before {};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);

  EXPECT_TRUE(TryReencodeJpeg(path_.c_str(), 40.0f));

  struct stat after {};
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  ExpectSavedForm(ReadFileBytes(path_), 64, 48, false, 300, 300);
  EXPECT_EQ(ReadFileBytes(other), ReadFileBytes(path_));

  const Bytes large = LargeSource();
  WriteFileBytes(path_, large);
  {
    FileSizeLimit full(2000);
    EXPECT_FALSE(TryReencodeJpeg(path_.c_str(), 40.0f));
  }
  EXPECT_EQ(ReadFileBytes(path_), large) << "the original bytes are put back";
  EXPECT_EQ(ReadFileBytes(other), large);
  EXPECT_EQ(FolderNames().size(), 2u);
}

// Folders that take no new file for this user: the photo is rewritten in place, and keeps its
// owner. The re-encode runs as an unprivileged user, for whom the folder's bits bind.
TEST_F(ReencodeTest, FolderThatTakesNoNewFile) {
  const auto user = testsupport::UnprivilegedUser();
  if (!user) GTEST_SKIP() << "no unprivileged user to run as";
  if (geteuid() != 0) GTEST_SKIP() << "making another user's files needs root";
  const struct {
    const char* name;
    mode_t folderMode;
    bool photoOfTheUser;  // else root's, writable for everyone
  } cases[] = {
      {"read-only folder, the user's photo", 0555, true},
      {"sticky folder, another owner's photo", 01777, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path_, MakeJpeg(Jfif(1, 300, 300)));
    const uid_t owner = c.photoOfTheUser ? user->uid : 0;
    const gid_t group = c.photoOfTheUser ? user->gid : 0;
    ASSERT_EQ(chown(path_.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path_.c_str(), c.photoOfTheUser ? 0644 : 0666), 0);
    ASSERT_EQ(chown(dir_.c_str(), c.photoOfTheUser ? user->uid : 0, c.photoOfTheUser ? user->gid : 0), 0);
    ASSERT_EQ(chmod(dir_.c_str(), c.folderMode), 0);
    EXPECT_TRUE(testsupport::RunUnprivileged([&] { EXPECT_TRUE(TryReencodeJpeg(path_.c_str(), 40.0f)); }));
    ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);

    ExpectSavedForm(ReadFileBytes(path_), 64, 48, false, 300, 300);
    struct stat status {};
    ASSERT_EQ(stat(path_.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"photo.jpg"});
  }
}

// Replaced by root through a new file, another user's photo keeps its owner, group and mode.
TEST_F(ReencodeTest, OwnerKept) {
  const auto user = testsupport::UnprivilegedUser();
  if (!user || geteuid() != 0) GTEST_SKIP() << "making another user's files needs root";
  WriteFileBytes(path_, MakeJpeg({}));
  ASSERT_EQ(chown(path_.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(chmod(path_.c_str(), 0604), 0);
  EXPECT_TRUE(TryReencodeJpeg(path_.c_str(), 40.0f));
  ExpectSavedForm(ReadFileBytes(path_), 64, 48, false, 96, 96);
  struct stat status {};
  ASSERT_EQ(stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, user->uid);
  EXPECT_EQ(status.st_gid, user->gid);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
}

// Runs as an unprivileged user, for whom the read-only bit binds.
TEST_F(ReencodeTest, ReadOnlyFileStays) {
  const auto user = testsupport::UnprivilegedUser();
  if (!user) GTEST_SKIP() << "no unprivileged user to run as";
  const Bytes source = MakeJpeg({});
  WriteFileBytes(path_, source);
  ASSERT_EQ(chown(dir_.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(chown(path_.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  EXPECT_TRUE(testsupport::RunUnprivileged([&] {
    ReencodeJpeg(path_.c_str(), 40.0f);
    EXPECT_EQ(ReadFileBytes(path_), source);
  }));
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"photo.jpg"});
}

// The file is replaced whole, so what belongs to the file rather than to its bytes is carried
// over: the permission bits, and a symbolic link that keeps naming it.
TEST_F(ReencodeTest, PermissionsAndLinksKept) {
  const Bytes source = MakeJpeg(Jfif(1, 300, 300));
  WriteFileBytes(path_, source);
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  const std::string link = (dir_ / "link.jpg").string();
  fs::create_symlink("photo.jpg", link);

  ReencodeJpeg(link.c_str(), 40.0f);

  EXPECT_TRUE(fs::is_symlink(link));
  const Bytes saved = ReadFileBytes(path_);
  EXPECT_NE(saved, source);
  ExpectSavedForm(saved, 64, 48, false, 300, 300);
  struct stat status {};
  ASSERT_EQ(stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderNames().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// The save command's chain on the engine alone: OpenCV writes the vetted photo, it is
// re-encoded and marked, and opening it again takes it as already vetted at its own size.

TEST_F(ReencodeTest, SavedPhotoOpensAsAlreadyVetted) {
  cv::Mat photo(413, 295, CV_8UC3, cv::Scalar(230, 230, 230));
  cv::circle(photo, {147, 180}, 80, cv::Scalar(90, 120, 200), cv::FILLED);
  ASSERT_TRUE(cv::imwrite(path_, photo));
  ReencodeJpeg(path_.c_str(), 40.0f);
  AppendVetMark(path_.c_str());

  Bytes saved = ReadFileBytes(path_);
  ASSERT_GE(saved.size(), kVetMarkSize);
  saved.resize(saved.size() - kVetMarkSize);
  ExpectSavedForm(saved, 295, 413, false, 96, 96);

  cv::Mat slot;
  EXPECT_EQ(CheckPhotoFile("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml",
                           (dir_ / "photo.ini").c_str(), path_.c_str(), slot),
            kVetAlreadyVetted);
  EXPECT_EQ(slot.cols, 295);
  EXPECT_EQ(slot.rows, 413);
}

// A mark that the disk has room for only in part is taken off again, so that no file ends with
// a piece of it.
TEST_F(ReencodeTest, MarkCutShortIsTakenOff) {
  const Bytes source = MakeJpeg({});
  WriteFileBytes(path_, source);
  {
    FileSizeLimit full(source.size() + 4);
    EXPECT_FALSE(TryAppendVetMark(path_.c_str()));
  }
  EXPECT_EQ(ReadFileBytes(path_), source);
  EXPECT_TRUE(TryAppendVetMark(path_.c_str()));
  EXPECT_EQ(ProbePhotoFile(path_.c_str()), kProbeMarked);
}

}  // namespace
