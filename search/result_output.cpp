#include "search/result_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "options/hit_routes.h"
#include "options/settings.h"
#include "search/matcher.h"
#include "search/progress.h"
#include "search/run_state.h"
#include "support/convert.h"
#include "support/dos_files.h"
#include "support/dos_path.h"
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
bool IsDefaultName(const Str& name) {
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
    IoError(host, refuse_link && err == ELOOP
                      ? kDosAccessDenied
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

Str BuildResultEntry(const Str& path, const DosEntry& e) {
  Text<49> field(path + "  " + kDotFill);
  return field + AttributeLetters(e.attr) + " " + LongText(e.size, 9) + " " +
         EntryDateText(e.time);
}

Str PathOnlyDir(const Str& entry_dir) {
  Str d = entry_dir;
  if (d.Last() == '\\') d.Set(d.size() - 1, ' ');
  return d;
}

Str ExpandBatchLine(const Str& templ, const Str& dir, const Str& name) {
  Str line = templ;
  if (UpperCase(line).Contains("@V")) {
    Str rest = dir.Sub(3) + RepeatChar(9, '\\');
    Str levels[9];
    for (Str& level : levels) level = Text<8>(NextField(rest, '\\'));
    for (int i = 0; i < 9; ++i)
      ReplaceText(line, "@V" + Str::Repeat(1, '1' + i), levels[i], 0);
    ReplaceText(line, "@V", dir, 0);
  }
  int dot = name.Find('.');
  Str base = dot < 0 ? name : name.Sub(0, dot);
  Str ext = dot < 0 ? Str() : name.Sub(dot, 4);
  ReplaceText(line, "@Z", dir + name, 0);
  ReplaceText(line, "@L", dir.Sub(0, 2), 0);
  ReplaceText(line, "@D", base, 0);
  ReplaceText(line, "@F", name, 0);
  ReplaceText(line, "@X", ext, 0);
  return line;
}

Str WriteResult(const Str& dir, const DosEntry& e,
                const std::string& host_path) {
  const SearchSettingsRecord& s = SearchSettings;
  const HitRoutesRecord& to = HitRoutes;
  if (to.TreeSizeLines) return Str();
  if (to.CountedOnScreen) ShowRunningCount();

  Str name(e.name);
  Str path = dir + name;
  // The result line is made only where it goes: a quiet run shows no hit.
  bool line_used = to.ShownOnScreen || to.ToSelectorList || to.ToOutputFile;
  Str entry = line_used ? BuildResultEntry(path, e) : Str();
  if (to.ToSelectorList)
    WriteSelectorLine(SelectorListLine(entry.view(), host_path));

  // With "/X" only what is shown changes; everything after the output
  // line (the batch values, the file actions, the directory of the hit)
  // keeps the real directory, which names files that exist.
  Str shown =
      s.PathOnly && line_used ? BuildResultEntry(PathOnlyDir(dir), e) : entry;
  if (to.ToOutputFile || to.ToFileList) {
    Str line = shown;
    if (to.ToFileList) line = TrimRight(path);
    if (s.PathOnly) line = TrimRight(PathOnlyDir(dir));
    if (s.MakeBatch) line = ExpandBatchLine(s.MakeBatchCommand, dir, name);
    WriteOutFileLine(line);
  }
  return shown;
}

void CreateOutFile(const Str& name) {
  Close(RunState.OutFile, RunState.OutFileHostPath);
  std::string host = ResolveUserPath(name);
  if (host.empty()) IoError(Cp437ToUtf8(name.view()), kDosPathNotFound);
  RunState.OutFile = CreateFile(host, IsDefaultName(name));
  RunState.OutFileHostPath = host;
}

void CreateSelectorFile(const std::string& host_path) {
  Close(RunState.SelectorFile, RunState.SelectorHostPath);
  RunState.SelectorFile = CreateFile(host_path);
  RunState.SelectorHostPath = host_path;
}

void WriteOutFileLine(const Str& line) {
  WriteLine(RunState.OutFile, RunState.OutFileHostPath, line.view());
}

void WriteSelectorLine(std::string_view line) {
  WriteLine(RunState.SelectorFile, RunState.SelectorHostPath, line);
}

void CloseOutFile() { Close(RunState.OutFile, RunState.OutFileHostPath); }

void CloseSelectorFile() {
  Close(RunState.SelectorFile, RunState.SelectorHostPath);
}
