#include "support/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/program_args.h"
#include "support/test_temp_dir.h"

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

TEST(PrinterErrorDeathTest, EndsWithItsOwnCodeAndOneGermanLine) {
  EXPECT_EXIT(PrinterError("lpr endete mit Code 1"),
              testing::ExitedWithCode(kPrinterNotReady),
              "^Fehler : Der Drucker ist nicht erreichbar "
              "\\(lpr endete mit Code 1\\)\\.\n$");
}

}  // namespace
