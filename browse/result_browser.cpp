#include "browse/result_browser.h"

#include <cstdlib>
#include <vector>

#include "browse/browser_tools.h"
#include "browse/prompt_batch.h"
#include "options/long_masks.h"
#include "options/settings.h"
#include "help/title_block.h"
#include "support/child_process.h"
#include "support/convert.h"
#include "support/cp437.h"
#include "support/dos_files.h"
#include "support/host_path.h"
#include "support/scratch_dir.h"
#include "support/selector_line.h"
#include "support/text_base.h"
#include "tui/cursor.h"
#include "tui/frames.h"
#include "tui/full_screen.h"
#include "tui/key_codes.h"
#include "tui/keys.h"
#include "tui/screen_save.h"
#include "tui/screen_writer.h"
#include "tui/select_box.h"
#include "tui/text_page.h"
#include "tui/view_rows.h"
#include "tui/windows.h"

BrowserPickRecord BrowserPick;

namespace {

constexpr int kDisplayChars = 73;
constexpr const char* kPromptPrefix = "[ZEK aktiv] ";

// The shell, searched afresh at every start of the result browser. The
// tools of S, E and A are looked up at the key press itself.
struct Tools {
  std::string shell;
  std::string shell_missing;  // the name the check reports
};
Tools tools;

int box_window = 0;

std::string ListLine(int32_t n) { return ReadLine(n); }

// A line longer than the text base's buffer comes back cut, and a cut
// host path could name another file: such a line names none.
std::string HostPathOf(int32_t n) {
  std::string raw = ReadRawLine(n);
  if (raw.size() >= static_cast<size_t>(kTextBaseBufferSize) &&
      raw.back() != '\n' && raw.back() != '\r')
    return {};
  return SplitSelectorLine(ListLine(n)).host;
}

std::string DisplayLine(int32_t n) { return DisplayLineOf(ListLine(n)).str(); }

// A volume label's line carries its directory: there is no file to act on.
bool NamesAFile(const std::string& host) {
  return !host.empty() && host.back() != '/';
}

// The screen's last row, below the window: the host path of the line
// under the bar, in full, as the DOS path in the line may be cut or an
// alias. A control in it is escaped as the selector list writes it.
void ShowHostPathOfFile(int32_t line) {
  std::string host = line > 0 ? HostPathOf(line) : std::string();
  SetViewFootRow(NamesAFile(host) ? EscapeListPath(host) : std::string());
}
void ShowHostPathOfDir(int32_t line) {
  SetViewFootRow(line > 0 ? EscapeListPath(HostPathOf(line)) : std::string());
}

void ReportMissing(const Str& name);

Str MissingShellName() {
  return Str::FromBytes(Utf8ToCp437(tools.shell_missing, Utf8Input::Word));
}

// On the screen's second row, between the top line and the box's frame:
// the box draws its inside again after every hot key.
void ReportMissing(const Str& name) {
  int left = Page.win_left, top = Page.win_top;
  int right = Page.win_right, bottom = Page.win_bottom;
  int col = Page.cur_col, row = Page.cur_row;
  SetWindow(1, 1, kPageCols, Page.rows);
  WriteDirect(1, 2, 14, 4, "Datei: " + name + " nicht gefunden." + '\a');
  SetWindow(left, top, right, bottom);
  Page.cur_col = col;
  Page.cur_row = row;
}

// The page of the browser as it stood, after a child had the terminal.
void BackToBrowser() {
  HideCursor();
  SetTextMode(SearchSettings.SelectorMode);
  Unfreeze();
}

// The tool is looked up and checked now, and the copy of the checked
// bytes runs: what the browser saw when it opened, or what the place holds
// by the time the copy is made, cannot take its place.
void RunTool(int32_t line, const char* name) {
  std::string host = HostPathOf(line);
  if (!NamesAFile(host)) return;
  BrowserTool tool = FindBrowserTool(name);
  std::string copy = ScratchPath(name);
  if (!CopyBrowserTool(tool, copy)) {
    ReportMissing(Str::FromBytes(name));
    return;
  }
  Freeze();
  ShowCursor();
  ChildCall call;
  call.program = "/bin/sh";
  call.args = {"/bin/sh", copy};
  for (std::string& a : ToolArguments(host)) call.args.push_back(a);
  RunChildOnTerminal(call, 0);
  DeleteHostFile(copy);
  BackToBrowser();
}

void ViewKey(int32_t line, const std::string& text) {
  std::string host = HostPathOf(line);
  if (!NamesAFile(host)) return;
  // A file looked at counts as picked, even when the browser is left
  // with Esc.
  BrowserPick.PickedEntry = Str::FromBytes(text);
  BrowserPick.PickedHostPath = host;
  RunTool(line, "VIEW.BAT");
}

void EditKey(int32_t line, const std::string&) {
  RunTool(line, "EDIT.BAT");
}

void ArcKey(int32_t line, const std::string&) {
  RunTool(line, "ARCVIEW.BAT");
}

std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

std::string DirOfHost(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The shell's call: the prompt prefix and the file's path through the
// environment, the start-up files written by the program itself.
ChildCall ShellCall(const std::string& file, std::vector<std::string>& made) {
  const SearchSettingsRecord& s = SearchSettings;
  ChildCall call;
  call.program = tools.shell;
  call.env = {{"PROMPT", kPromptPrefix + EnvOr("PROMPT", "")},
              {"ZEK_Datei", file}};
  switch (ShellKindOf(tools.shell)) {
    case ShellKind::kBash:
      WritePromptBatch(s.PromptBatchName, kPromptPrefix,
                       PromptBatchShell::kBash);
      made.push_back(s.PromptBatchName);
      call.args = {tools.shell, "--rcfile", s.PromptBatchName, "-i"};
      break;
    case ShellKind::kZsh: {
      std::string dir = DirOfHost(s.PromptBatchName);
      std::string rc = JoinHost(dir, ".zshrc");
      std::string env = JoinHost(dir, ".zshenv");
      WritePromptBatch(rc, kPromptPrefix, PromptBatchShell::kZsh);
      WriteZshEnvFile(env);
      made = {rc, env};
      if (const char* old = std::getenv("ZDOTDIR"))
        call.env.emplace_back("ZEK_ZDOTDIR", old);
      call.env.emplace_back("ZDOTDIR", dir);
      call.args = {tools.shell, "-i"};
      break;
    }
    case ShellKind::kFish:
      call.args = {tools.shell, "-i", "--init-command",
                   "if functions -q fish_prompt; "
                   "functions -c fish_prompt __zek_fish_prompt; "
                   "else; function __zek_fish_prompt; end; end; "
                   "function fish_prompt; printf '%s' '" +
                       std::string(kPromptPrefix) +
                       "'; __zek_fish_prompt; end"};
      break;
    case ShellKind::kOther:
      call.env.emplace_back("PS1", kPromptPrefix + EnvOr("PS1", "$ "));
      call.args = {tools.shell, "-i"};
      break;
  }
  return call;
}

void ShellKey(int32_t line, const std::string&) {
  if (tools.shell.empty()) {
    ReportMissing(MissingShellName());
    return;
  }
  std::string file = HostPathOf(line);
  Freeze();
  SetWindow(1, 1, kPageCols, WinRows);
  SetColors(7, 0);
  ClearWindow();
  WriteTitleBlock();
  ShowCursor();
  WriteMarkedLn(7, 0, 15,
                "$Zur Rückkehr in ZEK Ergebnisauswahl EXIT + ◄─┘  eingeben "
                "...%\r\n"_cp);
  std::vector<std::string> made;
  ChildCall call = ShellCall(file, made);
  RunChildOnTerminal(call, Page.cur_row);
  for (const std::string& f : made)
    if (HostFileExists(f)) DeleteHostFile(f);
  BackToBrowser();
}

void FindTools() {
  tools = Tools{};
  tools.shell = FindUserShell(tools.shell_missing);
}

Str WindowTitle() {
  Str masks = ShownMasks();
  Text<47> cut(masks + RepeatChar(47, ' '));
  return " Ergebnis mit Suchmaske " + TrimRight(cut) + " ";
}

// The screen behind the box, on every row the page has now.
void DrawDesk() {
  SetWindow(1, 1, kPageCols, ScreenRows());
  SetColors(7, 0);
  ClearWindow();
  WinRows = ScreenRows();
  FillWindow();
  DrawTopLine();
}

// The box's window is the screen's rows less four high: its key bar stands
// on the row above the last, which stays free.
void FitBoxWindow() {
  xSetWinKoord(3, box_window, static_cast<uint8_t>(WinRows - 4));
}

// A resize while the box runs: the screen for the new rows.
void LayOutBrowser() {
  DrawDesk();
  FitBoxWindow();
  SBoxResized();
}

// Steps shared by both browsers up to the window's definition.
int32_t OpenBrowser(int selector_window) {
  const SearchSettingsRecord& s = SearchSettings;
  BrowserPick = BrowserPickRecord{};
  SetIndexName(s.IndexFileName);
  SetTextName(s.SelectorFileName);
  // At the cursor, which the erased progress line left in the last
  // column: the text wraps, and at the page's bottom the page scrolls by
  // the row the run sequence counts on for the pick's line.
  ConsoleWriteText(" Erstelle Index ...");
  BuildIndex();
  ConsoleWriteText(("\r" + RepeatChar(46, ' ') + "\r").view());
  OpenTextBase();

  OpenFullScreenView();
  SetTextMode(s.SelectorMode);
  SetWinEffect('f', 5, 8, 1, 5, 5);
  SetWinShadow('e');
  SetFill(1, 3, 177);
  SetSelectAttrib(0, selector_window, 0x18, 0x19, 0xF0, 0xB1, 0xFE, 7, 0, 14,
                  8, 7);
  SetTopLine(" " + ProgramTitleLine(), 15, 1);
  DrawDesk();

  SetBoxSearch(0);
  ClearBoxExitKeys();
  AddBoxExitKey(kEsc, "Ende");
  return LineCount() - 1;
}

void CloseBrowser() {
  SetBoxBarHook(nullptr);
  CloseFullScreenView();
  CloseTextBase();
  ShowCursor();
}

void TakePick(int32_t n) {
  BrowserPick.PickedEntry = DisplayLineOf(ListLine(n));
  BrowserPick.PickedHostPath = HostPathOf(n);
}

bool BrowserEnds() { return LastKey() == kEsc || LastKey() == kEnter; }

}  // namespace

Str DisplayLineOf(const std::string& list_line) {
  SelectorLineParts parts = SplitSelectorLine(list_line);
  Text<kDisplayChars> shown(Str::FromBytes(parts.shown.substr(0, kDisplayChars)));
  return " " + shown + RepeatChar(kDisplayChars - shown.size(), ' ');
}

void ResultBrowser(int selector_window) {
  int32_t count = OpenBrowser(selector_window);
  AddBoxHotKey('S', ViewKey);
  AddBoxHotKey('A', ArcKey);
  AddBoxHotKey('E', EditKey);
  AddBoxHotKey('O', ShellKey);
  SetBoxWindowOpen(0);
  SetBoxKeepWindow(1);
  SetBoxPlainLines(1);
  SetBoxBarHook(ShowHostPathOfFile);
  FindTools();
  box_window = AddWin(2, 3, 77, WinRows - 4, 2, 8, 7, 1, 0, 7, WindowTitle());
  SetBoxStatus(0, 7, 15,
               " $ESC% = Ende  Datei ein#sehen  Datei #editieren  #Archiv "
               "einsehen  D#OS-Shell");
  // The box opens as Home leaves it: the first hit on the window's first
  // row with the bar on it, so a short list shows every hit at once.
  int32_t start = 1;
  SetViewLayout(LayOutBrowser);
  do {
    FitBoxWindow();
    start = SBoxSelect(box_window, start, count, DisplayLine);
    if (start != 0 && LastKey() == kEnter) TakePick(start);
  } while (!BrowserEnds());
  CloseBrowser();
}

void TreeSizeBrowser(int selector_window) {
  int32_t count = OpenBrowser(selector_window);
  SetBoxWindowOpen(0);
  SetBoxKeepWindow(1);
  SetBoxPlainLines(1);
  SetBoxBarHook(ShowHostPathOfDir);
  box_window = AddWin(2, 3, 77, WinRows - 4, 2, 8, 7, 1, 0, 7,
                      " Ergebnis von TreeSize ");
  SetBoxStatus(0, 7, 15, " $ESC% = Ende  ");
  SetViewLayout(LayOutBrowser);
  do {
    FitBoxWindow();
    int32_t n = SBoxSelect(box_window, 1, count, DisplayLine);
    if (n != 0 && LastKey() == kEnter) TakePick(n);
  } while (!BrowserEnds());
  CloseBrowser();
}

void StartResultBrowser() {
  BrowserPick = BrowserPickRecord{};
  tools = Tools{};
  box_window = 0;
}
