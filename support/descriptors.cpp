#include "support/descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cerrno>
#include <string>
#include <vector>

#include "support/dir_names.h"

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

namespace {

// The count from the list of the process's descriptors the kernel keeps:
// a few calls, where asking for each descriptor would cost one call each.
// -1 when there is no such list (no /proc).
int ListedDescriptorCount(int most) {
  int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  std::vector<std::string> names;
  bool read = ReadNewHostNames(dir, names);
  close(dir);
  if (!read) return -1;
  int count = 0;
  for (const std::string& name : names) {
    int fd = -1;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), fd);
    // The handle the list was read through is closed again.
    if (ec == std::errc() && fd != dir && fd < most) ++count;
  }
  return count;
}

}  // namespace

int OpenDescriptorCount(int limit) {
  int most = limit < kMostCounted ? limit : kMostCounted;
  int listed = ListedDescriptorCount(most);
  if (listed >= 0) return listed;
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
