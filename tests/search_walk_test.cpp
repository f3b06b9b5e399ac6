// The walk over fixture drives: what it enters and examines, the names it
// shows, the keys it reads, and the page prompt.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "tests/run_zek.h"
#include "tests/tmux_pane.h"

namespace {

// A listed hit, with the filler shown as "." so the columns are bytes
// again: the path, the attribute letters and the size.
struct Listed {
  std::string path, attrs, size;
  bool operator==(const Listed&) const = default;
};
void PrintTo(const Listed& l, std::ostream* os) {
  *os << l.path << " [" << l.attrs << "] " << l.size;
}

std::vector<Listed> ListedHits(const ZekResult& r) {
  std::vector<Listed> hits;
  for (std::string line : r.Lines()) {
    if (line.size() < 3 || line[1] != ':' || line[2] != '\\') continue;
    for (std::size_t p; (p = line.find("·")) != std::string::npos;)
      line.replace(p, 2, ".");
    std::string field = line.substr(0, 49);
    hits.push_back({field.substr(0, field.find("  ")), line.substr(49, 4),
                    line.substr(54, 9).substr(line.substr(54, 9)
                                                  .find_first_not_of(' '))});
  }
  return hits;
}

std::string Summary1(const ZekResult& r) {
  for (const std::string& l : r.LinesStartingWith("Ergebniss:"))
    return l.substr(0, l.find(" durchsucht"));
  return "<none>";
}

std::string Summary2(const ZekResult& r) {
  std::vector<std::string> lines = r.Lines();
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("Ergebniss:", 0) == 0) return lines[i + 1];
  return "<none>";
}

class WalkRun : public testing::Test {
 protected:
  // keys on standard input, typed on the run's own terminal.
  ZekResult Zek(const std::vector<std::string>& args, const std::string& keys,
                const std::string& drives, const std::string& typed = "") {
    ZekCall call;
    call.args = args;
    call.keys = keys;
    call.typed = typed;
    call.env["ZEK_DRIVES"] = drives;
    call.cwd = tree.root;
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
  FixtureTree tree;
};

TEST_F(WalkRun, ShowsHostNamesTheDosWay) {
  tree.File("c/README.TXT", "12345");
  tree.File("c/Readme.txt", "1");
  tree.File("c/my holiday notes.final.txt");
  tree.File("c/.bashrc");
  tree.File("c/ro.txt", "read only");
  tree.Mode("c/ro.txt", 0444);
  tree.Fifo("c/fifo");
  tree.Link("c/filelink", "README.TXT");
  tree.Dir("c/sub/deep");
  tree.File("c/sub/inner file.txt", "abc");
  tree.Link("c/dirlink", "sub");
  tree.File("c/.hidden/in.txt", "xy");
  tree.Dir("d");
  ZekResult r = Zek({"*.*"}, "",
                    "C=" + tree.Path("c") + ",label=LANGESLABEL;D=" +
                        tree.Path("d"));
  const std::vector<Listed> expected = {
      // The label first, as a file of size 0 without attributes.
      {"C:\\LANGESLA.BEL", "....", "0"},
      {"C:\\BASHRC~1", "A.H.", "0"},
      // A link is a system entry of its own size, never followed.
      {"C:\\DIRLINK", ".S..", "3"},
      {"C:\\FIFO", ".S..", "0"},
      {"C:\\FILELINK", ".S..", "10"},
      // The hidden directory is entered.
      {"C:\\HIDDEN~1\\IN.TXT", "A...", "2"},
      {"C:\\MYHOLI~1.TXT", "A...", "0"},
      {"C:\\README.TXT", "A...", "5"},
      // The second name that differs only in case gets an alias.
      {"C:\\README~1.TXT", "A...", "1"},
      {"C:\\RO.TXT", "A..R", "9"},
      {"C:\\SUB\\INNERF~1.TXT", "A...", "3"},
  };
  EXPECT_EQ(ListedHits(r), expected);
  // No "." or ".." among the entries examined: 11 entries in the
  // directories HIDDEN~1, SUB and SUB\DEEP below the root.
  EXPECT_EQ(Summary1(r), "Ergebniss:    3 Verz. mit 11 Dateien (=0MB)");
  EXPECT_EQ(Summary2(r), "             11 File(s) mit 0.03 KB gefunden");
}

TEST_F(WalkRun, TheLabelIsMatchedLikeAFileName) {
  tree.File("c/A.TXT");
  std::string drives = "C=" + tree.Path("c") + ",label=LANGESLABEL";
  EXPECT_EQ(ListedHits(Zek({"LANGESLA.BEL"}, "", drives)),
            (std::vector<Listed>{{"C:\\LANGESLA.BEL", "....", "0"}}));
  EXPECT_EQ(ListedHits(Zek({"LANGESLA.BEL", "/SUB" + tree.Path("c")}, "",
                           drives)),
            (std::vector<Listed>{{"C:\\LANGESLA.BEL", "....", "0"}}));
}

// Makes the directories names[0]/names[1]/... below dir, each relative to
// its parent's handle (the whole path may pass PATH_MAX), and the file
// file_name in the last one; with every, also the file "ZZ.TXT" in every
// every-th of them (it comes after the subdirectory in the listing).
// Returns the host path of the last directory.
std::string DeepDirs(const std::string& dir,
                     const std::vector<std::string>& names,
                     const std::string& file_name, int every = 0) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_GE(fd, 0);
  std::string path = dir;
  int level = 0;
  for (const std::string& n : names) {
    if (every > 0 && ++level % every == 0) {
      int z = openat(fd, "ZZ.TXT", O_WRONLY | O_CREAT, 0644);
      EXPECT_EQ(write(z, "tief", 4), 4);
      close(z);
    }
    EXPECT_EQ(mkdirat(fd, n.c_str(), 0755), 0) << n;
    int child = openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(child, 0);
    close(fd);
    fd = child;
    path += "/" + n;
  }
  int f = openat(fd, file_name.c_str(), O_WRONLY | O_CREAT, 0644);
  EXPECT_GE(f, 0);
  EXPECT_EQ(write(f, "tief", 4), 4);
  close(f);
  close(fd);
  return path;
}

