/*
 * Settles one process-wide thread count, a plain int without a lock: a valid ZEK_THREADS wins
 * outright, even over the descriptor limit, which bounds only the default.
 */
#include "support/thread_count.h"

#include "support/descriptors.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace {

int thread_count = 1;

int AllowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

}  // namespace

bool ParseThreadSetting(std::string_view setting, int& threads,
                        std::string& error) {
  int n = 0;
  auto [end, ec] =
      std::from_chars(setting.data(), setting.data() + setting.size(), n);
  // from_chars takes no leading blank or plus sign, and the end check refuses "4x", of which it
  // reads only the 4.
  if (ec != std::errc() || end != setting.data() + setting.size() || n < 1 ||
      n > kMaxThreads) {
    error = "Fehler in ZEK_THREADS: \"" + std::string(setting) +
            "\" - keine Zahl von 1 bis " + std::to_string(kMaxThreads);
    return false;
  }
  threads = n;
  return true;
}

int DefaultThreadCount(int cores, int descriptor_limit) {
  int threads = std::min(cores, kDefaultMaxThreads);
  // A limit of 20 gives 20 / 16 = 1; a limit of 8 gives 0, which the last step, like unknown
  // cores, lifts to 1.
  threads = std::min(threads, descriptor_limit / kDescriptorsPerThread);
  return std::max(threads, 1);
}

bool StartThreadCount(std::string& error) {
  thread_count = 1;
  const char* setting = std::getenv("ZEK_THREADS");
  if (!setting || !*setting) {
    thread_count = DefaultThreadCount(AllowedCores(), DescriptorLimit());
    return true;
  }
  int n = 1;
  if (!ParseThreadSetting(setting, n, error)) return false;
  thread_count = n;
  return true;
}

int ThreadCount() { return thread_count; }
void SetThreadCount(int threads) { thread_count = threads; }
