#include "hits/result_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "hits/hit_routes.h"
#include "options/settings.h"
#include "search/matcher.h"
#include "hits/progress.h"
#include "search/run_state.h"
#include "support/convert.h"
#include "support/dos_files.h"
#include "support/dos_path.h"
#include "support/host_path.h"
#include "support/selector_line.h"
#include "support/xerror.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

namespace {

// The names the run writes to when the user named none. They are created
// in the working directory, which others may write to as well: a link
// planted there under such a name must not carry the output elsewhere nor
// create its target, so it is refused. A name the user typed is opened as
// any tool opens it, through links and onto devices.
bool IsDefaultName(std::string_view name) {
  return name == "ZEK.OUT" || name == "ZEK.LST" || name == "MAKBAT.BAT";
}

FILE* CreateFile(const std::string& host, bool refuse_link = false) {
  int fd = open(host.c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC |
                    (refuse_link ? O_NOFOLLOW : 0),
                0666);
  FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!f) {
    int err = errno;
    if (fd >= 0) close(fd);
    // A file that is being created is missing only when its directory is.
    IoError(host, refuse_link && err == ELOOP ? kDosAccessDenied
                  : err == ENOENT             ? kDosPathNotFound
                                  : DosErrorFromErrno(err, kDosWriteError));
  }
  return f;
}

void WriteLine(FILE* f, const std::string& host, std::string_view line) {
  if (!f) return;
  if (std::fwrite(line.data(), 1, line.size(), f) != std::size_t(line.size()) ||
      std::fwrite("\r\n", 1, 2, f) != 2)
    IoError(host, DosErrorFromErrno(errno, kDosWriteError));
}

void Close(FILE*& f, const std::string& host) {
  if (!f) return;
  int rc = std::fclose(f);
  f = nullptr;
  if (rc != 0) IoError(host, DosErrorFromErrno(errno, kDosWriteError));
}

}  // namespace

Text<4> AttributeLetters(uint8_t attr) {
  Text<4> a = Text<4>::Repeat(4, 0xFA);
  if (attr & kAttrArchive) a.Set(0, 'A');
  if (attr & kAttrSystem) a.Set(1, 'S');
  if (attr & kAttrHidden) a.Set(2, 'H');
  if (attr & kAttrReadOnly) a.Set(3, 'R');
  return a;
}

Str BuildResultEntry(std::string_view path, const DosEntry& e) {
  Text<49> field = Text<49>::FromBytes(path.substr(0, 49));
  field.Append("  ");
  field += kDotFill;
  return field + AttributeLetters(e.attr) + " " + LongText(e.size, 9) + " " +
         EntryDateText(e.time);
}

LongStr PathOnlyDir(std::string_view entry_dir) {
  LongStr d(entry_dir);
  if (!d.empty() && d.back() == '\\') d.back() = ' ';
  return d;
}

namespace {

// The directory level i (1-based) below the drive's root of dir ("C:\A\B\"),
// cut to eight characters as the placeholder has it; empty past the end.
LongStr DirLevel(std::string_view dir, int i) {
  std::size_t pos = dir.size() < 3 ? dir.size() : 3;
  for (int level = 1; level < i && pos < dir.size(); ++level) {
    std::size_t end = dir.find('\\', pos);
    pos = end == std::string_view::npos ? dir.size() : end + 1;
  }
  std::size_t end = dir.find('\\', pos);
  if (end == std::string_view::npos) end = dir.size();
  return LongStr(dir.substr(pos, std::min<std::size_t>(end - pos, 8)));
}

}  // namespace

LongStr ExpandBatchLine(std::string_view templ, std::string_view dir,
                        std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = dot == std::string_view::npos ? name
                                                         : name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos
                             ? std::string_view()
                             : name.substr(dot, 4);
  // One pass from left to right: a value put in is never searched again,
  // so a name holding "@F" stays as it is. "@V1".."@V9" are tried before
  // "@V".
  LongStr line;
  std::size_t i = 0;
  while (i < templ.size()) {
    if (templ[i] != '@' || i + 1 >= templ.size()) {
      line += templ[i++];
      continue;
    }
    uint8_t key = UpperChar(static_cast<uint8_t>(templ[i + 1]));
    std::size_t used = 2;
    if (key == 'V' && i + 2 < templ.size() && templ[i + 2] >= '1' &&
        templ[i + 2] <= '9') {
      line += DirLevel(dir, templ[i + 2] - '0');
      used = 3;
    } else if (key == 'V') {
      line += dir;
    } else if (key == 'Z') {
      line += dir;
      line += name;
    } else if (key == 'L') {
      line += dir.substr(0, 2);
    } else if (key == 'D') {
      line += base;
    } else if (key == 'F') {
      line += name;
    } else if (key == 'X') {
      line += ext;
    } else {
      used = 1;
      line += '@';
    }
    i += used;
  }
  return line;
}

Str WriteResult(std::string_view dir, const DosEntry& e,
                std::string_view host_dir) {
  const SearchSettingsRecord& s = SearchSettings;
  const HitRoutesRecord& to = HitRoutes;
  if (to.TreeSizeLines) return Str();
  if (to.CountedOnScreen) ShowRunningCount();

  std::string_view name = e.name.view();
  // The result line is made only where it goes: a quiet run shows no hit.
  bool line_used = to.ShownOnScreen || to.ToSelectorList || to.ToOutputFile;
  if (!line_used && !to.ToFileList) return Str();
  LongStr path = LongStr(dir) + LongStr(name);
  Str entry = line_used ? BuildResultEntry(path, e) : Str();
  // A volume label names no file: its line carries the directory itself.
  if (to.ToSelectorList)
    WriteSelectorLine(
        SelectorListLine(entry.view(), JoinHost(host_dir, e.host_name)));

  // With "/X" only what is shown changes; everything after the output
  // line (the batch values, the file actions, the directory of the hit)
  // keeps the real directory, which names files that exist.
  Str shown =
      s.PathOnly && line_used ? BuildResultEntry(PathOnlyDir(dir), e) : entry;
  if (to.ToOutputFile || to.ToFileList) {
    // Whatever names a file is written whole.
    LongStr line(shown.view());
    if (to.ToFileList) line = TrimRightLong(path);
    if (s.PathOnly) line = TrimRightLong(PathOnlyDir(dir));
    if (s.MakeBatch) line = ExpandBatchLine(s.MakeBatchCommand, dir, name);
    WriteOutFileLine(line);
  }
  return shown;
}

void CreateOutFile(std::string_view name) {
  Close(RunState.OutFile, RunState.OutFileHostPath);
  std::string host = ResolveTypedPath(name);
  if (host.empty()) IoError(std::string(name), kDosPathNotFound);
  RunState.OutFile = CreateFile(host, IsDefaultName(name));
  RunState.OutFileHostPath = host;
}

void CreateSelectorFile(const std::string& host_path) {
  Close(RunState.SelectorFile, RunState.SelectorHostPath);
  RunState.SelectorFile = CreateFile(host_path);
  RunState.SelectorHostPath = host_path;
}

void WriteOutFileLine(std::string_view line) {
  WriteLine(RunState.OutFile, RunState.OutFileHostPath, line);
}

void WriteSelectorLine(std::string_view line) {
  WriteLine(RunState.SelectorFile, RunState.SelectorHostPath, line);
  ++RunState.SelectorLines;
}

void CloseOutFile() { Close(RunState.OutFile, RunState.OutFileHostPath); }

void CloseSelectorFile() {
  Close(RunState.SelectorFile, RunState.SelectorHostPath);
}
