/*
 * Drives a private tmux server by building shell command lines, all aimed at one socket and at the
 * session "zek". Some calls only need the exit status and drop what tmux prints, others collect
 * its output through a pipe. The waits poll the captured screen, the terminal's input queue or the
 * process groups in /proc until a condition holds or time runs out. Open or Start has to come
 * first, since the rest looks for a pane that exists.
 */
#include "tests/tmux_pane.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/run_zek.h"

bool Tmux::Installed() {
  return std::system("tmux -V > /dev/null 2>&1") == 0;
}

bool Tmux::Open(const std::string& command, int cols, int rows) const {
  // With its words apart tmux runs sh itself, no shell of its own between:
  // the pane's process is the sh, the program its child.
  return Run("new-session -d -s zek -x " + std::to_string(cols) + " -y " +
             std::to_string(rows) + " /bin/sh -c " + ShellQuote(command)) == 0;
}

bool Tmux::Start(const std::string& command, int cols, int rows,
                 const std::string& after_end) const {
  // The line end lets $? still hold the command's status: "false" shows ENDE-1. A command that
  // begins with exec would replace this sh, and neither the echo nor the sleep would run.
  std::string line = command + "\necho ENDE-$?\n";
  if (!after_end.empty()) line += after_end + "\n";
  return Open(line + "exec /bin/sleep 600", cols, rows);
}

std::string Tmux::Ended(int code) { return "ENDE-" + std::to_string(code); }

std::string Tmux::InCleanEnvironment(
    const std::map<std::string, std::string>& env,
    const std::string& command) {
  std::string line = "env -i";
  // Only the values are quoted; names and the command enter the line as they are, so the caller
  // quotes the command's words.
  for (const auto& [name, value] : env) line += " " + name + "=" + ShellQuote(value);
  return line + " " + command;
}

int Tmux::Run(const std::string& args) const {
  return std::system(
      ("tmux -S " + ShellQuote(socket_) + " " + args + " > /dev/null 2>&1")
          .c_str());
}

std::string Tmux::Output(const std::string& args) const {
  std::string out;
  FILE* p = popen(("tmux -S " + ShellQuote(socket_) + " " + args).c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
    out.append(buf, n);
  pclose(p);
  return out;
}

void Tmux::TypeLine(const std::string& text) const {
  // With -l tmux types the text letter by letter, so a text like "C-c" is not taken for a key;
  // Enter is meant as a key and needs a call of its own.
  Run("send-keys -t zek -l " + ShellQuote(text));
  Run("send-keys -t zek Enter");
}

std::string Tmux::Screen() const { return Output("capture-pane -p -t zek"); }

bool Tmux::WaitFor(const std::string& text, int timeout_ms) const {
  return WaitForScreen(
      [&](const std::string& screen) {
        // The screen also shows the echo of typed lines, so wait for a text the typed line lacks,
        // such as "BG-ENDE-1 0" where "BG-ENDE-1 $?" was typed.
        return screen.find(text) != std::string::npos;
      },
      timeout_ms);
}

bool Tmux::WaitForScreen(
    const std::function<bool(const std::string&)>& passes, int timeout_ms,
    std::string* last) const {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The screen is looked at before the clock, so even a limit of 0 gets one check.
    std::string screen = Screen();
    bool passed = passes(screen);
    if (last) *last = screen;
    if (passed) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int Tmux::KeysWaiting() const {
  int fd = open(Terminal().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int n = -1;
  // Counts the waiting bytes without taking them from the program; n stays -1 if the call fails.
  ioctl(fd, TIOCINQ, &n);
  close(fd);
  return n;
}

bool Tmux::WaitForKeysRead(int timeout_ms) const {
  for (int waited = 0;; waited += 20) {
    // An unknown count (-1) is not 0, so it keeps polling instead of passing as read.
    if (KeysWaiting() == 0) return true;
    if (waited >= timeout_ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// The process group of pid and the foreground process group of its
// terminal, from /proc (-1 when unknown).
void ProcessGroups(long pid, long* pgrp, long* tpgid) {
  *pgrp = *tpgid = -1;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold blanks or ")", so the fields are
  // counted from the last one: "12 (a) b) S 1 12 12 34816 15" gives group 12 and foreground group
  // 15.
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long ppid = 0, session = 0, tty = 0;
  fields >> state >> ppid >> *pgrp >> session >> tty >> *tpgid;
}

}  // namespace

bool Tmux::WaitForForeground(bool job, int timeout_ms) const {
  // This is the process Open started, so the command needs exec for it to be the shell itself;
  // empty output becomes 0, which never passes below.
  long shell = std::atol(Output("display -p -t zek '#{pane_pid}'").c_str());
  for (int waited = 0;; waited += 20) {
    long pgrp, tpgid;
    ProcessGroups(shell, &pgrp, &tpgid);
    // With the shell in group 100, a foreground group of 140 means a job and 100 the shell.
    // Without the check on tpgid, an unknown -1 would count as a job.
    if (shell > 0 && tpgid > 0 && (tpgid != pgrp) == job) return true;
    if (waited >= timeout_ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Tmux::WaitForForegroundJob(int timeout_ms) const {
  return WaitForForeground(true, timeout_ms);
}

bool Tmux::WaitForShellInForeground(int timeout_ms) const {
  return WaitForForeground(false, timeout_ms);
}

std::string Tmux::Terminal() const {
  std::string tty = Output("display -p -t zek '#{pane_tty}'");
  // The line end tmux prints would otherwise become part of the device path that KeysWaiting
  // opens.
  if (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return tty;
}

std::string Tmux::Processes() const {
  std::string out;
  FILE* p = popen(
      ("ps -o pid,ppid,pgid,tpgid,stat,wchan:20,comm -t " + Terminal()).c_str(),
      "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}
