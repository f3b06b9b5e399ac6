// The selection box and list viewer: a list of lines in a window of the
// window table, moved through with the cursor keys.
//
// The box holds nothing of the list: it asks the caller's LineSource for
// every line it draws, by number, again at every redraw, so a list can
// live on disk (the result lists come from the text base). Two modes:
//   - select (SBoxSelect): a bar marks the current line; Enter or Esc (and
//     the caller's exit keys) end the box, which returns the bar's line;
//   - view (SBoxView): no bar, the keys scroll the page; the hidden current
//     line is returned.
// When the list is longer than the window, a scroll bar with arrows stands
// in the window's right frame column; the key bar (SetBoxStatus) stands on
// the bottom frame line. Hot keys call the caller's handler with the
// current line without leaving the box. Keys compare without case.
//
// Keys: Up, Down, PgUp, PgDn, Home, End (and Ctrl+Q like End), F1, and
// G, S or W to bring the start line back into view.
#pragma once

#include <cstdint>
#include <string>

#include "support/text.h"

// The text of line n of the caller's list (CP437 bytes). Only the start
// line may lie outside 1 .. count (line 0, for the result browser).
using LineSource = std::string (*)(int32_t line);
// Called for a hot key with the current line and its text; may use the
// whole screen and read keys (an exit key it reads ends the box).
using HotKeyHandler = void (*)(int32_t line, const std::string& text);

inline constexpr int kMaxBoxExitKeys = 20;
inline constexpr int kMaxBoxHotKeys = 15;

// Select mode; returns the line under the bar when the box ends.
int32_t SBoxSelect(int window, int32_t start, int32_t count,
                   LineSource source);
// View mode; returns the hidden current line when the box ends.
int32_t SBoxView(int window, int32_t start, int32_t count, LineSource source);
// While the box runs (from a resize during its key wait): the window's
// height has been set anew (xSetWinKoord 3) and what lay around it drawn
// again; the box fits its page to the height, keeps the bar's line on it
// and draws itself afresh. Outside a box's run it does nothing.
void SBoxResized();

// The look; the box refuses to run before the first call. Bar style 0 is
// the scroll bar in the right frame column (the only one there is); the
// help window is stored only. Colours are logical.
void SetSelectAttrib(int bar_style, int help_window, uint8_t up_arrow,
                     uint8_t down_arrow, uint8_t off_char, uint8_t track_char,
                     uint8_t thumb_char, int select_fg, int select_bg,
                     int highlight_fg, int bar_fg, int bar_bg);

void ClearBoxExitKeys();
// Adds an exit key unless that byte is one already (the old label stays).
void AddBoxExitKey(uint8_t key, const Str& label);
// Hot keys stay for the rest of the run; a key added twice keeps calling
// its first handler.
void AddBoxHotKey(uint8_t key, HotKeyHandler handler);
// The key bar: text with colour markup, drawn on the bottom frame line.
void SetBoxStatus(int fg, int bg, int highlight, const Str& text);

// 1: the caller has opened the window; the box neither opens nor closes it.
void SetBoxWindowOpen(int on);
// 1: the window stays open when the box returns.
void SetBoxKeepWindow(int on);
// 1: lines are written as they are, markers included; 0: "~", "^", "°" and
// "¿" mark spans of other colours.
void SetBoxPlainLines(int on);
// Stored only: the box has no search.
void SetBoxSearch(int on);

// Told of the line under the bar in select mode, when the box starts and
// after every key, so a caller can show more of that line elsewhere.
using BarLineHook = void (*)(int32_t line);
// nullptr: none (the start).
void SetBoxBarHook(BarLineHook hook);

// No keys, no look yet, every switch 0 but search 1.
void StartSelectBox();
