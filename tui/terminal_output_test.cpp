#include "tui/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/cp437.h"
#include "tui/speaker.h"
#include "tui/screen_writer.h"
#include "tui/test_terminal.h"
#include "tui/terminal_handover.h"
#include "tui/text_page.h"

namespace {

// A small VT terminal: enough of one to replay the renderer's bytes and see
// what the user would see. It records every move the renderer must never
// make: above the line the program started on, off the screen, an
// automatic wrap, an absolute position on the main screen.
struct FakeTerminal {
  int cols, rows;
  std::vector<std::u32string> screen;
  std::vector<std::u32string> scrollback;
  int r, c;
  bool wrap_pending = false;
  int first_own_row;  // the program's first line; it moves up on scrolls
  bool alt = false;
  std::vector<std::u32string> main_screen;
  int saved_r = 0, saved_c = 0;
  bool cursor_visible = true;
  bool bracketed_paste = false;
  int cursor_shape = 0;
  int bells = 0;
  std::vector<std::string> errors;

  // The shell's prompt on the row above the cursor.
  FakeTerminal(int cols_, int rows_, int start_row)
      : cols(cols_), rows(rows_), r(start_row), c(0),
        first_own_row(start_row) {
    screen.assign(rows, std::u32string(cols, U' '));
    if (start_row > 0) Put(start_row - 1, U"$ zek");
  }

  void Put(int row, const std::u32string& s) {
    for (size_t i = 0; i < s.size() && static_cast<int>(i) < cols; ++i)
      screen[row][i] = s[i];
  }

  void Error(const std::string& what) {
    errors.push_back(what + " at row " + std::to_string(r) + " col " +
                     std::to_string(c));
  }

  void LineFeed() {
    wrap_pending = false;
    if (r < rows - 1) {
      ++r;
      return;
    }
    if (!alt) scrollback.push_back(screen[0]);
    screen.erase(screen.begin());
    screen.push_back(std::u32string(cols, U' '));
    --first_own_row;
  }

