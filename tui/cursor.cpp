#include "tui/cursor.h"

#include "tui/text_page.h"

namespace {

// The shape ShowCursor brings back.
CursorShape remembered_shape = {10, 11};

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
  remembered_shape = {static_cast<uint8_t>(start), static_cast<uint8_t>(end)};
  Apply(remembered_shape);
}

void HideCursor() { Apply({0x0F, 0x00}); }

void ShowCursor() { Apply(remembered_shape); }

void StartCursor() { remembered_shape = GetCursorShape(); }

CursorShape RememberedCursorShape() { return remembered_shape; }
