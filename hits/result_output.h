// The result line of a hit and the files the hits go to.
//
// Every hit of a normal search becomes a ResultEntry: the path field of 49
// bytes (the path, two blanks, then bytes FAh), the attribute letters, the
// size and the date. It is the line on the screen, the line of the
// selector list that the result browser reads back (the path is the text
// before the first FAh), and, unless another form is asked for, the line
// of the output file. Lines in files end with CR LF and the files carry
// no end-of-file byte.
//
// The output file ("/L") and the file list ("/@") share one channel,
// RunState.OutFile; the selector list ("/V") has its own. A write error on
// either ends the program through the fatal file error reporter.
#pragma once

#include <string>
#include <string_view>

#include "support/dos_dir.h"
#include "support/text.h"

// The filler of the path field.
inline constexpr Text<46> kDotFill = Text<46>::Repeat(46, 0xFA);

// "ASHR" where the archive, system, hidden and read-only bits are set,
// FAh where they are not.
Text<4> AttributeLetters(uint8_t attr);

// The ResultEntry of a hit shown under path: 78 bytes, more only when the
// size needs more than 9 digits.
Str BuildResultEntry(std::string_view path, const DosEntry& e);

// The entry directory for "/X": its final backslash made a blank, so
// "C:\DOS\" gives "C:\DOS " and "C:\" gives "C: ".
LongStr PathOnlyDir(std::string_view entry_dir);

// The batch line of "/MAKBAT": the template with its placeholders
// replaced for the hit name in the entry directory dir (ending in "\"),
// in one pass (a value put in is not expanded again), never cut.
LongStr ExpandBatchLine(std::string_view templ, std::string_view dir,
                        std::string_view name);

// A hit in the entry directory dir, whose host path is host_dir: the
// running count, the selector list line (with the hit's host path, the
// directory's own ending in "/" for a volume label) and the output or list
// file line. Returns the ResultEntry the walk lists on the screen (the
// path-only form with "/X"); nothing happens in tree-size mode.
Str WriteResult(std::string_view dir, const DosEntry& e,
                std::string_view host_dir);

// The channels. The names are as the user typed them (ResolveTypedPath);
// the selector list's is the host path of its scratch file. A file that
// cannot be created ends the program with its error; so does a link in
// the place of a default name (ZEK.OUT, ZEK.LST, MAKBAT.BAT), with the
// access error. Creating the file list while the output file holds the
// channel closes the output file, which stays empty.
void CreateOutFile(std::string_view name);
void CreateSelectorFile(const std::string& host_path);
// line and CR LF, when the channel is open.
void WriteOutFileLine(std::string_view line);
// A selector list line (support/selector_line.h), longer than a short
// text where the host path is long.
void WriteSelectorLine(std::string_view line);
void CloseOutFile();
// Closes the selector list; the run removes it once the browser is done.
void CloseSelectorFile();
