// For the end-to-end tests: a terminal of the test's own (a pseudo-
// terminal) that a run takes as its controlling terminal while its
// standard input stays a file. Keys typed on it before the run starts wait
// in the terminal until the program reads them.
#pragma once

#include <termios.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class PtyTerminal {
 public:
  PtyTerminal();
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Keys typed on the terminal.
  void Type(const std::string& keys) const;
  // In the child, after fork: a session of its own with this terminal as
  // its controlling terminal and its process group in the foreground.
  // Async-signal-safe.
  void BecomeControllingTerminal() const;
  // The terminal's modes now.
  struct termios Modes() const;
  // The count of typed bytes a read would get now.
  int Waiting() const;
  // What the terminal was given to show (the echo of typed keys among it).
  std::string Shown() const;

 private:
  void Drain();

  int master_ = -1;
  // Held open so that the terminal lives on between and after the runs.
  int slave_ = -1;
  char slave_name_[64] = {};
  std::atomic<bool> stop_{false};
  mutable std::mutex shown_mutex_;
  std::string shown_;
  std::thread drain_;
};
