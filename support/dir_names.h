// The host names a directory holds, as the system lists them: the one
// reading of a directory below the DOS view, which the DOS directory
// search and the count of the process's own descriptors share.
#pragma once

#include <string>
#include <vector>

// The names in a directory, "." and ".." left out, in the order the
// system gives them. False when the directory cannot be read.
bool ReadHostNames(int dir_fd, std::vector<std::string>& names);
// The same from a handle nothing was read through yet, which is at the
// directory's start: no seek is needed.
bool ReadNewHostNames(int dir_fd, std::vector<std::string>& names);
