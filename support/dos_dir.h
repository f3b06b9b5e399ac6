// The directory search: a host directory read as DOS lists it.
//
// A listing holds "." and ".." (except in a drive's root), the volume
// label (in the root of a drive that has one), then every entry in byte
// order of its DOS name. Each entry keeps its host name, so whoever acts on
// it later (examination, content search, file actions) reaches the same
// host file even when the directory changes meanwhile and the aliases move.
//
// Directories are read through open handles: a walk opens each child
// relative to its parent and never rebuilds a path from the root.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/drives.h"
#include "support/host_name.h"
#include "support/dir_names.h"
#include "support/text.h"

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrLabel = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// The DOS read-only rule for a host entry (lstat data): read-only when its
// owner may not write it, whoever asks (for root everything would be
// writable), and never a link, whose own permission bits mean nothing. DOS
// refuses to delete or overwrite a read-only file.
bool IsReadOnly(const struct stat& st);

// One entry as a listing holds it. A directory of 400,000 files holds
// 400,000 of these at once, so the fields are laid out without gaps.
struct DosEntry {
  Text<12> name;       // DOS name, upper case, CP437
  uint8_t attr = 0;
  uint32_t time = 0;   // packed DOS date and time of the modification
  // The host file as read (lstat): an action checks that the name still
  // leads to it. Linux's device numbers have 32 bits (12 for the major
  // number, 20 for the minor).
  uint32_t dev = 0;
  HostName host_name;  // empty for ".", ".." and the volume label
  int64_t size = 0;    // 0 for directories, "." and ".." and the label
  ino_t ino = 0;
};
static_assert(sizeof(DosEntry) <= 56);


// One block for the long host names of a listing, which its entries
// borrow (HostName::Borrow): it must outlive them.
using LongNameBlock = std::unique_ptr<char[]>;

// The whole listing of the directory dir_fd (read from its start; the
// handle stays the caller's). root_of is the drive when the directory is
// that drive's root, otherwise nullptr. False, with an empty listing, when
// the directory cannot be read. Entries that vanish while the directory is
// read are left out. Symbolic links are never followed: a link is a
// system entry with the link's own size and time. With long_names the
// entries of a directory of up to a few thousand entries borrow their
// long host names from the block made there; otherwise each owns its
// name.
bool ReadDosDir(int dir_fd, const Drive* root_of, std::vector<DosEntry>& out,
                LongNameBlock* long_names = nullptr);
// The same from a handle nothing was read through yet, whose status dir_st
// its opener took (the check that it is the directory meant): a walk asks
// neither for the status nor for the start again.
bool ReadNewDosDir(int dir_fd, const struct stat& dir_st, const Drive* root_of,
                   std::vector<DosEntry>& out,
                   LongNameBlock* long_names = nullptr);

// The volume label entry of a drive, as the root's listing shows it: the
// label with a dot after its eighth character when it is longer, the date
// of the root directory (root_fd, or the drive's host directory when
// root_fd is -1). False when the drive has no label.
bool LabelEntry(const Drive& drive, int root_fd, DosEntry& entry);

// Opens the subdirectory e of the directory parent_fd; -1 (errno saying
// why) when that fails, when e is no longer a directory (a link put in
// its place leads nowhere) or when it lies on another filesystem than dev
// (a walk stays on the filesystem it started on). The caller closes the
// handle.
int OpenDosSubdir(int parent_fd, const DosEntry& e, dev_t dev);
// The same by the entry's host name; st_out, when given, receives the
// status of the directory opened.
int OpenDosSubdir(int parent_fd, const char* host_name, dev_t dev,
                  struct stat* st_out);
