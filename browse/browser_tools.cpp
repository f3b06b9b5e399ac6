/*
 * Finds a script by name in an ordered list of directories and hands it back as an open
 * descriptor, so that later steps read the very file that was checked. FindBrowserTool builds the
 * list and tries FindInDir on one directory after another; that function checks the directory,
 * matches the entry names and leaves the check of an entry to OpenTool. CopyBrowserTool reads
 * through the descriptor and not by path, so the BrowserTool must live until the copy is made. The
 * remaining functions split a file's path into script arguments and pick the user's shell.
 */
#include "browse/browser_tools.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "support/child_process.h"
#include "support/dir_names.h"
#include "support/host_path.h"
#include "support/write_all.h"

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

bool OwnedByUser(const struct stat& st, const ToolOwner& owner) {
  return st.st_uid == owner.uid || st.st_uid == 0;
}

// Write permission for anybody but the owner; the user's private group is
// the user.
bool OthersMayWrite(const struct stat& st, const ToolOwner& owner) {
  // Mode 0646 ends here whatever its group is; 0664 goes on to the group test and passes for group
  // 1 only if private_group is 1.
  if (st.st_mode & S_IWOTH) return true;
  if (!(st.st_mode & S_IWGRP)) return false;
  return owner.private_group == kNoPrivateGroup ||
         st.st_gid != owner.private_group;
}

// In a sticky directory nobody may rename or remove another's entry.
bool TrustedPlace(const struct stat& dir, const ToolOwner& owner) {
  return S_ISDIR(dir.st_mode) &&
         (!OthersMayWrite(dir, owner) || (dir.st_mode & S_ISVTX));
}

bool TrustedTool(const struct stat& st, const ToolOwner& owner) {
  return S_ISREG(st.st_mode) && OwnedByUser(st, owner) &&
         !OthersMayWrite(st, owner);
}

// O_NOFOLLOW makes the open fail if the last path component is a link. O_NONBLOCK keeps it from
// waiting for a writer should the entry have become a FIFO since it was looked at.
constexpr int kOpenTool = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Opens at dir_fd what the link called name names, read from the link
// itself, so the link checked is the link followed.
int OpenLinkTarget(int dir_fd, const char* name) {
  char target[PATH_MAX];
  // readlinkat writes no terminating zero, so one byte of the buffer is held back for it.
  ssize_t n = readlinkat(dir_fd, name, target, sizeof target - 1);
  if (n <= 0) return -1;
  target[n] = '\0';
  // A relative target is resolved from dir_fd, the directory that holds the link; for an absolute
  // one dir_fd has no effect.
  return openat(dir_fd, target, kOpenTool);
}

// The entry name of the directory at dir_fd as a tool: its descriptor,
// or -1. The entry is looked at without following it first, so that
// opening it never touches a FIFO or a device.
int OpenTool(int dir_fd, const char* name, const ToolOwner& owner) {
  struct stat entry;
  if (fstatat(dir_fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  // Stays -1 for a FIFO, a device or a directory, which therefore leave at the test below without
  // having been opened.
  int fd = -1;
  if (S_ISLNK(entry.st_mode)) {
    if (!OwnedByUser(entry, owner)) return -1;
    fd = OpenLinkTarget(dir_fd, name);
  } else if (S_ISREG(entry.st_mode)) {
    fd = openat(dir_fd, name, kOpenTool);
  }
  if (fd < 0) return -1;
  struct stat st;
  // The first look went by name, and the entry may have changed since. For a link this is also the
  // first look at the target's owner and mode.
  if (fstat(fd, &st) != 0 || !TrustedTool(st, owner)) {
    close(fd);
    return -1;
  }
  return fd;
}

// The first entry of dir, named name without regard to case, that passes
// as a tool.
BrowserTool FindInDir(const std::string& dir, const std::string& name,
                      const ToolOwner& owner) {
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return {};
  struct stat st;
  if (fstat(dir_fd, &st) != 0 || !TrustedPlace(st, owner)) {
    close(dir_fd);
    return {};
  }
  std::vector<std::string> names;
  BrowserTool found;
  if (ReadNewHostNames(dir_fd, names)) {
    for (const std::string& entry : names) {
      // Names may differ in case alone, such as VIEW.BAT and view.bat; when one is refused the
      // loop goes on to the next.
      if (strcasecmp(entry.c_str(), name.c_str()) != 0) continue;
      int fd = OpenTool(dir_fd, entry.c_str(), owner);
      if (fd >= 0) {
        // The BrowserTool owns fd from here on; closing dir_fd below does not affect it.
        found = BrowserTool(JoinHost(dir, entry), fd);
        break;
      }
    }
  }
  close(dir_fd);
  return found;
}

std::string ProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// pread with an offset of its own leaves the descriptor's file position alone, so the same tool
// can be copied again from its first byte.
bool CopyBytes(int from, int to) {
  char buf[16384];
  off_t at = 0;
  while (true) {
    ssize_t n = pread(from, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, buf, static_cast<size_t>(n))) return false;
    at += n;
  }
}

}  // namespace

