// Directories let go of on the workers are all closed and freed in the
// end, never more than kSpentHeld handles are held meanwhile, and without
// workers each one goes at once.
#include "search/spent_dirs.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/worker_pool.h"

namespace {

// The descriptors the process holds.
int OpenCount() {
  int open = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++open;
  }
  return open - 1;  // the iterator's own
}

// A listing of a few entries, so that freeing it is real work.
DirListing SomeListing() {
  DirListing l;
  l.readable = true;
  l.entries.resize(8);
  for (DosEntry& e : l.entries) e.host_name = "a host name past any SSO";
  return l;
}

struct SpentCase {
  const char* name;
  int workers;  // 0: no hand-off
  bool give_back_midway;
};
void PrintTo(const SpentCase& c, std::ostream* os) { *os << c.name; }

class SpentDirs : public testing::TestWithParam<SpentCase> {};

TEST_P(SpentDirs, EveryHandleIsClosedAndFewAreHeldMeanwhile) {
  const SpentCase& c = GetParam();
  StartWorkers(c.workers);
  if (c.workers > 0) StartSpentDirs();
  int before = OpenCount();
  constexpr int kDirs = 3 * kSpentHeld + 5;
  for (int i = 0; i < kDirs; ++i) {
    int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    LetGoOfDir(fd, SomeListing());
    ASSERT_LE(OpenCount() - before, c.workers > 0 ? kSpentHeld : 0);
    if (c.give_back_midway && i == kDirs / 2) {
      EXPECT_TRUE(LetGoOfSpentDirs());
      EXPECT_EQ(OpenCount(), before);
    }
  }
  LetGoOfDir(-1, SomeListing());
  StopWorkers();
  StopSpentDirs();
  EXPECT_EQ(OpenCount(), before);
  EXPECT_FALSE(LetGoOfSpentDirs());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SpentDirs,
    testing::Values(SpentCase{"NoWorkers", 0, false},
                    SpentCase{"Workers", 4, false},
                    SpentCase{"WorkersGivingBack", 4, true},
                    SpentCase{"OneWorker", 1, true}),
    [](const testing::TestParamInfo<SpentCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
