// For tests that draw on the screen: the screen's units started afresh, a
// page full of distinct cells, and cells read back by 1-based screen
// coordinates, as the windows count them. The page's text by 0-based rows
// alone is test_page_text.h.
#pragma once

#include <string>

#include "support/xerror.h"
#include "tui/color_maps.h"
#include "tui/frames.h"
#include "tui/cursor.h"
#include "tui/screen_save.h"
#include "tui/screen_writer.h"
#include "tui/test_page_text.h"
#include "tui/text_page.h"
#include "tui/windows.h"

// The page, colours, writers, cursor, windows and screen stack as at
// start-up. XError writes to standard error, where death tests read it.
inline void StartTestScreen() {
  StartTextPage();
  StartColorMaps();
  StartFrames();
  StartScreenWriter();
  SetErrorLineWriter(nullptr);
  StartCursor();
  StartWindows();
  StartScreenSave();
}

// Every cell a different character and attribute, so a writer that
// touches a cell it should not shows.
inline void FillPattern() {
  for (int r = 0; r < Page.rows; ++r)
    for (int c = 0; c < kPageCols; ++c)
      PutCell(c, r, static_cast<uint8_t>('A' + (r + c) % 26),
              static_cast<uint8_t>(0x20 + (r * 3 + c) % 0x50));
}
inline uint8_t PatternChar(int col, int row) {
  return static_cast<uint8_t>('A' + (row - 1 + col - 1) % 26);
}
inline uint8_t PatternAttr(int col, int row) {
  return static_cast<uint8_t>(0x20 + ((row - 1) * 3 + col - 1) % 0x50);
}

inline uint8_t CharAt(int col, int row) {
  BringPageUpToDate();
  return Page.cells[row - 1][col - 1].ch;
}
inline uint8_t AttrAt(int col, int row) {
  BringPageUpToDate();
  return Page.cells[row - 1][col - 1].attr;
}
// The characters of screen row row (1-based, as the windows count) from
// column col on, count of them.
inline std::string RowText(int row, int col = 1, int count = kPageCols) {
  return PageText(row - 1, col - 1, count);
}
