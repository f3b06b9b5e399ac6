#include "support/std_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open by now, so open takes exactly this number.
    int got = open("/dev/null", O_RDWR);
    if (got != fd) {
      if (got >= 0) close(got);
      return false;
    }
  }
  return true;
}
