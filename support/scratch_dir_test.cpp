/*
 * Takes the scratch directory through its life: made on first use, then removed by a direct call,
 * a new start or an end of the program. The fixture points TMPDIR at a temporary directory of its
 * own, so counting the entries there tells whether a scratch directory is left. Ends of the
 * program are played in child processes, whose exit status the test then reads.
 */
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/exit_hooks.h"
#include "support/test_temp_dir.h"

namespace {

namespace fs = std::filesystem;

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
    if (old) old_tmpdir = old;
    had_tmpdir = old != nullptr;
    setenv("TMPDIR", (tmp.path + "/").c_str(), 1);
    // A directory left from before would be used again by ScratchPath, outside this test's TMPDIR.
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
    std::string mmo = ScratchPath("VIEW.MMO");
    std::ofstream(mmo) << "hits";
    std::ofstream(ScratchPath("ZEK.NDX")) << "index";
    std::ofstream(ScratchPath("ZEK$PRMT.BAT")) << "@echo off";
    std::string dir = fs::path(mmo).parent_path();
    // The subdirectory makes RemoveScratchDir fall back from a plain unlinkat to one with
    // AT_REMOVEDIR.
    EXPECT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    return dir;
  }

  TestTempDir tmp;
  std::string old_tmpdir;
  bool had_tmpdir = false;
};

TEST_F(ScratchDir, MadeOnFirstUseAsAPrivateDirectory) {
  EXPECT_EQ(EntryCount(tmp.path), 0);  // none before it is needed
  std::string path = ScratchPath("VIEW.MMO");
  fs::path dir = fs::path(path).parent_path();
  EXPECT_EQ(dir.parent_path(), tmp.path);
  EXPECT_EQ(dir.filename().string().rfind("zek.", 0), 0u) << dir;
  EXPECT_EQ(fs::path(path).filename(), "VIEW.MMO");
  struct stat st;
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Every scratch file of the run shares the one directory.
  EXPECT_EQ(fs::path(ScratchPath("ZEK.NDX")).parent_path(), dir);
  EXPECT_EQ(EntryCount(tmp.path), 1);
}

TEST_F(ScratchDir, RemoveTakesFilesAndDirectory) {
  std::string dir = Fill();
  EXPECT_EQ(EntryCount(dir), 4);
  RemoveScratchDir();
  EXPECT_FALSE(fs::exists(dir));
  // A new start makes a new directory.
  std::string again = fs::path(ScratchPath("X")).parent_path();
  EXPECT_NE(again, dir);
  EXPECT_TRUE(fs::is_directory(again));
}

TEST_F(ScratchDir, ManyFilesAreAllRemoved) {
  std::string dir = fs::path(ScratchPath("X")).parent_path();
  // More entries than one read of the directory returns.
  for (int i = 0; i < 600; ++i)
    std::ofstream(dir + "/a-rather-long-file-name-" + std::to_string(i));
  // With 600 names of at least 25 bytes against a 4096-byte buffer, one pass takes several reads,
  // and passes repeat until one removes nothing.
  RemoveScratchDir();
  EXPECT_FALSE(fs::exists(dir));
}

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
    // Reached only if body returns; 99 then tells the caller that the expected end did not happen.
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

void RunHooksAndExit(int) {
  RunExitHooks();
  // Not exit, whose handlers and stream flushing must not run inside a signal handler.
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
         signal(SIGTERM, RunHooksAndExit);
         raise(SIGTERM);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fill runs in the child, so the child owns the directory; one made by the parent would be
    // left alone by the hook.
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
  int status = InChild([] {
    RemoveScratchDir();
    // The child inherits the waiting hook with the parent's memory, so the removal is tried both
    // directly and through the hooks.
    RunExitHooks();
    _exit(0);
  });
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(dir + "/VIEW.MMO"));
}

TEST_F(ScratchDir, MissingTmpdirEndsTheProgram) {
  setenv("TMPDIR", (tmp.path + "/missing").c_str(), 1);
  // mkdtemp fails with ENOENT, which MakeScratchDir reports as a missing path; the message must
  // name the whole template.
  EXPECT_EXIT(ScratchPath("VIEW.MMO"), ::testing::ExitedWithCode(3),
              tmp.path + "/missing/zek.XXXXXX");
}

}  // namespace
