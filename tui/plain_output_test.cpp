// Plain mode: what a pipe or a file gets of the page.
#include "tui/terminal_output.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/speaker.h"
#include "tui/test_fake_terminal.h"

namespace {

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

}  // namespace