  void Csi(const std::string& params, char final) {
    bool priv = !params.empty() && params[0] == '?';
    std::string p = priv ? params.substr(1) : params;
    int n = p.empty() ? 1 : std::atoi(p.c_str());
    if (priv) {
      bool on = final == 'h';
      if (p == "25") cursor_visible = on;
      if (p == "2004") bracketed_paste = on;
      if (p == "1049" && on != alt) {
        if (on) {
          main_screen = screen;
          saved_r = r;
          saved_c = c;
          screen.assign(rows, std::u32string(cols, U'?'));
        } else {
          screen = main_screen;
          r = saved_r;
          c = saved_c;
        }
        alt = on;
      }
      return;
    }
    switch (final) {
      case 'A':
        r -= n;
        if (r < 0 || (!alt && r < first_own_row)) Error("up too far");
        break;
      case 'B':
        r += n;
        if (r >= rows) Error("down off the screen");
        break;
      case 'C':
        c = std::min(c + n, cols - 1);
        break;
      case 'K':
        for (int i = c; i < cols; ++i) screen[r][i] = U' ';
        break;
      case 'X':
        for (int i = c; i < std::min(cols, c + n); ++i) screen[r][i] = U' ';
        break;
      case 'H': {
        if (!alt) Error("absolute move on the main screen");
        size_t semi = p.find(';');
        r = std::max(0, std::atoi(p.c_str()) - 1);
        c = semi == std::string::npos
                ? 0
                : std::max(0, std::atoi(p.c_str() + semi + 1) - 1);
        if (r >= rows || c >= cols) Error("position off the screen");
        break;
      }
      case 'J':
        if (!alt) Error("screen cleared on the main screen");
        for (auto& line : screen) line.assign(cols, U' ');
        break;
      case 'q':
        cursor_shape = n == 1 && p.empty() ? 1 : std::atoi(p.c_str());
        break;
      case 'm':
        break;
      default:
        Error(std::string("unknown sequence ") + final);
    }
    wrap_pending = false;
  }

  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char b = bytes[i];
      if (b == 0x1B) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
          Error("bare escape");
          ++i;
          continue;
        }
        size_t j = i + 2;
        while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E)) ++j;
        std::string params = bytes.substr(i + 2, j - i - 2);
        if (!params.empty() && params.back() == ' ') params.pop_back();
        Csi(params, bytes[j]);
        i = j + 1;
      } else if (b == '\r') {
        c = 0;
        wrap_pending = false;
        ++i;
      } else if (b == '\n') {
        LineFeed();
        ++i;
      } else if (b == 0x07) {
        ++bells;
        ++i;
      } else if (b < 0x20) {
        Error("control character " + std::to_string(b));
        ++i;
      } else {
        char32_t cp = 0;
        size_t len = Utf8Decode(bytes, i, cp);
        if (len == 0) {
          Error("bad UTF-8");
          len = 1;
        }
        i += len;
        if (wrap_pending) {
          Error("line wrapped");
          LineFeed();
          c = 0;
        }
        if (!alt && r < first_own_row) Error("wrote above the program");
        screen[r][c] = cp;
        if (c == cols - 1)
          wrap_pending = true;
        else
          ++c;
      }
    }
  }

  static std::string Utf8(const std::u32string& line) {
    std::u32string t = line;
    while (!t.empty() && t.back() == U' ') t.pop_back();
    std::string s;
    for (char32_t cp : t) {
      int code = Cp437FromUnicode(cp);
      if (code < 0) code = '?';
      AppendCp437Glyph(s, static_cast<uint8_t>(code));
    }
    return s;
  }

  std::string Line(int row) const { return Utf8(screen[row]); }

  // Scrollback and screen from the program's first line on, trailing empty
  // lines dropped.
  std::vector<std::string> Transcript(int skip_scrollback) const {
    std::vector<std::string> all;
    for (size_t i = skip_scrollback; i < scrollback.size(); ++i)
      all.push_back(Utf8(scrollback[i]));
    for (const auto& line : screen) all.push_back(Utf8(line));
    while (!all.empty() && all.back().empty()) all.pop_back();
    return all;
  }
};

class TerminalOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { StartTextPage(); }
  void TearDown() override { FinishTerminalOutput(); }

  void Start(TerminalMode mode, int cols = 80, int rows = 25,
             ColorMode colors = ColorMode::kAnsi16) {
    TerminalSetup s = CaptureSetup(mode, &out, &prompt);
    s.colors = colors;
    s.cols = cols;
    s.rows = rows;
    s.prompt_cols = 40;
    StartTerminalOutputWith(s);
  }

  // The bytes written since the last call.
  std::string Take() {
    std::string s = out;
    out.clear();
    return s;
  }

  static void W(std::string_view cp437) { ConsoleWriteText(cp437); }

  std::string out, prompt;
};

std::string HitPath(int i) {
  return "C:\\TREFFER" + std::to_string(i) + ".TXT";
}

// A hit's line: 78 characters, the path filled up with 0xFA.
std::string HitEntry(int i) {
  return HitPath(i) + std::string(78 - HitPath(i).size(), '\xFA');
}

// A run as the search shows it: title block, summary lines, hits that
// overwrite the progress line, the progress line erased at the end, the
// summary.
void SearchSession(int hits) {
  std::string progress = "Durchsuche Laufwerk C:  [DATEN] bitte warten";
  ConsoleWriteText(" ZEK 2.36 Titel\r\n\r\n\r\n");
  ConsoleWriteText("Parameter .. : *.TXT\r\n");
  ConsoleWriteText(std::string(79, '\xC4') + "\r\n");
  ConsoleWriteText("Bisher gefundene Dateien : 0\r\n");
  ConsoleWriteText(progress + "\r");
  for (int i = 1; i <= hits; ++i) {
    ConsoleWriteText("\r" + HitEntry(i) + "\r\n");
    ConsoleWriteText(progress + "\r");
  }
  ConsoleWriteText("\r" + std::string(79, ' ') + "\r");
  ConsoleWriteText("Ergebniss: fertig\r\n");
}

