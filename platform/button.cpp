// The button class's own painting: picture buttons and push buttons with text.
#include <QtGui/QPainter>
#include <QtGui/QPolygon>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>

#include "platform/internal.h"

namespace platform {
namespace {

// The dotted focus rectangle of DrawFocusRect: along the edge of `rect`, one pixel wide, every
// other pixel inverted, counted from the window's origin as GDI aligns its halftone brush.
// Drawing it twice puts the pixels back, and it never tints what lies inside.
void DrawFocusRect(QPainter& painter, const QRect& rect) {
  if (rect.isEmpty()) return;
  QPolygon dots;
  auto dot = [&dots](int x, int y) {
    if (((x + y) & 1) == 0) dots << QPoint(x, y);
  };
  for (int x = rect.left(); x <= rect.right(); ++x) {
    dot(x, rect.top());
    if (rect.bottom() != rect.top()) dot(x, rect.bottom());
  }
  for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
    dot(rect.left(), y);
    if (rect.right() != rect.left()) dot(rect.right(), y);
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter.setPen(QPen(Qt::black, 0));
  painter.drawPoints(dots);
  painter.restore();
}

}  // namespace

void PaintButton(QPainter& painter, const Window* window) {
  auto* button = static_cast<QAbstractButton*>(window->widget);
  const QRect rect = button->rect();
  const bool focusShown =
      button->hasFocus() && window->parent != nullptr && window->parent->keyboardCues;
  if ((window->style & (BS_BITMAP | BS_ICON)) != 0) {
    // A picture button shows its picture alone, centred as Windows centres it, one pixel
    // further right and down while it is pressed.
    QImage image;
    if (window->imageType == IMAGE_BITMAP && IsLiveBitmap(window->bitmap)) {
      image = window->bitmap->image;
    } else if (window->imageType == IMAGE_ICON && window->icon != nullptr) {
      image = window->icon->ImageOfSize(GetSystemMetrics(SM_CXICON));
    }
    if (!image.isNull()) {
      QPoint at((rect.width() - image.width()) / 2, (rect.height() - image.height()) / 2);
      if (button->isDown()) at += QPoint(1, 1);
      painter.drawImage(at, image);
    }
    // The picture stays as it is; the focus shows as the push button's dotted rectangle, three
    // pixels inside the button's edge, where Windows draws it within the button's border.
    if (focusShown) DrawFocusRect(painter, rect.adjusted(3, 3, -3, -3));
    return;
  }
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = window->text;
  option.state |= button->isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
  if (!focusShown) option.state &= ~QStyle::State_HasFocus;
  if ((window->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON || button->hasFocus()) {
    option.features |= QStyleOptionButton::DefaultButton;
  }
  button->style()->drawControl(QStyle::CE_PushButton, &option, &painter, button);
}

}  // namespace platform
