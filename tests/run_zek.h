// For the end-to-end tests: a fixture tree in a private temporary
// directory, and the built program run over it with an
// environment of the test's choosing, keys from a file on standard input
// and standard output read through a pipe.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/shell_quote.h"
#include "support/test_temp_dir.h"
#include "tests/pty_terminal.h"

// A tree of files and directories below a temporary directory. Paths are
// relative to root (the directory's real path, links resolved).
struct FixtureTree {
  TestTempDir temp;
  std::string root;

  FixtureTree();
  std::string Path(const std::string& rel) const;
  // Makes the directory and its parents.
  void Dir(const std::string& rel) const;
  // A file with the content, its parents made first.
  void File(const std::string& rel, const std::string& content = "") const;
  // A file of size bytes that takes no room on disk.
  void SparseFile(const std::string& rel, off_t size) const;
  void Fifo(const std::string& rel) const;
  void Link(const std::string& rel, const std::string& target) const;
  void Mode(const std::string& rel, mode_t mode) const;
  // Sets the modification time (of a link itself, not its target).
  void Stamp(const std::string& rel, std::time_t t) const;
  // The file's bytes; empty when it cannot be read.
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;
};

// A time in UTC, the zone the runs are given.
std::time_t UtcTime(int year, int month, int day, int hour, int minute,
                    int second);

struct ZekCall {
  std::vector<std::string> args;
  std::string bin;  // the program to run; empty: the one under test
  // Added to the environment (or, with nullopt, removed from it). The
  // runs start from a small environment of their own: PATH, HOME, TMPDIR,
  // TZ=UTC, TERM=dumb; ZEK, PROMPT, ZEK_DRIVES and NO_COLOR unset.
  std::map<std::string, std::optional<std::string>> env;
  std::string keys;  // standard input, from a file
  std::string cwd;   // where the program starts; empty: the test's own
  // Runs the program under script(1), standard output a terminal.
  bool on_terminal = false;
  // Runs in the child just before the program starts, with the standard
  // descriptors in place (to close one, redirect one, set a limit).
  std::function<void()> in_child;
  // The descriptor limit of the run (RLIMIT_NOFILE); 0: inherited.
  int fd_limit = 0;
  // Keys typed on the run's controlling terminal before it starts: a
  // terminal of its own (a pseudo-terminal, or `terminal` when given),
  // while standard input stays the keys above. Without either the run has
  // no controlling terminal at all.
  std::string typed;
  const PtyTerminal* terminal = nullptr;
};

struct ZekResult {
  int status = -1;         // exit code; 128 + the signal when killed
  std::string out;         // standard output as it came
  std::string err;         // standard error
  std::string end_dir;     // what the run wrote into ZEK_CWD_FILE
  bool end_dir_written = false;
  // The lines of out (LF-separated, the last line's LF not needed).
  std::vector<std::string> Lines() const;
  // The lines that begin with prefix (hits begin with "C:\").
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const;
  // The paths of the hits listed on the screen: the lines that begin with
  // a drive, up to the two blanks after the path.
  std::vector<std::string> HitPaths() const;
};

// The path of the program under test.
std::string ZekBin();

// Runs the program and waits for it (at most 60 seconds, then it is
// killed). ZEK_CWD_FILE always names a fresh file of the test's own.
ZekResult RunZek(const ZekCall& call);

// The call RunOverDriveC makes, for a test that changes it first.
ZekCall DriveCCall(const FixtureTree& tree,
                   const std::vector<std::string>& args,
                   const std::string& keys = "");

// The usual run over a fixture: drive C: is the tree's "c", the program
// starts in the tree's "work", which also takes its scratch files; keys
// on standard input. The run is expected to end with exit code 0.
ZekResult RunOverDriveC(const FixtureTree& tree,
                        const std::vector<std::string>& args,
                        const std::string& keys = "");

// A CP437 text as UTF-8, for comparing with what the program shows.
std::string Shown(const std::string& cp437);
