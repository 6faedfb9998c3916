#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <opencv2/imgcodecs.hpp>

#include "dib_reader.h"
#include "platform/win32.h"
#include "res/module.h"
#include "res/resource.h"

namespace {

QString ResourcePath(const char* kind, int id, const char* extension) {
  return QStringLiteral("%1/%2/%3.%4")
      .arg(QString::fromUtf8(BrackwellResourceModule().qtPrefix), QString::fromUtf8(kind))
      .arg(id)
      .arg(QString::fromUtf8(extension));
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A Windows bitmap file read straight from its bytes: the two headers, the palette and the
// pixel rows, without any image library in between.
class Dib {
 public:
  explicit Dib(QByteArray bytes) : bytes_(std::move(bytes)) {}

  bool HasSignature() const { return bytes_.size() >= 54 && bytes_.startsWith("BM"); }
  uint32_t FileSize() const { return U32(2); }
  uint32_t PixelOffset() const { return U32(10); }
  uint32_t InfoSize() const { return U32(14); }
  int32_t Width() const { return static_cast<int32_t>(U32(18)); }
  int32_t Height() const { return static_cast<int32_t>(U32(22)); }  // > 0: bottom-up
  uint32_t Planes() const { return U16(26); }
  uint32_t BitCount() const { return U16(28); }
  uint32_t Compression() const { return U32(30); }
  uint32_t ImageSize() const { return U32(34); }
  uint32_t ColoursUsed() const { return U32(46); }
  qsizetype Size() const { return bytes_.size(); }

  uint32_t Stride() const {
    return (static_cast<uint32_t>(Width()) * BitCount() + 31u) / 32u * 4u;
  }
  // The palette entry i as blue, green, red, reserved.
  std::array<uint8_t, 4> PaletteEntry(uint32_t i) const {
    const uint32_t at = 14 + InfoSize() + i * 4;
    return {U8(at), U8(at + 1), U8(at + 2), U8(at + 3)};
  }
  // The raw pixel value at (x, y), y counted from the top.
  uint32_t Pixel(int x, int y) const {
    const uint32_t row = static_cast<uint32_t>(Height() - 1 - y);
    const uint32_t at = PixelOffset() + row * Stride() + static_cast<uint32_t>(x) * BitCount() / 8;
    switch (BitCount()) {
      case 8: return U8(at);
      case 16: return U16(at);
      case 24: return U16(at) | static_cast<uint32_t>(U8(at + 2)) << 16;
      default: return 0;
    }
  }

 private:
  uint8_t U8(uint32_t at) const { return static_cast<uint8_t>(bytes_.at(static_cast<qsizetype>(at))); }
  uint32_t U16(uint32_t at) const { return U8(at) | static_cast<uint32_t>(U8(at + 1)) << 8; }
  uint32_t U32(uint32_t at) const { return U16(at) | U16(at + 2) << 16; }

  QByteArray bytes_;
};

Dib LoadBitmap(int id) { return Dib(ReadAll(ResourcePath("bitmap", id, "bmp"))); }

// A 24-bit pixel (0xRRGGBB as read little-endian from B, G, R) in 5-5-5 form, as the screens
// hold the button pictures painted into them.
uint32_t To555(uint32_t bgr) {
  const auto five = [](uint32_t c) { return (c * 31u + 127u) / 255u; };
  return five(bgr >> 16 & 0xFF) << 10 | five(bgr >> 8 & 0xFF) << 5 | five(bgr & 0xFF);
}

constexpr uint32_t kWhite555 = 0x7FFF;

struct BitmapCase {
  int id;
  int width, height;
  uint32_t bits;
  uint32_t paletteEntries;
};

constexpr std::array<BitmapCase, 11> kBitmaps{{
    {IDB_OPEN, 199, 66, 24, 0},
    {IDB_SAVE, 199, 66, 24, 0},
    {IDB_EXIT, 199, 66, 24, 0},
    {IDB_SAVE_GREY, 199, 66, 8, 256},
    {IDB_SUCCESS, 701, 480, 16, 0},
    {IDB_REJECT1, 701, 480, 16, 0},
    {IDB_REJECT2, 701, 480, 16, 0},
    {IDB_REJECT3, 701, 480, 16, 0},
    {IDB_REJECT4, 701, 480, 16, 0},
    {IDB_REJECT5, 701, 480, 16, 0},
    {IDB_START, 701, 480, 16, 0},
}};

constexpr std::array<int, 7> kScreens{IDB_SUCCESS, IDB_REJECT1, IDB_REJECT2, IDB_REJECT3,
                                      IDB_REJECT4, IDB_REJECT5, IDB_START};

TEST(Bitmaps, HeadersGiveSizeDepthAndUncompressedBottomUpRows) {
  for (const BitmapCase& c : kBitmaps) {
    SCOPED_TRACE(c.id);
    const Dib dib = LoadBitmap(c.id);
    ASSERT_TRUE(dib.HasSignature());
    EXPECT_EQ(dib.FileSize(), static_cast<uint32_t>(dib.Size()));
    EXPECT_EQ(dib.InfoSize(), 40u);  // BITMAPINFOHEADER
    EXPECT_EQ(dib.Width(), c.width);
    EXPECT_EQ(dib.Height(), c.height);  // positive: stored bottom-up
    EXPECT_EQ(dib.Planes(), 1u);
    EXPECT_EQ(dib.BitCount(), c.bits);
    EXPECT_EQ(dib.Compression(), 0u);  // BI_RGB
    EXPECT_EQ(dib.ColoursUsed(), c.paletteEntries);
    EXPECT_EQ(dib.PixelOffset(), 54u + 4u * c.paletteEntries);
    EXPECT_EQ(dib.ImageSize(), dib.Stride() * static_cast<uint32_t>(c.height));
    EXPECT_EQ(dib.PixelOffset() + dib.ImageSize(), static_cast<uint32_t>(dib.Size()));
  }
}

TEST(Bitmaps, GreySavePictureIsTheSavePictureInTheGreyPalette) {
  const Dib grey = LoadBitmap(IDB_SAVE_GREY);
  for (uint32_t i = 0; i < 256; ++i) {
    const auto entry = grey.PaletteEntry(i);
    ASSERT_EQ(entry, (std::array<uint8_t, 4>{static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                                             static_cast<uint8_t>(i), 0}))
        << "palette entry " << i;
  }
  const Dib colour = LoadBitmap(IDB_SAVE);
  int darkPixels = 0;
  for (int y = 0; y < 66; ++y) {
    for (int x = 0; x < 199; ++x) {
      const uint32_t bgr = colour.Pixel(x, y);
      const int expected = qGray(static_cast<int>(bgr >> 16 & 0xFF), static_cast<int>(bgr >> 8 & 0xFF),
                                 static_cast<int>(bgr & 0xFF));
      ASSERT_EQ(grey.Pixel(x, y), static_cast<uint32_t>(expected)) << x << "," << y;
      if (expected < 128) ++darkPixels;
    }
  }
  EXPECT_GT(darkPixels, 1000);  // a picture, not a blank
}

// A few pixels of the button pictures with their values worked out by hand: the 24-bit colour,
// the 5-5-5 value the success screen holds where the picture is painted (each channel
// c * 31 / 255 to the nearest level), and for the save picture the grey picture's level
// ((11 r + 16 g + 5 b) / 32 rounded down, Qt's grey). They pin the conversions that the
// whole-picture comparisons above and below use.
TEST(Bitmaps, SamplePixelsKeepTheirHandWorkedValues) {
  struct Sample {
    int bitmap;
    int x, y;
    uint32_t rgb;
    int screenX, screenY;
    uint32_t on555;
    int grey;  // -1: no grey picture
  };
  constexpr std::array<Sample, 8> kSamples{{
      {IDB_OPEN, 17, 2, 0x1B6E21, 487, 160, 0x0DA4, -1},
      {IDB_OPEN, 19, 37, 0xFFD862, 489, 195, 0x7F4C, -1},
      {IDB_OPEN, 6, 57, 0xA1A1A1, 476, 215, 0x5294, -1},
      {IDB_EXIT, 17, 2, 0x15408A, 487, 359, 0x0D11, -1},
      {IDB_SAVE, 18, 14, 0x2E3E66, 488, 274, 0x190C, 62},
      {IDB_SAVE, 17, 2, 0x8E1612, 487, 262, 0x4462, 62},
      {IDB_SAVE, 5, 50, 0xC32F27, 475, 310, 0x60C5, 96},
      {IDB_SAVE, 7, 11, 0xF19890, 477, 271, 0x7652, 181},
  }};
  const Dib success = LoadBitmap(IDB_SUCCESS);
  const Dib grey = LoadBitmap(IDB_SAVE_GREY);
  for (const Sample& c : kSamples) {
    SCOPED_TRACE(testing::Message() << c.bitmap << " at " << c.x << "," << c.y);
    EXPECT_EQ(LoadBitmap(c.bitmap).Pixel(c.x, c.y), c.rgb);
    EXPECT_EQ(success.Pixel(c.screenX, c.screenY), c.on555);
    EXPECT_EQ(To555(c.rgb), c.on555);
    if (c.grey >= 0) {
      EXPECT_EQ(grey.Pixel(c.x, c.y), static_cast<uint32_t>(c.grey));
      EXPECT_EQ(qGray(static_cast<int>(c.rgb >> 16), static_cast<int>(c.rgb >> 8 & 0xFF),
                      static_cast<int>(c.rgb & 0xFF)),
                c.grey);
    }
  }
}

TEST(Bitmaps, QtReadsEveryBitmapAtItsSize) {
  for (const BitmapCase& c : kBitmaps) {
    const QImage image(ResourcePath("bitmap", c.id, "bmp"));
    EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.id;
  }
}

TEST(Bitmaps, OnlyTheBitmapsThatCodeLoadsAreEmbedded) {
  for (int id : {129, 131, 132, 133}) {
    EXPECT_FALSE(QFile::exists(ResourcePath("bitmap", id, "bmp"))) << id;
  }
}

// The middle panel of every screen: the inner line on columns 257 and 433 and rows 164 and 393,
// the caption box's lines on rows 397 and 423, and a white 175 x 228 preview rectangle at
// (258, 165) whose edges the painted photo will cover.
TEST(Screens, PreviewRectangleIsFramedByUnbrokenLines) {
  for (int id : kScreens) {
    SCOPED_TRACE(id);
    const Dib s = LoadBitmap(id);
    const uint32_t line = s.Pixel(257, 164);
    ASSERT_NE(line, kWhite555);
    for (int y = 164; y <= 423; ++y) {
      if (y > 393 && y < 397) continue;  // between the preview's frame and the caption box
      ASSERT_EQ(s.Pixel(257, y), line) << "left line, row " << y;
      ASSERT_EQ(s.Pixel(433, y), line) << "right line, row " << y;
    }
    for (int x = 257; x <= 433; ++x) {
      for (int y : {164, 393, 397, 423}) ASSERT_EQ(s.Pixel(x, y), line) << x << "," << y;
    }
    // Lines, not bands: the frame's fill lies on either side of them.
    for (int y : {200, 300}) {
      EXPECT_NE(s.Pixel(256, y), line);
      EXPECT_NE(s.Pixel(434, y), line);
    }
    EXPECT_NE(s.Pixel(300, 163), line);
    EXPECT_NE(s.Pixel(300, 394), line);
    // The preview rectangle's own edge rows and columns are white.
    for (int x = 258; x <= 432; ++x) {
      ASSERT_EQ(s.Pixel(x, 165), kWhite555) << x;
      ASSERT_EQ(s.Pixel(x, 392), kWhite555) << x;
    }
    for (int y = 165; y <= 392; ++y) {
      ASSERT_EQ(s.Pixel(258, y), kWhite555) << y;
      ASSERT_EQ(s.Pixel(432, y), kWhite555) << y;
    }
  }
}

// The content area, columns 4 to 696 and rows 63 to 445, is white to its very edges; the title
// band above it, the strips beside it and the band below it are not.
TEST(Screens, ContentAreaIsWhiteWithinTheBands) {
  const Dib s = LoadBitmap(IDB_START);
  const uint32_t strip = s.Pixel(0, 300);
  ASSERT_NE(strip, kWhite555);
  for (int y = 63; y <= 445; ++y) {
    ASSERT_EQ(s.Pixel(4, y), kWhite555) << y;
    ASSERT_EQ(s.Pixel(696, y), kWhite555) << y;
    ASSERT_EQ(s.Pixel(3, y), strip) << y;
    ASSERT_EQ(s.Pixel(697, y), strip) << y;
  }
  for (int x = 4; x <= 696; ++x) {
    ASSERT_EQ(s.Pixel(x, 63), kWhite555) << x;
    ASSERT_EQ(s.Pixel(x, 445), kWhite555) << x;
    ASSERT_NE(s.Pixel(x, 62), kWhite555) << x;
  }
  for (int y = 446; y < 480; ++y) {
    for (int x = 0; x < 701; ++x) ASSERT_EQ(s.Pixel(x, y), strip) << x << "," << y;
  }
}

TEST(Screens, SuccessTemplatePreviewIsAllWhite) {
  const Dib s = LoadBitmap(IDB_SUCCESS);
  for (int y = 165; y <= 392; ++y) {
    for (int x = 258; x <= 432; ++x) ASSERT_EQ(s.Pixel(x, y), kWhite555) << x << "," << y;
  }
}

TEST(Screens, RejectionAndStartScreensCarryTextInThePreview) {
  for (int id : kScreens) {
    if (id == IDB_SUCCESS) continue;
    const Dib s = LoadBitmap(id);
    int inked = 0;
    for (int y = 165; y <= 392; ++y) {
      for (int x = 258; x <= 432; ++x) inked += s.Pixel(x, y) != kWhite555;
    }
    EXPECT_GT(inked, 300) << id;
  }
}

// Whether (x, y) lies in a part that differs from screen to screen: the preview, its caption
// and the save picture.
bool InVaryingPart(int x, int y) {
  const auto in = [&](int left, int top, int right, int bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
  };
  return in(258, 165, 432, 392) || in(258, 398, 432, 422) || in(470, 260, 470 + 197, 260 + 64);
}

TEST(Screens, DifferOnlyInPreviewCaptionAndSavePicture) {
  const Dib start = LoadBitmap(IDB_START);
  for (int id : kScreens) {
    if (id == IDB_START) continue;
    const Dib s = LoadBitmap(id);
    int differing = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 701; ++x) {
        if (InVaryingPart(x, y)) continue;
        differing += s.Pixel(x, y) != start.Pixel(x, y);
      }
    }
    EXPECT_EQ(differing, 0) << id;
  }
}

