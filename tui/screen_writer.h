// The screen writers and their colour markup.
//
// Two families: the cursor writers put text at the console cursor inside
// the current window and move the cursor on (through the page's console
// writer, so CR, LF, BS and BEL act, lines wrap and the window scrolls);
// the direct writers store cells at window coordinates and leave the cursor
// where it is. Colours are logical (0..15, 128 added for blinking) and pass
// through the active colour map (tui/color_maps.h).
//
// Markup, in WriteMarked and WriteMarkedAt, with the colour triple normal
// foreground N, background B, highlight foreground H:
//   $  what follows in H on B        %  what follows in N on B
//   #  the next character in H on B, then N on B again by itself
//   &  what follows in reverse video: B on N
// A marker sets the colour, it does not toggle, and the colours stay as the
// last marker left them when the text ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "support/text.h"

// Makes fg on bg (logical) the colours of the cursor writers. A blinking
// foreground sets attribute bit 7; the background never touches it.
void SetColors(int fg, int bg);
// The current attribute's foreground (bits 0..3) and background (4..6).
int CurrentForeground();
int CurrentBackground();

// At the cursor, with markup. A doubled marker prints the marker once, the
// first of the pair having switched the colour already ("$$" prints "$" in
// H); the test is against the text's previous character, so "$$$" prints
// two.
void WriteMarked(int normal_fg, int bg, int highlight_fg, const Str& text);
// WriteMarked, then CR LF; the colours are not reset before the line end.
void WriteMarkedLn(int normal_fg, int bg, int highlight_fg, const Str& text);

// A piece of a marked line: markup, or a text written as it stands (a file
// name, a path, a volume label). DOS names may hold "$", "%", "&" and "#";
// read as markup they would vanish, and the line would name another file.
struct MarkedPiece {
  template <std::size_t K>
  consteval MarkedPiece(const char (&s)[K]) : text(s) {}
  MarkedPiece(const Str& t, bool unmarked = false, uint8_t resume_marker = 0)
      : text(t), is_unmarked(unmarked), resume(resume_marker) {}

  Str text;
  bool is_unmarked = false;
  // For markup that goes on after an unmarked piece: the marker of the
  // colour it continues in (each piece of markup starts in the normal
  // colour).
  uint8_t resume = 0;
};

// A piece written as it stands, in the colour the markup before it left.
inline MarkedPiece Unmarked(const Str& text) { return MarkedPiece(text, true); }
// A text of any length, shown as far as a line holds.
inline MarkedPiece Unmarked(const LongStr& text) {
  return MarkedPiece(Str::FromBytes(text), true);
}
template <std::size_t K>
MarkedPiece Unmarked(const char (&text)[K]) {
  return MarkedPiece(Str::FromBytes(std::string_view(text, K - 1)), true);
}

// The pieces at the cursor as one marked text (markup through WriteMarked)
// of at most limit bytes, markers counted, and of at most cols printed
// columns.
void WriteMarkedPieces(int normal_fg, int bg, int highlight_fg, int limit,
                       std::initializer_list<MarkedPiece> pieces,
                       int cols = 255);

// CR, 79 blanks and CR again: written at the cursor, it blanks the
// cursor's row in the colours it is written in, all but the last column
// (so the page never scrolls), and leaves the cursor at the row's start.
Str BlankRowText();

// Cursor to (col, row) of the window, then the text in the current colours;
// no markup.
void WriteAt(int col, int row, const Str& text);
void WriteAtColored(int col, int row, int fg, int bg, const Str& text);
// Cursor to (col, row), then the window line cleared from there on in the
// current colours.
void ClearLineFrom(int col, int row);

// Straight into the cells from window column col, row row; the cells follow
// each other along the page (past column 80 onto the next row), and what
// falls off the page is dropped. Markers are never printed here, doubled or
// not. The attribute is background * 16 + foreground of the mapped colours.
void WriteMarkedAt(int col, int row, int normal_fg, int bg, int highlight_fg,
                   const Str& text);
// As WriteMarkedAt, every character stored, no markup.
void WriteDirect(int col, int row, int fg, int bg, const Str& text);

// The program's title line: name and version in 21 columns, the maker line,
// the years in 11 columns, the author. 80 characters for the program's own
// arguments.
Str BuildTitleLine(const Str& name, const Str& version, const Str& years);

// The kind of display attached, as the display combination code: 8, a
// colour display (a terminal that cannot show colour is the renderer's
// business, not the scheme's).
int DisplayCombination();
// 1: attribute bit 7 blinks; 0: it brightens the background. The renderer
// asks BlinkEnabled how to show bit 7.
void SetBlink(int on);
bool BlinkEnabled();

void ErrorTone();      // 80 Hz, 50 ms
void KeyClick();       // 150 Hz, 20 ms
void AttentionTone();  // 300 Hz, 100 ms, then 400 Hz, 50 ms

// Blinking on, and the screen becomes where XError shows its line.
void StartScreenWriter();
