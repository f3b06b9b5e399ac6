// Reading ahead of the walk on worker threads, as the walk sees it: the one
// place that decides what is read ahead and that starts and stops the
// workers (support/worker_pool.h). Behind it, the directory read-ahead
// (search/dir_read_ahead.h) reads the listings of the directories the walk
// enters next, and for a content search the content read-ahead
// (search/content_read_ahead.h) scans the files it examines next; this
// unit passes the listings of the one on to the other.
//
// The walk tells it where it is (a directory entered, left, a handle of
// one closed or opened again), takes every child listing from it, read
// ahead or read now, and asks it to give back descriptors when an open
// finds none free. It never asks whether workers run: with one thread, or
// with a file action (a copy may change what is still to come), nothing is
// read ahead and every call does what the walk would do alone.
#pragma once

#include <cstddef>
#include <functional>

#include "search/content_read_ahead.h"
#include "search/dir_listing.h"

// At the start of a walk of the filesystem dev: decides what is read ahead
// and starts the workers. reaches tells which entries the content search
// opens.
void StartReadAhead(dev_t dev, ReachesContentTest reaches);
// At the end of a walk: stops and joins the workers, drops everything read
// ahead and closes every handle of it.
void StopReadAhead();

// The next subdirectory of the directory the walk is in: the handle and
// listing a worker read, or else the handle open gives (the walk's own
// open, -1 when it fails, with the status it took of the directory) and
// its listing, read now.
OpenedDir TakeChildListing(const std::function<int(struct stat&)>& open);

// The walk has entered the directory (dev, ino) through the handle fd (-1
// when it could not be opened): its listing stays where it is until
// LeaveDir.
void EnterDir(int fd, dev_t dev, ino_t ino, const DirListing& listing);
// The walk is done with the directory it entered last.
void LeaveDir();
// Closes the handle fd (-1: none) of a directory the walk left and frees
// its listing; on a worker when they run (search/spent_dirs.h).
void DropDir(int fd, DirListing&& listing);

// The walk closes the handle of the directory it is in at depth (0 for the
// start directory): what is read through it is dropped first.
void DirHandleClosing(std::size_t depth);
// The walk opened that directory again as fd, or -1 when it is gone.
void DirHandleReopened(std::size_t depth, int fd);

// An open found no descriptor free: drops what is read ahead; false when
// nothing was held.
bool GiveBackReadAhead();
