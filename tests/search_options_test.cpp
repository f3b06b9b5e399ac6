// The options as a run sees them: where the words come from, list files,
// the drive choice and the start directory, end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/run_command.h"
#include "tests/run_zek.h"

namespace {

// Four drives: C: and D: local, N: remote, R: a CD-ROM, each holding
// X.TXT; the work directory for output files lies on none of them.
class OptionRun : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"c", "d", "n", "r"}) tree.File(std::string(d) + "/X.TXT");
    tree.File("c/README.TXT");
    tree.File("c/A.DOC");
    tree.File("c/sub/B.DOC");
    tree.Dir("work");
    drives = "C=" + tree.Path("c") + ";D=" + tree.Path("d") + ";N=" +
             tree.Path("n") + ",remote;R=" + tree.Path("r") + ",cdrom";
  }

  ZekResult Run(const std::vector<std::string>& args,
                std::optional<std::string> zek = std::nullopt,
                std::string cwd = "") {
    ZekCall call;
    call.args = args;
    call.env["ZEK_DRIVES"] = drives;
    if (zek) call.env["ZEK"] = *zek;
    call.cwd = cwd.empty() ? tree.Path("work") : cwd;
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }

  // The value shown on a summary line such as "Suchlaufwerke: ".
  static std::string Shows(const ZekResult& r, const std::string& label) {
    std::vector<std::string> lines = r.LinesStartingWith(label);
    return lines.empty() ? "<none>" : lines[0].substr(label.size());
  }

  FixtureTree tree;
  std::string drives;
};

TEST_F(OptionRun, EnvironmentWordsComeAfterTheCommandLine) {
  ZekResult r = Run({"X.TXT", "/LA.TXT"}, "/LB.TXT");
  EXPECT_EQ(Shows(r, "Ausgabdatei  : "), "B.TXT");
  EXPECT_TRUE(tree.Exists("work/B.TXT"));
  EXPECT_FALSE(tree.Exists("work/A.TXT"));
  EXPECT_EQ(Shows(r, "Parameter .. : "), "X.TXT /LA.TXT /LB.TXT");
}

TEST_F(OptionRun, MasksMayComeFromTheEnvironmentAlone) {
  ZekResult r = Run({"/P"}, "README.TXT");
  EXPECT_EQ(r.HitPaths(), std::vector<std::string>{"C:\\README.TXT"});
  r = Run({}, "README.TXT *.DOC");
  EXPECT_EQ(r.HitPaths(), (std::vector<std::string>{
                              "C:\\A.DOC", "C:\\README.TXT", "C:\\SUB\\B.DOC"}));
}

TEST_F(OptionRun, OptionsWithoutAMaskShowTheSyntax) {
  for (const auto& [args, zek] :
       {std::pair<std::vector<std::string>, std::optional<std::string>>{
            {"/L", "/X"}, std::nullopt},
        {{}, "/Q"},
        {{"@EMPTY.LST"}, std::nullopt}}) {
    tree.File("work/EMPTY.LST", "; nur ein Kommentar\r\n");
    ZekResult r = Run(args, zek);
    EXPECT_NE(r.out.find("Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Parameter"), std::string::npos);
    EXPECT_FALSE(tree.Exists("work/ZEK.OUT"));
  }
}

TEST_F(OptionRun, ListFilesGiveMasksAndSkipComments) {
  tree.File("work/MASKEN.LST",
            "; Masken fuer den Test\r\n*.DOC\r\n\r\n   \r\nREADME.TXT\n");
  ZekResult r = Run({"@MASKEN.LST"});
  EXPECT_EQ(Shows(r, "Suchmaske .. : "), "*.DOC README.TXT");
  EXPECT_EQ(r.HitPaths(), (std::vector<std::string>{
                              "C:\\A.DOC", "C:\\README.TXT", "C:\\SUB\\B.DOC"}));
}

