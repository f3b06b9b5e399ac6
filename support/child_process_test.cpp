#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/exit_hooks.h"
#include "support/test_temp_dir.h"
#include "support/test_wait.h"

namespace {

// getline drops the line ends, so a final newline adds no empty last line, while an empty line in
// the middle is kept.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Child : public testing::Test {
 protected:
  // Runs the call with its standard output into a file; returns that.
  std::string Output(ChildCall call, ChildResult* result = nullptr) {
    // The counter gives each call in one test a file of its own: out1, out2 and so on.
    std::string path = temp / ("out" + std::to_string(++runs));
    // Close-on-exec keeps this descriptor number from staying open in the child beside its
    // standard output.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    // The call came in by value, so the caller's ChildCall keeps its own out_fd.
    call.out_fd = fd;
    ChildResult r = RunChild(call);
    close(fd);
    // An ASSERT would not compile here, since it returns no value; after a failed start the file's
    // content is still returned.
    EXPECT_TRUE(r.Ran()) << call.program << ": " << r.start_error;
    if (result) *result = r;
    return ReadFileBytes(path);
  }
  TestTempDir temp;
  int runs = 0;
};

TEST_F(Child, ArgumentsArriveOneByOneAndNeverReachAShell) {
  // This file can only appear if a shell has run one of the touch commands hidden in the words.
  std::string marker = temp / "PWNED";
  std::vector<std::string> words = {
      "a name with blanks", "\"double\" 'single'", "$HOME $(touch " + marker + ")",
      "x; touch " + marker, "`touch " + marker + "`", "", "*", "a\nb"};
  ChildCall call;
  call.program = "/usr/bin/printf";
  // The first entry is the child's argv[0]. printf repeats its format for each further argument,
  // so every word gets its own brackets and the empty word shows up as "[]".
  call.args = {"printf", "[%s]\n"};
  call.args.insert(call.args.end(), words.begin(), words.end());
  std::string expected;
  for (const std::string& w : words) expected += "[" + w + "]\n";
  EXPECT_EQ(Output(call), expected);
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST_F(Child, ExitCodeAndFailedStart) {
  ChildCall call;
  call.program = "/bin/sh";
  call.args = {"sh", "-c", "exit 7"};
  ChildResult r = RunChild(call);
  EXPECT_TRUE(r.Ran());
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_FALSE(r.Succeeded());

  // The shell kills itself with signal 15, which is reported as 128 + 15 = 143.
  call.args = {"sh", "-c", "kill -TERM $$"};
  EXPECT_EQ(RunChild(call).exit_code, 128 + SIGTERM);

  // Only the program changes, the arguments stay. A start that fails gives the errno in
  // start_error and -1 as the exit code, which no real exit status can be.
  call.program = temp / "no-such-program";
  r = RunChild(call);
  EXPECT_EQ(r.start_error, ENOENT);
  EXPECT_EQ(r.exit_code, -1);
}

// Only the three standard descriptors reach the child, whatever the
// program has open without close-on-exec; standard input is /dev/null
// unless the caller gives one.
TEST_F(Child, OnlyTheStandardDescriptors) {
  int leaky = open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
  int pipe_fds[2];
  // pipe() also opens its two descriptors without close-on-exec, so three of them could leak.
  ASSERT_EQ(pipe(pipe_fds), 0);
  ChildCall call;
  call.program = "/bin/ls";
  call.args = {"ls", "-l", "/proc/self/fd"};
  call.env = {{"LC_ALL", "C"}};
  std::string out = Output(call);
  close(leaky);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  std::vector<int> seen;
  for (const std::string& line : SplitLines(out)) {
    // Only the link lines have an arrow, as in "... 1 -> /tmp/out1"; the "total" line is passed
    // over.
    size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    // The descriptor number stands between the last blank before the arrow and the arrow itself.
    size_t blank = line.rfind(' ', arrow - 1);
    int fd = std::atoi(line.substr(blank + 1, arrow - blank - 1).c_str());
    std::string target = line.substr(arrow + 4);
    if (fd == 0) {
      EXPECT_EQ(target, "/dev/null");
    }
    // ls itself holds the directory it lists.
    if (fd > 2 && target.find("/fd") != std::string::npos) continue;
    seen.push_back(fd);
  }
  // ls sorts by name, so the order is fixed; a leaked descriptor would add an entry and a missing
  // one would drop out.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2})) << out;
}

TEST_F(Child, GivenDescriptorsAndStartDirectory) {
  std::string in_path = temp / "in";
  std::ofstream(in_path) << "from the file\n";
  int in = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  ChildCall call;
  call.program = "/bin/sh";
  // Three checks in one script: cat copies the given input, pwd names the start directory, and the
  // last text must vanish because standard error is the null device.
  call.args = {"sh", "-c", "cat; pwd; echo to-err >&2"};
  call.in_fd = in;
  call.err_fd = kChildNullDevice;
  call.cwd = temp.path;
  std::string out = Output(call);
  close(in);
  // The expected directory has its symbolic links resolved. realpath needs a buffer of PATH_MAX
  // bytes, 4096 on Linux.
  char real[4096];
  ASSERT_TRUE(realpath(temp.path.c_str(), real));
  EXPECT_EQ(out, "from the file\n" + std::string(real) + "\n");
}

// Dispositions and mask as if the child had been started from a fresh
// shell, even where the program ignores or blocks signals.
TEST_F(Child, DefaultSignalsAndEmptyMask) {
  // A blocked mask and ignored signals both survive exec, unlike handlers. Signal n is bit n - 1,
  // so if they were passed on, SIGUSR1 (10) and SIGTERM (15) would show as 4200 in SigBlk, and
  // SIGHUP (1) and SIGUSR2 (12) as 801 in SigIgn.
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &old_mask);
  struct sigaction ign = {}, old_usr2, old_hup;
  ign.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ign, &old_usr2);
  sigaction(SIGHUP, &ign, &old_hup);

  ChildCall call;
  call.program = "/bin/grep";
  // /proc/self is grep's own entry, so the lines describe the started child and not the test.
  call.args = {"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"};
  std::string out = Output(call);

  sigaction(SIGUSR2, &old_usr2, nullptr);
  sigaction(SIGHUP, &old_hup, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  EXPECT_EQ(out, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// Ctrl-C typed while the child runs is the child's: the program ignores
// it and has its own handling back afterwards.
TEST_F(Child, ProgramIgnoresInterruptWhileTheChildRuns) {
  // Static, because a lambda used as a signal handler cannot capture a local variable.
  static volatile sig_atomic_t caught = 0;
  struct sigaction sa = {}, old_int, old_quit, now;
  sa.sa_handler = [](int) { caught = caught + 1; };
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &old_int);
  sigaction(SIGQUIT, &sa, &old_quit);

  ChildCall call;
  call.program = "/bin/sh";
  // $PPID is the process that started the shell, here the test, so both signals hit it while it
  // waits for the child.
  call.args = {"sh", "-c", "kill -INT $PPID; kill -QUIT $PPID; echo done"};
  EXPECT_EQ(Output(call), "done\n");
  EXPECT_EQ(caught, 0);
  // With no new action given, sigaction only reads the present one.
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, sa.sa_handler);
  sigaction(SIGQUIT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, sa.sa_handler);

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
}

