#include "app/run_sequence.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "support/stopwatch.h"
#include "browse/result_browser.h"
#include "options/drive_select.h"
#include "hits/hit_routes.h"
#include "hits/hit_sink.h"
#include "help/online_help.h"
#include "options/option_parser.h"
#include "support/run_end.h"
#include "options/long_masks.h"
#include "options/settings.h"
#include "help/syntax_screen.h"
#include "help/title_block.h"
#include "search/content_search.h"
#include "hits/progress.h"
#include "hits/result_output.h"
#include "search/run_state.h"
#include "hits/tree_size.h"
#include "search/walk.h"
#include "support/convert.h"
#include "support/dos_files.h"
#include "support/dos_path.h"
#include "support/drives.h"
#include "support/end_dir.h"
#include "support/exit_hooks.h"
#include "support/program_args.h"
#include "support/scratch_dir.h"
#include "support/thread_count.h"
#include "support/std_descriptors.h"
#include "support/xerror.h"
#include "tui/color_maps.h"
#include "tui/cursor.h"
#include "support/text_base.h"
#include "tui/full_screen.h"
#include "tui/select_box.h"
#include "tui/screen_save.h"
#include "tui/windows.h"
#include "tui/frames.h"
#include "tui/keyboard_input.h"
#include "tui/keys.h"
#include "tui/screen_writer.h"
#include "tui/signals.h"
#include "tui/terminal_output.h"
#include "tui/text_page.h"

