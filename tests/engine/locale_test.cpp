// Reals in the configuration keep their '.' when the process runs in a German locale, as the
// window layer may set it.
#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine.h"
#include "vetting_files.h"

namespace {

bool SetGermanLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      return true;
    }
  }
  return false;
}

class GermanLocale : public vetting_test::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    if (SetGermanLocale()) {
      return;
    }
#ifdef BRACKWELL_TEST_LOCALE_DIR
    // glibc reads LOCPATH at every setlocale, so the locale built beside the test serves.
    setenv("LOCPATH", BRACKWELL_TEST_LOCALE_DIR, 1);
    if (SetGermanLocale()) {
      return;
    }
#endif
    GTEST_SKIP() << "no German locale here (build one with localedef or set LOCPATH)";
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    ScratchFolder::TearDown();
  }
};

TEST_F(GermanLocale, RealsParseAsInTheCLocale) {
  // The locale really reads ',' as its decimal point, so a plain atof would give 0 here.
  ASSERT_EQ(std::atof("0.25"), 0.0);
  const VetParams defaults = ReadVetParams(PathOf("missing.ini").c_str());
  EXPECT_EQ(defaults.ratio_y_max, 0.5);
  EXPECT_EQ(defaults.s_min, 0.05);
  const VetParams edited = ReadVetParams(
      WriteText("photo.ini", "[PhotoInfo]\nratio_y_max=0.25\ns_min=0,5\n").c_str());
  EXPECT_EQ(edited.ratio_y_max, 0.25);
  EXPECT_EQ(edited.s_min, 0.0);
}

}  // namespace
