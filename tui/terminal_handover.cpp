// The hand-over of the terminal: to a child program started from a view,
// and to the shell while the program is stopped; taken back afterwards
// with nothing assumed about what the other left on it.
#include "tui/terminal_handover.h"

#include <algorithm>

#include "tui/renderer_state.h"
#include "tui/terminal_output.h"

using namespace tty;

namespace {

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

void HandTerminalToChild(int show_rows) {
  if (!renderer.active || renderer.child_has_terminal) return;
  BusyScope scope;
  BringPageUpToDate();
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
