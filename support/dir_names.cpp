#include "support/dir_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

bool ReadHostNames(int dir_fd, std::vector<std::string>& names) {
  names.clear();
  return lseek(dir_fd, 0, SEEK_SET) >= 0 && ReadNewHostNames(dir_fd, names);
}

bool ReadNewHostNames(int dir_fd, std::vector<std::string>& names) {
  names.clear();
  alignas(struct dirent64) char buf[32768];
  for (;;) {
    ssize_t n = getdents64(dir_fd, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    // The vector grows by its own doubling: reserving each chunk's size
    // on top would copy the whole list again for every chunk.
    for (ssize_t pos = 0; pos < n;) {
      auto* d = reinterpret_cast<struct dirent64*>(buf + pos);
      pos += d->d_reclen;
      std::string_view name(d->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
  }
}
