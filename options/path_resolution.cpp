#include "options/path_resolution.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "options/settings.h"
#include "support/convert.h"
#include "support/dos_files.h"
#include "support/dos_path.h"

// Whether the working directory has been removed (or cannot be found for
// another reason). The current drive and directory were then taken as the
// root of the lowest drive: a name that counts from the working directory
// would lead there instead, and "/SUB" and "/DEL" with it would walk and
// offer the whole drive.
bool WorkingDirGone() {
  char* cwd = getcwd(nullptr, 0);
  std::free(cwd);
  return cwd == nullptr;
}

// Whether a name counts from the working directory: a host path not
// beginning with "/", or a DOS path not beginning with a drive, a colon
// and "" (without a drive it lies on the current drive, which the
// working directory decides).
bool CountsFromWorkingDir(std::string_view name) {
  if (!IsDosPath(name)) return !name.starts_with('/');
  return !(name.size() >= 3 && name[1] == ':' && name[2] == '\\');
}

RunEnd RefuseGoneWorkingDir() {
  return {.due = true,
          .exit_code = 2,
          .message = "Fehler: Das aktuelle Verzeichnis existiert nicht mehr."};
}

namespace {

RunEnd RefuseTyped(std::string_view before, const std::string& typed,
                   std::string_view after) {
  return {.due = true,
          .exit_code = 2,
          .message = std::string(before) + typed + std::string(after)};
}

// The walk, its hits and the summary show DOS paths, so "/SUB" becomes
// the DOS path of the directory it names, whether given as a host path or
// as a DOS path. A DOS path that names nothing stays as typed and the walk
// finds nothing there, as on DOS; a host path that names nothing has no
// DOS path to show.
RunEnd SubtreeDosPath(const std::string& typed, LongStr& dos_path) {
  std::string host = ResolveTypedPath(typed);
  if (host.empty())
    return RefuseTyped("Fehler: Der Suchpfad ", typed,
                       " liegt auf keinem Laufwerk.");
  LongStr dos = Utf8ToCp437(typed, Utf8Input::Word);
  if (HostFileExists(host)) {
    if (!HostToDosPath(host, dos))
      return RefuseTyped("Fehler: Der Suchpfad ", typed,
                         " liegt auf keinem Laufwerk.");
  } else if (!IsDosPath(typed)) {
    return RefuseTyped("Fehler: Der Suchpfad ", typed,
                       " wurde nicht gefunden.");
  }
  // The root of a drive is written without its backslash: C:
  if (!dos.empty() && dos.back() == '\\') dos.pop_back();
  dos_path = dos;
  return {};
}

// Whether the run needs the working directory: "/SUB" without a path, a
// copy or move without a target, or a path that counts from it.
bool NeedsWorkingDir(const PendingPaths& paths) {
  const SearchSettingsRecord& s = SearchSettings;
  auto counts = [](const std::string& path) {
    return path.empty() || CountsFromWorkingDir(path);
  };
  return (paths.subtree_given && counts(paths.subtree)) ||
         ((s.FileAction == kCopy || s.FileAction == kMove) &&
          counts(paths.target)) ||
         (s.WriteOutputFile && CountsFromWorkingDir(s.OutputFileTyped)) ||
         (s.WriteListFile && CountsFromWorkingDir(s.ListFileTyped));
}

bool IsHostDirectory(const std::string& host) {
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The target of "/COPY" and "/MOVE" is an existing directory, taken with
// or without its final separator; a drive alone is that drive's current
// directory. Anything else would scatter the copies under names made of
// the target and the file names, or fail every one of them.
RunEnd CopyTargetPath(const std::string& typed) {
  SearchSettingsRecord& s = SearchSettings;
  LongStr target = Utf8ToCp437(typed, Utf8Input::Word);
  std::string host;
  if (typed.empty()) {
    target = CurrentDir();
    if (target.back() != '\\') target += '\\';
    host = CurrentHostDir();
  } else {
    host = ResolveTypedPath(typed);
  }
  if (!IsHostDirectory(host))
    return RefuseTyped("Fehler: Das Zielverzeichnis ", typed,
                       " existiert nicht.");
  s.TargetPath = target;
  s.TargetHostDir = host;
  return {};
}

}  // namespace

RunEnd ResolvePaths(const PendingPaths& paths) {
  SearchSettingsRecord& s = SearchSettings;
  if (NeedsWorkingDir(paths) && WorkingDirGone()) return RefuseGoneWorkingDir();
  if (paths.subtree_given) {
    s.IncludeDrives.Clear();
    s.ExcludeDrives.Clear();
    std::string subtree = paths.subtree;
    if (subtree.empty()) subtree = Cp437ToUtf8(CurrentDir());
    RunEnd end = SubtreeDosPath(subtree, s.SubtreeRoot);
    if (end.due) return end;
  }
  if (s.FileAction == kCopy || s.FileAction == kMove) {
    RunEnd end = CopyTargetPath(paths.target);
    if (end.due) return end;
  } else {
    s.TargetPath = CurrentDir();
    if (s.TargetPath.back() != '\\') s.TargetPath += '\\';
  }
  // A file name that names no file as typed (a DOS path with a character
  // CP437 cannot hold, a drive that does not exist) ends the run before
  // anything is written: converted, it would name another file.
  if (s.WriteOutputFile && ResolveTypedPath(s.OutputFileTyped).empty())
    return RefuseTyped("Fehler: Die Ausgabedatei ", s.OutputFileTyped,
                       " ist kein gültiger Pfad.");
  if (s.WriteListFile && ResolveTypedPath(s.ListFileTyped).empty())
    return RefuseTyped("Fehler: Die Ausgabeliste ", s.ListFileTyped,
                       " ist kein gültiger Pfad.");
  return {};
}
