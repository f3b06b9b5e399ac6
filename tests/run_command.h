// For the end-to-end tests that drive other tools (cmake, cpack, groff,
// man, dpkg-deb, a shell): a command run to its end, its output caught.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using CommandEnv = std::map<std::string, std::optional<std::string>>;

struct CommandResult {
  int status = -1;  // exit code; 128 + the signal when killed
  std::string out;  // standard output
  std::string err;  // standard error
};

// One program run to its end, its output caught: what every runner of the
// end-to-end tests starts.
struct ChildRun {
  std::vector<std::string> argv;  // argv[0] a path, or a name in PATH
  std::string input = "/dev/null";  // the file on standard input
  // The whole environment of the run; empty: the test's own, changed by
  // env.
  std::vector<std::string> environment;
  CommandEnv env;
  std::string cwd;  // empty: the test's own
  // Runs in the child just before the program starts, with the standard
  // descriptors in place.
  std::function<void()> in_child;
  int timeout_seconds = 300;  // then the run is killed
};
CommandResult RunChildCaptured(const ChildRun& run);

// Runs the command (argv[0] a path, or a name looked up in PATH) with
// /dev/null as its input, for at most 300 seconds (then it is killed).
// env adds to the test's own environment (or, with nullopt, removes from
// it); an empty cwd is the test's own.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const CommandEnv& env = {},
                         const std::string& cwd = "");

// The path of a tool in the usual system directories, or "" when it is not
// installed.
std::string FindTool(const std::string& name);
