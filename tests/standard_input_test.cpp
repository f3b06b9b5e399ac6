// Standard input belongs to the prompts: a shell loop that feeds its lines
// to other commands keeps them, a run in the background never touches the
// terminal, and a run's Esc comes from the terminal it was started on.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pty_terminal.h"
#include "tests/run_zek.h"
#include "tests/tmux_pane.h"

namespace {

class StandardInput : public testing::Test {
 protected:
  void SetUp() override {
    tree.Dir("work");
    for (const char* d : {"A", "B", "C"})
      tree.File(std::string("c/") + d + "/HIT.TXT");
  }
  ZekCall Call(const std::vector<std::string>& args) const {
    return DriveCCall(tree, args);
  }
  FixtureTree tree;
};

// zek reads no line of the loop's input: every run ends without a prompt.
TEST_F(StandardInput, AShellLoopSeesAllItsLines) {
  ZekCall call = Call({"-c",
                       "printf 'a\\nb\\nc\\n' | while read f; do "
                       "\"$1\" '*.TXT' >/dev/null 2>&1; "
                       "echo \"line:$f:$?\"; done",
                       "bash", ZekBin()});
  call.bin = "/bin/bash";
  ZekResult r = RunZek(call);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "line:a:0\nline:b:0\nline:c:0\n");
}

// In another process group than the terminal's foreground one, the run
// leaves the terminal alone: it reads no key there (the walk goes on to
// every hit) and never sets its modes, so neither SIGTTIN nor SIGTTOU
// stops it. In the foreground the Esc typed there ends the walk, and the
// terminal gets its modes back.
TEST_F(StandardInput, TheRunsEscComesFromTheTerminalInItsForegroundOnly) {
  struct Case {
    const char* what;
    bool foreground;
    std::size_t hits;
    int unread;  // bytes left in the terminal
  };
  for (const Case& c : {Case{"foreground", true, 1, 0},
                        Case{"background", false, 3, 2}}) {
    SCOPED_TRACE(c.what);
    PtyTerminal terminal;
    const struct termios before = terminal.Modes();
    ZekCall call = Call({"*.TXT"});
    call.terminal = &terminal;
    // A whole line, which a terminal in its usual modes hands out.
    call.typed = "\x1b\r";
    if (!c.foreground) {
      // The run goes into a process group of its own, which is not the
      // terminal's foreground one; its session leader waits for it and
      // tells a stop as an exit code of its own.
      call.in_child = [] {
        pid_t run = fork();
        if (run == 0) {
          setpgid(0, 0);
          return;
        }
        int status = 0;
        waitpid(run, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
          kill(run, SIGKILL);
          _exit(99);
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 98);
      };
    }
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.HitPaths().size(), c.hits) << r.out;
    const struct termios after = terminal.Modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(terminal.Waiting(), c.unread);
  }
}

// "zek ... </dev/null &" in an interactive shell: the job is in the
// background of the shell's terminal and must run to its end, its output
// on that terminal or in a file.
TEST_F(StandardInput, ABackgroundRunInAnInteractiveShellFinishes) {
  ASSERT_TRUE(Tmux::Installed()) << "scripts/setup.sh installs tmux";
  Tmux tmux(tree.Path("tmux.socket"));
  ASSERT_TRUE(tmux.Open("exec env PS1='$ ' bash --norc --noprofile -i"));
  ASSERT_TRUE(tmux.WaitFor("$")) << tmux.Screen();
  tmux.TypeLine("cd " + ShellQuote(tree.Path("work")) + " && export " +
                "ZEK_DRIVES=" + ShellQuote("C=" + tree.Path("c")) +
                " TERM=xterm TMPDIR=" + ShellQuote(tree.Path("work")));
  struct Case {
    const char* what;
    std::string output;
  };
  int n = 0;
  for (const Case& c : {Case{"on the terminal", ""},
                        Case{"into a file", " >OUT 2>&1"}}) {
    SCOPED_TRACE(c.what);
    const std::string end = "BG-ENDE-" + std::to_string(++n) + " ";
    tmux.TypeLine(ShellQuote(ZekBin()) + " '*.TXT' </dev/null" + c.output +
                  " & wait $!; echo " + end + "$?");
    ASSERT_TRUE(tmux.WaitFor(end + "0", 10000))
        << tmux.Screen() << tmux.Processes();
  }
  EXPECT_NE(tree.Read("work/OUT").find("3 File(s) mit"), std::string::npos)
      << tree.Read("work/OUT");
}

}  // namespace
