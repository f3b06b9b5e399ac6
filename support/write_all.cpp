/*
 * Runs the shared write loop, sleeping in poll only while fd is full.
 */
#include "support/write_all.h"

#include <poll.h>

bool WriteAll(int fd, const char* bytes, std::size_t n) {
  return WriteAllWith(fd, bytes, n, [fd](bool full) {
    if (full) {
      pollfd w = {fd, POLLOUT, 0};
      poll(&w, 1, -1);
    }
    return 0;
  });
}
