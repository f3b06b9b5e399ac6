/*
 * Exercises the option parser end to end: command-line words and a value of ZEK go in, and
 * SearchSettings, MaskTable and the returned ParseResult are checked afterwards. The fixture
 * builds a small drive tree on real directories and moves into it, so that relative and DOS paths
 * resolve against known places. Parse puts the global settings back to their defaults, installs an
 * argument vector and runs ParseOptions. Most tests are tables whose rows RunCases parses and
 * checks one after another. Since settings, masks, page and keyboard are process-wide, a check has
 * to read them before the next parse.
 */
#include "options/option_parser.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "options/drive_select.h"
#include "options/settings.h"
#include "support/dos_path.h"
#include "support/dos_time.h"
#include "support/cp437.h"
#include "support/drives.h"
#include "support/program_args.h"
#include "support/scratch_dir.h"
#include "support/test_drive_tree.h"
#include "support/test_temp_dir.h"
#include "support/exit_hooks.h"
#include "tui/color_maps.h"
#include "tui/cursor.h"
#include "tui/keys.h"
#include "tui/test_keyboard.h"
#include "tui/test_page_text.h"
#include "tui/text_page.h"

namespace {

// A read-only view of the global record: the check lambdas can use it without a capture, and no
// check can change what the parser left behind.
const SearchSettingsRecord& settings = SearchSettings;

// The parse ended the run with exit code and a message matching regex.
void ExpectEnd(const ParseResult& parsed, int code, const char* regex) {
  // These are EXPECT checks, so one mismatch still reports the other two. The expression is
  // searched for anywhere in the message, so a fragment is enough, while "^$" demands an empty
  // message.
  EXPECT_TRUE(parsed.end.due);
  EXPECT_EQ(parsed.end.exit_code, code);
  EXPECT_TRUE(std::regex_search(parsed.end.message, std::regex(regex)))
      << parsed.end.message;
}

uint32_t Midnight(int year, int month, int day) {
  return PackDosTime(year, month, day, 0, 0, 0);
}

// Takes the date in local time, as the parser does for a bound without a date, so the two agree in
// every time zone.
uint32_t TodayMidnight() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return Midnight(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// One row of a table: the words, the value of ZEK (nullptr leaves it unset) and the checks. The
// row's what names it in a failure report, since many rows share one test.
struct Case {
  const char* what;
  std::vector<std::string> args;
  const char* zek;
  std::function<void()> check;
};

// Drives C: and D: (local), N: (network) and R: (CD-ROM) on directories of
// a fresh temporary tree; the program stands in C:\WORK.
class OptionParser : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree's path is taken with symbolic links resolved, because tests compare it with host
    // paths derived from the working directory, which the system reports in resolved form.
    char* real = realpath(tmp.path.c_str(), nullptr);
    root = real;
    free(real);
    // Parents stand before their children in this list, because mkdir makes one level at a time.
    // "elsewhere" lies beside the drive directories, so it is a host path that no drive covers.
    for (const char* d : {"c", "c/WORK", "c/WORK/Long Name", "d", "n", "r",
                          "scratch", "elsewhere"})
      ASSERT_EQ(mkdir((root + "/" + d).c_str(), 0755), 0);
    std::vector<Drive> drives;
    for (auto [letter, dir, kind] :
         {std::tuple{'C', "c", DriveKind::Local},
          std::tuple{'D', "d", DriveKind::Local},
          std::tuple{'N', "n", DriveKind::Remote},
          std::tuple{'R', "r", DriveKind::CdRom}}) {
      drives.push_back(MakeDrive(letter, root + "/" + dir, "", kind));
    }
    SetDrives(drives);
    char cwd[4096];
    // Kept before the chdir below, so that TearDown can leave the temporary tree again.
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    old_cwd = cwd;
    ASSERT_EQ(chdir((root + "/c/WORK").c_str()), 0);
    // Comes after the chdir, so that the DOS side starts out in C:\WORK; tests that change the
    // directory later call it again for the same reason.
    StartDosPaths();
    // Set before StartScratchDir, so that scratch files are to land inside the test's own tree.
    setenv("TMPDIR", (root + "/scratch").c_str(), 1);
    StartScratchDir();
    // A ZEK from the shell that runs the tests would otherwise add its words to the fixture's
    // starting state.
    unsetenv("ZEK");
    StartTextPage();
    StartColorMaps();
    StartCursor();
    StartSettings();
    StartDriveSelect();
  }

  // Runs before the members are destroyed, so the process has left the tree by the time tmp goes
  // away. The environment is cleaned as well, since later tests share the process.
  void TearDown() override {
    RemoveScratchDir();
    unsetenv("TMPDIR");
    unsetenv("ZEK");
    ASSERT_EQ(chdir(old_cwd.c_str()), 0);
  }

