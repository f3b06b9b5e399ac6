/*
 * Checks stamps on real temporary files, by reading them back and by asking stat directly.
 */
#include "support/file_time.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/dos_time.h"
#include "support/test_temp_dir.h"

namespace {

TEST(FileTime, SetAndReadBack) {
  TestTempDir dir;
  std::string file = dir / "stamped";
  std::ofstream(file) << "x";
  // Seconds are even because DOS counts them in steps of two; 1980 and 2107 are the ends of its
  // year range.
  for (uint32_t packed : {PackDosTime(1980, 1, 1, 0, 0, 0),
                          PackDosTime(2001, 2, 3, 4, 5, 6),
                          PackDosTime(2107, 12, 31, 23, 59, 58)}) {
    SetFileTime(file, packed);
    EXPECT_EQ(GetFileTime(file), static_cast<int64_t>(packed));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, UnixFromDosTime(packed));
  }
}

TEST(FileTime, AMissingFileStaysMissing) {
  TestTempDir dir;
  std::string file = dir / "missing";
  EXPECT_EQ(GetFileTime(file), -1);
  SetFileTime(file, PackDosTime(2001, 2, 3, 4, 5, 6));
  // stat must still fail: setting a stamp may not create the file.
  struct stat st;
  EXPECT_NE(stat(file.c_str(), &st), 0);
}

}  // namespace
