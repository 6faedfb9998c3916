// Encoders for the Windows picture files that the program's resources hold: uncompressed
// bottom-up device-independent bitmaps with a BITMAPINFOHEADER, and icon files whose images
// are 32-bit bitmaps with an AND mask.
#pragma once

#include <span>

#include <QtCore/QByteArray>
#include <QtGui/QImage>

namespace draw {

// 24 bits per pixel, blue-green-red.
QByteArray EncodeBitmap24(const QImage& image);
// 16 bits per pixel, 5 bits each for red, green and blue (BI_RGB); the top bit stays clear.
QByteArray EncodeBitmap16(const QImage& image);
// The picture as its 16-bit bitmap shows on the screen: each channel reduced to 5 bits as
// EncodeBitmap16 reduces it, then widened again as GDI widens, repeating the high bits.
QImage ShownAs555(const QImage& image);
// 8 bits per pixel with a palette of 256 greys, entry i being (i, i, i).
QByteArray EncodeBitmapGrey8(const QImage& image);
// An icon file with one 32-bit image (alpha included) per entry, in the order given.
QByteArray EncodeIcon(std::span<const QImage> images);

}  // namespace draw
