#include "support/worker_pool.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <time.h>

#include <climits>
#include <csignal>
#include <thread>
#include <vector>

#include "support/exit_hooks.h"

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

// The futex calls: plain system calls, so the exit hook may wake the
// workers from a signal handler.
void FutexWait(std::atomic<uint32_t>& word, uint32_t seen, int timeout_ms) {
  struct timespec t = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE,
          seen, timeout_ms >= 0 ? &t : nullptr, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word, int count) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE,
          count, nullptr, nullptr, 0);
}

// One producer (the main thread) and many takers: the main thread moves
// tail on, a worker takes a job by moving head on past it.
struct JobQueue {
  uint64_t capacity;
  std::atomic<PoolJob*> slots[kLaterQueueSize] = {};
  std::atomic<uint64_t> head{0};
  std::atomic<uint64_t> tail{0};
};

struct PoolState {
  // Workers empty the urgent queue first.
  JobQueue queues[2] = {{kUrgentQueueSize}, {kLaterQueueSize}};
  WaitWord work;  // changes whenever a job is queued or the pool stops
  std::atomic<bool> stopping{false};
  std::vector<std::thread> threads;
};

// Never destroyed: after an exit hook told them to stop, workers may still
// be finishing a step while the program's static objects go away.
PoolState& pool = *new PoolState;

PoolJob* TryTakeFrom(JobQueue& q) {
  uint64_t h = q.head.load(std::memory_order_acquire);
  for (;;) {
    if (h == q.tail.load(std::memory_order_acquire)) return nullptr;
    PoolJob* job = q.slots[h % q.capacity].load(std::memory_order_relaxed);
    // The slot was read before head moves past it, and the main thread
    // refills it only after that.
    if (q.head.compare_exchange_weak(h, h + 1, std::memory_order_acq_rel,
                                     std::memory_order_acquire))
      return job;
  }
}

PoolJob* TryTake() {
  for (JobQueue& q : pool.queues)
    if (PoolJob* job = TryTakeFrom(q)) return job;
  return nullptr;
}

PoolJob* Take() {
  for (;;) {
    // The word before the stop flag: a stop between the two changes the
    // word, so the wait below returns at once instead of missing it.
    uint32_t seen = pool.work.value.load();
    if (pool.stopping.load()) return nullptr;
    if (PoolJob* job = TryTake()) return job;
    WaitWordChange(pool.work, seen);
  }
}

void WorkerMain() {
  while (PoolJob* job = Take()) job->run(job->ctx);
}

// The exit hook: safe in a signal handler (atomic stores and a futex call).
void TellWorkersToStop() {
  pool.stopping.store(true);
  pool.work.value.fetch_add(1);
  FutexWake(pool.work.value, INT_MAX);
}

}  // namespace

void PublishWord(WaitWord& w, uint32_t value, bool wake_all) {
  w.value.store(value);
  if (w.waiters.load() > 0) FutexWake(w.value, wake_all ? INT_MAX : 1);
}

uint32_t WaitWordChange(WaitWord& w, uint32_t seen, int timeout_ms) {
  for (;;) {
    uint32_t now = w.value.load();
    if (now != seen) return now;
    w.waiters.fetch_add(1);
    if (w.value.load() == seen) FutexWait(w.value, seen, timeout_ms);
    w.waiters.fetch_sub(1);
    if (timeout_ms >= 0) return w.value.load();
  }
}

void StartWorkers(int workers) {
  StopWorkers();
  pool.stopping.store(false);
  if (workers <= 0) return;
  AddExitHook(TellWorkersToStop);
  // The workers start with every signal blocked, so none is ever handled
  // on them, not even before their first instruction.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  for (int i = 0; i < workers; ++i) {
    try {
      pool.threads.emplace_back(WorkerMain);
    } catch (const std::system_error&) {
      break;  // fewer workers; the main thread does the rest itself
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

int WorkerCount() { return static_cast<int>(pool.threads.size()); }

bool SubmitJob(PoolJob* job, JobUrgency urgency) {
  if (pool.threads.empty() || pool.stopping.load()) return false;
  JobQueue& q = pool.queues[urgency];
  uint64_t t = q.tail.load(std::memory_order_relaxed);
  if (t - q.head.load(std::memory_order_acquire) >= q.capacity) return false;
  q.slots[t % q.capacity].store(job, std::memory_order_relaxed);
  q.tail.store(t + 1, std::memory_order_release);
  PublishWord(pool.work, pool.work.value.load() + 1, false);
  return true;
}

bool WorkersStopping() {
  return pool.stopping.load(std::memory_order_relaxed);
}

void StopWorkers() {
  if (pool.threads.empty()) return;
  TellWorkersToStop();
  for (std::thread& t : pool.threads) t.join();
  pool.threads.clear();
  for (JobQueue& q : pool.queues) q.head.store(q.tail.load());
}

int SpareDescriptors(int reserved) {
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
  constexpr rlim_t kPlenty = 1 << 20;
  rlim_t limit = rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > kPlenty
                     ? kPlenty
                     : rl.rlim_cur;
  long spare = (static_cast<long>(limit) - reserved) / 2;
  return spare > 0 ? static_cast<int>(spare) : 0;
}
