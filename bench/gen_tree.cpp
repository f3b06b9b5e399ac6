// Makes the benchmark trees.
//
//   gen_tree names ROOT [--scale S]    about 200,000 entries in 10,000 dirs
//   gen_tree content ROOT [--scale S]  about 1 GB of text with planted texts
//   gen_tree small ROOT [--scale S]    30,000 text files of tens of KB, a
//                                      longer text planted in a few dozen
//   gen_tree million ROOT [--scale S]  1,000,000 text files of 1 to 4 KB in
//                                      10,000 directories, the same text
//                                      planted in a hundred
//   gen_tree flat ROOT [--scale S]     one directory of 400,000 empty files
//
// Every run with the same arguments makes the same tree: names, sizes,
// contents, modes and times come from one fixed-seed generator whose
// numbers are reduced to ranges by our own code (the standard
// distributions may differ between library versions; nothing but
// exactly rounded arithmetic is used on floating-point numbers).
//
// ROOT must not exist yet; its parent must. When the tree is complete,
// PARENT/NAME.manifest (NAME the last component of ROOT) receives the
// expected counts as key=value lines, so its presence means "complete".
// The content tree also gets PARENT/NAME.plants, one line per planted
// text (offset, kind, path), for checking the planted positions.
//
// The shape is chosen so that the tools compared against each other do
// the same work and their results can be checked exactly:
// - Every DOS path stays within 64 characters, counting a host name as
//   the 8.3 name the program gives it (at most 12 characters for an
//   alias, 8 for a name without extension).
// - The name tree holds no files in its root or in the directories of
//   depth 1, and the names of those directories and of those of depth 2
//   are valid 8.3 names that differ after upper-casing. So each depth-2
//   directory's tree-size line covers exactly its own subtree, and the
//   line's DOS path is the host path upper-cased.
// - The random text never contains "needle" or the umlaut text in any
//   case (see kTextWords).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "gen_tree: %s: %s\n", what.c_str(),
               std::strerror(errno));
  std::exit(1);
}

[[noreturn]] void Bug(const std::string& what) {
  std::fprintf(stderr, "gen_tree: internal error: %s\n", what.c_str());
  std::exit(1);
}

// ---------------------------------------------------------------------------
// Random numbers: the engine's sequence is fixed by the standard; the
// reductions below are ours, so the tree is the same everywhere.

std::mt19937_64 rng;

uint64_t Below(uint64_t n) {  // 0 .. n-1
  return static_cast<uint64_t>(
      (static_cast<unsigned __int128>(rng()) * n) >> 64);
}
int64_t Between(int64_t lo, int64_t hi) {  // lo .. hi inclusive
  return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo) + 1));
}
double Unit() { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }
bool Chance(double p) { return Unit() < p; }
template <class T>
const T& Pick(const std::vector<T>& v) { return v[Below(v.size())]; }
// Roughly log-uniform in [lo, hi] (a power of two, then a value within
// it): most values near lo, a long tail up to hi. Integers only, so no
// library's rounding of log or exp can change the tree.
int TopBit(int64_t v) {
  return 63 - __builtin_clzll(static_cast<uint64_t>(v));
}
int64_t LogBetween(int64_t lo, int64_t hi) {
  int k = static_cast<int>(Between(TopBit(lo), TopBit(hi)));
  int64_t from = std::max(lo, int64_t{1} << k);
  int64_t to = std::min(hi, (int64_t{2} << k) - 1);
  return Between(from, to);
}

int Scaled(double full, double scale, int at_least) {
  return std::max(at_least, static_cast<int>(std::lround(full * scale)));
}

// ---------------------------------------------------------------------------
// DOS name lengths.

bool IsDosChar(unsigned char c) {
  if (c >= 0x80) return true;  // the umlauts used here all exist in CP437
  if (std::isalnum(c)) return true;
  return std::strchr("!#$%&'()-@^_{}~`", c) != nullptr && c != 0;
}

size_t CodePoints(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool IsValid83(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (dot != std::string_view::npos && (ext.empty() || ext.find('.') !=
                                        std::string_view::npos))
    return false;
  if (base.empty() || CodePoints(base) > 8 || CodePoints(ext) > 3) return false;
  for (unsigned char c : name)
    if (c != '.' && !IsDosChar(c)) return false;
  return true;
}

// The longest DOS name the program can give this host name when no other
// name of its directory collides with it after upper-casing.
int DosNameBound(std::string_view name) {
  if (IsValid83(name)) return static_cast<int>(CodePoints(name));
  std::string_view rest = name.substr(std::min(name.find_first_not_of('.'),
                                               name.size()));
  return rest.find('.') == std::string_view::npos ? 8 : 12;
}

// Upper case as the program folds names: ASCII and the umlauts used here.
std::string UpperKey(std::string_view s) {
  std::string u(s);
  for (size_t i = 0; i < u.size(); ++i) {
    auto c = static_cast<unsigned char>(u[i]);
    if (c >= 'a' && c <= 'z') u[i] = static_cast<char>(c - 32);
    if (c == 0xC3 && i + 1 < u.size()) {
      auto& d = reinterpret_cast<unsigned char&>(u[i + 1]);
      if (d == 0xA4 || d == 0xB6 || d == 0xBC) d -= 0x20;  // ä ö ü
    }
  }
  return u;
}

// ---------------------------------------------------------------------------
// Files.

struct Manifest {
  std::vector<std::pair<std::string, std::string>> lines;
  void Add(const std::string& key, const std::string& value) {
    lines.emplace_back(key, value);
  }
  void Add(const std::string& key, int64_t value) {
    Add(key, std::to_string(value));
  }
};

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string LastName(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}
std::string SidePath(const std::string& root, const char* suffix) {
  return Parent(root) + "/" + LastName(root) + suffix;
}

void WriteTextFile(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) Die("cannot create " + tmp);
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
      std::fclose(f) != 0)
    Die("cannot write " + tmp);
  if (std::rename(tmp.c_str(), path.c_str()) != 0) Die("cannot rename " + tmp);
}

