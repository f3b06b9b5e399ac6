// For the tests of the DOS view: a small host tree as drives C: and D:
// (test_drive_tree.h), with the names that make the mapping hard (long,
// colliding, hidden, not UTF-8, with control bytes), a read-only file, a
// FIFO and links to a file and a directory.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/test_drive_tree.h"

class DosTreeFixture : public DriveTreeTest {
 protected:
  void SetUp() override {
    DriveTreeTest::SetUp();
    if (HasFatalFailure()) return;
    root_ = TopDir("c");
    other_ = TopDir("d");
    MakeFile("README.TXT", "12345");
    MakeFile("Readme.txt", "1");
    MakeFile("my holiday notes.final.txt", "");
    MakeFile(".bashrc", "");
    MakeFile("Müller.txt", "");
    MakeFile("bad\xFF.txt", "");
    MakeFile("esc\x1b[1m", "");
    MakeFile("ro.txt", "read only");
    ASSERT_EQ(chmod(Host("ro.txt").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("README.TXT", Host("filelink").c_str()), 0);
    ASSERT_EQ(symlink("sub", Host("dirlink").c_str()), 0);
    MakeDir(Host(".hidden"));
    MakeDir(Host("sub"));
    MakeFile("sub/inner file.txt", "abc");
    MakeDir(Host("sub/deep"));
    // A known stamp: 3 February 2001, 04:05:06 local time.
    std::tm tm{};
    tm.tm_year = 101, tm.tm_mon = 1, tm.tm_mday = 3;
    tm.tm_hour = 4, tm.tm_min = 5, tm.tm_sec = 6, tm.tm_isdst = -1;
    stamp_ = mktime(&tm);
    SetTime("README.TXT");
    SetTime("sub");
    SetTime("");
    SetDrives({MakeDrive('C', root_, "LANGESLABEL"), MakeDrive('D', other_, "")});
  }

  // The host path of a name below the root of C:.
  std::string Host(std::string_view rel) const {
    return rel.empty() ? root_ : root_ + "/" + std::string(rel);
  }

  void MakeDir(const std::string& path) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
  }
  void MakeFile(std::string_view rel, std::string_view content) {
    int fd = open(Host(rel).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << rel;
    ASSERT_EQ(write(fd, content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
    close(fd);
  }
  void SetTime(std::string_view rel) {
    struct timespec ts[2] = {{stamp_, 0}, {stamp_, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Host(rel).c_str(), ts, AT_SYMLINK_NOFOLLOW),
              0);
  }

  std::string root_, other_;
  std::time_t stamp_ = 0;
};