// A list file is read a bounded line at a time: a line without end, from
// a pipe, leaves the memory as it was, and the next line still counts.
TEST_F(OptionRun, EndlessListLineNeverGrowsTheMemory) {
  const std::string script =
      "\"$0\" X.TXT @<(head -c 128M /dev/zero; printf '\\nREADME.TXT\\n') "
      "> out.txt & p=$!; hwm=0\n"
      "while kill -0 $p 2>/dev/null; do\n"
      "  v=$(awk '/^VmHWM/ {print $2}' /proc/$p/status 2>/dev/null)\n"
      "  [ -n \"$v\" ] && hwm=$v; sleep 0.01\n"
      "done\n"
      "wait $p; echo \"$? $hwm\"\n";
  CommandResult r = RunCommand(
      {"bash", "-c", script, ZekBin()},
      {{"ZEK_DRIVES", drives}, {"ZEK", std::nullopt}, {"PROMPT", std::nullopt}},
      tree.Path("work"));
  int status = -1;
  long hwm_kb = -1;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "%d %ld", &status, &hwm_kb), 2)
      << r.out << r.err;
  EXPECT_EQ(status, 0) << r.err;
  EXPECT_GT(hwm_kb, 0);
  EXPECT_LT(hwm_kb, 64 * 1024) << "the line was kept whole";
  EXPECT_NE(tree.Read("work/out.txt").find("C:\\README.TXT"),
            std::string::npos);
}

TEST_F(OptionRun, ListLinesAreCutAtTheirLength) {
  // The rest of a line longer than 255 characters is skipped, not read as
  // another mask: README.TXT after 255 blanks finds nothing, X.TXT on the
  // next line finds its file. The long line is a mask of the host name,
  // shown as read, up to the summary's 56 characters.
  tree.File("c/X.TXT");
  tree.File("work/LANG.LST",
            std::string(255, ' ') + "README.TXT\r\nZZZZZZZZ.ZZZ" +
                std::string(300, 'Z') + "\r\nX.TXT\r\n");
  ZekResult r = Run({"@LANG.LST", "+C"});
  EXPECT_EQ(Shows(r, "Suchmaske .. : "), "ZZZZZZZZ." + std::string(47, 'Z'));
  EXPECT_EQ(r.HitPaths(), std::vector<std::string>{"C:\\X.TXT"});
}

TEST_F(OptionRun, LongMasksShownAsTypedAndCut) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {{"*.doc", "CMakeLists.txt", "readme"}, "*.DOC CMakeLists.txt README."},
      {{"Gr\xC3\xB6\xC3\x9F" "enverzeichnis.txt"},
       "Gr\xC3\xB6\xC3\x9F" "enverzeichnis.txt"},
      {{"a_very_long_name_of_a_file_somebody_wrote_down_at_last.markdown",
        "*.c"},
       "a_very_long_name_of_a_file_somebody_wrote_down_at_last.m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(Shows(Run(c.args), "Suchmaske .. : "), c.shown);
  }
  // A first mask without a name part shows the syntax screen, long or not.
  for (const char* first : {".tar.gz", ".bashrc.bak"}) {
    ZekResult r = Run({first});
    EXPECT_NE(r.out.find("Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]"),
              std::string::npos)
        << first;
  }
}

struct DriveCase {
  std::vector<std::string> options;
  std::string shown;
};

TEST_F(OptionRun, DriveOptionsChooseTheDrivesWalked) {
  const DriveCase cases[] = {
      {{}, "C: D: N: R:"},
      {{"+$N"}, "N:"},
      {{"+$L"}, "C: D: R:"},
      // "+$L" replaces both drive texts, so its place counts.
      {{"-D", "+$L"}, "C: D: R:"},
      {{"+$L", "-D"}, "C: R:"},
      {{"+$"}, "D:"},
      {{"+NR"}, "N: R:"},
      {{"-C"}, "D: N: R:"},
  };
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(c.shown);
    std::vector<std::string> args = {"X.TXT"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The current drive is D:, where the run starts.
    ZekResult r = Run(args, std::nullopt, tree.Path("d"));
    EXPECT_EQ(Shows(r, "Suchlaufwerke: "), c.shown);
    std::string walked;
    for (const std::string& hit : r.HitPaths()) walked += hit.substr(0, 2) + " ";
    if (!walked.empty()) walked.pop_back();
    EXPECT_EQ(walked, c.shown);
  }
}

