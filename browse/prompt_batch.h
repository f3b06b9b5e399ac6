// The start-up files of the shell that the result browser's shell key
// opens: they put the program's prefix before the user's own prompt.
#pragma once

#include <string>

// The prompt batch of the browser's shell key, a start-up file the shell
// runs before its first prompt: the user's own start-up file first, then
// prefix put before the prompt. For bash (ZEK$PRMT.BAT, given with
// --rcfile) the user's ~/.bashrc and PS1; for zsh (.zshrc in the directory
// ZDOTDIR names) the user's ZDOTDIR put back, the user's .zshrc, and the
// prompt exported again with the prefix in it. Nothing the user or a file
// name brings in is written into the file: the old prompt and the file's
// path reach the shell through its environment. A write error is a fatal
// file error.
enum class PromptBatchShell { kBash, kZsh };
void WritePromptBatch(const std::string& host_path, const std::string& prefix,
                      PromptBatchShell shell);
// The .zshenv beside a zsh prompt batch: the user's own .zshenv, which zsh
// would otherwise look for in the scratch directory.
void WriteZshEnvFile(const std::string& host_path);
