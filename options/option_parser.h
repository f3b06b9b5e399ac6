// The option parser: everything the user said about a run, turned into
// SearchSettings and MaskTable (options/settings.h).
//
// The words come from the command line, then from the environment
// variable ZEK, then from the list files they name with "@"; with "/ASK"
// the user edits them first on screen. The shell has already split the
// command line into words and removed the quotes, so a command-line word
// is never split again at its blanks; the value of ZEK and the edited line
// are split at blanks. Options are recognised by their first characters in
// upper case, one word may act as several options, and a word nobody
// recognises is ignored.
#pragma once

#include <string>
#include <vector>

#include "options/param_words.h"
#include "support/run_end.h"
#include "support/text.h"

// What a parse came to, beyond the settings it filled.
struct ParseResult {
  // Lines of messages written on the screen (a list file not found), for
  // the run's page count.
  int message_lines = 0;
  // Set when the run must end: the syntax screen has been shown (exit code
  // 0), a "/SUB" or copy target path cannot be used (2), or a list file
  // cannot be read (its DOS error code).
  RunEnd end;
};

// Reads the command line and the environment and fills the settings and
// the masks. May write messages and show the syntax screen; ends nothing
// itself.
ParseResult ParseOptions();

// The files of the browser that "/V" opens (the selector list, its index
// and the prompt batch) named in the scratch directory, which must have
// been made (support/scratch_dir.h). A run without "/V" needs none of them,
// and so no scratch directory.
void NameScratchFiles();

// The parts of ParseOptions, each usable on its own.

// Sorts the words into masks (MaskTable, list files read in) and option
// words (returned, at most 50); a message it writes is counted in result.
// Shows the syntax screen when there is no usable first mask; that, or a
// list file that cannot be read, sets result.end and returns no words.
std::vector<ParamWord> SplitWords(const std::vector<ParamWord>& words,
                                  ParseResult& result);

// SplitWords, then every option word applied in order, then the final
// fix-ups: the whole of the parse after the gathering. Where the hits go
// is decided afterwards, once, by the run sequence.
ParseResult ParseOptionWords(const std::vector<ParamWord>& words);
