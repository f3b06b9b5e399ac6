#include "tui/frames.h"

#include "tui/color_maps.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

namespace {

struct Fill {
  int fg, bg;
  uint8_t ch;
};
Fill fill;

struct StatusLine {
  Text<80> text;
  int fg, bg;
};
StatusLine top_line, bottom_line;

int screen_rows = 25;

// The attribute the area painters store: the map applied to both colours
// as they are, background in the high four bits. Callers pass logical
// colours 0..15; the mask keeps anything else inside the map.
uint8_t MappedAttribute(int fg, int bg) {
  const ColorMap& m = ActiveColorMap();
  return static_cast<uint8_t>(m[bg & 0x0F] * 16 + m[fg & 0x0F]);
}

// 1-based screen coordinates; cells off the page read as 0 and take nothing.
bool OnPage(int col, int row) {
  return col >= 1 && col <= kPageCols && row >= 1 && row <= Page.rows;
}
uint8_t AttrAt(int col, int row) {
  BringPageUpToDate();
  return OnPage(col, row) ? Page.cells[row - 1][col - 1].attr : 0;
}
void SetAttrAt(int col, int row, uint8_t attr) {
  if (OnPage(col, row)) SetCellAttr(col - 1, row - 1, attr);
}

}  // namespace

void SetFill(int fg, int bg, uint8_t ch) { fill = {fg, bg, ch}; }

void FillWindow() {
  uint8_t attr = MappedAttribute(fill.fg, fill.bg);
  for (int row = Page.win_top; row <= Page.win_bottom; ++row)
    for (int col = Page.win_left; col <= Page.win_right; ++col)
      PutCell(col - 1, row - 1, fill.ch, attr);
}

void SetTopLine(const Str& text, int fg, int bg) {
  ScreenColors c = MapColors(fg, bg);
  top_line = {Text<80>(text), c.fg, c.bg};
}

void DrawTopLine() {
  if (!top_line.text.empty())
    WriteDirect(1, 1, top_line.fg, top_line.bg, top_line.text);
}

void SetBottomLine(const Str& text, int fg, int bg) {
  bottom_line = {Text<80>(text), fg, bg};
}

void DrawBottomLine() {
  if (!bottom_line.text.empty())
    WriteDirect(1, Page.win_bottom, bottom_line.fg, bottom_line.bg,
                bottom_line.text);
}

void ShadowWindow(int left, int top, int right, int bottom, Str& bottom_save,
                  Str& right_save) {
  uint8_t shadow = ActiveColorMap()[8];  // dark grey on black
  bottom_save.Clear();
  right_save.Clear();
  if (bottom + 1 <= screen_rows) {
    int row = bottom + 1;
    bottom_save += static_cast<uint8_t>(left + 2);
    bottom_save += static_cast<uint8_t>(row);
    for (int col = left + 2; col <= right + 2 && col <= kPageCols; ++col) {
      bottom_save += AttrAt(col, row);
      SetAttrAt(col, row, shadow);
    }
  }
  if (right <= kPageCols - 1) {
    right_save += static_cast<uint8_t>(right);
    right_save += static_cast<uint8_t>(top + 1);
    for (int row = top + 1; row <= bottom + 1 && row <= screen_rows; ++row) {
      // Right of column 79 the second column is off the page: it saves a 0
      // and takes no shadow, so every row keeps its two bytes.
      for (int col = right + 1; col <= right + 2; ++col) {
        right_save += AttrAt(col, row);
        SetAttrAt(col, row, shadow);
      }
    }
  }
}

void RemoveShadow(const Str& bottom_save, const Str& right_save) {
  if (!right_save.empty()) {
    int c = right_save[0], r = right_save[1];
    for (int k = 1; k <= right_save.size() / 2 - 1; ++k) {
      SetAttrAt(c + 1, r + k - 1, right_save[2 * k]);
      SetAttrAt(c + 2, r + k - 1, right_save[2 * k + 1]);
    }
  }
  if (!bottom_save.empty()) {
    int c = bottom_save[0], r = bottom_save[1];
    for (int k = 3; k <= bottom_save.size(); ++k)
      SetAttrAt(c + k - 3, r, bottom_save[k - 1]);
  }
}

int ScreenRows() { return screen_rows; }

void SetScreenRows(int rows) { screen_rows = rows; }

void StartFrames() {
  SetFill(7, 0, 0xB1);
  top_line = {};
  bottom_line = {};
  screen_rows = Page.win_bottom;
}
