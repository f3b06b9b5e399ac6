#include "support/program_args.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(ProgramArgs, WordsAreCountedFromOneAndConvertedToCp437) {
  std::string too_long(300, 'x');
  char prog[] = "zek";
  char w1[] = "M\xC3\xBCller*.TXT";  // "Müller" in UTF-8
  char w2[] = "/F-\xFF";             // no UTF-8: taken as CP437 FFh
  char w3[] = "";
  std::string w4 = too_long;
  char* argv[] = {prog, w1, w2, w3, w4.data(), nullptr};
  StartProgramArgs(5, argv);

  ASSERT_EQ(ParamCount(), 4);
  EXPECT_EQ(ParamStr(1).str(), "M\x81ller*.TXT");
  EXPECT_EQ(ParamStr(2).str(), "/F-\xFF");
  EXPECT_TRUE(ParamStr(3).empty());
  EXPECT_EQ(ParamStr(4).size(), 255);
  EXPECT_TRUE(ParamStr(0).empty());
  EXPECT_TRUE(ParamStr(5).empty());
}

TEST(ProgramArgs, Utf8FormsAreAsTypedAndNeverCut) {
  std::string long_word(100, 'x');
  for (int i = 0; i < 200; ++i) long_word += "\xE6\x97\xA5";  // 日
  char prog[] = "zek";
  char w1[] = "/F-\"\xE6\x97\xA5\xE6\x9C\xAC\"";  // "日本"
  // A stray byte, and a lead byte without its continuation: each the
  // character of its CP437 code (FFh a no-break space, E6h µ).
  char w2[] = "a\xFF\xE6z";
  char* argv[] = {prog, w1, w2, long_word.data(), nullptr};
  StartProgramArgs(4, argv);
  EXPECT_EQ(ParamUtf8(1), w1);
  EXPECT_EQ(ParamStr(1).str(), "/F-\"__\"");
  EXPECT_EQ(ParamUtf8(2), "a\xC2\xA0\xC2\xB5z");
  EXPECT_EQ(ParamStr(2).str(), "a\xFF\xE6z");
  EXPECT_EQ(ParamUtf8(3), long_word);
  EXPECT_TRUE(ParamUtf8(0).empty());
  EXPECT_TRUE(ParamUtf8(4).empty());

  setenv("ZEK", "/F\"\xE6\x97\xA5\" \x81", 1);
  EXPECT_EQ(GetEnvUtf8("ZEK"), "/F\"\xE6\x97\xA5\" \xC3\xBC");
  unsetenv("ZEK");
  EXPECT_TRUE(GetEnvUtf8("ZEK").empty());
}

TEST(ProgramArgs, WordToUtf8KeepsAsciiAndControlCodes) {
  // Control codes are themselves, not the symbols the screen shows for
  // them; every code from 80h on is its glyph.
  EXPECT_EQ(WordToUtf8("a\tb\x01"), "a\tb\x01");
  EXPECT_EQ(WordToUtf8("M\x9ALLER \xE1 \xC4 \xFF"),
            "M\xC3\x9CLLER \xC3\x9F \xE2\x94\x80 \xC2\xA0");
}

TEST(ProgramArgs, EnvironmentValuesAreConvertedAndMissingOnesEmpty) {
  setenv("ZEK", "*.TXT /D+1.1.80 \xC3\x9F", 1);  // ß
  EXPECT_EQ(GetEnvText("ZEK").str(), "*.TXT /D+1.1.80 \xE1");
  unsetenv("ZEK");
  EXPECT_TRUE(GetEnvText("ZEK").empty());
  setenv("ZEK", "", 1);
  EXPECT_TRUE(GetEnvText("ZEK").empty());
  unsetenv("ZEK");
}

}  // namespace
