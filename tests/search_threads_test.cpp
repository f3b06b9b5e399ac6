// Reading ahead on worker threads changes nothing the user gets: the same
// standard output, output files and exit code with one thread and with
// many, over generated trees; the program's own files are searched as
// they stand when the walk reaches them; a bad ZEK_THREADS ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/run_zek.h"

namespace {

constexpr int kBlock = 60064;
constexpr int kOverlap = 64;

// A tree of random names, depths, sizes and contents, with the search
// texts near the block boundaries: across one, just inside, just outside.
void MakeRandomTree(const FixtureTree& tree, unsigned seed) {
  std::mt19937 rng(seed);
  auto below = [&](int n) { return static_cast<int>(rng() % n); };
  const char* stems[] = {"a",     "readme", "Kapitel", "notes", "x y z",
                         "daten", "LOG",    "brief",   "müll",  "long name"};
  const char* exts[] = {".TXT", ".txt", ".doc", "", ".c", ".final.md"};
  const char* texts[] = {"needle", "NEEDLE", "Needle", "n\xC3\xA4" "del",
                         "N\xC3\x84" "DEL", "n\x84" "del", "needl"};
  const int sizes[] = {0,         1,         5,          63,
                       64,        65,        100,        kBlock - 1,
                       kBlock,    kBlock + 1, 2 * kBlock - kOverlap,
                       2 * kBlock - kOverlap + 1, 3 * kBlock};
  std::vector<std::string> dirs = {"c"};
  int files = 60 + below(60);
  for (int i = 0; i < files; ++i) {
    if (below(5) == 0) {
      std::string d = dirs[below(static_cast<int>(dirs.size()))];
      if (std::count(d.begin(), d.end(), '/') < 4) {
        // The "_" keeps it apart from the files of the same number.
        d += "/" + std::string(stems[below(10)]) + std::to_string(i) + "_";
        tree.Dir(d);
        dirs.push_back(d);
      }
    }
    std::string dir = dirs[below(static_cast<int>(dirs.size()))];
    std::string name = std::string(stems[below(10)]) + std::to_string(i) +
                       exts[below(6)];
    int size = below(3) ? sizes[below(13)] : below(4 * kBlock);
    std::string content(size, ' ');
    for (char& c : content) c = static_cast<char>('a' + below(26));
    int plants = below(3);
    for (int p = 0; p < plants && size > 0; ++p) {
      std::string t = texts[below(7)];
      // Around a boundary of the first or second block, or anywhere.
      int boundary = below(2) ? kBlock : 2 * kBlock - kOverlap;
      int at = below(3) ? boundary - below(static_cast<int>(t.size()) + 2)
                        : below(size);
      if (at < 0) at = 0;
      if (at + static_cast<int>(t.size()) <= size) content.replace(at, t.size(), t);
    }
    tree.File(dir + "/" + name, content);
  }
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
  std::vector<std::string> files;
};

// The duration is the one thing that may differ.
std::string WithoutDuration(const std::string& out) {
  return std::regex_replace(out, std::regex("Suchdauer: *[0-9.]+"),
                            "Suchdauer:");
}

// The lines from the first one where a and b differ on; empty when equal.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  if (at == a.size() && at == b.size()) return "";
  std::size_t line = a.rfind('\n', at);
  line = line == std::string::npos ? 0 : line + 1;
  return a.substr(line, 300) + "\n--- against ---\n" + b.substr(line, 300);
}

// A minute as a hit line shows it: "DD.MM.YY" and "HH:MM", in UTC, the
// zone the runs are given.
std::string MinuteShown(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%y %H:%M", &tm);
  return text;
}

