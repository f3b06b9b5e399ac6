#include "browse/result_browser.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "options/settings.h"
#include "support/scratch_dir.h"
#include "support/selector_line.h"
#include "support/test_temp_dir.h"
#include "support/text_base.h"
#include "tui/full_screen.h"
#include "tui/key_codes.h"
#include "tui/keys.h"
#include "tui/select_box.h"
#include "tui/test_keyboard.h"
#include "tui/test_screen.h"

namespace {

std::string Entry(const std::string& path) {
  std::string e = path + "  ";
  e.resize(49, '\xFA');
  return e + "A\xFA\xFA\xFA         5 24.12.26  10:00";
}

// The page as the hot key X saw it while the browser was open.
TextPage seen;
int seen_depth = 0;
void Snapshot(int32_t, const std::string&) {
  seen = Page;
  seen_depth = ScreenSaveDepth();
}

class BrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    StartTestScreen();
    StartKeys();
    StartSelectBox();
    StartTextBase();
    StartFullScreen();
    StartResultBrowser();
    StartSettings();
    StartTestKeyboard(false);
    // Registered first, so it keeps calling this handler.
    AddBoxHotKey('X', Snapshot);
    SearchSettingsRecord& s = SearchSettings;
    s.SelectorFileName = temp / "VIEW.MMO";
    s.IndexFileName = temp / "ZEK.NDX";
    s.PromptBatchName = temp / "ZEK$PRMT.BAT";
    s.SelectorMode = kTextMode80x25;
    MaskTable.MaskCount = 1;
    MaskTable.NamePart[0] = "*";
    MaskTable.ExtPart[0] = "TXT";
    std::filesystem::create_directories(temp / "bin");
    std::filesystem::create_directories(temp / "here");
    std::filesystem::current_path(temp / "here");
    setenv("PATH", ((temp / "bin") + ":/usr/bin:/bin").c_str(), 1);
    // The copies of the tools run from the scratch directory, which the
    // run sequence has made before the browser opens.
    ASSERT_FALSE(MakeScratchDir().due);
  }
  void TearDown() override { RemoveScratchDir(); }
  void WriteList(const std::vector<std::string>& lines) {
    std::ofstream out(SearchSettings.SelectorFileName, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }
  void StandardList() {
    WriteList({SelectorListLine(Entry("C:\\DOCS\\A.TXT"), "/srv/DOCS/a.txt"),
               SelectorListLine(Entry("C:\\DOCS\\B.TXT"), "/srv/DOCS/B b.TXT"),
               SelectorListLine(Entry("C:\\DATEN"), "/srv/")});
  }

  TestTempDir temp;
  SavedCwdAndPath saved;  // put back before temp goes
};

TEST_F(BrowserTest, EnterPicksTheLineAndItsHostPath) {
  StandardList();
  FillPattern();
  TextPage before = Page;
  // The bar starts on line 1.
  FeedKeys("\x1b[B\r");
  ResultBrowser(1);
  EXPECT_EQ(BrowserPick.PickedEntry.str(),
            DisplayLineOf(SelectorListLine(Entry("C:\\DOCS\\B.TXT"), "x")).str());
  EXPECT_EQ(BrowserPick.PickedHostPath, "/srv/DOCS/B b.TXT");
  // The page as it was, cell by cell, but for " Erstelle Index ..." on the
  // cursor's row, erased again by 46 blanks.
  EXPECT_EQ(std::memcmp(before.cells, Page.cells, sizeof(Cell) * 80 * 24), 0);
  EXPECT_EQ(RowText(25, 1, 46), std::string(46, ' '));
  EXPECT_EQ(ScreenSaveDepth(), 0);
  EXPECT_FALSE(TextBaseIsOpen());
}

TEST_F(BrowserTest, EscLeavesWithoutAPick) {
  StandardList();
  FeedKeys("\x1b[B\x1b");
  ResultBrowser(1);
  EXPECT_TRUE(BrowserPick.PickedEntry.empty());
  EXPECT_EQ(BrowserPick.PickedHostPath, "");
}

