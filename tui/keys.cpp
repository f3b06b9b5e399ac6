#include "tui/keys.h"

#include "tui/cursor.h"
#include "tui/key_codes.h"
#include "tui/keyboard_input.h"
#include "tui/terminal_output.h"

CharSet ExitKeys;

namespace {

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
    {kScanCtrlLeft, kEditWordLeft, 0},
    {kScanF10, kEditWordLeft, 0},
    {kScanF1, kEditF1, 0},
    {kScanPgDn, kEditPgDn, 0},
    {kScanRight, kEditRight, 0},
    {kScanUp, kEditUp, 0},
    {kScanShiftTab, kEditUp, 0},
    {kScanCtrlRight, kEditWordRight, 0},
    {kScanDel, kEditDel, 0},
    {kScanPgUp, kEditPgUp, 0},
    {kScanLeft, kEditLeft, 0},
    {kScanIns, kEditIns, 0},
    {kScanDown, kEditDown, 0},
    {kScanHome, kEditPrefix, kEditLeft},        // ^Q ^S
    {kScanEnd, kEditPrefix, kEditRight},        // ^Q ^D
    {kScanCtrlPgUp, kEditPrefix, kEditPgUp},    // ^Q ^R
    {kScanCtrlPgDn, kEditPrefix, kEditPgDn},    // ^Q ^C
    {kScanCtrlHome, kEditPrefix, kEditUp},      // ^Q ^E
    {kScanCtrlEnd, kEditPrefix, kEditDown},     // ^Q ^X
};

// The editor code of a key; scan < 0 when an extended key's scan code is
// missing. The second code of a two-code key goes to the front of the
// queue, so that it is the next key read.
uint8_t EditCode(uint8_t c, int scan) {
  if (c == kTab) return kEditDown;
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
  if (k.size() != 2 || k[0] != kExtendedKeyMark) return k;
  switch (k[1]) {
    case kScanShiftTab: return Str::Repeat(1, 15);
    case kScanAltF1: return Str::Repeat(1, 2);
    case kScanShiftF1: return Str::Repeat(1, 3);
    case kScanF10: return Str::Repeat(1, 1);
    case kScanF4: return Str::Repeat(1, 4);
    default: return k;
  }
}

}  // namespace

void StartKeys() {
  ExitKeys.reset();
  for (uint8_t c :
       {kEditWordLeft, kEditF1, kEditUp, kEnter, kEditDown, kEsc})
    ExitKeys.set(c);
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

bool TypedKeyWaiting() {
  ScreenIdle();
  return !key_queue.empty() || KeyboardTypedKeyReady();
}

uint8_t ReadTypedChar() {
  last_key =
      key_queue.empty() ? KeyboardTakeTypedByte() : TakeQueuedEditCode();
  return last_key;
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

Str ExtendedKeyText(uint8_t scan) {
  Str k = Str::Repeat(1, kExtendedKeyMark);
  k += scan;
  return k;
}

Str WaitKey(const Str& accepted) {
  Str a = accepted;
  bool any_key = accepted == kAnyKey;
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
      k = ExtendedKeyText(ReadChar());
    } else {
      k = Str::Repeat(1, c);
    }
    k = SpecialKeyText(k);
    if (any_key) a = k;
  }
  last_key = k[0] == kExtendedKeyMark && k.size() > 1 ? k[1] : k[0];
  return k;
}

void WaitAnyKey() {
  HideCursor();
  SetLastKey(WaitKey(kAnyKey));
  ShowCursor();
}

uint8_t LastKey() { return last_key; }

void SetLastKey(const Str& key) { last_key = key.empty() ? 0 : key[0]; }

// Keys from a pipe or a file are answers written for the prompts to come,
// never keys typed too early.
void FlushKeys() {
  if (!KeyboardIsTerminal()) return;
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
