// Frames, the fill, the status lines and the shadows of windows: what
// paints large areas of the page straight into its cells, with colours
// through the active colour map (color_maps.h). The cursor does not move.
#pragma once

#include <cstdint>

#include "support/text.h"

// The fill that clears windows and paints the desktop: a character and two
// logical colours.
void SetFill(int fg, int bg, uint8_t ch);
// Every cell of the current window gets the fill character and colours.
void FillWindow();

// Status lines: at most 80 characters each. An empty line draws nothing.
void SetTopLine(const Str& text, int fg, int bg);
// On row 1 of the current window.
void DrawTopLine();
void SetBottomLine(const Str& text, int fg, int bg);
// On the window row numbered as the window's bottom screen row: with the
// whole screen as the window, the last screen row.
void DrawBottomLine();

// The drop shadow of a window (1-based screen columns and rows): the row
// below it from two columns in, and the two columns right of it from one
// row down, turn dark grey; their characters stay. The old attributes go
// into the two save texts:
//   bottom_save: the first column, the row, then one attribute per cell;
//   right_save:  the window's right column, the first row, then two
//                attributes per row (the columns right + 1 and right + 2).
// A strip that does not fit on the screen is not drawn and its save text
// stays empty.
void ShadowWindow(int left, int top, int right, int bottom, Str& bottom_save,
                  Str& right_save);
// Puts the saved attributes back: the right strip first, then the bottom
// strip, so the cells where the strips cross end as they were before the
// shadow. Characters drawn in the meantime stay.
void RemoveShadow(const Str& bottom_save, const Str& right_save);

// The number of screen rows, noted at start-up and set with the text
// mode.
int ScreenRows();
void SetScreenRows(int rows);

// Box-drawing characters (CP437) of one frame style.
struct FrameChars {
  uint8_t top_left, top_right, bottom_left, bottom_right;
  uint8_t horizontal, vertical;
  uint8_t left_tee, right_tee, top_tee, bottom_tee;
};

// Indexed by frame style 1..11 (0 is no frame). Styles 10 and 11 are style 2
// with the left corners turned into tees, for a window whose left edge
// stands on another window's frame.
inline constexpr FrameChars FrameStyle[12] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC3, 0xB4, 0xC2, 0xC1},  // ┌─┐│
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xC6, 0xB5, 0xD1, 0xCF},  // ╒═╕│
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA, 0xC7, 0xB6, 0xD2, 0xD0},  // ╓─╖║
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xCC, 0xB9, 0xCB, 0xCA},  // ╔═╗║
    {0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0x20, 0xC4, 0xC4, 0xC4, 0xC4},  // ─
    {0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0x20, 0xCD, 0xCD, 0xCD, 0xCD},  // ═
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blank
    {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},  // ■
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // █
    {0xD1, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xC6, 0xB5, 0xD1, 0xCF},  // ╤═╕│
    {0xD1, 0xB8, 0xCF, 0xBE, 0xCD, 0xB3, 0xC6, 0xB5, 0xD1, 0xCF},  // ╤═╕╧
};

// The fill "▒" in light grey on black, no status lines, and the screen
// rows of the current window (the whole page at start-up).
void StartFrames();
