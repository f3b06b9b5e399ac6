/*
 * Runs the parser and the default rule over tables, then the whole path through the real
 * environment, changing ZEK_THREADS and the shared count of the process.
 */
#include "support/thread_count.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ThreadCount, Setting) {
  struct Case {
    const char* value;
    int threads;  // 0: refused
  } cases[] = {{"1", 1},  {"8", 8},   {"64", 64}, {"0", 0},   {"65", 0},
               {"-2", 0}, {"+4", 0},  {" 4", 0},  {"4 ", 0},  {"4x", 0},
               {"vier", 0}, {"99999999999", 0}};
  // 99999999999 is refused because it overflows an int; refused rows compare the full message, not
  // the number.
  for (const Case& c : cases) {
    int threads = -1;
    std::string error;
    bool ok = ParseThreadSetting(c.value, threads, error);
    EXPECT_EQ(ok, c.threads != 0) << c.value;
    if (ok) {
      EXPECT_EQ(threads, c.threads) << c.value;
    } else {
      EXPECT_EQ(error, std::string("Fehler in ZEK_THREADS: \"") + c.value +
                           "\" - keine Zahl von 1 bis 64");
    }
  }
}

TEST(ThreadCount, DefaultFollowsTheCoresUpToThirtyTwoAndTheDescriptors) {
  struct Case {
    int cores, limit, threads;
  } cases[] = {
      {0, 1024, 1},  {1, 1024, 1},   {2, 1024, 2},  {8, 1024, 8},
      {15, 1024, 15}, {64, 1024, 32}, {64, 1 << 20, 32},
      {15, 128, 8},  {15, 20, 1},    {15, 8, 1},
  };
  // In row {15, 128, 8} the descriptors decide: 128 / 16 = 8 is below both 15 and 32.
  for (const Case& c : cases)
    EXPECT_EQ(DefaultThreadCount(c.cores, c.limit), c.threads)
        << c.cores << " cores, limit " << c.limit;
}

TEST(ThreadCount, FromTheEnvironment) {
  std::string error;
  setenv("ZEK_THREADS", "3", 1);
  EXPECT_TRUE(StartThreadCount(error));
  EXPECT_EQ(ThreadCount(), 3);
  // The count stands at 3 here, so the 1 below shows that a refused value resets it.
  setenv("ZEK_THREADS", "abc", 1);
  EXPECT_FALSE(StartThreadCount(error));
  EXPECT_EQ(ThreadCount(), 1);
  EXPECT_NE(error.find("\"abc\""), std::string::npos);
  setenv("ZEK_THREADS", "", 1);
  EXPECT_TRUE(StartThreadCount(error));
  // The exact default depends on the machine, so only its range is checked.
  EXPECT_GE(ThreadCount(), 1);
  EXPECT_LE(ThreadCount(), kDefaultMaxThreads);
  unsetenv("ZEK_THREADS");
}

}  // namespace
