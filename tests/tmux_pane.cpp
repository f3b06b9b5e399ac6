#include "tests/tmux_pane.h"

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
  Run("send-keys -t zek -l " + ShellQuote(text));
  Run("send-keys -t zek Enter");
}

std::string Tmux::Screen() const { return Output("capture-pane -p -t zek"); }

bool Tmux::WaitFor(const std::string& text, int timeout_ms) const {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    if (Screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Screen().find(text) != std::string::npos;
}

namespace {

// The process group of pid and the foreground process group of its
// terminal, from /proc (-1 when unknown).
void ProcessGroups(long pid, long* pgrp, long* tpgid) {
  *pgrp = *tpgid = -1;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long ppid = 0, session = 0, tty = 0;
  fields >> state >> ppid >> *pgrp >> session >> tty >> *tpgid;
}

}  // namespace

bool Tmux::WaitForForeground(bool job, int timeout_ms) const {
  long shell = std::atol(Output("display -p -t zek '#{pane_pid}'").c_str());
  for (int waited = 0;; waited += 20) {
    long pgrp, tpgid;
    ProcessGroups(shell, &pgrp, &tpgid);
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

std::string Tmux::Processes() const {
  std::string tty = Output("display -p -t zek '#{pane_tty}'");
  if (!tty.empty() && tty.back() == '\n') tty.pop_back();
  std::string out;
  FILE* p = popen(
      ("ps -o pid,ppid,pgid,tpgid,stat,wchan:20,comm -t " + tty).c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}
