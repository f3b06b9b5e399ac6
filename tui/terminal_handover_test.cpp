// The terminal handed to a child program and taken back.
#include "tui/terminal_handover.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/test_fake_terminal.h"

namespace {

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

}  // namespace
