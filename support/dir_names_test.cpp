#include "support/dir_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_drive_tree.h"

namespace {

class DirNamesTest : public DriveTreeTest {};

// A directory of names of one length, of as many names as fill the read
// buffer several times over, or just once, or a name more than once.
TEST_F(DirNamesTest, EveryNameOnceHoweverManyReadsItTakes) {
  struct Case {
    std::size_t length;
    std::size_t count;
  };
  // A record of a name of 255 bytes takes 280 bytes: 29 of them and those
  // of "." and ".." fill a buffer, the 30th needs the next read.
  const Case cases[] = {{1, 9}, {255, 29}, {255, 30}, {255, 200}, {40, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.count));
    std::string dir = TopDir("d" + std::to_string(c.length) + "_" +
                             std::to_string(c.count));
    std::vector<std::string> made;
    for (std::size_t i = 0; i < c.count; ++i) {
      std::string number = std::to_string(i);
      std::string name = number + std::string(c.length - number.size(), 'n');
      int fd = open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0) << name;
      close(fd);
      made.push_back(name);
    }
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::vector<std::string> first, again;
    ASSERT_TRUE(ReadNewHostNames(fd, first));
    ASSERT_TRUE(ReadHostNames(fd, again));  // from the start once more
    close(fd);
    std::sort(made.begin(), made.end());
    std::sort(first.begin(), first.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(first, made);
    EXPECT_EQ(again, made);
  }
}

}  // namespace
