#include "tui/keys.h"

#include "tui/cursor.h"
#include "tui/keyboard_input.h"
#include "tui/terminal_output.h"

CharSet ExitKeys;

namespace {

constexpr uint8_t kEsc = 27;

Text<80> key_queue;
uint8_t last_key = 0;
int input_fg = 0;
int input_bg = 7;

// The editor codes of the extended keys; a key with a second code gives
// ^Q first and the second one next.
struct EditKey {
  uint8_t scan, code, second;
};

constexpr EditKey kEditKeys[] = {
    {0x73, 1, 0},    // Ctrl+Left
    {0x44, 1, 0},    // F10
    {0x3B, 2, 0},    // F1
    {0x51, 3, 0},    // PgDn
    {0x4D, 4, 0},    // Right
    {0x48, 5, 0},    // Up
    {0x0F, 5, 0},    // Shift+Tab
    {0x74, 6, 0},    // Ctrl+Right
    {0x53, 7, 0},    // Del
    {0x49, 18, 0},   // PgUp
    {0x4B, 19, 0},   // Left
    {0x52, 22, 0},   // Ins
    {0x50, 24, 0},   // Down
    {0x47, 17, 19},  // Home: ^Q ^S
    {0x4F, 17, 4},   // End: ^Q ^D
    {0x84, 17, 18},  // Ctrl+PgUp: ^Q ^R
    {0x76, 17, 3},   // Ctrl+PgDn: ^Q ^C
    {0x77, 17, 5},   // Ctrl+Home: ^Q ^E
    {0x75, 17, 24},  // Ctrl+End: ^Q ^X
};

// The editor code of a key; scan < 0 when an extended key's scan code is
// missing. The second code of a two-code key goes to the front of the
// queue, so that it is the next key read.
uint8_t EditCode(uint8_t c, int scan) {
  if (c == 9) return 24;
  if (c != 0) return c;
  if (scan < 0) return 0;
  for (const EditKey& k : kEditKeys) {
    if (k.scan != scan) continue;
    if (k.second != 0) {
      char second = static_cast<char>(k.second);
      key_queue.Insert(0, std::string_view(&second, 1));
    }
    return k.code;
  }
  return static_cast<uint8_t>(scan);
}

uint8_t TakeQueued() {
  uint8_t c = key_queue[0];
  key_queue.Delete(0, 1);
  return c;
}

// The next key of the queue (which is not empty) as an editor code.
uint8_t TakeQueuedEditCode() {
  uint8_t c = TakeQueued();
  int scan = -1;
  if (c == 0 && !key_queue.empty()) scan = TakeQueued();
  return EditCode(c, scan);
}

// Sleeps until the keyboard has a key, with the screen brought up to date
// first; false when the input has ended.
bool WaitForKeyboard() {
  FlushScreen();
  BeginKeyWait();
  bool got = KeyboardWaitForKey();
  EndKeyWait();
  return got;
}

// The five extended keys that have key texts of their own.
Str SpecialKeyText(const Str& k) {
  if (k.size() != 2 || k[0] != '@') return k;
  switch (k[1]) {
    case 0x0F: return Str::Repeat(1, 15);  // Shift+Tab
    case 'h': return Str::Repeat(1, 2);    // Alt+F1
    case 'T': return Str::Repeat(1, 3);    // Shift+F1
    case 'D': return Str::Repeat(1, 1);    // F10
    case '>': return Str::Repeat(1, 4);    // F4
    default: return k;
  }
}

}  // namespace

void StartKeys() {
  ExitKeys.reset();
  for (int c : {1, 2, 5, 13, 24, 27}) ExitKeys.set(c);
  key_queue.Clear();
  last_key = 0;
  input_fg = 0;
  input_bg = 7;
}

// The walk asks after every directory, so this is also where a quiet
// stretch of the run gets its last screen changes shown.
bool KeyWaiting() {
  ScreenIdle();
  return !key_queue.empty() || KeyboardKeyReady();
}

uint8_t ReadKeyIdle() {
  if (!KeyboardKeyReady() && !WaitForKeyboard()) return kEsc;
  return KeyboardTakeByte();
}

uint8_t ReadChar() {
  last_key = key_queue.empty() ? KeyboardTakeByte() : TakeQueuedEditCode();
  return last_key;
}

uint8_t ReadEditKey() {
  uint8_t c;
  if (!key_queue.empty()) {
    c = TakeQueuedEditCode();
  } else {
    c = ReadKeyIdle();
    int scan = -1;
    if (c == 0 && KeyboardKeyReady()) scan = KeyboardTakeByte();
    c = EditCode(c, scan);
  }
  last_key = c;
  return c;
}

void QueueKeys(const Str& keys) { key_queue.Append(keys.view()); }

Str WaitKey(const Str& accepted) {
  Str a = accepted;
  bool any_key = accepted == "*WAIT*KEY*";
  Str k = Str::Repeat(1, 0xF4);  // in no accepted text
  while (!a.Contains(k.view())) {
    // When the keys have run out, Esc answers even a wait that does not
    // accept it: nothing else could ever end it.
    if (!KeyWaiting() && !WaitForKeyboard()) {
      k = Str::Repeat(1, kEsc);
      break;
    }
    uint8_t c = ReadChar();
    if (c == 0) {
      k = "@";
      k += ReadChar();
    } else {
      k = Str::Repeat(1, c);
    }
    k = SpecialKeyText(k);
    if (any_key) a = k;
  }
  last_key = k[0] == '@' && k.size() > 1 ? k[1] : k[0];
  return k;
}

void WaitAnyKey() {
  HideCursor();
  SetLastKey(WaitKey("*WAIT*KEY*"));
  ShowCursor();
}

uint8_t LastKey() { return last_key; }

void SetLastKey(const Str& key) { last_key = key.empty() ? 0 : key[0]; }

void FlushKeys() {
  while (KeyboardKeyReady()) ReadKeyIdle();
}

void SetInputColors(int foreground, int background) {
  input_fg = foreground;
  input_bg = background;
}

void GetInputColors(int& foreground, int& background) {
  foreground = input_fg;
  background = input_bg;
}
