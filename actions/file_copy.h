// Copying a found file, and the free space a copy needs.
//
// A copy never costs data. It is written to a temporary file beside the
// target and put in the target's place only once every byte is there, so a
// copy that fails (the source cannot be read, the disk is full, a write
// stores fewer bytes) or is interrupted by a signal leaves the target as it
// was and no half-written file behind. The temporary file has no name
// (O_TMPFILE) where the filesystem allows it, so even a copy killed
// outright leaves nothing; elsewhere it is a hidden name the exit hook
// removes. A copy of a file onto itself (one
// file reached through two names) is refused: creating the target would
// truncate the source.
//
// What DOS kept is kept: the copy holds the source's bytes, gets the
// current date and time and none of the source's attributes (it is never
// read-only); it is as private as the source: the source's permission bits
// with the owner's write bit, masked by the umask; a read-only
// target is not overwritten; only regular files are copied (a link, FIFO,
// socket or device is a system entry).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "support/text.h"

// Copies the host file source to the host file target, replacing a target
// that is there. Returns 0, or the DOS error code with the target
// untouched: kDosFileNotFound (no source), kDosPathNotFound (no target
// directory), kDosAccessDenied (source no regular file or not readable,
// target read-only, a directory or the source itself, target directory not
// writable), kDosReadError, kDosWriteError (disk full among them).
int CopyFile(const std::string& source, const std::string& target);

// A file as the walk saw it; ino 0: any file.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
};

// The same copy by handles: the file src_name of the directory src_dir to
// dst_name in the directory dst_dir, no link followed on either side. When
// expect names a file, the source must still be that file; another one in
// its place is not copied (kDosAccessDenied).
int CopyFileAt(int src_dir, const std::string& src_name, int dst_dir,
               const std::string& dst_name, FileId expect);

// Whether two host paths name the same file (same filesystem and inode,
// links not followed). False when either does not exist.
bool SameHostFile(const std::string& a, const std::string& b);

// Free bytes for an ordinary user on the filesystem that holds the
// directory a user path names (a DOS path or a host path; for a directory
// that does not exist yet, its nearest existing parent). -1 when the path
// begins with a drive letter that names no drive, -2 when the space cannot
// be determined.
int64_t DiskFreeBytes(const Str& path);
// The same for a host path; -2 when it is empty or cannot be measured.
int64_t HostDiskFreeBytes(std::string host);
