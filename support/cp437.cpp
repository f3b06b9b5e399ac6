#include "support/cp437.h"

namespace {

// Only the codes 80h-FFh stand for non-ASCII characters in host text; the
// symbol glyphs of 01h-1Fh are screen pictures of control codes, and a host
// character that looks like one is not that control code.
int HighCodeOf(char32_t cp) {
  for (int b = 0x80; b < 0x100; ++b)
    if (kCp437Glyph[b] == cp) return b;
  return -1;
}

// The code of a glyph of 01h-1Fh that a word may hold: "§" (15h) and "¶"
// (14h) among them, which German texts need. The codes that have a
// meaning as controls (bell, backspace, tab, line ends, form feed, end of
// file, escape) stay out: they would ring, break or end a line of the
// option summary or of a batch file. A key is stricter still: a control
// code is an editor command, so only "§" and "¶" are keys.
int LowCodeOf(char32_t cp, Utf8Input mode) {
  for (int b = 0x01; b < 0x20; ++b) {
    if (kCp437Glyph[b] != cp) continue;
    if (mode == Utf8Input::Key) return b == 0x14 || b == 0x15 ? b : -1;
    bool control = (b >= 0x07 && b <= 0x0D) || b == 0x1A || b == 0x1B;
    return control ? -1 : b;
  }
  return -1;
}

}  // namespace

std::string Utf8ToCp437(std::string_view utf8, Utf8Input mode,
                        bool* substituted) {
  std::string out;
  out.reserve(utf8.size());
  bool subst = false;
  std::size_t i = 0;
  while (i < utf8.size()) {
    Utf8Char c = Utf8CharAt(utf8, i);
    if (c.cp < 0) {
      if (mode != Utf8Input::Word) {
        out += '_';
        subst = true;
      } else {
        out += utf8[i];
      }
      ++i;
      continue;
    }
    i += c.len;
    char32_t cp = static_cast<char32_t>(c.cp);
    if (cp < 0x80) {
      if (mode == Utf8Input::Name && (cp < 0x20 || cp == 0x7F)) {
        out += '_';
        subst = true;
      } else {
        out += static_cast<char>(cp);
      }
      continue;
    }
    int code = HighCodeOf(cp);
    if (code < 0 && mode != Utf8Input::Name) code = LowCodeOf(cp, mode);
    if (code < 0) {
      out += '_';
      subst = true;
    } else {
      out += static_cast<char>(code);
    }
  }
  if (substituted) *substituted = subst;
  return out;
}

void AppendCp437Glyph(std::string& out, uint8_t c) {
  char32_t cp = kCp437Glyph[c];
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char c : cp437) AppendCp437Glyph(out, static_cast<uint8_t>(c));
  return out;
}
