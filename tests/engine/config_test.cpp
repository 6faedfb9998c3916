// The configuration: defaults, the Windows profile reading rules, and C-locale number parsing.
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine.h"
#include "vetting_files.h"

namespace {

using ConfigTest = vetting_test::ScratchFolder;

// Exact comparisons of doubles hold because the defaults and these literals are the same decimal
// values.
void ExpectDefaults(const VetParams& p) {
  EXPECT_EQ(p.min_width, 215);
  EXPECT_EQ(p.min_height, 300);
  EXPECT_EQ(p.dst_width, 295);
  EXPECT_EQ(p.dst_height, 413);
  EXPECT_EQ(p.ratio_y_min, 0.0);
  EXPECT_EQ(p.ratio_y_max, 0.5);
  EXPECT_EQ(p.ratio_x_min, 0.0);
  EXPECT_EQ(p.ratio_x_max, 0.5);
  EXPECT_EQ(p.blue_h_min, 2.5);
  EXPECT_EQ(p.blue_h_max, 4.5);
  EXPECT_EQ(p.red_h_min, 0.5);
  EXPECT_EQ(p.red_h_max, 5.0);
  EXPECT_EQ(p.i_min, 0.1);
  EXPECT_EQ(p.i_max, 0.9);
  EXPECT_EQ(p.s_min, 0.05);
  EXPECT_EQ(p.s_max, 0.3);
}

TEST_F(ConfigTest, MissingFileGivesEveryDefault) {
  // A path to a file that does not exist and a null path both give every default.
  ExpectDefaults(ReadVetParams(PathOf("photo.ini").c_str()));
  ExpectDefaults(ReadVetParams(nullptr));
}

TEST(ShippedConfig, HoldsTheSixteenKeysAtTheirDefaults) {
  ExpectDefaults(ReadVetParams(vetting_test::kShippedConfig));
  std::ifstream in(vetting_test::kShippedConfig);
  int keys = 0;
  for (std::string line; std::getline(in, line);) {
    keys += line.find('=') != std::string::npos ? 1 : 0;
  }
  // Counting lines that hold '=' gives the number of keys; 16 is the number of fields
  // ExpectDefaults checks.
  EXPECT_EQ(keys, 16);
}

// How a file's text reaches min_width: the lookup rules of the Windows profile functions.
TEST_F(ConfigTest, ProfileLookup) {
  struct Case {
    const char* name;
    const char* text;
    int min_width;
  };
  // A key that is present but reads as no number gives 0, as the unmatched quote and the empty
  // value show; a key that is absent, or ignored by the rules, leaves the default of 215.
  const Case cases[] = {
      {"plain", "[PhotoInfo]\nmin_width=100\n", 100},
      {"names without regard to case", "[photoINFO]\nMIN_Width=100\n", 100},
      {"blanks and CRLF", "[PhotoInfo]\r\n  min_width \t=  100  \r\n", 100},
      {"indented line is a key, not a continuation", "[PhotoInfo]\ns_max=1\n   min_width=100\n",
       100},
      {"double quotes", "[PhotoInfo]\nmin_width=\"100\"\n", 100},
      {"single quotes", "[PhotoInfo]\nmin_width='100'\n", 100},
      {"unmatched quote", "[PhotoInfo]\nmin_width=\"100\n", 0},
      {"empty value", "[PhotoInfo]\nmin_width=\n", 0},
      {"key without '='", "[PhotoInfo]\nmin_width\n", 215},
      {"first of two keys", "[PhotoInfo]\nmin_width=100\nmin_width=200\n", 100},
      {"first of two sections", "[PhotoInfo]\nmin_height=1\n[PhotoInfo]\nmin_width=100\n", 215},
      {"other section", "[Other]\nmin_width=100\n[PhotoInfo]\nmin_height=1\n", 215},
      {"key before any section", "min_width=100\n[PhotoInfo]\n", 215},
      {"semicolon line", "[PhotoInfo]\n;min_width=100\n", 215},
      {"hash line", "[PhotoInfo]\n# min_width=100\n", 215},
      {"text after the number", "[PhotoInfo]\nmin_width=100 ; widest\n", 100},
      {"byte order mark", "\xEF\xBB\xBF[PhotoInfo]\nmin_width=100\n", 100},
      {"no final newline", "[PhotoInfo]\nmin_width=100", 100},
  };
  for (const Case& c : cases) {
    // Each case rewrites photo.ini, so no case sees an earlier one's text.
    EXPECT_EQ(ReadVetParams(WriteText("photo.ini", c.text).c_str()).min_width, c.min_width)
        << c.name;
  }
}

// Whole numbers as atoi reads them; out-of-range values saturate.
TEST_F(ConfigTest, WholeNumbers) {
  struct Case {
    const char* text;
    int value;
  };
  // Reading stops at the first character that is not a digit: "0x10" stops at x and gives 0, "- 5"
  // stops at the blank after the sign and gives 0, and "12.9" gives 12.
  const Case cases[] = {
      {"12abc", 12},         {"+7", 7},
      {"-7", -7},            {"abc", 0},
      {"0x10", 0},           {"12.9", 12},
      {"- 5", 0},            {"007", 7},
      {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
      {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("[PhotoInfo]\nmin_height=") + c.text + "\n";
    EXPECT_EQ(ReadVetParams(WriteText("photo.ini", text).c_str()).min_height, c.value) << c.text;
  }
}

// Reals as atof reads them in the C locale.
TEST_F(ConfigTest, RealNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value;
  };
  // In the C locale the decimal separator is '.', so "0,75" stops at the comma and gives 0;
  // "-1e999" overflows to minus infinity.
  const Case cases[] = {
      {"0.25", 0.25}, {".25x", 0.25}, {"+1e-1", 0.1}, {"abc", 0.0},
      {"0,75", 0.0},  {"inf", inf},   {"-1e999", -inf}, {"7", 7.0},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("[PhotoInfo]\nratio_x_max=") + c.text + "\n";
    EXPECT_EQ(ReadVetParams(WriteText("photo.ini", text).c_str()).ratio_x_max, c.value) << c.text;
  }
  // NaN equals nothing, itself included, so it is checked with isnan and not compared.
  EXPECT_TRUE(std::isnan(ReadVetParams(WriteText("photo.ini", "[PhotoInfo]\ni_max=nan\n").c_str()).i_max));
}

TEST_F(ConfigTest, ValueKeepsAtMost259Characters) {
  // "0." and 256 zeros leave the 5 as the 259th character; one zero more pushes it out.
  const std::string kept = "0." + std::string(256, '0') + "5";
  const std::string cut = "0." + std::string(257, '0') + "5";
  // The kept value is 5 x 10^-257, still a normal double and so above zero; the cut one is "0."
  // and 257 zeros, exactly 0.
  EXPECT_GT(ReadVetParams(WriteText("photo.ini", "[PhotoInfo]\ns_min=" + kept).c_str()).s_min, 0.0);
  EXPECT_EQ(ReadVetParams(WriteText("photo.ini", "[PhotoInfo]\ns_min=" + cut).c_str()).s_min, 0.0);
}

TEST_F(ConfigTest, OutputSizeBelowOneFallsBackToItsDefault) {
  struct Case {
    const char* text;
    int dst_width, dst_height;
  };
  const Case cases[] = {
      {"dst_width=0\ndst_height=-5\n", 295, 413},
      {"dst_width=abc\ndst_height=200\n", 295, 200},
      {"dst_width=100\ndst_height=\n", 100, 413},
  };
  for (const Case& c : cases) {
    const VetParams p =
        ReadVetParams(WriteText("photo.ini", std::string("[PhotoInfo]\n") + c.text).c_str());
    EXPECT_EQ(p.dst_width, c.dst_width) << c.text;
    EXPECT_EQ(p.dst_height, c.dst_height) << c.text;
  }
}

TEST_F(ConfigTest, EditTakesEffectAtTheNextRead) {
  const std::string path = WriteText("photo.ini", "[PhotoInfo]\nmin_width=100\n");
  EXPECT_EQ(ReadVetParams(path.c_str()).min_width, 100);
  WriteText("photo.ini", "[PhotoInfo]\nmin_width=120\n");
  // Each read opens the file again, so the edit is seen with no cached value in between.
  EXPECT_EQ(ReadVetParams(path.c_str()).min_width, 120);
  std::filesystem::remove(path);
  // With the file gone, the next read gives the defaults again.
  EXPECT_EQ(ReadVetParams(path.c_str()).min_width, 215);
}

}  // namespace
