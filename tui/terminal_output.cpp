#include "tui/terminal_output.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "support/cp437.h"
#include "support/terminal_columns.h"
#include "support/exit_hooks.h"
#include "support/write_all.h"
#include "support/xerror.h"
#include "tui/speaker.h"
#include "tui/text_page.h"

namespace {

// So many changes that the page never tells of them.
constexpr int kNoBudget = 1 << 30;
// Reading the clock on every change would cost more than the change; every
// sixteenth is often enough for a 50 ms interval.
constexpr int kChangesPerClockRead = 16;
constexpr int kOutCapacity = 1 << 16;

// The full-screen views are drawn on the alternate screen with bracketed
// paste on: the keyboard drops a pasted text whole, where its letters would
// be the browser's live keys. Whoever gets the terminal next (a child, the
// shell after a stop or at the end) gets it with bracketed paste off, and
// a paste there is typed text again.
constexpr const char kViewOn[] = "\x1b[?1049h\x1b[?2004h";
constexpr const char kViewOff[] = "\x1b[?2004l\x1b[?1049l";

// What the terminal shows, as far as the renderer knows. A row that is not
// known (never drawn, or lost to a resize or a stop) is drawn whole.
struct Shadow {
  Cell cells[kMaxPageRows][kPageCols];
  bool known[kMaxPageRows];
};

enum CursorKind { kOwnShape, kUnderline, kBlock };

// Registered by the views' unit; kept when the renderer starts again.
void (*resize_hook)() = nullptr;

struct Renderer {
  TerminalSetup setup;
  bool active = false;
  bool full_screen = false;
  // Plain mode with a terminal for the keyboard: the full-screen view is
  // drawn on that terminal (prompt_fd) while the page's lines go to
  // standard output.
  bool tty_view = false;
  // A child program has the terminal: the signal handlers leave it alone.
  bool child_has_terminal = false;
  bool finishing = false;
  // The page's rows go out as lines on the main screen above a child:
  // they take the line output's colours.
  bool lines_on_main = false;
  // Line mode: the bottom `own` rows of the page are lines this run has put
  // out on the terminal, for a page of `page_rows` rows; the terminal's
  // cursor stands on page row `row`, column `col` (-1: not known, as after
  // writing the last column). `drew`: a row has been drawn.
  int page_rows = 25;
  int own = 1;
  int row = 24, col = -1;
  bool drew = false;
  Shadow lines;
  // Full screen: the same with absolute positions.
  int frow = 0, fcol = 0;
  Shadow full;
  // The terminal is too small for a view: its one line stands there
  // instead of the page.
  bool too_small_shown = false;
  // Counts the changes of the terminal's size; the resize hook runs at the
  // next key wait after one.
  int size_changes = 0;
  int size_changes_seen = 0;
  bool in_resize_hook = false;
  // Shared by both screens.
  int sgr = 0;  // attribute class in force; 0 is the terminal's default
  bool cursor_off = false;
  int shape = kOwnShape;
  int own_kind = kUnderline;  // the page's shape at start stands for it
  bool shape_set = false;     // so the end gives the terminal its own back
  bool bell_waiting = false;
  // Plain mode: once a row has gone out, every row that leaves goes out.
  bool plain_started = false;
  // Plain mode: the top rows of the page that are final (MarkRowsAboveFinal)
  // and how many of them have gone out already; those never go out again.
  int plain_final = 0;
  int plain_done = 0;
  // The last row put out goes on in the next one (it wrapped), after so
  // many blanks that are not put out yet.
  bool plain_line_open = false;
  int plain_blanks = 0;
  // A full-screen view's foot row (SetViewFootRow): its text, the bytes
  // that show it at the terminal's width (made outside the drawing, which
  // a signal handler may do), a count of its changes, and what the
  // terminal shows: the change and attribute drawn on row foot_row (-1:
  // not drawn).
  bool foot_on = false;
  std::string foot_text;
  std::string foot_bytes;
  int foot_version = 0;
  int foot_row = -1;
  int foot_drawn_version = 0;
  uint8_t foot_drawn_attr = 0;
  // Glyphs of the key-wait prompt shown in plain mode; -1 none, -2 taken
  // away for a stop and shown again on resume.
  int prompt_len = -1;
  long long last_flush = 0;
};

void FinishAtExit();
void ReadTerminalSize();
void PageChangesDue();
void BeforePageScroll();

Renderer R;
volatile sig_atomic_t busy = 0;  // the renderer is inside its buffers
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;

struct BusyScope {
  BusyScope() { busy = busy + 1; }
  ~BusyScope() { busy = busy - 1; }
};

struct Glyph {
  char bytes[4];
  uint8_t len;
};
Glyph glyphs[256];

// The SGR sequence of every attribute, and a class number that is the same
// for attributes that look the same (in NO_COLOR most of them): one table
// for the line output [0], one for the full-screen views [1].
char sgr_seq[2][256][48];
uint8_t sgr_len[2][256];
int sgr_class[2][256];

char out[kOutCapacity];
int out_len = 0;

long long NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

// A failed write to the screen ends the program, as any console write
// error does; at the end itself there is nobody left to tell.
[[noreturn]] void OutputFailed(int err) {
  R.active = false;
  out_len = 0;
  // The name of the file the output was redirected to, where Linux has it.
  std::string link = "/proc/self/fd/" + std::to_string(R.setup.out_fd);
  char name[4096];
  ssize_t n = readlink(link.c_str(), name, sizeof name);
  IoError(n > 0 ? std::string(name, n) : std::string("Standardausgabe"),
          DosErrorFromErrno(err, kDosWriteError));
}

// To the descriptor, or into the capture of a test.
bool WriteOut(int fd, std::string* capture, const char* p, size_t n) {
  if (!capture) return WriteAll(fd, p, n);
  capture->append(p, n);
  return true;
}

// The descriptor the escape sequences go to: the terminal of the view, or
// standard output.
int DrawFd() { return R.tty_view ? R.setup.prompt_fd : R.setup.out_fd; }
std::string* DrawCapture() {
  return R.tty_view ? R.setup.prompt_capture : R.setup.capture;
}

// Drawn with escape sequences: the terminal of line mode, or the view on
// the keyboard's terminal.
bool Draws() { return R.setup.mode == TerminalMode::kLines || R.tty_view; }

void Drain() {
  if (out_len == 0) return;
  int n = out_len;
  out_len = 0;
  R.bell_waiting = false;
  if (!WriteOut(DrawFd(), DrawCapture(), out, n) && !R.finishing) {
    // The keyboard's terminal gone while the view is open: nobody to
    // show anything to, and the keys end the view.
    if (R.tty_view) return;
    OutputFailed(errno);
  }
}

void Put(const char* p, int n) {
  if (out_len + n > kOutCapacity) Drain();
  std::memcpy(out + out_len, p, n);
  out_len += n;
}
void Put(const char* s) { Put(s, static_cast<int>(std::strlen(s))); }

int FormatNumber(char* buf, int v) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int i = 0; i < n; ++i) buf[i] = digits[n - 1 - i];
  return n;
}

