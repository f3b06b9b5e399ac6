/*
 * Turns a RunEnd into the program's exit, running the exit hooks before any message is written.
 */
#include "support/run_end.h"

#include <cstdio>

#include "support/exit_hooks.h"

void EndRun(const RunEnd& end) {
  if (!end.message.empty()) {
    RunExitHooks();
    std::string line = end.message + "\n";
    std::fputs(line.c_str(), stderr);
  }
  if (end.exit_code == 0) EndProgram(0);
  FailProgram(end.exit_code);
}
