/*
 * Keeps each bitmap's pixels in an RGB32 QImage. CreateBitmap turns incoming blue, green, red,
 * unused bytes into it, and GetObjectA reports its size in the BITMAP layout. GetBitmapBits
 * converts it back to the same four-byte order, so a round trip returns the colours with the
 * fourth byte zero.
 */
#include "platform/bitmap_bits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QtGui/QImage>

#include "platform/internal.h"

namespace {

constexpr int kBytesPerPixel = 4;

}  // namespace

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (nWidth < 1 || nHeight < 1 || nPlanes != 1 || nBitCount != 32 || lpBits == nullptr) {
    return nullptr;
  }
  QImage image(nWidth, nHeight, QImage::Format_RGB32);
  if (image.isNull()) return nullptr;
  const auto* source = static_cast<const unsigned char*>(lpBits);
  // Rows have no padding, so row r starts at r * nWidth * 4; for a 3 x 2 bitmap the rows start at
  // bytes 0 and 12.
  const auto rowBytes = static_cast<std::size_t>(nWidth) * kBytesPerPixel;
  for (int row = 0; row < nHeight; ++row) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
    const unsigned char* pixel = source + static_cast<std::size_t>(row) * rowBytes;
    for (int col = 0; col < nWidth; ++col, pixel += kBytesPerPixel) {
      // The fourth byte is unused, so every pixel is opaque.
      line[col] = qRgb(pixel[2], pixel[1], pixel[0]);
    }
  }
  return platform::NewBitmap(std::move(image), 32);
}

int GetObjectA(HGDIOBJ hObject, int cbBuffer, void* lpvObject) {
  auto* bitmap = static_cast<HBITMAP>(hObject);
  if (!platform::IsLiveBitmap(bitmap) || lpvObject == nullptr ||
      cbBuffer < static_cast<int>(sizeof(BITMAP))) {
    return 0;
  }
  BITMAP description{};
  description.bmType = 0;
  description.bmWidth = bitmap->image.width();
  description.bmHeight = bitmap->image.height();
  // Four bytes a pixel with no padding, so a 3-pixel row is 12 bytes, the same stride
  // GetBitmapBits writes.
  description.bmWidthBytes = bitmap->image.width() * kBytesPerPixel;
  description.bmPlanes = 1;
  description.bmBitsPixel = 32;
  description.bmBits = nullptr;
  std::memcpy(lpvObject, &description, sizeof description);
  return static_cast<int>(sizeof description);
}

LONG GetBitmapBits(HBITMAP hbmp, LONG cbBuffer, void* lpvBits) {
  if (!platform::IsLiveBitmap(hbmp) || lpvBits == nullptr || cbBuffer <= 0) return 0;
  const QImage& image = hbmp->image;
  std::vector<unsigned char> bits;
  // Exactly width * height * 4 bytes, 24 for 3 x 2, so the inserts below never reallocate.
  bits.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) *
               kBytesPerPixel);
  for (int row = 0; row < image.height(); ++row) {
    for (int col = 0; col < image.width(); ++col) {
      const QRgb pixel = image.pixel(col, row);
      bits.insert(bits.end(), {static_cast<unsigned char>(qBlue(pixel)),
                               static_cast<unsigned char>(qGreen(pixel)),
                               static_cast<unsigned char>(qRed(pixel)), 0});
    }
  }
  // A short buffer gets only the leading bytes: cbBuffer 10 on a 3 x 2 bitmap copies two whole
  // pixels and half of the third, and returns 10.
  const std::size_t copied = std::min(static_cast<std::size_t>(cbBuffer), bits.size());
  std::memcpy(lpvBits, bits.data(), copied);
  return static_cast<LONG>(copied);
}