std::vector<std::string> SessionLines(int hits) {
  std::vector<std::string> want = {" ZEK 2.36 Titel", "", "",
                                   "Parameter .. : *.TXT"};
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "─";
  want.push_back(rule);
  want.push_back("Bisher gefundene Dateien : 0");
  for (int i = 1; i <= hits; ++i) {
    std::string line = HitPath(i);
    for (size_t k = line.size(); k < 78; ++k) line += "·";
    want.push_back(line);
  }
  want.push_back("Ergebniss: fertig");
  return want;
}

TEST_F(TerminalOutputTest, PlainSessionIsTheScreenAsItLastShowed) {
  Start(TerminalMode::kPlain);
  SearchSession(2);
  FinishTerminalOutput();
  // The progress line leaves nothing behind.
  std::string want;
  for (const std::string& line : SessionLines(2)) want += line + "\n";
  EXPECT_EQ(Take(), want);
}

TEST_F(TerminalOutputTest, PlainCountOneRowUpAndProgressResolved) {
  Start(TerminalMode::kPlain);
  W("Titel\r\n");
  W("Bisher gefundene Dateien : 0\r\n");
  W("Durchsuche\r");
  GotoXY(28, WhereY() - 1);
  W("12\r\n");
  W("\r" + std::string(79, ' ') + "\r");
  W(std::string_view("Summe \0 X  ", 11));  // 00h is a blank; trailing go
  FinishTerminalOutput();
  EXPECT_EQ(Take(), "Titel\nBisher gefundene Dateien : 12\nSumme   X\n");
}

TEST_F(TerminalOutputTest, PlainRowsGoOutOnceWhenTheyLeaveThePage) {
  Start(TerminalMode::kPlain);
  for (int i = 1; i <= 30; ++i) W("L" + std::to_string(i) + "\r\n");
  FlushScreen();
  // L30 stands on row 23 now, so L1 to L6 have left the page.
  EXPECT_EQ(Take(), "L1\nL2\nL3\nL4\nL5\nL6\n");
  FinishTerminalOutput();
  std::string rest;
  for (int i = 7; i <= 30; ++i) rest += "L" + std::to_string(i) + "\n";
  EXPECT_EQ(Take(), rest);
}

TEST_F(TerminalOutputTest, PlainOutputHasNoEscapeOrControlBytes) {
  Start(TerminalMode::kPlain);
  Page.cursor_hidden = true;
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n' && b != 8 && b != 7) all += static_cast<char>(b);
  Page.attr = 0x9E;
  W(all + "\r\n");
  Tone(80, 50);
  FinishTerminalOutput();
  std::string s = Take();
  for (unsigned char b : s)
    if (b != '\n') {
      EXPECT_GE(b, 0x20) << "byte " << int(b);
    }
  EXPECT_NE(s.find("☺"), std::string::npos);
  EXPECT_NE(s.find("═"), std::string::npos);
}

TEST_F(TerminalOutputTest, NothingWrittenGivesNoOutput) {
  for (TerminalMode mode : {TerminalMode::kPlain, TerminalMode::kLines}) {
    StartTextPage();
    Start(mode);
    ClearWindow();
    FlushScreen();
    FinishTerminalOutput();
    EXPECT_EQ(Take(), "");
  }
}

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