TEST_F(OptionRun, SubtreeTurnsTheDriveOptionsOff) {
  ZekResult r = Run({"X.TXT", "+D", "-C", "/SUBC:\\"});
  EXPECT_EQ(Shows(r, "Suchpfad ... : "), "C:");
  EXPECT_EQ(r.HitPaths(), std::vector<std::string>{"C:\\X.TXT"});

  r = Run({"*.DOC", "/SUB" + tree.Path("c/sub")});
  EXPECT_EQ(Shows(r, "Suchpfad ... : "), "C:\\SUB");
  EXPECT_EQ(r.HitPaths(), std::vector<std::string>{"C:\\SUB\\B.DOC"});
  EXPECT_NE(r.out.find("Ergebniss:    0 Verz. mit 1 Dateien"),
            std::string::npos)
      << r.out;
}

// The parser hands back what it refuses; the run ends with the line on
// standard error and the code of the refusal, before any summary.
TEST_F(OptionRun, RefusalsEndTheRunWithTheirLineAndCode) {
  tree.Dir("work/list.lst");
  struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Refusal cases[] = {
      {{"X.TXT", "/SUBfehlt"},
       2,
       "Fehler: Der Suchpfad fehlt wurde nicht gefunden.\n"},
      {{"X.TXT", "@list.lst"}, 5, "list.lst"},
  };
  for (const Refusal& c : cases) {
    ZekCall call;
    call.args = c.args;
    call.env["ZEK_DRIVES"] = drives;
    call.cwd = tree.Path("work");
    ZekResult r = RunZek(call);
    SCOPED_TRACE(c.args[1]);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Parameter"), std::string::npos) << r.out;
  }
}

// A working directory removed before the run: what counts from it ends
// the run before anything is walked or written; a run that needs it not
// goes on.
TEST_F(OptionRun, GoneWorkingDirEndsTheRunsThatNeedIt) {
  const std::string out = tree.Path("work/abs.out");
  struct GoneCase {
    std::vector<std::string> args;
    int status;
  };
  const GoneCase cases[] = {
      {{"X.TXT", "/SUB"}, 2},
      {{"X.TXT", "/SUB", "/DEL"}, 2},
      {{"X.TXT", "/SUBsub"}, 2},
      {{"X.TXT", "/COPY"}, 2},
      {{"X.TXT", "/MOVEziel"}, 2},
      {{"X.TXT", "/L"}, 2},
      {{"X.TXT", "/@liste.lst"}, 2},
      {{"X.TXT", "@masken.lst"}, 2},
      {{"X.TXT", "/SUBC:"}, 2},
      {{"X.TXT"}, 0},
      {{"X.TXT", "/SUBC:\\", "/L" + out}, 0},
      {{"X.TXT", "/COPY" + tree.Path("work")}, 0},
  };
  for (const GoneCase& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    tree.Dir("work/gone");
    ZekCall call;
    call.bin = "/bin/sh";
    call.args = {"-c", "rmdir \"$PWD\" && exec \"$0\" \"$@\"", ZekBin()};
    call.args.insert(call.args.end(), c.args.begin(), c.args.end());
    call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
    call.cwd = tree.Path("work/gone");
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 2) {
      EXPECT_EQ(r.err,
                "Fehler: Das aktuelle Verzeichnis existiert nicht mehr.\n");
      EXPECT_EQ(r.out.find("Parameter"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("Ergebniss:"), std::string::npos) << r.out;
    }
  }
  EXPECT_NE(tree.Read("work/abs.out").find("C:\\X.TXT"), std::string::npos);
  EXPECT_TRUE(tree.Exists("work/X.TXT"));
  EXPECT_TRUE(tree.Exists("c/X.TXT"));
}

}  // namespace
