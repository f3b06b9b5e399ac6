// Scratch files: the selector list (VIEW.MMO), the line index (ZEK.NDX)
// and the prompt batch (ZEK$PRMT.BAT).
//
// They keep their DOS names but live in a private directory of the run,
// made with mkdtemp under $TMPDIR (default /tmp): the root of the program's
// drive is not writable for ordinary users, and fixed names in a shared
// directory could be raced by another user. The run sequence makes the
// directory once, for a run that needs it (most runs need none), and it is
// removed, with everything in it, on every end of the program, signals
// included.
//
// A run killed outright (SIGKILL, a crash) cannot remove its directory, so
// the next start does: the first file of every directory is a record the
// run holds an exclusive lock on while it lives, and a directory whose
// record can be locked belongs to no live run.
#pragma once

#include <string>
#include <string_view>

#include "support/run_end.h"

// Forgets the directory of an earlier start, removing it first, and clears
// those of dead runs.
void StartScratchDir();

// Removes the user's own scratch directories under $TMPDIR (named as the
// program names them, mode 0700) whose run has died: the record can be
// locked without waiting. Only the names the program gives its files are
// removed; a directory holding anything else is kept, as is one without a
// record.
void ClearDeadScratchDirs();

// Makes the directory when there is none yet. One that cannot be made ends
// the run as a fatal file error about the directory's template.
RunEnd MakeScratchDir();

// The host path of the scratch file name (a plain file name) in the
// directory MakeScratchDir made; empty while there is none.
std::string ScratchPath(std::string_view name);

// The directory's host path; empty while it has not been made.
std::string ScratchDirPath();

// Removes the files in the directory and the directory itself. Safe in a
// signal handler; does nothing in a forked child, whose parent still needs
// the files. This is the exit hook.
void RemoveScratchDir();
