// The host names a directory holds, as the system lists them: the one
// reading of a directory below the DOS view, which the DOS directory
// search and the count of the process's own descriptors share.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The names in a directory, "." and ".." left out, in the order the
// system gives them. False when the directory cannot be read.
bool ReadHostNames(int dir_fd, std::vector<std::string>& names);
// The same from a handle nothing was read through yet, which is at the
// directory's start: no seek is needed.
bool ReadNewHostNames(int dir_fd, std::vector<std::string>& names);

// Calls add(name) for every name in the directory but "." and "..", from
// where its handle stands, without making a string of each; false when it
// cannot be read.
//
// The buffer is on the stack, and small: a thread's stack pages stay
// resident once touched, and the calls that follow a reading run through
// the pages a large buffer took, on every worker that reads directories.
// Most directories fit it at once; a large one takes a call per 8 KiB,
// which costs nothing measurable beside reading its entries' status.
inline constexpr std::size_t kHostNamesBuffer = 8192;
template <typename Add>
bool ForEachHostName(int dir_fd, Add add) {
  alignas(struct dirent64) char buf[kHostNamesBuffer];
  for (;;) {
    ssize_t n = getdents64(dir_fd, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t pos = 0; pos < n;) {
      auto* d = reinterpret_cast<struct dirent64*>(buf + pos);
      pos += d->d_reclen;
      std::string_view name(d->d_name);
      if (name != "." && name != "..") add(name);
    }
  }
}
