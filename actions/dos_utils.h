// DOS utilities: the services the program needs beyond plain file input
// and output.
//
// The stopwatch measures the search time shown in the summary. It runs on
// the monotonic clock, so a walk past midnight (or across a change of the
// system clock) never shows a negative or jumping duration. Every wait for
// a key during the walk is bracketed by TimerPause and TimerResume, so the
// time the user spends reading a prompt is left out.
#pragma once

#include <cstdint>
#include <string>

// Starts (or restarts) the stopwatch now.
void TimerStart();
// Notes the start of a wait.
void TimerPause();
// Moves the start on by the length of the wait since TimerPause.
void TimerResume();
// Seconds since TimerStart, the waits left out.
double ElapsedSeconds();

// The date stamp of a host file, as the packed DOS date and time of its
// modification (links followed); -1 when there is no such file.
int64_t GetFileTime(const std::string& host_path);
// Gives an existing host file the packed date and time as its
// modification time; a missing file is left missing. A file that exists
// but cannot take the stamp is a fatal file error.
void SetFileTime(const std::string& host_path, uint32_t packed);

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