// ESC [ n final
void Csi(int n, char final) {
  char buf[16] = "\x1b[";
  int len = 2 + FormatNumber(buf + 2, n);
  buf[len++] = final;
  Put(buf, len);
}

void PutGlyph(uint8_t ch) { Put(glyphs[ch].bytes, glyphs[ch].len); }

bool BlankChar(uint8_t ch) { return ch == 0x00 || ch == ' ' || ch == 0xFF; }

// A cell that shows as nothing on the terminal's own background.
bool PlainBlank(Cell c) { return BlankChar(c.ch) && (c.attr & 0x70) == 0; }

bool SameCell(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }

int Visible() { return std::min(R.own, R.setup.rows); }

// The row's length without its trailing blanks.
int PlainRowEnd(int r) {
  int e = kPageCols;
  while (e > 0 && BlankChar(Page.cells[r][e - 1].ch)) --e;
  return e;
}

void SetSgr(uint8_t attr) {
  int t = R.full_screen && !R.lines_on_main ? 1 : 0;
  if (sgr_class[t][attr] == R.sgr) return;
  Put(sgr_seq[t][attr], sgr_len[t][attr]);
  R.sgr = sgr_class[t][attr];
}

// Every row ends in the terminal's default colours, so the shell's text
// after the program (or a line cut by the terminal) stays clean.
void ResetSgr() {
  if (R.sgr == 0) return;
  Put("\x1b[0m");
  R.sgr = 0;
}

// --- Line mode -----------------------------------------------------------

void LineMoveRow(int r) {
  if (r == R.row) return;
  Csi(r < R.row ? R.row - r : r - R.row, r < R.row ? 'A' : 'B');
  R.row = r;
}

void LineMoveTo(int r, int c) {
  LineMoveRow(r);
  if (c == R.col) return;
  if (c == 0) {
    Put("\r");
  } else if (R.col >= 0 && c > R.col) {
    Csi(c - R.col, 'C');
  } else {
    Put("\r");
    Csi(c, 'C');
  }
  R.col = c;
}

void InvalidateRows(Shadow& sh) {
  for (bool& k : sh.known) k = false;
}

// k new lines below the page's bottom line: the terminal moves everything
// up, so the picture of each row moves up with it.
void ScrollLines(int k) {
  int rows = R.page_rows;
  if (k > rows) k = rows;
  LineMoveRow(rows - 1);
  for (int i = 0; i < k; ++i) Put("\r\n");
  R.col = 0;
  std::memmove(&R.lines.cells[0], &R.lines.cells[k],
               sizeof(R.lines.cells[0]) * (rows - k));
  std::memmove(&R.lines.known[0], &R.lines.known[k],
               sizeof(R.lines.known[0]) * (rows - k));
  for (int r = rows - k; r < rows; ++r) R.lines.known[r] = false;
  R.own = std::min(R.own + k, rows);
  R.drew = true;
}

