#include "hits/progress.h"

#include "support/stopwatch.h"
#include "tui/press_any_key.h"
#include "options/settings.h"
#include "search/run_state.h"
#include "support/convert.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

namespace {

constexpr int kPageLines = 22;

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

void ShowRunningCount() {
  PageWriteScope scope;
  GotoXY(28, RunState.CountRow - 1);
  // Digits hold no colour markers: written as they are, in white, as the
  // marked writer would.
  SetColors(15, 0);
  ConsoleWriteText(LongText(RunState.FoundCount + 1, 1).view());
  ConsoleWriteText("\r\n");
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
