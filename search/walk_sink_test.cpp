/*
 * Runs the walk over a small directory tree built on disk and checks what it hands to a registered
 * sink. Three recording functions append each report, with depth and thread, to one shared list,
 * which the tests read once WalkTree has returned. The fixture builds the tree, resets the global
 * settings and counters, and registers the sink before a test body starts the walk. Each test runs
 * with one thread and with four.
 */
#include "search/walk_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "options/settings.h"
#include "search/content_search.h"
#include "search/run_state.h"
#include "search/walk.h"
#include "support/dos_path.h"
#include "support/test_drive_tree.h"
#include "support/thread_count.h"
#include "tui/keys.h"
#include "tui/test_keyboard.h"
#include "tui/text_page.h"

namespace {

// What the walk reported, as a test sink writes it down.
struct Report {
  enum Kind { kHit, kDirBegun, kSubtreeDone } kind;
  std::string dos;  // the hit's whole DOS path, or the subtree's
  int depth;        // RunState.DirDepth at the report
  std::thread::id thread;
};

std::vector<Report> reports;
// The hit at which the sink sets RunState.Abort (0: none).
std::size_t abort_at_hit = 0;

void RecordHit(const EntryDir& dir, const DosEntry& e) {
  reports.push_back({Report::kHit, dir.dos + std::string(e.name.view()),
                     RunState.DirDepth, std::this_thread::get_id()});
  // The hit just appended is part of this count, so with abort_at_hit at 2 the flag is set during
  // the second hit.
  auto hits = std::count_if(reports.begin(), reports.end(),
                            [](const Report& r) { return r.kind == Report::kHit; });
  if (abort_at_hit != 0 && static_cast<std::size_t>(hits) == abort_at_hit)
    RunState.Abort = true;
}
void RecordDirBegun() {
  reports.push_back({Report::kDirBegun, "", RunState.DirDepth,
                     std::this_thread::get_id()});
}
void RecordSubtreeDone(std::string_view dos, const std::string&) {
  reports.push_back({Report::kSubtreeDone, std::string(dos), RunState.DirDepth,
                     std::this_thread::get_id()});
}

// path lies in, or is, the subtree dir.
bool Within(const std::string& path, const std::string& dir) {
  // The added backslash keeps siblings apart: C:\SUBWAY starts with C:\SUB but does not lie in it.
  return path == dir || path.starts_with(dir + "\\");
}

int Backslashes(const std::string& path) {
  return static_cast<int>(std::count(path.begin(), path.end(), '\\'));
}

class WalkSinkTest : public DriveTreeTest,
                     public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DriveTreeTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be looked
    // for here.
    if (HasFatalFailure()) return;
    root_ = TopDir("c");
    for (const char* dir : {"SUB", "SUB/DEEP", "OTHER", "EMPTY"})
      ASSERT_EQ(mkdir((root_ + "/" + dir).c_str(), 0755), 0) << dir;
    for (const char* file : {"A.TXT", "SUB/B.TXT", "SUB/DEEP/C.TXT",
                             "SUB/DEEP/D.TXT", "OTHER/E.TXT"}) {
      int fd = open((root_ + "/" + file).c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0) << file;
      close(fd);
    }
    SetDrives({MakeDrive('C', root_, "")});
    StartDosPaths();
    StartTextPage();
    StartTestKeyboard(false);
    StartKeys();
    StartSettings();
    // An aborted walk leaves Abort set and DirDepth above 0, so the next case needs a fresh state.
    StartRunState();
    StartContentSearch();
    // One mask of * for name and extension makes all five files hits.
    MaskTable.MaskCount = 1;
    MaskTable.NamePart[0] = "*";
    MaskTable.ExtPart[0] = "*";
    SetThreadCount(GetParam());
    reports.clear();
    abort_at_hit = 0;
    SetWalkSink({RecordHit, RecordDirBegun, RecordSubtreeDone});
  }
  void TearDown() override {
    // Empty fields fall back to functions that do nothing, so later walks no longer reach these
    // recorders.
    SetWalkSink({});
    SetThreadCount(1);
    DriveTreeTest::TearDown();
  }

  std::string root_;
};

TEST_P(WalkSinkTest, ReportsEveryHitAndDirectoryInWalkOrderOnTheMainThread) {
  WalkTree("C:");
  std::vector<std::string> hits, done;
  int begun = 0;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const Report& r = reports[i];
    EXPECT_EQ(r.thread, std::this_thread::get_id()) << i;
    if (r.kind == Report::kHit) hits.push_back(r.dos);
    if (r.kind == Report::kDirBegun) ++begun;
    if (r.kind != Report::kSubtreeDone) continue;
    done.push_back(r.dos);
    // Its depth again: 0 for the start directory.
    EXPECT_EQ(r.depth, Backslashes(r.dos)) << r.dos;
    // Nothing of a subtree comes after it is done.
    for (std::size_t j = i + 1; j < reports.size(); ++j) {
      if (reports[j].kind != Report::kDirBegun) {
        // An equal path passes here; a directory reported done twice would show in the sorted list
        // below.
        EXPECT_FALSE(Within(reports[j].dos, r.dos) && reports[j].dos != r.dos)
            << reports[j].dos << " after " << r.dos;
      }
    }
  }
  // The order in which a directory returns its entries is not fixed, so the paths are compared
  // sorted.
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<std::string>{
                      "C:\\A.TXT", "C:\\OTHER\\E.TXT", "C:\\SUB\\B.TXT",
                      "C:\\SUB\\DEEP\\C.TXT", "C:\\SUB\\DEEP\\D.TXT"}));
  // SUB, DEEP, OTHER and EMPTY; the start directory is entered without this report.
  EXPECT_EQ(begun, 4);
  ASSERT_FALSE(done.empty());
  // Checked before sorting, which would lose the order of the reports.
  EXPECT_EQ(done.back(), "C:");
  std::sort(done.begin(), done.end());
  EXPECT_EQ(done, (std::vector<std::string>{"C:", "C:\\EMPTY", "C:\\OTHER",
                                            "C:\\SUB", "C:\\SUB\\DEEP"}));
  EXPECT_EQ(RunState.FileCount, 5);
  EXPECT_EQ(RunState.DirCount, 4);
}

TEST_P(WalkSinkTest, AnAbortAtAHitEndsTheWalkWithTheHitUncounted) {
  abort_at_hit = 2;
  WalkTree("C:");
  auto hits = std::count_if(reports.begin(), reports.end(),
                            [](const Report& r) { return r.kind == Report::kHit; });
  EXPECT_EQ(hits, 2);
  // The abort leaves the loop at once, so no directory still open is reported as done.
  EXPECT_EQ(reports.back().kind, Report::kHit);
  // The first hit was counted after its report; the second ended the walk before the increment.
  EXPECT_EQ(RunState.FileCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Threads, WalkSinkTest, testing::Values(1, 4));

}  // namespace
