#include "support/worker_pool.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <chrono>
#include <csignal>
#include <mutex>
#include <set>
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
  int ran_as = -1;  // how many jobs of the same count ran before it

  static void Run(void* ctx) {
    auto& self = *static_cast<CountJob*>(ctx);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    self.signals_blocked = sigismember(&mask, SIGINT) == 1 &&
                           sigismember(&mask, SIGTERM) == 1 &&
                           sigismember(&mask, SIGPIPE) == 1;
    self.ran_as = self.runs->fetch_add(1);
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

// A job that waits until it is let go, and notes the order jobs ran in.
struct GateJob {
  PoolJob job{Run, this};
  WaitWord started, go;
  static void Run(void* ctx) {
    auto& self = *static_cast<GateJob*>(ctx);
    PublishWord(self.started, 1);
    WaitWordChange(self.go, 0);
  }
};

TEST(WorkerPool, UrgentJobsRunBeforeLaterOnesAndEachQueueFillsOnItsOwn) {
  StartWorkers(1);
  GateJob gate;
  ASSERT_TRUE(SubmitJob(&gate.job, kUrgentJob));
  WaitWordChange(gate.started, 0);  // the one worker is held
  std::atomic<int> runs{0};
  std::vector<CountJob> later(kLaterQueueSize), urgent(kUrgentQueueSize);
  for (CountJob& j : later) {
    j.runs = &runs;
    ASSERT_TRUE(SubmitJob(&j.job, kLaterJob));
  }
  CountJob refused;
  EXPECT_FALSE(SubmitJob(&refused.job, kLaterJob));
  // A full later queue leaves the urgent one all its room.
  for (CountJob& j : urgent) {
    j.runs = &runs;
    ASSERT_TRUE(SubmitJob(&j.job, kUrgentJob));
  }
  EXPECT_FALSE(SubmitJob(&refused.job, kUrgentJob));
  PublishWord(gate.go, 1);
  for (CountJob& j : urgent) WaitWordChange(j.done, 0);
  for (CountJob& j : later) WaitWordChange(j.done, 0);
  StopWorkers();
  EXPECT_EQ(runs.load(), kUrgentQueueSize + kLaterQueueSize);
  // The urgent jobs, queued last, ran before any later one, each queue in
  // its own order.
  for (int i = 0; i < kUrgentQueueSize; ++i) EXPECT_EQ(urgent[i].ran_as, i);
  for (int i = 0; i < kLaterQueueSize; ++i)
    EXPECT_EQ(later[i].ran_as, kUrgentQueueSize + i);
}

// Jobs that each wait (at most ten seconds) until every one of them runs:
// all end at once only when every worker was woken for one.
struct MeetJob {
  PoolJob job{Run, this};
  WaitWord done;
  std::atomic<int>* running = nullptr;
  int all = 0;
  bool met = false;
  static void Run(void* ctx) {
    auto& self = *static_cast<MeetJob*>(ctx);
    self.running->fetch_add(1);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (self.running->load() < self.all &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    self.met = self.running->load() >= self.all;
    PublishWord(self.done, 1);
  }
};

TEST(WorkerPool, EveryWorkerWakesForABurstOfJobsRoundAfterRound) {
  // Workers that look for jobs are not woken, those asleep are, and one
  // that takes a job while more wait wakes the next: whichever state the
  // workers are in when a burst comes, each of them gets a job of it.
  constexpr int kWorkers = 4;
  constexpr int kRounds = 200;
  // Every job lives until the workers are stopped: a worker may still be
  // publishing a job's end when the test sees it.
  std::vector<std::atomic<int>> running(kRounds);
  std::vector<MeetJob> jobs(kRounds * kWorkers);
  StartWorkers(kWorkers);
  bool all_met = true;
  for (int round = 0; round < kRounds && all_met; ++round) {
    MeetJob* burst = &jobs[round * kWorkers];
    for (int i = 0; i < kWorkers; ++i) {
      burst[i].running = &running[round];
      burst[i].all = kWorkers;
      ASSERT_TRUE(SubmitJob(&burst[i].job));
    }
    for (int i = 0; i < kWorkers; ++i) WaitWordChange(burst[i].done, 0);
    for (int i = 0; i < kWorkers; ++i) {
      EXPECT_TRUE(burst[i].met) << "round " << round;
      all_met = all_met && burst[i].met;
    }
  }
  StopWorkers();
}

// In a SplitWork body: the caller and the helpers wait (at most two
// seconds) for each other, so a test of the sharing does not hang on how
// soon an idle worker wakes.
struct HelperGate {
  std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> helped{false};
  std::atomic<bool> caller_took{false};
  // The caller waits until a helper has a piece, and a helper until the
  // caller has one: quick helpers cannot leave the caller none.
  void Pass() {
    bool is_caller = std::this_thread::get_id() == caller;
    (is_caller ? caller_took : helped) = true;
    std::atomic<bool>& other = is_caller ? helped : caller_took;
    for (int ms = 0; ms < 2000 && !other; ++ms)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST(WorkerPool, SplitWorkCoversEveryItemOnceAndSharesOnlyLargeWork) {
  struct Row {
    int workers;
    std::size_t count, piece, least;
    bool shared;
  } rows[] = {
      {0, 10000, 100, 1000, false},  // no workers: the caller alone
      {7, 999, 100, 1000, false},    // below the least
      {7, 100, 100, 1, false},       // one piece
      {7, 0, 100, 0, false},
      {7, 100000, 100, 1000, true},
      {7, 100001, 1000, 1, true},    // a short last piece
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    StartWorkers(row.workers);
    std::vector<std::atomic<int>> seen(row.count);
    std::atomic<bool> too_long{false};
    std::mutex m;
    std::set<std::thread::id> threads;
    HelperGate gate;
    SplitWork(row.count, row.piece, row.least,
              [&](std::size_t begin, std::size_t end) {
                if (row.shared && end - begin > row.piece) too_long = true;
                {
                  std::lock_guard<std::mutex> lock(m);
                  threads.insert(std::this_thread::get_id());
                }
                for (std::size_t i = begin; i < end; ++i) ++seen[i];
                if (row.shared) gate.Pass();
              });
    int ran_on = LastSplitThreads();
    StopWorkers();
    for (std::size_t i = 0; i < row.count; ++i) ASSERT_EQ(seen[i], 1) << i;
    EXPECT_FALSE(too_long);
    if (row.count > 0) {
      EXPECT_EQ(ran_on, static_cast<int>(threads.size()));
    }
    if (row.shared)
      EXPECT_GT(ran_on, 1);
    else
      EXPECT_EQ(ran_on, 1);
    EXPECT_LE(ran_on, row.workers + 1);  // never a thread of its own
  }
}

TEST(WorkerPool, SplitWorkFromAWorkerWhileOthersAreIdle) {
  // A job that reads a large directory shares it with the idle workers,
  // as the main thread does.
  StartWorkers(4);
  struct SplitJob {
    PoolJob job{Run, this};
    WaitWord done;
    std::vector<std::atomic<int>> seen = std::vector<std::atomic<int>>(50000);
    int ran_on = 0;
    static void Run(void* ctx) {
      auto& self = *static_cast<SplitJob*>(ctx);
      HelperGate gate;  // made on the worker that runs the job
      SplitWork(self.seen.size(), 500, 1, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) ++self.seen[i];
        gate.Pass();
      });
      self.ran_on = LastSplitThreads();
      PublishWord(self.done, 1);
    }
  } job;
  ASSERT_TRUE(SubmitJob(&job.job));
  WaitWordChange(job.done, 0);
  StopWorkers();
  for (auto& n : job.seen) ASSERT_EQ(n, 1);
  EXPECT_GT(job.ran_on, 1);
  EXPECT_LE(job.ran_on, 4);
}

// The size of this process's descriptor table, as the kernel reports it.
int DescriptorTableSize() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("FDSize:", 0) == 0) return std::stoi(line.substr(7));
  return -1;
}

