/*
 * Repeats write() on the bytes still left until none remain; with n at 0 it succeeds without a
 * call.
 */
#include "support/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

bool WriteAll(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, bytes, n);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd w = {fd, POLLOUT, 0};
      // The result is not needed: the next write reports any error.
      poll(&w, 1, -1);
      continue;
    }
    if (k == 0) errno = ENOSPC;
    if (k <= 0) return false;
    bytes += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}
