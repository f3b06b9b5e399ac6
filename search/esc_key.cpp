#include "search/esc_key.h"

#include <cstdint>

#include "search/run_state.h"
#include "tui/key_codes.h"
#include "tui/keyboard_input.h"
#include "tui/keys.h"

void TakeWaitingKey() {
  if (!KeyWaiting()) return;
  // Keys from a file or pipe are answers written for the prompts to come:
  // only Esc is taken here, every other key waits for its prompt.
  if (!KeyboardIsTerminal()) {
    if (NextKeyIsEsc()) {
      ReadChar();
      RunState.Abort = true;
    }
    return;
  }
  uint8_t c = ReadChar();
  if (c == 0)
    ReadChar();
  else if (c == kEsc)
    RunState.Abort = true;
}
