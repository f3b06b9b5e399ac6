#include "tui/screen_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/exit_hooks.h"
#include "support/xerror.h"
#include "tui/color_maps.h"
#include "tui/test_page_text.h"
#include "tui/text_page.h"

namespace {

class ScreenWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    StartTextPage();
    StartColorMaps();
    StartScreenWriter();
  }
};

// The characters of a screen row (1-based) from col, count of them.
std::string Chars(int row, int col = 1, int count = kPageCols) {
  return PageText(row - 1, col - 1, count);
}

// The colours of the cells as letters: "." light grey on black, "H" white on
// black, "R" black on light grey, "?" anything else.
std::string Colors(int row, int col, int count) {
  std::string s;
  for (int c = col; c < col + count; ++c) {
    uint8_t a = Page.cells[row - 1][c - 1].attr;
    s += a == 0x07 ? '.' : a == 0x0F ? 'H' : a == 0x70 ? 'R' : '?';
  }
  return s;
}

// Every cell of the page a different character and attribute, so a writer
// that touches a cell it should not shows.
void FillPattern() {
  for (int r = 0; r < Page.rows; ++r)
    for (int c = 0; c < kPageCols; ++c)
      PutCell(c, r, static_cast<uint8_t>('A' + (r + c) % 26),
              static_cast<uint8_t>(0x20 + (r * 3 + c) % 0x50));
}

TEST_F(ScreenWriterTest, SetColorsBuildsTheAttribute) {
  struct Case {
    int scheme, fg, bg;
    uint8_t attr;
  } cases[] = {
      {1, 7, 0, 0x07},
      {1, 15, 1, 0x1F},
      {1, 14, 4, 0x4E},
      {1, 128 + 15, 1, 0x9F},  // blinking foreground sets bit 7
      {1, 7, 9, 0x17},         // a bright background loses its brightness
      {1, 7, 128 + 1, 0x17},   // a background never sets bit 7
      {1, 200, 0, 0x8F},       // out of range: 255, low four bits and bit 7
      {1, 7, 200, 0x77},       // out of range background: its low three bits
      {4, 15, 1, 0x0A},        // monochrome: bright on black
      {4, 4, 0, 0x09},         // red: bright underlined
      {4, 0, 3, 0x70},         // cyan background: grey
      {4, 128 + 14, 0, 0x87},
  };
  for (const Case& c : cases) {
    ColorScheme = c.scheme;
    SetColors(143, 7);  // a blinking attribute before: bit 7 must not stick
    SetColors(c.fg, c.bg);
    EXPECT_EQ(Page.attr, c.attr) << c.scheme << ": " << c.fg << " on " << c.bg;
    EXPECT_EQ(CurrentForeground(), c.attr & 0x0F);
    EXPECT_EQ(CurrentBackground(), (c.attr >> 4) & 0x07);
  }
}

