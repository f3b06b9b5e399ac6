// The key decoder: bytes arrive in pieces at times of the test clock (a
// byte of length, a byte of milliseconds later, the piece), and are read
// as raw key bytes, as editor codes or by the prompts' key wait; the first
// byte chooses the reader and whether the input is a terminal.
#include "fuzz/fuzz_support.h"
#include "tui/keyboard_input.h"
#include "tui/test_keyboard.h"
#include "tui/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t how = data[0];
  StartTestKeyboard(how & 1);
  StartKeys();
  int at = 0;
  for (size_t i = 1; i + 2 <= size;) {
    size_t len = data[i] % 32 + 1;
    at += data[i + 1];
    i += 2;
    if (len > size - i) len = size - i;
    FeedKeys(AsText(data + i, len), at);
    i += len;
  }
  int limit = static_cast<int>(size) * 2 + 8;
  switch ((how >> 1) % 3) {
    case 0:
      while (limit-- > 0 && KeyboardWaitForKey()) {
        uint8_t b = KeyboardTakeByte();
        // The scan code of an extended key is always there at once.
        if (b == 0 && !KeyboardKeyReady()) __builtin_trap();
        if (b == 0) KeyboardTakeByte();
      }
      break;
    case 1:
      while (limit-- > 0 && KeyboardWaitForKey()) ReadEditKey();
      break;
    default:
      while (limit-- > 0 && KeyboardWaitForKey()) WaitKey(kAnyKey);
      break;
  }
  return 0;
}
