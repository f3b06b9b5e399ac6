#include "support/host_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(HostName, HoldsNamesOfEveryLengthWithAZeroAfterThem) {
  for (std::size_t n : {0, 1, 14, 15, 16, 17, 255}) {
    std::string bytes(n, 'x');
    if (n > 0) bytes[n - 1] = 'y';
    HostName name(bytes);
    EXPECT_EQ(name.size(), n);
    EXPECT_EQ(name.empty(), n == 0);
    EXPECT_EQ(name, bytes);
    EXPECT_EQ(name.c_str()[n], '\0') << n;
  }
}

TEST(HostName, CopiesAndMovesOwnTheirBytes) {
  for (std::string bytes : {"short.txt", "a name longer than fifteen.txt"}) {
    HostName kept;
    {
      HostName first(bytes);
      kept = first;
      HostName moved(std::move(first));
      EXPECT_EQ(moved, bytes);
      EXPECT_TRUE(first.empty());
      HostName assigned;
      assigned = std::move(moved);
      EXPECT_EQ(assigned, bytes);
    }
    EXPECT_EQ(kept, bytes);
    kept = kept;
    EXPECT_EQ(kept.str(), bytes);
  }
}
