// Other programs run from this one: the browser's tools and shell, the
// print spooler.
//
// A child is started from an argument vector, never from a command line,
// so no name or path the program hands over can become shell code. It
// gets the standard descriptors the caller names and no other descriptor
// of the program, the default action for every signal and an empty signal
// mask, and the program's environment without ZEK_CWD_FILE (that file
// belongs to this run and to the shell that started it), plus what the
// caller adds. It stays in the program's process group, and while it
// runs, Ctrl-C and Ctrl-\ from the terminal are the child's business: the
// program ignores SIGINT and SIGQUIT until it ends (unless the call asks
// Ctrl-C to end the child).
//
// No child outlives the program: SIGTERM or SIGHUP while a child runs
// ends the child and every process below it (SIGHUP, SIGTERM, SIGKILL
// after 2 s), then the program by that signal, its exit hooks run.
//
// Handing the terminal over (cooked mode, the cursor, the main screen) and
// taking it back is the caller's job, around the call.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// A standard descriptor of the child that is /dev/null.
inline constexpr int kChildNullDevice = -1;

struct ChildCall {
  // The program's host path (a name found with FindOnPath, a shell).
  std::string program;
  // The argument vector, argv[0] included.
  std::vector<std::string> args;
  // The child's standard input, output and error: descriptors of this
  // program, or kChildNullDevice. Without a terminal of its own the child
  // reads nothing of the program's input (they are the program's keys).
  int in_fd = kChildNullDevice;
  int out_fd = 1;
  int err_fd = 2;
  // When set, the child's standard input is a pipe that gets these bytes
  // and is then closed; in_fd is not used.
  const std::string* input = nullptr;
  // Variables set in the child's environment, over those of the program.
  std::vector<std::pair<std::string, std::string>> env;
  // Where the child starts; empty: the program's current directory.
  std::string cwd;
  // Ctrl-C ends the child (a spooler that ignores SIGINT would otherwise
  // hold the program for ever): SIGINT is caught instead of ignored while
  // it runs, and then the child and every process below it are ended.
  bool interrupt_ends_child = false;
};

struct ChildResult {
  // errno of a start that failed (no such program, not executable); 0
  // when the child ran.
  int start_error = 0;
  // The child's exit code, 128 + the signal that ended it; -1 when it
  // did not run.
  int exit_code = -1;
  // errno of feeding input that failed (EPIPE: the child did not read it
  // all); 0 otherwise.
  int input_error = 0;
  // Ctrl-C ended the child (only with interrupt_ends_child).
  bool interrupted = false;

  bool Ran() const { return start_error == 0; }
  bool Succeeded() const {
    return start_error == 0 && input_error == 0 && exit_code == 0;
  }
};

// Starts the program and waits for it to end.
ChildResult RunChild(const ChildCall& call);


// The directories of PATH, as the environment's own bytes, in order;
// empty and relative entries are left out (a relative entry would make
// the current directory, the very tree being searched, a place programs
// are taken from).
std::vector<std::string> PathDirs();
// The first executable regular file called name in PathDirs(); empty when
// there is none.
std::string FindOnPath(const std::string& name);
