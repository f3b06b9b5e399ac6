// The bottom of the screen while the walk goes on: the progress line, the
// running count of hits above it, and the page prompt once a screen is
// full of listed lines.
#pragma once

// The progress line on the cursor's row; the cursor stays at its start.
void ShowProgress();

// The hits so far, the one being written included, on the count line
// written before the walk; the cursor comes back to the row below it.
// Hits that come quicker than the screen shows them leave the number
// pending, drawn with the next one or by ShowPendingCount.
void ShowRunningCount();
// Draws the number left pending, before anything waits for the user or
// the summary comes.
void ShowPendingCount();
// A run's count line starts with nothing drawn.
void StartRunningCount();

// What becomes of the stopwatch when Esc answers the page prompt: the
// walk of the hits resumes it, so the summary leaves the wait out; the
// tree-size report leaves it standing, so the wait counts.
enum class AfterEsc { kResumeStopwatch, kKeepStopwatchPaused };

// Once RunState.HeaderLines has reached a full page: asks for any key
// with the stopwatch paused and starts the page count again. Esc there
// sets RunState.Abort and keeps the count. For "/P" only.
void CountPage(AfterEsc after_esc);
