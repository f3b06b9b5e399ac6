// The stopwatch that measures the search time shown in the summary. It
// runs on the monotonic clock, so a walk past midnight (or across a change
// of the system clock) never shows a negative or jumping duration. Every
// wait for a key during the walk is bracketed by TimerPause and
// TimerResume, so the time the user spends reading a prompt is left out.
#pragma once

// Starts (or restarts) the stopwatch now.
void TimerStart();
// Notes the start of a wait.
void TimerPause();
// Moves the start on by the length of the wait since TimerPause.
void TimerResume();
// Seconds since TimerStart, the waits left out.
double ElapsedSeconds();
