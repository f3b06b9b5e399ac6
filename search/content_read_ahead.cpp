#include "search/content_read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "options/settings.h"
#include "search/content_search.h"
#include "search/esc_key.h"
#include "search/run_state.h"
#include "support/scratch_dir.h"
#include "support/thread_count.h"
#include "support/worker_pool.h"

namespace {

// Files read ahead at most: enough to keep every worker busy behind a
// main thread that takes small files' verdicts quickly.
constexpr int kWindow = 128;
// Offered stretches of entries waiting (each holds a handle).
constexpr int kMaxRuns = 16;
// Waits of a millisecond for a free descriptor before a worker leaves
// the file to the main thread.
constexpr int kOpenTries = 200;
constexpr int kMaxOwnFiles = 4;

// A job's word: the blocks read without the text so far, shifted left by
// two, and how the job ended.
enum : uint32_t {
  kRunning = 0,
  kFound = 1,
  kNotFound = 2,
  kMainThread = 3,  // the main thread must search the file itself
  kEndMask = 3,
};

struct ReadJob {
  PoolJob job;
  WaitWord progress;
  // Whoever takes the job first runs it: a worker, or the main thread
  // while it would otherwise wait. The pool may still hold the job when
  // the main thread has taken it, or even when the slot holds a new job;
  // a worker that finds it taken passes it by.
  std::atomic<uint32_t> taken{1};
  int dir_fd = -1;
  int run = 0;
  const DosEntry* entry = nullptr;  // compared, never read by the worker
  std::string name;                 // the host name, the worker's own copy
};

// Entries of one directory, in the walk's order, with the read-ahead's
// own copy of the directory's handle.
struct Run {
  int fd = -1;
  const DosEntry* next = nullptr;  // the first not yet looked at
  const DosEntry* last = nullptr;
  ReachesContentTest reaches = nullptr;
  int jobs = 0;  // handed out and not yet taken by the main thread
};

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
};

struct ReadAheadState {
  bool on = false;
  ReadJob jobs[kWindow];
  int first = 0, count = 0;  // the jobs handed out, oldest first
  Run runs[kMaxRuns];
  int first_run = 0, run_count = 0;
  // Fixed while the workers run.
  FileId own[kMaxOwnFiles];
  int own_count = 0;
  bool have_scratch = false;
  FileId scratch;
};

// Never destroyed, like the worker pool: workers told to stop by an exit
// hook may still be at a job while static objects go away.
ReadAheadState& ra = *new ReadAheadState;

thread_local std::unique_ptr<uint8_t[]> worker_block;

bool IsOwnFile(const struct stat& st) {
  for (int i = 0; i < ra.own_count; ++i)
    if (ra.own[i].dev == st.st_dev && ra.own[i].ino == st.st_ino) return true;
  return false;
}

bool MissHook(void* ctx, int count) {
  auto* job = static_cast<ReadJob*>(ctx);
  PublishWord(job->progress, static_cast<uint32_t>(count) << 2);
  return !WorkersStopping();
}

uint32_t ScanAhead(ReadJob& job) {
  struct stat st;
  int fd;
  for (int tries = 0;; ++tries) {
    fd = OpenContentFile(job.dir_fd, job.name, st);
    if (fd >= 0) break;
    if (errno != EMFILE && errno != ENFILE) return kNotFound;
    if (tries == kOpenTries || WorkersStopping()) return kMainThread;
    struct timespec ms = {0, 1000000};
    nanosleep(&ms, nullptr);
  }
  if (IsOwnFile(st)) {
    close(fd);
    return kMainThread;
  }
  if (!worker_block) worker_block = std::make_unique<uint8_t[]>(kReadSize);
  ScanEnd end = ScanFileBlocks(fd, worker_block.get(), {nullptr, MissHook, &job});
  close(fd);
  return end == ScanEnd::kFound      ? kFound
         : end == ScanEnd::kNotFound ? kNotFound
                                     : kMainThread;
}

