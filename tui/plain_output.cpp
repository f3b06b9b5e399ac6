// Plain mode: the page as lines of text for a pipe or a file. Every row
// goes out once, when it leaves the page or is final, exactly as the
// screen last showed it; a row that wrapped goes on in the next, so a line
// reaches the pipe whole however long it is.
#include "tui/renderer_state.h"

namespace tty {

// A row that a line left by wrapping goes out without its line end: the
// next row goes on with the same line, so a pipe gets the line as the
// program wrote it, however long. The last row put out ends its line
// anyway (last_out).
void PutPlainRow(int r, bool last_out) {
  int e = PlainRowEnd(r);
  // A row of blanks that wrapped (a text put at the last column of an
  // erased line) starts no line: it stays an empty line of its own.
  bool joins = Page.row_wraps[r] && e > 0 && !last_out;
  // Blanks at a wrapped row's end belong to the line only when more of it
  // follows; trailing blanks are dropped as on every line.
  if (e > 0) {
    for (; renderer.plain_blanks > 0; --renderer.plain_blanks) Put(" ");
  }
  for (int c = 0; c < e; ++c) PutGlyph(Page.cells[r][c].ch);
  if (joins) {
    renderer.plain_blanks += kPageCols - e;
  } else {
    Put("\n");
    renderer.plain_blanks = 0;
  }
  renderer.plain_line_open = joins;
}

void PutFinalPlainRows() {
  int r = renderer.plain_done;
  if (!renderer.plain_started) {
    while (r < renderer.plain_final && !Page.row_written[r]) ++r;
    if (r >= renderer.plain_final) return;
  }
  renderer.plain_started = true;
  for (; r < renderer.plain_final; ++r) PutPlainRow(r);
  renderer.plain_done = renderer.plain_final;
}

void PutRemainingPlainRows() {
  int start = renderer.plain_done;
  if (!renderer.plain_started) {
    while (start < Page.rows && !Page.row_written[start]) ++start;
  }
  int last = Page.rows - 1;
  while (last >= start && PlainRowEnd(last) == 0) --last;
  for (int r = start; r <= last; ++r) PutPlainRow(r, r == last);
  if (renderer.plain_line_open) Put("\n");
  renderer.plain_line_open = false;
  renderer.plain_blanks = 0;
}

}  // namespace tty
