/*
 * Holds the conversion routines to exact results, mostly through tables of inputs and wanted
 * texts. The routines report no errors, so the cases centre on the edges where a result is padded,
 * cut, rounded or turned into 0. Texts are compared byte by byte: codes above 7Fh are written as
 * hex escapes or as _cp literals, which give the one byte per letter that the case table is
 * indexed with.
 */
#include "support/convert.h"

#include <gtest/gtest.h>

#include <string>

TEST(Convert, FillAndTrim) {
  EXPECT_EQ(RepeatChar(0, 'x').view(), "");
  EXPECT_EQ(RepeatChar(3, 0xFA).view(), "\xFA\xFA\xFA");
  EXPECT_EQ(RepeatChar(255, '-').size(), 255);

  // The trims differ on a text of blanks only: TrimRight counts down to length 0, TrimLeft hands
  // the text back whole.
  EXPECT_EQ(TrimRight("     ").view(), "");
  EXPECT_EQ(TrimLeft("     ").view(), "     ");
  EXPECT_EQ(TrimRight("  a b  ").view(), "  a b");
  EXPECT_EQ(TrimLeft("  a b  ").view(), "a b  ");
  EXPECT_EQ(TrimLeft("").view(), "");
  EXPECT_EQ(TrimRight("").view(), "");

  EXPECT_EQ(ReplaceBlanks(" a  b ", '_').view(), "_a__b_");
}

TEST(Convert, UpperCaseTableMapsOnlyItsLetters) {
  // The strings pair up by position: six plain letters as samples, then all eight accented ones.
  const std::string from = "abcxyz\x81\x82\x84\x86\x87\x91\x94\xA4";
  const std::string to = "ABCXYZ\x9A\x90\x8E\x8F\x80\x92\x99\xA5";
  for (std::size_t i = 0; i < from.size(); ++i)
    EXPECT_EQ(UpperChar(static_cast<uint8_t>(from[i])),
              static_cast<uint8_t>(to[i]));
  // Everything else maps to itself: count the codes that move.
  int moved = 0;
  for (int c = 0; c < 256; ++c)
    if (UpperCaseTable[c] != c) ++moved;
  // The 26 letters a to z and the eight accented ones; an entry added to the table by mistake
  // would raise the count.
  EXPECT_EQ(moved, 26 + 8);
  EXPECT_EQ(UpperChar(0xE1), 0xE1);  // ß
  EXPECT_EQ(UpperChar(0x85), 0x85);  // à
}

TEST(Convert, CaseOfGermanText) {
  EXPECT_EQ(UpperCase("àé"_cp), "àÉ"_cp);
  EXPECT_EQ(UpperCase("größe über maß"_cp), "GRÖßE ÜBER MAß"_cp);
  // Lowering does not undo raising: é becomes É above, but É stays as it is here.
  EXPECT_EQ(LowerCase("ÄÉ"_cp), "äÉ"_cp);
  EXPECT_EQ(LowerCase("ÄÖÜ XYZ ÅÇÆÑ"_cp), "äöü xyz ÅÇÆÑ"_cp);
}

TEST(Convert, NextFieldTakesFieldsOff) {
  Str v("a;b");
  EXPECT_EQ(NextField(v, ';').view(), "a");
  EXPECT_EQ(v.view(), "b");
  // With no separator left the whole rest is the field. An empty v afterwards therefore does not
  // tell "b" from "b;".
  EXPECT_EQ(NextField(v, ';').view(), "b");
  EXPECT_EQ(v.view(), "");

  Str lead(";b");
  EXPECT_EQ(NextField(lead, ';').view(), "");
  EXPECT_EQ(lead.view(), "b");

  // Two separators in a row enclose an empty field; they are not taken as one.
  Str twice("a;;c");
  EXPECT_EQ(NextField(twice, ';').view(), "a");
  EXPECT_EQ(NextField(twice, ';').view(), "");
  EXPECT_EQ(twice.view(), "c");

  Text<4> small("ab,c");
  EXPECT_EQ(NextField(small, ',').view(), "ab");
  EXPECT_EQ(small.view(), "c");
}

TEST(Convert, CountAndRemove) {
  EXPECT_EQ(CountChar('\\', "C:\\A\\B\\"), 3);
  EXPECT_EQ(CountChar('x', ""), 0);
  // 255 is the longest text RepeatChar gives, so the count runs over a full one.
  EXPECT_EQ(CountChar('a', RepeatChar(255, 'a')), 255);
  EXPECT_EQ(RemoveChar("a.b..c.", '.').view(), "abc");
  EXPECT_EQ(RemoveChar("....", '.').view(), "");
}

