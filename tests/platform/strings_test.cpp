// The program's path, path trimming, strings, filter strings and dialog units.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/qtbridge.h"

namespace {

// A trailing slash counts as a component of its own, so "/opt/brackwell/" loses just the slash;
// the root and the empty string are left unchanged and return FALSE.
TEST(PathRemoveFileSpec, RemovesTheLastComponent) {
  struct Case {
    const char* path;
    const char* result;
    BOOL changed;
  };
  const Case cases[] = {
      {"/opt/brackwell/brackwell", "/opt/brackwell", TRUE},
      {"/opt/brackwell/", "/opt/brackwell", TRUE},
      {"/brackwell", "/", TRUE},
      {"/", "/", FALSE},
      {"brackwell", "", TRUE},
      {"bin/brackwell", "bin", TRUE},
      {"", "", FALSE},
      {"//server/share", "//server", TRUE},
      {"//server", "//", TRUE},
      {"/照片/报名照片.jpg", "/照片", TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Every case path with its terminator fits in 64 bytes; the longest, "/照片/报名照片.jpg", is 24
    // bytes in UTF-8.
    char buffer[64];
    std::strcpy(buffer, c.path);
    EXPECT_EQ(PathRemoveFileSpec(buffer), c.changed);
    EXPECT_STREQ(buffer, c.result);
  }
  EXPECT_FALSE(PathRemoveFileSpec(nullptr));
}

TEST(GetModuleFileName, GivesTheRunningProgramsPath) {
  // readlink writes no terminator; the zeroed array and the PATH_MAX limit keep the last byte
  // zero.
  char expected[PATH_MAX + 1] = {};
  ASSERT_GT(readlink("/proc/self/exe", expected, PATH_MAX), 0);
  const DWORD length = static_cast<DWORD>(std::strlen(expected));

  char buffer[1024];
  EXPECT_EQ(GetModuleFileName(nullptr, buffer, sizeof buffer), length);
  EXPECT_STREQ(buffer, expected);
  EXPECT_EQ(GetModuleFileName(AfxGetInstanceHandle(), buffer, sizeof buffer), length);

  // Too small: as much as fits, terminated, and the buffer's size returned.
  char small[8];
  // An 8-byte buffer gets the first 7 characters and a zero, and 8 comes back.
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(std::string(small), std::string(expected, 7));
  // Exactly the length: no room for the terminating zero.
  std::string exact(length, 'x');
  EXPECT_EQ(GetModuleFileName(nullptr, exact.data(), length), length);
  // A zero-size buffer receives nothing and returns 0.
  EXPECT_EQ(GetModuleFileName(nullptr, buffer, 0), 0u);
}

// Right clamps its count: more than the length gives the whole string, a negative count gives an
// empty one.
TEST(CString, PartsClampAsMfcDoes) {
  const CString path("/tmp/报名照片.jpg");
  EXPECT_STREQ(path.Right(4), ".jpg");
  EXPECT_STREQ(path.Right(99), path);
  EXPECT_STREQ(path.Right(-1), "");
  // 21 is 5 bytes for "/tmp/", 12 for four Chinese characters of three UTF-8 bytes each, and 4 for
  // ".jpg".
  EXPECT_EQ(path.GetLength(), 21) << "bytes, not characters";
  CString name("photo");
  name += ".jpg";
  EXPECT_TRUE(name == "photo.jpg");
  EXPECT_TRUE("photo.jpg" == name);
  EXPECT_TRUE(name != CString("photo.JPG"));
  EXPECT_STREQ(CString(nullptr), "");
}

TEST(CString, LoadStringAndBuffers) {
  CString text;
  EXPECT_TRUE(text.LoadString(platform_test::kAboutString));
  EXPECT_STREQ(text, "关于 测试(&A)...");
  // A missing id returns FALSE and empties the string instead of keeping the text loaded before.
  EXPECT_FALSE(text.LoadString(9999));
  EXPECT_TRUE(text.IsEmpty());

  CString buffer;
  // ReleaseBuffer with no length measures up to the first zero; with 2 it cuts "abcdef" to "ab".
  std::strcpy(buffer.GetBuffer(16), "abc");
  buffer.ReleaseBuffer();
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer.GetLength(), 3);
  std::strcpy(buffer.GetBuffer(16), "abcdef");
  buffer.ReleaseBuffer(2);
  EXPECT_STREQ(buffer, "ab");
}

// Each description and patterns pair becomes "description (patterns)", with semicolons and spaces
// collapsed to single spaces; an empty patterns field ends the list, dropping later pairs, while a
// field of separators alone skips only its pair.
TEST(FileDialogFilter, BecomesQtNameFiltersWithTheSamePatterns) {
  struct Case {
    const char* mfc;
    QStringList qt;
  };
  const Case cases[] = {
      {"jpg(*.jpg;*.jpeg;*.jpe;*.jfif)|*jpg;*jpeg;*jpe;*jfif||",
       {"jpg(*.jpg;*.jpeg;*.jpe;*.jfif) (*jpg *jpeg *jpe *jfif)"}},
      {"Bitmaps|*.bmp|All files|*.*||", {"Bitmaps (*.bmp)", "All files (*.*)"}},
      {"No end|*.txt", {"No end (*.txt)"}},
      {"Spaced| *.a ; *.b |", {"Spaced (*.a *.b)"}},
      {"Empty patterns||Next|*.n||", {}},
      {"Skips empty patterns|;;|Kept|*.k||", {"Kept (*.k)"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mfc);
    EXPECT_EQ(platform::QtNameFiltersFromMfc(QString::fromUtf8(c.mfc)), c.qt);
  }
}

// Halves round away from zero: 467 gives 700.5 and so 701, 313 gives 469.5 and so 470, and 1 gives
// 1.5 and so 2.
TEST(DialogUnits, RoundHalvesAwayFromZeroAsMulDiv) {
  // Both axes scale by 1.5 with base units of 6 x 12 (x * 6 / 4, y * 12 / 8).
  struct Case {
    int units;
    int pixels;
  };
  const Case cases[] = {{467, 701}, {320, 480}, {313, 470}, {105, 158}, {132, 198},
                        {43, 65},   {325, 488}, {1, 2},     {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    EXPECT_EQ(platform::DialogUnitsToPixelsX(c.units), c.pixels);
    EXPECT_EQ(platform::DialogUnitsToPixelsY(c.units), c.pixels);
  }
}

}  // namespace
