// A real terminal for the end-to-end tests: a private tmux server runs a
// command in a pane named "zek"; keys go in with send-keys, the screen
// comes back with capture-pane. Every wait here polls with a time limit.
#pragma once

#include <functional>
#include <map>
#include <string>

class Tmux {
 public:
  explicit Tmux(const std::string& socket) : socket_(socket) {}
  ~Tmux() { Run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  static bool Installed();

  // Opens the pane on a terminal of cols x rows with command (a line for
  // sh) as its process, e.g. an interactive shell; false when tmux failed.
  bool Open(const std::string& command, int cols = 80, int rows = 25) const;
  // Opens the pane with command, and after it the line Ended gives with
  // its exit code; then after_end (a line for sh, may be empty) runs and
  // the pane stays for the test to look at.
  bool Start(const std::string& command, int cols = 80, int rows = 25,
             const std::string& after_end = "") const;
  // What the pane shows once the command of Start ended with code.
  static std::string Ended(int code);
  // The command with the environment given and nothing else of the
  // test's: "env -i NAME=value ... command".
  static std::string InCleanEnvironment(
      const std::map<std::string, std::string>& env,
      const std::string& command);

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
  // Waits up to timeout_ms for a screen that passes; the screen seen last
  // into *last when given.
  bool WaitForScreen(const std::function<bool(const std::string&)>& passes,
                     int timeout_ms = 10000,
                     std::string* last = nullptr) const;
  // How many bytes typed on the pane's terminal wait to be read; -1 when
  // unknown.
  int KeysWaiting() const;
  // Waits up to timeout_ms until every key typed on the pane's terminal
  // was read by the program there.
  bool WaitForKeysRead(int timeout_ms = 10000) const;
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
  // The pane's terminal device, "/dev/pts/N".
  std::string Terminal() const;

 private:
  bool WaitForForeground(bool job, int timeout_ms) const;
  std::string socket_;
};
