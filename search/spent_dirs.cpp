#include "search/spent_dirs.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "support/worker_pool.h"

namespace {

struct SpentBatch {
  PoolJob job;
  WaitWord end;  // 1 once let go of
  // Whoever takes a queued batch first lets go of it: a worker, or the
  // main thread when it needs the room. The pool may still hold the
  // batch's earlier job; a worker that finds it taken passes it by.
  std::atomic<uint32_t> taken{1};
  bool queued = false;  // the main thread's: handed to the workers
  int count = 0;
  int fds[kSpentBatch];
  DirListing listings[kSpentBatch];
};

struct SpentState {
  bool on = false;
  int filling = 0;  // the batch the main thread fills
  SpentBatch batches[kSpentBatches];
};

// Never destroyed, like the worker pool: a worker told to stop by an exit
// hook may still be at a batch while static objects go away.
SpentState& spent = *new SpentState;

void LetGo(SpentBatch& b) {
  for (int i = 0; i < b.count; ++i) {
    if (b.fds[i] >= 0) close(b.fds[i]);
    b.listings[i] = DirListing();
  }
  b.count = 0;
}

bool Take(SpentBatch& b) { return b.taken.exchange(1) == 0; }

void RunSpentBatch(void* ctx) {
  SpentBatch& b = *static_cast<SpentBatch*>(ctx);
  if (!Take(b)) return;
  LetGo(b);
  PublishWord(b.end, 1);
}

// The batch is let go of (by whoever took it) and empty again.
void Settle(SpentBatch& b) {
  if (!b.queued) return;
  if (Take(b)) {
    LetGo(b);
  } else {
    uint32_t v = b.end.value.load();
    while (v == 0) v = WaitWordChange(b.end, v);
  }
  b.queued = false;
}

void Queue(SpentBatch& b) {
  b.end.value.store(0);
  b.queued = true;
  b.taken.store(0);  // last: the batch may be taken now
  if (!SubmitJob(&b.job, kLaterJob)) Settle(b);
}

}  // namespace

void StartSpentDirs() {
  StopSpentDirs();
  for (SpentBatch& b : spent.batches) b.job = PoolJob{RunSpentBatch, &b};
  spent.on = true;
}

void HelpWithSpentDirs() {
  for (SpentBatch& b : spent.batches)
    if (b.taken.load(std::memory_order_relaxed) == 0) RunSpentBatch(&b);
}

void LetGoOfDir(int fd, DirListing&& listing) {
  if (!spent.on) {
    if (fd >= 0) close(fd);
    listing = DirListing();
    return;
  }
  SpentBatch& b = spent.batches[spent.filling];
  b.fds[b.count] = fd;
  b.listings[b.count] = std::move(listing);
  if (++b.count < kSpentBatch) return;
  Queue(b);
  spent.filling = (spent.filling + 1) % kSpentBatches;
  Settle(spent.batches[spent.filling]);
}

bool LetGoOfSpentDirs() {
  bool held = false;
  for (SpentBatch& b : spent.batches) {
    held = held || b.queued || b.count > 0;
    Settle(b);
    LetGo(b);
  }
  return held;
}

void StopSpentDirs() {
  LetGoOfSpentDirs();
  spent.on = false;
  spent.filling = 0;
}
