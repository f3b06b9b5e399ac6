/*
 * Checks how the keyboard unit turns input bytes into PC key bytes, how long its waits take and
 * what it does to a terminal's modes. The decoding and timing tests feed a scripted source whose
 * clock is part of the script, so a 50 ms wait can be checked to the millisecond. The other tests
 * put a real pipe or pseudo terminal on descriptor 0 and start the keyboard on it, in that order,
 * because the start looks at whatever the descriptor holds then. The keyboard under test is one
 * global object, so a test begins by starting it anew, which drops buffered bytes and puts back a
 * terminal taken earlier.
 */
#include "tui/keyboard_input.h"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/exit_hooks.h"
#include "tui/test_keyboard.h"

namespace {

using Bytes = std::vector<int>;

// Every key byte until the input ends, waiting as long as it takes.
Bytes AllKeys() {
  // An extended key fills two entries: after its 0 is taken the scan code is still pending, so the
  // next wait returns true at once. The Up key gives {0, 0x48}. The loop ends when the source
  // reports its end, so a source that stays open would block here.
  Bytes out;
  while (KeyboardWaitForKey()) out.push_back(KeyboardTakeByte());
  return out;
}

Bytes Decode(std::string_view input) {
  StartTestKeyboard(true);
  FeedKeys(input);
  return AllKeys();
}

struct DecodeCase {
  const char* name;
  // A std::string, not a char pointer, so that an input can hold a NUL byte; NulDropped gives its
  // length of 2 for that reason.
  std::string input;
  Bytes keys;
};
// GoogleTest finds this overload by argument type and prints the case's name in a failure message.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesPcKeys) {
  EXPECT_EQ(Decode(GetParam().input), GetParam().keys);
}

// Escape sequences of xterm, VT220, rxvt and the Linux console.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeTest,
    testing::Values(
        DecodeCase{"UpCsi", "\x1b[A", {0, 0x48}},
        DecodeCase{"UpSs3", "\x1bOA", {0, 0x48}},
        DecodeCase{"Down", "\x1b[B", {0, 0x50}},
        DecodeCase{"Right", "\x1b[C", {0, 0x4D}},
        DecodeCase{"LeftSs3", "\x1bOD", {0, 0x4B}},
        DecodeCase{"HomeCsi", "\x1b[H", {0, 0x47}},
        DecodeCase{"HomeSs3", "\x1bOH", {0, 0x47}},
        DecodeCase{"HomeVt", "\x1b[1~", {0, 0x47}},
        DecodeCase{"HomeRxvt", "\x1b[7~", {0, 0x47}},
        DecodeCase{"EndCsi", "\x1b[F", {0, 0x4F}},
        DecodeCase{"EndVt", "\x1b[4~", {0, 0x4F}},
        DecodeCase{"EndRxvt", "\x1b[8~", {0, 0x4F}},
        DecodeCase{"Ins", "\x1b[2~", {0, 0x52}},
        DecodeCase{"Del", "\x1b[3~", {0, 0x53}},
        DecodeCase{"PgUp", "\x1b[5~", {0, 0x49}},
        DecodeCase{"PgDn", "\x1b[6~", {0, 0x51}},
        DecodeCase{"F1Ss3", "\x1bOP", {0, 0x3B}},
        DecodeCase{"F4Ss3", "\x1bOS", {0, 0x3E}},
        DecodeCase{"F1Vt", "\x1b[11~", {0, 0x3B}},
        DecodeCase{"F5", "\x1b[15~", {0, 0x3F}},
        DecodeCase{"F6", "\x1b[17~", {0, 0x40}},
        DecodeCase{"F10", "\x1b[21~", {0, 0x44}},
        DecodeCase{"F11", "\x1b[23~", {0, 0x85}},
        DecodeCase{"F12", "\x1b[24~", {0, 0x86}},
        DecodeCase{"F1Console", "\x1b[[A", {0, 0x3B}},
        DecodeCase{"F5Console", "\x1b[[E", {0, 0x3F}},
        DecodeCase{"ShiftTab", "\x1b[Z", {0, 0x0F}},
        DecodeCase{"ShiftF1", "\x1b[1;2P", {0, 0x54}},
        DecodeCase{"ShiftF1OldSs3", "\x1bO2P", {0, 0x54}},
        DecodeCase{"AltF1", "\x1b[1;3P", {0, 0x68}},
        DecodeCase{"ShiftF5", "\x1b[15;2~", {0, 0x58}},
        DecodeCase{"CtrlF12", "\x1b[24;5~", {0, 0x8A}},
        DecodeCase{"CtrlLeft", "\x1b[1;5D", {0, 0x73}},
        DecodeCase{"CtrlRight", "\x1b[1;5C", {0, 0x74}},
        DecodeCase{"CtrlHome", "\x1b[1;5H", {0, 0x77}},
        DecodeCase{"CtrlEnd", "\x1b[1;5F", {0, 0x75}},
        DecodeCase{"CtrlPgUp", "\x1b[5;5~", {0, 0x84}},
        DecodeCase{"CtrlPgDn", "\x1b[6;5~", {0, 0x76}},
        DecodeCase{"CtrlShiftLeftIsCtrl", "\x1b[1;6D", {0, 0x73}},
        DecodeCase{"ShiftUpIsUp", "\x1b[1;2A", {0, 0x48}},
        DecodeCase{"CtrlPgUpRxvt", "\x1b[5^", {0, 0x84}},
        DecodeCase{"CtrlLeftRxvt", "\x1bOd", {0, 0x73}},
        DecodeCase{"ShiftRightRxvt", "\x1b[c", {0, 0x4D}},
        DecodeCase{"TwoKeysInARow", "\x1b[A\x1b[B", {0, 0x48, 0, 0x50}}),
    [](const auto& info) { return std::string(info.param.name); });

