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
  // The vector grows by its own doubling: reserving each chunk's size
  // on top would copy the whole list again for every chunk.
  return ForEachHostName(dir_fd,
                         [&](std::string_view name) { names.emplace_back(name); });
}
