#include "support/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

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

// Ctrl-C while a child runs that it may end. The handler only writes a
// byte to a pipe the waiting thread polls: it works whichever thread the
// signal reaches, and a Ctrl-C that comes before the wait is not lost.
volatile sig_atomic_t interrupt_pipe = -1;

void NoteInterrupt(int) {
  int saved = errno;
  if (interrupt_pipe >= 0) {
    ssize_t ignored = write(interrupt_pipe, "", 1);
    (void)ignored;
  }
  errno = saved;
}

// The pipe the handler writes to, for one child's run.
struct InterruptPipe {
  int fds[2] = {-1, -1};
  explicit InterruptPipe(bool wanted) {
    if (wanted && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0)
      interrupt_pipe = fds[1];
  }
  ~InterruptPipe() {
    interrupt_pipe = -1;
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  int read_fd() const { return fds[0]; }
  bool Seen() const {
    char c;
    return fds[0] >= 0 && read(fds[0], &c, 1) == 1;
  }
};

// The program's signal actions while a child runs, the old ones put back
// afterwards.
struct SignalsWhileChildRuns {
  static constexpr int kCount = 4;
  int signals[kCount];
  struct sigaction saved[kCount];
  int count = 0;

  SignalsWhileChildRuns(bool feeding_input, bool catch_interrupt) {
    Set(SIGINT, catch_interrupt ? NoteInterrupt : SIG_IGN);
    Ignore(SIGQUIT);
    // A child that stops reading its input must not end the program.
    if (feeding_input) Ignore(SIGPIPE);
    // A program started with SIGCHLD ignored would find no child to wait
    // for.
    Set(SIGCHLD, SIG_DFL);
  }
  ~SignalsWhileChildRuns() {
    for (int i = count - 1; i >= 0; --i)
      sigaction(signals[i], &saved[i], nullptr);
  }
  void Ignore(int sig) { Set(sig, SIG_IGN); }
  void Set(int sig, void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    if (sigaction(sig, &sa, &saved[count]) == 0) signals[count++] = sig;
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

// Feeds the bytes to the child's input. With an interrupt pipe the input
// is written without blocking, so a Ctrl-C stops the feeding of a child
// that reads nothing (EINTR).
int FeedInput(int fd, const std::string& bytes, const InterruptPipe& stop) {
  if (stop.read_fd() >= 0) fcntl(fd, F_SETFL, O_NONBLOCK);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      struct pollfd p[2] = {{fd, POLLOUT, 0}, {stop.read_fd(), POLLIN, 0}};
      if (poll(p, 2, -1) > 0 && (p[1].revents & POLLIN)) return EINTR;
      continue;
    }
    if (w < 0) return errno;
    done += static_cast<size_t>(w);
  }
  return 0;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ExitCodeOf(status);
}

// Waits for the child or a Ctrl-C, whichever comes first; the child's
// pidfd (where the kernel has them) wakes the wait when it ends, else the
// wait looks every 50 ms. True when the child ended, its code in code.
bool WaitForChildOrInterrupt(pid_t pid, const InterruptPipe& stop, int& code) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool ended = false;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      code = ExitCodeOf(status);
      ended = true;
      break;
    }
    if (r < 0 && errno != EINTR) {
      code = -1;
      ended = true;
      break;
    }
    if (stop.Seen()) break;
    struct pollfd p[2] = {{stop.read_fd(), POLLIN, 0}, {pidfd, POLLIN, 0}};
    poll(p, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? -1 : 50);
  }
  if (pidfd >= 0) close(pidfd);
  return ended;
}

// Whether the process is there and not a zombie.
bool Alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
  char state = stat[paren + 2];
  return state != 'Z' && state != 'X';
}

// Every process's parent, from /proc/*/stat.
std::multimap<pid_t, pid_t> ChildrenByParent() {
  std::multimap<pid_t, pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream fields(stat.substr(paren + 2));
    char state;
    long ppid = 0;
    if (fields >> state >> ppid) children.emplace(ppid, pid);
  }
  closedir(proc);
  return children;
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

  InterruptPipe stop(call.interrupt_ends_child);
  SignalsWhileChildRuns signals(call.input != nullptr,
                                call.interrupt_ends_child);
  int err = 0;
  pid_t pid = Start(start, err);
  close(report[1]);
  if (input[0] >= 0) close(input[0]);
  if (pid > 0) err = StartReport(report[0]);
  close(report[0]);
  if (pid > 0 && err != 0) WaitFor(pid);
  if (err != 0) {
    if (input[1] >= 0) close(input[1]);
    result.start_error = err;
    return result;
  }
  if (call.input) {
    result.input_error = FeedInput(input[1], *call.input, stop);
    if (close(input[1]) != 0 && result.input_error == 0 && errno != EINTR)
      result.input_error = errno;
  }
  if (stop.read_fd() < 0) {
    result.exit_code = WaitFor(pid);
  } else if (result.input_error == EINTR ||
             !WaitForChildOrInterrupt(pid, stop, result.exit_code)) {
    result.interrupted = true;
    result.exit_code = EndChildTree(pid);
  }
  return result;
}

std::vector<pid_t> DescendantsOf(pid_t pid) {
  std::multimap<pid_t, pid_t> children = ChildrenByParent();
  std::vector<pid_t> found;
  std::vector<pid_t> todo = {pid};
  while (!todo.empty()) {
    pid_t parent = todo.back();
    todo.pop_back();
    auto [from, to] = children.equal_range(parent);
    for (auto it = from; it != to; ++it) {
      found.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  return found;
}

int EndChildTree(pid_t child) {
  // The list is taken before any signal: once the child is gone, its
  // descendants belong to another parent and cannot be found from it.
  std::vector<pid_t> below = DescendantsOf(child);
  for (int sig : {SIGHUP, SIGTERM}) {
    kill(child, sig);
    for (pid_t p : below) kill(p, sig);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int code = -1;
  bool reaped = false;
  auto all_gone = [&] {
    for (pid_t p : below)
      if (Alive(p)) return false;
    return true;
  };
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (!reaped && waitpid(child, &status, WNOHANG) == child) {
      code = ExitCodeOf(status);
      reaped = true;
    }
    if (reaped && all_gone()) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (pid_t p : below)
    if (Alive(p)) kill(p, SIGKILL);
  if (!reaped) {
    kill(child, SIGKILL);
    code = WaitFor(child);
  }
  return code;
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
