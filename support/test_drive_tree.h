// For tests: a temporary tree whose directories become drives of the drive
// table. The tree lies below its real path (the temporary directory may
// lie behind a link, and the drives hold real paths); the working
// directory is put back and the table emptied when the test ends.
#pragma once

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/drives.h"
#include "support/test_temp_dir.h"

// A drive of the table for a directory.
inline Drive MakeDrive(char letter, const std::string& dir,
                       std::string_view label,
                       DriveKind kind = DriveKind::Local) {
  Drive d;
  d.letter = letter;
  d.host_dir = dir;
  d.kind = kind;
  d.label = Text<11>::FromBytes(label);
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) d.dev = st.st_dev;
  return d;
}

class DriveTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    char real[PATH_MAX];
    ASSERT_NE(realpath(temp_.path.c_str(), real), nullptr);
    top_ = real;
  }

  void TearDown() override {
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
    SetDrives({});
  }

  // Makes the directory name below the top and gives its path.
  std::string TopDir(const std::string& name) {
    std::string path = top_ + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    return path;
  }

  TestTempDir temp_;
  std::string old_cwd_, top_;
};
