// The full-screen views (the result browsers, the online help) and the
// programs they start.
//
// A view saves the page, draws on the terminal's alternate screen (or on
// /dev/tty when standard output is no terminal, or nowhere without a
// terminal, when only the keys of standard input drive it) and gives the
// page back as it found it when it closes. A unit error while a view is
// open closes the view first, so the error line stands on the main screen.
//
// A child program started from a view gets the terminal: the main screen,
// the terminal's own modes and cursor, the keyboard's terminal as its
// standard input and the view's terminal as its output; afterwards the
// view is drawn afresh.
#pragma once

#include <cstdint>

#include "support/child_process.h"

// Text modes as the video BIOS numbers them: 3 is 80x25; with 100h added
// (the 8x8 font) 50 rows, or 43, where the terminal is that tall. While a
// view is open either mode gives the page the terminal's rows, 25 to 50.
inline constexpr uint16_t kTextMode80x25 = 3;
inline constexpr uint16_t kTextModeSmallFont = 0x100;

void SetTextMode(uint16_t mode);
uint16_t CurrentTextMode();

// Opens the view: the page saved (Freeze), the alternate screen entered.
void OpenFullScreenView();
// The text mode of the opening, the page as it was, the main screen.
void CloseFullScreenView();
bool FullScreenViewOpen();

// The open view's drawing of itself for the page's rows, called when a
// resize has changed them (at the next key wait). Set after the view's
// first drawing; closing the view forgets it.
using ViewLayout = void (*)();
void SetViewLayout(ViewLayout layout);

// Runs the child with its standard descriptors on the view's terminal (see
// above) and waits for it. show_rows of the page's first rows are written
// on the main screen above it. The caller redraws its page afterwards.
ChildResult RunChildOnTerminal(ChildCall call, int show_rows);

// No view open, mode 3.
void StartFullScreen();
