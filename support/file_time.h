// The date stamp of a host file, read and set as DOS packs it: the
// modification time (DOS keeps no other).
#pragma once

#include <cstdint>
#include <string>

// The date stamp of a host file, as the packed DOS date and time of its
// modification (links followed); -1 when there is no such file.
int64_t GetFileTime(const std::string& host_path);
// Gives an existing host file the packed date and time as its
// modification time; a missing file is left missing. A file that exists
// but cannot take the stamp is a fatal file error.
void SetFileTime(const std::string& host_path, uint32_t packed);