// A pipe gets every line whole, however long: a line that wrapped at the
// page's edge joins the next row, and an 80-character line (its line end
// on the row below) gets no empty line after it. The page keeps its rows.
TEST_F(TerminalOutputTest, PlainLinesStayWholeHoweverLong) {
  const std::string l80 = std::string(72, 'a') + "Suchdaue";  // 80
  const std::string l95 = std::string(75, 'b') + "Suchdauer: 28.4 s  x";
  ASSERT_EQ(l95.size(), 95u);
  struct Case {
    const char* what;
    std::string writes;
    bool final_rows;  // the rows above the cursor marked final on the way
    std::string want;
  };
  std::string many, many_want;
  for (int i = 0; i < 30; ++i) {  // they scroll off the page
    many += l95 + "\r\n";
    many_want += l95 + "\n";
  }
  const Case cases[] = {
      {"80 and 95", l80 + "\r\n" + l95 + "\r\nEnde\r\n", false,
       l80 + "\n" + l95 + "\nEnde\n"},
      {"80 at the end", "Kopf\r\n" + l80, false, "Kopf\n" + l80 + "\n"},
      {"95 at the end", l95, false, l95 + "\n"},
      {"scrolled off", many + "Ende", false, many_want + "Ende\n"},
      {"marked final", l80 + "\r\n" + l95 + "\r\nFortschritt", true,
       l80 + "\n" + l95 + "\nFortschritt\n"},
      {"blanks at the edge", std::string(75, 'c') + "     d\r\n", false,
       std::string(75, 'c') + "     d\n"},
      {"a blank row wrapped", "\r" + std::string(79, ' ') + "\r" +
           std::string(79, ' ') + " Index\r" + std::string(46, ' ') +
           "\rEnde\r\n", false, "\nEnde\n"},
      {"blanks carried to more text", std::string(79, 'e') + "   x\r\n",
       false, std::string(79, 'e') + "   x\n"},
      {"overwritten", l95 + "\r\n\r" + std::string(79, ' ') + "\rkurz\r\n",
       false, l95 + "\nkurz\n"},
  };
  for (const Case& c : cases) {
    StartTextPage();
    Start(TerminalMode::kPlain);
    W(c.writes);
    if (c.final_rows) {
      MarkRowsAboveFinal();
      FlushScreen();
    }
    FinishTerminalOutput();
    EXPECT_EQ(Take(), c.want) << c.what;
  }
  // The page itself keeps the wrapped rows.
  StartTextPage();
  Start(TerminalMode::kPlain);
  W(l95 + "\r\n");
  EXPECT_EQ(Page.cells[24 - 2][79].ch, 'd');  // "Suchd" | "auer"
  EXPECT_EQ(Page.cells[24 - 1][0].ch, 'a');
}

