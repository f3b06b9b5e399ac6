// The paths the options name, resolved once the words are read: "/SUB"
// becomes the DOS path of its directory, the target of "/COPY" and
// "/MOVE" an existing directory, and the output and list files must name
// a file as typed. A run whose working directory is gone is refused where
// a path counts from it.
#pragma once

#include <string>
#include <string_view>

#include "support/run_end.h"

// The path values are kept whole while the words are read: the fields
// they end up in hold 64 characters, and a path cut to fit could name
// another directory, so the final fix-ups refuse such a path instead.
// Path words as typed (UTF-8, whole): a path is taken from its own bytes,
// never from a converted or cut form that could name another file.
struct PendingPaths {
  std::string target;
  std::string subtree;
  bool subtree_given = false;
};

// Whether the working directory has been removed (or cannot be found for
// another reason).
bool WorkingDirGone();

// Whether a name counts from the working directory.
bool CountsFromWorkingDir(std::string_view name);

// The end of a run that needs the working directory after it has gone.
RunEnd RefuseGoneWorkingDir();

// Resolves the pending paths and the typed output and list file names
// into SearchSettings; a path that cannot be used ends the run (exit code
// 2, a line naming the path as typed).
RunEnd ResolvePaths(const PendingPaths& paths);
