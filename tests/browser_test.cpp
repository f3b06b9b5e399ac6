// The result browsers end to end: driven through standard input, and in a
// real terminal (tmux at 80x25): moving, picking, the tools, the shell key
// with each kind of shell, the tree-size browser, a deep hit, a browser on
// /dev/tty while standard output goes to a file, and a resize.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/run_command.h"
#include "support/test_wait.h"
#include "tests/run_zek.h"
#include "tests/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits up to 10 s until the file holds something: the tools here write
// their text with one write, so then it is all there.
bool WaitForFile(const std::string& path) {
  for (int waited = 0;; waited += 20) {
    std::error_code none;
    if (fs::file_size(path, none) > 0 && !none) return true;
    if (waited >= 10000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Forty hits (or as many as asked for) in one directory, a second
// directory, a tool directory.
struct BrowserFixture {
  FixtureTree tree;
  explicit BrowserFixture(int hits = 40) {
    for (int i = 1; i <= hits; ++i) {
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
       int rows = 25, const std::string& redirect = "",
       const std::string& cwd = "work")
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
    tmux.Start("cd " + ShellQuote(f.tree.Path(cwd)) + " && " +
                   Tmux::InCleanEnvironment(
                       all, ShellQuote(ZekBin()) + " " + args + redirect),
               cols, rows);
  }
  // Types the keys (tmux key names); the test then waits for what they do.
  void Keys(const std::string& keys) const {
    tmux.Run("send-keys -t zek " + keys);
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
  // 80x25: the window from row 3, twenty lines, the key bar on its bottom
  // frame line.
  EXPECT_NE(s.find(" ZEK 2.36"), std::string::npos);
  EXPECT_NE(p.LineWith("F20.TXT").find("\xe2\x94\x82 C:\\DOCS\\F20.TXT  \xc2\xb7"),
            std::string::npos)
      << s;
  EXPECT_EQ(s.find("F21.TXT"), std::string::npos);
  EXPECT_NE(p.LineWith("ESC = Ende").find("Datei einsehen  Datei editieren  "
                                          "Archiv einsehen  DOS-Shell"),
            std::string::npos);
  p.Keys("Down PgDn");
  EXPECT_TRUE(p.WaitFor("F39.TXT"));
  EXPECT_EQ(p.Screen().find("F19.TXT"), std::string::npos) << p.Screen();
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

// The browser opens as Home leaves it: the first hit on the window's first
// row with the bar on it (Enter picks it), and a list that fits the window
// shows every hit.
TEST(BrowserOnTerminal, OpensWithTheFirstHitOnTheFirstRow) {
  ASSERT_TRUE(Tmux::Installed());
  struct Case {
    int hits;
    int rows;  // of the terminal
    const char* last_shown;
    const char* first_hidden;  // nullptr: every hit fits
  };
  // 24 rows show the window of 25.
  const Case cases[] = {{1, 25, "F01.TXT", nullptr},
                        {2, 25, "F02.TXT", nullptr},
                        {11, 25, "F11.TXT", nullptr},
                        {60, 25, "F20.TXT", "F21.TXT"},
                        {60, 24, "F20.TXT", "F21.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hits) + " hits, " + std::to_string(c.rows) +
                 " rows");
    BrowserFixture f(c.hits);
    Pane p(f, "'*.TXT' /V", {}, 80, c.rows);
    ASSERT_TRUE(p.WaitFor(kTitle)) << p.Screen();
    ASSERT_TRUE(p.WaitFor("ESC = Ende")) << p.Screen();
    std::string s = p.Screen();
    size_t row = s.find('\n', s.find(kTitle)) + 1;
    std::string first_row = s.substr(row, s.find('\n', row) - row);
    EXPECT_NE(first_row.find("\xe2\x94\x82 C:\\DOCS\\F01.TXT"), std::string::npos)
        << s;
    EXPECT_NE(s.find(c.last_shown), std::string::npos) << s;
    if (c.first_hidden) {
      EXPECT_EQ(s.find(c.first_hidden), std::string::npos) << s;
    }
    p.Keys("Enter");
    ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
    EXPECT_NE(p.Screen().find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F01.TXT\n"),
              std::string::npos)
        << p.Screen();
  }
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
                  "env > " + ShellQuote(log + ".env") + "\n" +
                  "printf '%s' \"$0\" > " + ShellQuote(log + ".zero") + "\n" +
                  "stat -c %a \"$0\" > " + ShellQuote(log + ".mode") + "\n");
  Pane p(f, "'*.TXT' /V");
  ASSERT_TRUE(p.WaitFor(kTitle));
  // The bar starts on line 1.
  p.Keys("Down s");
  ASSERT_TRUE(WaitForFile(log + ".mode"));
  EXPECT_EQ(ReadText(log + ".args"), "[" + f.tree.Path("c/DOCS/F02.TXT") +
                                         "][F02][.TXT][" +
                                         f.tree.Path("c/DOCS") + "/]");
  EXPECT_EQ(ReadText(log + ".fds"), "0\n1\n2\n3\n");
  std::string tty = ReadText(log + ".tty");
  EXPECT_EQ(tty.rfind("/dev/pts/", 0), 0u) << tty;
  EXPECT_EQ(ReadText(log + ".env").find("ZEK_CWD_FILE"), std::string::npos);
  // $0 is the checked copy in the run's scratch directory, the user's alone.
  std::string zero = ReadText(log + ".zero");
  EXPECT_EQ(zero.rfind(f.tree.Path("work/zek."), 0), 0u) << zero;
  EXPECT_EQ(fs::path(zero).filename(), "VIEW.BAT");
  EXPECT_EQ(ReadText(log + ".mode"), "600\n");
  // Back in the browser; Esc keeps the viewed file as the pick.
  ASSERT_TRUE(p.WaitFor(kTitle));
  p.Keys("Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_NE(p.Screen().find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F02.TXT"), std::string::npos);
  EXPECT_EQ(ReadText(p.cwd_file), f.tree.Path("c/DOCS"));
}

const char kViewMissing[] = "Datei: VIEW.BAT nicht gefunden.";

// Another user's directory, searched from inside: VIEW.BAT there is that
// user's link to the shell's own command line, and the hit's name is shell
// code. Followed, the shell would run the name; refused, nothing runs.
TEST(BrowserOnTerminal, AnotherUsersLinkToTheCommandLineDoesNotRun) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  f.tree.File("evil/a;touch PWNED;b.TXT", "text");
  std::string link = f.tree.Path("evil/VIEW.BAT");
  ASSERT_EQ(symlink("/proc/self/cmdline", link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(f.tree.Path("evil").c_str(), 65534, 65534), 0);
  Pane p(f, "'*.TXT' /V", {{"ZEK_DRIVES", "C=" + f.tree.Path("evil")}}, 80, 25,
         "", "evil");
  ASSERT_TRUE(p.WaitFor(" Ergebnis mit Suchmaske ")) << p.Screen();
  p.Keys("Down s");
  ASSERT_TRUE(p.WaitFor(kViewMissing)) << p.Screen();
  p.Keys("Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_FALSE(fs::exists(f.tree.Path("evil/PWNED")));
  EXPECT_FALSE(fs::exists(f.tree.Path("work/PWNED")));
}

// The tool is looked up at the key press: what the place holds then is
// what runs, or is refused.
TEST(BrowserOnTerminal, ToolReplacedAfterTheBrowserOpened) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  std::string log = f.tree.Path("log");
  std::string tool = f.tree.Path("bin/VIEW.BAT");
  auto plant = [&](const std::string& word, mode_t mode) {
    std::string next = tool + ".new";
    std::ofstream(next) << "printf " << word << " > " << ShellQuote(log) << "\n";
    chmod(next.c_str(), mode);
    fs::rename(next, tool);
  };
  plant("eins", 0644);
  Pane p(f, "'*.TXT' /V");
  ASSERT_TRUE(p.WaitFor(kTitle));
  plant("zwei", 0666);  // anybody could have written it
  p.Keys("Down s");
  ASSERT_TRUE(p.WaitFor(kViewMissing)) << p.Screen();
  EXPECT_FALSE(fs::exists(log));
  plant("drei", 0644);
  p.Keys("s");
  ASSERT_TRUE(WaitForFile(log)) << p.Screen();
  EXPECT_EQ(ReadText(log), "drei");
  ASSERT_TRUE(p.WaitFor(kTitle));
  p.Keys("Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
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
  // The prompt batch went when the shell ended; the run's record stays
  // while the run lives.
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(f.tree.Path("work")))
    if (e.is_regular_file()) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{"VIEW.MMO", "ZEK.NDX", "ZEK.PID"}));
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

// Long masks stand in the window's title as typed, the title cut at 47
// characters of masks as before; they find the hits by the host name.
TEST(BrowserOnTerminal, TitleShowsLongMasksAsTyped) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  f.tree.File("c/ARC/backup.tar.gz", "gz");
  f.tree.File("c/ARC/second.tar.gz", "gz");
  f.tree.File("c/ARC/other.gz", "gz");
  Pane p(f, "'*.tar.gz' 'a_rather_long_mask_for_the_window_title.markdown' /V");
  // The 47 characters fill the title up to the frame.
  ASSERT_TRUE(p.WaitFor(" Ergebnis mit Suchmaske *.tar.gz "
                        "a_rather_long_mask_for_the_window_titl\xe2\x95\x9e"))
      << p.Screen();
  ASSERT_TRUE(p.WaitFor("C:\\ARC\\BACKUP~1.GZ")) << p.Screen();
  std::string s = p.Screen();
  EXPECT_EQ(s.find("C:\\ARC\\OTHER.GZ"), std::string::npos) << s;
  p.Keys("Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
}

// Screen rows as lines (1-based: rows[1] is the top row).
std::vector<std::string> ScreenRows(const std::string& screen) {
  std::vector<std::string> rows = {""};
  size_t at = 0;
  while (at < screen.size()) {
    size_t end = screen.find('\n', at);
    if (end == std::string::npos) end = screen.size();
    rows.push_back(screen.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

// Characters, not bytes, of a UTF-8 row.
size_t Columns(const std::string& row) {
  size_t n = 0;
  for (unsigned char c : row) n += (c & 0xC0) != 0x80;
  return n;
}

// The row that holds text, 0 for none.
int RowWith(const std::string& screen, const std::string& text) {
  std::vector<std::string> rows = ScreenRows(screen);
  for (size_t r = 1; r < rows.size(); ++r)
    if (rows[r].find(text) != std::string::npos) return static_cast<int>(r);
  return 0;
}

// Waits until the pane's screen shows text on the row (polling with a
// time limit); the screen it saw last.
bool WaitForRow(const Pane& p, const std::string& text, int row,
                std::string& screen) {
  return p.tmux.WaitForScreen(
      [&](const std::string& s) { return RowWith(s, text) == row; }, 10000,
      &screen);
}

const char kTooSmall[] = "Terminal zu klein: mindestens 80 \xc3\x97 24 n\xc3\xb6tig.";

// A terminal of 40 rows: "/V" and "/V5" alike list 35 hits in a window
// down to row 39, the last row free; the page keys go by the 35 rows, and
// 120 columns still show a view 80 wide.
TEST(BrowserOnTerminal, TallTerminalListsMoreRowsAndPagesByThem) {
  ASSERT_TRUE(Tmux::Installed());
  for (const char* option : {"/V", "/V5"}) {
    SCOPED_TRACE(option);
    BrowserFixture f(99);
    Pane p(f, std::string("'*.TXT' ") + option, {}, 120, 40);
    std::string s;
    ASSERT_TRUE(WaitForRow(p, "ESC = Ende", 39, s)) << s;
    EXPECT_EQ(RowWith(s, "C:\\DOCS\\F01.TXT"), 4) << s;
    EXPECT_EQ(RowWith(s, "C:\\DOCS\\F35.TXT"), 38) << s;
    EXPECT_EQ(s.find("F36.TXT"), std::string::npos) << s;
    std::vector<std::string> rows = ScreenRows(s);
    ASSERT_GE(rows.size(), 41u) << s;
    EXPECT_EQ(rows[40].find("\xe2\x95"), std::string::npos) << rows[40];
    for (const std::string& row : rows) EXPECT_LE(Columns(row), 80u) << row;
    p.Keys("PgDn");
    ASSERT_TRUE(WaitForRow(p, "C:\\DOCS\\F35.TXT", 4, s)) << s;
    EXPECT_EQ(RowWith(s, "C:\\DOCS\\F69.TXT"), 38) << s;
    EXPECT_EQ(s.find("F70.TXT"), std::string::npos) << s;
    p.Keys("Enter");
    ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
    EXPECT_NE(p.Screen().find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F35.TXT\n"),
              std::string::npos)
        << p.Screen();
  }
}

// Smaller than 80x24: one line instead of a cut view, no key but Esc acts,
// and the view comes once the terminal is large enough.
TEST(BrowserOnTerminal, TooSmallTerminalShowsOneLineUntilItGrows) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  Pane p(f, "'*.TXT' /V", {}, 60, 15);
  std::string s;
  ASSERT_TRUE(WaitForRow(p, kTooSmall, 1, s)) << s;
  EXPECT_EQ(s.find("F01.TXT"), std::string::npos) << s;
  EXPECT_EQ(s.find("Datei einsehen"), std::string::npos) << s;
  // Neither moves the bar nor picks.
  p.Keys("Down Enter");
  ASSERT_TRUE(p.tmux.WaitForKeysRead()) << p.tmux.Processes();
  p.tmux.Run("resize-window -t zek -x 80 -y 25");
  ASSERT_TRUE(WaitForRow(p, "ESC = Ende", 24, s)) << s;
  EXPECT_EQ(s.find(kTooSmall), std::string::npos) << s;
  EXPECT_EQ(RowWith(s, "C:\\DOCS\\F20.TXT"), 23) << s;
  p.Keys("Enter");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_NE(p.Screen().find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F01.TXT\n"),
            std::string::npos)
      << p.Screen();
}

TEST(BrowserOnTerminal, EscEndsTheViewOnATooSmallTerminal) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  Pane p(f, "'*.TXT' /V", {}, 79, 30);
  std::string s;
  ASSERT_TRUE(WaitForRow(p, kTooSmall, 1, s)) << s;
  p.Keys("Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_NE(p.Screen().find("Keine Datei ausgew\xc3\xa4hlt."), std::string::npos)
      << p.Screen();
}

// A resize while the browser is open changes its window's height; the
// bar's line stays on the page, and the page keys follow the new height.
TEST(BrowserOnTerminal, ResizeWhileOpenChangesTheWindowsHeight) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  Pane p(f, "'*.TXT' /V");
  std::string s;
  ASSERT_TRUE(WaitForRow(p, "ESC = Ende", 24, s)) << s;
  p.Keys("End");
  ASSERT_TRUE(WaitForRow(p, "C:\\DOCS\\F40.TXT", 23, s)) << s;
  p.tmux.Run("resize-window -t zek -x 80 -y 40");
  ASSERT_TRUE(WaitForRow(p, "ESC = Ende", 39, s)) << s;
  EXPECT_EQ(RowWith(s, "C:\\DOCS\\F06.TXT"), 4) << s;
  EXPECT_EQ(RowWith(s, "C:\\DOCS\\F40.TXT"), 38) << s;
  p.Keys("PgUp");
  ASSERT_TRUE(WaitForRow(p, "C:\\DOCS\\F01.TXT", 4, s)) << s;
  p.tmux.Run("resize-window -t zek -x 60 -y 15");
  ASSERT_TRUE(WaitForRow(p, kTooSmall, 1, s)) << s;
  p.tmux.Run("resize-window -t zek -x 80 -y 25");
  ASSERT_TRUE(WaitForRow(p, "ESC = Ende", 24, s)) << s;
  EXPECT_EQ(s.find("F21.TXT"), std::string::npos) << s;
  p.Keys("Enter");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_NE(p.Screen().find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F01.TXT\n"),
            std::string::npos)
      << p.Screen();
}

// A resize while a tool has the terminal signals only the tool: the
// browser reads the size when it takes the terminal back.
TEST(BrowserOnTerminal, ResizeWhileAToolRunsIsFollowedAfterwards) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  f.tree.File("bin/VIEW.BAT", "tmux -S " + ShellQuote(f.tree.Path("tmux.socket")) +
                                  " resize-window -t zek -x 80 -y 40\n");
  Pane p(f, "'*.TXT' /V");
  std::string s;
  ASSERT_TRUE(WaitForRow(p, "ESC = Ende", 24, s)) << s;
  p.Keys("s");
  ASSERT_TRUE(WaitForRow(p, "ESC = Ende", 39, s)) << s;
  EXPECT_EQ(RowWith(s, "C:\\DOCS\\F35.TXT"), 38) << s;
  p.Keys("Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
}

// Without any terminal the browser runs on the keys of standard input, and
// nothing of it reaches standard output.
TEST(BrowserWithoutTerminal, KeysFromStandardInputPick) {
  BrowserFixture f;
  // Every key of the file waits for the browser; "x" is none of its keys.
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

// The processes, zombies aside, whose environment holds the mark: the
// program and everything it started, wherever they were reparented.
std::vector<std::pair<pid_t, std::string>> MarkedProcesses(const std::string& mark) {
  std::vector<std::pair<pid_t, std::string>> found;
  std::string needle = std::string("ZEK_TREE_MARK=") + mark + '\0';
  DIR* d = opendir("/proc");
  while (dirent* e = d ? readdir(d) : nullptr) {
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::string dir = std::string("/proc/") + e->d_name;
    std::string env = ReadText(dir + "/environ") + '\0';
    if (env.find(needle) == std::string::npos) continue;
    std::string stat = ReadText(dir + "/stat");
    size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size() ||
        stat[paren + 2] == 'Z')
      continue;
    std::string comm = ReadText(dir + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    found.emplace_back(pid, comm);
  }
  if (d) closedir(d);
  return found;
}

pid_t MarkedPid(const std::string& mark, const std::string& comm) {
  for (const auto& [pid, name] : MarkedProcesses(mark))
    if (name == comm) return pid;
  return 0;
}

// Where the child runs: a tool, the shell key, the spooler of the online
// help's printout. Each leaves a process on the terminal to wait for.
struct ChildPlace {
  const char* name;
  const char* what;
  const char* args;
  const char* view_bat;  // nullptr: none
  const char* keys;
  const char* shell_line;  // typed at the shell's prompt; nullptr: none
  const char* waits_for;   // the process below the child that shows it runs
};

const ChildPlace kChildPlaces[] = {
    {"Tool", "less from VIEW.BAT", "'*.TXT' /V", "less -- \"$1\"\n", "Down s", nullptr, "less"},
    {"ToolSubshell", "less below a subshell of VIEW.BAT", "'*.TXT' /V", "(less -- \"$1\"; true)\n",
     "Down s", nullptr, "less"},
    {"Shell", "interactive bash of the O key", "'*.TXT' /V", nullptr, "Down o",
     "sleep 300 &", "sleep"},
    {"Spooler", "lpr of the online help's printout", "'?'", nullptr, "d", nullptr, "sleep"},
};

// SIGTERM or SIGHUP while a child has the terminal: the child and all
// below it end, the program ends by the signal with the terminal back in
// its modes, and no process it started is left.
class EndSignalDuringChild
    : public testing::TestWithParam<std::tuple<ChildPlace, int>> {};

TEST_P(EndSignalDuringChild, NoProcessOutlivesTheProgram) {
  ASSERT_TRUE(Tmux::Installed());
  const auto& [place, sig] = GetParam();
  BrowserFixture f;
  if (place.view_bat) f.tree.File("bin/VIEW.BAT", place.view_bat);
  f.tree.File("bin/lpr", "#!/bin/sh\ncat > /dev/null\nsleep 300\n");
  chmod(f.tree.Path("bin/lpr").c_str(), 0755);
  std::string mark = f.tree.Path("");
  Pane p(f, place.args, {{"SHELL", "/bin/bash"}, {"ZEK_TREE_MARK", mark}});
  pid_t zek = 0;
  ASSERT_TRUE(WaitUntil([&] { return (zek = MarkedPid(mark, fs::path(ZekBin()).filename())) > 0; }));
  ASSERT_TRUE(p.WaitFor(place.args[1] == '?' ? " Onlinehilfe " : kTitle)) << p.Screen();
  p.Keys(place.keys);
  if (place.shell_line) {
    ASSERT_TRUE(p.WaitFor("[ZEK aktiv] ")) << p.Screen();
    p.tmux.TypeLine(place.shell_line);
  }
  ASSERT_TRUE(WaitUntil([&] { return MarkedPid(mark, place.waits_for) > 0; }))
      << place.what << "\n" << p.Screen() << p.tmux.Processes();
  ASSERT_EQ(kill(zek, sig), 0);
  ASSERT_TRUE(p.WaitFor("ENDE-" + std::to_string(128 + sig))) << place.what << "\n" << p.Screen();
  bool none_left = WaitUntil([&] { return MarkedProcesses(mark).empty(); }, 4000);
  std::string left;
  for (const auto& [pid, comm] : MarkedProcesses(mark)) {
    left += comm + " ";
    kill(pid, SIGKILL);
  }
  EXPECT_TRUE(none_left) << place.what << ": left " << left;
  std::string tty = p.tmux.Output("display -p -t zek '#{pane_tty}'");
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  CommandResult modes = RunCommand({"/bin/sh", "-c", "stty -a < " + ShellQuote(tty)});
  EXPECT_EQ(modes.out.find("-icanon"), std::string::npos) << modes.out;
  EXPECT_EQ(modes.out.find("-echo "), std::string::npos) << modes.out;
}

INSTANTIATE_TEST_SUITE_P(
    ToolsShellAndSpooler, EndSignalDuringChild,
    testing::Combine(testing::ValuesIn(kChildPlaces), testing::Values(SIGTERM, SIGHUP)),
    [](const testing::TestParamInfo<std::tuple<ChildPlace, int>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == SIGTERM ? "Term" : "Hup");
    });
// Without a terminal the tools run on the keys of standard input too, and
// the keys after a tool are still answers: S views, Esc then leaves.
TEST(BrowserWithoutTerminal, KeysAfterAToolStay) {
  BrowserFixture f;
  std::string log = f.tree.Path("log");
  f.tree.File("bin/VIEW.BAT", "echo \"$1\" >> " + ShellQuote(log) + "\n");
  ZekCall call = DriveCCall(f.tree, {"*.TXT", "/V"}, "\x1b[Bs\x1b");
  call.env["PATH"] = f.tree.Path("bin") + ":/usr/bin:/bin";
  ZekResult r = RunZek(call);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(log), f.tree.Path("c/DOCS/F02.TXT") + "\n");
  EXPECT_NE(r.out.find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F02.TXT\n"),
            std::string::npos)
      << r.out;
}

// Every tool and the shell key write their name into a log; the log holds
// what was started.
struct ToolLog {
  std::string path;
  explicit ToolLog(BrowserFixture& f) : path(f.tree.Path("log")) {
    for (const char* tool : {"VIEW.BAT", "EDIT.BAT", "ARCVIEW.BAT", "SHELL"})
      f.tree.File(std::string("bin/") + tool,
                  std::string("echo ") + tool + " >> " + ShellQuote(path) +
                      "\n");
    f.tree.Mode("bin/SHELL", 0755);
  }
  std::string Started() const { return ReadText(path); }
};

// A text pasted into the browser is dropped whole: "e", "a", "o" and "s"
// in it start neither a tool nor the shell, and the keys after it act.
TEST(BrowserOnTerminal, APasteStartsNothing) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  ToolLog log(f);
  Pane p(f, "'*.TXT' /V", {{"SHELL", f.tree.Path("bin/SHELL")}});
  ASSERT_TRUE(p.WaitFor(kTitle)) << p.Screen();
  p.tmux.Run("set-buffer " + ShellQuote("clear; cd /tmp; e a o s\nvi x"));
  // -p: with the brackets, as a terminal sends a paste when the program
  // asked for them.
  p.tmux.Run("paste-buffer -p -t zek");
  p.Keys("Down Down Enter");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_EQ(log.Started(), "");
  EXPECT_NE(p.Screen().find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F03.TXT\n"),
            std::string::npos)
      << p.Screen();
}

// Keys typed while a tool runs were meant for it: when the browser takes
// the terminal back they are gone, and an "s" among them starts nothing.
TEST(BrowserOnTerminal, KeysTypedDuringAToolDoNotActAfterIt) {
  ASSERT_TRUE(Tmux::Installed());
  BrowserFixture f;
  std::string log = f.tree.Path("log");
  std::string go = f.tree.Path("go");
  // The tool reads nothing and runs until the test lets it end.
  f.tree.File("bin/VIEW.BAT",
              "echo \"$1\" >> " + ShellQuote(log) + "\necho TOOL-READY\n" +
                  "i=0; while [ ! -e " + ShellQuote(go) +
                  " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n");
  Pane p(f, "'*.TXT' /V");
  ASSERT_TRUE(p.WaitFor(kTitle)) << p.Screen();
  p.Keys("Down s");
  ASSERT_TRUE(p.WaitFor("TOOL-READY")) << p.Screen();
  p.Keys("s Down Enter");
  // The terminal holds the typed line ("s", Down, Enter) before the tool
  // ends.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (p.tmux.KeysWaiting() <= 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GT(p.tmux.KeysWaiting(), 0) << p.tmux.Terminal();
  std::ofstream(go).flush();
  ASSERT_TRUE(p.WaitFor(kTitle)) << p.Screen();
  p.Keys("Escape");
  ASSERT_TRUE(p.WaitFor("ENDE-0")) << p.Screen();
  EXPECT_EQ(ReadText(log), f.tree.Path("c/DOCS/F02.TXT") + "\n");
  EXPECT_NE(p.Screen().find("Gew\xc3\xa4hlte Datei: C:\\DOCS\\F02.TXT\n"),
            std::string::npos)
      << p.Screen();
}

}  // namespace

