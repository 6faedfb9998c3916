// What the main window shows right after it starts, put together from the resource files by
// the tests' own reader: the start screen (bitmap 144) with the open and exit pictures (134
// and 136) where the live buttons lie, 198 x 65 pixels each at (470, 158) and (470, 357). The
// save button is hidden, so the screen's own painting shows at its place.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "dib_reader.h"

namespace testsupport {

inline constexpr QRect kOpenButtonRect(470, 158, 198, 65);
inline constexpr QRect kSaveButtonRect(470, 260, 198, 65);
inline constexpr QRect kExitButtonRect(470, 357, 198, 65);

// `prefix` is the module's Qt resource prefix, e.g. ":/brackwell"; null on a missing file.
inline QImage StartWindowAsShown(const QString& prefix) {
  auto bitmap = [&prefix](int id) {
    return ReadDibFileAsGdiShowsIt(prefix + QStringLiteral("/bitmap/%1.bmp").arg(id));
  };
  QImage window = bitmap(144);
  const QImage open = bitmap(134);
  const QImage exit = bitmap(136);
  if (window.isNull() || open.isNull() || exit.isNull()) return {};
  QPainter painter(&window);
  // The pictures are 199 x 66; each button shows the part that fits from its corner on.
  painter.drawImage(kOpenButtonRect.topLeft(), open, QRect(QPoint(0, 0), kOpenButtonRect.size()));
  painter.drawImage(kExitButtonRect.topLeft(), exit, QRect(QPoint(0, 0), kExitButtonRect.size()));
  return window;
}

}  // namespace testsupport
