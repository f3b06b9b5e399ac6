// Terminal detection: which output the page goes to and in what colours,
// read from the descriptors and the environment once at start.
#include "tui/terminal_setup.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool EnvIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

ColorMode DetectColors() {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color && *no_color) return ColorMode::kNoColor;
  if (EnvIs("COLORTERM", "truecolor") || EnvIs("COLORTERM", "24bit"))
    return ColorMode::kTrueColor;
  return ColorMode::kAnsi16;
}

}  // namespace

TerminalSetup DetectTerminal() {
  TerminalSetup s;
  bool out_tty = isatty(STDOUT_FILENO) && !EnvIs("TERM", "dumb");
  s.mode = out_tty ? TerminalMode::kLines : TerminalMode::kPlain;
  s.colors = DetectColors();
  winsize ws;
  if (out_tty && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
      ws.ws_row > 0) {
    s.cols = ws.ws_col;
    s.rows = ws.ws_row;
  }
  // Output to a pipe with the keyboard on a terminal: the prompts of the
  // key waits are shown on that terminal.
  if (!out_tty && isatty(STDIN_FILENO)) {
    s.prompt_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (s.prompt_fd < 0) s.prompt_fd = STDIN_FILENO;
    if (ioctl(s.prompt_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
      s.prompt_cols = ws.ws_col;
  }
  return s;
}
