// Bitmaps made from pixels in memory and read back into memory, as GDI32's CreateBitmap,
// GetObject and GetBitmapBits give them on a display of 32 bits per pixel: a bitmap's own
// format is four bytes per pixel, blue, green, red and one unused byte, rows from the top,
// with no padding between rows.
#pragma once

#include "platform/win32.h"

struct BITMAP {
  LONG bmType;        // always 0
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // bytes in one row of the bitmap's own format
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;       // null: the pixels are reached through GetBitmapBits only
};

// A bitmap of nWidth x nHeight pixels from lpBits, which holds the rows in the format above.
// Only one plane of 32 bits per pixel is taken; any other format, a size under 1 x 1 or null
// bits give null. The bits are copied: the caller keeps its buffer.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);

// For a live bitmap and cbBuffer of at least sizeof(BITMAP), fills *lpvObject and returns
// sizeof(BITMAP); otherwise returns 0. Fonts are not described.
int GetObjectA(HGDIOBJ hObject, int cbBuffer, void* lpvObject);
inline int GetObject(HGDIOBJ hObject, int cbBuffer, void* lpvObject) {
  return GetObjectA(hObject, cbBuffer, lpvObject);
}

// Copies up to cbBuffer bytes of the bitmap's pixels, in the format above, into lpvBits and
// returns the number of bytes copied; 0 for a null or deleted bitmap or a null buffer.
LONG GetBitmapBits(HBITMAP hbmp, LONG cbBuffer, void* lpvBits);