// The button pictures painted exactly where the live buttons show them, at the buttons' top-left
// corners and cut to their 198 x 65 pixels: open and exit on every screen, the save picture in
// colour on the success template only.
TEST(Screens, ButtonPicturesArePaintedInPlace) {
  struct Placement {
    int bitmap;
    int left, top;
  };
  constexpr std::array<Placement, 3> kPlacements{{
      {IDB_OPEN, 470, 158}, {IDB_SAVE, 470, 260}, {IDB_EXIT, 470, 357}}};
  for (int id : kScreens) {
    const Dib s = LoadBitmap(id);
    for (const Placement& placement : kPlacements) {
      const Dib picture = LoadBitmap(placement.bitmap);
      int matching = 0;
      for (int y = 0; y < 65; ++y) {
        for (int x = 0; x < 198; ++x) {
          matching += s.Pixel(placement.left + x, placement.top + y) == To555(picture.Pixel(x, y));
        }
      }
      const bool colourSave = placement.bitmap != IDB_SAVE || id == IDB_SUCCESS;
      if (colourSave) {
        EXPECT_EQ(matching, 198 * 65) << "screen " << id << ", picture " << placement.bitmap;
      } else {
        EXPECT_LT(matching, 198 * 65 / 2) << "screen " << id << " shows the save picture in colour";
      }
    }
  }
}

