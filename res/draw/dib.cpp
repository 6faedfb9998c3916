#include "dib.h"

#include <cstdint>

namespace draw {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre = 3780;  // 96 dots per inch

// Appends little-endian integers to a byte array.
class ByteWriter {
 public:
  explicit ByteWriter(QByteArray& out) : out_(out) {}
  void U8(uint32_t v) { out_.append(static_cast<char>(v & 0xFFu)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }

 private:
  QByteArray& out_;
};

uint32_t RowStride(int width, int bitsPerPixel) {
  return ((static_cast<uint32_t>(width) * static_cast<uint32_t>(bitsPerPixel) + 31u) / 32u) * 4u;
}

// BITMAPINFOHEADER. A positive height means bottom-up rows; icon images give twice their height
// because the AND mask follows the colour rows.
void InfoHeader(ByteWriter& w, int width, int height, int bitsPerPixel, uint32_t imageSize,
                uint32_t coloursUsed) {
  w.U32(kInfoHeaderSize);
  w.I32(width);
  w.I32(height);
  w.U16(1);  // planes
  w.U16(static_cast<uint32_t>(bitsPerPixel));
  w.U32(0);  // BI_RGB: no compression
  w.U32(imageSize);
  w.I32(kPixelsPerMetre);
  w.I32(kPixelsPerMetre);
  w.U32(coloursUsed);
  w.U32(0);  // every colour is important
}

// Maps an 8-bit channel to 5 bits, rounding to the nearest level.
uint32_t To5(int channel) { return (static_cast<uint32_t>(channel) * 31u + 127u) / 255u; }

// A whole bitmap file: file header, info header, palette, then the rows from the bottom up,
// each written by `row` and padded to four bytes.
template <typename RowWriter>
QByteArray EncodeBitmap(const QImage& source, int bitsPerPixel, uint32_t paletteEntries,
                        RowWriter row) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const uint32_t stride = RowStride(image.width(), bitsPerPixel);
  const uint32_t imageSize = stride * static_cast<uint32_t>(image.height());
  const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + paletteEntries * 4u;

  QByteArray out;
  out.reserve(static_cast<qsizetype>(offset + imageSize));
  ByteWriter w(out);
  w.U8('B');
  w.U8('M');
  w.U32(offset + imageSize);
  w.U32(0);  // reserved
  w.U32(offset);
  InfoHeader(w, image.width(), image.height(), bitsPerPixel, imageSize, paletteEntries);
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    w.U8(i);
    w.U8(i);
    w.U8(i);
    w.U8(0);
  }
  for (int y = image.height() - 1; y >= 0; --y) {
    const qsizetype rowStart = out.size();
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) row(w, pixels[x]);
    while (static_cast<uint32_t>(out.size() - rowStart) < stride) w.U8(0);
  }
  return out;
}

}  // namespace

QByteArray EncodeBitmap24(const QImage& image) {
  return EncodeBitmap(image, 24, 0, [](ByteWriter& w, QRgb p) {
    w.U8(static_cast<uint32_t>(qBlue(p)));
    w.U8(static_cast<uint32_t>(qGreen(p)));
    w.U8(static_cast<uint32_t>(qRed(p)));
  });
}

QByteArray EncodeBitmap16(const QImage& image) {
  return EncodeBitmap(image, 16, 0, [](ByteWriter& w, QRgb p) {
    w.U16(To5(qRed(p)) << 10 | To5(qGreen(p)) << 5 | To5(qBlue(p)));
  });
}

QImage ShownAs555(const QImage& image) {
  QImage shown = image.convertToFormat(QImage::Format_RGB32);
  auto widen = [](int channel) {
    const uint32_t v = To5(channel);
    return static_cast<int>(v << 3 | v >> 2);
  };
  for (int y = 0; y < shown.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(shown.scanLine(y));
    for (int x = 0; x < shown.width(); ++x) {
      row[x] = qRgb(widen(qRed(row[x])), widen(qGreen(row[x])), widen(qBlue(row[x])));
    }
  }
  return shown;
}

QByteArray EncodeBitmapGrey8(const QImage& image) {
  return EncodeBitmap(image, 8, 256,
                      [](ByteWriter& w, QRgb p) { w.U8(static_cast<uint32_t>(qGray(p))); });
}

QByteArray EncodeIcon(std::span<const QImage> images) {
  constexpr uint32_t kDirectorySize = 6;
  constexpr uint32_t kEntrySize = 16;

  // Each entry: info header, colour rows (premultiplied alpha is not used in icons), AND mask.
  QList<QByteArray> bodies;
  for (const QImage& source : images) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const uint32_t colourSize = RowStride(image.width(), 32) * static_cast<uint32_t>(image.height());
    const uint32_t maskStride = RowStride(image.width(), 1);
    const uint32_t maskSize = maskStride * static_cast<uint32_t>(image.height());
    QByteArray body;
    ByteWriter w(body);
    InfoHeader(w, image.width(), image.height() * 2, 32, colourSize + maskSize, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
      const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) w.U32(pixels[x]);  // B, G, R, A in memory
    }
    // A set mask bit marks a transparent pixel for readers that ignore the alpha channel.
    for (int y = image.height() - 1; y >= 0; --y) {
      const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      QByteArray maskRow(static_cast<qsizetype>(maskStride), '\0');
      for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(pixels[x]) == 0) maskRow[x / 8] = static_cast<char>(maskRow[x / 8] | (0x80 >> (x % 8)));
      }
      body.append(maskRow);
    }
    bodies.append(body);
  }

  QByteArray out;
  ByteWriter w(out);
  w.U16(0);  // reserved
  w.U16(1);  // type: icon
  w.U16(static_cast<uint32_t>(images.size()));
  uint32_t offset = kDirectorySize + kEntrySize * static_cast<uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const QImage& image = images[i];
    w.U8(static_cast<uint32_t>(image.width() & 0xFF));  // 0 would mean 256
    w.U8(static_cast<uint32_t>(image.height() & 0xFF));
    w.U8(0);  // no palette
    w.U8(0);  // reserved
    w.U16(1);   // planes
    w.U16(32);  // bits per pixel
    const auto size = static_cast<uint32_t>(bodies[static_cast<qsizetype>(i)].size());
    w.U32(size);
    w.U32(offset);
    offset += size;
  }
  for (const QByteArray& body : bodies) out.append(body);
  return out;
}

}  // namespace draw
