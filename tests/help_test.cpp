// The online help where standard output is no terminal: plain text, as
// every Linux tool writes its help to a pipe.
#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "tests/run_zek.h"
#include "tests/tmux_pane.h"

namespace {

// Runs the program with a help word in two settings: through a pipe, where the help comes as plain
// text, and in a tmux pane, where it opens a window. Help() starts the piped runs; the terminal
// tests build a shell command that echoes the exit code after the program and then sleeps, so the
// pane can still be read. The output of "?" through the pipe is the reference: other help words
// must give the same text, and the printout made from the window is compared with it line by line.
const std::string kTitle =
    " ZEK 2.36           Dateisuche für Linux-Terminals 93-97      "
    "Autor: ZEK-Team";

// With lpt1 empty the call gets no ZEK_LPT1 entry, so a test that wants to see whether something
// was printed has to pass a path.
ZekResult Help(const std::string& word, const std::string& keys = "",
               const std::string& lpt1 = "") {
  ZekCall call;
  call.args = {word};
  call.keys = keys;
  if (!lpt1.empty()) call.env["ZEK_LPT1"] = lpt1;
  return RunZek(call);
}

TEST(HelpAsText, TitleHelpLinesAndClosingBlock) {
  TestTempDir temp;
  // Nothing creates this file beforehand, so if it exists at the end, the D on the input has
  // printed the help.
  std::string lpt1 = temp / "lpt1";
  // Keys waiting on the input change nothing: none is read.
  ZekResult r = Help("?", "D\x1b", lpt1);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = r.Lines();
  // The title block, 61 help lines, two closing lines.
  ASSERT_EQ(lines.size(), 3u + 61u + 2u) << r.out;
  EXPECT_EQ(lines[0], kTitle);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");
  // Help lines count from 1 and follow the three title lines: help(1) is lines[3], help(61) is
  // lines[63], and the closing lines are lines[64] and lines[65].
  auto help = [&](int i) { return lines[2 + i]; };
  EXPECT_EQ(help(1), "");
  EXPECT_EQ(help(2), "   Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]");
  EXPECT_EQ(help(6),
            "Optionen : +d[dddd]    ZEK durchsucht $nur das angegebene Laufwerk");
  EXPECT_EQ(help(24),
            "           /F+\"text\"   sucht Datei(en) nach dem Suchbegriff "
            "\"text\" durch");
  EXPECT_EQ(help(38),
            "                       Weitere Funktionen der Optionen /V[2|5]");
  EXPECT_EQ(help(43),
            "       /MAKBAT\"Befehl\" erstellt variable Batchfiles, siehe "
            "ZEK.WRI");
  EXPECT_EQ(help(47),
            "           gewählt, springt ZEK direkt in das entsprechende "
            "Verzeichnis.");
  EXPECT_EQ(help(61), "");
  EXPECT_NE(lines.back().find("README.md"), std::string::npos);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find('~'), std::string::npos) << l;
    EXPECT_EQ(l.find('\x1b'), std::string::npos) << l;
    // back() is undefined on an empty string, and blank help lines are expected here.
    if (!l.empty()) {
      EXPECT_NE(l.back(), ' ') << l;
    }
  }
  // Nothing is printed unless the user asks for it.
  EXPECT_FALSE(std::filesystem::exists(lpt1));
}

TEST(HelpAsText, EveryPartOfTheHelpWords) {
  std::string want = Help("?").out;
  // Each word is a piece of the last one, "?-?/?": "?/", for example, starts at its third
  // character.
  for (const char* word : {"-?", "/?", "-", "/", "?-", "?/", "?-?/?"}) {
    ZekResult r = Help(word);
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_EQ(r.out, want) << word;
  }
}

// "--help" and "--version" as the one word of the command line; with
// another word beside them they are words of a search like any other.
TEST(HelpAsText, LinuxWordsOnlyAsTheSoleWord) {
  const std::string help = Help("?").out;
  FixtureTree tree;
  tree.File("c/a.txt", "a");
  tree.Dir("work");
  struct Case {
    std::vector<std::string> args;
    bool on_terminal;
    std::string out;  // the whole output; empty: a search ran
  } cases[] = {
      {{"--help"}, false, help},
      {{"--version"}, false, "ZEK 2.36\n"},
      // No title block on a terminal either.
      {{"--version"}, true, ""},
      {{"--version", "x"}, false, ""},
      {{"x", "--version"}, false, ""},
      {{"--help", "x"}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()) +
                 (c.on_terminal ? " on a terminal" : ""));
    ZekCall call = DriveCCall(tree, c.args);
    call.on_terminal = c.on_terminal;
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (c.on_terminal) {
      EXPECT_NE(r.out.find("ZEK 2.36"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("Dateisuche"), std::string::npos) << r.out;
    } else if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    } else {
      EXPECT_NE(r.out.find("Parameter .. :"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("File(s) mit"), std::string::npos) << r.out;
    }
  }
}

