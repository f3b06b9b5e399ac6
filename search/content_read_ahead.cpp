#include "search/content_read_ahead.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <vector>
#include <memory>
#include <string>

#include "options/settings.h"
#include "search/content_search.h"
#include "search/esc_key.h"
#include "search/own_files.h"
#include "search/run_state.h"
#include "search/walk_handles.h"
#include "support/descriptor_gate.h"
#include "support/thread_count.h"
#include "support/worker_pool.h"
#include "tui/terminal_output.h"

namespace {

// Verdicts held at most: files being read ahead and those waiting for the
// main thread. Wide, because the workers run out of files whenever the
// window is full of verdicts the walk has not got to yet: while the walk
// reads a directory itself or waits for a large file, the workers read
// on. On a copy of a system's headers and shared files, 256 slots took
// 1.1 times as long and 128 1.25; 1,024 were no quicker.
constexpr int kWindow = 768;
// Of them, files the walk gets to only after another directory: those of
// the directories it goes back to, of those it enters later, and those
// after a subdirectory of the one it is in. The rest stays for the files
// it examines next.
constexpr int kLaterShare = kWindow / 2;
// Jobs are handed out only once this many slots are free: a worker woken
// for one file goes back to sleep at once, and every wake costs the main
// thread a system call, so they are handed out a batch at a time.
constexpr int kHandOutBatch = 32;
// Directories with entries offered at once: the walk's depth is bounded.
constexpr int kMaxRuns = 48;
// Listings of directories the walk has not entered yet, held at once.
constexpr int kMaxLater = 16;
// Waits of a millisecond for a free descriptor before a worker leaves
// the file to the main thread.
constexpr int kOpenTries = 200;
// The main thread, waiting, scans only small files itself: meanwhile it
// hands out no jobs.
constexpr int64_t kHelpSize = 256 << 10;

// How a job ended.
enum : uint32_t {
  kRunning = 0,
  kFound = 1,
  kNotFound = 2,
  kMainThread = 3,  // the main thread must search the file itself
};

// How long the main thread waits for a verdict before it takes the key
// tests of the blocks read so far: a worker does not wake it for every
// block, which would cost both a system call each.
constexpr int kKeyTestMs = 20;

struct alignas(64) ReadJob {
  PoolJob job;
  std::atomic<uint32_t> misses{0};  // blocks read without the text so far
  WaitWord end;
  // Whoever takes the job first runs it: a worker, or the main thread
  // while it would otherwise wait. The pool may still hold the job when
  // the main thread has taken it, or even when the slot holds a new job;
  // a worker that finds it taken passes it by.
  std::atomic<uint32_t> taken{1};
  int dir_fd = -1;
  // The worker that takes the job reads its host name: the listing stays
  // until the job has ended (DropOldest waits for it).
  const DosEntry* entry = nullptr;
};

// The entries of one directory listing, in the walk's order, read through
// the handle of the directory that the walk or the directory read-ahead
// holds. The listings form a stack: the walk examines the top one's
// entries before it goes back to the rest of those below.
struct Run {
  // Not the run's own: whoever closes it drops or pauses the run first
  // (ForgetEntries, EntriesHandleClosing). -1 while paused.
  int fd = -1;
  const DosEntry* first = nullptr;
  const DosEntry* next = nullptr;  // the first not yet handed out
  const DosEntry* last = nullptr;
  ReachesContentTest reaches = nullptr;
  std::deque<int> jobs;  // the slots of its jobs, in its order
  // The first directory entry between the walk and next: the walk takes
  // the entries after it only once it is back from that directory, so
  // they get no more than the share of the listings below.
  const DosEntry* dir_ahead = nullptr;
};

struct ReadAheadState {
  bool on = false;
  int max_runs = kMaxRuns;  // fewer where the descriptor limit is low
  ReadJob jobs[kWindow];
  std::vector<int> free_slots;
  Run runs[kMaxRuns];
  int run_count = 0;  // runs[run_count - 1] is the top
  // Listings read ahead for directories the walk enters later, in the
  // order they were offered; a run moves onto the stack, jobs and all,
  // when the walk enters its directory.
  Run later[kMaxLater];
  int later_count = 0;
  int max_later = 0;
  int held = 0;       // jobs handed out and not yet taken by the walk
};

// Never destroyed, like the worker pool: workers told to stop by an exit
// hook may still be at a job while static objects go away.
ReadAheadState& files_ahead = *new ReadAheadState;

thread_local std::unique_ptr<uint8_t[]> worker_block;

bool MissHook(void* ctx, int count) {
  static_cast<ReadJob*>(ctx)->misses.store(static_cast<uint32_t>(count));
  return !WorkersStopping();
}

// On a worker the opens and closes go through the descriptor gate; the
// main thread, which everybody waits for, never waits at it.
void CloseAhead(int fd, bool worker) {
  if (!worker) {
    close(fd);
    return;
  }
  DescriptorGateScope gate;
  close(fd);
}

// The status call after the open takes no lock of the descriptor table:
// it is made outside the gate, which then lets the next opener in sooner.
int OpenAhead(ReadJob& job, struct stat& st, bool worker) {
  const char* name = job.entry->host_name.c_str();
  if (!worker) return OpenContentFile(job.dir_fd, name, st);
  int fd;
  {
    DescriptorGateScope gate;
    fd = OpenContentFileUnchecked(job.dir_fd, name);
  }
  if (fd < 0 || IsRegularContentFile(fd, st)) return fd;
  CloseAhead(fd, worker);
  errno = EINVAL;
  return -1;
}

uint32_t ScanAhead(ReadJob& job, bool worker) {
  struct stat st;
  int fd;
  for (int tries = 0;; ++tries) {
    fd = OpenAhead(job, st, worker);
    if (fd >= 0) break;
    if (errno != EMFILE && errno != ENFILE) return kNotFound;
    if (tries == kOpenTries || WorkersStopping()) return kMainThread;
    struct timespec ms = {0, 1000000};
    nanosleep(&ms, nullptr);
  }
  if (IsOwnFile(st.st_dev, st.st_ino)) {
    CloseAhead(fd, worker);
    return kMainThread;
  }
  if (!worker_block) worker_block = std::make_unique<uint8_t[]>(kReadSize);
  ScanEnd end = ScanFileBlocks(fd, worker_block.get(),
                               {nullptr, MissHook, &job}, st.st_size);
  CloseAhead(fd, worker);
  return end == ScanEnd::kFound      ? kFound
         : end == ScanEnd::kNotFound ? kNotFound
                                     : kMainThread;
}

void ScanJob(ReadJob& job, bool worker) {
  uint32_t end = ScanAhead(job, worker);
  // A file left to the main thread has shown it no block yet.
  if (end == kMainThread) job.misses.store(0);
  PublishWord(job.end, end);
}

bool Take(ReadJob& job) { return job.taken.exchange(1) == 0; }

void RunReadJob(void* ctx) {
  ReadJob& job = *static_cast<ReadJob*>(ctx);
  if (Take(job)) ScanJob(job, true);
}

bool Reaches(const Run& r, const DosEntry& e) {
  return !SkipsContent(e) && r.reaches(e);
}

uint32_t WaitForEnd(ReadJob& job) {
  uint32_t v = job.end.value.load();
  while (v == kRunning) v = WaitWordChange(job.end, v);
  return v;
}

// The oldest job of a run, ended, gives its slot back.
void DropOldest(Run& r) {
  int slot = r.jobs.front();
  ReadJob& job = files_ahead.jobs[slot];
  WaitForEnd(job);
  job.entry = nullptr;
  r.jobs.pop_front();
  files_ahead.free_slots.push_back(slot);
  --files_ahead.held;
}

// Hands out the jobs of run r until limit are held; false then.
bool TopUpRun(Run& r, int limit);

// Hands out jobs until the window is full: the top listing's first, then
// those of the directories the walk enters later, then the rest of the
// listings it comes back to.
void HandOut() {
  if (files_ahead.run_count > 0 &&
      !TopUpRun(files_ahead.runs[files_ahead.run_count - 1], kWindow))
    return;
  for (int k = 0; k < files_ahead.later_count; ++k)
    if (!TopUpRun(files_ahead.later[k], kLaterShare)) return;
  for (int k = files_ahead.run_count - 2; k >= 0; --k)
    if (!TopUpRun(files_ahead.runs[k], kLaterShare)) return;
}

// The jobs go out without a wake each; one wake for all of them.
void TopUp() {
  if (kWindow - files_ahead.held < kHandOutBatch) return;
  int held = files_ahead.held;
  HandOut();
  if (files_ahead.held != held) WakeWorker();
}

bool TopUpRun(Run& r, int limit) {
  {
    // Paused: its handle is closed until the walk opens it again.
    if (r.fd < 0) return true;
    while (r.next != r.last) {
      int cap = r.dir_ahead && limit > kLaterShare ? kLaterShare : limit;
      if (files_ahead.held >= cap) return false;
      const DosEntry& e = *r.next++;
      if ((e.attr & kAttrDirectory) && !r.dir_ahead) r.dir_ahead = &e;
      if (!Reaches(r, e)) continue;
      int slot = files_ahead.free_slots.back();
      ReadJob& job = files_ahead.jobs[slot];
      job.misses.store(0, std::memory_order_relaxed);
      job.end.value.store(kRunning, std::memory_order_relaxed);
      job.dir_fd = r.fd;
      job.entry = &e;
      // Last: the job is ready to be taken, with all of the above.
      job.taken.store(0, std::memory_order_release);
      if (!SubmitJob(&job.job, kLaterJob, false)) {
        // Not queued: the main thread searches this one itself.
        if (Take(job)) {
          job.entry = nullptr;
          continue;
        }
      }
      files_ahead.free_slots.pop_back();
      r.jobs.push_back(slot);
      ++files_ahead.held;
    }
  }
  return true;
}

// Jobs of run r that no worker has begun are left to the main thread,
// and those begun have ended: nothing reads through its handle any more.
void EndJobs(Run& r) {
  for (int slot : r.jobs)
    if (Take(files_ahead.jobs[slot]))
      PublishWord(files_ahead.jobs[slot].end, kMainThread);
  for (int slot : r.jobs) WaitForEnd(files_ahead.jobs[slot]);
}

// Drops a run: its jobs end first, as they read through its handle.
void DropRun(int k) {
  Run& r = files_ahead.runs[k];
  EndJobs(r);
  while (!r.jobs.empty()) DropOldest(r);
  for (int i = k; i + 1 < files_ahead.run_count; ++i)
    files_ahead.runs[i] = std::move(files_ahead.runs[i + 1]);
  files_ahead.runs[--files_ahead.run_count] = Run();
}

// Drops the run of a directory the walk has not entered: its jobs no
// worker has begun are not read at all.
void DropLater(int k) {
  Run& r = files_ahead.later[k];
  EndJobs(r);
  while (!r.jobs.empty()) DropOldest(r);
  for (int i = k; i + 1 < files_ahead.later_count; ++i)
    files_ahead.later[i] = std::move(files_ahead.later[i + 1]);
  files_ahead.later[--files_ahead.later_count] = Run();
}

int LaterOf(const DosEntry* first) {
  for (int k = 0; k < files_ahead.later_count; ++k)
    if (files_ahead.later[k].first == first) return k;
  return -1;
}

// The run that holds entry e, or -1.
int RunOf(const DosEntry& e) {
  for (int k = files_ahead.run_count - 1; k >= 0; --k)
    if (&e >= files_ahead.runs[k].first && &e < files_ahead.runs[k].last)
      return k;
  return -1;
}

// The walk is at entry e of run r: the directory ahead of it, if it is
// past that one, is the next directory entry it has not yet passed.
void NoteWalkAt(Run& r, const DosEntry& e) {
  if (!r.dir_ahead || r.dir_ahead > &e) return;
  const DosEntry* p = &e + 1;
  while (p < r.next && !(p->attr & kAttrDirectory)) ++p;
  r.dir_ahead = p < r.next ? p : nullptr;
}

// The job of entry e, the oldest of its run; jobs before it (entries the
// walk did not ask for) are dropped. nullptr when e has none.
ReadJob* JobOf(Run& r, const DosEntry& e) {
  if (r.next <= &e) r.next = &e + 1;  // never handed out after this
  NoteWalkAt(r, e);
  while (!r.jobs.empty() && files_ahead.jobs[r.jobs.front()].entry < &e)
    DropOldest(r);
  if (r.jobs.empty() || files_ahead.jobs[r.jobs.front()].entry != &e)
    return nullptr;
  return &files_ahead.jobs[r.jobs.front()];
}

// While the main thread waits for a job, it scans one that no worker has
// taken yet, as a worker would: the first the walk needs. False when
// there is none.
bool HelpWithLaterJob() {
  for (int k = files_ahead.run_count - 1; k >= 0; --k)
    for (int slot : files_ahead.runs[k].jobs)
      if (files_ahead.jobs[slot].entry->size <= kHelpSize &&
          Take(files_ahead.jobs[slot])) {
        ScanJob(files_ahead.jobs[slot], false);
        return true;
      }
  return false;
}

// The worker's blocks, as they come in: a key test after each block
// without the text, at the same point as the main thread's own search.
// The search line shows while the verdict is not ready.
uint32_t FollowJob(ReadJob& job, std::string_view entry_dir, const DosEntry& e,
                   bool& shown) {
  int taken = 0;
  for (;;) {
    // The end first: the blocks then are all the blocks there are.
    uint32_t end = job.end.value.load();
    if (end == kMainThread) return kMainThread;
    if (end == kRunning && !shown) {
      ShowSearchLine(entry_dir, e);
      shown = true;
    }
    for (int misses = static_cast<int>(job.misses.load()); taken < misses;) {
      ++taken;
      if (shown) TurnSpinner(taken);
      TakeWaitingKey();
      if (RunState.Abort) return kNotFound;
    }
    if (end != kRunning) {
      if (end == kFound && shown) TurnSpinner(taken + 1);
      return end;
    }
    // The search line shows while the worker still reads its first block.
    ScreenIdle();
    TopUp();
    if (!HelpWithLaterJob()) WaitWordChange(job.end, kRunning, kKeyTestMs);
  }
}

}  // namespace

