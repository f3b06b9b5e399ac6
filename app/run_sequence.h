// The run: everything one call of the program does, in its fixed order.
//
// Start-up of every unit, the title block, the early ends (a second copy
// inside the browser's shell, the help, the syntax screen), the options
// and their summary, the output files, the walk over each chosen drive or
// the one start directory, the two summary lines, and the end in the
// directory of a single hit. Every orderly path ends with exit code 0.
#pragma once

#include <cstdint>

#include "help/title_block.h"
#include "support/text.h"

// Starts every unit in order, from the program's arguments.
void StartProgram(int argc, char** argv);

// The run after start-up; never returns.
[[noreturn]] void RunSequence();

// Whether a first word asks for the help: any non-empty part of "?-?/?",
// so "?", "/?", "-?", "/" and "-" do.
bool AsksForHelp(const Str& word);

// Whether word is the one word of the command line: "--help" and
// "--version", the words a Linux user tries first, count only so, and
// "zek --help x" is a search as ever.
bool IsSoleWord(std::string_view word);

// The two result lines, with their colour markup.
Str BuildSummaryLine1(int64_t dirs, int64_t files, int64_t bytes,
                      double seconds);
Str BuildSummaryLine2(int64_t found, int64_t found_bytes);
