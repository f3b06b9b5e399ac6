// Setting a signal's action, for the units that catch signals: the run's
// own handlers and those that hold while a child runs.
#pragma once

#include <csignal>
#include <cstddef>
#include <initializer_list>

// Whether sig is ignored now (as a program started by nohup finds SIGHUP).
inline bool SignalIgnored(int sig) {
  struct sigaction now;
  return sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// The set of the signals [first, last).
inline sigset_t SignalSet(const int* first, const int* last) {
  sigset_t set;
  sigemptyset(&set);
  for (; first != last; ++first) sigaddset(&set, *first);
  return set;
}
inline sigset_t SignalSet(std::initializer_list<int> sigs) {
  return SignalSet(sigs.begin(), sigs.end());
}
template <std::size_t N>
sigset_t SignalSet(const int (&sigs)[N]) {
  return SignalSet(sigs, sigs + N);
}

// Gives sig the handler, with the signals of blocked held off while it
// runs; the action before goes to old when given. False when the system
// refuses.
inline bool SetSignalAction(int sig, void (*handler)(int),
                            const sigset_t& blocked, int flags = 0,
                            struct sigaction* old = nullptr) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sa.sa_mask = blocked;
  sa.sa_flags = flags;
  return sigaction(sig, &sa, old) == 0;
}
