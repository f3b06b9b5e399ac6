#include "support/exit_hooks.h"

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
