// The rows a full-screen view shows besides the page's own: its last row
// given to a host text (the browser's real path), and the one line that
// stands instead of the page on a terminal too small for the view. The
// foot row's text is made into terminal bytes whenever it or the
// terminal's width changes, so that drawing it, which a signal handler may
// do, only copies them.
#include "tui/view_rows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "support/cp437.h"
#include "support/terminal_columns.h"
#include "support/xerror.h"
#include "tui/renderer_state.h"

namespace tty {

namespace {

// The foot row's text as the terminal gets it: every character that is
// no UTF-8 shown as U+FFFD, cut at its start to cols columns with "…",
// and filled with blanks to cols columns.
std::string FootRowBytes(const std::string& host_text, int cols) {
  std::string safe = SafeHostText(host_text);
  struct Piece {
    size_t at, len;
    int width;
  };
  std::vector<Piece> chars;
  int width = 0;
  for (size_t i = 0; i < safe.size();) {
    Utf8Char ch = Utf8CharAt(safe, i);
    int w = ch.cp < 0 ? 1 : TerminalColumns(static_cast<char32_t>(ch.cp));
    chars.push_back({i, ch.cp < 0 ? 0 : ch.len, w});
    width += w;
    i += ch.len;
  }
  size_t first = 0;
  if (width > cols) {
    // The end stays: as many characters from the end as fit beside "…".
    width = 1;
    first = chars.size();
    while (first > 0 && width + chars[first - 1].width <= cols)
      width += chars[--first].width;
  }
  std::string out = first > 0 ? "…" : "";
  for (size_t k = first; k < chars.size(); ++k)
    out += chars[k].len ? safe.substr(chars[k].at, chars[k].len) : "\uFFFD";
  out.append(std::max(0, cols - width), ' ');
  return out;
}

}  // namespace

void MakeFootBytes() {
  renderer.foot_bytes = FootRowBytes(renderer.foot_text,
                                     std::min(renderer.setup.cols, kPageCols));
  ++renderer.foot_version;
}

void DrawFootRow(int r) {
  uint8_t attr = Page.cells[r][0].attr;
  if (renderer.foot_row == r &&
      renderer.foot_drawn_version == renderer.foot_version &&
      renderer.foot_drawn_attr == attr)
    return;
  MoveTo(r, 0);
  SetSgr(attr);
  Put(renderer.foot_bytes.data(), static_cast<int>(renderer.foot_bytes.size()));
  ResetSgr();
  int cols = std::min(renderer.setup.cols, kPageCols);
  renderer.fcol = cols < renderer.setup.cols ? cols : -1;
  renderer.foot_drawn_version = renderer.foot_version;
  renderer.foot_drawn_attr = attr;
  renderer.foot_row = r;
  // The page's row there is drawn whole once the foot row goes.
  renderer.full.known[r] = false;
}

bool ViewTooSmall() {
  return renderer.setup.cols < kViewCols || renderer.setup.rows < kViewRows;
}

void ShowTooSmall() {
  if (renderer.too_small_shown) return;
  ClearFullScreen();
  const char* p = kTooSmallText;
  for (int shown = 0; *p && shown < renderer.setup.cols; ++shown) {
    int len = 1;
    while ((p[len] & 0xC0) == 0x80) ++len;  // the rest of a UTF-8 character
    Put(p, len);
    p += len;
  }
  renderer.full.known[0] = false;
  renderer.fcol = -1;
  renderer.too_small_shown = true;
}

}  // namespace tty

using namespace tty;

void SetViewFootRow(const std::string& host_text) {
  renderer.foot_on = true;
  renderer.foot_text = host_text;
  MakeFootBytes();
}

void ClearViewFootRow() {
  renderer.foot_on = false;
  renderer.foot_row = -1;
}
