#include "tui/signals.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "support/exit_hooks.h"
#include "tui/keyboard_input.h"
#include "tui/terminal_output.h"

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void Install(int sig, void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // No other ending signal may cut into the exit hooks or the stop.
  for (int s : kEndSignals) sigaddset(&sa.sa_mask, s);
  sigaddset(&sa.sa_mask, SIGTSTP);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

// Installs the handler unless the signal was ignored at start.
void Catch(int sig, void (*handler)(int)) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  Install(sig, handler);
}

// Raises sig with its default action, with sig unblocked.
void RaiseDefault(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void OnEnd(int sig) {
  RunExitHooks();
  RaiseDefault(sig);
  _exit(128 + sig);  // a default action that did not end the program
}

void OnStop(int) {
  int saved_errno = errno;
  SuspendTerminal();
  SuspendKeyboard();
  RaiseDefault(SIGTSTP);
  // Here the program goes on after SIGCONT.
  Install(SIGTSTP, OnStop);
  ResumeKeyboard();
  ResumeTerminal();
  errno = saved_errno;
}

void OnResize(int) { NoteTerminalResized(); }

}  // namespace

void StartSignals() {
  for (int s : kEndSignals) Catch(s, OnEnd);
  Catch(SIGTSTP, OnStop);
  Install(SIGWINCH, OnResize);
  // A wait for a key is where a resize is seen at once.
  SetKeyboardInterruptHook(RedrawIfResized);
}
