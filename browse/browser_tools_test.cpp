/*
 * Tests the tool search, the copy, the argument split and the choice of shell on real files and
 * environment variables. The ToolSearch fixture makes a working directory "here" and two more
 * directories; a test then sets PATH, plants candidates and looks at which path FindBrowserTool
 * gives back. Ownership is tried by changing the files' owners and passing a ToolOwner, while the
 * process itself keeps its user. The tests that call chown or lchown to other users need root.
 */
#include "browse/browser_tools.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_temp_dir.h"

namespace {

// The chmod gives the exact mode, since the umask takes bits away at creation: 0666 under umask
// 022 would become 0644. An existing file is rewritten and gets the new mode.
void Write(const std::string& path, mode_t mode) {
  std::ofstream(path) << "exit 0\n";
  chmod(path.c_str(), mode);
}

// Runs the body with the working directory and PATH the test gives.
class ToolSearch : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(temp / "here");
    std::filesystem::create_directories(temp / "bin1");
    std::filesystem::create_directories(temp / "bin2");
    // Whatever umask the tests run under: the places are the user's own.
    for (const char* dir : {"here", "bin1", "bin2"}) chmod((temp / dir).c_str(), 0755);
    // The search begins in the current directory, so a file put into "here" competes ahead of
    // those on PATH.
    std::filesystem::current_path(temp / "here");
  }
  TestTempDir temp;
  // Constructed before SetUp changes the directory; members are destroyed in reverse order, so it
  // must stay declared after temp.
  SavedCwdAndPath saved;  // put back before temp goes
};

// The files are added from the last place to the first and none is removed, so a new one has to
// win over those already there.
TEST_F(ToolSearch, CurrentDirectoryFirstThenPathInOrderAnyCase) {
  // The relative entry and the empty one between the two colons must not disturb the order of the
  // two absolute directories.
  setenv("PATH", ("relative:" + (temp / "bin1") + "::" + (temp / "bin2")).c_str(), 1);
  Write(temp / "bin2/View.Bat", 0644);
  EXPECT_EQ(FindBrowserTool("VIEW.BAT").Path(), temp / "bin2/View.Bat");
  Write(temp / "bin1/view.bat", 0644);
  EXPECT_EQ(FindBrowserTool("VIEW.BAT").Path(), temp / "bin1/view.bat");
  Write(temp / "here/VIEW.BAT", 0600);
  EXPECT_EQ(FindBrowserTool("VIEW.BAT").Path(), temp / "here/VIEW.BAT");
  EXPECT_EQ(FindBrowserTool("EDIT.BAT").Path(), "");
}

// A tool planted in the searched tree by someone else is refused: one
// that its group or others may write could have been.
TEST_F(ToolSearch, WritableToolInTheCurrentDirectoryIsRefused) {
  setenv("PATH", (temp / "bin1").c_str(), 1);
  Write(temp / "bin1/VIEW.BAT", 0644);
  // 0664 gives write permission to the group, 0646 to others, 0777 to both. Root has no private
  // group, so the group bit alone is enough for a refusal. A failure prints the mode in decimal,
  // 436 for 0664.
  for (mode_t mode : {0664, 0646, 0777}) {
    Write(temp / "here/VIEW.BAT", mode);
    EXPECT_EQ(FindBrowserTool("VIEW.BAT").Path(), temp / "bin1/VIEW.BAT") << mode;
  }
  // A relative "." in PATH does not bring it back.
  setenv("PATH", ".", 1);
  // The 0777 file from the last round is still in "here", and bin1 is no longer on PATH, so no
  // candidate is left.
  EXPECT_EQ(FindBrowserTool("VIEW.BAT").Path(), "");
}

// Users the rule is tried for; the tests run as root, so files and links
// of "another user" are made with chown.
constexpr uid_t kUser = 1;        // daemon: a user with a private group
constexpr gid_t kUserGroup = 1;
constexpr uid_t kOther = 65534;   // nobody
constexpr gid_t kOtherGroup = 65534;

// With kLinkToLink the target of VIEW.BAT is itself a link; with kLinkToProc it is a file of the
// proc file system, which the test neither creates nor changes.
enum class Entry { kFile, kLink, kLinkToLink, kLinkToProc, kFifo, kDir };

