// The key-wait prompt: the asking row on the keyboard's terminal while
// the output goes to a pipe.
#include "tui/terminal_output.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/test_fake_terminal.h"

namespace {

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

}  // namespace
