#include "tui/text_page.h"

#include <cstring>

#include "tui/speaker.h"

TextPage Page;

namespace {

// So many changes that the notice never comes.
constexpr int kNoNotice = 1 << 30;

PageObserver observer;
int changes_left = kNoNotice;
int write_depth = 0;
bool notice_held = false;
void (*held_write)() = nullptr;

// Every change of the page starts here: what is held back comes first.
inline void PutHeldWrite() {
  if (held_write) BringPageUpToDate();
}

void ChangesDue() {
  if (write_depth > 0) {
    notice_held = true;
    return;
  }
  if (observer.changes_due)
    observer.changes_due();
  else
    changes_left = kNoNotice;
}

// Counting is all a change costs until the observer's batch is used up.
inline void NotePageChange(int changes = 1) {
  changes_left -= changes;
  if (changes_left <= 0) ChangesDue();
}

bool OnPage(int col, int row) {
  return col >= 0 && col < kPageCols && row >= 0 && row < Page.rows;
}

bool WindowIsFullWidth() {
  return Page.win_left == 1 && Page.win_right == kPageCols;
}

void BlankCells(int row, int from, int to) {
  for (int c = from; c <= to; ++c) Page.cells[row][c] = Cell{' ', Page.attr};
}

// Moves the window rows from+1..to up by one and blanks row to. The
// written marks move with the rows when the window holds whole rows, so
// that the plain-text output still knows which rows the program wrote.
void ShiftWindowUp(int from, int to) {
  int left = Page.win_left - 1, right = Page.win_right - 1;
  size_t bytes = sizeof(Cell) * (right - left + 1);
  for (int r = from; r < to; ++r) {
    std::memmove(&Page.cells[r][left], &Page.cells[r + 1][left], bytes);
    if (WindowIsFullWidth()) {
      Page.row_written[r] = Page.row_written[r + 1];
      Page.row_wraps[r] = Page.row_wraps[r + 1];
    }
  }
  BlankCells(to, left, right);
  if (WindowIsFullWidth()) Page.row_written[to] = Page.row_wraps[to] = false;
}

void ShiftWindowDown(int from, int to) {
  int left = Page.win_left - 1, right = Page.win_right - 1;
  size_t bytes = sizeof(Cell) * (right - left + 1);
  for (int r = to; r > from; --r) {
    std::memmove(&Page.cells[r][left], &Page.cells[r - 1][left], bytes);
    if (WindowIsFullWidth()) {
      Page.row_written[r] = Page.row_written[r - 1];
      Page.row_wraps[r] = Page.row_wraps[r - 1];
    }
  }
  BlankCells(from, left, right);
  if (WindowIsFullWidth()) Page.row_written[from] = Page.row_wraps[from] = false;
}

void LineFeed() {
  if (Page.cur_row < Page.win_bottom - 1) {
    ++Page.cur_row;
    return;
  }
  // The top row leaves the page: the terminal scrolls with it.
  if (Page.win_top == 1 && WindowIsFullWidth() && observer.before_scroll)
    observer.before_scroll();
  ShiftWindowUp(Page.win_top - 1, Page.win_bottom - 1);
}

bool CursorInWindow() {
  return Page.cur_col >= Page.win_left - 1 && Page.cur_col < Page.win_right &&
         Page.cur_row >= Page.win_top - 1 && Page.cur_row < Page.win_bottom;
}

}  // namespace

void StartTextPage() {
  PutHeldWrite();
  Page = TextPage{};
}

void SetPageRows(int rows) {
  PutHeldWrite();
  rows = rows < 1 ? 1 : rows > kMaxPageRows ? kMaxPageRows : rows;
  for (int r = Page.rows; r < rows; ++r) {
    for (Cell& c : Page.cells[r]) c = Cell{};
    Page.row_written[r] = Page.row_wraps[r] = false;
  }
  Page.rows = rows;
  Page.win_left = 1;
  Page.win_top = 1;
  Page.win_right = kPageCols;
  Page.win_bottom = rows;
  if (Page.cur_row >= rows) Page.cur_row = rows - 1;
}

void SetPageObserver(const PageObserver& o) {
  observer = o;
  changes_left = kNoNotice;
}

void SetPageChangeNotice(int changes) { changes_left = changes; }

PageWriteScope::PageWriteScope() { ++write_depth; }

PageWriteScope::~PageWriteScope() {
  if (--write_depth > 0 || !notice_held) return;
  notice_held = false;
  ChangesDue();
}

bool PageWriteOpen() { return write_depth > 0; }

void HoldPageWrite(void (*put_cells)()) { held_write = put_cells; }

void BringPageUpToDate() {
  void (*put_cells)() = held_write;
  if (!put_cells) return;
  held_write = nullptr;
  put_cells();
}

void SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kPageCols || bottom > Page.rows ||
      left > right || top > bottom)
    return;
  Page.win_left = left;
  Page.win_top = top;
  Page.win_right = right;
  Page.win_bottom = bottom;
  Page.cur_col = left - 1;
  Page.cur_row = top - 1;
}