TEST(WorkerPool, TheDescriptorTableIsGrownBeforeTheWorkersStart) {
  // Grown later, every descriptor past a doubling would make all threads
  // wait for the kernel.
  struct rlimit rl;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
  int want = rl.rlim_cur < 4096 ? static_cast<int>(rl.rlim_cur) : 4096;
  StartWorkers(2);
  int size = DescriptorTableSize();
  StopWorkers();
  EXPECT_GE(size, want);
}

// Waits at most ten seconds for w to change from 0; whether it did.
bool ChangesWithinTenSeconds(WaitWord& w) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (w.value.load() == 0 && std::chrono::steady_clock::now() < until)
    WaitWordChange(w, 0, 10);
  return w.value.load() != 0;
}

TEST(WorkerPool, OneWakeForABatchSetsEveryIdleWorkerGoing) {
  // Jobs handed out without a wake, then one wake: the workers wake each
  // other, so all of them run a held job at once. The jobs of every round
  // live to the end: a worker may still be leaving one when it is done.
  constexpr int kWorkers = 4;
  constexpr int kRounds = 20;
  StartWorkers(kWorkers);
  std::vector<GateJob> gates(kWorkers * kRounds);
  std::vector<CountJob> after(kWorkers * kRounds);
  std::atomic<int> runs{0};
  for (int round = 0; round < kRounds; ++round) {
    // Asleep, a worker hears of the jobs only from a wake.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SleepingWorkers() < kWorkers &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    ASSERT_EQ(SleepingWorkers(), kWorkers) << "round " << round;
    GateJob* held = &gates[round * kWorkers];
    for (int i = 0; i < kWorkers; ++i)
      ASSERT_TRUE(SubmitJob(&held[i].job, kLaterJob, false));
    WakeWorker();
    for (int i = 0; i < kWorkers; ++i)
      ASSERT_TRUE(ChangesWithinTenSeconds(held[i].started))
          << "round " << round << ", job " << i;
    for (int i = 0; i < kWorkers; ++i) PublishWord(held[i].go, 1);
    // Every gate ends and the workers are idle again before the next round.
    CountJob* next = &after[round * kWorkers];
    for (int i = 0; i < kWorkers; ++i) {
      next[i].runs = &runs;
      ASSERT_TRUE(SubmitJob(&next[i].job));
    }
    for (int i = 0; i < kWorkers; ++i)
      ASSERT_TRUE(ChangesWithinTenSeconds(next[i].done));
  }
  StopWorkers();
  EXPECT_EQ(runs.load(), kWorkers * kRounds);
}

