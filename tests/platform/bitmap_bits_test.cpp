// Bitmaps made from pixels in memory and read back: the four-byte format, the sizes and formats
// that are refused, and what a buffer of the wrong size gets.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bitmap_bits.h"
#include "platform/qtbridge.h"

namespace {

using Bits = std::vector<std::uint8_t>;

// Pixel (x, y) of a w x h picture: blue x, green y, red x + y, and a fourth byte that is unused.
Bits Ramp(int w, int h, std::uint8_t unused) {
  Bits bits;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bits.insert(bits.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                               static_cast<std::uint8_t>(x + y), unused});
    }
  }
  return bits;
}

TEST(CreateBitmap, TakesBlueGreenRedRowsFromTheTopAndCopiesThem) {
  Bits bits = Ramp(3, 2, 0x7F);
  HBITMAP hbm = CreateBitmap(3, 2, 1, 32, bits.data());
  ASSERT_NE(hbm, nullptr);
  bits.assign(bits.size(), 0);  // the bitmap keeps its own copy

  const QImage image = platform::ImageFromBitmap(hbm);
  ASSERT_EQ(image.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(image.pixel(x, y), qRgb(x + y, y, x)) << x << "," << y;
    }
  }

  BITMAP bm{};
  EXPECT_EQ(GetObject(hbm, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmWidthBytes, 12);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_EQ(bm.bmBitsPixel, 32);

  // Read back, the unused byte is 0.
  Bits back(bits.size(), 0xEE);
  EXPECT_EQ(GetBitmapBits(hbm, static_cast<LONG>(back.size()), back.data()), 24);
  EXPECT_EQ(back, Ramp(3, 2, 0));
  EXPECT_TRUE(DeleteObject(hbm));
}

TEST(CreateBitmap, RefusesOtherFormatsSizesAndMissingBits) {
  const Bits bits = Ramp(2, 2, 0);
  struct Case {
    int w, h;
    UINT planes, bitCount;
    const void* data;
  };
  const Case cases[] = {
      {0, 2, 1, 32, bits.data()}, {2, 0, 1, 32, bits.data()}, {-1, 2, 1, 32, bits.data()},
      {2, 2, 2, 32, bits.data()}, {2, 2, 1, 24, bits.data()}, {2, 2, 1, 32, nullptr},
  };
  const int live = platform::LiveGdiObjectCount();
  for (const Case& c : cases) {
    EXPECT_EQ(CreateBitmap(c.w, c.h, c.planes, c.bitCount, c.data), nullptr)
        << c.w << "x" << c.h << " planes " << c.planes << " bits " << c.bitCount;
  }
  EXPECT_EQ(platform::LiveGdiObjectCount(), live);
}

TEST(GetBitmapBits, CopiesAtMostTheBufferAndNothingForADeletedBitmap) {
  const Bits bits = Ramp(2, 2, 0);
  HBITMAP hbm = CreateBitmap(2, 2, 1, 32, bits.data());
  ASSERT_NE(hbm, nullptr);
  Bits part(6, 0xEE);
  EXPECT_EQ(GetBitmapBits(hbm, 6, part.data()), 6);
  EXPECT_EQ(part, Bits(bits.begin(), bits.begin() + 6));
  Bits large(40, 0xEE);
  EXPECT_EQ(GetBitmapBits(hbm, 40, large.data()), 16);
  EXPECT_EQ(large[16], 0xEE);
  EXPECT_EQ(GetBitmapBits(hbm, 16, nullptr), 0);

  BITMAP bm{};
  EXPECT_EQ(GetObject(hbm, sizeof bm - 1, &bm), 0);
  ASSERT_TRUE(DeleteObject(hbm));
  EXPECT_EQ(GetBitmapBits(hbm, 16, large.data()), 0);
  EXPECT_EQ(GetObject(hbm, sizeof bm, &bm), 0);
  EXPECT_EQ(GetObject(nullptr, sizeof bm, &bm), 0);
}

}  // namespace
