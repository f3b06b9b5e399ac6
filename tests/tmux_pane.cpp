#include "tests/tmux_pane.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
