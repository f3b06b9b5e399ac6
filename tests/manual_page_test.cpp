// The manual page man/zek.1: groff finds nothing to warn about, and man
// renders it with every option, environment variable and file the
// program knows.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_command.h"

namespace {

const std::string kPage = std::string(ZEK_TEST_SOURCE_DIR) + "/man/zek.1";

TEST(ManualPage, GroffReportsNoWarning) {
  std::string groff = FindTool("groff");
  ASSERT_FALSE(groff.empty()) << "groff is not installed (scripts/setup.sh)";
  // -k: the page is UTF-8 and holds umlauts; -ww: every warning.
  CommandResult r = RunCommand({groff, "-k", "-man", "-ww", "-z", kPage});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(ManualPage, ManRendersEveryOptionVariableAndFile) {
  std::string man = FindTool("man");
  ASSERT_FALSE(man.empty()) << "man is not installed (scripts/setup.sh)";
  CommandResult r = RunCommand({man, "-l", kPage},
                                {{"MANPAGER", "cat"},
                                 {"PAGER", "cat"},
                                 {"MANWIDTH", "80"},
                                 {"LANG", "C.UTF-8"},
                                 {"MAN_KEEP_FORMATTING", std::nullopt}});
  ASSERT_EQ(r.status, 0) << r.err;
  const char* words[] = {
      // Sections.
      "BEZEICHNUNG", "ÜBERSICHT", "SUCHMASKEN", "OPTIONEN", "TASTEN",
      "UMGEBUNG", "DATEIEN", "LAUFWERKE UND NAMEN", "EXIT-STATUS",
      "UNTERSCHIEDE ZUM DOS-PROGRAMM",
      // Every option of the help.
      "+d[dddd]", "-d[dddd]", "+$L", "+$N", "/A, /S, /H, /R", "/B+xxx",
      "/B-xxx", "/D+tt.mm.jj", "/D-tt.mm.jj", "/SUB[pfad]", "/F+\"text\"",
      "/F-\"text\"", "/TS:nn", "/ASK", "/L[Datei]", "/@[Datei]", "/X", "/Q",
      "/P", "/V[2|5]", "/COPY[pfad]", "/MOVE[pfad]", "/DEL",
      "/MAKBAT\"Befehl\"", "@Listendatei",
      // Every variable the program or its shell functions read or set.
      "ZEK_DRIVES", "ZEK_THREADS", "ZEK_CWD_FILE", "ZEK_BIN", "ZEK_LPT1",
      "ZEK_Datei", "PROMPT", "NO_COLOR", "COLORTERM", "TERM", "TMPDIR",
      "SHELL", "PATH",
      // Its files.
      "ZEK.OUT", "ZEK.LST", "MAKBAT.BAT", "VIEW.MMO", "ZEK.NDX",
      "ZEK$PRMT.BAT", "VIEW.BAT", "EDIT.BAT", "ARCVIEW.BAT",
      "/bin/sh WERKZEUG DATEI NAME .ERW VERZEICHNIS/", "zek.fish",
      // Exit codes beyond 0.
      "2, 3, 4, 5, 100, 101", "160", "128+n"};
  for (const char* w : words)
    EXPECT_NE(r.out.find(w), std::string::npos) << "missing: " << w;
  EXPECT_EQ(r.err, "");
}

}  // namespace
