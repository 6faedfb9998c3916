// The button class's own painting: picture buttons and push buttons with text.
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QStyleOptionFocusRect>

#include "platform/internal.h"

namespace platform {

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
    if (focusShown) {
      QStyleOptionFocusRect option;
      option.initFrom(button);
      option.rect = rect.adjusted(3, 3, -3, -3);
      button->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, button);
    }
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
