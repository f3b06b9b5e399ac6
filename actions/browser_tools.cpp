/*
 * Looks up the scripts and the shell that the result browser starts, and builds a script's
 * arguments. FindBrowserTool goes through the directories in order with FindInDir and stops at the
 * first hit; a hit in the current directory must also pass the owner and mode check, and a refused
 * one lets the search go on. ToolArguments only cuts up the path string and does not touch the
 * disk. No state is kept between calls.
 */
#include "actions/browser_tools.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "support/child_process.h"
#include "support/host_path.h"

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The entry of dir whose name is name without regard to case; a regular
// file (links followed) that can be read. Empty when there is none.
std::string FindInDir(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    // When several entries differ only in case, the first readable regular file in readdir's order
    // wins, and that order is not sorted.
    if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
    std::string path = JoinHost(dir, e->d_name);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(path.c_str(), R_OK) == 0) {
      found = path;
      break;
    }
  }
  closedir(d);
  return found;
}

// A tool in the searched tree counts only when nobody but its owner, the
// user or root, can have put its contents there.
bool TrustedInCurrentDir(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (st.st_uid != getuid() && st.st_uid != 0) return false;
  // 0644 passes; 0664 fails by its group bit and 0646 by its bit for others.
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string ProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string FindBrowserTool(const std::string& name) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) {
    std::string here = FindInDir(cwd, name);
    if (!here.empty() && TrustedInCurrentDir(here)) return here;
  }
  std::string own = ProgramDir();
  if (!own.empty()) {
    std::string found = FindInDir(own, name);
    if (!found.empty()) return found;
  }
  for (const std::string& dir : PathDirs()) {
    std::string found = FindInDir(dir, name);
    if (!found.empty()) return found;
  }
  return {};
}

std::vector<std::string> ToolArguments(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string("./")
                                               : host_path.substr(0, slash + 1);
  std::string name = host_path.substr(slash == std::string::npos ? 0 : slash + 1);
  // A leading dot begins a hidden name, not an extension.
  size_t dot = name.rfind('.');
  // In BRIEF.TXT dot is 5, which gives "BRIEF" and ".TXT". For .bashrc and README it moves to the
  // end, so the whole name stays and the extension is empty.
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  return {host_path, name.substr(0, dot), name.substr(dot), dir};
}

std::string FindUserShell(std::string& missing_name) {
  const char* shell = std::getenv("SHELL");
  bool named = shell && *shell;
  if (named && shell[0] == '/' && IsExecutableFile(shell)) return shell;
  std::string sh = FindOnPath("sh");
  // Written only when no shell was found; otherwise the caller's string keeps what it held.
  if (sh.empty()) missing_name = named ? shell : "sh";
  return sh;
}

ShellKind ShellKindOf(const std::string& shell_path) {
  std::string name = BaseName(shell_path);
  if (name == "bash") return ShellKind::kBash;
  if (name == "zsh") return ShellKind::kZsh;
  if (name == "fish") return ShellKind::kFish;
  return ShellKind::kOther;
}
