/*
 * Composes the start-up scripts for bash and zsh and writes them to disk. In both prompt scripts
 * the prefix goes on after the user's own file has run, since that file may set PS1 and would wipe
 * out a prefix put there earlier. zsh reads .zshenv before .zshrc, so the script from
 * WriteZshEnvFile can still use ZEK_ZDOTDIR, which the .zshrc script unsets.
 */
#include "browse/prompt_batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/shell_quote.h"
#include "support/write_all.h"
#include "support/xerror.h"

namespace {

void WriteScript(const std::string& host_path, const std::string& text) {
  int fd = open(host_path.c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) IoError(host_path, DosErrorFromErrno(errno, kDosWriteError));
  if (!WriteAll(fd, text.data(), text.size())) {
    // Saved first, because close may overwrite errno.
    int err = errno;
    close(fd);
    IoError(host_path, DosErrorFromErrno(err, kDosWriteError));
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
    // The +x form tests whether ZEK_ZDOTDIR is set, even if empty, so an empty ZDOTDIR is restored
    // as empty and an absent one is unset.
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

void WriteZshEnvFile(const std::string& host_path) {
  WriteScript(host_path,
              "# ZEK: the user's own .zshenv\n"
              "if [ -f \"${ZEK_ZDOTDIR:-$HOME}/.zshenv\" ]; then"
              " . \"${ZEK_ZDOTDIR:-$HOME}/.zshenv\"; fi\n");
}
