/*
 * Checks the result line byte for byte, the expansion of batch templates and what WriteResult
 * sends to each channel under a set of options. The formatting functions are tested directly with
 * tables of cases. The fixture's Run goes the whole way: it fills the settings, decides the
 * routes, creates the files, writes two hits and closes the files so that they can be read back.
 * Settings, routes, run state and page are globals, so SetUp starts them afresh for each test.
 */
#include "hits/result_output.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "hits/hit_routes.h"
#include "options/settings.h"
#include "search/run_state.h"
#include "support/dos_time.h"
#include "support/test_temp_dir.h"
#include "tui/test_page_text.h"
#include "tui/text_page.h"

namespace {

const std::string kFa = "\xFA";

std::string Fa(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kFa;
  return s;
}

// The host name equals the DOS name here, so the host paths in the selector list end in the same
// name as the entry.
DosEntry Entry(const char* name, uint8_t attr, int64_t size, uint32_t time) {
  DosEntry e;
  e.name = Text<12>::FromBytes(name);
  e.host_name = name;
  e.attr = attr;
  e.size = size;
  e.time = time;
  return e;
}

const uint32_t k5March97 = PackDosTime(1997, 3, 5, 9, 7, 0);
// The literal is split after FFh because a hex escape takes in every hex digit that follows:
// unsplit, the "09" of the hour would become part of it.
const std::string kDate = "05.03.97\xFF" "09:07";

struct EntryCase {
  const char* what;
  std::string path;
  uint8_t attr;
  int64_t size;
  std::string expected;
};

TEST(BuildResultEntry, LaysOutTheFieldsByteForByte) {
  // These lengths straddle the edge of the 49-byte path field: 46 + 2 blanks leaves one filler
  // byte, 47 + 2 fills it exactly, 48 has room for one blank, and 60 loses its last 11 characters.
  std::string p46 = "C:\\" + std::string(43, 'A');
  std::string p47 = p46 + "B";
  std::string p48 = p47 + "C";
  std::string p60 = "C:\\" + std::string(57, 'D');
  const EntryCase cases[] = {
      {"the example hit", "C:\\X.BAT", 0x20, 7,
       "C:\\X.BAT  " + Fa(39) + "A" + Fa(3) + "         7 " + kDate},
      {"46 characters keep one filler byte", p46, 0x20, 0,
       p46 + "  " + kFa + "A" + Fa(3) + "         0 " + kDate},
      {"47 characters leave no filler", p47, 0x00, 0,
       p47 + "  " + Fa(4) + "         0 " + kDate},
      {"48 characters leave one blank", p48, 0x01, 0,
       p48 + " " + Fa(3) + "R" + "         0 " + kDate},
      {"a longer path is cut to 49", p60, 0x20, 0,
       p60.substr(0, 49) + "A" + Fa(3) + "         0 " + kDate},
      {"every attribute letter", "C:\\Y", 0x27, 123456789,
       "C:\\Y  " + Fa(43) + "ASHR" + " 123456789 " + kDate},
      {"the volume label has none", "C:\\DATEN", 0x08, 0,
       "C:\\DATEN  " + Fa(39) + Fa(4) + "         0 " + kDate},
      {"a size of more digits widens the line", "C:\\BIG", 0x20,
       12345678901LL, "C:\\BIG  " + Fa(41) + "A" + Fa(3) + " 12345678901 " +
                          kDate},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    DosEntry e = Entry("X", c.attr, c.size, k5March97);
    Str entry = BuildResultEntry(Str::FromBytes(c.path), e);
    EXPECT_EQ(entry.str(), c.expected);
    // 49 (path) + 4 (attributes) + 1 + 9 (size) + 1 + 14 (date) = 78. From ten digits on the size
    // pushes the line wider, so those cases check the content alone.
    if (c.size < 1000000000) {
      EXPECT_EQ(entry.size(), 78);
    }
  }
}

TEST(PathOnlyDir, MakesTheLastBackslashABlank) {
  EXPECT_EQ(PathOnlyDir("C:\\DOS\\"), "C:\\DOS ");
  EXPECT_EQ(PathOnlyDir("C:\\"), "C: ");
}

struct BatchCase {
  const char* templ;
  const char* dir;
  const char* name;
  const char* expected;
};

TEST(ExpandBatchLine, ReplacesEveryPlaceholder) {
  // Covers the edges of the scan: a name without a dot gives an empty "@X", a level past the end
  // of the directory gives nothing, a level name is cut to eight characters, and an "@" at the
  // very end stays as it is.
  const BatchCase cases[] = {
      {"COPY @Z A:\\@V1\\@F", "C:\\DOS\\", "EDIT.COM",
       "COPY C:\\DOS\\EDIT.COM A:\\DOS\\EDIT.COM"},
      {"ECHO @D @X", "C:\\", "README", "ECHO README "},
      {"ECHO @D @X", "C:\\DOS\\", "EDIT.COM", "ECHO EDIT .COM"},
      {"[@V2]", "C:\\DOS\\", "A.B", "[]"},
      {"[@V2]", "C:\\A\\B\\C\\", "A.B", "[B]"},
      {"[@V1|@V3|@V]", "C:\\A\\B\\C\\", "A.B", "[A|C|C:\\A\\B\\C\\]"},
      {"[@V1]", "C:\\ABCDEFGH.IJK\\", "A.B", "[ABCDEFGH]"},
      {"@L @F @F", "D:\\X\\", "Y.Z", "D: Y.Z Y.Z"},
      // Placeholders are found without regard to case.
      {"del @z", "C:\\", "A.B", "del C:\\A.B"},
      // A value put in is never expanded again.
      {"ECHO @Z", "C:\\", "A@F.TXT", "ECHO C:\\A@F.TXT"},
      {"ECHO @F @D", "C:\\@V\\", "@X.@Z", "ECHO @X.@Z @X"},
      {"@V1 @", "C:\\@D\\", "A", "@D @"},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.templ);
    EXPECT_EQ(ExpandBatchLine(Str::FromBytes(c.templ), Str::FromBytes(c.dir),
                              Str::FromBytes(c.name)),
              c.expected);
  }
}