TEST_F(BrowserTest, ShowsTitleWindowAndDisplayLines) {
  StandardList();
  FeedKeys("x\x1b");
  ResultBrowser(1);
  Page = seen;
  EXPECT_EQ(seen_depth, 1);
  EXPECT_EQ(RowText(1, 2, 9), " ZEK 2.36");
  EXPECT_EQ(AttrAt(2, 1), 0x1F);
  EXPECT_EQ(RowText(3, 2, 34), "\xD5\xCD\xB5 Ergebnis mit Suchmaske *.TXT \xC6");
  // The display lines from the window's first row: a blank and the entry.
  // Three lines: the window shrinks to them, and the bar is on the first.
  EXPECT_EQ(RowText(4, 3, 20), " C:\\DOCS\\A.TXT  \xFA\xFA\xFA\xFA");
  EXPECT_EQ(AttrAt(3, 4), 0x07);
  EXPECT_EQ(RowText(5, 3, 14), " C:\\DOCS\\B.TXT");
  EXPECT_NE(AttrAt(3, 5), 0x07);
  EXPECT_EQ(RowText(6, 3, 10), " C:\\DATEN ");
  EXPECT_EQ(RowText(7, 2, 15), "\xD4 ESC = Ende  D");
}

TEST_F(BrowserTest, DisplayLineIsABlankAndSeventyThreeCharacters) {
  std::string long_path = "C:\\" + std::string(90, 'D') + "\\X.TXT";
  Str d = DisplayLineOf(SelectorListLine(long_path, "/h"));
  EXPECT_EQ(d.size(), 74);
  EXPECT_EQ(d.str(), " " + long_path.substr(0, 73));
  EXPECT_EQ(DisplayLineOf("C:\\A").str(), " C:\\A" + std::string(69, ' '));
}

TEST_F(BrowserTest, ViewWithoutToolSaysSoAndStillCountsAsPicked) {
  StandardList();
  FeedKeys("\x1b[Bsx\x1b");
  ResultBrowser(1);
  Page = seen;
  // On the screen's second row, above the box, which redraws its inside
  // after every hot key; yellow on red.
  EXPECT_EQ(RowText(2, 1, 32), "Datei: VIEW.BAT nicht gefunden.\x07");
  EXPECT_EQ(AttrAt(1, 2), 0x4E);
  EXPECT_EQ(BrowserPick.PickedHostPath, "/srv/DOCS/B b.TXT");
}

TEST_F(BrowserTest, ToolGetsFourArgumentsAndNoOtherDescriptor) {
  StandardList();
  std::ofstream(temp / "bin/view.bat")
      << "for a in \"$@\"; do printf '[%s]' \"$a\"; done > " << (temp / "args")
      << "\nls /proc/self/fd > " << (temp / "fds") << "\n";
  std::ofstream(temp / "bin/Edit.Bat") << "echo \"$1\" > " << (temp / "edited") << "\n";
  FeedKeys("\x1b[Bse\x1b");
  ResultBrowser(1);
  std::ifstream a(temp / "args");
  std::string args((std::istreambuf_iterator<char>(a)), {});
  EXPECT_EQ(args, "[/srv/DOCS/B b.TXT][B b][.TXT][/srv/DOCS/]");
  std::ifstream f(temp / "fds");
  std::string fds((std::istreambuf_iterator<char>(f)), {});
  // ls's own handle of the listing is the fourth.
  EXPECT_EQ(fds, "0\n1\n2\n3\n");
  std::ifstream e(temp / "edited");
  std::string edited((std::istreambuf_iterator<char>(e)), {});
  EXPECT_EQ(edited, "/srv/DOCS/B b.TXT\n");
  EXPECT_EQ(BrowserPick.PickedHostPath, "/srv/DOCS/B b.TXT");
}

