/*
 * Keeps the search stopwatch, reads and sets the DOS time stamps of files, and writes the start-up
 * scripts of the browser's shell. The stopwatch is two numbers: a pause notes the time and a
 * resume pushes the start forward by the wait, so the elapsed time is simply now minus start. The
 * script functions build their whole text first and hand it to WriteScript, which does the writing
 * and the error reports.
 */
#include "actions/dos_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "support/dos_time.h"
#include "support/shell_quote.h"
#include "support/xerror.h"

namespace {

int64_t start_ns = 0;
int64_t pause_ns = 0;

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

void TimerStart() {
  start_ns = NowNs();
  pause_ns = start_ns;
}

void TimerPause() { pause_ns = NowNs(); }

// Started at 0, paused at 30 ms and resumed at 330 ms, the start becomes 300 ms, and a reading at
// 360 ms gives 60.
void TimerResume() { start_ns += NowNs() - pause_ns; }

double ElapsedSeconds() {
  return static_cast<double>(NowNs() - start_ns) / 1e9;
}

int64_t GetFileTime(const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return -1;
  return DosTimeFromUnix(st.st_mtime);
}

void SetFileTime(const std::string& host_path, uint32_t packed) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return;
  // DOS keeps one stamp: the access time stays as it is.
  struct timespec times[2] = {{0, UTIME_OMIT}, {UnixFromDosTime(packed), 0}};
  if (utimensat(AT_FDCWD, host_path.c_str(), times, 0) != 0)
    IoError(host_path, DosErrorFromErrno(errno, kDosWriteError));
}

namespace {

void WriteScript(const std::string& host_path, const std::string& text) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a link; the mode 0600 counts
  // only for a newly created file.
  int fd = open(host_path.c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) IoError(host_path, DosErrorFromErrno(errno, kDosWriteError));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is saved because close may change it; a write of zero bytes sets none and is
      // reported as a full disk.
      int err = n < 0 ? errno : ENOSPC;
      close(fd);
      IoError(host_path, DosErrorFromErrno(err, kDosWriteError));
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0)
    IoError(host_path, DosErrorFromErrno(errno, kDosWriteError));
}

}  // namespace

void WritePromptBatch(const std::string& host_path, const std::string& prefix,
                      PromptBatchShell shell) {
  std::string q = ShellQuote(prefix);
  std::string text;
  if (shell == PromptBatchShell::kBash) {
    text =
        "# ZEK: the shell of the result browser\n"
        "if [ -f \"$HOME/.bashrc\" ]; then . \"$HOME/.bashrc\"; fi\n"
        "PS1=" + q + "\"$PS1\"\n";
  } else {
    // ZDOTDIR is put back first because the path of the user's .zshrc is taken from it. PS1 and
    // PROMPT are one parameter in zsh, so exporting PROMPT exports the new PS1.
    text =
        "# ZEK: the shell of the result browser\n"
        "if [ -n \"${ZEK_ZDOTDIR+x}\" ]; then ZDOTDIR=\"$ZEK_ZDOTDIR\";"
        " else unset ZDOTDIR; fi\n"
        "unset ZEK_ZDOTDIR\n"
        // zsh takes PROMPT from the environment as its prompt, and there
        // it has the prefix already: without it, or zsh's own prompt when
        // it held nothing else, so that the prefix comes only once.
        "PS1=${PS1#" + q + "}\n"
        "[ -n \"$PS1\" ] || PS1='%m%# '\n"
        "if [ -f \"${ZDOTDIR:-$HOME}/.zshrc\" ]; then"
        " . \"${ZDOTDIR:-$HOME}/.zshrc\"; fi\n"
        "PS1=" + q + "\"$PS1\"\n"
        "export PROMPT\n";
  }
  WriteScript(host_path, text);
}

// zsh reads .zshenv before .zshrc, so ZEK_ZDOTDIR is still set here; the prompt batch unsets it
// later.
void WriteZshEnvFile(const std::string& host_path) {
  WriteScript(host_path,
              "# ZEK: the user's own .zshenv\n"
              "if [ -f \"${ZEK_ZDOTDIR:-$HOME}/.zshenv\" ]; then"
              " . \"${ZEK_ZDOTDIR:-$HOME}/.zshenv\"; fi\n");
}
