// The directory walk: every directory of one tree, depth first, in the
// order the directory search returns the entries; every entry that is not
// a directory goes through ScanEntry.
//
// The walk carries each directory down as an open handle, its DOS path and
// its host path, and opens each child relative to its parent, so nothing
// it does for an entry grows with the depth of the tree, and a directory
// swapped for a link while the walk runs leads nowhere. It stays on the
// filesystem it starts on.
//
// DOS paths are limited to 64 characters. A child whose path would be
// longer is counted but never searched: cut to fit, its path could name a
// different directory.
#pragma once

#include <string>

#include "support/dos_dir.h"
#include "support/text.h"

// The directory whose entries are examined.
struct EntryDir {
  Str dos;           // the directory path and "\": "C:\" or "C:\DOS\"
  std::string host;  // its host path
  int fd = -1;       // an open handle of it (the content search opens
                     // the entry relative to it)
};

// Walks the tree below the DOS directory path ("C:" for a drive's root,
// no trailing "\"); returns early once RunState.Abort is set.
void WalkTree(const Str& path);

// Examines one entry that is not a directory, in the fixed order of the
// tests and outputs of a hit.
void ScanEntry(const EntryDir& dir, const DosEntry& e);