void ScanJob(ReadJob& job) {
  uint32_t end = ScanAhead(job);
  uint32_t misses = job.progress.value.load() & ~kEndMask;
  // A file left to the main thread has shown it no block yet.
  PublishWord(job.progress, end == kMainThread ? kMainThread : misses | end);
}

bool Take(ReadJob& job) { return job.taken.exchange(1) == 0; }

void RunReadJob(void* ctx) {
  ReadJob& job = *static_cast<ReadJob*>(ctx);
  if (Take(job)) ScanJob(job);
}

Run& RunAt(int k) { return ra.runs[(ra.first_run + k) % kMaxRuns]; }

void CloseFrontRuns() {
  while (ra.run_count > 0) {
    Run& r = RunAt(0);
    if (r.next != r.last || r.jobs > 0) break;
    close(r.fd);
    r = Run();
    ra.first_run = (ra.first_run + 1) % kMaxRuns;
    --ra.run_count;
  }
}

bool Reaches(const Run& r, const DosEntry& e) {
  return !SkipsContent(e) && r.reaches(e);
}

// Hands out jobs, in the walk's order, until the window is full.
void TopUp() {
  for (int k = 0; k < ra.run_count && ra.count < kWindow; ++k) {
    Run& r = RunAt(k);
    while (r.next != r.last && ra.count < kWindow) {
      const DosEntry& e = *r.next++;
      if (!Reaches(r, e)) continue;
      ReadJob& job = ra.jobs[(ra.first + ra.count) % kWindow];
      job.job = PoolJob{RunReadJob, &job};
      job.progress.value.store(kRunning);
      job.dir_fd = r.fd;
      job.run = (ra.first_run + k) % kMaxRuns;
      job.entry = &e;
      job.name = e.host_name;
      job.taken.store(0);  // last: the job is ready to be taken
      // Not taken: the main thread searches this one itself.
      if (!SubmitJob(&job.job)) continue;
      ++r.jobs;
      ++ra.count;
    }
  }
}

uint32_t WaitForEnd(ReadJob& job) {
  uint32_t v = job.progress.value.load();
  while ((v & kEndMask) == kRunning) v = WaitWordChange(job.progress, v);
  return v;
}

// The oldest job, ended, leaves the window.
void DropOldest() {
  ReadJob& job = ra.jobs[ra.first];
  WaitForEnd(job);
  --ra.runs[job.run].jobs;
  job.entry = nullptr;
  ra.first = (ra.first + 1) % kWindow;
  --ra.count;
}

// The job of entry e; jobs before it (entries the walk did not ask
// for) are dropped.
ReadJob* JobOf(const DosEntry& e) {
  for (int k = 0; k < ra.count; ++k) {
    ReadJob& job = ra.jobs[(ra.first + k) % kWindow];
    if (job.entry != &e || job.name != e.host_name) continue;
    while (k-- > 0) DropOldest();
    return &job;
  }
  return nullptr;
}

// While the main thread waits for the oldest job, it scans a later one
// that no worker has taken yet, as a worker would. False when there is
// none.
bool HelpWithLaterJob() {
  for (int k = 1; k < ra.count; ++k) {
    ReadJob& job = ra.jobs[(ra.first + k) % kWindow];
    if (Take(job)) {
      ScanJob(job);
      return true;
    }
  }
  return false;
}

