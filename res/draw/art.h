// The program's pictures, drawn with QPainter: the globe mark of the icon and title band, the
// button pictures, the sample ID photo and the full-window screens.
#pragma once

#include <span>

#include <QtCore/QRectF>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "texts.h"

namespace draw {

// The house colours.
namespace colour {
inline const QColor kBandLight{0x3D, 0x86, 0xD8};
inline const QColor kBandDark{0x12, 0x47, 0x94};
inline const QColor kStrip{0x1A, 0x52, 0xA0};
inline const QColor kText{0x12, 0x2E, 0x66};       // dark blue body text
inline const QColor kAccent{0xD2, 0x1B, 0x1B};     // red: labels, warnings, verdicts
inline const QColor kCaption{0x1A, 0x56, 0xB4};    // blue captions
inline const QColor kPanelFill{0xD2, 0xE5, 0xF8};  // light-blue frame
inline const QColor kPanelEdge{0x1E, 0x4A, 0x86};  // dark edges and inner lines
inline const QColor kShadow{0x9C, 0xA3, 0xAD};
inline const QColor kWhite{0xFF, 0xFF, 0xFF};
}  // namespace colour

enum class ButtonKind { kOpen, kSave, kExit };

constexpr int kButtonWidth = 199;
constexpr int kButtonHeight = 66;
constexpr int kScreenWidth = 701;
constexpr int kScreenHeight = 480;

// The Song face of the dialogs, at a size in pixels.
QFont SongFont(int pixelSize, bool bold = false);

// Draws `text` with its first glyph at `left` and its last ending at `left + width`, the gaps
// between the characters widened evenly; `top` is the top of the line.
void DrawSpreadText(QPainter& p, const QString& text, double left, double top, double width);

// Where a wrapped block of text goes: the top-left of its first line, the width at which it
// wraps, the distance from one line's top to the next, and the first line's indent.
struct TextBlock {
  QPoint origin;
  int width;
  int pitch;
  int firstIndent;
};
// What a block took: its lines, and the row below the last line's box.
struct TextExtent {
  int lines;
  int bottom;
};
// Wraps and draws the spans as one paragraph, red spans in `red`, the rest in `plain`.
TextExtent DrawWrapped(QPainter& p, const QFont& font, std::span<const texts::Span> spans,
                       const TextBlock& block, const QColor& plain, const QColor& red);

// A blue globe inside two circling arrows, filling `box`.
void DrawGlobeMark(QPainter& p, const QRectF& box);
// The application icon at `size` x `size` pixels, transparent around the mark.
QImage DrawIconImage(int size);

// A 199 x 66 button picture on the white of the screens.
QImage DrawButtonPicture(ButtonKind kind);
// The same picture in greys, as the disabled save button shows it.
QImage Greyed(const QImage& picture);

// Head and shoulders of a sample standard ID photo, filling `box` (white background).
void DrawSamplePhoto(QPainter& p, const QRect& box);

// Which screen to draw: the start screen, the success template, or a rejection (1 to 5).
struct ScreenKind {
  enum class Role { kStart, kSuccess, kRejection } role;
  int vetResult;  // 1 to 5 for rejections, else 0
};
struct ButtonPictures {
  QImage open, save, exit;
};
// Draws a 701 x 480 screen. Texts that do not fit where they must are added to `faults`.
QImage DrawScreen(ScreenKind kind, const ButtonPictures& buttons, QStringList& faults);

}  // namespace draw
