// A small resource module of the tests' own, and helpers to run a dialog from a test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QtGui/QImage>

#include "platform/mfc.h"
#include "platform/resources.h"

namespace platform_test {

// Resource numbers of the test module.
inline constexpr int kMainTemplate = 200;   // borderless, three picture buttons, a screen
inline constexpr int kAboutTemplate = 201;  // captioned, icon static, text, default OK button
inline constexpr int kSizeTemplate = 202;   // 467 x 320 units with a button at 313, 105
inline constexpr int kMissingTemplate = 299;
inline constexpr int kScreenBitmap = 10;    // 120 x 90, 24-bit
inline constexpr int kButtonBitmap = 11;    // 40 x 20, 24-bit
inline constexpr int kWide555Bitmap = 12;   // 32 x 2, 16-bit 5-5-5, bottom-up
inline constexpr int kWide565Bitmap = 13;   // 64 x 2, 16-bit 5-6-5 bit fields, top-down
inline constexpr int kIcon = 5;             // 32 x 32 and 16 x 16
inline constexpr int kAboutString = 300;

// The controls of kMainTemplate, in template order.
inline constexpr int kOpen = 1;
inline constexpr int kSave = 3;
inline constexpr int kExit = 2;
inline constexpr int kScreen = 1006;
inline constexpr int kLabel = 1001;  // hidden
inline constexpr int kEdit = 1004;   // hidden, with WS_TABSTOP
inline constexpr int kFrame = -1;    // hidden black frame

const platform::ResourceModule& TestModule();
// The pictures of the module as the tests drew them.
QImage ScreenImage();
QImage ButtonImage();
QImage IconImage(int size);

// Writes a 24-bit bottom-up Windows bitmap the way OpenCV's writer does: BITMAPINFOHEADER,
// blue-green-red rows padded to four bytes, no compression.
void WriteBmp24(const std::string& path, const QImage& image);
// Writes a 16-bit Windows bitmap of `width` x 2 pixels with BITMAPINFOHEADER: the top row
// holds `topRow`, the bottom row is black. Without masks it is BI_RGB 5-5-5 and bottom-up;
// with masks it is BI_BITFIELDS and top-down.
void WriteBmp16(const std::string& path, const std::vector<unsigned>& topRow, bool withMasks565);
// The top rows of the module's 16-bit bitmaps: pixel x of the 5-5-5 one has red x, green
// 31 - x and blue x; pixel x of the 5-6-5 one has red x / 2, green x and blue 31 - x / 2.
std::vector<unsigned> Wide555Row();
std::vector<unsigned> Wide565Row();
std::string TempDir();

// Runs dialog.DoModal(); `body` runs inside the modal loop once the window is up, and the
// dialog is ended with kEndedByTest afterwards if the body did not end it. Returns DoModal's
// code.
inline constexpr int kEndedByTest = 77;
int RunModal(CDialog& dialog, const std::function<void()>& body);

// Lets queued events run (paints, deferred deletes) without waiting for time.
void ProcessEvents();

}  // namespace platform_test
