#include "support/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "support/convert.h"
#include "support/cp437.h"
#include "support/dos_dir.h"
#include "support/dos_names.h"
#include "support/host_path.h"

namespace {

// A directory below a drive's root, as its components: host names and the
// DOS names they are seen under.
struct DirPath {
  std::vector<std::string> host;
  std::vector<Text<12>> dos;
};

struct PathState {
  char current = 0;
  std::array<DirPath, 26> dirs;  // per drive letter, A: first
  std::string start_cwd;
};

// The current drive and directories, and the same as they were at the start.
PathState current_paths, start_paths;
bool left_start_dir = false;  // the process left its start directory

DirPath& DirOf(char letter) { return current_paths.dirs[letter - 'A']; }

std::string HostOf(const Drive& drive, const DirPath& dir) {
  std::string path = drive.host_dir;
  for (const std::string& c : dir.host) path = JoinHost(path, c);
  return path;
}

LongStr DosOf(char letter, const DirPath& dir) {
  LongStr s;
  s += letter;
  s += ':';
  if (dir.dos.empty()) s += '\\';
  for (const Text<12>& c : dir.dos) {
    s += '\\';
    s += c.view();
  }
  return s;
}

// The DOS names of the directory at host_dir, beside its host names.
bool NamesIn(const std::string& host_dir, std::vector<std::string>& hosts,
             std::vector<Text<12>>& names) {
  int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ReadNewHostNames(fd, hosts);
  close(fd);
  if (!ok) return false;
  std::vector<std::string_view> views(hosts.begin(), hosts.end());
  names = MapDosNames(views);
  return true;
}

// Adds the DOS component typed as comp to dir, whose host directory is
// parent: the entry whose DOS name it is, else the entry of that very host
// name, else a name that does not exist yet, taken as given.
void AddDosComponent(const std::string& parent, const Str& comp,
                     DirPath& dir) {
  std::string given = Cp437ToUtf8(comp.view());
  Str upper = UpperCase(comp);
  std::vector<std::string> hosts;
  std::vector<Text<12>> names;
  if (NamesIn(parent, hosts, names)) {
    std::size_t by_host = hosts.size();
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      if (names[i].view() == upper.view()) {
        dir.host.push_back(std::move(hosts[i]));
        dir.dos.push_back(names[i]);
        return;
      }
      if (hosts[i] == given) by_host = i;
    }
    if (by_host < hosts.size()) {
      dir.host.push_back(given);
      dir.dos.push_back(names[by_host]);
      return;
    }
  }
  dir.host.push_back(given);
  dir.dos.push_back(Text<12>(upper));
}

// Adds the host component name to dir, whose host directory is parent,
// with the DOS name it has there.
void AddHostComponent(const std::string& parent, const std::string& name,
                      DirPath& dir) {
  std::vector<std::string> hosts;
  std::vector<Text<12>> names;
  Text<12> dos = Text<12>::FromBytes(
      UpperCase(Str::FromBytes(Utf8ToCp437(name, Utf8Input::Name))).view());
  if (NamesIn(parent, hosts, names)) {
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      if (hosts[i] == name) {
        dos = names[i];
        break;
      }
    }
  }
  dir.host.push_back(name);
  dir.dos.push_back(dos);
}

// Splits a DOS path into its drive and the directory it names.
bool ParseDosPath(std::string_view path, const Drive*& drive, DirPath& dir) {
  std::string_view rest = path;
  char letter = current_paths.current;
  if (path.size() >= 2 && path[1] == ':') {
    letter = static_cast<char>(UpperChar(static_cast<uint8_t>(path[0])));
    rest = path.substr(2);
  }
  drive = letter ? FindDrive(letter) : nullptr;
  if (!drive) return false;
  letter = drive->letter;
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))
    dir = DirOf(letter);
  else
    dir = DirPath();
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t end = pos;
    while (end < rest.size() && rest[end] != '\\' && rest[end] != '/') ++end;
    // A component is a DOS name: 8.3 at most, so a short text holds it
    // (a longer one names nothing and stands for itself, cut as typed).
    Str comp = Str::FromBytes(rest.substr(pos, end - pos));
    pos = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (dir.host.empty()) return false;
      dir.host.pop_back();
      dir.dos.pop_back();
      continue;
    }
    AddDosComponent(HostOf(*drive, dir), comp, dir);
  }
  return true;
}

// The drive and directory of an existing host path.
bool ParseHostPath(const std::string& host_path, const Drive*& drive,
                   DirPath& dir) {
  char* real = realpath(host_path.c_str(), nullptr);
  if (!real) return false;
  std::string abs = real;
  free(real);
  std::string rest;
  drive = DriveOfHostPath(abs, &rest);
  if (!drive) return false;
  dir = DirPath();
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t end = rest.find('/', pos);
    if (end == std::string::npos) end = rest.size();
    AddHostComponent(HostOf(*drive, dir), rest.substr(pos, end - pos), dir);
    pos = end + 1;
  }
  return true;
}

