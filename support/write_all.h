// Writing every byte to a descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Writes the n bytes to fd, however many calls that takes: a write that a
// signal cuts short goes on, and a descriptor that takes nothing for now
// (non-blocking, full) is waited for. False, with errno set, when a write
// fails; a write that stores nothing fails as ENOSPC. Plain system calls
// only, so a signal handler may call it.
bool WriteAll(int fd, const char* bytes, std::size_t n);

// The same loop for a writer that has more to watch than the descriptor:
// ready(full) is asked before every write, full when the descriptor took
// nothing the last time; it waits as long as it likes and returns 0 to
// write on, or the errno that ends the writing (WriteAllWith then returns
// false with errno set to it).
template <class Ready>
bool WriteAllWith(int fd, const char* bytes, std::size_t n, Ready ready) {
  bool full = false;
  while (n > 0) {
    if (int stop = ready(full)) {
      errno = stop;
      return false;
    }
    ssize_t k = write(fd, bytes, n);
    full = k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (full || (k < 0 && errno == EINTR)) continue;
    if (k == 0) errno = ENOSPC;
    if (k <= 0) return false;
    bytes += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}
