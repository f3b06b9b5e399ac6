/*
 * Checks that a host path full of separators and line-end bytes survives the way into a selector
 * line and back, and that malformed fields pass unchanged.
 */
#include "support/selector_line.h"

#include <gtest/gtest.h>

#include <string>

TEST(SelectorLineTest, EveryEscapedByteComesBack) {
  const std::string host = std::string("/t/a\tb\rc\nd\x1a" "e\\f\\t g.txt");
  std::string line = SelectorListLine("C:\\A\\B.TXT  \xFA\xFA", host);
  // One line, whatever the name holds: no line end, no Ctrl-Z, one TAB.
  EXPECT_EQ(line.find_first_of("\r\n\x1a"), std::string::npos);
  EXPECT_EQ(line.find('\t'), line.rfind('\t'));
  // The path's own backslash before a t is doubled, so it cannot come back as a TAB.
  EXPECT_EQ(EscapeListPath(host), "/t/a\\tb\\rc\\nd\\x1ae\\\\f\\\\t g.txt");
  SelectorLineParts parts = SplitSelectorLine(line);
  EXPECT_EQ(parts.shown, "C:\\A\\B.TXT  \xFA\xFA");
  EXPECT_EQ(parts.host, host);
}

TEST(SelectorLineTest, LineWithoutHostAndBrokenEscapes) {
  EXPECT_EQ(SplitSelectorLine("only shown").host, "");
  EXPECT_EQ(SplitSelectorLine("only shown").shown, "only shown");
  EXPECT_EQ(UnescapeListPath("a\\qb\\x1\\"), "a\\qb\\x1\\");
}
