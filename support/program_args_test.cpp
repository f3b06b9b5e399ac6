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
