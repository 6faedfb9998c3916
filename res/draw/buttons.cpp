/*
 * Draws the three 199 x 66 button pictures and a grey version of any picture. DrawButtonPicture
 * finds the look for the kind in kButtons and paints on a white image in a fixed order: the
 * shadowed, gradient-filled and glossed body, then the kind's symbol in kSymbolBox, then the label
 * centred in kLabelBox. Later drawing covers earlier drawing, so the symbol and label sit on top
 * of the gloss. The helpers share one painter and each sets its own pen and brush before drawing.
 */
#include <array>
#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainterPath>

#include "art.h"

namespace draw {
namespace {

// Colours for one kind: the face gradient runs from `top` to `bottom`, and `edge` is the outline
// pen.
struct ButtonLook {
  ButtonKind kind;
  const char* label;
  QColor top, bottom, edge;
  // Only the four-character exit label sets this, so it takes the same 114-pixel width as the two
  // six-character labels.
  bool spacedOut;  // the label is spread to the width of a six-character label
};

const std::array<ButtonLook, 3> kButtons{{
    {ButtonKind::kOpen, "打开照片文件", {0x66, 0xCC, 0x5E}, {0x25, 0x8E, 0x2B}, {0x1B, 0x6E, 0x21}, false},
    {ButtonKind::kSave, "保存照片文件", {0xF2, 0x6D, 0x5E}, {0xB9, 0x22, 0x1C}, {0x8E, 0x16, 0x12}, false},
    {ButtonKind::kExit, "退出操作", {0x5B, 0x9C, 0xEA}, {0x1D, 0x58, 0xB8}, {0x15, 0x40, 0x8A}, true},
}};

// The face spans x 3.5 to 194.5 and y 2.5 to 60.5. The widest shadow ring reaches x 2 to 196 and y
// 65.5, which stays inside the 199 x 66 image.
const QRectF kBody(3.5, 2.5, 191, 58);  // the button face; the soft shadow lies below it
const QRectF kSymbolBox(12, 8, 46, 46);
// Centred at (125, 31.5); DrawLabel centres the text on this point.
const QRectF kLabelBox(60, 2.5, 130, 58);
constexpr int kLabelPixels = 19;
constexpr int kSixCharacterWidth = 6 * kLabelPixels;

void DrawBody(QPainter& p, const ButtonLook& look) {
  const double radius = 14;
  // A soft shadow: a few widening, fading outlines under the face.
  for (int i = 3; i >= 1; --i) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 18 * (4 - i)));
    p.drawRoundedRect(kBody.translated(0, 2).adjusted(-i * 0.5, 0, i * 0.5, i), radius, radius);
  }
  QLinearGradient face(kBody.topLeft(), kBody.bottomLeft());
  face.setColorAt(0.0, look.top);
  face.setColorAt(1.0, look.bottom);
  p.setPen(QPen(look.edge, 1.2));
  p.setBrush(face);
  p.drawRoundedRect(kBody, radius, radius);

  // Gloss on the upper half.
  QPainterPath gloss;
  // The face is 58 high, so the gloss is 58 - 1.5 - 29 = 27.5 tall, covering the upper half inset
  // by the top margin.
  gloss.addRoundedRect(kBody.adjusted(2, 1.5, -2, -kBody.height() / 2), radius - 2, radius - 2);
  QLinearGradient shine(kBody.topLeft(), QPointF(kBody.left(), kBody.center().y()));
  shine.setColorAt(0.0, QColor(255, 255, 255, 120));
  shine.setColorAt(1.0, QColor(255, 255, 255, 20));
  p.setPen(Qt::NoPen);
  p.setBrush(shine);
  p.drawPath(gloss);
}

// A portrait card standing in front of an open folder.
void DrawOpenSymbol(QPainter& p, const QRectF& b) {
  const QColor folder(0xFF, 0xD8, 0x62);
  const QColor folderEdge(0xB5, 0x84, 0x10);
  QPainterPath back;
  back.moveTo(b.left() + 2, b.top() + 10);
  back.lineTo(b.left() + 16, b.top() + 10);
  back.lineTo(b.left() + 20, b.top() + 14);
  back.lineTo(b.right() - 4, b.top() + 14);
  back.lineTo(b.right() - 4, b.bottom() - 6);
  back.lineTo(b.left() + 2, b.bottom() - 6);
  back.closeSubpath();
  p.setPen(QPen(folderEdge, 1.2));
  p.setBrush(folder.darker(112));
  p.drawPath(back);

  // The portrait card, tilted a little, with a head-and-shoulders silhouette.
  p.save();
  p.translate(b.left() + 24, b.top() + 20);
  p.rotate(-8);
  const QRectF card(-10, -14, 20, 26);
  p.setPen(QPen(QColor(0x60, 0x6A, 0x78), 1));
  p.setBrush(Qt::white);
  p.drawRect(card);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3A, 0x5E, 0x9A));
  p.drawEllipse(QPointF(0, -5), 4.2, 5);
  QPainterPath shoulders;
  shoulders.moveTo(-8, 10);
  shoulders.cubicTo(-8, 2, 8, 2, 8, 10);
  shoulders.closeSubpath();
  p.drawPath(shoulders);
  p.restore();

  // The folder's front flap, open, in front of the lower part of the card.
  QPainterPath front;
  // The flap is drawn after the card so that it hides the card's lower part.
  front.moveTo(b.left() + 6, b.top() + 28);
  front.lineTo(b.right(), b.top() + 28);
  front.lineTo(b.right() - 6, b.bottom() - 6);
  front.lineTo(b.left() + 2, b.bottom() - 6);
  front.closeSubpath();
  p.setPen(QPen(folderEdge, 1.2));
  p.setBrush(folder);
  p.drawPath(front);
}

