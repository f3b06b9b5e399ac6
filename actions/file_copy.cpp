#include "actions/file_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "support/dos_dir.h"
#include "support/dos_path.h"
#include "support/drives.h"
#include "support/exit_hooks.h"
#include "support/write_all.h"
#include "support/xerror.h"

namespace {

// The temporary file of the copy in progress, for the exit hook: a signal
// handler may only look at plain memory. It is named relative to the
// target directory's handle, which stays open while the copy runs.
char temp_name[32];
volatile sig_atomic_t temp_dir_fd = -1;
volatile sig_atomic_t temp_exists = 0;

void RemoveTempCopy() {
  if (temp_exists) {
    unlinkat(temp_dir_fd, temp_name, 0);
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

// A fresh hidden name for a temporary copy: ".zek-copy." and six
// letters, into name (sizeof temp_name bytes).
void NextTempName(char* name) {
  static const char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t seed = 0;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL +
         static_cast<uint64_t>(now.tv_nsec) + static_cast<uint64_t>(getpid());
  std::memcpy(name, ".zek-copy.", 10);
  uint64_t bits = seed;
  for (int i = 10; i < 16; ++i) {
    name[i] = kChars[bits % 62];
    bits /= 62;
  }
  name[16] = 0;
}

// Notes name in dir_fd as the temporary copy the exit hook removes; called
// with the signals held.
void NoteTempCopy(int dir_fd, const char* name) {
  std::memcpy(temp_name, name, sizeof temp_name);
  temp_dir_fd = dir_fd;
  temp_exists = 1;
}

// An unnamed file in the target directory (O_TMPFILE): a copy that is
// killed outright leaves nothing behind. -1 with errno set when the
// filesystem has none, or when the file could not be given a name later
// (no /proc).
int MakeUnnamedCopy(int dir_fd, mode_t mode) {
  if (access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// A temporary file in the target directory under a fresh hidden name, for
// filesystems without O_TMPFILE; -1 with errno set when that fails.
int MakeNamedCopy(int dir_fd) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[sizeof temp_name];
    NextTempName(name);
    SignalsHeld held;
    int fd = openat(dir_fd, name,
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      NoteTempCopy(dir_fd, name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Makes the temporary copy in the target directory dir_fd; -1 with errno
// set when that fails. unnamed tells which kind it is.
int MakeTempCopy(int dir_fd, mode_t mode, bool& unnamed) {
  AddExitHook(RemoveTempCopy);
  unnamed = false;
  int fd = MakeUnnamedCopy(dir_fd, mode);
  if (fd >= 0) {
    unnamed = true;
    return fd;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  return MakeNamedCopy(dir_fd);
}

void DropTempCopy() {
  SignalsHeld held;
  RemoveTempCopy();
}

// Renames the finished copy onto the target; false with errno set.
bool PlaceTempCopy(int dir_fd, const std::string& name) {
  SignalsHeld held;
  if (renameat(dir_fd, temp_name, dir_fd, name.c_str()) != 0) return false;
  temp_exists = 0;
  return true;
}

// Gives the unnamed copy fd its name in dir_fd. A target that is there
// already is replaced in one step: the copy gets a hidden name first (the
// exit hook knows it) and is renamed onto the target. False with errno set.
bool PlaceUnnamedCopy(int fd, int dir_fd, const std::string& name) {
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, proc.c_str(), dir_fd, name.c_str(),
             AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno != EEXIST) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char hidden[sizeof temp_name];
    NextTempName(hidden);
    SignalsHeld held;
    if (linkat(AT_FDCWD, proc.c_str(), dir_fd, hidden, AT_SYMLINK_FOLLOW) == 0) {
      NoteTempCopy(dir_fd, hidden);
      return PlaceTempCopy(dir_fd, name);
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
int CheckTarget(const struct stat& source, int dir_fd,
                const std::string& name) {
  struct stat st;
  if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (st.st_dev == source.st_dev && st.st_ino == source.st_ino)
    return kDosAccessDenied;
  if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
  if (IsReadOnly(st)) return kDosAccessDenied;
  return 0;
}

int CopyOpened(int src, const struct stat& source, int dir_fd,
               const std::string& name) {
  int code = CheckTarget(source, dir_fd, name);
  if (code != 0) return code;
  mode_t mode = CopyMode(source);
  bool unnamed = false;
  int dst = MakeTempCopy(dir_fd, mode, unnamed);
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
  if (code == 0 && unnamed && !PlaceUnnamedCopy(dst, dir_fd, name))
    code = DosErrorFromErrno(errno, kDosWriteError);
  if (close(dst) != 0 && code == 0)
    code = DosErrorFromErrno(errno, kDosWriteError);
  if (code == 0 && !unnamed && !PlaceTempCopy(dir_fd, name))
    code = DosErrorFromErrno(errno, kDosWriteError);
  if (code != 0) DropTempCopy();
  return code;
}

// The last component of a path.
std::string BaseNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

int CopyFileAt(int src_dir, const std::string& src_name, int dst_dir,
               const std::string& dst_name, FileId expect) {
  if (dst_dir < 0 || dst_name.empty()) return kDosPathNotFound;
  // O_NONBLOCK: a FIFO put in the file's place must not hang the copy.
  int src = openat(src_dir, src_name.c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (src < 0)
    return errno == ELOOP ? kDosAccessDenied
                          : DosErrorFromErrno(errno, kDosReadError);
  struct stat st;
  int code = 0;
  if (fstat(src, &st) != 0)
    code = DosErrorFromErrno(errno, kDosReadError);
  else if (!S_ISREG(st.st_mode))
    code = kDosAccessDenied;
  else if (expect.ino != 0 && (st.st_dev != expect.dev || st.st_ino != expect.ino))
    code = kDosAccessDenied;  // another file in the hit's place
  else
    code = CopyOpened(src, st, dst_dir, dst_name);
  close(src);
  return code;
}

int CopyFile(const std::string& source, const std::string& target) {
  if (target.empty()) return kDosPathNotFound;
  int src_dir = open(ParentOf(source).c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (src_dir < 0) return DosErrorFromErrno(errno, kDosFileNotFound);
  int dst_dir = open(ParentOf(target).c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int code = dst_dir < 0 ? kDosPathNotFound
                         : CopyFileAt(src_dir, BaseNameOf(source), dst_dir,
                                      BaseNameOf(target), FileId{});
  close(src_dir);
  if (dst_dir >= 0) close(dst_dir);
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
