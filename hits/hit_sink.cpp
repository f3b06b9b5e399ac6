#include "hits/hit_sink.h"

#include "actions/file_actions.h"
#include "hits/hit_routes.h"
#include "hits/progress.h"
#include "hits/result_output.h"
#include "options/settings.h"
#include "search/esc_key.h"
#include "search/run_state.h"
#include "tui/terminal_output.h"
#include "tui/text_page.h"

namespace {

// The hit takes the progress line's row, cleared first so nothing of a
// longer progress line stays behind it; the progress line moves below it.
void ListOnScreen(const Str& shown) {
  // The screen shows the hit and the progress line below it together.
  PageWriteScope scope;
  ConsoleWrite('\r');
  ClearToLineEnd();
  ConsoleWriteText(shown.view());
  ConsoleWriteText("\r\n");
  ShowProgress();
  MarkRowsAboveFinal();
  ++RunState.HeaderLines;
}

// Esc at a prompt ends the run after this hit; Esc typed after the action
// ends it at once (false: the hit is not counted). What stands above the
// prompt can be read while it waits.
bool ActOn(const EntryDir& dir, const DosEntry& e) {
  RunStateRecord& r = RunState;
  MarkRowsAboveFinal();
  bool esc = ActOnFoundFile(MakeFoundFile(dir.dos, dir.host, e, dir.fd));
  if (SearchSettings.FileAction == kMove) ++r.HeaderLines;
  TakeWaitingKey();
  if (r.Abort) return false;
  if (esc) r.Abort = true;
  return true;
}

}  // namespace

void TakeHit(const EntryDir& dir, const DosEntry& e) {
  RunStateRecord& r = RunState;
  CountTreeFile(e.size);

  const HitRoutesRecord& to = HitRoutes;
  Str shown = WriteResult(dir.dos, e, dir.host);
  if (to.ShownOnScreen && !to.TreeSizeLines) {
    ListOnScreen(shown);
  } else if (to.ActedOn && !(e.attr & (kAttrLabel | kAttrDirectory))) {
    if (!ActOn(dir, e)) return;
  }
  if (SearchSettings.PageWise) {
    // The wait at the page prompt is left out of the search time.
    CountPage(AfterEsc::kResumeStopwatch);
    if (r.Abort) return;
  }
  r.LastFoundDir = dir.dos;
  r.LastFoundHostDir = dir.host;
  ++r.FoundCount;
  r.FoundBytes += e.size;
}