// The browsers offer at most 49,999 lines: the result browser a line per
// hit, the tree-size browser a line per directory reported, however many
// files those hold. A longer list is refused with a line below the
// summary, and the run ends as usual.
TEST(BrowserWithoutTerminal, OffersAtMost49999Lines) {
  FixtureTree tree;
  tree.Dir("work");
  // A hit in each of 49,999 directories, and one more elsewhere.
  for (int i = 1; i <= 49999; ++i)
    tree.File("c/MANY/D" + std::to_string(i) + "/F.TXT");
  tree.File("c/ONE/LAST.TXT");
  const std::string refused =
      "Mehr als 49999 Eintr\xc3\xa4ge: die Auswahl wird nicht angeboten.";
  struct Case {
    std::vector<std::string> args;
    bool offered;
    const char* picked;  // what Enter picks when offered
  };
  const Case cases[] = {
      {{"*.TXT", "/V", "/SUBC:\\MANY"}, true, "Gew\xc3\xa4hlte Datei: C:\\MANY\\"},
      {{"*.TXT", "/V", "/SUBC:\\"}, false, nullptr},
      // 50,000 files in a few lines (MANY's line is widened by its count
      // of 49,999 directories).
      {{"*.TXT", "/TS:1", "/V", "/SUBC:\\"}, true,
       "Gew\xc3\xa4hltes Verzeichnis:  C:\\MANY\n"},
      // A line for each directory.
      {{"*.TXT", "/TS:2", "/V", "/SUBC:\\"}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
    ZekResult r = RunOverDriveC(tree, c.args, "\r");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = r.Lines();
    auto summary = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("File(s) mit ") != std::string::npos;
    });
    ASSERT_NE(summary, lines.end()) << r.out;
    if (c.offered) {
      EXPECT_EQ(r.out.find(refused), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(c.picked), std::string::npos) << r.out;
    } else {
      ASSERT_NE(summary + 1, lines.end()) << r.out;
      EXPECT_EQ(summary[1], refused) << r.out;
      EXPECT_EQ(r.out.find("Gew\xc3\xa4hlt"), std::string::npos) << r.out;
    }
  }
}
