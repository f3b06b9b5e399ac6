/*
 * Checks the help table, the marker removal and the printout against literal text. Expected
 * strings are written in UTF-8 and converted to CP437, or the output is converted back, because
 * the help works in CP437 bytes. The printout tests split the text at its line ends and then
 * compare single lines by position, where help line i stands at index i + 1.
 */
#include "help/help_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cp437.h"

namespace {

// Converting comes before padding because the width counts CP437 bytes: "ß" takes two bytes in
// UTF-8 but one here. The text must not exceed 90 characters, since the subtraction is unsigned
// and would wrap.
std::string Padded(const std::string& utf8) {
  std::string s = Utf8ToCp437(utf8, Utf8Input::Word);
  return s + std::string(90 - s.size(), ' ');
}

TEST(HelpLine, EveryLineExactlyNinetyCharacters) {
  // Runs from 0 to 62, so one index beyond each end is covered too.
  for (int i = 0; i <= kHelpLineCount + 1; ++i)
    EXPECT_EQ(HelpLine(i).size(), 90) << i;
  // 0 and 62 lie outside the table; the others are its empty rows.
  for (int i : {0, 1, 3, 5, 12, 22, 44, 48, 49, 61, 62})
    EXPECT_EQ(HelpLine(i).str(), std::string(90, ' ')) << i;
}

// A line number counted from 1 and its text with markers but without the padding.
struct StoredLine {
  int number;
  const char* utf8;
};

// Lines whose markers, quotes, "$" and trailing blank are easy to get
// wrong.
TEST(HelpLine, LinesAsStoredWithTheirMarkers) {
  const StoredLine lines[] = {
      {2, "   Syntax: ~ZEK Suchmaske [@][Suchmasken] [Optionen]~"},
      {6, "Optionen : ~+d[dddd]~    ZEK durchsucht $nur~ das angegebene "
          "Laufwerk"},
      {9, "           ~+$~          ZEK durchsucht nur das $aktuelle~ Laufwerk"},
      {17, "           ~/B+xxx~      nur Files ~größer~ xxx Bytes"},
      {24, "           ~/F+\"text\"~   sucht Datei(en) nach dem Suchbegriff "
           "\"text\" durch"},
      {27, "                       Groß-/Kleinschreibung von \"text\" ~wird "
           "NICHT beachtet~"},
      {37, "           ~/V[2|5]~     erlaubt Auswahl über Selektor (max. 50000 "
           "Einträge)"},
      {38, "                       Weitere Funktionen der Optionen /V[2|5] "},
      {43, "       ~/MAKBAT\"Befehl\"~ erstellt variable Batchfiles, siehe "
           "ZEK.WRI"},
      {45, " Hinweis : Optionen können in der Environmentvariable ~ZEK~ gesetzt "
           "werden."},
      {46, "           Wird ~nur~ eine Datei gefunden,oder über die Option /V "
           "eine Datei"},
      {47, "           gewählt, springt ZEK direkt in das entsprechende "
           "Verzeichnis."},
  };
  for (const StoredLine& l : lines)
    EXPECT_EQ(HelpLine(l.number).str(), Padded(l.utf8)) << l.number;
}

// The closing lines of the help name the README as the place to ask.
TEST(HelpLine, ClosingLinesNameTheReadme) {
  bool liability = false, readme = false;
  for (int i = 50; i <= 60; ++i) {
    std::string line = Cp437ToUtf8(HelpLine(i).view());
    // Collected with |= because the two words stand on different lines of the range.
    liability |= line.find("Haftung") != std::string::npos;
    readme |= line.find("README.md") != std::string::npos;
  }
  EXPECT_TRUE(liability);
  EXPECT_TRUE(readme);
}

// Each line, shown without its markers, fits inside the help window
// (79 columns with its frame) and on an 80-column line of text.
TEST(HelpLine, ShownLinesFitTheWindow) {
  for (int i = 1; i <= kHelpLineCount; ++i) {
    std::string shown = WithoutHighlight(HelpLine(i)).str();
    // On an all-blank line the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    shown.erase(shown.find_last_not_of(' ') + 1);
    // 77 is the 79 columns of the window less one frame column on each side.
    EXPECT_LE(shown.size(), 77u) << i;
  }
  // The closing lines are measured with their "$" and "%" still in, so what is shown is shorter
  // still.
  for (int i = 1; i <= kHelpClosingLines; ++i)
    EXPECT_LE(HelpClosingLine(i).size(), 79) << i;
}

TEST(WithoutHighlight, RemovesOnlyTheTilde) {
  EXPECT_EQ(WithoutHighlight("~a~$b%c~~#&"), Str("a$b%c#&"));
  EXPECT_EQ(WithoutHighlight(Str()), Str());
}

// Cuts at every CR LF and drops the line ends. After the loop, from stands behind the last one
// found; if bytes follow it, the expectation fails but the lines are still returned.
std::vector<std::string> PrinterLines(const std::string& printout) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end; (end = printout.find("\r\n", from)) != std::string::npos;
       from = end + 2)
    lines.push_back(printout.substr(from, end - from));
  EXPECT_EQ(from, printout.size()) << "bytes after the last line end";
  return lines;
}

TEST(BuildHelpPrintout, TitleEmptyLineSixtyOneLinesFormFeed) {
  std::string printout = BuildHelpPrintout();
  std::vector<std::string> lines = PrinterLines(printout);
  // An assertion, not an expectation, because the checks below index into the lines.
  ASSERT_EQ(lines.size(), 2u + 61u + 1u);
  EXPECT_EQ(Cp437ToUtf8(lines[0]),
            " ZEK 2.36           Dateisuche für Linux-Terminals 93-97      "
            "Autor: ZEK-Team  ");
  EXPECT_EQ(lines[1], "");
  // Padded to 90 first, the markers then taken out: an empty line is 90
  // blanks, a line with two markers 88 characters.
  EXPECT_EQ(lines[2], std::string(90, ' '));
  // The text has 51 characters and lost 2 markers, so 37 blanks follow.
  EXPECT_EQ(lines[3], "   Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]" +
                          std::string(90 - 51 - 2, ' '));
  // "$" is printed as it stands; CP437 bytes go out unchanged (ß is E1h).
  const std::string line9 =
      "           +$          ZEK durchsucht nur das $aktuelle Laufwerk";
  EXPECT_EQ(lines[2 + 8], line9 + std::string(90 - 3 - line9.size(), ' '));
  // The literal is split after \xE1 because the "e" of "er" would otherwise be read as another hex
  // digit.
  EXPECT_NE(lines[2 + 16].find("gr\x94\xE1" "er"), std::string::npos);
  EXPECT_EQ(lines.back(), "\x0c");
  for (int i = 1; i <= 61; ++i) {
    const std::string& l = lines[1 + i];
    EXPECT_EQ(l.find('~'), std::string::npos) << i;
    int markers = 0;
    Str stored = HelpLine(i);
    for (char c : stored.view()) markers += c == '~';
    // Counts the markers in the stored line, so the check holds for lines with none, two or three.
    EXPECT_EQ(l.size(), 90u - markers) << i;
  }
}

}  // namespace
