// The directory walk: every directory of one tree, depth first, in the
// order the directory search returns the entries; every entry that is not
// a directory goes through ScanEntry. What it finds goes to the record of
// search/walk_sink.h: every hit, every directory it enters, every subtree
// it has done.
//
// The walk reaches every directory of the tree, whatever the length of its
// DOS path or host path: each child is opened relative to its parent's
// handle, never through a path from the root, and a directory swapped for
// a link while the walk runs leads nowhere. It stays on the filesystem it
// starts on. Neither the descriptor limit nor the stack bounds its depth:
// the walk keeps its directories in a list of its own, not in recursion,
// and holds at most WalkHandles() of them open (search/walk_handles.h,
// walk.cpp). It takes
// every child listing from search/read_ahead.h, which with more than one
// thread has workers read the directories it enters next ahead of it; it
// walks their listings as it would have read them.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "search/dir_listing.h"
#include "support/dos_dir.h"
#include "support/text.h"

// Walks the tree below the DOS directory path ("C:" for a drive's root,
// no trailing "\"); returns early once RunState.Abort is set.
void WalkTree(std::string_view path);

// Examines one entry that is not a directory, in the fixed order of the
// tests of a hit, and hands a hit to the walk's sink.
void ScanEntry(const EntryDir& dir, const DosEntry& e);