// Markup with the usual triple 7, 0, 15, through both writers. The cursor
// writer prints a doubled marker once; the direct writer never prints one.
TEST_F(ScreenWriterTest, MarkupInBothWriters) {
  struct Case {
    const char* text;
    const char* chars;     // WriteMarked
    const char* colors;
    const char* at_chars;  // WriteMarkedAt
    const char* at_colors;
    uint8_t attr_after;    // WriteMarked leaves the colours as set last
  } cases[] = {
      {"Parameter .. : $WERT%", "Parameter .. : WERT",
       "...............HHHH", "Parameter .. : WERT", "...............HHHH",
       0x07},
      {" $ESC% = Ende  Datei ein#sehen", " ESC = Ende  Datei einsehen",
       ".HHH..................H....", " ESC = Ende  Datei einsehen",
       ".HHH..................H....", 0x07},
      {"$$", "$", "H", "", "", 0x0F},
      {"$$x", "$x", "HH", "x", "H", 0x0F},
      {"%%x", "%x", "..", "x", ".", 0x07},
      {"&&x", "&x", "RR", "x", "R", 0x70},
      {"##x", "#x", "H.", "x", "H", 0x07},
      {"$$$", "$$", "HH", "", "", 0x0F},
      {"$abc", "abc", "HHH", "abc", "HHH", 0x0F},
      {"&rev%norm", "revnorm", "RRR....", "revnorm", "RRR....", 0x07},
      {"a#", "a", ".", "a", ".", 0x0F},
      {"#$xy", "xy", "H.", "xy", "H.", 0x07},
      {"", "", "", "", "", 0x07},
      // The selection box's line markup is plain text here.
      {"~a^b\xF8", "~a^b\xF8", ".....", "~a^b\xF8", ".....", 0x07},
  };
  for (const Case& c : cases) {
    Str text = Str::FromBytes(c.text);
    std::string chars = c.chars, at_chars = c.at_chars;
    ASSERT_EQ(chars.size(), strlen(c.colors)) << c.text;
    ASSERT_EQ(at_chars.size(), strlen(c.at_colors)) << c.text;
    int n = static_cast<int>(chars.size());

    StartTextPage();
    SetColors(14, 4);
    GotoXY(1, 1);
    WriteMarked(7, 0, 15, text);
    EXPECT_EQ(Chars(1, 1, n), chars) << c.text;
    EXPECT_EQ(Colors(1, 1, n), c.colors) << c.text;
    EXPECT_EQ(WhereX(), n + 1) << c.text;
    EXPECT_EQ(Page.attr, c.attr_after) << c.text;

    StartTextPage();
    SetColors(14, 4);
    GotoXY(5, 7);
    int m = static_cast<int>(at_chars.size());
    WriteMarkedAt(1, 2, 7, 0, 15, text);
    EXPECT_EQ(Chars(2, 1, m), at_chars) << c.text;
    EXPECT_EQ(Colors(2, 1, m), c.at_colors) << c.text;
    EXPECT_EQ(Chars(2, m + 1, 1), " ") << c.text;
    EXPECT_EQ(WhereX(), 5);
    EXPECT_EQ(WhereY(), 7);
    EXPECT_EQ(Page.attr, 0x4E) << "the direct writer keeps the colours";
  }
}

TEST_F(ScreenWriterTest, HashHighlightsOnlyTheArrows) {
  Str text = "#↑ #↓ Zeile vor/zurück"_cp;
  GotoXY(1, 1);
  WriteMarked(7, 0, 15, text);
  WriteMarkedAt(1, 2, 7, 0, 15, text);
  for (int row = 1; row <= 2; ++row) {
    EXPECT_EQ(Chars(row, 1, 20), Str("↑ ↓ Zeile vor/zurück"_cp).str());
    EXPECT_EQ(Colors(row, 1, 20), "H.H.................");
  }
}

