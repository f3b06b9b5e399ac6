/*
 * Checks the life of a run's scratch directory: made on request, shared by the run's files, and
 * removed at the run's end or, if the run was killed, at a later start. The fixture points TMPDIR
 * at a temporary directory of the test's own, so the entries counted there show what was left
 * behind. Tests that need a program's end or a second run fork a child, and the parent then judges
 * by the child's status and by what is still on disk.
 */
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/exit_hooks.h"
#include "support/test_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Counts direct entries only. A directory that cannot be opened throws, so a missing one is not
// taken for an empty one.
int EntryCount(const std::string& dir) {
  int n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator();
       ++it)
    ++n;
  return n;
}

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer getenv gave.
    if (old) old_tmpdir = old;
    had_tmpdir = old != nullptr;
    setenv("TMPDIR", (tmp.path + "/").c_str(), 1);
    StartScratchDir();
  }
  void TearDown() override {
    RemoveScratchDir();
    if (had_tmpdir)
      setenv("TMPDIR", old_tmpdir.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  // Makes the directory with a few files in it; returns the directory.
  std::string Fill() {
    // EXPECT here, since ASSERT returns without a value and cannot stand in a function that
    // returns a string.
    EXPECT_FALSE(MakeScratchDir().due);
    std::string mmo = ScratchPath("VIEW.MMO");
    // The stream is a temporary, so the file is written and closed by the end of the statement.
    std::ofstream(mmo) << "hits";
    std::ofstream(ScratchPath("ZEK.NDX")) << "index";
    std::ofstream(ScratchPath("ZEK$PRMT.BAT")) << "@echo off";
    std::string dir = fs::path(mmo).parent_path();
    EXPECT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    return dir;
  }

  TestTempDir tmp;
  std::string old_tmpdir;
  // Tells an unset TMPDIR from one set to the empty string, which old_tmpdir alone cannot do.
  bool had_tmpdir = false;
};

TEST_F(ScratchDir, MadeOnRequestAsAPrivateDirectory) {
  EXPECT_EQ(EntryCount(tmp.path), 0);  // none before it is needed
  ASSERT_FALSE(MakeScratchDir().due);
  std::string path = ScratchPath("VIEW.MMO");
  fs::path dir = fs::path(path).parent_path();
  EXPECT_EQ(dir.parent_path(), tmp.path);
  EXPECT_EQ(dir.filename().string().rfind("zek.", 0), 0u) << dir;
  EXPECT_EQ(fs::path(path).filename(), "VIEW.MMO");
  struct stat st;
  // lstat does not follow links, so a link to a directory would fail the next check.
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Every scratch file of the run shares the one directory.
  EXPECT_EQ(fs::path(ScratchPath("ZEK.NDX")).parent_path(), dir);
  EXPECT_EQ(EntryCount(tmp.path), 1);
}

TEST_F(ScratchDir, RemoveTakesFilesAndDirectory) {
  std::string dir = Fill();
  // Fill's three files and sub make four entries, the record makes five.
  EXPECT_EQ(EntryCount(dir), 5);  // the run's record among them
  RemoveScratchDir();
  EXPECT_FALSE(fs::exists(dir));
  // A new start makes a new directory.
  ASSERT_FALSE(MakeScratchDir().due);
  std::string again = fs::path(ScratchPath("X")).parent_path();
  EXPECT_NE(again, dir);
  EXPECT_TRUE(fs::is_directory(again));
}

TEST_F(ScratchDir, ManyFilesAreAllRemoved) {
  ASSERT_FALSE(MakeScratchDir().due);
  std::string dir = fs::path(ScratchPath("X")).parent_path();
  // More entries than one read of the directory returns.
  for (int i = 0; i < 600; ++i)
    std::ofstream(dir + "/a-rather-long-file-name-" + std::to_string(i));
  RemoveScratchDir();
  EXPECT_FALSE(fs::exists(dir));
}

// The process's own earlier directory goes even with sub in it, while a subdirectory in a dead
// run's directory is a reason to keep that one.
TEST_F(ScratchDir, StartRemovesTheEarlierDirectory) {
  std::string dir = Fill();
  StartScratchDir();
  EXPECT_FALSE(fs::exists(dir));
}

// Runs body in a child process and waits for its end.
template <typename Body>
int InChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    body();
    // Reached only when body returns. The status 99 tells the caller that the end under test did
    // not end the process.
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

void RunHooksAndExit(int) {
  RunExitHooks();
  _exit(0);
}

TEST_F(ScratchDir, GoneOnEveryEnd) {
  struct Case {
    const char* name;
    void (*end)();
  } cases[] = {
      {"orderly", [] { EndProgram(0); }},
      {"failure", [] { FailProgram(5); }},
      {"signal", [] {
         // Set in the child after the fork, so the test process keeps its own action for SIGTERM.
         signal(SIGTERM, RunHooksAndExit);
         raise(SIGTERM);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = InChild([&] {
      Fill();
      c.end();
    });
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 99);
    EXPECT_EQ(EntryCount(tmp.path), 0);
  }
}

TEST_F(ScratchDir, AForkedChildLeavesItAlone) {
  std::string dir = Fill();
  // The fork copies the parent's memory, so the child holds the same directory name and hooks, yet
  // neither call may remove what the parent made.
  int status = InChild([] {
    RemoveScratchDir();
    RunExitHooks();
    _exit(0);
  });
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(dir + "/VIEW.MMO"));
}

// The directory of a run that died without its exit hooks (SIGKILL),
// with the files a run writes there.
std::string DeadRunDir() {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    if (MakeScratchDir().due) _exit(1);
    std::string mmo = ScratchPath("VIEW.MMO");
    std::ofstream(mmo) << "hits";
    std::ofstream(ScratchPath("ZEK.NDX")) << "index";
    std::string dir = fs::path(mmo).parent_path();
    ssize_t ignored = write(fds[1], dir.data(), dir.size());
    (void)ignored;
    // SIGKILL cannot be caught, so no hook runs and the directory stays behind.
    raise(SIGKILL);
  }
  // The read loop sees the end of the pipe only when no write end is open, this process's own
  // included.
  close(fds[1]);
  std::string dir;
  char buf[PATH_MAX];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) dir.append(buf, n);
  close(fds[0]);
  // Only after this wait is the child surely gone, with its locks, so a caller can treat the
  // directory as a dead run's.
  waitpid(pid, nullptr, 0);
  return dir;
}

