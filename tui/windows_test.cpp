/*
 * Checks the window manager by drawing into a test screen and reading back characters, attributes
 * and the console window state. The drawing tests mostly fill the page with a known pattern,
 * define a window with AddWin, open it and perhaps close it, then compare cells with values worked
 * out from the window's position and size. Later tests cover colour mapping, field access by
 * command number and numbering up to the table's limit. The error cases run separately as death
 * tests, since a failure ends the program.
 */
#include "tui/windows.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "tui/test_screen.h"

// The windows and the screen stack take their blocks with nothrow new, and
// end the program when none is left. This test program can make that
// allocation fail.
bool fail_nothrow_new = false;
// Replaces just the nothrow form, so ordinary allocations by strings and the test framework still
// work while the flag is set. It forwards to the throwing form and turns an exception into null,
// because this function is noexcept and a nothrow caller tests for null.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (fail_nothrow_new) return nullptr;
  try {
    return ::operator new(n);
  } catch (...) {
    return nullptr;
  }
}

namespace {

constexpr uint8_t kFill = 0xB1;

// Each test starts from a fresh screen. The tests that expect the first AddWin to return 1 depend
// on StartTestScreen leaving the window table empty.
class WindowsTest : public testing::Test {
 protected:
  void SetUp() override { StartTestScreen(); }
};

// The result browser's list window, shadows on, over a page full of
// distinct cells: every cell of the page is frame, title, inside, shadow
// or left as it was.
TEST_F(WindowsTest, OpenDrawsFrameTitleInsideAndShadowAndNothingElse) {
  FillPattern();
  SetWinShadow('e');
  int n = AddWin(2, 3, 77, 21, 2, 8, 7, 1, 0, 7, " Ergebnis ");
  EXPECT_EQ(n, 1);
  OpenWin(n, " ");
  const std::string title = " Ergebnis ";
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // The expectation starts as the untouched pattern and the branches below override it, so a
      // stray write outside frame, title, inside and shadow fails too.
      uint8_t ch = PatternChar(c, r), attr = PatternAttr(c, r);
      // X 2 and W 77 give columns 2..78; Y 3 and H 21 put the bottom line on row 24.
      bool frame_row = (r == 3 || r == 24) && c >= 2 && c <= 78;
      bool frame_col = (c == 2 || c == 78) && r >= 4 && r <= 23;
      if (frame_row || frame_col) {
        // An attribute holds the background in the high four bits and the foreground in the low
        // four: frame colours 8 on 7 give 0x78, text colours 0 on 7 give 0x70.
        attr = 0x78;
        if (r == 3) {
          ch = c == 2 ? 0xD5 : c == 78 ? 0xB8 : 0xCD;
          if (c == 4) ch = 0xB5;
          // The title's ten characters take columns 5..14, so the closing tee lands on column 15.
          if (c == 5 + static_cast<int>(title.size())) ch = 0xC6;
          if (c >= 5 && c < 5 + static_cast<int>(title.size())) {
            ch = static_cast<uint8_t>(title[c - 5]);
            attr = 0x70;
          }
        } else if (r == 24) {
          ch = c == 2 ? 0xD4 : c == 78 ? 0xBE : 0xCD;
        } else {
          ch = 0xB3;
        }
      } else if (c >= 3 && c <= 77 && r >= 4 && r <= 23) {
        ch = ' ';
        attr = 0x70;
      } else if (((c == 79 || c == 80) && r >= 4) || (r == 25 && c >= 4)) {
        // The shadow lies two columns right of the window and one row below it: columns 79 and 80
        // from row 4, and row 25 from column 4.
        attr = 0x08;  // shadow: dark grey, the character stays
      }
      ASSERT_EQ(CharAt(c, r), ch) << c << "," << r;
      ASSERT_EQ(AttrAt(c, r), attr) << c << "," << r;
    }
  }
  // The inside is the console window, in the text colours, cursor on its
  // first cell.
  EXPECT_EQ(Page.win_left, 3);
  EXPECT_EQ(Page.win_top, 4);
  EXPECT_EQ(Page.win_right, 77);
  EXPECT_EQ(Page.win_bottom, 23);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(Page.attr, 0x70);
}

