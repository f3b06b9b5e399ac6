// For tests: the renderer writing into strings instead of the terminal,
// with the same bytes on every run (no flushes by the clock).
#pragma once

#include <string>

#include "tui/terminal_output.h"

// Output into out; in plain mode with a prompt capture, as with a keyboard
// on a terminal, the rows of waiting prompts go into prompt.
inline TerminalSetup CaptureSetup(TerminalMode mode, std::string* out,
                                  std::string* prompt = nullptr) {
  TerminalSetup s;
  s.mode = mode;
  s.capture = out;
  s.prompt_capture = prompt;
  s.timed_flushes = false;
  return s;
}
