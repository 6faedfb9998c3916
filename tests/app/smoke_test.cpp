// The real program on a real X server (Xvfb): it starts whatever its command line says, shows
// the start screen under the name "Brackwell", closes only the open dialog on Esc there, and
// ends with exit code 0 on Esc.
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>

#include "res/module.h"
#include "start_window.h"
#include "x11_session.h"

namespace {

// The executable in its program folder, as the build made it.
constexpr const char* kProgram = BRACKWELL_PROGRAM;

constexpr std::uint32_t kKeysymEscape = 0xFF1B;
constexpr std::uint32_t kKeysymReturn = 0xFF0D;
// The open dialog's title, as the program shows it.
const QByteArray kOpenDialogName = QByteArray("打开");

// Polls `probe` until it gives a value, waiting a little between tries; a bounded number of
// tries, so that a program that never shows its window fails the test instead of hanging it.
template <class F>
auto Poll(F probe) -> decltype(probe()) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    if (auto value = probe()) {
      return value;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

TEST(Smoke, StartsShowsTheStartScreenOutlivesEscInTheOpenDialogAndEndsOnEsc) {
  // The start screen and the button pictures, read from the resource files by the tests' own
  // reader, not by the window classes being tested.
  const QImage expected =
      testsupport::StartWindowAsShown(QString::fromUtf8(BrackwellResourceModule().qtPrefix));
  ASSERT_EQ(expected.size(), QSize(701, 480));

  apptest::X11Session x11;
  ASSERT_TRUE(x11.Connected()) << "no X server at $DISPLAY";
  ASSERT_FALSE(x11.FindWindow(701, 480).has_value());

  QTemporaryDir elsewhere;
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.remove("FONTCONFIG_FILE");  // the program finds its own beside itself
  // Under LeakSanitizer, what the X platform's D-Bus library keeps is not the program's.
  environment.insert("LSAN_OPTIONS", "suppressions=" BRACKWELL_LSAN_SUPPRESSIONS);
  program.setProcessEnvironment(environment);
  program.setWorkingDirectory(elsewhere.path());
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  // Arguments, Qt's own options among them, change nothing: the command line is not read.
  program.start(QString::fromLocal8Bit(kProgram),
                {"-platform", "offscreen", "-reverse", "photo.jpg"});
  ASSERT_TRUE(program.waitForStarted());

  const std::optional<apptest::X11Window> window = Poll([&] { return x11.FindWindow(701, 480); });
  ASSERT_TRUE(window.has_value()) << "the program showed no 701 x 480 window";
  // The first frames may still be on their way to the screen.
  QImage grab;
  Poll([&] {
    grab = x11.Grab(*window);
    return grab == expected;
  });
  grab.save(QDir::current().filePath("smoke_start_screen.png"));
  EXPECT_EQ(grab.size(), expected.size());
  EXPECT_TRUE(grab == expected) << "the window does not show the start screen; see "
                                   "smoke_start_screen.png";

  // Task bars and window switchers show the window's name and instance: the program's name,
  // not its file's. The class stays the file's name.
  EXPECT_EQ(x11.Property(*window, "WM_CLASS"), QByteArray("Brackwell\0brackwell\0", 20));
  EXPECT_EQ(x11.Property(*window, "_NET_WM_NAME"), QByteArray("Brackwell"));

  // Enter on the open button shows the open dialog; Esc there closes that dialog alone, and the
  // program goes on showing the start screen.
  ASSERT_TRUE(x11.SendKey(*window, kKeysymReturn));
  // Keys reach the dialog once it has the focus.
  const std::optional<apptest::X11Window> openDialog =
      Poll([&]() -> std::optional<apptest::X11Window> {
        std::optional<apptest::X11Window> found = x11.FindWindowNamed(kOpenDialogName);
        if (found && x11.FocusedWindow() == found->id) {
          return found;
        }
        return std::nullopt;
      });
  ASSERT_TRUE(openDialog.has_value()) << "Enter on the open button showed no open dialog";
  ASSERT_TRUE(x11.SendKey(*openDialog, kKeysymEscape));
  EXPECT_TRUE(Poll([&] { return !x11.FindWindowNamed(kOpenDialogName).has_value(); }))
      << "Esc did not close the open dialog";
  EXPECT_TRUE(Poll([&] { return x11.Grab(*window) == expected; }))
      << "the start screen is gone after Esc in the open dialog";
  ASSERT_EQ(program.state(), QProcess::Running) << "Esc in the open dialog ended the program";

  ASSERT_TRUE(x11.SendKey(*window, kKeysymEscape));
  const bool finished = program.waitForFinished(20000);
  if (!finished) {
    program.kill();
    program.waitForFinished();
  }
  ASSERT_TRUE(finished) << "the program did not end on Esc";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
