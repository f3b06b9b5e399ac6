// The view's own rows: the foot row with a host text, and the one line
// on a terminal too small for the view.
#include "tui/view_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/test_fake_terminal.h"

namespace {

int resize_hook_calls = 0;
void CountResize() { ++resize_hook_calls; }

// A full-screen view's last row shows a host text over the page: measured
// in terminal columns, cut at its start with "…", its controls and bytes
// that are no UTF-8 made harmless, in the colours of the page's cell
// there; the page's own row comes back once the text goes.
TEST_F(TerminalOutputTest, FootRowShowsHostTextOverThePage) {
  std::string wide;
  for (int i = 0; i < 39; ++i) wide += "日";
  struct Case {
    const char* what;
    std::string text;
    int cols;
    std::string want;  // the row, trailing blanks left out
  };
  const Case cases[] = {
      {"short", "/home/ü/kurz", 80, "/home/ü/kurz"},
      {"80 columns", std::string(80, 'a'), 80, std::string(80, 'a')},
      {"81 columns", std::string(81, 'a'), 80, "…" + std::string(79, 'a')},
      {"a control", "a\x1b[2Jb\tc", 80, "a?[2Jb?c"},
      {"no UTF-8", "a\xff" "b", 80, "a\xef\xbf\xbd" "b"},
      {"wide", wide + "xyz", 80, "…" + wide.substr(3) + "xyz"},
      {"a wide terminal", std::string(100, 'b'), 120, "…" + std::string(79, 'b')},
  };
  for (const Case& c : cases) {
    StartTextPage();
    Start(TerminalMode::kLines, c.cols, 25);
    EnterFullScreen();
    for (int col = 0; col < kPageCols; ++col) PutCell(col, 24, 'P', 0x31);
    SetViewFootRow(c.text);
    FlushScreen();
    std::string bytes = Take();
    size_t at = bytes.find("\x1b[25;1H\x1b[0;34;46m");
    ASSERT_NE(at, std::string::npos) << c.what << ": " << bytes;
    at = bytes.find('m', at + 7) + 1;
    std::string row = bytes.substr(at, bytes.find('\x1b', at) - at);
    // Filled with blanks to the view's width (日 takes two columns).
    int columns = 0;
    for (size_t i = 0; i < row.size(); ++i)
      columns += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
    for (size_t i = 0; (i = row.find("日", i)) != std::string::npos; ++i) ++columns;
    EXPECT_EQ(columns, std::min(c.cols, 80)) << c.what;
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.want) << c.what;
    EXPECT_EQ(bytes.find('P'), std::string::npos) << c.what;
    // Unchanged, it is not drawn again; gone, the page's row comes back.
    FlushScreen();
    EXPECT_EQ(Take(), "") << c.what;
    ClearViewFootRow();
    FlushScreen();
    EXPECT_NE(Take().find("PPPP"), std::string::npos) << c.what;
    LeaveFullScreen();
    FinishTerminalOutput();
    Take();
  }
  // A terminal too small for the view shows its one line and not the
  // text; made large enough again, the text is back, cut at 80 columns.
  StartTextPage();
  Start(TerminalMode::kLines, 80, 25);
  EnterFullScreen();
  SetViewFootRow(std::string(100, 'r'));
  FlushScreen();
  EXPECT_NE(Take().find("…" + std::string(79, 'r')), std::string::npos);
  SetTerminalSize(60, 25);
  FlushScreen();
  std::string narrow = Take();
  EXPECT_EQ(narrow.find("rrrr"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("Terminal zu klein"), std::string::npos) << narrow;
  SetTerminalSize(120, 25);
  FlushScreen();
  std::string larger = Take();
  EXPECT_NE(larger.find("…" + std::string(79, 'r') + "\x1b"), std::string::npos)
      << larger;
  LeaveFullScreen();
}

// A view on a terminal smaller than 80x24 shows one line, cut at the
// terminal's width, instead of the cut page; once the terminal is large
// enough the page comes whole, and the resize hook runs once per change.
TEST_F(TerminalOutputTest, FullScreenOnATooSmallTerminalShowsOneLine) {
  // The fake terminal reads "×", which CP437 lacks, as "?"; its cell is
  // checked apart.
  const std::string line = "Terminal zu klein: mindestens 80 ? 24 nötig.  ESC = Ende";
  struct Case {
    int cols, rows;
    std::string shown;
  };
  const Case cases[] = {{60, 15, line},
                        {79, 40, line},
                        {120, 23, line},
                        {30, 25, "Terminal zu klein: mindestens"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    StartTextPage();
    Start(TerminalMode::kLines, c.cols, c.rows);
    FakeTerminal term(120, 40, 0);
    EnterFullScreen();
    for (int col = 10; col < 14; ++col) PutCell(col, 2, 0xCD, 0x1F);
    PutCell(0, 0, 'A', 0x07);
    FlushScreen();
    EXPECT_TRUE(FullScreenTooSmall());
    term.Feed(Take());
    EXPECT_EQ(term.Line(0), c.shown);
    if (c.cols > 33) {
      EXPECT_EQ(term.screen[0][33], U'\u00D7');
    }
    EXPECT_EQ(term.Line(2), "");
    resize_hook_calls = 0;
    SetTerminalResizeHook(CountResize);
    SetTerminalSize(80, 24);
    BeginKeyWait();
    EndKeyWait();
    BeginKeyWait();
    EndKeyWait();
    EXPECT_EQ(resize_hook_calls, 1);
    EXPECT_FALSE(FullScreenTooSmall());
    term.Feed(Take());
    EXPECT_EQ(term.Line(0), "A");
    EXPECT_EQ(term.Line(2), "          ════");
    SetTerminalResizeHook(nullptr);
    LeaveFullScreen();
    FinishTerminalOutput();
  }
}

}  // namespace
