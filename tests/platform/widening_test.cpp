// 16-bit bitmaps read as GDI reads them: each 5- or 6-bit channel widened to eight bits with
// its high bits repeated below, on every way a bitmap reaches the screen or the caller.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QtGui/QImage>

#include "fixture.h"
#include "platform/bitmap_bits.h"
#include "platform/qtbridge.h"

namespace {

using namespace platform_test;

// The eight-bit value of every 5-bit value, as GDI shows it.
constexpr std::array<int, 32> kWide5{0,   8,   16,  24,  33,  41,  49,  57,  66,  74,  82,
                                     90,  99,  107, 115, 123, 132, 140, 148, 156, 165, 173,
                                     181, 189, 198, 206, 214, 222, 231, 239, 247, 255};

// Repeating the high bits is the same as scaling by 33/4 (5 bits) or 65/16 (6 bits) and
// dropping the fraction.
int Wide6(int v) { return 65 * v / 16; }

TEST(Widening, TheTableIsGdisOwn) {
  EXPECT_EQ(kWide5[0], 0);
  EXPECT_EQ(kWide5[1], 8);
  EXPECT_EQ(kWide5[16], 132);
  EXPECT_EQ(kWide5[31], 255);
  for (int v = 0; v < 32; ++v) EXPECT_EQ(kWide5[static_cast<std::size_t>(v)], 33 * v / 4) << v;
  EXPECT_EQ(Wide6(0), 0);
  EXPECT_EQ(Wide6(1), 4);
  EXPECT_EQ(Wide6(32), 130);
  EXPECT_EQ(Wide6(63), 255);
}

// What the top row of the module's 16-bit bitmaps must read as, pixel by pixel.
std::vector<QRgb> Expected555() {
  std::vector<QRgb> row;
  for (std::size_t x = 0; x < 32; ++x) row.push_back(qRgb(kWide5[x], kWide5[31 - x], kWide5[x]));
  return row;
}

std::vector<QRgb> Expected565() {
  std::vector<QRgb> row;
  for (std::size_t x = 0; x < 64; ++x) {
    row.push_back(qRgb(kWide5[x / 2], Wide6(static_cast<int>(x)), kWide5[31 - x / 2]));
  }
  return row;
}

std::string FilePath(int id) {
  return TempDir() + "/module/bitmap/" + std::to_string(id) + ".bmp";
}

HBITMAP ModuleBitmap(int id) { return LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(id)); }

HBITMAP FileBitmap(int id) {
  return static_cast<HBITMAP>(
      LoadImage(nullptr, FilePath(id).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

QImage ThroughGetBitmapBits(HBITMAP bitmap, QSize size) {
  std::vector<unsigned char> bits(static_cast<std::size_t>(size.width() * size.height() * 4));
  if (GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data()) !=
      static_cast<LONG>(bits.size())) {
    return {};
  }
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const unsigned char* p = &bits[static_cast<std::size_t>((y * size.width() + x) * 4)];
      image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
  }
  return image;
}

// What a bitmap static shows of the bitmap at its top-left corner.
QImage OnTheScreenStatic(HBITMAP bitmap, QSize size) {
  CDialog dialog(kMainTemplate);
  QImage shown;
  RunModal(dialog, [&] {
    HWND screen = GetDlgItem(dialog.m_hWnd, kScreen);
    DeleteObject(reinterpret_cast<HGDIOBJ>(
        SendMessage(screen, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap))));
    shown = platform::RenderWindow(dialog.m_hWnd).copy(QRect(QPoint(0, 0), size));
  });
  return shown;
}

// One way for a bitmap's pixels to reach the screen or the caller: how it is loaded and how
// its pixels are read back.
struct Route {
  const char* name;
  HBITMAP (*load)(int id);
  QImage (*read)(HBITMAP bitmap, QSize size);
};

const Route kRoutes[] = {
    {"LoadBitmap", ModuleBitmap, [](HBITMAP b, QSize) { return platform::ImageFromBitmap(b); }},
    {"LoadImage from a file", FileBitmap,
     [](HBITMAP b, QSize) { return platform::ImageFromBitmap(b); }},
    {"STM_SETIMAGE", ModuleBitmap, OnTheScreenStatic},
    {"GetBitmapBits", ModuleBitmap, ThroughGetBitmapBits},
};

TEST(Widening, SixteenBitBitmapsReadAsGdiReadsThemOnEveryRoute) {
  struct Format {
    const char* name;
    int id;
    std::vector<QRgb> topRow;
  };
  const Format formats[] = {{"5-5-5, bottom-up", kWide555Bitmap, Expected555()},
                            {"5-6-5 bit fields, top-down", kWide565Bitmap, Expected565()}};
  for (const Route& route : kRoutes) {
    for (const Format& format : formats) {
      SCOPED_TRACE(std::string(route.name) + ", " + format.name);
      const QSize size(static_cast<int>(format.topRow.size()), 2);
      HBITMAP bitmap = route.load(format.id);
      ASSERT_NE(bitmap, nullptr);
      const QImage image = route.read(bitmap, size).convertToFormat(QImage::Format_RGB32);
      DeleteObject(bitmap);
      ASSERT_EQ(image.size(), size);
      for (int x = 0; x < size.width(); ++x) {
        EXPECT_EQ(image.pixel(x, 0), format.topRow[static_cast<std::size_t>(x)]) << "pixel " << x;
        EXPECT_EQ(image.pixel(x, 1), qRgb(0, 0, 0)) << "bottom row, pixel " << x;
      }
    }
  }
}

TEST(Widening, SixteenBitFilesCutShortAreRefused) {
  std::vector<unsigned> row = Wide555Row();
  const std::string path = TempDir() + "/short16.bmp";
  WriteBmp16(path, row, false);
  // Drop the last two bytes of the pixel rows.
  std::string bytes;
  {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    std::fclose(file);
  }
  bytes.resize(bytes.size() - 2);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace
