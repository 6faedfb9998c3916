/*
 * Builds a small resource module for the platform tests on first use: dialog and string tables
 * kept in constant arrays, plus bitmap and icon files drawn in code and written under a
 * per-process temporary folder, one file per resource number. The bitmap writers emit Windows BMP
 * bytes directly through little-endian helpers, so the loaders meet files whose layout is known
 * byte for byte. RunModal and ProcessEvents drive a dialog's modal loop from inside a test by
 * queueing the test body on a zero-delay timer.
 */
#include "fixture.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include "platform/qtbridge.h"

namespace platform_test {
namespace {

constexpr DWORD kChildVisible = WS_CHILD | WS_VISIBLE;
// Picture buttons: visible, tab stops, and BS_BITMAP so they show an image set on them rather than
// their text.
constexpr DWORD kPictureButton = kChildVisible | WS_TABSTOP | BS_PUSHBUTTON | BS_BITMAP;

// Order matters: GetDlgItem and tab order follow it. The label, edit and frame lack WS_VISIBLE and
// start hidden; the screen static names kScreenBitmap as its picture.
const platform::DialogItemTemplate kMainItems[] = {
    {kOpen, "button", "打开", 0, 50, 10, 30, 15, kPictureButton, 0},
    {kSave, "button", "保存", 0, 50, 30, 30, 15, kPictureButton, 0},
    {kExit, "button", "退出", 0, 50, 50, 30, 15, kPictureButton, 0},
    {kScreen, "static", "", kScreenBitmap, 0, 0, 40, 30, kChildVisible | SS_BITMAP,
     WS_EX_TRANSPARENT},
    {kLabel, "static", "检查结果：", 0, 5, 60, 40, 10, WS_CHILD | WS_BORDER | SS_LEFTNOWORDWRAP, 0},
    {kEdit, "edit", "", 0, 5, 50, 15, 10, WS_CHILD | WS_BORDER | WS_TABSTOP | ES_READONLY, 0},
    {kFrame, "static", "", 0, 5, 5, 10, 10, WS_CHILD | SS_BLACKFRAME, 0},
};

// Both -1 controls share an id, so a lookup by -1 finds the icon static, which comes first.
const platform::DialogItemTemplate kAboutItems[] = {
    {-1, "static", "", kIcon, 5, 5, 20, 20, kChildVisible | SS_ICON, 0},
    {-1, "static", "测试 1.0 版", 0, 30, 5, 80, 8, kChildVisible | SS_LEFT | SS_NOPREFIX, 0},
    {IDOK, "button", "确定", 0, 120, 5, 40, 14, kChildVisible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};

// One button at 313, 105 in a 467 x 320 dialog.
const platform::DialogItemTemplate kSizeItems[] = {
    {kOpen, "button", "", 0, 313, 105, 132, 43, kPictureButton, 0},
};

// Only the about box lacks WS_VISIBLE and carries a caption, system menu and modal frame.
const platform::DialogTemplate kDialogs[] = {
    {kMainTemplate, true, WS_POPUP | WS_VISIBLE | DS_SETFONT, WS_EX_APPWINDOW, 0, 0, 80, 60, "",
     9, "宋体", 0, false, 1, kMainItems},
    {kAboutTemplate, false, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
     0, 0, 170, 30, "关于 测试", 9, "宋体", 0, false, 1, kAboutItems},
    {kSizeTemplate, true, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 467, 320, "", 9, "宋体", 0,
     false, 1, kSizeItems},
};

// A single string under kAboutString, in string block kAboutString / 16 + 1 as Windows numbers
// them.
const platform::StringResource kStrings[] = {{kAboutString, "关于 测试(&A)..."}};

// Each channel wraps modulo 256 so any size stays in range; with seed 1, pixel (0, 0) is qRgb(1,
// 3, 1), and different seeds keep the screen and button pictures distinct.
QImage Gradient(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 5 + seed * 3) % 256, (x + y + seed) % 256));
    }
  }
  return image;
}

// Appends the low 16 bits least significant byte first, as BMP headers store them; 0x1234 becomes
// 0x34, 0x12.
void Put16(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, unsigned value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

// The directory is created once, on the first call, and kept for the whole run, so every later
// call returns the same path.
std::string TempDir() {
  static QTemporaryDir* dir = new QTemporaryDir;
  return dir->path().toStdString();
}

QImage ScreenImage() { return Gradient(120, 90, 1); }
QImage ButtonImage() { return Gradient(40, 20, 99); }

// Transparent except a blue square over the middle half; size 32 fills 8..23 on both axes.
QImage IconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.fillRect(size / 4, size / 4, size / 2, size / 2, QColor(0, 0, 255));
  return image;
}

void WriteBmp24(const std::string& path, const QImage& image) {
  const unsigned width = static_cast<unsigned>(image.width());
  const unsigned height = static_cast<unsigned>(image.height());
  // Rows are padded to a multiple of four bytes: 701 pixels give 2103 bytes, so (2103 + 3) & ~3 =
  // 2104; the 120-pixel screen needs none.
  const unsigned stride = (width * 3 + 3) & ~3u;
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  // File size: the 14-byte file header plus the 40-byte info header make 54, followed by the pixel
  // rows.
  Put32(out, 54 + stride * height);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);  // positive: bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, stride * height);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  // Bottom-up order: the image's last row is written first.
  for (int y = image.height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      out.push_back(static_cast<unsigned char>(qBlue(pixel)));
      out.push_back(static_cast<unsigned char>(qGreen(pixel)));
      out.push_back(static_cast<unsigned char>(qRed(pixel)));
    }
    // Padding bytes between rows are zero.
    for (unsigned pad = width * 3; pad < stride; ++pad) out.push_back(0);
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

void WriteBmp16(const std::string& path, const std::vector<unsigned>& topRow, bool withMasks565) {
  const auto width = static_cast<unsigned>(topRow.size());
  const unsigned height = 2;
  const unsigned stride = (width * 2 + 3) & ~3u;
  // With masks, three 32-bit channel masks follow the info header, moving the pixels from 54 to
  // 66.
  const unsigned offset = withMasks565 ? 54 + 12 : 54;
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + stride * height);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, width);
  // A negative height marks a top-down file; -2 is stored as its two's-complement unsigned value.
  Put32(out, withMasks565 ? static_cast<unsigned>(-static_cast<int>(height)) : height);
  Put16(out, 1);
  Put16(out, 16);
  Put32(out, withMasks565 ? 3 : 0);  // BI_BITFIELDS or BI_RGB
  Put32(out, stride * height);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  if (withMasks565) {
    Put32(out, 0xF800);
    Put32(out, 0x07E0);
    Put32(out, 0x001F);
  }
  // The black row fills the second line; with masks the top row is written first, otherwise last,
  // so either way it ends up on top.
  const std::vector<unsigned> black(width, 0);
  // Bottom-up files begin with the bottom row.
  for (const std::vector<unsigned>* row : withMasks565 ? std::vector{&topRow, &black}
                                                        : std::vector{&black, &topRow}) {
    for (unsigned pixel : *row) Put16(out, pixel);
    for (unsigned pad = width * 2; pad < stride; ++pad) out.push_back(0);
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

std::vector<unsigned> Wide555Row() {
  std::vector<unsigned> row;
  // Red in bits 10..14, green 5..9, blue 0..4; x = 1 gives 1024 | 960 | 1 = 1985.
  for (unsigned x = 0; x < 32; ++x) row.push_back(x << 10 | (31 - x) << 5 | x);
  return row;
}

std::vector<unsigned> Wide565Row() {
  std::vector<unsigned> row;
  // Red in bits 11..15, green 5..10, blue 0..4; x = 3 gives 2048 | 96 | 30 = 2174.
  for (unsigned x = 0; x < 64; ++x) row.push_back((x / 2) << 11 | x << 5 | (31 - x / 2));
  return row;
}

const platform::ResourceModule& TestModule() {
  // A function-local static, so the files are written only on the first call and later calls reuse
  // them.
  static const std::string prefix = [] {
    const std::string root = TempDir() + "/module";
    QDir().mkpath(QString::fromStdString(root + "/bitmap"));
    QDir().mkpath(QString::fromStdString(root + "/icon"));
    WriteBmp24(root + "/bitmap/" + std::to_string(kScreenBitmap) + ".bmp", ScreenImage());
    WriteBmp24(root + "/bitmap/" + std::to_string(kButtonBitmap) + ".bmp", ButtonImage());
    WriteBmp16(root + "/bitmap/" + std::to_string(kWide555Bitmap) + ".bmp", Wide555Row(), false);
    WriteBmp16(root + "/bitmap/" + std::to_string(kWide565Bitmap) + ".bmp", Wide565Row(), true);
    // The icon goes through Qt's ico writer rather than a hand-built file.
    QImageWriter writer(QString::fromStdString(root + "/icon/" + std::to_string(kIcon) + ".ico"),
                        "ico");
    writer.write(IconImage(32));
    return root;
  }();
  // prefix.c_str() hands the module the folder the files went to; prefix is static as well, so
  // that pointer stays valid for the program's life.
  static const platform::ResourceModule module = {2052, kDialogs, kStrings, nullptr,
                                                  prefix.c_str()};
  return module;
}

int RunModal(CDialog& dialog, const std::function<void()>& body) {
  // A zero-delay timer only fires once an event loop runs, here the one inside DoModal, so the
  // body sees a live window. Events are flushed first so it is shown and laid out, and EndDialog
  // afterwards makes DoModal return.
  QTimer::singleShot(0, [&dialog, &body] {
    ProcessEvents();
    body();
    dialog.EndDialog(kEndedByTest);
  });
  return dialog.DoModal();
}

void ProcessEvents() {
  // Three passes let events posted while handling earlier ones, such as a paint after a layout,
  // run too; processEvents never waits for new events.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace platform_test