// A line longer than 255 characters is written whole.
TEST(ExpandBatchLine, NeverCutsALine) {
  // The directory is 3 + 40 * 9 = 363 characters and goes in twice, which makes a line of 743. The
  // "+" after "@V" is no digit from 1 to 9, so the whole directory is put in rather than one
  // level.
  std::string dir = "C:\\";
  for (int i = 0; i < 40; ++i) dir += "VERZEICH\\";
  std::string line = ExpandBatchLine("COPY @Z @V+@F", dir, "A.TXT");
  EXPECT_EQ(line, "COPY " + dir + "A.TXT " + dir + "+A.TXT");
  EXPECT_GT(line.size(), 700u);
}

std::string RowText(int row, int from, int count) {
  return PageText(row, from, count);
}

// The hits C:\DOS\EDIT.COM and C:\README, written with the given options.
struct Flags {
  // Designated initializers must follow the order of these members, so a new flag or a reordering
  // affects the calls of Run.
  bool out = false, list = false, path_only = false, selector = false;
  bool batch = false, quiet = false;
};

class WriteResultTest : public testing::Test {
 protected:
  void SetUp() override {
    StartSettings();
    StartHitRoutes();
    StartRunState();
    StartTextPage();
  }
  void TearDown() override {
    CloseOutFile();
    if (RunState.SelectorFile) std::fclose(RunState.SelectorFile);
    RunState.SelectorFile = nullptr;
  }

  void Run(const Flags& f) {
    SearchSettingsRecord& s = SearchSettings;
    // A batch run needs the output channel open, so batch alone creates ZEK.OUT too.
    s.WriteOutputFile = f.out || f.batch;
    s.WriteListFile = f.list;
    s.PathOnly = f.path_only;
    s.UseSelector = f.selector;
    s.Quiet = f.quiet;
    s.MakeBatch = f.batch;
    s.MakeBatchCommand = "ECHO @D @X";
    // WriteResult reads the routes as well as the settings, so they are decided after the last
    // option is set and before the first hit.
    DecideHitRoutes();
    if (s.WriteOutputFile) CreateOutFile(Str::FromBytes(temp / "ZEK.OUT"));
    // Comes after ZEK.OUT on purpose: both use RunState.OutFile, and this second call closes the
    // first file while it is still empty.
    if (s.WriteListFile) CreateOutFile(Str::FromBytes(temp / "ZEK.LST"));
    if (s.UseSelector) CreateSelectorFile(temp / "VIEW.MMO");
    RunState.CountRow = 10;
    shown1 = WriteResult("C:\\DOS\\", edit, "/c/DOS").str();
    // WriteResult shows FoundCount + 1 and leaves the counting to its caller, as TakeHit does;
    // without this step the second hit would show the same number as the first.
    ++RunState.FoundCount;
    shown2 = WriteResult("C:\\", readme, "/c").str();
    // Closing flushes the buffered lines, so the tests find them in the files.
    CloseOutFile();
    if (RunState.SelectorFile) std::fclose(RunState.SelectorFile);
    // TearDown closes the selector file if the pointer is still set; clearing it prevents a second
    // fclose.
    RunState.SelectorFile = nullptr;
  }

  // The expected entry comes from BuildResultEntry itself, so these tests check where a line goes;
  // its layout is checked by the byte-for-byte test above.
  std::string Entry1() const {
    return BuildResultEntry("C:\\DOS\\EDIT.COM", edit).str();
  }
  std::string Entry2() const {
    return BuildResultEntry("C:\\README", readme).str();
  }

  TestTempDir temp;
  DosEntry edit = Entry("EDIT.COM", 0x20, 413, k5March97);
  // In the root and without an extension, this hit gives the shortest directory, "C:", and an
  // empty "@X".
  DosEntry readme = Entry("README", 0x21, 9, k5March97);
  std::string shown1, shown2;
};

