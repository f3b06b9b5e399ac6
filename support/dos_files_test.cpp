/*
 * Runs the DOS file services on the fixture's tree, with sub as the working directory, so that
 * names without a drive or directory can be tested too. Searches are checked by the entry they
 * return, and deletions by looking at the host afterwards with lstat, which sees links themselves
 * and not their targets.
 */
#include "support/dos_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/dos_path.h"
#include "support/dos_tree_fixture.h"

namespace {

class DosFilesTest : public DosTreeFixture {
 protected:
  // The working directory is set before StartDosPaths, and the cases depend on it: "INNERF~1.TXT"
  // and "C:INNERF~1.TXT" are found in sub, "..\RO.TXT" in the root.
  void SetUp() override {
    DosTreeFixture::SetUp();
    ASSERT_EQ(chdir(Host("sub").c_str()), 0);
    StartDosPaths();
  }
};

// "C:\SUB\DEEP\*.*" can be met by the "." entry alone, while "*.TXT" there needs a file. The long
// holiday name is no DOS name and matches through the host name comparison. "C:\SUB\" fails
// because nothing follows the last backslash.
TEST_F(DosFilesTest, FileExists) {
  struct Case {
    Str name;
    bool exists;
  } cases[] = {
      {"C:\\README.TXT", true},      {"c:\\readme~1.txt", true},
      {"C:\\SUB", true},             {"C:\\HIDDEN~1", true},
      {"C:\\BASHRC~1", true},        {"C:\\FIFO", true},
      {"C:\\*.TXT", true},           {"C:\\SUB\\*.TXT", true},
      {"C:\\SUB\\DEEP\\*.*", true},  {"C:\\SUB\\DEEP\\*.TXT", false},
      {"C:\\R?.TXT", true},          {"C:\\R?.C", false},
      {"C:\\LANGESLA.BEL", true},    {"C:\\NICHTDA.TXT", false},
      {"C:\\NICHTDA\\*.*", false},   {"Q:\\*.*", false},
      {"INNERF~1.TXT", true},        {"C:INNERF~1.TXT", true},
      {"..\\RO.TXT", true},          {"C:\\my holiday notes.final.txt", true},
      {"C:\\SUB\\", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileExists(c.name), c.exists) << c.name.str();
}

TEST_F(DosFilesTest, FindFirstHonoursTheAttributeSet) {
  struct Case {
    Str pattern;
    uint8_t attr_set;
    std::string_view found;  // empty: nothing found
  } cases[] = {
      {"C:\\*.*", 0x3F, "LANGESLA.BEL"},  // the label comes first in a root
      {"C:\\*.*", 0x00, "BAD_~1.TXT"},    // no hidden, system, directory
      {"C:\\B*", 0x00, ""},               // BASHRC~1 is hidden
      {"C:\\B*", 0x02, "BASHRC~1"},
      {"C:\\F*", 0x00, ""},               // FIFO, FILELINK are system
      {"C:\\F*", 0x04, "FIFO"},
      {"C:\\S*", 0x00, ""},
      {"C:\\S*", 0x10, "SUB"},
      {"C:\\SUB\\*.*", 0x10, "."},
      {"C:\\SUB\\DEEP\\*.*", 0x08, "LANGESLA.BEL"},  // from any directory
      {"C:\\*.TXT", 0x08, ""},
      {"D:*.*", 0x08, ""},                // D: has no label
      {"C:\\RO.TXT", 0x00, "RO.TXT"},     // read-only needs no bit
  };
  for (const Case& c : cases) {
    DosEntry e;
    // An empty expected name stands for a miss, so hit must be the opposite of found.empty().
    bool hit = DosFindFirst(c.pattern, c.attr_set, e);
    EXPECT_EQ(hit, !c.found.empty()) << c.pattern.str();
    if (hit) {
      EXPECT_EQ(e.name.view(), c.found) << c.pattern.str();
    }
  }
  DosEntry e;
  // "*." takes names without an extension. With no attribute bits, the search passes over the
  // label, BAD_~1.TXT for its extension, BASHRC~1 as hidden and DIRLINK as a system entry, and
  // stops at ESC_1M~1.
  ASSERT_TRUE(DosFindFirst("C:\\*.", 0x00, e));
  EXPECT_EQ(e.name.view(), "ESC_1M~1");
  EXPECT_EQ(e.host_name, "esc\x1b[1m");
}

// The steps share one tree and their order counts: "inner file.txt" serves as proof that deleting
// DIRLINK spared its target, and is itself deleted further down.
TEST_F(DosFilesTest, DeleteKeepsTheDosRules) {
  struct stat st;
  // Read-only: refused even for root, and the file stays.
  EXPECT_EQ(DeleteFile("C:\\RO.TXT"), kDosAccessDenied);
  EXPECT_EQ(lstat(Host("ro.txt").c_str(), &st), 0);
  // A link goes, its target stays.
  EXPECT_EQ(DeleteFile("C:\\FILELINK"), 0);
  EXPECT_NE(lstat(Host("filelink").c_str(), &st), 0);
  EXPECT_EQ(lstat(Host("README.TXT").c_str(), &st), 0);
  EXPECT_EQ(DeleteFile("C:\\DIRLINK"), 0);
  EXPECT_EQ(lstat(Host("sub/inner file.txt").c_str(), &st), 0);
  // An alias deletes the file it stands for, and only that one.
  EXPECT_EQ(DeleteFile("C:\\README~1.TXT"), 0);
  EXPECT_NE(lstat(Host("Readme.txt").c_str(), &st), 0);
  EXPECT_EQ(lstat(Host("README.TXT").c_str(), &st), 0);
  EXPECT_EQ(DeleteFile("C:\\FIFO"), 0);
  EXPECT_EQ(DeleteFile("C:\\SUB"), kDosAccessDenied);
  EXPECT_EQ(DeleteFile("C:\\NICHTDA.TXT"), kDosFileNotFound);
  EXPECT_EQ(DeleteFile("C:\\RO.TXT\\X"), kDosPathNotFound);
  EXPECT_EQ(DeleteFile("Q:\\X"), kDosPathNotFound);
  // A host path, relative to the working directory.
  EXPECT_EQ(DeleteFile("inner file.txt"), 0);
  EXPECT_EQ(DeleteHostFile(Host("my holiday notes.final.txt")), 0);
  EXPECT_FALSE(HostFileExists(Host("my holiday notes.final.txt")));
}

TEST_F(DosFilesTest, HostFileExistsSeesDanglingLinks) {
  // The target doesn't exist, so a check that followed the link would report nothing there.
  ASSERT_EQ(symlink("nichtda", Host("dangling").c_str()), 0);
  EXPECT_TRUE(HostFileExists(Host("dangling")));
  EXPECT_TRUE(HostFileExists(Host("sub")));
  EXPECT_FALSE(HostFileExists(Host("nichtda")));
}

TEST_F(DosFilesTest, VolumeLabel) {
  SetDrives({MakeDrive('C', root_, "LANGESLABEL"), MakeDrive('D', other_, ""),
             MakeDrive('E', other_, "DATEN")});
  // Run again because the drives were replaced after SetUp had called it. The empty prefix then
  // means C:, whose tree holds the working directory.
  StartDosPaths();
  struct Case {
    Str prefix;
    std::string_view label;
  } cases[] = {
      {"C:", "LANGESLABEL "},  {"c:\\", "LANGESLABEL "},
      {"D:", "            "},  {"E:", "DATEN       "},
      {"Q:", "            "},  {"", "LANGESLABEL "},  // the current drive
  };
  for (const Case& c : cases)
    EXPECT_EQ(VolumeLabel(c.prefix).view(), c.label) << c.prefix.str();
}

// DosFindFirst cuts the pattern off at the length of this result, so it has to be an exact prefix
// of the path. In "A\B:C" the backslash decides and the colon is not looked at; "C:\" is its own
// directory part.
TEST(DirOfPath, Cases) {
  struct Case {
    Str path, dir;
  } cases[] = {
      {"C:\\A\\B.TXT", "C:\\A\\"}, {"C:B.TXT", "C:"}, {"B.TXT", ""},
      {"C:\\", "C:\\"},            {"", ""},          {"A\\B:C", "A\\"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DirOfPath(c.path).str(), c.dir.str()) << c.path.str();
}

}  // namespace
