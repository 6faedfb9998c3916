// The open and save dialogs, answered from the test as a user would answer them.
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

#include "fixture.h"

namespace {

using platform_test::TempDir;

constexpr const char* kFilter = "jpg(*.jpg;*.jpeg;*.jpe;*.jfif)|*jpg;*jpeg;*jpe;*jfif||";
constexpr DWORD kFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

// Runs `answer` on the file dialog once it is open.
void WhenOpen(std::function<void(QFileDialog*)> answer) {
  QTimer::singleShot(0, [answer = std::move(answer)] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(dialog);
  });
}

// Puts a name into the dialog's name box and confirms it. (Typing it key by key would open
// the box's completion list, which takes the Enter.)
void TypeAndAccept(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
  static_cast<QDialog*>(dialog)->accept();
}

void Touch(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
}

class CurrentDirectory : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = QDir::currentPath();
    folder_ = TempDir() + "/dialogs";
    QDir().mkpath(QString::fromStdString(folder_ + "/inner"));
    QDir::setCurrent(QString::fromStdString(folder_));
  }
  void TearDown() override { QDir::setCurrent(previous_); }

  std::string folder_;

 private:
  QString previous_;
};

using OpenDialog = CurrentDirectory;
using SaveDialog = CurrentDirectory;

TEST_F(OpenDialog, OffersTheFilterAndAcceptsANameThatDoesNotExist) {
  CFileDialog dialog(TRUE, nullptr, nullptr, kFlags, kFilter);
  QStringList filters;
  QFileDialog::FileMode mode = QFileDialog::Directory;
  bool native = true;
  WhenOpen([&](QFileDialog* d) {
    filters = d->nameFilters();
    mode = d->fileMode();
    native = !d->testOption(QFileDialog::DontUseNativeDialog);
    TypeAndAccept(d, QStringLiteral("inner/missing.jpg"));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(filters, QStringList{"jpg(*.jpg;*.jpeg;*.jpe;*.jfif) (*jpg *jpeg *jpe *jfif)"});
  EXPECT_EQ(mode, QFileDialog::AnyFile);
  EXPECT_FALSE(native);
  EXPECT_STREQ(dialog.GetPathName(), (folder_ + "/inner/missing.jpg").c_str());
  // Without OFN_NOCHANGEDIR the chosen file's folder becomes the current one.
  EXPECT_EQ(QDir::currentPath().toStdString(), folder_ + "/inner");
}

TEST_F(OpenDialog, KeepsTheCurrentFolderWithNoChangeDir) {
  CFileDialog dialog(TRUE, nullptr, nullptr, kFlags | OFN_NOCHANGEDIR, kFilter);
  WhenOpen([](QFileDialog* d) { TypeAndAccept(d, QStringLiteral("inner/a.jpg")); });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(QDir::currentPath().toStdString(), folder_);
}

TEST_F(OpenDialog, CancelGivesIdCancel) {
  CFileDialog dialog(TRUE, nullptr, nullptr, kFlags, kFilter);
  WhenOpen([](QFileDialog* d) { d->reject(); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_STREQ(dialog.GetPathName(), "");
}

TEST_F(SaveDialog, OffersTheInitialNameAndAsksBeforeReplacingAFile) {
  const std::string existing = folder_ + "/报名照片.jpg";
  Touch(existing);

  CFileDialog dialog(FALSE, nullptr, "报名照片.jpg", kFlags, kFilter);
  QString offered;
  bool asked = false;
  WhenOpen([&](QFileDialog* d) {
    offered = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    QTimer::singleShot(0, [&] {
      auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      asked = question != nullptr;
      if (question != nullptr) question->button(QMessageBox::Yes)->click();
    });
    static_cast<QDialog*>(d)->accept();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(offered, QString::fromUtf8("报名照片.jpg"));
  EXPECT_TRUE(asked);
  EXPECT_STREQ(dialog.GetPathName(), existing.c_str());
}

TEST_F(SaveDialog, WithoutOverwritePromptDoesNotAsk) {
  const std::string existing = folder_ + "/taken.jpg";
  Touch(existing);
  CFileDialog dialog(FALSE, nullptr, "taken.jpg", OFN_HIDEREADONLY, kFilter);
  bool confirmOff = false;
  WhenOpen([&](QFileDialog* d) {
    confirmOff = d->testOption(QFileDialog::DontConfirmOverwrite);
    static_cast<QDialog*>(d)->accept();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(confirmOff);
  EXPECT_STREQ(dialog.GetPathName(), existing.c_str());
}

}  // namespace
