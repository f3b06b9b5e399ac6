#include "support/dos_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

#include "support/dos_time.h"
#include "support/worker_pool.h"
#include "support/dos_tree_fixture.h"

namespace {

class DosDirTest : public DosTreeFixture {
 protected:
  // Closing the handle here is fine because the entries own their strings. The checks are EXPECT,
  // since gtest's ASSERT macros return without a value and don't compile in a function that
  // returns a list.
  std::vector<DosEntry> List(const std::string& host, const Drive* root_of) {
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(fd, 0) << host;
    std::vector<DosEntry> list;
    EXPECT_TRUE(ReadDosDir(fd, root_of, list));
    close(fd);
    return list;
  }
};

// Order is by unsigned byte: "README.TXT" precedes "README~1.TXT" because "." is 2Eh and "~" is
// 7Eh, and 9Ah puts "M\x9ALLER.TXT" after "MYHOLI~1.TXT". Attributes add up, so .bashrc is archive
// 20h plus hidden 02h, 22h. A link's size is the length of its target path, hence 10 for filelink.
TEST_F(DosDirTest, RootListsLabelThenEveryEntryInNameOrder) {
  struct Row {
    std::string_view name;
    uint8_t attr;
    int64_t size;
    std::string_view host;
  } rows[] = {
      {"LANGESLA.BEL", 0x08, 0, ""},
      {"BAD_~1.TXT", 0x20, 0, "bad\xFF.txt"},
      {"BASHRC~1", 0x22, 0, ".bashrc"},
      {"DIRLINK", 0x04, 3, "dirlink"},
      {"ESC_1M~1", 0x20, 0, "esc\x1b[1m"},
      {"FIFO", 0x04, 0, "fifo"},
      {"FILELINK", 0x04, 10, "filelink"},
      {"HIDDEN~1", 0x12, 0, ".hidden"},
      {"MYHOLI~1.TXT", 0x20, 0, "my holiday notes.final.txt"},
      {"M\x9ALLER.TXT", 0x20, 0, "Müller.txt"},
      {"README.TXT", 0x20, 5, "README.TXT"},
      {"README~1.TXT", 0x20, 1, "Readme.txt"},
      {"RO.TXT", 0x21, 9, "ro.txt"},
      {"SUB", 0x10, 0, "sub"},
  };
  std::vector<DosEntry> list = List(root_, FindDrive('C'));
  // Must stop the test on a mismatch, as the loop indexes rows by the listing's length.
  ASSERT_EQ(list.size(), std::size(rows));
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(list[i].name.view(), rows[i].name);
    // The casts make gtest print a failing attribute as a number instead of a character.
    EXPECT_EQ(int(list[i].attr), int(rows[i].attr));
    EXPECT_EQ(list[i].size, rows[i].size);
    EXPECT_EQ(list[i].host_name, rows[i].host);
  }
  uint32_t stamp = PackDosTime(2001, 2, 3, 4, 5, 6);
  EXPECT_EQ(list[0].time, stamp);  // the label carries the root's date
  EXPECT_EQ(list[10].time, stamp);
}

// A null root_of selects the dot entries in place of a label. They stand before the sorted part,
// so DEEP follows at index 2.
TEST_F(DosDirTest, SubdirectoryStartsWithDotEntries) {
  std::vector<DosEntry> list = List(Host("sub"), nullptr);
  ASSERT_EQ(list.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(list[i].name.view(), i == 0 ? "." : "..");
    EXPECT_EQ(list[i].attr, 0x10);
    EXPECT_TRUE(list[i].host_name.empty());
  }
  EXPECT_EQ(list[2].name.view(), "DEEP");
  EXPECT_EQ(list[3].name.view(), "INNERF~1.TXT");
  EXPECT_EQ(list[3].size, 3);
  // "." and ".." carry the directory's own date, not the entries'.
  struct stat st;
  ASSERT_EQ(stat(Host("sub").c_str(), &st), 0);
  EXPECT_EQ(list[0].time, DosTimeFromUnix(st.st_mtime));
  EXPECT_EQ(list[1].time, list[0].time);
}

TEST_F(DosDirTest, RootWithoutLabelHasNoLabelEntry) {
  SetDrives({MakeDrive('C', root_, "")});
  std::vector<DosEntry> list = List(root_, FindDrive('C'));
  // The first entry is a file, which shows that a root without a label gets no dot entries in its
  // place either.
  EXPECT_EQ(list.front().name.view(), "BAD_~1.TXT");
  // A short label has no dot, a label of nine or more characters one.
  DosEntry e;
  // With -1 as the handle, LabelEntry takes the date from the drive's host directory.
  EXPECT_FALSE(LabelEntry(*FindDrive('C'), -1, e));
  SetDrives({MakeDrive('C', root_, "DATEN"), MakeDrive('D', root_, "ABCDEFGHI")});
  ASSERT_TRUE(LabelEntry(*FindDrive('C'), -1, e));
  EXPECT_EQ(e.name.view(), "DATEN");
  ASSERT_TRUE(LabelEntry(*FindDrive('D'), -1, e));
  EXPECT_EQ(e.name.view(), "ABCDEFGH.I");
}

