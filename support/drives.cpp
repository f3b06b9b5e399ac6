#include "support/drives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <utility>

#include "support/convert.h"
#include "support/cp437.h"
#include "support/host_path.h"
#include "support/xerror.h"

namespace {

std::vector<Drive> drive_table;

constexpr int kMaxLabel = 11;

bool IsOneOf(std::string_view s, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), s) != set.end();
}

// Filesystems that hold no files of the user's own: kernel interfaces,
// memory filesystems, automounter stubs, the images of snaps and of
// container layers. They never get a drive letter, wherever they sit.
bool IsPseudoFilesystem(std::string_view type) {
  return IsOneOf(
      type,
      {"proc",        "sysfs",       "tmpfs",       "devtmpfs",
       "devpts",      "cgroup",      "cgroup2",     "overlay",
       "squashfs",    "erofs",       "autofs",      "debugfs",
       "tracefs",     "securityfs",  "pstore",      "bpf",
       "mqueue",      "hugetlbfs",   "configfs",    "fusectl",
       "binfmt_misc", "efivarfs",    "nsfs",        "ramfs",
       "rpc_pipefs",  "nfsd",        "selinuxfs",   "rootfs",
       "binder",      "fuse.lxcfs",  "fuse.portal", "fuse.gvfsd-fuse",
       "fuse.snapfuse", "fuse.xdg-document-portal"});
}

