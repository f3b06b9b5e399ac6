/*
 * Prompts on the cursor's row between two writes of BlankRowText, whose carriage returns keep the
 * cursor at its start.
 */
#include "tui/press_any_key.h"

#include "tui/key_codes.h"
#include "tui/keys.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

bool PressAnyKey() {
  ConsoleWriteText(BlankRowText().view());
  ConsoleWriteText("Bitte beliebige Taste drücken."_cp.view());
  WaitAnyKey();
  bool esc = LastKey() == kEsc;
  ConsoleWriteText(BlankRowText().view());
  return esc;
}