TEST(WorkerPool, JobsHandedOutWithoutAWakeRunInTheirOrderAtTheNextWake) {
  // The next job handed out with a wake shows those before it as well.
  StartWorkers(1);
  std::atomic<int> runs{0};
  std::vector<CountJob> jobs(8);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].runs = &runs;
    bool last = i + 1 == jobs.size();
    ASSERT_TRUE(SubmitJob(&jobs[i].job, kLaterJob, last));
  }
  for (CountJob& j : jobs) ASSERT_TRUE(ChangesWithinTenSeconds(j.done));
  StopWorkers();
  for (std::size_t i = 0; i < jobs.size(); ++i)
    EXPECT_EQ(jobs[i].ran_as, static_cast<int>(i));
}

TEST(WorkerPool, StopDropsJobsHandedOutWithoutAWake) {
  StartWorkers(1);
  std::atomic<int> runs{0};
  CountJob held;
  held.runs = &runs;
  ASSERT_TRUE(SubmitJob(&held.job, kLaterJob, false));
  StopWorkers();
  // After a new start, a job with a wake shows only itself.
  StartWorkers(1);
  CountJob fresh;
  fresh.runs = &runs;
  ASSERT_TRUE(SubmitJob(&fresh.job, kLaterJob));
  ASSERT_TRUE(ChangesWithinTenSeconds(fresh.done));
  StopWorkers();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(held.ran_as, -1);
}

TEST(WorkerPool, NoWorkersTakeNoJobs) {
  StartWorkers(0);
  CountJob j;
  EXPECT_FALSE(SubmitJob(&j.job));
  StopWorkers();
}

}  // namespace