TEST(Convert, ReplaceText) {
  struct Case {
    const char* text;
    const char* find;
    const char* repl;
    int limit;
    const char* want;
  };
  // In "aaa" the search resumes at 2 and then 4, behind each inserted "aa", so it ends after three
  // replacements. In "aabb" the match at 1 is deleted and the search resumes at 1, past the "a"
  // that now stands before a "b".
  const Case cases[] = {
      {"copy @Z @z to @Z", "@Z", "C:\\X", 0, "copy C:\\X C:\\X to C:\\X"},
      {"aXa", "x", "", 0, "aa"},
      {"ab ab ab", "AB", "cd", 2, "cd cd ab"},
      // Each occurrence that was there is replaced once, no more.
      {"ab ab", "ab", "xaby", 0, "xaby xaby"},
      {"aaa", "a", "aa", 0, "aaaaaa"},
      // The search goes on behind the removal, so the halves it joins are
      // no new match.
      {"aabb", "ab", "", 0, "ab"},
      {"nothing here", "zz", "y", 0, "nothing here"},
      {"abc", "", "y", 0, "abc"},
  };
  for (const Case& c : cases) {
    Str v(Str::FromBytes(c.text));
    ReplaceText(v, Str::FromBytes(c.find), Str::FromBytes(c.repl), c.limit);
    EXPECT_EQ(v.view(), c.want) << c.text << " / " << c.find;
  }

  Str umlaut = "Größe"_cp;
  // The match is found at 1 in the upper-cased copy, while the G and the "ße" around it keep their
  // own case.
  ReplaceText(umlaut, "RÖ"_cp, "ro", 0);
  EXPECT_EQ(umlaut, "Große"_cp);

  // The variable's capacity cuts the result.
  Text<8> small("@F.BAK");
  // Removing "@F" leaves ".BAK"; the eight letters put in front of it fill the capacity and push
  // it out.
  ReplaceText(small, "@f", "LONGNAME", 0);
  EXPECT_EQ(small.view(), "LONGNAME");
}

TEST(Convert, NumbersRightAligned) {
  EXPECT_EQ(ByteText(5, 5).view(), "  5");  // the width counts as 3
  EXPECT_EQ(ByteText(255, 1).view(), "255");
  EXPECT_EQ(ByteText(7, 2).view(), " 7");
  // The padding would be 0 - 5 blanks, and a negative count gives none, so the digits come back
  // whole.
  EXPECT_EQ(WordText(65535, 0).view(), "65535");
  EXPECT_EQ(WordText(42, 9).view(), "   42");
  EXPECT_EQ(WordText(2024, 4).view(), "2024");
  EXPECT_EQ(LongText(0, 1).view(), "0");
  EXPECT_EQ(LongText(-5, 4).view(), "  -5");
  EXPECT_EQ(LongText(123, 9).view(), "      123");
  EXPECT_EQ(LongText(5000000000, 9).view(), "5000000000");
  EXPECT_EQ(LongText(12345678901, 12).view(), " 12345678901");
  // The width counts as 20: 19 blanks and the digit.
  EXPECT_EQ(LongText(7, 30).size(), 20);
  // The longest 64-bit number, 19 digits and a sign, just fills the 20 characters.
  EXPECT_EQ(LongText(INT64_MIN, 0).view(), "-9223372036854775808");
  EXPECT_EQ(LongText(INT64_MAX, 25).view(), " 9223372036854775807");

  EXPECT_EQ(TwoDigits(0).view(), "00");
  EXPECT_EQ(TwoDigits(7).view(), "07");
  EXPECT_EQ(TwoDigits(10).view(), "10");
  EXPECT_EQ(TwoDigits(123).view(), "123");
}

