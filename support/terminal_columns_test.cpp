/*
 * Checks TerminalColumns against a table of single code points, some of them just outside wide
 * ranges.
 */
#include "support/terminal_columns.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalColumns, NarrowWideAndJoining) {
  struct Case {
    char32_t cp;
    int columns;
  };
  // 0xD7A4 comes right after the last Hangul syllable, so it is narrow again.
  const Case cases[] = {
      {U'a', 1},     {U'ü', 1},      {U'ß', 1},      {U'…', 1},
      {U'─', 1},     {0x0301, 0},    {0x200D, 0},    {0xFE0F, 0},
      {U'日', 2},    {U'本', 2},     {U'한', 2},     {0xFF21, 2},  // Ａ
      {0x1F600, 2},  {0x20000, 2},   {0x3000, 2},    {0x303F, 1},
      {0xD7A4, 1},   {0x1F321, 1},   {0x10FFFF, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TerminalColumns(c.cp), c.columns) << std::hex << int(c.cp);
}

}  // namespace
