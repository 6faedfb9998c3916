// The file gate: the probe codes, the slot after each path through the gate, and the mark.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "engine.h"
#include "vetting_files.h"

namespace {

using vetting_test::ScratchFolder;

using Bytes = std::vector<unsigned char>;

// Takes `head` by value and appends `tail` to that copy, so calls can nest, as in Join(Join(kSoi,
// Filler(40000)), kMark), without touching any shared constant.
Bytes Join(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Space bytes (0x20) pad a file to an exact size; none of them is 0xFF, so the padding never reads
// as a JPEG marker.
Bytes Filler(std::size_t count) { return Bytes(count, 0x20); }

const Bytes kSoi = {0xFF, 0xD8};
// A copy of the engine's mark, so cases can append it to any byte string.
const Bytes kMark(kVetMark, kVetMark + kVetMarkSize);

using GateTest = ScratchFolder;

// Only the shape of the mark is checked: four non-printable bytes first, then letters up to
// kVetMarkSize.
TEST(VetMark, IsFourBinaryBytesThenSixLetters) {
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(std::isprint(kVetMark[i])) << "byte " << i;
  }
  for (std::size_t i = 4; i < kVetMarkSize; ++i) {
    EXPECT_TRUE(std::isalpha(kVetMark[i])) << "byte " << i;
  }
}

// The floor lies between 30719 and 30720 bytes in total: SOI plus 30717 filler is too small, SOI
// plus 30718 is ordinary. A trailing mark makes even a five-byte file marked, but only at the very
// end; one byte after it puts the file back under the size test. Without FF D8 first, a file is
// not a JPEG even if it ends in the mark.
TEST_F(GateTest, ProbeCodes) {
  struct Case {
    const char* name;
    Bytes bytes;
    int probe;
  };
  const Case cases[] = {
      {"empty", {}, kProbeNotJpeg},
      {"one byte", {0xFF}, kProbeNotJpeg},
      {"wrong marker", Join({0xFF, 0xD9}, Filler(40000)), kProbeNotJpeg},
      {"marked without marker", Join({'P', 'N', 'G'}, kMark), kProbeNotJpeg},
      {"marker alone", kSoi, kProbeTooSmall},
      {"five bytes", Join(kSoi, Filler(3)), kProbeTooSmall},
      {"one under the floor", Join(kSoi, Filler(30717)), kProbeTooSmall},
      {"at the floor", Join(kSoi, Filler(30718)), kProbeOrdinary},
      {"small and marked", Join(kSoi, kMark), kProbeMarked},
      {"large and marked", Join(Join(kSoi, Filler(40000)), kMark), kProbeMarked},
      {"byte after the mark", Join(Join(kSoi, kMark), {0x00}), kProbeTooSmall},
      {"large, byte after the mark", Join(Join(Join(kSoi, Filler(40000)), kMark), {0x00}),
       kProbeOrdinary},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same probe.jpg, so no file from an earlier case is left to be
    // probed.
    EXPECT_EQ(ProbePhotoFile(WriteBytes("probe.jpg", c.bytes).c_str()), c.probe) << c.name;
  }
  // A path that does not exist and a null path both probe as not JPEG, like an empty file.
  EXPECT_EQ(ProbePhotoFile(PathOf("missing.jpg").c_str()), kProbeNotJpeg);
  EXPECT_EQ(ProbePhotoFile(nullptr), kProbeNotJpeg);
}

// The slot after each path through the gate that ends before the pipeline or at its start.
TEST_F(GateTest, SlotAfterEachPath) {
  const cv::Mat small(80, 100, CV_8UC3, cv::Scalar(10, 20, 30));
  const std::string smallJpeg = WriteJpeg("small.jpg", small);
  const Bytes smallBytes = ReadBytes(smallJpeg);
  // The real JPEG must start under the floor so that filler after it can bring it to any size the
  // cases need, such as exactly 30719.
  ASSERT_LT(smallBytes.size(), static_cast<std::size_t>(kSizeFloor));

  struct Case {
    const char* name;
    Bytes bytes;
    int result;
    // kUntouched means the slot still shares the earlier buffer; kEmpty means it was released;
    // kOwnSize means it holds the decoded 100 x 80 photo.
    enum { kUntouched, kEmpty, kOwnSize } slot;
  };
  const Case cases[] = {
      {"empty file", {}, kVetUnreadable, Case::kUntouched},
      {"one byte", {0xFF}, kVetUnreadable, Case::kUntouched},
      {"five bytes", Join(kSoi, Filler(3)), kVetTooSmall, Case::kUntouched},
      {"30719 bytes", Join(smallBytes, Filler(30719 - smallBytes.size())), kVetTooSmall,
       Case::kUntouched},
      {"marked, decodes", Join(smallBytes, kMark), kVetAlreadyVetted, Case::kOwnSize},
      {"marked, does not decode", Join(Join(kSoi, Filler(100)), kMark), kVetUnreadable,
       Case::kEmpty},
      {"ordinary, does not decode", Join(kSoi, Filler(40000)), kVetUnreadable, Case::kEmpty},
      {"mark not at the end", Join(Join(smallBytes, kMark), {0x00}), kVetTooSmall,
       Case::kUntouched},
  };
  // Its 295 x 413 size differs from the small photo's, so a decoded slot cannot be mistaken for
  // the earlier one.
  const cv::Mat earlier(413, 295, CV_8UC3, cv::Scalar(1, 2, 3));
  for (const Case& c : cases) {
    // The slot shares earlier's pixels; if the gate assigned anything, its data pointer changes.
    cv::Mat slot = earlier;
    const std::string path = WriteBytes("gate.jpg", c.bytes);
    EXPECT_EQ(CheckPhotoFile(vetting_test::kCascade, nullptr, path.c_str(), slot), c.result)
        << c.name;
    switch (c.slot) {
      case Case::kUntouched:
        EXPECT_EQ(slot.data, earlier.data) << c.name;
        break;
      case Case::kEmpty:
        EXPECT_TRUE(slot.empty()) << c.name;
        break;
      case Case::kOwnSize:
        EXPECT_EQ(slot.size(), small.size()) << c.name;
        EXPECT_EQ(slot.type(), CV_8UC3) << c.name;
        break;
    }
  }
}

TEST_F(GateTest, FileAtTheFloorIsDecodedAndVetted) {
  const cv::Mat white(400, 300, CV_8UC3, vetting_test::kWhite);
  const Bytes jpeg = ReadBytes(WriteJpeg("white.jpg", white));
  ASSERT_LT(jpeg.size(), static_cast<std::size_t>(kSizeFloor));
  // The filler goes after EOI and brings the file to exactly 30720 bytes; that it reaches face
  // detection (no face in a white photo) shows the floor admits it.
  const std::string path = WriteBytes("floor.jpg", Join(jpeg, Filler(30720 - jpeg.size())));
  cv::Mat slot;
  EXPECT_EQ(CheckPhotoFile(vetting_test::kCascade, nullptr, path.c_str(), slot), kVetNoFace);
}

// A header claiming 40000 x 40000 pixels makes the decoder refuse the file by throwing; the gate
// turns that into 1 with an empty slot, for an ordinary file and for a marked one alike.
TEST_F(GateTest, OversizedHeaderIsUnreadable) {
  Bytes jpeg = ReadBytes(WriteJpeg("photo.jpg", cv::Mat(64, 64, CV_8UC3, vetting_test::kWhite)));
  std::size_t sof = 0;
  // Searches for the SOF0 marker; the sof + 9 bound keeps both size fields inside the buffer.
  while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) {
    ++sof;
  }
  ASSERT_LT(sof + 9, jpeg.size()) << "no baseline frame header";
  // In SOF0 the marker and length take four bytes and the precision one, so the height sits at +5
  // and the width at +7.
  for (const std::size_t field : {sof + 5, sof + 7}) {  // height, then width, big-endian
    // 40000 >> 8 is 156 and 40000 & 0xFF is 64, and 156 * 256 + 64 = 40000.
    jpeg[field] = 40000 >> 8;
    jpeg[field + 1] = 40000 & 0xFF;
  }
  // Filler of kSizeFloor bytes puts the file above the floor whatever the JPEG's own size, so it
  // takes the ordinary path.
  const Bytes ordinary = Join(jpeg, Filler(kSizeFloor));
  for (const Bytes& bytes : {ordinary, Join(jpeg, kMark)}) {
    // The slot starts with pixels, so an empty slot afterwards proves the gate cleared it.
    cv::Mat slot(10, 10, CV_8UC3);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CheckPhotoFile(vetting_test::kCascade, nullptr,
                             WriteBytes("huge.jpg", bytes).c_str(), slot),
              kVetUnreadable);
    // The decoder's refusal must not print anything on stderr.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(slot.empty());
  }
}

