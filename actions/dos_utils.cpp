#include "actions/dos_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "support/dos_time.h"
#include "support/xerror.h"

namespace {

int64_t start_ns = 0;
int64_t pause_ns = 0;

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

void TimerStart() {
  start_ns = NowNs();
  pause_ns = start_ns;
}

void TimerPause() { pause_ns = NowNs(); }

void TimerResume() { start_ns += NowNs() - pause_ns; }

double ElapsedSeconds() {
  return static_cast<double>(NowNs() - start_ns) / 1e9;
}

int64_t GetFileTime(const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return -1;
  return DosTimeFromUnix(st.st_mtime);
}

void SetFileTime(const std::string& host_path, uint32_t packed) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return;
  // DOS keeps one stamp: the access time stays as it is.
  struct timespec times[2] = {{0, UTIME_OMIT}, {UnixFromDosTime(packed), 0}};
  if (utimensat(AT_FDCWD, host_path.c_str(), times, 0) != 0)
    IoError(host_path, DosErrorFromErrno(errno, kDosWriteError));
}
