#include "tui/press_any_key.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/cursor.h"
#include "tui/keys.h"
#include "tui/test_keyboard.h"
#include "tui/test_page_text.h"
#include "tui/test_terminal.h"
#include "tui/text_page.h"

namespace {

// Plain output with a keyboard on a terminal: the prompt row is shown in
// the prompt capture while the key is awaited.
struct PromptScreen {
  std::string out, prompt;
  explicit PromptScreen(std::string_view keys) {
    StartTextPage();
    StartCursor();
    StartTerminalOutputWith(CaptureSetup(TerminalMode::kPlain, &out, &prompt));
    StartTestKeyboard(false);
    FeedKeys(keys, 100);  // later, so the prompt really waits
    StartKeys();
    ConsoleWriteText("C:\\ALTE.ZEILE");
  }
  ~PromptScreen() { FinishTerminalOutput(); }
};

struct KeyCase {
  const char* keys;
  bool esc;
};

class PressAnyKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(PressAnyKeyTest, AsksClearsTheRowAndTellsEsc) {
  PromptScreen screen(GetParam().keys);
  EXPECT_EQ(PressAnyKey(), GetParam().esc);
  EXPECT_NE(screen.prompt.find("Bitte beliebige Taste drücken."),
            std::string::npos);
  EXPECT_EQ(PageText(Page.cur_row), std::string(kPageCols, ' '));
  EXPECT_EQ(Page.cur_col, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, PressAnyKeyTest,
                         testing::Values(KeyCase{"x", false},
                                         KeyCase{"\r", false},
                                         KeyCase{"\x1b[B", false},
                                         KeyCase{"\x1b", true},
                                         // Input at its end answers Esc.
                                         KeyCase{"", true}));

TEST(PressAnyKey, TakesOneKeyOnly) {
  PromptScreen screen("ab");
  EXPECT_FALSE(PressAnyKey());
  EXPECT_EQ(ReadKeyIdle(), 'b');
}

}  // namespace
