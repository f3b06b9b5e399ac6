#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "support/exit_hooks.h"
#include "support/process_tree.h"
#include "support/signal_action.h"
#include "support/write_all.h"

extern char** environ;

namespace {

// The variables the child does not inherit.
constexpr const char* kPrivateVariables[] = {"ZEK_CWD_FILE"};

bool NameIs(const char* entry, std::string_view name) {
  return std::strncmp(entry, name.data(), name.size()) == 0 &&
         entry[name.size()] == '=';
}

bool Dropped(const char* entry, const ChildCall& call) {
  for (const char* name : kPrivateVariables)
    if (NameIs(entry, name)) return true;
  for (const auto& [name, value] : call.env)
    if (NameIs(entry, name)) return true;
  return false;
}

std::vector<std::string> ChildEnvironment(const ChildCall& call) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (!Dropped(*e, call)) env.emplace_back(*e);
  for (const auto& [name, value] : call.env) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// SIGTERM or SIGHUP that came while a child ran; 0 when none did. The
// handler only notes it: the wait acts on it, so that the child and all
// below it end before the program does.
volatile sig_atomic_t end_signal = 0;

void NoteEndSignal(int sig) {
  if (end_signal == 0) end_signal = sig;
}

constexpr int kChildEndSignals[] = {SIGTERM, SIGHUP};

// Ctrl-C while a child runs that the call lets it end (a spooler that
// ignores SIGINT would otherwise hold the program for ever); noted as the
// end signals are, and acted on by the wait.
volatile sig_atomic_t interrupt_noted = 0;

void NoteInterrupt(int) { interrupt_noted = 1; }

// The program's signal actions while a child runs, the old ones put back
// afterwards. SIGTERM and SIGHUP are blocked but inside the waits, whose
// wait_mask lets them in, so a signal is never noted between a look at
// end_signal and the wait that follows it.
struct SignalsWhileChildRuns {
  static constexpr int kCount = 6;
  int signals[kCount];
  struct sigaction saved[kCount];
  int count = 0;
  sigset_t saved_mask;
  sigset_t wait_mask;

