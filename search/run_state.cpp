#include "search/run_state.h"

RunStateRecord RunState;

void StartRunState() { RunState = RunStateRecord{}; }
