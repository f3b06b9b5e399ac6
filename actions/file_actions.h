// Copy, move and delete of found files, while the walk goes on.
//
// Each action asks where it must (an existing target, every deletion),
// waits for J or N with the stopwatch paused, and reports its outcome in
// one line on the row of the progress line. Esc at a prompt answers "no";
// the caller ends the run after the current hit.
//
// The actions work on the host file the walk found, never looking its DOS
// name up again, and the copy's target keeps the source's host name in the
// target directory: "my holiday notes.final.txt" stays as it was named
// although the lines show its DOS name.
//
// They act on the entry the walk saw and nowhere else: every file is
// reached by its name relative to the handle of the directory the walk
// opened, the target directory through one handle opened once, no link
// followed; and a file is deleted (or copied) only while its name still
// leads to the device and inode the walk read. A directory of the path
// swapped for a link, or the file replaced, while a prompt waits leads
// nowhere: the action fails with its failure line.
#pragma once

#include <string>
#include <string_view>

#include "support/dos_dir.h"
#include "support/text.h"

// A hit, as the actions see it.
struct FoundFile {
  LongStr name;       // its full DOS name, as the lines show it
  std::string host;   // the host path, for the lines (may pass PATH_MAX)
  DosEntry entry;     // attribute, size, DOS and host name, device, inode
  int dir_fd = -1;    // the walk's handle of its directory (the walk's
                      // own; -1: the directory of host is opened)
};

// The hit entry in the directory entry_dir ("C:\DOS\"), whose host
// directory is host_dir.
FoundFile MakeFoundFile(std::string_view entry_dir,
                        const std::string& host_dir, const DosEntry& entry,
                        int dir_fd = -1);

// Where a hit is copied to.
struct CopyTarget {
  LongStr name;      // TargetPath and the DOS name, as the lines show it
  std::string host;  // the host file it stands for (empty: none)
  std::string dir_host;   // the target directory
  std::string host_name;  // the name in it
};

// TargetPath and the hit's name. TargetPath normally ends in a separator;
// one that names an existing directory without it gets one, any other is
// put in front of the name unchanged.
CopyTarget TargetOf(const FoundFile& file);

// What a copy came to. A move offers the deletion only where a copy of the
// file is in the target: after the copy, or after the user kept the file of
// that name the target holds. After any other outcome the source may be the
// only copy there is.
enum class CopyOutcome {
  kCopied,
  kRefused,     // a system file, or too little free space
  kDeclined,    // the existing target was kept
  kOntoItself,  // source and target are one file
  kFailed,      // the copy could not be completed; nothing was written
  kNoSource,    // neither source nor target exists
};

// Copies the hit after the checks, asking before it overwrites; esc is set
// when the prompt was answered with Esc.
CopyOutcome CopyFoundFile(const FoundFile& source, const CopyTarget& target,
                          bool& esc);
// Deletes the hit when the user answers J; true when the answer was Esc.
bool DeleteFoundFile(const FoundFile& file);

// The action FileAction asks for (copy, move: copy then delete, delete) on
// one hit that is neither a directory nor the volume label. True when a
// prompt was answered with Esc.
bool ActOnFoundFile(const FoundFile& file);
