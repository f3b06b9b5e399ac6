// The "/ASK" step: the user edits the gathered words on screen before the
// parser reads them.
#pragma once

#include "options/param_words.h"

// The user edits the gathered text; what comes back is split at blanks
// like the value of ZEK. Typed into the CP437 editor, it has no UTF-8 form
// of its own: its UTF-8 is what its CP437 stands for. A text given back
// unchanged keeps the words as they were typed, so a character CP437
// cannot hold is still sought in its own form, and a long word stays
// whole.
void EditParams(GatheredParams& g);
