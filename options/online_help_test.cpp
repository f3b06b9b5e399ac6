#include "options/online_help.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "options/help_text.h"
#include "support/printer.h"
#include "support/program_args.h"
#include "support/test_temp_dir.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The printer's environment: ZEK_LPT1 unset and PATH holding only a
// directory of the test's own, both put back afterwards.
class PrintHelp : public testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the string getenv returned.
    saved_path = path ? path : "";
    mkdir((temp / "bin").c_str(), 0700);
    setenv("PATH", (temp / "bin").c_str(), 1);
    unsetenv("ZEK_LPT1");
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    unsetenv("ZEK_LPT1");
  }
  // lpr on PATH: keeps what it is given in the file "spooled", then ends
  // with the status.
  void FakeLpr(int status) {
    std::string script = temp / "bin/lpr";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run. cat needs its full path because PATH no longer leads to it.
    std::ofstream(script) << "#!/bin/sh\n/bin/cat > '" << (temp / "spooled")
                          << "'\nexit " << status << "\n";
    chmod(script.c_str(), 0755);
  }
  TestTempDir temp;
  std::string saved_path;
};

TEST_F(PrintHelp, AppendedToTheDeviceInCp437) {
  std::string device = temp / "lp0";
  setenv("ZEK_LPT1", device.c_str(), 1);
  PrintOnlineHelp();
  // The second call tells appending from overwriting, which would leave one printout.
  PrintOnlineHelp();
  std::string printout = BuildHelpPrintout();
  EXPECT_EQ(ReadFile(device), printout + printout);
}

TEST_F(PrintHelp, SpooledAsUtf8) {
  FakeLpr(0);
  PrintOnlineHelp();
  std::string spooled = ReadFile(temp / "spooled");
  EXPECT_EQ(spooled, WordToUtf8(BuildHelpPrintout()));
  // Spelled out in bytes, this check does not depend on WordToUtf8.
  EXPECT_NE(spooled.find("Dateisuche f\xC3\xBCr Linux"), std::string::npos);
}

TEST_F(PrintHelp, SpoolerFailingEndsTheProgram) {
  FakeLpr(1);
  EXPECT_EXIT(PrintOnlineHelp(), testing::ExitedWithCode(kPrinterNotReady),
              "^Fehler : Der Drucker ist nicht erreichbar \\(lpr endete mit "
              "Code 1\\)\\.\n$");
}

TEST_F(PrintHelp, NoPrinterEndsTheProgram) {
  // Without FakeLpr the PATH directory stays empty.
  EXPECT_EXIT(PrintOnlineHelp(), testing::ExitedWithCode(kPrinterNotReady),
              "^Fehler : Der Drucker ist nicht erreichbar \\(ZEK_LPT1 nicht "
              "gesetzt, kein lpr im PATH\\)\\.\n$");
}

}  // namespace
