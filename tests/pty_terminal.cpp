/*
 * Opens a pseudo-terminal pair, sizes it 80 by 25 and collects what is written to it. Keys go in
 * through the master side, while modes and waiting input are asked of the slave side. A thread
 * reads the master for the object's whole life and shares the collected text with callers under a
 * mutex.
 */
#include "tests/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/write_all.h"

PtyTerminal::PtyTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, slave_name_, sizeof slave_name_) != 0)
    throw std::runtime_error(std::string("pty: ") + std::strerror(errno));
  slave_ = open(slave_name_, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0)
    throw std::runtime_error(std::string("pty slave: ") + std::strerror(errno));
  struct winsize ws = {};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ioctl(slave_, TIOCSWINSZ, &ws);
  // What the program writes there must never fill the terminal's buffer
  // and block it.
  drain_ = std::thread([this] { Drain(); });
}

PtyTerminal::~PtyTerminal() {
  stop_ = true;
  // The thread still uses master_, so it must end before the descriptors are closed.
  drain_.join();
  close(slave_);
  close(master_);
}

void PtyTerminal::Drain() {
  char buf[4096];
  while (!stop_) {
    struct pollfd p = {master_, POLLIN, 0};
    // The 20 ms limit lets the loop notice stop_ when nothing is written.
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) continue;
    std::lock_guard<std::mutex> lock(shown_mutex_);
    shown_.append(buf, static_cast<std::size_t>(n));
  }
}

void PtyTerminal::Type(const std::string& keys) const {
  if (!WriteAll(master_, keys.data(), keys.size()))
    throw std::runtime_error("pty: typing failed");
}

void PtyTerminal::BecomeControllingTerminal() const {
  // setsid comes first, as only a session leader can take a controlling terminal.
  if (setsid() < 0) _exit(123);
  int fd = open(slave_name_, O_RDWR);
  if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(123);
  close(fd);
}

struct termios PtyTerminal::Modes() const {
  struct termios t = {};
  tcgetattr(slave_, &t);
  return t;
}

int PtyTerminal::Waiting() const {
  // Stays -1 if the ioctl fails, distinct from an empty queue's 0.
  int n = -1;
  ioctl(slave_, TIOCINQ, &n);
  return n;
}

std::string PtyTerminal::Shown() const {
  std::lock_guard<std::mutex> lock(shown_mutex_);
  return shown_;
}
