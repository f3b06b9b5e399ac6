#include "tui/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/cp437.h"
#include "tui/screen_writer.h"
#include "tui/speaker.h"
#include "tui/terminal_handover.h"
#include "tui/test_fake_terminal.h"
#include "tui/text_page.h"

namespace {

TEST_F(TerminalOutputTest, LinesKeepEveryHitInTheScrollback) {
  Start(TerminalMode::kLines);
  FakeTerminal term(80, 25, 20);
  SearchSession(60);
  FlushScreen();
  term.Feed(Take());
  FinishTerminalOutput();
  term.Feed(Take());
  EXPECT_EQ(term.errors, std::vector<std::string>{});
  std::vector<std::string> lines = term.Transcript(0);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[19], "$ zek");
  std::vector<std::string> program(lines.begin() + 20, lines.end());
  EXPECT_EQ(program, SessionLines(60));
  // The shell's prompt comes on the empty line below the summary.
  EXPECT_EQ(term.c, 0);
  EXPECT_EQ(term.Line(term.r), "");
  EXPECT_EQ(term.Line(term.r - 1), "Ergebniss: fertig");
}

// A count held back by its writer: the digit 7 on the row above the
// cursor, where the count line stands.
int held_row = 0;
void PutHeldCount() { Page.cells[held_row][27] = Cell{'7', 0x07}; }

void HoldCountAboveCursor() {
  held_row = Page.cur_row - 1;
  HoldPageWrite(PutHeldCount);
}

TEST_F(TerminalOutputTest, AWriteHeldBackGoesOutWithTheNextFlush) {
  Start(TerminalMode::kLines);
  W("Bisher gefundene Dateien : 0\r\n");
  FlushScreen();
  Take();
  HoldCountAboveCursor();
  FlushScreen();
  EXPECT_EQ(Take(), "\x1b[1A\x1b[27C7\x1b[1B\r");
}

TEST_F(TerminalOutputTest, AWriteHeldBackIsInThePlainOutput) {
  Start(TerminalMode::kPlain);
  W("Bisher gefundene Dateien : 0\r\n");
  HoldCountAboveCursor();
  FinishTerminalOutput();
  EXPECT_EQ(Take(), "Bisher gefundene Dateien : 7\n");
}

TEST_F(TerminalOutputTest, LinesOnASmallTerminalAreCutNeverWrapped) {
  Start(TerminalMode::kLines, 30, 8);
  FakeTerminal term(30, 8, 3);
  SearchSession(12);
  FinishTerminalOutput();
  term.Feed(Take());
  EXPECT_EQ(term.errors, std::vector<std::string>{});
  std::vector<std::string> want;
  for (const std::string& line : SessionLines(12)) {
    std::u32string wide;
    for (size_t i = 0; i < line.size();) {
      char32_t cp = 0;
      i += Utf8Decode(line, i, cp);
      wide += cp;
    }
    want.push_back(FakeTerminal::Utf8(wide.substr(0, 30)));
  }
  std::vector<std::string> lines = term.Transcript(0);
  std::vector<std::string> program(lines.begin() + 3, lines.end());
  EXPECT_EQ(program, want);
}

TEST_F(TerminalOutputTest, LinesChangeThePageWithRelativeMoves) {
  Start(TerminalMode::kLines);
  W("Bisher gefundene Dateien : 0\r\n");
  FlushScreen();
  EXPECT_EQ(Take(), "\rBisher gefundene Dateien : 0\x1b[K\r\n");
  W("Durchsuche\r");
  FlushScreen();
  EXPECT_EQ(Take(), "Durchsuche\x1b[K\r");
  GotoXY(28, WhereY() - 1);
  W("1\r\n");
  FlushScreen();
  EXPECT_EQ(Take(), "\x1b[1A\x1b[27C1\x1b[1B\r");
  W("\r" + std::string(79, ' ') + "\r");
  FlushScreen();
  EXPECT_EQ(Take(), "\x1b[K");
  FlushScreen();
  EXPECT_EQ(Take(), "");  // nothing changed, nothing sent
}

