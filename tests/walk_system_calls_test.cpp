// What the walk asks the system for each directory, seen through strace:
// a directory handle gets one status call (the check that it is the
// directory meant, on a copy of it too) and is never seeked, with one
// thread and with many, with and without the content search. Asking again
// what is known costs a call per directory on every tree.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/run_command.h"
#include "tests/run_zek.h"

namespace {

// A tree of nested directories, each with a few files.
void MakeTree(const FixtureTree& tree) {
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 3; ++b)
      for (int c = 0; c < 2; ++c) {
        std::string dir = "c/d" + std::to_string(a) + "/e" + std::to_string(b) +
                          "/f" + std::to_string(c);
        tree.Dir(dir);
        for (int i = 0; i < 3; ++i)
          tree.File(dir + "/file" + std::to_string(i) + ".txt", "inhalt");
      }
  tree.Dir("work");
}

// The calls on one directory handle and its copies.
struct HandleCalls {
  std::string dir;  // what was opened
  int status = 0;
  int seeks = 0;
};

// Reads strace -f output: a call cut in two by another thread's is joined
// again, and counted where it ended. Each directory handle of the run,
// from its open to its close, with what was asked through it.
std::vector<HandleCalls> DirectoryHandles(const std::string& trace_file) {
  std::ifstream in(trace_file);
  std::map<std::string, std::string> cut;  // by thread: the first half
  std::map<int, std::size_t> open;         // descriptor -> handle
  std::vector<HandleCalls> handles;
  const std::regex thread_of(R"re(^(\d+) +(.*)$)re");
  const std::regex unfinished(R"re(^(.*) <unfinished \.\.\.>$)re");
  const std::regex resumed(R"re(^<\.\.\. \w+ resumed>(.*)$)re");
  const std::regex opened(
      R"re(^(?:openat|open)\((?:\w+, )?"([^"]*)", .*O_DIRECTORY.*\) += (\d+)$)re");
  const std::regex copied(
      R"re(^fcntl\((\d+), F_DUPFD(?:_CLOEXEC)?, \d+\) += (\d+)$)re");
  const std::regex status(
      R"re(^(?:newfstatat\((\d+), "", .*|fstat\((\d+), .*)\) += 0$)re");
  const std::regex seek(R"re(^lseek\((\d+), .*$)re");
  const std::regex closed(R"re(^close\((\d+)\) += 0$)re");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, m, thread_of)) continue;
    std::string tid = m[1], call = m[2];
    if (std::regex_match(call, m, unfinished)) {
      cut[tid] = m[1];
      continue;
    }
    if (std::regex_match(call, m, resumed)) {
      call = cut[tid] + std::string(m[1]);
      cut.erase(tid);
    }
    if (std::regex_match(call, m, opened)) {
      open[std::stoi(m[2])] = handles.size();
      handles.push_back(HandleCalls{m[1], 0, 0});
    } else if (std::regex_match(call, m, copied)) {
      auto it = open.find(std::stoi(m[1]));
      if (it != open.end()) open[std::stoi(m[2])] = it->second;
    } else if (std::regex_match(call, m, status)) {
      auto it = open.find(std::stoi(m[1].matched ? m[1] : m[2]));
      if (it != open.end()) ++handles[it->second].status;
    } else if (std::regex_match(call, m, seek)) {
      auto it = open.find(std::stoi(m[1]));
      if (it != open.end()) ++handles[it->second].seeks;
    } else if (std::regex_match(call, m, closed)) {
      open.erase(std::stoi(m[1]));
    }
  }
  return handles;
}

TEST(WalkSystemCalls, ADirectoryHandleIsAskedForItsStatusOnceAndNeverSeeked) {
  const std::string strace = FindTool("strace");
  ASSERT_FALSE(strace.empty()) << "strace is not installed";
  FixtureTree tree;
  MakeTree(tree);
  struct Case {
    const char* what;
    std::string threads;
    std::vector<std::string> args;
  } cases[] = {
      {"one thread", "1", {"*.*", "/Q"}},
      {"read ahead", "4", {"*.*", "/Q"}},
      {"content search, one thread", "1", {"*.*", "/F-\"nirgends\"", "/Q"}},
      {"content search, read ahead", "4", {"*.*", "/F-\"nirgends\"", "/Q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string trace = tree.Path("work/trace");
    ZekCall call = DriveCCall(tree, {});
    call.bin = strace;
    call.args = {
        "-f",    "-qq", "-o",
        trace,   "-e",  "trace=open,openat,newfstatat,fstat,lseek,fcntl,close",
        ZekBin()};
    call.args.insert(call.args.end(), c.args.begin(), c.args.end());
    call.env["ZEK_THREADS"] = c.threads;
    // The leak check of a sanitizer build cannot run under a tracer.
    call.env["ASAN_OPTIONS"] = "detect_leaks=0";
    ZekResult r = RunZek(call);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<HandleCalls> handles = DirectoryHandles(trace);
    const std::regex of_tree(R"re((.*/c|[def]\d))re");
    int walked = 0;
    for (const HandleCalls& h : handles) {
      if (std::regex_match(h.dir, of_tree)) ++walked;
      EXPECT_LE(h.status, 1) << h.dir;
      EXPECT_EQ(h.seeks, 0) << h.dir;
    }
    // The root and the 4 + 12 + 24 directories below it, each opened at
    // least once.
    EXPECT_GE(walked, 41);
  }
}

}  // namespace
