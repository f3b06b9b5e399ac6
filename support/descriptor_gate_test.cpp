#include "support/descriptor_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(DescriptorGate, NeverMoreThanItsWidthInsideAndEveryoneGetsThrough) {
  // Four times as many threads as the gate lets in, each going through
  // many times; inside, each counts how many are in with it.
  constexpr int kThreads = 4 * kDescriptorGateWidth;
  constexpr int kPasses = 2000;
  std::atomic<int> inside{0}, most{0}, passes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kPasses; ++i) {
        DescriptorGateScope gate;
        int now = inside.fetch_add(1) + 1;
        for (int seen = most.load(); now > seen;)
          most.compare_exchange_weak(seen, now);
        std::this_thread::yield();  // stays inside a while
        inside.fetch_sub(1);
        passes.fetch_add(1);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(passes.load(), kThreads * kPasses);
  EXPECT_LE(most.load(), kDescriptorGateWidth);
  EXPECT_GT(most.load(), 1);  // it is a gate, not a lock
  EXPECT_EQ(ThreadsInDescriptorGate(), 0);
}

}  // namespace
