/*
 * Checks what the area painters do to the page by comparing its cells with a copy taken just
 * before. A drawing test fills the page with a pattern, takes a Snapshot, calls the painters and
 * then looks at cells inside and outside the painted area. Page, colour scheme, fill and status
 * lines are global, so the fixture resets them, and tests that loop over cases repeat the start
 * calls they depend on.
 */
#include "tui/frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cp437.h"
#include "tui/color_maps.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

namespace {

class FramesTest : public testing::Test {
 protected:
  // StartFrames comes after StartTextPage because it takes the screen rows from the page's current
  // window.
  void SetUp() override {
    StartTextPage();
    StartColorMaps();
    StartFrames();
  }
};

// Every cell a different character and attribute.
void FillPattern() {
  // Attributes run from 0x11 to 0xF0, so the shadow's 0x08 never occurs in the pattern and a
  // shadowed cell can't pass for an untouched one.
  for (int r = 0; r < Page.rows; ++r)
    for (int c = 0; c < kPageCols; ++c)
      PutCell(c, r, static_cast<uint8_t>('A' + (r + c) % 26),
              static_cast<uint8_t>(0x11 + (r * 7 + c * 3) % 0xE0));
}

// Copies the page when constructed, so it has to be declared after the pattern is painted and
// before the call under test.
struct Snapshot {
  std::vector<Cell> cells;
  Snapshot() {
    for (int r = 0; r < Page.rows; ++r)
      for (int c = 0; c < kPageCols; ++c) cells.push_back(Page.cells[r][c]);
  }
  const Cell& at(int col, int row) const {  // 1-based
    // Cells were stored row by row: column 80 of row 25 is 24 * 80 + 79 = 1999, the last of 2000.
    return cells[(row - 1) * kPageCols + col - 1];
  }
};

TEST_F(FramesTest, StartUpNotesTheScreenRows) {
  EXPECT_EQ(ScreenRows(), 25);
}

TEST_F(FramesTest, FillCoversTheWindowOnly) {
  struct Case {
    int scheme, fg, bg;
    uint8_t ch, attr;
  } cases[] = {
      {1, 0, 0, 0, 0x07},  // the start-up fill: "▒" light grey on black
      {1, 1, 3, 0xB1, 0x31},
      {4, 1, 3, 0xB1, 0x70},
      {1, 15, 12, '.', 0xCF},  // a bright background keeps bit 7 here
  };
  for (const Case& c : cases) {
    StartColorMaps();
    StartFrames();
    // Set after StartColorMaps, which would put it back to 1. The fill keeps logical colours and
    // FillWindow maps them: under scheme 4, 1 on 3 becomes 0 on 7, attribute 0x70.
    ColorScheme = c.scheme;
    // A character of 0 marks the case that keeps the fill StartFrames has set.
    if (c.ch != 0) SetFill(c.fg, c.bg, c.ch);
    uint8_t ch = c.ch ? c.ch : 0xB1;
    FillPattern();
    Snapshot before;
    SetWindow(3, 2, 10, 5);
    // Gives the cursor a known place, so the WhereX and WhereY checks below can tell whether the
    // fill moved it.
    GotoXY(2, 2);
    FillWindow();
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        const Cell& got = Page.cells[row - 1][col - 1];
        bool inside = col >= 3 && col <= 10 && row >= 2 && row <= 5;
        EXPECT_EQ(got.ch, inside ? ch : before.at(col, row).ch);
        EXPECT_EQ(got.attr, inside ? c.attr : before.at(col, row).attr)
            << col << "," << row;
      }
    EXPECT_EQ(WhereX(), 2);
    EXPECT_EQ(WhereY(), 2);
  }
}

