// The window table: up to 50 framed text windows, each defined once by
// AddWin and then opened and closed by number as often as needed. Windows
// are never removed, so a number stays valid for the whole run.
//
// Opening clears the window's rectangle in the frame colours, draws the
// frame and the title into the top frame line, throws a shadow when
// shadows are on, and makes the inside the current console window. Closing
// paints the desktop fill over the rectangle and takes the shadow away. A
// window does not keep what it covers (that is the screen-save stack's
// job, screen_save.h).
//
// Coordinates are 1-based screen columns and rows. A window covers columns
// X .. X + W - 1 and rows Y .. Y + H (the bottom frame line on row Y + H);
// its inside is columns X + 1 .. X + W - 2, rows Y + 1 .. Y + H - 1.
// Every failure ends the program through XError.
#pragma once

#include <cstdint>
#include <memory>

#include "support/text.h"

inline constexpr int kMaxWindows = 50;

struct WindowRecord {
  uint8_t X = 0;
  uint8_t Y = 0;
  uint8_t H = 0;  // the bottom frame line lies on row Y + H
  uint8_t W = 0;
  uint8_t Style = 0;  // frame style 1..11, 0 no frame
  // The four colours are stored as screen colours (mapped once by AddWin).
  uint8_t FrameFg = 0;
  uint8_t FrameBg = 0;
  uint8_t TitlePos = 1;  // 1: the title at the left of the top frame line
  uint8_t TextFg = 0;  // the title's and the inside's colours
  uint8_t TextBg = 0;
  Text<79> Title;
  // The attributes under the shadow while it is on the screen (see
  // ShadowWindow).
  Str BottomShadowSave;
  Str RightShadowSave;
};

struct WindowList {
  int WinAnz = 0;  // windows defined, numbered 1 .. WinAnz
  std::unique_ptr<WindowRecord> slot[kMaxWindows];
};
extern WindowList WindowTable;

// The screen rows the window manager draws frames on; ScreenRows() at
// start-up. A caller that changes the page's rows sets it again.
extern int WinRows;

// Defines the next window and returns its number. Note the order: width
// before height. The colours are logical and stored mapped.
int AddWin(int x, int y, int w, int h, int style, int frame_fg, int frame_bg,
           int title_pos, int text_fg, int text_bg, const Str& title);
// Draws window n and makes its inside the current console window, in the
// window's text colours with the cursor on its first cell. A title that is
// not blank is shown instead of the stored one, for this opening only.
void OpenWin(int n, const Str& title);
// Paints the desktop fill over window n and the column right of it and
// gives the cells under its shadow their old attributes back. The filled
// rectangle stays the current console window.
void CloseWin(int n);

// The fields by command number: 1 X, 2 Y, 3 H, 4 W, 5 Style, 6 FrameFg,
// 7 FrameBg, 8 TitlePos, 9 TextFg, 10 TextBg of window n; the global
// opening-effect settings 11 mode, 12 opening steps, 13 closing steps,
// 14 opening delay, 15 closing delay, 16 effect switch (window number 0).
// The value is stored as it is (colours are not mapped here).
void xSetWinKoord(int command, int n, uint8_t value);
uint8_t xGetWinKoord(int command, int n);

// "e" switches shadows on, any other character off. Applies to every
// window opened or closed while it is set.
void SetWinShadow(uint8_t on);
// The opening and closing effect: stored and read back only; "e" would
// switch it on, and no caller does.
void SetWinEffect(uint8_t on, int mode, int open_delay, int close_delay,
                  int open_steps, int close_steps);

// No windows, WinRows from the screen rows, no effect, no shadows.
void StartWindows();