DriveKind KindOfFilesystem(std::string_view type) {
  if (IsOneOf(type, {"iso9660", "udf"})) return DriveKind::CdRom;
  if (IsOneOf(type,
              {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs",
               "9p", "virtiofs", "ceph", "fuse.ceph-fuse", "glusterfs",
               "fuse.glusterfs", "afs", "ncpfs", "coda", "lustre", "gpfs",
               "beegfs", "orangefs", "davfs", "fuse.davfs2", "fuse.rclone",
               "fuse.s3fs"}))
    return DriveKind::Remote;
  return DriveKind::Local;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// mountinfo writes blank, tab, newline and backslash as \ooo.
std::string UnescapeOctal(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && s.size() - i > 3) {
      int a = s[i + 1] - '0', b = s[i + 2] - '0', c = s[i + 3] - '0';
      if (a >= 0 && a < 4 && b >= 0 && b < 8 && c >= 0 && c < 8) {
        out += static_cast<char>(a * 64 + b * 8 + c);
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// udev writes every byte outside its safe set as \xNN.
std::string UnescapeUdev(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && s.size() - i > 3 && s[i + 1] == 'x') {
      int hi = HexDigit(s[i + 2]), lo = HexDigit(s[i + 3]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A volume label as DOS shows it: CP437, upper case. The caller decides
// what to do with one that is too long.
Str LabelFromUtf8(std::string_view utf8) {
  return UpperCase(Str::FromBytes(Utf8ToCp437(utf8, Utf8Input::Name)));
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = s.find(sep, start);
    parts.push_back(s.substr(start, p == std::string_view::npos
                                        ? std::string_view::npos
                                        : p - start));
    if (p == std::string_view::npos) return parts;
    start = p + 1;
  }
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void SortByLetter(std::vector<Drive>& drives) {
  std::sort(drives.begin(), drives.end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

// The canonical path of an existing directory, its device in dev; empty
// when path is not absolute or names no directory.
std::string ResolveDirectory(std::string_view path, dev_t& dev) {
  if (path.empty() || path[0] != '/') return "";
  char* resolved = realpath(std::string(path).c_str(), nullptr);
  if (!resolved) return "";
  std::string dir(resolved);
  free(resolved);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  dev = st.st_dev;
  return dir;
}

// One line of mountinfo: id parent major:minor root mount-point options
// [optional fields] - type source super-options.
struct Mount {
  dev_t dev = 0;
  std::string root;
  std::string mount_point;
  std::string type;
  std::string source;
  std::string super_options;
};

bool ParseMountLine(std::string_view line, Mount& m) {
  std::vector<std::string_view> f = Split(line, ' ');
  auto dash = std::find(f.begin(), f.end(), "-");
  if (f.size() < 6 || dash - f.begin() < 6 || f.end() - dash < 3) return false;
  unsigned major = 0, minor = 0;
  if (std::sscanf(std::string(f[2]).c_str(), "%u:%u", &major, &minor) != 2)
    return false;
  m.dev = makedev(major, minor);
  m.root = UnescapeOctal(f[3]);
  m.mount_point = UnescapeOctal(f[4]);
  m.type = UnescapeOctal(dash[1]);
  m.source = UnescapeOctal(dash[2]);
  m.super_options = dash + 3 < f.end() ? UnescapeOctal(dash[3]) : "";
  return !m.mount_point.empty() && m.mount_point[0] == '/';
}

// A mount that shows only part of a filesystem is a bind mount, with one
// exception: a btrfs subvolume mounted on its own (the usual /home of a
// btrfs system) shows its subvolume as root and names it in its options.
bool ShowsWholeFilesystem(const Mount& m) {
  if (m.root == "/") return true;
  if (m.type != "btrfs") return false;
  for (std::string_view opt : Split(m.super_options, ','))
    if (opt == "subvol=" + m.root) return true;
  return false;
}

Text<11> LabelOfMount(const Mount& m, const std::vector<DiskLabel>& labels) {
  for (const DiskLabel& l : labels) {
    if (l.device_path == m.source || (l.device != 0 && l.device == m.dev))
      return Text<11>(LabelFromUtf8(UnescapeUdev(l.escaped_name)));
  }
  return Text<11>();
}

Drive DriveOfMount(const Mount& m, char letter,
                   const std::vector<DiskLabel>& labels) {
  Drive d;
  d.letter = letter;
  d.host_dir = m.mount_point;
  d.kind = KindOfFilesystem(m.type);
  d.label = LabelOfMount(m, labels);
  d.dev = m.dev;
  return d;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<DiskLabel> ReadDiskLabels() {
  std::vector<DiskLabel> labels;
  const std::string dir = "/dev/disk/by-label";
  DIR* d = opendir(dir.c_str());
  if (!d) return labels;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    DiskLabel l;
    l.escaped_name = e->d_name;
    std::string link = JoinHost(dir, e->d_name);
    if (char* resolved = realpath(link.c_str(), nullptr)) {
      l.device_path = resolved;
      free(resolved);
    }
    struct stat st;
    if (stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
      l.device = st.st_rdev;
    labels.push_back(std::move(l));
  }
  closedir(d);
  // Directory order is arbitrary; a device with two labels gets the same
  // one on every run.
  std::sort(labels.begin(), labels.end(),
            [](const DiskLabel& a, const DiskLabel& b) {
              return a.escaped_name < b.escaped_name;
            });
  return labels;
}

}  // namespace

bool ParseDriveSetting(std::string_view setting, std::vector<Drive>& drives,
                       std::string& error) {
  drives.clear();
  auto fail = [&error](std::string_view entry, std::string_view why) {
    // The line goes to standard error: no byte of it may be a control.
    error = SafeHostText("Fehler in ZEK_DRIVES: \"" + std::string(entry) +
                         "\" - " + std::string(why));
    return false;
  };
  for (std::string_view entry : Split(setting, ';')) {
    if (entry.empty()) continue;
    std::vector<std::string_view> parts = Split(entry, ',');
    std::string_view head = parts[0];
    std::size_t eq = head.find('=');
    if (eq == std::string_view::npos)
      return fail(entry, "erwartet wird BUCHSTABE=VERZEICHNIS");
    char letter = eq == 1 ? head[0] : 0;
    if (letter >= 'a' && letter <= 'z') letter = letter - 'a' + 'A';
    if (letter < 'A' || letter > 'Z')
      return fail(entry, "kein Laufwerksbuchstabe von A bis Z");
    for (const Drive& d : drives)
      if (d.letter == letter)
        return fail(entry, std::string("Laufwerk ") + letter +
                               ": ist doppelt angegeben");
    Drive drive;
    drive.letter = letter;
    drive.host_dir = ResolveDirectory(head.substr(eq + 1), drive.dev);
    if (drive.host_dir.empty())
      return fail(entry, "kein absoluter Pfad eines vorhandenen Verzeichnisses");
    for (std::size_t i = 1; i < parts.size(); ++i) {
      std::string_view flag = parts[i];
      std::string name = ToLowerAscii(flag.substr(0, flag.find('=')));
      if (name == "remote" && flag.size() == name.size()) {
        // A CD-ROM stays a CD-ROM, in whichever order the flags come.
        if (drive.kind == DriveKind::Local) drive.kind = DriveKind::Remote;
      } else if (name == "cdrom" && flag.size() == name.size()) {
        drive.kind = DriveKind::CdRom;
      } else if (name == "label" && flag.size() > name.size()) {
        Str label = LabelFromUtf8(flag.substr(name.size() + 1));
        if (label.size() > kMaxLabel)
          return fail(entry, "Bezeichnung länger als 11 Zeichen");
        drive.label = label;
      } else {
        return fail(entry,
                    "unbekannte Angabe \"" + std::string(flag) + "\"");
      }
    }
    drives.push_back(std::move(drive));
  }
  // A table without drives leaves nothing to search and no current drive.
  if (drives.empty()) return fail(setting, "kein Laufwerk angegeben");
  SortByLetter(drives);
  return true;
}

std::vector<Drive> DrivesFromMountInfo(std::string_view mountinfo,
                                       const std::vector<DiskLabel>& labels) {
  std::vector<Mount> mounts;
  for (std::string_view line : Split(mountinfo, '\n')) {
    Mount m;
    if (ParseMountLine(line, m)) mounts.push_back(std::move(m));
  }
  // A later mount on the same mount point hides the earlier ones.
  std::vector<Mount> visible;
  std::set<std::string> seen_points;
  for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
    if (seen_points.insert(it->mount_point).second)
      visible.push_back(std::move(*it));
  std::reverse(visible.begin(), visible.end());

  std::vector<Drive> drives;
  std::set<std::pair<dev_t, std::string>> seen_filesystems;
  auto root = std::find_if(visible.begin(), visible.end(),
                           [](const Mount& m) { return m.mount_point == "/"; });
  if (root != visible.end()) {
    drives.push_back(DriveOfMount(*root, 'C', labels));
    seen_filesystems.insert({root->dev, root->root});
  } else {
    Drive c;
    c.letter = 'C';
    c.host_dir = "/";
    drives.push_back(c);
  }

  // Mount order decides which of two mounts of one filesystem is the
  // original; the letters then follow the mount points.
  std::vector<const Mount*> others;
  for (const Mount& m : visible) {
    if (m.mount_point == "/" || IsPseudoFilesystem(m.type) ||
        !ShowsWholeFilesystem(m) ||
        !seen_filesystems.insert({m.dev, m.root}).second)
      continue;
    others.push_back(&m);
  }
  std::sort(others.begin(), others.end(), [](const Mount* a, const Mount* b) {
    return a->mount_point < b->mount_point;
  });
  char letter = 'D';
  for (const Mount* m : others) {
    if (letter > 'Z') break;
    drives.push_back(DriveOfMount(*m, letter++, labels));
  }
  return drives;
}

RunEnd StartDrives() {
  const char* setting = std::getenv("ZEK_DRIVES");
  if (setting && *setting) {
    RunEnd end{.due = true, .exit_code = 2, .message = {}};
    std::vector<Drive> drives;
    if (!ParseDriveSetting(setting, drives, end.message)) return end;
    SetDrives(std::move(drives));
    return {};
  }
  std::vector<Drive> drives =
      DrivesFromMountInfo(ReadFile("/proc/self/mountinfo"), ReadDiskLabels());
  // The walk compares the device numbers of stat, which differ from the
  // ones mountinfo gives for some filesystems (btrfs subvolumes).
  for (Drive& d : drives) {
    struct stat st;
    if (stat(d.host_dir.c_str(), &st) == 0) d.dev = st.st_dev;
  }
  SetDrives(std::move(drives));
  return {};
}

void SetDrives(std::vector<Drive> drives) {
  drive_table = std::move(drives);
  SortByLetter(drive_table);
}

const std::vector<Drive>& AllDrives() { return drive_table; }

const Drive* FindDrive(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = letter - 'a' + 'A';
  for (const Drive& d : drive_table)
    if (d.letter == letter) return &d;
  return nullptr;
}

bool DriveExists(char letter) { return FindDrive(letter) != nullptr; }

bool IsRemoteDrive(char letter) {
  const Drive* d = FindDrive(letter);
  return d && d->kind == DriveKind::Remote;
}

bool IsCdRomDrive(char letter) {
  const Drive* d = FindDrive(letter);
  return d && d->kind == DriveKind::CdRom;
}

const Drive* DriveOfHostPath(std::string_view abs_path, std::string* rest) {
  const Drive* best = nullptr;
  if (abs_path.empty() || abs_path[0] != '/') return nullptr;
  for (const Drive& d : drive_table) {
    std::string_view dir = d.host_dir;
    if (dir == "/") dir = "";
    bool holds = abs_path.substr(0, dir.size()) == dir &&
                 (abs_path.size() == dir.size() || abs_path[dir.size()] == '/');
    if (holds && (!best || d.host_dir.size() > best->host_dir.size()))
      best = &d;
  }
  if (best && rest) {
    std::size_t skip = best->host_dir == "/" ? 0 : best->host_dir.size();
    std::string_view below = abs_path.substr(skip);
    while (!below.empty() && below[0] == '/') below.remove_prefix(1);
    *rest = std::string(below);
  }
  return best;
}
