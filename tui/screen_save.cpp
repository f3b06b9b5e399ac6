#include "tui/screen_save.h"

#include <memory>
#include <new>

#include "support/xerror.h"
#include "tui/cursor.h"
#include "tui/text_page.h"

namespace {

struct ScreenSave {
  Cell cells[kMaxPageRows][kPageCols];
  bool row_written[kMaxPageRows];
  // The cursor on the page (0-based), which is the same cell relative to
  // the window; the window in 1-based screen coordinates.
  int cursor_col, cursor_row;
  int win_left, win_top, win_right, win_bottom;
  uint8_t attr;
  // The shape on the screen and the one ShowCursor brings back. Each copy
  // keeps its own, so a nested pair cannot hand the outer Unfreeze the
  // shape of the inner Freeze (a hidden cursor, say).
  CursorShape shown;
  bool hidden;
  CursorShape remembered;
};

struct ScreenStack {
  int count = 0;
  std::unique_ptr<ScreenSave> block[kScrmax];
};
ScreenStack saved_screens;

}  // namespace

void Freeze() {
  if (saved_screens.count == kScrmax) XError(kUnitScr, "Scrmax erreicht");
  ScreenSave* s = new (std::nothrow) ScreenSave;
  if (!s) XError(kUnitScr, "Freeze zuwenig Speicher ");
  BringPageUpToDate();
  for (int r = 0; r < kMaxPageRows; ++r) {
    for (int c = 0; c < kPageCols; ++c) s->cells[r][c] = Page.cells[r][c];
    s->row_written[r] = Page.row_written[r];
  }
  s->cursor_col = Page.cur_col;
  s->cursor_row = Page.cur_row;
  s->win_left = Page.win_left;
  s->win_top = Page.win_top;
  s->win_right = Page.win_right;
  s->win_bottom = Page.win_bottom;
  s->attr = Page.attr;
  s->shown = {Page.cursor_start, Page.cursor_end};
  s->hidden = Page.cursor_hidden;
  s->remembered = RememberedCursorShape();
  saved_screens.block[saved_screens.count++].reset(s);
}

void Unfreeze() {
  if (saved_screens.count == 0) return;
  std::unique_ptr<ScreenSave> s =
      std::move(saved_screens.block[--saved_screens.count]);
  // Cell by cell through the page, so the renderer hears of the change.
  for (int r = 0; r < Page.rows; ++r)
    for (int c = 0; c < kPageCols; ++c)
      PutCell(c, r, s->cells[r][c].ch, s->cells[r][c].attr);
  for (int r = Page.rows; r < kMaxPageRows; ++r)
    for (int c = 0; c < kPageCols; ++c) Page.cells[r][c] = s->cells[r][c];
  for (int r = 0; r < kMaxPageRows; ++r) Page.row_written[r] = s->row_written[r];
  SetWindow(s->win_left, s->win_top, s->win_right, s->win_bottom);
  if (s->cursor_row < Page.rows) {
    Page.cur_col = s->cursor_col;
    Page.cur_row = s->cursor_row;
  }
  Page.attr = s->attr;
  SetCursorShape(s->remembered.start, s->remembered.end);
  Page.cursor_start = s->shown.start;
  Page.cursor_end = s->shown.end;
  Page.cursor_hidden = s->hidden;
}

int ScreenSaveDepth() { return saved_screens.count; }

void StartScreenSave() {
  for (auto& b : saved_screens.block) b.reset();
  saved_screens.count = 0;
}
