#include "support/worker_pool.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <time.h>

#include <climits>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include "support/descriptors.h"
#include "support/exit_hooks.h"
#include "support/spin_pause.h"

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
  // Apart, each on a cache line of its own: the workers move head on while
  // the main thread moves tail on.
  alignas(64) std::atomic<uint64_t> head{0};
  alignas(64) std::atomic<uint64_t> tail{0};
  // The main thread's own end of the queue: jobs handed out without a
  // wake are written up to here, and tail moves on to it at the wake.
  uint64_t staged = 0;
};

struct PoolState {
  // Workers empty the urgent queue first.
  JobQueue queues[2] = {{kUrgentQueueSize}, {kLaterQueueSize}};
  alignas(64) WaitWord work;  // changes whenever a job is queued or the pool stops
  // Workers awake and looking for a job. While one is, a job queued needs
  // no wake-up: that worker sees the work word change before it sleeps.
  // Waking a sleeping thread costs the waker far more than the job
  // itself, so the main thread leaves it to the workers wherever it can.
  std::atomic<int> searching{0};
  std::atomic<bool> stopping{false};
  std::vector<std::thread> threads;  // the main thread's alone
  std::atomic<int> running{0};       // their number, for any thread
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

bool AnyQueued() {
  for (JobQueue& q : pool.queues)
    if (q.head.load(std::memory_order_acquire) !=
        q.tail.load(std::memory_order_acquire))
      return true;
  return false;
}

PoolJob* TryTake() {
  for (JobQueue& q : pool.queues)
    if (PoolJob* job = TryTakeFrom(q)) return job;
  return nullptr;
}

// A large piece of work one thread shares with the idle workers
// (SplitWork). The slots live as long as the process: a worker may look at
// one just as its caller gives it up, and finds it inactive then.
struct SplitTask {
  std::atomic<bool> active{false};
  std::atomic<int> helpers{0};  // workers inside it now
  std::atomic<int> helped{0};   // workers that took a piece
  std::atomic<std::size_t> next{0};
  std::size_t count = 0, piece = 1;
  const std::function<void(std::size_t, std::size_t)>* body = nullptr;
};
constexpr int kSplitSlots = 16;
SplitTask split_tasks[kSplitSlots];
std::atomic<bool> split_taken[kSplitSlots];

// Takes pieces of t until none is left; true when it took any.
bool TakePieces(SplitTask& t) {
  bool took = false;
  for (;;) {
    std::size_t begin = t.next.fetch_add(t.piece);
    if (begin >= t.count) return took;
    std::size_t end = begin + t.piece < t.count ? begin + t.piece : t.count;
    (*t.body)(begin, end);
    took = true;
  }
}

// A worker with nothing queued helps with the work shared; true when it
// found any.
bool HelpWithSplitWork() {
  bool found = false;
  for (SplitTask& t : split_tasks) {
    if (!t.active.load()) continue;
    t.helpers.fetch_add(1);
    // Checked again inside: the caller gives the slot up only once no
    // helper is in it.
    if (t.active.load() && TakePieces(t)) {
      t.helped.fetch_add(1);
      found = true;
    }
    t.helpers.fetch_sub(1);
  }
  return found;
}

// How often a worker looks at the queues before it goes to sleep: jobs
// come in bursts, a directory's subdirectories at a time, and one found
// while still awake costs no wake-up.
constexpr int kLooksBeforeSleep = 2000;

void NudgeWorkers(int count);

// The next job for a worker, or nullptr once the pool stops. A worker that
// takes a job while more wait wakes the next one, so a burst of jobs wakes
// the workers one by one instead of all from the thread queueing them:
// each wake is a system call, cheaper on a worker than on the thread
// everyone waits for.
PoolJob* Take() {
  pool.searching.fetch_add(1);
  for (int looks = 0;; ++looks) {
    // The word before the stop flag: a stop between the two changes the
    // word, so the wait below returns at once instead of missing it.
    uint32_t seen = pool.work.value.load();
    if (pool.stopping.load()) break;
    if (PoolJob* job = TryTake()) {
      pool.searching.fetch_sub(1);
      if (AnyQueued()) NudgeWorkers(1);
      return job;
    }
    if (HelpWithSplitWork()) continue;
    if (looks < kLooksBeforeSleep) {
      SpinPause();
      continue;
    }
    looks = 0;
    // No longer looking: whoever queues a job now wakes a sleeper.
    pool.searching.fetch_sub(1);
    WaitWordChange(pool.work, seen);
    pool.searching.fetch_add(1);
  }
  pool.searching.fetch_sub(1);
  return nullptr;
}

void WorkerMain() {
  while (PoolJob* job = Take()) job->run(job->ctx);
}

// The kernel grows a process's descriptor table as higher numbers are
// used, and while threads share it each growth waits for all of them
// (several milliseconds, at every doubling). It is grown once, before the
// first worker starts, as far as the work ahead may ever need.
constexpr int kMostDescriptorsAhead = 4096;

void GrowDescriptorTable() {
  int limit = DescriptorLimit();
  int most = limit < kMostDescriptorsAhead ? limit : kMostDescriptorsAhead;
  if (most < 2) return;
  int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, most - 1);
  if (fd >= 0) close(fd);
}

