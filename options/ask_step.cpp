#include "options/ask_step.h"

#include <string>

#include "options/param_words.h"
#include "support/convert.h"
#include "support/program_args.h"
#include "tui/keys.h"
#include "tui/line_editor.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

// The user edits the gathered text; what comes back is split at blanks
// like the value of ZEK. Typed into the CP437 editor, it has no UTF-8 form
// of its own: its UTF-8 is what its CP437 stands for. A text given back
// unchanged keeps the words as they were typed, so a character CP437
// cannot hold is still sought in its own form, and a long word stays
// whole.
void EditParams(GatheredParams& g) {
  SetInputColors(0, 7);
  // A text longer than the field is shown cut; given back as shown, it
  // still stands for the whole words.
  bool unchanged = false;
  Str edited = ReadLineAt(1, WhereY(), 70, 1, "Paramtereingabe: ", g.text,
                          &unchanged);
  Str trimmed = TrimLeft(TrimRight(edited));
  unchanged = unchanged || trimmed == TrimLeft(TrimRight(g.text));
  g.text = unchanged ? TrimLeft(TrimRight(g.text)) : trimmed;
  if (!unchanged) {
    std::string typed = WordToUtf8(g.text.view());
    g.words = SplitAtBlanks({g.text, typed, typed});
  }
  WriteMarked(7, 0, 15, BlankRowText());
  SetColors(7, 0);
}
