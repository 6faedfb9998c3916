/*
 * Makes the screens' fonts and paints their text. SongFont builds the named font at a pixel size,
 * and DrawSpreadText fills a given width one character at a time. DrawWrapped joins coloured
 * spans, wraps them at a fixed line pitch, and reports the lines used and the bottom row so
 * callers can check the fit.
 */
#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QTextLayout>

#include "art.h"

namespace draw {

QFont SongFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// Leftover width is shared equally between the characters, so the last one ends at left + width.
// Four characters advancing 72 in all, spread over 108, get gaps of 12; a single character gets
// none.
void DrawSpreadText(QPainter& p, const QString& text, double left, double top, double width) {
  const QFontMetricsF metrics(p.font());
  double natural = 0;
  for (const QChar c : text) natural += metrics.horizontalAdvance(c);
  const double gap = text.size() > 1 ? (width - natural) / static_cast<double>(text.size() - 1) : 0;
  double x = left;
  for (const QChar c : text) {
    p.drawText(QPointF(x, top + metrics.ascent()), QString(c));
    x += metrics.horizontalAdvance(c) + gap;
  }
}

TextExtent DrawWrapped(QPainter& p, const QFont& font, std::span<const texts::Span> spans,
                       const TextBlock& block, const QColor& plain, const QColor& red) {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  for (const texts::Span& span : spans) {
    const QString part = QString::fromUtf8(span.text);
    // Empty spans add no format range, such as a requirement's unused trailing ones.
    if (part.isEmpty()) continue;
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(text.size());
    range.length = static_cast<int>(part.size());
    range.format.setForeground(span.red ? red : plain);
    formats.append(range);
    text += part;
  }

  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFormats(formats);
  layout.beginLayout();
  int lines = 0;
  // Each line sits at its index times the pitch, whatever the font's height; only the first line
  // is indented and narrowed by firstIndent.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    const int indent = lines == 0 ? block.firstIndent : 0;
    line.setLineWidth(block.width - indent);
    line.setPosition(QPointF(indent, lines * block.pitch));
    ++lines;
  }
  layout.endLayout();
  layout.draw(&p, block.origin);

  const QRectF box = layout.boundingRect();
  return {lines, block.origin.y() + static_cast<int>(std::ceil(box.bottom()))};
}

}  // namespace draw
