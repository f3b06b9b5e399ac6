// The online help where standard output is no terminal: plain text, as
// every Linux tool writes its help to a pipe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_zek.h"

namespace {

const std::string kTitle =
    " ZEK 2.36           Dateisuche für Linux-Terminals 93-97      "
    "Autor: ZEK-Team";

ZekResult Help(const std::string& word, const std::string& keys = "",
               const std::string& lpt1 = "") {
  ZekCall call;
  call.args = {word};
  call.keys = keys;
  if (!lpt1.empty()) call.env["ZEK_LPT1"] = lpt1;
  return RunZek(call);
}

TEST(HelpAsText, TitleHelpLinesAndClosingBlock) {
  TestTempDir temp;
  std::string lpt1 = temp / "lpt1";
  // Keys waiting on the input change nothing: none is read.
  ZekResult r = Help("?", "D\x1b", lpt1);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = r.Lines();
  // The title block, 61 help lines, two closing lines.
  ASSERT_EQ(lines.size(), 3u + 61u + 2u) << r.out;
  EXPECT_EQ(lines[0], kTitle);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");
  auto help = [&](int i) { return lines[2 + i]; };
  EXPECT_EQ(help(1), "");
  EXPECT_EQ(help(2), "   Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]");
  EXPECT_EQ(help(6),
            "Optionen : +d[dddd]    ZEK durchsucht $nur das angegebene Laufwerk");
  EXPECT_EQ(help(24),
            "           /F+\"text\"   sucht Datei(en) nach dem Suchbegriff "
            "\"text\" durch");
  EXPECT_EQ(help(38),
            "                       Weitere Funktionen der Optionen /V[2|5]");
  EXPECT_EQ(help(43),
            "       /MAKBAT\"Befehl\" erstellt variable Batchfiles, siehe "
            "ZEK.WRI");
  EXPECT_EQ(help(47),
            "           gewählt, springt ZEK direkt in das entsprechende "
            "Verzeichnis.");
  EXPECT_EQ(help(61), "");
  EXPECT_NE(lines.back().find("README.md"), std::string::npos);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find('~'), std::string::npos) << l;
    EXPECT_EQ(l.find('\x1b'), std::string::npos) << l;
    if (!l.empty()) {
      EXPECT_NE(l.back(), ' ') << l;
    }
  }
  // Nothing is printed unless the user asks for it.
  EXPECT_FALSE(std::filesystem::exists(lpt1));
}

TEST(HelpAsText, EveryPartOfTheHelpWords) {
  std::string want = Help("?").out;
  for (const char* word : {"-?", "/?", "-", "/", "?-", "?/", "?-?/?"}) {
    ZekResult r = Help(word);
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_EQ(r.out, want) << word;
  }
}

TEST(HelpAsText, OtherFirstWordsAreNoHelp) {
  for (const char* word : {"", "-h"}) {
    ZekResult r = Help(word);
    EXPECT_EQ(r.out.find("   Syntax: ZEK Suchmaske"), std::string::npos)
        << word;
    EXPECT_NE(r.out.find("Syntax: ZEK Suchmaske"), std::string::npos) << word;
  }
}

}  // namespace
