// The result browser's tools: the user's VIEW.BAT, EDIT.BAT and
// ARCVIEW.BAT (POSIX shell scripts on Linux) and the user's shell.
//
// A tool is searched in the current directory, in the program's own
// directory, then in every directory of PATH (absolute entries only), its
// name compared without regard to case. The current directory is the tree
// the user searches and may hold a planted VIEW.BAT: a tool there counts
// only when it belongs to the user or to root and neither its group nor
// others may write it.
//
// A tool runs as /bin/sh TOOL ARG1 ARG2 ARG3 ARG4, four separate
// arguments, so no file name ever becomes part of a command: the file's
// host path, its name without the last extension, that extension with its
// dot, and its directory with a trailing "/".
#pragma once

#include <string>
#include <vector>

// The host path of the tool called name; empty when none is found.
std::string FindBrowserTool(const std::string& name);

// The four arguments of a tool for the file at host_path.
std::vector<std::string> ToolArguments(const std::string& host_path);

// The user's shell: $SHELL when it names an executable file, otherwise sh
// on PATH. Empty when there is none; missing_name is then the name the
// tool check reports (the value of SHELL, or "sh").
std::string FindUserShell(std::string& missing_name);

enum class ShellKind { kBash, kZsh, kFish, kOther };
// By the shell's file name.
ShellKind ShellKindOf(const std::string& shell_path);
