// The result browser's tools: the user's VIEW.BAT, EDIT.BAT and
// ARCVIEW.BAT (POSIX shell scripts on Linux) and the user's shell.
//
// A tool is searched in the current directory, in the program's own
// directory, then in every directory of PATH (absolute entries only), its
// name compared without regard to case. It is looked up afresh at every
// key press, and only what was checked runs: the directory and the entry
// are opened once and checked on their descriptors, and the tool's bytes
// are copied from that descriptor before they run. The current directory
// is the tree the user searches and may be anybody's, so every place is
// held to the same rule:
// - a directory its group or others may write is passed over unless it is
//   sticky (as /tmp is), where nobody may replace another's entry;
// - the tool is a regular file (never a FIFO or a device) of the user or
//   of root that neither its group nor others may write;
// - a symbolic link counts only when the link itself is the user's or
//   root's; its target is then checked as above and must not be a link
//   again. Another user's link is never followed.
// For a user other than root, the user's private group (a group named as
// the user, with no other members) counts as the user, so a umask of 002
// does not refuse the user's own tools.
//
// A tool runs as /bin/sh COPY ARG1 ARG2 ARG3 ARG4, four separate
// arguments, so no file name ever becomes part of a command: the file's
// host path, its name without the last extension, that extension with its
// dot, and its directory with a trailing "/". COPY ($0 in the tool) is the
// checked copy in the run's scratch directory, not the tool's own path.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Whose tools are trusted, besides root's.
struct ToolOwner {
  uid_t uid;
  // The user's private group; kNoPrivateGroup when there is none.
  gid_t private_group;
};
inline constexpr gid_t kNoPrivateGroup = static_cast<gid_t>(-1);

// The user of the program, with the private group, if any.
ToolOwner CurrentToolOwner();
// The group named as the user uid with no members besides the user's own
// entry; kNoPrivateGroup for root and for users without one.
gid_t PrivateGroupOf(uid_t uid);

// A tool that passed the check: its path, for the user's eyes, and the
// descriptor its bytes are read from.
class BrowserTool {
 public:
  BrowserTool() = default;
  BrowserTool(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  BrowserTool(BrowserTool&& other) noexcept;
  BrowserTool& operator=(BrowserTool&& other) noexcept;
  ~BrowserTool();
  bool Found() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  int Fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// The tool called name that owner may run; not Found() when there is none.
BrowserTool FindBrowserTool(const std::string& name,
                            const ToolOwner& owner = CurrentToolOwner());

// Writes the tool's bytes into a new file at copy_path (mode 0600, an old
// file of that name replaced). False when that fails; no copy is left.
bool CopyBrowserTool(const BrowserTool& tool, const std::string& copy_path);

// The four arguments of a tool for the file at host_path.
std::vector<std::string> ToolArguments(const std::string& host_path);

// The user's shell: $SHELL when it names an executable file, otherwise sh
// on PATH. Empty when there is none; missing_name is then the name the
// tool check reports (the value of SHELL, or "sh").
std::string FindUserShell(std::string& missing_name);

enum class ShellKind { kBash, kZsh, kFish, kOther };
// By the shell's file name.
ShellKind ShellKindOf(const std::string& shell_path);
