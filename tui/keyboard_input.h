// The keyboard under the key routines: standard input turned into PC keys.
//
// The key routines (keys.h) expect a PC keyboard: an ordinary key is one
// CP437 byte, an extended key is byte 0 followed by its scan code. This
// unit makes those bytes out of standard input. On a terminal it reads in
// raw mode (no line editing, no echo, no flow control; Ctrl-C and Ctrl-Z
// still signal) and turns the xterm/VT escape sequences into scan codes and
// typed UTF-8 into CP437. When standard input is not a terminal, its bytes
// are decoded the same way, so scripts can answer prompts; once they are
// used up, every wait for a key is answered with Esc, so no prompt hangs.
// Such an input is read only by a wait for a key: what the prompts do not
// take is left for whoever reads it after the program (a shell loop). The
// keys typed while the program works come from the controlling terminal
// then (KeyboardTypedKeyReady).
//
// Decoding rules, for both kinds of input:
//   - Esc begins a sequence only when "[" or "O" follows within 50 ms;
//     an unknown or broken sequence is dropped as a whole;
//   - CR is Enter (13), and so is LF, except right after a CR (CR LF is one
//     Enter); 7Fh and 08h are Backspace (8);
//   - a UTF-8 character becomes its CP437 byte, or "_" when CP437 has none,
//     and so does a byte that is no UTF-8;
//   - a NUL byte is dropped: byte 0 always begins an extended key;
//   - a bracketed paste (ESC [200~ ... ESC [201~) is dropped whole with a
//     bell; without its end marker within 1 s, the rest is keys again.
#pragma once

#include <cstdint>

// Reads standard input from now on; on a terminal switches it to raw mode
// and makes sure every end of the program puts the terminal back. The
// program calls this at start-up; the first key test does it otherwise.
void StartKeyboardInput();

// True when standard input is a terminal.
bool KeyboardIsTerminal();

// True when a key can be read now. Never sleeps, except for the 50 ms that
// tell a lone Esc from an escape sequence; costs one poll() on a terminal
// or pipe and nothing once the input has ended.
bool KeyboardKeyReady();

// Sleeps in poll() until a key is there (true) or the input has ended
// (false).
bool KeyboardWaitForKey();

// The next key byte; 0 when none is there (call it after one of the two
// tests above). After a 0 that begins an extended key the scan code is
// always there at once.
uint8_t KeyboardTakeByte();

// The look at the keyboard while the program works, which never waits:
// true when a key has been typed. That is standard input's key when it is
// a terminal. Otherwise standard input is left alone and the key comes
// from the controlling terminal (/dev/tty), which is put into raw mode for
// it, and is read only while the program is in its foreground process
// group: a program in the background neither reads it nor changes its
// modes, so SIGTTIN and SIGTTOU never stop it.
bool KeyboardTypedKeyReady();
// The next byte of that key; 0 when none is there.
uint8_t KeyboardTakeTypedByte();

// Ctrl-Z: the terminal back to the modes it was found in, and raw mode
// again on resume. Safe in a signal handler.
void SuspendKeyboard();
void ResumeKeyboard();

// A child program gets the terminal in the modes it was found in; until it
// is taken back, a stop and a resume leave the child's modes alone. Taking
// it back discards what was typed on the terminal meanwhile (those keys
// were meant for the child); keys from a pipe or a file stay.
void HandKeyboardToChild();
void TakeKeyboardFromChild();

// Called when a signal cuts into a wait for a key (a resize redraws the
// screen there); nullptr for none.
void SetKeyboardInterruptHook(void (*hook)());

// Where the keyboard's bytes come from, and the clock its waits are
// measured on: standard input and the monotonic clock in the program. A
// test gives its own (test_keyboard.h); the decoding and the waits are the
// same for both.
struct KeyboardSource {
  enum class Wait { kReadable, kTimedOut, kInterrupted };
  virtual ~KeyboardSource() = default;
  // Waits at most timeout_ms (-1: no limit, 0: not at all) for bytes to
  // read. An input that has ended or failed counts as readable: the read
  // then tells so.
  virtual Wait WaitReadable(int timeout_ms) = 0;
  // Reads at most size of the bytes that are there: their count, 0 when the
  // input has ended, -1 with errno set when the read failed (EINTR: a
  // signal, try again).
  virtual long Read(uint8_t* bytes, int size) = 0;
};
struct KeyboardClock {
  virtual ~KeyboardClock() = default;
  // Milliseconds on a clock that never goes back.
  virtual int64_t NowMs() = 0;
};

// Reads from source, on clock, from now on; is_terminal is what
// KeyboardIsTerminal answers. No terminal modes are touched (a terminal
// taken earlier is put back first). Both must outlive their use.
void StartKeyboardInputFrom(KeyboardSource& source, KeyboardClock& clock,
                            bool is_terminal);
