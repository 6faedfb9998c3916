// What a message box showed, read off the box while it is open, for tests that answer it.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>

namespace testsupport {

struct ShownMessage {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;  // their texts, in Qt's order
  const QWidget* owner = nullptr;
};

inline ShownMessage ReadMessageBox(const QMessageBox& box) {
  ShownMessage shown{box.windowTitle(), box.text(), box.icon(), {}, box.parentWidget()};
  for (const QAbstractButton* button : box.buttons()) shown.buttons.append(button->text());
  return shown;
}

}  // namespace testsupport
