// Where the walk hands on what it finds.
//
// The walk decides what is a hit (masks, filters, the content test); what
// becomes of a hit, and of the directories it passes through, is the
// business of the layers above it: the result lines, the progress line,
// the file actions, the tree-size report. Those register one record of
// functions here before the walk starts. The walk calls them on the main
// thread, in walk order, whether or not workers read ahead of it.
#pragma once

#include <string>
#include <string_view>

struct DosEntry;
struct EntryDir;

struct WalkSinkRecord {
  /// An entry that passed every test, in its directory. May set
  /// RunState.Abort, which ends the walk before the entry is counted.
  void (*hit)(const EntryDir& dir, const DosEntry& e);
  /// A subdirectory the walk is about to enter.
  void (*dir_begun)();
  /// A directory whose subtree has been walked, its DOS path without the
  /// final "\" and its host path; RunState.DirDepth is its depth again.
  /// May set RunState.Abort.
  void (*subtree_done)(std::string_view dos, const std::string& host);
};

// The record the walk reports to from now on; until one is set, it
// reports to nobody.
void SetWalkSink(const WalkSinkRecord& sink);

// The record set, every field callable.
const WalkSinkRecord& WalkSink();
