#include "support/descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>

namespace {

GiveBackHook give_back = nullptr;

// Counting stops here: beyond it the count no longer changes how the
// descriptors are shared out.
constexpr int kMostCounted = 4096;

}  // namespace

int DescriptorLimit() {
  constexpr rlim_t kPlenty = 1 << 20;
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return static_cast<int>(kPlenty);
  rlim_t limit = rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > kPlenty
                     ? kPlenty
                     : rl.rlim_cur;
  return static_cast<int>(limit);
}

int OpenDescriptorCount(int limit) {
  int most = limit < kMostCounted ? limit : kMostCounted;
  int count = 0;
  for (int fd = 0; fd < most; ++fd)
    if (fcntl(fd, F_GETFD) >= 0) ++count;
  return count;
}

bool OutOfDescriptors(int err) { return err == EMFILE || err == ENFILE; }

void SetGiveBackHook(GiveBackHook hook) { give_back = hook; }

int OpenGivingBack(const std::function<int()>& open) {
  for (;;) {
    int fd = open();
    if (fd >= 0 || !OutOfDescriptors(errno) || !give_back) return fd;
    int err = errno;
    if (!give_back()) {
      errno = err;
      return fd;
    }
  }
}
