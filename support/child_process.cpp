#include "support/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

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

// The program's signal actions while a child runs, the old ones put back
// afterwards.
struct SignalsWhileChildRuns {
  static constexpr int kCount = 4;
  int signals[kCount];
  struct sigaction saved[kCount];
  int count = 0;

  explicit SignalsWhileChildRuns(bool feeding_input) {
    Ignore(SIGINT);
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

int FeedInput(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    done += static_cast<size_t>(w);
  }
  return 0;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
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

  SignalsWhileChildRuns signals(call.input != nullptr);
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
    result.input_error = FeedInput(input[1], *call.input);
    if (close(input[1]) != 0 && result.input_error == 0 && errno != EINTR)
      result.input_error = errno;
  }
  result.exit_code = WaitFor(pid);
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
