/*
 * Exercises DOS path handling against a real directory tree, where C: stands for root_ and D: for
 * other_. Each fixture test first moves the process into a chosen directory and initialises the
 * path state from it, then resolves paths in one or both directions or changes drive and
 * directory. The current drive, its directories and the process's working directory are shared
 * state, so later expectations in a test depend on the calls before them. The last test does
 * without the fixture and sets up a drive table of its own.
 */
#include "support/dos_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/dos_dir.h"
#include "support/dos_tree_fixture.h"

namespace {

class DosPathTest : public DosTreeFixture {
 protected:
  // The chdir comes first because StartDosPaths takes the current drive and directory from the
  // working directory. A failed ASSERT leaves only this helper, and the calling test goes on.
  void StartIn(const std::string& host) {
    ASSERT_EQ(chdir(host.c_str()), 0) << host;
    StartDosPaths();
  }
  static std::string Cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
  }
  // Turns a failed resolution into "(none)", so that failing paths can stand in the same tables as
  // resolved ones.
  static std::string HostOf(const Str& dos) {
    std::string host;
    if (!DosToHostPath(dos, host)) return "(none)";
    return host;
  }
};

TEST_F(DosPathTest, EveryListedEntryRoundTrips) {
  StartIn(root_);
  for (const char* dir : {"", "sub"}) {
    int fd = open(Host(dir).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::vector<DosEntry> list;
    // The drive goes along only for the root listing; a subdirectory gets nullptr, the same
    // distinction OpenDosDir reports through root_of.
    ASSERT_TRUE(ReadDosDir(fd, *dir ? nullptr : FindDrive('C'), list));
    close(fd);
    Str prefix = Str::FromBytes(*dir ? "C:\\SUB\\" : "C:\\");
    for (const DosEntry& e : list) {
      // Without a host name there is no host path to compare with.
      if (e.host_name.empty()) continue;
      Str dos = prefix;
      dos += e.name;
      std::string host = Host(*dir ? "sub/" + e.host_name.str() : e.host_name.str());
      EXPECT_EQ(HostOf(dos), host) << dos.str();
      // Links are resolved on the way back, so the result would be the target's DOS name and not
      // e.name.
      if (e.host_name.view().ends_with("link")) continue;  // below
      LongStr back;
      EXPECT_TRUE(HostToDosPath(host, back)) << host;
      EXPECT_EQ(back, dos.str());
    }
  }
  // A host path is taken where it really leads.
  LongStr back;
  EXPECT_TRUE(HostToDosPath(Host("dirlink"), back));
  EXPECT_EQ(back, "C:\\SUB");
  // A relative path, counted from root_, where StartIn put the process.
  EXPECT_TRUE(HostToDosPath("sub/../filelink", back));
  EXPECT_EQ(back, "C:\\README.TXT");
  EXPECT_FALSE(HostToDosPath(top_, back));
  EXPECT_FALSE(HostToDosPath(Host("nichtda"), back));
}

TEST_F(DosPathTest, ResolvesCaseInsensitivelyAndTakesNewNamesAsGiven) {
  StartIn(root_);
  struct Case {
    Str dos;
    std::string host;
  } cases[] = {
      {"c:\\readme~1.txt", Host("Readme.txt")},
      {"C:\\readme.txt", Host("README.TXT")},  // the DOS name comes first
      {"c:\\müller.txt"_cp, Host("Müller.txt")},
      {"C:\\ESC_1M~1", Host("esc\x1b[1m")},
      {"C:\\my holiday notes.final.txt", Host("my holiday notes.final.txt")},
      {"C:\\SUB\\..\\.\\README.TXT", Host("README.TXT")},
      {"C:/SUB/DEEP", Host("sub/deep")},
      {"C:\\SUB\\", Host("sub")},
      {"C:", root_},
      {"C:\\", root_},
      {"D:\\", other_},
      {"C:\\Neue Datei.txt", Host("Neue Datei.txt")},
      {"C:\\NEU\\X.TXT", Host("NEU/X.TXT")},
      {"C:\\SUB\\größe.txt"_cp, Host("sub/größe.txt")},
      {"C:\\..", "(none)"},
      {"Q:\\X", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostOf(c.dos), c.host) << c.dos.str();
}

TEST_F(DosPathTest, RelativePathsCountFromTheDrivesCurrentDirectory) {
  StartIn(Host("sub"));
  // Sets D:'s directory without making D: current, so names without a letter still count from
  // C:\SUB. "C:..\SUB\DEEP\.." therefore goes from sub up to the root, down to sub and deep, and
  // back to sub.
  ASSERT_TRUE(ChangeDir("D:\\"));
  struct Case {
    Str dos;
    std::string host;
  } cases[] = {
      {"C:DEEP", Host("sub/deep")},
      {"INNERF~1.TXT", Host("sub/inner file.txt")},
      {"..\\README.TXT", Host("README.TXT")},
      {"C:..\\SUB\\DEEP\\..", Host("sub")},
      {"D:X", other_ + "/X"},
      {"\\RO.TXT", Host("ro.txt")},
  };
  for (const Case& c : cases) EXPECT_EQ(HostOf(c.dos), c.host) << c.dos.str();
}

TEST_F(DosPathTest, UserPaths) {
  StartIn(root_);
  struct Case {
    Str name;
    bool dos;
    std::string host;
  } cases[] = {
      {"C:\\RO.TXT", true, Host("ro.txt")},
      {"c:ro.txt", true, Host("ro.txt")},
      {"SUB\\DEEP", true, Host("sub/deep")},
      {"ZEK.OUT", false, Host("ZEK.OUT")},
      {"sub/inner file.txt", false, Host("sub/inner file.txt")},
      {"/tmp/a.out", false, "/tmp/a.out"},
      {"über.txt"_cp, false, Host("über.txt")},
      {"1:X", false, Host("1:X")},
      {"Q:\\X", true, ""},
  };
  // The form alone decides: "Q:\X" counts as a DOS path though no such drive exists, and so
  // resolves to nothing instead of to a host file, while "1:X" has no drive letter and stays a
  // host name.
  for (const Case& c : cases) {
    EXPECT_EQ(IsDosPath(c.name), c.dos) << c.name.str();
    EXPECT_EQ(ResolveUserPath(c.name), c.host) << c.name.str();
  }
}

TEST_F(DosPathTest, StartsInTheWorkingDirectory) {
  struct Case {
    std::string cwd;
    Str dir;
  } cases[] = {
      {Host(""), "C:\\"},
      {Host("sub/deep"), "C:\\SUB\\DEEP"},
      {Host(".hidden"), "C:\\HIDDEN~1"},
      {other_, "D:\\"},
  };
  for (const Case& c : cases) {
    StartIn(c.cwd);
    EXPECT_EQ(CurrentDir(), c.dir.str());
    EXPECT_EQ(CurrentDrive(), c.dir[0]);
    EXPECT_EQ(CurrentHostDir(), c.cwd);
    // The drive that is not current stands at its root.
    EXPECT_EQ(CurrentDirOf(c.dir[0] == 'C' ? 'd' : 'c').substr(1),
              ":\\");
  }
  EXPECT_EQ(CurrentDirOf('Q'), "");
}

TEST_F(DosPathTest, WorkingDirectoryOnNoDrive) {
  // The lowest letter becomes current at its root, whatever the table's
  // order; going back to the start returns to the working directory.
  SetDrives({MakeDrive('D', other_, ""), MakeDrive('C', root_, "")});
  StartIn(top_);
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(CurrentDir(), "C:\\");
  // C: is current already, but the process still stands in top_; this call is what moves it onto
  // the drive.
  ASSERT_TRUE(ChangeDrive('C'));
  ASSERT_TRUE(ChangeDir("C:\\SUB"));
  EXPECT_EQ(Cwd(), Host("sub"));
  EXPECT_TRUE(RestoreStartDir());
  EXPECT_EQ(Cwd(), top_);
  EXPECT_EQ(CurrentDir(), "C:\\");
}

TEST_F(DosPathTest, ChangeDirAndDrive) {
  StartIn(root_);
  MakeDir(other_ + "/x");
  ASSERT_TRUE(ChangeDir("SUB"));
  EXPECT_EQ(CurrentDir(), "C:\\SUB");
  EXPECT_EQ(Cwd(), Host("sub"));
  // Typed in lower case, yet CurrentDir gives the name in its DOS spelling.
  ASSERT_TRUE(ChangeDir("c:\\hidden~1"));
  EXPECT_EQ(CurrentDir(), "C:\\HIDDEN~1");
  EXPECT_EQ(Cwd(), Host(".hidden"));
  // Another drive's directory changes without moving the process.
  ASSERT_TRUE(ChangeDir("D:\\X"));
  EXPECT_EQ(CurrentDirOf('D'), "D:\\X");
  EXPECT_EQ(Cwd(), Host(".hidden"));
  // Failures change nothing.
  for (Str bad : {Str("C:\\README.TXT"), Str("C:\\NICHTDA"), Str("C:\\.."),
                  Str("Q:\\")})
    EXPECT_FALSE(ChangeDir(bad)) << bad.str();
  EXPECT_FALSE(ChangeDrive('Q'));
  EXPECT_EQ(CurrentDir(), "C:\\HIDDEN~1");
  // D: comes up in the directory set above while it was not current.
  ASSERT_TRUE(ChangeDrive('d'));
  EXPECT_EQ(CurrentDir(), "D:\\X");
  EXPECT_EQ(CurrentHostDir(), other_ + "/x");
  EXPECT_EQ(Cwd(), other_ + "/x");
  EXPECT_TRUE(RestoreStartDir());
  EXPECT_EQ(CurrentDir(), "C:\\");
  // The restore also resets drives other than the starting one: D: was at D:\X.
  EXPECT_EQ(CurrentDirOf('D'), "D:\\");
  EXPECT_EQ(Cwd(), root_);
}

TEST_F(DosPathTest, OpenDosDirTellsRootAndFilesystem) {
  StartIn(root_);
  dev_t dev = 0;
  const Drive* root_of = nullptr;
  // "C:" without a backslash means the drive's current directory, which is the root here.
  int fd = OpenDosDir("C:", dev, root_of);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(root_of, FindDrive('C'));
  EXPECT_EQ(dev, FindDrive('C')->dev);
  close(fd);
  fd = OpenDosDir("C:\\SUB", dev, root_of);
  ASSERT_GE(fd, 0);
  // root_of still held C: from the call before, so this shows that it is cleared for a directory
  // below the root.
  EXPECT_EQ(root_of, nullptr);
  close(fd);
  EXPECT_EQ(OpenDosDir("C:\\README.TXT", dev, root_of), -1);
  EXPECT_EQ(OpenDosDir("Q:", dev, root_of), -1);
}

// With "/" as the drive's directory, joining must not double the slash: C:\TMP gives "/tmp", not
// "//tmp". Relies on the host having a /tmp that is no link.
TEST(DosPathOfSlash, DriveAtTheHostRoot) {
  SetDrives({MakeDrive('C', "/", "")});
  std::string host;
  EXPECT_TRUE(DosToHostPath("C:\\", host));
  EXPECT_EQ(host, "/");
  EXPECT_TRUE(DosToHostPath("C:\\TMP", host));
  EXPECT_EQ(host, "/tmp");
  LongStr dos;
  EXPECT_TRUE(HostToDosPath("/", dos));
  EXPECT_EQ(dos, "C:\\");
  EXPECT_TRUE(HostToDosPath("/tmp/", dos));
  EXPECT_EQ(dos, "C:\\TMP");
  // Empties the drive table, so that no later test finds a drive over the whole host.
  SetDrives({});
}
}