TEST(Screens, SavePictureIsGreyExceptOnTheSuccessTemplate) {
  for (int id : kScreens) {
    const Dib s = LoadBitmap(id);
    bool coloured = false;
    for (int y = 260; y < 260 + 65; ++y) {
      for (int x = 470; x < 470 + 198; ++x) {
        const uint32_t p = s.Pixel(x, y);
        const uint32_t r = p >> 10 & 31, g = p >> 5 & 31, b = p & 31;
        coloured = coloured || r > g + 4 || r > b + 4;
      }
    }
    EXPECT_EQ(coloured, id == IDB_SUCCESS) << id;
  }
}

// The program folder starts with the success template in the colours GDI shows for it, so
// that OpenCV, which widens 5-bit channels by a shift alone, reads what the screen shows.
TEST(SuccessScreenFile, ProgramFolderCopyShowsTheSuccessTemplateAndOpenCvReadsIt) {
  const QImage shown =
      testsupport::ReadDibFileAsGdiShowsIt(ResourcePath("bitmap", IDB_SUCCESS, "bmp"));
  ASSERT_EQ(shown.size(), QSize(701, 480));
  const cv::Mat image = cv::imread(BRACKWELL_TEST_SUCCESS_SCREEN, cv::IMREAD_COLOR);
  ASSERT_FALSE(image.empty());
  ASSERT_EQ(image.cols, 701);
  ASSERT_EQ(image.rows, 480);
  ASSERT_EQ(image.channels(), 3);
  int differing = 0;
  for (int y = 0; y < image.rows; ++y) {
    for (int x = 0; x < image.cols; ++x) {
      const cv::Vec3b bgr = image.at<cv::Vec3b>(y, x);
      differing += qRgb(bgr[2], bgr[1], bgr[0]) != shown.pixel(x, y) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  // The frame around the preview rectangle: a dark line, and white inside it.
  const cv::Vec3b line = image.at<cv::Vec3b>(300, 257);
  EXPECT_LT(line[0] + line[1] + line[2], 3 * 160);
  EXPECT_EQ(image.at<cv::Vec3b>(300, 258), cv::Vec3b(255, 255, 255));

  const QImage qtImage(QString::fromUtf8(BRACKWELL_TEST_SUCCESS_SCREEN));
  EXPECT_EQ(qtImage.size(), QSize(701, 480));
}

TEST(Icon, GroupHoldsThreeThirtyTwoBitImagesLargestFirst) {
  const QByteArray bytes = ReadAll(ResourcePath("icon", IDR_MAINFRAME, "ico"));
  ASSERT_GE(bytes.size(), 6 + 3 * 16);
  const auto u16 = [&](qsizetype at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
  };
  EXPECT_EQ(u16(0), 0u);
  EXPECT_EQ(u16(2), 1u);  // icon, not cursor
  ASSERT_EQ(u16(4), 3u);
  constexpr std::array<int, 3> kSizes{64, 48, 32};
  for (qsizetype i = 0; i < 3; ++i) {
    const qsizetype entry = 6 + 16 * i;
    EXPECT_EQ(static_cast<uint8_t>(bytes[entry]), kSizes[static_cast<std::size_t>(i)]);
    EXPECT_EQ(static_cast<uint8_t>(bytes[entry + 1]), kSizes[static_cast<std::size_t>(i)]);
    EXPECT_EQ(u16(entry + 6), 32u) << "bits per pixel of image " << i;
  }

  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer, "ico");
  ASSERT_EQ(reader.imageCount(), 3);
  for (int size : kSizes) {
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(size, size));
    ASSERT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "corner of the " << size << " image";
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << "centre of the " << size << " image";
    reader.jumpToNextImage();
  }
}