// One place on PATH with one entry VIEW.BAT, and whether the user may run
// it. A link's target is a file in a directory of its own.
struct TrustCase {
  const char* what;
  mode_t dir_mode;
  // Only the group varies; the test gives the place to root in every case.
  gid_t dir_group;
  Entry entry;
  uid_t file_owner;
  gid_t file_group;
  // Also the mode asked for when the entry is a FIFO or a directory; not used for kLinkToProc.
  mode_t file_mode;
  // Has an effect only for the three link kinds; the other rows put 0 here.
  uid_t link_owner;
  // Passed to FindBrowserTool as the owner to check for; the process does not change its user.
  ToolOwner user;
  bool runs;
};

// A failed ASSERT ends only this function, or only the lambda inside it, but still marks the test
// as failed.
void MakeEntry(const std::string& dir, const TrustCase& c, const std::string& other) {
  std::string tool = dir + "/VIEW.BAT";
  std::string target = other + "/script";
  auto file = [&](const std::string& path) {
    Write(path, c.file_mode);
    ASSERT_EQ(chown(path.c_str(), c.file_owner, c.file_group), 0);
  };
  // The file, FIFO and directory cases create the entry itself and return. The link cases prepare
  // a target and break to the shared symlink call below.
  switch (c.entry) {
    case Entry::kFile: file(tool); return;
    case Entry::kFifo:
      ASSERT_EQ(mkfifo(tool.c_str(), c.file_mode), 0);
      ASSERT_EQ(chown(tool.c_str(), c.file_owner, c.file_group), 0);
      return;
    case Entry::kDir:
      ASSERT_EQ(mkdir(tool.c_str(), c.file_mode), 0);
      ASSERT_EQ(chown(tool.c_str(), c.file_owner, c.file_group), 0);
      return;
    case Entry::kLink: file(target); break;
    case Entry::kLinkToLink:
      // The file at the end of the chain would pass by itself, so the second link is what the
      // refusal rests on.
      file(target + ".real");
      ASSERT_EQ(symlink((target + ".real").c_str(), target.c_str()), 0);
      break;
    case Entry::kLinkToProc: target = "/proc/self/cmdline"; break;
  }
  ASSERT_EQ(symlink(target.c_str(), tool.c_str()), 0);
  // lchown changes the link itself; chown would follow it and change the target's owner.
  ASSERT_EQ(lchown(tool.c_str(), c.link_owner, c.file_group), 0);
}

