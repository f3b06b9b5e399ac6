// The program as an unlucky user or a hostile caller starts it: standard
// descriptors closed, output that cannot be written, a file size limit,
// signals at a prompt, Ctrl-Z when a script started it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_zek.h"
#include "tests/tmux_pane.h"

namespace {

class Hardening : public testing::Test {
 protected:
  void SetUp() override {
    tree.Dir("c");
    tree.Dir("d");
    tree.Dir("work");
  }
  // More hits than the page has rows, so screen text is written while
  // the output files are open.
  void ManyHits() const {
    for (int i = 0; i < 40; ++i)
      tree.File("c/F" + std::to_string(i) + ".TXT", "x");
  }
  FixtureTree tree;
};

// With a descriptor closed, the list file would get its number: the
// screen's rows (the prompts of "/DEL" scroll the page while the list is
// open) would go into it.
TEST_F(Hardening, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  ManyHits();
  // 25 prompts answered, then the end of the input answers Esc at the
  // 26th and ends the walk: the page is written to the screen before that
  // wait, while the list file is open.
  const std::string keys(25, 'n');
  for (std::vector<int> closed :
       {std::vector<int>{}, {1}, {0}, {2}, {0, 1}, {1, 2}, {0, 1, 2}}) {
    std::string which;
    for (int fd : closed) which += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + which);
    std::remove(tree.Path("work/ZEK.LST").c_str());
    ZekCall call = DriveCCall(tree, {"*.TXT", "/@", "/DEL"}, keys);
    call.in_child = [closed] {
      for (int fd : closed) close(fd);
    };
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    // The list holds hits and nothing of the screen; without standard
    // input the first prompt gets Esc and ends the walk.
    std::istringstream list(tree.Read("work/ZEK.LST"));
    int hits = 0;
    for (std::string line; std::getline(list, line); ++hits)
      EXPECT_EQ(line.rfind("C:\\F", 0), 0u) << line;
    bool in_open = closed.empty() || closed[0] != 0;
    bool out_open = std::find(closed.begin(), closed.end(), 1) == closed.end();
    EXPECT_EQ(hits, in_open ? 26 : 1);
    EXPECT_EQ(r.out.find("nicht gelöscht.") != std::string::npos,
              in_open && out_open);
  }
}

TEST_F(Hardening, AWriteErrorOnStandardOutputAtTheEndIsReported) {
  tree.File("c/A.TXT", "a");
  ZekCall call = DriveCCall(tree, {"A.TXT"});
  call.in_child = [] {
    int full = open("/dev/full", O_WRONLY);
    if (full >= 0) dup2(full, 1);
  };
  ZekResult r = RunZek(call);
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.err, "Fehler bei Datei /dev/full: Schreibfehler (Code 101)\n");
  EXPECT_FALSE(r.end_dir_written);
}

// Beyond the file size limit a write fails (SIGXFSZ is ignored): the
// program's own output file ends the run with the write error, a copy
// fails with its line and leaves nothing behind.
TEST_F(Hardening, TheFileSizeLimitIsAWriteError) {
  ManyHits();
  ZekCall call = DriveCCall(tree, {"*.TXT", "/L"});
  call.in_child = [] {
    rlimit lim = {200, 200};
    setrlimit(RLIMIT_FSIZE, &lim);
  };
  ZekResult r = RunZek(call);
  EXPECT_EQ(r.status, 101) << r.err;
  EXPECT_EQ(r.err, "Fehler bei Datei " + tree.Path("work/ZEK.OUT") +
                       ": Schreibfehler (Code 101)\n");

  FixtureTree copy_tree;
  copy_tree.Dir("c");
  copy_tree.Dir("d");
  copy_tree.File("c/BIG.DAT", std::string(20000, 'b'));
  copy_tree.File("c/SMALL.DAT", "s");
  ZekCall copy;
  copy.args = {"*.DAT", "/COPYD:\\"};
  copy.env["ZEK_DRIVES"] = "C=" + copy_tree.Path("c") + ";D=" +
                           copy_tree.Path("d");
  copy.cwd = copy_tree.Path("c");
  copy.in_child = [] {
    rlimit lim = {8192, 8192};
    setrlimit(RLIMIT_FSIZE, &lim);
  };
  r = RunZek(copy);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Kopieren fehlgeschlagen: C:\\BIG.DAT nach D:\\BIG.DAT"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(copy_tree.Exists("d/BIG.DAT"));
  EXPECT_EQ(copy_tree.Read("d/SMALL.DAT"), "s");
  EXPECT_EQ(std::system(("test -z \"$(ls -A " + ShellQuote(copy_tree.Path("d")) +
                         " | grep -v SMALL.DAT)\"")
                            .c_str()),
            0);
}

