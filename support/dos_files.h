// File services on DOS paths: the find-first search, existence, deletion,
// volume labels and the directory part of a path.
//
// The DOS rules hold where Linux would do otherwise: a read-only file (the
// owner's write bit clear) cannot be deleted, not even by root; a symbolic
// link is removed itself and its target is never touched.
#pragma once

#include <cstdint>
#include <sys/types.h>

#include <string>

#include "support/dos_dir.h"
#include "support/text.h"
#include "support/xerror.h"

// The first entry that a DOS directory search for pattern finds. The last
// component may hold "*" and "?" (see DosNameMatches); without wildcards
// it also finds the entry of that very host name. Entries come in listing
// order: "." and "..", or the volume label in a root, then by DOS name.
// Hidden, system and directory entries need their bit in attr_set; with
// attr_set exactly 08h only the drive's volume label is found, whatever
// directory the pattern names.
bool DosFindFirst(const Str& dos_pattern, uint8_t attr_set, DosEntry& found);

// Whether a search for the name (a DOS path, wildcards allowed) with all
// attributes (3Fh) finds anything: directories and the label count.
bool FileExists(const Str& name);
// Whether anything, a dangling link included, stands at the host path.
bool HostFileExists(const std::string& host_path);

// Deletes the file a DOS path or host path names (see ResolveUserPath).
// Returns 0, or the DOS error code (kDosFileNotFound, kDosPathNotFound,
// kDosAccessDenied) and nothing changes.
int DeleteFile(const Str& name);
// The same for a host path: a directory or a read-only file is refused
// with kDosAccessDenied.
int DeleteHostFile(const std::string& host_path);
// The same for the entry name of the directory dir_fd, and only when the
// name still leads to the file (dev, ino) that was seen there: another
// file put in its place is refused with kDosAccessDenied.
int DeleteFileAt(int dir_fd, const std::string& name, dev_t dev, ino_t ino);

// The volume label of the drive the prefix names ("C:"; none for the
// current drive) as typed, padded with blanks to 12; 12 blanks when the
// drive has no label or does not exist.
Text<12> VolumeLabel(const Str& prefix);

// Everything up to and including the last "\"; without one, up to and
// including the first ":"; else empty.
Str DirOfPath(const Str& path);