std::string FindCount(const std::string& root) {
  std::string cmd = "find '" + root + "' -xdev ! -type d | wc -l";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[64] = {};
  EXPECT_TRUE(p && fgets(buf, sizeof buf, p));
  pclose(p);
  std::string n = buf;
  while (!n.empty() && (n.back() == '\n' || n.back() == ' ')) n.pop_back();
  return n;
}

// DOS paths of 65, 100 and 300 characters and more, a tree 1,000 levels
// deep, and host paths beyond PATH_MAX: every file is reached, under a
// descriptor limit far below the depth.
class DeepTree : public WalkRun {
 protected:
  void SetUp() override {
    const std::string f =
        "c/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF";
    tree.File(f + "/F.TXT");
    tree.File(f + "/GGGGGGG/IN.TXT");   // C:\...\GGGGGGG: 64 characters
    tree.File(f + "/GGGGGGGG/IN.TXT");  // 65 characters
    std::vector<std::string> eights;
    for (int i = 0; i < 33; ++i) eights.push_back("L" + std::to_string(1000000 + i));
    DeepDirs(tree.Path("c"), eights, "L300.TXT");  // 300 characters and more
    std::vector<std::string> ds(1000, "d");
    deep_dir = DeepDirs(tree.Path("c"), ds, "DEEP.TXT", 100);
    std::vector<std::string> wide(20, std::string(250, 'w'));
    wide_dir = DeepDirs(tree.Path("c"), wide, "WIDE.TXT");  // past PATH_MAX
    deep_dos = "C:";
    for (int i = 0; i < 1000; ++i) deep_dos += "\\D";
  }
  ZekResult Deep(const std::vector<std::string>& args) {
    ZekCall call;
    call.args = args;
    call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
    call.cwd = tree.root;
    call.fd_limit = 64;
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
  std::string deep_dir, wide_dir, deep_dos;
};

TEST_F(DeepTree, EveryFileIsFoundWithItsWholePath) {
  ZekResult r = Deep({"*.*", "/@"});
  std::string found;
  for (const std::string& l : r.LinesStartingWith("  ")) {
    if (l.find("File(s) mit") != std::string::npos)
      found = l.substr(0, l.find(" File(s)"));
  }
  EXPECT_EQ(found.substr(found.find_first_not_of(' ')),
            FindCount(tree.Path("c")));
  std::string list = tree.Read("ZEK.LST");
  EXPECT_NE(list.find("\\GGGGGGGG\\IN.TXT\r\n"), std::string::npos);
  EXPECT_NE(list.find("\\L1000032\\L300.TXT\r\n"), std::string::npos);
  EXPECT_NE(list.find("\r\n" + deep_dos + "\\DEEP.TXT\r\n"),
            std::string::npos);
  EXPECT_NE(list.find("\\WIDE.TXT\r\n"), std::string::npos);
}

// A file that comes after a deep subdirectory is examined through its
// directory's handle again, reopened from an ancestor once the walk is
// back: the content search reads every one of them.
TEST_F(DeepTree, EntriesAfterADeepSubtreeAreReadThroughTheirHandle) {
  ZekResult r = Deep({"ZZ.TXT", "/F+\"tief\"", "/@"});
  std::string list = tree.Read("ZEK.LST");
  int count = 0;
  for (std::size_t p = 0; (p = list.find("\\ZZ.TXT\r\n", p)) != std::string::npos; ++p)
    ++count;
  EXPECT_EQ(count, 10) << list.substr(0, 300);
}

TEST_F(DeepTree, ASingleDeepHitEndsInItsDirectory) {
  ZekResult r = Deep({"DEEP.TXT"});
  EXPECT_EQ(r.end_dir, deep_dir);
}

TEST_F(DeepTree, CopyReachesTheDeepFile) {
  tree.Dir("out");
  Deep({"DEEP.TXT", "/COPY" + tree.Path("out")});
  EXPECT_EQ(tree.Read("out/DEEP.TXT"), "tief");
  // Past PATH_MAX the file is reached by the walk's handle.
  Deep({"WIDE.TXT", "/COPY" + tree.Path("out")});
  EXPECT_EQ(tree.Read("out/WIDE.TXT"), "tief");
}

TEST_F(DeepTree, SubtreeIntoADeepDirectory) {
  std::string half = tree.Path("c");
  for (int i = 0; i < 500; ++i) half += "/d";
  ZekResult r = Deep({"DEEP.TXT", "/SUB" + half, "/@"});
  EXPECT_EQ(tree.Read("ZEK.LST"), deep_dos + "\\DEEP.TXT\r\n");
  // The same directory as its DOS path.
  r = Deep({"DEEP.TXT", "/SUB" + deep_dos.substr(0, 2 + 2 * 500), "/@"});
  EXPECT_EQ(tree.Read("ZEK.LST"), deep_dos + "\\DEEP.TXT\r\n");
}

// A hit takes the row of a progress line that reaches the last column
// (a long start path): nothing of that line stays behind the hit.
TEST_F(WalkRun, AHitClearsTheProgressLineItReplaces) {
  tree.File("c/AAAAAAAA/BBBBBBBB/CCCCCCCC/X.TXT");
  ZekResult r = Zek({"X.TXT", "/SUB" + tree.Path("c/AAAAAAAA/BBBBBBBB/CCCCCCCC")},
                    "", "C=" + tree.Path("c"));
  std::vector<std::string> hits = r.LinesStartingWith("C:\\AAAAAAAA");
  ASSERT_EQ(hits.size(), 1u);
  // 78 characters; the middle dots and the blank before the time (FFh)
  // take two bytes each in UTF-8.
  std::string line = hits[0];
  for (const char* two : {"·", "\u00a0"})
    for (std::size_t p; (p = line.find(two)) != std::string::npos;)
      line.replace(p, 2, ".");
  EXPECT_EQ(line.size(), 78u) << hits[0];
}

TEST_F(WalkRun, EscEndsTheWalkAndEveryFurtherDrive) {
  tree.File("c/A/HIT.TXT");
  tree.File("c/Z.TXT");
  tree.File("d/D.TXT");
  ZekResult r = Zek({"*.TXT"}, "",
                    "C=" + tree.Path("c") + ";D=" + tree.Path("d"), "\x1b");
  std::vector<std::string> paths;
  for (const Listed& l : ListedHits(r)) paths.push_back(l.path);
  EXPECT_EQ(paths, std::vector<std::string>{"C:\\A\\HIT.TXT"});
  EXPECT_EQ(Summary1(r), "Ergebniss:    1 Verz. mit 1 Dateien (=0MB)");
  EXPECT_EQ(Summary2(r), "              1 File(s) mit 0.00 KB gefunden");
  EXPECT_EQ(r.Lines().back(), "*** Programm Ende ***");
}

struct PageCase {
  const char* what;
  bool dir_first;  // a directory before the hits: the walk looks at a key
  std::string keys;
  std::size_t listed;
  std::string found;
  std::string typed = "";  // on the run's terminal
};

// Twenty hits after the six-line header: the page prompt follows the
// 16th. A key read at the prompt goes on, Esc (or the end of the keys)
// ends the run, the 16th hit then not counted. A key from the file, Esc
// too, is left by the walk for the prompt; an Esc typed on the terminal
// ends the walk after the first directory.
TEST_F(WalkRun, PagePromptAfterTheSixteenthHit) {
  const PageCase cases[] = {
      {"a key goes on", false, "x", 20, "20"},
      {"Esc ends the run", false, "\x1b", 16, "15"},
      {"no key left ends the run", false, "", 16, "15"},
      // Keys from a file wait for the prompt; only Esc ends the walk.
      {"the walk leaves a key for the prompt", true, "x", 20, "20"},
      {"the walk leaves an extended key whole", true, "\x1b[B", 20, "20"},
      {"the walk leaves Esc for the prompt", true, "\x1b", 16, "15"},
      {"Esc typed after a directory ends the walk", true, "x", 0, "0",
       "\x1b"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureTree t;
    if (c.dir_first) t.Dir("c/A");
    for (int i = 10; i < 30; ++i) t.File("c/B" + std::to_string(i) + ".TXT");
    ZekCall call;
    call.args = {"*.TXT", "/P"};
    call.keys = c.keys;
    call.typed = c.typed;
    call.env["ZEK_DRIVES"] = "C=" + t.Path("c");
    call.cwd = t.root;
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ListedHits(r).size(), c.listed);
    EXPECT_EQ(Summary2(r), std::string(15 - c.found.size(), ' ') + c.found +
                               " File(s) mit 0.00 KB gefunden");
  }
}

// A tree 1,500 levels deep and one 1,500 directories wide, each with
// files that hold the text and files that do not, searched under low
// descriptor limits: from what the limit leaves beyond the program's own
// files the walk finds every hit, and where it leaves the walk no handle
// at all the run ends with an error and exit code 4, never with fewer
// hits and exit code 0.
class DescriptorLimitRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    trees = new FixtureTree;
    int level = 0;
    std::string deep = "deep";
    trees->Dir(deep);
    for (; level < 1500; ++level) {
      deep += "/d";
      // Made one level at a time: the whole path passes no limit here.
      ASSERT_EQ(mkdir(trees->Path(deep).c_str(), 0755), 0) << level;
      if (level % 250 == 249) trees->File(deep + "/HIT.TXT", "nadel");
      if (level % 250 == 124) trees->File(deep + "/HIT.TXT", "heu");
    }
    for (int i = 0; i < 1500; ++i) {
      std::string d = "wide/W" + std::to_string(10000 + i);
      trees->Dir(d);
      if (i % 10 == 0) trees->File(d + "/HIT.TXT", "nadel");
      if (i % 10 == 5) trees->File(d + "/HIT.TXT", "heu");
    }
  }
  static void TearDownTestSuite() {
    delete trees;
    trees = nullptr;
  }
  static FixtureTree* trees;
};
FixtureTree* DescriptorLimitRun::trees = nullptr;