// The program's own output file in the tree is listed with the minute it
// was written, which two runs need not share. Takes that date and time
// out of each line of the file named own, so that the rest compares, and
// checks it on its own: a minute between from and to, when the run was.
std::string WithOwnFileTimeChecked(const std::string& text,
                                   const std::string& own, std::time_t from,
                                   std::time_t to) {
  std::vector<std::string> minutes;
  for (std::time_t t = from; t < to + 60; t += 60)
    minutes.push_back(MinuteShown(std::min(t, to)));
  const std::regex own_line_time(
      "(" + std::regex_replace(own, std::regex(R"([\\.])"), R"(\$&)") +
      "[^\n]*?)([0-9]{2}\\.[0-9]{2}\\.[0-9]{2})[^0-9\n]{1,4}"
      "([0-9]{2}:[0-9]{2})");
  std::string rest;
  std::size_t done = 0;
  for (std::sregex_iterator m(text.begin(), text.end(), own_line_time), end;
       m != end; ++m) {
    std::string shown = (*m)[2].str() + " " + (*m)[3].str();
    EXPECT_NE(std::find(minutes.begin(), minutes.end(), shown), minutes.end())
        << own << " listed at " << shown << ", the run from "
        << MinuteShown(from) << " to " << MinuteShown(to);
    rest += text.substr(done, m->position() - done) + (*m)[1].str() +
            "<Zeit>";
    done = m->position() + m->length();
  }
  return rest + text.substr(done);
}

Outcome RunWith(const FixtureTree& tree, const std::string& threads,
                const std::vector<std::string>& args, const std::string& keys,
                const std::vector<std::string>& files, int fd_limit = 0,
                const std::string& typed = "") {
  for (const std::string& f : files) std::remove(tree.Path(f).c_str());
  ZekCall call;
  call.fd_limit = fd_limit;
  call.args = args;
  call.keys = keys;
  call.typed = typed;
  call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
  call.env["TMPDIR"] = tree.Path("work");
  call.env["ZEK_THREADS"] = threads;
  call.cwd = tree.Path("work");
  ZekResult r = RunZek(call);
  Outcome o{r.status, WithoutDuration(r.out), r.err, {}};
  for (const std::string& f : files) o.files.push_back(tree.Read(f));
  return o;
}

TEST(ThreadsRun, ManyThreadsGiveWhatOneGives) {
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    std::vector<std::string> files;  // relative to the tree
    std::string typed = "";  // on the run's terminal
  } cases[] = {
      {{"*.*", "/F-\"needle\""}, "", {}},
      {{"*.*", "/F+\"needle\"", "/L"}, "", {"work/ZEK.OUT"}},
      {{"*.TXT", "/F-\"nädel\"", "/@"}, "", {"work/ZEK.LST"}},
      {{"*.*", "/F-\"needle\"", "/MAKBAT\"echo @Z\""}, "",
       {"work/MAKBAT.BAT"}},
      {{"*.*", "/F-\"needle\"", "/B+100", "/TS:2"}, "", {}},
      {{"*.*", "/F-\"needle\"", "/Q"}, "", {}},
      {{"*.*", "/F+\"\""}, "", {}},
      // Keys typed on the terminal: taken one per block and between
      // directories, Esc ending the run at the same file.
      {{"*.*", "/F-\"needle\""}, "", {}, "abcdefgh\x1b"},
      {{"*.*", "/F-\"needle\""}, "", {}, "a\x1b"},
      // Answers on standard input go to the page prompts.
      {{"*.*", "/F-\"needle\"", "/P"}, "xyzxyz", {}},
  };
  // Three fixed trees and one new each run; a failure names its seed.
  std::vector<unsigned> seeds = {1, 2, 3, std::random_device()()};
  for (unsigned seed : seeds) {
    FixtureTree tree;
    tree.Dir("work");
    MakeRandomTree(tree, seed);
    for (const Case& c : cases) {
      Outcome one = RunWith(tree, "1", c.args, c.keys, c.files, 0, c.typed);
      for (const char* many : {"2", "8", "33"}) {
        Outcome more =
            RunWith(tree, many, c.args, c.keys, c.files, 0, c.typed);
        std::string what = "seed " + std::to_string(seed) + ", " + many +
                           " threads, " + c.args[1] + " keys " +
                           std::to_string(c.keys.size()) + " typed " +
                           std::to_string(c.typed.size());
        EXPECT_EQ(more.status, one.status) << what << "\n" << more.err;
        EXPECT_EQ(more.err, one.err) << what;
        EXPECT_EQ(more.out, one.out) << what;
        EXPECT_EQ(more.files, one.files) << what;
      }
    }
  }
}

