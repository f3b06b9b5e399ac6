/*
 * Carries out DOS file requests on the host. A search splits its pattern into directory and last
 * component, maps the directory to a host path and takes the first fitting entry of its listing;
 * existence checks and volume labels are built on that search. Deletion works on host paths
 * instead and applies the DOS refusals to the lstat data before it unlinks.
 */
#include "support/dos_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "support/cp437.h"
#include "support/dos_names.h"
#include "support/dos_path.h"

// "C:\SUB\*.TXT" splits into "C:\SUB\" and "*.TXT". A path ending in "\" leaves no pattern and
// finds nothing. found is written only on success.
bool DosFindFirst(const Str& dos_pattern, uint8_t attr_set, DosEntry& found) {
  Str dir = DirOfPath(dos_pattern);
  Str pattern = dos_pattern.Sub(dir.size());
  std::string host;
  const Drive* drive = nullptr;
  if (pattern.empty() || !DosToHostPath(dir, host, &drive)) return false;

  // The label belongs to the drive, not to a directory: DOS finds it
  // from any directory of the drive.
  if (attr_set == kAttrLabel) {
    DosEntry label;
    if (!LabelEntry(*drive, -1, label) ||
        !DosNameMatches(pattern.view(), label.name.view()))
      return false;
    found = std::move(label);
    return true;
  }

  int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<DosEntry> list;
  bool listed = ReadDosDir(fd, host == drive->host_dir ? drive : nullptr, list);
  close(fd);
  if (!listed) return false;

  const bool wild = HasWildcards(pattern.view());
  const std::string as_given = Cp437ToUtf8(pattern.view());
  // An entry is skipped when it has one of these bits and attr_set lacks it: a hidden directory,
  // 12h, searched with 10h leaves 02h. Read-only and archive bits don't matter.
  const uint8_t needs_bit = kAttrHidden | kAttrSystem | kAttrDirectory;
  for (DosEntry& e : list) {
    bool wanted = e.attr == kAttrLabel ? (attr_set & kAttrLabel) != 0
                                       : (e.attr & needs_bit & ~attr_set) == 0;
    if (!wanted) continue;
    if (DosNameMatches(pattern.view(), e.name.view()) ||
        (!wild && !e.host_name.empty() && e.host_name == as_given)) {
      found = std::move(e);
      return true;
    }
  }
  return false;
}

bool FileExists(const Str& name) {
  DosEntry e;
  return DosFindFirst(name, 0x3F, e);
}

bool HostFileExists(const std::string& host_path) {
  struct stat st;
  return lstat(host_path.c_str(), &st) == 0;
}

int DeleteFile(const Str& name) {
  std::string host = ResolveUserPath(name);
  if (host.empty()) return kDosPathNotFound;
  return DeleteHostFile(host);
}

int DeleteFileAt(int dir_fd, const std::string& name, dev_t dev, ino_t ino) {
  struct stat st;
  if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return DosErrorFromErrno(errno, kDosAccessDenied);
  // Device and inode together identify the file, so a different one under the same name is
  // refused.
  if (st.st_dev != dev || st.st_ino != ino) return kDosAccessDenied;
  if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
  if (IsReadOnly(st)) return kDosAccessDenied;
  if (unlinkat(dir_fd, name.c_str(), 0) != 0)
    return DosErrorFromErrno(errno, kDosAccessDenied);
  return 0;
}

// The read-only check is needed because unlink goes by the directory's permissions, not the
// file's.
int DeleteHostFile(const std::string& host_path) {
  struct stat st;
  if (lstat(host_path.c_str(), &st) != 0)
    return DosErrorFromErrno(errno, kDosAccessDenied);
  if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
  // A link can always go.
  if (IsReadOnly(st)) return kDosAccessDenied;
  if (unlink(host_path.c_str()) != 0)
    return DosErrorFromErrno(errno, kDosAccessDenied);
  return 0;
}

Text<12> VolumeLabel(const Str& prefix) {
  DosEntry e;
  Text<12> label = Text<12>::Repeat(12, ' ');
  Str pattern = prefix;
  pattern.Append("*.*");
  if (!DosFindFirst(pattern, kAttrLabel, e)) return label;
  Text<12> name = e.name;
  // Takes out the dot LabelEntry put in: "LANGESLA.BEL" becomes "LANGESLABEL", then gets one
  // blank.
  if (name.size() > 8 && name[8] == '.') name.Delete(8, 1);
  label = name;
  while (label.size() < 12) label += ' ';
  return label;
}

Str DirOfPath(const Str& path) {
  for (int i = path.size() - 1; i >= 0; --i)
    if (path[i] == '\\') return path.Sub(0, i + 1);
  int colon = path.Find(':');
  return colon >= 0 ? path.Sub(0, colon + 1) : Str();
}
