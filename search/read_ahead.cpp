#include "search/read_ahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "options/settings.h"
#include "search/dir_read_ahead.h"
#include "search/own_files.h"
#include "search/spent_dirs.h"
#include "support/thread_count.h"
#include "support/worker_pool.h"

namespace {

// A directory the walk is in, as far as reading ahead below it goes.
struct WalkLevel {
  int fd = -1;              // the walk's handle; -1 while it holds none
  bool unreadable = false;  // not opened, or gone when opened again
  const DirListing* listing = nullptr;  // the walk's, until LeaveDir
  SubdirsAhead subdirs;                 // its subdirectories read ahead
};

struct ReadAheadState {
  bool dirs = false;   // the directory read-ahead runs
  bool files = false;  // the content read-ahead runs
  dev_t dev = 0;
  ReachesContentTest reaches = nullptr;
  std::vector<WalkLevel> levels;  // the start directory first
  // The subdirectories of the listing TakeChildListing handed out last,
  // read ahead with it, until the walk enters it.
  bool taken_ahead = false;
  SubdirsAhead taken;
};

ReadAheadState read_ahead;

// The directory read-ahead's listings go on to the content read-ahead.
bool OfferListingFiles(int dir_fd, dev_t dev, ino_t ino, const DirListing& l) {
  const DosEntry* first = l.entries.data();
  return OfferLaterEntries(dir_fd, dev, ino, first, first + l.entries.size(),
                           read_ahead.reaches) != LaterOffer::kFull;
}

void WithdrawListingFiles(const DirListing& l) {
  ForgetEntries(l.entries.data());
}

// Hands out reading below the directories the walk is in with a handle,
// the deepest first, and then their files.
void ReadBelowWalk() {
  AheadLevel levels[kOpenDirHandles];
  std::size_t count = 0;
  std::vector<WalkLevel>& walk = read_ahead.levels;
  for (std::size_t i = walk.size(); i-- > 0 && count < kOpenDirHandles;) {
    WalkLevel& l = walk[i];
    if (l.unreadable) continue;
    if (l.fd < 0) break;
    levels[count++] = AheadLevel{l.fd, l.listing, &l.subdirs};
  }
  TopUpDirs(levels, count, read_ahead.dev);
  if (read_ahead.files) OfferFilesAhead(levels, count);
}

}  // namespace

void StartReadAhead(dev_t dev, ReachesContentTest reaches) {
  StopReadAhead();
  read_ahead.dev = dev;
  read_ahead.reaches = reaches;
  if (ThreadCount() < 2 || SearchSettings.FileAction != kNoAction) return;
  bool files = PrepareContentReadAhead();
  bool dirs = PrepareDirReadAhead(
      files, ListingFiles{OfferListingFiles, WithdrawListingFiles});
  if (!files && !dirs) return;
  NoteOwnFiles();
  StartWorkers(ThreadCount() - 1);
  if (WorkerCount() == 0) {
    StopReadAhead();
    return;
  }
  read_ahead.files = files;
  read_ahead.dirs = dirs;
  // The descriptors held for it were left free when the window was sized.
  if (dirs) StartSpentDirs();
}

void StopReadAhead() {
  StopWorkers();
  StopSpentDirs();
  StopContentReadAhead();
  StopDirReadAhead();
  read_ahead.files = false;
  read_ahead.dirs = false;
  read_ahead.levels.clear();
  read_ahead.taken_ahead = false;
  read_ahead.taken = SubdirsAhead();
}

OpenedDir TakeChildListing(const std::function<int(struct stat&)>& open) {
  if (read_ahead.dirs) {
    WalkLevel& parent = read_ahead.levels.back();
    OpenedDir child;
    struct stat st;
    if (TakeNextDir(parent.subdirs, child.fd, st, child.listing,
                    read_ahead.taken)) {
      if (parent.fd >= 0) {
        read_ahead.taken_ahead = true;
        child.dev = st.st_dev;
        child.ino = st.st_ino;
        return child;
      }
      // Its parent is gone meanwhile: so is the child, as without reading
      // ahead.
      if (read_ahead.files) ForgetEntries(child.listing.entries.data());
      ForgetDirs(read_ahead.taken);
      close(child.fd);
      return OpenedDir();
    }
  }
  struct stat st = {};
  int fd = open(st);
  return ReadOpenedDir(fd, st, nullptr);
}

void EnterDir(int fd, dev_t dev, ino_t ino, const DirListing& listing) {
  if (!read_ahead.dirs && !read_ahead.files) return;
  WalkLevel level;
  level.fd = fd;
  level.unreadable = fd < 0;
  level.listing = &listing;
  if (fd >= 0) {
    // Read ahead, its subdirectories came with the listing.
    if (read_ahead.dirs)
      level.subdirs = read_ahead.taken_ahead ? std::move(read_ahead.taken)
                                             : SubdirsOf(listing);
    if (read_ahead.files) {
      const DosEntry* first = listing.entries.data();
      OfferEntries(fd, dev, ino, first, first + listing.entries.size(),
                   read_ahead.reaches);
    }
  }
  read_ahead.taken_ahead = false;
  read_ahead.taken = SubdirsAhead();
  read_ahead.levels.push_back(std::move(level));
  if (read_ahead.dirs) ReadBelowWalk();
}

void LeaveDir() {
  if (!read_ahead.dirs && !read_ahead.files) return;
  WalkLevel& level = read_ahead.levels.back();
  if (read_ahead.files) ForgetEntries(level.listing->entries.data());
  if (read_ahead.dirs) ForgetDirs(level.subdirs);
  read_ahead.levels.pop_back();
}

void DropDir(int fd, DirListing&& listing) {
  LetGoOfDir(fd, std::move(listing));
}

void DirHandleClosing(std::size_t depth) {
  if (!read_ahead.dirs && !read_ahead.files) return;
  WalkLevel& level = read_ahead.levels[depth];
  // The workers open the subdirectories handed out through it, and files.
  if (level.fd >= 0 && read_ahead.dirs) ForgetDirs(level.subdirs);
  if (level.fd >= 0 && read_ahead.files) EntriesHandleClosing(level.fd);
  level.fd = -1;
}

void DirHandleReopened(std::size_t depth, int fd) {
  if (!read_ahead.dirs && !read_ahead.files) return;
  WalkLevel& level = read_ahead.levels[depth];
  level.fd = fd;
  if (fd < 0) level.unreadable = true;
  if (read_ahead.files)
    EntriesHandleReopened(level.listing->entries.data(), fd);
}

bool GiveBackReadAhead() {
  if (!read_ahead.dirs) return false;
  bool freed = LetGoOfSpentDirs();
  if (DirsHeld() == 0) return freed;
  for (WalkLevel& level : read_ahead.levels) ForgetDirs(level.subdirs);
  return true;
}
