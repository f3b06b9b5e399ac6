#include "tests/tmux_pane.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

bool Tmux::Installed() {
  return std::system("tmux -V > /dev/null 2>&1") == 0;
}

int Tmux::Run(const std::string& args) const {
  return std::system(
      ("tmux -S " + ShellQuote(socket_) + " " + args + " > /dev/null 2>&1")
          .c_str());
}

void Tmux::TypeLine(const std::string& text) const {
  Run("send-keys -t zek -l " + ShellQuote(text));
  Run("send-keys -t zek Enter");
}

std::string Tmux::Screen() const {
  std::string out;
  FILE* p = popen(
      ("tmux -S " + ShellQuote(socket_) + " capture-pane -p -t zek").c_str(),
      "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
    out.append(buf, n);
  pclose(p);
  return out;
}

bool Tmux::WaitFor(const std::string& text) const {
  for (int i = 0; i < 200; ++i) {
    if (Screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