  // Runs the parser over the command-line words args and the value of ZEK
  // (nullptr: not set).
  ParseResult Parse(std::vector<std::string> args, const char* zek = nullptr) {
    // ParseOptions clears just some fields (ResetOptionFields); Quiet, for instance, or SearchText
    // would carry over from the case before without this.
    StartSettings();
    std::vector<char*> argv;
    std::string prog = "zek";
    argv.push_back(prog.data());
    // The vector points into the strings of args, which is taken by value: they are writable and
    // live until Parse returns. No string may be added or changed once its pointer has been taken.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The count takes in the program name but not the closing null pointer; ParseOptions reads its
    // words from index 1.
    StartProgramArgs(static_cast<int>(args.size()) + 1, argv.data());
    if (zek)
      setenv("ZEK", zek, 1);
    else
      unsetenv("ZEK");
    ParseResult parsed = ParseOptions();
    // As the run sequence does for a run that opens the browser.
    if (!parsed.end.due && SearchSettings.UseSelector) {
      // The directory must exist before files are named in it, so this order matters. Runs without
      // "/V" skip both steps and keep the default names.
      EXPECT_FALSE(MakeScratchDir().due);
      NameScratchFiles();
    }
    return parsed;
  }

  // A row that fails does not stop the rows after it, unless the failure is fatal to the process.
  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // An "/ASK" edit goes to the end of the line and adds " /Q".
      StartTestKeyboard(false);
      // End, the text " /Q", then Enter. The keys are fed for every row, but the parser calls the
      // editor just for rows with "/ASK"; a fresh test keyboard per row keeps unread keys from
      // piling up.
      FeedKeys("\x1b[F /Q\r");
      StartKeys();
      Parse(c.args, c.zek);
      // Has to follow its own parse directly, as the next row resets the settings.
      c.check();
    }
  }

  std::string Write(const std::string& name, const std::string& content) {
    // Binary mode keeps CR LF and bytes that are not UTF-8 exactly as given. The stream is a
    // temporary, closed at the end of its statement, so the file is complete when the path is
    // returned.
    std::string path = root + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The text of the page row, without trailing blanks.
  static std::string Row(int row) { return PageRow(row); }

  TestTempDir tmp;
  std::string root;
  std::string old_cwd;
};

// The words of ZEK come after those of the command line and options are applied in order, so for a
// single value the later assignment wins: "/TS:3", then "/TS:2" in ZEK, leaves 2. Masks add up
// instead.
TEST_F(OptionParser, SingleValuesFromZekOverrideTheCommandLine) {
  RunCases(
           {
               {"output file",
                {"*.TXT", "/LA.TXT"},
                "/LB.TXT",
                [] {
                  EXPECT_EQ(settings.OutputFileName.str(), "B.TXT");
                  EXPECT_EQ(settings.WriteOutputFile, 1);
                  // The display text begins with a blank here; in the "/ASK" cases further down
                  // the text that comes back from the editor has none.
                  EXPECT_EQ(settings.ParamDisplay.str(),
                            " *.TXT /LA.TXT /LB.TXT");
                }},
               {"masks only in ZEK",
                {"/V"},
                "*.DOC readme",
                [] {
                  // Fatal when wrong, so the entries below are not judged from a table that was
                  // filled differently.
                  ASSERT_EQ(MaskTable.MaskCount, 2);
                  EXPECT_EQ(MaskTable.NamePart[0].str(), "*");
                  EXPECT_EQ(MaskTable.ExtPart[0].str(), "DOC");
                  EXPECT_EQ(MaskTable.NamePart[1].str(), "README");
                  EXPECT_EQ(MaskTable.ExtPart[1].str(), "");
                  // MaskText keeps the case as typed; only the name and extension parts, which
                  // SplitMasks derives, are in upper case.
                  EXPECT_EQ(MaskTable.MaskText[1].str(), "readme");
                  EXPECT_EQ(settings.UseSelector, 1);
                }},
               {"depth", {"*.*", "/TS:3"}, "/TS:2", [] {
                  EXPECT_EQ(settings.TreeSizeDepth, 2);
                }},
           });
}

