#include "tui/keyboard_input.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "support/cp437.h"
#include "support/exit_hooks.h"
#include "tui/key_codes.h"
#include "tui/terminal_output.h"

namespace {

// How long the rest of an escape sequence or of a UTF-8 character may take
// to arrive after its first byte. A lone Esc is known as such after this.
constexpr int kSequenceWaitMs = 50;

// A pasted text comes between "CSI 200 ~" and "CSI 201 ~" (bracketed
// paste, which the full-screen views switch on). A paste whose end marker
// is this late is taken for a lost marker: what follows is keys again.
constexpr int kPasteBegins = 200;
constexpr char kPasteEnd[] = "\x1b[201~";
constexpr int kPasteEndWaitMs = 1000;

struct Keyboard {
  bool started = false;
  bool is_tty = false;
  // No more bytes will come (end of file, hang-up, read error).
  bool ended = false;
  // The last byte decoded was a CR, so an LF right after it is no key.
  bool after_cr = false;

  // Bytes read but not decoded yet.
  uint8_t raw[256];
  int raw_pos = 0, raw_len = 0;
  // The bytes of the decoded key not taken yet (0 and the scan code at
  // most).
  uint8_t key[2];
  int key_pos = 0, key_len = 0;

  KeyboardSource* source = nullptr;
  KeyboardClock* clock = nullptr;
};

// Standard input, where every prompt reads its answer.
Keyboard stdin_keyboard;
// The controlling terminal when standard input is no terminal: only the
// tests that never wait (an Esc during a walk) read it, so the bytes of a
// pipe or file are left for the prompts and for whoever reads them after
// the program.
Keyboard tty_keyboard;

// A terminal's modes as found and its raw modes. The exit hook and the
// stop handler may read them at any time: `saved` and `raw` are settled
// before `on` is set, and `on` is cleared before they are written again.
struct TerminalModes {
  int fd = -1;
  struct termios saved;
  struct termios raw;
  volatile sig_atomic_t on = 0;
};
TerminalModes stdin_modes;
TerminalModes tty_modes;
// The descriptor of the controlling terminal once opened; -2 when there is
// none.
int tty_fd = -1;
// A child program has the terminal: a stop and a resume leave its modes
// alone.
volatile sig_atomic_t handed_over = 0;
void (*interrupt_hook)() = nullptr;

// The controlling terminal may have passed to another process group (the
// program put in the background): setting its modes from there would stop
// the program with SIGTTOU, so the modes are put back with that signal held.
void PutBack(TerminalModes& m) {
  if (!m.on) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  tcsetattr(m.fd, TCSANOW, &m.saved);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void RestoreTerminalModes() {
  PutBack(stdin_modes);
  PutBack(tty_modes);
}

void AddRestoreHooks() {
  static bool added = false;
  if (added) return;
  added = true;
  AddExitHook(RestoreTerminalModes);
  // A plain return from main ends the program too.
  AddReturnHook(RestoreTerminalModes);
}

// Reads the terminal's modes and switches it to raw mode: no line editing,
// no echo, no flow control; Ctrl-C and Ctrl-Z still signal.
void EnterRawMode(TerminalModes& m, int fd) {
  m.on = 0;
  m.fd = fd;
  if (tcgetattr(fd, &m.saved) != 0) return;
  m.raw = m.saved;
  m.raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  m.raw.c_iflag &= ~(IXON | ICRNL);
  m.raw.c_cc[VMIN] = 1;
  m.raw.c_cc[VTIME] = 0;
  AddRestoreHooks();
  // TCSANOW keeps what was typed ahead: those keys are still meant.
  if (tcsetattr(fd, TCSANOW, &m.raw) == 0) m.on = 1;
}

void DropBuffered(Keyboard& keyboard) {
  keyboard.after_cr = false;
  keyboard.raw_pos = keyboard.raw_len = 0;
  keyboard.key_pos = keyboard.key_len = 0;
}

// Puts a terminal taken earlier back before the input changes hands.
void Reset() {
  RestoreTerminalModes();
  stdin_modes.on = 0;
  tty_modes.on = 0;
  stdin_keyboard.ended = false;
  DropBuffered(stdin_keyboard);
  tty_keyboard = Keyboard{};
}

void EnsureStarted() {
  if (!stdin_keyboard.started) StartKeyboardInput();
}

// Whether the program may read the terminal on fd now: only its
// foreground process group may, the others are stopped by SIGTTIN.
bool InForeground(int fd) {
  pid_t group = tcgetpgrp(fd);
  return group > 0 && group == getpgrp();
}

// A terminal or pipe on a descriptor, and the monotonic clock.
struct DescriptorInput final : KeyboardSource {
  int fd = STDIN_FILENO;
  Wait WaitReadable(int timeout_ms) override {
    struct pollfd p = {fd, POLLIN, 0};
    int n = poll(&p, 1, timeout_ms);
    if (n > 0) return Wait::kReadable;
    if (n == 0) return Wait::kTimedOut;
    // Any other failure: the read will fail too and end the input.
    return errno == EINTR ? Wait::kInterrupted : Wait::kReadable;
  }
  long Read(uint8_t* bytes, int size) override {
    return read(fd, bytes, static_cast<size_t>(size));
  }
};

struct MonotonicClock final : KeyboardClock {
  int64_t NowMs() override {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
};

DescriptorInput standard_input;
DescriptorInput controlling_terminal;
MonotonicClock monotonic_clock;

// Whether bytes can be read within timeout_ms (-1: no limit). An input
// that has ended counts as readable: the read then tells so. A signal
// cuts into a wait; the wait goes on to the same deadline.
bool InputReady(Keyboard& keyboard, int timeout_ms) {
  int64_t deadline = timeout_ms < 0 ? 0 : keyboard.clock->NowMs() + timeout_ms;
  for (;;) {
    int wait = timeout_ms;
    if (timeout_ms > 0) {
      int64_t left = deadline - keyboard.clock->NowMs();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    switch (keyboard.source->WaitReadable(wait)) {
      case KeyboardSource::Wait::kReadable: return true;
      case KeyboardSource::Wait::kTimedOut: return false;
      case KeyboardSource::Wait::kInterrupted:
        if (interrupt_hook) interrupt_hook();
        break;
    }
  }
}

// Reads what is there into the raw buffer (empty at this point); false when
// the input has ended.
bool ReadInput(Keyboard& keyboard) {
  for (;;) {
    long n = keyboard.source->Read(keyboard.raw,
                                   static_cast<int>(sizeof keyboard.raw));
    if (n > 0) {
      keyboard.raw_pos = 0;
      keyboard.raw_len = static_cast<int>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// The next input byte without taking it, waiting at most timeout_ms
// (-1: no limit); -1 when none came.
int PeekByte(Keyboard& keyboard, int timeout_ms) {
  if (keyboard.raw_pos < keyboard.raw_len)
    return keyboard.raw[keyboard.raw_pos];
  if (keyboard.ended || !InputReady(keyboard, timeout_ms)) return -1;
  if (!ReadInput(keyboard)) {
    keyboard.ended = true;
    return -1;
  }
  return keyboard.raw[keyboard.raw_pos];
}

int NextByte(Keyboard& keyboard, int timeout_ms) {
  int b = PeekByte(keyboard, timeout_ms);
  if (b >= 0) ++keyboard.raw_pos;
  return b;
}

// A decoded key: an ordinary key's byte, an extended key's scan code, or
// nothing (a dropped byte or sequence).
struct Key {
  enum Kind { kNone, kChar, kScan, kPasteStart } kind;
  uint8_t code;
};
constexpr Key kNoKey = {Key::kNone, 0};
constexpr Key kPasteStart = {Key::kPasteStart, 0};
Key Char(uint8_t c) { return {Key::kChar, c}; }
Key Scan(uint8_t s) { return {Key::kScan, s}; }

// The PC keys a terminal reports with a sequence, and their scan codes
// without a modifier and with Shift, Ctrl and Alt (by name where the
// program names the key).
enum PcKey {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kPcKeyCount
};

struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};

constexpr ScanCodes kScanCodes[kPcKeyCount] = {
    {kScanUp, kScanUp, 0x8D, 0x98},
    {kScanDown, kScanDown, 0x91, 0xA0},
    {kScanLeft, kScanLeft, kScanCtrlLeft, 0x9B},
    {kScanRight, kScanRight, kScanCtrlRight, 0x9D},
    {kScanHome, kScanHome, kScanCtrlHome, 0x97},
    {kScanEnd, kScanEnd, kScanCtrlEnd, 0x9F},
    {kScanPgUp, kScanPgUp, kScanCtrlPgUp, 0x99},
    {kScanPgDn, kScanPgDn, kScanCtrlPgDn, 0xA1},
    {kScanIns, kScanIns, 0x92, 0xA2},
    {kScanDel, kScanDel, 0x93, 0xA3},
    {kScanF1, kScanShiftF1, 0x5E, kScanAltF1},
    {kScanF2, 0x55, 0x5F, 0x69},
    {kScanF3, 0x56, 0x60, 0x6A},
    {kScanF4, 0x57, 0x61, 0x6B},
    {kScanF5, 0x58, 0x62, 0x6C},
    {kScanF6, 0x59, 0x63, 0x6D},
    {kScanF7, 0x5A, 0x64, 0x6E},
    {kScanF8, 0x5B, 0x65, 0x6F},
    {kScanF9, 0x5C, 0x66, 0x70},
    {kScanF10, 0x5D, 0x67, 0x71},
    {kScanF11, 0x87, 0x89, 0x8B},
    {kScanF12, 0x88, 0x8A, 0x8C},
};

// Modifier bits as the terminals send them (parameter value - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// Alt wins over Ctrl over Shift, as with the PC's BIOS.
Key ScanOf(int pc_key, int mods) {
  const ScanCodes& s = kScanCodes[pc_key];
  if (mods & (kAlt | kMeta)) return Scan(s.alt);
  if (mods & kCtrl) return Scan(s.ctrl);
  if (mods & kShift) return Scan(s.shift);
  return Scan(s.plain);
}

// The keys of the VT220 form "CSI number ~".
int TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: case 12: case 13: case 14: case 15: return kF1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return kF6 + n - 17;
    case 23: return kF11;
    case 24: return kF12;
    default: return -1;
  }
}

// The keys of the forms "CSI letter" and "SS3 letter".
int LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    default: return -1;
  }
}

// The rest of a sequence after Esc and its introducer ("[" or "O"):
// parameters, intermediates and a final byte.
Key DecodeSequence(Keyboard& keyboard, uint8_t intro) {
  // The Linux console reports F1 to F5 as "CSI [ A" to "CSI [ E".
  if (intro == '[' && PeekByte(keyboard, kSequenceWaitMs) == '[') {
    NextByte(keyboard, 0);
    int f = NextByte(keyboard, kSequenceWaitMs);
    if (f >= 'A' && f <= 'E') return ScanOf(kF1 + f - 'A', 0);
    return kNoKey;
  }
  constexpr int kMaxParams = 4;
  int params[kMaxParams] = {};
  int count = 0;
  bool odd = false;  // private or intermediate bytes: not a key we know
  int final_byte = -1;
  for (int length = 0; length < 32 && final_byte < 0; ++length) {
    int c = PeekByte(keyboard, kSequenceWaitMs);
    if (c < 0x20 || c > 0x7E) return kNoKey;  // cut off: drop what came
    NextByte(keyboard, 0);
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      int& p = params[count - 1];
      if (p < 10000) p = p * 10 + (c - '0');
    } else if (c == ';') {
      if (count == 0) count = 1;
      if (count == kMaxParams) odd = true;
      else ++count;
    } else if (c < 0x40) {
      odd = true;
    } else {
      final_byte = c;
    }
  }
  if (final_byte < 0 || odd) return kNoKey;

  // The modifier: the second parameter, or the only one of the older
  // forms ("SS3 2 P", "CSI 5 D").
  int mod_param = count >= 2 ? params[1] : count == 1 ? params[0] : 1;
  int mods = mod_param > 0 ? mod_param - 1 : 0;

  if (final_byte == 'Z' && intro == '[') return Scan(kScanShiftTab);
  if (final_byte == '~') {
    if (count == 1 && params[0] == kPasteBegins) return kPasteStart;
    int k = TildeKey(params[0]);
    if (k < 0) return kNoKey;
    return ScanOf(k, count >= 2 ? mods : 0);
  }
  // rxvt: "CSI number ^" with Ctrl, "$" with Shift, "@" with both.
  if (intro == '[' && (final_byte == '^' || final_byte == '$' ||
                       final_byte == '@')) {
    int k = TildeKey(params[0]);
    if (k < 0) return kNoKey;
    return ScanOf(k, final_byte == '$' ? kShift : kCtrl);
  }
  // rxvt: Shift with the arrows is "CSI a" to "CSI d", Ctrl "SS3 a" to
  // "SS3 d".
  if (final_byte >= 'a' && final_byte <= 'd') {
    int k = LetterKey(static_cast<uint8_t>(final_byte - 'a' + 'A'));
    return ScanOf(k, intro == 'O' ? kCtrl : kShift);
  }
  int k = LetterKey(static_cast<uint8_t>(final_byte));
  if (k < 0) return kNoKey;
  return ScanOf(k, mods);
}

// A UTF-8 character from its first byte on; "_" for what is no UTF-8 or
// has no CP437 code.
Key DecodeUtf8(Keyboard& keyboard, uint8_t lead) {
  int len = lead >= 0xC2 && lead <= 0xDF   ? 2
            : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4 ? 4
                                           : 0;
  if (len == 0) return Char('_');
  std::string bytes(1, static_cast<char>(lead));
  for (int i = 1; i < len; ++i) {
    int c = PeekByte(keyboard, kSequenceWaitMs);
    if (c < 0 || (c & 0xC0) != 0x80) return Char('_');  // c stays a key
    NextByte(keyboard, 0);
    bytes += static_cast<char>(c);
  }
  char32_t cp;
  if (Utf8Decode(bytes, 0, cp) == 0) return Char('_');
  std::string cp437 = Utf8ToCp437(bytes, Utf8Input::Key);
  return Char(static_cast<uint8_t>(cp437[0]));
}

Key DecodeFrom(Keyboard& keyboard, uint8_t b) {
  bool after_cr = keyboard.after_cr;
  keyboard.after_cr = b == 0x0D;
  switch (b) {
    case 0x1B: {
      int next = PeekByte(keyboard, kSequenceWaitMs);
      if (next != '[' && next != 'O') return Char(kEsc);
      NextByte(keyboard, 0);
      return DecodeSequence(keyboard, static_cast<uint8_t>(next));
    }
    case 0x0D: return Char(kEnter);
    case 0x0A: return after_cr ? kNoKey : Char(kEnter);
    case 0x7F: case 0x08: return Char(kBackspace);
    case 0x00: return kNoKey;
    default: return b < 0x80 ? Char(b) : DecodeUtf8(keyboard, b);
  }
}

// A paste is dropped whole, with one bell: in the browser its letters
// would be live keys, and a pasted command line would start program after
// program.
void DropPaste(Keyboard& keyboard) {
  int64_t deadline = keyboard.clock->NowMs() + kPasteEndWaitMs;
  int matched = 0;
  while (kPasteEnd[matched] != '\0') {
    int64_t left = deadline - keyboard.clock->NowMs();
    if (left <= 0) break;
    int b = NextByte(keyboard, static_cast<int>(left));
    if (b < 0) break;
    matched = b == kPasteEnd[matched] ? matched + 1 : b == 0x1B ? 1 : 0;
  }
  keyboard.after_cr = false;
  TerminalBell();
  FlushScreen();
}

// Decodes input until a key comes out; the first byte of each try is
// awaited at most timeout_ms (-1: no limit). False when none came.
bool DecodeKey(Keyboard& keyboard, int timeout_ms) {
  for (;;) {
    int b = NextByte(keyboard, timeout_ms);
    if (b < 0) return false;
    Key k = DecodeFrom(keyboard, static_cast<uint8_t>(b));
    if (k.kind == Key::kNone) continue;
    if (k.kind == Key::kPasteStart) {
      DropPaste(keyboard);
      continue;
    }
    keyboard.key_pos = 0;
    if (k.kind == Key::kChar) {
      keyboard.key[0] = k.code;
      keyboard.key_len = 1;
    } else {
      keyboard.key[0] = 0;
      keyboard.key[1] = k.code;
      keyboard.key_len = 2;
    }
    return true;
  }
}

bool KeyPending(const Keyboard& keyboard) {
  return keyboard.key_pos < keyboard.key_len;
}

}  // namespace

