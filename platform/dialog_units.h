// Dialog units to pixels as the dialog manager converts a template's positions and sizes, in a
// form that needs nothing of the layer at run time, so that the program's drawing tools place
// things where the windows will lie.
#pragma once

namespace platform {

// Dialog base units of the dialog font, fixed as Windows gives them for 9-point 宋体 at 96 dpi.
inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 12;

// number * numerator / denominator with halves rounded away from zero, as Win32's MulDiv;
// -1 for a zero denominator or a result beyond 32 bits.
constexpr int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long product = static_cast<long long>(number) * numerator;
  long long divisor = denominator;
  if (divisor < 0) {
    divisor = -divisor;
    product = -product;
  }
  const long long result = product >= 0 ? (product + divisor / 2) / divisor
                                        : (product - divisor / 2) / divisor;
  if (result > 0x7FFFFFFF || result < -0x7FFFFFFF - 1) return -1;
  return static_cast<int>(result);
}

// Each of a control's x, y, width and height converts on its own.
constexpr int DialogUnitsToPixelsX(int units) { return MulDiv(units, kBaseUnitX, 4); }
constexpr int DialogUnitsToPixelsY(int units) { return MulDiv(units, kBaseUnitY, 8); }

}  // namespace platform
