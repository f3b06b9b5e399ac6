// One directory as the walk reads it: its whole listing in DOS order, read
// at once, so the walk may close the handle while it is below. Worker
// threads read listings ahead of the walk with the same routine.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/dos_dir.h"
#include "support/drives.h"
#include "support/text.h"

// The most directory handles the walk ever keeps, whatever the limit.
inline constexpr int kOpenDirHandles = 32;

// The walk enters a directory entry unless it is "." or "..".
inline bool EntersDir(const DosEntry& e) {
  return (e.attr & kAttrDirectory) && e.name[0] != '.';
}

struct DirListing {
  // Before the entries, so that they are gone first: they borrow their
  // long names from it. A copy of an entry owns its name.
  LongNameBlock long_names;
  std::vector<DosEntry> entries;
  bool readable = false;
};

// Reads the directory dir_fd (its handle stays the caller's): every entry,
// sorted into DOS order. root_of as for ReadDosDir. Safe on any thread.
DirListing ReadDirListing(int dir_fd, const Drive* root_of);
// The same from a handle just opened, whose status dir_st its opener took
// (as for ReadNewDosDir).
DirListing ReadNewDirListing(int dir_fd, const struct stat& dir_st,
                             const Drive* root_of);

// A directory the walk enters, with the handle it was read through.
struct OpenedDir {
  int fd = -1;  // -1 when it could not be opened: no entries
  dev_t dev = 0;
  ino_t ino = 0;
  DirListing listing;
};

// The directory fd (-1: not opened) with its identity and its listing,
// read now from the status st its opener took; root_of as for ReadDosDir.
OpenedDir ReadOpenedDir(int fd, const struct stat& st, const Drive* root_of);

// The directory whose entries are examined.
struct EntryDir {
  LongStr dos;       // the directory path and "\": "C:\" or "C:\DOS\"
  std::string host;  // its host path (may pass PATH_MAX: act through fd)
  int fd = -1;       // an open handle of it (the content search and the
                     // file actions reach the entry relative to it)
};