// Plain output: rows marked final go out at the next flush and never
// again, also when they scroll off later; the rest comes at the end.
TEST_F(TerminalOutputTest, FinalRowsReachAPipeOnce) {
  Start(TerminalMode::kPlain);
  W("Kopf\r\nTreffer 1\r\nFortschritt");
  MarkRowsAboveFinal();
  FlushScreen();
  EXPECT_EQ(Take(), "Kopf\nTreffer 1\n");
  W("\rTreffer 2  \r\n");
  for (int i = 0; i < 30; ++i) W("Zeile\r\n");  // both scroll off
  W("Ende");
  FinishTerminalOutput();
  std::string rest = Take();
  EXPECT_EQ(rest.find("Kopf"), std::string::npos) << rest;
  EXPECT_EQ(rest.rfind("Treffer 2\nZeile\n", 0), 0u) << rest;
  EXPECT_TRUE(rest.ends_with("Zeile\nEnde\n")) << rest;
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

// A full-screen view's last row shows a host text over the page: measured
// in terminal columns, cut at its start with "…", its controls and bytes
// that are no UTF-8 made harmless, in the colours of the page's cell
// there; the page's own row comes back once the text goes.
TEST_F(TerminalOutputTest, FootRowShowsHostTextOverThePage) {
  std::string wide;
  for (int i = 0; i < 39; ++i) wide += "日";
  struct Case {
    const char* what;
    std::string text;
    int cols;
    std::string want;  // the row, trailing blanks left out
  };
  const Case cases[] = {
      {"short", "/home/ü/kurz", 80, "/home/ü/kurz"},
      {"80 columns", std::string(80, 'a'), 80, std::string(80, 'a')},
      {"81 columns", std::string(81, 'a'), 80, "…" + std::string(79, 'a')},
      {"a control", "a\x1b[2Jb\tc", 80, "a?[2Jb?c"},
      {"no UTF-8", "a\xff" "b", 80, "a\xef\xbf\xbd" "b"},
      {"wide", wide + "xyz", 80, "…" + wide.substr(3) + "xyz"},
      {"a wide terminal", std::string(100, 'b'), 120, "…" + std::string(79, 'b')},
  };
  for (const Case& c : cases) {
    StartTextPage();
    Start(TerminalMode::kLines, c.cols, 25);
    EnterFullScreen();
    for (int col = 0; col < kPageCols; ++col) PutCell(col, 24, 'P', 0x31);
    SetViewFootRow(c.text);
    FlushScreen();
    std::string bytes = Take();
    size_t at = bytes.find("\x1b[25;1H\x1b[0;34;46m");
    ASSERT_NE(at, std::string::npos) << c.what << ": " << bytes;
    at = bytes.find('m', at + 7) + 1;
    std::string row = bytes.substr(at, bytes.find('\x1b', at) - at);
    // Filled with blanks to the view's width (日 takes two columns).
    int columns = 0;
    for (size_t i = 0; i < row.size(); ++i)
      columns += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
    for (size_t i = 0; (i = row.find("日", i)) != std::string::npos; ++i) ++columns;
    EXPECT_EQ(columns, std::min(c.cols, 80)) << c.what;
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.want) << c.what;
    EXPECT_EQ(bytes.find('P'), std::string::npos) << c.what;
    // Unchanged, it is not drawn again; gone, the page's row comes back.
    FlushScreen();
    EXPECT_EQ(Take(), "") << c.what;
    ClearViewFootRow();
    FlushScreen();
    EXPECT_NE(Take().find("PPPP"), std::string::npos) << c.what;
    LeaveFullScreen();
    FinishTerminalOutput();
    Take();
  }
  // A terminal too small for the view shows its one line and not the
  // text; made large enough again, the text is back, cut at 80 columns.
  StartTextPage();
  Start(TerminalMode::kLines, 80, 25);
  EnterFullScreen();
  SetViewFootRow(std::string(100, 'r'));
  FlushScreen();
  EXPECT_NE(Take().find("…" + std::string(79, 'r')), std::string::npos);
  SetTerminalSize(60, 25);
  FlushScreen();
  std::string narrow = Take();
  EXPECT_EQ(narrow.find("rrrr"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("Terminal zu klein"), std::string::npos) << narrow;
  SetTerminalSize(120, 25);
  FlushScreen();
  std::string larger = Take();
  EXPECT_NE(larger.find("…" + std::string(79, 'r') + "\x1b"), std::string::npos)
      << larger;
  LeaveFullScreen();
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

int resize_hook_calls = 0;
void CountResize() { ++resize_hook_calls; }

// A view on a terminal smaller than 80x24 shows one line, cut at the
// terminal's width, instead of the cut page; once the terminal is large
// enough the page comes whole, and the resize hook runs once per change.
TEST_F(TerminalOutputTest, FullScreenOnATooSmallTerminalShowsOneLine) {
  // The fake terminal reads "×", which CP437 lacks, as "?"; its cell is
  // checked apart.
  const std::string line = "Terminal zu klein: mindestens 80 ? 24 nötig.  ESC = Ende";
  struct Case {
    int cols, rows;
    std::string shown;
  };
  const Case cases[] = {{60, 15, line},
                        {79, 40, line},
                        {120, 23, line},
                        {30, 25, "Terminal zu klein: mindestens"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    StartTextPage();
    Start(TerminalMode::kLines, c.cols, c.rows);
    FakeTerminal term(120, 40, 0);
    EnterFullScreen();
    for (int col = 10; col < 14; ++col) PutCell(col, 2, 0xCD, 0x1F);
    PutCell(0, 0, 'A', 0x07);
    FlushScreen();
    EXPECT_TRUE(FullScreenTooSmall());
    term.Feed(Take());
    EXPECT_EQ(term.Line(0), c.shown);
    if (c.cols > 33) {
      EXPECT_EQ(term.screen[0][33], U'\u00D7');
    }
    EXPECT_EQ(term.Line(2), "");
    resize_hook_calls = 0;
    SetTerminalResizeHook(CountResize);
    SetTerminalSize(80, 24);
    BeginKeyWait();
    EndKeyWait();
    BeginKeyWait();
    EndKeyWait();
    EXPECT_EQ(resize_hook_calls, 1);
    EXPECT_FALSE(FullScreenTooSmall());
    term.Feed(Take());
    EXPECT_EQ(term.Line(0), "A");
    EXPECT_EQ(term.Line(2), "          ════");
    SetTerminalResizeHook(nullptr);
    LeaveFullScreen();
    FinishTerminalOutput();
  }
}

TEST_F(TerminalOutputTest, PromptShownDuringAKeyWaitWhenOutputIsAPipe) {
  Start(TerminalMode::kPlain);
  W("Datei l\x94schen (J/N) ? ");
  BeginKeyWait();
  EXPECT_EQ(prompt, "\rDatei löschen (J/N) ? ");
  EndKeyWait();
  EXPECT_EQ(prompt, "\rDatei löschen (J/N) ? \r" + std::string(22, ' ') +
                        "\r");
  // The cursor inside the row: the row, then the row up to the cursor.
  prompt.clear();
  W("\rName: abc");
  GotoXY(7, WhereY());
  BeginKeyWait();
  EXPECT_EQ(prompt, "\rName: abcchen (J/N) ?\rName: ");
  EndKeyWait();
  // A long row is cut to the prompt terminal's width.
  prompt.clear();
  W("\r" + std::string(70, 'z'));
  BeginKeyWait();
  EXPECT_EQ(prompt, "\r" + std::string(39, 'z'));
  EndKeyWait();
  EXPECT_EQ(Take(), "");  // nothing of it goes to the pipe
}

TEST_F(TerminalOutputTest, NoPromptOnATerminal) {
  Start(TerminalMode::kLines);
  W("Frage ? ");
  BeginKeyWait();
  EndKeyWait();
  EXPECT_EQ(prompt, "");
  EXPECT_EQ(Take(), "\rFrage ?\x1b[K\x1b[1C");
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

}  // namespace

namespace {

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

// A child gets the main screen with the page's first rows above it, and
// the view is drawn whole when it is taken back.
TEST_F(TerminalOutputTest, ChildGetsTheMainScreenAndTheViewComesBackWhole) {
  Start(TerminalMode::kLines);
  W("Lauf\r\n");
  TextPage before = Page;
  EnterFullScreen();
  for (int r = 0; r < Page.rows; ++r) PutCell(0, r, '#', 0x1F);
  FlushScreen();
  Take();
  // The shell key's page: two rows of text.
  TextPage view = Page;
  StartTextPage();
  Page.cur_row = 0;
  W("Titel\r\n\x1b-Meldung\r\n");
  HandTerminalToChild(2);
  std::string handed = Take();
  // The page brought up to date, then the main screen and the rows.
  size_t main = handed.find("\x1b[?1049l");
  ASSERT_NE(main, std::string::npos) << handed;
  EXPECT_NE(handed.find("Titel\r\n\xe2\x86\x90-Meldung\r\n", main),
            std::string::npos) << handed;
  // While the child has it, a stop and a resume leave the terminal alone.
  SuspendTerminal();
  ResumeTerminal();
  EXPECT_EQ(Take(), "");
  Page = view;
  TakeTerminalFromChild();
  FlushScreen();
  std::string back = Take();
  EXPECT_EQ(back.find("\x1b[?1049h\x1b[?2004h\x1b[H\x1b[2J"), 0u) << back;
  EXPECT_NE(back.find("\x1b[25;1H\x1b[0;97;44m#"), std::string::npos) << back;
  Page = before;
  LeaveFullScreen();
  FinishTerminalOutput();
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
