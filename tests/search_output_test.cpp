// The result lines of hits in the output files, byte for byte, the choice
// of line per option, and what the screen shows meanwhile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_zek.h"

namespace {

const std::string kDate = "05.03.97\xFF" "09:07";

std::string Fa(int n) { return std::string(n, '\xFA'); }

// The 49-byte path field, the attribute letters, the size, the date.
std::string EntryLine(const std::string& path, const std::string& attrs,
                      const std::string& size) {
  std::string field = (path + "  " + Fa(46)).substr(0, 49);
  std::string size_field = std::string(size.size() < 9 ? 9 - size.size() : 0,
                                       ' ') + size;
  return field + attrs + " " + size_field + " " + kDate + "\r\n";
}

class OutputRun : public testing::Test {
 protected:
  void SetUp() override {
    tree.Dir("work");
    tree.File("c/X.BAT", "1234567");
    tree.File(kDeep, "abc");
    tree.SparseFile("c/BIG.BIN", 12345678901LL);
    tree.File("c/.hro", "12");
    tree.Mode("c/.hro", 0444);
    std::time_t t = UtcTime(1997, 3, 5, 9, 7, 30);
    for (const char* f : {"c/X.BAT", kDeep, "c/BIG.BIN", "c/.hro", "c"})
      tree.Stamp(f, t);
  }

  ZekResult Run(const std::vector<std::string>& args) {
    ZekCall call;
    call.args = args;
    call.env["ZEK_DRIVES"] = "C=" + tree.Path("c") + ",label=DATEN";
    call.env["TMPDIR"] = tree.Path("work");
    call.cwd = tree.Path("work");
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }

  static constexpr const char* kDeep =
      "c/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF.TXT";
  const std::string deep_dos =
      "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF.TXT";
  FixtureTree tree;
};

TEST_F(OutputRun, OutputFileHoldsTheResultEntriesExactly) {
  ZekResult r = Run({"*.*", "/L"});
  std::string expected =
      "C:\\DATEN  " + Fa(39) + Fa(4) + "         0 " + kDate + "\r\n" +
      // A 60-character path keeps its first 49 characters and no filler.
      deep_dos.substr(0, 49) + "A" + Fa(3) + "         3 " + kDate + "\r\n" +
      EntryLine("C:\\BIG.BIN", "A" + Fa(3), "12345678901") +
      EntryLine("C:\\HRO~1", "A" + Fa(1) + "HR", "2") +
      // The example of a 7-byte archive file, written out in full.
      "C:\\X.BAT  " + Fa(39) + "A" + Fa(3) + "         7 " + kDate + "\r\n";
  EXPECT_EQ(tree.Read("work/ZEK.OUT"), expected);
  // The screen shows no hits, only the counts.
  EXPECT_TRUE(r.HitPaths().empty()) << r.out;
  EXPECT_NE(r.out.find("Ausgabdatei  : ZEK.OUT\n"), std::string::npos);
}

struct FileCase {
  const char* what;
  std::vector<std::string> args;
  std::string file;
  std::string expected;
  bool hits_listed;
};

// A path word is taken as typed, whole: a name CP437 cannot hold and a
// path longer than 255 bytes name their own file, never a converted or cut
// one; a DOS path that cannot name a file ends the run before anything
// is written.
TEST_F(OutputRun, PathWordsNameTheFileTyped) {
  tree.File("work/_.txt", "bleibt");
  tree.File("c/__/ANDERS.TXT", "bleibt");
  tree.File("c/日本/IN.TXT", "hier");
  std::string long_dir = tree.Path("work");
  while (long_dir.size() < 280) {
    long_dir += "/" + std::string(40, 'v');
    tree.Dir(long_dir.substr(tree.root.size() + 1));
  }
  const std::string long_file = long_dir + "/ergebnis.lst";
  ASSERT_GT(long_file.size(), 300u);
  const std::string cut = long_file.substr(0, 255);

  Run({"X.BAT", "/L" + tree.Path("work/日.txt")});
  EXPECT_TRUE(tree.Exists("work/日.txt"));
  EXPECT_EQ(tree.Read("work/_.txt"), "bleibt");

  // A name in another encoding (Latin-1 "ä") names its own bytes, not
  // the UTF-8 "ä" its CP437 reading would give.
  Run({"X.BAT", "/L" + tree.Path("work/\xe4.txt")});
  EXPECT_TRUE(tree.Exists("work/\xe4.txt"));
  EXPECT_FALSE(tree.Exists("work/ä.txt"));

  // A list file of masks is read from the name typed as well.
  tree.File("work/本.lst", "X.BAT\r\n");
  tree.File("work/_.lst", "*.TXT\r\n");
  Run({"@" + tree.Path("work/本.lst"), "/@" + tree.Path("work/m.lst")});
  EXPECT_EQ(tree.Read("work/m.lst"), "C:\\X.BAT\r\n");

  Run({"X.BAT", "/@" + long_file});
  EXPECT_EQ(tree.Read(long_file.substr(tree.root.size() + 1)), "C:\\X.BAT\r\n");
  EXPECT_FALSE(std::filesystem::exists(cut));

  Run({"*.TXT", "/SUB" + tree.Path("c/日本"), "/@" + tree.Path("work/l.lst")});
  std::string list = tree.Read("work/l.lst");
  EXPECT_TRUE(list.ends_with("\\IN.TXT\r\n")) << list;
  EXPECT_EQ(list.find("ANDERS"), std::string::npos);

  Run({"X.BAT", "/COPY" + tree.Path("c/日本")});
  EXPECT_EQ(tree.Read("c/日本/X.BAT"), "1234567");
  EXPECT_FALSE(tree.Exists("c/__/X.BAT"));

  ZekCall call;
  call.args = {"X.BAT", "/LC:\\日.TXT"};
  call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
  call.cwd = tree.Path("work");
  ZekResult r = RunZek(call);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "Fehler: Die Ausgabedatei C:\\日.TXT ist kein gültiger Pfad.\n");
  EXPECT_FALSE(tree.Exists("c/_.TXT"));
}

