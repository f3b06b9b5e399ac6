// A fault the end-to-end tests put into the program (LD_PRELOAD): an open
// that would give a descriptor at or above ZEK_TEST_FD_CAP fails with
// EMFILE, as when descriptors run out below the limit the program reads
// (another thread took them, or the system's table is full).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

int Cap() {
  static const int cap = [] {
    const char* v = std::getenv("ZEK_TEST_FD_CAP");
    return v ? std::atoi(v) : 0;
  }();
  return cap;
}

int Capped(int fd) {
  if (fd >= 0 && Cap() > 0 && fd >= Cap()) {
    close(fd);
    errno = EMFILE;
    return -1;
  }
  return fd;
}

bool TakesMode(int flags) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

using OpenAt = int (*)(int, const char*, int, ...);
using Open = int (*)(const char*, int, ...);

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The mode argument an open passes only with O_CREAT or O_TMPFILE.
#define ZEK_MODE_ARG(flags)        \
  mode_t mode = 0;                 \
  if (TakesMode(flags)) {          \
    va_list ap;                    \
    va_start(ap, flags);           \
    mode = va_arg(ap, mode_t);     \
    va_end(ap);                    \
  }
#define ZEK_CAPPED_OPENAT(name)                                   \
  extern "C" int name(int dir, const char* path, int flags, ...) { \
    ZEK_MODE_ARG(flags)                                           \
    static const OpenAt real = Next<OpenAt>(#name);               \
    return Capped(real(dir, path, flags, mode));                  \
  }
#define ZEK_CAPPED_OPEN(name)                             \
  extern "C" int name(const char* path, int flags, ...) { \
    ZEK_MODE_ARG(flags)                                   \
    static const Open real = Next<Open>(#name);           \
    return Capped(real(path, flags, mode));               \
  }

ZEK_CAPPED_OPENAT(openat)
ZEK_CAPPED_OPENAT(openat64)
ZEK_CAPPED_OPEN(open)
ZEK_CAPPED_OPEN(open64)
