// The bottom of the screen while the walk goes on: the progress line, the
// running count of hits above it, and the page prompt once a screen is
// full of listed lines.
#pragma once

// The progress line on the cursor's row; the cursor stays at its start.
void ShowProgress();

// The hits so far, the one being written included, on the count line
// written before the walk; the cursor comes back to the row below it.
void ShowRunningCount();

// What becomes of the stopwatch when Esc answers the page prompt: the
// walk of the hits resumes it, so the summary leaves the wait out; the
// tree-size report leaves it standing, so the wait counts.
enum class AfterEsc { kResumeStopwatch, kKeepStopwatchPaused };

// Once RunState.HeaderLines has reached a full page: asks for any key
// with the stopwatch paused and starts the page count again. Esc there
// sets RunState.Abort and keeps the count. For "/P" only.
void CountPage(AfterEsc after_esc);
