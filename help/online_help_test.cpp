#include "help/online_help.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "help/help_text.h"
#include "support/printer.h"
#include "support/program_args.h"
#include "support/test_temp_dir.h"
#include "tui/full_screen.h"
#include "tui/keys.h"
#include "tui/select_box.h"
#include "tui/test_keyboard.h"
#include "tui/test_screen.h"

namespace {

// The printer's environment: ZEK_LPT1 unset and PATH holding only a
// directory of the test's own, both put back afterwards.
class PrintHelp : public testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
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
  PrintOnlineHelp();
  std::string printout = BuildHelpPrintout();
  EXPECT_EQ(ReadFileBytes(device), printout + printout);
}

TEST_F(PrintHelp, SpooledAsUtf8) {
  FakeLpr(0);
  PrintOnlineHelp();
  std::string spooled = ReadFileBytes(temp / "spooled");
  EXPECT_EQ(spooled, WordToUtf8(BuildHelpPrintout()));
  EXPECT_NE(spooled.find("Dateisuche f\xC3\xBCr Linux"), std::string::npos);
}

TEST_F(PrintHelp, SpoolerFailingEndsTheProgram) {
  FakeLpr(1);
  EXPECT_EXIT(EndRun(PrintOnlineHelp()), testing::ExitedWithCode(kPrinterNotReady),
              "^Fehler : Der Drucker ist nicht erreichbar\\.\n"
              "lpr endete mit Code 1\n$");
}

TEST_F(PrintHelp, NoPrinterEndsTheProgram) {
  EXPECT_EXIT(EndRun(PrintOnlineHelp()), testing::ExitedWithCode(kPrinterNotReady),
              "^Fehler : Der Drucker ist nicht erreichbar\\.\n"
              "ZEK_LPT1 nicht gesetzt, kein lpr im PATH\n$");
}

}  // namespace

namespace {

// The page as the hot key X saw it while the help window was open.
TextPage seen;
void Snapshot(int32_t, const std::string&) { seen = Page; }

class HelpWindow : public PrintHelp {
 protected:
  void SetUp() override {
    PrintHelp::SetUp();
    StartTestScreen();
    StartKeys();
    StartSelectBox();
    StartFullScreen();
    StartOnlineHelp();
    StartTestKeyboard(false);
    AddBoxHotKey('X', Snapshot);
    setenv("ZEK_LPT1", (temp / "lpt1").c_str(), 1);
  }
};

TEST_F(HelpWindow, FramedListOfTheSixtyOneLines) {
  FillPattern();
  TextPage before = Page;
  FeedKeys("X\x1b");
  RunHelpWindow();
  // The page as it was, cell by cell.
  EXPECT_EQ(std::memcmp(before.cells, Page.cells, sizeof Page.cells), 0);
  EXPECT_EQ(ScreenSaveDepth(), 0);
  Page = seen;
  EXPECT_EQ(RowText(1, 1, 9), " ZEK 2.36");
  EXPECT_EQ(RowText(3, 1, 17), "\xD5\xCD\xB5 Onlinehilfe \xC6");
  // Lines 1 to 21 on inside rows 1 to 21, the markers gone, the "~" spans
  // white on black.
  EXPECT_EQ(RowText(4, 2, 10), std::string(10, ' '));
  EXPECT_EQ(RowText(5, 2, 30), "   Syntax: ZEK Suchmaske [@][S");
  EXPECT_EQ(AttrAt(13, 5), 0x0F);
  EXPECT_EQ(AttrAt(5, 5), 0x07);
  EXPECT_EQ(RowText(24, 2, 27), "                       wird");
  // The scroll bar: off character on top, the down arrow, the thumb on
  // inside row 8.
  EXPECT_EQ(CharAt(79, 4), 0xF0);
  EXPECT_EQ(CharAt(79, 24), 0x19);
  EXPECT_EQ(CharAt(79, 11), 0xFE);
  EXPECT_EQ(CharAt(79, 10), 0xB1);
  EXPECT_EQ(RowText(25, 1, 22), "\xD4 \x1e\x1f BILD\x1e BILD\x1f Zeile");
  EXPECT_FALSE(std::filesystem::exists(temp / "lpt1"));
}

// "d" prints as "D" does; the list then shows line 1 again.
TEST_F(HelpWindow, PrintKeyPrintsAndStartsAgainFromLineOne) {
  // The print key drops the keys typed ahead of it: the next come later.
  FeedKeys("\x1b[6~d");
  FeedKeys("\x1b[6~D", 100);
  FeedKeys("X\x1b", 200);
  RunHelpWindow();
  std::string printout = BuildHelpPrintout();
  EXPECT_EQ(ReadFileBytes(temp / "lpt1"), printout + printout);
  Page = seen;
  EXPECT_EQ(RowText(5, 2, 10), "   Syntax:");
}

}  // namespace
