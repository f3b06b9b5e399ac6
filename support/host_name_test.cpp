/*
 * Checks the length limits of in-place storage, then who owns the bytes after copies, moves, loans
 * and swaps. Comparing pointers with the lender's block shows whether a name still borrows.
 */
#include "support/host_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(HostName, HoldsNamesOfEveryLengthWithAZeroAfterThem) {
  // 15 is the last length held in place, 16 the first that needs a block.
  for (std::size_t n : {0, 1, 14, 15, 16, 17, 255}) {
    std::string bytes(n, 'x');
    // A different last byte shows a name cut short or shifted by one.
    if (n > 0) bytes[n - 1] = 'y';
    HostName name(bytes);
    EXPECT_EQ(name.size(), n);
    EXPECT_EQ(name.empty(), n == 0);
    EXPECT_EQ(name, bytes);
    EXPECT_EQ(name.c_str()[n], '\0') << n;
  }
}

TEST(HostName, CopiesAndMovesOwnTheirBytes) {
  // Nine and thirty bytes: one name in place, one in a block.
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
    // first is destroyed by now, so a shared block would show here.
    EXPECT_EQ(kept, bytes);
    kept = kept;
    EXPECT_EQ(kept.str(), bytes);
  }
}

TEST(HostName, BorrowedNamesLendTheirBytesOnlyInPlace) {
  for (std::string bytes : {"short.txt", "a name longer than fifteen.txt"}) {
    SCOPED_TRACE(bytes);
    bool long_name = bytes.size() > HostName::kInlineMost;
    std::string block = bytes;  // the listing's block, with its zero byte
    HostName borrowed, other("other");
    borrowed.Borrow(block);
    EXPECT_EQ(borrowed, bytes);
    EXPECT_EQ(borrowed.c_str()[bytes.size()], '\0');
    // A short name is copied in place even by Borrow, so only the long one points into the block.
    EXPECT_EQ(borrowed.c_str() == block.data(), long_name);
    HostName copied(borrowed), assigned;
    assigned = borrowed;
    swap(borrowed, other);  // passes the loan on
    EXPECT_EQ(other, bytes);
    EXPECT_EQ(borrowed, "other");
    EXPECT_EQ(other.c_str() == block.data(), long_name);
    HostName moved(std::move(other)), move_assigned;
    move_assigned = std::move(moved);
    EXPECT_NE(move_assigned.c_str(), block.data());
    // The same length overwrites the block where it stands, so a name still pointing into it would
    // read question marks.
    block.assign(block.size(), '?');  // the listing is gone
    EXPECT_EQ(copied, bytes);
    EXPECT_EQ(assigned, bytes);
    EXPECT_EQ(move_assigned, bytes);
  }
}
