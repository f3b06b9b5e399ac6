/*
 * Starts a program in a forked child and gathers its output and exit status in the parent.
 * Standard output comes through a pipe the parent drains; standard error goes to a file read after
 * the child is reaped, so only one stream needs draining. The child applies descriptors,
 * environment, directory and hook in that order before the exec.
 */
#include "tests/run_command.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "support/test_temp_dir.h"

CommandResult RunChildCaptured(const ChildRun& run) {
  TestTempDir work;
  std::string err_file = work / "stderr";
  CommandResult r;
  int out_pipe[2];
  // Without a child the status keeps its initial -1, which no exit code or signal yields; RunZek
  // checks for it.
  if (run.argv.empty() || pipe(out_pipe) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    int in = open(run.input.c_str(), O_RDONLY);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out_pipe[1], 1);
    dup2(err, 2);
    close(out_pipe[0]);
    close(out_pipe[1]);
    // The child holds its three standard descriptors and nothing more of
    // the test's, nor of whatever started the tests: a run under a
    // descriptor limit counts on that.
    if (in > 2) close(in);
    if (err > 2) close(err);
    // Marked, not closed: in_child can still use the test's descriptors, which go away at the
    // exec.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    for (const auto& [name, value] : run.env) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(125);
    if (run.in_child) run.in_child();
    std::vector<char*> args, envp;
    for (const std::string& a : run.argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp searches the PATH as env has just changed it; execve searches nothing, so a run with
    // its own environment needs a path in argv[0].
    if (run.environment.empty()) {
      execvp(args[0], args.data());
    } else {
      for (const std::string& e : run.environment)
        envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      execve(args[0], args.data(), envp.data());
    }
    // Says why on the run's standard error, so a run that could not start
    // is told apart from the program's own failure in a test's report.
    const char* why = strerrorname_np(errno);
    if (!why) why = "?";
    const char* parts[] = {"exec ", args[0], ": ", why, "\n"};
    for (const char* part : parts) {
      ssize_t ignored = write(2, part, strlen(part));
      (void)ignored;
    }
    _exit(127);
  }
  // The read below returns 0 only when no write end is open, so the parent gives up its own first.
  close(out_pipe[1]);
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  char buf[65536];
  for (;;) {
    struct pollfd p = {out_pipe[0], POLLIN, 0};
    // Waits a second at most, so the timeout is still checked while the child prints nothing.
    if (poll(&p, 1, 1000) > 0) {
      ssize_t n = read(out_pipe[0], buf, sizeof buf);
      if (n > 0) {
        r.out.append(buf, n);
        continue;
      }
      if (n == 0 || errno != EINTR) break;
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec > run.timeout_seconds) {
      kill(pid, SIGKILL);
      break;
    }
  }
  close(out_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A run killed at the timeout by signal 9 gives 128 + 9 = 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = ReadFileBytes(err_file);
  return r;
}

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const CommandEnv& env, const std::string& cwd) {
  ChildRun run;
  run.argv = argv;
  run.env = env;
  run.cwd = cwd;
  return RunChildCaptured(run);
}

std::string FindTool(const std::string& name) {
  for (const char* dir :
       {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}
