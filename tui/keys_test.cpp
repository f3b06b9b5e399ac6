#include "tui/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/cursor.h"
#include "tui/test_keyboard.h"
#include "tui/text_page.h"

namespace {

// Keys from a script that ends after the given bytes.
void StartWith(std::string_view keyboard, bool is_terminal = false) {
  StartTextPage();
  StartCursor();
  StartTestKeyboard(is_terminal);
  FeedKeys(keyboard);
  // Empties the key queue too, so a test has to queue its keys after StartWith.
  StartKeys();
}

// Takes the length from the view, so the 0 byte of an extended key survives.
Str Bytes(std::string_view s) { return Str::FromBytes(s); }

std::string Shown(const Str& k) { return k.str(); }

struct WaitCase {
  const char* name;
  std::string keyboard;
  std::string accepted;
  std::string key_text;
  int last_key;
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitKeyTest : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitKeyTest, KeyTextAndLastKey) {
  const WaitCase& c = GetParam();
  StartWith(c.keyboard);
  EXPECT_EQ(Shown(WaitKey(Bytes(c.accepted))), c.key_text);
  EXPECT_EQ(LastKey(), c.last_key);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WaitKeyTest,
    testing::Values(
        WaitCase{"Down", "\x1b[B", kAnyKey, "@P", 0x50},
        WaitCase{"Letter", "a", kAnyKey, "a", 'a'},
        WaitCase{"Enter", "\r", kAnyKey, "\r", 13},
        WaitCase{"F10", "\x1b[21~", kAnyKey, "\x01", 1},
        WaitCase{"AltF1", "\x1b[1;3P", kAnyKey, "\x02", 2},
        WaitCase{"ShiftF1", "\x1b[1;2P", kAnyKey, "\x03", 3},
        WaitCase{"F4", "\x1bOS", kAnyKey, "\x04", 4},
        WaitCase{"ShiftTab", "\x1b[Z", kAnyKey, "\x0f", 15},
        WaitCase{"F2", "\x1bOQ", kAnyKey, "@<", 0x3C},
        WaitCase{"OrdinaryAt", "@", kAnyKey, "@", '@'},
        WaitCase{"EscAndEnterOnly", "ab\x1b[Ax\r", "\x1b\r", "\r", 13},
        WaitCase{"EscAmongOthers", "q\x1b", "\x1b\r", "\x1b", 27},
        WaitCase{"ExtendedInList", "a\x1b[6~", "@P@H@Q", "@Q", 0x51},
        // The test is for a part of the accepted text, so "@P" lets the
        // ordinary key "@" through.
        WaitCase{"AtPassesExtendedList", "x@", "@P@H", "@", '@'},
        WaitCase{"EndOfInputIsEsc", "", kAnyKey, "\x1b", 27},
        WaitCase{"EndOfInputEvenIfNotAccepted", "abc", "JjNn", "\x1b", 27}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaitKey, LeavesLaterKeysAndReadsTheQueueFirst) {
  StartWith("a\rb");
  EXPECT_EQ(Shown(WaitKey(Bytes("\x1b\r"))), "\r");
  EXPECT_EQ(ReadChar(), 'b');

  StartWith("x");
  QueueKeys("J");
  EXPECT_EQ(Shown(WaitKey(kAnyKey)), "J");
  EXPECT_EQ(Shown(WaitKey(kAnyKey)), "x");
}

TEST(WaitKey, WaitsForKeysThatComeLater) {
  StartWith("");
  FeedKeys("n", 5000);
  EXPECT_EQ(Shown(WaitKey("JjNn")), "n");
  EXPECT_EQ(TestKeyboardClock(), 5000);
}

struct AnyKeyCase {
  const char* name;
  std::string keyboard;
  int last_key;
};
void PrintTo(const AnyKeyCase& c, std::ostream* os) { *os << c.name; }

class WaitAnyKeyTest : public testing::TestWithParam<AnyKeyCase> {};

// WaitKey has set the last key to the scan code, and WaitAnyKey then sets it again from the first
// character of the text: for Down 0x50 gives way to '@'.
TEST_P(WaitAnyKeyTest, LastKeyIsTheFirstCharacter) {
  StartWith(GetParam().keyboard);
  SetCursorShape(10, 20);
  WaitAnyKey();
  EXPECT_EQ(LastKey(), GetParam().last_key);
  // The cursor comes back as it was.
  EXPECT_EQ(GetCursorShape().start, 10);
  EXPECT_EQ(GetCursorShape().end, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WaitAnyKeyTest,
    testing::Values(AnyKeyCase{"Letter", "j", 'j'},
                    AnyKeyCase{"Esc", "\x1b", 27},
                    AnyKeyCase{"ExtendedIsAt", "\x1b[B", '@'},
                    AnyKeyCase{"F10", "\x1b[21~", 1},
                    AnyKeyCase{"ShiftTab", "\x1b[Z", 15},
                    AnyKeyCase{"EndOfInput", "", 27}),
    [](const auto& info) { return std::string(info.param.name); });

struct EditKeyCase {
  const char* name;
  std::string keyboard;  // as the terminal sends the key
  // Scan codes are written as characters, such as 's' for 0x73. The explicit length in the cases
  // keeps the leading 0 byte from ending the string.
  std::string queued;    // the same key in the key queue
  std::vector<int> codes;
};
void PrintTo(const EditKeyCase& c, std::ostream* os) { *os << c.name; }

class ReadEditKeyTest : public testing::TestWithParam<EditKeyCase> {};

// Reads a fixed number of codes, since the end cannot be recognized: ended input gives Esc again
// and again, and Esc is an ordinary key as well.
std::vector<int> EditCodes(int n) {
  std::vector<int> codes;
  for (int i = 0; i < n; ++i) {
    codes.push_back(ReadEditKey());
    EXPECT_EQ(LastKey(), codes.back());
  }
  return codes;
}

TEST_P(ReadEditKeyTest, FromTheKeyboard) {
  const EditKeyCase& c = GetParam();
  StartWith(c.keyboard);
  std::vector<int> want = c.codes;
  want.push_back(27);  // and then the input has ended
  EXPECT_EQ(EditCodes(static_cast<int>(want.size())), want);
}

// With an empty keyboard each code must come from the queue. The closing 27 shows that a key left
// no stray second code behind.
TEST_P(ReadEditKeyTest, FromTheKeyQueue) {
  const EditKeyCase& c = GetParam();
  StartWith("");
  QueueKeys(Bytes(c.queued));
  std::vector<int> want = c.codes;
  want.push_back(27);
  EXPECT_EQ(EditCodes(static_cast<int>(want.size())), want);
}

// Home from the keyboard, 0 and 0x47, returns 17 and puts 19 into the queue, where the next call
// finds it; 19 is not 0 and not Tab, so it passes unchanged. An extended key without an entry in
// the table comes out as its bare scan code, so F2 reads the same as a typed '<'.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadEditKeyTest,
    testing::Values(
        EditKeyCase{"CtrlLeft", "\x1b[1;5D", {"\0s", 2}, {1}},
        EditKeyCase{"F10", "\x1b[21~", {"\0D", 2}, {1}},
        EditKeyCase{"F1", "\x1bOP", {"\0;", 2}, {2}},
        EditKeyCase{"PgDn", "\x1b[6~", {"\0Q", 2}, {3}},
        EditKeyCase{"Right", "\x1b[C", {"\0M", 2}, {4}},
        EditKeyCase{"Up", "\x1b[A", {"\0H", 2}, {5}},
        EditKeyCase{"ShiftTab", "\x1b[Z", {"\0\x0f", 2}, {5}},
        EditKeyCase{"CtrlRight", "\x1b[1;5C", {"\0t", 2}, {6}},
        EditKeyCase{"Del", "\x1b[3~", {"\0S", 2}, {7}},
        EditKeyCase{"PgUp", "\x1b[5~", {"\0I", 2}, {18}},
        EditKeyCase{"Left", "\x1b[D", {"\0K", 2}, {19}},
        EditKeyCase{"Ins", "\x1b[2~", {"\0R", 2}, {22}},
        EditKeyCase{"Down", "\x1b[B", {"\0P", 2}, {24}},
        EditKeyCase{"Tab", "\t", "\t", {24}},
        EditKeyCase{"Home", "\x1b[H", {"\0G", 2}, {17, 19}},
        EditKeyCase{"End", "\x1b[F", {"\0O", 2}, {17, 4}},
        EditKeyCase{"CtrlPgUp", "\x1b[5;5~", {"\0\x84", 2}, {17, 18}},
        EditKeyCase{"CtrlPgDn", "\x1b[6;5~", {"\0v", 2}, {17, 3}},
        EditKeyCase{"CtrlHome", "\x1b[1;5H", {"\0w", 2}, {17, 5}},
        EditKeyCase{"CtrlEnd", "\x1b[1;5F", {"\0u", 2}, {17, 24}},
        EditKeyCase{"OtherExtendedIsItsScanCode", "\x1bOQ", {"\0<", 2},
                    {0x3C}},
        EditKeyCase{"Ordinary", "a\r\x7f", "a\r\x08", {'a', 13, 8}},
        EditKeyCase{"TwoCodeKeysInARow", "\x1b[H\x1b[F",
                    {"\0G\0O", 4}, {17, 19, 17, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadEditKey, QueueFirstThenKeyboard) {
  StartWith("c");
  QueueKeys("ab");
  EXPECT_EQ(EditCodes(4), (std::vector<int>{'a', 'b', 'c', 27}));
}

TEST(ReadEditKey, TwoCodeKeyGoesInFrontOfQueuedKeys) {
  StartWith("");
  QueueKeys(Bytes(std::string("\0Gx", 3)));
  // The 19 must overtake the waiting 'x'; appended at the end it would give 17, 'x', 19 and tear
  // the sequence apart.
  EXPECT_EQ(EditCodes(3), (std::vector<int>{17, 19, 'x'}));
}

TEST(QueueKeys, HoldsAtMostEightyBytes) {
  StartWith("");
  QueueKeys(Str::Repeat(50, 'x'));
  QueueKeys(Str::Repeat(50, 'y'));
  std::string got;
  while (KeyWaiting()) got += static_cast<char>(ReadEditKey());
  // The first 50 fit, of the second 50 only 30 do, and the last 20 are dropped without an error.
  EXPECT_EQ(got, std::string(50, 'x') + std::string(30, 'y'));
}

TEST(ReadChar, QueueTranslatedKeyboardAsItIs) {
  StartWith("\x1b[A\t");
  QueueKeys(Bytes(std::string("\0H\t", 3)));
  // The queue gives editor codes, 5 for Up and 24 for Tab. The keyboard then gives the same two
  // keys untranslated as 0, 0x48 and 9, and the final 0 means that no key is there.
  const int want[] = {5, 24, 0, 0x48, 9, 0};
  for (int w : want) {
    EXPECT_EQ(ReadChar(), w);
    EXPECT_EQ(LastKey(), w);
  }
}

TEST(ReadChar, NeverWaits) {
  StartWith("");
  FeedKeys("a", 100);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(ReadChar(), 0);
  EXPECT_EQ(TestKeyboardClock(), 0);
}

TEST(KeyWaiting, QueueOrKeyboard) {
  StartWith("");
  EXPECT_FALSE(KeyWaiting());
  QueueKeys("a");
  EXPECT_TRUE(KeyWaiting());

  StartWith("k");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadChar(), 'k');
  EXPECT_FALSE(KeyWaiting());
}

TEST(ReadKeyIdle, KeyboardOnlyThenEscForEver) {
  StartWith("\x1b[B");
  QueueKeys("q");
  FeedKeys("z", 300);
  EXPECT_EQ(ReadKeyIdle(), 0);
  EXPECT_EQ(ReadKeyIdle(), 0x50);
  // The 'z' is not due until 300 ms, so this call has to wait although 'q' lies in the queue.
  EXPECT_EQ(ReadKeyIdle(), 'z');
  EXPECT_EQ(TestKeyboardClock(), 300);
  EXPECT_EQ(ReadKeyIdle(), 27);
  EXPECT_EQ(ReadKeyIdle(), 27);
  EXPECT_EQ(ReadChar(), 'q');  // the queue was left alone
}

// Typed ahead on a terminal, the keys there now are dropped; from a pipe
// or a file they are answers for the prompts to come and stay.
TEST(FlushKeys, DropsWhatATerminalHoldsOnly) {
  struct Case {
    bool is_terminal;
    uint8_t next;
  };
  for (const Case& c : {Case{true, 'd'}, Case{false, 'a'}}) {
    SCOPED_TRACE(c.is_terminal ? "terminal" : "pipe");
    StartWith("abc\x1b[A", c.is_terminal);
    FeedKeys("d", 100);
    QueueKeys("q");
    FlushKeys();
    EXPECT_EQ(TestKeyboardClock(), 0);
    EXPECT_EQ(ReadKeyIdle(), c.next);
    EXPECT_EQ(ReadChar(), 'q');
  }
}

TEST(Keys, StartUpAndSetters) {
  StartWith("");
  CharSet exits;
  for (int c : {1, 2, 5, 13, 24, 27}) exits.set(c);
  EXPECT_EQ(ExitKeys, exits);
  int fg = -1, bg = -1;
  GetInputColors(fg, bg);
  EXPECT_EQ(fg, 0);
  EXPECT_EQ(bg, 7);
  SetInputColors(15, 1);
  GetInputColors(fg, bg);
  EXPECT_EQ(fg, 15);
  EXPECT_EQ(bg, 1);

  SetLastKey("Jx");
  EXPECT_EQ(LastKey(), 'J');
  SetLastKey("");
  EXPECT_EQ(LastKey(), 0);

  QueueKeys("a");
  // A second start must undo what the test changed, the queued key and the colours alike.
  StartKeys();
  EXPECT_FALSE(KeyWaiting());
  GetInputColors(fg, bg);
  EXPECT_EQ(fg, 0);
  EXPECT_EQ(bg, 7);
}

}  // namespace
