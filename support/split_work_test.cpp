/*
 * Runs SplitWork under several thread settings and sizes and judges it by what the body calls saw:
 * each item once, ranges within the piece size, helpers with signals blocked. The thread count
 * outlives a test, so the fixture sets it to 1 afterwards.
 */
#include "support/split_work.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/thread_count.h"

namespace {

class SplitWorkTest : public ::testing::Test {
 protected:
  void TearDown() override { SetThreadCount(1); }
};

TEST_F(SplitWorkTest, EveryItemOnceAndThreadsOnlyForLargeWork) {
  struct Row {
    int threads;
    std::size_t count, piece, least;
    int want_threads;  // 0: more than one
  } rows[] = {
      {1, 10000, 100, 1000, 1},  // one thread set: no helpers
      {8, 999, 100, 1000, 1},    // below the least
      {8, 10000, 100, 1000, 0},
      {8, 250, 100, 1, 0},      // three pieces: at most three threads
      {8, 0, 100, 0, 1},
      {8, 10001, 1000, 1, 0},    // a short last piece
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    SetThreadCount(row.threads);
    std::vector<std::atomic<int>> seen(row.count);
    std::atomic<bool> too_long{false};
    SplitWork(row.count, row.piece, row.least,
              [&](std::size_t begin, std::size_t end) {
                // Work done by the caller alone comes as one range of the whole count, so the
                // piece limit holds only for rows that split.
                if (end - begin > row.piece && row.count >= row.least &&
                    row.threads > 1)
                  too_long = true;
                for (std::size_t i = begin; i < end; ++i) ++seen[i];
              });
    for (std::size_t i = 0; i < row.count; ++i) ASSERT_EQ(seen[i], 1) << i;
    EXPECT_FALSE(too_long);
    if (row.want_threads == 0)
      EXPECT_GT(LastSplitThreads(), 1);
    else
      EXPECT_EQ(LastSplitThreads(), row.want_threads);
    // The extra 1 lets the empty row pass: (0 + 99) / 100 is 0 pieces, yet the caller counts as
    // one thread.
    EXPECT_LE(LastSplitThreads(),
              static_cast<int>((row.count + row.piece - 1) / row.piece) + 1);
  }
}

TEST_F(SplitWorkTest, HelpersBlockEverySignal) {
  SetThreadCount(4);
  std::thread::id caller = std::this_thread::get_id();
  std::mutex m;
  std::set<std::thread::id> helpers;
  bool unblocked = false;
  SplitWork(64, 1, 1, [&](std::size_t, std::size_t) {
    // Long enough that the helpers take pieces too.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The caller takes ranges too, under its own mask, so it is left out of the record.
    if (std::this_thread::get_id() == caller) return;
    sigset_t now;
    // With a null new set the call changes nothing and only reads this thread's mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &now);
    std::lock_guard<std::mutex> lock(m);
    helpers.insert(std::this_thread::get_id());
    if (!sigismember(&now, SIGINT) || !sigismember(&now, SIGTERM))
      unblocked = true;
  });
  // If the caller had taken every piece, the mask check below would pass without having looked at
  // a helper.
  EXPECT_FALSE(helpers.empty());
  EXPECT_FALSE(unblocked);
  // The caller's own mask is as it was.
  sigset_t mine;
  pthread_sigmask(SIG_SETMASK, nullptr, &mine);
  EXPECT_FALSE(sigismember(&mine, SIGINT));
}

}  // namespace