void WriteManifest(const std::string& root, const Manifest& m) {
  std::string text;
  for (auto& [k, v] : m.lines) text += k + "=" + v + "\n";
  WriteTextFile(SidePath(root, ".manifest"), text);
  std::fputs(text.c_str(), stdout);
}

void WriteAll(int fd, const char* data, size_t n, const std::string& what) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) Die("cannot write " + what);
    data += w;
    n -= static_cast<size_t>(w);
  }
}

timespec Stamp(int64_t t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(t);
  return ts;
}

// Modification times from 1990 up to the end of 2026.
int64_t RandomTime() { return Between(631152000, 1798761599); }

int OpenRoot(const std::string& root) {
  if (access(Parent(root).c_str(), W_OK) != 0)
    Die("the parent of " + root + " must be a writable directory");
  if (mkdir(root.c_str(), 0755) != 0) Die("cannot make " + root);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Die("cannot open " + root);
  return fd;
}

// ---------------------------------------------------------------------------
// The name tree.

constexpr int kMaxDepth = 6;
constexpr int kDosPathLimit = 64;
// A directory's DOS path leaves room for a backslash and a 12-character
// name, so no file name needs checking.
constexpr int kDirPathLimit = kDosPathLimit - 13;
// Each level below a directory keeps room for "\" and a 3-character name.
constexpr int kLevelReserve = 4;

struct Dir {
  std::string path;  // relative to ROOT; "." for ROOT itself
  int depth = 0;
  int dos_len = 2;   // "C:"
  int64_t time = 0;
  std::unordered_set<std::string> names;        // host names taken
  std::unordered_set<std::string> upper_names;  // names of subdirectories
  std::vector<std::string> plain_files;         // valid 8.3 file names
};

const std::vector<std::string> kClassicDirs = {
    "DOS",    "WINDOWS", "PROGRAMS", "Games",   "src",    "Docs",  "Backup",
    "TEMP",   "Projects", "Music",   "Photos",  "UTIL",   "TOOLS", "DATA",
    "Archiv", "Privat",  "Briefe",   "Work",    "Steuer", "Install", "lib",
    "include", "bin",    "Test",     "tmp",     "Old",    "NEU",   "Texte",
    "Bilder", "Mail",    "WinWord",  "EXCEL",   "Spiele", "Treiber", "SYSTEM",
    "config", "assets",  "build",    "out",     "cache",  "Fonts", "Help"};
const std::vector<std::string> kHiddenDirs = {
    ".git", ".cache", ".config", ".svn", ".idea", ".local", ".vscode", ".ssh",
    ".thumbnails", ".Trash-1000"};
const std::vector<std::string> kLongDirs = {
    "Neuer Ordner", "My Documents", "Alte Briefe 1997", "Program Files",
    "Eigene Dateien", "node_modules", "Steuer_Erklaerungen", "Urlaub Sommer",
    "Camera Uploads", "Meine Musik", "backup-2019-old", "a+b", "[old]",
    "Kopie von Texte"};
const std::vector<std::string> kUmlautDirs = {
    "Übungen", "Größen", "Häuser", "Bücher", "Entwürfe", "Lösungen", "Müll"};

std::string Base36(int n, int width) {
  std::string s(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, n /= 36)
    s[static_cast<size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36];
  return s;
}

std::string RandomLetters(int lo, int hi, bool lower) {
  int n = static_cast<int>(Between(lo, hi));
  std::string s;
  for (int i = 0; i < n; ++i)
    s += static_cast<char>((lower ? 'a' : 'A') + Below(26));
  return s;
}

// A short name that is free in `parent`: D00..DZZ, then E00.., ...
std::string ShortDirName(Dir& parent) {
  for (int i = 0;; ++i) {
    std::string name = std::string(1, static_cast<char>('D' + i / 1296)) +
                       Base36(i % 1296, 2);
    if (!parent.upper_names.count(UpperKey(name))) return name;
  }
}

std::string DirName(Dir& parent, int depth) {
  int allowed = kDirPathLimit - kLevelReserve * (kMaxDepth - depth) -
                parent.dos_len - 1;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name;
    double u = Unit();
    if (depth <= 2) {
      // Plain 8.3 names without extension, so the tree-size lines of
      // these levels can be matched to host paths by upper-casing.
      name = u < 0.5 ? Pick(kClassicDirs)
                     : u < 0.8 ? "D" + Base36(static_cast<int>(Below(46656)), 3)
                               : RandomLetters(3, 8, Chance(0.5));
      if (name.size() > 8) name.resize(8);
    } else if (u < 0.45) {
      name = Pick(kClassicDirs);
    } else if (u < 0.60) {
      name = RandomLetters(3, 8, Chance(0.6));
    } else if (u < 0.72) {
      name = "D" + std::to_string(Below(10000));
    } else if (u < 0.82) {
      name = Pick(kHiddenDirs);
    } else if (u < 0.94) {
      name = Pick(kLongDirs);
    } else {
      name = Pick(kUmlautDirs);
    }
    if (DosNameBound(name) <= allowed && !parent.names.count(name) &&
        !parent.upper_names.count(UpperKey(name)))
      return name;
  }
  return ShortDirName(parent);
}

