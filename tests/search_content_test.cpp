// "/F": which files hold the text, in CP437 and in UTF-8, what is never
// read, Esc while a file is read, and the search line on the screen (in a
// pipe and on a real terminal).
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/run_zek.h"
#include "tests/tmux_pane.h"

namespace {

class ContentRun : public testing::Test {
 protected:
  void SetUp() override {
    tree.Dir("work");
    tree.Dir("c");
  }

  ZekResult Run(const std::vector<std::string>& args,
                const std::string& keys = "") {
    return RunOverDriveC(tree, args, keys);
  }

  static bool ShowsSearchLine(const ZekResult& r) {
    for (const std::string& line : r.Lines())
      if (line.find("Durchsuche:") != std::string::npos) return true;
    return false;
  }

  FixtureTree tree;
};

TEST_F(ContentRun, IgnoringCaseInCp437AndInUtf8) {
  tree.File("c/CP437.TXT", "Herr M\x9aLLER");  // Ü in CP437
  tree.File("c/UTF8.TXT", "Frau Müller");
  tree.File("c/MUELLER.TXT", "Herr Mueller");
  tree.File("c/WIN386.SWP", "müller");
  tree.File("c/WIN386.SW1", "müller");
  tree.Fifo("c/PIPE");
  tree.Link("c/LINK.TXT", "UTF8.TXT");
  // Across the end of the first read, which the second read holds whole.
  std::string big(70000, '.');
  big.replace(60060, 7, "MÜLLER");
  tree.File("c/SUB/BIG.TXT", big);

  ZekResult r = Run({"*.*", "/F-\"müller\""});
  EXPECT_EQ(r.HitPaths(),
            (std::vector<std::string>{"C:\\CP437.TXT", "C:\\SUB\\BIG.TXT",
                                      "C:\\UTF8.TXT", "C:\\WIN386.SW1"}));
  // The search line is gone once a file is read.
  EXPECT_FALSE(ShowsSearchLine(r)) << r.out;
}

// Typed on the command line: § (15h in CP437) in both encodings, a long
// German text across the seam of the first two blocks in UTF-8, and "ü"
// (81h) never found inside a UTF-8 "Á" or Cyrillic "с".
TEST_F(ContentRun, EveryFormFoundAndNoneInsideAUtf8Character) {
  tree.File("c/BGB8.TXT", "BGB § 823");
  tree.File("c/BGB437.TXT", "BGB \x15 823");
  tree.File("c/NONE.TXT", "BGB 823");
  const std::string german =
      "»Größenänderung«: Übersicht für Jürgen und Bärbel, gültig ab Mai";
  std::string big(70000, '.');
  big.replace(60064 - 40, german.size(), german);
  tree.File("c/SEAM.TXT", big);
  tree.File("c/RU.TXT", "Каталог с ценами, ÁRBOL");
  tree.File("c/DE437.TXT", "M\x81ller");
  struct Case {
    std::string option;
    std::vector<std::string> hits;
  } cases[] = {
      {"/F+\"§ 823\"", {"C:\\BGB437.TXT", "C:\\BGB8.TXT"}},
      {"/F-\"bgb § 823\"", {"C:\\BGB437.TXT", "C:\\BGB8.TXT"}},
      {"/F+\"" + german + "\"", {"C:\\SEAM.TXT"}},
      {"/F-\"" + german + "\"", {"C:\\SEAM.TXT"}},
      {"/F-\"ü\"", {"C:\\DE437.TXT", "C:\\SEAM.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(Run({"*.*", c.option}).HitPaths(), c.hits);
  }
}

TEST_F(ContentRun, TextWithoutCp437CodesIsSoughtOnlyInUtf8) {
  tree.File("c/UTF8.TXT", "Made in 日本.");
  // What the CP437 form of the text would be.
  tree.File("c/UNDER.TXT", "Made in __.");
  EXPECT_EQ(Run({"*.*", "/F-\"日本\""}).HitPaths(),
            (std::vector<std::string>{"C:\\UTF8.TXT"}));
}

TEST_F(ContentRun, ExactComparison) {
  tree.File("c/A.TXT", "a Text here");
  tree.File("c/B.TXT", "a TEXT here");
  tree.File("c/C.TXT", "a text here");
  EXPECT_EQ(Run({"*.*", "/F+\"Text\""}).HitPaths(),
            (std::vector<std::string>{"C:\\A.TXT"}));
  EXPECT_EQ(Run({"*.*", "/F-\"Text\""}).HitPaths().size(), 3u);
}

TEST_F(ContentRun, OnlyFilesThatPassTheMasksAreRead) {
  tree.File("c/A.TXT", "needle");
  tree.File("c/B.DOC", "needle");
  EXPECT_EQ(Run({"*.DOC", "/F-\"needle\""}).HitPaths(),
            (std::vector<std::string>{"C:\\B.DOC"}));
}

TEST_F(ContentRun, EscWhileReadingEndsTheRunWithoutTheFile) {
  // The text of A.TXT is in its second read; Esc is taken after the
  // first.
  std::string a(70000, '.');
  a.replace(65000, 6, "needle");
  tree.File("c/A.TXT", a);
  tree.File("c/B.TXT", "needle");
  EXPECT_EQ(Run({"*.*", "/F-\"needle\""}).HitPaths().size(), 2u);
  ZekCall call = DriveCCall(tree, {"*.*", "/F-\"needle\""});
  call.typed = "\x1b";
  ZekResult r = RunZek(call);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.HitPaths().empty());
  std::vector<std::string> summary = r.LinesStartingWith("Ergebniss:");
  ASSERT_EQ(summary.size(), 1u);
  // A.TXT ended the walk: not even counted as examined.
  EXPECT_NE(summary[0].find(" mit 0 Dateien"), std::string::npos)
      << summary[0];
}

TEST_F(ContentRun, SearchLineOfTheLongestPathLeavesNoTrace) {
  // A 64-character directory path: the search line would be wider than
  // the screen.
  std::string dir = "c";
  for (int i = 0; i < 6; ++i) dir += "/AAAAAAAA";
  dir += "/BBBBBBB";
  tree.File(dir + "/F.TXT", "needle");
  ZekResult r = Run({"*.*", "/F-\"needle\""});
  ASSERT_EQ(r.HitPaths().size(), 1u);
  EXPECT_FALSE(ShowsSearchLine(r)) << r.out;
}

// On a terminal the search line shows while a large file is read, and its
// spinner turns: the row has no line end yet, and no write follows for as
// long as a block takes.
TEST(ContentOnTerminal, SearchLineAndSpinnerShowWhileALargeFileIsRead) {
  ASSERT_TRUE(Tmux::Installed()) << "tmux is not installed (scripts/setup.sh)";
  FixtureTree tree;
  tree.Dir("work");
  tree.SparseFile("c/GROSS.DAT", 256LL << 30);  // seconds of reading
  Tmux tmux(tree.Path("tmux.socket"));
  std::string command = "cd " + ShellQuote(tree.Path("work")) +
                        " && env ZEK_DRIVES=" + ShellQuote("C=" + tree.Path("c")) +
                        " TERM=xterm " + ShellQuote(ZekBin()) +
                        " '*.*' '/F-\"nadel\"'; echo ZEK-ENDE $?; sleep 60";
  ASSERT_EQ(tmux.Run("new-session -d -s zek -x 80 -y 25 " + ShellQuote(command)), 0);
  const std::string line = "Durchsuche: C:\\GROSS.DAT  [";
  ASSERT_TRUE(tmux.WaitFor(line)) << tmux.Screen();
  // The spinner between the brackets: two of its states seen while the
  // file is still being read.
  std::set<std::string> states;
  std::string screen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (states.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    screen = tmux.Screen();
    size_t at = screen.find(line);
    if (at == std::string::npos) break;
    at += line.size();
    states.insert(screen.substr(at, screen.find(']', at) - at));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(states.size(), 2u) << screen;
  EXPECT_EQ(screen.find("ZEK-ENDE"), std::string::npos) << screen;
  tmux.Run("send-keys -t zek Escape");
  ASSERT_TRUE(tmux.WaitFor("ZEK-ENDE 0")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find(line), std::string::npos) << tmux.Screen();
}

}  // namespace
