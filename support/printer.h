// The first parallel printer, LPT1, as Linux offers one.
//
// ZEK_LPT1 names a file or a printer device (/dev/usb/lp0): the printout
// is appended to it byte for byte, in CP437, as a DOS printer in raw mode
// gets it. Without it the printout goes to the print spooler through lpr,
// found on PATH, converted to UTF-8 (the spooler prints text in the
// locale's encoding). The printer is reached only when something is
// printed: a spooler opened at every start would print empty pages.
//
// Printing never hangs the program: a FIFO nobody reads is "nicht
// erreichbar" at once, and Ctrl-C ends a spooler that ignores it.
#pragma once

#include <string>

#include "support/run_end.h"

// The exit code of a printer that cannot be reached. DOS reports a printer
// that is not ready with a code Linux does not define; this one is the
// program's own and is documented with the others.
inline constexpr int kPrinterNotReady = 160;

// Prints the CP437 bytes. False when the printer could not be reached or
// did not take them all; why then says, in German, what went wrong.
bool PrintOnLpt1(const std::string& cp437, std::string& why);

// "Fehler : Der Drucker ist nicht erreichbar." on a row of its own, then
// why on the rows below, broken at blanks to fit 80 columns; UTF-8, each
// row ended with a line end.
std::string PrinterErrorLines(const std::string& why);
// The end of a run whose printer cannot be reached: kPrinterNotReady, and
// PrinterErrorLines for standard error (the last line end left to the run
// sequence, which writes the line).
RunEnd PrinterErrorEnd(const std::string& why);
