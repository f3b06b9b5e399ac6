// Code page 437: the character set of every text of the program.
//
// One table gives each of the 256 codes its Unicode glyph (the faces and
// symbols for 01h-1Fh, box drawing, a no-break space for FFh). The
// terminal renderer and the plain-text output show bytes through it; the
// converters below bring UTF-8 from the host into CP437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char16_t kCp437Glyph[256] = {
    // 00h-1Fh: blank for 00h, then the PC's faces and symbols.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 20h-7Eh: ASCII.
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B,
    0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43,
    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B,
    0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67,
    0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73,
    0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,
    // 7Fh: the house.
    0x2302,
    // 80h-FFh.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Decodes one UTF-8 character of s at i; returns its length in bytes, or
// 0 when the bytes there are no valid UTF-8 (overlong forms, surrogates and
// truncated sequences included).
constexpr std::size_t Utf8Decode(std::string_view s, std::size_t i,
                                 char32_t& cp) {
  unsigned char b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (len == 0 || b0 > 0xF4 || i + len > s.size()) return 0;
  char32_t v = b0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  cp = v;
  return len;
}

// One step of a scan over host text that passes stray bytes through: the
// character at byte i (i < s.size()) and its length in bytes. A byte that
// is no UTF-8 is a character of one byte of its own, without a code point
// (cp < 0).
struct Utf8Char {
  int32_t cp;
  std::size_t len;
};
constexpr Utf8Char Utf8CharAt(std::string_view s, std::size_t i) {
  char32_t cp = 0;
  std::size_t len = Utf8Decode(s, i, cp);
  if (len == 0) return {-1, 1};
  return {static_cast<int32_t>(cp), len};
}

// The CP437 code of a Unicode character, or -1 when CP437 has none. Codes
// below 80h are ASCII (control characters included); the glyphs of the
// symbols 01h-1Fh and 7Fh map to their codes as well.
constexpr int Cp437FromUnicode(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int b = 0x80; b < 0x100; ++b)
    if (kCp437Glyph[b] == cp) return b;
  for (int b = 0x01; b < 0x20; ++b)
    if (kCp437Glyph[b] == cp) return b;
  if (cp == kCp437Glyph[0x7F]) return 0x7F;
  return -1;
}

// How host bytes become CP437.
enum class Utf8Input {
  // A host file name: a byte that is no UTF-8 becomes "_", and so does
  // every control character, so none ever reaches a DOS name.
  Name,
  // A command-line word, an environment value, a list-file line: a byte
  // that is no UTF-8 is taken as a CP437 byte as it stands, and the glyphs
  // of 01h-1Fh ("§", "¶") are their codes, except those of the controls
  // 07h-0Dh, 1Ah and 1Bh, which become "_".
  Word,
  // A typed character: as a word, but of the glyphs of 01h-1Fh only "§"
  // (15h) and "¶" (14h) are taken (the other codes are editor commands);
  // a byte that is no UTF-8 becomes "_".
  Key,
};

// UTF-8 to CP437; a character CP437 cannot hold becomes "_". When
// substituted is given, it is set to whether any "_" had to be put in.
std::string Utf8ToCp437(std::string_view utf8, Utf8Input mode,
                        bool* substituted = nullptr);

// CP437 to UTF-8 through the glyph table.
std::string Cp437ToUtf8(std::string_view cp437);
void AppendCp437Glyph(std::string& out, uint8_t c);
