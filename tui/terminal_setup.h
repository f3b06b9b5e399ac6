// What the renderer shows the page on: the kind of output, its colours and
// size, and where the bytes go. DetectTerminal reads it from the
// environment; tests build one that captures the bytes.
#pragma once

#include <string>

enum class TerminalMode {
  kOff,    // not started: page changes show nowhere (unit tests of writers)
  kPlain,  // plain text: standard output is a pipe or a file, or TERM is dumb
  kLines,  // a terminal
};

enum class ColorMode {
  kAnsi16,     // the 16 ANSI colours
  kTrueColor,  // the CGA palette as 24-bit colours
  kNoColor,    // NO_COLOR: highlights bold, reverse video reversed
};

struct TerminalSetup {
  TerminalMode mode = TerminalMode::kOff;
  ColorMode colors = ColorMode::kAnsi16;
  // The terminal's size in cells.
  int cols = 80;
  int rows = 25;
  // Where the page goes; capture (tests) takes the bytes instead.
  int out_fd = 1;
  std::string* capture = nullptr;
  // Plain mode with a keyboard on a terminal: where key-wait prompts are
  // shown (-1 none), its width, and a capture for tests.
  int prompt_fd = -1;
  int prompt_cols = 80;
  std::string* prompt_capture = nullptr;
  // Flush at most every flush_interval_ms by the clock; tests switch this
  // off to get the same bytes on every run, or make the interval 0 to see
  // every flush the clock would allow.
  bool timed_flushes = true;
  int flush_interval_ms = 50;
};

// The setup the environment asks for: standard output, TERM, NO_COLOR,
// COLORTERM, the terminal's size, standard input for the prompts.
TerminalSetup DetectTerminal();
