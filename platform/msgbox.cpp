// Message boxes, shown as Qt's QMessageBox with Win32's buttons, icons and results.
#include <utility>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "platform/internal.h"
#include "platform/mfc.h"

namespace platform {
namespace {

// The texts that Windows gives a message box in the resources' language.
struct MessageBoxTexts {
  const char* ok;
  const char* cancel;
  const char* yes;
  const char* no;
  const char* error;  // the caption when none is given
};

// Only a module whose language is 2052 gets the Chinese texts; any other language, or no module at
// all, gets the English ones.
MessageBoxTexts TextsOf(const ResourceModule* module) {
  static constexpr int kChinesePrc = 2052;
  if (module != nullptr && module->language == kChinesePrc) return {"确定", "取消", "是(&Y)", "否(&N)", "错误"};
  return {"OK", "Cancel", "&Yes", "&No", "Error"};
}

// Only the icon bits of type are compared, so button and default-button bits don't change the
// icon; an unlisted icon value, or none, shows no icon.
QMessageBox::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

int ShowMessageBox(QWidget* owner, LPCSTR text, LPCSTR caption, UINT type) {
  const MessageBoxTexts texts = TextsOf(CurrentModule());
  QMessageBox box(owner);
  // Application modality blocks input to every other window until the box closes.
  box.setWindowModality(Qt::ApplicationModal);
  box.setIcon(IconOf(type));
  box.setWindowTitle(QString::fromUtf8(caption != nullptr ? caption : texts.error));
  box.setText(QString::fromUtf8(text != nullptr ? text : ""));

  struct Choice {
    int id;
    const char* text;
    QMessageBox::ButtonRole role;
  };
  const Choice ok{IDOK, texts.ok, QMessageBox::AcceptRole};
  const Choice cancel{IDCANCEL, texts.cancel, QMessageBox::RejectRole};
  const Choice yes{IDYES, texts.yes, QMessageBox::YesRole};
  const Choice no{IDNO, texts.no, QMessageBox::NoRole};
  std::vector<Choice> choices;
  // Any other button type, MB_OK included, falls back to a single OK button, so choices always
  // holds at least one entry and buttons.front() is valid.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      choices = {ok, cancel};
      break;
    case MB_YESNOCANCEL:
      choices = {yes, no, cancel};
      break;
    case MB_YESNO:
      choices = {yes, no};
      break;
    default:
      choices = {ok};
      break;
  }
  std::vector<std::pair<QPushButton*, int>> buttons;
  for (const Choice& choice : choices) {
    QPushButton* button = box.addButton(QString::fromUtf8(choice.text), choice.role);
    buttons.emplace_back(button, choice.id);
    // Esc picks Cancel when the box has it, or the only button of a one-button box; a Yes/No box
    // gets no escape button from this loop.
    if (choice.id == IDCANCEL || choices.size() == 1) box.setEscapeButton(button);
  }
  // The first button is the default: OK for MB_OK and MB_OKCANCEL, Yes for MB_YESNO and
  // MB_YESNOCANCEL.
  box.setDefaultButton(buttons.front().first);
  box.exec();
  for (const auto& [button, id] : buttons) {
    if (box.clickedButton() == button) return id;
  }
  // Reached when no listed button was clicked: a one-button box answers IDOK, any other IDCANCEL.
  return choices.size() == 1 ? IDOK : IDCANCEL;
}

}  // namespace
}  // namespace platform

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  // A null handle shows an ownerless box.
  QWidget* owner = hWnd != nullptr ? platform::OwnerWidget(CWnd::FromHandle(hWnd), nullptr) : nullptr;
  return platform::ShowMessageBox(owner, lpText, lpCaption, uType);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) {
  CWinApp* app = AfxGetApp();
  // The caption is the name given to the CWinApp constructor, else Qt's application name.
  const QByteArray name = app != nullptr && app->m_pszAppName != nullptr
                              ? QByteArray(app->m_pszAppName)
                              : QCoreApplication::applicationName().toUtf8();
  // The main window owns it; without one, the modal dialog that runs, else the active window.
  QWidget* owner = platform::OwnerWidget(nullptr, nullptr);
  // Without a main window, the running modal dialog owns the box, and failing that the active
  // window.
  if (owner == nullptr) owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = QApplication::activeWindow();
  return platform::ShowMessageBox(owner, lpszText, name.constData(), nType);
}
