// Writing every byte to a descriptor.
#pragma once

#include <cstddef>

// Writes the n bytes to fd, however many calls that takes: a write that a
// signal cuts short goes on, and a descriptor that takes nothing for now
// (non-blocking, full) is waited for. False, with errno set, when a write
// fails; a write that stores nothing fails as ENOSPC. Plain system calls
// only, so a signal handler may call it.
bool WriteAll(int fd, const char* bytes, std::size_t n);
