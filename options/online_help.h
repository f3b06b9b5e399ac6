// The online help: shown for a first word such as "?", printed on request.
#pragma once

// Shows the help and ends the program with exit code 0. Where standard
// output is no terminal (a pipe, a file) the help is written there as
// plain text, as every Linux tool writes its help, and no key is waited
// for.
[[noreturn]] void ShowOnlineHelp();

// The help as plain lines on the page: the 61 help lines without their
// highlight markers and trailing blanks, then the closing block.
void WriteHelpAsText();

// Prints the help on LPT1. A printer that cannot be reached ends the
// program with its own exit code, the terminal put back first.
void PrintOnlineHelp();