bool PrepareContentReadAhead() {
  StopContentReadAhead();
  if (!SearchSettings.ContentSearch) return false;
  // The files the workers hold open leave the walk and the main thread's
  // own files enough descriptors under any limit; where few are to spare,
  // fewer listings are read ahead at once.
  int workers = ThreadCount() - 1;
  files_ahead.max_runs = SpareDescriptors(WalkReservedDescriptors() +
                                          2 * WalkHandles() + 32 + workers);
  if (files_ahead.max_runs < 4) return false;
  if (files_ahead.max_runs > kMaxRuns) files_ahead.max_runs = kMaxRuns;
  // The later listings' handles come out of the same descriptors.
  files_ahead.max_later = files_ahead.max_runs / 3;
  if (files_ahead.max_later > kMaxLater) files_ahead.max_later = kMaxLater;
  files_ahead.max_runs -= files_ahead.max_later;
  PrepareContentSearch();
  files_ahead.on = true;
  return true;
}

void StopContentReadAhead() {
  for (Run& r : files_ahead.runs) r = Run();
  for (Run& r : files_ahead.later) r = Run();
  files_ahead.later_count = 0;
  // Set once, with no worker running: a worker may read a slot's job
  // long after it was queued, while the slot holds the next one.
  for (ReadJob& job : files_ahead.jobs) {
    job.job = PoolJob{RunReadJob, &job};
    job.entry = nullptr;
    job.taken.store(1);
  }
  files_ahead.free_slots.clear();
  for (int i = kWindow - 1; i >= 0; --i) files_ahead.free_slots.push_back(i);
  files_ahead.run_count = 0;
  files_ahead.held = 0;
  files_ahead.on = false;
}