  SignalsWhileChildRuns(bool feeding_input, bool catch_interrupt) {
    end_signal = 0;
    interrupt_noted = 0;
    sigset_t ends;
    sigemptyset(&ends);
    for (int sig : kChildEndSignals) sigaddset(&ends, sig);
    if (catch_interrupt) sigaddset(&ends, SIGINT);
    sigprocmask(SIG_BLOCK, &ends, &saved_mask);
    // One the caller blocks stays blocked in the waits too.
    wait_mask = saved_mask;
    if (catch_interrupt)
      Set(SIGINT, NoteInterrupt);
    else
      Ignore(SIGINT);
    Ignore(SIGQUIT);
    // A child that stops reading its input must not end the program.
    if (feeding_input) Ignore(SIGPIPE);
    // A program started with SIGCHLD ignored would find no child to wait
    // for.
    Set(SIGCHLD, SIG_DFL);
    // One started with them ignored (nohup) keeps them ignored.
    for (int sig : kChildEndSignals)
      if (!SignalIgnored(sig)) Set(sig, NoteEndSignal);
  }
  // The actions first: a signal still pending goes to the program's own.
  ~SignalsWhileChildRuns() {
    for (int i = count - 1; i >= 0; --i)
      sigaction(signals[i], &saved[i], nullptr);
    sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
  }
  void Ignore(int sig) { Set(sig, SIG_IGN); }
  void Set(int sig, void (*handler)(int)) {
    if (SetSignalAction(sig, handler, SignalSet({SIGTERM, SIGHUP, SIGINT}),
                        0, &saved[count]))
      signals[count++] = sig;
  }
};

// What the child does between fork and exec: only async-signal-safe
// calls, on data prepared before the fork.
struct ChildStart {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* cwd;    // nullptr: stay
  int source[3];      // descriptors for 0, 1, 2; kChildNullDevice
  int report_fd;      // gets errno when the start fails
};

[[noreturn]] void FailStart(const ChildStart& c) {
  int err = errno;
  ssize_t ignored = write(c.report_fd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// The standard descriptors from their sources: each source is first moved
// above 2, so that sources among 0..2 (given in any order) are not
// overwritten before they are used.
void SetStandardDescriptors(const ChildStart& c) {
  int moved[3];
  for (int i = 0; i < 3; ++i) {
    int fd = c.source[i];
    if (fd == kChildNullDevice) {
      moved[i] = open("/dev/null", (i == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    } else {
      moved[i] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
    if (moved[i] < 0) FailStart(c);
  }
  for (int i = 0; i < 3; ++i)
    if (dup2(moved[i], i) < 0) FailStart(c);
}

// Every signal at its default action, then none blocked; the standard
// descriptors as the call asks, nothing else open (the program's own files
// are close-on-exec already; this also closes what a library may have left
// open), then the program.
[[noreturn]] void StartInChild(const ChildStart& start) {
  ChildStart c = start;
  // A program started with its standard descriptors closed gets its pipes
  // there; the report must survive the descriptors being set.
  if (c.report_fd < 3) c.report_fd = fcntl(c.report_fd, F_DUPFD_CLOEXEC, 3);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  SetStandardDescriptors(c);
  if (c.report_fd > 3) close_range(3, c.report_fd - 1, 0);
  close_range(c.report_fd + 1, ~0U, 0);
  if (c.cwd && chdir(c.cwd) != 0) FailStart(c);
  execve(c.program, c.argv, c.envp);
  FailStart(c);
}

// Forks with every signal blocked, so no handler of the program runs in
// the child before the child has reset them; returns the child's pid, or
// -1 with the reason in err.
pid_t Start(const ChildStart& c, int& err) {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &old);
  pid_t pid = fork();
  if (pid == 0) StartInChild(c);
  err = pid < 0 ? errno : 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return pid;
}

// The child's report: errno of a failed start, 0 when exec closed the pipe.
int StartReport(int fd) {
  int err = 0;
  ssize_t n;
  do {
    n = read(fd, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  return n == sizeof err ? err : 0;
}

// The running child, and how to wait for it.
struct Watch {
  pid_t pid;
  int pidfd;  // readable when the child has ended; -1 without pidfd_open
  const sigset_t* wait_mask;
};

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Waits until fd (when not -1) is ready for events, the child ends, or an
// end signal comes. Without a pidfd the child is looked at every 50 ms.
// True when fd is ready.
bool Pause(const Watch& w, int fd, short events) {
  pollfd fds[2];
  nfds_t n = 0;
  if (fd >= 0) fds[n++] = {fd, events, 0};
  if (w.pidfd >= 0) fds[n++] = {w.pidfd, POLLIN, 0};
  timespec tick = {0, 50 * 1000 * 1000};
  int r = ppoll(fds, n, w.pidfd >= 0 ? nullptr : &tick, w.wait_mask);
  return r > 0 && fd >= 0 && fds[0].revents != 0;
}

void SleepMs(long ms) {
  timespec t = {ms / 1000, (ms % 1000) * 1000 * 1000};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

long MsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 +
         (now.tv_nsec - start.tv_nsec) / (1000 * 1000);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// How long the child and those below it have, after SIGHUP and SIGTERM,
// before SIGKILL.
constexpr long kEndGraceMs = 2000;

// Ends the child and every process below it: SIGHUP (a shell passes it
// to its jobs, and an interactive shell ignores SIGTERM), then SIGTERM,
// then SIGKILL when they have not ended after the grace time. The tree is
// read again before each step: a process may have started another
// meanwhile. Returns the child's exit code as RunChild reports it.
int EndChildTree(pid_t pid) {
  std::vector<TreeProcess> tree = ProcessTreeOf(pid);
  int code = -1;
  SignalProcessTree(tree, SIGHUP);
  GrowProcessTree(tree);
  SignalProcessTree(tree, SIGTERM);
  // A stopped process (Ctrl-Z in a pager) acts on them only once it runs.
  SignalProcessTree(tree, SIGCONT);
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int status;
  while (MsSince(start) < kEndGraceMs) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      code = ExitCodeOf(status);
      pid = -1;
    }
    GrowProcessTree(tree);
    if (tree.empty()) break;
    SleepMs(20);
  }
  SignalProcessTree(tree, SIGKILL);
  if (pid > 0) {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return code;
    }
    code = ExitCodeOf(status);
  }
  return code;
}

// The end signal came: the child's tree ends, then the program by the
// signal.
[[noreturn]] void EndChildAndProgram(pid_t pid, int sig) {
  EndChildTree(pid);
  EndBySignal(sig);
}

void ActOnEndSignal(const Watch& w) {
  if (end_signal != 0) EndChildAndProgram(w.pid, end_signal);
}

// Writes all of bytes to the non-blocking fd; errno of a failure (EPIPE
// also when the child has ended with bytes left that nobody reads).
int FeedInput(const Watch& w, int fd, const std::string& bytes) {
  bool child_ended = false;
  auto ready = [&](bool full) {
    ActOnEndSignal(w);
    // Ctrl-C stops the feeding of a child that reads nothing.
    if (interrupt_noted) return EINTR;
    if (!full) return 0;
    if (child_ended) return EPIPE;
    if (!Pause(w, fd, POLLOUT)) {
      siginfo_t info = {};
      child_ended = waitid(P_PID, static_cast<id_t>(w.pid), &info,
                           WEXITED | WNOHANG | WNOWAIT) == 0 &&
                    info.si_pid == w.pid;
    }
    return 0;
  };
  return WriteAllWith(fd, bytes.data(), bytes.size(), ready) ? 0 : errno;
}

int WaitFor(const Watch& w) {
  int status = 0;
  while (true) {
    pid_t r = waitpid(w.pid, &status, WNOHANG);
    if (r == w.pid) return ExitCodeOf(status);
    if (r < 0 && errno != EINTR) return -1;
    ActOnEndSignal(w);
    if (interrupt_noted) return EndChildTree(w.pid);
    Pause(w, -1, 0);
  }
}

}  // namespace

ChildResult RunChild(const ChildCall& call) {
  ChildResult result;
  int input[2] = {-1, -1};
  int report[2] = {-1, -1};
  if ((call.input && pipe2(input, O_CLOEXEC) != 0) ||
      pipe2(report, O_CLOEXEC) != 0) {
    result.start_error = errno;
    for (int fd : {input[0], input[1], report[0], report[1]})
      if (fd >= 0) close(fd);
    return result;
  }
  std::vector<std::string> args = call.args;
  if (args.empty()) args.push_back(call.program);
  std::vector<std::string> env = ChildEnvironment(call);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  ChildStart start = {call.program.c_str(),
                      argv.data(),
                      envp.data(),
                      call.cwd.empty() ? nullptr : call.cwd.c_str(),
                      {call.input ? input[0] : call.in_fd, call.out_fd,
                       call.err_fd},
                      report[1]};

  SignalsWhileChildRuns signals(call.input != nullptr,
                                call.interrupt_ends_child);
  int err = 0;
  pid_t pid = Start(start, err);
  close(report[1]);
  if (input[0] >= 0) close(input[0]);
  Watch watch = {pid, pid > 0 ? OpenPidFd(pid) : -1, &signals.wait_mask};
  if (pid > 0) err = StartReport(report[0]);
  close(report[0]);
  if (pid > 0 && err != 0) WaitFor(watch);
  if (err != 0) {
    if (input[1] >= 0) close(input[1]);
    if (watch.pidfd >= 0) close(watch.pidfd);
    result.start_error = err;
    return result;
  }
  if (call.input) {
    fcntl(input[1], F_SETFL, fcntl(input[1], F_GETFL) | O_NONBLOCK);
    result.input_error = FeedInput(watch, input[1], *call.input);
    if (close(input[1]) != 0 && result.input_error == 0 && errno != EINTR)
      result.input_error = errno;
  }
  result.exit_code = WaitFor(watch);
  result.interrupted = interrupt_noted != 0;
  if (watch.pidfd >= 0) close(watch.pidfd);
  return result;
}

std::vector<std::string> PathDirs() {
  std::vector<std::string> dirs;
  const char* path = std::getenv("PATH");
  if (!path) return dirs;
  std::string_view rest(path);
  while (true) {
    size_t colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    if (!entry.empty() && entry[0] == '/') dirs.emplace_back(entry);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return dirs;
}

std::string FindOnPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  for (const std::string& dir : PathDirs()) {
    std::string candidate = dir;
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}