// CutCharacter: C3 announces two bytes, but "(" is no continuation byte; it is only peeked at, so
// "_" comes out and "(" is still decoded as a key. Overlong: C0 is no valid first byte and gives
// "_" alone, then AF does the same. Surrogate: ED takes its two continuation bytes before the
// decoder refuses the whole, hence a single "_".
INSTANTIATE_TEST_SUITE_P(
    Characters, DecodeTest,
    testing::Values(
        DecodeCase{"Letter", "a", {'a'}},
        DecodeCase{"CrIsEnter", "\r", {13}},
        DecodeCase{"LfIsEnter", "\n", {13}},
        DecodeCase{"CrLfIsOneEnter", "\r\n", {13}},
        DecodeCase{"TwoLfTwoEnters", "\n\n", {13, 13}},
        DecodeCase{"CrCrLf", "\r\r\n", {13, 13}},
        DecodeCase{"LfAfterKeyAfterCr", "\ra\n", {13, 'a', 13}},
        DecodeCase{"DelIsBackspace", "\x7f", {8}},
        DecodeCase{"CtrlHIsBackspace", "\x08", {8}},
        DecodeCase{"Tab", "\t", {9}},
        DecodeCase{"CtrlY", "\x19", {25}},
        DecodeCase{"NulDropped", std::string("\0a", 2), {'a'}},
        DecodeCase{"Umlaut", "\xc3\xbc", {0x81}},
        DecodeCase{"SharpS", "\xc3\x9f", {0xE1}},
        DecodeCase{"EAcute", "\xc3\xa9", {0x82}},
        DecodeCase{"BoxChar", "\xe2\x94\x80", {0xC4}},
        DecodeCase{"EuroHasNoCode", "\xe2\x82\xac", {'_'}},
        // The German keyboard's § and ¶ are keys 21 and 20; other glyphs of
        // 01h-1Fh would be editor commands and stay "_".
        DecodeCase{"Paragraph", "\xc2\xa7", {21}},
        DecodeCase{"Pilcrow", "\xc2\xb6", {20}},
        DecodeCase{"HeartIsNoCtrlC", "\xe2\x99\xa5", {'_'}},
        DecodeCase{"NotUtf8", "\xff", {'_'}},
        DecodeCase{"CutCharacter", "\xc3(", {'_', '('}},
        DecodeCase{"Overlong", "\xc0\xaf", {'_', '_'}},
        DecodeCase{"Surrogate", "\xed\xa0\x80", {'_'}}),
    [](const auto& info) { return std::string(info.param.name); });

