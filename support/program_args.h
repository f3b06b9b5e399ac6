// The command line and the environment as the program sees them.
//
// The host hands over UTF-8; the program works in CP437, so every word and
// every value read here is converted once, a byte that is no UTF-8 being
// taken as the CP437 byte it already is. Host settings (ZEK_DRIVES,
// ZEK_CWD_FILE, TMPDIR, SHELL) are bytes for the host and are read by their
// users with getenv, not here.
#pragma once

#include "support/text.h"

// Keeps the command-line words of the process (argv[1] on).
void StartProgramArgs(int argc, char** argv);

// The number of command-line words.
int ParamCount();
// Word i, counted from 1; empty outside 1..ParamCount().
Str ParamStr(int i);

// The value of an environment variable (ZEK, PROMPT, PATH, COMSPEC);
// empty when it is not set.
Str GetEnvText(const char* name);
