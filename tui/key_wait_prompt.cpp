// The key-wait prompt: in plain mode with the keyboard on a terminal, the
// row that asks is written on that terminal while a key is awaited.
#include <algorithm>

#include "tui/renderer_state.h"

namespace tty {

bool HasPromptTerminal() {
  return renderer.setup.mode == TerminalMode::kPlain &&
         (renderer.setup.prompt_fd >= 0 || renderer.setup.prompt_capture);
}

bool HasPrompt() { return HasPromptTerminal() && !renderer.full_screen; }

namespace {

void WritePrompt(const char* p, int n) {
  WriteOut(renderer.setup.prompt_fd, renderer.setup.prompt_capture, p, n);
}

}  // namespace

// The prompt needs no escape sequence: a carriage return, the row, and
// the row again up to the cursor.
void ShowPrompt() {
  char buf[2 + 2 * kPageCols * 4];
  int len = 0;
  int r = std::clamp(Page.cur_row, 0, Page.rows - 1);
  int cur = std::clamp(Page.cur_col, 0, kPageCols);
  int max = std::max(1, std::min(kPageCols, renderer.setup.prompt_cols - 1));
  int n = std::min(std::max(PlainRowEnd(r), cur), max);
  auto add_row = [&](int count) {
    buf[len++] = '\r';
    for (int c = 0; c < count; ++c) {
      const Glyph& g = terminal_tables.glyph[Page.cells[r][c].ch];
      std::memcpy(buf + len, g.bytes, g.len);
      len += g.len;
    }
  };
  add_row(n);
  if (cur < n) add_row(cur);
  renderer.prompt_len = n;
  WritePrompt(buf, len);
}

void ClearPrompt() {
  if (renderer.prompt_len < 0) return;
  char buf[2 + kPageCols];
  int len = 0;
  buf[len++] = '\r';
  for (int i = 0; i < renderer.prompt_len; ++i) buf[len++] = ' ';
  buf[len++] = '\r';
  renderer.prompt_len = -1;
  WritePrompt(buf, len);
}

}  // namespace tty
