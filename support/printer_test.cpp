#include "support/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>

#include "support/program_args.h"
#include "support/test_temp_dir.h"
#include "support/test_wait.h"

namespace {

// Every byte value, the line ends and the form feed among them.
std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s + "\x0c\r\n";
}

// The printer's environment for one test: ZEK_LPT1 and PATH as the test
// sets them, put back afterwards.
class Printer : public testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    saved_path = path ? path : "";
    unsetenv("ZEK_LPT1");
    setenv("PATH", (temp / "bin").c_str(), 1);
    mkdir((temp / "bin").c_str(), 0700);
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    unsetenv("ZEK_LPT1");
    unsetenv("ZEK_TEST_LPR_OUT");
  }
  // A fake spooler: lpr on PATH that keeps its input and its arguments,
  // then ends with the status given.
  void FakeLpr(int status) {
    std::string script = temp / "bin/lpr";
    std::ofstream(script) << "#!/bin/sh\n"
                             "echo \"$#\" > \"$ZEK_TEST_LPR_OUT.args\"\n"
                             "/bin/cat > \"$ZEK_TEST_LPR_OUT\"\n"
                             "exit " << status << "\n";
    chmod(script.c_str(), 0755);
    setenv("ZEK_TEST_LPR_OUT", (temp / "spooled").c_str(), 1);
  }
  TestTempDir temp;
  std::string saved_path;
  std::string why;
};

TEST_F(Printer, DeviceGetsTheBytesAppendedUnchanged) {
  std::string device = temp / "lp0";
  std::ofstream(device) << "before\n";
  setenv("ZEK_LPT1", device.c_str(), 1);
  FakeLpr(0);  // never used while ZEK_LPT1 is set
  ASSERT_TRUE(PrintOnLpt1(AllBytes(), why)) << why;
  ASSERT_TRUE(PrintOnLpt1("second", why)) << why;
  EXPECT_EQ(ReadFileBytes(device), "before\n" + AllBytes() + "second");
  EXPECT_FALSE(std::ifstream(temp / "spooled").good());
}

TEST_F(Printer, DeviceThatCannotBeOpened) {
  std::string device = temp / "no-such-dir/lp0";
  setenv("ZEK_LPT1", device.c_str(), 1);
  EXPECT_FALSE(PrintOnLpt1("x", why));
  EXPECT_EQ(why, "ZEK_LPT1=" + device + ": nicht vorhanden");
}