// Rows that differ in one value show what decides. A 0664 tool of group 1 in a 0775 directory of
// group 1 passes when the private group is 1, because OthersMayWrite then returns false for both.
// Without a private group, or with the directory in group 65534, the same tool is refused.
TEST_F(ToolSearch, OnlyToolsNobodyElseCouldHavePutThereRun) {
  const ToolOwner user = {kUser, kUserGroup};
  const ToolOwner user_without_group = {kUser, kNoPrivateGroup};
  // The values CurrentToolOwner gives for root.
  const ToolOwner root = {0, kNoPrivateGroup};
  const TrustCase cases[] = {
      {"own tool", 0755, 0, Entry::kFile, kUser, 0, 0644, 0, user, true},
      {"root's tool", 0755, 0, Entry::kFile, 0, 0, 0755, 0, user, true},
      {"another user's tool", 0755, 0, Entry::kFile, kOther, 0, 0644, 0, user, false},
      {"group may write the tool", 0755, 0, Entry::kFile, kUser, 0, 0664, 0, user, false},
      {"others may write the tool", 0755, 0, Entry::kFile, kUser, 0, 0646, 0, user, false},
      {"0777 directory, not sticky", 0777, 0, Entry::kFile, 0, 0, 0755, 0, user, false},
      {"0777 directory, not sticky, as root", 0777, 0, Entry::kFile, 0, 0, 0755, 0, root, false},
      {"sticky 1777 directory, root's tool", 01777, 0, Entry::kFile, 0, 0, 0755, 0, user, true},
      {"sticky 1777 directory, own tool", 01777, 0, Entry::kFile, kUser, 0, 0644, 0, user, true},
      {"sticky 1777 directory, another's tool", 01777, 0, Entry::kFile, kOther, 0, 0644, 0, user, false},
      {"umask 002, private group", 0775, kUserGroup, Entry::kFile, kUser, kUserGroup, 0664, 0, user, true},
      {"umask 002, no private group", 0775, kUserGroup, Entry::kFile, kUser, kUserGroup, 0664, 0, user_without_group, false},
      {"umask 002, the group is somebody else's", 0775, kOtherGroup, Entry::kFile, kUser, kUserGroup, 0664, 0, user, false},
      {"own link to own tool", 0755, 0, Entry::kLink, kUser, 0, 0644, kUser, user, true},
      {"own link as root", 0755, 0, Entry::kLink, 0, 0, 0755, 0, root, true},
      {"another user's link to root's script", 0755, 0, Entry::kLink, 0, 0, 0755, kOther, user, false},
      {"another user's link to root's script, as root", 0755, 0, Entry::kLink, 0, 0, 0755, kOther, root, false},
      {"another user's link to /proc/self/cmdline", 0755, 0, Entry::kLinkToProc, 0, 0, 0, kOther, root, false},
      {"own link in a 0777 directory", 0777, 0, Entry::kLink, kUser, 0, 0644, kUser, user, false},
      {"own link to a tool others may write", 0755, 0, Entry::kLink, kUser, 0, 0666, kUser, user, false},
      {"own link to a link", 0755, 0, Entry::kLinkToLink, kUser, 0, 0644, kUser, user, false},
      {"own FIFO", 0755, 0, Entry::kFifo, kUser, 0, 0644, 0, user, false},
      {"own directory", 0755, 0, Entry::kDir, kUser, 0, 0755, 0, user, false},
  };
  int n = 0;
  for (const TrustCase& c : cases) {
    // A fresh place and target directory for each row, so no entry of an earlier row can be found.
    std::string dir = temp / ("place" + std::to_string(++n));
    std::string other = temp / ("target" + std::to_string(n));
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    MakeEntry(dir, c, other);
    ASSERT_EQ(chown(dir.c_str(), 0, c.dir_group), 0);
    // Set by chmod and after the chown: the umask does not apply to it, so 0777 and the sticky
    // 01777 arrive in full.
    ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
    setenv("PATH", dir.c_str(), 1);
    // Root may open files whatever their owner, so a refusal comes from the ownership and mode
    // rules and not from a failed open.
    BrowserTool tool = FindBrowserTool("VIEW.BAT", c.user);
    EXPECT_EQ(tool.Found(), c.runs) << c.what;
    if (c.runs) {
      // For a link the path is that of the link, not of its target.
      EXPECT_EQ(tool.Path(), dir + "/VIEW.BAT") << c.what;
    }
  }
}

// The same rule in the current directory, the searched tree: a refused
// tool there gives way to the one on PATH.
TEST_F(ToolSearch, AnotherUsersLinkInTheCurrentDirectoryIsNotFollowed) {
  setenv("PATH", (temp / "bin1").c_str(), 1);
  Write(temp / "bin1/VIEW.BAT", 0644);
  // The script is acceptable both times; between the two searches only the link's owner changes,
  // from 65534 to 0.
  Write(temp / "root-script", 0755);
  ASSERT_EQ(symlink((temp / "root-script").c_str(), (temp / "here/view.bat").c_str()), 0);
  ASSERT_EQ(lchown((temp / "here/view.bat").c_str(), kOther, kOtherGroup), 0);
  EXPECT_EQ(FindBrowserTool("VIEW.BAT").Path(), temp / "bin1/VIEW.BAT");
  ASSERT_EQ(lchown((temp / "here/view.bat").c_str(), 0, 0), 0);
  EXPECT_EQ(FindBrowserTool("VIEW.BAT").Path(), temp / "here/view.bat");
}

// What runs is what was checked: a tool swapped after the check does not
// reach the copy, and the copy is the user's alone.
TEST_F(ToolSearch, TheCopyHoldsTheCheckedBytes) {
  setenv("PATH", (temp / "bin1").c_str(), 1);
  std::string tool_path = temp / "bin1/VIEW.BAT";
  std::ofstream(tool_path) << "echo checked\n";
  chmod(tool_path.c_str(), 0644);
  BrowserTool tool = FindBrowserTool("VIEW.BAT");
  ASSERT_TRUE(tool.Found());
  std::string swapped = temp / "bin1/new";
  std::ofstream(swapped) << "echo swapped\n";
  // rename puts another file under the name, while the descriptor in tool still refers to the old
  // one.
  ASSERT_EQ(rename(swapped.c_str(), tool_path.c_str()), 0);
  std::string copy = temp / "copy";
  // Longer than the tool and with a wider mode: writing over it in place could leave its tail and
  // would keep 0666.
  std::ofstream(copy) << "an old copy, longer than the tool\n";
  chmod(copy.c_str(), 0666);
  ASSERT_TRUE(CopyBrowserTool(tool, copy));
  EXPECT_EQ(ReadFileBytes(copy), "echo checked\n");
  struct stat st;
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // A default BrowserTool has descriptor -1, so the copy gives up before it touches the target
  // path.
  EXPECT_FALSE(CopyBrowserTool(BrowserTool(), temp / "none"));
  EXPECT_NE(access((temp / "none").c_str(), F_OK), 0);
}

