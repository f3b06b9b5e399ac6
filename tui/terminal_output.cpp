// The renderer: brings the terminal up to date with the text page by
// drawing only the cells that differ from what the terminal shows, as
// lines at the bottom of the terminal or as a full-screen view, and gives
// the terminal back as it was found at the end. It draws through the
// output buffer (terminal_bytes.cpp), the view's own rows (view_rows.cpp),
// the plain output (plain_output.cpp) and the key-wait prompt
// (key_wait_prompt.cpp); the hand-over to a child or to the shell at a
// stop (terminal_handover.cpp) builds on it. They share renderer_state.h.
#include "tui/terminal_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "support/exit_hooks.h"
#include "support/xerror.h"
#include "tui/renderer_state.h"
#include "tui/speaker.h"
#include "tui/text_page.h"
#include "tui/view_rows.h"

namespace tty {

namespace {

// So many changes that the page never tells of them.
constexpr int kNoBudget = 1 << 30;
// Reading the clock on every change would cost more than the change; every
// sixteenth is often enough for a 50 ms interval.
constexpr int kChangesPerClockRead = 16;

// Registered by the views' unit; kept when the renderer starts again.
void (*resize_hook)() = nullptr;

long long NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

bool SameCell(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }

// k new lines below the page's bottom line: the terminal moves everything
// up, so the picture of each row moves up with it.
void ScrollLines(int k) {
  int rows = renderer.page_rows;
  if (k > rows) k = rows;
  LineMoveRow(rows - 1);
  for (int i = 0; i < k; ++i) Put("\r\n");
  renderer.col = 0;
  std::memmove(&renderer.lines.cells[0], &renderer.lines.cells[k],
               sizeof(renderer.lines.cells[0]) * (rows - k));
  std::memmove(&renderer.lines.known[0], &renderer.lines.known[k],
               sizeof(renderer.lines.known[0]) * (rows - k));
  for (int r = rows - k; r < rows; ++r) renderer.lines.known[r] = false;
  renderer.own = std::min(renderer.own + k, rows);
  renderer.drew = true;
}

// A page of another height keeps its bottom on the same terminal line.
void FollowPageRows() {
  if (Page.rows == renderer.page_rows) return;
  renderer.page_rows = Page.rows;
  renderer.own = std::min(renderer.own, renderer.page_rows);
  renderer.row = renderer.page_rows - 1;
  renderer.col = -1;
  InvalidateRows(renderer.lines);
}

// Draws the cells of row r that differ from what the terminal shows. A
// line-mode row the program never wrote is left as the terminal has it.
void DrawRow(int r) {
  Shadow& sh = renderer.full_screen ? renderer.full : renderer.lines;
  const Cell* page = Page.cells[r];
  Cell* shown = sh.cells[r];
  int w = std::min(renderer.setup.cols, kPageCols);
  int c0 = 0, c1 = w - 1;
  if (sh.known[r]) {
    if (std::memcmp(page, shown, sizeof(Cell) * w) == 0) return;
    while (SameCell(page[c0], shown[c0])) ++c0;
    while (SameCell(page[c1], shown[c1])) --c1;
  } else if (!renderer.full_screen && !Page.row_written[r]) {
    return;
  }
  // Line output leaves trailing blanks to the terminal's own background;
  // a full-screen view draws every cell in its colours.
  int end = w;
  while (!renderer.full_screen && end > c0 && PlainBlank(page[end - 1])) --end;
  MoveTo(r, c0);
  int stop = std::min(c1 + 1, end);
  for (int c = c0; c < stop; ++c) {
    SetSgr(page[c].attr);
    PutGlyph(page[c].ch);
  }
  int& col = renderer.full_screen ? renderer.fcol : renderer.col;
  col = stop < renderer.setup.cols ? stop : -1;  // -1: the wrap is pending
  ResetSgr();
  if (c1 >= end) Put(kEraseToLineEnd);
  std::memcpy(&shown[c0], &page[c0], sizeof(Cell) * (w - c0));
  sh.known[r] = true;
  if (!renderer.full_screen) renderer.drew = true;
}

int CursorKindOf(int start, int end) {
  return end - start >= 3 ? kBlock : kUnderline;
}

void GiveBackTerminal() {
  ResetSgr();
  if (renderer.full_screen) Put(kViewOff);
  if (renderer.drew && !renderer.tty_view) FreshLine();
  RestoreCursor();
}

}  // namespace

void RenderRows() {
  if (renderer.full_screen) {
    if (ViewTooSmall()) {
      ShowTooSmall();
      return;
    }
    if (renderer.too_small_shown) ClearFullScreen();
    // The foot row is the page's last row: on a terminal too small for
    // the page it is not shown.
    int n = std::min(Page.rows, renderer.setup.rows);
    for (int r = 0; r < n; ++r) {
      if (renderer.foot_on && r == Page.rows - 1)
        DrawFootRow(r);
      else
        DrawRow(r);
    }
    return;
  }
  FollowPageRows();
  // A row above the lines put out so far that the program has written, and
  // that the terminal did not show like this before a stop: put out more
  // lines, as far as the terminal shows them (lines pushed off it would
  // come twice).
  for (int r = std::max(0, renderer.page_rows - renderer.setup.rows);
       r < renderer.page_rows - renderer.own; ++r) {
    bool shown_before = renderer.lines.known[r] &&
                        std::memcmp(Page.cells[r], renderer.lines.cells[r],
                                    sizeof(Page.cells[r])) == 0;
    if (Page.row_written[r] && PlainRowEnd(r) > 0 && !shown_before) {
      ScrollLines(renderer.page_rows - renderer.own - r);
      break;
    }
  }
  for (int r = renderer.page_rows - Visible(); r < renderer.page_rows; ++r)
    DrawRow(r);
}

void PlaceCursor() {
  if (renderer.too_small_shown) return;
  int lo, hi;
  if (renderer.full_screen) {
    lo = 0;
    hi = std::min(Page.rows, renderer.setup.rows) - 1;
  } else {
    hi = renderer.page_rows - 1;
    lo = renderer.page_rows - Visible();
  }
  int r = std::clamp(Page.cur_row, lo, hi);
  int c =
      std::clamp(Page.cur_col, 0, std::min(kPageCols, renderer.setup.cols) - 1);
  // Until the first row is drawn the cursor stays where the shell left it.
  if (renderer.full_screen || renderer.drew) MoveTo(r, c);
  bool off = Page.cursor_hidden;
  if (!off) {
    int kind = CursorKindOf(Page.cursor_start, Page.cursor_end);
    int shown =
        renderer.shape == kOwnShape ? renderer.own_kind : renderer.shape;
    if (kind != shown) {
      Put(kind == kBlock ? kCursorBlock : kCursorUnderline);
      renderer.shape_set = true;
    }
    renderer.shape = kind;
  }
  if (off != renderer.cursor_off) {
    Put(off ? kCursorHide : kCursorShow);
    renderer.cursor_off = off;
  }
}

void ReadTerminalSize() {
  resize_noted = 0;
  winsize ws;
  if (DrawCapture() || ioctl(DrawFd(), TIOCGWINSZ, &ws) != 0) return;
  if (ws.ws_col > 0 && ws.ws_row > 0) SetTerminalSize(ws.ws_col, ws.ws_row);
}

// The shell's prompt goes below the last line that shows anything, or on
// the cursor's line when that is lower.
void FreshLine() {
  int rows = renderer.page_rows;
  int last = -1;
  for (int r = rows - 1; r >= rows - Visible() && last < 0; --r) {
    if (!renderer.lines.known[r]) continue;
    for (int c = 0; c < std::min(renderer.setup.cols, kPageCols); ++c) {
      if (!PlainBlank(renderer.lines.cells[r][c])) {
        last = r;
        break;
      }
    }
  }
  int target = std::max(last + 1, renderer.row);
  if (target < rows) {
    LineMoveTo(target, 0);
  } else {
    LineMoveRow(rows - 1);
    Put("\r\n");
    renderer.col = 0;
  }
}

// The page drawn up to date first, unless a signal cut into a drawing,
// when only what is already in the buffer is sure to be whole.
void DrawAndGiveBack(bool interrupted) {
  if (!interrupted) {
    // Not while a writer is cut into: what it holds back may be half made.
    if (!PageWriteOpen()) BringPageUpToDate();
    RenderRows();
    PlaceCursor();
  }
  GiveBackTerminal();
}

namespace {

// The hook draws on the page; the flush after it shows that.
void RunResizeHook() {
  if (renderer.size_changes == renderer.size_changes_seen ||
      renderer.child_has_terminal || renderer.in_resize_hook)
    return;
  renderer.size_changes_seen = renderer.size_changes;
  if (!resize_hook) return;
  renderer.in_resize_hook = true;
  resize_hook();
  renderer.in_resize_hook = false;
  FlushScreen();
}

// After a stop the shell has used the terminal: the page's bottom row is
// the line the cursor is on now and is drawn afresh. The rows above were
// shown before the stop and stay in the scrollback; only a change brings
// them back.
void TakeTerminal() {
  resume_noted = 0;
  if (!Draws()) return;
  LinesFromCursorLine();
  std::memcpy(renderer.lines.cells, Page.cells, sizeof(renderer.lines.cells));
  for (int r = 0; r < kMaxPageRows; ++r)
    renderer.lines.known[r] = r < renderer.page_rows - 1;
  ForgetTerminalModes();
  if (renderer.full_screen) {
    Put(kViewOn);
    // The view follows a resize made while the program was stopped.
    ReadTerminalSize();
    ClearFullScreen();
  }
}

// The page's observer: a batch of changes made, and a scroll of the whole
// page about to come.
void PageChangesDue() {
  if (!renderer.active || !renderer.setup.timed_flushes) {
    SetPageChangeNotice(kNoBudget);
    return;
  }
  SetPageChangeNotice(kChangesPerClockRead);
  ScreenIdle();
}

void BeforePageScroll() {
  if (!renderer.active || renderer.full_screen) return;
  BusyScope scope;
  if (renderer.setup.mode == TerminalMode::kPlain) {
    if (renderer.plain_final > 0) --renderer.plain_final;
    if (renderer.plain_done > 0) {
      --renderer.plain_done;  // gone out already
      return;
    }
    if (!renderer.plain_started && !Page.row_written[0]) return;
    renderer.plain_started = true;
    PutPlainRow(0);
  } else {
    // The leaving row must be complete before it goes to the scrollback.
    RenderRows();
    ScrollLines(1);
  }
}

// The exit hook: the end of a failure or a signal, where a write that
// fails has nobody left to tell.
void FinishAtExit() {
  renderer.finishing = true;
  FinishTerminalOutput();
}

}  // namespace

}  // namespace tty

