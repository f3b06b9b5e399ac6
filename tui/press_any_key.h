// The one-line prompt that asks for any key: at a full page of hits and at
// the end of the help.
#pragma once

// Clears the cursor's row, asks "Bitte beliebige Taste drücken.", waits for
// a key and clears the row again, leaving the cursor at its start. True
// when the key was Esc: the caller ends the run.
bool PressAnyKey();
