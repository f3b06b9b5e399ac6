// What becomes of a hit, and of the directories the walk passes through.
//
// The walk finds the hits; this unit takes each one on: it counts it for
// the tree-size report, writes its result line to the files, lists it on
// the screen above the progress line or runs the file action on it, keeps
// the page count, and counts it as found. The run sequence hands kHitSink
// to the walk (search/walk_sink.h) before the first walk starts.
#pragma once

#include "hits/tree_size.h"
#include "search/walk.h"
#include "search/walk_sink.h"
#include "support/dos_dir.h"

// A hit in dir: everything that follows from it, in the fixed order of
// its outputs. Esc at a prompt, or typed after a file action, sets
// RunState.Abort; a hit so ended at once is not counted as found.
void TakeHit(const EntryDir& dir, const DosEntry& e);

// The walk's reports: a hit, a directory entered (counted for the
// tree-size report), a subtree done (its tree-size line).
inline constexpr WalkSinkRecord kHitSink{TakeHit, CountTreeDir,
                                         ReportTreeSize};