// A page of another height keeps its bottom on the same terminal line.
void FollowPageRows() {
  if (Page.rows == R.page_rows) return;
  R.page_rows = Page.rows;
  R.own = std::min(R.own, R.page_rows);
  R.row = R.page_rows - 1;
  R.col = -1;
  InvalidateRows(R.lines);
}

// --- Full screen ---------------------------------------------------------

void FullMoveTo(int r, int c) {
  if (r == R.frow && c == R.fcol) return;
  char buf[24] = "\x1b[";
  int len = 2 + FormatNumber(buf + 2, r + 1);
  buf[len++] = ';';
  len += FormatNumber(buf + len, c + 1);
  buf[len++] = 'H';
  Put(buf, len);
  R.frow = r;
  R.fcol = c;
}

// The alternate screen, cleared: every cell known blank. The view's 80
// columns are then erased again in the page's grey on black (the terminal
// erases in the colours in force), so that its blanks are the DOS colours
// and not the terminal's own; beyond them the terminal keeps its own.
void ClearFullScreen() {
  ResetSgr();
  Put("\x1b[H\x1b[2J");
  R.frow = R.fcol = 0;
  R.too_small_shown = false;
  SetSgr(Cell{}.attr);
  int rows = std::min(R.setup.rows, kMaxPageRows);
  for (int r = 0; r < rows; ++r) {
    FullMoveTo(r, 0);
    Csi(std::min(R.setup.cols, kPageCols), 'X');
  }
  ResetSgr();
  R.frow = R.fcol = 0;
  Put("\x1b[H");
  R.foot_row = -1;
  for (int r = 0; r < kMaxPageRows; ++r) {
    for (Cell& c : R.full.cells[r]) c = Cell{};
    R.full.known[r] = true;
  }
}

// --- Drawing -------------------------------------------------------------

void MoveTo(int r, int c) {
  if (R.full_screen)
    FullMoveTo(r, c);
  else
    LineMoveTo(r, c);
}

// The foot row's text as the terminal gets it: every character that is
// no UTF-8 shown as U+FFFD, cut at its start to cols columns with "…",
// and filled with blanks to cols columns.
std::string FootRowBytes(const std::string& host_text, int cols) {
  std::string safe = SafeHostText(host_text);
  struct Piece {
    size_t at, len;
    int width;
  };
  std::vector<Piece> chars;
  int width = 0;
  for (size_t i = 0; i < safe.size();) {
    Utf8Char ch = Utf8CharAt(safe, i);
    int w = ch.cp < 0 ? 1 : TerminalColumns(static_cast<char32_t>(ch.cp));
    chars.push_back({i, ch.cp < 0 ? 0 : ch.len, w});
    width += w;
    i += ch.len;
  }
  size_t first = 0;
  if (width > cols) {
    // The end stays: as many characters from the end as fit beside "…".
    width = 1;
    first = chars.size();
    while (first > 0 && width + chars[first - 1].width <= cols)
      width += chars[--first].width;
  }
  std::string out = first > 0 ? "…" : "";
  for (size_t k = first; k < chars.size(); ++k)
    out += chars[k].len ? safe.substr(chars[k].at, chars[k].len) : "\uFFFD";
  out.append(std::max(0, cols - width), ' ');
  return out;
}

void MakeFootBytes() {
  R.foot_bytes = FootRowBytes(R.foot_text, std::min(R.setup.cols, kPageCols));
  ++R.foot_version;
}

void DrawFootRow(int r) {
  uint8_t attr = Page.cells[r][0].attr;
  if (R.foot_row == r && R.foot_drawn_version == R.foot_version &&
      R.foot_drawn_attr == attr)
    return;
  MoveTo(r, 0);
  SetSgr(attr);
  Put(R.foot_bytes.data(), static_cast<int>(R.foot_bytes.size()));
  ResetSgr();
  int cols = std::min(R.setup.cols, kPageCols);
  R.fcol = cols < R.setup.cols ? cols : -1;
  R.foot_drawn_version = R.foot_version;
  R.foot_drawn_attr = attr;
  R.foot_row = r;
  // The page's row there is drawn whole once the foot row goes.
  R.full.known[r] = false;
}

