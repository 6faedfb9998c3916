// The window tests run on one Qt application with the program's own resources registered,
// as the framework's entry sets them up for the program.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include "platform/qtbridge.h"
#include "res/module.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  platform::PrepareFontConfig();
  QApplication application(argc, argv);
  platform::InstallFontSubstitutions();
  platform::SetResourceModule(&BrackwellResourceModule());
  const int result = RUN_ALL_TESTS();
  platform::SetResourceModule(nullptr);
  return result;
}