TEST_F(OutputRun, EachOptionChoosesItsLine) {
  const FileCase cases[] = {
      {"the file list", {"*.BAT", "*.TXT", "/@"}, "ZEK.LST",
       deep_dos + "\r\nC:\\X.BAT\r\n", true},
      {"the file list takes the output file's channel",
       {"*.BAT", "*.TXT", "/@", "/L"}, "ZEK.LST",
       deep_dos + "\r\nC:\\X.BAT\r\n", false},
      {"directories only", {"*.*", "/X", "/LDIRS.TXT"}, "DIRS.TXT",
       "C:\r\nC:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\r\n"
       "C:\r\nC:\r\nC:\r\n",
       false},
      {"a batch line", {"X.BAT", "HRO~1", "/MAKBAT\"ECHO @D @X\""},
       "MAKBAT.BAT", "ECHO HRO~1 \r\nECHO X .BAT\r\n", false},
      {"a batch line without quotes", {"X.BAT", "/MAKBATDEL @Z"},
       "MAKBAT.BAT", "DEL C:\\X.BAT\r\n", false},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    ZekResult r = Run(c.args);
    EXPECT_EQ(tree.Read("work/" + c.file), c.expected);
    EXPECT_EQ(!r.HitPaths().empty(), c.hits_listed) << r.out;
    std::filesystem::remove_all(tree.Path("work"));
    tree.Dir("work");
  }
  ZekResult r = Run({"X.BAT", "/@", "/L"});
  EXPECT_TRUE(tree.Exists("work/ZEK.OUT"));
  EXPECT_EQ(tree.Read("work/ZEK.OUT"), "");
}

