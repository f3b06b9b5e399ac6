// The result browsers end to end: driven through standard input, and in a
// real terminal (tmux at 80x25): moving, picking, the tools, the shell key
// with each kind of shell, the tree-size browser, a deep hit, a browser on
// /dev/tty while standard output goes to a file, and a resize.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/run_zek.h"
#include "tests/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    if (fs::exists(path)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Forty hits in one directory, a second directory, a tool directory.
struct BrowserFixture {
  FixtureTree tree;
  BrowserFixture() {
    for (int i = 1; i <= 40; ++i) {
      char name[16];
      snprintf(name, sizeof name, "F%02d.TXT", i);
      tree.File(std::string("c/DOCS/") + name, "text");
    }
    tree.File("c/ALT/OLD.DAT", "x");
    tree.Dir("work");
    tree.Dir("bin");
    tree.Dir("home");
  }
};

// The program in a tmux pane of its own: an empty environment but for
// what the test gives; the pane stays after the program ends and shows
// its exit code.
struct Pane {
  BrowserFixture& f;
  Tmux tmux;
  std::string cwd_file;
  Pane(BrowserFixture& fixture, const std::string& args,
       std::map<std::string, std::string> env = {}, int cols = 80,
       int rows = 25, const std::string& redirect = "")
      : f(fixture), tmux(fixture.tree.Path("tmux.socket")) {
    cwd_file = f.tree.Path("cwd");
    std::ofstream(cwd_file).flush();
    std::map<std::string, std::string> all = {
        {"PATH", f.tree.Path("bin") + ":/usr/bin:/bin"},
        {"HOME", f.tree.Path("home")},
        {"TERM", "xterm"},
        {"TMPDIR", f.tree.Path("work")},
        {"ZEK_DRIVES", "C=" + f.tree.Path("c")},
        {"ZEK_CWD_FILE", cwd_file},
        {"ZEK_BIN", ZekBin()},
        {"SHELL", "/bin/sh"},
        {"PS1", "$ "}};
    for (auto& [k, v] : env) all[k] = v;
    std::string command = "cd " + ShellQuote(f.tree.Path("work")) + " && env -i";
    for (const auto& [k, v] : all) command += " " + k + "=" + ShellQuote(v);
    command += " " + ShellQuote(ZekBin()) + " " + args + redirect +
               "; echo ENDE-$?; exec sleep 100";
    tmux.Run("new-session -d -s zek -x " + std::to_string(cols) + " -y " +
             std::to_string(rows) + " " + ShellQuote("sh -c " + ShellQuote(command)));
  }
  void Keys(const std::string& keys) const {
    tmux.Run("send-keys -t zek " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  bool WaitFor(const std::string& text) const { return tmux.WaitFor(text); }
  std::string Screen() const { return tmux.Screen(); }
  // The line of the screen that holds text.
  std::string LineWith(const std::string& text) const {
    std::string s = Screen();
    size_t at = s.find(text);
    if (at == std::string::npos) return "";
    size_t begin = s.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return s.substr(begin, s.find('\n', at) - begin);
  }
};

const char kTitle[] = " Ergebnis mit Suchmaske *.TXT ";

TEST(BrowserOnTerminal, MovesPicksAndEndsInThePickedDirectory) {
  ASSERT_TRUE(Tmux::Installed()) << "tmux is not installed (scripts/setup.sh)";
  BrowserFixture f;
  Pane p(f, "'*.TXT' /V");
  ASSERT_TRUE(p.WaitFor(kTitle)) << p.Screen();
  std::string s = p.Screen();
  // 80x25: the window from row 3, twenty lines (line 0 blank), the key bar
  // on its bottom frame line.
  EXPECT_NE(s.find(" ZEK 2.36"), std::string::npos);
  EXPECT_NE(p.LineWith("F19.TXT").find("\xe2\x94\x82 C:\\DOCS\\F19.TXT  \xc2\xb7"),
            std::string::npos)
      << s;
  EXPECT_EQ(s.find("F20.TXT"), std::string::npos);
  EXPECT_NE(p.LineWith("ESC = Ende").find("Datei einsehen  Datei editieren  "
                                          "Archiv einsehen  DOS-Shell"),
            std::string::npos);
  p.Keys("Down PgDn");
  EXPECT_TRUE(p.WaitFor("F38.TXT"));
  EXPECT_EQ(p.Screen().find("F18.TXT"), std::string::npos) << p.Screen();
  p.Keys("End");
  EXPECT_TRUE(p.WaitFor("F40.TXT"));
  EXPECT_EQ(p.Screen().find("F20.TXT"), std::string::npos);
  p.Keys("Home");
  EXPECT_TRUE(p.WaitFor("F01.TXT"));
  EXPECT_EQ(p.Screen().find("F21.TXT"), std::string::npos);
  p.Keys("Down Down Enter");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  s = p.Screen();
  EXPECT_NE(s.find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F03.TXT\n"), std::string::npos) << s;
  EXPECT_NE(s.find("*** Programm Ende ***"), std::string::npos);
  EXPECT_EQ(ReadText(p.cwd_file), f.tree.Path("c/DOCS"));
  // The scratch files went with the run.
  EXPECT_TRUE(fs::is_empty(f.tree.Path("work")));
}

TEST(BrowserOnTerminal, ViewToolGetsTheHitAndTheTerminalOnly) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  std::string log = f.tree.Path("log");
  f.tree.File("bin/VIEW.BAT",
              "printf '[%s]' \"$@\" > " + ShellQuote(log + ".args") + "\n" +
                  "ls /proc/self/fd > " + ShellQuote(log + ".fds") + "\n" +
                  "for fd in 0 1 2; do readlink /proc/self/fd/$fd; done > " +
                  ShellQuote(log + ".tty") + "\n" +
                  "env > " + ShellQuote(log + ".env") + "\n");
  Pane p(f, "'*.TXT' /V");
  ASSERT_TRUE(p.WaitFor(kTitle));
  // The first round starts on line 0, the bar on line 1.
  p.Keys("Down s");
  ASSERT_TRUE(WaitForFile(log + ".env"));
  EXPECT_EQ(ReadText(log + ".args"), "[" + f.tree.Path("c/DOCS/F02.TXT") +
                                         "][F02][.TXT][" +
                                         f.tree.Path("c/DOCS") + "/]");
  EXPECT_EQ(ReadText(log + ".fds"), "0\n1\n2\n3\n");
  std::string tty = ReadText(log + ".tty");
  EXPECT_EQ(tty.rfind("/dev/pts/", 0), 0u) << tty;
  EXPECT_EQ(ReadText(log + ".env").find("ZEK_CWD_FILE"), std::string::npos);
  // Back in the browser; Esc keeps the viewed file as the pick.
  ASSERT_TRUE(p.WaitFor(kTitle));
  p.Keys("Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_NE(p.Screen().find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F02.TXT"), std::string::npos);
  EXPECT_EQ(ReadText(p.cwd_file), f.tree.Path("c/DOCS"));
}

// The shell key with each kind of shell: the prompt's prefix, the file in
// ZEK_Datei, a second zek refused inside it, and exit back to the browser.
class ShellKey : public testing::TestWithParam<const char*> {};

TEST_P(ShellKey, PromptPrefixFileVariableNestedZekAndExit) {
  ASSERT_TRUE(Tmux::Installed());
  std::string shell = std::string("/bin/") + GetParam();
  ASSERT_TRUE(fs::exists(shell)) << shell << " is not installed (scripts/setup.sh)";
  BrowserFixture f;
  Pane p(f, "'*.TXT' /V", {{"SHELL", shell}});
  ASSERT_TRUE(p.WaitFor(kTitle));
  p.Keys("Down Down o");
  ASSERT_TRUE(p.WaitFor("[ZEK aktiv] ")) << p.Screen();
  std::string s = p.Screen();
  EXPECT_NE(s.find("Zur R\xc3\xbc""ckkehr in ZEK Ergebnisauswahl EXIT + "
                   "\xe2\x97\x84\xe2\x94\x80\xe2\x94\x98  eingeben ...\n\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(s.find(kTitle), std::string::npos);
  // Once: zsh takes PROMPT from the environment as its prompt.
  EXPECT_EQ(s.find("[ZEK aktiv] [ZEK aktiv]"), std::string::npos) << s;
  p.tmux.TypeLine("echo \"=$ZEK_Datei=\"");
  EXPECT_TRUE(p.WaitFor("=" + f.tree.Path("c/DOCS/F03.TXT") + "=")) << p.Screen();
  p.tmux.TypeLine("\"$ZEK_BIN\" '*.TXT'");
  EXPECT_TRUE(p.WaitFor("ZEK ist bereits gestartet")) << p.Screen();
  p.tmux.TypeLine("exit");
  ASSERT_TRUE(p.WaitFor(kTitle)) << p.Screen();
  // The prompt batch went when the shell ended.
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(f.tree.Path("work")))
    if (e.is_regular_file()) left.push_back(e.path().filename());
  EXPECT_EQ(left, (std::vector<std::string>{"VIEW.MMO", "ZEK.NDX"}));
  p.Keys("Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_NE(p.Screen().find("Keine Datei ausgew\xc3\xa4hlt."), std::string::npos);
  EXPECT_EQ(ReadText(p.cwd_file), f.tree.Path("work"));
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellKey,
                         testing::Values("sh", "bash", "zsh", "fish"));

TEST(BrowserOnTerminal, TreeSizeBrowserPicksADirectory) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  Pane p(f, "'*.*' /TS:2 /V");
  ASSERT_TRUE(p.WaitFor(" Ergebnis von TreeSize ")) << p.Screen();
  EXPECT_NE(p.LineWith("ESC = Ende").find("\xe2\x95\x98 ESC = Ende  \xe2\x95\x90"),
            std::string::npos)
      << p.Screen();
  // Line 1 first: the ALT directory, then DOCS, then the drive.
  p.Keys("Down Enter");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_NE(p.Screen().find("Gew\xc3\xa4hltes Verzeichnis: C:\\DOCS\n"),
            std::string::npos)
      << p.Screen();
  EXPECT_EQ(ReadText(p.cwd_file), f.tree.Path("c/DOCS"));
}

// A hit whose DOS path is longer than the display line: the line shows its
// first 73 characters, the tool and the end directory get the whole path.
TEST(BrowserOnTerminal, DeepHitIsViewedAndPickedByItsWholePath) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  std::string dirs = "c";
  for (int i = 0; i < 6; ++i) dirs += "/Verzeichnis" + std::to_string(i);
  f.tree.File(dirs + "/Tiefe Datei.TXT", "tief");
  std::string log = f.tree.Path("log");
  f.tree.File("bin/VIEW.BAT", "printf '%s' \"$1\" > " + ShellQuote(log) + "\n");
  Pane p(f, "'TIEFED~1.TXT' /V");
  ASSERT_TRUE(p.WaitFor(" Ergebnis mit Suchmaske ")) << p.Screen();
  p.Keys("Down s");
  ASSERT_TRUE(WaitForFile(log)) << p.Screen();
  EXPECT_EQ(ReadText(log), f.tree.Path(dirs + "/Tiefe Datei.TXT"));
  p.Keys("Enter");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_EQ(ReadText(p.cwd_file), f.tree.Path(dirs));
}

// The screen's last row as the browser shows a host path there: a line
// end escaped as in the selector list; longer than 80 columns, its start
// given up for "…" (every character of these paths takes one column).
std::string LastRowFor(std::string host) {
  for (size_t at = 0; (at = host.find('\n', at)) != std::string::npos;)
    host.replace(at, 1, "\\n");
  std::vector<size_t> starts;  // where each character begins
  for (size_t i = 0; i < host.size(); ++i)
    if ((static_cast<unsigned char>(host[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= 80) return host;
  return "\xe2\x80\xa6" + host.substr(starts[starts.size() - 79]);
}

std::string LastRow(const Pane& p, int rows = 25) {
  std::string s = p.Screen();
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = s.find('\n', begin)) != std::string::npos; begin = end + 1)
    lines.push_back(s.substr(begin, end - begin));
  lines.push_back(s.substr(begin));
  if (static_cast<int>(lines.size()) < rows) return "<" + s + ">";
  std::string row = lines[rows - 1];
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// Waits until the last row shows want; what it showed last otherwise.
std::string WaitForLastRow(const Pane& p, const std::string& want) {
  std::string row;
  for (int waited = 0; waited < 10000; waited += 20) {
    row = LastRow(p);
    if (row == want) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return row;
}

// The last row of the screen, below the window, shows the host path of
// the line under the bar and follows the bar: blank on the volume label's
// line, a long name in full, a deep path (1,800 characters) with its end
// kept, a name with a line end escaped. It stands in the desktop's
// colours, and the bar keeps its own (grey on black, not the terminal's
// default colours).
TEST(BrowserOnTerminal, LastRowShowsTheHostPathUnderTheBar) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  f.tree.File("c/LANG/ein sehr langer Dateiname mit \xc3\x9cmlauten.log");
  std::string deep = "c";
  for (int i = 0; i < 9; ++i) deep += "/" + std::string(200, 'v') + std::to_string(i);
  f.tree.File(deep + "/tief.log");
  f.tree.File("c/ZEILE/zeile\nzwei.log");
  ASSERT_GE(f.tree.Path(deep + "/tief.log").size(), 1800u);
  Pane p(f, "'*.' '*.LOG' /V",
         {{"ZEK_DRIVES", "C=" + f.tree.Path("c") + ",label=DATEN"}});
  ASSERT_TRUE(p.WaitFor(" Ergebnis mit Suchmaske ")) << p.Screen();
  // The label first, then the hits in the order of their DOS paths.
  const std::string want[] = {
      "",
      LastRowFor(f.tree.Path("c/LANG/ein sehr langer Dateiname mit \xc3\x9cmlauten.log")),
      LastRowFor(f.tree.Path(deep + "/tief.log")),
      LastRowFor(f.tree.Path("c/ZEILE/zeile\nzwei.log")),
  };
  p.tmux.Run("send-keys -t zek Home");
  EXPECT_TRUE(p.WaitFor("C:\\DATEN"));
  EXPECT_EQ(WaitForLastRow(p, want[0]), want[0]);
  std::string bar = p.tmux.Output("capture-pane -p -e -t zek");
  size_t label = bar.find(" C:\\DATEN");
  ASSERT_NE(label, std::string::npos) << bar;
  std::string before = bar.substr(bar.rfind('\n', label) + 1,
                                  label - bar.rfind('\n', label) - 1);
  EXPECT_NE(before.find("\x1b[37m"), std::string::npos) << before;
  EXPECT_NE(before.find("\x1b[40m"), std::string::npos) << before;
  EXPECT_EQ(before.find("\x1b[39m"), std::string::npos) << before;
  EXPECT_EQ(before.find("\x1b[49m"), std::string::npos) << before;
  for (int i = 1; i < 4; ++i) {
    p.tmux.Run("send-keys -t zek Down");
    EXPECT_EQ(WaitForLastRow(p, want[i]), want[i]) << "after Down " << i;
  }
  // The desktop's colours: blue on cyan, as the fill above it.
  std::string colours = p.tmux.Output("capture-pane -p -e -t zek -S 24 -E 24");
  std::string fill = p.tmux.Output("capture-pane -p -e -t zek -S 23 -E 23");
  std::string desktop = fill.substr(0, fill.find("\xe2\x96\x92"));
  EXPECT_NE(desktop, "");
  EXPECT_EQ(colours.rfind(desktop + "/", 0), 0u) << colours << fill;
  p.tmux.Run("send-keys -t zek Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
}

// The tree-size browser shows the directory's host path.
TEST(BrowserOnTerminal, TreeSizeBrowserShowsTheDirectoryPath) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  Pane p(f, "'*.*' /TS:2 /V");
  ASSERT_TRUE(p.WaitFor(" Ergebnis von TreeSize ")) << p.Screen();
  // ALT first, then DOCS, then the drive.
  std::string alt = f.tree.Path("c/ALT");
  EXPECT_EQ(WaitForLastRow(p, LastRowFor(alt)), LastRowFor(alt));
  p.tmux.Run("send-keys -t zek Down");
  std::string docs = f.tree.Path("c/DOCS");
  EXPECT_EQ(WaitForLastRow(p, LastRowFor(docs)), LastRowFor(docs));
  p.tmux.Run("send-keys -t zek Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
}

// Standard output to a file: the browser draws on /dev/tty, the file gets
// only the lines.
TEST(BrowserOnTerminal, OutputToAFileStillLetsTheUserPick) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  std::string list = f.tree.Path("list");
  Pane p(f, "'*.TXT' /V", {}, 80, 25, " > " + ShellQuote(list));
  ASSERT_TRUE(p.WaitFor(kTitle)) << p.Screen();
  p.Keys("Down Enter");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  std::string out = ReadText(list);
  EXPECT_NE(out.find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F02.TXT"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find("Ergebnis mit Suchmaske"), std::string::npos);
  EXPECT_EQ(p.Screen().find(kTitle), std::string::npos);
  EXPECT_EQ(ReadText(p.cwd_file), f.tree.Path("c/DOCS"));
}

// A smaller terminal shows the page cut; the keys go on working, and the
// old size shows the whole page again.
TEST(BrowserOnTerminal, ResizeRedrawsTheView) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  Pane p(f, "'*.TXT' /V");
  ASSERT_TRUE(p.WaitFor(kTitle));
  p.tmux.Run("resize-window -t zek -x 60 -y 15");
  std::string s;
  for (int i = 0; i < 100; ++i) {
    s = p.Screen();
    if (s.find("F12.TXT") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(s.find("\xe2\x94\x82 C:\\DOCS\\F11.TXT"), std::string::npos) << s;
  EXPECT_EQ(s.find("F12.TXT"), std::string::npos) << s;
  p.Keys("End");
  p.tmux.Run("resize-window -t zek -x 80 -y 25");
  ASSERT_TRUE(p.WaitFor("F40.TXT")) << p.Screen();
  EXPECT_NE(p.LineWith("ESC = Ende").find("DOS-Shell"), std::string::npos) << p.Screen();
  p.Keys("Enter");
  ASSERT_TRUE(p.WaitFor("ENDE-0"));
  EXPECT_NE(p.Screen().find("F40.TXT"), std::string::npos);
}

// Without any terminal the browser runs on the keys of standard input, and
// nothing of it reaches standard output.
TEST(BrowserWithoutTerminal, KeysFromStandardInputPick) {
  BrowserFixture f;
  // Keys typed while the walk runs are dropped, one after each of the two
  // subdirectories: "xx" goes there.
  ZekResult r = RunOverDriveC(f.tree, {"*.TXT", "/V"}, "xx\x1b[B\x1b[B\r");
  EXPECT_NE(r.out.find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F03.TXT\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Ergebnis mit Suchmaske"), std::string::npos);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.end_dir, f.tree.Path("c/DOCS"));
  // At the end of the input Esc leaves it.
  r = RunOverDriveC(f.tree, {"*.TXT", "/V"}, "xx\x1b[B");
  EXPECT_NE(r.out.find("Keine Datei ausgew\xc3\xa4hlt.\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.end_dir, f.tree.Path("work"));
}

}  // namespace
