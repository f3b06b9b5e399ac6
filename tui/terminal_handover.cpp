// The hand-over of the terminal: to the shell at the end and for a stop,
// to a child program from a view, and taking it back afterwards with
// nothing assumed about what the other left on it.
#include "tui/terminal_handover.h"

#include <algorithm>

#include "tui/renderer_state.h"
#include "tui/terminal_output.h"

namespace tty {

// The cursor as the terminal had it before the program changed it.
void RestoreCursor() {
  if (renderer.cursor_off) Put("\x1b[?25h");
  if (renderer.shape_set) Put("\x1b[0 q");
}

// Someone else has had the terminal: its colours, cursor and shape are
// not known any more.
void ForgetTerminalModes() {
  renderer.sgr = 0;
  renderer.cursor_off = false;
  renderer.shape = kOwnShape;
  renderer.shape_set = false;
}

namespace {

// The line the cursor stands on now is the page's bottom row, and no row
// above it is this run's.
void LinesFromCursorLine() {
  renderer.own = 1;
  renderer.row = renderer.page_rows - 1;
  renderer.col = -1;
  renderer.drew = false;
}

void GiveBackTerminal() {
  ResetSgr();
  if (renderer.full_screen) Put(kViewOff);
  if (renderer.drew && !renderer.tty_view) FreshLine();
  RestoreCursor();
}

// The page's first rows, as lines on the main screen above the child.
void PutRowsAsLines(int show_rows) {
  renderer.lines_on_main = true;
  for (int r = 0; r < std::min(show_rows, Page.rows); ++r) {
    int e = PlainRowEnd(r);
    for (int c = 0; c < std::min(e, renderer.setup.cols); ++c) {
      SetSgr(Page.cells[r][c].attr);
      PutGlyph(Page.cells[r][c].ch);
    }
    ResetSgr();
    Put("\r\n");
  }
  renderer.lines_on_main = false;
}

}  // namespace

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
    RenderRows();
    PlaceCursor();
  }
  GiveBackTerminal();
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

}  // namespace tty

using namespace tty;

void HandTerminalToChild(int show_rows) {
  if (!renderer.active || renderer.child_has_terminal) return;
  BusyScope scope;
  if (Draws()) {
    RenderRows();
    PlaceCursor();
  }
  if (FullScreenOnTerminal()) {
    ResetSgr();
    Put(kViewOff);
    if (!renderer.tty_view && renderer.drew) FreshLine();
    Put("\r");
    PutRowsAsLines(show_rows);
    RestoreCursor();
  }
  Drain();
  renderer.child_has_terminal = true;
}

void TakeTerminalFromChild() {
  if (!renderer.active || !renderer.child_has_terminal) return;
  BusyScope scope;
  renderer.child_has_terminal = false;
  resume_noted = 0;
  ForgetTerminalModes();
  if (!FullScreenOnTerminal()) return;
  if (!renderer.tty_view) {
    // The child has written on the main screen, below the page's lines:
    // its cursor line is the page's bottom row now, and the page's rows
    // come again below what the child left when the view closes.
    LinesFromCursorLine();
    InvalidateRows(renderer.lines);
  }
  // The child had the terminal in its foreground, so a resize meanwhile
  // signalled only the child: the size is read in any case, on the
  // alternate screen, which the new size clears.
  Put(kViewOn);
  ReadTerminalSize();
  ClearFullScreen();
  renderer.last_flush = 0;
}

void SuspendTerminal() {
  if (!renderer.active || renderer.child_has_terminal) return;
  bool interrupted = renderer_busy > 0;
  BusyScope scope;
  if (renderer.setup.mode == TerminalMode::kPlain) {
    int shown = renderer.prompt_len;
    ClearPrompt();
    renderer.prompt_len = shown < 0 ? -1 : -2;
  } else {
    DrawAndGiveBack(interrupted);
  }
  Drain();
}

void ResumeTerminal() {
  if (!renderer.active || renderer.child_has_terminal) return;
  if (renderer.setup.mode == TerminalMode::kPlain && !renderer.tty_view) {
    if (renderer.prompt_len == -2) {
      renderer.prompt_len = -1;
      ShowPrompt();
    }
    return;
  }
  resume_noted = 1;
  // The renderer takes the terminal at its next flush when it is busy now.
  if (renderer_busy == 0) FlushScreen();
}
