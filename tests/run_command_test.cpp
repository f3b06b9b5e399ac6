#include "tests/run_command.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_temp_dir.h"

// A run that never started must not pass for the program's own failure:
// the test that sees exit status 127 also sees why.
TEST(RunCommand, ARunThatCannotStartSaysWhy) {
  TestTempDir dir;
  std::string not_runnable = dir / "ZEK";
  std::ofstream(not_runnable) << "#!/bin/sh\n";
  ASSERT_EQ(chmod(not_runnable.c_str(), 0644), 0);
  struct Case {
    std::string program;
    std::string why;
  } cases[] = {
      {dir / "missing", "ENOENT"},
      {not_runnable, "EACCES"},
  };
  for (const Case& c : cases) {
    CommandResult r = RunCommand({c.program}, {}, "");
    EXPECT_EQ(r.status, 127) << c.program;
    EXPECT_EQ(r.err, "exec " + c.program + ": " + c.why + "\n");
    EXPECT_EQ(r.out, "") << c.program;
  }
}
