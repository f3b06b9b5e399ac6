/*
 * Checks that Freeze and Unfreeze put back the whole page state, and how the stack behaves at both
 * ends. A Snapshot copies the page apart from the stack under test, and ExpectSame later compares
 * it with the live Page. DrawOver does the damage in between.
 */
#include "tui/screen_save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "tui/test_screen.h"

extern bool fail_nothrow_new;  // windows_test.cpp

namespace {

class ScreenSaveTest : public testing::Test {
 protected:
  void SetUp() override { StartTestScreen(); }
};

struct Snapshot {
  TextPage page;
  CursorShape remembered;
  void Take() {
    page = Page;
    remembered = RememberedCursorShape();
  }
  void ExpectSame() const {
    // The loop covers the rows below Page.rows too, since Freeze copies all kMaxPageRows. ASSERT
    // leaves at the first wrong cell, so a broken page gives one message instead of thousands.
    for (int r = 0; r < kMaxPageRows; ++r)
      for (int c = 0; c < kPageCols; ++c) {
        ASSERT_EQ(Page.cells[r][c].ch, page.cells[r][c].ch) << c << "," << r;
        ASSERT_EQ(Page.cells[r][c].attr, page.cells[r][c].attr) << c << "," << r;
      }
    EXPECT_EQ(0, std::memcmp(Page.row_written, page.row_written,
                             sizeof page.row_written));
    EXPECT_EQ(Page.win_left, page.win_left);
    EXPECT_EQ(Page.win_top, page.win_top);
    EXPECT_EQ(Page.win_right, page.win_right);
    EXPECT_EQ(Page.win_bottom, page.win_bottom);
    EXPECT_EQ(Page.cur_col, page.cur_col);
    EXPECT_EQ(Page.cur_row, page.cur_row);
    EXPECT_EQ(Page.attr, page.attr);
    EXPECT_EQ(Page.cursor_start, page.cursor_start);
    EXPECT_EQ(Page.cursor_end, page.cursor_end);
    EXPECT_EQ(Page.cursor_hidden, page.cursor_hidden);
    EXPECT_EQ(RememberedCursorShape().start, remembered.start);
    EXPECT_EQ(RememberedCursorShape().end, remembered.end);
  }
};

// Everything a full-screen view changes.
void DrawOver() {
  SetWinShadow('e');
  OpenWin(AddWin(2, 3, 77, 21, 2, 8, 7, 1, 0, 7, " Ergebnis "), " ");
  WriteMarked(14, 4, 15, "Fehler $!");
  SetWindow(5, 5, 20, 10);
  GotoXY(3, 4);
  SetColors(15, 1);
  SetCursorShape(10, 20);
  HideCursor();
}

TEST_F(ScreenSaveTest, UnfreezeGivesBackEveryCellAndTheState) {
  FillPattern();
  SetWindow(10, 5, 60, 20);
  // Cursor, colours and shape differ from those DrawOver sets, so one left unrestored fails the
  // comparison.
  GotoXY(7, 3);
  SetColors(14, 4);
  SetCursorShape(10, 11);
  Snapshot before;
  before.Take();
  Freeze();
  DrawOver();
  Unfreeze();
  before.ExpectSame();
  EXPECT_EQ(ScreenSaveDepth(), 0);
}

// Each pair gives back its own state, the cursor shape too: the inner
// Freeze saw a hidden cursor, the outer one a visible block.
TEST_F(ScreenSaveTest, NestedCopiesComeBackInOrder) {
  FillPattern();
  SetCursorShape(10, 20);
  Snapshot outer;
  outer.Take();
  Freeze();
  DrawOver();
  Snapshot inner;
  inner.Take();
  Freeze();
  // Disturbs the page again after the inner Freeze, so that the inner Unfreeze has something to
  // undo.
  StartTextPage();
  SetCursorShape(10, 11);
  Unfreeze();
  inner.ExpectSame();
  Unfreeze();
  outer.ExpectSame();
}

TEST_F(ScreenSaveTest, UnfreezeOnAnEmptyStackDoesNothing) {
  FillPattern();
  Snapshot before;
  before.Take();
  Unfreeze();
  before.ExpectSame();
}

TEST_F(ScreenSaveTest, FifteenDeep) {
  for (int i = 1; i <= kScrmax; ++i) {
    // Each copy gets its own letter, 'B' for the first up to 'P' for the fifteenth, so the way
    // back proves the order.
    PutCell(0, 0, static_cast<uint8_t>('A' + i), 0x07);
    Freeze();
  }
  EXPECT_EQ(ScreenSaveDepth(), 15);
  for (int i = kScrmax; i >= 1; --i) {
    // Overwrites the letter, which can then only come from the copy. PutCell counts cells from 0,
    // CharAt from 1.
    PutCell(0, 0, '-', 0x07);
    Unfreeze();
    EXPECT_EQ(CharAt(1, 1), 'A' + i);
  }
}

TEST(ScreenSaveDeathTest, SixteenthCopyEnds) {
  StartTestScreen();
  // The loop runs from 0 to 15: fifteen calls fill the stack and the sixteenth ends the child
  // process.
  EXPECT_EXIT(
      {
        for (int i = 0; i <= kScrmax; ++i) Freeze();
      },
      testing::ExitedWithCode(1), "^ERROR in Unit xScr : Scrmax erreicht\n$");
}

TEST(ScreenSaveDeathTest, NoMemoryEnds) {
  StartTestScreen();
  // The flag is set inside the statement, so it changes only in the child and later tests can
  // still allocate.
  EXPECT_EXIT(
      {
        fail_nothrow_new = true;
        Freeze();
      },
      testing::ExitedWithCode(1),
      "^ERROR in Unit xScr : Freeze zuwenig Speicher \n$");
}

}  // namespace
