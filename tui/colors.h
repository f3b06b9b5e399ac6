// Colour maps, the fill, the status lines, shadows and frame characters.
//
// Every colour the program names is a logical colour (0..15, 128 added for
// blinking). Before it reaches an attribute it passes through the active
// colour map, so the same calls give a readable picture on a monochrome
// display. Each map sends every value to one that maps to itself, so a
// colour mapped twice (a window stores mapped colours, the writers map
// again) comes out as mapped once.
//
// Everything drawn here goes straight into the page's cells; the cursor
// does not move.
#pragma once

#include <array>
#include <cstdint>

#include "support/text.h"

using ColorMap = std::array<uint8_t, 16>;

// Scheme 1: the colour display, every colour as it is.
inline constexpr ColorMap StandardColorMap = {0, 1, 2,  3,  4,  5,  6,  7,
                                              8, 9, 10, 11, 12, 13, 14, 15};
// Scheme 4: grey on black, highlights bright, red bright and underlined,
// the blue and cyan window backgrounds black or grey.
inline constexpr ColorMap MonochromeMap = {0, 0, 0,  7, 9, 0, 0, 7,
                                           8, 9, 10, 0, 0, 0, 7, 10};

// The active scheme: 1 (colour) or 4 (monochrome). 1 from start-up; the run
// switches to 4 for a monochrome display, and nothing switches back.
extern int ColorScheme;
const ColorMap& ActiveColorMap();

// Logical colour to screen colour. A foreground keeps its blink (128..143);
// a background of 8..15 loses its brightness, one of 128..143 keeps the
// blink only below 136. Anything outside these ranges gives 255.
int MapForeground(int fg);
int MapBackground(int bg);
struct ScreenColors {
  int fg;
  int bg;
};
ScreenColors MapColors(int fg, int bg);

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

// The number of screen rows, noted at start-up.
int ScreenRows();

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

// Scheme 1, the fill "▒" in light grey on black, no status lines, and the
// screen rows of the current window (the whole page at start-up).
void StartColors();
