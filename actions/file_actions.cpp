#include "actions/file_actions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/stopwatch.h"
#include "actions/file_copy.h"
#include "options/settings.h"
#include "support/convert.h"
#include "support/cp437.h"
#include "support/dos_files.h"
#include "support/dos_path.h"
#include "support/host_path.h"
#include "tui/key_codes.h"
#include "tui/keys.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

namespace {

void LineEnd() { ConsoleWriteText("\r\n"); }

// A line in the normal colours, over the row.
void OutcomeLine(int limit, std::initializer_list<MarkedPiece> pieces) {
  ConsoleWrite('\r');
  WriteMarkedPieces(7, 0, 15, limit, pieces);
  LineEnd();
}

// A line in red with the attention tone, over the row.
void RedLine(int fg, std::initializer_list<MarkedPiece> pieces) {
  WriteMarkedPieces(fg, 4, 14, 81, pieces);
  SetColors(7, 0);
  LineEnd();
  AttentionTone();
}

// A refusal replaces whatever the row shows.
void RefusalLine(std::initializer_list<MarkedPiece> pieces) {
  ConsoleWrite('\r');
  ClearToLineEnd();
  RedLine(7, pieces);
}

// Waits for the answer; true when it was J. Esc sets esc.
bool AnsweredYes(bool& esc) {
  WaitAnyKey();
  if (LastKey() == kEsc) esc = true;
  return UpperChar(LastKey()) == 'J';
}

// The directory of a hit by handle: the walk's own, or for a hit made
// without one, its host directory opened now.
class HitDir {
 public:
  explicit HitDir(const FoundFile& f) : fd_(f.dir_fd) {
    if (fd_ >= 0) return;
    std::size_t slash = f.host.rfind('/');
    std::string dir = slash == std::string::npos ? "." : f.host.substr(0, slash);
    if (dir.empty()) dir = "/";
    fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    owned_ = true;
  }
  ~HitDir() {
    if (owned_ && fd_ >= 0) close(fd_);
  }
  HitDir(const HitDir&) = delete;
  HitDir& operator=(const HitDir&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
  bool owned_ = false;
};

// The target directory, opened once (the first copy into it) and used by
// its handle from then on: a link put in its place later leads nowhere.
struct TargetDirHandle {
  std::string host;
  int fd = -1;
};
TargetDirHandle target_dir;

int TargetDirFd(const std::string& host) {
  if (target_dir.fd >= 0 && target_dir.host == host) return target_dir.fd;
  if (target_dir.fd >= 0) close(target_dir.fd);
  target_dir.host = host;
  target_dir.fd = host.empty() ? -1
                               : open(host.c_str(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return target_dir.fd;
}

// The entry name of dir_fd, links not followed; false when there is none.
bool StatAt(int dir_fd, const std::string& name, struct stat& st) {
  return dir_fd >= 0 && !name.empty() &&
         fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

FileId IdOf(const DosEntry& e) { return FileId{e.dev, e.ino}; }

// A host name folded for comparing without regard to case, as DOS
// compares: ASCII letters and the letters CP437 holds by its upper-case
// map; every other character stays itself, so names of characters CP437
// lacks never meet through a common "_".
std::u32string FoldedName(std::string_view name) {
  std::u32string out;
  std::size_t i = 0;
  while (i < name.size()) {
    char32_t cp = 0;
    std::size_t len = Utf8Decode(name, i, cp);
    if (len == 0) {
      cp = 0x110000 + static_cast<uint8_t>(name[i]);  // a byte of no UTF-8
      len = 1;
    } else {
      int b = Cp437FromUnicode(cp);
      if (b >= 0) cp = 0x120000 + UpperChar(static_cast<uint8_t>(b));
    }
    out += cp;
    i += len;
  }
  return out;
}

// The host name the hit's name has in the target directory: the name
// itself, else one that differs only in case (on DOS both are one name),
// else the hit's own name for a new file.
std::string NameInTarget(const std::string& dir_host, const std::string& name) {
  std::vector<std::string> names;
  int fd = TargetDirFd(dir_host);
  if (fd < 0 || !ReadHostNames(fd, names)) return name;
  std::u32string folded = FoldedName(name);
  const std::string* same_but_case = nullptr;
  for (const std::string& n : names) {
    if (n == name) return name;
    if (!same_but_case && FoldedName(n) == folded) same_but_case = &n;
  }
  return same_but_case ? *same_but_case : name;
}

// Copies with "... bitte warten ..." on the row; true when it worked,
// otherwise the failure is reported.
bool CopyShowingWait(const FoundFile& s, const CopyTarget& t) {
  ConsoleWriteText((BlankRowText() + "... bitte warten ...").view());
  HitDir dir(s);
  if (CopyFileAt(dir.fd(), s.entry.host_name.str(), TargetDirFd(t.dir_host),
                 t.host_name, IdOf(s.entry)) == 0)
    return true;
  // Whatever was written is gone; an existing target is as it was.
  RefusalLine({"$ Kopieren fehlgeschlagen: ", Unmarked(s.name),
               {" nach ", false, '$'}, Unmarked(t.name), {"%"}});
  return false;
}

const Str kBlank80 = Str::Repeat(80, ' ');

}  // namespace

FoundFile MakeFoundFile(std::string_view entry_dir,
                        const std::string& host_dir, const DosEntry& entry,
                        int dir_fd) {
  return FoundFile{LongStr(entry_dir) + LongStr(entry.name.view()),
                   JoinHost(host_dir, entry.host_name), entry, dir_fd};
}

CopyTarget TargetOf(const FoundFile& file) {
  const SearchSettingsRecord& s = SearchSettings;
  const LongStr& path = s.TargetPath;
  CopyTarget t{path, {}, {}, {}};
  uint8_t last = path.empty() ? 0 : static_cast<uint8_t>(path.back());
  if (!path.empty() && last != '\\' && last != '/' && last != ':')
    t.name += IsDosPath(path) ? '\\' : '/';
  t.name += file.entry.name.view();
  // The target directory was found when the options were read; without
  // one (a caller that set only the path) it is resolved here.
  std::string dir_host = s.TargetHostDir;
  if (dir_host.empty()) dir_host = ResolveUserPath(path);
  if (!dir_host.empty()) {
    t.dir_host = dir_host;
    t.host_name = NameInTarget(dir_host, file.entry.host_name.str());
    t.host = JoinHost(dir_host, t.host_name);
  }
  return t;
}

CopyOutcome CopyFoundFile(const FoundFile& s, const CopyTarget& t, bool& esc) {
  if (s.entry.attr & kAttrSystem) {
    RefusalLine({"$ System Datei ", Unmarked(s.name),
                 {" kann nicht kopiert werden%", false, '$'}});
    return CopyOutcome::kRefused;
  }
  // Creating the target would truncate the source.
  struct stat source_st, target_st;
  HitDir dir(s);
  int target_fd = TargetDirFd(t.dir_host);
  bool source_there = StatAt(dir.fd(), s.entry.host_name.str(), source_st);
  bool target_there = StatAt(target_fd, t.host_name, target_st);
  if (source_there && target_there && source_st.st_dev == target_st.st_dev &&
      source_st.st_ino == target_st.st_ino) {
    RefusalLine({"$ Datei kann nicht auf sich selbst kopiert werden: ",
                 Unmarked(s.name), {"%"}});
    return CopyOutcome::kOntoItself;
  }
  if (HostDiskFreeBytes(t.host) <= s.entry.size) {
    RefusalLine({"$ Kein Speicherplatz zum kopieren von ", Unmarked(s.name),
                 {" %", false, '$'}});
    return CopyOutcome::kRefused;
  }
  if (target_there) {
    TimerPause();
    WriteMarkedPieces(7, 0, 15, 255,
                      {BlankRowText() + "Datei: $", Unmarked(s.entry.name),
                       {"% ist in "}, Unmarked(SearchSettings.TargetPath),
                       {"$ bereits vorhanden%, überschreiben (J/N) ?"_cp}});
    ErrorTone();
    bool yes = AnsweredYes(esc);
    ConsoleWriteText(BlankRowText().view());
    CopyOutcome outcome = CopyOutcome::kDeclined;
    if (!yes) {
      OutcomeLine(81, {"Datei ", Unmarked(s.name), {" $nicht% kopiert"}});
    } else if (CopyShowingWait(s, t)) {
      OutcomeLine(83, {"kopiere $", Unmarked(s.name), {"% nach $"},
                       Unmarked(t.name), {"%" + kBlank80}});
      outcome = CopyOutcome::kCopied;
    } else {
      outcome = CopyOutcome::kFailed;
    }
    TimerResume();
    return outcome;
  }
  if (!source_there) return CopyOutcome::kNoSource;
  if (!CopyShowingWait(s, t)) return CopyOutcome::kFailed;
  OutcomeLine(83, {"Datei $", Unmarked(s.name), {"% nach $"},
                   Unmarked(t.name), {"% kopiert" + kBlank80}});
  return CopyOutcome::kCopied;
}

bool DeleteFoundFile(const FoundFile& f) {
  TimerPause();
  WriteMarkedPieces(7, 0, 15, 255,
                    {BlankRowText() + "Soll Datei $", Unmarked(f.name),
                     {"% gelöscht werden (J/N) ?"_cp}});
  bool esc = false;
  AnsweredYes(esc);
  ConsoleWriteText(BlankRowText().view());
  uint8_t answer = UpperChar(LastKey());
  if (answer == 'N') {
    OutcomeLine(81, {"Datei $", Unmarked(f.name), {"% nicht gelöscht."_cp}});
  } else if (answer == 'J') {
    HitDir dir(f);
    int code = dir.fd() < 0 ? kDosPathNotFound
               : f.entry.ino != 0
                   ? DeleteFileAt(dir.fd(), f.entry.host_name.str(),
                                  f.entry.dev, f.entry.ino)
                   : DeleteHostFile(f.host);
    if (code == 0) {
      OutcomeLine(81, {"Datei $", Unmarked(f.name),
                       {"% gelöscht."_cp + kBlank80}});
    } else {
      ConsoleWrite('\r');
      RedLine(15, {"Datei $", Unmarked(f.name),
                   {"% konnte $NICHT% gelöscht werden."_cp + kBlank80}});
    }
  }
  TimerResume();
  return esc;
}

bool ActOnFoundFile(const FoundFile& file) {
  if (file.entry.attr & (kAttrDirectory | kAttrLabel)) return false;
  bool esc = false;
  uint8_t action = SearchSettings.FileAction;
  if (action == kCopy || action == kMove) {
    CopyOutcome c = CopyFoundFile(file, TargetOf(file), esc);
    // A refusal, a failed copy or one onto the file itself leaves the
    // source as the only copy there is: its line is the hit's outcome.
    bool copy_in_target =
        c == CopyOutcome::kCopied || c == CopyOutcome::kDeclined;
    if (action == kMove && copy_in_target)
      esc = DeleteFoundFile(file) || esc;
  } else if (action == kDelete) {
    esc = DeleteFoundFile(file);
  }
  return esc;
}
