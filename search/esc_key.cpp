#include "search/esc_key.h"

#include <cstdint>

#include "search/run_state.h"
#include "tui/key_codes.h"
#include "tui/keys.h"

void TakeWaitingKey() {
  if (!KeyWaiting()) return;
  uint8_t c = ReadChar();
  if (c == 0)
    ReadChar();
  else if (c == kEsc)
    RunState.Abort = true;
}
