/*
 * Checks the page height a text mode gives for a terminal's height, and that closing a view undoes
 * mode changes, drawing and leftover screen saves made while it was open.
 */
#include "tui/full_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/frames.h"
#include "tui/terminal_output.h"
#include "tui/test_screen.h"
#include "tui/test_terminal.h"

namespace {

// The small font's rows only where the terminal has them; mode 3 is 25.
TEST(TextMode, SmallFontRowsFollowTheTerminalsHeight) {
  struct Case {
    int terminal_rows;
    // The page rows expected in the small font: 49 terminal rows miss 50 and fall to 43, 42 fall
    // to 25.
    int rows;
  } cases[] = {{60, 50}, {50, 50}, {49, 43}, {43, 43}, {42, 25}, {24, 25}};
  for (const Case& c : cases) {
    StartTestScreen();
    std::string out;
    TerminalSetup s = CaptureSetup(TerminalMode::kLines, &out);
    s.rows = c.terminal_rows;
    StartTerminalOutputWith(s);
    // With a view open, 49 terminal rows would give 49 page rows, not 43.
    StartFullScreen();
    SetTextMode(kTextMode80x25 | kTextModeSmallFont);
    EXPECT_EQ(Page.rows, c.rows) << c.terminal_rows;
    EXPECT_EQ(ScreenRows(), c.rows);
    EXPECT_EQ(Page.win_bottom, c.rows);
    SetTextMode(kTextMode80x25);
    EXPECT_EQ(Page.rows, 25);
    FinishTerminalOutput();
  }
}

// Closing the view gives back the text mode of its opening and the page.
TEST(FullScreenView, ClosingGivesBackModeAndPage) {
  StartTestScreen();
  StartFullScreen();
  FillPattern();
  TextPage before = Page;
  OpenFullScreenView();
  EXPECT_TRUE(FullScreenViewOpen());
  SetTextMode(kTextMode80x25 | kTextModeSmallFont);
  ClearWindow();
  // Two saves left on top of the view's own: closing must unwind all three to reach the depth at
  // opening.
  Freeze();
  Freeze();
  CloseFullScreenView();
  EXPECT_FALSE(FullScreenViewOpen());
  EXPECT_EQ(CurrentTextMode(), kTextMode80x25);
  EXPECT_EQ(ScreenSaveDepth(), 0);
  // Compares characters only, not attributes.
  for (int r = 1; r <= 25; ++r) ASSERT_EQ(RowText(r), [&] {
      std::string s;
      for (int c = 0; c < kPageCols; ++c) s += static_cast<char>(before.cells[r - 1][c].ch);
      return s;
    }()) << r;
}

}  // namespace
