#include <cmath>
#include <numbers>

#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include "art.h"

namespace draw {
namespace {

// One circling arrow: an arc around the centre from `startDeg`, sweeping `spanDeg`
// (counter-clockwise positive, as QPainterPath measures), ending in a head.
void DrawCirclingArrow(QPainter& p, QPointF centre, double radius, double width, double startDeg,
                       double spanDeg, const QColor& colour) {
  const QRectF orbit(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath arc;
  arc.arcMoveTo(orbit, startDeg);
  arc.arcTo(orbit, startDeg, spanDeg);
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);

  // The head: a triangle at the arc's end pointing along the direction of travel.
  const double endRad = (startDeg + spanDeg) * std::numbers::pi / 180.0;
  const QPointF tip(centre.x() + radius * std::cos(endRad), centre.y() - radius * std::sin(endRad));
  const double dir = spanDeg > 0 ? 1.0 : -1.0;
  // Tangent of travel in screen coordinates (y grows downwards).
  const QPointF tangent(-std::sin(endRad) * dir, -std::cos(endRad) * dir);
  const QPointF normal(std::cos(endRad), -std::sin(endRad));
  const double headLength = width * 2.2;
  const double headHalf = width * 1.5;
  QPainterPath head;
  head.moveTo(tip + tangent * headLength);
  head.lineTo(tip + normal * headHalf);
  head.lineTo(tip - normal * headHalf);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(head);
}

}  // namespace

void DrawGlobeMark(QPainter& p, const QRectF& box) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = box.center();
  const double s = std::min(box.width(), box.height());
  const double globeR = s * 0.30;

  // The globe: a lit sphere with meridians and parallels.
  QRadialGradient sphere(c - QPointF(globeR * 0.35, globeR * 0.35), globeR * 1.4);
  sphere.setColorAt(0.0, QColor(0x9F, 0xD4, 0xFF));
  sphere.setColorAt(0.55, QColor(0x2C, 0x7F, 0xD9));
  sphere.setColorAt(1.0, QColor(0x0C, 0x3C, 0x8C));
  p.setPen(QPen(QColor(0x0A, 0x30, 0x70), std::max(1.0, s * 0.015)));
  p.setBrush(sphere);
  p.drawEllipse(c, globeR, globeR);

  p.setPen(QPen(QColor(255, 255, 255, 170), std::max(0.8, s * 0.018)));
  p.setBrush(Qt::NoBrush);
  for (double k : {0.35, 0.72}) p.drawEllipse(c, globeR * k, globeR);  // meridians
  p.drawLine(QPointF(c.x(), c.y() - globeR), QPointF(c.x(), c.y() + globeR));
  for (double t : {-0.5, 0.0, 0.5}) {  // parallels
    const double y = c.y() + t * globeR;
    const double half = globeR * std::sqrt(1.0 - t * t);
    p.drawLine(QPointF(c.x() - half, y), QPointF(c.x() + half, y));
  }

  // Two arrows circling the globe, each over most of a half turn.
  const double orbitR = s * 0.41;
  const double arrowW = s * 0.075;
  DrawCirclingArrow(p, c, orbitR, arrowW, 200.0, -150.0, QColor(0x2F, 0xA8, 0x3E));
  DrawCirclingArrow(p, c, orbitR, arrowW, 20.0, -150.0, QColor(0xF0, 0x8A, 0x1C));
  p.restore();
}

QImage DrawIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  DrawGlobeMark(p, QRectF(0, 0, size, size));
  return image;
}

}  // namespace draw
