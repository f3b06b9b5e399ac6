// DOS paths and the current drive and directory.
//
// A DOS path ("C:\FOO\MYHOLI~1.TXT", "C:FOO", "FOO\BAR") names a host path:
// the drive's host directory, then each component looked up through the
// DOS names of its parent directory, case-insensitively, so aliases lead
// back to their long host names. A component that names nothing (a file
// about to be created) stands for itself: its host name is the component
// as given, converted to UTF-8, so "C:\Ergebnis.txt" creates Ergebnis.txt.
// "." and ".." work as in DOS; ".." above the root fails.
//
// DOS keeps a current directory for every drive and one current drive.
// The process's working directory always follows the current directory
// of the current drive, so relative host paths and DOS paths agree.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "support/drives.h"
#include "support/text.h"

// Whether a name given by the user is a DOS path: it has a drive letter
// and colon, or a "\".
bool IsDosPath(std::string_view name);

// The host path of a DOS path (CP437). False when the drive does not
// exist or ".." leaves the root; drive receives the path's drive.
bool DosToHostPath(std::string_view dos_path, std::string& host,
                   const Drive** drive = nullptr);

// The host path of a name given by the user: a DOS path as above, any
// other name a host path (converted to UTF-8) relative to the working
// directory. Empty when a DOS path cannot be resolved.
std::string ResolveUserPath(std::string_view name);
// The host path of a path word as the user typed it (UTF-8): a DOS path is
// resolved as above; any other word is a host path in the bytes typed, so
// a name CP437 cannot hold ("日.txt") is never turned into another one.
// Empty when a DOS path cannot be resolved or holds a character CP437
// cannot hold (it would name another file).
std::string ResolveTypedPath(std::string_view utf8);

// The DOS path of an existing host path ("C:\" for a drive's root, no
// trailing "\" otherwise). Relative paths count from the working
// directory; links are resolved first. False when it lies on no drive.
bool HostToDosPath(const std::string& host_path, LongStr& dos_path);

// Opens the directory of a DOS path for a walk: fd of the directory, dev
// its filesystem, root_of the drive when it is that drive's root (else
// nullptr), st_out (when given) its status. -1 when it cannot be opened or
// is no directory, errno saying why.
int OpenDosDir(std::string_view dos_path, dev_t& dev, const Drive*& root_of,
               struct stat* st_out = nullptr);

// After StartDrives: the current drive is the one holding the working
// directory, which becomes its current directory; every other drive is at
// its root. When no drive holds the working directory, the lowest drive
// letter is current, at its root, and the process stays where it is.
void StartDosPaths();

char CurrentDrive();
// "C:\" or "C:\FOO\BAR", as DOS gives it with the drive in front.
LongStr CurrentDir();
// The same for any drive; empty for a letter that names no drive.
LongStr CurrentDirOf(char drive);
// The host directory of CurrentDir().
std::string CurrentHostDir();

// Makes a drive current and moves the process into its current
// directory. False, with nothing changed, when the drive does not exist
// or its directory cannot be entered.
bool ChangeDrive(char drive);
// Sets the current directory of the path's drive (the current drive
// without a letter), relative paths counted from it; the process moves
// there when that drive is current. False, with nothing changed, when the
// path names no directory.
bool ChangeDir(std::string_view dos_path);
// Back to the drive and directories of the start, and the process back
// into the directory it started in (also when that lies on no drive).
// False when that directory cannot be entered any more.
bool RestoreStartDir();
