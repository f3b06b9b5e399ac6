#include "search/run_state.h"

RunStateRecord RunState;

void StartRunState() {
  RunState = RunStateRecord{};
  // The title block and the three summary lines every run writes.
  RunState.HeaderLines = 6;
}
