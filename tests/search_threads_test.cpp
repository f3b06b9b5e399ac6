// Reading ahead on worker threads changes nothing the user gets: the same
// standard output, output files and exit code with one thread and with
// many, over generated trees; the program's own files are searched as
// they stand when the walk reaches them; a bad ZEK_THREADS ends the run.
#include <gtest/gtest.h>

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
        d += "/" + std::string(stems[below(10)]) + std::to_string(i);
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

Outcome RunWith(const FixtureTree& tree, const std::string& threads,
                const std::vector<std::string>& args, const std::string& keys,
                const std::vector<std::string>& files) {
  for (const std::string& f : files) std::remove(tree.Path(f).c_str());
  ZekCall call;
  call.args = args;
  call.keys = keys;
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
  } cases[] = {
      {{"*.*", "/F-\"needle\""}, "", {}},
      {{"*.*", "/F+\"needle\"", "/L"}, "", {"work/ZEK.OUT"}},
      {{"*.TXT", "/F-\"nädel\"", "/@"}, "", {"work/ZEK.LST"}},
      {{"*.*", "/F-\"needle\"", "/MAKBAT\"echo @Z\""}, "",
       {"work/MAKBAT.BAT"}},
      {{"*.*", "/F-\"needle\"", "/B+100", "/TS:2"}, "", {}},
      {{"*.*", "/F-\"needle\"", "/Q"}, "", {}},
      {{"*.*", "/F+\"\""}, "", {}},
      // Keys on standard input: taken one per block and between
      // directories, Esc ending the run at the same file.
      {{"*.*", "/F-\"needle\""}, "abcdefgh\x1b", {}},
      {{"*.*", "/F-\"needle\""}, "a\x1b", {}},
      {{"*.*", "/F-\"needle\"", "/P"}, "xyzxyz", {}},
  };
  // Three fixed trees and one new each run; a failure names its seed.
  std::vector<unsigned> seeds = {1, 2, 3, std::random_device()()};
  for (unsigned seed : seeds) {
    FixtureTree tree;
    tree.Dir("work");
    MakeRandomTree(tree, seed);
    for (const Case& c : cases) {
      Outcome one = RunWith(tree, "1", c.args, c.keys, c.files);
      for (const char* many : {"2", "8", "33"}) {
        Outcome more = RunWith(tree, many, c.args, c.keys, c.files);
        std::string what = "seed " + std::to_string(seed) + ", " + many +
                           " threads, " + c.args[1] + " keys " +
                           std::to_string(c.keys.size());
        EXPECT_EQ(more.status, one.status) << what << "\n" << more.err;
        EXPECT_EQ(more.err, one.err) << what;
        EXPECT_EQ(more.out, one.out) << what;
        EXPECT_EQ(more.files, one.files) << what;
      }
    }
  }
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
    ZekCall call;
    call.args = {"*.*", "/F-\"needle\"", "/L" + tree.Path("c/ZEK.OUT")};
    call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
    call.env["ZEK_THREADS"] = threads;
    call.cwd = tree.Path("work");
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out = tree.Read("c/ZEK.OUT");
    EXPECT_NE(out.find("C:\\NEEDLE99.TXT"), std::string::npos) << threads;
    EXPECT_NE(out.find("C:\\ZEK.OUT"), std::string::npos) << threads;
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
