// The last resort of the library units, and the end for fatal file errors.
//
// A library unit that cannot go on (too many windows, a text base used
// before it was opened) hands its unit number and a short message to
// XError, which shows "ERROR in Unit " with the unit's name and the message
// at the bottom of the screen and ends the program. support/ knows nothing
// of the screen, so the screen writer registers the routine that puts the
// line there; until it has, the line goes to standard error.
//
// Both reporters end through FailProgram: the terminal is put back and the
// scratch files go, but the end directory is not written, and the exit code
// tells the shell that the run failed.
#pragma once

#include <string>
#include <string_view>

#include "support/run_end.h"
#include "support/text.h"

// Unit numbers of the library, as the callers of XError pass them.
inline constexpr int kUnitScr = 7;
inline constexpr int kUnitWin = 9;
inline constexpr int kUnitSBox = 12;
inline constexpr int kUnitText = 16;

// "ERROR in Unit ", the unit's name with " : " after it (nothing for a
// number without a unit of its own), the message; cut as short texts are.
Str UnitErrorLine(int unit, const Str& message);

// Puts the finished error line (CP437) on the screen.
using ErrorLineWriter = void (*)(const Str& line);
// nullptr goes back to standard error.
void SetErrorLineWriter(ErrorLineWriter writer);
ErrorLineWriter CurrentErrorLineWriter();

// Shows UnitErrorLine(unit, message) and ends the program with exit code 1.
[[noreturn]] void XError(int unit, const Str& message);

// DOS error codes of the file services, as the run time reports them and
// as a fatal file error leaves them as the exit code.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosReadError = 100;
inline constexpr int kDosWriteError = 101;

// The DOS code for a failed host call's errno. Errors that DOS has no code
// of its own for become fallback (kDosReadError or kDosWriteError, by what
// the failed call was doing).
int DosErrorFromErrno(int err, int fallback);

// Host bytes as an error line on standard error may show them: every control
// character (00h-1Fh, 7Fh, the C1 characters 80h-9Fh in UTF-8) and every
// byte 80h-9Fh that is no part of a UTF-8 character (9Bh starts an escape
// sequence on some terminals) becomes "?", so no name can send the terminal
// an escape sequence. Other bytes stay as they are.
std::string SafeHostText(std::string_view host);

// "Fehler bei Datei NAME: Schreibfehler (Code 101)": the German line of a
// fatal file error. host_name is the file's name as host bytes, shown
// through SafeHostText.
std::string IoErrorLine(std::string_view host_name, int dos_code);
// Writes IoErrorLine to standard error (after the terminal is put back) and
// ends the program with dos_code as the exit code.
[[noreturn]] void IoError(std::string_view host_name, int dos_code);
// The same end handed back, for a unit that leaves the end to the run
// sequence.
RunEnd IoErrorEnd(std::string_view host_name, int dos_code);

// The same for a directory: "Fehler bei Verzeichnis C:\DOS: zu viele
// offene Dateien (Code 4)"; dir_name is its DOS path in UTF-8.
std::string DirErrorLine(std::string_view dir_name, int dos_code);
[[noreturn]] void DirError(std::string_view dir_name, int dos_code);