// A call that lets Ctrl-C end its child: the child and the process below
// it end at once on SIGHUP (no wait of 2 s), the program's own action for
// SIGINT is back afterwards and was not run.
TEST_F(Child, InterruptEndsAChildThatAsksForIt) {
  static volatile sig_atomic_t caught = 0;
  struct sigaction sa = {}, old_int, now;
  sa.sa_handler = [](int) { caught = caught + 1; };
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &old_int);

  std::string below_file = temp / "below";
  ChildCall call;
  call.program = "/bin/sh";
  call.args = {"sh", "-c",
               "/bin/sleep 60 & echo $! > \"$1\"; kill -INT $PPID; wait",
               "sh", below_file};
  call.interrupt_ends_child = true;
  auto start = std::chrono::steady_clock::now();
  ChildResult r = RunChild(call);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(r.interrupted);
  EXPECT_EQ(r.exit_code, 128 + SIGHUP);
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_EQ(caught, 0);
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, sa.sa_handler);
  pid_t below = 0;
  std::ifstream(below_file) >> below;
  ASSERT_GT(below, 0);
  std::string stat = ReadFileBytes("/proc/" + std::to_string(below) + "/stat");
  std::size_t paren = stat.rfind(')');
  EXPECT_TRUE(paren == std::string::npos || stat[paren + 2] == 'Z') << stat;

  // Without an interrupt the call is an ordinary one.
  call.args = {"sh", "-c", "exit 3"};
  r = RunChild(call);
  EXPECT_FALSE(r.interrupted);
  EXPECT_EQ(r.exit_code, 3);
  sigaction(SIGINT, &old_int, nullptr);
}

