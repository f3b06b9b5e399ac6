// The terminal renderer: shows the text page (text_page.h) to the user.
//
// Three ways to show it:
//   - Lines (standard output is a terminal): the page is the bottom of the
//     terminal. The program's rows are ordinary lines with ANSI colours, so
//     when the page scrolls the terminal scrolls too and its scrollback keeps
//     every hit. Changes inside the page (the progress line, the running
//     count one row up) are drawn by differences with relative cursor moves
//     only, never above the lines this run has put out, never beyond the
//     terminal's height; columns beyond the terminal's width are cut.
//   - Full screen (EnterFullScreen, in line mode): the terminal's alternate
//     screen, drawn by differences with absolute positions; leaving it shows
//     the line-mode terminal as it was.
//   - Plain (standard output is a pipe or a file, or TERM is dumb): every
//     screen line is written once, as plain UTF-8 with LF, when it scrolls
//     off the page or when the program ends, exactly as the screen last
//     showed it. Rows the program never wrote are left out, and trailing
//     blanks are dropped. A line that wrapped at the page's edge is one
//     line here, however long: the page keeps its rows, only this output
//     joins a wrapped row to the next.
//
// Output is buffered and written with one write(2) per flush: when the page
// scrolls the changed rows are drawn into the buffer, and the buffer goes
// out at FlushScreen (before every key wait and at the end), when it fills,
// and at most every 50 ms otherwise.
//
// Everything that may run at the program's end (FinishTerminalOutput, the
// suspend and resume of Ctrl-Z) uses fixed buffers and plain system calls,
// so the signal handlers can call it.
//
// The setup comes from terminal_setup.h, the view's own rows from
// view_rows.h, the hand-over of the terminal to a child or to the shell at
// a stop from terminal_handover.h.
#pragma once

#include <string>

#include "tui/terminal_setup.h"
#include "tui/view_rows.h"

// Starts the renderer for the detected setup, or for the one given; either
// makes every end of the program call FinishTerminalOutput.
void StartTerminalOutput();
void StartTerminalOutputWith(const TerminalSetup& setup);
// Writes what remains and leaves the terminal as it was found: in plain
// mode the page's remaining rows; on a terminal the last changes, colours
// reset, the cursor shown in the terminal's own shape, the alternate
// screen left, and the cursor on a fresh line for the shell's prompt.
// Afterwards the renderer is off. A write that fails ends the program with
// the write error, so the orderly end calls this before EndProgram; the
// exit hook does the same for every other end, without the report.
void FinishTerminalOutput();

bool OutputIsTerminal();

// Brings the terminal up to date with the page now.
void FlushScreen();
// Plain mode: every row above the cursor's row is final (a hit line with
// the progress line below it, the lines before a prompt); it goes out at
// the next flush, timed or before a key wait, and never again. So a pipe
// gets the hits while the walk goes on, the same text as at the end.
void MarkRowsAboveFinal();
// Flushes when the last flush is 50 ms old: cheap enough for every poll of
// the keyboard and every entry of a walk, so that a long quiet stretch
// still shows the last changes. Called before every block or directory
// is read, it shows a change within twice that time even when no write
// follows. Inside a writer call (PageWriteScope) it waits for the call's
// end, so no write is ever shown half done.
void ScreenIdle();

// The full-screen views. Call EnterFullScreen before drawing the view on
// the page and LeaveFullScreen after putting the page back. A view has
// bracketed paste on (the keyboard drops a paste); the terminal given to a
// child, to the shell at a stop or at the end has it off. Where standard
// output is no terminal but the keyboard's is, the view is drawn on that
// terminal (/dev/tty) and standard output gets only the lines; without any
// terminal nothing of the view is shown anywhere.
void EnterFullScreen();
void LeaveFullScreen();
// True while a full-screen view is drawn on a terminal; the descriptor of
// that terminal, -1 when there is none.
bool FullScreenOnTerminal();
int FullScreenFd();
// The height of the terminal the page is shown on, in rows.
int TerminalRows();

// Around every wait for a key. When standard output is not a terminal but
// standard input is, the page's current row (the prompt) is shown on the
// terminal during the wait and cleared after it.
void BeginKeyWait();
void EndKeyWait();

// The terminal's bell; nothing where the output is no terminal. Bells that
// come before the next write to the terminal ring once.
void TerminalBell();

// The terminal's new size (SIGWINCH, tests): the page is drawn afresh.
void SetTerminalSize(int cols, int rows);

// The view shows only kTooSmallText (view_rows.h) on a terminal smaller
// than kViewCols x kViewRows.
bool FullScreenTooSmall();
// Runs once at a key wait after the terminal's size has changed (not while
// a child has the terminal), and the page is shown afterwards: the open
// view lays itself out for the new size there.
void SetTerminalResizeHook(void (*hook)());

// For the signal handler: note a resize (the size is read at the next
// flush).
void NoteTerminalResized();
// Outside the handler: a noted resize drawn now.
void RedrawIfResized();