// Changes the work word and wakes up to count workers waiting on it;
// several threads may do so at once. A worker counts itself a waiter
// before it looks at the word (WaitWordChange), so with none counted no
// wake is needed; nor while a worker is still looking (see searching).
// Safe in a signal handler (atomics and a futex call).
void NudgeWorkers(int count) {
  pool.work.value.fetch_add(1);
  if (count == 1 && pool.searching.load() > 0) return;
  if (pool.work.waiters.load() > 0) FutexWake(pool.work.value, count);
}

// The exit hook.
void TellWorkersToStop() {
  pool.stopping.store(true);
  NudgeWorkers(INT_MAX);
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
  GrowDescriptorTable();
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
  pool.running.store(static_cast<int>(pool.threads.size()));
}

int WorkerCount() { return pool.running.load(); }

namespace {

// The jobs written so far become visible to the workers.
void ShowStagedJobs() {
  for (JobQueue& q : pool.queues)
    if (q.tail.load(std::memory_order_relaxed) != q.staged)
      q.tail.store(q.staged, std::memory_order_release);
}

}  // namespace

bool SubmitJob(PoolJob* job, JobUrgency urgency, bool wake) {
  if (pool.threads.empty() || pool.stopping.load()) return false;
  JobQueue& q = pool.queues[urgency];
  uint64_t t = q.staged;
  if (t - q.head.load(std::memory_order_acquire) >= q.capacity) return false;
  q.slots[t % q.capacity].store(job, std::memory_order_relaxed);
  q.staged = t + 1;
  // Without a wake neither tail nor the word moves: idle workers watch
  // both, and a change for every job would take their cache lines from
  // all of them. They see the batch at the WakeWorker that follows.
  if (wake) WakeWorker();
  return true;
}

void WakeWorker() {
  ShowStagedJobs();
  NudgeWorkers(1);
}

// Only workers wait on the work word.
int SleepingWorkers() { return static_cast<int>(pool.work.waiters.load()); }

bool WorkersStopping() {
  return pool.stopping.load(std::memory_order_relaxed);
}

void StopWorkers() {
  if (pool.threads.empty()) return;
  TellWorkersToStop();
  for (std::thread& t : pool.threads) t.join();
  pool.threads.clear();
  pool.running.store(0);
  for (JobQueue& q : pool.queues) {
    q.tail.store(q.staged);
    q.head.store(q.staged);
  }
}

int SpareDescriptors(int reserved) {
  long spare = (static_cast<long>(DescriptorLimit()) - reserved) / 2;
  return spare > 0 ? static_cast<int>(spare) : 0;
}

namespace {
thread_local int last_split_threads = 1;
}  // namespace

void SplitWork(std::size_t count, std::size_t piece, std::size_t least,
               const std::function<void(std::size_t, std::size_t)>& body) {
  if (piece == 0) piece = 1;
  last_split_threads = 1;
  int slot = -1;
  if (count >= least && count > piece && WorkerCount() > 0)
    for (int i = 0; i < kSplitSlots && slot < 0; ++i)
      if (!split_taken[i].exchange(true)) slot = i;
  if (slot < 0) {
    if (count > 0) body(0, count);
    return;
  }
  SplitTask& t = split_tasks[slot];
  t.count = count;
  t.piece = piece;
  t.body = &body;
  t.next.store(0);
  t.helped.store(0);
  t.active.store(true);  // last: the task may be helped with now
  NudgeWorkers(INT_MAX);
  // Quick helpers may leave the caller no piece at all.
  bool caller_took = TakePieces(t);
  // Every piece is taken; those the helpers took are done once no helper
  // is inside.
  t.active.store(false);
  while (t.helpers.load() > 0) std::this_thread::yield();
  last_split_threads = (caller_took ? 1 : 0) + t.helped.load();
  split_taken[slot].store(false);
}

int LastSplitThreads() { return last_split_threads; }
