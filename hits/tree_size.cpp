#include "hits/tree_size.h"

#include "hits/hit_routes.h"
#include "options/settings.h"
#include "hits/progress.h"
#include "hits/result_output.h"
#include "search/run_state.h"
#include "support/convert.h"
#include "support/selector_line.h"
#include "tui/screen_writer.h"

namespace {

constexpr int kPathColumns = 41;

bool TreeSizeMode() { return HitRoutes.TreeSizeLines; }

Str Decimal(int64_t n) { return LongText(n, 1); }

// Files, directories, kilobytes, "KB" and the whole path, comma-separated.
LongStr TreeListLine(std::string_view path) {
  const RunStateRecord& r = RunState;
  Str counts = Decimal(r.TreeFiles) + "," + Decimal(r.TreeDirs) + "," +
               Decimal(r.TreeBytes / 1024) + ",\"KB\",\"";
  return LongStr(counts.view()) + LongStr(path) + "\"";
}

// With its colour markup: files, directories, kilobytes and the path in
// 41 columns, 79 characters without the markers.
Str TreeSizeLine(std::string_view path) {
  const RunStateRecord& r = RunState;
  Text<kPathColumns> shown =
      Text<kPathColumns>::FromBytes(path.substr(0, kPathColumns)) +
      RepeatChar(46, ' ');
  return "$" + LongText(r.TreeFiles, 5) + "% Dateien in$" +
         LongText(r.TreeDirs, 4) + "% Verz.=$" +
         LongText(r.TreeBytes / 1024, 7) + "% KB $" + shown + "%";
}

}  // namespace

void CountTreeDir() {
  if (TreeSizeMode()) ++RunState.TreeDirs;
}

void CountTreeFile(int64_t size) {
  if (!TreeSizeMode()) return;
  ++RunState.TreeFiles;
  RunState.TreeBytes += size;
}

void ReportTreeSize(std::string_view path, const std::string& host_path) {
  SearchSettingsRecord& s = SearchSettings;
  RunStateRecord& r = RunState;
  if (!TreeSizeMode() || r.DirDepth > s.TreeSizeDepth) return;
  if (r.TreeFiles == 0 && r.TreeDirs == 0 && r.TreeBytes == 0) return;

  const HitRoutesRecord& to = HitRoutes;
  Str line = TreeSizeLine(path);
  if (to.ShownOnScreen) {
    ++r.HeaderLines;
    // Over the progress line.
    WriteMarkedLn(7, 0, 15, "\r" + line);
  }
  Str plain = RemoveChar(RemoveChar(line, '$'), '%');
  // The output file and the file list share one channel; with both asked
  // for, the list has it, and a plain line among its comma-separated ones
  // would spoil it.
  if (to.ToFileList) WriteOutFileLine(TreeListLine(path));
  if (to.ToOutputFile) WriteOutFileLine(plain);
  if (to.ToSelectorList)
    WriteSelectorLine(SelectorListLine(plain.view(), host_path));
  r.TreeFiles = 0;
  r.TreeDirs = 0;
  r.TreeBytes = 0;

  if (s.PageWise) {
    // Esc at the page prompt ends the report with the stopwatch standing.
    CountPage(AfterEsc::kKeepStopwatchPaused);
    if (r.Abort) return;
  }
  ShowProgress();
}

void WriteTreeListHeader() {
  WriteOutFileLine("\"Dateien\",\"Verzeichnisse\",\"Summe\",\"\",\"Pfad\"");
}
