// The shell functions of shell/zek.sh (bash and zsh) and shell/zek.fish,
// run around a stand-in for the program that writes a given directory into
// ZEK_CWD_FILE: called from a script, and typed into an interactive shell
// in tmux, where Ctrl-C reaches the program through the terminal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "support/test_temp_dir.h"
#include "support/test_wait.h"
#include "tests/run_command.h"
#include "tests/run_zek.h"
#include "tests/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

std::string SourceDir() { return ZEK_TEST_SOURCE_DIR; }

// The stand-in: records its arguments, its own path and the file it was
// given, writes FAKE_DIR into that file when FAKE_DIR is set, waits to be
// stopped when its first argument is WAIT, ends with FAKE_STATUS.
const char kFakeZek[] =
    "#!/bin/sh\n"
    "printf '<%s>' \"$@\" > \"$FAKE_LOG/args\"\n"
    "printf '%s' \"$0\" > \"$FAKE_LOG/program\"\n"
    "printf '%s' \"$ZEK_CWD_FILE\" > \"$FAKE_LOG/cwd_file\"\n"
    "if [ -n \"${FAKE_DIR+set}\" ]; then\n"
    "  printf '%s' \"$FAKE_DIR\" > \"$ZEK_CWD_FILE\"\n"
    "fi\n"
    "if [ \"$1\" = WAIT ]; then echo FAKE-WAITING; sleep 60; fi\n"
    "exit \"${FAKE_STATUS:-0}\"\n";

// How each shell is started and loads its function. The driver reports
// after the call: the function's status, whether ZEK_CWD_FILE is still
// set, and the directory the shell stands in.
struct ShellKind {
  const char* name;
  const char* function_file;  // below the source folder
  std::vector<std::string> script_flags;  // before the driver text
  bool args_after_name;  // the driver's arguments follow a $0 word
  const char* driver;
  std::vector<std::string> interactive_flags;
  const char* status_var;  // the last status in that shell's syntax
  const char* user_hook;     // a prompt hook of the user's own
};

const char kPosixDriver[] =
    ". \"$ZEK_SH\"\n"
    "cd \"$START\" || exit 90\n"
    "zek \"$@\"\n"
    "st=$?\n"
    "printf '%s\\n%s\\n%s' \"$st\" \"${ZEK_CWD_FILE-unset}\" \"$PWD\"\n";

const char kFishDriver[] =
    "source \"$ZEK_SH\"\n"
    "cd \"$START\"; or exit 90\n"
    "zek $argv\n"
    "set st $status\n"
    "set v unset\n"
    "set -q ZEK_CWD_FILE; and set v $ZEK_CWD_FILE\n"
    "printf '%s\\n%s\\n%s' $st $v \"$PWD\"\n";

const ShellKind kShells[] = {
    {"bash", "shell/zek.sh", {"-c"}, true, kPosixDriver,
     {"--norc", "--noprofile", "-i"}, "$?",
     "PROMPT_COMMAND='echo x >> \"$FAKE_LOG/hook\"'"},
    {"zsh", "shell/zek.sh", {"-f", "-c"}, true, kPosixDriver, {"-f", "-i"},
     "$?", "precmd() { echo x >> \"$FAKE_LOG/hook\"; }"},
    {"fish", "shell/zek.fish", {"--no-config", "-c"}, false, kFishDriver,
     {"--no-config", "-i"}, "$status",
     "function fish_prompt; echo x >> \"$FAKE_LOG/hook\"; echo '$ '; end"},
};

const ShellKind& Kind(const std::string& name) {
  for (const ShellKind& k : kShells)
    if (name == k.name) return k;
  return kShells[0];
}

struct ShellResult {
  int status = -1;
  std::string cwd_file_var;
  std::string pwd;
};

// Waits up to 10 s until the file holds a whole line, one the shell in
// the pane writes; the file's text then, or what it held when time ran out.
std::string WaitForLine(const std::string& file) {
  std::string text;
  WaitUntil([&] {
    text = ReadFileBytes(file);
    return !text.empty() && text.back() == '\n';
  });
  return text;
}