TEST_F(Child, EnvironmentWithoutTheEndDirectoryFilePlusAdditions) {
  setenv("ZEK_CWD_FILE", "/tmp/somewhere", 1);
  setenv("ZEK_CHILD_TEST", "old", 1);
  // This name begins with the removed one and must survive, so names have to be compared whole.
  setenv("ZEK_CWD_FILE_NOT", "kept", 1);
  ChildCall call;
  call.program = "/usr/bin/env";
  call.args = {"env"};
  call.env = {{"ZEK_CHILD_TEST", "new value; $x"}, {"PROMPT", "[ZEK aktiv] $P$G"}};
  std::vector<std::string> lines = SplitLines(Output(call));
  unsetenv("ZEK_CWD_FILE");
  unsetenv("ZEK_CHILD_TEST");
  unsetenv("ZEK_CWD_FILE_NOT");
  // rfind from position 0 can match only at the start of a line, which makes it a test for the
  // prefix.
  auto count = [&](const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  };
  EXPECT_EQ(count("ZEK_CWD_FILE="), 0);
  EXPECT_EQ(count("ZEK_CWD_FILE_NOT=kept"), 1);
  // Exactly one line means that the added value replaced "old" and was not put beside it.
  EXPECT_EQ(count("ZEK_CHILD_TEST="), 1);
  EXPECT_EQ(count("ZEK_CHILD_TEST=new value; $x"), 1);
  EXPECT_EQ(count("PROMPT=[ZEK aktiv] $P$G"), 1);
  if (getenv("PATH")) {
    EXPECT_EQ(count("PATH="), 1);
  }
}

TEST_F(Child, InputFedThroughAPipe) {
  std::string bytes;
  // 300000 bytes are more than a Linux pipe holds by default (64 KiB), so the input cannot go in
  // with one fill. As 7 is odd, i * 7 runs through all 256 byte values, zero and newline among
  // them.
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7);
  ChildCall call;
  call.program = "/bin/cat";
  call.args = {"cat"};
  call.input = &bytes;
  ChildResult r;
  EXPECT_EQ(Output(call, &r), bytes);
  EXPECT_TRUE(r.Succeeded());
}