TEST(ToolOwner, PrivateGroupIsTheUsersOwnGroupOnly) {
  EXPECT_EQ(PrivateGroupOf(0), kNoPrivateGroup);
  // daemon's group daemon has no other members; nobody's group is
  // nogroup, which is not named as the user.
  ASSERT_NE(getpwnam("daemon"), nullptr);
  ASSERT_NE(getgrnam("daemon"), nullptr);
  EXPECT_EQ(PrivateGroupOf(getpwnam("daemon")->pw_uid), getgrnam("daemon")->gr_gid);
  EXPECT_EQ(PrivateGroupOf(65534), kNoPrivateGroup);
  // A user id expected to have no passwd entry, which takes the early return after getpwuid.
  EXPECT_EQ(PrivateGroupOf(4242424), kNoPrivateGroup);
  EXPECT_EQ(CurrentToolOwner().uid, getuid());
}

// The rows cover a dot in the directory name, two dots in the file name, no dot, and a leading
// dot. "Langer Name.tar.gz" is split at its last dot, and the dot in "a.b" plays no part because
// the directory is cut off first.
TEST(ToolArguments, HostFormsOfPathNameExtensionAndDirectory) {
  struct Case {
    const char* path;
    std::vector<std::string> args;
  } cases[] = {
      {"/srv/DOCS/BRIEF.TXT", {"/srv/DOCS/BRIEF.TXT", "BRIEF", ".TXT", "/srv/DOCS/"}},
      {"/srv/a.b/Langer Name.tar.gz",
       {"/srv/a.b/Langer Name.tar.gz", "Langer Name.tar", ".gz", "/srv/a.b/"}},
      {"/srv/README", {"/srv/README", "README", "", "/srv/"}},
      {"/home/u/.bashrc", {"/home/u/.bashrc", ".bashrc", "", "/home/u/"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolArguments(c.path), c.args) << c.path;
}

TEST(UserShell, ShellVariableThenShOnPath) {
  const char* old = std::getenv("SHELL");
  // Copied, because the setenv calls below may invalidate the string getenv returned.
  std::string saved = old ? old : "";
  std::string missing;
  setenv("SHELL", "/bin/sh", 1);
  EXPECT_EQ(FindUserShell(missing), "/bin/sh");
  // Not an executable file: sh from PATH instead.
  setenv("SHELL", "/nonexistent/zsh", 1);
  // Needs an sh on the PATH the tests were started with.
  EXPECT_NE(FindUserShell(missing), "");
  std::string path = std::getenv("PATH");
  setenv("PATH", "/nonexistent", 1);
  // A successful search leaves missing untouched, so it is emptied to show that the next call
  // fills it.
  missing.clear();
  EXPECT_EQ(FindUserShell(missing), "");
  EXPECT_EQ(missing, "/nonexistent/zsh");
  unsetenv("SHELL");
  EXPECT_EQ(FindUserShell(missing), "");
  EXPECT_EQ(missing, "sh");
  // There is no fixture here, so the variables are put back by hand; the EXPECT checks do not stop
  // the test on failure, so this line is still reached.
  setenv("PATH", path.c_str(), 1);
  if (old) setenv("SHELL", saved.c_str(), 1); else unsetenv("SHELL");
  EXPECT_EQ(ShellKindOf("/usr/bin/bash"), ShellKind::kBash);
  EXPECT_EQ(ShellKindOf("/bin/zsh"), ShellKind::kZsh);
  EXPECT_EQ(ShellKindOf("/usr/bin/fish"), ShellKind::kFish);
  EXPECT_EQ(ShellKindOf("/bin/dash"), ShellKind::kOther);
}

}  // namespace
