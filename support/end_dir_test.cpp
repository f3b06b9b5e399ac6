#include "support/end_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/exit_hooks.h"
#include "support/test_temp_dir.h"

namespace {

class EndDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    file = tmp / "cwd";
    // Longer than any path written below, so a missing truncation shows.
    std::ofstream(file) << std::string(300, 'x');
  }

  // Runs the end of a program in a child process: StartEndDirectory, then
  // body, then the given kind of end; returns the child's exit status.
  template <typename Body>
  int RunChild(const char* cwd_file, Body body, bool orderly = true) {
    pid_t pid = fork();
    if (pid == 0) {
      if (cwd_file)
        setenv("ZEK_CWD_FILE", cwd_file, 1);
      else
        unsetenv("ZEK_CWD_FILE");
      StartEndDirectory();
      body();
      if (orderly) EndProgram(7);
      FailProgram(8);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TestTempDir tmp;
  std::string file;
};

TEST_F(EndDirectory, WritesTheSetDirectoryOnAnOrderlyEnd) {
  EXPECT_EQ(RunChild(file.c_str(), [] {
              SetEndDirectory("/srv/my data/ünïcode");
            }),
            7);
  EXPECT_EQ(ReadFileBytes(file), "/srv/my data/ünïcode");
}

TEST_F(EndDirectory, WithoutOneTheWorkingDirectoryAtTheEnd) {
  std::string dir = tmp / "sub dir";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  char* real = realpath(dir.c_str(), nullptr);
  std::string expected = real;
  free(real);
  EXPECT_EQ(RunChild(file.c_str(), [&] { ASSERT_EQ(chdir(dir.c_str()), 0); }),
            7);
  EXPECT_EQ(ReadFileBytes(file), expected);
}

TEST_F(EndDirectory, AStartForgetsTheEarlierDirectory) {
  std::string cwd = std::filesystem::current_path();
  EXPECT_EQ(RunChild(file.c_str(), [] {
              SetEndDirectory("/old");
              StartEndDirectory();
            }),
            7);
  EXPECT_EQ(ReadFileBytes(file), cwd);
}

TEST_F(EndDirectory, NothingOnAFailure) {
  EXPECT_EQ(RunChild(file.c_str(), [] { SetEndDirectory("/srv"); }, false), 8);
  EXPECT_EQ(ReadFileBytes(file), std::string(300, 'x'));
}

TEST_F(EndDirectory, OnlyIntoTheUsersOwnRegularFile) {
  std::string target = tmp / "target";
  std::ofstream(target) << "keep";
  std::string link = tmp / "link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  std::string fifo = tmp / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string foreign = tmp / "foreign";
  std::ofstream(foreign) << "keep";
  bool can_chown = chown(foreign.c_str(), geteuid() + 1, -1) == 0;

  struct Case {
    std::string cwd_file;
    std::string kept;  // the file whose contents must stay "keep"
  } cases[] = {
      {link, target},      // a symbolic link is not followed
      {fifo, ""},          // would block or write into a pipe
      {tmp.path, ""},      // a directory
      {tmp / "none", ""},  // not made by the caller: not created
      {"", ""},            // empty: no file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cwd_file);
    EXPECT_EQ(RunChild(c.cwd_file.c_str(), [] { SetEndDirectory("/srv"); }),
              7);
    if (!c.kept.empty()) {
      EXPECT_EQ(ReadFileBytes(c.kept), "keep");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(tmp / "none"));
  if (can_chown) {
    EXPECT_EQ(RunChild(foreign.c_str(), [] { SetEndDirectory("/srv"); }), 7);
    EXPECT_EQ(ReadFileBytes(foreign), "keep");
  }
}

}  // namespace
