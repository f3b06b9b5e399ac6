#include "tui/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/color_maps.h"
#include "tui/cursor.h"
#include "tui/keys.h"
#include "tui/screen_writer.h"
#include "tui/test_keyboard.h"
#include "tui/test_page_text.h"
#include "tui/test_terminal.h"
#include "tui/text_page.h"

namespace {

// What the terminal was sent: the bells of the refusal clicks and the
// cursor shapes.
std::string terminal;

// A fresh screen on a captured terminal and keys that end after the given
// bytes.
void StartWith(std::string_view keys) {
  StartTextPage();
  StartColorMaps();
  StartCursor();
  terminal.clear();
  StartTerminalOutputWith(CaptureSetup(TerminalMode::kLines, &terminal));
  StartTestKeyboard(false);
  FeedKeys(keys);
  StartKeys();
}

bool Clicked() {
  FlushScreen();
  return terminal.find('\a') != std::string::npos;
}

// The characters of n cells of a row, from a column (1-based).
std::string Cells(int col, int row, int n) {
  return PageText(row - 1, col - 1, n);
}

CharSet Letters() {
  CharSet s;
  for (int c = 'a'; c <= 'z'; ++c) s.set(c);
  return s;
}

constexpr int kCol = 5, kRow = 3;

struct EditCase {
  const char* name;
  std::string text;
  int width;
  std::string keys;
  std::string result;
  int cursor;  // behind the field start
  int last_key;
  bool click;
  bool letters_only = false;  // else input type 1
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditLineTest : public testing::TestWithParam<EditCase> {};

TEST_P(EditLineTest, EditsAndEnds) {
  const EditCase& c = GetParam();
  StartWith(c.keys);
  GotoXY(kCol, kRow);
  Text<80> text = Text<80>::FromBytes(c.text);
  EditLine(text, c.width, c.letters_only ? Letters() : InputTypeChars(1));
  EXPECT_EQ(text.str(), c.result);
  EXPECT_EQ(LastKey(), c.last_key);
  EXPECT_EQ(WhereX() - kCol, c.cursor);
  EXPECT_EQ(WhereY(), kRow);
  EXPECT_EQ(Clicked(), c.click);
  // The screen shows the text, blanks after it to the field's end.
  EXPECT_EQ(Cells(kCol, kRow, c.width),
            c.result + std::string(c.width - c.result.size(), ' '));
}

// Keys as a terminal sends them.
#define LEFT "\x1b[D"
#define RIGHT "\x1b[C"
#define HOME "\x1b[H"
#define END "\x1b[F"
#define INS "\x1b[2~"
#define DEL "\x1b[3~"
#define PGUP "\x1b[5~"
#define CTRL_LEFT "\x1b[1;5D"
#define CTRL_RIGHT "\x1b[1;5C"
#define BACKSPACE "\x7f"

INSTANTIATE_TEST_SUITE_P(
    Moves, EditLineTest,
    testing::Values(
        EditCase{"TypeAtEnd", "abc", 10, "d\r", "abcd", 4, 13, false},
        EditCase{"InsertAfterLeft", "abc", 10, LEFT LEFT "X\r", "aXbc", 2, 13,
                 false},
        EditCase{"LeftAtStartClicks", "ab", 10, LEFT LEFT LEFT "\r", "ab", 0,
                 13, true},
        EditCase{"RightStopsBehindText", "ab", 10, HOME RIGHT RIGHT "\r", "ab",
                 2, 13, false},
        EditCase{"RightAtEndClicks", "ab", 10, RIGHT "\r", "ab", 2, 13, true},
        EditCase{"HomeThenType", "abc", 10, HOME "X\r", "Xabc", 1, 13, false},
        EditCase{"EndAfterHome", "abc", 10, HOME END "X\r", "abcX", 4, 13,
                 false},
        EditCase{"CtrlQLetters", "abc", 10, "\x11sX\x11" "dY\r", "XabcY", 5,
                 13, false},
        EditCase{"CtrlQOtherDoesNothing", "abc", 10, "\x11zX\r", "abcX", 4, 13,
                 false},
        // Ctrl+Home is ^Q ^E: the ^E is taken by the ^Q and ends nothing.
        EditCase{"CtrlHomeIsNoExit", "abc", 10, "\x1b[1;5HX\r", "abcX", 4, 13,
                 false},
        EditCase{"WordLeftEndsInput", "ab cd", 10, CTRL_LEFT "X", "ab cd", 3,
                 1, false, true},
        EditCase{"WordLeftOverGap", "ab  cd", 10, LEFT LEFT CTRL_LEFT, "ab  cd",
                 0, 1, false, true},
        EditCase{"WordRight", "ab cd", 10, HOME CTRL_RIGHT "x\r", "ab xcd", 4,
                 13, false, true},
        // A typed § is code 21, which input type 1 does not take: refused
        // with the click (never turned into an accepted "_").
        EditCase{"ParagraphRefused", "a", 10, "\xc2\xa7\r", "a", 1, 13, true},
        EditCase{"WordRightToEnd", "ab cd", 10, HOME CTRL_RIGHT CTRL_RIGHT
                 "x\r", "ab cdx", 6, 13, false, true},
        // For input type 1 the blank is accepted: all of it is one word.
        EditCase{"BlankIsInTypeOneWords", "ab cd", 10, HOME CTRL_RIGHT "X\r",
                 "ab cdX", 6, 13, false}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Changes, EditLineTest,
    testing::Values(
        EditCase{"DelUnderCursor", "abc", 10, HOME DEL "\r", "bc", 0, 13,
                 false},
        EditCase{"DelAtEndClicks", "abc", 10, DEL "\r", "abc", 3, 13, true},
        EditCase{"Backspace", "abc", 10, BACKSPACE "\r", "ab", 2, 13, false},
        EditCase{"BackspaceMidText", "abc", 10, LEFT BACKSPACE "\r", "ac", 1,
                 13, false},
        EditCase{"BackspaceAtStartClicks", "abc", 10, HOME BACKSPACE "\r",
                 "abc", 0, 13, true},
        EditCase{"CtrlTToNextWord", "ab--cd", 10, HOME RIGHT "\x14\r", "acd",
                 1, 13, false, true},
        EditCase{"CtrlTAtEndDeletesNothing", "ab", 10, "\x14\r", "ab", 2, 13,
                 false, true},
        EditCase{"CtrlYEmpties", "abc", 10, "\x19X\r", "X", 1, 13, false},
        EditCase{"PgUpRestores", "abc", 10, BACKSPACE BACKSPACE "Z" PGUP "\r",
                 "abc", 3, 13, false},
        EditCase{"PgUpAfterCtrlY", "abc", 10, "\x19" PGUP "\r", "abc", 3, 13,
                 false},
        EditCase{"OverwriteReplaces", "abc", 10, HOME INS "XY\r", "XYc", 2, 13,
                 false},
        EditCase{"OverwriteAppendsAtEnd", "abc", 10, INS "X\r", "abcX", 4, 13,
                 false},
        EditCase{"InsAgainInserts", "abc", 10, HOME INS INS "X\r", "Xabc", 1,
                 13, false},
        EditCase{"FullFieldRefuses", "abc", 3, "d\r", "abc", 3, 13, true},
        EditCase{"FullFieldRefusesOverwrite", "abc", 3, HOME INS "X\r", "abc",
                 0, 13, true},
        EditCase{"DelMakesRoom", "abc", 3, HOME INS DEL "X\r", "Xc", 1, 13,
                 false},
        EditCase{"TextLongerThanFieldIsCut", "abcdef", 4, "\r", "abcd", 4, 13,
                 false},
        EditCase{"Umlauts", "", 10, "\xc3\xa4\xc3\x9f\xc3\x9c\r", "\x84\xe1\x9a",
                 3, 13, false},
        EditCase{"AccentRefused", "ab", 10, "\xc3\xa9\r", "ab", 2, 13, true},
        EditCase{"ControlCodeIgnored", "ab", 10, "\x03\x10\r", "ab", 2, 13,
                 false},
        EditCase{"SectionSignRefused", "ab", 10, "\x15\r", "ab", 2, 13, true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ExitKeys, EditLineTest,
    testing::Values(
        EditCase{"EscKeepsEdit", "abc", 10, "x\x1b", "abcx", 4, 27, false},
        EditCase{"Up", "abc", 10, "x\x1b[A", "abcx", 4, 5, false},
        EditCase{"Down", "abc", 10, "\x1b[B", "abc", 3, 24, false},
        EditCase{"Tab", "abc", 10, "\t", "abc", 3, 24, false},
        EditCase{"ShiftTab", "abc", 10, "\x1b[Z", "abc", 3, 5, false},
        EditCase{"F1", "abc", 10, "\x1bOP", "abc", 3, 2, false},
        EditCase{"F10MovesAWordLeft", "ab cd", 10, "\x1b[21~", "ab cd", 3, 1,
                 false, true},
        EditCase{"CtrlX", "abc", 10, "\x18", "abc", 3, 24, false},
        EditCase{"EndOfInputIsEsc", "abc", 10, "q", "abcq", 4, 27, false},
        EditCase{"PgDnIsNoExit", "abc", 10, "\x1b[6~\r", "abc", 3, 13, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The cells freed by a deletion are cleared; the field is drawn in the
// current colours and nothing beyond it is touched.
TEST(EditLine, DrawsTheFieldAndClearsFreedCells) {
  StartWith(HOME DEL "\x1b[1;5C\x14\r");
  for (int c = 1; c <= 80; ++c) PutCell(c - 1, kRow - 1, '#', 0x07);
  SetColors(0, 7);
  GotoXY(kCol, kRow);
  Text<80> text = "ab cd";
  EditLine(text, 8, Letters());
  EXPECT_EQ(text.str(), "b ");
  EXPECT_EQ(Cells(1, kRow, 16), "####b       ####");
  for (int c = kCol; c < kCol + 8; ++c)
    EXPECT_EQ(Page.cells[kRow - 1][c - 1].attr, 0x70) << c;
  EXPECT_EQ(Page.cells[kRow - 1][kCol + 8 - 1].attr, 0x07);
}

// A field never reaches column 80: started at column 11, width 70 becomes
// 69.
TEST(EditLine, WidthShrinksAtColumnEighty) {
  StartWith(std::string(70, 'x') + "\r");
  PutCell(79, kRow - 1, '#', 0x07);
  GotoXY(11, kRow);
  Text<80> text;
  EditLine(text, 70, InputTypeChars(1));
  EXPECT_EQ(text.str(), std::string(69, 'x'));
  EXPECT_TRUE(Clicked());
  EXPECT_EQ(Cells(11, kRow, 70), std::string(69, 'x') + "#");

  StartWith("\r");
  SetWindow(6, 1, 80, 25);
  GotoXY(6, kRow);  // column 11 of the screen
  Text<80> long_text = Text<80>::FromBytes(std::string(75, 'y'));
  EditLine(long_text, 70, InputTypeChars(1));
  EXPECT_EQ(long_text.str(), std::string(69, 'y'));
}

// Overwrite mode shows a block, insert mode the shape the editor came with,
// and the end puts that shape back.
TEST(EditLine, CursorShapeShowsTheMode) {
  StartWith(INS);
  FeedKeys("a", 100);        // the editor waits in overwrite mode
  FeedKeys(INS, 200);
  FeedKeys("\r", 300);       // and in insert mode
  SetCursorShape(10, 11);
  GotoXY(kCol, kRow);
  Text<80> text = "abc";
  EditLine(text, 10, InputTypeChars(1));
  EXPECT_EQ(text.str(), "abca");
  std::string::size_type block = terminal.find("\x1b[1 q");
  ASSERT_NE(block, std::string::npos);
  EXPECT_NE(terminal.find("\x1b[3 q", block), std::string::npos);
  EXPECT_EQ(GetCursorShape().start, 10);
  EXPECT_EQ(GetCursorShape().end, 11);
}

TEST(EditLine, InsertModeKeepsTheEntryShape) {
  StartWith(INS INS "\r");
  SetCursorShape(4, 7);
  GotoXY(kCol, kRow);
  Text<80> text;
  EditLine(text, 10, InputTypeChars(1));
  EXPECT_EQ(GetCursorShape().start, 4);
  EXPECT_EQ(GetCursorShape().end, 7);
}

TEST(InputTypeChars, TypeOne) {
  CharSet s = InputTypeChars(1);
  EXPECT_EQ(s.count(), 95u + 7u);
  for (int c : {0x20, 0x7E, 0x41, 0x30, 0x81, 0x84, 0x8E, 0x94, 0x99, 0x9A, 0xE1})
    EXPECT_TRUE(s.test(c)) << c;
  for (int c : {0x1F, 0x7F, 0x82, 0x15, 0xFF}) EXPECT_FALSE(s.test(c)) << c;
  EXPECT_EQ(InputTypeChars(2).count(), 0u);
}

struct ReadLineCase {
  const char* name;
  std::string default_text;
  std::string keys;
  std::string result;  // without the blanks up to the width
  int last_key;
};
void PrintTo(const ReadLineCase& c, std::ostream* os) { *os << c.name; }

class ReadLineAtTest : public testing::TestWithParam<ReadLineCase> {};

TEST_P(ReadLineAtTest, OverwritesFromTheFieldStart) {
  const ReadLineCase& c = GetParam();
  StartWith(c.keys);
  SetColors(7, 0);
  Str got = ReadLineAt(3, 4, 12, 1, "Name: ", Str::FromBytes(c.default_text));
  EXPECT_EQ(got.str(), c.result + std::string(12 - c.result.size(), ' '));
  EXPECT_EQ(LastKey(), c.last_key);
  EXPECT_FALSE(KeyWaiting());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReadLineAtTest,
    testing::Values(
        ReadLineCase{"TypedOverDefault", "abc   ", "x\r", "xbc", 13},
        ReadLineCase{"LongerThanDefault", "abc", "defg\n", "defg", 13},
        ReadLineCase{"EnterKeepsDefault", "abc", "\r", "abc", 13},
        ReadLineCase{"EscLeavesEdit", "abc", "z\x1b", "zbc", 27},
        ReadLineCase{"EndOfInput", "abc", "", "abc", 27},
        ReadLineCase{"InsToInsert", "abc", INS "x\r", "xabc", 13},
        ReadLineCase{"Umlaut", "", "\xc3\xb6\r", "\x94", 13}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadLineAt, ShowsPromptAndFieldInTheirColours) {
  StartWith("x");
  SetColors(7, 0);
  SetInputColors(0, 7);
  SetCursorShape(10, 20);
  FeedKeys("\r", 100);
  Str got = ReadLineAt(3, 4, 12, 1, "Name: ", "abc");
  EXPECT_EQ(got.str(), "xbc" + std::string(9, ' '));
  EXPECT_EQ(Cells(3, 4, 18), "Name: xbc         ");
  EXPECT_EQ(Page.cells[3][2].attr, 0x07);   // the prompt
  EXPECT_EQ(Page.cells[3][8].attr, 0x70);   // the field
  EXPECT_EQ(Page.cells[3][19].attr, 0x70);  // its last cell
  EXPECT_EQ(Page.cells[3][20].attr, 0x07);
  EXPECT_EQ(Page.attr, 0x07);  // colours as before
  EXPECT_EQ(GetCursorShape().start, 10);
  EXPECT_EQ(GetCursorShape().end, 11);
  // Waiting for the Enter, the editor was in overwrite mode.
  EXPECT_NE(terminal.find("\x1b[1 q"), std::string::npos);
}

// The option prompt: the field after the 17-character prompt ends at column
// 79; the answer is still filled to the width asked for.
TEST(ReadLineAt, FieldCutAtColumnEighty) {
  StartWith(std::string(70, 'p') + "\r");
  Str got = ReadLineAt(1, 2, 70, 1, "Paramtereingabe: ", "");
  EXPECT_EQ(got.str(), std::string(62, 'p') + std::string(8, ' '));
  EXPECT_EQ(Cells(18, 2, 63), std::string(62, 'p') + " ");
  EXPECT_TRUE(Clicked());
}

}  // namespace