void StartKeyboardInput() {
  StartKeyboardInputFrom(standard_input, monotonic_clock,
                         isatty(STDIN_FILENO) == 1);
  if (stdin_keyboard.is_tty) EnterRawMode(stdin_modes, STDIN_FILENO);
}

void StartKeyboardInputFrom(KeyboardSource& source, KeyboardClock& clock,
                            bool is_terminal) {
  Reset();
  stdin_keyboard.source = &source;
  stdin_keyboard.clock = &clock;
  stdin_keyboard.started = true;
  stdin_keyboard.is_tty = is_terminal;
}

bool KeyboardIsTerminal() {
  EnsureStarted();
  return stdin_keyboard.is_tty;
}

bool KeyboardKeyReady() {
  EnsureStarted();
  if (KeyPending(stdin_keyboard)) return true;
  if (stdin_keyboard.ended &&
      stdin_keyboard.raw_pos == stdin_keyboard.raw_len)
    return false;
  return DecodeKey(stdin_keyboard, 0);
}

bool KeyboardWaitForKey() {
  EnsureStarted();
  return KeyPending(stdin_keyboard) || DecodeKey(stdin_keyboard, -1);
}

uint8_t KeyboardTakeByte() {
  if (!KeyboardKeyReady()) return 0;
  return stdin_keyboard.key[stdin_keyboard.key_pos++];
}

