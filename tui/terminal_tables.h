// The byte tables the renderer draws with, made once per start: the UTF-8
// glyph of every CP437 character, and the SGR sequence of every attribute
// for the colour mode, for the line output and for the full-screen views.
#pragma once

#include <cstdint>

#include "tui/terminal_setup.h"

struct Glyph {
  char bytes[4];
  uint8_t len;
};

// An attribute's SGR sequence, and a class number that is the same for
// attributes that look the same (in NO_COLOR most of them): the renderer
// sends a sequence only when the class changes. Class 0 is the terminal's
// default.
struct SgrEntry {
  char seq[48];
  uint8_t len;
  int cls;
};

// Which of the two SGR tables: the lines keep the terminal's own
// background, the views draw every DOS colour.
enum SgrTable { kLineSgr = 0, kViewSgr = 1 };

struct TerminalTables {
  Glyph glyph[256];
  SgrEntry sgr[2][256];
};

void BuildTerminalTables(ColorMode mode, TerminalTables& tables);
