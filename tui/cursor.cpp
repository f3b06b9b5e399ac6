#include "tui/cursor.h"

#include "tui/text_page.h"

namespace {

CursorShape current = {10, 11};

// Puts a shape on the page. A start line below the end line, or the
// cursor-off bit (20h) in the start line, shows no cursor, as on the PC.
void Apply(CursorShape shape) {
  Page.cursor_start = shape.start;
  Page.cursor_end = shape.end;
  Page.cursor_hidden = shape.start > shape.end || (shape.start & 0x20) != 0;
}

}  // namespace

CursorShape GetCursorShape() {
  return {Page.cursor_start, Page.cursor_end};
}

void SetCursorShape(int start, int end) {
  current = {static_cast<uint8_t>(start), static_cast<uint8_t>(end)};
  Apply(current);
}

void HideCursor() { Apply({0x0F, 0x00}); }

void ShowCursor() { Apply(current); }

void StartCursor() { current = GetCursorShape(); }

CursorShape RememberedCursorShape() { return current; }
