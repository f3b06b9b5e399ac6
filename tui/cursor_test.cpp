#include "tui/cursor.h"

#include <gtest/gtest.h>

#include "tui/text_page.h"

namespace {

void ExpectShape(int start, int end, bool hidden) {
  EXPECT_EQ(GetCursorShape().start, start);
  EXPECT_EQ(GetCursorShape().end, end);
  EXPECT_EQ(Page.cursor_hidden, hidden);
}

TEST(Cursor, HideAndShowKeepTheShapeSetLast) {
  StartTextPage();
  Page.cursor_start = 6;
  Page.cursor_end = 7;
  StartCursor();
  HideCursor();
  ExpectShape(0x0F, 0x00, true);
  ShowCursor();
  ExpectShape(6, 7, false);

  SetCursorShape(10, 20);  // the editor's block
  ExpectShape(10, 20, false);
  HideCursor();
  HideCursor();
  ExpectShape(0x0F, 0x00, true);
  ShowCursor();
  ExpectShape(10, 20, false);
}

// A shape read while hidden and set again (as the screen save does) stays
// hidden, as on the PC; so does one with the cursor-off bit.
TEST(Cursor, ShapesThatShowNoCursor) {
  struct Case {
    int start, end;
    bool hidden;
  } cases[] = {
      {10, 11, false}, {10, 20, false}, {0, 15, false}, {7, 7, false},
      {0x0F, 0x00, true}, {12, 11, true}, {0x20, 0x07, true},
      {0x2A, 0x0B, true},
  };
  for (const Case& c : cases) {
    StartTextPage();
    StartCursor();
    SetCursorShape(c.start, c.end);
    ExpectShape(c.start, c.end, c.hidden);
    HideCursor();
    ShowCursor();
    ExpectShape(c.start, c.end, c.hidden);
  }
}

}  // namespace
