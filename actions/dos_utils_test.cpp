#include "actions/dos_utils.h"

#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <fstream>

#include "support/dos_time.h"
#include "support/test_temp_dir.h"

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

TEST(FileTime, SetAndReadBack) {
  TestTempDir dir;
  std::string file = dir / "stamped";
  std::ofstream(file) << "x";
  for (uint32_t packed : {PackDosTime(1980, 1, 1, 0, 0, 0),
                          PackDosTime(2001, 2, 3, 4, 5, 6),
                          PackDosTime(2107, 12, 31, 23, 59, 58)}) {
    SetFileTime(file, packed);
    EXPECT_EQ(GetFileTime(file), static_cast<int64_t>(packed));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, UnixFromDosTime(packed));
  }
}

TEST(FileTime, AMissingFileStaysMissing) {
  TestTempDir dir;
  std::string file = dir / "missing";
  EXPECT_EQ(GetFileTime(file), -1);
  SetFileTime(file, PackDosTime(2001, 2, 3, 4, 5, 6));
  struct stat st;
  EXPECT_NE(stat(file.c_str(), &st), 0);
}

}  // namespace
