// The program's title, above every run and at the head of the printed help.
#pragma once

#include "support/text.h"

// The program's version, "2.36".
Str ProgramVersion();

// The title line: 79 characters, name and version, the maker line, the
// years and the author.
Str ProgramTitleLine();

// The title line in white on blue, then in light grey on black a line end
// and two empty lines.
void WriteTitleBlock();