// Draws the cells of row r that differ from what the terminal shows. A
// line-mode row the program never wrote is left as the terminal has it.
void DrawRow(int r) {
  Shadow& sh = R.full_screen ? R.full : R.lines;
  const Cell* page = Page.cells[r];
  Cell* shown = sh.cells[r];
  int w = std::min(R.setup.cols, kPageCols);
  int c0 = 0, c1 = w - 1;
  if (sh.known[r]) {
    if (std::memcmp(page, shown, sizeof(Cell) * w) == 0) return;
    while (SameCell(page[c0], shown[c0])) ++c0;
    while (SameCell(page[c1], shown[c1])) --c1;
  } else if (!R.full_screen && !Page.row_written[r]) {
    return;
  }
  // Line output leaves trailing blanks to the terminal's own background;
  // a full-screen view draws every cell in its colours.
  int end = w;
  while (!R.full_screen && end > c0 && PlainBlank(page[end - 1])) --end;
  MoveTo(r, c0);
  int stop = std::min(c1 + 1, end);
  for (int c = c0; c < stop; ++c) {
    SetSgr(page[c].attr);
    PutGlyph(page[c].ch);
  }
  int& col = R.full_screen ? R.fcol : R.col;
  col = stop < R.setup.cols ? stop : -1;  // -1: the wrap is pending
  ResetSgr();
  if (c1 >= end) Put("\x1b[K");
  std::memcpy(&shown[c0], &page[c0], sizeof(Cell) * (w - c0));
  sh.known[r] = true;
  if (!R.full_screen) R.drew = true;
}

bool ViewTooSmall() {
  return R.setup.cols < kViewCols || R.setup.rows < kViewRows;
}

// Instead of a cut page, whose key bar and scroll bar would be missing:
// one line on the cleared screen, cut at the terminal's width.
void ShowTooSmall() {
  if (R.too_small_shown) return;
  ClearFullScreen();
  const char* p = kTooSmallText;
  for (int shown = 0; *p && shown < R.setup.cols; ++shown) {
    int len = 1;
    while ((p[len] & 0xC0) == 0x80) ++len;  // the rest of a UTF-8 character
    Put(p, len);
    p += len;
  }
  R.full.known[0] = false;
  R.fcol = -1;
  R.too_small_shown = true;
}

