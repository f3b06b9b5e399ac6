/*
 * Converts between a host file's modification time and the packed DOS stamp, following links both
 * ways.
 */
#include "support/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/dos_time.h"
#include "support/xerror.h"

int64_t GetFileTime(const std::string& host_path) {
  struct stat st;
  // The 64-bit result keeps -1 apart from every unsigned 32-bit stamp.
  if (stat(host_path.c_str(), &st) != 0) return -1;
  return DosTimeFromUnix(st.st_mtime);
}

void SetFileTime(const std::string& host_path, uint32_t packed) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return;
  // DOS keeps one stamp: the access time stays as it is.
  struct timespec times[2] = {{0, UTIME_OMIT}, {UnixFromDosTime(packed), 0}};
  // Flags 0 follow a link, so the stamp reaches the file that stat found.
  if (utimensat(AT_FDCWD, host_path.c_str(), times, 0) != 0)
    IoError(host_path, DosErrorFromErrno(errno, kDosWriteError));
}
