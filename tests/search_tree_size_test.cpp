// "/TS:nn": the report lines of a walk on the screen and in the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_zek.h"

namespace {

// The root of C: holds, in the order of the DOS names, A.TXT (2 KB), DOS
// with two files of 10 KB and SUB with one of 1 KB, and Z.TXT (1 KB).
class TreeSizeRun : public testing::Test {
 protected:
  void SetUp() override {
    tree.Dir("work");
    tree.File("c/A.TXT", std::string(2048, 'a'));
    tree.File("c/DOS/X1.TXT", std::string(10240, 'x'));
    tree.File("c/DOS/X2.TXT", std::string(10240, 'x'));
    tree.File("c/DOS/SUB/Y.TXT", std::string(1024, 'y'));
    tree.File("c/Z.TXT", std::string(1024, 'z'));
  }

  ZekResult Run(const std::vector<std::string>& args,
                const std::string& keys = "") {
    return RunOverDriveC(tree, args, keys);
  }

  static std::vector<std::string> ReportLines(const ZekResult& r) {
    std::vector<std::string> lines;
    for (const std::string& line : r.Lines())
      if (line.find(" Dateien in") != std::string::npos)
        lines.push_back(line);
    return lines;
  }

  static std::string Padded(std::string line) {
    line.resize(79, ' ');
    return line + "\r\n";
  }

  FixtureTree tree;
};

const std::string kDosLine = "    4 Dateien in   2 Verz.=     23 KB C:\\DOS";
const std::string kRootLine = "    1 Dateien in   0 Verz.=      1 KB C:";

struct ScreenCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> lines;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class TreeSizeScreen : public TreeSizeRun,
                       public testing::WithParamInterface<ScreenCase> {};

TEST_P(TreeSizeScreen, ReportLines) {
  const ScreenCase& c = GetParam();
  ZekResult r = Run(c.args);
  EXPECT_EQ(ReportLines(r), c.lines) << r.out;
  // Nothing is listed as a hit, but every file is counted as one.
  EXPECT_TRUE(r.HitPaths().empty()) << r.out;
  EXPECT_EQ(r.LinesStartingWith("              5 File(s) mit 24.00 KB")
                .size(),
            1u)
      << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Depths, TreeSizeScreen,
    testing::Values(
        // SUB is too deep for a line of its own: it goes into DOS's line,
        // and A.TXT, met before DOS, too.
        ScreenCase{"DepthOne", {"*.*", "/TS:1"}, {kDosLine, kRootLine}},
        // SUB comes before the files of DOS: its line takes A.TXT, DOS
        // and SUB themselves and Y.TXT; DOS's line only its own files.
        ScreenCase{"DepthTwo",
                   {"*.*", "/TS:2"},
                   {"    2 Dateien in   2 Verz.=      3 KB C:\\DOS\\SUB",
                    "    2 Dateien in   0 Verz.=     20 KB C:\\DOS",
                    kRootLine}},
        ScreenCase{"NoNumberIsDepthZero",
                   {"*.*", "/TS:"},
                   {"    5 Dateien in   2 Verz.=     24 KB C:"}},
        // The selector list asks for quiet.
        ScreenCase{"SelectorList", {"*.*", "/TS:2", "/V"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeSizeRun, FileListWithItsHeader) {
  ZekResult r = Run({"*.*", "/TS:1", "/@"});
  EXPECT_EQ(tree.Read("work/ZEK.LST"),
            "\"Dateien\",\"Verzeichnisse\",\"Summe\",\"\",\"Pfad\"\r\n"
            "4,2,23,\"KB\",\"C:\\DOS\"\r\n"
            "1,0,1,\"KB\",\"C:\"\r\n");
  EXPECT_TRUE(ReportLines(r).empty());
}

TEST_F(TreeSizeRun, OutputFileHoldsTheLines) {
  ZekResult r = Run({"*.*", "/TS:1", "/L"});
  EXPECT_EQ(tree.Read("work/ZEK.OUT"), Padded(kDosLine) + Padded(kRootLine));
  EXPECT_TRUE(ReportLines(r).empty());
}

TEST_F(TreeSizeRun, OnlyHitsAreMeasured) {
  tree.File("c/DOS/README.DOC", std::string(5000, 'r'));
  ZekResult r = Run({"*.DOC", "/TS:0"});
  EXPECT_EQ(ReportLines(r), (std::vector<std::string>{
                                "    1 Dateien in   2 Verz.=      4 KB C:"}));
}

// A long mask measures the files its host name test finds: the 8.3 mask
// "*.GZ" would count other.gz as well.
TEST_F(TreeSizeRun, LongMasksMeasureTheirHits) {
  tree.File("c/DOS/backup.tar.gz", std::string(3072, 'b'));
  tree.File("c/DOS/other.gz", std::string(9216, 'o'));
  const std::pair<const char*, const char*> cases[] = {
      {"*.tar.gz", "    1 Dateien in   2 Verz.=      3 KB C:"},
      {"*.GZ", "    2 Dateien in   2 Verz.=     12 KB C:"},
  };
  for (const auto& [mask, line] : cases)
    EXPECT_EQ(ReportLines(Run({mask, "/TS:0"})), std::vector<std::string>{line})
        << mask;
}

}  // namespace