// Standard output in a pipe has whole lines: the hit line of BIG.BIN (80
// characters) gets no empty line after it, and the hit line of a file of
// 13 digits' size (82 characters) is one line.
TEST_F(OutputRun, APipeGetsWholeLines) {
  tree.SparseFile("c/HUGE.BIN", 1099511627776LL);
  tree.Stamp("c/HUGE.BIN", UtcTime(1997, 3, 5, 9, 7, 30));
  ZekResult r = Run({"*.BIN"});
  const std::string big = EntryLine("C:\\BIG.BIN", "A\xFA\xFA\xFA",
                                    "12345678901");
  const std::string huge = EntryLine("C:\\HUGE.BIN", "A\xFA\xFA\xFA",
                                     "1099511627776");
  struct Case {
    std::string line;  // as the output file has it, CR LF included
    size_t columns;
  };
  for (const Case& c : {Case{big, 80}, Case{huge, 82}}) {
    std::string shown = Shown(c.line.substr(0, c.line.size() - 2));
    ASSERT_EQ(c.line.size() - 2, c.columns);
    size_t at = r.out.find("\n" + shown + "\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    // Another line follows at once, not an empty one.
    EXPECT_NE(r.out[at + shown.size() + 2], '\n') << r.out;
  }
}

TEST_F(OutputRun, RunningCountStandsInForTheHits) {
  ZekResult r = Run({"*.*", "/Q"});
  EXPECT_TRUE(r.HitPaths().empty());
  EXPECT_EQ(r.LinesStartingWith("Bisher gefundene Dateien : "),
            std::vector<std::string>{"Bisher gefundene Dateien : 5"});
  // With "/V" the count line gives way to the summary.
  r = Run({"*.*", "/V"});
  EXPECT_TRUE(r.LinesStartingWith("Bisher").empty()) << r.out;
  EXPECT_NE(r.out.find("Auswahl über Selektor angewählt (bis max. 50000 "
                       "gefundene Einträge)\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("              5 File(s) mit "), std::string::npos);
  // The selector list lived in the scratch directory, which is gone.
  EXPECT_TRUE(std::filesystem::is_empty(tree.Path("work")));
}

// The scratch paths are host paths: a TMPDIR of 250 characters takes the
// selector list past 255 bytes, and it must not be cut. Cut there, its
// path would end in "zek." beside the private scratch directory, so a
// directory of that name stands there to make such a cut fail.
TEST_F(OutputRun, ALongTmpdirStillTakesTheSelectorList) {
  std::string tmpdir = tree.Path("work");
  while (tmpdir.size() < 250)
    tmpdir += "/" + std::string(std::min<size_t>(100, 249 - tmpdir.size()), 'T');
  ASSERT_EQ(tmpdir.size(), 250u);
  std::filesystem::create_directories(tmpdir + "/zek.");
  ZekCall call;
  call.args = {"*.*", "/V"};
  call.env["ZEK_DRIVES"] = "C=" + tree.Path("c") + ",label=DATEN";
  call.env["TMPDIR"] = tmpdir;
  call.cwd = tree.Path("c");
  ZekResult r = RunZek(call);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("              5 File(s) mit "), std::string::npos)
      << r.out;
  // Written under its whole name, then removed with its directory.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(tmpdir))
    left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"zek."});
}

TEST_F(OutputRun, FileErrorsEndTheRunWithTheirCode) {
  ZekCall call;
  call.args = {"*.*", "/L/dev/full"};
  call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
  ZekResult r = RunZek(call);
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.err, "Fehler bei Datei /dev/full: Schreibfehler (Code 101)\n");
  EXPECT_FALSE(r.end_dir_written);

  // A file in a directory that does not exist: path not found, DOS error 3.
  for (const char* option : {"/L", "/@"}) {
    call.args = {"*.*", option + tree.Path("nowhere/ZEK.OUT")};
    r = RunZek(call);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Fehler bei Datei " + tree.Path("nowhere/ZEK.OUT") +
                         ": Pfad nicht gefunden (Code 3)\n");
    EXPECT_FALSE(r.end_dir_written);
  }
}

// The default names land in the working directory, which others may
// write to: a link planted there is refused, dangling or not, and what it
// points at stays as it was. A name the user typed goes through a link.
TEST_F(OutputRun, LinksInThePlaceOfADefaultNameAreRefused) {
  struct LinkCase {
    std::vector<std::string> args;
    const char* name;
  };
  const LinkCase cases[] = {
      {{"X.BAT", "/L"}, "ZEK.OUT"},
      {{"X.BAT", "/@"}, "ZEK.LST"},
      {{"X.BAT", "/MAKBAT\"ECHO #\""}, "MAKBAT.BAT"},
  };
  tree.File("secret", "keep");
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* target : {"../secret", "../planted"}) {
      std::filesystem::remove(tree.Path(std::string("work/") + c.name));
      tree.Link(std::string("work/") + c.name, target);
      ZekCall call;
      call.args = c.args;
      call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
      call.cwd = tree.Path("work");
      ZekResult r = RunZek(call);
      EXPECT_EQ(r.status, 5) << target;
      EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
      EXPECT_EQ(tree.Read("secret"), "keep");
      EXPECT_FALSE(tree.Exists("planted"));
    }
  }
  tree.Link("work/mine", "../planted");
  Run({"X.BAT", "/Lmine"});
  EXPECT_NE(tree.Read("planted").find("C:\\X.BAT"), std::string::npos);
  Run({"X.BAT", "/L/dev/null"});
  ZekResult r = Run({"X.BAT", "/@/dev/stdout"});
  EXPECT_NE(r.out.find("C:\\X.BAT\r\n"), std::string::npos) << r.out;
}

}  // namespace
