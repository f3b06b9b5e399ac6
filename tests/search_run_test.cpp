// A whole run as the user sees it: the title, the early ends, the summary
// lines, and the directory the shell is left in.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/run_zek.h"

namespace {

// This is the plain form of the title, compared as a whole line, so every run of spaces in it
// counts. On a terminal colour codes surround the text, which is why the colour test searches for
// parts of it instead.
const std::string kTitle =
    " ZEK 2.36           Dateisuche für Linux-Terminals 93-97      "
    "Autor: ZEK-Team";

// Counts lines equal to the given one from first to last character; a line that merely contains
// the text adds nothing.
int CountLines(const ZekResult& r, const std::string& line) {
  int n = 0;
  for (const std::string& l : r.Lines()) n += l == line;
  return n;
}

class Run : public testing::Test {
 protected:
  void SetUp() override { tree.Dir("c"); }
  // Runs the program with drive C: on the tree's "c" unless the case brings its own ZEK_DRIVES,
  // and starts it in "c" when no cwd is given. The status must be 0, so a run meant to fail needs
  // its own ZekCall. The check does not stop the test, and the result is returned either way.
  ZekResult Zek(const std::vector<std::string>& args,
                std::map<std::string, std::optional<std::string>> env = {},
                std::string cwd = "") {
    ZekCall call;
    call.args = args;
    call.env = env;
    if (!call.env.count("ZEK_DRIVES"))
      call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
    call.cwd = cwd.empty() ? tree.Path("c") : cwd;
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
  FixtureTree tree;
};

TEST_F(Run, SummaryLinesToTheCharacter) {
  tree.SparseFile("c/A.TXT", 1048576);
  // The sizes add up to exactly 3 MB searched: 1048576 + 2097132 + 20 = 3145728 bytes. C.DOC
  // counts as searched but is no hit, so the hits hold 3145708 bytes, and 3145708 / 1024 gives
  // 3071.98 KB.
  tree.SparseFile("c/sub/B.TXT", 2 * 1048576 - 20);
  tree.File("c/sub/deep/C.DOC", std::string(20, 'x'));
  ZekResult r = Zek({"*.TXT"});
  std::vector<std::string> lines = r.Lines();
  ASSERT_GE(lines.size(), 3u);
  // The lines before "*** Programm Ende ***".
  EXPECT_EQ(lines.back(), "*** Programm Ende ***");
  std::string line1 = lines[lines.size() - 3];
  // Only the duration varies between runs, so it alone is matched by pattern; one digit before the
  // point means the run must stay below ten seconds.
  EXPECT_TRUE(std::regex_match(
      line1, std::regex("Ergebniss:    2 Verz\\. mit 3 Dateien \\(=3MB\\) "
                        "durchsucht {9}Suchdauer:  [0-9]\\.[0-9] s")))
      << line1;
  EXPECT_EQ(lines[lines.size() - 2],
            "              2 File(s) mit 3071.98 KB gefunden");
}

TEST_F(Run, MegabytesOnlyAboveTenOfThem) {
  // 10485760 bytes are exactly 10 MB and still shown in KB; one byte more switches the unit.
  tree.SparseFile("c/TEN.BIN", 10485760);
  tree.SparseFile("c/MORE.BIN", 10485761);
  EXPECT_EQ(CountLines(Zek({"TEN.BIN"}),
                       "              1 File(s) mit 10240.00 KB gefunden"),
            1);
  EXPECT_EQ(CountLines(Zek({"MORE.BIN"}),
                       "              1 File(s) mit 10.00 MB gefunden"),
            1);
}

TEST_F(Run, TitleAgainAfterFourteenListedHits) {
  // Counting from 101 gives every name three digits, so F114 is the last hit listed. Further down,
  // "F10?" covers the nine names F101 to F109, and the four single names bring that run to
  // thirteen.
  for (int i = 1; i <= 14; ++i)
    tree.File("c/F" + std::to_string(100 + i) + ".TXT");
  ZekResult r = Zek({"*.TXT"});
  EXPECT_EQ(CountLines(r, kTitle), 2);
  // Above the summary, after a line end, with its two empty lines.
  std::vector<std::string> lines = r.Lines();
  // The checks below reach back to the eighth line from the end.
  ASSERT_GE(lines.size(), 8u) << r.out;
  EXPECT_EQ(lines[lines.size() - 8].substr(0, 13), "C:\\F114.TXT  ")
      << r.out;
  EXPECT_EQ(lines[lines.size() - 7], "");
  EXPECT_EQ(lines[lines.size() - 6], kTitle);
  EXPECT_EQ(lines[lines.size() - 5], "");
  EXPECT_EQ(lines[lines.size() - 4], "");
  EXPECT_EQ(lines[lines.size() - 3].substr(0, 10), "Ergebniss:");

  // Thirteen still fit below the first one.
  EXPECT_EQ(CountLines(Zek({"F10?.TXT", "F110.TXT", "F111.TXT", "F112.TXT",
                            "F113.TXT"}),
                       kTitle),
            1);
  // Hits that go to a file leave the title alone.
  EXPECT_EQ(CountLines(Zek({"*.TXT", "/@"}), kTitle), 1);
  EXPECT_EQ(CountLines(Zek({"*.TXT", "/L"}), kTitle), 1);
}

struct EarlyCase {
  const char* what;
  std::vector<std::string> args;
  std::map<std::string, std::optional<std::string>> env;
  // Compared in full, except for the help, where only as many lines as listed here are looked at.
  std::vector<std::string> lines;  // the whole output after the title
};

TEST_F(Run, EarlyEndsShowTheTitleAndEndWithZero) {
  const std::string second_copy =
      "Fehler : ZEK ist bereits gestartet, mit EXIT + ◄─┘ DOS-Shell beenden !";
  const std::vector<std::string> syntax = {
      "", "", "Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]",
      "        ZEK ? zeigt weitere Informationen an."};
  // The help's first lines; tests/help_test.cpp checks the rest.
  const std::vector<std::string> help = {
      "", "", "", "   Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]"};
  // Masks appear beside the prompt and help cases to show that these ends come before any search.
  // An empty ZEK must act like one that is not set.
  const EarlyCase cases[] = {
      {"running inside the browser's shell", {"*.TXT"},
       {{"PROMPT", "[ZEK aktiv] $P$G"}}, {"", "", second_copy}},
      {"the prompt test ignores case", {"*.TXT"}, {{"PROMPT", "zek$g"}},
       {"", "", second_copy}},
      {"help: ?", {"?"}, {}, help},
      {"help: /", {"/", "*.TXT"}, {}, help},
      {"help: -", {"-"}, {}, help},
      {"help: /?", {"/?"}, {}, help},
      {"help: -?", {"-?"}, {}, help},
      {"no words, no ZEK", {}, {}, syntax},
      {"no words, an empty ZEK", {}, {{"ZEK", ""}}, syntax},
      {"an empty first word is no help", {""}, {}, syntax},
  };
  for (const EarlyCase& c : cases) {
    SCOPED_TRACE(c.what);
    ZekResult r = Zek(c.args, c.env);
    std::vector<std::string> lines = r.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], kTitle);
    std::vector<std::string> after(lines.begin() + 1, lines.end());
    // Cuts the output to the help's listed first lines; the minimum keeps resize from padding a
    // shorter output with empty lines.
    if (c.lines == help) after.resize(std::min(after.size(), help.size()));
    EXPECT_EQ(after, c.lines);
    // An early end still reports a directory to the shell, the one the run started in.
    EXPECT_EQ(r.end_dir, tree.Path("c"));
  }
}