// The pid of the only child of pid (the program the pane's shell runs).
pid_t ChildOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" +
                   std::to_string(pid) + "/children");
  pid_t child = -1;
  in >> child;
  return child;
}

TEST_F(Hardening, SignalsFromOutsideAtAPromptGiveTheTerminalBack) {
  ASSERT_TRUE(Tmux::Installed()) << "scripts/setup.sh installs tmux";
  tree.File("c/OLD.BAK", "old");
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                  SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    Tmux tmux(tree.Path("tmux-" + std::to_string(sig) + ".socket"));
    // After the program: its exit code, the terminal's modes, and time to
    // look at them.
    ASSERT_TRUE(tmux.Start(
        "cd " + ShellQuote(tree.Path("c")) + " && env ZEK_DRIVES=" +
            ShellQuote("C=" + tree.Path("c")) + " TERM=xterm " +
            ShellQuote(ZekBin()) + " OLD.BAK /DEL",
        80, 25,
        "stty -a | tr ' ;' '\\n\\n' | "
        "grep -x -e -icanon -e icanon -e -echo -e echo | tr '\\n' ' '; "
        "echo"));
    ASSERT_TRUE(tmux.WaitFor("gelöscht werden (J/N) ?")) << tmux.Screen();
    EXPECT_EQ(tmux.Output("display -p -t zek '#{cursor_flag}'"), "0\n");
    pid_t shell = std::atoi(tmux.Output("display -p -t zek '#{pane_pid}'").c_str());
    pid_t zek = ChildOf(shell);
    ASSERT_GT(zek, 0);
    ASSERT_EQ(kill(zek, sig), 0);
    ASSERT_TRUE(tmux.WaitFor(Tmux::Ended(128 + sig)))
        << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("\nicanon echo\n")) << tmux.Screen();
    EXPECT_EQ(tmux.Output("display -p -t zek '#{cursor_flag}'"), "1\n");
    EXPECT_EQ(tree.Read("c/OLD.BAK"), "old");
  }
}

// The scratch directories (zek.XXXXXX) under dir.
std::vector<std::string> ScratchDirsIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename();
    if (name.size() == 10 && name.rfind("zek.", 0) == 0)
      found.push_back(e.path());
  }
  return found;
}

// A run killed outright leaves its scratch directory; the next run clears
// it, but never the directory of a run still alive, nor one it did not
// make.
TEST_F(Hardening, AKilledRunsScratchDirectoryGoesWithTheNextRun) {
  ASSERT_TRUE(Tmux::Installed()) << "scripts/setup.sh installs tmux";
  tree.File("c/OLD.BAK", "old");
  tree.File("tmp/zek.x/ZEK.PID", "1\n");
  tree.Mode("tmp/zek.x", 0700);
  Tmux tmux(tree.Path("tmux.socket"));
  ASSERT_TRUE(tmux.Start("cd " + ShellQuote(tree.Path("c")) +
                         " && env ZEK_DRIVES=" +
                         ShellQuote("C=" + tree.Path("c")) + " TMPDIR=" +
                         ShellQuote(tree.Path("tmp")) + " TERM=xterm " +
                         ShellQuote(ZekBin()) + " OLD.BAK /V"));
  // The browser waits for a key.
  ASSERT_TRUE(tmux.WaitFor("Ergebnis mit Suchmaske OLD.BAK")) << tmux.Screen();
  std::vector<std::string> dirs = ScratchDirsIn(tree.Path("tmp"));
  ASSERT_EQ(dirs.size(), 1u);
  const std::string live = dirs[0];
  pid_t zek = 0;
  std::ifstream(live + "/ZEK.PID") >> zek;
  ASSERT_GT(zek, 0);

  ZekCall other;
  other.args = {"NICHTS.XYZ"};
  other.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
  other.env["TMPDIR"] = tree.Path("tmp");
  other.cwd = tree.Path("c");
  EXPECT_EQ(RunZek(other).status, 0);
  EXPECT_TRUE(std::filesystem::exists(live + "/VIEW.MMO")) << "live run's";

  ASSERT_EQ(kill(zek, SIGKILL), 0);
  ASSERT_TRUE(tmux.WaitFor(Tmux::Ended(137))) << tmux.Screen();
  EXPECT_TRUE(std::filesystem::exists(live + "/VIEW.MMO")) << "left behind";
  EXPECT_EQ(RunZek(other).status, 0);
  EXPECT_FALSE(std::filesystem::exists(live));
  EXPECT_EQ(tree.Read("tmp/zek.x/ZEK.PID"), "1\n");
  EXPECT_EQ(tree.Read("c/OLD.BAK"), "old");
}

