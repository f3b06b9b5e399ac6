#include "tui/text_page.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/test_page_text.h"

namespace {

class TextPageTest : public ::testing::Test {
 protected:
  void SetUp() override { StartTextPage(); }
};

TEST_F(TextPageTest, StartsBlankWithTheCursorOnTheLastRow) {
  EXPECT_EQ(Page.rows, 25);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
  EXPECT_EQ(PageText(0), std::string(80, ' '));
  EXPECT_EQ(Page.cells[24][79].attr, 0x07);
  for (int r = 0; r < 25; ++r) EXPECT_FALSE(Page.row_written[r]);
}

TEST_F(TextPageTest, ControlsActAsControls) {
  struct Case {
    const char* text;
    const char* row24;  // start of the last row afterwards
    int x;
  };
  const Case cases[] = {
      {"abc\rX", "Xbc", 2},   // CR: back to the window's left edge
      {"abc\bX", "abX", 4},   // BS moves back without erasing
      {"\b\bX", "X  ", 2},    // BS stops at the left edge
      {"ab\x07" "c", "abc", 4},  // BEL puts nothing on the page
      {"ab\ncd", "  cd", 5},  // LF alone keeps the column
  };
  for (const Case& c : cases) {
    StartTextPage();
    ConsoleWriteText(c.text);
    std::string want = c.row24;
    EXPECT_EQ(PageText(24, 0, static_cast<int>(want.size())), want) << c.text;
    EXPECT_EQ(WhereX(), c.x) << c.text;
  }
}

TEST_F(TextPageTest, LineFeedOnTheLastRowScrollsThePage) {
  ConsoleWriteText("first\r\nsecond");
  EXPECT_EQ(PageText(23, 0, 6), "first ");
  EXPECT_EQ(PageText(24, 0, 7), "second ");
  EXPECT_EQ(WhereY(), 25);
  // The written marks move with their rows.
  EXPECT_TRUE(Page.row_written[23]);
  EXPECT_TRUE(Page.row_written[24]);
  EXPECT_FALSE(Page.row_written[22]);
}

TEST_F(TextPageTest, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  // Eighty characters on the last row: the cursor wraps below the page,
  // which scrolls at once, as on the PC.
  ConsoleWriteText(std::string(80, 'x'));
  EXPECT_EQ(PageText(23), std::string(80, 'x'));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
  EXPECT_EQ(PageText(24), std::string(80, ' '));
}

TEST_F(TextPageTest, WindowKeepsWritesInsideAndScrollsOnlyItself) {
  ConsoleWriteText("outside");  // row 24, below the window
  PutCell(0, 1, 'T', 0x07);     // row 1, above it
  SetWindow(11, 3, 15, 4);      // 5 columns, 2 rows
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  Page.attr = 0x1E;
  ConsoleWriteText("abcdefghijklm");
  // "abcde" scrolled out of the window, "fghij" moved up, "klm" below.
  EXPECT_EQ(PageText(2).substr(9, 7), " fghij ");
  EXPECT_EQ(PageText(3).substr(9, 7), " klm   ");
  EXPECT_EQ(Page.cells[3][13].attr, 0x1E);  // the new row in the attribute
  EXPECT_EQ(Page.cells[1][0].ch, 'T');
  EXPECT_EQ(PageText(24, 0, 7), "outside");
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(TextPageTest, GotoXYIsRelativeToTheWindowAndIgnoresOutsidePlaces) {
  SetWindow(5, 10, 20, 12);
  GotoXY(3, 2);
  EXPECT_EQ(Page.cur_col, 6);
  EXPECT_EQ(Page.cur_row, 10);
  const int outside[][2] = {{0, 1}, {1, 0}, {17, 1}, {1, 4}};
  for (const auto& p : outside) {
    GotoXY(p[0], p[1]);
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 2);
  }
}

TEST_F(TextPageTest, InvalidWindowIsIgnored) {
  const int bad[][4] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
                        {1, 1, 80, 26}, {10, 1, 9, 25}, {1, 5, 80, 4}};
  for (const auto& w : bad) {
    SetWindow(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(Page.win_left, 1);
    EXPECT_EQ(Page.win_top, 1);
    EXPECT_EQ(Page.win_right, 80);
    EXPECT_EQ(Page.win_bottom, 25);
  }
}

TEST_F(TextPageTest, ClearsUseTheCurrentAttributeAndStayInTheWindow) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) PutCell(c, r, '#', 0x07);
  SetWindow(3, 2, 6, 3);
  Page.attr = 0x30;
  ClearWindow();
  EXPECT_EQ(PageText(1).substr(0, 8), "##    ##");
  EXPECT_EQ(PageText(2).substr(0, 8), "##    ##");
  EXPECT_EQ(PageText(3).substr(0, 8), "########");
  EXPECT_EQ(Page.cells[1][2].attr, 0x30);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);

  SetWindow(1, 5, 10, 5);
  GotoXY(4, 1);
  ClearToLineEnd();
  EXPECT_EQ(PageText(4).substr(0, 12), "###       ##");
  EXPECT_EQ(WhereX(), 4);
}

TEST_F(TextPageTest, InsertAndDeleteLineWithinTheWindow) {
  const char* lines[] = {"one", "two", "three", "four"};
  for (int r = 0; r < 4; ++r) {
    GotoXY(1, r + 1);
    ConsoleWriteText(lines[r]);
  }
  SetWindow(1, 1, 80, 3);  // "four" lies below the window
  GotoXY(1, 2);
  InsertLine();
  EXPECT_EQ(PageText(0, 0, 5), "one  ");
  EXPECT_EQ(PageText(1, 0, 5), "     ");
  EXPECT_EQ(PageText(2, 0, 5), "two  ");
  EXPECT_EQ(PageText(3, 0, 5), "four ");
  DeleteLine();
  DeleteLine();
  EXPECT_EQ(PageText(1, 0, 5), "     ");
  EXPECT_EQ(PageText(2, 0, 5), "     ");
  EXPECT_EQ(PageText(3, 0, 5), "four ");
}

TEST_F(TextPageTest, DirectCellsIgnorePlacesOffThePage) {
  PutCell(79, 24, 'z', 0x4E);
  PutCell(80, 0, 'q', 0x07);
  PutCell(-1, 0, 'q', 0x07);
  PutCell(0, 25, 'q', 0x07);
  SetCellAttr(79, 24, 0x70);
  SetCellAttr(0, -1, 0x70);
  EXPECT_EQ(Page.cells[24][79].ch, 'z');
  EXPECT_EQ(Page.cells[24][79].attr, 0x70);
  EXPECT_EQ(PageText(0), std::string(80, ' '));
  EXPECT_EQ(WhereX(), 1);  // the cursor does not move
  EXPECT_TRUE(Page.row_written[24]);
  EXPECT_FALSE(Page.row_written[0]);
}

TEST_F(TextPageTest, ClearingIsNotWriting) {
  ClearWindow();
  ClearToLineEnd();
  for (int r = 0; r < 25; ++r) EXPECT_FALSE(Page.row_written[r]);
}

}  // namespace