// Each row isolates one rule of EvaluateOption, where tests go by the beginnings of a word and one
// word can meet several of them.
TEST_F(OptionParser, EvaluatesEveryOptionWord) {
  std::string scratch_view;
  RunCases(
      {
          {"longer words act as their beginnings",
           {"*.TXT", "/QUIET", "/LIST", "/Xtra", "/Pages"},
           nullptr,
           [] {
             EXPECT_EQ(settings.Quiet, 1);
             EXPECT_EQ(settings.WriteOutputFile, 1);
             // "/LIST" is "/L" followed by a value, so the file name is what is left after two
             // characters: "IST".
             EXPECT_EQ(settings.OutputFileName.str(), "IST");
             EXPECT_EQ(settings.PathOnly, 1);
             EXPECT_EQ(settings.PageWise, 1);
             EXPECT_EQ(settings.UseSelector, 0);
             // Without "/V" nothing calls NameScratchFiles, so the browser's files still have
             // their default names and no scratch directory is needed.
             EXPECT_EQ(settings.SelectorFileName, "VIEW.MMO");
             EXPECT_TRUE(settings.IndexFileName.empty());
           }},
          {"file names as typed",
           {"*.TXT", "/lErgebnis.txt", "/@Liste.lst"},
           nullptr,
           [] {
             // The option letter is matched in upper case, but the value is cut from the word as
             // typed, because host file names are case-sensitive.
             EXPECT_EQ(settings.OutputFileName.str(), "Ergebnis.txt");
             EXPECT_EQ(settings.WriteListFile, 1);
             EXPECT_EQ(settings.ListFileName.str(), "Liste.lst");
           }},
          {"/L and /@ alone keep the default names",
           {"*.TXT", "/L", "/@"},
           nullptr,
           [] {
             // An empty rest leaves the name alone and just turns the output on, so the defaults
             // from StartSettings stay in force.
             EXPECT_EQ(settings.OutputFileName.str(), "ZEK.OUT");
             EXPECT_EQ(settings.ListFileName.str(), "ZEK.LST");
             EXPECT_EQ(settings.WriteOutputFile, 1);
             EXPECT_EQ(settings.WriteListFile, 1);
           }},
          {"attributes, twice and /SUB not system",
           {"*.TXT", "/H", "/h", "/SUB"},
           nullptr,
           [] {
             EXPECT_EQ(settings.AttrFilterOn, 1);
             // The bits are joined with OR, so giving "/H" twice changes nothing. "/SUB" also
             // begins with "/S"; the parser looks at the third letter, "U", to keep it from adding
             // the system bit.
             EXPECT_EQ(settings.AttrMask, 0x02);
           }},
          {"all four attributes",
           {"*.TXT", "/A", "/S", "/Readonly", "/Hidden"},
           nullptr,
           [] { EXPECT_EQ(settings.AttrMask, 0x27); }},
          {"depth in the low 8 bits; tree size with /V is quiet",
           {"*.TXT", "/TS:300", "/V"},
           nullptr,
           [] {
             // The depth is stored in one byte: 300 - 256 = 44.
             EXPECT_EQ(settings.TreeSizeDepth, 44);
             // No "/Q" was given: FinishOptions sets it once all words are applied, because a tree
             // depth and "/V" came together.
             EXPECT_EQ(settings.Quiet, 1);
           }},
          {"/V twice, /V5",
           {"*.TXT", "/V", "/V5"},
           nullptr,
           [] {
             EXPECT_EQ(settings.UseSelector, 1);
             // "/V" first sets mode 3, then "/V5" sets 259. The mode depends on the third
             // character alone, and "5" is the one value that differs from plain "/V".
             EXPECT_EQ(settings.SelectorMode, 259);
             EXPECT_EQ(settings.SelectorFileName, ScratchPath("VIEW.MMO"));
             EXPECT_EQ(settings.IndexFileName, ScratchPath("ZEK.NDX"));
             EXPECT_EQ(settings.PromptBatchName, ScratchPath("ZEK$PRMT.BAT"));
             EXPECT_EQ(settings.Quiet, 0);
           }},
          {"/V2 is plain /V",
           {"*.TXT", "/V2"},
           nullptr,
           [] { EXPECT_EQ(settings.SelectorMode, 3); }},
          {"sizes, both bounds in either order, 64-bit, hex",
           {"*.TXT", "/B-$FF", "/B+5000000000"},
           nullptr,
           [] {
             // Each word sets the mode to its own bound, so after "/B+" it would be the lower one
             // alone. The flags that record which bounds were given outlast the single word and
             // turn the mode into both.
             EXPECT_EQ(settings.SizeFilterMode, kBothBounds);
             EXPECT_EQ(settings.SizeSmallerThan, 255);
             // Above 2^32, so a bound kept in 32 bits would come out wrong.
             EXPECT_EQ(settings.SizeBiggerThan, 5000000000);
           }},
          {"one size bound, malformed reads 0",
           {"*.TXT", "/B+12k"},
           nullptr,
           [] {
             EXPECT_EQ(settings.SizeFilterMode, kLowerBound);
             // "12k" is no number and reads as 0, not 12, yet the filter is on all the same: the
             // sign in the word decides that, not the value.
             EXPECT_EQ(settings.SizeBiggerThan, 0);
             EXPECT_EQ(settings.SizeSmallerGiven, kNoFilter);
           }},
          {"/D+1.1.80 is 1980, 1.1.79 is 2079",
           {"*.TXT", "/D+1.1.80", "/D-1.1.79"},
           nullptr,
           [] {
             // The century turns at 80: 80 + 1900 = 1980, while 79 + 2000 = 2079.
             EXPECT_EQ(settings.DateNewerThan, Midnight(1980, 1, 1));
             EXPECT_EQ(settings.DateOlderThan, Midnight(2079, 1, 1));
             EXPECT_EQ(settings.DateFilterMode, kBothBounds);
           }},
          {"four-digit year, day and month without dots",
           {"*.TXT", "/D+24.12.1999"},
           nullptr,
           [] {
             // A year from 100 up is taken as it stands, so 1999 gets no century added.
             EXPECT_EQ(settings.DateNewerThan, Midnight(1999, 12, 24));
             EXPECT_EQ(settings.DateFilterMode, kLowerBound);
           }},
          {"/D- without a date is today at midnight",
           {"*.TXT", "/D-"},
           nullptr,
           [] {
             EXPECT_EQ(settings.DateOlderThan, TodayMidnight());
             EXPECT_EQ(settings.DateFilterMode, kUpperBound);
             EXPECT_EQ(settings.DateNewerGiven, kNoFilter);
           }},
          {"/DEL is no date",
           {"*.TXT", "/DEL"},
           nullptr,
           [] {
             EXPECT_EQ(settings.FileAction, kDelete);
             // "/DEL" also begins with "/D", but a date bound needs a "+" or "-" in the word, and
             // there is none here.
             EXPECT_EQ(settings.DateFilterMode, kNoFilter);
             // Even without a copy or move the target is filled with the current directory.
             EXPECT_EQ(settings.TargetPath, "C:\\WORK\\");
           }},
      });
}

