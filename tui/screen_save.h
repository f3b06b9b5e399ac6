// The screen-save stack: copies of the whole text page, up to 15 deep.
//
// Freeze pushes a copy of every cell together with the cursor (position
// and shape), the current console window and the current colours; Unfreeze
// puts the most recent copy back exactly and drops it. Callers that must
// leave the screen as they found it (the browsers and their actions, the
// tree-size result, the online help) wrap their work in the pair; the
// window manager never saves what it covers.
#pragma once

inline constexpr int kScrmax = 15;

// Ends the program with "Scrmax erreicht" when the stack is full, with
// "Freeze zuwenig Speicher " when no memory is left for the copy.
void Freeze();
// Nothing when the stack is empty.
void Unfreeze();
// The number of copies on the stack.
int ScreenSaveDepth();

// Drops every copy.
void StartScreenSave();