// A script starts the program: its process group is the script's, and at
// Ctrl-Z the shell takes the terminal back while the program still gives
// it back. Suspend and resume must work every time.
TEST_F(Hardening, CtrlZAndFgUnderAScript) {
  ASSERT_TRUE(Tmux::Installed()) << "scripts/setup.sh installs tmux";
  tree.File("c/OLD.BAK", "old");
  tree.File("run.sh", "cd " + ShellQuote(tree.Path("c")) +
                          " && env ZEK_DRIVES=" +
                          ShellQuote("C=" + tree.Path("c")) + " TERM=xterm " +
                          ShellQuote(ZekBin()) +
                          " OLD.BAK /DEL\necho ZEK-ENDE-$1 $?\n");
  Tmux tmux(tree.Path("tmux.socket"));
  ASSERT_TRUE(tmux.Open("exec env PS1='$ ' bash --norc --noprofile -i"));
  ASSERT_TRUE(tmux.WaitFor("$")) << tmux.Screen();
  const std::string run = ShellQuote(tree.Path("run.sh"));
  constexpr int kTrials = 20;
  int hung = 0;
  for (int trial = 1; trial <= kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::string end = "ZEK-ENDE-" + std::to_string(trial) + " 0";
    tmux.Run("send-keys -t zek " + ShellQuote("clear; sh " + run + " " +
                                              std::to_string(trial)) +
             " Enter");
    // The last trial's screen (its prompt and "Stopped" among it) stays
    // until clear has run: Ctrl-Z typed before would reach the shell.
    ASSERT_TRUE(tmux.WaitForScreen(
        [](const std::string& screen) {
          return screen.find("gelöscht werden (J/N) ?") != std::string::npos &&
                 screen.find("ZEK-ENDE-") == std::string::npos;
        },
        5000))
        << tmux.Screen();
    tmux.Run("send-keys -t zek C-z");
    ASSERT_TRUE(tmux.WaitFor("Stopped", 5000)) << tmux.Screen() << tmux.Processes();
    // The answer goes in once the program, in the foreground again, has
    // shown its prompt anew on the cleared screen.
    tmux.Run("send-keys -t zek 'clear; fg' Enter");
    EXPECT_TRUE(tmux.WaitForScreen(
        [](const std::string& screen) {
          return screen.find("gelöscht werden (J/N) ?") != std::string::npos &&
                 screen.find("Stopped") == std::string::npos;
        },
        5000))
        << tmux.Screen() << tmux.Processes();
    EXPECT_TRUE(tmux.WaitForForegroundJob(5000)) << tmux.Processes();
    tmux.Run("send-keys -t zek n");
    if (!tmux.WaitFor(end, 5000)) {
      ++hung;
      ADD_FAILURE() << "hung after fg:\n" << tmux.Screen();
      // Whatever is left of the trial goes before the next one.
      tmux.Run("send-keys -t zek C-c");
      tmux.Run("send-keys -t zek Enter");
      tmux.WaitForShellInForeground(5000);
      tmux.Run("send-keys -t zek 'kill -9 %1 2>/dev/null; wait' Enter");
      tmux.WaitForShellInForeground(5000);
      continue;
    }
    EXPECT_NE(tmux.Screen().find("Datei C:\\OLD.BAK nicht gelöscht."),
              std::string::npos)
        << tmux.Screen();
  }
  EXPECT_EQ(hung, 0) << "of " << kTrials << " trials";
  EXPECT_EQ(tree.Read("c/OLD.BAK"), "old");
}

}  // namespace
