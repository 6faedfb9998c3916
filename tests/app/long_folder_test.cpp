// A program folder whose paths do not fit in their buffers ends the open command as a cancelled
// dialog would, before any dialog opens. The program folder is the running program's, so the
// test runs a hard link of this test program placed in a folder of the length it needs.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

#include "app/commands.h"
#include "app/vet_dialog.h"
#include "command_fixture.h"
#include "harness.h"

namespace commandtest {
namespace {

constexpr const char* kChildVariable = "BRACKWELL_LONG_FOLDER_CHILD";
constexpr const char* kChildTest = "LongProgramFolder.InTheChild";
constexpr const char* kCascadeName = "/haarcascade_frontalface_alt2.xml";

// A new folder under `base` whose path is exactly `length` bytes long.
std::string FolderOfLength(const std::string& base, std::size_t length) {
  std::string folder = base;
  // Each step adds a separator and a name of at most 200 bytes, never leaving a single byte
  // for the last step.
  while (folder.size() < length) {
    const std::size_t remaining = length - folder.size();
    std::size_t part = remaining - 1;
    if (remaining > 201) {
      part = remaining - 201 == 1 ? 199 : 200;
    }
    folder += "/" + std::string(part, 'd');
  }
  std::filesystem::create_directories(folder);
  return folder;
}

// The command as the child sees it: with a folder that is too long, no file dialog and the
// start screen; with one that just fits, the dialog opens (and is cancelled here).
class InTheChild : public ::testing::Test {
  void TestBody() override {
    const std::string expects = std::getenv(kChildVariable);
    CVetDlg dlg;
    User user;
    apptest::RunModal(dlg, [&] {
      dlg.m_btnSave.ShowWindow(SW_SHOWNORMAL);
      dlg.m_stcScreen.SetBitmap(dlg.m_hbmReject3);
      ClickOpen(dlg);
      EXPECT_EQ(user.Seen().size(), expects == "dialog" ? 1U : 0U);
      EXPECT_EQ(ShownScreen(dlg), dlg.m_hbmStart);
      EXPECT_FALSE(dlg.m_btnSave.IsWindowVisible());
    });
  }
};

// The child's test exists only in the child, so that an ordinary run of the program neither
// runs nor skips it.
[[maybe_unused]] const bool kChildTestRegistered =
    std::getenv(kChildVariable) != nullptr &&
    ::testing::RegisterTest("LongProgramFolder", "InTheChild", nullptr, nullptr, __FILE__,
                            __LINE__, []() -> ::testing::Test* { return new InTheChild; }) !=
        nullptr;

TEST(LongProgramFolder, EndsTheOpenAsACancelledOne) {
  if (std::getenv(kChildVariable) != nullptr) {
    GTEST_SKIP() << "the child runs only its own test";
  }
  const std::string program = QCoreApplication::applicationFilePath().toStdString();
  const std::string name = std::filesystem::path(program).filename().string();
  std::string base = ProgramFolder() + "/long-XXXXXX";
  ASSERT_NE(mkdtemp(base.data()), nullptr);

  struct Case {
    const char* what;
    std::size_t folderLength;
    const char* expects;
  };
  const std::size_t size = kProgramPathSize;
  const std::size_t cascade = std::char_traits<char>::length(kCascadeName);
  const Case cases[] = {
      {"the program's own name does not fit", size, "nothing"},
      {"the program's name fits, the detector's path does not", size - cascade, "nothing"},
      {"every path fits with its terminating zero", size - 1 - cascade, "dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = FolderOfLength(base + "/" + std::to_string(c.folderLength),
                                              c.folderLength);
    ASSERT_EQ(folder.size(), c.folderLength);
    const std::string copy = folder + "/" + name;
    std::error_code error;
    std::filesystem::create_hard_link(program, copy, error);
    if (error) {
      std::filesystem::copy_file(program, copy);
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, c.expects);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QString::fromStdString(copy),
                {QStringLiteral("--gtest_filter=%1").arg(QString::fromLatin1(kChildTest))});
    ASSERT_TRUE(child.waitForStarted());
    child.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
  }
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
}

}  // namespace
}  // namespace commandtest
