#include "support/scratch_dir.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "support/dir_names.h"
#include "support/exit_hooks.h"
#include "support/host_path.h"
#include "support/xerror.h"

namespace {

// Fixed storage, so the exit hook reads it without allocating.
char scratch_dir[PATH_MAX];
volatile sig_atomic_t have_dir = 0;
volatile sig_atomic_t record_fd = -1;
pid_t owner = 0;

// The run's record, the first file in its directory. The run holds an
// exclusive lock on it for its whole life, so a directory whose record can
// be locked belongs to a run that has died.
constexpr char kRecordName[] = "ZEK.PID";

// Every name the program gives a file in its directory: a directory of a
// dead run is cleared only when it holds nothing else.
// The record, the browser's list and index, the prompt batch, and the
// copies of the browser's tools that run.
constexpr std::string_view kScratchNames[] = {
    kRecordName, "VIEW.MMO", "ZEK.NDX",    "ZEK$PRMT.BAT",
    "VIEW.BAT",  "EDIT.BAT", "ARCVIEW.BAT"};

bool IsScratchName(std::string_view name) {
  for (std::string_view known : kScratchNames)
    if (name == known) return true;
  return false;
}

std::string TmpBase() {
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// "zek." and the six letters or digits mkdtemp puts in.
bool IsScratchDirName(std::string_view name) {
  if (name.size() != 10 || name.substr(0, 4) != "zek.") return false;
  for (char c : name.substr(4))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
          (c >= '0' && c <= '9')))
      return false;
  return true;
}

// Writes the record into the new directory and locks it; false with errno
// set. A run that clears dead directories may have taken this one between
// mkdtemp and the lock (its record was not locked yet): then the record
// the lock holds has no name any more, and the run makes a new directory.
bool WriteRecord(bool& swept) {
  swept = false;
  std::string path = std::string(scratch_dir) + "/" + kRecordName;
  int fd = open(path.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st;
  if (flock(fd, LOCK_EX) != 0 || fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return false;
  }
  if (st.st_nlink == 0) {
    close(fd);
    swept = true;
    return true;
  }
  std::string pid = std::to_string(getpid()) + "\n";
  ssize_t ignored = write(fd, pid.data(), pid.size());
  (void)ignored;
  record_fd = fd;
  return true;
}

RunEnd ScratchDirError(const std::string& templ, int err) {
  // A missing $TMPDIR is a missing path, not a missing file.
  return IoErrorEnd(templ, err == ENOENT
                               ? kDosPathNotFound
                               : DosErrorFromErrno(err, kDosWriteError));
}

}  // namespace

RunEnd MakeScratchDir() {
  if (have_dir) return {};
  std::string templ = JoinHost(TmpBase(), "zek.XXXXXX");
  if (templ.size() >= sizeof scratch_dir)
    return IoErrorEnd(templ, kDosPathNotFound);
  // The hook goes in before the directory exists, so no signal can come
  // between the two and leave the directory behind.
  AddExitHook(RemoveScratchDir);
  for (;;) {
    std::memcpy(scratch_dir, templ.c_str(), templ.size() + 1);
    if (!mkdtemp(scratch_dir)) return ScratchDirError(templ, errno);
    owner = getpid();
    have_dir = 1;
    bool swept = false;
    if (!WriteRecord(swept)) {
      int err = errno;
      RemoveScratchDir();
      return ScratchDirError(templ, err);
    }
    if (!swept) return {};
    have_dir = 0;
  }
}

namespace {

// The names in the directory, "." and ".." left out, read through a
// handle of their own; false when it cannot be read.
bool EntryNames(int dir_fd, std::vector<std::string>& names) {
  int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool read = ReadNewHostNames(fd, names);
  close(fd);
  return read;
}

// Opens the entry of base_fd when it is one of the user's own scratch
// directories: a real directory (no link), the user's, mode 0700. -1
// otherwise.
int OpenOwnScratchDir(int base_fd, const char* name) {
  int fd = openat(base_fd, name,
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() ||
      (st.st_mode & 07777) != 0700) {
    close(fd);
    return -1;
  }
  return fd;
}

// Clears the directory when its run has died: its record can be locked at
// once and it holds only the program's own names. The record goes last,
// while the lock is still held, so a run just making this directory sees
// that it was taken.
void ClearIfDead(int base_fd, const char* name) {
  int dir_fd = OpenOwnScratchDir(base_fd, name);
  if (dir_fd < 0) return;
  int record = openat(dir_fd, kRecordName,
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  std::vector<std::string> names;
  bool dead = record >= 0 && fstat(record, &st) == 0 && S_ISREG(st.st_mode) &&
              flock(record, LOCK_EX | LOCK_NB) == 0 &&
              EntryNames(dir_fd, names);
  for (const std::string& n : names)
    if (!IsScratchName(n)) dead = false;
  if (dead) {
    for (const std::string& n : names)
      if (n != kRecordName) unlinkat(dir_fd, n.c_str(), 0);
    unlinkat(dir_fd, kRecordName, 0);
    unlinkat(base_fd, name, AT_REMOVEDIR);
  }
  if (record >= 0) close(record);
  close(dir_fd);
}

}  // namespace

void StartScratchDir() {
  RemoveScratchDir();
  ClearDeadScratchDirs();
}

void ClearDeadScratchDirs() {
  int base_fd = open(TmpBase().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base_fd < 0) return;
  std::vector<std::string> names;
  if (EntryNames(base_fd, names))
    for (const std::string& n : names)
      if (IsScratchDirName(n)) ClearIfDead(base_fd, n.c_str());
  close(base_fd);
}

std::string ScratchPath(std::string_view name) {
  if (!have_dir) return {};
  std::string path(scratch_dir);
  path += '/';
  path += name;
  return path;
}

std::string ScratchDirPath() { return have_dir ? scratch_dir : ""; }

void RemoveScratchDir() {
  if (!have_dir || getpid() != owner) return;
  int fd = open(scratch_dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    // Removing entries while reading the directory may make the reader
    // skip some, so read it again until a pass removes nothing. The names
    // are read without allocating: this runs from a signal's exit hook.
    bool removed = true;
    while (removed) {
      removed = false;
      lseek(fd, 0, SEEK_SET);
      ForEachHostName(fd, [&](std::string_view name) {
        // The view is the whole name as read, followed by its zero byte.
        if (unlinkat(fd, name.data(), 0) == 0 ||
            unlinkat(fd, name.data(), AT_REMOVEDIR) == 0)
          removed = true;
      });
    }
    close(fd);
  }
  rmdir(scratch_dir);
  if (record_fd >= 0) {
    close(record_fd);
    record_fd = -1;
  }
  have_dir = 0;
}