bool IsDirectory(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool IsDosPath(std::string_view name) {
  if (name.find('\\') != std::string_view::npos) return true;
  if (name.size() < 2 || name[1] != ':') return false;
  uint8_t c = UpperChar(static_cast<uint8_t>(name[0]));
  return c >= 'A' && c <= 'Z';
}

bool DosToHostPath(std::string_view dos_path, std::string& host,
                   const Drive** drive_out) {
  const Drive* drive = nullptr;
  DirPath dir;
  if (!ParseDosPath(dos_path, drive, dir)) return false;
  host = HostOf(*drive, dir);
  if (drive_out) *drive_out = drive;
  return true;
}

std::string ResolveUserPath(std::string_view name) {
  std::string host;
  if (IsDosPath(name)) {
    if (!DosToHostPath(name, host)) host.clear();
    return host;
  }
  host = Cp437ToUtf8(name);
  if (host.starts_with('/')) return host;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return host;
  return JoinHost(cwd, host);
}

std::string ResolveTypedPath(std::string_view utf8) {
  if (IsDosPath(utf8)) {
    bool substituted = false;
    std::string dos = Utf8ToCp437(utf8, Utf8Input::Word, &substituted);
    if (substituted) return std::string();
    return ResolveUserPath(dos);
  }
  std::string host(utf8);
  if (host.empty() || host.starts_with('/')) return host;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return host;
  return JoinHost(cwd, host);
}

bool HostToDosPath(const std::string& host_path, LongStr& dos_path) {
  const Drive* drive = nullptr;
  DirPath dir;
  if (!ParseHostPath(host_path, drive, dir)) return false;
  dos_path = DosOf(drive->letter, dir);
  return true;
}

int OpenDosDir(std::string_view dos_path, dev_t& dev, const Drive*& root_of,
               struct stat* st_out) {
  const Drive* drive = nullptr;
  DirPath dir;
  if (!ParseDosPath(dos_path, drive, dir)) {
    errno = ENOENT;  // not a want of descriptors
    return -1;
  }
  int fd = open(HostOf(*drive, dir).c_str(),
                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return -1;
  }
  dev = st.st_dev;
  root_of = dir.host.empty() ? drive : nullptr;
  if (st_out) *st_out = st;
  return fd;
}

void StartDosPaths() {
  current_paths = PathState();
  left_start_dir = false;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) current_paths.start_cwd = cwd;
  for (const Drive& d : AllDrives())
    if (!current_paths.current || d.letter < current_paths.current)
      current_paths.current = d.letter;
  const Drive* drive = nullptr;
  DirPath dir;
  if (ParseHostPath(current_paths.start_cwd, drive, dir)) {
    current_paths.current = drive->letter;
    DirOf(drive->letter) = std::move(dir);
  }
  start_paths = current_paths;
}

char CurrentDrive() { return current_paths.current; }

LongStr CurrentDirOf(char drive) {
  const Drive* d = FindDrive(drive);
  if (!d) return LongStr();
  return DosOf(d->letter, DirOf(d->letter));
}

LongStr CurrentDir() { return CurrentDirOf(current_paths.current); }

std::string CurrentHostDir() {
  const Drive* d =
      current_paths.current ? FindDrive(current_paths.current) : nullptr;
  if (!d) return current_paths.start_cwd;
  return HostOf(*d, DirOf(d->letter));
}

bool ChangeDrive(char letter) {
  const Drive* d = FindDrive(letter);
  if (!d || chdir(HostOf(*d, DirOf(d->letter)).c_str()) != 0) return false;
  left_start_dir = true;
  current_paths.current = d->letter;
  return true;
}

bool ChangeDir(std::string_view dos_path) {
  const Drive* drive = nullptr;
  DirPath dir;
  if (!ParseDosPath(dos_path, drive, dir)) return false;
  std::string host = HostOf(*drive, dir);
  if (!IsDirectory(host)) return false;
  if (drive->letter == current_paths.current) {
    if (chdir(host.c_str()) != 0) return false;
    left_start_dir = true;
  }
  DirOf(drive->letter) = std::move(dir);
  return true;
}

bool RestoreStartDir() {
  current_paths = start_paths;
  // A working directory removed before the start has no path to go back
  // to; the process is still in it unless it has moved since.
  if (current_paths.start_cwd.empty()) return !left_start_dir;
  if (chdir(current_paths.start_cwd.c_str()) != 0) return false;
  left_start_dir = false;
  return true;
}
