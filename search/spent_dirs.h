// Directories the walk is done with, let go of on the worker threads: the
// handle closed and the listing freed. On the main thread both cost more
// than examining the entries (a close tears down the open file, and the
// listing's memory came from the allocator of the worker that read it,
// whose lock the main thread would wait for).
//
// They are gathered kSpentBatch at a time, and at most kSpentBatches
// batches are held, so the descriptors held stay bounded: whoever counts
// descriptors for the read-ahead leaves kSpentHeld free for them. A batch
// no worker has taken yet when its room is needed is let go of by the
// main thread itself.
#pragma once

#include "search/dir_listing.h"

inline constexpr int kSpentBatch = 32;
inline constexpr int kSpentBatches = 4;
inline constexpr int kSpentHeld = kSpentBatch * kSpentBatches;

// From now on directories are let go of on the workers (they run).
void StartSpentDirs();
// Lets go of the directory: its handle fd (-1 for none) and its listing;
// now when StartSpentDirs was not called, otherwise later on a worker.
void LetGoOfDir(int fd, DirListing&& listing);
// On a worker between its jobs: lets go of the batches queued. Their own
// jobs wait behind every listing queued before them.
void HelpWithSpentDirs();
// Lets go of every directory held, here and now, or waits for the worker
// at it; true when any was held (an open found no descriptor free).
bool LetGoOfSpentDirs();
// The same once the workers are stopped, and the end of the hand-off:
// directories are let go of at once again until the next start.
void StopSpentDirs();