namespace {

// The column the duration stands in; the part before it is cut there.
constexpr int kDurationColumn = 66;
// More hits than fit below the title block have scrolled it away.
constexpr int kHitsBelowTitle = 13;

CursorShape start_cursor;
// Where the run ends after a pick in a browser; empty without one.
std::string picked_host_dir;
// The most lines a browser offers; a longer list is refused with a line
// below the summary.
constexpr int64_t kBrowserMostLines = 49999;
// Set when the browser was refused for the list's length.
bool browser_refused = false;

void LineEnd() { ConsoleWriteText("\r\n"); }

// A second copy started from the browser's shell, whose prompt says ZEK.
void RefuseSecondCopy() {
  if (!UpperCase(GetEnvText("PROMPT")).Contains("ZEK")) return;
  WriteMarkedLn(14, 4, 0,
                "Fehler : ZEK ist bereits gestartet, mit EXIT + ◄─┘ "
                "DOS-Shell beenden !"_cp + '\a');
  EndProgram(0);
}

// The summary of the options, each line under the one before.
void WriteOptionSummary() {
  const SearchSettingsRecord& s = SearchSettings;
  RunStateRecord& r = RunState;
  WriteMarked(7, 0, 15, "Parameter .. : $");
  ConsoleWriteText(Text<56>(UpperCase(TrimLeft(s.ParamDisplay))).view());
  LineEnd();

  if (!s.SubtreeRoot.empty()) {
    RunState.SearchRoot = s.SubtreeRoot;
    WriteMarkedLn(7, 0, 15,
                  "Suchpfad ... : $" + Str::FromBytes(RunState.SearchRoot));
  } else {
    Str drives = BuildDriveList();
    RunState.SearchRoot = LongStr(drives.view());
    WriteMarkedLn(7, 0, 15, "Suchlaufwerke: $" + drives);
  }

  Str masks = ShownMasks();
  WriteMarkedLn(7, 0, 15, "Suchmaske .. : $" + Text<56>(masks) + "%");

  if (s.WriteOutputFile) {
    ++r.HeaderLines;
    WriteMarkedLn(7, 0, 15, "Ausgabdatei  : $" + s.OutputFileName + "%");
    CreateOutFile(s.OutputFileTyped);
  }
  if (s.WriteListFile) {
    ++r.HeaderLines;
    WriteMarkedLn(7, 0, 15, "Ausgabeliste : $" + s.ListFileName + "%");
    CreateOutFile(s.ListFileTyped);
    if (HitRoutes.TreeSizeLines) WriteTreeListHeader();
  }
  if (s.UseSelector) {
    ++r.HeaderLines;
    WriteMarkedLn(7, 0, 15,
                  "Auswahl über Selektor angewählt (bis max. "_cp + "50000" +
                      " gefundene Einträge)"_cp);
    CreateSelectorFile(s.SelectorFileName);
  }
  if (s.FileAction != kNoAction) {
    ++r.HeaderLines;
    Str what = s.FileAction == kDelete ? "gelöscht.%"_cp
               : s.FileAction == kMove
                   ? "nach " + Str::FromBytes(s.TargetPath) + " verschoben.%"
                   : "nach " + Str::FromBytes(s.TargetPath) + " kopiert.%";
    WriteMarkedLn(7, 0, 15, "Dateioption  : $Gefundene Dateien werden " + what);
  }

  ConsoleWriteText(RepeatChar(79, 0xC4).view());
  LineEnd();

  if (HitRoutes.CountedOnScreen) {
    WriteMarkedLn(7, 0, 15, "Bisher gefundene Dateien : $0%");
    RunState.CountRow = WhereY();
  }
}

// One walk over the tree at SearchRoot.
void WalkSearchRoot() {
  ShowProgress();
  RunState.DirDepth = 0;
  RunState.TreeFiles = 0;
  RunState.TreeDirs = 0;
  RunState.TreeBytes = 0;
  WalkTree(RunState.SearchRoot);
}

void WalkDrives() {
  RunStateRecord& r = RunState;
  if (!SearchSettings.SubtreeRoot.empty()) {
    r.SearchRoot = SearchSettings.SubtreeRoot;
    if (r.SearchRoot.size() > 1 && r.SearchRoot[1] == ':')
      r.DriveLabel =
          TrimRight(VolumeLabel(Str::FromBytes(r.SearchRoot.substr(0, 2))));
    WalkSearchRoot();
    return;
  }
  for (int i = 0; i < DriveList.size() && !r.Abort; ++i) {
    r.SearchRoot.clear();
    r.SearchRoot += static_cast<char>(DriveList[i]);
    r.SearchRoot += ':';
    r.DriveLabel = TrimRight(VolumeLabel(Str::FromBytes(r.SearchRoot)));
    WalkSearchRoot();
  }
}

// Makes the hit's entry directory ("C:\DOS\", "C:\") current, drive and
// directory. A hit in a root ends in that root, not in whatever directory
// its drive stood at.
void ChangeToHitDir(const LongStr& entry_dir, const std::string& host_dir) {
  LongStr dir = entry_dir;
  if (dir.size() > 3) dir.pop_back();
  if (!ChangeDrive(static_cast<char>(dir[0])) || !ChangeDir(dir))
    IoError(host_dir, kDosPathNotFound);
}

// The directory of a picked line's host path: a file's directory, or the
// directory itself (a volume label's line, a tree-size line).
std::string PickedDir(const std::string& host, bool is_dir) {
  std::string dir = host;
  if (!is_dir && !dir.empty() && dir.back() != '/') {
    size_t slash = dir.rfind('/');
    if (slash != std::string::npos) dir.erase(slash + 1);
  }
  // "/srv/DOCS/" ends as "/srv/DOCS", the root stays "/".
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// A line whose host path was lost (cut by the text base) names no
// directory: the run ends where it started.
void ChangeToPickedDir(const std::string& host_dir) {
  if (host_dir.empty()) return;
  if (chdir(host_dir.c_str()) != 0) IoError(host_dir, kDosPathNotFound);
  picked_host_dir = host_dir;
}

// The row above the running count takes the pick's line; a run without
// the count line writes it where the cursor stands.
void GoToPickRow() {
  RunStateRecord& r = RunState;
  if (r.CountRow == 25) r.CountRow = 24;
  int row = r.CountRow - 1;
  if (row < 1) {
    ConsoleWrite('\r');
    ClearToLineEnd();
    return;
  }
  ClearLineFrom(1, row);
  GotoXY(1, row);
}

void ShowPickedFile() {
  RunStateRecord& r = RunState;
  r.PickedEntry = BrowserPick.PickedEntry;
  GoToPickRow();
  if (!r.PickedEntry.empty() && r.PickedEntry[1] != ' ') {
    int fill = r.PickedEntry.Find(0xFA);
    Str shown = r.PickedEntry;
    if (fill >= 0) shown = r.PickedEntry.Sub(0, fill);
    ConsoleWriteText(("Gewählte Datei:"_cp + shown).view());
    LineEnd();
    ChangeToPickedDir(PickedDir(BrowserPick.PickedHostPath, false));
  } else {
    ConsoleWriteText("Keine Datei ausgewählt."_cp.view());
    LineEnd();
  }
  ++r.CountRow;
}

void ShowPickedDir() {
  RunStateRecord& r = RunState;
  r.PickedEntry = BrowserPick.PickedEntry;
  --r.CountRow;
  GoToPickRow();
  if (r.PickedEntry.empty()) return;
  r.PickedEntry = TrimRight(r.PickedEntry.Sub(39));
  ConsoleWriteText(("Gewähltes Verzeichnis: "_cp + r.PickedEntry).view());
  LineEnd();
  ChangeToPickedDir(PickedDir(BrowserPick.PickedHostPath, true));
  SetColors(7, 0);
}

// The hand-off to the browser over the selector list, which goes
// afterwards with its index.
void BrowseResults() {
  RunStateRecord& r = RunState;
  const SearchSettingsRecord& s = SearchSettings;
  CloseSelectorFile();
  if (r.FoundCount != 0) {
    int code = DisplayCombination();
    bool mono = code == 0 || code == 1 || code == 5 || code == 7 ||
                code == 239 || code == 255;
    if (mono) ColorScheme = 4;
    int window = mono ? AddWin(10, 1, 40, 20, 1, 0, 7, 1, 8, 7, Str())
                      : AddWin(10, 1, 40, 20, 1, 0, 3, 1, 0, 3, Str());
    // The result browser has a line per hit; the tree-size browser a line
    // per directory reported, however many files they hold.
    int64_t lines = HitRoutes.TreeSizeLines ? r.SelectorLines : r.FoundCount;
    if (lines > kBrowserMostLines) {
      browser_refused = true;  // told below the summary
    } else if (!HitRoutes.TreeSizeLines) {
      ResultBrowser(window);
      ShowPickedFile();
    } else {
      TreeSizeBrowser(window);
      ShowPickedDir();
    }
  }
  if (HostFileExists(s.SelectorFileName)) DeleteHostFile(s.SelectorFileName);
  if (!s.IndexFileName.empty() && HostFileExists(s.IndexFileName))
    DeleteHostFile(s.IndexFileName);
}

void WriteResults() {
  RunStateRecord& r = RunState;
  const HitRoutesRecord& to = HitRoutes;
  r.Duration = ElapsedSeconds();
  if (!RestoreStartDir()) IoError(r.StartHostDir, kDosPathNotFound);
  ConsoleWrite('\r');
  ConsoleWriteText(RepeatChar(79, ' ').view());

  r.SummaryLine1 =
      BuildSummaryLine1(r.DirCount, r.FileCount, r.ByteCount, r.Duration);
  SetColors(15, 0);
  r.SummaryLine2 = BuildSummaryLine2(r.FoundCount, r.FoundBytes);

  if (to.ToSelectorList) BrowseResults();

  if (r.FoundCount > kHitsBelowTitle && to.TitleScrolledAway) {
    LineEnd();
    WriteTitleBlock();
  }
  if (to.CountLineCleared) {
    ClearLineFrom(2, r.CountRow - 1);
    GotoXY(1, r.CountRow - 1);
  }
  WriteMarkedLn(7, 0, 15, "\r" + r.SummaryLine1);
  WriteMarkedLn(7, 0, 15, r.SummaryLine2);
  if (browser_refused)
    WriteMarkedLn(7, 0, 15,
                  "Mehr als "_cp + LongText(kBrowserMostLines, 1) +
                      " Einträge: die Auswahl wird nicht angeboten."_cp);
  if (to.ToOutputFile || to.ToFileList) CloseOutFile();
}

// The shell ends in the single hit's directory, otherwise where it was.
// A directory whose host path passes PATH_MAX is reached by no path, by
// the shell's "cd" as little as by this program: the run then ends where
// it started, as after several hits.
void ChooseEndDirectory() {
  RunStateRecord& r = RunState;
  if (r.FoundCount == 1 && !HitRoutes.ToSelectorList &&
      r.LastFoundHostDir.size() < PATH_MAX) {
    ChangeToHitDir(r.LastFoundDir, r.LastFoundHostDir);
    SetEndDirectory(r.LastFoundHostDir);
  } else if (!picked_host_dir.empty()) {
    SetEndDirectory(picked_host_dir);
  } else {
    SetEndDirectory(r.StartHostDir);
  }
}

// Where the run stands at its start: the current directory of the drive
// that holds the working directory, or the working directory itself when
// no drive holds it.
void NoteStartDir() {
  RunState.StartDir = CurrentDir();
  LongStr dos;
  if (HostToDosPath(".", dos)) {
    RunState.StartHostDir = CurrentHostDir();
    return;
  }
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) RunState.StartHostDir = cwd;
}

}  // namespace

