/*
 * Checks the progress line by drawing it with ShowProgress onto the in-memory text page and
 * reading back characters, colour attributes and cursor. The fixture resets page, colours and run
 * state before each test, so a test sets just the search root and label it needs.
 */
#include "search/walk.h"

#include <gtest/gtest.h>

#include <string>

#include "search/run_state.h"
#include "tui/color_maps.h"
#include "tui/test_page_text.h"
#include "tui/text_page.h"

namespace {

std::string RowText(int row) { return PageRow(row); }

class ProgressLine : public testing::Test {
 protected:
  void SetUp() override {
    StartTextPage();
    StartColorMaps();
    StartRunState();
    // GotoXY counts from 1 while Page.cells and RowText count from 0, so this row is index 23
    // below.
    GotoXY(1, 24);
  }
};

TEST_F(ProgressLine, NamesTheDriveAndItsLabelHighlighted) {
  RunState.SearchRoot = "C:";
  RunState.DriveLabel = "DATEN";
  ConsoleWriteText("alte Zeile, die ganz verschwinden muss, bis zum Ende hin");
  GotoXY(1, 24);
  ShowProgress();
  EXPECT_EQ(RowText(23),
            "Durchsuche Laufwerk C:  [DATEN] bitte warten, Abbruch mit ESC");
  // The drive and label in white, "Abbruch mit ESC" too, the rest grey.
  EXPECT_EQ(Page.cells[23][0].attr, 0x07);
  // The opening words fill columns 0 to 19; "C:" starts at 20 and "[DATEN]" ends at 30.
  EXPECT_EQ(Page.cells[23][20].attr, 0x0F);
  EXPECT_EQ(Page.cells[23][30].attr, 0x0F);
  EXPECT_EQ(Page.cells[23][31].attr, 0x07);
  EXPECT_EQ(Page.cells[23][46].attr, 0x0F);
  EXPECT_EQ(Page.cur_row, 23);
  EXPECT_EQ(Page.cur_col, 0);
  EXPECT_EQ(Page.attr, 0x07);
}

TEST_F(ProgressLine, MarkupCharactersInPathAndLabelAreShown) {
  RunState.SearchRoot = "C:\\$A%B#";
  RunState.DriveLabel = "L&%";
  ShowProgress();
  EXPECT_EQ(RowText(23),
            "Durchsuche Laufwerk C:\\$A%B#  [L&%] bitte warten, Abbruch mit "
            "ESC");
  // Highlighted from the path to the closing bracket.
  for (int c = 20; c <= 34; ++c) EXPECT_EQ(Page.cells[23][c].attr, 0x0F) << c;
  EXPECT_EQ(Page.cells[23][35].attr, 0x07);
}

TEST_F(ProgressLine, ALongStartPathNeverReachesTheLastColumn) {
  // These 64 characters after the 20 of the opening words already pass column 80, so the line must
  // be cut.
  RunState.SearchRoot =
      "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGG";
  RunState.DriveLabel = "LANGESLABEL";
  ShowProgress();
  std::string row = RowText(23);
  EXPECT_EQ(row.size(), 79u) << row;
  EXPECT_EQ(row.substr(0, 20), "Durchsuche Laufwerk ");
  // Nothing scrolled and nothing spilled onto the next row.
  EXPECT_EQ(Page.cur_row, 23);
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(RowText(22), "");
}

}  // namespace