TEST_F(FramesTest, StatusLines) {
  FillPattern();
  Snapshot before;
  DrawTopLine();
  DrawBottomLine();
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(Page.cells[row - 1][col - 1].ch, before.at(col, row).ch);
      EXPECT_EQ(Page.cells[row - 1][col - 1].attr, before.at(col, row).attr);
    }

  SetTopLine(" ZEK", 15, 1);
  SetWindow(5, 3, 60, 20);
  DrawTopLine();
  // Column 1, row 1 of the window is screen column 5, row 3, hence cells[2][4]. The four
  // characters end at index 7, and index 8 still shows the pattern.
  EXPECT_EQ(Page.cells[2][4].ch, ' ');
  EXPECT_EQ(Page.cells[2][5].ch, 'Z');
  EXPECT_EQ(Page.cells[2][7].attr, 0x1F);
  EXPECT_EQ(Page.cells[2][8].ch, before.at(9, 3).ch);

  SetWindow(1, 1, 80, 24);
  SetBottomLine(Str::Repeat(100, 'u'), 0, 7);
  DrawBottomLine();
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(Page.cells[23][col - 1].ch, 'u');
    EXPECT_EQ(Page.cells[23][col - 1].attr, 0x70);
  }
  EXPECT_EQ(Page.cells[24][0].ch, before.at(1, 25).ch) << "cut to 80";
  // The row is the number of the window's bottom screen row, counted in
  // window rows.
  SetWindow(1, 2, 80, 12);
  // The window starts on screen row 2, so its row 12 is screen row 2 + 12 - 1 = 13, index 12.
  SetBottomLine("b", 7, 0);
  DrawBottomLine();
  EXPECT_EQ(Page.cells[12][0].ch, 'b');
}

// Both edges are inclusive, so a rectangle whose right is below its left holds no cell; the cases
// use that for a missing strip.
struct Rect {
  int left, top, right, bottom;
  bool Holds(int col, int row) const {
    return col >= left && col <= right && row >= top && row <= bottom;
  }
};

// In the first case the bottom strip covers columns 4 to 80, 77 attributes plus 2 position bytes =
// 79; the right strip covers rows 4 to 25, 22 pairs plus 2 = 46.
TEST_F(FramesTest, ShadowAndExactRestore) {
  struct Case {
    Rect window;
    Rect bottom_strip, right_strip;  // empty when right < left
    int bottom_save_size, right_save_size;
  } cases[] = {
      // The result browser's window: both strips, crossing at 79..80, 25.
      {{2, 3, 78, 24}, {4, 25, 80, 25}, {79, 4, 80, 25}, 79, 46},
      // Right edge at 80: no right strip, the bottom strip ends at 80.
      {{10, 5, 80, 10}, {12, 11, 80, 11}, {0, 0, -1, 0}, 71, 0},
      // Right edge at 79: a right strip of one column.
      {{10, 5, 79, 10}, {12, 11, 80, 11}, {80, 6, 80, 11}, 71, 14},
      // Bottom edge on the last row: no bottom strip.
      {{10, 5, 40, 25}, {0, 0, -1, 0}, {41, 6, 42, 25}, 0, 42},
      {{1, 1, 5, 3}, {3, 4, 7, 4}, {6, 2, 7, 4}, 7, 8},
  };
  for (const Case& c : cases) {
    StartTextPage();
    StartColorMaps();
    StartFrames();
    FillPattern();
    Snapshot before;
    // Old contents show that ShadowWindow clears both texts even when a strip is not drawn.
    Str bottom_save = "old", right_save = "old";
    const Rect& w = c.window;
    ShadowWindow(w.left, w.top, w.right, w.bottom, bottom_save, right_save);
    EXPECT_EQ(bottom_save.size(), c.bottom_save_size) << w.left << "," << w.top;
    EXPECT_EQ(right_save.size(), c.right_save_size) << w.left << "," << w.top;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        bool shadow = c.bottom_strip.Holds(col, row) ||
                      c.right_strip.Holds(col, row);
        const Cell& got = Page.cells[row - 1][col - 1];
        EXPECT_EQ(got.ch, before.at(col, row).ch);
        EXPECT_EQ(got.attr, shadow ? 0x08 : before.at(col, row).attr)
            << col << "," << row;
      }
    // Something drawn over the shadow meanwhile keeps its characters.
    PutCell(79, 24, '*', Page.cells[24][79].attr);
    // Where the strips cross, the right save holds the 0x08 the bottom strip had just put there.
    // Only the bottom save, written back last, has the original attribute.
    RemoveShadow(bottom_save, right_save);
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col)
        EXPECT_EQ(Page.cells[row - 1][col - 1].attr, before.at(col, row).attr)
            << col << "," << row;
    EXPECT_EQ(Page.cells[24][79].ch, '*');
  }
}

