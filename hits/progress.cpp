#include "hits/progress.h"

#include <chrono>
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

// The count line follows the hits at most this often: drawn for each hit
// of a quick walk, it cost the main thread more than the walk's own work,
// and the screen shows no more than its flushes anyway.
constexpr auto kCountEvery = std::chrono::milliseconds(40);

struct CountLine {
  std::chrono::steady_clock::time_point drawn_at;
  bool drawn = false;     // once in this run
  int32_t pending = -1;   // a number not drawn yet; -1: none
};
CountLine count_line;

void DrawCount(int32_t number) {
  PageWriteScope scope;
  GotoXY(28, RunState.CountRow - 1);
  // Digits hold no colour markers: written as they are, in white, as the
  // marked writer would.
  SetColors(15, 0);
  ConsoleWriteText(LongText(number, 1).view());
  ConsoleWriteText("\r\n");
}

}  // namespace

void StartRunningCount() { count_line = CountLine(); }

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
  int32_t number = RunState.FoundCount + 1;
  auto now = std::chrono::steady_clock::now();
  if (count_line.drawn && now - count_line.drawn_at < kCountEvery) {
    count_line.pending = number;
    return;
  }
  DrawCount(number);
  count_line.drawn = true;
  count_line.drawn_at = now;
  count_line.pending = -1;
}

void ShowPendingCount() {
  if (count_line.pending < 0) return;
  DrawCount(count_line.pending);
  count_line.pending = -1;
}

// An Esc typed after a file action has already set Abort; the prompt of a
// full page still comes, and no key there takes the Esc back.
void CountPage(AfterEsc after_esc) {
  // Reached or passed: a header of more lines than a page gets its
  // prompt at the first hit, not only once the count has wrapped.
  if (RunState.HeaderLines < kPageLines) return;
  ShowPendingCount();
  TimerPause();
  if (PressAnyKey()) RunState.Abort = true;
  if (RunState.Abort) {
    if (after_esc == AfterEsc::kResumeStopwatch) TimerResume();
    return;
  }
  RunState.HeaderLines = 0;
  TimerResume();
}
