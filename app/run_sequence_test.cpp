/*
 * Pins the help-word check and the exact text of the two result lines, markup characters included.
 * Each test calls a pure text function with fixed inputs, so none needs the start-up or a real
 * search. Expected strings are spelled out in full, so a change of spacing, rounding or wording
 * fails here.
 */
#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AsksForHelp, AnyNonEmptyPartOfTheHelpWords) {
  for (const char* w : {"?", "-", "/", "/?", "-?", "?-", "?/", "?-?/?", "-?/"})
    EXPECT_TRUE(AsksForHelp(Str::FromBytes(w))) << w;
  for (const char* w : {"", "??", "/h", "-h", "?-?/?x", "*.TXT", "//"})
    EXPECT_FALSE(AsksForHelp(Str::FromBytes(w))) << w;
}

struct Line1Case {
  const char* what;
  int64_t dirs, files, bytes;
  double seconds;
  std::string expected;
};

TEST(BuildSummaryLine1, CutsAtTheDurationColumnWithoutCuttingNumbers) {
  const int64_t mb = 1048576;
  // Without the four markup characters, "Suchdauer" starts after 62 characters: the first case has
  // 53 of text and 9 blanks. Text of 62 or more is kept whole and gets one blank.
  const Line1Case cases[] = {
      {"a small run", 3, 5, mb - 1, 0.04,
       "Ergebniss: $   3% Verz. mit $5% Dateien (=0MB) durchsucht" +
           std::string(9, ' ') + "Suchdauer:$  0.0% s"},
      {"whole megabytes", 12, 340, 3 * mb, 12.36,
       "Ergebniss: $  12% Verz. mit $340% Dateien (=3MB) durchsucht" +
           std::string(7, ' ') + "Suchdauer:$ 12.4% s"},
      {"one short of the column", 1234, 1234567, 123 * mb, 1.0,
       "Ergebniss: $1234% Verz. mit $1234567% Dateien (=123MB) durchsucht "
       "Suchdauer:$  1.0% s"},
      {"up to the column: whole, then a blank", 1234, 12345678, 123 * mb, 1.0,
       "Ergebniss: $1234% Verz. mit $12345678% Dateien (=123MB) durchsucht "
       "Suchdauer:$  1.0% s"},
      {"one past the column: whole, then a blank", 1234, 12345678, 1234 * mb,
       1.0,
       "Ergebniss: $1234% Verz. mit $12345678% Dateien (=1234MB) durchsucht "
       "Suchdauer:$  1.0% s"},
      {"counts beyond 32 bits", 12345678901LL, 98765432109LL,
       4000000LL * mb, 100.0,
       "Ergebniss: $12345678901% Verz. mit $98765432109% Dateien "
       "(=4000000MB) durchsucht Suchdauer:$100.0% s"},
  };
  for (const Line1Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildSummaryLine1(c.dirs, c.files, c.bytes, c.seconds).str(),
              c.expected);
  }
}

TEST(BuildSummaryLine2, KilobytesUpToTenMegabytes) {
  const std::string found = "$" + std::string(14, ' ') + "1% File(s) mit $";
  // Exactly 10 * 1048576 bytes still count as kilobytes; one byte more switches to megabytes.
  EXPECT_EQ(BuildSummaryLine2(1, 10485760).str(),
            found + "10240.00% KB gefunden");
  EXPECT_EQ(BuildSummaryLine2(1, 10485761).str(), found + "10.00% MB gefunden");
  // 20 / 1024 is 0.0195, rounded to 0.02.
  EXPECT_EQ(BuildSummaryLine2(1, 20).str(), found + "0.02% KB gefunden");
  EXPECT_EQ(BuildSummaryLine2(0, 0).str(),
            "$" + std::string(14, ' ') + "0% File(s) mit $0.00% KB gefunden");
  EXPECT_EQ(BuildSummaryLine2(123456789012LL, 5LL << 40).str(),
            "$    123456789012% File(s) mit $5242880.00% MB gefunden");
}

}  // namespace