const std::vector<std::pair<std::string, double>> kExtensions = {
    {"txt", 10}, {"TXT", 5}, {"Txt", 0.5}, {"c", 6},    {"h", 5},
    {"cpp", 3},  {"doc", 4}, {"DOC", 2},   {"pdf", 4},  {"jpg", 8},
    {"JPG", 3},  {"md", 3},  {"html", 2},  {"png", 5},  {"gz", 1},
    {"json", 3}, {"log", 3}, {"BAK", 1},   {"EXE", 1},  {"BAT", 1},
    {"ini", 1},  {"xml", 2}, {"py", 3},    {"sh", 1},   {"docx", 1},
    {"xlsx", 1}, {"mp3", 2}, {"zip", 1},   {"o", 2},    {"COM", 0.5}};

std::string RandomExtension() {
  static double total = [] {
    double t = 0;
    for (auto& e : kExtensions) t += e.second;
    return t;
  }();
  double u = Unit() * total;
  for (auto& [ext, weight] : kExtensions) {
    if (u < weight) return ext;
    u -= weight;
  }
  return kExtensions.back().first;
}

const std::vector<std::string> kWords = {
    "holiday", "notes",   "report",  "final",   "Brief",  "an",      "Oma",
    "meeting", "minutes", "budget",  "2019",    "2024",   "Kopie",   "von",
    "summary", "letter",  "invoice", "Rechnung", "photo", "scan",    "Entwurf",
    "project", "plan",    "v2",      "old",     "new",    "backup",  "copy",
    "Steuer",  "Anlage",  "chapter", "3",       "list",   "README",  "todo"};
const std::vector<std::string> kSuffixWords = {
    "final", "draft", "v2", "2019", "old", "backup", "orig", "1", "tar",
    "min", "en", "de"};
const std::vector<std::string> kDotNames = {
    ".bashrc", ".profile", ".gitignore", ".config.json", ".hidden notes.txt",
    "._Photo.jpg", ".DS_Store", ".env", ".notes.txt", ".viminfo",
    ".editorconfig", ".clang-format", ".Xresources", ".todo.TXT"};
const std::vector<std::string> kUmlautFiles = {
    "Müller Brief", "Übersicht", "größe", "Kündigung", "Bewerbung Jürgen",
    "Schlüssel", "Änderungen", "Grüße an Oma"};
const std::vector<std::string> kPlainNames = {
    "Makefile", "README", "LICENSE", "configure", "CHANGES", "TODO",
    "AUTHORS", "INSTALL", "core", "Dockerfile"};

std::string RandomFileName(Dir& dir) {
  double u = Unit();
  if (u < 0.30) {  // 8.3, upper case
    return RandomLetters(1, 8, false) + "." + UpperKey(RandomExtension());
  }
  if (u < 0.55) {  // 8.3, lower or mixed case
    std::string base = RandomLetters(1, 8, true);
    if (Chance(0.4)) base[0] = static_cast<char>(base[0] - 32);
    if (Chance(0.15)) base += std::to_string(Below(100));
    if (base.size() > 8) base.resize(8);
    return base + "." + RandomExtension();
  }
  if (u < 0.75) {  // long, with blanks and several dots
    std::string name = Pick(kWords);
    int words = static_cast<int>(Between(1, 3));
    for (int i = 0; i < words; ++i) name += " " + Pick(kWords);
    int dots = static_cast<int>(Between(1, 2));
    for (int i = 0; i < dots; ++i) name += "." + Pick(kSuffixWords);
    return name + "." + RandomExtension();
  }
  if (u < 0.83) {  // beginning with "."
    std::string name = Pick(kDotNames);
    if (Chance(0.5)) {
      // The number goes before an extension: behind it, it would make
      // ".notes.txt12", whose alias still ends in .TXT.
      size_t dot = name.rfind('.');
      name.insert(dot == 0 ? name.size() : dot, std::to_string(Below(1000)));
    }
    return name;
  }
  if (u < 0.91) {  // long, without blanks
    std::string name = Pick(kWords) + "_" + Pick(kWords);
    if (Chance(0.5)) name += "-" + std::to_string(Below(10000));
    return name + (Chance(0.1) ? ".tar.gz" : "." + RandomExtension());
  }
  if (u < 0.94) {  // umlauts (UTF-8)
    return Pick(kUmlautFiles) + (Chance(0.3) ? " " + std::to_string(Below(99))
                                              : "") +
           "." + RandomExtension();
  }
  if (u < 0.96 && !dir.plain_files.empty()) {
    // A name of this directory in the other case: both stand on Linux,
    // and one of them gets an alias.
    std::string twin = Pick(dir.plain_files);
    for (char& c : twin)
      if (std::isalpha(static_cast<unsigned char>(c))) c ^= 0x20;
    return twin;
  }
  if (u < 0.98) {  // no extension
    return Pick(kPlainNames) + (Chance(0.5) ? std::to_string(Below(100)) : "");
  }
  return RandomLetters(2, 8, false) + std::to_string(Below(1000)) + "." +
         RandomExtension();
}

// Sizes: most files small, a few large, a handful beyond 4 GB.
int64_t RandomSize() {
  double u = Unit();
  if (u < 0.05) return 0;
  if (u < 0.60) return LogBetween(1, 4096);
  if (u < 0.85) return LogBetween(4096, 65536);
  if (u < 0.96) return LogBetween(65536, 1 << 20);
  if (u < 0.995) return LogBetween(1 << 20, 32 << 20);
  if (u < 0.99995) return LogBetween(32 << 20, 512 << 20);
  return LogBetween(int64_t{2} << 30, int64_t{6} << 30);
}

bool EndsWithTxt(const std::string& name) {
  return name.size() >= 4 && UpperKey(name.substr(name.size() - 4)) == ".TXT";
}