TEST_F(Printer, SpoolerGetsUtf8WithoutArguments) {
  FakeLpr(0);
  ASSERT_TRUE(PrintOnLpt1(AllBytes(), why)) << why;
  std::string spooled = ReadFileBytes(temp / "spooled");
  EXPECT_EQ(spooled, WordToUtf8(AllBytes()));
  // The control codes stay what they are; ü (81h) becomes its UTF-8.
  EXPECT_NE(spooled.find("\x0c\r\n"), std::string::npos);
  EXPECT_NE(spooled.find("\xc3\xbc"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(temp / "spooled.args"), "0\n");
}

TEST_F(Printer, SpoolerThatFails) {
  FakeLpr(3);
  EXPECT_FALSE(PrintOnLpt1("x", why));
  EXPECT_EQ(why, "lpr endete mit Code 3");
}

TEST_F(Printer, NoPrinterAtAll) {
  EXPECT_FALSE(PrintOnLpt1("x", why));
  EXPECT_EQ(why, "ZEK_LPT1 nicht gesetzt, kein lpr im PATH");
  // An empty ZEK_LPT1 is no device.
  setenv("ZEK_LPT1", "", 1);
  EXPECT_FALSE(PrintOnLpt1("x", why));
  EXPECT_EQ(why, "ZEK_LPT1 nicht gesetzt, kein lpr im PATH");
}

// The reason has a row of its own, broken at blanks into rows of at most
// 80 columns (characters, not bytes); a word longer than a row keeps its
// own row.
TEST(PrinterErrorLines, TheReasonOnRowsOfAtMost80Columns) {
  const std::string head = "Fehler : Der Drucker ist nicht erreichbar.\n";
  // 80 characters with an umlaut, more bytes than that.
  const std::string fits = "ZEK_LPT1=/tmp/für/" + std::string(50, 'x') + ": kein Platz";
  const std::string one_more = "ZEK_LPT1=/tmp/für/" + std::string(51, 'x') + ": kein Platz";
  struct Case {
    std::string why;
    std::string rows;
  } cases[] = {
      {"lpr endete mit Code 1", "lpr endete mit Code 1\n"},
      {fits, fits + "\n"},
      {one_more, one_more.substr(0, one_more.size() - 6) + "\nPlatz\n"},
      {"kurz " + std::string(90, 'z') + " Ende",
       "kurz\n" + std::string(90, 'z') + "\nEnde\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string text = PrinterErrorLines(c.why);
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    std::string rows = text.substr(head.size());
    EXPECT_EQ(rows, c.rows);
    // Every row fits, and no word was lost or split.
    std::istringstream lines(rows);
    std::string line, joined;
    while (std::getline(lines, line)) {
      int chars = 0;
      for (unsigned char ch : line) chars += (ch & 0xC0) != 0x80;
      EXPECT_TRUE(chars <= 80 || line.find(' ') == std::string::npos) << line;
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, c.why);
  }
}

TEST(PrinterErrorDeathTest, EndsWithItsOwnCodeAndTheReasonBelow) {
  EXPECT_EXIT(EndRun(PrinterErrorEnd("lpr endete mit Code 1")),
              testing::ExitedWithCode(kPrinterNotReady),
              "^Fehler : Der Drucker ist nicht erreichbar\\.\n"
              "lpr endete mit Code 1\n$");
}

// Runs the call in a child process that is killed when it has not ended
// within the seconds given: a printer that hangs fails the test instead of
// holding it. The child's exit code: 0 when the call returned true.
int RunBounded(const std::function<bool()>& call, int seconds,
               const std::function<void(pid_t)>& meanwhile = nullptr) {
  pid_t pid = fork();
  if (pid == 0) _exit(call() ? 0 : 1);
  if (meanwhile) meanwhile(pid);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Waits for the file to hold a line; its content, or empty after 5 s.
std::string WaitForFile(const std::string& path) {
  std::string s;
  auto holds_line = [&] {
    s = ReadFileBytes(path);
    return s.find('\n') != std::string::npos;
  };
  return WaitUntil(holds_line, 5000) ? s : "";
}

// Whether the process is there and no zombie.
bool Running(pid_t pid) {
  std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() &&
         stat[paren + 2] != 'Z' && stat[paren + 2] != 'X';
}

TEST_F(Printer, AFifoWithoutAReaderIsNotReachable) {
  std::string fifo = temp / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  setenv("ZEK_LPT1", fifo.c_str(), 1);
  EXPECT_EQ(RunBounded(
                [&] {
                  std::string reason;
                  return !PrintOnLpt1("x", reason) &&
                         reason == "ZEK_LPT1=" + fifo + ": nicht erreichbar";
                },
                5),
            0);
}

// A reader that takes its time gets every byte of a printout far larger
// than the pipe holds: the writes wait, though the open did not.
TEST_F(Printer, ASlowReaderOfAFifoGetsEveryByte) {
  std::string fifo = temp / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  setenv("ZEK_LPT1", fifo.c_str(), 1);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string text;
  for (int i = 0; text.size() < (1 << 20); ++i) text += AllBytes();
  std::string got;
  int code = RunBounded([&] {
    std::string reason;
    return PrintOnLpt1(text, reason);
  }, 20, [&](pid_t) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buf[4096];
    while (got.size() < text.size() &&
           std::chrono::steady_clock::now() < deadline) {
      ssize_t n = read(reader, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  close(reader);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(got == text) << got.size() << " of " << text.size() << " bytes";
}

// A spooler that ignores SIGINT, HUP and TERM, with a process below it
// that does too, is ended by Ctrl-C: the printout fails as for any printer
// error, and no process of it is left. Once while the input is still fed
// (more than the pipe holds), once while the spooler only runs.
TEST_F(Printer, CtrlCEndsASpoolerThatIgnoresIt) {
  std::string script = temp / "bin/lpr";
  std::ofstream(script) << "#!/bin/sh\n"
                           "trap '' INT HUP TERM\n"
                           "/bin/sleep 60 &\n"
                           "echo $$ $! > \"$ZEK_TEST_LPR_OUT\"\n"
                           "wait\n";
  chmod(script.c_str(), 0755);
  for (std::size_t size : {std::size_t{100}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    std::string marker = temp / ("started" + std::to_string(size));
    setenv("ZEK_TEST_LPR_OUT", marker.c_str(), 1);
    std::string text(size, 'x');
    pid_t lpr = 0, below = 0;
    auto started = std::chrono::steady_clock::now();
    int code = RunBounded(
        [&] {
          std::string reason;
          return !PrintOnLpt1(text, reason) &&
                 reason == "Druck mit Strg+C abgebrochen";
        },
        10,
        [&](pid_t child) {
          std::istringstream(WaitForFile(marker)) >> lpr >> below;
          kill(child, SIGINT);
        });
    EXPECT_EQ(code, 0);
    ASSERT_GT(lpr, 0);
    ASSERT_GT(below, 0);
    EXPECT_FALSE(Running(lpr));
    EXPECT_FALSE(Running(below));
    // The spooler had 2 s to end on its own, then it was killed.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(8));
  }
}

}  // namespace