const platform::DialogTemplate* FindDialog(int id) {
  for (const platform::DialogTemplate& dialog : BrackwellResourceModule().dialogs) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}

// Dialog units to pixels as the dialog manager maps them: MulDiv with rounding, on the base
// units of 9-point 宋体 at 96 dpi (6 x 12 pixels).
int UnitsToX(int units) { return (units * 6 + 2) / 4; }
int UnitsToY(int units) { return (units * 12 + 4) / 8; }

struct PixelRect {
  int left, top, right, bottom;
  bool operator==(const PixelRect&) const = default;
};

PixelRect ToPixels(int x, int y, int cx, int cy) {
  return {UnitsToX(x), UnitsToY(y), UnitsToX(x + cx), UnitsToY(y + cy)};
}

TEST(MainTemplate, ClientAreaIsTheScreenSizeAndButtonsLieOverTheirPictures) {
  const platform::DialogTemplate* dialog = FindDialog(IDD_BRACKWELL_DIALOG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->extended);
  EXPECT_EQ(ToPixels(dialog->x, dialog->y, dialog->cx, dialog->cy), (PixelRect{0, 0, 701, 480}));
  EXPECT_EQ(dialog->style, WS_POPUP | WS_VISIBLE | DS_SETFONT);
  EXPECT_EQ(dialog->exStyle, WS_EX_APPWINDOW);
  EXPECT_STREQ(dialog->faceName, "宋体");
  EXPECT_EQ(dialog->pointSize, 9);

  struct ButtonCase {
    int id;
    PixelRect pixels;
    QPoint picture;  // where the screens paint its picture
  };
  constexpr std::array<ButtonCase, 3> kButtons{{
      {1, {470, 158, 668, 222}, {470, 158}},
      {IDC_SAVE, {470, 260, 668, 324}, {470, 260}},
      {2, {470, 357, 668, 422}, {470, 357}},
  }};
  ASSERT_EQ(dialog->items.size(), 10u);
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    const platform::DialogItemTemplate& item = dialog->items[i];
    const ButtonCase& expected = kButtons[i];
    SCOPED_TRACE(expected.id);
    EXPECT_EQ(item.id, expected.id);  // template order is tab order: open, save, exit
    EXPECT_STREQ(item.className, "button");
    const PixelRect pixels = ToPixels(item.x, item.y, item.cx, item.cy);
    EXPECT_EQ(pixels, expected.pixels);
    // The painted picture starts at the button's corner.
    EXPECT_EQ(expected.picture, QPoint(pixels.left, pixels.top));
  }
}

