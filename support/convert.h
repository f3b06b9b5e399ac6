// Text and number conversion: the small routines every screen line, list
// line and file text of the program is built with.
//
// Numbers become right-aligned decimal texts of fixed widths; texts are
// filled, trimmed, cut into fields and searched with the program's own
// upper-case rules for German text; texts are read back as numbers. None of
// these routines fails: a text that is no number reads as 0, and results are
// cut to their maximum lengths.
//
// Sizes and byte counts are 64-bit throughout the program (32-bit counters
// wrap on today's disks), so LongText, MaxLong and TextToLong work on
// int64_t.
#pragma once

#include <array>
#include <cstdint>

#include "support/text.h"

// The program's upper-case map: a..z and the German and a few other
// accented lower-case letters of CP437 to their capitals. Every other code,
// ß (E1h) among them, maps to itself. The content search reads it in its
// inner loop, so it is a plain table.
inline constexpr std::array<uint8_t, 256> UpperCaseTable = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 'A');
  t[0x81] = 0x9A;  // ü Ü
  t[0x82] = 0x90;  // é É
  t[0x84] = 0x8E;  // ä Ä
  t[0x86] = 0x8F;  // å Å
  t[0x87] = 0x80;  // ç Ç
  t[0x91] = 0x92;  // æ Æ
  t[0x94] = 0x99;  // ö Ö
  t[0xA4] = 0xA5;  // ñ Ñ
  return t;
}();

// n copies of c (n up to 255; below 0 gives an empty text).
Str RepeatChar(int n, uint8_t c);
// Without trailing blanks; an all-blank text becomes empty.
Str TrimRight(const Str& t);
// The same for a text of any length.
inline LongStr TrimRightLong(std::string_view t) {
  std::size_t n = t.size();
  while (n > 0 && t[n - 1] == ' ') --n;
  return LongStr(t.substr(0, n));
}
// Without leading blanks; an all-blank text comes back unchanged.
Str TrimLeft(const Str& t);
// Every blank replaced by c.
Str ReplaceBlanks(const Str& t, uint8_t c);

inline uint8_t UpperChar(uint8_t c) { return UpperCaseTable[c]; }
Str UpperCase(const Str& t);
// Only A..Z, Ä, Ö and Ü go to lower case; É, Å, Ç, Æ and Ñ stay capitals.
Str LowerCase(const Str& t);

// How often c occurs in t.
int CountChar(uint8_t c, const Str& t);
// t with every c deleted.
Str RemoveChar(const Str& t, uint8_t c);

// Takes the first field off v: returns the text before the first sep and
// leaves v holding the text after it; the separator belongs to neither.
// Without a sep the whole of v is the field and v becomes empty.
template <int N>
Str NextField(Text<N>& v, uint8_t sep) {
  int p = v.Find(sep);
  if (p < 0) {
    Str field(v);
    v.Clear();
    return field;
  }
  Str field = Str::FromBytes(v.view().substr(0, p));
  v = Text<N>::FromBytes(v.view().substr(p + 1));
  return field;
}

// Replaces the occurrences of find in v, ignoring case, by repl: at most
// limit of them, all when limit is 0. The search goes on behind each
// inserted replacement, so a replacement that holds the search text is not
// replaced again. What no longer fits is cut at v's capacity. An empty
// search text matches nowhere.
template <int N>
void ReplaceText(Text<N>& v, const Str& find, const Str& repl, int limit) {
  if (find.empty()) return;
  // The search runs in an upper-cased shadow of v that gets the same edits,
  // so the matches are found without case and v keeps its own letters.
  Str find_upper = UpperCase(find);
  Str shadow = UpperCase(Str(v));
  int from = 0;
  int count = 0;
  for (;;) {
    int q = shadow.Find(find_upper, from);
    if (q < 0) return;
    v.Delete(q, find.size());
    v.Insert(q, repl.view());
    shadow.Delete(q, find.size());
    shadow.Insert(q, repl.view());
    ++count;
    from = q + repl.size();
    if (limit > 0 && count == limit) return;
  }
}

// Decimal texts right-aligned in width with blanks, a minus sign in front
// of negative numbers. A number wider than width comes back unpadded; a
// width above the routine's maximum length counts as that maximum (3, 5 and
// 20 characters: the widest byte, word and 64-bit number).
Text<3> ByteText(uint8_t n, int width);
Text<5> WordText(uint16_t n, int width);
Text<20> LongText(int64_t n, int width);
// n with a leading zero when it has one digit: 00..09, 10, 11, ..., 123.
Text<5> TwoDigits(uint16_t n);

// r with d decimals, the decimal point standing in column width + 1 (blanks
// in front) when the number fits in width columns; without decimals, r
// rounded and right-aligned in width. Never cut. Exact halves
// of the value round away from zero (2.5 -> 3, -0.125 to two decimals ->
// -0.13), as people round by hand.
Str RealText(double r, int width, int d);

inline int64_t MaxLong(int64_t a, int64_t b) { return a > b ? a : b; }

// Whether bit n - 1 of value is set (n = 1 the lowest bit, 16 the highest);
// n = 0 is always true, a bit number above 16 or below 0 never.
bool TestBit(uint16_t value, int n);

// Numbers read from texts: leading blanks, an optional sign, then decimal
// digits or "$" and hexadecimal digits, and nothing after them. Anything
// else reads as 0. TextToLong takes the whole signed 64-bit range; the byte
// and integer forms read a signed 32-bit number and keep its low 8 or 16
// bits ("300" is 44 as a byte).
int64_t TextToLong(const Str& t);
uint8_t TextToByte(const Str& t);
int16_t TextToInt(const Str& t);
