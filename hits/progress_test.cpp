#include "hits/progress.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/stopwatch.h"
#include "hits/hit_routes.h"
#include "hits/hit_sink.h"
#include "options/settings.h"
#include "search/run_state.h"
#include "hits/tree_size.h"
#include "search/walk.h"
#include "tui/color_maps.h"
#include "tui/keyboard_input.h"
#include "tui/keys.h"
#include "tui/test_keyboard.h"
#include "tui/screen_writer.h"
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

// Standard input is a pipe into which Esc is typed 400 ms after the start,
// so the page prompt really waits.
// The running count holds its digits back; the page must come out as if
// they had been written at once, whatever happens to it afterwards.
struct CountCase {
  const char* what;
  int count_row;                  // RunState.CountRow
  int win_top, win_bottom;        // the window, full width
  void (*after)();                // what the page goes through next
};

// The page as anyone can see it.
struct PageState {
  std::string cells;
  std::string written;
  int col, row, attr;
  bool operator==(const PageState&) const = default;
};

PageState SeenPage() {
  BringPageUpToDate();
  PageState s{};
  for (int r = 0; r < Page.rows; ++r) {
    for (int c = 0; c < kPageCols; ++c) {
      s.cells += static_cast<char>(Page.cells[r][c].ch);
      s.cells += static_cast<char>(Page.cells[r][c].attr);
    }
    s.written += Page.row_written[r] ? 'w' : '-';
  }
  s.col = Page.cur_col;
  s.row = Page.cur_row;
  s.attr = Page.attr;
  return s;
}

// Writing the count at once, as the count line is written.
void WriteCountAtOnce() {
  GotoXY(28, RunState.CountRow - 1);
  SetColors(15, 0);
  ConsoleWriteText(std::to_string(RunState.FoundCount + 1));
  ConsoleWriteText("\r\n");
}

// Three hits (the tenth to the twelfth), then the case's own steps, one
// way or the other.
PageState RunCountCase(const CountCase& k, void (*show)()) {
  StartTextPage();
  StartColorMaps();
  StartRunState();
  ConsoleWriteText("Bisher gefundene Dateien : 0");
  SetWindow(1, k.win_top, kPageCols, k.win_bottom);
  RunState.CountRow = k.count_row;
  RunState.FoundCount = 9;
  GotoXY(1, 1);
  for (int i = 0; i < 3; ++i) {
    show();
    ++RunState.FoundCount;
  }
  k.after();
  return SeenPage();
}

const CountCase kCountCases[] = {
    {"nothing after it", 10, 1, 25, [] {}},
    {"another hit", 10, 1, 25, [] { ShowRunningCount(); }},
    {"its row cleared", 10, 1, 25,
     [] {
       GotoXY(1, 9);
       ClearToLineEnd();
     }},
    {"the page scrolled", 10, 1, 25,
     [] {
       GotoXY(1, 25);
       ConsoleWriteText("\r\n\r\n");
     }},
    {"its cells written", 10, 1, 25,
     [] {
       GotoXY(28, 9);
       ConsoleWriteText("xyz");
     }},
    {"a fresh run with a smaller count", 10, 1, 25,
     [] {
       RunState.FoundCount = 0;
       ShowRunningCount();
     }},
    {"the count row moved", 10, 1, 25,
     [] {
       RunState.CountRow = 12;
       ShowRunningCount();
     }},
    {"at the window's last row", 25, 1, 25, [] { ShowRunningCount(); }},
    {"in a window below the top", 6, 5, 20, [] { ShowRunningCount(); }},
    {"above the window's top", 1, 5, 20, [] { ShowRunningCount(); }},
};

TEST(RunningCount, HeldBackShowsWhatWritingAtOnceShows) {
  for (const CountCase& k : kCountCases) {
    PageState at_once = RunCountCase(k, WriteCountAtOnce);
    PageState held = RunCountCase(k, ShowRunningCount);
    EXPECT_TRUE(held == at_once) << k.what;
    EXPECT_EQ(held.col, at_once.col) << k.what;
    EXPECT_EQ(held.row, at_once.row) << k.what;
  }
}

class PagePromptWait : public testing::Test {
 protected:
  void SetUp() override {
    StartTextPage();
    StartColorMaps();
    StartSettings();
    StartHitRoutes();
    SetWalkSink(kHitSink);
    StartRunState();
    SearchSettings.PageWise = 1;
    RunState.HeaderLines = 21;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    saved_stdin_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    StartKeyboardInput();
    StartKeys();
    GotoXY(1, 24);
    // Started before the typist's 400 ms, so a wait that counts is never
    // shorter than they are, however late the thread runs.
    TimerStart();
    typist_ = std::thread([fd = fds[1]] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      EXPECT_EQ(write(fd, "\x1b", 1), 1);
      close(fd);
    });
  }
  void TearDown() override {
    if (typist_.joinable()) typist_.join();
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    StartTestKeyboard(false);
  }

  int saved_stdin_ = -1;
  std::thread typist_;
};

TEST_F(PagePromptWait, EscAfterAHitLeavesTheWaitOutOfTheSearchTime) {
  MaskTable.MaskCount = 1;
  MaskTable.NamePart[0] = "*";
  MaskTable.ExtPart[0] = "*";
  DosEntry e;
  e.name = "A.TXT";
  e.attr = kAttrArchive;
  EntryDir dir;
  dir.dos = "C:\\";
  DecideHitRoutes();
  // The hit is the 22nd line; Esc at the prompt ends the run uncounted.
  ScanEntry(dir, e);
  double elapsed = ElapsedSeconds();
  EXPECT_TRUE(RunState.Abort);
  EXPECT_EQ(RunState.FoundCount, 0);
  EXPECT_EQ(RunState.HeaderLines, 22);
  EXPECT_LT(elapsed, 0.3);
}

TEST_F(PagePromptWait, EscAfterATreeSizeLineLeavesTheStopwatchStanding) {
  SearchSettings.TreeSizeDepth = 0;
  DecideHitRoutes();
  RunState.DirDepth = 0;
  CountTreeFile(1);
  ReportTreeSize("C:", "/host");
  double elapsed = ElapsedSeconds();
  EXPECT_TRUE(RunState.Abort);
  EXPECT_EQ(RunState.HeaderLines, 22);
  // The wait at the prompt went into the search time.
  EXPECT_GE(elapsed, 0.4);
}

}  // namespace

namespace {

// The page prompt comes once the count of lines reaches 22 or has passed
// it (a header of 16 extra lines starts beyond 22).
TEST(PagePrompt, AtTwentyTwoLinesOrMore) {
  for (int lines : {21, 22, 23, 30}) {
    SCOPED_TRACE(lines);
    StartTextPage();
    StartRunState();
    StartTestKeyboard(false);
    StartKeys();
    FeedKeys("x");
    RunState.HeaderLines = static_cast<uint8_t>(lines);
    CountPage(AfterEsc::kResumeStopwatch);
    EXPECT_FALSE(RunState.Abort);
    EXPECT_EQ(RunState.HeaderLines, lines < 22 ? lines : 0);
    EXPECT_EQ(KeyWaiting(), lines < 22);
  }
}

}  // namespace
