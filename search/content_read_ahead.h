// Reading ahead for "/F": worker threads read and scan the files the walk
// will give the content search next, so the main thread mostly finds
// their verdicts waiting.
//
// Nothing the user sees changes. The main thread still takes every
// verdict in the walk's order and makes one key test for every block of
// a file at the point where it would make it reading the file itself, so
// Esc, from a terminal or from standard input, stops at the same file.
// While a verdict is not ready, the search line and its spinner show the
// file, turning as the worker's blocks come in.
//
// The walk offers each directory's listing, in its order and with the
// directory's handle, when it enters the directory; only the entries that
// reach the content test are read ahead, no more than a fixed number at a
// time, those of the directory it is in first, then those of the
// directories it will enter later whose listings the directory read-ahead
// has ready, then those it comes back to after a subdirectory. The files
// are opened through the handle the walk or the directory read-ahead holds
// (a copy of it would cost two more calls on the kernel's descriptor
// table, which every open and close of the workers waits for): whoever
// closes that handle says so first. A file that is one of the program's own
// (its output channels, anything in its scratch directory, standard output
// and error) is left to the main thread, which searches it when it gets
// there, as it grows while the run goes on. A worker that cannot open a
// file for want of descriptors waits and tries again, and in the end
// leaves the file to the main thread: never a wrong verdict.
//
// Runs with a file action do not read ahead: a copy may change a file
// before the walk gets to it.
#pragma once

#include <string_view>

#include "support/dos_dir.h"
#include "support/text.h"

// At the start of a walk whose run may read ahead (more than one thread,
// no file action): with a content search and descriptors enough, makes
// ready to read ahead and returns true. The workers are started by the
// caller, the program's own files noted before.
bool PrepareContentReadAhead();
// At the end of a walk, once the workers are stopped: drops every verdict
// and closes every handle.
void StopContentReadAhead();

// Which offered entries reach the content test (the masks and filters);
// the read-ahead leaves out those the content search never opens.
using ReachesContentTest = bool (*)(const DosEntry& e);

// The listing [first, last) of the directory dir_fd (dev and ino as its
// opener found them), in the order the walk examines it. It stays where it
// is, and dir_fd open, until ForgetEntries(first) or
// EntriesHandleClosing(dir_fd), and the walk examines every entry of a
// listing offered after it before it goes on with this one.
void OfferEntries(int dir_fd, dev_t dev, ino_t ino, const DosEntry* first,
                  const DosEntry* last, ReachesContentTest reaches);
// The listing [first, last) of the directory dir_fd (dev, ino), which the walk
// will enter later, read ahead of it: its entries are read ahead too, after
// those of the directory the walk is in, and the walk goes on with them
// when it offers the same listing on entering the directory. It stays
// where it is, and dir_fd open, until then or until ForgetEntries(first)
// or EntriesHandleClosing(dir_fd). kFull when no more can be held now;
// kTaken when it is held or has nothing to read.
enum class LaterOffer { kTaken, kFull };
LaterOffer OfferLaterEntries(int dir_fd, dev_t dev, ino_t ino,
                             const DosEntry* first, const DosEntry* last,
                             ReachesContentTest reaches);
// The walk is done with the listing that begins at first, or it is
// dropped before the walk got to it.
void ForgetEntries(const DosEntry* first);

// The handle fd is about to be closed: nothing reads through it any more
// when this returns. The listings of directories the walk has not entered
// are dropped; those of the directories it is in wait until the walk
// opens them again (EntriesHandleReopened), and meanwhile the main thread
// searches what was not read.
void EntriesHandleClosing(int fd);
// The directory of the listing that begins at first, whose handle was
// closed, is open again as fd (-1: it is gone).
void EntriesHandleReopened(const DosEntry* first, int fd);

// The content test of entry e in the directory dir_fd (entry_dir its DOS
// path with the final "\"): a worker's verdict when it read the file
// ahead, otherwise SearchContent. As SearchContent, Esc sets
// RunState.Abort and the file then counts as not holding the text.
bool TestContent(std::string_view entry_dir, const DosEntry& e, int dir_fd);