using namespace tty;

void StartTerminalOutput() { StartTerminalOutputWith(DetectTerminal()); }

void StartTerminalOutputWith(const TerminalSetup& setup) {
  renderer = Renderer{};
  renderer.setup = setup;
  renderer.setup.cols = std::max(1, setup.cols);
  renderer.setup.rows = std::max(1, setup.rows);
  renderer.active = setup.mode != TerminalMode::kOff;
  renderer.page_rows = Page.rows;
  renderer.row = Page.rows - 1;
  renderer.own_kind = CursorKindOf(Page.cursor_start, Page.cursor_end);
  renderer.last_flush = NowNs();
  out_buffer.len = 0;
  renderer_busy = 0;
  resize_noted = 0;
  resume_noted = 0;
  BuildTerminalTables(setup.colors, terminal_tables);
  SetPageObserver({PageChangesDue, BeforePageScroll});
  SetPageChangeNotice(renderer.active && setup.timed_flushes
                          ? kChangesPerClockRead
                          : kNoBudget);
  SetToneOutput(TerminalBell);
  AddExitHook(FinishAtExit);
  // An orderly end reports a write that fails, as a write during the run
  // does: the last rows are output like all the others.
  AddOrderlyEndHook(FinishTerminalOutput);
}

void FinishTerminalOutput() {
  if (!renderer.active) return;
  // From a signal handler that interrupted the renderer, only what is
  // already in the buffer is sure to be whole.
  bool interrupted = renderer_busy > 0;
  BusyScope scope;
  if (!interrupted && !PageWriteOpen()) BringPageUpToDate();
  if (renderer.tty_view) {
    if (!renderer.child_has_terminal) DrawAndGiveBack(interrupted);
    Drain();
    renderer.tty_view = false;
    renderer.full_screen = false;
  }
  if (renderer.setup.mode == TerminalMode::kPlain) {
    ClearPrompt();
    PutRemainingPlainRows();
  } else if (!renderer.child_has_terminal) {
    DrawAndGiveBack(interrupted);
  }
  Drain();
  renderer.active = false;
  SetPageChangeNotice(kNoBudget);
}

