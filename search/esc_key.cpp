#include "search/esc_key.h"

#include <cstdint>

#include "search/run_state.h"
#include "tui/keys.h"

void TakeWaitingKey() {
  constexpr uint8_t kEsc = 27;
  if (!KeyWaiting()) return;
  uint8_t c = ReadChar();
  if (c == 0)
    ReadChar();
  else if (c == kEsc)
    RunState.Abort = true;
}