// A child that reads nothing: the write fails instead of the broken pipe
// ending the program, and the program's handling of SIGPIPE is back.
TEST_F(Child, InputNotReadIsAnErrorNotTheEnd) {
  struct sigaction before, after;
  sigaction(SIGPIPE, nullptr, &before);
  // 1 MiB does not fit into the pipe, so the write must still be under way when the child ends
  // without reading.
  std::string bytes(1 << 20, 'x');
  ChildCall call;
  call.program = "/bin/true";
  call.args = {"true"};
  call.input = &bytes;
  ChildResult r = RunChild(call);
  EXPECT_EQ(r.input_error, EPIPE);
  EXPECT_EQ(r.exit_code, 0);
  // Exit code 0 is not enough for success when the input did not get through.
  EXPECT_FALSE(r.Succeeded());
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(Child, PathDirsAndFindOnPath) {
  std::string a = temp / "a", b = temp / "b";
  mkdir(a.c_str(), 0700);
  mkdir(b.c_str(), 0700);
  std::ofstream(a + "/tool") << "#!/bin/sh\n";  // not executable
  mkdir((a + "/dir").c_str(), 0700);            // a directory is no tool
  std::ofstream(b + "/tool") << "#!/bin/sh\n";
  chmod((b + "/tool").c_str(), 0755);
  chmod((b + "/dir").c_str(), 0755);
  const char* old = getenv("PATH");
  // Copied, because setenv may make the pointer from getenv invalid.
  std::string saved = old ? old : "";
  // Of the five entries only the two absolute ones count; the empty one, "relative" and "./bin"
  // are dropped. The trailing slash stays in PathDirs but is not doubled in the path found.
  setenv("PATH", (a + "::relative:./bin:" + b + "/").c_str(), 1);
  EXPECT_EQ(PathDirs(), (std::vector<std::string>{a, b + "/"}));
  // The file of that name in a comes first but is not executable, so the search goes on to b.
  EXPECT_EQ(FindOnPath("tool"), b + "/tool");
  EXPECT_EQ(FindOnPath("dir"), "");
  // Seen from a, this path leads to the executable tool in b, so the empty result shows that a
  // name with a slash is not looked up.
  EXPECT_EQ(FindOnPath("../b/tool"), "");
  EXPECT_EQ(FindOnPath("missing"), "");
  unsetenv("PATH");
  EXPECT_TRUE(PathDirs().empty());
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace

namespace {

// The state letter of /proc/PID/stat; 0 when there is no such process.
char ProcessState(pid_t pid) {
  std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  size_t close_paren = stat.rfind(')');
  return close_paren == std::string::npos || close_paren + 2 >= stat.size()
             ? 0
             : stat[close_paren + 2];
}

bool Gone(pid_t pid) {
  char state = ProcessState(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

char hook_mark[4096];
void MarkHookRan() {
  int fd = open(hook_mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

struct EndCase {
  const char* what;
  int sig;
  // Writes the pid of every process it starts to $1, then "ready".
  const char* script;
  bool ignores_both;  // only SIGKILL ends it
};

const char kPager[] =
    "sleep 100 & echo $! >> \"$1\"; echo $$ >> \"$1\"; echo ready >> \"$1\"; wait";
const char kDeaf[] =
    "sh -c 'trap \"\" TERM HUP; echo $$ >> \"$1\"; echo ready >> \"$1\";"
    " while :; do sleep 1; done' deaf \"$1\" & echo $$ >> \"$1\"; wait";

// The program, forked, runs a child tree and gets the signal: it ends by
// that signal after its exit hooks, and no process of the tree is left.
TEST_F(Child, EndSignalEndsTheWholeTreeThenTheProgram) {
  const EndCase cases[] = {
      {"TERM, a child with a process below it", SIGTERM, kPager, false},
      {"HUP, a child with a process below it", SIGHUP, kPager, false},
      {"TERM, a process below that ignores TERM and HUP", SIGTERM, kDeaf, true},
      {"HUP, a process below that ignores TERM and HUP", SIGHUP, kDeaf, true},
  };
  int n = 0;
  for (const EndCase& c : cases) {
    std::string pids = temp / ("pids" + std::to_string(++n));
    std::string mark = temp / ("hook" + std::to_string(n));
    snprintf(hook_mark, sizeof hook_mark, "%s", mark.c_str());
    ChildCall call;
    call.program = "/bin/sh";
    call.args = {"sh", "-c", c.script, "tree", pids};
    pid_t runner = fork();
    ASSERT_GE(runner, 0);
    if (runner == 0) {
      AddExitHook(MarkHookRan);
      RunChild(call);
      _exit(99);  // the child tree ended by itself
    }
    ASSERT_TRUE(WaitUntil([&] {
      return ReadFileBytes(pids).find("ready") != std::string::npos;
    }, 5000)) << c.what;
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    kill(runner, c.sig);
    int status = 0;
    bool ended = WaitUntil([&] { return waitpid(runner, &status, WNOHANG) == runner; }, 8000);
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (!ended) {
      kill(runner, SIGKILL);
      waitpid(runner, &status, 0);
    }
    ASSERT_TRUE(ended) << c.what;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.what << ": " << status;
    EXPECT_EQ(access(mark.c_str(), F_OK), 0) << c.what;
    double seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    if (c.ignores_both) {
      EXPECT_GE(seconds, 1.9) << c.what;
    } else {
      EXPECT_LT(seconds, 1.5) << c.what;
    }
    std::vector<pid_t> left;
    for (const std::string& line : SplitLines(ReadFileBytes(pids))) {
      pid_t pid = std::atoi(line.c_str());
      if (pid > 0 && !WaitUntil([&] { return Gone(pid); }, 2000)) left.push_back(pid);
    }
    EXPECT_TRUE(left.empty()) << c.what << ": " << left.size() << " left";
    for (pid_t pid : left) kill(pid, SIGKILL);
  }
}

// Without an end signal the program goes on: the notes of one child's run
// do not reach the next, and a signal ignored at start stays ignored.
TEST_F(Child, IgnoredEndSignalStaysIgnored) {
  struct sigaction ign = {}, old;
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGHUP, &ign, &old);
  ChildCall call;
  call.program = "/bin/sh";
  call.args = {"sh", "-c", "kill -HUP $PPID; echo still"};
  EXPECT_EQ(Output(call), "still\n");
  struct sigaction now;
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGHUP, &old, nullptr);
}

}  // namespace