struct EndDirCase {
  const char* what;
  std::vector<std::string> args;
  std::string cwd;      // relative to the tree
  std::string end_dir;  // relative to the tree
};

TEST_F(Run, OneHitLeavesTheShellInItsDirectory) {
  tree.File("c/sub/ONE.TXT");
  tree.File("c/My Long Directory/TWO.TXT");
  tree.File("c/ROOT.TXT");
  tree.Dir("elsewhere");
  // Only a single hit without the selector moves the shell; no hit, two hits or "/V" leave it
  // where it started. "elsewhere" lies beside "c", the only drive, so a start there belongs to no
  // drive, yet one hit still leads away from it.
  const EndDirCase cases[] = {
      {"one hit", {"ONE.TXT"}, "c", "c/sub"},
      {"one hit below a long name", {"TWO.TXT"}, "c/sub", "c/My Long Directory"},
      {"one hit in the root", {"ROOT.TXT"}, "c/sub", "c"},
      {"two hits", {"ONE.TXT", "TWO.TXT"}, "c/sub", "c/sub"},
      {"no hit", {"NONE.TXT"}, "c/sub", "c/sub"},
      {"one hit with the selector", {"ONE.TXT", "/V"}, "c", "c"},
      {"the start on no drive", {"*.TXT"}, "elsewhere", "elsewhere"},
      {"one hit from no drive", {"ONE.TXT"}, "elsewhere", "c/sub"},
  };
  for (const EndDirCase& c : cases) {
    SCOPED_TRACE(c.what);
    ZekResult r = Zek(c.args, {}, tree.Path(c.cwd));
    EXPECT_EQ(r.end_dir, tree.Path(c.end_dir));
  }
}

TEST_F(Run, TitleInColourOnATerminalAndPlainInAPipe) {
  tree.File("c/A.TXT");
  // Built by hand because Zek() has no way to ask for a terminal.
  ZekCall call;
  call.args = {"A.TXT"};
  call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
  call.env["TERM"] = "xterm";
  call.cwd = tree.Path("c");
  call.on_terminal = true;
  ZekResult r = RunZek(call);
  EXPECT_EQ(r.status, 0) << r.err;
  // Bright white on blue, the highlight of the summary bright white.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\x1b\\[[0-9;]*97;44m" +
                                                  std::string(" ZEK 2\\.36"))))
      << r.out;
  EXPECT_NE(r.out.find("Parameter .. : \x1b["), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Dateisuche für Linux-Terminals"), std::string::npos);

  // The same call runs again with TERM still set, so the missing colour can only come from the
  // output being no terminal.
  call.on_terminal = false;
  r = RunZek(call);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.Lines()[0], kTitle);
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

}  // namespace
