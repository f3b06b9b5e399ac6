// The renderer's output: its state, the buffer its bytes collect in
// until a flush writes them with one write(2), and the escape sequences
// the drawing is made of (cursor moves, colours, the cleared view). The
// units of the renderer draw with these and share its state
// (renderer_state.h).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "support/write_all.h"
#include "support/xerror.h"
#include "tui/renderer_state.h"

namespace tty {

Renderer renderer;
TerminalTables terminal_tables;
OutBuffer out_buffer;
volatile sig_atomic_t renderer_busy = 0;
volatile sig_atomic_t resize_noted = 0;
volatile sig_atomic_t resume_noted = 0;

namespace {

// A failed write to the screen ends the program, as any console write
// error does; at the end itself there is nobody left to tell.
[[noreturn]] void OutputFailed(int err) {
  renderer.active = false;
  out_buffer.len = 0;
  // The name of the file the output was redirected to, where Linux has it.
  std::string link = "/proc/self/fd/" + std::to_string(renderer.setup.out_fd);
  char name[4096];
  ssize_t n = readlink(link.c_str(), name, sizeof name);
  IoError(n > 0 ? std::string(name, n) : std::string("Standardausgabe"),
          DosErrorFromErrno(err, kDosWriteError));
}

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

bool BlankChar(uint8_t ch) { return ch == 0x00 || ch == ' ' || ch == 0xFF; }

void FullMoveTo(int r, int c) {
  if (r == renderer.frow && c == renderer.fcol) return;
  char buf[24] = "\x1b[";
  int len = 2 + FormatNumber(buf + 2, r + 1);
  buf[len++] = ';';
  len += FormatNumber(buf + len, c + 1);
  buf[len++] = 'H';
  Put(buf, len);
  renderer.frow = r;
  renderer.fcol = c;
}

}  // namespace

// The descriptor the escape sequences go to: the terminal of the view, or
// standard output.
int DrawFd() {
  return renderer.tty_view ? renderer.setup.prompt_fd : renderer.setup.out_fd;
}

std::string* DrawCapture() {
  return renderer.tty_view ? renderer.setup.prompt_capture
                           : renderer.setup.capture;
}

// ESC [ n final
void Csi(int n, char final) {
  char buf[16] = "\x1b[";
  int len = 2 + FormatNumber(buf + 2, n);
  buf[len++] = final;
  Put(buf, len);
}

bool WriteOut(int fd, std::string* capture, const char* p, size_t n) {
  if (!capture) return WriteAll(fd, p, n);
  capture->append(p, n);
  return true;
}

bool Draws() {
  return renderer.setup.mode == TerminalMode::kLines || renderer.tty_view;
}

void Drain() {
  if (out_buffer.len == 0) return;
  int n = out_buffer.len;
  out_buffer.len = 0;
  renderer.bell_waiting = false;
  if (!WriteOut(DrawFd(), DrawCapture(), out_buffer.bytes, n) &&
      !renderer.finishing) {
    // The keyboard's terminal gone while the view is open: nobody to
    // show anything to, and the keys end the view.
    if (renderer.tty_view) return;
    OutputFailed(errno);
  }
}

bool PlainBlank(Cell c) { return BlankChar(c.ch) && (c.attr & 0x70) == 0; }

int Visible() { return std::min(renderer.own, renderer.setup.rows); }

int PlainRowEnd(int r) {
  int e = kPageCols;
  while (e > 0 && BlankChar(Page.cells[r][e - 1].ch)) --e;
  return e;
}

void SetSgr(uint8_t attr) {
  int t = renderer.full_screen && !renderer.lines_on_main ? kViewSgr : kLineSgr;
  const SgrEntry& e = terminal_tables.sgr[t][attr];
  if (e.cls == renderer.sgr) return;
  Put(e.seq, e.len);
  renderer.sgr = e.cls;
}

// Every row ends in the terminal's default colours, so the shell's text
// after the program (or a line cut by the terminal) stays clean.
void ResetSgr() {
  if (renderer.sgr == 0) return;
  Put(kSgrReset);
  renderer.sgr = 0;
}

void LineMoveRow(int r) {
  if (r == renderer.row) return;
  Csi(r < renderer.row ? renderer.row - r : r - renderer.row,
      r < renderer.row ? 'A' : 'B');
  renderer.row = r;
}

void LineMoveTo(int r, int c) {
  LineMoveRow(r);
  if (c == renderer.col) return;
  if (c == 0) {
    Put("\r");
  } else if (renderer.col >= 0 && c > renderer.col) {
    Csi(c - renderer.col, 'C');
  } else {
    Put("\r");
    Csi(c, 'C');
  }
  renderer.col = c;
}

void MoveTo(int r, int c) {
  if (renderer.full_screen)
    FullMoveTo(r, c);
  else
    LineMoveTo(r, c);
}

void InvalidateRows(Shadow& sh) {
  for (bool& k : sh.known) k = false;
}

// The alternate screen, cleared: every cell known blank. The view's 80
// columns are then erased again in the page's grey on black (the terminal
// erases in the colours in force), so that its blanks are the DOS colours
// and not the terminal's own; beyond them the terminal keeps its own.
void ClearFullScreen() {
  ResetSgr();
  Put(kCursorHome);
  Put(kEraseScreen);
  renderer.frow = renderer.fcol = 0;
  renderer.too_small_shown = false;
  SetSgr(Cell{}.attr);
  int rows = std::min(renderer.setup.rows, kMaxPageRows);
  for (int r = 0; r < rows; ++r) {
    FullMoveTo(r, 0);
    Csi(std::min(renderer.setup.cols, kPageCols), 'X');
  }
  ResetSgr();
  renderer.frow = renderer.fcol = 0;
  Put(kCursorHome);
  renderer.foot_row = -1;
  for (int r = 0; r < kMaxPageRows; ++r) {
    for (Cell& c : renderer.full.cells[r]) c = Cell{};
    renderer.full.known[r] = true;
  }
}

// The cursor as the terminal had it before the program changed it.
void RestoreCursor() {
  if (renderer.cursor_off) Put(kCursorShow);
  if (renderer.shape_set) Put(kCursorOwnShape);
}

// Someone else has had the terminal: its colours, cursor and shape are
// not known any more.
void ForgetTerminalModes() {
  renderer.sgr = 0;
  renderer.cursor_off = false;
  renderer.shape = kOwnShape;
  renderer.shape_set = false;
}

// The line the cursor stands on now is the page's bottom row, and no row
// above it is this run's.
void LinesFromCursorLine() {
  renderer.own = 1;
  renderer.row = renderer.page_rows - 1;
  renderer.col = -1;
  renderer.drew = false;
}

}  // namespace tty
