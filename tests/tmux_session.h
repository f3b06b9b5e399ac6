// A real terminal for the end-to-end tests: tmux runs a command in a pane
// (the session "zek", 80 by 25 cells); keys go in with send-keys, the
// screen comes back with capture-pane.
#pragma once

#include <string>

class TmuxSession {
 public:
  explicit TmuxSession(const std::string& socket) : socket_(socket) {}
  ~TmuxSession() { Run("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool Installed();

  // tmux with these arguments; its exit code.
  int Run(const std::string& args) const;
  // What tmux prints for these arguments.
  std::string Output(const std::string& args) const;
  // The pane's screen as text.
  std::string Screen() const;
  // Waits up to timeout_ms for the text on the screen.
  bool WaitFor(const std::string& text, int timeout_ms = 10000) const;

 private:
  std::string socket_;
};