TEST_F(ScratchDir, TheRecordComesFirstAndHoldsThePid) {
  ASSERT_FALSE(MakeScratchDir().due);
  std::string dir = fs::path(ScratchPath("VIEW.MMO")).parent_path();
  std::ifstream in(dir + "/ZEK.PID");
  pid_t pid = 0;
  in >> pid;
  EXPECT_EQ(pid, getpid());
  struct stat st;
  ASSERT_EQ(stat((dir + "/ZEK.PID").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ScratchDir, ADeadRunsDirectoryIsClearedAtStart) {
  std::string dead = DeadRunDir();
  ASSERT_TRUE(fs::exists(dead + "/VIEW.MMO")) << dead;
  ASSERT_TRUE(fs::exists(dead + "/ZEK.PID")) << dead;
  StartScratchDir();
  EXPECT_FALSE(fs::exists(dead));
  // Zero also shows that a start makes no directory by itself.
  EXPECT_EQ(EntryCount(tmp.path), 0);
}

// A live run's directory is locked by it, also while another run of the
// same user starts (here: the test process itself).
TEST_F(ScratchDir, ALiveRunsDirectoryStays) {
  // ready brings the child's directory name to the parent; go keeps the child alive until the
  // parent closes it.
  int go[2], ready[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // With its own copy of the write end open, the child's read below would never see the end of
    // the pipe.
    close(go[1]);
    if (MakeScratchDir().due) _exit(1);
    std::string dir = fs::path(ScratchPath("VIEW.MMO")).parent_path();
    ssize_t ignored = write(ready[1], dir.data(), dir.size());
    close(ready[1]);
    char c;
    ignored = read(go[0], &c, 1);  // until the test is done
    (void)ignored;
    _exit(0);
  }
  close(ready[1]);
  close(go[0]);
  char buf[PATH_MAX];
  // Blocks until the child has made its directory and sent the name; 0 means it ended without one.
  ssize_t n = read(ready[0], buf, sizeof buf);
  close(ready[0]);
  ASSERT_GT(n, 0);
  std::string live(buf, static_cast<std::size_t>(n));
  StartScratchDir();
  ClearDeadScratchDirs();
  EXPECT_TRUE(fs::exists(live + "/ZEK.PID"));
  close(go[1]);
  waitpid(pid, nullptr, 0);
}

// Only a directory that is surely a dead run's own is cleared.
TEST_F(ScratchDir, WhatIsNotADeadRunsOwnDirectoryStays) {
  struct Case {
    const char* what;
    std::function<std::string()> make;  // returns the path to look at
  };
  std::string base = tmp.path;
  const Case cases[] = {
      {"a hand-made zek.x", [&] {
         // This one has mode 0700 and a record, but its name ends in one character where the
         // template has six.
         fs::create_directory(base + "/zek.x");
         // Set explicitly, since the mode create_directory gives depends on the umask.
         chmod((base + "/zek.x").c_str(), 0700);
         std::ofstream(base + "/zek.x/ZEK.PID") << "1\n";
         return base + "/zek.x/ZEK.PID";
       }},
      {"no record", [&] {
         fs::create_directory(base + "/zek.AbC123");
         chmod((base + "/zek.AbC123").c_str(), 0700);
         std::ofstream(base + "/zek.AbC123/VIEW.MMO") << "x";
         return base + "/zek.AbC123/VIEW.MMO";
       }},
      {"a file of another name", [&] {
         std::string dir = DeadRunDir();
         // One strange name keeps the whole directory, so the path looked at is a file of the run
         // itself.
         std::ofstream(dir + "/notes.txt") << "mine";
         return dir + "/VIEW.MMO";
       }},
      {"a directory in it", [&] {
         std::string dir = DeadRunDir();
         fs::create_directory(dir + "/sub");
         return dir + "/VIEW.MMO";
       }},
      {"mode 0755", [&] {
         std::string dir = DeadRunDir();
         chmod(dir.c_str(), 0755);
         return dir + "/VIEW.MMO";
       }},
      {"another user's", [&] {
         std::string dir = DeadRunDir();
         EXPECT_EQ(chown(dir.c_str(), 65534, 65534), 0);
         return dir + "/VIEW.MMO";
       }},
      {"a link to a dead run's directory", [&] {
         std::string dir = DeadRunDir();
         std::string hidden = base + "/elsewhere";
         fs::rename(dir, hidden);
         fs::create_directory_symlink(hidden, dir);
         // The target is checked, not the link: clearing through the link would empty a directory
         // elsewhere.
         return hidden + "/VIEW.MMO";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string kept = c.make();
    ASSERT_TRUE(fs::exists(kept)) << kept;
    StartScratchDir();
    EXPECT_TRUE(fs::exists(kept)) << kept;
    fs::remove_all(base);
    // TMPDIR still names base, so it must exist again for the next case.
    fs::create_directory(base);
  }
}

TEST_F(ScratchDir, MissingTmpdirEndsTheProgram) {
  setenv("TMPDIR", (tmp.path + "/missing").c_str(), 1);
  // The statement runs in a child process, so the test process goes on without a directory; the
  // text is matched against the child's standard error.
  EXPECT_EXIT(EndRun(MakeScratchDir()), ::testing::ExitedWithCode(3),
              tmp.path + "/missing/zek.XXXXXX");
  // ScratchPath only reads: without a directory no file has a path.
  EXPECT_EQ(ScratchPath("VIEW.MMO"), "");
}

}  // namespace
