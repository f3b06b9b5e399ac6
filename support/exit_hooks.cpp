#include "support/exit_hooks.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxHooks = 16;

struct HookList {
  ExitHook hooks[kMaxHooks];
  volatile int count = 0;
};

HookList exit_hooks;
HookList orderly_hooks;
HookList return_hooks;

bool Waiting(const HookList& list, ExitHook hook) {
  for (int i = 0; i < list.count; ++i)
    if (list.hooks[i] == hook) return true;
  return false;
}

void Add(HookList& list, ExitHook hook) {
  if (Waiting(list, hook)) return;
  if (list.count < kMaxHooks) {
    list.hooks[list.count] = hook;
    list.count = list.count + 1;
  }
}

// Each hook is taken off the list before it runs, so a hook that fails
// (or a signal arriving while hooks run) never runs one twice.
void Run(HookList& list) {
  while (list.count > 0) {
    int i = list.count - 1;
    list.count = i;
    list.hooks[i]();
  }
}

void RunReturnHooks() { Run(return_hooks); }

}  // namespace

void AddExitHook(ExitHook hook) { Add(exit_hooks, hook); }
void AddOrderlyEndHook(ExitHook hook) { Add(orderly_hooks, hook); }

void AddReturnHook(ExitHook hook) {
  static const bool registered = std::atexit(RunReturnHooks) == 0;
  if (registered) Add(return_hooks, hook);
}

void RunExitHooks() { Run(exit_hooks); }

void EndBySignal(int sig) {
  // The hooks' terminal calls may come from a background process group
  // (the shell of a script has taken the terminal back at Ctrl-Z): held
  // back, SIGTTOU lets them through instead of stopping the end midway.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTTOU);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  RunExitHooks();
  signal(sig, SIG_DFL);
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void EndProgram(int code) {
  Run(orderly_hooks);
  Run(exit_hooks);
  std::fflush(nullptr);
  std::exit(code);
}

void FailProgram(int code) {
  orderly_hooks.count = 0;
  Run(exit_hooks);
  std::fflush(nullptr);
  std::exit(code);
}
