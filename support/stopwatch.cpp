/*
 * Keeps one start time and shifts it past each wait, so reading is one subtraction.
 */
#include "support/stopwatch.h"

#include <time.h>

#include <cstdint>

namespace {

int64_t start_ns = 0;
int64_t pause_ns = 0;

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

void TimerStart() {
  start_ns = NowNs();
  pause_ns = start_ns;
}

void TimerPause() { pause_ns = NowNs(); }

// Paused at 30 and resumed at 330, a start of 0 becomes 300.
void TimerResume() { start_ns += NowNs() - pause_ns; }

double ElapsedSeconds() {
  return static_cast<double>(NowNs() - start_ns) / 1e9;
}
