/*
 * Sets up gtest, then one offscreen QApplication with its fonts and `module` as the resources, and
 * runs every test inside it.
 */
#include "qt_main.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <QtWidgets/QApplication>

#include "platform/qtbridge.h"

int RunTestsInQtApplication(int argc, char** argv, const platform::ResourceModule& module) {
  testing::InitGoogleTest(&argc, argv);
  // The 0 keeps a platform already named in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::PrepareFontConfig();
  QApplication application(argc, argv);
  // A test closing its last dialog must not end the application that later tests still use.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::InstallFontSubstitutions();
  platform::SetResourceModule(&module);
  return RUN_ALL_TESTS();
}
