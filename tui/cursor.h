// The text cursor's shape, as start and end scan line of an 8x16 cell.
//
// The program's visible shapes are 10-11 (the normal underline) and 10-20
// (the editor's overwrite block); the renderer shows them as the
// terminal's underline and block cursor. Hiding sets the shape 0Fh-00h, a
// shape with its start below its end, which shows no cursor; the shape set
// last is remembered, so ShowCursor brings it back.
#pragma once

#include <cstdint>

struct CursorShape {
  uint8_t start;
  uint8_t end;
};

// The shape in force now: 0Fh-00h while the cursor is hidden.
CursorShape GetCursorShape();
// Sets the shape and remembers it as the current one.
void SetCursorShape(int start, int end);
// Switches the cursor off; the remembered shape stays.
void HideCursor();
// Sets the remembered shape again.
void ShowCursor();

// Takes the shape in force as the remembered one.
void StartCursor();

// The remembered shape (the one ShowCursor sets), hidden or not; the
// screen-save stack keeps it with each copy of the screen.
CursorShape RememberedCursorShape();