namespace {

// A run of the listing [first, last) of dir_fd (the directory dev, ino),
// read through that handle; false when it has no entry to read ahead.
bool MakeRun(int dir_fd, dev_t dev, ino_t ino, const DosEntry* first,
             const DosEntry* last, ReachesContentTest reaches, Run& r) {
  r.fd = -1;
  r.reaches = reaches;
  r.first = first;
  r.last = last;
  r.next = first;
  while (r.next != r.last && !Reaches(r, *r.next)) ++r.next;
  if (r.next == r.last) return false;
  if (IsScratchDir(dev, ino)) return false;
  r.fd = dir_fd;
  return true;
}

// The handle of run r is about to be closed while the walk still has
// entries of it to examine: its jobs end, and those no worker had begun
// at its end are handed out again once the handle is open again.
void PauseRun(Run& r) {
  EndJobs(r);
  while (!r.jobs.empty() &&
         files_ahead.jobs[r.jobs.back()].end.value.load() == kMainThread) {
    int slot = r.jobs.back();
    r.next = files_ahead.jobs[slot].entry;
    files_ahead.jobs[slot].entry = nullptr;
    r.jobs.pop_back();
    files_ahead.free_slots.push_back(slot);
    --files_ahead.held;
  }
  // No directory entry lies between the walk and next any more.
  if (r.dir_ahead && r.dir_ahead >= r.next) r.dir_ahead = nullptr;
  r.fd = -1;
}

}  // namespace

