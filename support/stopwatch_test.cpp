/*
 * Runs the stopwatch against real sleeps, with upper bounds that leave room for a slow machine.
 */
#include "support/stopwatch.h"

#include <time.h>

#include <gtest/gtest.h>

namespace {

void SleepMs(int ms) {
  timespec ts{0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

TEST(Stopwatch, CountsTheRunningTime) {
  TimerStart();
  SleepMs(60);
  double s = ElapsedSeconds();
  EXPECT_GE(s, 0.06);
  EXPECT_LT(s, 1.0);
}

TEST(Stopwatch, LeavesOutTheWaitBetweenPauseAndResume) {
  TimerStart();
  SleepMs(30);
  TimerPause();
  SleepMs(300);
  TimerResume();
  SleepMs(30);
  double s = ElapsedSeconds();
  // Two sleeps of 30 ms count; with the 300 ms wait it would be at least 0.36.
  EXPECT_GE(s, 0.06);
  EXPECT_LT(s, 0.3);
}

TEST(Stopwatch, StartsAfreshOnTimerStart) {
  TimerStart();
  SleepMs(200);
  TimerStart();
  EXPECT_LT(ElapsedSeconds(), 0.15);
  EXPECT_GE(ElapsedSeconds(), 0.0);
}

}  // namespace
