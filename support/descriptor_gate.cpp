#include "support/descriptor_gate.h"

#include <sched.h>

#include <atomic>

#include "support/spin_pause.h"

namespace {

std::atomic<int> threads_inside{0};

// Looks at the gate this often before the waiting thread gives its core
// away: with more threads than cores, the one inside may need it.
constexpr int kLooksBeforeYield = 64;

}  // namespace

void EnterDescriptorGate() {
  for (int looks = 1;; ++looks) {
    int inside = threads_inside.load(std::memory_order_relaxed);
    if (inside < kDescriptorGateWidth &&
        threads_inside.compare_exchange_weak(inside, inside + 1,
                                             std::memory_order_acquire,
                                             std::memory_order_relaxed))
      return;
    if (looks % kLooksBeforeYield == 0)
      sched_yield();
    else
      SpinPause();
  }
}

void LeaveDescriptorGate() {
  threads_inside.fetch_sub(1, std::memory_order_release);
}

int ThreadsInDescriptorGate() { return threads_inside.load(); }