void OfferEntries(int dir_fd, dev_t dev, ino_t ino, const DosEntry* first,
                  const DosEntry* last, ReachesContentTest reaches) {
  if (!files_ahead.on) return;
  int k = LaterOf(first);
  if (k >= 0) {
    // Read ahead before the walk got here: it goes on where it was.
    if (files_ahead.run_count >= files_ahead.max_runs) {
      DropLater(k);
      return;
    }
    files_ahead.runs[files_ahead.run_count++] = std::move(files_ahead.later[k]);
    for (int i = k; i + 1 < files_ahead.later_count; ++i)
      files_ahead.later[i] = std::move(files_ahead.later[i + 1]);
    files_ahead.later[--files_ahead.later_count] = Run();
    TopUp();
    return;
  }
  if (files_ahead.run_count >= files_ahead.max_runs) return;
  Run r;
  if (!MakeRun(dir_fd, dev, ino, first, last, reaches, r)) return;
  files_ahead.runs[files_ahead.run_count++] = std::move(r);
  TopUp();
}

LaterOffer OfferLaterEntries(int dir_fd, dev_t dev, ino_t ino,
                             const DosEntry* first, const DosEntry* last,
                             ReachesContentTest reaches) {
  if (!files_ahead.on || files_ahead.later_count >= files_ahead.max_later)
    return LaterOffer::kFull;
  if (LaterOf(first) >= 0) return LaterOffer::kTaken;
  Run r;
  if (!MakeRun(dir_fd, dev, ino, first, last, reaches, r))
    return LaterOffer::kTaken;
  files_ahead.later[files_ahead.later_count++] = std::move(r);
  TopUp();
  return LaterOffer::kTaken;
}

