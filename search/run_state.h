// The state of one run: the counters the walk advances, the abort flag, the
// output channels and the texts the run sequence and the walk share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/text.h"

struct RunStateRecord {
  // Counters of the whole run. Sizes and counts are 64-bit: 32-bit counters
  // wrap on any disk of today.
  int64_t DirCount;
  int64_t FileCount;
  int64_t ByteCount;
  int64_t FoundCount;
  int64_t FoundBytes;
  bool Abort;  // Esc was pressed: the walk ends, the summary follows
  // Lines on the screen since the last page prompt ("/P"): the title
  // block, the summary and the parser's messages, then every listed hit,
  // moved file and tree-size line. A byte, as the page count has always
  // been: a header of more than a page comes back to 22 only after it
  // wraps.
  uint8_t HeaderLines;
  int CountRow;  // screen row (1-based) just below the running-count line
  LongStr SearchRoot;  // CP437, of any length
  Str DriveLabel;
  LongStr StartDir;
  std::string StartHostDir;  // where the run ends without a single hit
  LongStr LastFoundDir;  // whole: the run may end in it
  std::string LastFoundHostDir;  // host directory of the most recent hit
  Text<80> PickedEntry;
  double Duration;
  // Full short texts: a count of many digits widens its line rather
  // than losing the end of it.
  Str SummaryLine1;
  Str SummaryLine2;

  // Nesting level of the walk in progress: 0 outside, 1 in the start
  // directory.
  int DirDepth;

  // Tree-size counters: one running set, reset after every report line.
  uint32_t TreeFiles;
  uint32_t TreeDirs;
  int64_t TreeBytes;

  // The output file and the file list share one channel.
  FILE* OutFile;
  std::string OutFileHostPath;
  FILE* SelectorFile;
  std::string SelectorHostPath;
  // Lines written to the selector list: the tree-size browser's length.
  int64_t SelectorLines;
};

extern RunStateRecord RunState;

inline constexpr Text<5> kSpinnerText = "─\\|/─"_cp;

// The run's defaults (counters 0, six header lines, no channels open).
void StartRunState();
