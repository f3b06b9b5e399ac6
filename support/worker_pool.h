// Worker threads that work ahead of the main thread.
//
// The main thread alone decides what is done ahead and in which order: it
// puts jobs into a bounded queue, and the workers take them in that order
// and run them. A job tells its owner how far it has come through a word of
// its own (PublishWord, WaitWordChange), so the owner waits only for the
// job it needs next, and only when that job is not ready. Jobs must not
// touch anything the main thread shows or writes.
//
// Workers block every signal: the main thread handles them as it would
// without workers. StopWorkers ends them at once: jobs no worker has taken
// are dropped, running jobs see WorkersStopping() and end early, and every
// worker is joined. On any other end of the program (a signal, a fatal
// error) an exit hook tells the workers to stop; the process ends with
// them, and until then they use only the pool's own state and their jobs,
// which live as long as the process.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

// A word one thread changes and another waits on.
struct WaitWord {
  std::atomic<uint32_t> value{0};
  std::atomic<uint32_t> waiters{0};
};

// Stores value and wakes the threads waiting on w (one or all).
void PublishWord(WaitWord& w, uint32_t value, bool wake_all = true);
// Waits until w holds anything but seen, or at most timeout_ms when that
// is not negative; returns what it holds then.
uint32_t WaitWordChange(WaitWord& w, uint32_t seen, int timeout_ms = -1);

struct PoolJob {
  void (*run)(void* ctx) = nullptr;  // called on a worker
  void* ctx = nullptr;
};

// Workers take every urgent job before any later one: the main thread
// waits for the urgent ones (a directory listing) before it can go on at
// all, for the later ones (a file's verdict) only when it gets to them.
enum JobUrgency { kUrgentJob = 0, kLaterJob = 1 };

// How many jobs of each urgency may wait. A short urgent queue keeps the
// listing the walk needs next near its front; a job the main thread took
// back stays in its queue until a worker passes it by, so the later queue
// has room for several windows of file jobs.
inline constexpr int kUrgentQueueSize = 256;
inline constexpr int kLaterQueueSize = 4096;

// Starts the workers (none for 0), after stopping those of an earlier
// start.
void StartWorkers(int workers);
int WorkerCount();

// Hands a job to the workers. False when there are none, when they are
// stopping, or when the queue of its urgency is full: the job is then not
// run, and the caller does the work itself. With wake false the workers
// do not see the job before the caller's next WakeWorker (or SubmitJob
// with a wake): the caller hands out several and then calls WakeWorker
// once, which shows them all at once. A worker that takes a
// job while more wait wakes the next, so the waking of many workers is not
// left to the caller.
bool SubmitJob(PoolJob* job, JobUrgency urgency = kUrgentJob,
               bool wake = true);
// Shows the workers the jobs handed out without a wake, and wakes one
// sleeping worker, if any sleeps.
void WakeWorker();
// How many workers sleep for want of a job now (tests).
int SleepingWorkers();

// Whether the workers are told to stop; a long job asks between its steps.
bool WorkersStopping();

// Stops the workers at once and joins them. Jobs still queued are never
// run. Safe to call when none run.
void StopWorkers();

// How many descriptors work done ahead may hold at most: half of what the
// descriptor limit leaves beyond reserved (those the main thread needs
// for itself), never below 0. The main thread must never run short of a
// descriptor for the sake of what is read ahead.
int SpareDescriptors(int reserved);

// Shares one large piece of work (the status calls of a directory of many
// thousand entries) with the workers that have nothing queued: the caller,
// a worker or the main thread, and each idle worker take ranges of it in
// turn. Calls body(begin, end) over [0, count) in ranges of at most piece
// items, or once over all of it when count is below least or no worker
// runs. Returns once every range is done. No thread is started for it:
// the run never uses more threads than ThreadCount(). The body must be
// safe on any thread and touch only what its range owns.
void SplitWork(std::size_t count, std::size_t piece, std::size_t least,
               const std::function<void(std::size_t, std::size_t)>& body);

// How many threads ran pieces of the last SplitWork of this thread, the
// caller among them when it took any (tests).
int LastSplitThreads();
