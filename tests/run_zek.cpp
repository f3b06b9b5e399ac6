/*
 * Builds fixture trees on disk and runs the program over them, turning a ZekCall into a ChildRun
 * and the captured output into a ZekResult. Keys and the end directory travel through two files in
 * a temporary directory that belongs to the one run. DriveCCall and RunOverDriveC expect the tree
 * to hold "c" and "work" already. Failed system calls during the setup throw, so a broken fixture
 * does not pass for a result of the program.
 */
#include "tests/run_zek.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/cp437.h"
#include "tests/run_command.h"
#include "tests/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

// Reads errno, so the call being checked has to be the last one that set it.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A file that cannot be opened reads as an empty string, with no error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  Check(static_cast<bool>(out), "write " + path);
}

// The environment of a run: a small one of its own, then the call's.
std::vector<std::string> Environment(const ZekCall& call,
                                     const std::string& cwd_file) {
  // A map, so a value from the call replaces the default of the same name and no variable is
  // passed twice. Only HOME and TMPDIR are taken from the test's own environment. The list made
  // from it is what RunChildCaptured uses in place of the inherited one.
  std::map<std::string, std::string> env;
  env["PATH"] = "/usr/bin:/bin";
  const char* home = getenv("HOME");
  env["HOME"] = home ? home : "/";
  const char* tmp = getenv("TMPDIR");
  env["TMPDIR"] = tmp && *tmp ? tmp : "/tmp";
  env["TZ"] = "UTC";
  env["TERM"] = "dumb";
  env["ZEK_CWD_FILE"] = cwd_file;
  for (const auto& [name, value] : call.env) {
    if (value)
      env[name] = *value;
    else
      env.erase(name);
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

FixtureTree::FixtureTree() {
  char real[PATH_MAX];
  Check(!temp.path.empty() && realpath(temp.path.c_str(), real),
        "temporary directory");
  root = real;
}

std::string FixtureTree::Path(const std::string& rel) const {
  return rel.empty() ? root : root + "/" + rel;
}

void FixtureTree::Dir(const std::string& rel) const {
  fs::create_directories(Path(rel));
}

void FixtureTree::File(const std::string& rel,
                       const std::string& content) const {
  fs::path p = Path(rel);
  fs::create_directories(p.parent_path());
  WriteAll(p.string(), content);
}

// The empty file is made first because truncate needs one to exist; growing it leaves a hole that
// reads as zeros.
void FixtureTree::SparseFile(const std::string& rel, off_t size) const {
  File(rel);
  Check(truncate(Path(rel).c_str(), size) == 0, "truncate " + rel);
}

// Makes no parent directories, unlike File, and throws when the name is taken.
void FixtureTree::Fifo(const std::string& rel) const {
  Check(mkfifo(Path(rel).c_str(), 0644) == 0, "mkfifo " + rel);
}

// The target is stored as given: a relative one is resolved from the link's own directory, and it
// need not exist.
void FixtureTree::Link(const std::string& rel,
                       const std::string& target) const {
  Check(symlink(target.c_str(), Path(rel).c_str()) == 0, "symlink " + rel);
}

void FixtureTree::Mode(const std::string& rel, mode_t mode) const {
  Check(chmod(Path(rel).c_str(), mode) == 0, "chmod " + rel);
}

// The first entry is the access time, the second the modification time; both get t with no
// fraction of a second.
void FixtureTree::Stamp(const std::string& rel, std::time_t t) const {
  struct timespec ts[2] = {{t, 0}, {t, 0}};
  Check(utimensat(AT_FDCWD, Path(rel).c_str(), ts, AT_SYMLINK_NOFOLLOW) == 0,
        "utimensat " + rel);
}

std::string FixtureTree::Read(const std::string& rel) const {
  return ReadAll(Path(rel));
}

// lstat looks at the link itself, so a link with a missing target still exists.
bool FixtureTree::Exists(const std::string& rel) const {
  struct stat st;
  return lstat(Path(rel).c_str(), &st) == 0;
}

// tm counts years from 1900 and months from 0, so March 1997 is stored as 97 and 2. timegm reads
// the fields as UTC whatever the zone of the test.
std::time_t UtcTime(int year, int month, int day, int hour, int minute,
                    int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

// Blank lines are kept: "a\n\nb\n" gives "a", "" and "b", and the final LF adds no empty line
// after them. Empty output gives no lines.
std::vector<std::string> ZekResult::Lines() const {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

std::vector<std::string> ZekResult::LinesStartingWith(
    const std::string& prefix) const {
  std::vector<std::string> hits;
  for (const std::string& line : Lines())
    if (line.rfind(prefix, 0) == 0) hits.push_back(line);
  return hits;
}

// "C:\A.TXT  12" gives "C:\A.TXT". A line without two blanks is taken whole, since find then
// returns npos.
std::vector<std::string> ZekResult::HitPaths() const {
  std::vector<std::string> paths;
  for (const std::string& line : Lines()) {
    if (line.size() < 3 || line[0] < 'A' || line[0] > 'Z' || line[1] != ':')
      continue;
    paths.push_back(line.substr(0, line.find("  ")));
  }
  return paths;
}

std::string ZekBin() {
  // The build names the program it made for these tests.
  return ZEK_TEST_BIN;
}

ZekResult RunZek(const ZekCall& call) {
  TestTempDir work;
  std::string keys_file = work / "keys";
  std::string cwd_file = work / "cwd";
  WriteAll(keys_file, call.keys);
  // Exists and is empty before the start, so text in it afterwards can only come from the run.
  WriteAll(cwd_file, "");
  std::vector<std::string> env = Environment(call, cwd_file);

  const std::string bin = call.bin.empty() ? ZekBin() : call.bin;
  std::vector<std::string> argv;
  if (call.on_terminal) {
    // script gives the program a terminal of its own; its own output,
    // the terminal's, is what a user would see.
    std::string command = ShellQuote(bin);
    for (const std::string& a : call.args) command += " " + ShellQuote(a);
    // script hands the command to a shell, hence the quoting above. The size is set before the
    // exec, and -e passes on the program's exit status.
    argv = {"/usr/bin/script", "-qefc", "stty cols 80 rows 25; exec " + command,
            "/dev/null"};
  } else {
    argv = {bin};
    argv.insert(argv.end(), call.args.begin(), call.args.end());
  }

  // Declared out here so that the terminal outlives the run; the typed keys are already waiting in
  // it when the child starts.
  std::optional<PtyTerminal> own_terminal;
  const PtyTerminal* terminal = call.terminal;
  if (!terminal && !call.typed.empty()) terminal = &own_terminal.emplace();
  if (terminal) terminal->Type(call.typed);

  ChildRun run;
  run.argv = argv;
  run.input = keys_file;
  run.environment = env;
  run.cwd = call.cwd;
  run.timeout_seconds = 60;
  run.in_child = [&call, terminal] {
    // A session of its own: the caller's terminal, if the tests have one,
    // is never the run's.
    if (terminal)
      terminal->BecomeControllingTerminal();
    else if (!call.on_terminal)
      setsid();
    // Set after the terminal is in place, and on both the soft and the hard limit. A failure exits
    // with 124, apart from the 125 to 127 of RunChildCaptured.
    if (call.fd_limit > 0) {
      struct rlimit lim = {rlim_t(call.fd_limit), rlim_t(call.fd_limit)};
      if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(124);
    }
    if (call.in_child) call.in_child();
  };
  CommandResult done = RunChildCaptured(run);
  Check(done.status >= 0, "fork");
  ZekResult r;
  r.status = done.status;
  r.out = std::move(done.out);
  r.err = std::move(done.err);
  r.end_dir = ReadAll(cwd_file);
  r.end_dir_written = !r.end_dir.empty();
  return r;
}

std::string Shown(const std::string& cp437) { return Cp437ToUtf8(cp437); }

ZekCall DriveCCall(const FixtureTree& tree,
                   const std::vector<std::string>& args,
                   const std::string& keys) {
  ZekCall call;
  call.args = args;
  call.keys = keys;
  call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
  call.env["TMPDIR"] = tree.Path("work");
  call.cwd = tree.Path("work");
  return call;
}

// The status check does not stop the test: the result is returned even after a failure, with
// standard error in the report.
ZekResult RunOverDriveC(const FixtureTree& tree,
                        const std::vector<std::string>& args,
                        const std::string& keys) {
  ZekResult r = RunZek(DriveCCall(tree, args, keys));
  EXPECT_EQ(r.status, 0) << r.err;
  return r;
}