TEST_F(TerminalOutputTest, LinesNeverGoAboveTheLinesOfThisRun) {
  // A row far above the program's output: the renderer makes room with new
  // lines below instead of moving into the shell's lines.
  Start(TerminalMode::kLines);
  FakeTerminal term(80, 25, 24);
  W("unten\r\n");
  GotoXY(1, 19);
  W("oben");
  FlushScreen();
  term.Feed(Take());
  EXPECT_EQ(term.errors, std::vector<std::string>{});
  EXPECT_EQ(term.Line(18), "oben");
  EXPECT_EQ(term.Line(23), "unten");
  EXPECT_EQ(term.Line(17), "$ zek");
}

TEST_F(TerminalOutputTest, LinesOnALowTerminalStayOnIt) {
  Start(TerminalMode::kLines, 80, 5);
  FakeTerminal term(80, 5, 4);
  for (int i = 1; i <= 10; ++i) W("Zeile " + std::to_string(i) + "\r\n");
  FlushScreen();
  term.Feed(Take());
  // Row 10 of the page lies in the scrollback: changes there are not shown
  // rather than drawn over the wrong line.
  GotoXY(1, 10);
  W("geaendert");
  GotoXY(1, 24);
  W("sichtbar");
  FinishTerminalOutput();
  term.Feed(Take());
  EXPECT_EQ(term.errors, std::vector<std::string>{});
  EXPECT_EQ(term.Line(3), "sichtbar");
  EXPECT_EQ(term.Line(2), "Zeile 9");
  std::vector<std::string> want = {"$ zek"};
  for (int i = 1; i <= 9; ++i) want.push_back("Zeile " + std::to_string(i));
  want.push_back("sichtbar");
  EXPECT_EQ(term.Transcript(3), want);
}