TEST(HelpAsText, OtherFirstWordsAreNoHelp) {
  for (const char* word : {"", "-h"}) {
    ZekResult r = Help(word);
    // The three leading blanks belong to the help's own line, as in help(2) above. The search
    // without them must succeed, so a syntax line still appears, but not the one of the full help.
    EXPECT_EQ(r.out.find("   Syntax: ZEK Suchmaske"), std::string::npos)
        << word;
    EXPECT_NE(r.out.find("Syntax: ZEK Suchmaske"), std::string::npos) << word;
  }
}

// Without a converter the result is a marker text, which makes the comparisons fail visibly.
std::string Cp437ToUtf8Text(const std::string& cp437) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  // A CP437 character takes at most three bytes in UTF-8, so four per input byte are enough.
  std::string in = cp437, out(cp437.size() * 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  // iconv lowers ol by the bytes it writes; what is left of the buffer is cut off.
  out.resize(out.size() - ol);
  return out;
}

std::vector<std::string> SplitCrLf(const std::string& s) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t e; (e = s.find("\r\n", at)) != std::string::npos; at = e + 2)
    lines.push_back(s.substr(at, e - at));
  // The rest after the last CR LF is added even when it is empty: "a\r\nb\r\n" gives "a", "b" and
  // "".
  lines.push_back(s.substr(at));
  return lines;
}

