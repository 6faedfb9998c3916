// The static class's own painting: bitmaps, icons, frames and text.
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include "platform/internal.h"

namespace platform {

// Picks one drawing by the style's SS_TYPEMASK part: bitmap, icon, black frame, or text for every
// other type. WS_BORDER then adds a one-pixel black frame over whatever was drawn.
void PaintStatic(QPainter& painter, const Window* window) {
  const QWidget* widget = window->widget;
  const QRect rect = widget->rect();
  const DWORD type = window->style & SS_TYPEMASK;
  switch (type) {
    case SS_BITMAP: {
      // Without a live bitmap nothing is drawn, not even the background. Centring example: a 40x20
      // image in a 100x50 static starts at (30,15). A larger image gets negative offsets and is
      // cropped evenly on both sides.
      if (window->imageType != IMAGE_BITMAP || !IsLiveBitmap(window->bitmap)) break;
      const QImage& image = window->bitmap->image;
      QPoint at(0, 0);
      if ((window->style & SS_CENTERIMAGE) != 0) {
        at = QPoint((rect.width() - image.width()) / 2, (rect.height() - image.height()) / 2);
      }
      painter.drawImage(at, image);
      break;
    }
    case SS_ICON: {
      if (window->imageType != IMAGE_ICON || window->icon == nullptr) break;
      const int size = GetSystemMetrics(SM_CXICON);
      QPoint at(0, 0);
      if ((window->style & SS_CENTERIMAGE) != 0) {
        at = QPoint((rect.width() - size) / 2, (rect.height() - size) / 2);
      }
      painter.drawImage(QRect(at, QSize(size, size)), window->icon->ImageOfSize(size));
      break;
    }
    case SS_BLACKFRAME:
      painter.setPen(Qt::black);
      // The rectangle loses one pixel on the right and bottom so that the one-pixel pen stays
      // inside the widget.
      painter.drawRect(rect.adjusted(0, 0, -1, -1));
      break;
    default: {
      // Only this branch fills the background before drawing.
      painter.fillRect(rect, widget->palette().window());
      int flags = Qt::AlignTop;
      if (type == SS_CENTER) {
        flags |= Qt::AlignHCenter | Qt::TextWordWrap;
      } else if (type == SS_RIGHT) {
        flags |= Qt::AlignRight | Qt::TextWordWrap;
      } else if (type == SS_LEFTNOWORDWRAP) {
        flags |= Qt::AlignLeft;
      } else {
        flags |= Qt::AlignLeft | Qt::TextWordWrap;
      }
      if ((window->style & SS_CENTERIMAGE) != 0) flags = (flags & ~Qt::AlignTop) | Qt::AlignVCenter;
      // Without SS_NOPREFIX, an & marks a mnemonic that Qt removes without drawing its underline.
      // With SS_NOPREFIX, every & is drawn as written.
      if ((window->style & SS_NOPREFIX) == 0) flags |= Qt::TextHideMnemonic;
      painter.setFont(widget->font());
      painter.setPen(widget->palette().color(QPalette::WindowText));
      painter.drawText(rect, flags, window->text);
      break;
    }
  }
  if ((window->style & WS_BORDER) != 0) {
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

}  // namespace platform