// Covers both ways to delimit a text, quotes or the rest of the word, and how SplitWords joins
// words until the closing quote. "/MAKBAT" replaces the output name only while it is still
// "ZEK.OUT", which is why a name given by "/L" wins on either side of it.
TEST_F(OptionParser, SearchTextsAndBatchCommands) {
  RunCases(
      {
          {"one word with blanks, no quotes, ignoring case",
           {"*.TXT", "/F-zwei Worte"},
           nullptr,
           [] {
             EXPECT_EQ(settings.ContentSearch, 1);
             EXPECT_EQ(settings.IgnoreCase, 1);
             // The text starts at index 3, after "/F-", and runs to the end of the word, blanks
             // included, since the shell's splitting is kept.
             EXPECT_EQ(settings.SearchText, "ZWEI WORTE");
           }},
          {"one word with quotes, case-sensitive",
           {"*.TXT", "/F+\"zwei Worte\""},
           nullptr,
           [] {
             EXPECT_EQ(settings.IgnoreCase, 0);
             // The start moves one further, past the opening quote, and the text ends at the next
             // quote.
             EXPECT_EQ(settings.SearchText, "zwei Worte");
           }},
          {"plain /F ignores case; umlauts upper-cased",
           {"*.TXT", "/Fm\xC3\xBCller"},
           nullptr,
           [] {
             EXPECT_EQ(settings.IgnoreCase, 1);
             // Without a sign the text starts at index 2. The two UTF-8 bytes of "ü" become the
             // single CP437 byte 0x81, whose upper case is 0x9A.
             EXPECT_EQ(settings.SearchText, "M\x9ALLER");
           }},
          {"quoted text in ZEK collects words, the masks stay",
           {"*.TXT"},
           "/F+\"drei  Worte\" *.DOC",
           [] {
             // Both blanks must arrive, although ZEK is split at blanks and SplitWords adds just
             // one blank for each word it joins.
             EXPECT_EQ(settings.SearchText, "drei  Worte");
             ASSERT_EQ(MaskTable.MaskCount, 2);
             EXPECT_EQ(MaskTable.MaskText[1].str(), "*.DOC");
           }},
          {"collection across command-line words",
           {"*.TXT", "/F+\"a", "b\"", "*.C"},
           nullptr,
           [] {
             EXPECT_EQ(settings.SearchText, "a b");
             // The second word went into the search text, so it is no mask; collecting stops at
             // its quote and "*.C" is a mask again.
             EXPECT_EQ(MaskTable.MaskCount, 2);
           }},
          {"an unclosed quote runs to the end of the words",
           {"*.TXT", "/F-\"abc", "def"},
           nullptr,
           [] {
             EXPECT_EQ(settings.SearchText, "ABC DEF");
             // "def" was swallowed by the open quote and does not become a second mask.
             EXPECT_EQ(MaskTable.MaskCount, 1);
           }},
          {"a word without quotes collects nothing",
           {"/F-abc", "*.TXT"},
           nullptr,
           [] {
             EXPECT_EQ(settings.SearchText, "ABC");
             // Only a word with exactly one quote collects, so the mask after this one is left
             // alone.
             EXPECT_EQ(MaskTable.MaskCount, 1);
           }},
          {"batch command between quotes, upper case, MAKBAT.BAT",
           {"*.TXT", "/MAKBAT\"echo @F\""},
           nullptr,
           [] {
             EXPECT_EQ(settings.MakeBatch, 1);
             // Eight characters are cut off, "/MAKBAT" and the opening quote, then the closing
             // quote; the placeholder is in upper case like the rest of the command.
             EXPECT_EQ(settings.MakeBatchCommand, "ECHO @F");
             EXPECT_EQ(settings.WriteOutputFile, 1);
             EXPECT_EQ(settings.OutputFileName.str(), "MAKBAT.BAT");
           }},
          {"batch command without quotes",
           {"*.TXT", "/MAKBATecho @F"},
           nullptr,
           [] { EXPECT_EQ(settings.MakeBatchCommand, "ECHO @F"); }},
          {"batch command collected from ZEK",
           {"*.TXT"},
           "/MAKBAT\"copy @F a:\"",
           [] { EXPECT_EQ(settings.MakeBatchCommand, "COPY @F A:"); }},
          {"a named output file wins, before or after",
           {"*.TXT", "/LX.BAT", "/MAKBAT\"echo\""},
           "",
           [] { EXPECT_EQ(settings.OutputFileName.str(), "X.BAT"); }},
          {"a named output file after /MAKBAT",
           {"*.TXT", "/MAKBAT\"echo\"", "/LY.BAT"},
           "",
           [] { EXPECT_EQ(settings.OutputFileName.str(), "Y.BAT"); }},
      });
}

