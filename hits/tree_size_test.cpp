#include "hits/tree_size.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/stopwatch.h"
#include "hits/hit_routes.h"
#include "options/settings.h"
#include "hits/result_output.h"
#include "search/run_state.h"
#include "support/test_temp_dir.h"
#include "tui/keys.h"
#include "tui/test_keyboard.h"
#include "tui/test_page_text.h"
#include "tui/text_page.h"

namespace {

std::string Row(int row) { return PageRow(row); }

class TreeSizeTest : public testing::Test {
 protected:
  void SetUp() override {
    StartTextPage();
    StartTestKeyboard(false);
    StartKeys();
    StartSettings();
    StartHitRoutes();
    StartRunState();
    TimerStart();
    SearchSettings.TreeSizeDepth = 1;
  }
  void TearDown() override {
    CloseOutFile();
    if (RunState.SelectorFile) std::fclose(RunState.SelectorFile);
    RunState.SelectorFile = nullptr;
  }

  // The walk's calls: a subdirectory entered, left (its line), a hit.
  static void Enter() {
    CountTreeDir();
    ++RunState.DirDepth;
  }
  static void Leave(const Str& path) {
    --RunState.DirDepth;
    ReportTreeSize(path, "/host");
  }
  static void Hit(int64_t size) { CountTreeFile(size); }

  // The root of C: holds A.TXT (2 KB), DOS with two files of 10 KB and
  // SUB with one of 1 KB, then B.TXT (1 KB), in this order.
  static void WalkExample() {
    DecideHitRoutes();
    RunState.DirDepth = 1;
    Hit(2048);
    Enter();
    Hit(10240);
    Hit(10240);
    Enter();
    Hit(1024);
    Leave("C:\\DOS\\SUB");
    Leave("C:\\DOS");
    Hit(1024);
    Leave("C:");
  }

  void OpenOutFile() {
    out_path_ = temp_ / "out";
    RunState.OutFile = std::fopen(out_path_.c_str(), "wb");
    RunState.OutFileHostPath = out_path_;
    ASSERT_NE(RunState.OutFile, nullptr);
  }
  std::string OutFileText() {
    CloseOutFile();
    return ReadFileBytes(out_path_);
  }

