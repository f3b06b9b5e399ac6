#include "support/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, GlyphTableCoversTheIssueCases) {
  struct Case {
    uint8_t code;
    const char* utf8;
  } cases[] = {
      {0x18, "↑"}, {0x19, "↓"}, {0xFA, "·"}, {0xFF, "\u00A0"}, {0xB1, "▒"},
      {0xFE, "■"}, {0xF0, "≡"}, {0xC4, "─"}, {0x01, "☺"},    {0x00, " "},
      {0x81, "ü"}, {0xE1, "ß"}, {0x41, "A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.code))), c.utf8)
        << int(c.code);
}

TEST(Cp437, Utf8ToCp437) {
  struct Case {
    const char* in;
    Utf8Input mode;
    std::string out;
    bool substituted;
  } cases[] = {
      {"müller", Utf8Input::Word, "m\x81ller", false},
      {"日本", Utf8Input::Word, "__", true},
      {"a\xFFz", Utf8Input::Word, "a\xFFz", false},  // no UTF-8: kept as CP437
      {"a\xFFz", Utf8Input::Name, "a_z", true},
      {"a\x1b[1mb", Utf8Input::Name, "a_[1mb", true},
      {"tab\there", Utf8Input::Word, "tab\there", false},
      {"\xC3\x28", Utf8Input::Name, "_(", true},      // broken sequence
      {"\xE2\x86\x91", Utf8Input::Name, "_", true},   // ↑ is no name character
      {"\xC0\xAF", Utf8Input::Name, "__", true},      // overlong "/"
      // The glyphs of 01h-1Fh in words: § and ¶ and the other symbols are
      // their codes, the glyphs of controls with a meaning stay "_".
      {"BGB § 823", Utf8Input::Word, "BGB \x15 823", false},
      {"¶1 ☺ ♥ ▬", Utf8Input::Word, "\x14" "1 \x01 \x03 \x16", false},
      {"•◘○◙♂♀♪→←", Utf8Input::Word, "_________", true},  // 07h-0Dh, 1Ah, 1Bh
      {"§", Utf8Input::Name, "_", true},  // never in a DOS name
      // A typed key: only § and ¶ of them.
      {"§", Utf8Input::Key, "\x15", false},
      {"¶", Utf8Input::Key, "\x14", false},
      {"♥", Utf8Input::Key, "_", true},
      {"a\xFFz", Utf8Input::Key, "a_z", true},
  };
  for (const Case& c : cases) {
    bool subst = false;
    EXPECT_EQ(Utf8ToCp437(c.in, c.mode, &subst), c.out) << c.in;
    EXPECT_EQ(subst, c.substituted) << c.in;
  }
}

TEST(Cp437, EveryHighCodeRoundTrips) {
  for (int b = 0x80; b < 0x100; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one), Utf8Input::Name), one) << b;
  }
}

// The scan takes a character at a time and a stray byte as one of its own.
TEST(Cp437, Utf8CharAtPassesStrayBytesThrough) {
  struct Case {
    std::string_view text;
    std::size_t at;
    int32_t cp;
    std::size_t len;
  } cases[] = {
      {"a", 0, 'a', 1},
      {"x\xC3\xBC", 1, 0xFC, 2},        // ü
      {"\xE2\x82\xAC", 0, 0x20AC, 3},   // €
      {"\xFF" "a", 0, -1, 1},           // no UTF-8
      {"\xC3", 0, -1, 1},               // cut off
      {"\xC0\x80", 0, -1, 1},           // overlong
      {"\xED\xA0\x80", 0, -1, 1},       // a surrogate
  };
  for (const Case& c : cases) {
    Utf8Char got = Utf8CharAt(c.text, c.at);
    EXPECT_EQ(got.cp, c.cp) << c.text;
    EXPECT_EQ(got.len, c.len) << c.text;
  }
}
