// How many directory handles the walk may keep open, sized from the
// descriptor limit when a walk starts.
//
// The program's own files come first: every descriptor open when the walk
// starts (the standard channels, the output files) and those a hit may
// open while the walk holds its handles (the file the content search
// reads, a copy's files and directories, the terminal of a prompt). Of
// what the limit leaves, the walk needs two besides the handles it keeps:
// the start directory, which stays open for the whole walk, and the one
// it is opening. The read-aheads share out only what lies beyond all of
// that.
#pragma once

#include "search/dir_listing.h"  // kOpenDirHandles

// Sizes the walk's handles for a run with or without a file action.
void SizeWalkHandles(bool file_action);

// The handles the walk keeps below its start directory: 0 when the limit
// leaves the walk none, otherwise 1 to kOpenDirHandles.
int WalkHandles();

// Descriptors the walk and the program's own files need at most: what
// the read-aheads must leave free.
int WalkReservedDescriptors();
