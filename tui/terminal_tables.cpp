// The glyph and SGR tables: a colour lookup per attribute instead of a
// chain of tests on every drawn cell.
#include "tui/terminal_tables.h"

#include <cstring>
#include <map>
#include <string>

#include "support/cp437.h"

namespace {

constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint32_t kCgaRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::string Rgb(int base, uint32_t rgb) {
  return std::to_string(base) + ";2;" + std::to_string(rgb >> 16) + ";" +
         std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

// The SGR parameters of an attribute. Light grey on black, the program's
// normal colours, is the terminal's own default. In the line output black
// is the terminal's own background too, whatever the foreground, and on
// it light grey is the default foreground and white that one in bold: the
// lines then read as well on a light theme as on a dark one, where real
// black boxes and white letters would not. The full-screen views draw
// every colour as the DOS colour it is, light grey on black included:
// their frames and shadows need a real black, and a bar in the terminal's
// own colours vanishes inside a grey window on a light theme.
std::string SgrParams(uint8_t attr, ColorMode mode, bool line_output) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  bool normal = line_output && (attr & 0x7F) == 0x07;
  bool own_background = line_output && bg == 0 && mode != ColorMode::kNoColor;
  std::string p;
  auto add = [&p](const std::string& s) {
    if (!p.empty()) p += ';';
    p += s;
  };
  switch (mode) {
    case ColorMode::kAnsi16:
      if (own_background) {
        if (fg == 15) add("1");
        else if (fg != 7) add(std::to_string((fg < 8 ? 30 : 90) + kAnsiOfDos[fg & 7]));
      } else if (!normal) {
        add(std::to_string((fg < 8 ? 30 : 90) + kAnsiOfDos[fg & 7]));
        add(std::to_string(40 + kAnsiOfDos[bg]));
      }
      break;
    case ColorMode::kTrueColor:
      if (own_background) {
        if (fg == 15) add("1");
        else if (fg != 7) add(Rgb(38, kCgaRgb[fg]));
      } else if (!normal) {
        add(Rgb(38, kCgaRgb[fg]));
        add(Rgb(48, kCgaRgb[bg]));
      }
      break;
    case ColorMode::kNoColor:
      // A foreground brighter than the normal grey is a highlight; a dark
      // foreground on a coloured background is reverse video.
      if (fg >= 9) add("1");
      if (bg != 0 && (fg <= 6 || fg == 8)) add("7");
      break;
  }
  if (attr & 0x80) add("5");
  return p;
}

}  // namespace

void BuildTerminalTables(ColorMode mode, TerminalTables& tables) {
  std::map<std::string, int> classes = {{"", 0}};
  for (int a = 0; a < 256; ++a) {
    for (int t = kLineSgr; t <= kViewSgr; ++t) {
      std::string p = SgrParams(static_cast<uint8_t>(a), mode, t == kLineSgr);
      std::string seq = p.empty() ? "\x1b[0m" : "\x1b[0;" + p + "m";
      SgrEntry& e = tables.sgr[t][a];
      std::memcpy(e.seq, seq.data(), seq.size());
      e.len = static_cast<uint8_t>(seq.size());
      e.cls = classes.emplace(p, static_cast<int>(classes.size())).first->second;
    }

    std::string g;
    AppendCp437Glyph(g, static_cast<uint8_t>(a));
    Glyph& glyph = tables.glyph[a];
    std::memcpy(glyph.bytes, g.data(), g.size());
    glyph.len = static_cast<uint8_t>(g.size());
  }
}