void ForgetEntries(const DosEntry* first) {
  bool dropped = false;
  for (int k = files_ahead.run_count - 1; k >= 0; --k)
    if (files_ahead.runs[k].first == first) {
      DropRun(k);
      dropped = true;
    }
  int k = LaterOf(first);
  if (k >= 0) DropLater(k);
  // The walk goes back to the directory above: the files it examines
  // there next are handed out before it gets to them.
  if (dropped && files_ahead.on) TopUp();
}

void EntriesHandleClosing(int fd) {
  if (!files_ahead.on || fd < 0) return;
  for (int k = files_ahead.later_count - 1; k >= 0; --k)
    if (files_ahead.later[k].fd == fd) DropLater(k);
  for (int k = 0; k < files_ahead.run_count; ++k)
    if (files_ahead.runs[k].fd == fd) PauseRun(files_ahead.runs[k]);
}

void EntriesHandleReopened(const DosEntry* first, int fd) {
  if (!files_ahead.on || fd < 0) return;
  for (int k = 0; k < files_ahead.run_count; ++k)
    if (files_ahead.runs[k].first == first && files_ahead.runs[k].fd < 0)
      files_ahead.runs[k].fd = fd;
  TopUp();
}

bool TestContent(std::string_view entry_dir, const DosEntry& e, int dir_fd) {
  int k = files_ahead.on && !SkipsContent(e) ? RunOf(e) : -1;
  ReadJob* job = k >= 0 ? JobOf(files_ahead.runs[k], e) : nullptr;
  if (!job) return SearchContent(entry_dir, e, dir_fd);
  Run& r = files_ahead.runs[k];
  if (Take(*job)) {
    // No worker has got to it: the main thread searches it itself.
    PublishWord(job->end, kMainThread);
    DropOldest(r);
    TopUp();
    return SearchContent(entry_dir, e, dir_fd);
  }
  bool shown = false;
  uint32_t end = FollowJob(*job, entry_dir, e, shown);
  // After Esc the job may still run; the walk ends and stops it.
  if (RunState.Abort) {
    if (shown) EraseSearchLine();
    return false;
  }
  DropOldest(r);
  TopUp();
  if (end == kMainThread) return SearchContent(entry_dir, e, dir_fd);
  if (shown) EraseSearchLine();
  return end == kFound;
}