TEST_F(WriteResultTest, OutputFileHoldsTheResultEntries) {
  Run({.out = true});
  EXPECT_EQ(ReadFileBytes(temp / "ZEK.OUT"),
            Entry1() + "\r\n" + Entry2() + "\r\n");
  EXPECT_EQ(shown1, Entry1());
}

TEST_F(WriteResultTest, FileListHoldsFullPaths) {
  Run({.list = true});
  EXPECT_EQ(ReadFileBytes(temp / "ZEK.LST"), "C:\\DOS\\EDIT.COM\r\nC:\\README\r\n");
}

TEST_F(WriteResultTest, FileListTakesTheChannelFromTheOutputFile) {
  Run({.out = true, .list = true});
  EXPECT_EQ(ReadFileBytes(temp / "ZEK.OUT"), "");
  EXPECT_EQ(ReadFileBytes(temp / "ZEK.LST"), "C:\\DOS\\EDIT.COM\r\nC:\\README\r\n");
}

TEST_F(WriteResultTest, PathOnlyWritesTheDirectories) {
  Run({.out = true, .path_only = true, .selector = true});
  // PathOnlyDir leaves a blank at the end ("C:\DOS "), which is trimmed for the file but stays in
  // the form returned for the screen.
  EXPECT_EQ(ReadFileBytes(temp / "ZEK.OUT"), "C:\\DOS\r\nC:\r\n");
  // The selector list keeps the full entries, each with its host path
  // after a TAB; the screen shows the directory form.
  EXPECT_EQ(ReadFileBytes(temp / "VIEW.MMO"),
            Entry1() + "\t/c/DOS/EDIT.COM\r\n" + Entry2() + "\t/c/README\r\n");
  EXPECT_EQ(shown1, BuildResultEntry("C:\\DOS ", edit).str());
  EXPECT_EQ(shown2, BuildResultEntry("C: ", readme).str());
}

TEST_F(WriteResultTest, PathOnlyOutranksTheFileList) {
  // WriteResult sets the line in turn for the file list, the path-only form and the batch line, so
  // the last one that applies wins.
  Run({.list = true, .path_only = true});
  EXPECT_EQ(ReadFileBytes(temp / "ZEK.LST"), "C:\\DOS\r\nC:\r\n");
}

TEST_F(WriteResultTest, BatchLineOutranksEverything) {
  Run({.list = true, .path_only = true, .batch = true});
  // Batch lines are not trimmed: the empty "@X" of README leaves its blank before the line end.
  EXPECT_EQ(ReadFileBytes(temp / "ZEK.LST"), "ECHO EDIT .COM\r\nECHO README \r\n");
}

TEST_F(WriteResultTest, RunningCountShowsTheHitsSoFar) {
  Run({.quiet = true});
  // CountRow 10 puts the count at column 28 of row 9, counted from 1, which is cell 27 of row 8
  // counted from 0. The cursor then stands at the start of the next row.
  EXPECT_EQ(RowText(8, 27, 3), "2  ");
  EXPECT_EQ(Page.cur_row, 9);
  EXPECT_EQ(Page.cur_col, 0);
  // The next count, 65537, no longer fits 16 bits and must still appear whole.
  RunState.FoundCount = 65536;
  WriteResult("C:\\", readme, "/c");
  EXPECT_EQ(RowText(8, 27, 6), "65537 ");
}

TEST_F(WriteResultTest, NothingInTreeSizeMode) {
  // Run does not touch TreeSizeDepth, so the value set here still holds when the routes are
  // decided.
  SearchSettings.TreeSizeDepth = 2;
  Run({.out = true, .quiet = true});
  EXPECT_EQ(ReadFileBytes(temp / "ZEK.OUT"), "");
  EXPECT_EQ(shown1, "");
  EXPECT_EQ(RowText(8, 27, 3), "   ");
}

TEST_F(WriteResultTest, WriteErrorEndsTheProgram) {
  // Writes to /dev/full fail once the stdio buffer is flushed; 10000 lines of 80 bytes are far
  // more than it holds. The statement runs in a child process, so its settings and open channel do
  // not reach this one.
  EXPECT_EXIT(
      {
        CreateOutFile("/dev/full");
        SearchSettings.WriteOutputFile = 1;
        DecideHitRoutes();
        for (int i = 0; i < 10000; ++i) WriteResult("C:\\", readme, "/c");
        CloseOutFile();
      },
      testing::ExitedWithCode(101), "Fehler bei Datei /dev/full");
}

TEST_F(WriteResultTest, CreateErrorEndsTheProgram) {
  // Its directory missing: path not found.
  EXPECT_EXIT(CreateOutFile(temp / "no/such/dir/ZEK.OUT"),
              testing::ExitedWithCode(3), "ZEK.OUT");
}

}  // namespace