void StartProgram(int argc, char** argv) {
  if (!OpenStandardDescriptors()) FailProgram(2);
  picked_host_dir.clear();
  browser_refused = false;
  if (RunEnd drives = StartDrives(); drives.due) EndRun(drives);
  // An unusable thread count ends the run before anything is shown, as an
  // unusable drive table does.
  RunEnd threads{.due = true, .exit_code = 2, .message = {}};
  if (!StartThreadCount(threads.message)) EndRun(threads);
  StartScratchDir();
  StartEndDirectory();
  StartProgramArgs(argc, argv);
  StartDosPaths();
  StartSettings();
  StartHitRoutes();
  SetWalkSink(kHitSink);
  StartRunState();
  StartDriveSelect();
  StartTextPage();
  StartColorMaps();
  StartFrames();
  StartCursor();
  StartTerminalOutput();
  StartSignals();
  StartKeyboardInput();
  StartKeys();
  StartScreenWriter();
  StartWindows();
  StartScreenSave();
  StartSelectBox();
  StartFullScreen();
  StartTextBase();
  StartResultBrowser();
  StartOnlineHelp();
  StartContentSearch();
}

bool AsksForHelp(const Str& word) {
  return !word.empty() && Str("?-?/?").Contains(word.view());
}

bool IsSoleWord(std::string_view word) {
  return ParamCount() == 1 && ParamStr(1).view() == word;
}