// Closing fills the window and the column right of it; the shadowed cells
// get their colours back, the filled ones keep the fill character.
TEST_F(WindowsTest, CloseFillsAndRemovesTheShadowExactly) {
  FillPattern();
  SetWinShadow('e');
  int n = AddWin(2, 3, 77, 21, 2, 8, 7, 1, 0, 7, " Ergebnis ");
  OpenWin(n, " ");
  CloseWin(n);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      bool filled = c >= 2 && c <= 79 && r >= 3 && r <= 24;
      // Column 79 is both filled and shadowed. It ends with the fill character but its old
      // attribute, so the saved attributes must win over the fill's 0x07. Row 3 of that column has
      // no shadow and keeps 0x07.
      bool unshadowed = c == 79 && r >= 4 && r <= 24;
      uint8_t ch = filled ? kFill : PatternChar(c, r);
      uint8_t attr = filled && !unshadowed ? 0x07 : PatternAttr(c, r);
      ASSERT_EQ(CharAt(c, r), ch) << c << "," << r;
      ASSERT_EQ(AttrAt(c, r), attr) << c << "," << r;
    }
  }
  // A second close has no shadow left to give back.
  PutCell(79, 24, 'x', 0x4E);
  CloseWin(n);
  EXPECT_EQ(AttrAt(80, 25), 0x4E);
}

// The window covers columns 41..80, so a right shadow would fall on columns 81 and 82, off the
// screen. The bottom shadow still starts two columns in, at column 43.
TEST_F(WindowsTest, WindowAtTheRightEdge) {
  FillPattern();
  SetWinShadow('e');
  int n = AddWin(41, 5, 40, 10, 1, 7, 0, 1, 7, 0, " ");
  OpenWin(n, " ");
  // No right shadow; the bottom one ends at column 80.
  EXPECT_EQ(AttrAt(80, 10), 0x07);  // the frame
  EXPECT_EQ(AttrAt(42, 16), PatternAttr(42, 16));
  for (int c = 43; c <= 80; ++c) EXPECT_EQ(AttrAt(c, 16), 0x08) << c;
  CloseWin(n);
  for (int r = 5; r <= 15; ++r)
    for (int c = 41; c <= 80; ++c) ASSERT_EQ(CharAt(c, r), kFill) << c << r;
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(AttrAt(c, 16), PatternAttr(c, 16));
}

// The window covers columns 10..29 and rows 5..10, so the cells checked are where its shadow would
// otherwise lie.
TEST_F(WindowsTest, NoShadowWhenSwitchedOff) {
  FillPattern();
  SetWinShadow('x');
  OpenWin(AddWin(10, 5, 20, 5, 1, 7, 0, 1, 7, 0, " "), " ");
  for (int r = 6; r <= 11; ++r) EXPECT_EQ(AttrAt(30, r), PatternAttr(30, r));
  for (int c = 12; c <= 31; ++c) EXPECT_EQ(AttrAt(c, 11), PatternAttr(c, 11));
}