class ZekShell : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    shell = FindTool(GetParam());
    ASSERT_FALSE(shell.empty())
        << GetParam() << " is not installed (scripts/setup.sh installs it)";
    function_file = SourceDir() + "/" + Kind(GetParam()).function_file;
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

  // Runs the function with args, the shell started in root; env adds to
  // or (with nullopt) removes from the environment of the shell.
  ShellResult Run(const std::vector<std::string>& args,
                  const CommandEnv& env) {
    const ShellKind& kind = Kind(GetParam());
    CommandEnv all = {{"ZEK_SH", function_file},
                      {"START", root + "/start"},
                      {"FAKE_LOG", root + "/log"},
                      {"ZEK_BIN", fake},
                      {"TMPDIR", root},
                      {"HOME", root},
                      {"FAKE_DIR", std::nullopt},
                      {"FAKE_STATUS", std::nullopt},
                      {"ZEK_CWD_FILE", std::nullopt}};
    for (const auto& [name, value] : env) all[name] = value;
    std::vector<std::string> argv = {shell};
    argv.insert(argv.end(), kind.script_flags.begin(), kind.script_flags.end());
    argv.push_back(kind.driver);
    if (kind.args_after_name) argv.push_back("driver");
    argv.insert(argv.end(), args.begin(), args.end());
    CommandResult run = RunCommand(argv, all, root);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string& text = run.out;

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

  // Starts the shell, interactive, in the pane of tmux, in a clean
  // environment for the functions and the program over tree; env adds
  // ZEK_BIN and the rest a test needs.
  bool OpenShell(Tmux& tmux, const FixtureTree& tree,
                 std::map<std::string, std::string> env, int width) {
    env.insert({{"PATH", "/usr/bin:/bin"},
                {"TERM", "xterm"},
                {"HOME", root},
                {"TMPDIR", root},
                {"FAKE_LOG", root + "/log"},
                {"ZEK_DRIVES", "C=" + tree.Path("c")},
                {"PS1", "$ "}});
    std::string command = Tmux::InCleanEnvironment(env, ShellQuote(shell));
    for (const std::string& f : Kind(GetParam()).interactive_flags)
      command += " " + f;
    return tmux.Open("exec " + command, width, 25);
  }

  // Has the shell in the pane write its status and $PWD into a report
  // file of its own (extra typed after it) and waits until that line is
  // whole; the line then.
  std::string Report(const Tmux& tmux, const std::string& extra = "") {
    std::string file = root + "/log/report" + std::to_string(++reports);
    tmux.TypeLine("echo \"" + std::string(Kind(GetParam()).status_var) +
                  " $PWD\" > " + ShellQuote(file) + extra);
    return WaitForLine(file);
  }

  // The temporary files of the functions left in root.
  std::vector<std::string> TempFiles() {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(root)) {
      std::string name = e.path().filename();
      if (name.rfind("zek-cwd.", 0) == 0) left.push_back(name);
    }
    return left;
  }

  std::string Log(const std::string& name) {
    std::ifstream in(root + "/log/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TestTempDir tmp;
  std::string shell, function_file, root, fake;
  int reports = 0;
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
      // A run that a signal ended did not end in order.
      {"ended by Ctrl-C", t + "/target", "130", t + "/start"},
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

// Installed, the function sits in share/zek and the program in bin: it
// runs that one without any setting, also when loaded by a relative name;
// ZEK_BIN still comes first.
TEST_P(ZekShell, FindsTheProgramInstalledBesideIt) {
  const std::string file = fs::path(function_file).filename();
  fs::create_directories(root + "/share/zek");
  fs::copy_file(function_file, root + "/share/zek/" + file);
  ASSERT_EQ(mkdir((root + "/decoy").c_str(), 0755), 0);
  const std::string decoy = root + "/decoy/zek";
  fs::copy_file(fake, decoy);
  const std::string path = root + "/decoy:/usr/bin:/bin";
  struct Case {
    const char* name;
    std::string zek_sh;
    std::optional<std::string> zek_bin;
    std::string program;
  } cases[] = {
      {"no setting", root + "/share/zek/" + file, std::nullopt, fake},
      {"loaded by a relative name", "share/zek/" + file, std::nullopt, fake},
      {"ZEK_BIN first", root + "/share/zek/" + file, decoy, decoy},
      {"nothing beside it: PATH", function_file, std::nullopt, decoy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellResult r = Run({"x"}, {{"ZEK_SH", c.zek_sh},
                                {"ZEK_BIN", c.zek_bin},
                                {"PATH", path},
                                {"FAKE_DIR", root + "/target"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Log("program"), c.program);
    EXPECT_EQ(r.pwd, root + "/target");
  }
}

// Typed into an interactive shell on a terminal: Ctrl-C stops the program
// (the stand-in, after it has written a directory, and the real program at
// its deletion prompt); the shell stays where it was, keeps the user's own
// Ctrl-C trap, and no temporary file is left. A run after it still works.
TEST_P(ZekShell, OnATerminalCtrlCLeavesNothingBehind) {
  ASSERT_TRUE(Tmux::Installed()) << "tmux is not installed (scripts/setup.sh)";
  const ShellKind& kind = Kind(GetParam());
  const bool posix = std::string(kind.name) != "fish";
  FixtureTree tree;
  tree.File("c/OLD.BAK", "old");
  Tmux tmux(root + "/tmux.socket");
  ASSERT_TRUE(OpenShell(tmux, tree,
                        {{"ZEK_BIN", fake},
                         {"FAKE_DIR", root + "/target"},
                         {"REAL_ZEK", ZekBin()}},
                        100));

  // Each step ends with a report line written to a file of its own.
  auto report = [&](const std::string& extra) { return Report(tmux, extra); };
  auto temp_files = [&] { return TempFiles(); };
  const std::string start = root + "/start";
  tmux.TypeLine((posix ? ". " : "source ") + ShellQuote(function_file));
  if (posix) tmux.TypeLine("trap 'echo USER-TRAP' INT");
  tmux.TypeLine("cd " + ShellQuote(start));
  ASSERT_EQ(report(""), "0 " + start + "\n") << tmux.Screen();

  tmux.TypeLine("zek WAIT");
  ASSERT_TRUE(tmux.WaitFor("FAKE-WAITING")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForForegroundJob()) << tmux.Processes();
  tmux.Run("send-keys -t zek C-c");
  EXPECT_EQ(report(""), "130 " + start + "\n")
      << tmux.Screen() << tmux.Processes();
  EXPECT_EQ(temp_files(), std::vector<std::string>{});

  tmux.TypeLine("ZEK_BIN=\"$REAL_ZEK\" zek OLD.BAK /DEL");
  ASSERT_TRUE(tmux.WaitFor("gelöscht werden (J/N) ?")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForForegroundJob()) << tmux.Processes();
  tmux.Run("send-keys -t zek C-c");
  EXPECT_EQ(report(""), "130 " + start + "\n")
      << tmux.Screen() << tmux.Processes();
  EXPECT_EQ(temp_files(), std::vector<std::string>{});
  EXPECT_TRUE(tree.Exists("c/OLD.BAK"));

  if (posix) {
    std::string traps = root + "/log/traps";
    tmux.TypeLine("trap > " + ShellQuote(traps));
    report("");
    std::ifstream in(traps);
    std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("USER-TRAP"), std::string::npos) << text;
  }

  tmux.TypeLine("zek again");
  EXPECT_EQ(report(""), "0 " + root + "/target\n") << tmux.Screen();
  EXPECT_EQ(Log("args"), "<again>");
  EXPECT_EQ(temp_files(), std::vector<std::string>{});
}

// Ctrl-Z during a run and fg afterwards, typed into an interactive shell
// with a prompt hook of the user's own: a pick in the browser, and the
// single hit of a run stopped at its deletion prompt, leave the shell in
// the hit's directory; the user's hook still runs; no temporary file is
// left; and the file of a run never resumed goes when the shell exits.
TEST_P(ZekShell, CtrlZAndFgKeepTheChangeOfDirectory) {
  ASSERT_TRUE(Tmux::Installed()) << "tmux is not installed (scripts/setup.sh)";
  const ShellKind& kind = Kind(GetParam());
  const bool posix = std::string(kind.name) != "fish";
  FixtureTree tree;
  tree.File("c/DOCS/A.TXT", "a");
  tree.File("c/DOCS/B.TXT", "b");
  tree.File("c/OLD.BAK", "old");
  Tmux tmux(root + "/tmux.socket");
  ASSERT_TRUE(OpenShell(tmux, tree, {{"ZEK_BIN", ZekBin()}}, 80));

  // Each report is a line written to a file of its own, complete once it
  // ends with its line end; the directory after the status.
  auto report = [&] {
    std::string text = Report(tmux);
    return text.substr(text.find(' ') + 1);
  };
  auto temp_files = [&] { return TempFiles(); };
  auto hook_runs = [&] {
    std::ifstream in(root + "/log/hook");
    return std::count(std::istreambuf_iterator<char>(in),
                      std::istreambuf_iterator<char>(), '\n');
  };
  const std::string start = root + "/start";
  tmux.TypeLine(kind.user_hook);
  tmux.TypeLine((posix ? ". " : "source ") + ShellQuote(function_file));
  tmux.TypeLine("cd " + ShellQuote(start));
  ASSERT_EQ(report(), start + "\n") << tmux.Screen();

  struct Run {
    const char* line;
    const char* wait_for;  // on the screen before Ctrl-Z and after fg
    const char* answer;    // the key that ends the run after fg
    std::string end_dir;
  } runs[] = {
      {"zek '*.TXT' /V", "Ergebnis mit Suchmaske", "Enter",
       tree.Path("c/DOCS")},
      {"zek OLD.BAK /DEL", "gelöscht werden (J/N) ?", "n", tree.Path("c")},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.line);
    tmux.TypeLine("cd " + ShellQuote(start));
    tmux.TypeLine("clear");
    tmux.TypeLine(r.line);
    ASSERT_TRUE(tmux.WaitFor(r.wait_for)) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForForegroundJob()) << tmux.Processes();
    tmux.Run("send-keys -t zek C-z");
    ASSERT_TRUE(tmux.WaitForShellInForeground()) << tmux.Processes();
    EXPECT_EQ(report(), start + "\n") << tmux.Screen();
    EXPECT_EQ(temp_files().size(), 1u);
    tmux.TypeLine("clear");
    tmux.TypeLine("fg");
    ASSERT_TRUE(tmux.WaitFor(r.wait_for)) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForForegroundJob()) << tmux.Processes();
    long hooks_before = hook_runs();
    tmux.Run(std::string("send-keys -t zek ") + r.answer);
    EXPECT_EQ(report(), r.end_dir + "\n") << tmux.Screen();
    EXPECT_GT(hook_runs(), hooks_before) << "the user's hook was dropped";
    EXPECT_EQ(temp_files(), std::vector<std::string>{});
  }
  EXPECT_TRUE(tree.Exists("c/OLD.BAK"));

  // Stopped and never resumed: bash and zsh warn of the stopped job at
  // the first exit and end at the second.
  tmux.TypeLine("zek '*.TXT' /V");
  ASSERT_TRUE(tmux.WaitForForegroundJob()) << tmux.Processes();
  ASSERT_TRUE(tmux.WaitFor("Ergebnis mit Suchmaske")) << tmux.Screen();
  tmux.Run("send-keys -t zek C-z");
  ASSERT_TRUE(tmux.WaitForShellInForeground()) << tmux.Processes();
  EXPECT_EQ(temp_files().size(), 1u);
  tmux.TypeLine("exit");
  for (int waited = 0; waited < 10000 && !temp_files().empty();
       waited += 50) {
    if (waited % 1000 == 0) tmux.TypeLine("exit");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(temp_files(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Shells, ZekShell,
                         ::testing::Values("bash", "zsh", "fish"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

}  // namespace
