// The words the option parser works through: the command-line words and
// the value of ZEK gathered into one list, and a text split into words at
// its blanks, each word in its CP437, UTF-8 and typed forms.
#pragma once

#include <string>
#include <vector>

#include "support/text.h"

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

// TrimLeft on all three forms of a word alike.
ParamWord TrimLeftWord(const ParamWord& word);
