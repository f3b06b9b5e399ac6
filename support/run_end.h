// How a unit below the run sequence asks for the end of the program: it
// returns what happened, and the run sequence alone ends the program (the
// way the ZEK_DRIVES parser hands back its error).
#pragma once

#include <string>

struct RunEnd {
  bool due = false;   // the run ends here
  int exit_code = 0;  // 0 is an orderly end; any other code a failure
  // The German line, in UTF-8, for standard error; empty when the screen
  // already shows why.
  std::string message;
};

// Ends the program as end says: a message goes to standard error once the
// terminal is back as it was. The run sequence calls it, and tests that
// see an end as the program makes it; no other unit does.
[[noreturn]] void EndRun(const RunEnd& end);