void RenderRows() {
  if (R.full_screen) {
    if (ViewTooSmall()) {
      ShowTooSmall();
      return;
    }
    if (R.too_small_shown) ClearFullScreen();
    // The foot row is the page's last row: on a terminal too small for
    // the page it is not shown.
    int n = std::min(Page.rows, R.setup.rows);
    for (int r = 0; r < n; ++r) {
      if (R.foot_on && r == Page.rows - 1)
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
  for (int r = std::max(0, R.page_rows - R.setup.rows);
       r < R.page_rows - R.own; ++r) {
    bool shown_before = R.lines.known[r] &&
                        std::memcmp(Page.cells[r], R.lines.cells[r],
                                    sizeof(Page.cells[r])) == 0;
    if (Page.row_written[r] && PlainRowEnd(r) > 0 && !shown_before) {
      ScrollLines(R.page_rows - R.own - r);
      break;
    }
  }
  for (int r = R.page_rows - Visible(); r < R.page_rows; ++r) DrawRow(r);
}

int CursorKindOf(int start, int end) {
  return end - start >= 3 ? kBlock : kUnderline;
}

void PlaceCursor() {
  if (R.too_small_shown) return;
  int lo, hi;
  if (R.full_screen) {
    lo = 0;
    hi = std::min(Page.rows, R.setup.rows) - 1;
  } else {
    hi = R.page_rows - 1;
    lo = R.page_rows - Visible();
  }
  int r = std::clamp(Page.cur_row, lo, hi);
  int c = std::clamp(Page.cur_col, 0, std::min(kPageCols, R.setup.cols) - 1);
  // Until the first row is drawn the cursor stays where the shell left it.
  if (R.full_screen || R.drew) MoveTo(r, c);
  bool off = Page.cursor_hidden;
  if (!off) {
    int kind = CursorKindOf(Page.cursor_start, Page.cursor_end);
    int shown = R.shape == kOwnShape ? R.own_kind : R.shape;
    if (kind != shown) {
      Put(kind == kBlock ? "\x1b[1 q" : "\x1b[3 q");
      R.shape_set = true;
    }
    R.shape = kind;
  }
  if (off != R.cursor_off) {
    Put(off ? "\x1b[?25l" : "\x1b[?25h");
    R.cursor_off = off;
  }
}

// --- Plain mode ----------------------------------------------------------

// A row that a line left by wrapping goes out without its line end: the
// next row goes on with the same line, so a pipe gets the line as the
// program wrote it, however long. The last row put out ends its line
// anyway (last_out).
void PutPlainRow(int r, bool last_out = false) {
  int e = PlainRowEnd(r);
  // A row of blanks that wrapped (a text put at the last column of an
  // erased line) starts no line: it stays an empty line of its own.
  bool joins = Page.row_wraps[r] && e > 0 && !last_out;
  // Blanks at a wrapped row's end belong to the line only when more of it
  // follows; trailing blanks are dropped as on every line.
  if (e > 0) {
    for (; R.plain_blanks > 0; --R.plain_blanks) Put(" ");
  }
  for (int c = 0; c < e; ++c) PutGlyph(Page.cells[r][c].ch);
  if (joins) {
    R.plain_blanks += kPageCols - e;
  } else {
    Put("\n");
    R.plain_blanks = 0;
  }
  R.plain_line_open = joins;
}

// The final rows that have not gone out yet, in order.
void PutFinalPlainRows() {
  int r = R.plain_done;
  if (!R.plain_started) {
    while (r < R.plain_final && !Page.row_written[r]) ++r;
    if (r >= R.plain_final) return;
  }
  R.plain_started = true;
  for (; r < R.plain_final; ++r) PutPlainRow(r);
  R.plain_done = R.plain_final;
}

void PutRemainingPlainRows() {
  int start = R.plain_done;
  if (!R.plain_started) {
    while (start < Page.rows && !Page.row_written[start]) ++start;
  }
  int last = Page.rows - 1;
  while (last >= start && PlainRowEnd(last) == 0) --last;
  for (int r = start; r <= last; ++r) PutPlainRow(r, r == last);
  if (R.plain_line_open) Put("\n");
  R.plain_line_open = false;
  R.plain_blanks = 0;
}

// --- Key-wait prompt -----------------------------------------------------

bool HasPromptTerminal() {
  return R.setup.mode == TerminalMode::kPlain &&
         (R.setup.prompt_fd >= 0 || R.setup.prompt_capture);
}
bool HasPrompt() { return HasPromptTerminal() && !R.full_screen; }

void WritePrompt(const char* p, int n) {
  WriteOut(R.setup.prompt_fd, R.setup.prompt_capture, p, n);
}

// The prompt needs no escape sequence: a carriage return, the row, and
// the row again up to the cursor.
void ShowPrompt() {
  char buf[2 + 2 * kPageCols * 4];
  int len = 0;
  int r = std::clamp(Page.cur_row, 0, Page.rows - 1);
  int cur = std::clamp(Page.cur_col, 0, kPageCols);
  int max = std::max(1, std::min(kPageCols, R.setup.prompt_cols - 1));
  int n = std::min(std::max(PlainRowEnd(r), cur), max);
  auto add_row = [&](int count) {
    buf[len++] = '\r';
    for (int c = 0; c < count; ++c) {
      const Glyph& g = glyphs[Page.cells[r][c].ch];
      std::memcpy(buf + len, g.bytes, g.len);
      len += g.len;
    }
  };
  add_row(n);
  if (cur < n) add_row(cur);
  R.prompt_len = n;
  WritePrompt(buf, len);
}

void ClearPrompt() {
  if (R.prompt_len < 0) return;
  char buf[2 + kPageCols];
  int len = 0;
  buf[len++] = '\r';
  for (int i = 0; i < R.prompt_len; ++i) buf[len++] = ' ';
  buf[len++] = '\r';
  R.prompt_len = -1;
  WritePrompt(buf, len);
}

// --- Giving the terminal back and taking it again ------------------------

// The shell's prompt goes below the last line that shows anything, or on
// the cursor's line when that is lower.
void FreshLine() {
  int rows = R.page_rows;
  int last = -1;
  for (int r = rows - 1; r >= rows - Visible() && last < 0; --r) {
    if (!R.lines.known[r]) continue;
    for (int c = 0; c < std::min(R.setup.cols, kPageCols); ++c) {
      if (!PlainBlank(R.lines.cells[r][c])) {
        last = r;
        break;
      }
    }
  }
  int target = std::max(last + 1, R.row);
  if (target < rows) {
    LineMoveTo(target, 0);
  } else {
    LineMoveRow(rows - 1);
    Put("\r\n");
    R.col = 0;
  }
}

void GiveBackTerminal() {
  ResetSgr();
  if (R.full_screen) Put(kViewOff);
  if (R.drew && !R.tty_view) FreshLine();
  if (R.cursor_off) Put("\x1b[?25h");
  if (R.shape_set) Put("\x1b[0 q");
}

// After a stop the shell has used the terminal: the page's bottom row is
// the line the cursor is on now and is drawn afresh. The rows above were
// shown before the stop and stay in the scrollback; only a change brings
// them back.
void TakeTerminal() {
  resumed = 0;
  if (!Draws()) return;
  R.own = 1;
  R.row = R.page_rows - 1;
  R.col = -1;
  R.drew = false;
  std::memcpy(R.lines.cells, Page.cells, sizeof(R.lines.cells));
  for (int r = 0; r < kMaxPageRows; ++r) R.lines.known[r] = r < R.page_rows - 1;
  R.sgr = 0;
  R.cursor_off = false;
  R.shape = kOwnShape;
  R.shape_set = false;
  if (R.full_screen) {
    Put(kViewOn);
    // The view follows a resize made while the program was stopped.
    ReadTerminalSize();
    ClearFullScreen();
  }
}

// The hook draws on the page; the flush after it shows that.
void RunResizeHook() {
  if (R.size_changes == R.size_changes_seen || R.child_has_terminal ||
      R.in_resize_hook)
    return;
  R.size_changes_seen = R.size_changes;
  if (!resize_hook) return;
  R.in_resize_hook = true;
  resize_hook();
  R.in_resize_hook = false;
  FlushScreen();
}

void ReadTerminalSize() {
  resized = 0;
  winsize ws;
  if (DrawCapture() || ioctl(DrawFd(), TIOCGWINSZ, &ws) != 0) return;
  if (ws.ws_col > 0 && ws.ws_row > 0) SetTerminalSize(ws.ws_col, ws.ws_row);
}

// --- Tables --------------------------------------------------------------

constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint32_t kCgaRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::string Rgb(int base, uint32_t rgb) {
  return std::to_string(base) + ";2;" + std::to_string(rgb >> 16) + ";" +
         std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

// The SGR parameters of an attribute. Light grey on black, the program's
// normal colours, is the terminal's own default. In the line output black
// is the terminal's own background too, whatever the foreground, and on
// it light grey is the default foreground and white that one in bold: the
// lines then read as well on a light theme as on a dark one, where real
// black boxes and white letters would not. The full-screen views draw
// every colour as the DOS colour it is, light grey on black included:
// their frames and shadows need a real black, and a bar in the terminal's
// own colours vanishes inside a grey window on a light theme.
std::string SgrParams(uint8_t attr, ColorMode mode, bool line_output) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  bool normal = line_output && (attr & 0x7F) == 0x07;
  bool own_background = line_output && bg == 0 && mode != ColorMode::kNoColor;
  std::string p;
  auto add = [&p](const std::string& s) {
    if (!p.empty()) p += ';';
    p += s;
  };
  switch (mode) {
    case ColorMode::kAnsi16:
      if (own_background) {
        if (fg == 15) add("1");
        else if (fg != 7) add(std::to_string((fg < 8 ? 30 : 90) + kAnsiOfDos[fg & 7]));
      } else if (!normal) {
        add(std::to_string((fg < 8 ? 30 : 90) + kAnsiOfDos[fg & 7]));
        add(std::to_string(40 + kAnsiOfDos[bg]));
      }
      break;
    case ColorMode::kTrueColor:
      if (own_background) {
        if (fg == 15) add("1");
        else if (fg != 7) add(Rgb(38, kCgaRgb[fg]));
      } else if (!normal) {
        add(Rgb(38, kCgaRgb[fg]));
        add(Rgb(48, kCgaRgb[bg]));
      }
      break;
    case ColorMode::kNoColor:
      // A foreground brighter than the normal grey is a highlight; a dark
      // foreground on a coloured background is reverse video.
      if (fg >= 9) add("1");
      if (bg != 0 && (fg <= 6 || fg == 8)) add("7");
      break;
  }
  if (attr & 0x80) add("5");
  return p;
}

void BuildTables(ColorMode mode) {
  std::map<std::string, int> classes = {{"", 0}};
  for (int a = 0; a < 256; ++a) {
    for (int t = 0; t < 2; ++t) {
      std::string p = SgrParams(static_cast<uint8_t>(a), mode, t == 0);
      std::string seq = p.empty() ? "\x1b[0m" : "\x1b[0;" + p + "m";
      std::memcpy(sgr_seq[t][a], seq.data(), seq.size());
      sgr_len[t][a] = static_cast<uint8_t>(seq.size());
      auto it = classes.emplace(p, static_cast<int>(classes.size())).first;
      sgr_class[t][a] = it->second;
    }

    std::string g;
    AppendCp437Glyph(g, static_cast<uint8_t>(a));
    std::memcpy(glyphs[a].bytes, g.data(), g.size());
    glyphs[a].len = static_cast<uint8_t>(g.size());
  }
}

bool EnvIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

}  // namespace

TerminalSetup DetectTerminal() {
  TerminalSetup s;
  bool out_tty = isatty(STDOUT_FILENO) && !EnvIs("TERM", "dumb");
  s.mode = out_tty ? TerminalMode::kLines : TerminalMode::kPlain;
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color && *no_color)
    s.colors = ColorMode::kNoColor;
  else if (EnvIs("COLORTERM", "truecolor") || EnvIs("COLORTERM", "24bit"))
    s.colors = ColorMode::kTrueColor;
  winsize ws;
  if (out_tty && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 &&
      ws.ws_col > 0 && ws.ws_row > 0) {
    s.cols = ws.ws_col;
    s.rows = ws.ws_row;
  }
  if (!out_tty && isatty(STDIN_FILENO)) {
    s.prompt_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (s.prompt_fd < 0) s.prompt_fd = STDIN_FILENO;
    if (ioctl(s.prompt_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
      s.prompt_cols = ws.ws_col;
  }
  return s;
}

void StartTerminalOutput() { StartTerminalOutputWith(DetectTerminal()); }

void StartTerminalOutputWith(const TerminalSetup& setup) {
  R = Renderer{};
  R.setup = setup;
  R.setup.cols = std::max(1, setup.cols);
  R.setup.rows = std::max(1, setup.rows);
  R.active = setup.mode != TerminalMode::kOff;
  R.page_rows = Page.rows;
  R.row = Page.rows - 1;
  R.own_kind = CursorKindOf(Page.cursor_start, Page.cursor_end);
  R.last_flush = NowNs();
  out_len = 0;
  busy = 0;
  resized = 0;
  resumed = 0;
  BuildTables(setup.colors);
  SetPageObserver({PageChangesDue, BeforePageScroll});
  SetPageChangeNotice(R.active && setup.timed_flushes ? kChangesPerClockRead
                                                      : kNoBudget);
  SetToneOutput(TerminalBell);
  AddExitHook(FinishAtExit);
  // An orderly end reports a write that fails, as a write during the run
  // does: the last rows are output like all the others.
  AddOrderlyEndHook(FinishTerminalOutput);
}

namespace {

// The terminal handed back to the shell, at the end or for a stop: the
// page drawn up to date first, unless a signal cut into a drawing, when
// only what is already in the buffer is sure to be whole.
void DrawAndGiveBack(bool interrupted) {
  if (!interrupted) {
    RenderRows();
    PlaceCursor();
  }
  GiveBackTerminal();
}

// The page's observer: a batch of changes made, and a scroll of the whole
// page about to come.
void PageChangesDue() {
  if (!R.active || !R.setup.timed_flushes) {
    SetPageChangeNotice(kNoBudget);
    return;
  }
  SetPageChangeNotice(kChangesPerClockRead);
  ScreenIdle();
}

void BeforePageScroll() {
  if (!R.active || R.full_screen) return;
  BusyScope scope;
  if (R.setup.mode == TerminalMode::kPlain) {
    if (R.plain_final > 0) --R.plain_final;
    if (R.plain_done > 0) {
      --R.plain_done;  // gone out already
      return;
    }
    if (!R.plain_started && !Page.row_written[0]) return;
    R.plain_started = true;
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
  R.finishing = true;
  FinishTerminalOutput();
}

}  // namespace

void FinishTerminalOutput() {
  if (!R.active) return;
  // From a signal handler that interrupted the renderer, only what is
  // already in the buffer is sure to be whole.
  bool interrupted = busy > 0;
  BusyScope scope;
  if (R.tty_view) {
    if (!R.child_has_terminal) DrawAndGiveBack(interrupted);
    Drain();
    R.tty_view = false;
    R.full_screen = false;
  }
  if (R.setup.mode == TerminalMode::kPlain) {
    ClearPrompt();
    PutRemainingPlainRows();
  } else if (!R.child_has_terminal) {
    DrawAndGiveBack(interrupted);
  }
  Drain();
  R.active = false;
  SetPageChangeNotice(kNoBudget);
}

void MarkRowsAboveFinal() {
  if (!R.active || R.setup.mode != TerminalMode::kPlain || R.full_screen)
    return;
  R.plain_final = std::max(R.plain_final, std::min(Page.cur_row, Page.rows));
}

bool OutputIsTerminal() {
  return R.active && R.setup.mode == TerminalMode::kLines;
}

void FlushScreen() {
  if (!R.active) return;
  BusyScope scope;
  if (resized) ReadTerminalSize();
  if (resumed) TakeTerminal();
  if (Draws()) {
    RenderRows();
    PlaceCursor();
  } else if (R.setup.mode == TerminalMode::kPlain && !R.full_screen) {
    PutFinalPlainRows();
  }
  Drain();
  R.last_flush = NowNs();
  SetPageChangeNotice(R.setup.timed_flushes ? kChangesPerClockRead
                                            : kNoBudget);
}

// A timed flush may show a row that has no line end yet (the search line
// with its spinner never gets one), but never a write half done: inside a
// writer call it waits for the call's end, where the page's notice comes
// again.
void ScreenIdle() {
  if (!R.active || !R.setup.timed_flushes || PageWriteOpen()) return;
  if (NowNs() - R.last_flush >= R.setup.flush_interval_ms * 1'000'000LL)
    FlushScreen();
}

void EnterFullScreen() {
  if (!R.active || R.full_screen) return;
  BusyScope scope;
  if (R.setup.mode == TerminalMode::kLines) {
    RenderRows();
    PlaceCursor();
  } else if (HasPromptTerminal()) {
    // What the page has put out so far goes to standard output first.
    ClearPrompt();
    Drain();
    R.tty_view = true;
    R.sgr = 0;
    R.cursor_off = false;
    R.shape = kOwnShape;
    R.shape_set = false;
    winsize ws;
    if (!R.setup.prompt_capture &&
        ioctl(R.setup.prompt_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
        ws.ws_row > 0) {
      R.setup.cols = ws.ws_col;
      R.setup.rows = ws.ws_row;
    }
  }
  R.full_screen = true;
  if (Draws()) {
    Put(kViewOn);
    ClearFullScreen();
  }
}

void LeaveFullScreen() {
  if (!R.active || !R.full_screen) return;
  BusyScope scope;
  ClearViewFootRow();
  if (Draws()) {
    ResetSgr();
    // The terminal puts back the main screen and its cursor.
    Put(kViewOff);
  }
  if (R.tty_view) {
    if (R.cursor_off) Put("\x1b[?25h");
    if (R.shape_set) Put("\x1b[0 q");
    Drain();
    R.tty_view = false;
  }
  R.full_screen = false;
}

void SetViewFootRow(const std::string& host_text) {
  R.foot_on = true;
  R.foot_text = host_text;
  MakeFootBytes();
}

void ClearViewFootRow() {
  R.foot_on = false;
  R.foot_row = -1;
}

bool FullScreenOnTerminal() { return R.active && R.full_screen && Draws(); }

int FullScreenFd() { return FullScreenOnTerminal() ? DrawFd() : -1; }

int TerminalRows() { return R.setup.rows; }

void HandTerminalToChild(int show_rows) {
  if (!R.active || R.child_has_terminal) return;
  BusyScope scope;
  if (Draws()) {
    RenderRows();
    PlaceCursor();
  }
  if (FullScreenOnTerminal()) {
    ResetSgr();
    Put(kViewOff);
    if (!R.tty_view && R.drew) FreshLine();
    Put("\r");
    // The page's first rows, as lines on the main screen above the child.
    R.lines_on_main = true;
    for (int r = 0; r < std::min(show_rows, Page.rows); ++r) {
      int e = PlainRowEnd(r);
      for (int c = 0; c < std::min(e, R.setup.cols); ++c) {
        SetSgr(Page.cells[r][c].attr);
        PutGlyph(Page.cells[r][c].ch);
      }
      ResetSgr();
      Put("\r\n");
    }
    R.lines_on_main = false;
    if (R.cursor_off) Put("\x1b[?25h");
    if (R.shape_set) Put("\x1b[0 q");
  }
  Drain();
  R.child_has_terminal = true;
}

void TakeTerminalFromChild() {
  if (!R.active || !R.child_has_terminal) return;
  BusyScope scope;
  R.child_has_terminal = false;
  resumed = 0;
  R.sgr = 0;
  R.cursor_off = false;
  R.shape = kOwnShape;
  R.shape_set = false;
  if (!FullScreenOnTerminal()) return;
  if (!R.tty_view) {
    // The child has written on the main screen, below the page's lines:
    // its cursor line is the page's bottom row now, and the page's rows
    // come again below what the child left when the view closes.
    R.own = 1;
    R.row = R.page_rows - 1;
    R.col = -1;
    R.drew = false;
    InvalidateRows(R.lines);
  }
  // The child had the terminal in its foreground, so a resize meanwhile
  // signalled only the child: the size is read in any case, on the
  // alternate screen, which the new size clears.
  Put(kViewOn);
  ReadTerminalSize();
  ClearFullScreen();
  R.last_flush = 0;
}

void BeginKeyWait() {
  if (!R.active) return;
  FlushScreen();
  RunResizeHook();
  if (HasPrompt()) ShowPrompt();
}

void EndKeyWait() {
  if (!R.active) return;
  ClearPrompt();
}

void TerminalBell() {
  if (!(OutputIsTerminal() || R.tty_view) || R.bell_waiting) return;
  BusyScope scope;
  Put("\a");
  R.bell_waiting = true;
}

void SetTerminalSize(int cols, int rows) {
  cols = std::max(1, cols);
  rows = std::max(1, rows);
  if (cols != R.setup.cols || rows != R.setup.rows) ++R.size_changes;
  R.setup.cols = cols;
  R.setup.rows = rows;
  if (R.foot_on) MakeFootBytes();
  InvalidateRows(R.lines);
  if (R.active && R.full_screen && Draws()) ClearFullScreen();
}

void NoteTerminalResized() { resized = 1; }

void RedrawIfResized() {
  if (resized && !R.child_has_terminal) FlushScreen();
  RunResizeHook();
}

void SetTerminalResizeHook(void (*hook)()) { resize_hook = hook; }

bool FullScreenTooSmall() { return FullScreenOnTerminal() && ViewTooSmall(); }

void SuspendTerminal() {
  if (!R.active || R.child_has_terminal) return;
  bool interrupted = busy > 0;
  BusyScope scope;
  if (R.setup.mode == TerminalMode::kPlain) {
    int shown = R.prompt_len;
    ClearPrompt();
    R.prompt_len = shown < 0 ? -1 : -2;
  } else {
    DrawAndGiveBack(interrupted);
  }
  Drain();
}

void ResumeTerminal() {
  if (!R.active || R.child_has_terminal) return;
  if (R.setup.mode == TerminalMode::kPlain && !R.tty_view) {
    if (R.prompt_len == -2) {
      R.prompt_len = -1;
      ShowPrompt();
    }
    return;
  }
  resumed = 1;
  // The renderer takes the terminal at its next flush when it is busy now.
  if (busy == 0) FlushScreen();
}