// In the line output black is the terminal's own background and, on it,
// grey and white are its own foreground, plain and bold (a light theme
// shows them as well as a dark one); the full-screen views keep the DOS
// colours.
TEST_F(TerminalOutputTest, ColoursInEachMode) {
  struct Case {
    ColorMode mode;
    uint8_t attr;
    const char* sgr;  // what comes before the "A" in the line output
    const char* full_sgr = nullptr;  // the same in a full-screen view
  };
  const Case cases[] = {
      {ColorMode::kAnsi16, 0x07, "", "\x1b[0;37;40m"},
      {ColorMode::kAnsi16, 0x1F, "\x1b[0;97;44m", "\x1b[0;97;44m"},
      {ColorMode::kAnsi16, 0x4E, "\x1b[0;93;41m"},  // yellow on red
      {ColorMode::kAnsi16, 0x06, "\x1b[0;33m", "\x1b[0;33;40m"},  // brown
      {ColorMode::kAnsi16, 0x03, "\x1b[0;36m"},  // cyan
      {ColorMode::kAnsi16, 0x0F, "\x1b[0;1m", "\x1b[0;97;40m"},
      {ColorMode::kAnsi16, 0x00, "\x1b[0;30m", "\x1b[0;30;40m"},
      {ColorMode::kAnsi16, 0x87, "\x1b[0;5m"},      // blinking normal
      {ColorMode::kAnsi16, 0xF1, "\x1b[0;34;47;5m"},
      {ColorMode::kTrueColor, 0x06, "\x1b[0;38;2;170;85;0m",
       "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
      {ColorMode::kTrueColor, 0x0F, "\x1b[0;1m"},
      {ColorMode::kTrueColor, 0x07, "",
       "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
      {ColorMode::kTrueColor, 0x1F,
       "\x1b[0;38;2;255;255;255;48;2;0;0;170m"},
      {ColorMode::kNoColor, 0x4E, "\x1b[0;1m"},  // a highlight is bold
      {ColorMode::kNoColor, 0x0F, "\x1b[0;1m"},
      {ColorMode::kNoColor, 0x70, "\x1b[0;7m"},  // reverse video
      {ColorMode::kNoColor, 0x30, "\x1b[0;7m"},
      {ColorMode::kNoColor, 0x07, ""},
      {ColorMode::kNoColor, 0x08, ""},
      {ColorMode::kNoColor, 0x1E, "\x1b[0;1m"},
  };
  for (const Case& c : cases) {
    StartTextPage();
    Start(TerminalMode::kLines, 80, 25, c.mode);
    PutCell(0, 24, 'A', c.attr);
    FlushScreen();
    std::string want = std::string("\r") + c.sgr + "A" +
                       (*c.sgr ? "\x1b[0m" : "") + "\x1b[K\r";
    EXPECT_EQ(Take(), want) << "attr " << int(c.attr);
    if (!c.full_sgr) continue;
    EnterFullScreen();
    PutCell(5, 3, 'B', c.attr);
    FlushScreen();
    std::string full = Take();
    // The colours in force where the B is drawn: the last SGR before it
    // (the clear of the screen may have set them already).
    size_t b = full.find("\x1b[4;6H");
    ASSERT_NE(b, std::string::npos) << full;
    b = full.find('B', b);
    size_t sgr = full.rfind("\x1b[0", b);
    ASSERT_NE(sgr, std::string::npos) << full;
    std::string in_force = full.substr(sgr, full.find('m', sgr) + 1 - sgr);
    EXPECT_EQ(in_force, *c.full_sgr ? c.full_sgr : "\x1b[0m")
        << "attr " << int(c.attr) << " " << full;
    LeaveFullScreen();
    Take();
  }
}

// A timed flush shows a row that has no line end yet (the search line and
// its spinner never get one), and a change shows at the next idle moment
// even when no further write comes.
TEST_F(TerminalOutputTest, TimedFlushShowsARowWithoutLineEnd) {
  TerminalSetup s = CaptureSetup(TerminalMode::kLines, &out, &prompt);
  s.timed_flushes = true;
  StartTerminalOutputWith(s);
  FlushScreen();
  Take();
  W("Durchsuche: C:\\GROSS.DAT  [ ]\b");
  std::string shown;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (shown.find("Durchsuche: C:\\GROSS.DAT  [ ]") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    ScreenIdle();  // as the content search does before every block
    shown += Take();
  }
  EXPECT_NE(shown.find("Durchsuche: C:\\GROSS.DAT  [ ]"), std::string::npos)
      << shown;
}

// No flush stops inside one writer call: with every flush the clock
// allows, each writer's text still reaches the terminal in one piece.
TEST_F(TerminalOutputTest, NoTimedFlushInsideOneWriterCall) {
  const std::string text =
      "Durchsuche: C:\\VERZEICHNIS\\UNTER\\NOCH.EINS\\DATEI.DAT  [ ]";
  const Str t = Str::FromBytes(text);
  struct Case {
    const char* writer;
    void (*write)(const Str&);
  };
  const Case cases[] = {
      {"ConsoleWriteText", [](const Str& x) { ConsoleWriteText(x.view()); }},
      {"WriteMarked", [](const Str& x) { WriteMarked(7, 0, 15, x); }},
      {"WriteMarkedLn", [](const Str& x) { WriteMarkedLn(7, 0, 15, x); }},
      {"WriteMarkedPieces",
       [](const Str& x) {
         WriteMarkedPieces(7, 0, 15, 200, {"", Unmarked(x)});
       }},
      {"WriteMarkedAt",
       [](const Str& x) { WriteMarkedAt(1, 25, 7, 0, 15, x); }},
      {"WriteDirect", [](const Str& x) { WriteDirect(1, 25, 7, 0, x); }},
  };
  for (const Case& c : cases) {
    StartTextPage();
    TerminalSetup s = CaptureSetup(TerminalMode::kLines, &out, &prompt);
    s.timed_flushes = true;
    s.flush_interval_ms = 0;
    StartTerminalOutputWith(s);
    FlushScreen();
    Take();
    c.write(t);
    std::string bytes = Take();
    EXPECT_NE(bytes.find(text), std::string::npos) << c.writer << ": " << bytes;
    FinishTerminalOutput();
    Take();
  }
}

TEST_F(TerminalOutputTest, ColoursChangeOnlyWhereTheyChange) {
  Start(TerminalMode::kLines);
  PutCell(0, 24, 'a', 0x1F);
  PutCell(1, 24, 'b', 0x1F);
  PutCell(2, 24, 'c', 0x07);
  PutCell(3, 24, ' ', 0x10);  // a coloured blank shows
  FlushScreen();
  EXPECT_EQ(Take(),
            "\r\x1b[0;97;44mab\x1b[0mc\x1b[0;30;44m \x1b[0m\x1b[K\r");
}

TEST_F(TerminalOutputTest, CursorHiddenShapedAndGivenBack) {
  Start(TerminalMode::kLines);
  W("x");
  FlushScreen();
  EXPECT_EQ(Take(), "\rx\x1b[K");  // the start shape is the terminal's own
  Page.cursor_hidden = true;
  FlushScreen();
  EXPECT_EQ(Take(), "\x1b[?25l");
  Page.cursor_start = 10;
  Page.cursor_end = 20;
  FlushScreen();
  EXPECT_EQ(Take(), "");  // no shape while hidden
  Page.cursor_hidden = false;
  FlushScreen();
  EXPECT_EQ(Take(), "\x1b[1 q\x1b[?25h");
  Page.cursor_end = 11;
  FlushScreen();
  EXPECT_EQ(Take(), "\x1b[3 q");
  Page.cursor_hidden = true;
  FinishTerminalOutput();
  EXPECT_EQ(Take(), "\x1b[?25l\r\n\x1b[?25h\x1b[0 q");
}

TEST_F(TerminalOutputTest, FinishPutsTheShellPromptOnAFreshLine) {
  struct Case {
    const char* text;
    const char* tail;
  };
  const Case cases[] = {
      {"Ende\r\n", ""},       // the cursor stands on an empty line already
      {"halb", "\r\n"},       // a line without its end gets one
      {"oben\r\n\r\n", ""},   // an empty line the program left stays
  };
  for (const Case& c : cases) {
    StartTextPage();
    Start(TerminalMode::kLines);
    FakeTerminal term(80, 25, 10);
    W(c.text);
    FlushScreen();
    term.Feed(Take());
    FinishTerminalOutput();
    std::string tail = Take();
    EXPECT_EQ(tail, c.tail) << c.text;
    term.Feed(tail);
    EXPECT_EQ(term.c, 0);
    EXPECT_EQ(term.Line(term.r), "") << c.text;
  }
}

TEST_F(TerminalOutputTest, FullScreenDrawsAbsoluteAndLeavesLinesAsBefore) {
  Start(TerminalMode::kLines);
  FakeTerminal term(80, 25, 12);
  W("vorher\r\n");
  TextPage before = Page;
  EnterFullScreen();
  // The view: a framed box, by direct cells, drawn from a fresh screen.
  for (int c = 10; c < 14; ++c) PutCell(c, 2, 0xCD, 0x1F);
  PutCell(0, 0, 'A', 0x07);
  FlushScreen();
  std::string bytes = Take();
  EXPECT_NE(bytes.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[3;11H\x1b[0;97;44m════\x1b[0m"),
            std::string::npos);
  term.Feed(bytes);
  EXPECT_TRUE(term.alt);
  EXPECT_EQ(term.Line(0), "A");
  EXPECT_EQ(term.Line(2), "          ════");
  EXPECT_EQ(term.Line(1), "");
  // Putting the page back, as the screen save does, and leaving.
  Page = before;
  LeaveFullScreen();
  W("nachher\r\n");
  FinishTerminalOutput();
  term.Feed(Take());
  EXPECT_FALSE(term.alt);
  EXPECT_EQ(term.errors, std::vector<std::string>{});
  std::vector<std::string> lines = term.Transcript(0);
  std::vector<std::string> program(lines.begin() + 12, lines.end());
  EXPECT_EQ(program, (std::vector<std::string>{"vorher", "nachher"}));
}

TEST_F(TerminalOutputTest, BellRingsOnceForTonesTogetherAndNeverInPlain) {
  Start(TerminalMode::kLines);
  Tone(300, 100);
  Tone(400, 50);
  FlushScreen();
  EXPECT_EQ(Take(), "\a");
  Tone(80, 50);
  FlushScreen();
  EXPECT_EQ(Take(), "\a");
  W("\x07");
  FlushScreen();
  EXPECT_EQ(Take(), "\a");

  Start(TerminalMode::kPlain);
  Tone(80, 50);
  W("\x07");
  FinishTerminalOutput();
  EXPECT_EQ(Take(), "");
}

TEST_F(TerminalOutputTest, ResizeRedrawsCutToTheNewWidth) {
  Start(TerminalMode::kLines);
  W("0123456789");
  FlushScreen();
  Take();
  SetTerminalSize(4, 25);
  FlushScreen();
  EXPECT_EQ(Take(), "\r0123\r\x1b[3C");
}

TEST(TerminalOutputDeathTest, AFailedWriteEndsTheProgramWithAWriteError) {
  EXPECT_EXIT(
      {
        int fd = open("/dev/full", O_WRONLY);
        StartTextPage();
        TerminalSetup s;
        s.mode = TerminalMode::kPlain;
        s.out_fd = fd;
        s.timed_flushes = false;
        StartTerminalOutputWith(s);
        ConsoleWriteText("Zeile\r\n");
        FinishTerminalOutput();
        _exit(0);
      },
      ::testing::ExitedWithCode(101),
      "Fehler bei Datei /dev/full: Schreibfehler \\(Code 101\\)");
}

// Output to a pipe, keys from a terminal: the view goes to the terminal
// (the prompt's descriptor, /dev/tty), the pipe gets only the lines.
TEST_F(TerminalOutputTest, FullScreenOnTheKeyboardsTerminalWhenOutputIsAPipe) {
  Start(TerminalMode::kPlain);
  W("Zeile vorher\r\n");
  TextPage before = Page;
  EnterFullScreen();
  EXPECT_TRUE(FullScreenOnTerminal());
  for (int c = 0; c < 4; ++c) PutCell(c, 1, 0xCD, 0x1F);
  BeginKeyWait();  // the view's flush, no prompt row
  EndKeyWait();
  EXPECT_NE(prompt.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(prompt.find("\x1b[2;1H\x1b[0;97;44m════\x1b[0m"), std::string::npos)
      << prompt;
  Page = before;
  LeaveFullScreen();
  EXPECT_FALSE(FullScreenOnTerminal());
  EXPECT_EQ(prompt.substr(prompt.size() - 8), "\x1b[?1049l");
  W("nachher\r\n");
  FinishTerminalOutput();
  EXPECT_EQ(out, "Zeile vorher\nnachher\n");
}

// Without a terminal for the keys the view is drawn nowhere.
TEST_F(TerminalOutputTest, FullScreenWithoutAnyTerminalShowsNothing) {
  TerminalSetup s = CaptureSetup(TerminalMode::kPlain, &out);
  StartTerminalOutputWith(s);
  W("Zeile\r\n");
  TextPage before = Page;
  EnterFullScreen();
  EXPECT_FALSE(FullScreenOnTerminal());
  EXPECT_EQ(FullScreenFd(), -1);
  PutCell(0, 0, 'X', 0x1F);
  FlushScreen();
  Page = before;
  LeaveFullScreen();
  FinishTerminalOutput();
  EXPECT_EQ(out, "Zeile\n");
}

// Bracketed paste is on only while a view is drawn: every way the
// terminal goes to someone else switches it off, and taking the terminal
// back switches it on again.
TEST_F(TerminalOutputTest, PasteIsBracketedInTheViewOnly) {
  struct Case {
    const char* what;
    void (*give)();
    void (*take)();  // nullptr: the end
  };
  const Case cases[] = {
      {"leaving the view", LeaveFullScreen, EnterFullScreen},
      {"a child", [] { HandTerminalToChild(0); }, TakeTerminalFromChild},
      {"a stop", SuspendTerminal, ResumeTerminal},
      {"the end", FinishTerminalOutput, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(TerminalMode::kLines);
    FakeTerminal term(80, 25, 12);
    TextPage before = Page;
    EnterFullScreen();
    FlushScreen();
    term.Feed(Take());
    EXPECT_TRUE(term.bracketed_paste);
    if (c.give == LeaveFullScreen) Page = before;
    c.give();
    FlushScreen();
    term.Feed(Take());
    EXPECT_FALSE(term.bracketed_paste);
    if (!c.take) continue;
    c.take();
    FlushScreen();
    term.Feed(Take());
    EXPECT_TRUE(term.bracketed_paste);
    Page = before;
    LeaveFullScreen();
    FinishTerminalOutput();
    term.Feed(Take());
    EXPECT_FALSE(term.bracketed_paste);
  }
}

}  // namespace
