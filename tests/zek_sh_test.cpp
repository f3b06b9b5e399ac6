// The shell function of shell/zek.sh, run in bash and zsh around a stand-in
// for the program that writes a given directory into ZEK_CWD_FILE.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "support/test_temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string SourceDir() { return ZEK_TEST_SOURCE_DIR; }

std::string FindShell(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// The stand-in: records its arguments and the file it was given, writes
// FAKE_DIR into that file when FAKE_DIR is set, ends with FAKE_STATUS.
const char kFakeZek[] =
    "#!/bin/sh\n"
    "printf '<%s>' \"$@\" > \"$FAKE_LOG/args\"\n"
    "printf '%s' \"$ZEK_CWD_FILE\" > \"$FAKE_LOG/cwd_file\"\n"
    "if [ -n \"${FAKE_DIR+set}\" ]; then\n"
    "  printf '%s' \"$FAKE_DIR\" > \"$ZEK_CWD_FILE\"\n"
    "fi\n"
    "exit \"${FAKE_STATUS:-0}\"\n";

// What the shell reports after the call: the function's status, whether
// ZEK_CWD_FILE is still set, and the directory it stands in.
const char kDriver[] =
    ". \"$ZEK_SH\"\n"
    "cd \"$START\" || exit 90\n"
    "zek \"$@\"\n"
    "st=$?\n"
    "printf '%s\\n%s\\n%s' \"$st\" \"${ZEK_CWD_FILE-unset}\" \"$PWD\"\n";

struct ShellResult {
  int status = -1;
  std::string cwd_file_var;
  std::string pwd;
};

class ZekShell : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    shell = FindShell(GetParam());
    // The setup installs both shells; a skip would hide a broken setup.
    ASSERT_FALSE(shell.empty())
        << GetParam() << " is not installed (scripts/setup.sh installs it)";
    char* real = realpath(tmp.path.c_str(), nullptr);
    root = real;
    free(real);
    for (const char* d : {"start", "target", "odd dir\n", "bin", "log"})
      ASSERT_EQ(mkdir((root + "/" + d).c_str(), 0755), 0);
    ASSERT_EQ(symlink((root + "/start").c_str(), (root + "/to-start").c_str()),
              0);
    std::ofstream(root + "/plain") << "x";
    fake = root + "/bin/zek";
    std::ofstream(fake) << kFakeZek;
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  }

  // Runs the function with args; env adds to or (with nullopt) removes
  // from the environment of the shell.
  ShellResult Run(const std::vector<std::string>& args,
                  const std::map<std::string, std::optional<std::string>>&
                      env) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      setenv("ZEK_SH", (SourceDir() + "/shell/zek.sh").c_str(), 1);
      setenv("START", (root + "/start").c_str(), 1);
      setenv("FAKE_LOG", (root + "/log").c_str(), 1);
      setenv("ZEK_BIN", fake.c_str(), 1);
      setenv("TMPDIR", root.c_str(), 1);
      unsetenv("FAKE_DIR");
      unsetenv("FAKE_STATUS");
      unsetenv("ZEK_CWD_FILE");
      for (const auto& [name, value] : env) {
        if (value)
          setenv(name.c_str(), value->c_str(), 1);
        else
          unsetenv(name.c_str());
      }
      std::vector<const char*> argv = {shell.c_str()};
      if (std::string(GetParam()) == "zsh") argv.push_back("-f");
      argv.push_back("-c");
      argv.push_back(kDriver);
      argv.push_back("driver");
      for (const std::string& a : args) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      execv(shell.c_str(), const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;

    ShellResult r;
    std::size_t a = text.find('\n');
    std::size_t b = text.find('\n', a + 1);
    if (a == std::string::npos || b == std::string::npos) {
      ADD_FAILURE() << "no report from the shell: " << text;
      return r;
    }
    r.status = std::stoi(text.substr(0, a));
    r.cwd_file_var = text.substr(a + 1, b - a - 1);
    r.pwd = text.substr(b + 1);
    return r;
  }

  std::string Log(const std::string& name) {
    std::ifstream in(root + "/log/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TestTempDir tmp;
  std::string shell, root, fake;
};

TEST_P(ZekShell, ChangesDirectoryOnlyWhenToldAnotherOne) {
  const std::string t = root;
  struct Case {
    const char* name;
    std::optional<std::string> dir;  // what the program writes, if anything
    std::string status;
    std::string pwd;  // where the shell stands afterwards
  } cases[] = {
      {"a directory", t + "/target", "0", t + "/target"},
      {"the status is kept", t + "/target", "3", t + "/target"},
      {"blanks and a line end", t + "/odd dir\n", "0", t + "/odd dir\n"},
      {"nothing written", std::nullopt, "5", t + "/start"},
      {"an empty file", "", "0", t + "/start"},
      {"no such directory", t + "/nowhere", "0", t + "/start"},
      {"a file, not a directory", t + "/plain", "0", t + "/start"},
      // The same directory by another name: the shell keeps its own name.
      {"the directory it stands in", t + "/to-start", "0", t + "/start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::optional<std::string>> env = {
        {"FAKE_DIR", c.dir}, {"FAKE_STATUS", c.status}};
    ShellResult r = Run({"*.TXT"}, env);
    EXPECT_EQ(r.status, std::stoi(c.status));
    EXPECT_EQ(r.pwd, c.pwd);
    // ZEK_CWD_FILE was set for that one call, and its file is gone.
    EXPECT_EQ(r.cwd_file_var, "unset");
    std::string cwd_file = Log("cwd_file");
    EXPECT_EQ(cwd_file.rfind(t + "/", 0), 0u) << cwd_file;
    EXPECT_FALSE(fs::exists(cwd_file)) << cwd_file;
  }
}

TEST_P(ZekShell, PassesEveryArgumentAsItIs) {
  ShellResult r = Run({"my file.txt", "", "*.DOC", "/V", "$HOME", "a\nb"},
                      {{"FAKE_DIR", root + "/target"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Log("args"), "<my file.txt><><*.DOC></V><$HOME><a\nb>");
  EXPECT_EQ(r.pwd, root + "/target");
}

TEST_P(ZekShell, FindsTheProgramInPathWithoutZekBin) {
  ShellResult r = Run({"x"}, {{"ZEK_BIN", std::nullopt},
                              {"PATH", root + "/bin:/usr/bin:/bin"},
                              {"FAKE_DIR", root + "/target"},
                              {"FAKE_STATUS", "4"}});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(Log("args"), "<x>");
  EXPECT_EQ(r.pwd, root + "/target");
}

TEST_P(ZekShell, AMissingProgramLeavesNoFileBehind) {
  ShellResult r = Run({"x"}, {{"ZEK_BIN", std::nullopt},
                              {"PATH", root + "/log:/usr/bin:/bin"}});
  EXPECT_EQ(r.status, 127);
  EXPECT_EQ(r.pwd, root + "/start");
  for (const auto& e : fs::directory_iterator(root))
    EXPECT_EQ(e.path().filename().string().rfind("zek-cwd.", 0),
              std::string::npos)
        << e.path();
}

INSTANTIATE_TEST_SUITE_P(Shells, ZekShell, ::testing::Values("bash", "zsh"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

}  // namespace
