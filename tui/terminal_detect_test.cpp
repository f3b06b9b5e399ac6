// Terminal detection: the mode, colours and size the environment and the
// descriptors ask for.
#include "tui/terminal_setup.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs DetectTerminal with standard output on a pseudo terminal of 100x30
// (or on a pipe) and the given environment.
TerminalSetup DetectWith(bool on_pty, const char* term, const char* no_color,
                         const char* colorterm) {
  int master = -1, slave = -1, fds[2] = {-1, -1};
  winsize size = {};
  size.ws_col = 100;
  size.ws_row = 30;
  // EXPECT, since ASSERT returns without a value and cannot stand in a function that returns one;
  // after a failure the code runs on.
  if (on_pty) {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  } else {
    EXPECT_EQ(pipe(fds), 0);
    // The write end takes the place of the terminal and is closed as slave below, so fds[1] needs
    // no close of its own.
    slave = fds[1];
  }
  auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  const char* names[] = {"TERM", "NO_COLOR", "COLORTERM"};
  std::string old[3];
  bool had[3];
  // The values are copied because setenv and unsetenv may invalidate what getenv returned; had
  // keeps an unset variable apart from an empty one.
  for (int i = 0; i < 3; ++i) {
    const char* v = getenv(names[i]);
    had[i] = v != nullptr;
    if (v) old[i] = v;
  }
  set("TERM", term);
  set("NO_COLOR", no_color);
  set("COLORTERM", colorterm);
  // Text still buffered would otherwise be flushed into the pty or pipe once descriptor 1 points
  // there.
  fflush(stdout);
  int saved = dup(1);
  dup2(slave, 1);
  TerminalSetup s = DetectTerminal();
  dup2(saved, 1);
  for (int i = 0; i < 3; ++i) set(names[i], had[i] ? old[i].c_str() : nullptr);
  close(saved);
  close(slave);
  if (master >= 0) close(master);
  if (fds[0] >= 0) close(fds[0]);
  // With the keyboard on a terminal, the pipe case may have opened /dev/tty; the fallback to
  // standard input stays open. The returned prompt_fd must not be used.
  if (s.prompt_fd > 2) close(s.prompt_fd);
  return s;
}

TEST(DetectTerminalTest, TheEnvironmentChoosesModeAndColours) {
  struct Case {
    bool on_pty;
    const char* term;
    const char* no_color;
    const char* colorterm;
    TerminalMode mode;
    ColorMode colors;
  };
  // NO_COLOR is looked at first: "1" beats truecolor, while "" counts as unset and gives kAnsi16.
  // The dumb row is plain although its output is a terminal.
  const Case cases[] = {
      {true, "xterm", nullptr, nullptr, TerminalMode::kLines,
       ColorMode::kAnsi16},
      {true, "xterm", nullptr, "truecolor", TerminalMode::kLines,
       ColorMode::kTrueColor},
      {true, "xterm", nullptr, "24bit", TerminalMode::kLines,
       ColorMode::kTrueColor},
      {true, "xterm", nullptr, "yes", TerminalMode::kLines,
       ColorMode::kAnsi16},
      {true, "xterm", "1", "truecolor", TerminalMode::kLines,
       ColorMode::kNoColor},
      {true, "xterm", "", nullptr, TerminalMode::kLines, ColorMode::kAnsi16},
      {true, "dumb", nullptr, nullptr, TerminalMode::kPlain,
       ColorMode::kAnsi16},
      {false, "xterm", nullptr, nullptr, TerminalMode::kPlain,
       ColorMode::kAnsi16},
  };
  for (const Case& c : cases) {
    TerminalSetup s = DetectWith(c.on_pty, c.term, c.no_color, c.colorterm);
    EXPECT_EQ(s.mode, c.mode) << c.term << " " << c.on_pty;
    EXPECT_EQ(s.colors, c.colors) << (c.colorterm ? c.colorterm : "-");
    // Only with kLines is the size taken from the 100x30 pty.
    if (c.mode == TerminalMode::kLines) {
      EXPECT_EQ(s.cols, 100);
      EXPECT_EQ(s.rows, 30);
    }
  }
}

}  // namespace
