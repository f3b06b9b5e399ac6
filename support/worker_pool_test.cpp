#include "support/worker_pool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

namespace {

// Each job notes its number and whether it ran with every signal blocked.
struct CountJob {
  PoolJob job{Run, this};
  WaitWord done;
  int number = 0;
  std::atomic<bool> signals_blocked{false};
  std::atomic<int>* runs = nullptr;

  static void Run(void* ctx) {
    auto& self = *static_cast<CountJob*>(ctx);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    self.signals_blocked = sigismember(&mask, SIGINT) == 1 &&
                           sigismember(&mask, SIGTERM) == 1 &&
                           sigismember(&mask, SIGPIPE) == 1;
    self.runs->fetch_add(1);
    PublishWord(self.done, 1);
  }
};

TEST(WorkerPool, EveryJobRunsOnceOnAWorkerWithSignalsBlocked) {
  StartWorkers(4);
  ASSERT_EQ(WorkerCount(), 4);
  std::atomic<int> runs{0};
  std::vector<CountJob> jobs(1000);
  std::size_t next = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].runs = &runs;
    // A full queue refuses; the caller waits for an earlier job.
    while (!SubmitJob(&jobs[i].job)) WaitWordChange(jobs[next++].done, 0);
  }
  for (CountJob& j : jobs) WaitWordChange(j.done, 0);
  StopWorkers();
  EXPECT_EQ(runs.load(), 1000);
  for (CountJob& j : jobs) EXPECT_TRUE(j.signals_blocked);
  EXPECT_EQ(WorkerCount(), 0);
}

// A job that runs until the workers are told to stop.
struct EndlessJob {
  PoolJob job{Run, this};
  WaitWord started;
  static void Run(void* ctx) {
    auto& self = *static_cast<EndlessJob*>(ctx);
    PublishWord(self.started, 1);
    while (!WorkersStopping()) std::this_thread::yield();
  }
};

TEST(WorkerPool, StopEndsRunningJobsAndDropsQueuedOnes) {
  StartWorkers(1);
  EndlessJob endless;
  ASSERT_TRUE(SubmitJob(&endless.job));
  WaitWordChange(endless.started, 0);
  std::atomic<int> runs{0};
  CountJob queued;
  queued.runs = &runs;
  ASSERT_TRUE(SubmitJob(&queued.job));
  StopWorkers();
  EXPECT_EQ(runs.load(), 0);
  EXPECT_FALSE(SubmitJob(&queued.job));  // no workers now

  // A new start runs jobs again; the dropped one never ran.
  StartWorkers(2);
  CountJob again;
  again.runs = &runs;
  ASSERT_TRUE(SubmitJob(&again.job));
  WaitWordChange(again.done, 0);
  StopWorkers();
  EXPECT_EQ(runs.load(), 1);
}

TEST(WorkerPool, NoWorkersTakeNoJobs) {
  StartWorkers(0);
  CountJob j;
  EXPECT_FALSE(SubmitJob(&j.job));
  StopWorkers();
}

}  // namespace