  TestTempDir temp_;
  std::string out_path_;
};

TEST_F(TreeSizeTest, ExampleLinesOnTheScreen) {
  WalkExample();
  EXPECT_EQ(Row(22), "    4 Dateien in   2 Verz.=     23 KB C:\\DOS");
  EXPECT_EQ(Row(23), "    1 Dateien in   0 Verz.=      1 KB C:");
  // The progress line is back below them.
  EXPECT_EQ(Row(24).substr(0, 20), "Durchsuche Laufwerk ");
  EXPECT_EQ(RunState.HeaderLines, 8);
  // Numbers and path in the highlight colour, the words in normal.
  EXPECT_EQ(Page.cells[22][4].attr, 0x0F);
  EXPECT_EQ(Page.cells[22][6].attr, 0x07);
  EXPECT_EQ(Page.cells[22][19].attr, 0x0F);
  EXPECT_EQ(Page.cells[22][33].attr, 0x0F);
  EXPECT_EQ(Page.cells[22][35].attr, 0x07);
  EXPECT_EQ(Page.cells[22][38].attr, 0x0F);
  EXPECT_EQ(RunState.TreeFiles, 0u);
  EXPECT_EQ(RunState.TreeDirs, 0u);
  EXPECT_EQ(RunState.TreeBytes, 0);
}

TEST_F(TreeSizeTest, DepthZeroIsOneLineForTheRoot) {
  SearchSettings.TreeSizeDepth = 0;
  SearchSettings.Quiet = 1;
  OpenOutFile();
  SearchSettings.WriteListFile = 1;
  WalkExample();
  EXPECT_EQ(OutFileText(), "5,2,24,\"KB\",\"C:\"\r\n");
  // "/Q": nothing on the screen.
  EXPECT_EQ(Row(23), "");
}

TEST_F(TreeSizeTest, NormalSearchCountsAndReportsNothing) {
  SearchSettings.TreeSizeDepth = kNormalSearch;
  WalkExample();
  EXPECT_EQ(RunState.TreeFiles, 0u);
  EXPECT_EQ(RunState.TreeDirs, 0u);
  EXPECT_EQ(Row(23), "");
}

TEST_F(TreeSizeTest, OutputFileHoldsThePlainLinesOf79Characters) {
  SearchSettings.WriteOutputFile = 1;
  OpenOutFile();
  WalkExample();
  std::string line1 = "    4 Dateien in   2 Verz.=     23 KB C:\\DOS";
  std::string line2 = "    1 Dateien in   0 Verz.=      1 KB C:";
  line1.resize(79, ' ');
  line2.resize(79, ' ');
  EXPECT_EQ(OutFileText(), line1 + "\r\n" + line2 + "\r\n");
  // Not on the screen with "/L".
  EXPECT_EQ(Row(23), "");
}

TEST_F(TreeSizeTest, FileListWithHeader) {
  SearchSettings.WriteListFile = 1;
  OpenOutFile();
  WriteTreeListHeader();
  WalkExample();
  EXPECT_EQ(OutFileText(),
            "\"Dateien\",\"Verzeichnisse\",\"Summe\",\"\",\"Pfad\"\r\n"
            "4,2,23,\"KB\",\"C:\\DOS\"\r\n"
            "1,0,1,\"KB\",\"C:\"\r\n");
}

TEST_F(TreeSizeTest, ListFileTakesTheChannelFromTheOutputFile) {
  SearchSettings.WriteListFile = 1;
  SearchSettings.WriteOutputFile = 1;
  OpenOutFile();
  WalkExample();
  EXPECT_EQ(OutFileText(),
            "4,2,23,\"KB\",\"C:\\DOS\"\r\n1,0,1,\"KB\",\"C:\"\r\n");
}

TEST_F(TreeSizeTest, MarkersLeaveThePathOnlyOutsideTheFileList) {
  SearchSettings.UseSelector = 1;
  SearchSettings.Quiet = 1;
  SearchSettings.WriteListFile = 1;
  OpenOutFile();
  std::string selector = temp_ / "sel";
  CreateSelectorFile(selector);
  DecideHitRoutes();
  RunState.DirDepth = 1;
  Hit(3000);
  Leave("C:\\A$B%C");
  EXPECT_EQ(OutFileText(), "1,0,2,\"KB\",\"C:\\A$B%C\"\r\n");
  std::fclose(RunState.SelectorFile);
  RunState.SelectorFile = nullptr;
  // The path was filled to its 41 columns before the markers went, so the
  // line is two characters short of 79.
  std::string plain = "    1 Dateien in   0 Verz.=      2 KB C:\\ABC";
  plain.resize(77, ' ');
  EXPECT_EQ(ReadFileBytes(selector), plain + "\t/host\r\n");
}

TEST_F(TreeSizeTest, NothingCountedWritesNoLine) {
  SearchSettings.WriteListFile = 1;
  OpenOutFile();
  DecideHitRoutes();
  RunState.DirDepth = 1;
  Enter();
  // Its own entry in the directory count is its line's.
  Leave("C:\\EMPTY");
  Leave("C:");
  EXPECT_EQ(OutFileText(), "0,1,0,\"KB\",\"C:\\EMPTY\"\r\n");
}

TEST_F(TreeSizeTest, WideCountsWidenTheLine) {
  SearchSettings.WriteOutputFile = 1;
  OpenOutFile();
  DecideHitRoutes();
  RunState.DirDepth = 0;
  RunState.TreeFiles = 123456;
  RunState.TreeDirs = 70000;
  RunState.TreeBytes = int64_t{5} << 40;  // 5 TB
  ReportTreeSize("C:", "/host");
  std::string line = OutFileText();
  EXPECT_EQ(line.substr(0, 60),
            "123456 Dateien in70000 Verz.=5368709120 KB C:               ");
  EXPECT_EQ(line.size(), 79u + 1 + 1 + 3 + 2);
}

TEST_F(TreeSizeTest, PagePromptAfterTheLineThatFillsThePage) {
  SearchSettings.PageWise = 1;
  RunState.HeaderLines = 21;
  FeedKeys("x");
  DecideHitRoutes();
  RunState.DirDepth = 0;
  Hit(1);
  ReportTreeSize("C:", "/host");
  EXPECT_FALSE(RunState.Abort);
  EXPECT_EQ(RunState.HeaderLines, 0);

  // Esc at the prompt ends the run; the input has ended, so the wait is
  // answered with Esc.
  RunState.HeaderLines = 21;
  Hit(1);
  ReportTreeSize("C:", "/host");
  EXPECT_TRUE(RunState.Abort);
  EXPECT_EQ(RunState.HeaderLines, 22);
}

}  // namespace