TEST_F(DosDirTest, SameNamesOnEveryReadAndNoNameTwice) {
  int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::vector<DosEntry> first, second;
  ASSERT_TRUE(ReadDosDir(fd, nullptr, first));
  // Works because ReadHostNames seeks back to the start. Without that the second read would begin
  // at the end and yield just "." and "..".
  ASSERT_TRUE(ReadDosDir(fd, nullptr, second));  // same handle, read again
  close(fd);
  ASSERT_EQ(first.size(), second.size());
  std::set<std::string> seen;
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].name.view(), second[i].name.view());
    EXPECT_EQ(first[i].host_name, second[i].host_name);
    // insert reports false for a name already in the set. ReadDosDir's sort relies on distinct
    // names, as its comparison has no further tie-breaker.
    EXPECT_TRUE(seen.insert(first[i].name.str()).second) << first[i].name.str();
  }
}

TEST_F(DosDirTest, LargeDirectoryListsTheSameOnOneThreadAndOnMany) {
  // Enough entries that their status calls are split over threads; every
  // kind of entry among them, in no order of their DOS names.
  std::string big = Host("big");
  MakeDir(big);
  // 5000 entries exceed the 4096 from which ReadDosDir splits its status calls. 7919 shares no
  // factor with 5000, so i * 7919 % 5000 gives every number from 0 to 4999 once, but scattered: 0,
  // 2919, 838 and so on. No name is therefore created twice.
  for (int i = 0; i < 5000; ++i) {
    std::string name = "big/" + std::to_string(i * 7919 % 5000) +
                       (i % 3 ? " long name.text" : ".TXT");
    if (i % 97 == 0) {
      MakeDir(Host(name));
    } else if (i % 101 == 0) {
      ASSERT_EQ(symlink("../README.TXT", Host(name).c_str()), 0);
    } else {
      // Sizes run from 0 to 12, so a status stored in the wrong slot is likely to show up in the
      // comparison below.
      MakeFile(name, std::string(static_cast<std::size_t>(i % 13), 'x'));
      if (i % 7 == 0) {
        ASSERT_EQ(chmod(Host(name).c_str(), 0444), 0);
      }
    }
  }
  std::vector<DosEntry> one = List(big, nullptr);
  // The reference listing has to be read before StartWorkers, while the calling thread does all
  // the work.
  EXPECT_EQ(LastSplitThreads(), 1);
  // Idle workers take their share of the status calls; on a busy machine
  // one may wake too late for so small a directory, so a few tries.
  StartWorkers(7);
  std::vector<DosEntry> many;
  int ran_on = 1;
  for (int tries = 0; tries < 5 && ran_on == 1; ++tries) {
    many = List(big, nullptr);
    ran_on = LastSplitThreads();
  }
  // Stopped before the ASSERTs below, which would leave the test early and the workers running.
  StopWorkers();
  EXPECT_GT(ran_on, 1);
  ASSERT_EQ(one.size(), 5002u);  // "." and ".." too
  ASSERT_EQ(many.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    SCOPED_TRACE(one[i].host_name);
    EXPECT_EQ(many[i].name.view(), one[i].name.view());
    EXPECT_EQ(many[i].host_name, one[i].host_name);
    EXPECT_EQ(many[i].attr, one[i].attr);
    EXPECT_EQ(many[i].size, one[i].size);
    EXPECT_EQ(many[i].time, one[i].time);
    EXPECT_EQ(many[i].ino, one[i].ino);
    // Indexes 0 and 1 are the dot entries and 2 is the first sorted one, so the first pair to
    // compare is 2 and 3. Strict less-than also rules out duplicate names.
    if (i > 2) {
      EXPECT_LT(one[i - 1].name.view(), one[i].name.view());
    }
  }
}

TEST_F(DosDirTest, AliasNumbersFollowTheHostNamesPresent) {
  // A new name that sorts first takes the first number: the DOS name moves
  // to another file, which is why entries carry their host names.
  std::vector<DosEntry> before = List(root_, nullptr);
  MakeFile("Readme.TXT", "");  // README~1 now goes to this one
  std::vector<DosEntry> after = List(root_, nullptr);
  auto host_of = [](const std::vector<DosEntry>& l,
                    std::string_view name) -> std::string {
    for (const DosEntry& e : l)
      if (e.name.view() == name) return e.host_name.str();
    return std::string();
  };
  EXPECT_EQ(host_of(before, "README~1.TXT"), "Readme.txt");
  EXPECT_EQ(host_of(after, "README~1.TXT"), "Readme.TXT");
  EXPECT_EQ(host_of(after, "README~2.TXT"), "Readme.txt");
}

