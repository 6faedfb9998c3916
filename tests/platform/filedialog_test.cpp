// The open and save dialogs, answered from the test as a user would answer them.
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeView>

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

// A folder with one photo of 64,000 bytes last changed on 15 December 2025 at 13:41:47, and
// a folder beside it; each dialog opens on it.
class FolderWithAPhoto : public CurrentDirectory {
 protected:
  void SetUp() override {
    CurrentDirectory::SetUp();
    folder_ += "/columns";
    QDir().mkpath(QString::fromStdString(folder_ + "/一个文件夹"));
    QDir::setCurrent(QString::fromStdString(folder_));
    const std::string photo = folder_ + "/photo_with_a_rather_long_name.jpg";
    std::FILE* file = std::fopen(photo.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string bytes(64000, 'x');
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    const QDateTime changed(QDate(2025, 12, 15), QTime(13, 41, 47));
    const auto seconds = static_cast<std::time_t>(changed.toSecsSinceEpoch());
    const struct utimbuf times {seconds, seconds};
    ASSERT_EQ(utime(photo.c_str(), &times), 0);
  }
};

// What the detail list shows of the photo, and whether each column reads whole.
struct ColumnReport {
  QStringList texts;       // name, size, type, date
  QList<int> sections;     // the columns' widths
  QList<int> needed;       // the width each column's contents need
  QString folderDate;      // the date column of the folder beside the photo
};

ColumnReport ReportColumns(QFileDialog* dialog) {
  ColumnReport report;
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return report;
  // The folder is read on a thread of Qt's own; wait (boundedly) until the photo is listed.
  QModelIndex photo;
  for (int attempt = 0; attempt < 500 && !photo.isValid(); ++attempt) {
    if (attempt > 0) QThread::msleep(10);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
      const QModelIndex index = view->model()->index(row, 0, root);
      if (index.data().toString().startsWith(QStringLiteral("photo"))) photo = index;
      if (index.data().toString() == QString::fromUtf8("一个文件夹")) {
        report.folderDate = index.siblingAtColumn(3).data().toString();
      }
    }
  }
  if (!photo.isValid()) return report;
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  for (int column = 0; column < 4; ++column) {
    report.texts << photo.siblingAtColumn(column).data().toString();
    report.sections << view->header()->sectionSize(column);
    report.needed << static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column);
  }
  return report;
}

TEST_F(FolderWithAPhoto, BothDialogsOpenWithEveryColumnWholeAndChineseNumbersAndDates) {
  for (const BOOL open : {TRUE, FALSE}) {
    SCOPED_TRACE(open ? "open" : "save");
    CFileDialog dialog(open, nullptr, open ? nullptr : "报名照片.jpg", kFlags, kFilter);
    ColumnReport report;
    WhenOpen([&](QFileDialog* d) {
      // Qt opens a dialog on the folder of the last one accepted, if any, before the current.
      d->setDirectory(QString::fromStdString(folder_));
      report = ReportColumns(d);
      d->reject();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(report.texts.size(), 4);
    EXPECT_EQ(report.texts[0], QStringLiteral("photo_with_a_rather_long_name.jpg"));
    // The Chinese locale's own forms; the C locale would write "15 Dec 2025 13:41:47".
    EXPECT_EQ(report.texts[1], QString::fromUtf8("62.50 KiB"));
    EXPECT_EQ(report.texts[3], QString::fromUtf8("2025/12/15 13:41"));
    EXPECT_EQ(report.folderDate.left(5), QString::fromUtf8("%1/").arg(QDate::currentDate().year()))
        << "the folder's date \"" << report.folderDate.toStdString() << "\" is in the C locale";
    for (int column = 0; column < 4; ++column) {
      EXPECT_GE(report.sections[column], report.needed[column])
          << "column " << column << " \"" << report.texts[column].toStdString() << "\" is cut";
    }
    for (int column = 1; column < 4; ++column) {
      EXPECT_GT(report.sections[0], report.sections[column]) << "the name column is the widest";
    }
  }
}

}  // namespace