// The help window in a real terminal: "d" prints the help on ZEK_LPT1 (its
// bytes checked against the help as plain text), Esc closes the window,
// the closing block and the key prompt stand on the main screen, and any
// key ends the program with the terminal as it was.
TEST(HelpOnTerminal, WindowPrintsOnLpt1AndEndsOnTheMainScreen) {
  ASSERT_TRUE(Tmux::Installed()) << "tmux is not installed (scripts/setup.sh)";
  TestTempDir temp;
  std::vector<std::string> plain = Help("?").Lines();
  ASSERT_EQ(plain.size(), 66u);
  std::string lpt1 = temp / "lpt1";
  Tmux tmux(temp / "tmux.socket");
  ASSERT_TRUE(tmux.Start(Tmux::InCleanEnvironment(
      {{"PATH", "/usr/bin:/bin"},
       {"TERM", "xterm"},
       {"HOME", temp.path},
       {"ZEK_LPT1", lpt1}},
      ShellQuote(ZekBin()) + " '?'")));
  ASSERT_TRUE(tmux.WaitFor(" Onlinehilfe ")) << tmux.Screen();
  std::string s = tmux.Screen();
  EXPECT_NE(s.find("\xe2\x94\x82   Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("\xe2\x95\x98 \xe2\x96\xb2\xe2\x96\xbc BILD\xe2\x96\xb2 BILD"
                   "\xe2\x96\xbc Zeile wechseln, Onlinehilfe drucken, ESC zum "
                   "Beenden "),
            std::string::npos)
      << s;
  tmux.Run("send-keys -t zek PgDn d");
  // The printout is whole with its form feed line; the window shows line 1
  // again once it is printed.
  std::string printout;
  for (int waited = 0; waited < 10000; waited += 20) {
    std::ifstream in(lpt1, std::ios::binary);
    printout.assign(std::istreambuf_iterator<char>(in), {});
    if (printout.size() >= 3 && printout.substr(printout.size() - 3) == "\f\r\n")
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Line 1 again after printing.
  EXPECT_TRUE(tmux.WaitFor("\xe2\x94\x82   Syntax: ZEK")) << tmux.Screen();

  ASSERT_GE(printout.size(), 3u);
  EXPECT_EQ(printout.substr(printout.size() - 3), "\f\r\n");
  std::vector<std::string> lines = SplitCrLf(printout);
  ASSERT_EQ(lines.size(), 1u + 1u + 61u + 1u + 1u);
  auto trimmed = [](std::string l) {
    l.erase(l.find_last_not_of(' ') + 1);
    return l;
  };
  EXPECT_EQ(trimmed(Cp437ToUtf8Text(lines[0])), kTitle);
  EXPECT_EQ(lines[1], "");
  for (int i = 1; i <= 61; ++i) {
    const std::string& l = lines[1 + i];
    // 90 characters less the markers taken out.
    EXPECT_LE(l.size(), 90u) << i;
    EXPECT_GE(l.size(), 82u) << i;
    if (plain[2 + i].empty()) {
      EXPECT_EQ(l, std::string(90, ' ')) << i;
    }
    EXPECT_EQ(trimmed(Cp437ToUtf8Text(l)), plain[2 + i]) << i;
  }
  // Raw CP437: "größer" as the printer's code page has it.
  EXPECT_NE(lines[1 + 17].find("gr\x94\xe1" "er"), std::string::npos);
  EXPECT_EQ(lines[63], "\f");

  tmux.Run("send-keys -t zek Escape");
  ASSERT_TRUE(tmux.WaitFor("Bitte beliebige Taste dr\xc3\xbc" "cken.")) << tmux.Screen();
  s = tmux.Screen();
  EXPECT_EQ(s.find(" Onlinehilfe "), std::string::npos) << s;
  EXPECT_NE(s.find(plain[64] + "\n" + plain[65] + "\n"), std::string::npos) << s;
  tmux.Run("send-keys -t zek x");
  ASSERT_TRUE(tmux.WaitFor("ENDE-0")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Bitte beliebige"), std::string::npos);
  // Printed once, the main screen back.
  std::ifstream again(lpt1, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), printout);
  FILE* p = popen(("tmux -S " + ShellQuote(temp / "tmux.socket") +
                   " display -p -t zek '#{alternate_on}'").c_str(), "r");
  char buf[8] = {};
  ASSERT_TRUE(p && fgets(buf, sizeof buf, p));
  pclose(p);
  EXPECT_EQ(std::string(buf), "0\n");
}

// The rows of a screen (1-based) that hold text, or 0.
int RowWith(const std::string& screen, const std::string& text) {
  int row = 1;
  for (size_t at = 0; at < screen.size(); ++row) {
    size_t end = screen.find('\n', at);
    if (end == std::string::npos) end = screen.size();
    if (screen.substr(at, end - at).find(text) != std::string::npos) return row;
    at = end + 1;
  }
  return 0;
}

bool WaitForRow(const Tmux& tmux, const std::string& text, int row) {
  return tmux.WaitForScreen(
      [&](const std::string& s) { return RowWith(s, text) == row; });
}

// On 30 rows the help window reaches the last row and shows 26 help lines,
// and the page keys go by them; too small a terminal shows one line, and
// Esc still ends the help.
TEST(HelpOnTerminal, WindowFollowsTheTerminalsRows) {
  ASSERT_TRUE(Tmux::Installed());
  TestTempDir temp;
  std::vector<std::string> plain = Help("?").Lines();
  ASSERT_EQ(plain.size(), 66u);
  // plain[2 + i] is help line i; line 26 is no blank one.
  const std::string line26 = plain[2 + 26];
  ASSERT_FALSE(line26.empty());
  Tmux tmux(temp / "tmux.socket");
  ASSERT_TRUE(tmux.Start(
      Tmux::InCleanEnvironment(
          {{"PATH", "/usr/bin:/bin"}, {"TERM", "xterm"}, {"HOME", temp.path}},
          ShellQuote(ZekBin()) + " '?'"),
      120, 30));
  ASSERT_TRUE(WaitForRow(tmux, "Zeile wechseln, Onlinehilfe drucken", 30))
      << tmux.Screen();
  EXPECT_EQ(RowWith(tmux.Screen(), line26), 29) << tmux.Screen();
  tmux.Run("send-keys -t zek PgDn");
  ASSERT_TRUE(WaitForRow(tmux, line26, 4)) << tmux.Screen();
  tmux.Run("resize-window -t zek -x 70 -y 20");
  ASSERT_TRUE(WaitForRow(tmux, "Terminal zu klein: mindestens 80 \xc3\x97 24", 1))
      << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Onlinehilfe"), std::string::npos) << tmux.Screen();
  tmux.Run("send-keys -t zek Escape");
  ASSERT_TRUE(tmux.WaitFor("Bitte beliebige Taste dr\xc3\xbc" "cken.")) << tmux.Screen();
  tmux.Run("send-keys -t zek x");
  ASSERT_TRUE(tmux.WaitFor("ENDE-0")) << tmux.Screen();
}

// A printer that cannot be reached ends the program from the window: the
// terminal as it was, the message on standard error (the reason on a row
// of its own), exit code 160. A FIFO nobody reads is such a printer; the
// open must not wait for a reader.
TEST(HelpOnTerminal, PrinterErrorEndsWithTheTerminalRestored) {
  ASSERT_TRUE(Tmux::Installed());
  struct Case {
    const char* what;
    const char* device;  // under the test's directory
    const char* reason;  // after "ZEK_LPT1=" and the device's path
  };
  const Case cases[] = {
      {"a missing directory", "no/such/dir", ": nicht vorhanden"},
      {"a FIFO without a reader", "fifo", ": nicht erreichbar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestTempDir temp;
    std::string device = temp / c.device;
    if (std::string(c.device) == "fifo") {
      ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
    }
    std::string err = temp / "err";
    Tmux tmux(temp / "tmux.socket");
    ASSERT_TRUE(tmux.Start(Tmux::InCleanEnvironment(
        {{"PATH", "/nonexistent"}, {"TERM", "xterm"}, {"ZEK_LPT1", device}},
        ShellQuote(ZekBin()) + " '?' 2> " + ShellQuote(err))));
    ASSERT_TRUE(tmux.WaitFor(" Onlinehilfe ")) << tmux.Screen();
    tmux.Run("send-keys -t zek d");
    ASSERT_TRUE(tmux.WaitFor("ENDE-160")) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find(" Onlinehilfe "), std::string::npos);
    std::ifstream in(err);
    std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(text, "Fehler : Der Drucker ist nicht erreichbar.\nZEK_LPT1=" +
                        device + c.reason + "\n");
  }
}

}  // namespace
