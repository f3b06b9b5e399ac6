#include "tui/press_any_key.h"

#include "support/convert.h"
#include "tui/key_codes.h"
#include "tui/keys.h"
#include "tui/text_page.h"

namespace {

// Blanks over the row and back, so the cursor stays where the row starts.
void ClearRow() {
  ConsoleWrite('\r');
  ConsoleWriteText(RepeatChar(79, ' ').view());
  ConsoleWriteText(RepeatChar(79, 0x08).view());
  ConsoleWrite('\r');
}

}  // namespace

bool PressAnyKey() {
  ClearRow();
  ConsoleWriteText("Bitte beliebige Taste drücken."_cp.view());
  WaitAnyKey();
  bool esc = LastKey() == kEsc;
  ClearRow();
  return esc;
}
