// Splitting one large piece of work (the status calls of a directory of
// many thousand entries) over short-lived threads: with ThreadCount()
// above 1, the caller and up to ThreadCount() - 1 helper threads take
// ranges of it in turn until none is left. The caller may itself be a
// worker of the pool; the helpers are its own, started and joined here,
// so nothing waits on a queue another job may hold.
//
// Helpers block every signal, as the pool's workers do. The body must be
// safe on any thread and touch only what its range owns.
#pragma once

#include <cstddef>
#include <functional>

// Calls body(begin, end) over [0, count) in ranges of at most piece items,
// or once over all of it on the calling thread alone when count is below
// least or one thread is set; when no helper can be started, the caller
// takes every range itself. At most ThreadCount() - 1
// helpers run at a time over all callers together. Returns once every range is
// done.
void SplitWork(std::size_t count, std::size_t piece, std::size_t least,
               const std::function<void(std::size_t, std::size_t)>& body);

// How many threads the last SplitWork ran on, the caller included (tests).
int LastSplitThreads();