// The text between the quotes is kept twice: in CP437 (upper-cased when
// the case is ignored) and in UTF-8 as typed, the case left as it was.
TEST_F(OptionParser, SearchTextAsTypedInUtf8) {
  struct TypedCase {
    const char* what;
    std::vector<std::string> args;
    const char* zek;
    std::string cp437;
    std::string utf8;
    bool substituted;
  };
  std::string long_text;
  // 300 characters take 600 bytes in UTF-8 and 300 in CP437, so a limit of 255 in either form
  // would show.
  for (int i = 0; i < 300; ++i) long_text += "ü";

  // A character without a CP437 code becomes one "_", and the flag records that the CP437 form no
  // longer says what was typed. Byte 0x81 alone is not valid UTF-8, so it is read as CP437 "ü" and
  // raises no flag.
  const TypedCase cases[] = {
      {"umlauts", {"*.TXT", "/F-\"müller\""}, nullptr, "MÜLLER"_cp.str(),
       "müller", false},
      {"exact", {"*.TXT", "/F+\"Text\""}, nullptr, "Text", "Text", false},
      {"plain /F without quotes", {"*.TXT", "/Fmüller"}, nullptr,
       "MÜLLER"_cp.str(), "müller", false},
      {"no CP437 code", {"*.TXT", "/F-\"日本\""}, nullptr, "__", "日本",
       true},
      {"collected over blanks from ZEK", {"*.TXT"}, "/F-\"日本  語\" *.DOC",
       "__  _", "日本  語", true},
      {"collected from the command line, leading blanks dropped",
       {"*.TXT", "/F+\"a", "  Öl日\""}, nullptr, "a Öl_"_cp.str(),
       "a Öl日", true},
      {"a byte that is no UTF-8 is its CP437 character",
       {"*.TXT", "/F-\"\x81\""}, nullptr, "\x9A", "ü", false},
      // A word is kept whole, whatever its length.
      {"a long text whole", {"*.TXT", "/F+\"" + long_text}, nullptr,
       std::string(300, '\x81'), long_text, false},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.what);
    Parse(c.args, c.zek);
    EXPECT_EQ(settings.SearchText, c.cp437);
    EXPECT_EQ(settings.SearchTextUtf8, c.utf8);
    EXPECT_EQ(settings.SearchTextSubstituted, c.substituted);
  }
  // Given back unchanged from the editor, the words are used as typed:
  // the text is still sought only in its UTF-8 form.
  StartTestKeyboard(false);
  // Enter alone hands the line back as it was shown.
  FeedKeys("\r");
  StartKeys();
  Parse({"*.TXT", "/F-\"日本 ö\"", "/ASK"});
  // "ö" is 0x94 in CP437 and 0x99 in upper case; the two characters before it have no code and
  // show as "__".
  EXPECT_EQ(settings.SearchText, "__ \x99");
  EXPECT_EQ(settings.SearchTextUtf8, "日本 ö");
  EXPECT_EQ(settings.SearchTextSubstituted, 1);
  // Edited on screen, the text is what the CP437 editor showed: the "_"
  // is a character of its own now.
  StartTestKeyboard(false);
  FeedKeys("\x1b[F *.DOC\r");  // End, then one more mask
  StartKeys();
  Parse({"*.TXT", "/F-\"日本 ö\"", "/ASK"});
  EXPECT_EQ(settings.SearchText, "__ \x99");
  // The edit was elsewhere in the line, yet the whole line is now taken from the screen, so the
  // UTF-8 form holds the underscores too.
  EXPECT_EQ(settings.SearchTextUtf8, "__ ö");
  EXPECT_EQ(settings.SearchTextSubstituted, 0);
  EXPECT_EQ(MaskTable.MaskCount, 2);
  // Longer than the editor's field, the text is shown cut; given back as
  // shown, it still stands for every word.
  StartTestKeyboard(false);
  FeedKeys("\r");
  StartKeys();
  const std::string wide_text(70, 'x');
  Parse({"*.TXT", "/F+\"" + wide_text + "\"", "*.DOC", "/ASK"});
  EXPECT_EQ(settings.SearchTextUtf8, wide_text);
  EXPECT_EQ(MaskTable.MaskCount, 2);
  // § and ¶ are CP437 characters: sought in both forms.
  Parse({"*.TXT", "/F+\"§ 823 ¶\""});
  // Their codes, 0x15 and 0x14, lie in the control range, where a conversion could easily mistake
  // them for characters without a code.
  EXPECT_EQ(settings.SearchText, "\x15 823 \x14");
  EXPECT_EQ(settings.SearchTextSubstituted, 0);
}

