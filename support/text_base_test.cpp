/*
 * Writes small texts into a temporary directory, builds the index over them and compares both the
 * raw index records and the lines read back. Load runs the whole sequence of writing, naming,
 * building and opening; tests that need a step between these call them one by one. The text base
 * is shared by the whole process, so the fixture resets it before each test and closes it after.
 * The death tests cover the two misuses that end the program.
 */
#include "support/text_base.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_temp_dir.h"

namespace {

class TextBaseTest : public testing::Test {
 protected:
  void SetUp() override { StartTextBase(); }
  void TearDown() override { CloseTextBase(); }

  void Write(const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the build reads it.
    std::ofstream(text_, std::ios::binary) << bytes;
  }
  // Indexes the bytes and opens the text base over them.
  void Load(const std::string& bytes) {
    // The file must exist before SetTextName, which ends the program when it is missing.
    Write(bytes);
    SetIndexName(index_);
    SetTextName(text_);
    BuildIndex();
    OpenTextBase();
  }
  std::vector<int32_t> Records() {
    std::ifstream in(index_, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), {});
    std::vector<int32_t> r;
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
      uint32_t u = 0;
      // Goes from the highest byte down, so the result does not depend on the host's byte order:
      // 04 01 00 00 gives 260.
      for (int k = 3; k >= 0; --k) u = u << 8 | static_cast<uint8_t>(b[i + k]);
      r.push_back(static_cast<int32_t>(u));
    }
    // The loop above skips an incomplete last record, so only this check would notice one.
    EXPECT_EQ(b.size() % 4, 0u);
    return r;
  }

  // Must be declared before the two paths, whose initialisers use it.
  TestTempDir dir_;
  std::string text_ = dir_ / "VIEW.MMO";
  std::string index_ = dir_ / "ZEK.NDX";
};

