#include "support/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/exit_hooks.h"
#include "support/host_path.h"
#include "support/xerror.h"

namespace {

// Fixed storage, so the exit hook reads it without allocating.
char scratch_dir[PATH_MAX];
volatile sig_atomic_t have_dir = 0;
pid_t owner = 0;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' &&
         (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

void MakeScratchDir() {
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string templ = JoinHost(base, "zek.XXXXXX");
  if (templ.size() >= sizeof scratch_dir)
    IoError(templ, kDosPathNotFound);
  // The hook goes in before the directory exists, so no signal can come
  // between the two and leave the directory behind.
  AddExitHook(RemoveScratchDir);
  std::memcpy(scratch_dir, templ.c_str(), templ.size() + 1);
  if (!mkdtemp(scratch_dir)) {
    // A missing $TMPDIR is a missing path, not a missing file.
    int err = errno;
    IoError(templ, err == ENOENT ? kDosPathNotFound
                                 : DosErrorFromErrno(err, kDosWriteError));
  }
  owner = getpid();
  have_dir = 1;
}

}  // namespace

void StartScratchDir() { RemoveScratchDir(); }

std::string ScratchPath(std::string_view name) {
  if (!have_dir) MakeScratchDir();
  std::string path(scratch_dir);
  path += '/';
  path += name;
  return path;
}

std::string ScratchDirPath() { return have_dir ? scratch_dir : ""; }

void RemoveScratchDir() {
  if (!have_dir || getpid() != owner) return;
  int fd = open(scratch_dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(dirent64) char buf[4096];
    // Removing entries while reading the directory may make the reader
    // skip some, so read it again until a pass removes nothing.
    bool removed = true;
    while (removed) {
      removed = false;
      lseek(fd, 0, SEEK_SET);
      ssize_t n;
      while ((n = getdents64(fd, buf, sizeof buf)) > 0) {
        for (ssize_t off = 0; off < n;) {
          const dirent64* e = reinterpret_cast<const dirent64*>(buf + off);
          off += e->d_reclen;
          if (IsDotOrDotDot(e->d_name)) continue;
          if (unlinkat(fd, e->d_name, 0) == 0 ||
              unlinkat(fd, e->d_name, AT_REMOVEDIR) == 0)
            removed = true;
        }
      }
    }
    close(fd);
  }
  rmdir(scratch_dir);
  have_dir = 0;
}