// The "x" behind a dropped sequence shows where the dropping stops. In CutOffKeepsNextKey the CR
// lies below 20h, so it ends the sequence without being taken and then counts as Enter. In
// EscThenSequence the first Esc sees neither "[" nor "O" next and is a key itself; the second one
// begins the sequence.
INSTANTIATE_TEST_SUITE_P(
    EscAndDropped, DecodeTest,
    testing::Values(
        DecodeCase{"LoneEsc", "\x1b", {27}},
        DecodeCase{"EscThenLetter", "\x1bx", {27, 'x'}},
        DecodeCase{"EscThenSequence", "\x1b\x1b[A", {27, 0, 0x48}},
        DecodeCase{"UnknownFinalDropped", "\x1b[Ix", {'x'}},
        DecodeCase{"UnknownNumberDropped", "\x1b[99~x", {'x'}},
        DecodeCase{"PrivateDropped", "\x1b[?1;2cx", {'x'}},
        DecodeCase{"MouseReportDropped", "\x1b[<0;3;4Mx", {'x'}},
        DecodeCase{"CutOffKeepsNextKey", "\x1b[1;\r", {13}},
        DecodeCase{"CutOffAtEnd", "\x1b[1", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TimingCase {
  const char* name;
  std::string first;
  std::string rest;
  // Arrival time of rest on the test clock; first is there at 0.
  int rest_at_ms;
  Bytes keys;
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class TimingTest : public testing::TestWithParam<TimingCase> {};

// What arrives within 50 ms belongs to the key begun; later it is keys of
// its own.
TEST_P(TimingTest, FiftyMillisecondRule) {
  const TimingCase& c = GetParam();
  StartTestKeyboard(true);
  FeedKeys(c.first, 0);
  FeedKeys(c.rest, c.rest_at_ms);
  EXPECT_EQ(AllKeys(), c.keys);
}

// The limit is inclusive: "[A" at 50 still completes the sequence, at 51 it is two letters. In
// SequenceTailLate the begun sequence is given up at 50 and dropped, so the D at 80 is a plain
// letter. A paste has its own limit of 1000 ms, so PasteEndInPieces survives a gap of 300 ms
// inside the end marker, while in PasteWithoutEnd the "yz" at 1200 comes after the limit.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, TimingTest,
    testing::Values(
        TimingCase{"SequenceSoon", "\x1b", "[A", 30, {0, 0x48}},
        TimingCase{"SequenceAt50", "\x1b", "[A", 50, {0, 0x48}},
        TimingCase{"EscThenBracketLate", "\x1b", "[A", 51, {27, '[', 'A'}},
        TimingCase{"Ss3Late", "\x1b", "OA", 200, {27, 'O', 'A'}},
        TimingCase{"SequenceTailLate", "\x1b[1;5", "D", 80, {'D'}},
        TimingCase{"Utf8Soon", "\xc3", "\xbc", 20, {0x81}},
        TimingCase{"Utf8Late", "\xc3", "\xbc", 60, {'_', '_'}},
        // A paste is dropped whole, keys and sequences in it alike, up to
        // its end marker; without one for a second, what comes is keys.
        TimingCase{"PasteDropped", "\x1b[200~e a\ro\x1b[As", "\x1b[201~x",
                   10, {'x'}},
        TimingCase{"PasteEndInPieces", "\x1b[200~ab\x1b[20", "1~x", 300,
                   {'x'}},
        TimingCase{"PasteEndsAtItsMarkerOnly", "\x1b[200~a\x1b[20x",
                   "\x1b[201~y", 900, {'y'}},
        TimingCase{"PasteWithoutEnd", "\x1b[200~ab", "yz", 1200,
                   {'y', 'z'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyboardInput, LoneEscIsKnownAfterFiftyMilliseconds) {
  StartTestKeyboard(true);
  FeedKeys("\x1b", 0);
  FeedKeys("x", 1000);
  ASSERT_TRUE(KeyboardKeyReady());
  // The look waited out the sequence limit and no longer; it did not sleep on to the "x" at 1000.
  EXPECT_EQ(TestKeyboardClock(), 50);
  EXPECT_EQ(KeyboardTakeByte(), 27);
  EXPECT_FALSE(KeyboardKeyReady());
  // With no Esc begun, the look polls with a timeout of 0 and the clock stands still.
  EXPECT_EQ(TestKeyboardClock(), 50);
}

// A signal that cuts into the wait after a lone Esc does not start the
// 50 ms again: the wait goes on to the same deadline.
TEST(KeyboardInput, InterruptedWaitKeepsItsDeadline) {
  // Source and clock in one object, so that the time passing inside a wait is the time the
  // keyboard measures its deadline on.
  struct Interrupting final : KeyboardSource, KeyboardClock {
    ScriptKeyboard script;
    bool interrupted = false;
    Wait WaitReadable(int timeout_ms) override {
      // The look for the first byte has a timeout of 0 and passes through; the first positive
      // timeout is the wait after the Esc, and that one is interrupted, once.
      if (script.NowMs() == 0 && timeout_ms > 0 && !interrupted) {
        interrupted = true;
        script.WaitReadable(20);  // 20 ms pass, then the signal
        return Wait::kInterrupted;
      }
      return script.WaitReadable(timeout_ms);
    }
    long Read(uint8_t* bytes, int size) override {
      return script.Read(bytes, size);
    }
    int64_t NowMs() override { return script.NowMs(); }
  } input;
  StartKeyboardInputFrom(input, input, true);
  input.script.Feed("\x1b", 0);
  // 60 lies between the two possible deadlines. The kept one is 50, so this comes too late; 50 ms
  // counted anew from the signal at 20 would last until 70 and turn the Esc into an Up key.
  input.script.Feed("[A", 60);
  ASSERT_TRUE(KeyboardKeyReady());
  EXPECT_TRUE(input.interrupted);
  EXPECT_EQ(input.NowMs(), 50);
  EXPECT_EQ(KeyboardTakeByte(), 27);
}

TEST(KeyboardInput, TestWithoutWaitNeverWaits) {
  StartTestKeyboard(true);
  FeedKeys("a", 100);
  EXPECT_FALSE(KeyboardKeyReady());
  // Taking a byte makes the same test without a wait first, so it gives 0 here instead of
  // blocking.
  EXPECT_EQ(KeyboardTakeByte(), 0);
  EXPECT_EQ(TestKeyboardClock(), 0);
  ASSERT_TRUE(KeyboardWaitForKey());
  // The wait without limit moved the clock to the arrival of the key.
  EXPECT_EQ(TestKeyboardClock(), 100);
  EXPECT_EQ(KeyboardTakeByte(), 'a');
}

TEST(KeyboardInput, EndedInputHasNoKeysAndEndsWaits) {
  StartTestKeyboard(false);
  FeedKeys("a");
  EXPECT_FALSE(KeyboardIsTerminal());
  EXPECT_TRUE(KeyboardKeyReady());
  EXPECT_EQ(KeyboardTakeByte(), 'a');
  // The end is remembered once a read has reported it, so repeated calls must keep giving the same
  // answers.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(KeyboardKeyReady());
    EXPECT_FALSE(KeyboardWaitForKey());
    EXPECT_EQ(KeyboardTakeByte(), 0);
  }
}

// Puts fd on standard input for the life of the object.
class StdinSwap {
 public:
  // The copy keeps the original input open, since dup2 closes what descriptor 0 held.
  explicit StdinSwap(int fd) : saved_(dup(STDIN_FILENO)) {
    dup2(fd, STDIN_FILENO);
  }
  ~StdinSwap() {
    // Put back first, then close: the copy is what the original is restored from.
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(KeyboardInput, PipeOnStandardInput) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // Decodes to j, Down (0, 50h), the umlaut C3 A4 as 84h, and one Enter for CR LF.
  std::string input = "j\x1b[B\xc3\xa4\r\n";
  ASSERT_EQ(write(p[1], input.data(), input.size()),
            static_cast<ssize_t>(input.size()));
  // Without this close the pipe would have no end and AllKeys would wait forever.
  close(p[1]);
  {
    StdinSwap swap(p[0]);
    StartKeyboardInput();
    EXPECT_FALSE(KeyboardIsTerminal());
    EXPECT_EQ(AllKeys(), (Bytes{'j', 0, 0x50, 0x84, 13}));
    EXPECT_FALSE(KeyboardKeyReady());
  }
  close(p[0]);
}

// A pseudo terminal whose slave side plays standard input.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // A failure leaves slave at -1, which the tests check before they go on.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  // The modes belong to the terminal, not to a descriptor, so a change made through descriptor 0
  // shows here.
  struct termios Modes() const {
    struct termios t;
    tcgetattr(slave, &t);
    return t;
  }
};

bool IsRaw(const struct termios& t) {
  // ISIG has to stay set: Ctrl-C and Ctrl-Z still signal in raw mode.
  return !(t.c_lflag & (ICANON | ECHO | IEXTEN)) &&
         !(t.c_iflag & (IXON | ICRNL)) && (t.c_lflag & ISIG);
}

bool IsCooked(const struct termios& t) {
  // Compared with the full mask, because a plain test of the bits would pass with just one of the
  // two set.
  return (t.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) &&
         (t.c_iflag & ICRNL);
}

TEST(KeyboardInput, TerminalInRawModeAndBackForCtrlZ) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  // The starting point matters: a terminal that was raw already would make the checks of its
  // restoring meaningless.
  ASSERT_TRUE(IsCooked(pty.Modes()));
  // Declared after pty and so destroyed before it: standard input is back before the slave closes.
  StdinSwap swap(pty.slave);
  StartKeyboardInput();
  EXPECT_TRUE(KeyboardIsTerminal());
  EXPECT_TRUE(IsRaw(pty.Modes()));

  // Raw mode: a key arrives without Enter and CR stays CR.
  std::string keys = "\x1b[1;5Dq\r";
  ASSERT_EQ(write(pty.master, keys.data(), keys.size()),
            static_cast<ssize_t>(keys.size()));
  Bytes got;
  // Stops at four bytes because the terminal stays open; a fifth wait would block.
  while (got.size() < 4 && KeyboardWaitForKey())
    got.push_back(KeyboardTakeByte());
  EXPECT_EQ(got, (Bytes{0, 0x73, 'q', 13}));

  SuspendKeyboard();
  EXPECT_TRUE(IsCooked(pty.Modes()));
  ResumeKeyboard();
  EXPECT_TRUE(IsRaw(pty.Modes()));
  // Handing the input over puts the terminal back.
  StartTestKeyboard(false);
  EXPECT_TRUE(IsCooked(pty.Modes()));
}

// Keys typed on the terminal while a child had it were meant for the
// child; answers from a pipe were written for the program and stay.
TEST(KeyboardInput, TakingTheTerminalBackDropsWhatWasTypedMeanwhile) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  struct Case {
    const char* what;
    int in;     // standard input
    int typed;  // where the keys are typed
    bool stay;
  };
  for (const Case& c : {Case{"terminal", pty.slave, pty.master, false},
                        Case{"pipe", p[0], p[1], true}}) {
    SCOPED_TRACE(c.what);
    StdinSwap swap(c.in);
    StartKeyboardInput();
    HandKeyboardToChild();
    // The child's modes are line mode with CR turned into LF, so on the terminal the "\r"
    // completes the line; without it poll would not report the input as readable.
    ASSERT_EQ(write(c.typed, "eq\r", 3), 3);
    // The line is in the terminal before it is taken back.
    struct pollfd ready = {c.in, POLLIN, 0};
    // If the terminal were taken back before the bytes arrived, the flush would miss them and they
    // would turn up later as keys.
    ASSERT_EQ(poll(&ready, 1, 5000), 1);
    TakeKeyboardFromChild();
    EXPECT_EQ(KeyboardKeyReady(), c.stay);
    if (c.stay) EXPECT_EQ(KeyboardTakeByte(), 'e');
    // Done while swap is alive: the modes are put back through descriptor 0, which must still be
    // the pseudo terminal.
    StartTestKeyboard(false);
  }
  close(p[0]);
  close(p[1]);
}

// Every way out puts the terminal back as it was found.
TEST(KeyboardInput, EveryEndRestoresTheTerminal) {
  struct End {
    const char* name;
    // A plain function pointer; the lambdas below capture nothing and so convert to it.
    void (*end)();
    int code;
  };
  const End ends[] = {
      {"orderly", [] { EndProgram(0); }, 0},
      {"failure", [] { FailProgram(3); }, 3},
      {"return from main", [] { exit(0); }, 0},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.name);
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    // The statement runs in a child process, but the terminal outlives it, so the parent can look
    // at the modes left behind. The code 99 matches no expected one and reports that raw mode was
    // not entered.
    EXPECT_EXIT(
        {
          dup2(pty.slave, STDIN_FILENO);
          StartKeyboardInput();
          if (!IsRaw(pty.Modes())) _exit(99);
          e.end();
        },
        testing::ExitedWithCode(e.code), "");
    EXPECT_TRUE(IsCooked(pty.Modes()));
    // With standard input from a file the controlling terminal gives the
    // run's keys; it too is raw while they are looked for, and put back.
    Pty controlling;
    ASSERT_GE(controlling.slave, 0);
    // A new session has no controlling terminal, so the child can take this one, which /dev/tty
    // then opens, with the child in its foreground. Nothing has been typed, so the look must
    // return false, yet leave the terminal raw. Code 98 tells a failed set-up from a failed check.
    EXPECT_EXIT(
        {
          int none = open("/dev/null", O_RDONLY);
          dup2(none, STDIN_FILENO);
          if (setsid() < 0 || ioctl(controlling.slave, TIOCSCTTY, 0) != 0)
            _exit(98);
          StartKeyboardInput();
          if (KeyboardTypedKeyReady() || !IsRaw(controlling.Modes()))
            _exit(99);
          e.end();
        },
        testing::ExitedWithCode(e.code), "");
    EXPECT_TRUE(IsCooked(controlling.Modes()));
  }
}

}  // namespace