TEST_F(FramesTest, ShadowsOfNestedWindowsComeOffInTurn) {
  FillPattern();
  Snapshot before;
  Str b1, r1, b2, r2;
  ShadowWindow(5, 5, 50, 15, b1, r1);
  ShadowWindow(40, 10, 70, 20, b2, r2);  // over the first one's shadow
  // Each save text records the page as its own ShadowWindow call found it. Where strips share a
  // cell, the later shadow must come off first, or its save would bring the earlier shadow's grey
  // back.
  RemoveShadow(b2, r2);
  RemoveShadow(b1, r1);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      EXPECT_EQ(Page.cells[row - 1][col - 1].attr, before.at(col, row).attr)
          << col << "," << row;
}

// On a 50-row screen a right strip of 49 rows is saved whole, so it comes
// off whole.
TEST_F(FramesTest, TallShadowIsRestoredWhole) {
  Page.rows = 50;
  // Has to precede StartFrames, which takes 50 from this window's bottom; with 25 noted, the strip
  // on row 50 would not be drawn.
  SetWindow(1, 1, 80, 50);
  StartColorMaps();
  StartFrames();
  EXPECT_EQ(ScreenRows(), 50);
  FillPattern();
  Snapshot before;
  Str bottom_save, right_save;
  // The right strip runs from row 2 to 50, so its save takes 2 + 49 * 2 = 100 bytes.
  ShadowWindow(1, 1, 70, 49, bottom_save, right_save);
  EXPECT_EQ(Page.cells[49][71].attr, 0x08);
  RemoveShadow(bottom_save, right_save);
  for (int row = 1; row <= 50; ++row)
    for (int col = 1; col <= 80; ++col)
      EXPECT_EQ(Page.cells[row - 1][col - 1].attr, before.at(col, row).attr)
          << col << "," << row;
}

TEST_F(FramesTest, FrameCharacters) {
  // top left, top right, bottom left, bottom right, horizontal, vertical,
  // left tee, right tee, top tee, bottom tee.
  const char* glyphs[12] = {
      "          ", "┌┐└┘─│├┤┬┴", "╒╕╘╛═│╞╡╤╧", "╓╖╙╜─║╟╢╥╨",
      "╔╗╚╝═║╠╣╦╩", "───── ────", "═════ ════", "          ",
      "■■■■■■■■■■", "██████████", "╤╕╘╛═│╞╡╤╧", "╤╕╧╛═│╞╡╤╧",
  };
  for (int style = 0; style < 12; ++style) {
    const FrameChars& f = FrameStyle[style];
    // The codes must follow the order of the glyph strings; converted to UTF-8, 0xDA of style 1
    // compares as "┌".
    std::string codes = {
        static_cast<char>(f.top_left),   static_cast<char>(f.top_right),
        static_cast<char>(f.bottom_left), static_cast<char>(f.bottom_right),
        static_cast<char>(f.horizontal), static_cast<char>(f.vertical),
        static_cast<char>(f.left_tee),   static_cast<char>(f.right_tee),
        static_cast<char>(f.top_tee),    static_cast<char>(f.bottom_tee)};
    EXPECT_EQ(Cp437ToUtf8(codes), glyphs[style]) << "style " << style;
  }
}

}  // namespace