// A tree of many directories, some wide and one deeper than the walk
// keeps handles for, with random names (aliases among them), sizes, dates
// and a few unreadable or link entries. Gives the unreadable directory.
std::string MakeDirTree(const FixtureTree& tree, unsigned seed) {
  std::mt19937 rng(seed);
  auto below = [&](int n) { return static_cast<int>(rng() % n); };
  const char* stems[] = {"a", "Dir", "long directory name", "x.y.z",
                         "DATEN", "müll", "sub", "node_modules"};
  const char* exts[] = {".TXT", ".txt", ".c", "", ".tar.gz"};
  std::vector<std::string> dirs = {"c"};
  std::string deep = "c";
  for (int i = 0; i < 45; ++i) {
    deep += "/d" + std::to_string(i % 3);
    tree.Dir(deep);
    if (i % 7 == 0) tree.File(deep + "/F" + std::to_string(i) + ".TXT", "x");
  }
  dirs.push_back(deep);
  int count = 150 + below(150);
  for (int i = 0; i < count; ++i) {
    std::string parent = dirs[below(static_cast<int>(dirs.size()))];
    if (std::count(parent.begin(), parent.end(), '/') > 60) parent = "c";
    std::string d = parent + "/" + stems[below(8)] + std::to_string(i);
    tree.Dir(d);
    dirs.push_back(d);
    for (int f = below(6); f > 0; --f) {
      // The "-" keeps it apart from the subdirectories made later.
      std::string name = d + "/" + stems[below(8)] + "-" + std::to_string(f) +
                         exts[below(5)];
      tree.File(name, std::string(static_cast<std::size_t>(below(3000)), 'n'));
      tree.Stamp(name, UtcTime(1985 + below(40), 1 + below(12),
                               1 + below(28), below(24), below(60), 0));
    }
  }
  tree.Link(dirs[1] + "/to-root", tree.Path("c"));
  tree.Dir(dirs[2] + "/shut");
  tree.File(dirs[2] + "/shut/HIDDEN.TXT", "x");
  tree.Mode(dirs[2] + "/shut", 0);
  return dirs[2] + "/shut";
}

TEST(ThreadsRun, DirectoriesReadAheadGiveWhatOneGives) {
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    std::vector<std::string> files;
    std::string typed = "";  // on the run's terminal
  } cases[] = {
      {{"*.*"}, "", {}},
      {{"*.TXT", "/Q"}, "", {}},
      {{"*.*", "/L"}, "", {"work/ZEK.OUT"}},
      {{"*.*", "/TS:2"}, "", {}},
      {{"*.*", "/TS:9", "/@"}, "", {"work/ZEK.LST"}},
      {{"*.C", "/A:-H", "/B-2000"}, "", {}},
      {{"*.*", "/F-\"nnnn\"", "/L"}, "", {"work/ZEK.OUT"}},
      // Keys typed between directories, and answers at the page prompt.
      {{"*.*"}, "", {}, "abcdefghijklmnop\x1b"},
      {{"*.*", "/Q"}, "", {}, "\x1b"},
      {{"*.*", "/P"}, "xyzxyzxyz\x1b", {}},
  };
  std::vector<unsigned> seeds = {11, std::random_device()()};
  for (unsigned seed : seeds) {
    FixtureTree tree;
    tree.Dir("work");
    std::string shut = MakeDirTree(tree, seed);
    for (const Case& c : cases) {
      Outcome one = RunWith(tree, "1", c.args, c.keys, c.files, 0, c.typed);
      for (const char* many : {"2", "8"}) {
        Outcome more =
            RunWith(tree, many, c.args, c.keys, c.files, 0, c.typed);
        std::string what = "seed " + std::to_string(seed) + ", " + many +
                           " threads, " + c.args.back() + " keys " +
                           std::to_string(c.keys.size()) + " typed " +
                           std::to_string(c.typed.size());
        EXPECT_EQ(more.status, one.status) << what << "\n" << more.err;
        EXPECT_EQ(more.err, one.err) << what;
        EXPECT_EQ(more.out, one.out) << what;
        EXPECT_EQ(more.files, one.files) << what;
      }
    }
    // The tree's own shape, so a walk that missed it would show.
    EXPECT_NE(RunWith(tree, "8", {"F42.TXT"}, "", {}).out.find("F42.TXT"),
              std::string::npos);
    tree.Mode(shut, 0755);
  }
}

