// Windows bitmap files read for the tests by a route of their own, neither the layer's decoder
// nor Qt's: the uncompressed bottom-up 16-bit 5-5-5 and 24-bit files that the program's
// resources hold, decoded to what GDI shows on a 32-bit display.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtGui/QImage>

namespace testsupport {

// A null image for any other kind of file.
inline QImage ReadDibAsGdiShowsIt(const QByteArray& bytes) {
  if (bytes.size() < 54 || !bytes.startsWith("BM")) return {};
  auto u8 = [&bytes](qsizetype at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at]));
  };
  auto u16 = [&](qsizetype at) { return u8(at) | u8(at + 1) << 8; };
  auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
  const auto width = static_cast<int>(u32(18));
  const auto height = static_cast<int>(u32(22));
  const std::uint32_t bits = u16(28);
  if (width <= 0 || height <= 0 || u32(30) != 0 || (bits != 16 && bits != 24)) return {};
  const qsizetype stride = (static_cast<qsizetype>(width) * bits + 31) / 32 * 4;
  const qsizetype offset = u32(10);
  if (offset + stride * height > bytes.size()) return {};
  // GDI repeats a 5-bit value's high bits below it: 8 v + v / 4, which is 33 v / 4 rounded down.
  auto widen = [](std::uint32_t v) { return static_cast<int>(33 * v / 4); };
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    const qsizetype row = offset + stride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      if (bits == 16) {
        const std::uint32_t p = u16(row + 2 * x);
        image.setPixel(x, y, qRgb(widen(p >> 10 & 31), widen(p >> 5 & 31), widen(p & 31)));
      } else {
        const qsizetype at = row + 3 * x;
        image.setPixel(x, y, qRgb(static_cast<int>(u8(at + 2)), static_cast<int>(u8(at + 1)),
                                  static_cast<int>(u8(at))));
      }
    }
  }
  return image;
}

inline QImage ReadDibFileAsGdiShowsIt(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return ReadDibAsGdiShowsIt(file.readAll());
}

}  // namespace testsupport