// Words are kept whole, however long the value that holds them: ZEK
// beyond 255 bytes, a path word beyond 255 bytes.
TEST_F(OptionParser, LongValuesAndWordsStayWhole) {
  std::string zek;
  // Ten masks of 5 bytes and sixty of 6 make 410 bytes, which puts "/DEL" well past byte 255: a
  // cut value would lose it.
  for (int i = 0; i < 70; ++i) zek += "A" + std::to_string(i) + ".B ";
  zek += "/DEL";
  Parse({"*.TXT"}, zek.c_str());
  EXPECT_EQ(settings.FileAction, kDelete);
  // The 70 masks from ZEK and "*.TXT" from the command line.
  EXPECT_EQ(MaskTable.MaskCount, 71);
  std::string dir = root + "/c/WORK";
  // Every level is really made, since a copy target and a subtree must exist. Each adds 51 bytes
  // until the path has at least 300.
  while (dir.size() < 300) {
    dir += "/" + std::string(50, 'z');
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  }
  Parse({"*.TXT", "/COPY" + dir});
  EXPECT_EQ(settings.TargetHostDir, dir);
  Parse({"*.TXT", "/SUB" + dir});
  // The DOS form uses short names, and its length depends on how deep the temporary tree lies, so
  // just a lower bound and the beginning are checked.
  EXPECT_GT(settings.SubtreeRoot.size(), 40u);
  EXPECT_TRUE(settings.SubtreeRoot.starts_with("C:\\WORK\\"))
      << settings.SubtreeRoot;
}

// Drive texts are built up word by word, so these rows pin down the order of the words as well as
// the final list.
TEST_F(OptionParser, DriveOptions) {
  RunCases(
           {
               {"named drives, upper-cased",
                {"*.TXT", "+cd", "-d"},
                nullptr,
                [] {
                  EXPECT_EQ(settings.IncludeDrives.str(), "CD");
                  EXPECT_EQ(settings.ExcludeDrives.str(), "D");
                  // The included drives are C and D, less the excluded D.
                  EXPECT_EQ(BuildDriveList().str(), "C: ");
                }},
               {"+$ is the current drive",
                {"*.TXT", "-C", "+$"},
                nullptr,
                [] {
                  // "+$" replaces both texts, so the earlier "-C" is gone; the current drive is C
                  // because the fixture stands in C:\WORK.
                  EXPECT_EQ(settings.IncludeDrives.str(), "C");
                  EXPECT_EQ(settings.ExcludeDrives.str(), "");
                }},
               {"+$L after -D searches D:",
                {"*.TXT", "-D", "+$L"},
                nullptr,
                [] {
                  // "L" takes every drive that is not a network drive, the CD-ROM R: among them,
                  // and drops the exclusion of D: given before it.
                  EXPECT_EQ(settings.IncludeDrives.str(), "CDR");
                  EXPECT_EQ(BuildDriveList().str(), "C: D: R: ");
                }},
               {"-D after +$L does not",
                {"*.TXT", "+$L", "-D"},
                nullptr,
                [] { EXPECT_EQ(BuildDriveList().str(), "C: R: "); }},
               {"+$N",
                {"*.TXT", "+$N"},
                nullptr,
                [] {
                  EXPECT_EQ(settings.IncludeDrives.str(), "N");
                  EXPECT_EQ(BuildDriveList().str(), "N: ");
                }},
               {"/SUB turns every drive option off; C:\\ is C:",
                {"*.TXT", "+D", "-C", "/SUBc:\\"},
                nullptr,
                [] {
                  // Paths are resolved after all option words, so the drive options are cleared
                  // wherever "/SUB" stands among them.
                  EXPECT_EQ(settings.IncludeDrives.str(), "");
                  EXPECT_EQ(settings.ExcludeDrives.str(), "");
                  // The root is kept without its closing backslash, in upper case.
                  EXPECT_EQ(settings.SubtreeRoot, "C:");
                }},
               {"/SUB alone is the current directory",
                {"*.TXT", "/SUB"},
                nullptr,
                [] { EXPECT_EQ(settings.SubtreeRoot, "C:\\WORK"); }},
               {"/SUB as a host path becomes its DOS path",
                {"*.TXT", "/SUBLong Name"},
                nullptr,
                [] { EXPECT_EQ(settings.SubtreeRoot, "C:\\WORK\\LONGNA~1"); }},
               {"a DOS path that names nothing stays as typed",
                {"*.TXT", "/SUBD:\\Fehlt"},
                nullptr,
                [] { EXPECT_EQ(settings.SubtreeRoot, "D:\\Fehlt"); }},
           });
}

TEST_F(OptionParser, NetworkDrivesMissing) {
  std::vector<Drive> drives = AllDrives();
  // Index 2 relies on the order in which SetUp lists the drives: C, D, N, R.
  drives.erase(drives.begin() + 2);  // N:
  SetDrives(drives);
  Parse({"*.TXT", "+$N"});
  EXPECT_EQ(settings.IncludeDrives.str(), "");
  // With no network drive "+$N" leaves the included drives empty, and an empty text selects all
  // drives rather than none.
  EXPECT_EQ(BuildDriveList().str(), "C: D: R: ");
}

