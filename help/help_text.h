// The online help's text: 61 lines, the closing block, and the printout.
//
// A "~" in a help line switches the highlight when the line is shown in
// the selection box; "$" and "%" are text there and stand as they are.
#pragma once

#include <string>

#include "support/text.h"

inline constexpr int kHelpLineCount = 61;
// Every help line as the box shows it and the printer prints it.
inline constexpr int kHelpLineWidth = 90;

// The help line function: help line i (1..61) followed by blanks, exactly
// 90 characters, markers included. Outside 1..61: 90 blanks.
Str HelpLine(int i);

// The text without its highlight markers.
Str WithoutHighlight(const Str& line);

// The lines written below the closed help, with the screen writer's
// markup; kHelpClosingLines of them.
inline constexpr int kHelpClosingLines = 2;
Str HelpClosingLine(int i);  // 1..kHelpClosingLines

// What goes to the printer, each line ended with CR LF: the title line, an
// empty line, the 61 help lines of 90 characters with every "~" then
// removed, a form feed. CP437.
std::string BuildHelpPrintout();