// The count of the summary's second line.
std::string FoundCount(const ZekResult& r) {
  std::string line = Summary2(r);
  std::size_t begin = line.find_first_not_of(' ');
  std::size_t end = line.find(" File(s)");
  if (begin == std::string::npos || end == std::string::npos) return line;
  return line.substr(begin, end - begin);
}

TEST_F(DescriptorLimitRun, EveryHitOrAnErrorWithCodeFour) {
  struct Case {
    const char* tree;
    const char* mode;  // "" or an option
    int limit;
    std::string found;  // the hits; empty: the error line and exit code 4
  };
  // The runs hold standard input, output and error and nothing else (the
  // runner closes what the tests hold); the walk keeps room for the file
  // searched and a prompt, its start directory and the one it opens: at 7
  // nothing is left for a handle of its own, at 8 one.
  std::vector<Case> cases;
  for (const char* tree : {"deep", "wide"}) {
    bool deep = std::string(tree) == "deep";
    // At 260 the workers read ahead too, in a small window.
    for (int limit : {12, 16, 20, 32, 260}) {
      cases.push_back({tree, "", limit, deep ? "12" : "300"});
      cases.push_back({tree, "/F+\"nadel\"", limit, deep ? "6" : "150"});
      cases.push_back({tree, "/TS:0", limit, deep ? "12" : "300"});
    }
    cases.push_back({tree, "", 8, deep ? "12" : "300"});
    cases.push_back({tree, "/F+\"nadel\"", 8, deep ? "6" : "150"});
    cases.push_back({tree, "", 7, ""});
    cases.push_back({tree, "/F+\"nadel\"", 7, ""});
  }
  for (const Case& c : cases)
    for (const char* threads : {"1", "8"}) {
      SCOPED_TRACE(std::string(c.tree) + " " + c.mode + " ulimit -n " +
                   std::to_string(c.limit) + ", threads " + threads);
      ZekCall call;
      call.args = {"HIT.TXT"};
      if (*c.mode) call.args.push_back(c.mode);
      call.env["ZEK_DRIVES"] = "C=" + trees->Path(c.tree);
      call.env["ZEK_THREADS"] = threads;
      call.cwd = trees->root;
      call.fd_limit = c.limit;
      ZekResult r = RunZek(call);
      if (c.found.empty()) {
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err,
                  "Fehler bei Verzeichnis C:\\: zu viele offene Dateien "
                  "(Code 4)\n");
        EXPECT_EQ(Summary2(r), "<none>");
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(FoundCount(r), c.found);
      }
    }
}