TEST_F(OptionParser, CopyAndMoveTargets) {
  RunCases(
           {
               {"copy into the current directory by default",
                {"*.TXT", "/COPY"},
                nullptr,
                [] {
                  EXPECT_EQ(settings.FileAction, kCopy);
                  EXPECT_EQ(settings.TargetPath, "C:\\WORK\\");
                }},
               {"a target as typed, the last action wins",
                {"*.TXT", "/COPYd:\\Ziel", "/MOVE" + root + "/elsewhere"},
                nullptr,
                [this] {
                  // D:\Ziel does not exist, but the later word replaces both action and target
                  // before any path is resolved, so it is not refused.
                  EXPECT_EQ(settings.FileAction, kMove);
                  // A copy target may lie outside every drive and then keeps its host form; the
                  // same directory is refused for "/SUB" in the next test.
                  EXPECT_EQ(settings.TargetPath, root + "/elsewhere");
                  EXPECT_EQ(settings.TargetHostDir, root + "/elsewhere");
                }},
               {"a drive alone is its current directory",
                {"*.TXT", "/COPYC:"},
                nullptr,
                [this] {
                  EXPECT_EQ(settings.TargetPath, "C:");
                  // "C:" stays as typed in the DOS form, while the host directory is the drive's
                  // current one, not its root.
                  EXPECT_EQ(settings.TargetHostDir, root + "/c/WORK");
                }},
           });
}