TEST(ThreadsRun, FewDescriptorsMissNoDirectory) {
  // The limit leaves the walk its handles and little more: what the
  // read-ahead holds is given back when the walk needs a descriptor.
  FixtureTree tree;
  tree.Dir("work");
  std::string shut = MakeDirTree(tree, 5);
  // 48: too few to read ahead at all; 260: a small window.
  for (int limit : {48, 260}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"*.*"}, {"*.*", "/F-\"nnnn\""}}) {
      Outcome one = RunWith(tree, "1", args, "", {}, limit);
      Outcome more = RunWith(tree, "8", args, "", {}, limit);
      EXPECT_EQ(one.status, 0) << limit << one.err;
      EXPECT_EQ(more.status, one.status) << limit << more.err;
      EXPECT_EQ(more.err, one.err);
      // Whole outputs are long: their first difference says enough.
      EXPECT_EQ(FirstDifference(more.out, one.out), "") << limit;
    }
  }
  tree.Mode(shut, 0755);
}

TEST(ThreadsRun, OwnOutputFileInALaterDirectoryIsListedAsItStandsThen) {
  // ZEK.OUT lies in a directory the walk enters after hundreds of hits
  // were written into it: its size in its own line is the size it has
  // then. Read ahead as the walk entered the root, it would be smaller.
  FixtureTree tree;
  tree.Dir("work");
  for (int i = 0; i < 400; ++i)
    tree.File("c/HIT" + std::to_string(i) + ".TXT", "x");
  tree.Dir("c/ZZ");
  std::vector<std::string> outs;
  for (const char* threads : {"1", "8"}) {
    std::time_t from = std::time(nullptr);
    Outcome r =
        RunWith(tree, threads, {"*.*", "/L" + tree.Path("c/ZZ/ZEK.OUT")}, "",
                {"c/ZZ/ZEK.OUT"});
    std::time_t to = std::time(nullptr);
    EXPECT_EQ(r.status, 0) << r.err;
    // Its own line, the last.
    const std::string& out = r.files[0];
    std::size_t at = out.find("C:\\ZZ\\ZEK.OUT");
    std::string own = at == std::string::npos ? "" : out.substr(at);
    EXPECT_EQ(out.size(), 401 * own.size()) << threads;
    outs.push_back(WithOwnFileTimeChecked(own, "C:\\ZZ\\ZEK.OUT", from, to));
  }
  EXPECT_NE(outs[0], "");
  EXPECT_EQ(outs[1], outs[0]);
}

