// For tests: the characters of the page's rows, as they are stored (CP437).
#pragma once

#include <string>

#include "tui/text_page.h"

// count characters of page row row, from column col on (both 0-based).
inline std::string PageText(int row, int col = 0, int count = kPageCols) {
  BringPageUpToDate();
  std::string s;
  for (int c = col; c < col + count; ++c)
    s += static_cast<char>(Page.cells[row][c].ch);
  return s;
}

// The whole row without its trailing blanks.
inline std::string PageRow(int row) {
  std::string s = PageText(row);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
