// The command line and the environment as the program sees them.
//
// The host hands over UTF-8; the program works in CP437, so every word and
// every value read here is converted once, a byte that is no UTF-8 being
// taken as the CP437 byte it already is. Host settings (ZEK_DRIVES,
// ZEK_CWD_FILE, TMPDIR, SHELL) are bytes for the host and are read by their
// users with getenv, not here.
//
// The "/F" text is also sought as it was typed, so the words and the value
// of ZEK can be had in UTF-8 as well: the same characters one for one, a
// byte that is no UTF-8 standing for the CP437 character it is taken as.
// That form is not cut, so the CP437 form is its first characters.
#pragma once

#include <string>
#include <string_view>

#include "support/text.h"

// Keeps the command-line words of the process (argv[1] on).
void StartProgramArgs(int argc, char** argv);

// The number of command-line words.
int ParamCount();
// Word i, counted from 1; empty outside 1..ParamCount().
Str ParamStr(int i);
// Word i in UTF-8, as typed.
std::string ParamUtf8(int i);
// The same word's bytes as the program was given them.
std::string ParamBytes(int i);

// The value of an environment variable (ZEK, PROMPT, PATH, COMSPEC);
// empty when it is not set.
Str GetEnvText(const char* name);
// The value in UTF-8, as set.
std::string GetEnvUtf8(const char* name);

// The UTF-8 a CP437 word stands for, the reverse of reading a word: ASCII
// as it is, every other code as its glyph.
std::string WordToUtf8(std::string_view cp437);