namespace {

// The controlling terminal, opened when first asked for and in raw mode
// while the program has it in the foreground; false when it may not be
// read now.
bool WatchReady() {
  // A test's keyboard.
  if (stdin_keyboard.source != &standard_input) return false;
  if (tty_fd == -1) {
    tty_fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (tty_fd < 0) tty_fd = -2;
    controlling_terminal.fd = tty_fd;
  }
  if (!tty_keyboard.started) {
    tty_keyboard.source = &controlling_terminal;
    tty_keyboard.clock = &monotonic_clock;
    tty_keyboard.started = true;
    tty_keyboard.is_tty = true;
  }
  if (tty_fd < 0 || tty_keyboard.ended || handed_over || !InForeground(tty_fd))
    return false;
  if (!tty_modes.on) EnterRawMode(tty_modes, tty_fd);
  return true;
}

}  // namespace

bool KeyboardTypedKeyReady() {
  EnsureStarted();
  if (stdin_keyboard.is_tty) return KeyboardKeyReady();
  if (KeyPending(tty_keyboard)) return true;
  return WatchReady() && DecodeKey(tty_keyboard, 0);
}

uint8_t KeyboardTakeTypedByte() {
  if (stdin_keyboard.is_tty) return KeyboardTakeByte();
  if (!KeyboardTypedKeyReady()) return 0;
  return tty_keyboard.key[tty_keyboard.key_pos++];
}

