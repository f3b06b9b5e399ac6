#include "support/split_work.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <system_error>
#include <thread>
#include <vector>

#include "support/thread_count.h"

namespace {

thread_local int last_threads = 1;

// Helpers running now, over every SplitWork at once: workers reading large
// directories side by side share ThreadCount() - 1 helpers between them.
std::atomic<int> helpers_running{0};

bool ReserveHelper(int most) {
  int n = helpers_running.load();
  while (n < most)
    if (helpers_running.compare_exchange_weak(n, n + 1)) return true;
  return false;
}

}  // namespace

void SplitWork(std::size_t count, std::size_t piece, std::size_t least,
               const std::function<void(std::size_t, std::size_t)>& body) {
  if (piece == 0) piece = 1;
  std::size_t pieces = (count + piece - 1) / piece;
  std::size_t helpers = ThreadCount() > 1 ? ThreadCount() - 1 : 0;
  if (helpers >= pieces) helpers = pieces > 0 ? pieces - 1 : 0;
  last_threads = 1;
  if (count < least || helpers == 0) {
    if (count > 0) body(0, count);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto take = [&] {
    for (;;) {
      std::size_t begin = next.fetch_add(piece);
      if (begin >= count) return;
      body(begin, begin + piece < count ? begin + piece : count);
    }
  };
  // Helpers start with every signal blocked: a signal is handled where it
  // would be without them.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    if (!ReserveHelper(ThreadCount() - 1)) break;
    try {
      threads.emplace_back(take);
    } catch (const std::system_error&) {
      --helpers_running;
      break;  // fewer helpers: the others take their share
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  take();
  for (std::thread& t : threads) t.join();
  helpers_running -= static_cast<int>(threads.size());
  last_threads = 1 + static_cast<int>(threads.size());
}

int LastSplitThreads() { return last_threads; }
