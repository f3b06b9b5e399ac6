// The text base: random access by line number to a text file far larger
// than memory (the selector list of a search).
//
// BuildIndex scans the text once and writes an index file of line starts;
// afterwards a line costs one read of eight index bytes and at most one
// block read of the text.
//
// Index file: signed 32-bit little-endian records. Record 0 holds 0,
// record j (1 <= j <= LineCount) the offset at which line j starts (line 1
// at 0), record LineCount + 1 the size of the text file. The index carries
// the text file's modification time.
//
// A line ends after the byte that completes a CR/LF pair: once both a CR
// and an LF have been seen since the previous line end, in either order
// and not necessarily next to each other. The text after the last line end
// is the last line, so a file that ends with a line end has an empty last
// line, and an empty file has one empty line.
//
// The two file names are host paths. Every I/O error of the build and of
// reading ends the program with the error's code.
#pragma once

#include <cstdint>
#include <string>

// The size of the line buffer: a line longer than this, line end included,
// is returned cut to it.
inline constexpr int kTextBaseBufferSize = 8196;

// Both names empty, nothing open.
void StartTextBase();

void SetIndexName(const std::string& host_path);
// Ends the program with "Datei : NAME nicht gefunden." when nothing stands
// at the path.
void SetTextName(const std::string& host_path);

// Deletes the index file, scans the text file and writes the index afresh.
// Needs no open text base.
void BuildIndex();
// The number of lines found by the last build.
int32_t LineCount();

// Opens both files for reading and empties the line buffer.
void OpenTextBase();
void CloseTextBase();
bool TextBaseIsOpen();

// Line n with its line end, at most kTextBaseBufferSize bytes; empty for a
// number outside 1 .. LineCount(). Before OpenTextBase the program ends
// with "Use OpenTextBase !".
std::string ReadRawLine(int32_t n);
// ReadRawLine(n) without a trailing CR LF and without any Ctrl-Z (1Ah).
std::string ReadLine(int32_t n);

// How often the line buffer was filled from the text file since
// OpenTextBase (consecutive lines come from one load).
int TextBaseLoads();
