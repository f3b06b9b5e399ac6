/*
 * Checks the tool search, the split into arguments and the choice of shell against real files and
 * the real environment. The search tests lay out directories under a temporary one, then make
 * tools appear in rising order of precedence or with chosen modes. Working directory, PATH and
 * SHELL belong to the whole process, so what a test changes must be put back before the next one
 * runs.
 */
#include "actions/browser_tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_temp_dir.h"

namespace {

void Write(const std::string& path, mode_t mode) {
  std::ofstream(path) << "exit 0\n";
  // A separate chmod, because the umask would cut the mode a new file gets.
  chmod(path.c_str(), mode);
}

// Runs the body with the working directory and PATH the test gives.
class ToolSearch : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(temp / "here");
    std::filesystem::create_directories(temp / "bin1");
    std::filesystem::create_directories(temp / "bin2");
    std::filesystem::current_path(temp / "here");
  }
  // Members are destroyed in reverse order, so saved has to stay declared below temp.
  TestTempDir temp;
  SavedCwdAndPath saved;  // put back before temp goes
};

TEST_F(ToolSearch, CurrentDirectoryFirstThenPathInOrderAnyCase) {
  // The relative and the empty entry are there to be skipped; to a POSIX shell the empty one would
  // mean the current directory.
  setenv("PATH", ("relative:" + (temp / "bin1") + "::" + (temp / "bin2")).c_str(), 1);
  // 0644 has no execute bit: a tool only needs to be readable.
  Write(temp / "bin2/View.Bat", 0644);
  EXPECT_EQ(FindBrowserTool("VIEW.BAT"), temp / "bin2/View.Bat");
  Write(temp / "bin1/view.bat", 0644);
  EXPECT_EQ(FindBrowserTool("VIEW.BAT"), temp / "bin1/view.bat");
  Write(temp / "here/VIEW.BAT", 0600);
  EXPECT_EQ(FindBrowserTool("VIEW.BAT"), temp / "here/VIEW.BAT");
  EXPECT_EQ(FindBrowserTool("EDIT.BAT"), "");
}

// A tool planted in the searched tree by someone else is refused: one
// that its group or others may write could have been.
TEST_F(ToolSearch, WritableToolInTheCurrentDirectoryIsRefused) {
  setenv("PATH", (temp / "bin1").c_str(), 1);
  Write(temp / "bin1/VIEW.BAT", 0644);
  // 0664 lets the group write, 0646 others and 0777 both; each time the search must go on to bin1.
  for (mode_t mode : {0664, 0646, 0777}) {
    Write(temp / "here/VIEW.BAT", mode);
    EXPECT_EQ(FindBrowserTool("VIEW.BAT"), temp / "bin1/VIEW.BAT") << mode;
  }
  // A relative "." in PATH does not bring it back.
  setenv("PATH", ".", 1);
  EXPECT_EQ(FindBrowserTool("VIEW.BAT"), "");
}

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
  // The pointer from getenv may go stale once setenv runs, so the value is copied first; old then
  // serves only as a null test.
  std::string saved = old ? old : "";
  std::string missing;
  setenv("SHELL", "/bin/sh", 1);
  EXPECT_EQ(FindUserShell(missing), "/bin/sh");
  // Not an executable file: sh from PATH instead.
  setenv("SHELL", "/nonexistent/zsh", 1);
  EXPECT_NE(FindUserShell(missing), "");
  std::string path = std::getenv("PATH");
  setenv("PATH", "/nonexistent", 1);
  missing.clear();
  EXPECT_EQ(FindUserShell(missing), "");
  EXPECT_EQ(missing, "/nonexistent/zsh");
  unsetenv("SHELL");
  EXPECT_EQ(FindUserShell(missing), "");
  EXPECT_EQ(missing, "sh");
  setenv("PATH", path.c_str(), 1);
  if (old) setenv("SHELL", saved.c_str(), 1); else unsetenv("SHELL");
  EXPECT_EQ(ShellKindOf("/usr/bin/bash"), ShellKind::kBash);
  EXPECT_EQ(ShellKindOf("/bin/zsh"), ShellKind::kZsh);
  EXPECT_EQ(ShellKindOf("/usr/bin/fish"), ShellKind::kFish);
  EXPECT_EQ(ShellKindOf("/bin/dash"), ShellKind::kOther);
}

}  // namespace