// Opens that find no descriptor free below the limit the program reads
// (the preloaded fault makes every descriptor from the cap on fail): the
// walk gives back what it holds (listings read ahead, the handles of
// directories above it) and goes on, every hit found; where nothing is
// left to give back, the run ends naming the directory or the file it
// could not open.
TEST_F(DescriptorLimitRun, OpensThatFindNoDescriptorFreeMidWalk) {
  struct Case {
    const char* tree;
    const char* mode;
    const char* threads;
    int cap;            // the first descriptor that cannot be had
    std::string found;  // the hits; empty: err and exit code 4
    std::string err;
  } cases[] = {
      // Standard input, output and error take 0 to 2: the walk has 3 to
      // 6.
      {"deep", "", "1", 7, "12", ""},
      {"deep", "/F+\"nadel\"", "1", 7, "6", ""},
      {"wide", "/F+\"nadel\"", "1", 7, "150", ""},
      // The workers read ahead far more than the cap allows.
      {"deep", "/F+\"nadel\"", "8", 40, "6", ""},
      {"wide", "", "8", 40, "300", ""},
      {"wide", "/F+\"nadel\"", "8", 40, "150", ""},
      // 3 and 4: a directory below the root, but no file in it.
      {"wide", "", "1", 5, "300", ""},
      {"wide", "/F+\"nadel\"", "1", 5, "",
       "Fehler bei Datei C:\\W10000\\HIT.TXT: zu viele offene Dateien "
       "(Code 4)\n"},
      {"deep", "", "1", 5, "",
       "Fehler bei Verzeichnis C:\\D\\D: zu viele offene Dateien (Code 4)\n"},
      // 3: the start directory alone.
      {"wide", "", "1", 4, "",
       "Fehler bei Verzeichnis C:\\W10000: zu viele offene Dateien "
       "(Code 4)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tree) + " " + c.mode + ", threads " +
                 c.threads + ", descriptors from " + std::to_string(c.cap) +
                 " refused");
    ZekCall call;
    call.args = {"HIT.TXT"};
    if (*c.mode) call.args.push_back(c.mode);
    call.env["ZEK_DRIVES"] = "C=" + trees->Path(c.tree);
    call.env["ZEK_THREADS"] = c.threads;
    call.env["LD_PRELOAD"] = ZEK_TEST_FD_CAP_LIB;
    call.env["ZEK_TEST_FD_CAP"] = std::to_string(c.cap);
    // A sanitizer's runtime would refuse to come after the fault.
    call.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    call.cwd = trees->root;
    call.fd_limit = 1024;
    ZekResult r = RunZek(call);
    if (c.found.empty()) {
      EXPECT_EQ(r.status, 4);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(Summary2(r), "<none>");
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(FoundCount(r), c.found);
    }
  }
}

