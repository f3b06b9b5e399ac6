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

// Makes the temporary file in the directory of target; -1 with errno set
// when that fails.
int MakeTempCopy(const std::string& target) {
  AddExitHook(RemoveTempCopy);
  std::size_t slash = target.rfind('/');
  std::string templ = slash == std::string::npos
                          ? std::string()
                          : target.substr(0, slash + 1);
  templ += ".zek-copy.XXXXXX";
  if (templ.size() >= sizeof temp_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  SignalsHeld held;
  std::memcpy(temp_path, templ.c_str(), templ.size() + 1);
  int fd = mkostemp(temp_path, O_CLOEXEC);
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

// The permissions a newly created file gets: DOS copies no attributes.
mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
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
  int dst = MakeTempCopy(target);
  if (dst < 0)
    return errno == ENOENT || errno == ENOTDIR
               ? kDosPathNotFound
               : DosErrorFromErrno(errno, kDosWriteError);
  code = CopyBytes(src, dst);
  if (code == 0 && fchmod(dst, NewFileMode()) != 0)
    code = DosErrorFromErrno(errno, kDosWriteError);
  // Some filesystems report a failed write only when the file is closed.
  if (close(dst) != 0 && code == 0)
    code = DosErrorFromErrno(errno, kDosWriteError);
  if (code == 0 && !PlaceTempCopy(target))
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
  return HostDiskFreeBytes(ResolveUserPath(path));
}

int64_t HostDiskFreeBytes(std::string host) {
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
