// The end directory: where the user's shell stands after the run.
//
// A process cannot change its parent's working directory, so the run
// leaves its final directory in a file that the shell function of
// shell/zek.sh reads afterwards. The file is named by ZEK_CWD_FILE and is
// written only on an orderly end, never after an error or a signal.
#pragma once

#include <string>

// Forgets an earlier end directory and makes sure the orderly end writes
// the file. Until SetEndDirectory is called, the working directory at the
// end is written.
void StartEndDirectory();

// The host path of the directory the run ends in.
void SetEndDirectory(std::string host_path);
