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
