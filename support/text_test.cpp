/*
 * Checks a byte string of fixed capacity through its view(), size() and indexing. What does not
 * fit is cut off at the end without an error, and positions and sizes count bytes. Each test
 * builds its own values, so their order does not matter.
 */
#include "support/text.h"

#include <gtest/gtest.h>

TEST(Text, CutsOnEveryStore) {
  Text<8> t("ABCDEFGHIJ");
  EXPECT_EQ(t.view(), "ABCDEFGH");
  Text<4> small(t);
  EXPECT_EQ(small.view(), "ABCD");
  small.Clear();
  small += Str("xy");
  small += Str("zzz");
  EXPECT_EQ(small.view(), "xyzz");
  small += 'q';
  EXPECT_EQ(small.size(), 4);
  small.Insert(1, "--");
  // The full result would be "x--yzz"; the capacity of 4 keeps its front, so the old tail goes and
  // not the inserted text.
  EXPECT_EQ(small.view(), "x--y");
}

TEST(Text, JoiningGives255BytesAtMost) {
  Str a = Str::Repeat(200, 'a');
  Str b = a + a;
  EXPECT_EQ(b.size(), 255);
  EXPECT_EQ(Str::Repeat(300, 'x').size(), 255);
  EXPECT_EQ(Str::Repeat(0, 'x').size(), 0);
}

TEST(Text, SubDeleteFind) {
  Str t("C:\\DOS\\EDIT.COM");
  EXPECT_EQ(t.Sub(3, 3).view(), "DOS");
  // The text has 15 bytes, so a start of 20 gives an empty result.
  EXPECT_EQ(t.Sub(20).view(), "");
  EXPECT_EQ(t.Find('\\'), 2);
  EXPECT_EQ(t.Find('\\', 3), 6);
  EXPECT_EQ(t.Find("EDIT"), 7);
  EXPECT_EQ(t.Find('Z'), -1);
  t.Delete(2, 5);
  EXPECT_EQ(t.view(), "C:EDIT.COM");
  t.Delete(8, 50);
  EXPECT_EQ(t.view(), "C:EDIT.C");
}

TEST(Text, Cp437LiteralsConvertAtCompileTime) {
  constexpr Str s = "Größe ─┘◄"_cp;
  // One byte per character: the same literal takes 17 bytes in UTF-8.
  ASSERT_EQ(s.size(), 9);
  EXPECT_EQ(s[0], 'G');
  EXPECT_EQ(s[2], 0x94);  // ö
  EXPECT_EQ(s[3], 0xE1);  // ß
  EXPECT_EQ(s[6], 0xC4);  // ─
  EXPECT_EQ(s[7], 0xD9);  // ┘
  EXPECT_EQ(s[8], 0x11);  // ◄
  static_assert("ü"_cp[0] == 0x81);
  static_assert("\a"_cp[0] == 0x07);
}

TEST(Text, JoiningWithLiterals) {
  Text<12> name("EDIT.COM");
  Str line = "C:\\DOS\\" + name + " ok";
  EXPECT_EQ(line.view(), "C:\\DOS\\EDIT.COM ok");
  EXPECT_EQ((name + 'X').view(), "EDIT.COMX");
  EXPECT_EQ(("Datei "_cp + name).view(), "Datei EDIT.COM");
}
