// For the end-to-end tests that drive other tools (cmake, cpack, groff,
// man, dpkg-deb, a shell): a command run to its end, its output caught.
#pragma once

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
