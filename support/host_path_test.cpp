/*
 * Checks JoinHost against a table of literal paths, covering a dir that ends in a slash, the root,
 * an empty dir and a relative one.
 */
#include "support/host_path.h"

#include <gtest/gtest.h>

namespace {

TEST(HostPath, JoinPutsOneSlashBetween) {
  struct Case {
    const char* dir;
    const char* name;
    const char* path;
  } cases[] = {
      {"/srv/data", "a.txt", "/srv/data/a.txt"},
      {"/srv/data/", "a.txt", "/srv/data/a.txt"},
      {"/", "tmp", "/tmp"},
      {"", "x", "/x"},
      {"rel", "sub/x", "rel/sub/x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JoinHost(c.dir, c.name), c.path) << c.dir << " + " << c.name;
}

}  // namespace
