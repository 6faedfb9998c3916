#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>

#include "art.h"
#include "platform/dialog_units.h"
#include "res/main_buttons.h"

namespace draw {
namespace {

// Rows and columns below are pixels, ranges inclusive.
constexpr int kBandBottom = 62;                         // title band: rows 0 to 62
constexpr int kContentLeft = 4, kContentRight = 696;    // content area columns
constexpr int kContentTop = 63, kContentBottom = 445;   // content area rows

constexpr int kTextLeft = 34;
constexpr int kTextTop = 67;
constexpr int kBodyPixels = 13;
constexpr int kBodyPitch = 18;
// Wrapping keeps the same margin on the right of the content area as on the left.
constexpr int kTextWidth = kContentRight - (kTextLeft - kContentLeft) - kTextLeft + 1;

// Both panels: a 189 x 271 frame, its inner line 6 pixels in, a 175 x 228 white interior, and
// a caption box below the interior within the same frame.
constexpr int kPanelWidth = 189, kPanelHeight = 271;
constexpr int kInnerInset = 6;
constexpr int kInteriorWidth = 175, kInteriorHeight = 228;
// The caption box's lines lie this many rows below the top of the panel.
constexpr int kCaptionTopOffset = 239, kCaptionBottomOffset = 265;
constexpr int kShadowOffset = 3;
constexpr QPoint kSamplePanel(32, 157);
constexpr QPoint kResultPanel(251, 158);

constexpr int kRejectionLeft = 270, kRejectionTop = 192;
constexpr int kPlaceholderPixels = 18;

// The interior of a panel: its white area inside the inner line.
QRect Interior(QPoint panel) {
  return {panel.x() + kInnerInset + 1, panel.y() + kInnerInset + 1, kInteriorWidth, kInteriorHeight};
}

// The caption box's inside, between its lines.
QRect CaptionInside(QPoint panel) {
  const int top = panel.y() + kCaptionTopOffset + 1;
  return {panel.x() + kInnerInset + 1, top, kInteriorWidth,
          kCaptionBottomOffset - kCaptionTopOffset - 1};
}

void DrawTitleBand(QPainter& p) {
  QLinearGradient band(0, 0, 0, kBandBottom);
  band.setColorAt(0.0, colour::kBandLight);
  band.setColorAt(1.0, colour::kBandDark);
  p.fillRect(QRect(0, 0, kScreenWidth, kBandBottom + 1), band);
  // A faint light line under the top edge gives the band some depth.
  p.fillRect(QRect(0, 0, kScreenWidth, 1), colour::kBandLight.lighter(125));

  DrawGlobeMark(p, QRectF(12, 4, 55, 55));

  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(36);
  title.setBold(true);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  p.setFont(title);
  const QFontMetricsF metrics(title);
  const double baseline = (kBandBottom + 1 + metrics.capHeight()) / 2.0;
  const QString name = QStringLiteral("Brackwell");
  p.setPen(QColor(0x55, 0x5B, 0x66));
  p.drawText(QPointF(80 + 2, baseline + 2), name);
  p.setPen(colour::kWhite);
  p.drawText(QPointF(80, baseline), name);
}

// The white content area and the plain blue strips and band around it.
void DrawBackground(QPainter& p) {
  p.fillRect(QRect(0, kContentTop, kScreenWidth, kScreenHeight - kContentTop), colour::kStrip);
  p.fillRect(QRect(QPoint(kContentLeft, kContentTop), QPoint(kContentRight, kContentBottom)),
             colour::kWhite);
}

void DrawRequirements(QPainter& p, QStringList& faults) {
  const QFont font = SongFont(kBodyPixels);
  int top = kTextTop;
  for (const texts::Requirement& requirement : texts::kRequirements) {
    const TextBlock block{{kTextLeft, top}, kTextWidth, kBodyPitch, 0};
    const TextExtent extent =
        DrawWrapped(p, font, requirement.spans, block, colour::kText, colour::kAccent);
    if (extent.lines != requirement.lines) {
      faults << QStringLiteral("requirement paragraph at row %1 takes %2 lines, not %3")
                    .arg(top).arg(extent.lines).arg(requirement.lines);
    }
    top += extent.lines * kBodyPitch;
  }
}

// The frame shared by both panels; every line is drawn aliased so that it stays on its row or
// column exactly.
void DrawPanelFrame(QPainter& p, QPoint at) {
  const QRect outer(at.x(), at.y(), kPanelWidth, kPanelHeight);
  p.fillRect(outer.translated(kShadowOffset, kShadowOffset), colour::kShadow);
  p.fillRect(outer, colour::kPanelEdge);
  p.fillRect(outer.adjusted(1, 1, -1, -1), colour::kPanelFill);
  // A light inner bevel along the top and left.
  p.fillRect(QRect(outer.left() + 1, outer.top() + 1, kPanelWidth - 2, 1), colour::kWhite);
  p.fillRect(QRect(outer.left() + 1, outer.top() + 1, 1, kPanelHeight - 2), colour::kWhite);

  // The inner line around the interior, and the caption box under it.
  const QRect interior = Interior(at);
  p.fillRect(interior.adjusted(-1, -1, 1, 1), colour::kPanelEdge);
  p.fillRect(interior, colour::kWhite);
  const QRect caption = CaptionInside(at);
  p.fillRect(caption.adjusted(-1, -1, 1, 1), colour::kPanelEdge);
  p.fillRect(caption, colour::kWhite);
}

void DrawCaption(QPainter& p, QPoint panel, const char* text, const QColor& colour) {
  p.setFont(SongFont(14, true));
  p.setPen(colour);
  p.drawText(CaptionInside(panel), Qt::AlignCenter, QString::fromUtf8(text));
}

void DrawSamplePanel(QPainter& p) {
  DrawPanelFrame(p, kSamplePanel);
  p.setRenderHint(QPainter::Antialiasing);
  DrawSamplePhoto(p, Interior(kSamplePanel));
  p.setRenderHint(QPainter::Antialiasing, false);
  DrawCaption(p, kSamplePanel, texts::kSampleCaption, colour::kCaption);
}

void DrawPlaceholder(QPainter& p) {
  const QRect interior = Interior(kResultPanel);
  p.setFont(SongFont(kPlaceholderPixels));
  p.setPen(colour::kCaption);
  const QString top = QString::fromUtf8(texts::kPlaceholderTop);
  const QFontMetricsF metrics(p.font());
  const double width = metrics.horizontalAdvance(top);
  const double left = interior.left() + (interior.width() - width) / 2.0;
  const double pitch = kPlaceholderPixels + 12;
  const double firstTop = interior.top() + (interior.height() - pitch - kPlaceholderPixels) / 2.0;
  DrawSpreadText(p, top, std::round(left), std::round(firstTop), width);
  DrawSpreadText(p, QString::fromUtf8(texts::kPlaceholderBottom), std::round(left),
                 std::round(firstTop + pitch), width);
}

void DrawRejection(QPainter& p, int vetResult, QStringList& faults) {
  const QRect interior = Interior(kResultPanel);
  const QFont font = SongFont(kBodyPixels);
  // Twelve characters to a line, which keeps a margin of half a character on the right.
  const int width = 12 * kBodyPixels + 1;
  int top = kRejectionTop;
  for (const char* heading : texts::kRejectionHeading) {
    const texts::Span span{heading, true};
    top += DrawWrapped(p, font, {&span, 1}, {{kRejectionLeft, top}, width, kBodyPitch, 0},
                       colour::kAccent, colour::kAccent)
               .lines *
           kBodyPitch;
  }
  const texts::Span problem{texts::kProblems[static_cast<std::size_t>(vetResult - 1)], true};
  const TextExtent extent =
      DrawWrapped(p, font, {&problem, 1}, {{kRejectionLeft, top}, width, kBodyPitch, 2 * kBodyPixels},
                  colour::kAccent, colour::kAccent);
  if (extent.bottom > interior.bottom()) {
    faults << QStringLiteral("the problem of result %1 runs below the preview area").arg(vetResult);
  }
}

void DrawResultPanel(QPainter& p, ScreenKind kind, QStringList& faults) {
  DrawPanelFrame(p, kResultPanel);
  p.setRenderHint(QPainter::Antialiasing);
  switch (kind.role) {
    case ScreenKind::Role::kStart:
      DrawPlaceholder(p);
      DrawCaption(p, kResultPanel, texts::kStartCaption, colour::kCaption);
      break;
    case ScreenKind::Role::kSuccess:
      DrawCaption(p, kResultPanel, texts::kSuccessCaption, colour::kAccent);
      break;
    case ScreenKind::Role::kRejection:
      DrawRejection(p, kind.vetResult, faults);
      DrawCaption(p, kResultPanel, texts::kRejectionCaption, colour::kAccent);
      break;
  }
  p.setRenderHint(QPainter::Antialiasing, false);
}

// The button's rectangle in the window, as the dialog manager converts the template's units.
QRect LiveButton(const main_buttons::DialogRect& button) {
  using platform::DialogUnitsToPixelsX;
  using platform::DialogUnitsToPixelsY;
  return {DialogUnitsToPixelsX(button.x), DialogUnitsToPixelsY(button.y),
          DialogUnitsToPixelsX(button.cx), DialogUnitsToPixelsY(button.cy)};
}

// Paints the picture as the live button shows it: centred in the button's rectangle, with the
// integer halving of the button class, and cut to that rectangle, so that the live button
// covers the painted one exactly.
void DrawUnderButton(QPainter& p, const main_buttons::DialogRect& button, const QImage& picture) {
  const QRect live = LiveButton(button);
  const QPoint at = live.topLeft() + QPoint((live.width() - picture.width()) / 2,
                                            (live.height() - picture.height()) / 2);
  p.save();
  p.setClipRect(live);
  p.drawImage(at, picture);
  p.restore();
}

void DrawButtonColumn(QPainter& p, ScreenKind kind, const ButtonPictures& buttons) {
  DrawUnderButton(p, main_buttons::kOpen, buttons.open);
  if (kind.role == ScreenKind::Role::kSuccess) {
    DrawUnderButton(p, main_buttons::kSave, buttons.save);
  } else {
    // Lighter than the grey picture itself, so that it reads as unavailable.
    p.setOpacity(0.55);
    DrawUnderButton(p, main_buttons::kSave, Greyed(buttons.save));
    p.setOpacity(1.0);
  }
  DrawUnderButton(p, main_buttons::kExit, buttons.exit);
}

}  // namespace

QImage DrawScreen(ScreenKind kind, const ButtonPictures& buttons, QStringList& faults) {
  QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  DrawBackground(p);
  p.setRenderHint(QPainter::Antialiasing);
  DrawTitleBand(p);
  p.setRenderHint(QPainter::Antialiasing, false);
  DrawRequirements(p, faults);
  DrawSamplePanel(p);
  DrawResultPanel(p, kind, faults);
  DrawButtonColumn(p, kind, buttons);
  return image;
}

}  // namespace draw