TEST(ThreadsRun, OwnOutputFileInTheTreeIsSearchedAsItStandsThen) {
  // The hits NEEDLE0.TXT ... are written into ZEK.OUT, more than one
  // buffer of them, before the walk reaches ZEK.OUT in the same
  // directory: then it holds the text too. Read ahead when the walk
  // entered the directory, it would still have been empty.
  FixtureTree tree;
  tree.Dir("work");
  for (int i = 0; i < 100; ++i)
    tree.File("c/NEEDLE" + std::to_string(i) + ".TXT", "needle");
  for (const char* threads : {"1", "8"}) {
    Outcome r = RunWith(tree, threads,
                        {"*.*", "/F-\"needle\"", "/L" + tree.Path("c/ZEK.OUT")},
                        "", {"c/ZEK.OUT"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string& out = r.files[0];
    EXPECT_NE(out.find("C:\\NEEDLE99.TXT"), std::string::npos) << threads;
    EXPECT_NE(out.find("C:\\ZEK.OUT"), std::string::npos) << threads;
  }
}

TEST(ThreadsRun, OwnOutputFileInALaterDirectoryIsSearchedAsItStandsThen) {
  // The walk searches the files of directories A0 ... A19 first, with
  // those of the later directories read ahead meanwhile; ZEK.OUT in ZZ
  // holds the text only once the hits before it were written into it.
  FixtureTree tree;
  tree.Dir("work");
  for (int d = 0; d < 20; ++d)
    for (int i = 0; i < 10; ++i)
      tree.File("c/A" + std::to_string(d) + "/NEEDLE" + std::to_string(i) +
                    ".TXT",
                std::string(kBlock * (i % 3), 'x') + "needle");
  tree.File("c/ZZ/EMPTY.TXT", "");
  std::vector<std::string> outs;
  for (const char* threads : {"1", "8"}) {
    std::time_t from = std::time(nullptr);
    Outcome r = RunWith(
        tree, threads,
        {"*.*", "/F-\"needle\"", "/L" + tree.Path("c/ZZ/ZEK.OUT")}, "",
        {"c/ZZ/ZEK.OUT"});
    std::time_t to = std::time(nullptr);
    EXPECT_EQ(r.status, 0) << r.err;
    outs.push_back(WithOwnFileTimeChecked(r.out + r.files[0],
                                          "C:\\ZZ\\ZEK.OUT", from, to));
    EXPECT_NE(outs.back().find("C:\\ZZ\\ZEK.OUT"), std::string::npos)
        << threads;
  }
  EXPECT_EQ(outs[1], outs[0]) << FirstDifference(outs[0], outs[1]);
}

TEST(ThreadsRun, FilesReadThroughHandlesTheWalkClosesGiveWhatOneGives) {
  // Deeper than the walk keeps handles open: it closes those of the
  // directories above while files after their subdirectory are read ahead
  // through them, and opens them again on the way back. Every level holds
  // files of the same names, the text in those of every other level, so a
  // file read through a closed handle whose number went to another
  // directory gives a wrong verdict.
  constexpr int kLevels = 70;
  FixtureTree tree;
  tree.Dir("work");
  std::string level = "c";
  for (int i = 0; i < kLevels; ++i) {
    std::string content(kBlock + 100, 'x');
    if (i % 2) content.replace(content.size() - 10, 5, "nadel");
    for (const char* name : {"A1", "A2", "A3", "X1", "X2", "X3", "X4", "X5"})
      tree.File(level + "/" + name + ".TXT", content);
    level += "/M";
  }
  struct Case {
    int fd_limit;
    int cap;  // the first descriptor that cannot be had; 0: none
  } cases[] = {{0, 0}, {300, 0}, {1024, 40}, {1024, 60}};
  const std::vector<std::string> args = {"*.TXT", "/F+\"nadel\""};
  for (const Case& c : cases) {
    std::vector<Outcome> outcomes;
    for (const char* threads : {"1", "8", "15"}) {
      ZekCall call;
      call.args = args;
      call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
      call.env["TMPDIR"] = tree.Path("work");
      call.env["ZEK_THREADS"] = threads;
      if (c.cap > 0) {
        call.env["LD_PRELOAD"] = ZEK_TEST_FD_CAP_LIB;
        call.env["ZEK_TEST_FD_CAP"] = std::to_string(c.cap);
        // A sanitizer's runtime would refuse to come after the fault.
        call.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
      }
      call.cwd = tree.Path("work");
      call.fd_limit = c.fd_limit;
      ZekResult r = RunZek(call);
      outcomes.push_back({r.status, WithoutDuration(r.out), r.err, {}});
    }
    std::string what = "ulimit -n " + std::to_string(c.fd_limit) +
                       ", descriptors from " + std::to_string(c.cap) +
                       " refused";
    const Outcome& one = outcomes[0];
    EXPECT_EQ(one.status, 0) << what << one.err;
    EXPECT_NE(one.out.find(std::to_string(kLevels / 2 * 8) + " File(s)"),
              std::string::npos)
        << what << one.out;
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
      EXPECT_EQ(outcomes[i].status, one.status) << what << outcomes[i].err;
      EXPECT_EQ(outcomes[i].err, one.err) << what;
      EXPECT_EQ(FirstDifference(outcomes[i].out, one.out), "") << what;
    }
  }
}

TEST(ThreadsRun, UnusableThreadCountEndsTheRunBeforeAnything) {
  for (const char* value : {"0", "65", "viele", "4 "}) {
    ZekCall call;
    call.args = {"*.*"};
    call.env["ZEK_THREADS"] = value;
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 2) << value;
    EXPECT_EQ(r.out, "") << value;
    EXPECT_EQ(r.err, std::string("Fehler in ZEK_THREADS: \"") + value +
                         "\" - keine Zahl von 1 bis 64\n");
  }
}

}  // namespace
