#include "tui/signals.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "support/exit_hooks.h"
#include "support/signal_action.h"
#include "tui/keyboard_input.h"
#include "tui/terminal_handover.h"
#include "tui/terminal_output.h"

namespace {

// Every signal whose default action ends the program from outside. The
// signals of a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are not
// among them: after a fault nothing may be trusted, and the sanitizers
// report it.
constexpr int kEndSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT,
                               SIGPIPE, SIGUSR1, SIGUSR2,   SIGALRM,
                               SIGVTALRM, SIGPROF, SIGXCPU};

// The terminal calls of a handler may come from a background process group
// (the shell of a script has taken the terminal back at Ctrl-Z): held
// back, SIGTTOU lets them through instead of stopping the handler midway.
struct TtouHeld {
  sigset_t old;
  TtouHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTTOU);
    sigprocmask(SIG_BLOCK, &set, &old);
  }
  ~TtouHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// No other ending signal may cut into the exit hooks or the stop.
void Install(int sig, void (*handler)(int)) {
  sigset_t held = SignalSet(kEndSignals);
  sigaddset(&held, SIGTSTP);
  SetSignalAction(sig, handler, held, SA_RESTART);
}

// Installs the handler unless the signal was ignored at start.
void Catch(int sig, void (*handler)(int)) {
  if (!SignalIgnored(sig)) Install(sig, handler);
}

void OnEnd(int sig) { EndBySignal(sig); }

// The program stops once, by the SIGTSTP raised here, never inside a
// terminal call of the suspend. On resume the terminal is taken as any
// job takes it: after fg the program is in the foreground; after bg the
// first terminal call stops it by SIGTTOU until fg.
//
// The stop is made pending (SIGTSTP is blocked in here) before the
// terminal is given back, which may take a while on a slow terminal: the
// shell of a script has already stopped and reported the job, so fg may
// come before the program has stopped. Its SIGCONT then discards the
// pending stop, and the program goes on instead of stopping with no one
// left to continue it.
void OnStop(int) {
  int saved_errno = errno;
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  {
    TtouHeld held;
    SuspendTerminal();
    SuspendKeyboard();
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  // Here the program goes on after SIGCONT. The next Ctrl-Z waits for the
  // handler to be back in place.
  sigprocmask(SIG_BLOCK, &set, nullptr);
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
  // A file that reaches the size limit is a write error (EFBIG) the
  // writer reports, not an end without a word.
  signal(SIGXFSZ, SIG_IGN);
  // A wait for a key is where a resize is seen at once.
  SetKeyboardInterruptHook(RedrawIfResized);
}
