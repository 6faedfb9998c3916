// Message boxes: Win32's buttons, icons, results and owner, in the resources' language.
#include <functional>

#include <gtest/gtest.h>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include "fixture.h"
#include "platform/qtbridge.h"
#include "shown_message.h"

namespace {

using Shown = testsupport::ShownMessage;

// Runs `show` while a timer answers the box it opens: the button with text `press`, or Esc
// when `press` is empty.
int Answered(const std::function<int()>& show, const QString& press, Shown& shown) {
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = testsupport::ReadMessageBox(*box);
    if (press.isEmpty()) {
      QTest::keyClick(box, Qt::Key_Escape);
      return;
    }
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == press) button->click();
    }
  });
  return show();
}

TEST(MessageBox, ButtonsIconsAndResults) {
  const QString ok = QString::fromUtf8("确定");
  const QString cancel = QString::fromUtf8("取消");
  const QString yes = QString::fromUtf8("是(&Y)");
  const QString no = QString::fromUtf8("否(&N)");
  const struct {
    const char* name;
    UINT type;
    QString press;  // empty: Esc
    int result;
    QMessageBox::Icon icon;
    QStringList buttons;
  } cases[] = {
      {"OK, error icon", MB_OK | MB_ICONERROR, ok, IDOK, QMessageBox::Critical, {ok}},
      {"OK alone takes Esc", MB_OK, {}, IDOK, QMessageBox::NoIcon, {ok}},
      {"OK/Cancel, Cancel", MB_OKCANCEL | MB_ICONWARNING, cancel, IDCANCEL, QMessageBox::Warning,
       {ok, cancel}},
      {"OK/Cancel, Esc", MB_OKCANCEL, {}, IDCANCEL, QMessageBox::NoIcon, {ok, cancel}},
      {"Yes/No, No", MB_YESNO | MB_ICONQUESTION, no, IDNO, QMessageBox::Question, {yes, no}},
      {"Yes/No/Cancel, Yes", MB_YESNOCANCEL | MB_ICONINFORMATION, yes, IDYES,
       QMessageBox::Information, {yes, no, cancel}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown;
    EXPECT_EQ(Answered([&] { return MessageBoxA(nullptr, "文字", "标题", c.type); }, c.press, shown),
              c.result);
    EXPECT_EQ(shown.text, QString::fromUtf8("文字"));
    EXPECT_EQ(shown.title, QString::fromUtf8("标题"));
    EXPECT_EQ(shown.icon, c.icon);
    // Qt lays the buttons out in its own order; which ones are there is what counts.
    QStringList expected = c.buttons;
    expected.sort();
    shown.buttons.sort();
    EXPECT_EQ(shown.buttons, expected);
    EXPECT_EQ(shown.owner, nullptr);
  }
}

// A box for a window is owned by the window's top-level window; without a caption it reads
// "Error" in the resources' language. AfxMessageBox is owned by the dialog that runs when there
// is no main window.
TEST(MessageBox, OwnerAndCaption) {
  CDialog dialog(platform_test::kMainTemplate);
  Shown forControl;
  Shown fromFramework;
  const QWidget* dialogWidget = nullptr;
  platform_test::RunModal(dialog, [&] {
    dialogWidget = platform::WidgetFromHandle(dialog.m_hWnd);
    HWND control = GetDlgItem(dialog.m_hWnd, platform_test::kOpen);
    Answered([&] { return MessageBoxA(control, "a", nullptr, MB_OK); }, {}, forControl);
    Answered([&] { return AfxMessageBox("b", MB_OK | MB_ICONERROR); }, {}, fromFramework);
  });
  ASSERT_NE(dialogWidget, nullptr);
  EXPECT_EQ(forControl.owner, dialogWidget);
  EXPECT_EQ(fromFramework.owner, dialogWidget);
  EXPECT_EQ(forControl.title, QString::fromUtf8("错误"));
  EXPECT_EQ(fromFramework.icon, QMessageBox::Critical);
  EXPECT_FALSE(fromFramework.title.isEmpty()) << "the application's name";
}

}  // namespace
