#include "actions/file_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "support/dos_dir.h"
#include "support/dos_path.h"
#include "support/drives.h"
#include "support/exit_hooks.h"
#include "support/write_all.h"
#include "support/xerror.h"

namespace {

// The temporary file of the copy in progress, for the exit hook: a signal
// handler may only look at plain memory.
char temp_path[PATH_MAX];
volatile sig_atomic_t temp_exists = 0;

void RemoveTempCopy() {
  if (temp_exists) {
    unlink(temp_path);
    temp_exists = 0;
  }
}

// Making the temporary file and giving it up happen with the signals held
// back, so the hook never sees a name half written or a file that is
// already the target.
struct SignalsHeld {
  sigset_t old;
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// The directory part of target with its slash ("" for a bare name).
std::string DirPart(const std::string& target) {
  std::size_t slash = target.rfind('/');
  return slash == std::string::npos ? std::string()
                                    : target.substr(0, slash + 1);
}

// Keeps name as the temporary name the exit hook removes; false (errno
// set) when it is too long.
bool NoteTempName(const std::string& name) {
  if (name.size() >= sizeof temp_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(temp_path, name.c_str(), name.size() + 1);
  return true;
}

// An unnamed file in the directory of target (O_TMPFILE): a copy that is
// killed outright leaves nothing behind. -1 with errno set when the
// filesystem has none, or when the file could not be given a name later
// (no /proc).
int MakeUnnamedCopy(const std::string& target, mode_t mode) {
  std::string dir = DirPart(target);
  if (dir.empty()) dir = ".";
  if (access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// Makes the temporary copy in the directory of target; -1 with errno set
// when that fails. unnamed tells which kind it is.
int MakeTempCopy(const std::string& target, mode_t mode, bool& unnamed) {
  AddExitHook(RemoveTempCopy);
  unnamed = false;
  int fd = MakeUnnamedCopy(target, mode);
  if (fd >= 0) {
    unnamed = true;
    return fd;
  }
  // Filesystems without O_TMPFILE: a hidden name beside the target.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  SignalsHeld held;
  if (!NoteTempName(DirPart(target) + ".zek-copy.XXXXXX")) return -1;
  fd = mkostemp(temp_path, O_CLOEXEC);
  if (fd >= 0) temp_exists = 1;
  return fd;
}

void DropTempCopy() {
  SignalsHeld held;
  RemoveTempCopy();
}

// Renames the finished copy onto the target; false with errno set.
bool PlaceTempCopy(const std::string& target) {
  SignalsHeld held;
  if (rename(temp_path, target.c_str()) != 0) return false;
  temp_exists = 0;
  return true;
}

// Gives the unnamed copy fd its name. A target that is there already is
// replaced in one step: the copy gets a hidden name first (the exit hook
// knows it) and is renamed onto the target. False with errno set.
bool PlaceUnnamedCopy(int fd, const std::string& target) {
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(),
             AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno != EEXIST) return false;
  static unsigned serial = 0;
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = DirPart(target) + ".zek-copy." +
                       std::to_string(getpid()) + "." +
                       std::to_string(serial++);
    SignalsHeld held;
    if (!NoteTempName(name)) return false;
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp_path,
               AT_SYMLINK_FOLLOW) == 0) {
      temp_exists = 1;
      return PlaceTempCopy(target);
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The bytes of src into dst; 0 or the DOS error code.
int CopyBytes(int src, int dst) {
  static char buffer[64 * 1024];
  for (;;) {
    ssize_t n = read(src, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno, kDosReadError);
    if (n == 0) return 0;
    if (!WriteAll(dst, buffer, static_cast<std::size_t>(n)))
      return DosErrorFromErrno(errno, kDosWriteError);
  }
}

// The permissions of the copy: the source's (no setuid, setgid or sticky
// bit) with the owner's write bit, as DOS copies no read-only attribute,
// masked by the umask as every new file is. Group and others never get
// more than the source gives them.
mode_t CopyMode(const struct stat& source) {
  mode_t mask = umask(0);
  umask(mask);
  return ((source.st_mode & 0777) | S_IWUSR) & ~mask;
}

// Whether the target may be replaced: not the source, no directory, not
// read-only (a link's own permission bits mean nothing).
int CheckTarget(const struct stat& source, const std::string& target) {
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return 0;
  if (st.st_dev == source.st_dev && st.st_ino == source.st_ino)
    return kDosAccessDenied;
  if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
  if (IsReadOnly(st)) return kDosAccessDenied;
  return 0;
}

int CopyOpened(int src, const struct stat& source, const std::string& target) {
  int code = CheckTarget(source, target);
  if (code != 0) return code;
  mode_t mode = CopyMode(source);
  bool unnamed = false;
  int dst = MakeTempCopy(target, mode, unnamed);
  if (dst < 0)
    return errno == ENOENT || errno == ENOTDIR
               ? kDosPathNotFound
               : DosErrorFromErrno(errno, kDosWriteError);
  code = CopyBytes(src, dst);
  if (code == 0 && fchmod(dst, mode) != 0)
    code = DosErrorFromErrno(errno, kDosWriteError);
  // Some filesystems report a failed write only when the file is closed,
  // so the unnamed copy gets its name before.
  if (code == 0 && unnamed && fsync(dst) != 0)
    code = DosErrorFromErrno(errno, kDosWriteError);
  if (code == 0 && unnamed && !PlaceUnnamedCopy(dst, target))
    code = DosErrorFromErrno(errno, kDosWriteError);
  if (close(dst) != 0 && code == 0)
    code = DosErrorFromErrno(errno, kDosWriteError);
  if (code == 0 && !unnamed && !PlaceTempCopy(target))
    code = DosErrorFromErrno(errno, kDosWriteError);
  if (code != 0) DropTempCopy();
  return code;
}

// The path without its last component ("/" stays "/").
std::string ParentOf(const std::string& path) {
  std::size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  std::size_t slash = path.rfind('/', end);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

int CopyFile(const std::string& source, const std::string& target) {
  if (target.empty()) return kDosPathNotFound;
  // O_NONBLOCK: a FIFO put in the file's place must not hang the copy.
  int src = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (src < 0)
    return errno == ELOOP ? kDosAccessDenied
                          : DosErrorFromErrno(errno, kDosReadError);
  struct stat st;
  int code = 0;
  if (fstat(src, &st) != 0)
    code = DosErrorFromErrno(errno, kDosReadError);
  else if (!S_ISREG(st.st_mode))
    code = kDosAccessDenied;
  else
    code = CopyOpened(src, st, target);
  close(src);
  return code;
}

bool SameHostFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return lstat(a.c_str(), &sa) == 0 && lstat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int64_t DiskFreeBytes(const Str& path) {
  if (path.size() >= 2 && path[1] == ':' && !DriveExists(path[0])) return -1;
  std::string host = ResolveUserPath(path);
  if (host.empty()) return -2;
  for (;;) {
    struct statvfs fs;
    if (statvfs(host.c_str(), &fs) == 0) {
      unsigned long long bytes =
          static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
      return bytes > static_cast<unsigned long long>(INT64_MAX)
                 ? INT64_MAX
                 : static_cast<int64_t>(bytes);
    }
    if ((errno != ENOENT && errno != ENOTDIR) || host == "/" || host == ".")
      return -2;
    host = ParentOf(host);
  }
}
