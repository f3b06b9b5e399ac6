// For the tests: waiting for the state a test expects, with a time limit
// that fails the test, instead of a fixed sleep.
#pragma once

#include <chrono>
#include <thread>

// Polls until done() holds, for at most ms milliseconds; whether it held.
template <typename Done>
bool WaitUntil(Done done, int ms = 10000) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}