TEST_F(TextBaseTest, IndexRecordsAndLines) {
  struct Case {
    const char* name;
    std::string text;
    // Record 0, the line starts, then the size. "ab\r\ncd\r\n" has 8 bytes and its empty third
    // line starts at 8, so 8 stands twice.
    std::vector<int32_t> records;
    std::vector<std::string> lines;  // ReadLine(1 .. LineCount)
  } cases[] = {
      {"two CR LF lines", "ab\r\ncd\r\n", {0, 0, 4, 8, 8}, {"ab", "cd", ""}},
      {"no line end", "abc", {0, 0, 3}, {"abc"}},
      {"empty file", "", {0, 0, 0}, {""}},
      {"LF only: no break", "a\nb\nc", {0, 0, 5}, {"a\nb\nc"}},
      {"LF then CR pairs too", "a\nb\rc", {0, 0, 4, 5}, {"a\nb\r", "c"}},
      {"pair apart", "a\rbb\ncc", {0, 0, 5, 7}, {"a\rbb\n", "cc"}},
      {"LF CR is not cut", "x\n\ry", {0, 0, 3, 4}, {"x\n\r", "y"}},
      {"Ctrl-Z removed", "a\x1a" "b\x1a\r\n\x1a", {0, 0, 6, 7}, {"ab", ""}},
      {"CR LF only at the end is cut", "a\r\nb\r\r\n",
       {0, 0, 3, 7, 7}, {"a", "b\r", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartTextBase();
    Load(c.text);
    EXPECT_EQ(Records(), c.records);
    ASSERT_EQ(LineCount(), static_cast<int32_t>(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(ReadLine(static_cast<int32_t>(i + 1)), c.lines[i]) << i + 1;
    EXPECT_EQ(ReadLine(0), "");
    EXPECT_EQ(ReadLine(LineCount() + 1), "");
    EXPECT_EQ(ReadLine(-5), "");
    CloseTextBase();
  }
}

TEST_F(TextBaseTest, RawLineKeepsItsLineEnd) {
  Load("eins\r\nzwei\n\r");
  EXPECT_EQ(ReadRawLine(1), "eins\r\n");
  EXPECT_EQ(ReadRawLine(2), "zwei\n\r");
  EXPECT_EQ(ReadRawLine(3), "");
}

// A selector list line: the 78-byte entry, a TAB and the host path. The
// whole line comes back, far past 255 bytes.
TEST_F(TextBaseTest, LongLineComesBackWhole) {
  std::string entry(78, '\xfa');
  std::string path = "/srv/" + std::string(400, 'd') + "/BRIEF.TXT";
  Load(entry + "\t" + path + "\r\nzwei\r\n");
  EXPECT_EQ(ReadLine(1), entry + "\t" + path);
  EXPECT_EQ(ReadLine(2), "zwei");
}

TEST_F(TextBaseTest, LineLongerThanTheBufferIsCutToIt) {
  std::string big(kTextBaseBufferSize + 100, 'x');
  Load(big + "\r\nnach\r\n");
  // The line has 8196 + 100 + 2 = 8298 bytes; the cut drops the last 100 and the line end.
  EXPECT_EQ(ReadRawLine(1), big.substr(0, kTextBaseBufferSize));
  EXPECT_EQ(ReadLine(2), "nach");
}

// Lines across many write batches and read blocks: every record is the
// start of its line, and the lines come back in order.
TEST_F(TextBaseTest, ManyLinesAcrossBatchesAndBlocks) {
  std::string text;
  std::vector<int32_t> starts = {0};
  // 2500 lines give 2503 records, so the index writer flushes twice at 1000 and once more with the
  // last 503.
  const int kLines = 2500;
  for (int i = 1; i <= kLines; ++i) {
    text += "Zeile " + std::to_string(i) + "\r\n";
    starts.push_back(static_cast<int32_t>(text.size()));
  }
  Load(text);
  std::vector<int32_t> expected = {0};
  expected.insert(expected.end(), starts.begin(), starts.end());
  expected.push_back(static_cast<int32_t>(text.size()));  // the size
  EXPECT_EQ(Records(), expected);
  EXPECT_EQ(LineCount(), kLines + 1);
  for (int i = 1; i <= kLines; ++i)
    ASSERT_EQ(ReadLine(i), "Zeile " + std::to_string(i)) << i;
  // Consecutive lines are served from the buffer: one load per 8196 bytes.
  EXPECT_LE(TextBaseLoads(), static_cast<int>(text.size()) / 8000 + 2);
  // Going back before the buffer loads again.
  int loads = TextBaseLoads();
  EXPECT_EQ(ReadLine(1), "Zeile 1");
  EXPECT_EQ(TextBaseLoads(), loads + 1);
}

TEST_F(TextBaseTest, IndexCarriesTheTextsDateAndIsRewritten) {
  Write("alt\r\n");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, text_.c_str(), times, 0), 0);
  // Longer than the 16 bytes of the new index, so any leftover would show up in Records().
  std::ofstream(index_) << std::string(100, 'z');  // an old index
  SetIndexName(index_);
  SetTextName(text_);
  BuildIndex();
  struct stat st;
  ASSERT_EQ(stat(index_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(Records(), (std::vector<int32_t>{0, 0, 5, 5}));
}

TEST_F(TextBaseTest, CloseAndReopen) {
  Load("a\r\nb");
  EXPECT_TRUE(TextBaseIsOpen());
  CloseTextBase();
  EXPECT_FALSE(TextBaseIsOpen());
  // No second build: the names and the line count outlast CloseTextBase.
  OpenTextBase();
  EXPECT_EQ(ReadLine(2), "b");
}

TEST(TextBaseDeathTest, ReadingBeforeOpenEnds) {
  StartTextBase();
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run.
  EXPECT_EXIT(ReadLine(1), testing::ExitedWithCode(1),
              // The bell is shown as its CP437 glyph.
              "ERROR in Unit xText : Use OpenTextBase !\xE2\x80\xA2\n");
}

TEST(TextBaseDeathTest, MissingTextFileEnds) {
  StartTextBase();
  TestTempDir dir;
  // The directory name is random, so the pattern leaves it open with .* and fixes only the file
  // name.
  EXPECT_EXIT(SetTextName(dir / "FEHLT.MMO"), testing::ExitedWithCode(1),
              "ERROR in Unit xText : Datei : .*/FEHLT.MMO nicht gefunden.\n");
}

}  // namespace
