#include <array>
#include <initializer_list>

#include <QtGui/QLinearGradient>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>
#include <QtGui/QTransform>

#include "art.h"

namespace draw {
namespace {

// A closed outline of cubic segments, each given as its two control points and its end.
QPainterPath Outline(QPointF start, std::initializer_list<std::array<QPointF, 3>> cubics) {
  QPainterPath path(start);
  for (const auto& [c1, c2, end] : cubics) path.cubicTo(c1, c2, end);
  path.closeSubpath();
  return path;
}

}  // namespace

// Drawn in a 175 x 228 frame of reference and scaled to the box, so the proportions follow the
// standard photo whatever the box.
void DrawSamplePhoto(QPainter& p, const QRect& box) {
  constexpr double kW = 175.0;
  constexpr double kH = 228.0;
  p.save();
  p.setClipRect(box);
  p.fillRect(box, Qt::white);
  p.translate(box.topLeft());
  p.scale(box.width() / kW, box.height() / kH);
  p.setRenderHint(QPainter::Antialiasing);

  const QColor skin(0xF0, 0xC8, 0xA4);
  const QColor skinShade(0xD9, 0xA8, 0x82);
  const QColor hair(0x26, 0x1C, 0x16);
  const QColor suit(0x22, 0x27, 0x33);

  // Neck, behind the collar.
  p.setPen(Qt::NoPen);
  p.setBrush(skinShade);
  p.drawRect(QRectF(73, 118, 29, 40));

  // Suit: shoulders falling off to both edges.
  QPainterPath jacket;
  jacket.moveTo(0, kH);
  jacket.lineTo(0, 190);
  jacket.cubicTo(4, 162, 30, 152, 66, 146);
  jacket.lineTo(109, 146);
  jacket.cubicTo(145, 152, 171, 162, kW, 190);
  jacket.lineTo(kW, kH);
  jacket.closeSubpath();
  QLinearGradient cloth(0, 146, 0, kH);
  cloth.setColorAt(0, suit.lighter(125));
  cloth.setColorAt(1, suit);
  p.setBrush(cloth);
  p.drawPath(jacket);

  // Shirt: a white V between the lapels.
  QPainterPath shirt;
  shirt.moveTo(68, 146);
  shirt.lineTo(107, 146);
  shirt.lineTo(87.5, kH);
  shirt.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(shirt);
  // Collar points.
  p.setPen(QPen(QColor(0xC8, 0xCC, 0xD2), 1));
  QPainterPath collar;
  collar.moveTo(72, 140);
  collar.lineTo(87.5, 162);
  collar.lineTo(103, 140);
  p.setBrush(Qt::NoBrush);
  p.drawPath(collar);

  // Tie: knot and blade.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x7A, 0x16, 0x22));
  QPainterPath knot;
  knot.moveTo(82, 160);
  knot.lineTo(93, 160);
  knot.lineTo(91, 170);
  knot.lineTo(84, 170);
  knot.closeSubpath();
  p.drawPath(knot);
  QPainterPath blade;
  blade.moveTo(84, 170);
  blade.lineTo(91, 170);
  blade.lineTo(96, 214);
  blade.lineTo(87.5, kH);
  blade.lineTo(79, 214);
  blade.closeSubpath();
  p.drawPath(blade);

  // Lapels over the shirt: the left one, then its mirror image about the centre line.
  p.setBrush(suit.lighter(140));
  QPainterPath lapel;
  lapel.moveTo(66, 146);
  lapel.lineTo(80, 158);
  lapel.lineTo(74, 170);
  lapel.lineTo(86, kH);
  lapel.lineTo(60, kH);
  lapel.closeSubpath();
  p.drawPath(lapel);
  p.drawPath(QTransform(-1, 0, 0, 1, kW, 0).map(lapel));

  // Ears, then the face.
  p.setBrush(skinShade);
  p.drawEllipse(QPointF(55, 88), 6, 11);
  p.drawEllipse(QPointF(120, 88), 6, 11);
  QRadialGradient face(QPointF(82, 76), 42);
  face.setColorAt(0, skin.lighter(106));
  face.setColorAt(1, skin);
  p.setBrush(face);
  p.drawPath(Outline({87.5, 130}, {{{{66, 130}, {56, 108}, {56, 78}}},
                                    {{{56, 50}, {70, 36}, {87.5, 36}}},
                                    {{{105, 36}, {119, 50}, {119, 78}}},
                                    {{{119, 108}, {109, 130}, {87.5, 130}}}}));

  // Short hair over the top of the head.
  p.setBrush(hair);
  p.drawPath(Outline({54, 84}, {{{{50, 46}, {66, 26}, {89, 26}}},
                                 {{{112, 26}, {126, 44}, {121, 84}}},
                                 {{{118, 66}, {114, 58}, {108, 54}}},
                                 {{{96, 60}, {76, 58}, {64, 52}}},
                                 {{{60, 60}, {57, 70}, {54, 84}}}}));

  // Brows, eyes, nose and mouth, kept quiet as in a real ID photo.
  p.setPen(QPen(hair, 2.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(67, 74), QPointF(80, 72.5));
  p.drawLine(QPointF(95, 72.5), QPointF(108, 74));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(74, 82), 5, 2.6);
  p.drawEllipse(QPointF(101, 82), 5, 2.6);
  p.setBrush(QColor(0x2A, 0x1E, 0x18));
  p.drawEllipse(QPointF(74, 82), 2.3, 2.3);
  p.drawEllipse(QPointF(101, 82), 2.3, 2.3);
  p.setPen(QPen(skinShade.darker(115), 1.4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  QPainterPath nose;
  nose.moveTo(88, 86);
  nose.lineTo(91, 101);
  nose.lineTo(85, 102);
  p.drawPath(nose);
  p.setPen(QPen(QColor(0xB8, 0x6A, 0x5E), 2, Qt::SolidLine, Qt::RoundCap));
  QPainterPath mouth;
  mouth.moveTo(78, 112);
  mouth.quadTo(87.5, 117, 97, 112);
  p.drawPath(mouth);
  p.restore();
}

}  // namespace draw
