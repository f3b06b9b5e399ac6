#include "search/dir_read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "search/own_files.h"
#include "search/spent_dirs.h"
#include "search/walk_handles.h"
#include "support/dos_dir.h"
#include "support/worker_pool.h"
#include "tui/terminal_output.h"

namespace {

// How long a wait for a listing goes without a look at the screen.
constexpr int kScreenWaitMs = 20;

struct DirJob {
  PoolJob job;
  WaitWord end;  // 1 once the listing is read
  // Whoever takes the job first reads it: a worker, or the main thread
  // when it needs the listing before a worker got to it. The pool may
  // still hold a slot's earlier job; a worker that finds it taken passes
  // it by.
  std::atomic<uint32_t> taken{1};
  // Set by the main thread before the job is queued: the directory is
  // the subdirectory name of parent_fd (a handle of the walk or of another
  // slot, which stays open until this job has ended) on the filesystem dev.
  bool held = false;
  int parent_fd = -1;
  std::string name;
  dev_t dev = 0;
  // Set by whoever reads it: its handle (-1 when it could not be opened,
  // the walk then tries itself) and its status, listing and subdirectories.
  int fd = -1;
  struct stat st = {};
  DirListing listing;
  SubdirsAhead ahead;  // read with the listing; its slots the main thread's
  bool offered = false;  // its files offered to the content read-ahead
  bool holds_own = false;  // the listing holds one of the program's files
};

struct DirAheadState {
  bool on = false;
  int window = 0;  // slots that may be held: kDirWindow or fewer
  int batch = 1;   // slots free before the window is topped up
  dev_t dev = 0;  // the walk's filesystem
  ListingFiles files;
  // Jobs queued that nobody has taken yet: while there are none, the main
  // thread that waits for a listing need not look for one to help with.
  std::atomic<int> untaken{0};
  int unwoken = 0;  // jobs queued since the workers were last woken
  // Listings read so far, and as many as there were at the last top-up.
  std::atomic<uint32_t> listings_read{0};
  uint32_t read_at_top_up = 0;
  bool files_too = false;  // the content read-ahead takes the listings too
  DirJob jobs[kDirWindow];
  std::vector<int> free_slots;
};

// Never destroyed, like the worker pool: workers told to stop by an exit
// hook may still be at a job while static objects go away.
DirAheadState& dirs_ahead = *new DirAheadState;

bool Take(DirJob& job) {
  if (job.taken.exchange(1) != 0) return false;
  dirs_ahead.untaken.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

bool HoldsOwnFile(const DirListing& l) {
  for (const DosEntry& e : l.entries)
    if (IsOwnFile(e.dev, e.ino)) return true;
  return false;
}

void ReadJob(DirJob& job) {
  if (!WorkersStopping()) {
    job.fd = OpenDosSubdir(job.parent_fd, job.name.c_str(), job.dev, &job.st);
    if (job.fd >= 0) {
      job.listing = ReadNewDirListing(job.fd, job.st, nullptr);
      job.ahead = SubdirsOf(job.listing);
      // The program's own files are noted before any worker starts.
      job.holds_own = HoldsOwnFile(job.listing);
    }
  }
  dirs_ahead.listings_read.fetch_add(1, std::memory_order_relaxed);
  PublishWord(job.end, 1);
}

void RunDirJob(void* ctx) {
  DirJob& job = *static_cast<DirJob*>(ctx);
  if (Take(job)) ReadJob(job);
  HelpWithSpentDirs();
}

bool IsRead(const DirJob& job) { return job.end.value.load() != 0; }

void WaitForEnd(DirJob& job) {
  uint32_t v = job.end.value.load();
  while (v == 0) v = WaitWordChange(job.end, v);
}

// While the main thread waits for a listing a worker is reading, it reads
// one that no worker has taken yet, as a worker would: on a cold cache
// every thread that waits for the disk adds to what is read at once.
// False when there is none.
bool HelpWithOtherDir() {
  if (dirs_ahead.untaken.load(std::memory_order_relaxed) <= 0) return false;
  for (DirJob& other : dirs_ahead.jobs)
    if (other.held && other.taken.load(std::memory_order_relaxed) == 0 &&
        Take(other)) {
      ReadJob(other);
      return true;
    }
  return false;
}

void Release(int slot);

void ReleaseAll(SubdirsAhead& a) {
  a.done = a.next;
  for (std::size_t i = a.next; i < a.slots.size(); ++i)
    if (a.slots[i] >= 0) {
      Release(a.slots[i]);
      a.slots[i] = kNotAhead;
    }
}

// Ends a slot's job, drops what it holds below it, and gives it back.
void Release(int slot) {
  DirJob& job = dirs_ahead.jobs[slot];
  if (!Take(job)) WaitForEnd(job);
  ReleaseAll(job.ahead);
  if (job.offered) dirs_ahead.files.withdraw(job.listing);
  job.offered = false;
  if (job.fd >= 0) close(job.fd);
  job.fd = -1;
  job.held = false;
  job.listing = DirListing();
  job.ahead = SubdirsAhead();
  dirs_ahead.free_slots.push_back(slot);
}

// Hands entry e of parent_fd to a worker, which opens and reads it: its
// slot, or kNotAhead. no_room is set when nothing more can be held now.
int Offer(int parent_fd, const DosEntry& e, bool& no_room) {
  if (DirsHeld() >= dirs_ahead.window) {
    no_room = true;
    return kNotAhead;
  }
  // Its entries change while the run goes on: read when the walk is there.
  if (IsScratchDir(e.dev, e.ino)) return kNotAhead;
  int slot = dirs_ahead.free_slots.back();
  DirJob& job = dirs_ahead.jobs[slot];
  job.end.value.store(0);
  job.offered = false;
  job.held = true;
  job.parent_fd = parent_fd;
  job.name = e.host_name;
  job.dev = dirs_ahead.dev;
  job.fd = -1;
  job.holds_own = false;
  job.listing = DirListing();
  job.ahead = SubdirsAhead();
  dirs_ahead.untaken.fetch_add(1, std::memory_order_relaxed);
  job.taken.store(0);  // last: the job is ready to be taken
  // One wake for the whole top-up (TopUpDirs): the worker that takes a
  // job wakes the next while more wait.
  if (!SubmitJob(&job.job, kUrgentJob, false) && Take(job)) {
    job.held = false;
    no_room = true;
    return kNotAhead;
  }
  dirs_ahead.free_slots.pop_back();
  ++dirs_ahead.unwoken;
  return slot;
}

// Offers a's subdirectories in the walk's order, and those of the ones
// already read before their later siblings. False once nothing more can
// be held. complete: every directory below a is offered (or left to the
// walk) and read.
bool Visit(int fd, const DirListing& l, SubdirsAhead& a, bool& complete) {
  complete = true;
  if (a.done < a.next) a.done = a.next;
  for (std::size_t i = a.done; i < a.subdirs.size(); ++i) {
    int& slot = a.slots[i];
    bool below = true;  // everything in and below subdirectory i
    if (slot == kNotAhead) {
      bool no_room = false;
      slot = Offer(fd, l.entries[a.subdirs[i]], no_room);
      if (no_room) {
        slot = kNotAhead;
        complete = false;
        return false;
      }
      if (slot == kNotAhead) slot = kWalkReads;
      below = slot == kWalkReads;
    } else if (slot != kWalkReads) {
      DirJob& job = dirs_ahead.jobs[slot];
      if (!IsRead(job)) {
        below = false;
      } else if (job.fd >= 0 &&
                 !Visit(job.fd, job.listing, job.ahead, below)) {
        complete = false;
        return false;
      }
    }
    complete = complete && below;
    if (complete) a.done = i + 1;
  }
  return true;
}

void Reset() {
  for (DirJob& job : dirs_ahead.jobs) {
    if (job.fd >= 0) close(job.fd);
    job.fd = -1;
    job.held = false;
    job.listing = DirListing();
    job.ahead = SubdirsAhead();
    // Set once, with no worker running: a worker may read a slot's job
    // long after it was queued, while the slot holds the next one.
    job.job = PoolJob{RunDirJob, &job};
    job.taken.store(1);
    job.offered = false;
  }
  dirs_ahead.free_slots.clear();
  for (int i = kDirWindow - 1; i >= 0; --i) dirs_ahead.free_slots.push_back(i);
  dirs_ahead.untaken.store(0);
  dirs_ahead.unwoken = 0;
  dirs_ahead.listings_read.store(0);
  dirs_ahead.read_at_top_up = 0;
  dirs_ahead.on = false;
}

}  // namespace

SubdirsAhead SubdirsOf(const DirListing& l) {
  SubdirsAhead a;
  for (std::size_t i = 0; i < l.entries.size(); ++i)
    if (EntersDir(l.entries[i])) a.subdirs.push_back(static_cast<uint32_t>(i));
  a.slots.assign(a.subdirs.size(), kNotAhead);
  return a;
}

// The walk's own handles and the program's own files, room for the walk
// to reopen its ancestors, the handles of the directories it is done with
// until a worker closes them, and a reserve for the files the content
// read-ahead's workers hold open stay free.
int ReservedDescriptors() {
  return WalkReservedDescriptors() + 2 * WalkHandles() + kSpentHeld + 120;
}
// Fewer than this is not worth reading ahead.
constexpr int kLeastWindow = 16;
// A top-up waits for this many listings read since the last one while the
// workers still have a job queued each.
constexpr uint32_t kReadsPerTopUp = 8;
// The window is topped up once an eighth of it is free. With the content
// read-ahead on, the workers' queue holds files too: a narrow window,
// topped up at every step, keeps the listings from crowding them out and
// the files of later directories coming.
constexpr int kTopUpBatches = 8;
constexpr int kContentDirWindow = 128;

bool PrepareDirReadAhead(bool files_too, const ListingFiles& files) {
  Reset();
  dirs_ahead.files = files;
  dirs_ahead.window = SpareDescriptors(ReservedDescriptors());
  if (dirs_ahead.window < kLeastWindow) return false;
  if (dirs_ahead.window > kDirWindow) dirs_ahead.window = kDirWindow;
  dirs_ahead.batch = dirs_ahead.window / kTopUpBatches;
  dirs_ahead.files_too = files_too;
  if (files_too) {
    if (dirs_ahead.window > kContentDirWindow)
      dirs_ahead.window = kContentDirWindow;
    dirs_ahead.batch = 1;
  }
  dirs_ahead.on = true;
  return true;
}

void StopDirReadAhead() { Reset(); }

void TopUpDirs(const AheadLevel* levels, std::size_t count, dev_t dev) {
  if (!dirs_ahead.on) return;
  // Offering walks the whole tree of what is held; with the window nearly
  // full it waits until a batch of slots is free again.
  if (DirsHeld() > dirs_ahead.window - dirs_ahead.batch) return;
  // Only a listing read since the last top-up has subdirectories to offer
  // that were not offered then, or slots set free for the ones it could
  // not: while few came and the workers have jobs, it waits for more. The
  // content read-ahead tops up at every step (see above).
  uint32_t read = dirs_ahead.listings_read.load(std::memory_order_relaxed);
  if (!dirs_ahead.files_too &&
      read - dirs_ahead.read_at_top_up < kReadsPerTopUp &&
      dirs_ahead.untaken.load(std::memory_order_relaxed) >= WorkerCount())
    return;
  dirs_ahead.read_at_top_up = read;
  dirs_ahead.dev = dev;
  for (std::size_t i = 0; i < count; ++i) {
    bool complete = false;
    if (!Visit(levels[i].fd, *levels[i].listing, *levels[i].ahead, complete))
      break;
  }
  if (dirs_ahead.unwoken > 0) WakeWorker();
  dirs_ahead.unwoken = 0;
}

bool TakeNextDir(SubdirsAhead& a, int& fd, struct stat& st,
                 DirListing& listing, SubdirsAhead& sub) {
  if (a.next >= a.slots.size()) return false;
  int slot = a.slots[a.next];
  a.slots[a.next++] = kWalkReads;
  if (slot < 0) return false;
  DirJob& job = dirs_ahead.jobs[slot];
  // Not taken by a worker yet: read here, now.
  if (Take(job)) ReadJob(job);
  while (!IsRead(job) && HelpWithOtherDir()) {
  }
  // A worker still reads it: the screen shows the walk's last changes
  // meanwhile, however long the directory takes.
  for (uint32_t v = job.end.value.load(); v == 0;
       v = WaitWordChange(job.end, v, kScreenWaitMs))
    ScreenIdle();
  if (job.fd < 0) {
    // It could not be opened there: the walk tries itself.
    Release(slot);
    return false;
  }
  fd = job.fd;
  st = job.st;
  job.fd = -1;
  job.held = false;
  bool offered = job.offered;
  bool holds_own = job.holds_own;
  job.offered = false;
  listing = std::move(job.listing);
  sub = std::move(job.ahead);
  job.listing = DirListing();
  job.ahead = SubdirsAhead();
  dirs_ahead.free_slots.push_back(slot);
  if (fd >= 0 && holds_own) {
    // Grown since it was read, or grown into it: read again as it is now.
    if (offered) dirs_ahead.files.withdraw(listing);
    ReleaseAll(sub);
    listing = ReadDirListing(fd, nullptr);
    sub = SubdirsOf(listing);
  }
  return true;
}

namespace {

// Offers the files of a's subdirectories read so far, in the walk's
// order; false once no more are taken.
bool OfferFiles(const SubdirsAhead& a) {
  for (std::size_t i = a.next; i < a.slots.size(); ++i) {
    // Strictly in the walk's order: files of listings beyond one not read
    // yet would take the room the walk needs when it gets to that one.
    if (a.slots[i] == kNotAhead) return false;
    if (a.slots[i] == kWalkReads) continue;
    DirJob& job = dirs_ahead.jobs[a.slots[i]];
    if (!IsRead(job)) return false;
    if (job.fd < 0) continue;
    if (!job.offered) {
      // A listing that holds one of the program's own files is read again
      // when the walk gets there: its files wait for that.
      if (!job.holds_own &&
          !dirs_ahead.files.offer(job.fd, job.st.st_dev, job.st.st_ino,
                                  job.listing))
        return false;
      job.offered = true;
    }
    if (!OfferFiles(job.ahead)) return false;
  }
  return true;
}

}  // namespace

void OfferFilesAhead(const AheadLevel* levels, std::size_t count) {
  if (!dirs_ahead.on) return;
  for (std::size_t i = 0; i < count; ++i)
    if (!OfferFiles(*levels[i].ahead)) return;
}

void ForgetDirs(SubdirsAhead& a) { ReleaseAll(a); }

int DirsHeld() {
  return kDirWindow - static_cast<int>(dirs_ahead.free_slots.size());
}
