#include "tui/signals.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "tui/terminal_output.h"
#include "tui/text_page.h"

namespace {

// A child whose page goes into a pipe; the parent reads what it wrote.
struct Child {
  pid_t pid = -1;
  int read_fd = -1;

  // Runs body in a child with the renderer writing to the pipe.
  template <typename Body>
  void Start(TerminalMode mode, Body body) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A group of its own beside the test's, so the stop signal stops it
      // even where the test runs as the leader of its session (a stop
      // signal to an orphaned process group is discarded).
      setpgid(0, 0);
      close(fds[0]);
      rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      StartTextPage();
      TerminalSetup s;
      s.mode = mode;
      s.out_fd = fds[1];
      s.timed_flushes = false;
      StartTerminalOutputWith(s);
      StartSignals();
      body(fds[1]);
      _exit(99);
    }
    close(fds[1]);
    read_fd = fds[0];
  }

  // What the child has written so far, waiting at most timeout_ms for more.
  std::string Read(int timeout_ms) {
    std::string got;
    char buf[4096];
    pollfd p = {read_fd, POLLIN, 0};
    while (poll(&p, 1, timeout_ms) > 0) {
      ssize_t n = read(read_fd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, n);
    }
    return got;
  }

  int Wait(int options = 0) {
    int status = 0;
    waitpid(pid, &status, options);
    return status;
  }

  ~Child() {
    if (read_fd >= 0) close(read_fd);
  }
};

void WriteSession() {
  ConsoleWriteText("Titel\r\n\r\nTreffer 1\r\nDurchsuche Laufwerk C:\r");
}

TEST(SignalsTest, EndingSignalWritesTheRemainingRowsAndIsRaisedAgain) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                  SIGVTALRM, SIGPROF, SIGXCPU}) {
    Child child;
    child.Start(TerminalMode::kPlain, [sig](int) {
      WriteSession();
      raise(sig);
    });
    EXPECT_EQ(child.Read(5000),
              "Titel\n\nTreffer 1\nDurchsuche Laufwerk C:\n")
        << strsignal(sig);
    int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig);
    EXPECT_EQ(WTERMSIG(status), sig);
  }
}

TEST(SignalsTest, BrokenPipeEndsTheProgramBySigpipe) {
  Child child;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  child.Start(TerminalMode::kPlain, [&](int) {
    char c;
    if (read(ready[0], &c, 1) != 1) _exit(98);
    ConsoleWriteText("Zeile\r\n");
    FinishTerminalOutput();
    _exit(0);
  });
  close(child.read_fd);  // the reader goes away first
  child.read_fd = -1;
  ASSERT_EQ(write(ready[1], "x", 1), 1);
  int status = child.Wait();
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

TEST(SignalsTest, SignalIgnoredAtStartStaysIgnored) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    StartSignals();
    raise(SIGHUP);
    _exit(7);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(SignalsTest, StopGivesTheTerminalBackAndResumeTakesItAgain) {
  Child child;
  child.Start(TerminalMode::kLines, [](int) {
    ConsoleWriteText("Titel\r\nFortschritt\r");
    Page.cursor_hidden = true;
    FlushScreen();
    raise(SIGTSTP);
    // Going on after SIGCONT.
    ConsoleWriteText("Ende\r\n");
    FinishTerminalOutput();
    _exit(0);
  });
  int status = child.Wait(WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status));
  std::string before = child.Read(200);
  // The drawing, then the terminal given back: the cursor shown again, and
  // below the last line for the shell's messages.
  EXPECT_EQ(before,
            "\rTitel\x1b[K\r\nFortschritt\x1b[K\r\x1b[?25l"
            "\r\n\x1b[?25h");
  kill(child.pid, SIGCONT);
  status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Taken again: the bottom row drawn afresh on the line the shell left
  // the cursor on (the title stays in the scrollback), the cursor hidden
  // again; then the program goes on.
  EXPECT_EQ(child.Read(1000),
            "\rFortschritt\x1b[K\r\x1b[?25l"
            "Ende\r\n\x1b[?25h");
}

// The state letter of a process (R, S, T, ...) from /proc.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size()
             ? '?'
             : stat[close + 2];
}

// The shell of a script stops at once and reports the job, while the
// program may still be giving the terminal back (its output blocked here):
// a SIGCONT from fg that comes before the program has stopped must not
// leave it stopped with no one to continue it.
TEST(SignalsTest, ResumeBeforeTheStopIsCompleteLetsTheProgramGoOn) {
  Child child;
  child.Start(TerminalMode::kLines, [](int fd) {
    ConsoleWriteText("Titel\r\nFortschritt\r");
    Page.cursor_hidden = true;
    FlushScreen();
    // The pipe filled up, so the stop's own writes wait for the reader.
    fcntl(fd, F_SETPIPE_SZ, 4096);
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (write(fd, "........", 8) > 0) {
    }
    fcntl(fd, F_SETFL, flags);
    raise(SIGTSTP);
    ConsoleWriteText("Ende\r\n");
    FinishTerminalOutput();
    _exit(0);
  });
  // Filled, then asleep in the stop's write.
  using std::chrono::steady_clock;
  auto deadline = steady_clock::now() + std::chrono::seconds(10);
  int queued = 0;
  while (steady_clock::now() < deadline &&
         (ioctl(child.read_fd, FIONREAD, &queued) != 0 || queued < 4096 ||
          ProcessState(child.pid) != 'S'))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(ProcessState(child.pid), 'S');
  ASSERT_EQ(kill(child.pid, SIGCONT), 0);
  std::string out = child.Read(1000);
  int status = 0;
  pid_t done = 0;
  while (steady_clock::now() < deadline &&
         (done = waitpid(child.pid, &status, WNOHANG | WUNTRACED)) == 0) {
    out += child.Read(10);
  }
  if (done == 0) kill(child.pid, SIGKILL);
  ASSERT_EQ(done, child.pid);
  if (WIFSTOPPED(status)) {
    kill(child.pid, SIGKILL);
    child.Wait();
    FAIL() << "stopped after SIGCONT";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  out += child.Read(200);
  EXPECT_NE(out.find("Ende"), std::string::npos);
}

}  // namespace
