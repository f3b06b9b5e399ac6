// Reading directories ahead of the walk: worker threads read the listings
// of the directories the walk will enter next (every entry, its status,
// the 8.3 names, the sort into DOS order), so the walk mostly finds them
// ready. The walk still examines every listing itself, in its order, as
// it would have read it: nothing the user sees changes.
//
// What is read ahead forms a tree below the directories the walk is in:
// each directory the walk will enter is opened by a worker relative to its
// parent's handle, as the walk would open it, and read; once read, its own
// subdirectories are next. They are chosen in the order the walk will
// enter them, and at most kDirWindow are held at a time, read or not, so
// memory and descriptors stay bounded for any tree. The window is wide
// because on a cold cache each listing waits for the disk: the more are
// being read at once, the sooner the walk finds the next one ready. The
// scratch directory is never read ahead, and a listing that holds one of
// the program's own files is read again when the walk takes it: they
// change while the run goes on.
//
// Runs with a file action do not read ahead: a copy may put files into a
// directory before the walk gets to it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/dir_listing.h"

inline constexpr int kDirWindow = 1024;

// The read-ahead of the subdirectories of one directory, kept with its
// listing (for the directories the walk is in, by search/read_ahead.cpp).
inline constexpr int kNotAhead = -1;  // not offered yet
inline constexpr int kWalkReads = -2;  // left to the walk
struct SubdirsAhead {
  std::vector<uint32_t> subdirs;  // the entries the walk enters, in order
  std::vector<int> slots;         // each one's slot, or one of the above
  std::size_t next = 0;           // the next one the walk enters
  // Those from next to here are offered with every subdirectory below
  // them: topping up passes them by.
  std::size_t done = 0;
};

// The subdirectories of the listing, none read ahead yet.
SubdirsAhead SubdirsOf(const DirListing& l);

// What becomes of the files of the listings read ahead: they are offered
// to be read ahead in turn (false when no more can be held now) and
// withdrawn when their listing is dropped before the walk takes it.
struct ListingFiles {
  bool (*offer)(int dir_fd, dev_t dev, ino_t ino, const DirListing& l) =
      nullptr;
  void (*withdraw)(const DirListing& l) = nullptr;
};

// At the start of a walk whose run may read ahead (more than one thread,
// no file action): sizes the window from the descriptors left, narrow
// when the files are read ahead too (files_too, through files). False
// when too few are left to be worth it. The workers are started by the
// caller.
bool PrepareDirReadAhead(bool files_too, const ListingFiles& files);
// At the end of a walk, once the workers are stopped: drops every listing
// and closes every handle.
void StopDirReadAhead();

// A directory the walk is in: its handle, listing and subdirectories.
struct AheadLevel {
  int fd;
  const DirListing* listing;
  SubdirsAhead* ahead;
};

// Hands out reading until the window is full, in the walk's order: the
// levels from the deepest up; only directories on the filesystem dev. A
// level's handle must stay open until ForgetDirs has dropped what was
// handed out below it: the workers open its subdirectories through it.
void TopUpDirs(const AheadLevel* levels, std::size_t count, dev_t dev);

// Offers the files of the listings read so far, through the hook given
// to PrepareDirReadAhead, in the walk's order, the levels from the
// deepest up, as far as they are taken.
void OfferFilesAhead(const AheadLevel* levels, std::size_t count);

// The walk enters the next subdirectory of a: when it was read ahead, its
// handle (the caller's now), status, listing and subdirectories, and true.
// False when the walk opens and reads it itself, also when the worker
// could not open it.
bool TakeNextDir(SubdirsAhead& a, int& fd, struct stat& st,
                 DirListing& listing, SubdirsAhead& sub);

// Drops what is held for a's subdirectories not yet entered.
void ForgetDirs(SubdirsAhead& a);
// How many directories are held.
int DirsHeld();
