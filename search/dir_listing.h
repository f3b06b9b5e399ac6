// One directory as the walk reads it: its whole listing in DOS order, read
// at once, so the walk may close the handle while it is below. Worker
// threads read listings ahead of the walk with the same routine.
#pragma once

#include <vector>

#include "support/dos_dir.h"
#include "support/drives.h"

// The walk enters a directory entry unless it is "." or "..".
inline bool EntersDir(const DosEntry& e) {
  return (e.attr & kAttrDirectory) && e.name[0] != '.';
}

struct DirListing {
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
