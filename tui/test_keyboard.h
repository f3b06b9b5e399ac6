// For tests: a keyboard whose bytes come from a script, on a test clock in
// milliseconds that starts at 0 and moves only while the keyboard waits.
// The keyboard unit decodes and waits on them as on standard input, so the
// 50 ms rules run as on a terminal. When the script is used up the input
// has ended.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "tui/keyboard_input.h"

class ScriptKeyboard final : public KeyboardSource, public KeyboardClock {
 public:
  // Bytes that arrive at time at_ms.
  void Feed(std::string_view bytes, int at_ms) {
    for (char c : bytes) script_.push_back({at_ms, static_cast<uint8_t>(c)});
  }

  int64_t NowMs() override { return clock_ms_; }

  // The clock moves on to the next byte when it comes within the time,
  // else by the whole time.
  Wait WaitReadable(int timeout_ms) override {
    if (script_.empty()) return Wait::kReadable;  // the read tells the end
    int64_t next = script_.front().at_ms;
    if (next <= clock_ms_) return Wait::kReadable;
    if (timeout_ms < 0 || next <= clock_ms_ + timeout_ms) {
      clock_ms_ = next;
      return Wait::kReadable;
    }
    clock_ms_ += timeout_ms;
    return Wait::kTimedOut;
  }

  long Read(uint8_t* bytes, int size) override {
    int n = 0;
    while (n < size && !script_.empty() && script_.front().at_ms <= clock_ms_) {
      bytes[n++] = script_.front().b;
      script_.pop_front();
    }
    return n;
  }

 private:
  struct Byte {
    int64_t at_ms;
    uint8_t b;
  };
  std::deque<Byte> script_;
  int64_t clock_ms_ = 0;
};

inline ScriptKeyboard& TestKeyboard() {
  static ScriptKeyboard keyboard;
  return keyboard;
}

// A fresh script at time 0, standing for a terminal or not.
inline void StartTestKeyboard(bool is_terminal) {
  TestKeyboard() = ScriptKeyboard();
  StartKeyboardInputFrom(TestKeyboard(), TestKeyboard(), is_terminal);
}
inline void FeedKeys(std::string_view bytes, int at_ms = 0) {
  TestKeyboard().Feed(bytes, at_ms);
}
inline int TestKeyboardClock() {
  return static_cast<int>(TestKeyboard().NowMs());
}
