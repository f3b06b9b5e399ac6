#include "support/end_dir.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "support/exit_hooks.h"
#include "support/write_all.h"

namespace {

std::string end_dir;
bool end_dir_set = false;

// Writes only into a file that the user made for this: an existing regular
// file of the user's own, reached without a symbolic link, so that a
// planted name cannot make the run overwrite anything else.
void WriteEndDirectory() {
  const char* file = getenv("ZEK_CWD_FILE");
  if (!file || !*file) return;
  struct stat st;
  if (lstat(file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
    return;
  char cwd[PATH_MAX];
  const char* dir = end_dir.c_str();
  if (!end_dir_set) {
    if (!getcwd(cwd, sizeof cwd)) return;
    dir = cwd;
  }
  int fd = open(file, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  WriteAll(fd, dir, std::strlen(dir));
  close(fd);
}

}  // namespace

void StartEndDirectory() {
  end_dir.clear();
  end_dir_set = false;
  AddOrderlyEndHook(WriteEndDirectory);
}

void SetEndDirectory(std::string host_path) {
  end_dir = std::move(host_path);
  end_dir_set = true;
}
