// The online help: shown for a first word such as "?", printed on request.
#pragma once

#include "support/run_end.h"

// Shows the help; the run then ends with exit code 0. On a terminal:
// the help window, then the closing block on the main screen and a wait
// for any key. Where standard output is no terminal (a pipe, a file) the
// help is written there as plain text, as every Linux tool writes its
// help, and no key is waited for.
RunEnd ShowOnlineHelp();

// The help window: the title, the 61 lines in a framed window of the
// selection box (view mode), printed with "D" or "d", left with Esc; the
// page afterwards as it was. A printer that cannot be reached ends the run
// from inside the window.
RunEnd RunHelpWindow();
// The lines written below the closed help window.
void WriteHelpClosingBlock();

// The help as plain lines on the page: the 61 help lines without their
// highlight markers and trailing blanks, then the closing block.
void WriteHelpAsText();

// Prints the help on LPT1. A printer that cannot be reached ends the run
// with its own exit code.
RunEnd PrintOnlineHelp();

// No help window defined yet.
void StartOnlineHelp();
