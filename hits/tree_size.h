// The tree-size mode of "/TS:nn": how many files, subdirectories and
// kilobytes the directories down to depth nn below the start directory
// hold.
//
// The counters in RunState are one running set: a line covers everything
// counted since the line before, in the order the walk met it, and a
// directory deeper than nn writes no line and leaves its counts to the
// next line written (normally its nearest ancestor at depth nn or less).
// Only hits are counted, so the masks and filters decide what is
// measured. The counters are 32 and 64 bits wide; the numbers of a line
// widen it where they need more than their columns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/text.h"

// A subdirectory the walk is about to enter.
void CountTreeDir();
// A hit of size bytes.
void CountTreeFile(int64_t size);

// The line of the directory path (host_path its host directory, which
// the selector list line carries for the browser), written once its subtree has been
// walked and RunState.DirDepth lowered again (0 for the start directory):
// on the screen, in the output file, the file list and the selector list
// as the options ask; then the counters start again from 0. Nothing
// happens in a normal search, below depth nn, or when nothing was counted.
// May show the page prompt, where Esc sets RunState.Abort.
void ReportTreeSize(std::string_view path, const std::string& host_path);

// The first line of the file list in tree-size mode, written when the
// list is created.
void WriteTreeListHeader();
