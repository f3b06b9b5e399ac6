/*
 * Remembers the run's own files by device and inode, so a file is recognised under whatever name
 * or link the walk meets it. NoteOwnFiles rebuilds the one shared record, which the two queries
 * then read without a lock.
 */
#include "search/own_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "search/run_state.h"
#include "support/scratch_dir.h"

namespace {

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
};

// Room for exactly the four handles NoteOwnFiles passes on.
constexpr int kMaxOwnFiles = 4;

// Fixed while workers run; they only read it.
struct OwnFiles {
  FileId files[kMaxOwnFiles];
  int count = 0;
  bool have_scratch = false;
  FileId scratch;
};
// Never destroyed: a worker stopped by an exit hook may still ask.
OwnFiles& own_files = *new OwnFiles;

// A closed or failing handle is skipped, and two handles on one file simply take two places.
void NoteOwnFile(int fd) {
  struct stat st;
  if (fd < 0 || own_files.count == kMaxOwnFiles || fstat(fd, &st) != 0) return;
  own_files.files[own_files.count++] = FileId{st.st_dev, st.st_ino};
}

}  // namespace

void NoteOwnFiles() {
  own_files.count = 0;
  if (RunState.OutFile) NoteOwnFile(fileno(RunState.OutFile));
  if (RunState.SelectorFile) NoteOwnFile(fileno(RunState.SelectorFile));
  NoteOwnFile(STDOUT_FILENO);
  NoteOwnFile(STDERR_FILENO);
  std::string scratch = ScratchDirPath();
  struct stat st;
  own_files.have_scratch = !scratch.empty() && stat(scratch.c_str(), &st) == 0;
  if (own_files.have_scratch) own_files.scratch = FileId{st.st_dev, st.st_ino};
}

bool IsOwnFile(dev_t dev, ino_t ino) {
  for (int i = 0; i < own_files.count; ++i)
    if (own_files.files[i].dev == dev && own_files.files[i].ino == ino)
      return true;
  return false;
}

bool IsScratchDir(dev_t dev, ino_t ino) {
  // Without the flag, the zero default id could match.
  return own_files.have_scratch && own_files.scratch.dev == dev &&
         own_files.scratch.ino == ino;
}
