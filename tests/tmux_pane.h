// A real terminal for the end-to-end tests: a private tmux server runs a
// command in a pane named "zek"; keys go in with send-keys, the screen
// comes back with capture-pane.
#pragma once

#include <string>

class Tmux {
 public:
  explicit Tmux(const std::string& socket) : socket_(socket) {}
  ~Tmux() { Run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  static bool Installed();

  // Runs a tmux command line (its words already quoted for the shell);
  // its exit code.
  int Run(const std::string& args) const;
  // What tmux prints for these arguments.
  std::string Output(const std::string& args) const;
  // Types the text as it stands, then Enter.
  void TypeLine(const std::string& text) const;
  // The pane's screen as text.
  std::string Screen() const;
  // Waits up to timeout_ms for the text on the screen.
  bool WaitFor(const std::string& text, int timeout_ms = 10000) const;
  // Waits up to timeout_ms until a job of the pane's shell, not the shell
  // itself, is the foreground process group of the pane's terminal: only
  // then does a Ctrl-C or Ctrl-Z typed there reach the job.
  bool WaitForForegroundJob(int timeout_ms = 10000) const;
  // Waits up to timeout_ms until the pane's shell itself is the foreground
  // process group again (a job stopped with Ctrl-Z, or ended): only then
  // are the keys typed there the shell's.
  bool WaitForShellInForeground(int timeout_ms = 10000) const;
  // The processes on the pane's terminal, for a failure's message.
  std::string Processes() const;

 private:
  bool WaitForForeground(bool job, int timeout_ms) const;
  std::string socket_;
};