TEST_F(WindowsTest, EveryFrameStyle) {
  // Entry 0 is an empty placeholder, so the index equals the style number.
  struct Style {
    uint8_t tl, tr, bl, br, h, v, left_tee, right_tee;
  } styles[] = {
      {},
      {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC3, 0xB4},
      {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xC6, 0xB5},
      {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA, 0xC7, 0xB6},
      {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xCC, 0xB9},
      {0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0x20, 0xC4, 0xC4},
      {0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0x20, 0xCD, 0xCD},
      {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
      {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
      {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
      {0xD1, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xC6, 0xB5},
      {0xD1, 0xB8, 0xCF, 0xBE, 0xCD, 0xB3, 0xC6, 0xB5},
  };
  for (int s = 1; s <= 11; ++s) {
    SCOPED_TRACE(s);
    StartTestScreen();
    OpenWin(AddWin(10, 5, 20, 6, s, 7, 0, 1, 7, 0, "T"), " ");
    const Style& e = styles[s];
    EXPECT_EQ(CharAt(10, 5), e.tl);
    EXPECT_EQ(CharAt(11, 5), e.h);
    // The tee named for the right side stands before the title, and the left one after it.
    EXPECT_EQ(CharAt(12, 5), e.right_tee);
    EXPECT_EQ(CharAt(13, 5), 'T');
    EXPECT_EQ(CharAt(14, 5), e.left_tee);
    EXPECT_EQ(CharAt(15, 5), e.h);
    EXPECT_EQ(CharAt(29, 5), e.tr);
    EXPECT_EQ(CharAt(10, 11), e.bl);
    EXPECT_EQ(CharAt(20, 11), e.h);
    EXPECT_EQ(CharAt(29, 11), e.br);
    EXPECT_EQ(CharAt(10, 8), e.v);
    EXPECT_EQ(CharAt(29, 8), e.v);
  }
}

// At width 16 the title gets 10 cells, so the 13 characters of the stored title are cut after "
// Gespeiche". Two corners, two tees and one line cell on each side fill the other six.
TEST_F(WindowsTest, TitleForOneOpeningAndCutToWidthMinusSix) {
  int n = AddWin(10, 5, 16, 6, 2, 7, 0, 1, 7, 0, " Gespeichert ");
  OpenWin(n, " ");
  EXPECT_EQ(RowText(5, 10, 16), "\xD5\xCD\xB5 Gespeiche\xC6\xCD\xB8");
  EXPECT_EQ(AttrAt(13, 5), 0x07);
  OpenWin(n, "Anders");
  // The literal is split before "Anders" because A is a hex digit and would otherwise be read as
  // part of the escape.
  EXPECT_EQ(RowText(5, 10, 16),
            "\xD5\xCD\xB5" "Anders\xC6\xCD\xCD\xCD\xCD\xCD\xB8");
  OpenWin(n, " ");
  EXPECT_EQ(RowText(5, 12, 12), "\xB5 Gespeiche\xC6");
  // The cut applies to drawing only; the stored title stays whole.
  EXPECT_EQ(WindowTable.slot[n - 1]->Title, " Gespeichert ");
// An empty stored title leaves the frame line plain.
  OpenWin(AddWin(10, 15, 20, 3, 2, 7, 0, 1, 7, 0, ""), "   ");
  EXPECT_EQ(RowText(15, 10, 20), "\xD5" + std::string(18, '\xCD') + "\xB8");
}

// H = 1: no inside rows; the rectangle keeps the frame background.
TEST_F(WindowsTest, WindowWithoutInsideRows) {
  FillPattern();
  OpenWin(AddWin(10, 5, 20, 1, 1, 15, 1, 1, 14, 4, " "), " ");
  EXPECT_EQ(RowText(5, 10, 20), "\xDA" + std::string(18, '\xC4') + "\xBF");
  EXPECT_EQ(RowText(6, 10, 20), "\xC0" + std::string(18, '\xC4') + "\xD9");
  EXPECT_EQ(AttrAt(15, 6), 0x1F);
  EXPECT_EQ(CharAt(15, 7), PatternChar(15, 7));
}

TEST_F(WindowsTest, ColoursAreStoredMappedAndFieldsByCommand) {
  // The scheme must be set before AddWin, which maps the colours. Switching it back afterwards
  // leaves the stored values as they are.
  ColorScheme = 4;
  int n = AddWin(2, 3, 77, 21, 2, 15, 1, 1, 4, 9, " ");
  EXPECT_EQ(xGetWinKoord(6, n), 10);  // white -> bright
  EXPECT_EQ(xGetWinKoord(7, n), 0);   // blue -> black
  EXPECT_EQ(xGetWinKoord(9, n), 9);   // red -> underlined
  EXPECT_EQ(xGetWinKoord(10, n), 0);  // light blue as background: blue
  ColorScheme = 1;
  // Height comes before width here, the reverse of AddWin's parameters.
  const uint8_t start[] = {2, 3, 21, 77, 2};
  for (int cmd = 1; cmd <= 5; ++cmd) EXPECT_EQ(xGetWinKoord(cmd, n), start[cmd - 1]);
  EXPECT_EQ(xGetWinKoord(8, n), 1);
  for (int cmd = 1; cmd <= 10; ++cmd) {
    xSetWinKoord(cmd, n, static_cast<uint8_t>(100 + cmd));
    EXPECT_EQ(xGetWinKoord(cmd, n), 100 + cmd) << cmd;
  }
  // The opening effect: start-up values, then stored and read back.
  const uint8_t effect[] = {1, 10, 5, 10, 2, 'f'};
  for (int cmd = 11; cmd <= 16; ++cmd)
    EXPECT_EQ(xGetWinKoord(cmd, 0), effect[cmd - 11]) << cmd;
  SetWinEffect('e', 2, 30, 40, 50, 60);
  // Commands 12 to 15 give steps before delays, while SetWinEffect takes delays first, so 50 and
  // 60 come ahead of 30 and 40.
  const uint8_t set[] = {2, 50, 60, 30, 40, 'e'};
  for (int cmd = 11; cmd <= 16; ++cmd)
    EXPECT_EQ(xGetWinKoord(cmd, 0), set[cmd - 11]) << cmd;
  xSetWinKoord(16, 0, 'f');
  EXPECT_EQ(xGetWinKoord(16, 0), 'f');
}

TEST_F(WindowsTest, FiftyWindowsAreNumberedInOrder) {
  for (int i = 1; i <= 50; ++i)
    EXPECT_EQ(AddWin(1, 1, 10, 3, 1, 7, 0, 1, 7, 0, " "), i);
  EXPECT_EQ(WindowTable.WinAnz, 50);
  StartWindows();
  EXPECT_EQ(AddWin(1, 1, 10, 3, 1, 7, 0, 1, 7, 0, " "), 1);
}

// The action is a plain function pointer, so its lambdas cannot capture. The line is a regular
// expression, which is why the full stop in "Max." is escaped.
struct ErrorCase {
  const char* name;
  void (*act)();
  const char* line;
};

class WindowErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(WindowErrorTest, EndsWithItsLine) {
  StartTestScreen();
  // The action runs in a child process, so the windows it defines and the allocation flag it sets
  // do not reach later tests. The anchors require the message to be the whole error output.
  EXPECT_EXIT(GetParam().act(), testing::ExitedWithCode(1),
              std::string("^ERROR in Unit xWin : ") + GetParam().line + "\n$");
}

void DefineOne() { AddWin(1, 1, 10, 3, 1, 7, 0, 1, 7, 0, " "); }

INSTANTIATE_TEST_SUITE_P(
    Messages, WindowErrorTest,
    testing::Values(
        ErrorCase{"FiftyFirst",
                  [] {
                    // Counting from 0 to 50 makes 51 calls; the first 50 fill the table and the
                    // last one must fail.
                    for (int i = 0; i <= 50; ++i) DefineOne();
                  },
                  "AddWin Max\\. WinAnz erreicht !"},
        ErrorCase{"NoMemory",
                  [] {
                    fail_nothrow_new = true;
                    DefineOne();
                  },
                  "AddWin zuwenig Speicher"},
        ErrorCase{"OpenUndefined",
                  [] {
                    DefineOne();
                    // Only window 1 exists. Window numbers are padded to three places in the
                    // message and command numbers to two, hence the runs of spaces in the expected
                    // lines.
                    OpenWin(7, " ");
                  },
                  "OpenWin Win   7 nicht vorhanden"},
        ErrorCase{"OpenZero", [] { OpenWin(0, " "); },
                  "OpenWin Win   0 nicht vorhanden"},
        ErrorCase{"SetCommand17", [] { xSetWinKoord(17, 0, 0); },
                  "xSetWinKoord Kommando 17 nicht vorhanden"},
        ErrorCase{"GetCommand0",
                  [] {
                    // Window 1 has to exist, or the window check would end the program before the
                    // command is looked at.
                    DefineOne();
                    xGetWinKoord(0, 1);
                  },
                  "xGetWinKoord Kommando  0 nicht vorhanden"},
        ErrorCase{"GetWindow51", [] { xGetWinKoord(3, 51); },
                  "xWinKoord Win  51 nicht vorhanden"},
        // The window number is checked before the command.
        ErrorCase{"SetWindow51Command17", [] { xSetWinKoord(17, 51, 0); },
                  "xWinKoord Win  51 nicht vorhanden"},
        ErrorCase{"GetUndefinedWindow", [] { xGetWinKoord(3, 2); },
                  "xWinKoord Win   2 nicht vorhanden"}),
    [](const testing::TestParamInfo<ErrorCase>& i) { return i.param.name; });

}  // namespace