// Unmarked pieces print every marker they hold; the byte limit counts the
// markers of the markup but not the resumed colour; the column limit counts
// what is printed.
TEST_F(ScreenWriterTest, MarkedPiecesKeepNamesAsTheyStand) {
  struct Case {
    const char* what;
    std::function<void()> write;
    const char* chars;
    const char* colors;
  } cases[] = {
      {"markers in a name",
       [] {
         WriteMarkedPieces(7, 0, 15, 255,
                           {"a $", Unmarked("x$%&#y"), {"%b"}});
       },
       "a x$%&#yb", "..HHHHHH."},
      {"markup resumes the highlight after a name",
       [] {
         WriteMarkedPieces(7, 0, 15, 255,
                           {"$", Unmarked("N"), {" weiter%.", false, '$'}});
       },
       "N weiter.", "HHHHHHHH."},
      {"byte limit inside a name",
       [] {
         WriteMarkedPieces(7, 0, 15, 6,
                           {"$ab", Unmarked("cdef"), {"gh", false, '$'}});
       },
       "abcde", "HHHHH"},
      {"the resumed marker is not counted",
       [] {
         WriteMarkedPieces(7, 0, 15, 7,
                           {"$a", Unmarked("b"), {"%cdef", false, '$'}});
       },
       "abcde", "HH..."},
      {"column limit across markup and names",
       [] {
         WriteMarkedPieces(7, 0, 15, 255,
                           {"$a%b", Unmarked("$$c"), {"de"}}, 4);
       },
       "ab$$", "H..."},
      {"a doubled marker is one column",
       [] { WriteMarkedPieces(7, 0, 15, 255, {"a$$bc"}, 3); }, "a$b",
       ".HH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int n = static_cast<int>(strlen(c.chars));
    StartTextPage();
    GotoXY(1, 1);
    c.write();
    EXPECT_EQ(Chars(1, 1, n + 1), std::string(c.chars) + " ");
    EXPECT_EQ(Colors(1, 1, n), c.colors);
    EXPECT_EQ(WhereX(), n + 1);
  }
}

TEST_F(ScreenWriterTest, MarkedLineEndKeepsTheColours) {
  GotoXY(1, 1);
  WriteMarkedLn(7, 0, 15, "ab$c");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(Page.attr, 0x0F);
}

TEST_F(ScreenWriterTest, LongTextWrapsAndScrollsTheWindow) {
  FillPattern();
  std::string outside = Chars(9, 1, 80);
  SetWindow(11, 5, 20, 8);  // 10 columns, 4 rows
  GotoXY(1, 3);
  WriteMarked(7, 0, 15, "abcdefghij$klmnopqrst%uvw");
  // Rows 7 and 8 took the text; the window's last row was reached by the
  // wrap of the second line, so the window scrolled by one.
  EXPECT_EQ(Chars(6, 11, 10), "abcdefghij");
  EXPECT_EQ(Chars(7, 11, 10), "klmnopqrst");
  EXPECT_EQ(Colors(7, 11, 10), "HHHHHHHHHH");
  EXPECT_EQ(Chars(8, 11, 10), "uvw       ");
  EXPECT_EQ(Chars(9, 1, 80), outside) << "the scroll stays in the window";
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 4);
}

TEST_F(ScreenWriterTest, CursorWritersPlaceInTheWindow) {
  FillPattern();
  SetWindow(5, 3, 30, 10);
  SetColors(7, 0);
  WriteAt(2, 3, "a$c");
  EXPECT_EQ(Chars(5, 6, 3), "a$c") << "no markup";
  EXPECT_EQ(Colors(5, 6, 3), "...");
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 3);

  WriteAtColored(1, 1, 14, 4, "x");
  EXPECT_EQ(Chars(3, 5, 1), "x");
  EXPECT_EQ(Page.cells[2][4].attr, 0x4E);
  EXPECT_EQ(Page.attr, 0x4E);

  uint8_t right_of_window = Page.cells[3][30].ch;
  ClearLineFrom(20, 2);
  EXPECT_EQ(Chars(4, 24, 7), "       ");
  EXPECT_EQ(Page.cells[3][23].attr, 0x4E);
  EXPECT_NE(Chars(4, 23, 1), " ");
  EXPECT_EQ(Page.cells[3][30].ch, right_of_window);
  EXPECT_EQ(WhereX(), 20);
}

TEST_F(ScreenWriterTest, DirectWriterRunsAlongThePage) {
  struct Case {
    int win_left, win_top, col, row;
    const char* text;
    int first_col, first_row;  // 1-based screen cell of the first character
  } cases[] = {
      {1, 1, 1, 1, "abc", 1, 1},
      {5, 3, 2, 3, "abc", 6, 5},     // window coordinates
      {1, 1, 79, 1, "abcd", 79, 1},  // past column 80 onto the next row
      {61, 1, 15, 4, "abcdefghij", 75, 4},  // not clipped at the window edge
  };
  for (const Case& c : cases) {
    StartTextPage();
    SetWindow(c.win_left, c.win_top, 80, 25);
    GotoXY(1, 1);
    WriteDirect(c.col, c.row, 14, 4, Str::FromBytes(c.text));
    int cell = (c.first_row - 1) * kPageCols + c.first_col - 1;
    for (const char* p = c.text; *p; ++p, ++cell) {
      const Cell& got = Page.cells[cell / kPageCols][cell % kPageCols];
      EXPECT_EQ(got.ch, *p) << c.text;
      EXPECT_EQ(got.attr, 0x4E) << c.text;
    }
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
  }
}

