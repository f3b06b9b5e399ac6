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

// One word as the parser reads it: in CP437, and in UTF-8 as it was typed
// (support/program_args.h), which is what "/F" also seeks. The first
// text.size() characters of utf8 are those of text, one for one; utf8 runs
// on where text was cut to its 255 bytes.
//
// raw holds the word's bytes as the program was given them, character for
// character with utf8 (a byte that is no UTF-8 is one character in both):
// a path is taken from these, so a name in another encoding still names
// its own file. Empty where the word has no other form than utf8.
struct ParamWord {
  Str text;
  std::string utf8;
  std::string raw;
};

struct GatheredParams {
  Str text;                      // what the option summary shows
  std::vector<ParamWord> words;  // what the parser works through, in order
  bool ask = false;              // "/ASK" was given: the user edits text
};

// The command-line words and the value of ZEK gathered into one text and
// one word list; "/ASK" words are dropped from both and set ask.
GatheredParams GatherParams(const std::vector<ParamWord>& args,
                            const ParamWord& zek);

// The words of a text split at blanks. Two blanks in a row give an empty
// word between them (it matters inside a quoted "/F" text); trailing
// blanks give none.
std::vector<ParamWord> SplitAtBlanks(const ParamWord& text);

// Sorts the words into masks (MaskTable, list files read in) and option
// words (returned, at most 50); a message it writes is counted in result.
// Shows the syntax screen when there is no usable first mask; that, or a
// list file that cannot be read, sets result.end and returns no words.
std::vector<ParamWord> SplitWords(const std::vector<ParamWord>& words,
                                  ParseResult& result);

// SplitWords, then every option word applied in order, then the final
// fix-ups and the routes of the hits (options/hit_routes.h): the whole of
// the parse after the gathering.
ParseResult ParseOptionWords(const std::vector<ParamWord>& words);