// The worker's blocks, as they come in: a key test after each block
// without the text, at the same point as the main thread's own search.
// The search line shows while the verdict is not ready.
uint32_t FollowJob(ReadJob& job, const Str& entry_dir, const DosEntry& e,
                   bool& shown) {
  uint32_t v = job.progress.value.load();
  int taken = 0;
  for (;;) {
    if ((v & kEndMask) == kMainThread) return kMainThread;
    if ((v & kEndMask) == kRunning && !shown) {
      ShowSearchLine(entry_dir, e);
      shown = true;
    }
    for (int misses = static_cast<int>(v >> 2); taken < misses;) {
      ++taken;
      if (shown) TurnSpinner(taken);
      TakeWaitingKey();
      if (RunState.Abort) return kNotFound;
    }
    if ((v & kEndMask) != kRunning) {
      if ((v & kEndMask) == kFound && shown) TurnSpinner(taken + 1);
      return v & kEndMask;
    }
    if (!HelpWithLaterJob()) {
      v = WaitWordChange(job.progress, v);
    } else {
      v = job.progress.value.load();
    }
  }
}

void NoteOwnFile(int fd) {
  struct stat st;
  if (fd < 0 || ra.own_count == kMaxOwnFiles || fstat(fd, &st) != 0) return;
  ra.own[ra.own_count++] = FileId{st.st_dev, st.st_ino};
}

// The files the run writes while it walks: they are searched when the
// walk gets to them, as they stand then.
void NoteOwnFiles() {
  ra.own_count = 0;
  if (RunState.OutFile) NoteOwnFile(fileno(RunState.OutFile));
  if (RunState.SelectorFile) NoteOwnFile(fileno(RunState.SelectorFile));
  NoteOwnFile(STDOUT_FILENO);
  NoteOwnFile(STDERR_FILENO);
  std::string scratch = ScratchDirPath();
  struct stat st;
  ra.have_scratch = !scratch.empty() && stat(scratch.c_str(), &st) == 0;
  if (ra.have_scratch) ra.scratch = FileId{st.st_dev, st.st_ino};
}

}  // namespace

void StartContentReadAhead() {
  StopContentReadAhead();
  const SearchSettingsRecord& s = SearchSettings;
  if (ThreadCount() < 2 || !s.ContentSearch || s.FileAction != kNoAction)
    return;
  PrepareContentSearch();
  NoteOwnFiles();
  StartWorkers(ThreadCount() - 1);
  ra.on = WorkerCount() > 0;
}

void StopContentReadAhead() {
  StopWorkers();
  for (int k = 0; k < ra.run_count; ++k) close(RunAt(k).fd);
  for (ReadJob& job : ra.jobs) job.entry = nullptr;
  for (Run& r : ra.runs) r = Run();
  ra.first = ra.count = 0;
  ra.first_run = ra.run_count = 0;
  ra.on = false;
}

bool ReadingAhead() { return ra.on; }

void OfferEntries(int dir_fd, const DosEntry* first, const DosEntry* last,
                  ReachesContentTest reaches) {
  if (!ra.on || ra.run_count == kMaxRuns) return;
  Run r;
  r.reaches = reaches;
  r.last = last;
  r.next = first;
  while (r.next != r.last && !Reaches(r, *r.next)) ++r.next;
  if (r.next == r.last) return;
  if (ra.have_scratch) {
    struct stat st;
    if (fstat(dir_fd, &st) != 0 ||
        (st.st_dev == ra.scratch.dev && st.st_ino == ra.scratch.ino))
      return;
  }
  r.fd = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (r.fd < 0) return;  // no descriptor to spare: the main thread reads
  RunAt(ra.run_count++) = r;
  TopUp();
}

bool TestContent(const Str& entry_dir, const DosEntry& e, int dir_fd) {
  ReadJob* job = ra.on && !SkipsContent(e) ? JobOf(e) : nullptr;
  if (!job) return SearchContent(entry_dir, e, dir_fd);
  if (Take(*job)) {
    // No worker has got to it: the main thread searches it itself.
    PublishWord(job->progress, kMainThread);
    DropOldest();
    CloseFrontRuns();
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
  DropOldest();
  CloseFrontRuns();
  TopUp();
  if (end == kMainThread) return SearchContent(entry_dir, e, dir_fd);
  if (shown) EraseSearchLine();
  return end == kFound;
}
