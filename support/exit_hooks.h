// How the program ends, and what must happen whenever it does.
//
// The lower layers cannot call the upper ones, yet every end of the program
// (an orderly one, a fatal error, a signal) must put the terminal back and
// remove the scratch files. So the upper layers register hooks here, and
// every way out runs them. Hooks run in reverse order of registration and
// at most once each; they must be safe to run from a signal handler (plain
// system calls, no allocation, no locks).
#pragma once

using ExitHook = void (*)();

// Runs on every end of the program. A hook that is still waiting is not
// added again, so a unit adds its hook at every start-up and it runs once;
// after it has run, the next start-up adds it anew.
void AddExitHook(ExitHook hook);
// Runs only on an orderly end, before the exit hooks (the end directory).
// Added once, as above.
void AddOrderlyEndHook(ExitHook hook);
// Also runs at a plain return from main, through the C library's exit
// handlers (the terminal modes). Added once, as above.
void AddReturnHook(ExitHook hook);

// Runs the exit hooks that have not run yet.
void RunExitHooks();

// The end by the signal sig, as every Linux tool ends by it: the exit
// hooks, then sig raised again with its default action, so the caller sees
// how the program ended (128 + sig where the default action does not end
// it). From the signal handler, and from the wait for a child that the
// signal ended.
[[noreturn]] void EndBySignal(int sig);

// An orderly end: orderly-end hooks, exit hooks, then exit(code).
[[noreturn]] void EndProgram(int code);
// A failure: exit hooks only (no end directory), then _exit-like end.
[[noreturn]] void FailProgram(int code);
