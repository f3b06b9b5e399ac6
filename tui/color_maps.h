// The colour maps: logical colours into screen colours.
//
// Every colour the program names is a logical colour (0..15, 128 added for
// blinking). Before it reaches an attribute it passes through the active
// colour map, so the same calls give a readable picture on a monochrome
// display. Each map sends every value to one that maps to itself, so a
// colour mapped twice (a window stores mapped colours, the writers map
// again) comes out as mapped once.
#pragma once

#include <array>
#include <cstdint>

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

// Scheme 1: the colour display.
void StartColorMaps();