namespace {

// "--version": the version alone, without the title block, as a script
// reads it.
[[noreturn]] void WriteVersion() {
  ConsoleWriteText(("ZEK " + ProgramVersion() + "\r\n").view());
  EndProgram(0);
}

}  // namespace

Str BuildSummaryLine1(int64_t dirs, int64_t files, int64_t bytes,
                      double seconds) {
  Str line = "Ergebniss: $" + LongText(dirs, 4) + "%" + " Verz. mit $" +
             TrimLeft(LongText(files, 8)) + "% Dateien" + " (=" +
             LongText(bytes / 1048576, 1) + "MB)" + " durchsucht";
  // Cut at the duration's column, unless that would cut a number or a
  // word or run two words together: then the whole text and one blank.
  if (line.size() >= kDurationColumn)
    line += ' ';
  else
    line = Text<kDurationColumn>(line + RepeatChar(80, ' '));
  return line + "Suchdauer:$" + RealText(seconds, 3, 1) + "% s";
}

Str BuildSummaryLine2(int64_t found, int64_t found_bytes) {
  constexpr int64_t kMbFrom = 10 * 1048576;
  bool mb = found_bytes > kMbFrom;
  double amount = static_cast<double>(found_bytes) / 1024;
  if (mb) amount /= 1024;
  return "$    " + LongText(found, 11) + "% File(s) mit $" +
         TrimLeft(RealText(amount, 0, 2)) +
         (mb ? Str("% MB gefunden") : Str("% KB gefunden"));
}

void RunSequence() {
  start_cursor = GetCursorShape();
  if (IsSoleWord("--version")) WriteVersion();
  WriteTitleBlock();
  RefuseSecondCopy();
  if ((ParamCount() > 0 && AsksForHelp(ParamStr(1))) || IsSoleWord("--help"))
    EndRun(ShowOnlineHelp());
  if (ParamCount() == 0 && GetEnvText("ZEK").empty()) EndRun(ShowSyntax());

  NoteStartDir();
  ParseResult parsed = ParseOptions();
  if (parsed.end.due) EndRun(parsed.end);
  // The options are final: where the hits go is decided once, here.
  DecideHitRoutes();
  // The browser's files live in the scratch directory, made here once.
  if (SearchSettings.UseSelector) {
    if (RunEnd scratch = MakeScratchDir(); scratch.due) EndRun(scratch);
    NameScratchFiles();
  }
  RunState.HeaderLines += parsed.message_lines;
  WriteOptionSummary();
  HideCursor();
  TimerStart();
  WalkDrives();
  WriteResults();
  ChooseEndDirectory();

  SetCursorShape(start_cursor.start, start_cursor.end);
  ShowCursor();
  WriteMarkedLn(7, 0, 15, "*** Programm Ende ***");
  // No Windows runs around a Linux terminal, so the run never waits for a
  // key to keep a window open.
  EndProgram(0);
}
