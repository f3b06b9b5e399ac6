// The one-line editor behind every input field, and the prompted field.
//
// The editor works on a text of at most 80 characters in a field that
// starts at the cursor. It reads editor codes (keys.h) until one of the
// exit codes (ExitKeys) comes and leaves the edited text in the variable
// whatever the exit key was; the caller decides, by LastKey, whether to use
// it. Insert mode shows the cursor shape the editor was entered with,
// overwrite mode a block (lines 10 to 20). A refused key clicks.
//
// A word, for the word-wise keys, is a run of accepted characters.
#pragma once

#include "support/text.h"
#include "tui/keys.h"

// The characters an input type accepts. Type 1: blank to "~" and the
// German letters ü ä Ä ö Ö Ü ß. Other types accept nothing.
CharSet InputTypeChars(int input_type);

// Edits text in a field of width characters at the cursor, accepting the
// characters of accepted; the field never reaches column 80 of the screen
// (width shrinks so); a longer text is cut to the field. Ends on an exit
// code, which it leaves in LastKey. True when the text comes back as the
// field showed it at the start (trailing blanks aside).
bool EditLine(Text<80>& text, int width, const CharSet& accepted);

// Shows prompt at (col, row) of the window, then edits default_text
// (without its trailing blanks) in the input colours in a field of width
// after it, starting in overwrite mode at the field start. Returns the
// edited text filled with blanks to width; LastKey tells the key that ended
// the input. The cursor shape is left at lines 10 to 11. given_back, when
// given, tells whether the text came back as the field showed it at the
// start (default_text cut to the field when it is longer).
Str ReadLineAt(int col, int row, int width, int input_type, const Str& prompt,
               const Str& default_text, bool* given_back = nullptr);