TEST(Convert, RealText) {
  struct Case {
    double r;
    int w, d;
    const char* want;
  };
  // For 12.5 in width 6, the text is first padded to "  12.5" with its point at index 4, then gets
  // 6 - 4 = 2 more blanks, so the point lands in column 7. For 9.96 with one decimal, the digits
  // 99 round up to 100, of which the last is the decimal: 10.0.
  const Case cases[] = {
      {12.5, 6, 1, "    12.5"},
      {12.5, 10, 0, "        13"},   // a half goes up
      {2.5, 10, 0, "         3"},
      {-2.5, 4, 0, "  -3"},
      {0.125, 0, 2, "0.13"},         // exactly a half in binary
      {-0.125, 0, 2, "-0.13"},
      {0.15, 0, 1, "0.1"},           // 0.1499... in binary
      {9.96, 3, 1, " 10.0"},         // the carry adds a digit
      {99.5, 0, 0, "100"},
      {3.14159, 3, 1, "  3.1"},
      {-3.14159, 3, 2, " -3.14"},
      {0.0, 0, 2, "0.00"},
      {1234567.891, 0, 2, "1234567.89"},
      {12345678.0, 3, 1, "12345678.0"},    // too wide: unpadded
      // Never cut, however many digits.
      {1006632959.77, 0, 2, "1006632959.77"},
      {123456789012.5, 3, 1, "123456789012.5"},
      {5.0, 14, 0, "             5"},
      {123456789012.0, 0, 3, "123456789012.000"},
      {1.0, 12, 2, "           1.00"},  // the point in column 13
      {5.0, 0, 0, "5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RealText(c.r, c.w, c.d).view(), c.want)
        << c.r << " " << c.w << " " << c.d;
  // The selection box reads its thumb position back from such a text.
  EXPECT_EQ(TextToLong(TrimLeft(RealText(41.5, 10, 0))), 42);
}

TEST(Convert, TestBit) {
  struct Case {
    uint16_t value;
    int n;
    bool want;
  };
  // Number n tests bit n - 1, so 1000h has bit 13 set and EFFFh has every bit but that one. For n
  // = 0 the mask is 0, which any value satisfies.
  const Case cases[] = {
      {0x0000, 0, true},  {0xFFFF, 0, true},  {0x0001, 1, true},
      {0x0002, 1, false}, {0x1000, 13, true}, {0xEFFF, 13, false},
      {0x8000, 16, true}, {0x7FFF, 16, false}, {0xFFFF, 17, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TestBit(c.value, c.n), c.want) << c.value << " " << c.n;
}

TEST(Convert, TextToNumber) {
  struct Case {
    const char* text;
    int64_t want;
  };
  // A wanted 0 here always means a rejected text, as no case spells zero itself. The overflow
  // check comes before each digit is added: at the final 8 of 9223372036854775808, v is
  // 922337203685477580 but may be at most (limit - 8) / 10 = 922337203685477579. With a minus sign
  // the limit is one higher and the same digits pass.
  const Case cases[] = {
      {"  12", 12},
      {"12 ", 0},
      {"$FF", 255},
      {"$ff", 255},
      {"-5", -5},
      {"+7", 7},
      {"-$10", -16},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"$", 0},
      {"12a", 0},
      {"1 2", 0},
      {"$G", 0},
      {"- 5", 0},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", 0},
      {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775809", 0},
      {"$7FFFFFFFFFFFFFFF", INT64_MAX},
      {"$8000000000000000", 0},
      {"99999999999999999999999", 0},
      {"5000000000", 5000000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextToLong(Str::FromBytes(c.text)), c.want) << c.text;
}

TEST(Convert, TextToByteAndIntKeepLowBits) {
  // 300 is 256 + 44, and the low 8 bits keep the 44.
  EXPECT_EQ(TextToByte("300"), 44);
  EXPECT_EQ(TextToByte("  $1FF"), 255);
  EXPECT_EQ(TextToByte("-1"), 255);
  EXPECT_EQ(TextToByte("x"), 0);
  EXPECT_EQ(TextToInt("-5"), -5);
  // 70000 - 65536 = 4464. In the next case 40000 has its bit 15 set and reads as 40000 - 65536 =
  // -25536.
  EXPECT_EQ(TextToInt("70000"), 4464);
  EXPECT_EQ(TextToInt("40000"), -25536);
  EXPECT_EQ(TextToInt("2147483647"), -1);
  // Beyond 32 bits the text is no number for these two.
  EXPECT_EQ(TextToInt("-2147483647"), 1);
  // The low 16 bits of this number are 1, so the 0 shows that the range is checked before anything
  // is cut off. The byte case after it works the same way.
  EXPECT_EQ(TextToInt("2147483649"), 0);
  EXPECT_EQ(TextToByte("4294967297"), 0);
  EXPECT_EQ(TextToInt("-2147483649"), 0);
}

TEST(Convert, MaxLong) {
  EXPECT_EQ(MaxLong(-3, -7), -3);
  // The value needs more than 32 bits; cut to 32 it would come back as 705032704.
  EXPECT_EQ(MaxLong(5000000000, 4), 5000000000);
}