TEST_F(BrowserTest, VolumeLabelLineHasNoFileButCanBePicked) {
  StandardList();
  std::ofstream(temp / "bin/VIEW.BAT") << "echo ran > " << (temp / "ran") << "\n";
  FeedKeys("\x1b[B\x1b[B\x1b[Bsx\r");
  ResultBrowser(1);
  EXPECT_FALSE(std::filesystem::exists(temp / "ran"));
  Page = seen;
  EXPECT_EQ(RowText(5, 3, 6), " C:\\DO");
  EXPECT_EQ(BrowserPick.PickedHostPath, "/srv/");
}

TEST_F(BrowserTest, TreeSizeBrowserStartsOnLineOne) {
  WriteList({SelectorListLine("    1 Dateien in   0 Verz.=      1 KB C:\\A",
                              "/srv/a dir"),
             SelectorListLine("    2 Dateien in   1 Verz.=      2 KB C:",
                              "/srv")});
  FeedKeys("x\r");
  TreeSizeBrowser(1);
  Page = seen;
  EXPECT_EQ(RowText(3, 2, 27), "\xD5\xCD\xB5 Ergebnis von TreeSize \xC6");
  EXPECT_EQ(RowText(6, 3, 16), " ESC = Ende  \xCD\xCD\xCD");
  EXPECT_EQ(BrowserPick.PickedHostPath, "/srv/a dir");
}

// A unit error inside the view puts the page back and leaves the view
// first, so its line stands on the main screen.
TEST_F(BrowserTest, UnitErrorInsideTheViewClosesItFirst) {
  Str written;
  static Str* target = nullptr;
  target = &written;
  ErrorLineWriter own = [](const Str& line) { *target = line; };
  SetErrorLineWriter(own);
  FillPattern();
  TextPage before = Page;
  OpenFullScreenView();
  SetTextMode(kTextMode80x25 | kTextModeSmallFont);
  ClearWindow();
  Freeze();
  CurrentErrorLineWriter()("ERROR in Unit xWin : x");
  EXPECT_FALSE(FullScreenViewOpen());
  EXPECT_EQ(ScreenSaveDepth(), 0);
  EXPECT_EQ(Page.rows, 25);
  EXPECT_EQ(std::memcmp(before.cells, Page.cells, sizeof Page.cells), 0);
  EXPECT_EQ(written.str(), "ERROR in Unit xWin : x");
  EXPECT_EQ(CurrentErrorLineWriter(), own);
}

// A line longer than the text base's buffer comes back cut: its host path
// could name another file, so the line names none.
TEST_F(BrowserTest, CutLineNamesNoFile) {
  std::string host = "/srv/" + std::string(9000, 'x');
  std::ofstream(temp / "bin/VIEW.BAT") << "echo ran > " << (temp / "ran") << "\n";
  WriteList({SelectorListLine(Entry("C:\\LANG.TXT"), host)});
  FeedKeys("\x1b[Bs\r");
  ResultBrowser(1);
  EXPECT_FALSE(std::filesystem::exists(temp / "ran"));
  EXPECT_EQ(BrowserPick.PickedHostPath, "");
}

// Without a shell the tool check names what was looked for: the value of
// SHELL, or sh.
TEST_F(BrowserTest, ShellKeyWithoutAShellSaysWhichIsMissing) {
  StandardList();
  const char* old = std::getenv("SHELL");
  std::string saved = old ? old : "";
  setenv("PATH", (temp / "bin").c_str(), 1);
  setenv("SHELL", "/nonexistent/zsh", 1);
  FeedKeys("\x1b[Box\x1b");
  ResultBrowser(1);
  TextPage with_value = seen;
  unsetenv("SHELL");
  StartTestKeyboard(false);
  FeedKeys("\x1b[Box\x1b");
  ResultBrowser(1);
  if (old) setenv("SHELL", saved.c_str(), 1);
  Page = with_value;
  EXPECT_EQ(RowText(2, 1, 36), "Datei: /nonexistent/zsh nicht gefund");
  Page = seen;
  EXPECT_EQ(RowText(2, 1, 26), "Datei: sh nicht gefunden.\x07");
  EXPECT_TRUE(BrowserPick.PickedEntry.empty());
}

}  // namespace