void MarkRowsAboveFinal() {
  if (!renderer.active || renderer.setup.mode != TerminalMode::kPlain ||
      renderer.full_screen)
    return;
  renderer.plain_final =
      std::max(renderer.plain_final, std::min(Page.cur_row, Page.rows));
}

bool OutputIsTerminal() {
  return renderer.active && renderer.setup.mode == TerminalMode::kLines;
}

void FlushScreen() {
  if (!renderer.active) return;
  BusyScope scope;
  BringPageUpToDate();
  if (resize_noted) ReadTerminalSize();
  if (resume_noted) TakeTerminal();
  if (Draws()) {
    RenderRows();
    PlaceCursor();
  } else if (renderer.setup.mode == TerminalMode::kPlain &&
             !renderer.full_screen) {
    PutFinalPlainRows();
  }
  Drain();
  renderer.last_flush = NowNs();
  SetPageChangeNotice(renderer.setup.timed_flushes ? kChangesPerClockRead
                                                   : kNoBudget);
}

// A timed flush may show a row that has no line end yet (the search line
// with its spinner never gets one), but never a write half done: inside a
// writer call it waits for the call's end, where the page's notice comes
// again.
void ScreenIdle() {
  if (!renderer.active || !renderer.setup.timed_flushes || PageWriteOpen())
    return;
  if (NowNs() - renderer.last_flush >=
      renderer.setup.flush_interval_ms * 1'000'000LL)
    FlushScreen();
}