// The gate goes by content, not by the name: PNG and BMP bytes in a .jpg file are unreadable.
TEST_F(GateTest, OtherFormatsNamedJpgAreNotJpegs) {
  const cv::Mat photo = vetting_test::PlainPhoto(300, 400, vetting_test::kWhite);
  for (const char* format : {".png", ".bmp"}) {
    std::vector<unsigned char> encoded;
    ASSERT_TRUE(cv::imencode(format, photo, encoded));
    const std::string path = WriteBytes("photo.jpg", encoded);
    cv::Mat slot;
    EXPECT_EQ(CheckPhotoFile(vetting_test::kCascade, nullptr, path.c_str(), slot),
              kVetUnreadable)
        << format;
  }
}

TEST_F(GateTest, AppendVetMarkCreatesNothing) {
  const std::string path = PathOf("absent.jpg");
  AppendVetMark(path.c_str());
  AppendVetMark(nullptr);
  // Neither a missing path nor a null one leads to a file being created.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Each call appends another mark without looking for one already there; the file still probes as
// marked because it ends in a mark.
TEST_F(GateTest, AppendVetMarkTwiceLeavesTwoCopies) {
  const Bytes jpeg = ReadBytes(WriteJpeg("photo.jpg", cv::Mat(40, 40, CV_8UC3, cv::Scalar::all(90))));
  const std::string path = PathOf("photo.jpg");
  AppendVetMark(path.c_str());
  EXPECT_EQ(ReadBytes(path), Join(jpeg, kMark));
  AppendVetMark(path.c_str());
  EXPECT_EQ(ReadBytes(path), Join(Join(jpeg, kMark), kMark));
  EXPECT_EQ(ProbePhotoFile(path.c_str()), kProbeMarked);
}

TEST_F(GateTest, MarkedJpegDecodesToTheSamePixels) {
  const cv::Mat photo = vetting_test::PlainPhoto(120, 90, vetting_test::kBlue);
  const std::string path = WriteJpeg("photo.jpg", photo);
  const cv::Mat before = cv::imread(path, cv::IMREAD_COLOR);
  AppendVetMark(path.c_str());
  const cv::Mat after = cv::imread(path, cv::IMREAD_COLOR);
  ASSERT_EQ(after.size(), before.size());
  // An infinity norm of zero means that no pixel changed once the mark was added after the JPEG's
  // data.
  EXPECT_EQ(cv::norm(before, after, cv::NORM_INF), 0.0);
}

}  // namespace