TEST(MainTemplate, OnlyTheButtonsAndTheScreenAreVisible) {
  const platform::DialogTemplate* dialog = FindDialog(IDD_BRACKWELL_DIALOG);
  ASSERT_NE(dialog, nullptr);
  std::vector<int> visible;
  for (const platform::DialogItemTemplate& item : dialog->items) {
    if (item.style & WS_VISIBLE) visible.push_back(item.id);
  }
  EXPECT_EQ(visible, (std::vector<int>{1, IDC_SAVE, 2, IDC_SCREEN}));
  const platform::DialogItemTemplate& screen = dialog->items[3];
  EXPECT_EQ(screen.imageId, IDB_START);
  EXPECT_EQ(screen.style & SS_TYPEMASK, SS_BITMAP);
}

TEST(AboutTemplate, ShowsTheIconAndTheRightsNoticeOfTheVersionBlock) {
  const platform::DialogTemplate* dialog = FindDialog(IDD_ABOUTBOX);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->extended);
  EXPECT_STREQ(dialog->caption, "关于 Brackwell");
  ASSERT_EQ(dialog->items.size(), 4u);
  EXPECT_EQ(dialog->items[0].imageId, IDR_MAINFRAME);
  EXPECT_STREQ(dialog->items[1].text, "Brackwell 1.0 版");
  EXPECT_EQ(dialog->items[3].id, 1);
  const platform::VersionBlock* version = BrackwellResourceModule().version;
  ASSERT_NE(version, nullptr);
  std::string copyright;
  for (const platform::VersionString& s : version->strings) {
    if (std::strcmp(s.key, "LegalCopyright") == 0) copyright = s.value;
  }
  EXPECT_FALSE(copyright.empty());
  EXPECT_EQ(copyright, dialog->items[2].text);
}