TEST_F(ScreenWriterTest, DirectWriterDropsWhatFallsOffThePage) {
  WriteDirect(79, 25, 7, 0, "abcd");
  EXPECT_EQ(Chars(25, 79, 2), "ab");
  WriteDirect(0, 1, 7, 0, "xy");  // one cell before the page's first
  EXPECT_EQ(Chars(1, 1, 1), "y");
}

TEST_F(ScreenWriterTest, DirectWriterUsesAllFourBackgroundBits) {
  WriteDirect(1, 1, 128 + 15, 1, "x");
  EXPECT_EQ(Page.cells[0][0].attr, 0x9F);
  ColorScheme = 4;  // red maps to 9: as a background it sets bit 7
  WriteDirect(1, 1, 7, 4, "x");
  EXPECT_EQ(Page.cells[0][0].attr, 0x97);
  WriteMarkedAt(1, 1, 15, 4, 0, "&x");
  EXPECT_EQ(Page.cells[0][0].attr, 0x79);  // reversed: red (9) on grey
}

TEST(TitleLine, LayoutOfTheProgramsTitle) {
  Str line = BuildTitleLine(" ZEK", "2.36 ", "93-97");
  EXPECT_EQ(line.size(), 80);
  std::string expected = "  ZEK 2.36" + std::string(11, ' ') +
                         Str("Dateisuche für Linux-Terminals "_cp).str() +
                         "93-97" + std::string(6, ' ') + "Autor: ZEK-Team  ";
  EXPECT_EQ(line.str(), expected);
}

TEST(TitleLine, FieldsAreCutToTheirWidth) {
  Str line = BuildTitleLine("ZEK-PROGRAMM-MIT-LANGEM-NAMEN", "2.36",
                            "1993-1997-2024");
  EXPECT_EQ(line.Sub(0, 21).view(), " ZEK-PROGRAMM-MIT-LAN");
  EXPECT_EQ(line.Sub(52, 11).view(), "1993-1997-2");
  EXPECT_EQ(line.size(), 80);
}

TEST_F(ScreenWriterTest, DisplayAndBlink) {
  EXPECT_EQ(DisplayCombination(), 8);  // a colour display
  EXPECT_TRUE(BlinkEnabled());
  SetBlink(0);
  EXPECT_FALSE(BlinkEnabled());
  StartScreenWriter();
  EXPECT_TRUE(BlinkEnabled());
}

// The screen's error line, checked in the dying child: its last three
// screen rows go to standard error from an exit hook.
void DumpLastRows() {
  std::string s;
  for (int row = 23; row <= 25; ++row) {
    std::string text = Chars(row);
    text.erase(text.find_last_not_of(' ') + 1);
    s += "[" + text + "]\n";
  }
  (void)!write(2, s.data(), s.size());
}

TEST(ScreenWriterDeathTest, ErrorLineOnTheLastRowsAndExitCodeOne) {
  EXPECT_EXIT(
      {
        StartTextPage();
        StartColorMaps();
        StartScreenWriter();
        GotoXY(1, 25);
        WriteMarked(7, 0, 15, "letzte Zeile");
        SetWindow(10, 5, 40, 10);  // an open window
        AddExitHook(DumpLastRows);
        XError(9, "AddWin zuwenig Speicher");
      },
      testing::ExitedWithCode(1),
      "^\\[letzte Zeile\\]\n"
      "\\[ERROR in Unit xWin : AddWin zuwenig Speicher\\]\n"
      "\\[\\]\n$");
}

}  // namespace