void SuspendKeyboard() {
  if (handed_over) return;
  if (stdin_modes.on) tcsetattr(STDIN_FILENO, TCSANOW, &stdin_modes.saved);
  // The controlling terminal is taken again by the next look at it, and
  // only if the program is in its foreground then.
  PutBack(tty_modes);
  tty_modes.on = 0;
}

void ResumeKeyboard() {
  if (stdin_modes.on && !handed_over)
    tcsetattr(STDIN_FILENO, TCSANOW, &stdin_modes.raw);
}

void HandKeyboardToChild() {
  SuspendKeyboard();
  handed_over = 1;
}

void TakeKeyboardFromChild() {
  handed_over = 0;
  ResumeKeyboard();
  // What was typed while the child ran was meant for the child: a key
  // left over must not act in the program. Keys of a pipe or a file are
  // answers written in advance and stay.
  if (stdin_modes.on) {
    tcflush(STDIN_FILENO, TCIFLUSH);
    DropBuffered(stdin_keyboard);
  }
  if (tty_fd >= 0 && InForeground(tty_fd)) {
    tcflush(tty_fd, TCIFLUSH);
    DropBuffered(tty_keyboard);
  }
}

void SetKeyboardInterruptHook(void (*hook)()) { interrupt_hook = hook; }