TEST_F(OptionParser, PathsThatCannotBeUsedEndTheRun) {
  struct Refusal {
    std::vector<std::string> args;
    const char* message;
  };
  // The messages are regular expressions: ".*" stands in for paths that vary with the temporary
  // tree or hold backslashes.
  const Refusal cases[] = {
      {{"*.TXT", "/SUB" + root + "/elsewhere"}, "liegt auf keinem Laufwerk"},
      {{"*.TXT", "/SUBQ:\\"}, "liegt auf keinem Laufwerk"},
      {{"*.TXT", "/SUBfehlt"}, "wurde nicht gefunden"},
      // A copy target is an existing directory, never a name prefix.
      {{"*.TXT", "/COPY" + root + "/c/WORK/neu"},
       "Zielverzeichnis .*/c/WORK/neu existiert nicht"},
      {{"*.TXT", "/MOVEC:\\WORK\\NEU\\"}, "Zielverzeichnis .* existiert nicht"},
      {{"*.TXT", "/COPYQ:"}, "Zielverzeichnis Q: existiert nicht"},
      // Typed bytes a DOS path cannot hold name no file.
      {{"*.TXT", "/LC:\\日.TXT"}, "Ausgabedatei C:.*日.TXT ist kein"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ExpectEnd(Parse(c.args), 2, c.message);
  }
  // A current directory deeper than DOS paths went is a copy target.
  std::string deep = root + "/c";
  // Seven levels of eight letters give 2 + 7 * 9 = 65 characters from "C:" on, before the closing
  // backslash.
  for (char c = 'A'; c <= 'G'; ++c) {
    deep += "/" + std::string(8, c);
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  // The working directory has changed since SetUp, so the DOS side is started again before the
  // default target is derived from it.
  StartDosPaths();
  ParseResult parsed = Parse({"*.TXT", "/COPY"});
  EXPECT_FALSE(parsed.end.due);
  EXPECT_EQ(settings.TargetHostDir, deep);
  EXPECT_TRUE(settings.TargetPath.ends_with("\\GGGGGGGG\\"))
      << settings.TargetPath;
}

// The page rows the program wrote and whether the cursor is shown.
std::string PageShown() {
  std::string shown;
  for (int r = 0; r < Page.rows; ++r) {
    std::string row = PageRow(r);
    // Empty rows are left out, so the expected text does not depend on where on the page the
    // output stands.
    if (!row.empty()) shown += row + "\n";
  }
  return shown + "cursor hidden: " + (Page.cursor_hidden ? "1" : "0") + "\n";
}

TEST_F(OptionParser, WithoutAUsableMaskTheSyntaxScreenEndsTheRun) {
  // Hidden on purpose: the "cursor hidden: 0" expected below then shows that the syntax screen
  // brings the cursor back.
  HideCursor();
  // Exit code 0 with no message: the screen already says everything, so the end of the run has
  // nothing to add.
  ExpectEnd(Parse({"/V", "/Q"}), 0, "^$");
  EXPECT_EQ(PageShown(),
            "Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]\n"
            "        ZEK ? zeigt weitere Informationen an.\n"
            "cursor hidden: 0\n");
  // ".TXT" has an empty name part, and the first mask alone decides, so "*.C" after it does not
  // help. In the second set the empty word is skipped, which leaves no mask at all.
  for (std::vector<std::string> args :
       {std::vector<std::string>{".TXT", "*.C"}, {"/L", ""}}) {
    SCOPED_TRACE(args[0]);
    ExpectEnd(Parse(args), 0, "^$");
  }
  // ZEK alone brings options here but no mask, which ends the run just the same.
  ExpectEnd(Parse({}, "/V +$L"), 0, "^$");
}

TEST_F(OptionParser, AskLetsTheUserEditTheGatheredText) {
  RunCases({
      {"the command line's /ASK is not in the text, ZEK's words are",
       {"*.TXT", "/ASK"},
       "/V",
       [] {
         // "/Q" was typed in the editor, and the text shown afterwards is the edited one.
         EXPECT_EQ(settings.ParamDisplay.str(), "*.TXT /V /Q");
         EXPECT_EQ(settings.UseSelector, 1);
         EXPECT_EQ(settings.Quiet, 1);
         // "/ASK" begins with "/A"; were it passed on as an option word, it would turn on the
         // archive filter.
         EXPECT_EQ(settings.AttrFilterOn, 0);
       }},
      {"/ASK in ZEK asks and is no /A",
       {"*.C"},
       "/ASK",
       [] {
         EXPECT_EQ(settings.ParamDisplay.str(), "*.C /Q");
         EXPECT_EQ(settings.AttrFilterOn, 0);
       }},
  });
  // The prompt comes with an empty ZEK, and a word typed there is split
  // at blanks like ZEK.
  StartTestKeyboard(false);
  // The line starts out empty, so the whole command is typed here; its blank separates a mask from
  // an option.
  FeedKeys("*.TXT /A\r");
  Parse({"/ASK"});
  EXPECT_EQ(settings.ParamDisplay.str(), "*.TXT /A");
  EXPECT_EQ(MaskTable.MaskCount, 1);
  // The archive bit can come just from the typed "/A", as "/ASK" adds none.
  EXPECT_EQ(settings.AttrMask, 0x20);
  for (int r = 0; r < Page.rows; ++r)
    EXPECT_EQ(Row(r).find("Paramtereingabe"), std::string::npos) << r;
}

TEST_F(OptionParser, ListFiles) {
  // The content mixes CR LF and LF, comments, empty and blank lines, and a last line without an
  // end. The literal is split before "e.doc" because "e" is a hex digit and would be read as part
  // of the escape "\x9F".
  Write("masks.lst",
        "; Kommentar\r\n*.TXT\r\n\r\n   \r\nLANGERNAME.TEXT\n"
        "gr\xC3\xB6\xC3\x9F" "e.doc\n;\nletzte");
  // The list files are named without a directory and so are sought in the working directory.
  ASSERT_EQ(chdir(root.c_str()), 0);
  StartDosPaths();
  ParseResult parsed = Parse({"@masks.lst", "*.C", "@fehlt.lst"});
  // Four masks from the file and "*.C"; comments, blank lines and the missing file add none.
  ASSERT_EQ(MaskTable.MaskCount, 5);
  EXPECT_EQ(MaskTable.MaskText[0].str(), "*.TXT");
  // The DOS form of a mask holds 12 characters: "LANGERNAME" is 10, the dot one more, so one
  // letter of "TEXT" is left.
  EXPECT_EQ(MaskTable.MaskText[1].str(), "LANGERNAME.T");
  EXPECT_EQ(MaskTable.ExtPart[1].str(), "T");
  EXPECT_EQ(MaskTable.MaskText[2].str(), "gr\x94\xE1" "e.doc");
  // "ö" (0x94) becomes 0x99, while "ß" (0xE1) has no upper case and stays.
  EXPECT_EQ(MaskTable.NamePart[2].str(), "GR\x99\xE1" "E");
  EXPECT_EQ(MaskTable.MaskText[3].str(), "letzte");
  // Words are handled in order, so the masks of a list file stand where its "@" word stood, before
  // those of later words.
  EXPECT_EQ(MaskTable.MaskText[4].str(), "*.C");
  // The missing file is reported on a line of its own and counted.
  EXPECT_EQ(parsed.message_lines, 1);
  bool found = false;
  for (int r = 0; r < Page.rows; ++r) {
    if (Row(r).find("Fehler: Listendatei fehlt.lst nicht gefunden.") == 0) {
      found = true;
      // The high digit is the background and the low one the foreground: 4 and 14, the colours the
      // message is written with, make 0x4E.
      EXPECT_EQ(Page.cells[r][0].attr, 0x4E);
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(OptionParser, AListFileThatCannotBeReadEndsTheRun) {
  // A directory exists under its name but cannot be read as a file, so this reaches the read error
  // and not the message for a missing list file. The exit code 5 is the DOS code for access
  // denied.
  ASSERT_EQ(mkdir((root + "/dir.lst").c_str(), 0755), 0);
  ExpectEnd(Parse({"*.TXT", "@" + root + "/dir.lst"}), 5, "dir.lst");
}

TEST_F(OptionParser, ExtraOptionWordsAndMasksAreIgnored) {
  std::vector<std::string> args = {"*.TXT"};
  // These fill the 50 places for option words, so the "/Q" after them is dropped.
  for (int i = 0; i < 50; ++i) args.push_back("/X");
  args.push_back("/Q");
  // With "*.TXT" that makes 301 masks for a table of 255.
  for (int i = 0; i < 300; ++i) args.push_back("M" + std::to_string(i));
  Parse(args);
  EXPECT_EQ(settings.Quiet, 0);
  EXPECT_EQ(MaskTable.MaskCount, 255);
  // Index 0 holds "*.TXT" and M0 is at 1, so the last place, 254, holds M253: the first masks are
  // kept and the later ones dropped.
  EXPECT_EQ(MaskTable.MaskText[254].str(), "M253");
}

}  // namespace