TEST(StringTable, AboutItemText) {
  const platform::ResourceModule& module = BrackwellResourceModule();
  ASSERT_EQ(module.strings.size(), 1u);
  EXPECT_EQ(module.strings[0].id, IDS_ABOUTBOX);
  EXPECT_STREQ(module.strings[0].text, "关于 Brackwell(&A)...");
  EXPECT_EQ(module.language, 2052);
}

TEST(VersionBlock, FixedPartStringTableAndTranslation) {
  const platform::VersionBlock* v = BrackwellResourceModule().version;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->id, 1);
  EXPECT_EQ(v->language, 0x0804);
  EXPECT_EQ(std::vector<uint16_t>(std::begin(v->fileVersion), std::end(v->fileVersion)),
            (std::vector<uint16_t>{1, 0, 0, 1}));
  EXPECT_EQ(std::vector<uint16_t>(std::begin(v->productVersion), std::end(v->productVersion)),
            (std::vector<uint16_t>{1, 0, 0, 1}));
  EXPECT_EQ(v->flagMask, 0x3Fu);
  EXPECT_EQ(v->flags, 0u);
  EXPECT_EQ(v->os, 0x4u);        // VOS__WINDOWS32
  EXPECT_EQ(v->fileType, 0x1u);  // VFT_APP
  EXPECT_EQ(v->fileSubtype, 0u);
  EXPECT_EQ(v->fileDateMS, 0u);
  EXPECT_EQ(v->fileDateLS, 0u);
  EXPECT_STREQ(v->stringTable, "080404B0");
  EXPECT_EQ(v->translationLanguage, 0x0804);
  EXPECT_EQ(v->translationCodePage, 1200);

  const std::vector<std::pair<std::string, std::string>> expected{
      {"CompanyName", ""},
      {"FileDescription", "Brackwell Microsoft 基础类应用程序"},
      {"FileVersion", "1, 0, 0, 1"},
      {"InternalName", "Brackwell"},
      {"LegalCopyright", "Copyright (C) 2026"},
      {"LegalTrademarks", ""},
      {"OriginalFilename", "brackwell"},
      {"ProductName", "Brackwell 应用程序"},
      {"ProductVersion", "1, 0, 0, 1"},
  };
  std::vector<std::pair<std::string, std::string>> actual;
  for (const platform::VersionString& s : v->strings) actual.emplace_back(s.key, s.value);
  EXPECT_EQ(actual, expected);
}

}  // namespace