// The source is left with -1, so its destructor does not close the descriptor that has moved here.
BrowserTool::BrowserTool(BrowserTool&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

BrowserTool& BrowserTool::operator=(BrowserTool&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far would leak if it were merely overwritten.
    if (fd_ >= 0) close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

BrowserTool::~BrowserTool() {
  if (fd_ >= 0) close(fd_);
}

gid_t PrivateGroupOf(uid_t uid) {
  if (uid == 0) return kNoPrivateGroup;
  struct passwd* pw = getpwuid(uid);
  if (!pw || !pw->pw_name) return kNoPrivateGroup;
  std::string user = pw->pw_name;
  gid_t primary = pw->pw_gid;
  struct group* gr = getgrnam(user.c_str());
  if (!gr) return kNoPrivateGroup;
  // gr_mem ends with a null pointer; one name other than the user's makes the group a shared one.
  // After the loop a non-empty list can hold the user alone.
  for (char** m = gr->gr_mem; m && *m; ++m)
    if (user != *m) return kNoPrivateGroup;
  // A group of that name the user is not in is somebody else's.
  bool member = gr->gr_gid == primary || (gr->gr_mem && gr->gr_mem[0]);
  return member ? gr->gr_gid : kNoPrivateGroup;
}

ToolOwner CurrentToolOwner() {
  uid_t uid = getuid();
  return {uid, PrivateGroupOf(uid)};
}

BrowserTool FindBrowserTool(const std::string& name, const ToolOwner& owner) {
  std::vector<std::string> places;
  char cwd[PATH_MAX];
  // If the current directory cannot be determined it is left out and the search goes on.
  if (getcwd(cwd, sizeof cwd)) places.emplace_back(cwd);
  std::string own = ProgramDir();
  if (!own.empty()) places.push_back(own);
  for (const std::string& dir : PathDirs()) places.push_back(dir);
  for (const std::string& dir : places) {
    BrowserTool found = FindInDir(dir, name, owner);
    if (found.Found()) return found;
  }
  return {};
}

bool CopyBrowserTool(const BrowserTool& tool, const std::string& copy_path) {
  if (!tool.Found()) return false;
  // Truncating an old file would keep its mode. With O_EXCL the open fails if this unlink did not
  // remove the old entry.
  unlink(copy_path.c_str());
  int fd = open(copy_path.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = CopyBytes(tool.Fd(), fd);
  // Some file systems report a failed write no earlier than at close, so its result counts too.
  if (close(fd) != 0) ok = false;
  if (!ok) unlink(copy_path.c_str());
  return ok;
}

std::vector<std::string> ToolArguments(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string("./")
                                               : host_path.substr(0, slash + 1);
  std::string name = host_path.substr(slash == std::string::npos ? 0 : slash + 1);
  // A leading dot begins a hidden name, not an extension.
  size_t dot = name.rfind('.');
  // Moving dot to the end of the name makes the extension empty: "README" gives "README" and "".
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  return {host_path, name.substr(0, dot), name.substr(dot), dir};
}

std::string FindUserShell(std::string& missing_name) {
  const char* shell = std::getenv("SHELL");
  bool named = shell && *shell;
  if (named && shell[0] == '/' && IsExecutableFile(shell)) return shell;
  std::string sh = FindOnPath("sh");
  // missing_name is written on this path alone; when a shell is found it keeps what the caller had
  // in it.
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
