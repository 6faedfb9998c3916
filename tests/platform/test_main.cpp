// Runs the layer's tests inside one Qt application on the offscreen platform.
#include <cstdlib>

#include <gtest/gtest.h>
#include <QtWidgets/QApplication>

#include "fixture.h"
#include "platform/qtbridge.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::PrepareFontConfig();
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  platform::InstallFontSubstitutions();
  platform::SetResourceModule(&platform_test::TestModule());
  return RUN_ALL_TESTS();
}
