// The content search of "/F": whether a file holds the search text.
//
// A file is read in blocks of kReadSize bytes; each block after the first
// begins with the last kBlockOverlap bytes of the one before, so a text of
// up to 64 bytes that crosses a block boundary lies wholly inside the next
// block. A match must lie inside one block: a longer text that crosses a
// boundary is not found.
//
// The text is compared exactly ("/F+") or with the program's upper-case
// map (UpperCaseTable: a..z and the eight accented pairs; every other
// letter, ß among them, matches only itself). A text with characters
// outside ASCII is also sought in the UTF-8 form it was typed in, folded
// the same way, so files written in UTF-8 are found as well as files in
// CP437. When a character of the text has no CP437 code, only the UTF-8
// form is sought: the CP437 form holds "_" in its place and would match
// the wrong files.
//
// An empty search text is found in every file that can be read, the empty
// file included.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/dos_dir.h"
#include "support/text.h"

inline constexpr int kReadSize = 60064;
inline constexpr int kBlockOverlap = 64;

// Forgets the prepared search text and releases the read buffer. The
// search text is taken from SearchSettings at the first search after this.
void StartContentSearch();

// Whether the file of entry e in the directory dir_fd (entry_dir is that
// directory's DOS path with its final "\") holds the search text. Shows
// the search line with a spinner while the file is read, and erases it
// afterwards. Directories, the volume label, system entries (what the host
// has that is not a regular file) and the Windows swap and page files are
// never opened; neither is anything that is no longer a regular file. A file
// that cannot be opened or read does not hold the text. Esc sets
// RunState.Abort, and the file then counts as not holding the text.
bool SearchContent(std::string_view entry_dir, const DosEntry& e,
                   int dir_fd);

// Whether the n bytes at data hold the search text.
bool SearchBuffer(const uint8_t* data, int n);