void EnterFullScreen() {
  if (!renderer.active || renderer.full_screen) return;
  BusyScope scope;
  BringPageUpToDate();
  if (renderer.setup.mode == TerminalMode::kLines) {
    RenderRows();
    PlaceCursor();
  } else if (HasPromptTerminal()) {
    // What the page has put out so far goes to standard output first.
    ClearPrompt();
    Drain();
    renderer.tty_view = true;
    ForgetTerminalModes();
    winsize ws;
    if (!renderer.setup.prompt_capture &&
        ioctl(renderer.setup.prompt_fd, TIOCGWINSZ, &ws) == 0 &&
        ws.ws_col > 0 && ws.ws_row > 0) {
      renderer.setup.cols = ws.ws_col;
      renderer.setup.rows = ws.ws_row;
    }
  }
  renderer.full_screen = true;
  if (Draws()) {
    Put(kViewOn);
    ClearFullScreen();
  }
}

void LeaveFullScreen() {
  if (!renderer.active || !renderer.full_screen) return;
  BusyScope scope;
  ClearViewFootRow();
  if (Draws()) {
    ResetSgr();
    // The terminal puts back the main screen and its cursor.
    Put(kViewOff);
  }
  if (renderer.tty_view) {
    RestoreCursor();
    Drain();
    renderer.tty_view = false;
  }
  renderer.full_screen = false;
}

bool FullScreenOnTerminal() {
  return renderer.active && renderer.full_screen && Draws();
}

int FullScreenFd() { return FullScreenOnTerminal() ? DrawFd() : -1; }

int TerminalRows() { return renderer.setup.rows; }

void TerminalBell() {
  if (!(OutputIsTerminal() || renderer.tty_view) || renderer.bell_waiting)
    return;
  BusyScope scope;
  Put("\a");
  renderer.bell_waiting = true;
}

void SetTerminalSize(int cols, int rows) {
  cols = std::max(1, cols);
  rows = std::max(1, rows);
  if (cols != renderer.setup.cols || rows != renderer.setup.rows)
    ++renderer.size_changes;
  renderer.setup.cols = cols;
  renderer.setup.rows = rows;
  if (renderer.foot_on) MakeFootBytes();
  InvalidateRows(renderer.lines);
  if (renderer.active && renderer.full_screen && Draws()) ClearFullScreen();
}

void NoteTerminalResized() { resize_noted = 1; }

void RedrawIfResized() {
  if (resize_noted && !renderer.child_has_terminal) FlushScreen();
  RunResizeHook();
}

void SetTerminalResizeHook(void (*hook)()) { resize_hook = hook; }

void BeginKeyWait() {
  if (!tty::renderer.active) return;
  FlushScreen();
  tty::RunResizeHook();
  if (tty::HasPrompt()) tty::ShowPrompt();
}

void EndKeyWait() {
  if (!tty::renderer.active) return;
  tty::ClearPrompt();
}

bool FullScreenTooSmall() { return FullScreenOnTerminal() && ViewTooSmall(); }
