#include "tui/full_screen.h"

#include <algorithm>

#include "support/xerror.h"
#include "tui/frames.h"
#include "tui/keyboard_input.h"
#include "tui/screen_save.h"
#include "tui/terminal_handover.h"
#include "tui/terminal_output.h"
#include "tui/text_page.h"
#include "tui/windows.h"

namespace {

struct ViewState {
  bool open = false;
  int depth = 0;  // the screen-save stack's depth before the view
  uint16_t mode = kTextMode80x25;
  uint16_t mode_at_open = kTextMode80x25;
  ErrorLineWriter error_writer = nullptr;
  ViewLayout layout = nullptr;
  int laid_out_rows = 25;  // the page's rows the view last drew itself for
};
ViewState view;

// A view uses every row of the terminal up to the page's most, in either
// text mode; a terminal of 24 rows keeps the page of 25 it always had.
int ViewRows() {
  return std::clamp(TerminalRows(), 25, kMaxPageRows);
}

int RowsOfMode(uint16_t mode) {
  if (view.open) return ViewRows();
  if (!(mode & kTextModeSmallFont)) return 25;
  int rows = TerminalRows();
  return rows >= 50 ? 50 : rows >= 43 ? 43 : 25;
}

// After a resize: the page takes the terminal's rows, and the view draws
// itself again for them.
void FollowTerminalSize() {
  if (!view.open || ViewRows() == view.laid_out_rows) return;
  SetTextMode(view.mode);
  view.laid_out_rows = Page.rows;
  if (view.layout) view.layout();
}

// The view closes before the error line is written, so the line stands on
// the main screen below the run's output.
void WriteErrorAfterView(const Str& line) {
  ErrorLineWriter writer = view.error_writer;
  CloseFullScreenView();
  if (writer) writer(line);
}

}  // namespace

void SetTextMode(uint16_t mode) {
  view.mode = mode;
  int rows = RowsOfMode(mode);
  SetPageRows(rows);
  SetScreenRows(rows);
}

uint16_t CurrentTextMode() { return view.mode; }

void OpenFullScreenView() {
  if (view.open) return;
  view.depth = ScreenSaveDepth();
  view.mode_at_open = view.mode;
  Freeze();
  EnterFullScreen();
  view.open = true;
  view.layout = nullptr;
  view.laid_out_rows = Page.rows;
  SetTerminalResizeHook(FollowTerminalSize);
  view.error_writer = CurrentErrorLineWriter();
  SetErrorLineWriter(WriteErrorAfterView);
}

void CloseFullScreenView() {
  if (!view.open) return;
  view.open = false;
  view.layout = nullptr;
  SetErrorLineWriter(view.error_writer);
  // The rows of the line output again, whichever the view had.
  SetTextMode(view.mode_at_open);
  WinRows = ScreenRows();
  while (ScreenSaveDepth() > view.depth) Unfreeze();
  LeaveFullScreen();
}

bool FullScreenViewOpen() { return view.open; }

void SetViewLayout(ViewLayout layout) {
  view.layout = layout;
  view.laid_out_rows = Page.rows;
}

ChildResult RunChildOnTerminal(ChildCall call, int show_rows) {
  int fd = FullScreenFd();
  if (fd >= 0) {
    call.in_fd = KeyboardIsTerminal() ? 0 : kChildNullDevice;
    call.out_fd = fd;
    call.err_fd = fd;
  } else {
    // No terminal: the child reads none of the program's keys and writes
    // where the program's output goes.
    call.in_fd = kChildNullDevice;
    call.out_fd = 1;
    call.err_fd = 2;
  }
  HandTerminalToChild(show_rows);
  HandKeyboardToChild();
  ChildResult result = RunChild(call);
  TakeKeyboardFromChild();
  TakeTerminalFromChild();
  return result;
}

void StartFullScreen() {
  view = ViewState{};
}
