// The text page: the program's screen.
//
// A page of cells (a CP437 character and a text attribute), 80 columns and
// 25 rows (up to 50), with the console window, the cursor and the current
// attribute. Every writer of the program draws here; whoever shows the
// page (the terminal renderer) registers itself as the page's observer.
// The screen-save stack copies this record and puts it back, and tests
// read any cell of it.
//
// Attribute: bits 0-3 foreground, 4-6 background, 7 blink.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int kPageCols = 80;
inline constexpr int kMaxPageRows = 50;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

struct TextPage {
  int rows = 25;
  Cell cells[kMaxPageRows][kPageCols];
  // The current console window, 1-based screen coordinates, inclusive.
  int win_left = 1, win_top = 1, win_right = kPageCols, win_bottom = 25;
  // The cursor, 0-based screen coordinates.
  int cur_col = 0, cur_row = 24;
  uint8_t attr = 0x07;
  // Cursor shape as start and end scan line; hidden is separate, so that
  // showing the cursor again gives back the remembered shape.
  uint8_t cursor_start = 10, cursor_end = 11;
  bool cursor_hidden = false;
  // Which rows the program has written (they move with scrolling), so the
  // plain-text output writes no rows the program never wrote.
  bool row_written[kMaxPageRows] = {};
  // Which rows a line of text left by wrapping at the page's right edge
  // (they move with scrolling): the plain-text output joins such a row to
  // the next, so a long line stays one line there.
  bool row_wraps[kMaxPageRows] = {};
};

extern TextPage Page;

// Sets the page to its start: 25 blank rows in light grey on black, the
// whole page as the window, the cursor at the start of the last row (the
// program continues below whatever the shell showed, as a console program
// does).
void StartTextPage();

// The page's number of rows (the text mode's): the whole page becomes the
// window; rows that come in are blank.
void SetPageRows(int rows);

// The console window layer. Coordinates of GotoXY, WhereX and WhereY are
// 1-based and relative to the current window.
void SetWindow(int left, int top, int right, int bottom);
void GotoXY(int col, int row);
int WhereX();
int WhereY();
// Writes one character at the cursor in the current attribute and moves the
// cursor on: CR, LF, BS and BEL (07h) act as controls; at the window's right
// edge the cursor wraps to the next window line; an LF or a wrap below the
// last window line scrolls the window up by one line.
void ConsoleWrite(uint8_t c);
void ConsoleWriteText(std::string_view cp437);
void ClearWindow();      // every cell of the window blank in the attribute
void ClearToLineEnd();   // from the cursor to the window's right edge
void InsertLine();       // at the cursor's row, within the window
void DeleteLine();

// Direct access for the direct writers: screen coordinates, 0-based.
void PutCell(int col, int row, uint8_t ch, uint8_t attr);
void SetCellAttr(int col, int row, uint8_t attr);

// The page's observer: whoever shows the page registers itself here, so
// the page knows nothing of it. It hears of changes in batches: once as
// many changes as it last asked for (SetPageChangeNotice) have been made,
// changes_due runs, and it asks for the next batch. before_scroll runs
// before every scroll of the whole page (the window spans the page's width
// and starts at its top row), while the leaving row still stands. Without
// an observer, changes go unheard.
struct PageObserver {
  void (*changes_due)() = nullptr;
  void (*before_scroll)() = nullptr;
};
void SetPageObserver(const PageObserver& observer);
// changes_due runs once this many more changes have been made.
void SetPageChangeNotice(int changes);

// A write held back. A writer that would put the same cells again for
// every hit of a walk (the running count) may hold them back: it makes
// every other effect of its write at once (cursor, attribute, the row's
// written mark) and registers how to put the cells. The page puts them
// before its next change of any kind, and whoever shows, copies or reads
// the page calls BringPageUpToDate first; so nobody ever sees the page
// without them. A later hold replaces the one before, which must cover no
// cell the new one does not. put_cells sets the cells in Page itself,
// through no writer and without allocating: the end of the program may
// run it from a signal handler. Whoever shows the page finds the cells by
// comparing, so it needs no notice of them.
void HoldPageWrite(void (*put_cells)());
void BringPageUpToDate();

// One call of a writer: while one is open, changes_due waits and runs
// when the outermost closes, so whoever shows the page never shows half
// of one write (a line cut between its cells, a colour change half done).
// Scopes nest.
class PageWriteScope {
 public:
  PageWriteScope();
  ~PageWriteScope();
  PageWriteScope(const PageWriteScope&) = delete;
  PageWriteScope& operator=(const PageWriteScope&) = delete;
};
// True inside a writer call.
bool PageWriteOpen();
