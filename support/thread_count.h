// How many threads a run uses: the host setting ZEK_THREADS, or the cores
// the process may run on, at most kDefaultMaxThreads and as many as the
// descriptor limit gives kDescriptorsPerThread each.
//
// The count includes the main thread, which alone does everything the user
// sees; with 1 there are no worker threads at all and the run takes the
// same path as a program without them.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kDefaultMaxThreads = 32;
// Below this share of the descriptor limit a thread more holds up the
// others: the read-aheads size their windows from what the limit leaves.
inline constexpr int kDescriptorsPerThread = 16;
inline constexpr int kMaxThreads = 64;

// Reads ZEK_THREADS (unset or empty: the default). False, with error set to
// a German line in UTF-8 that quotes the value, when it is not a number
// from 1 to kMaxThreads; the count is then left at 1.
bool StartThreadCount(std::string& error);

// The count StartThreadCount settled on (1 before it ran).
int ThreadCount();
// Sets the count (tests).
void SetThreadCount(int threads);

// Parsers, exposed for tests.
bool ParseThreadSetting(std::string_view setting, int& threads,
                        std::string& error);
// cores: how many the process may use (0 when unknown); descriptor_limit:
// the limit of open descriptors.
int DefaultThreadCount(int cores, int descriptor_limit);