// A diskette.
void DrawSaveSymbol(QPainter& p, const QRectF& b) {
  const QRectF disk = b.adjusted(5, 5, -5, -5);
  QPainterPath body;
  body.moveTo(disk.topLeft());
  body.lineTo(disk.right() - 6, disk.top());
  body.lineTo(disk.right(), disk.top() + 6);
  body.lineTo(disk.bottomRight());
  body.lineTo(disk.bottomLeft());
  body.closeSubpath();
  p.setPen(QPen(QColor(0x1B, 0x23, 0x3A), 1.2));
  p.setBrush(QColor(0x2E, 0x3E, 0x66));
  p.drawPath(body);
  // Metal shutter with its window.
  const QRectF shutter(disk.left() + 8, disk.top() + 1, disk.width() - 18, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xD5, 0xDB, 0xE3));
  p.drawRect(shutter);
  p.setBrush(QColor(0x2E, 0x3E, 0x66));
  p.drawRect(QRectF(shutter.right() - 8, shutter.top() + 2, 5, shutter.height() - 4));
  // Label.
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(disk.left() + 5, disk.top() + 18, disk.width() - 10, disk.height() - 21),
                    2, 2);
  p.setPen(QPen(QColor(0x9A, 0xA6, 0xB8), 1));
  for (double y : {disk.top() + 24.5, disk.top() + 29.5}) {
    p.drawLine(QPointF(disk.left() + 9, y), QPointF(disk.right() - 9, y));
  }
}

// An arrow leaving a box through its open side.
void DrawExitSymbol(QPainter& p, const QRectF& b) {
  const QRectF box(b.left() + 4, b.top() + 6, 24, b.height() - 12);
  // The outline is open on the right side, leaving gaps from y + 8 to bottom - 8 where the arrow
  // passes through.
  p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath outline;
  outline.moveTo(box.right(), box.top() + 8);
  outline.lineTo(box.right(), box.top());
  outline.lineTo(box.left(), box.top());
  outline.lineTo(box.left(), box.bottom());
  outline.lineTo(box.right(), box.bottom());
  outline.lineTo(box.right(), box.bottom() - 8);
  p.drawPath(outline);

  const double y = box.center().y();
  p.drawLine(QPointF(box.left() + 9, y), QPointF(b.right() - 8, y));
  QPainterPath head;
  // The tip lies one pixel past the symbol box, at x 59, just short of the label box at x 60.
  head.moveTo(b.right() + 1, y);
  head.lineTo(b.right() - 11, y - 9);
  head.lineTo(b.right() - 11, y + 9);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(head);
}

void DrawLabel(QPainter& p, const ButtonLook& look) {
  p.setFont(SongFont(kLabelPixels, true));
  const QString text = QString::fromUtf8(look.label);
  const QFontMetricsF metrics(p.font());
  // The natural width would centre a short label tightly. The fixed width makes DrawSpreadText
  // widen the gaps instead.
  const double width = look.spacedOut ? kSixCharacterWidth : metrics.horizontalAdvance(text);
  // Rounding puts both text copies on whole pixels, so the one-pixel shadow offset stays exact.
  const double left = std::round(kLabelBox.center().x() - width / 2);
  const double top = std::round(kLabelBox.center().y() - metrics.height() / 2);
  // A dark offset copy keeps the white text legible on the light upper half.
  p.setPen(QColor(0, 0, 0, 90));
  DrawSpreadText(p, text, left + 1, top + 1, width);
  p.setPen(Qt::white);
  DrawSpreadText(p, text, left, top, width);
}

}  // namespace

QImage DrawButtonPicture(ButtonKind kind) {
  // If no entry matches, the first look is used; when several match, the last one wins.
  const ButtonLook* look = &kButtons[0];
  for (const ButtonLook& candidate : kButtons) {
    if (candidate.kind == kind) look = &candidate;
  }
  // RGB32 has no alpha channel, so the white fill matches the white of the screens the picture
  // sits on.
  QImage image(kButtonWidth, kButtonHeight, QImage::Format_RGB32);
  image.fill(colour::kWhite);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  DrawBody(p, *look);
  // The symbol is chosen from `kind` itself, not from `look`.
  switch (kind) {
    case ButtonKind::kOpen: DrawOpenSymbol(p, kSymbolBox); break;
    case ButtonKind::kSave: DrawSaveSymbol(p, kSymbolBox); break;
    case ButtonKind::kExit: DrawExitSymbol(p, kSymbolBox); break;
  }
  DrawLabel(p, *look);
  return image;
}

QImage Greyed(const QImage& picture) {
  // Converting to RGB32 guarantees that each scan line holds 32-bit QRgb values. qRgb then writes
  // every pixel opaque, so any alpha in the source is dropped.
  QImage grey = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < grey.height(); ++y) {
    auto* pixels = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      const int g = qGray(pixels[x]);
      pixels[x] = qRgb(g, g, g);
    }
  }
  return grey;
}

}  // namespace draw