TEST_F(DosDirTest, OpenSubdirStaysOnItsFilesystemAndNeverFollowsLinks) {
  int root = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(root, 0);
  dev_t dev = FindDrive('C')->dev;
  std::vector<DosEntry> list;
  ASSERT_TRUE(ReadDosDir(root, FindDrive('C'), list));
  auto entry = [&](std::string_view name) {
    for (const DosEntry& e : list)
      if (e.name.view() == name) return e;
    // The failure has to be recorded here: the blank entry returned next has no host name, so
    // OpenDosSubdir would answer -1 and the refusal checks below would pass for the wrong reason.
    ADD_FAILURE() << name;
    return DosEntry();
  };
  int fd = OpenDosSubdir(root, entry("SUB"), dev);
  ASSERT_GE(fd, 0);
  std::vector<DosEntry> sub;
  EXPECT_TRUE(ReadDosDir(fd, nullptr, sub));
  EXPECT_EQ(sub.size(), 4u);
  close(fd);
  EXPECT_EQ(OpenDosSubdir(root, entry("SUB"), dev + 1), -1);  // other fs
  EXPECT_EQ(OpenDosSubdir(root, entry("DIRLINK"), dev), -1);
  EXPECT_EQ(OpenDosSubdir(root, entry("README.TXT"), dev), -1);
  // The label has an empty host name, which is refused before any open is tried.
  EXPECT_EQ(OpenDosSubdir(root, entry("LANGESLA.BEL"), dev), -1);
  // A directory swapped for a link after it was listed leads nowhere.
  ASSERT_EQ(rename(Host("sub").c_str(), Host("sub2").c_str()), 0);
  // list was read before the swap, so its SUB entry still holds the host name "sub", which is now
  // a link that O_NOFOLLOW refuses.
  ASSERT_EQ(symlink("sub2", Host("sub").c_str()), 0);
  EXPECT_EQ(OpenDosSubdir(root, entry("SUB"), dev), -1);
  close(root);
}

TEST_F(DosDirTest, UnreadableHandleGivesEmptyListing) {
  int fd = open(Host("README.TXT").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Starts with three entries to show that a failed read also clears what the caller passed in.
  std::vector<DosEntry> list(3);
  EXPECT_FALSE(ReadDosDir(fd, nullptr, list));
  EXPECT_TRUE(list.empty());
  close(fd);
}

}  // namespace

TEST_F(DosDirTest, ManyLongNamesKeepTheirHostNames) {
  // More names than one block of packed names holds, short and long ones
  // mixed, so the listing is filled across blocks that are given back (the
  // fixture's own files are listed too).
  constexpr int kFiles = 6000;
  std::set<std::string> made;
  for (int i = 0; i < kFiles; ++i) {
    std::string name = i % 3 ? "f" + std::to_string(i) + ".dat"
                             : "a long name number " + std::to_string(i);
    MakeFile(name, "");
    made.insert(name);
  }
  std::vector<DosEntry> list = List(root_, nullptr);
  std::set<std::string> listed;
  std::set<std::string> dos_names;
  for (const DosEntry& e : list) {
    if (e.host_name.empty()) continue;
    listed.insert(e.host_name.str());
    dos_names.insert(e.name.str());
  }
  for (const std::string& name : made) EXPECT_TRUE(listed.count(name)) << name;
  EXPECT_EQ(dos_names.size(), listed.size());
}

TEST_F(DosDirTest, ListingsLendTheirLongNamesAndCopiesOwnTheirs) {
  // A large directory, then a small one read on the same thread after it,
  // each read with a block for the long names (which only the small one
  // uses: the large one's names would be held twice) and without: the
  // same listing, and copies kept after the block is gone still hold
  // every name.
  std::string big = Host("big");
  MakeDir(big);
  for (int i = 0; i < 5000; ++i)
    MakeFile("big/" + std::to_string(i * 7919 % 5000) +
                 (i % 3 ? " long name.text" : ".TXT"),
             "");
  MakeFile("a name longer than fifteen bytes.txt", "");
  for (const std::string& dir : {big, root_}) {
    SCOPED_TRACE(dir);
    std::vector<DosEntry> owned = List(dir, nullptr), kept;
    {
      int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
      ASSERT_GE(fd, 0);
      LongNameBlock block;
      std::vector<DosEntry> lent;
      ASSERT_TRUE(ReadDosDir(fd, nullptr, lent, &block));
      close(fd);
      EXPECT_EQ(block != nullptr, dir == root_);
      kept = lent;
    }
    ASSERT_EQ(kept.size(), owned.size());
    for (std::size_t i = 0; i < owned.size(); ++i) {
      EXPECT_EQ(kept[i].name.view(), owned[i].name.view());
      EXPECT_EQ(kept[i].host_name, owned[i].host_name);
      EXPECT_EQ(kept[i].ino, owned[i].ino);
    }
  }
}
