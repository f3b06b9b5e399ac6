// The content search of "/F": whether a file holds the search text.
//
// A file is read in blocks of kReadSize bytes; each block after the first
// begins with the last kBlockOverlap bytes of the one before. A longer
// text, or a UTF-8 form longer than the typed text, may still cross the
// seam between two blocks: the bytes on both sides of it, as many as the
// longest form needs, are searched as well, so a text is found wherever it
// lies.
//
// The text is compared exactly ("/F+") or with the program's upper-case
// map (UpperCaseTable: a..z and the eight accented pairs; every other
// letter, ß among them, matches only itself). A text with characters
// outside ASCII is also sought in the UTF-8 form it was typed in, folded
// the same way, so files written in UTF-8 are found as well as files in
// CP437; so is a text whose CP437 bytes are other than its UTF-8 ones
// ("§" is 15h in CP437). When a character of the text has no CP437 code,
// only the UTF-8 form is sought: the CP437 form holds "_" in its place and
// would match the wrong files. A match of the CP437 form that begins or
// ends inside a well-formed UTF-8 character ("ü", 81h, in the UTF-8 "Á",
// C3h 81h) is no match: such bytes are a UTF-8 text, not CP437.
//
// An empty search text is found in every file that can be read, the empty
// file included.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/dos_dir.h"
#include "support/text.h"

inline constexpr int kReadSize = 60064;
inline constexpr int kBlockOverlap = 64;

// Forgets the prepared search text and releases the read buffer. The
// search text is taken from SearchSettings at the first search after this.
void StartContentSearch();

// Whether the content search passes the entry by without opening it:
// directories, the volume label, the Windows swap and page files.
bool SkipsContent(const DosEntry& e);

// Takes the search text from SearchSettings, if that has not been done
// since StartContentSearch. Scans on worker threads need it done first.
void PrepareContentSearch();

// Opens the file host_name in the directory dir_fd as the content search
// reads it: without following a link, without blocking, and only when it
// is a regular file, whose status st receives. -1 otherwise, with errno
// set (EINVAL for anything but a regular file).
int OpenContentFile(int dir_fd, const char* host_name,
                    struct stat& st);
// OpenContentFile's two steps, for a caller that keeps the open apart
// from the status call: the open alone (its descriptor not yet to be
// read), and whether the file it opened is a regular file, whose status
// st receives.
int OpenContentFileUnchecked(int dir_fd, const char* host_name);
bool IsRegularContentFile(int fd, struct stat& st);

// What a scan of one file calls around its blocks: read once a block has
// been read (count blocks so far), before it is searched; missed after a
// block without the text, false to stop the scan there.
struct BlockHooks {
  void (*read)(void* ctx, int count) = nullptr;
  bool (*missed)(void* ctx, int count) = nullptr;
  void* ctx = nullptr;
};

// How a scan ended: the text found, the file read to its end (or a read
// error) without it, or stopped by the missed hook.
enum class ScanEnd : uint8_t { kFound, kNotFound, kStopped };

// Scans the open file fd block by block in block (kReadSize bytes).
// file_size, the size its status gave when it was opened (0 or less when
// not known), spares the read that would only find the end: no more
// bytes than that are read, so those the file gained since are not.
// Safe on any thread once the search text is prepared.
ScanEnd ScanFileBlocks(int fd, uint8_t* block, const BlockHooks& hooks,
                       int64_t file_size = 0);

// The search line: "Durchsuche: " with the path highlighted in place of
// the progress line, the spinner between its brackets turned for block
// count, and the line erased again.
void ShowSearchLine(std::string_view entry_dir, const DosEntry& e);
void TurnSpinner(int count);
void EraseSearchLine();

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