void MakeNames(const std::string& root, double scale) {
  rng.seed(0x5A454B4E414D4553ULL);  // "ZEKNAMES"
  int root_fd = OpenRoot(root);

  int n_dirs = Scaled(10000, scale, 30);
  int n_files = Scaled(200000, scale, 300);
  // Directories per depth 1..6; the rest of n_dirs goes to depth 4.
  const double kShare[kMaxDepth] = {0.002, 0.04, 0.2, 0.35, 0.3, 0.108};
  int per_depth[kMaxDepth];
  int given = 0;
  for (int d = 0; d < kMaxDepth; ++d) {
    per_depth[d] = Scaled(kShare[d] * n_dirs, 1.0, d < 2 ? 2 + 2 * d : 1);
    given += per_depth[d];
  }
  per_depth[3] = std::max(1, per_depth[3] + n_dirs - given);

  std::vector<Dir> dirs(1);
  dirs[0].path = ".";
  dirs[0].time = RandomTime();
  std::vector<int> level_start(kMaxDepth + 2, 0);
  level_start[1] = 1;
  for (int d = 1; d <= kMaxDepth; ++d) {
    int first = level_start[d - 1];
    int count = level_start[d] - first;  // directories one level up
    for (int i = 0; i < per_depth[d - 1]; ++i) {
      // Every directory of depth 1 gets at least one child, so each of
      // them is covered by the tree-size lines of depth 2.
      int parent = first + (d == 2 && i < count
                                ? i
                                : static_cast<int>(Below(
                                      static_cast<uint64_t>(count))));
      Dir child;
      child.depth = d;
      std::string name = DirName(dirs[static_cast<size_t>(parent)], d);
      Dir& p = dirs[static_cast<size_t>(parent)];
      p.names.insert(name);
      p.upper_names.insert(UpperKey(name));
      child.path = p.path == "." ? name : p.path + "/" + name;
      child.dos_len = p.dos_len + 1 + DosNameBound(name);
      if (child.dos_len > kDirPathLimit) Bug("DOS path too long");
      child.time = RandomTime();
      dirs.push_back(std::move(child));
    }
    level_start[d + 1] = static_cast<int>(dirs.size());
  }
  for (size_t i = 1; i < dirs.size(); ++i)
    if (mkdirat(root_fd, dirs[i].path.c_str(), 0755) != 0)
      Die("cannot make " + dirs[i].path);

  // Files live at depth 2 and below; how many per directory is skewed,
  // and one directory of depth 3 holds a twentieth of them.
  std::vector<size_t> holders;
  std::vector<double> cumulative;
  double total_weight = 0;
  for (size_t i = static_cast<size_t>(level_start[2]); i < dirs.size(); ++i) {
    total_weight += 1.0 / (0.002 + Unit());
    holders.push_back(i);
    cumulative.push_back(total_weight);
  }
  size_t big_dir = static_cast<size_t>(level_start[3]) +
                   Below(static_cast<uint64_t>(per_depth[2]));
  std::vector<size_t> files_in(dirs.size());
  for (int f = 0; f < n_files; ++f) {
    size_t d = big_dir;
    if (f >= n_files / 20) {
      double u = Unit() * total_weight;
      auto at = static_cast<size_t>(
          std::upper_bound(cumulative.begin(), cumulative.end(), u) -
          cumulative.begin());
      d = holders[std::min(at, holders.size() - 1)];
    }
    files_in[d]++;
  }

  int64_t regular = 0, links = 0, txt = 0, bytes = 0, read_only = 0;
  int max_dos_path = 0, max_depth = 0;
  size_t biggest_dir = 0;
  for (size_t d = 0; d < dirs.size(); ++d) {
    Dir& dir = dirs[d];
    max_depth = std::max(max_depth, dir.depth);
    max_dos_path = std::max(max_dos_path, dir.dos_len);
    if (files_in[d] == 0) continue;
    biggest_dir = std::max(biggest_dir, files_in[d]);
    int dfd = openat(root_fd, dir.path.c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) Die("cannot open " + dir.path);
    for (size_t k = 0; k < files_in[d]; ++k) {
      std::string name;
      do {
        name = RandomFileName(dir);
        // A file never takes a subdirectory's name (after upper-casing),
        // so no directory ever needs an alias.
      } while (dir.names.count(name) ||
               dir.upper_names.count(UpperKey(name)));
      dir.names.insert(name);
      max_dos_path = std::max(max_dos_path,
                              dir.dos_len + 1 + DosNameBound(name));
      int64_t time = RandomTime();
      timespec times[2] = {Stamp(time), Stamp(time)};
      if (EndsWithTxt(name)) ++txt;
      if (Chance(0.005)) {  // a symbolic link, never followed by anyone
        double u = Unit();
        std::string target =
            u < 0.4 && !dir.plain_files.empty() ? Pick(dir.plain_files)
            : u < 0.7 ? std::string("..")
                      : "/nonexistent/" + RandomLetters(3, 12, true);
        if (symlinkat(target.c_str(), dfd, name.c_str()) != 0)
          Die("cannot link " + dir.path + "/" + name);
        if (utimensat(dfd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
          Die("cannot stamp " + dir.path + "/" + name);
        ++links;
        bytes += static_cast<int64_t>(target.size());
        continue;
      }
      if (IsValid83(name)) dir.plain_files.push_back(name);
      bool ro = Chance(0.03);
      int fd = openat(dfd, name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      ro ? 0444 : 0644);
      if (fd < 0) Die("cannot create " + dir.path + "/" + name);
      int64_t size = RandomSize();
      if (ftruncate(fd, size) != 0 || futimens(fd, times) != 0 ||
          close(fd) != 0)
        Die("cannot size " + dir.path + "/" + name);
      ++regular;
      read_only += ro;
      bytes += size;
    }
    close(dfd);
  }
  // Directory times last: making their entries changed them.
  for (size_t d = dirs.size(); d-- > 0;) {
    timespec times[2] = {Stamp(dirs[d].time), Stamp(dirs[d].time)};
    if (utimensat(root_fd, dirs[d].path.c_str(), times, 0) != 0)
      Die("cannot stamp " + dirs[d].path);
  }
  close(root_fd);
  if (max_dos_path > kDosPathLimit) Bug("DOS path too long");

  Manifest m;
  m.Add("kind", "names");
  m.Add("scale", std::to_string(scale));
  m.Add("dirs", static_cast<int64_t>(dirs.size() - 1));
  m.Add("depth2_dirs", per_depth[1]);
  m.Add("files", regular + links);
  m.Add("regular_files", regular);
  m.Add("symlinks", links);
  m.Add("read_only_files", read_only);
  m.Add("txt_files", txt);
  m.Add("file_bytes", bytes);
  m.Add("biggest_dir_entries", static_cast<int64_t>(biggest_dir));
  m.Add("max_depth", max_depth);
  m.Add("max_dos_path", max_dos_path);
  WriteManifest(root, m);
}

// ---------------------------------------------------------------------------
// The content tree.

constexpr int64_t kBlock = 60064;    // the program's read size
constexpr int64_t kOverlap = 64;     // its overlap between reads
constexpr int64_t kBoundary1 = kBlock;                        // 60064
constexpr int64_t kBoundary2 = 2 * (kBlock - kOverlap) + kOverlap;  // 120064

const std::string kUmlautUtf8 = "n\xC3\xA4" "del";  // nädel
const std::string kUmlautUtf8Upper = "N\xC3\x84" "DEL";
const std::string kUmlautCp437 = "n\x84" "del";
const std::string kUmlautCp437Upper = "N\x8E" "DEL";

// Words of the random text, English and German, common ones and some
// that begin like the sought texts. The text is ASCII, so the umlaut text
// cannot come out of it; and "needle" holds no blank or punctuation, so
// it can only come out of a single word: those that hold it are dropped
// (the text is cut at random places, but a word's tail cannot hold what
// the whole word does not).
const std::vector<std::string> kTextWords = {
    "the", "of", "and", "to", "in", "is", "it", "that", "was", "for", "on",
    "are", "as", "with", "his", "they", "at", "be", "this", "from", "or",
    "had", "by", "but", "not", "what", "all", "were", "when", "we", "there",
    "can", "said", "an", "your", "which", "do", "their", "if", "will",
    "each", "about", "how", "up", "out", "them", "then", "she", "many",
    "some", "so", "these", "would", "other", "into", "has", "more", "her",
    "two", "like", "him", "see", "time", "could", "no", "make", "than",
    "first", "been", "its", "who", "now", "people", "my", "made", "over",
    "did", "down", "only", "way", "find", "use", "may", "water", "long",
    "little", "very", "after", "words", "called", "just", "where", "most",
    "know", "get", "through", "back", "much", "before", "go", "good", "new",
    "write", "our", "used", "me", "man", "too", "any", "day", "same",
    "right", "look", "think", "also", "around", "another", "came", "come",
    "work", "three", "word", "must", "because", "does", "part", "even",
    "place", "well", "such", "here", "take", "why", "things", "help", "put",
    "years", "different", "away", "again", "off", "went", "old", "number",
    "never", "next", "need", "needs", "needed", "needless", "needy", "idle",
    "handle", "candle", "middle", "noodle", "deadline", "needlework",
    "und", "die", "der", "das", "ein", "eine", "nicht", "mit", "sich",
    "auf", "ist", "den", "dem", "auch", "als", "wie", "nach", "bei", "oder",
    "einer", "aus", "noch", "nur", "sein", "durch", "zum", "war", "haben",
    "werden", "kann", "neue", "neun", "nehmen", "Nadel", "Nadeln", "Zeit",
    "Jahr", "Mensch", "Frau", "Mann", "Kind", "Tag", "Welt", "Leben", "Hand",
    "Stadt", "Land", "Stelle", "Weg", "Fall", "Seite", "Beispiel", "Arbeit",
    "Zahl", "Problem", "Frage", "Grund", "Teil", "Ende", "Geschichte",
    "Nachricht", "Datei", "Laufwerk", "program", "file", "directory",
    "disk", "drive", "system", "memory", "printer", "screen", "keyboard",
    "network", "version", "install", "setup", "error", "warning", "result",
    "address", "modem", "Diskette", "Verzeichnis"};

bool HoldsNeedle(std::string_view word) {
  return UpperKey(word).find("NEEDLE") != std::string::npos;
}

std::vector<std::string> TextWords() {
  std::vector<std::string> words;
  for (const std::string& w : kTextWords)
    if (!HoldsNeedle(w)) words.push_back(w);
  return words;
}

std::string MakeTextPool(size_t size) {
  std::vector<std::string> words = TextWords();
  std::string pool;
  pool.reserve(size + 200);
  size_t line_start = 0;
  bool sentence_start = true;
  while (pool.size() < size) {
    std::string w = Pick(words);
    if (sentence_start) w[0] = static_cast<char>(std::toupper(w[0]));
    pool += w;
    sentence_start = false;
    double u = Unit();
    if (u < 0.08) {
      pool += ".";
      sentence_start = true;
    } else if (u < 0.12) {
      pool += ",";
    }
    if (pool.size() - line_start > 60 + Below(20)) {
      pool += Chance(0.2) ? "\r\n" : "\n";
      if (Chance(0.1)) pool += "\n";
      line_start = pool.size();
    } else {
      pool += " ";
    }
  }
  pool.resize(size);
  return pool;
}

std::string RandomCase(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c >= 'a' && c <= 'z' && Chance(0.3)) c = static_cast<char>(c - 32);
  return s;
}

struct Plant {
  int64_t offset;
  std::string text;
  std::string kind;
};

struct ContentFile {
  std::string path;
  int64_t size;
  std::vector<Plant> plants;
  bool hit_needle = false, hit_umlaut = false;
};

const std::vector<std::string> kContentNames = {
    "text", "Kapitel", "notes", "log", "mail", "brief", "readme", "report",
    "Handbuch", "protokoll", "chapter", "manual", "liste", "data"};
const std::vector<std::string> kContentExts = {
    "txt", "TXT", "md", "log", "doc", "c", "h", "html", "csv", "ini", "asc"};

std::string ContentFileName(int n) {
  double u = Unit();
  std::string stem = Pick(kContentNames);
  std::string num = std::to_string(n);
  if (u < 0.55) return UpperKey(stem.substr(0, 4) + num) + "." +
                       UpperKey(Pick(kContentExts));
  if (u < 0.80) return stem + num + "." + Pick(kContentExts);
  if (u < 0.93) return stem + " " + num + ".final." + Pick(kContentExts);
  return "." + stem + num;
}

int64_t ContentSize() {
  double u = Unit();
  if (u < 0.45) return LogBetween(1, 32 << 10);
  if (u < 0.80) return LogBetween(32 << 10, 256 << 10);
  if (u < 0.97) return LogBetween(256 << 10, 2 << 20);
  return LogBetween(2 << 20, 16 << 20);
}

void MakeContent(const std::string& root, double scale) {
  rng.seed(0x5A454B54455854ULL);  // "ZEKTEXT"
  int root_fd = OpenRoot(root);

  // Directories: T01..Tnn, each with S1..S4.
  int tops = Scaled(16 * std::sqrt(scale), 1.0, 2);
  std::vector<std::string> dirs = {"."};
  for (int t = 1; t <= tops; ++t) {
    std::string top = "T" + std::to_string(100 + t).substr(1);
    dirs.push_back(top);
    for (int s = 1; s <= 4; ++s) dirs.push_back(top + "/S" + std::to_string(s));
  }
  for (size_t i = 1; i < dirs.size(); ++i)
    if (mkdirat(root_fd, dirs[i].c_str(), 0755) != 0)
      Die("cannot make " + dirs[i]);
  std::vector<int64_t> dir_times;
  for (size_t i = 0; i < dirs.size(); ++i) dir_times.push_back(RandomTime());

  const int n_start = Scaled(40, scale, 2);
  const int n_across1 = Scaled(25, scale, 5);
  const int n_across2 = Scaled(10, scale, 2);
  const int n_inside = Scaled(150, scale, 3);
  const int n_end = Scaled(20, scale, 1);
  const int n_utf8 = Scaled(50, scale, 8);
  const int n_cp437 = Scaled(50, scale, 8);
  const int n_near = Scaled(100, scale, 2);
  const size_t planted = static_cast<size_t>(n_start + n_across1 + n_across2 +
                                             n_inside + n_end + n_utf8 +
                                             n_cp437 + n_near);

  // At least as many files again without any planted text.
  const int64_t target = std::llround(1073741824.0 * scale);
  std::vector<ContentFile> files;
  std::unordered_set<std::string> taken;
  int64_t total = 0;
  while (total < target || files.size() < 2 * planted) {
    ContentFile f;
    std::string name;
    const std::string& dir = Pick(dirs);
    do {
      name = ContentFileName(static_cast<int>(files.size()));
      f.path = dir == "." ? name : dir + "/" + name;
    } while (taken.count(UpperKey(f.path)));
    taken.insert(UpperKey(f.path));
    f.size = std::min(ContentSize(), std::max<int64_t>(target - total, 1));
    total += f.size;
    files.push_back(std::move(f));
  }

  // Which files get which planted text: each file at most one kind.
  std::vector<size_t> order(files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (size_t i = order.size(); i > 1; --i)
    std::swap(order[i - 1], order[Below(i)]);
  size_t next = 0;
  auto take = [&](int64_t min_size) -> ContentFile& {
    if (next >= order.size()) Bug("too few files for the plants");
    ContentFile& f = files[order[next++]];
    if (f.size < min_size) {
      total += min_size - f.size;
      f.size = min_size;
    }
    return f;
  };
  std::map<std::string, int64_t> counts;
  auto plant = [&](ContentFile& f, int64_t offset, const std::string& text,
                   const std::string& kind) {
    f.plants.push_back({offset, text, kind});
  };
  const std::vector<std::string> needles = {"needle", "NEEDLE", "Needle"};
  const std::vector<std::string> umlauts_utf8 = {
      kUmlautUtf8, kUmlautUtf8Upper, "N\xC3\xA4" "del", "n\xC3\x84" "DEL"};
  const std::vector<std::string> umlauts_cp437 = {
      kUmlautCp437, kUmlautCp437Upper, "N\x84" "del", "n\x8E" "DEL"};

  for (int i = 0; i < n_start; ++i) {
    ContentFile& f = take(64);
    plant(f, 0, needles[static_cast<size_t>(i) % needles.size()],
          "needle_start");
    f.hit_needle = true;
  }
  // Across the first read's end: starting 1 to 5 bytes before it.
  for (int i = 0; i < n_across1; ++i) {
    ContentFile& f = take(kBoundary1 + 4096);
    plant(f, kBoundary1 - 1 - i % 5, RandomCase("needle"),
          "needle_across_60064");
    f.hit_needle = true;
  }
  for (int i = 0; i < n_across2; ++i) {
    ContentFile& f = take(kBoundary2 + 4096);
    plant(f, kBoundary2 - 1 - i % 5, RandomCase("needle"),
          "needle_across_120064");
    f.hit_needle = true;
  }
  for (int i = 0; i < n_inside; ++i) {
    ContentFile& f = take(1024);
    int times = static_cast<int>(Between(1, 3));
    for (int k = 0; k < times; ++k)
      plant(f, Between(0, f.size - 6), RandomCase("needle"), "needle_inside");
    f.hit_needle = true;
  }
  for (int i = 0; i < n_end; ++i) {
    ContentFile& f = take(1024);
    plant(f, f.size - 6, RandomCase("needle"), "needle_end");
    f.hit_needle = true;
  }
  // The umlaut text, in UTF-8 and in CP437; some across the first
  // boundary (in UTF-8 also with the boundary inside the two-byte "ä").
  auto plant_umlauts = [&](const std::vector<std::string>& variants, int n,
                           const std::string& kind) {
    for (int i = 0; i < n; ++i) {
      const std::string& text = variants[static_cast<size_t>(i) %
                                         variants.size()];
      int64_t len = static_cast<int64_t>(text.size());
      int where = i % 4;
      ContentFile& f = take(where == 1 ? kBoundary1 + 4096 : 1024);
      int64_t offset = where == 0   ? 0
                       : where == 1 ? kBoundary1 - 1 - i / 4 % (len - 1)
                                    : Between(0, f.size - len);
      plant(f, offset, text, kind);
      if (offset < kBoundary1 && offset + len > kBoundary1)
        counts["umlaut_across_60064"]++;  // one plant per file
      f.hit_umlaut = true;
    }
  };
  plant_umlauts(umlauts_utf8, n_utf8, "umlaut_utf8");
  plant_umlauts(umlauts_cp437, n_cp437, "umlaut_cp437");
  // Near misses: texts that begin like the sought ones but are no hit.
  // Each is framed by blanks, so no two of them can join into a hit.
  const std::vector<std::string> near = {
      " needl. ", " NEEDL ", " neeedle ", " nee-dle ", " eedle ", " Nadel ",
      " NAEDEL ", " n\xC3\xA4" "de ", " N\x8E" "DE ", " n\xC3\xB6" "del "};
  for (int i = 0; i < n_near; ++i) {
    ContentFile& f = take(1024);
    int times = static_cast<int>(Between(1, 4));
    for (int k = 0; k < times; ++k) {
      const std::string& text = Pick(near);
      plant(f, Between(0, f.size - static_cast<int64_t>(text.size())), text,
            "near_miss");
    }
  }

  const int64_t max_size = 16 << 20;
  std::string pool = MakeTextPool(static_cast<size_t>(max_size) * 3 / 2);
  std::string buf;
  std::string plants_log;
  int64_t needle_files = 0, umlaut_files = 0, near_files = 0;
  for (ContentFile& f : files) {
    auto start = static_cast<size_t>(
        Below(pool.size() - static_cast<size_t>(f.size) + 1));
    buf.assign(pool, start, static_cast<size_t>(f.size));
    for (const Plant& p : f.plants) {
      buf.replace(static_cast<size_t>(p.offset), p.text.size(), p.text);
      char line[64];
      std::snprintf(line, sizeof line, "%lld %s ",
                    static_cast<long long>(p.offset), p.kind.c_str());
      plants_log += line;
      for (unsigned char c : p.text) {
        std::snprintf(line, sizeof line, "%02x", c);
        plants_log += line;
      }
      plants_log += " " + f.path + "\n";
    }
    std::unordered_set<std::string> kinds;
    for (const Plant& p : f.plants)
      if (kinds.insert(p.kind).second) counts[p.kind]++;  // files, not plants
    needle_files += f.hit_needle;
    umlaut_files += f.hit_umlaut;
    near_files += !f.plants.empty() && !f.hit_needle && !f.hit_umlaut;
    int fd = openat(root_fd, f.path.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Die("cannot create " + f.path);
    WriteAll(fd, buf.data(), buf.size(), f.path);
    int64_t time = RandomTime();
    timespec times[2] = {Stamp(time), Stamp(time)};
    if (futimens(fd, times) != 0 || close(fd) != 0)
      Die("cannot finish " + f.path);
  }
  for (size_t i = 0; i < dirs.size(); ++i) {
    timespec times[2] = {Stamp(dir_times[i]), Stamp(dir_times[i])};
    if (utimensat(root_fd, dirs[i].c_str(), times, 0) != 0)
      Die("cannot stamp " + dirs[i]);
  }
  close(root_fd);
  WriteTextFile(SidePath(root, ".plants"), plants_log);

  Manifest m;
  m.Add("kind", "content");
  m.Add("scale", std::to_string(scale));
  m.Add("dirs", static_cast<int64_t>(dirs.size() - 1));
  m.Add("files", static_cast<int64_t>(files.size()));
  m.Add("file_bytes", total);
  m.Add("needle", "needle");
  m.Add("needle_files", needle_files);
  for (const char* k : {"needle_start", "needle_across_60064",
                        "needle_across_120064", "needle_inside", "needle_end"})
    m.Add(k, counts[k]);
  m.Add("umlaut", kUmlautUtf8);
  m.Add("umlaut_files", umlaut_files);
  m.Add("umlaut_utf8_files", counts["umlaut_utf8"]);
  m.Add("umlaut_cp437_files", counts["umlaut_cp437"]);
  m.Add("umlaut_across_60064", counts["umlaut_across_60064"]);
  m.Add("near_miss_files", near_files);
  WriteManifest(root, m);
}

// The trees of many small files: opening and status calls weigh more
// than reading here. Both have the same shape, at two sizes.
const std::string kLongNeedle = "a needle in the haystack";

struct SmallShape {
  const char* kind;
  uint64_t seed;
  int tops;        /// directories D000.. in the root, at scale 1
  int subs;        /// directories SUB1.. in each of them
  int files;       /// at scale 1; spread over all the directories
  int plants;      /// files holding kLongNeedle, at scale 1
  int64_t min_size, max_size;  /// of a file without the text across a read
};

// 30,000 files of tens of KB in 250 directories.
const SmallShape kSmallTree = {"small", 0x5A454B534D414CULL,  // "ZEKSMAL"
                               50, 4, 30000, 40, 4 << 10, 48 << 10};
// 1,000,000 files of 1 to 4 KB in 10,000 directories: about 2.5 GB, so
// the tree stays in the page cache of a machine with a few GB free.
const SmallShape kMillionTree = {"million", 0x5A454B4D494C4CULL,  // "ZEKMILL"
                                 400, 24, 1000000, 100, 1 << 10, 4 << 10};

void MakeSmall(const std::string& root, double scale, const SmallShape& shape) {
  rng.seed(shape.seed);
  int root_fd = OpenRoot(root);
  int tops = Scaled(shape.tops * std::sqrt(scale), 1.0, 2);
  std::vector<std::string> dirs;
  for (int t = 0; t < tops; ++t) {
    std::string top = "D" + std::to_string(1000 + t).substr(1);
    dirs.push_back(top);
    for (int s = 1; s <= shape.subs; ++s)
      dirs.push_back(top + "/SUB" + std::to_string(s));
  }
  for (const std::string& d : dirs)
    if (mkdirat(root_fd, d.c_str(), 0755) != 0) Die("cannot make " + d);
  const int n_files = Scaled(shape.files, scale, 20);
  const int n_plants = Scaled(shape.plants, scale, 8);
  std::string pool = MakeTextPool(200 << 10);
  std::vector<int> planted(static_cast<size_t>(n_files), 0);
  for (int i = 0; i < n_plants; ++i) {
    size_t k;
    do k = Below(static_cast<uint64_t>(n_files)); while (planted[k]);
    planted[k] = 1 + i % 4;  // 1, 2: inside; 3: at the start; 4: across
  }
  int64_t bytes = 0, hits = 0;
  std::unordered_set<std::string> taken;
  std::string buf;
  for (int i = 0; i < n_files; ++i) {
    const std::string& dir = Pick(dirs);
    std::string path;
    do path = dir + "/" + ContentFileName(i);
    while (taken.count(UpperKey(path)));
    taken.insert(UpperKey(path));
    int64_t size = planted[static_cast<size_t>(i)] == 4
                       ? kBoundary1 + Between(1024, 8192)
                       : Between(shape.min_size, shape.max_size);
    auto start = static_cast<size_t>(
        Below(pool.size() - static_cast<size_t>(size) + 1));
    buf.assign(pool, start, static_cast<size_t>(size));
    int64_t len = static_cast<int64_t>(kLongNeedle.size());
    switch (planted[static_cast<size_t>(i)]) {
      case 1: case 2:
        buf.replace(static_cast<size_t>(Between(0, size - len)), len,
                    RandomCase(kLongNeedle));
        break;
      case 3: buf.replace(0, len, kLongNeedle); break;
      case 4:
        buf.replace(static_cast<size_t>(kBoundary1 - len / 2), len,
                    RandomCase(kLongNeedle));
        break;
    }
    hits += planted[static_cast<size_t>(i)] != 0;
    bytes += size;
    int fd = openat(root_fd, path.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Die("cannot create " + path);
    WriteAll(fd, buf.data(), buf.size(), path);
    int64_t time = RandomTime();
    timespec times[2] = {Stamp(time), Stamp(time)};
    if (futimens(fd, times) != 0 || close(fd) != 0)
      Die("cannot finish " + path);
  }
  close(root_fd);
  Manifest m;
  m.Add("kind", shape.kind);
  m.Add("scale", std::to_string(scale));
  m.Add("dirs", static_cast<int64_t>(dirs.size()));
  m.Add("files", n_files);
  m.Add("file_bytes", bytes);
  m.Add("long_needle", kLongNeedle);
  m.Add("long_needle_files", hits);
  WriteManifest(root, m);
}

// One flat directory: the listing of a very large directory.
void MakeFlat(const std::string& root, double scale) {
  rng.seed(0x5A454B464C4154ULL);  // "ZEKFLAT"
  int root_fd = OpenRoot(root);
  const int n_files = Scaled(400000, scale, 100);
  for (int i = 0; i < n_files; ++i) {
    double u = Unit();
    std::string name = u < 0.4   ? "F" + std::to_string(i) + ".DAT"
                       : u < 0.8 ? "file" + std::to_string(100000 + i) + ".dat"
                                 : "Report " + std::to_string(i) + ".final.txt";
    int fd = openat(root_fd, name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || close(fd) != 0) Die("cannot create " + name);
  }
  close(root_fd);
  Manifest m;
  m.Add("kind", "flat");
  m.Add("scale", std::to_string(scale));
  m.Add("dirs", 0);
  m.Add("files", n_files);
  m.Add("file_bytes", 0);
  WriteManifest(root, m);
}

[[noreturn]] void Usage() {
  std::fputs("usage: gen_tree names|content|small|million|flat ROOT [--scale S]\n",
             stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) Usage();
  std::string mode = argv[1];
  std::string root = argv[2];
  double scale = 1.0;
  if (argc == 5) {
    if (std::string(argv[3]) != "--scale") Usage();
    char* end = nullptr;
    scale = std::strtod(argv[4], &end);
    if (*end || !(scale > 0) || scale > 10) Usage();
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.empty() || root == "/") Usage();
  errno = 0;
  if (mode == "names") {
    MakeNames(root, scale);
  } else if (mode == "content") {
    MakeContent(root, scale);
  } else if (mode == "small") {
    MakeSmall(root, scale, kSmallTree);
  } else if (mode == "million") {
    MakeSmall(root, scale, kMillionTree);
  } else if (mode == "flat") {
    MakeFlat(root, scale);
  } else {
    Usage();
  }
  return 0;
}
