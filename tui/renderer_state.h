// The renderer's own state and the calls its units make of each other.
// From the top down: the hand-over of the terminal (terminal_handover.cpp)
// uses the renderer (terminal_output.cpp); the renderer draws with the
// view's own rows (view_rows.cpp), the plain output (plain_output.cpp) and
// the key-wait prompt (key_wait_prompt.cpp); all of them write through
// the output buffer and its escape sequences (terminal_bytes.cpp), which
// also holds the state below. No unit calls one above it. Nothing outside
// these units includes this; callers use terminal_output.h, view_rows.h
// and terminal_handover.h.
//
// What the signal handlers reach of this (see terminal_output.h) draws
// into fixed buffers and allocates nothing.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>

#include "tui/terminal_setup.h"
#include "tui/terminal_tables.h"
#include "tui/text_page.h"

namespace tty {

// The full-screen views are drawn on the alternate screen with bracketed
// paste on: the keyboard drops a pasted text whole, where its letters would
// be the browser's live keys. Whoever gets the terminal next (a child, the
// shell after a stop or at the end) gets it with bracketed paste off, and
// a paste there is typed text again.
inline constexpr const char kViewOn[] = "\x1b[?1049h\x1b[?2004h";
inline constexpr const char kViewOff[] = "\x1b[?2004l\x1b[?1049l";

// The other escape sequences of the drawing, by what they do.
inline constexpr char kSgrReset[] = "\x1b[0m";
inline constexpr char kEraseToLineEnd[] = "\x1b[K";
inline constexpr char kCursorHome[] = "\x1b[H";
inline constexpr char kEraseScreen[] = "\x1b[2J";
inline constexpr char kCursorShow[] = "\x1b[?25h";
inline constexpr char kCursorHide[] = "\x1b[?25l";
inline constexpr char kCursorOwnShape[] = "\x1b[0 q";
inline constexpr char kCursorBlock[] = "\x1b[1 q";
inline constexpr char kCursorUnderline[] = "\x1b[3 q";

// What the terminal shows, as far as the renderer knows. A row that is not
// known (never drawn, or lost to a resize or a stop) is drawn whole.
struct Shadow {
  Cell cells[kMaxPageRows][kPageCols];
  bool known[kMaxPageRows];
};

enum CursorKind { kOwnShape, kUnderline, kBlock };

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

extern Renderer renderer;
extern TerminalTables terminal_tables;

// Set by the signal handlers, read by the renderer: it is inside its
// buffers; a resize to read at the next flush; the terminal to take back
// after a stop at the next flush.
extern volatile sig_atomic_t renderer_busy;
extern volatile sig_atomic_t resize_noted;
extern volatile sig_atomic_t resume_noted;

struct BusyScope {
  BusyScope() { renderer_busy = renderer_busy + 1; }
  ~BusyScope() { renderer_busy = renderer_busy - 1; }
};

// --- The output (terminal_bytes.cpp) ---

// The bytes for the terminal, written with one write(2) per flush.
inline constexpr int kOutCapacity = 1 << 16;
struct OutBuffer {
  char bytes[kOutCapacity];
  int len = 0;
};
extern OutBuffer out_buffer;

// Writes the buffer out. A failed write ends the program, except at the
// end itself and on the keyboard's terminal of a view.
void Drain();

inline void Put(const char* p, int n) {
  if (out_buffer.len + n > kOutCapacity) Drain();
  std::memcpy(out_buffer.bytes + out_buffer.len, p, n);
  out_buffer.len += n;
}
inline void Put(const char* s) { Put(s, static_cast<int>(std::strlen(s))); }
inline void PutGlyph(uint8_t ch) {
  Put(terminal_tables.glyph[ch].bytes, terminal_tables.glyph[ch].len);
}

// To the descriptor, or into the capture of a test.
bool WriteOut(int fd, std::string* capture, const char* p, size_t n);
// The descriptor the escape sequences go to: the terminal of the view, or
// standard output; or the capture of a test instead.
int DrawFd();
std::string* DrawCapture();
// Drawn with escape sequences: the terminal of line mode, or the view on
// the keyboard's terminal.
bool Draws();
// ESC [ n final
void Csi(int n, char final);
void SetSgr(uint8_t attr);
// Every row ends in the terminal's default colours, so the shell's text
// after the program (or a line cut by the terminal) stays clean.
void ResetSgr();
// Line mode: relative moves to page row r (and column c).
void LineMoveRow(int r);
void LineMoveTo(int r, int c);
// The cursor to page row r, column c, on the screen in use.
void MoveTo(int r, int c);
void InvalidateRows(Shadow& sh);
// The alternate screen cleared, every cell known blank.
void ClearFullScreen();
// The page's rows the line output has on the terminal.
int Visible();
// A cell that shows as nothing on the terminal's own background.
bool PlainBlank(Cell c);
// The row's length without its trailing blanks.
int PlainRowEnd(int r);
// The cursor as the terminal had it before the program changed it.
void RestoreCursor();
// Someone else has had the terminal: its colours, cursor and shape are
// not known any more.
void ForgetTerminalModes();
// The line the cursor stands on now is the page's bottom row, and no row
// above it is this run's.
void LinesFromCursorLine();

// --- The view's own rows (view_rows.cpp) ---

// The foot row's bytes made afresh for its text and the terminal's width.
void MakeFootBytes();
// Draws the foot row on page row r where it is not shown like this yet.
void DrawFootRow(int r);
// The terminal is smaller than a view needs.
bool ViewTooSmall();
// Instead of a cut page, whose key bar and scroll bar would be missing:
// one line on the cleared screen, cut at the terminal's width.
void ShowTooSmall();

// --- Plain mode (plain_output.cpp) ---

// A row as a line of text; the last row put out ends its line anyway.
void PutPlainRow(int r, bool last_out = false);
// The final rows that have not gone out yet, in order.
void PutFinalPlainRows();
// At the end: every row not put out yet that the program wrote.
void PutRemainingPlainRows();

// --- The key-wait prompt (key_wait_prompt.cpp) ---

// Plain mode with a terminal for the keyboard, where a prompt can show;
// HasPrompt: and no full-screen view, which shows the row itself.
bool HasPromptTerminal();
bool HasPrompt();
void ShowPrompt();
void ClearPrompt();

// --- The renderer (terminal_output.cpp), for the hand-over ---

// The rows that differ from what the terminal shows, and the cursor.
void RenderRows();
void PlaceCursor();
// The terminal's size read again, from the terminal the view is drawn on.
void ReadTerminalSize();
// Line mode: the cursor on a fresh line below what the page shows.
void FreshLine();
// The terminal handed back to the shell, at the end or for a stop.
void DrawAndGiveBack(bool interrupted);

}  // namespace tty
