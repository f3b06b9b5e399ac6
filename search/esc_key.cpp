/*
 * Polls for one typed key and turns Esc into the abort flag.
 */
#include "search/esc_key.h"

#include <cstdint>

#include "search/run_state.h"
#include "tui/key_codes.h"
#include "tui/keys.h"

void TakeWaitingKey() {
  if (!TypedKeyWaiting()) return;
  uint8_t c = ReadTypedChar();
  // Left unread, the scan code would pass for the next key.
  if (c == 0)
    ReadTypedChar();
  else if (c == kEsc)
    RunState.Abort = true;
}