// The highest CPU this process may run on.
int LastAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  int last = 0;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) last = c;
  return last;
}

// On a terminal the walk's progress line shows while the walk goes on.
// The walk is made long as on a slow machine: the program shares one CPU,
// at the lowest priority, with a busy loop of its own session.
TEST(WalkOnTerminal, ProgressLineShowsDuringALongWalk) {
  ASSERT_TRUE(Tmux::Installed()) << "tmux is not installed (scripts/setup.sh)";
  FixtureTree tree;
  tree.Dir("work");
  for (int d = 0; d < 20; ++d)
    for (int f = 0; f < 1000; ++f)
      tree.File("c/D" + std::to_string(d) + "/F" + std::to_string(f) + ".TXT");
  Tmux tmux(tree.Path("tmux.socket"));
  std::string cpu = std::to_string(LastAllowedCpu());
  std::string zek = "env ZEK_DRIVES=" + ShellQuote("C=" + tree.Path("c")) +
                    " TERM=xterm taskset -c " + cpu + " nice -n 19 " +
                    ShellQuote(ZekBin()) + " NICHTDA.XYZ";
  std::string command = "cd " + ShellQuote(tree.Path("work")) +
                        " && { taskset -c " + cpu +
                        " sh -c 'while :; do :; done' & spin=$!; " + zek +
                        "; status=$?; kill $spin; echo ZEK-ENDE $status; sleep 60; }";
  ASSERT_EQ(tmux.Run("new-session -d -s zek -x 80 -y 25 " + ShellQuote(command)), 0);
  ASSERT_TRUE(tmux.WaitFor("Durchsuche Laufwerk C:  [")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_EQ(screen.find("Ergebniss:"), std::string::npos)
      << "the walk was over before its progress line showed\n" << screen;
  EXPECT_NE(screen.find("bitte warten, Abbruch mit ESC"), std::string::npos) << screen;
  ASSERT_TRUE(tmux.WaitFor("ZEK-ENDE 0", 30000)) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Durchsuche Laufwerk"), std::string::npos) << tmux.Screen();
}

}  // namespace
