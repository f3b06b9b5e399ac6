#include "hits/progress.h"

#include <cstdint>

#include "support/stopwatch.h"
#include "tui/press_any_key.h"
#include "options/settings.h"
#include "search/run_state.h"
#include "support/convert.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

namespace {

constexpr int kPageLines = 22;

// The most digits a count has: a count that could reach the window's
// edge is written at once.
constexpr int kCountDigits = 20;

// The count whose digits the page puts when anyone looks (see
// HoldPageWrite): where they go and in which attribute.
struct HeldCount {
  int64_t count = 0;
  int col = 0, row = 0;  // of the first digit, 0-based on the page
  uint8_t attr = 0;
};
HeldCount held_count;

void PutHeldCount() {
  const HeldCount& h = held_count;
  Text<20> digits = LongText(h.count, 1);
  for (int i = 0; i < digits.size(); ++i)
    Page.cells[h.row][h.col + i] = Cell{digits[i], h.attr};
}

// Whether the count and the line end after it, written at the cursor,
// can be held back: they neither wrap nor scroll, so the digits change
// those cells alone.
bool CountFitsItsRow() {
  const TextPage& p = Page;
  return p.cur_col + kCountDigits < p.win_right &&
         p.cur_row < p.win_bottom - 1;
}

}  // namespace

void ShowProgress() {
  PageWriteScope scope;
  ClearToLineEnd();
  ConsoleWrite('\r');
  // A long start path pushes the markers out of the 82 bytes; the line
  // must still end before the last column, or the screen would scroll.
  WriteMarkedPieces(7, 0, 15, 82,
                    {"Durchsuche Laufwerk $", Unmarked(RunState.SearchRoot),
                     {"  [", false, '$'}, Unmarked(RunState.DriveLabel),
                     {"]% bitte warten, $Abbruch mit ESC" +
                          RepeatChar(46, ' '),
                      false, '$'}},
                    79);
  ConsoleWrite('\r');
  SetColors(7, 0);
}

// It runs for every hit: its digits are held back (the page and the
// screen get them as soon as anyone looks), the cursor, colour and row
// left as the write would leave them.
void ShowRunningCount() {
  PageWriteScope scope;
  GotoXY(28, RunState.CountRow - 1);
  // A count row the window does not hold leaves the cursor elsewhere.
  bool on_count_row = RunState.CountRow > 1 && WhereX() == 28 &&
                      WhereY() == RunState.CountRow - 1;
  // Digits hold no colour markers: written as they are, in white, as the
  // marked writer would.
  SetColors(15, 0);
  if (!on_count_row || !CountFitsItsRow()) {
    ConsoleWriteText(LongText(RunState.FoundCount + 1, 1).view());
    ConsoleWriteText("\r\n");
    return;
  }
  const HeldCount& held = held_count;
  int64_t count = RunState.FoundCount + 1;
  // One held elsewhere, or longer, is put first: the new one would not
  // cover its digits.
  if (held.col != Page.cur_col || held.row != Page.cur_row ||
      held.count > count)
    BringPageUpToDate();
  held_count = {count, Page.cur_col, Page.cur_row, Page.attr};
  HoldPageWrite(PutHeldCount);
  Page.row_written[Page.cur_row] = true;
  Page.cur_col = Page.win_left - 1;
  ++Page.cur_row;
}

// An Esc typed after a file action has already set Abort; the prompt of a
// full page still comes, and no key there takes the Esc back.
void CountPage(AfterEsc after_esc) {
  // Reached or passed: a header of more lines than a page gets its
  // prompt at the first hit, not only once the count has wrapped.
  if (RunState.HeaderLines < kPageLines) return;
  TimerPause();
  if (PressAnyKey()) RunState.Abort = true;
  if (RunState.Abort) {
    if (after_esc == AfterEsc::kResumeStopwatch) TimerResume();
    return;
  }
  RunState.HeaderLines = 0;
  TimerResume();
}