void GotoXY(int col, int row) {
  int c = Page.win_left - 1 + col - 1;
  int r = Page.win_top - 1 + row - 1;
  if (col < 1 || row < 1 || c >= Page.win_right || r >= Page.win_bottom)
    return;
  Page.cur_col = c;
  Page.cur_row = r;
}

int WhereX() { return Page.cur_col - (Page.win_left - 1) + 1; }
int WhereY() { return Page.cur_row - (Page.win_top - 1) + 1; }

namespace {

// ConsoleWrite, inlined into the text writer.
inline void WriteChar(uint8_t c) {
  // A cursor put outside the window by direct field access comes back in.
  if (!CursorInWindow()) {
    if (Page.cur_col < Page.win_left - 1) Page.cur_col = Page.win_left - 1;
    if (Page.cur_col >= Page.win_right) Page.cur_col = Page.win_right - 1;
    if (Page.cur_row < Page.win_top - 1) Page.cur_row = Page.win_top - 1;
    if (Page.cur_row >= Page.win_bottom) Page.cur_row = Page.win_bottom - 1;
  }
  // Even a bare line end makes its row part of the output (an empty line);
  // only the bell puts nothing on the screen.
  if (c != 0x07) Page.row_written[Page.cur_row] = true;
  switch (c) {
    case '\r':
      Page.cur_col = Page.win_left - 1;
      break;
    case '\n':
      LineFeed();
      break;
    case 0x08:
      if (Page.cur_col > Page.win_left - 1) --Page.cur_col;
      break;
    case 0x07:
      Tone(800, 250);
      break;
    default:
      Page.cells[Page.cur_row][Page.cur_col] = Cell{c, Page.attr};
      if (++Page.cur_col >= Page.win_right) {
        Page.cur_col = Page.win_left - 1;
        if (WindowIsFullWidth()) Page.row_wraps[Page.cur_row] = true;
        LineFeed();
      }
  }
  NotePageChange();
}

}  // namespace

void ConsoleWrite(uint8_t c) {
  PutHeldWrite();
  WriteChar(c);
}

void ConsoleWriteText(std::string_view cp437) {
  // Every hit of a walk comes through here. A run of ordinary characters
  // that ends left of the window's right edge fills its cells at once; the
  // controls, and a character that wraps, go one by one.
  PutHeldWrite();
  PageWriteScope scope;
  const std::size_t n = cp437.size();
  std::size_t i = 0;
  auto control = [&](std::size_t at) {
    uint8_t c = static_cast<uint8_t>(cp437[at]);
    return c == '\r' || c == '\n' || c == 0x08 || c == 0x07;
  };
  while (i < n) {
    std::size_t k = 0;
    if (!control(i) && CursorInWindow()) {
      std::size_t room = static_cast<std::size_t>(Page.win_right - 1 -
                                                  Page.cur_col);
      while (k < room && i + k < n && !control(i + k)) ++k;
    }
    if (k == 0) {
      WriteChar(static_cast<uint8_t>(cp437[i++]));
      continue;
    }
    Page.row_written[Page.cur_row] = true;
    Cell* cell = &Page.cells[Page.cur_row][Page.cur_col];
    for (std::size_t j = 0; j < k; ++j)
      cell[j] = Cell{static_cast<uint8_t>(cp437[i + j]), Page.attr};
    Page.cur_col += static_cast<int>(k);
    i += k;
    NotePageChange(static_cast<int>(k));
  }
}

void ClearWindow() {
  PutHeldWrite();
  for (int r = Page.win_top - 1; r < Page.win_bottom; ++r) {
    BlankCells(r, Page.win_left - 1, Page.win_right - 1);
    if (WindowIsFullWidth()) Page.row_wraps[r] = false;
  }
  Page.cur_col = Page.win_left - 1;
  Page.cur_row = Page.win_top - 1;
  NotePageChange();
}

void ClearToLineEnd() {
  PutHeldWrite();
  if (!CursorInWindow()) return;
  BlankCells(Page.cur_row, Page.cur_col, Page.win_right - 1);
  // A row cleared to the page's edge holds no line that goes on below.
  if (Page.win_right == kPageCols) Page.row_wraps[Page.cur_row] = false;
  NotePageChange();
}

void InsertLine() {
  PutHeldWrite();
  if (!CursorInWindow()) return;
  ShiftWindowDown(Page.cur_row, Page.win_bottom - 1);
  NotePageChange();
}

void DeleteLine() {
  PutHeldWrite();
  if (!CursorInWindow()) return;
  ShiftWindowUp(Page.cur_row, Page.win_bottom - 1);
  NotePageChange();
}

void PutCell(int col, int row, uint8_t ch, uint8_t attr) {
  PutHeldWrite();
  if (!OnPage(col, row)) return;
  Page.cells[row][col] = Cell{ch, attr};
  Page.row_written[row] = true;
  NotePageChange();
}

void SetCellAttr(int col, int row, uint8_t attr) {
  PutHeldWrite();
  if (!OnPage(col, row)) return;
  Page.cells[row][col].attr = attr;
  NotePageChange();
}
