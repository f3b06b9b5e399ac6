/*
 * Holds the German help text as a fixed table and hands it out line by line, padded to one width,
 * or joined into a single string for the printer. The screen and the printout draw on the same
 * stored lines, with their "~" markers still in place. A caller that wants plain text passes a
 * line through WithoutHighlight, as the printout does. The closing block is a separate small table
 * with its own markup. Nothing here changes after start, so calls may come in any order.
 */
#include "help/help_text.h"

#include <iterator>

#include "help/title_block.h"

namespace {

// Lines 1 to 61; lines 50 to 60 are the liability note and where to turn
// to with questions.
constexpr Str kHelpLines[] = {
    "",
    "   Syntax: ~ZEK Suchmaske [@][Suchmasken] [Optionen]~",
    "",
    "Suchmaske: ~*.DOC~ oder ~A?C*.DOC~ oder ~TE?T*.D?C~ oder ...",
    "",
    "Optionen : ~+d[dddd]~    ZEK durchsucht $nur~ das angegebene Laufwerk",
    "                       (ohne Angabe werden alle Laufwerke durchsucht)",
    "           ~-d[dddd]~    ZEK $ignoriert~ dieses Laufwerk",
    "           ~+$~          ZEK durchsucht nur das $aktuelle~ Laufwerk",
    "           ~+$L~         ZEK durchsucht nur lokale-Laufwerke",
    "           ~+$N~         ZEK durchsucht nur Netz-Laufwerke",
    "",
    "           ~/A~          nur Dateien mit dem Attr. Archiv werden beachtet",
    "           ~/S~          nur Dateien mit dem Attr. SysFile werden beachtet",
    "           ~/H~          nur Dateien mit dem Attr. Hidden werden beachtet",
    "           ~/R~          nur Dateien mit dem Attr. ReadOnly werden beachtet",
    "           ~/B+xxx~      nur Files ~größer~ xxx Bytes"_cp,
    "           ~/B-xxx~      nur Files ~kleiner~ xxx Bytes",
    "           ~/D+tt.mm.yy~ nur Files mit ~größerem~ Datum"_cp,
    "           ~/D-tt.mm.yy~ nur Files mit ~kleinerem~ Datum",
    "                       wird kein Datum gewählt wird das Systemdatum benutzt"_cp,
    "",
    "Optionen : ~/SUB[pfad]~  Verzeichnisbaum nur ab Startverzeichnis durchsuchen",
    "           ~/F+\"text\"~   sucht Datei(en) nach dem Suchbegriff \"text\" durch",
    "                       Groß-/Kleinschreibung von \"text\" ~wird beachtet~"_cp,
    "           ~/F-\"text\"~   sucht Datei(en) nach dem Suchbegriff \"text\" durch",
    "                       Groß-/Kleinschreibung von \"text\" ~wird NICHT beachtet~"_cp,
    "           ~/TS:nn~      Nur Baumgröße ermitteln, Auflösungstiefe nn"_cp,
    "           ~/ASK~        Parameter abfragen z.B. für Batchmode/Windows"_cp,
    "           ~/L~          Ausgabe in Datei ZEK.OUT",
    "           ~/L[Datei]~   Ausgabe in angegebene Datei",
    "           ~/@~          erstellt Dateiliste der Ergebnisse in ZEK.LST",
    "           ~/@[Datei]~   erstellt Dateiliste in angegebene Datei",
    "           ~/X~          gibt nur Pfad der gefundenen Dateien aus",
    "           ~/Q~          Ausgaben unterdrücken (für Batchmode)"_cp,
    "           ~/P~          Seitenweise Ausgabe der Suchergebnisse",
    "           ~/V[2|5]~     erlaubt Auswahl über Selektor (max. 50000 Einträge)"_cp,
    "                       Weitere Funktionen der Optionen /V[2|5] ",
    "                       lesen Sie bitte in der Datei ZEK.WRI nach",
    "           ~/COPY[pfad]~ kopiert gefundene Datei(en) in [pfad]",
    "           ~/MOVE[pfad]~ verschiebt gefundene Datei(en) in [pfad]",
    "           ~/DEL~        löscht gefundene Datei(en)"_cp,
    "       ~/MAKBAT\"Befehl\"~ erstellt variable Batchfiles, siehe ZEK.WRI",
    "",
    " Hinweis : Optionen können in der Environmentvariable ~ZEK~ gesetzt werden."_cp,
    "           Wird ~nur~ eine Datei gefunden,oder über die Option /V eine Datei"_cp,
    "           gewählt, springt ZEK direkt in das entsprechende Verzeichnis."_cp,
    "",
    "",
    " Haftung : ZEK wird ohne jede Gewähr geliefert. Für Schäden an Dateien"_cp,
    "           oder Daten, die bei der Benutzung von ZEK entstehen, besonders"_cp,
    "           durch die Optionen ~/COPY~, ~/MOVE~ und ~/DEL~, wird keine Haftung",
    "           übernommen. Wer Dateien verschiebt oder löscht, prüft vorher"_cp,
    "           die Suche ohne diese Optionen."_cp,
    "",
    " Kontakt : ~ZEK-Team~",
    "           Fragen, Fehlermeldungen und Vorschläge: siehe die Datei"_cp,
    "           ~README.md~ im Quellverzeichnis von ZEK.",
    "",
    "",
    "",
};

// The array takes its length from the initializers, so a line added or dropped without changing
// kHelpLineCount stops the build. HelpLine relies on this, because it checks its index against the
// constant and not the array.
static_assert(std::size(kHelpLines) == kHelpLineCount);

// These two lines mark their highlight with "$" and "%", not with "~" as the table above does, so
// WithoutHighlight would leave their markers in.
constexpr Str kClosingBlock[] = {
    "$ZEK%, die Dateisuche für Linux-Terminals, vom $ZEK-Team%."_cp,
    "Fragen und Hinweise: siehe die Datei $README.md% im Quellverzeichnis.",
};

// Keeps the bound checked in HelpClosingLine equal to the real number of entries.
static_assert(std::size(kClosingBlock) == kHelpClosingLines);

// An empty line still adds its CR LF, which is how the blank line under the title comes about.
void AddPrinterLine(std::string& out, const Str& line) {
  out.append(line.view());
  out += "\r\n";
}

}  // namespace

Str HelpLine(int i) {
  Text<kHelpLineWidth> line;
  if (i >= 1 && i <= kHelpLineCount) line = kHelpLines[i - 1];
  while (line.size() < kHelpLineWidth) line += ' ';
  return line;
}

// The result gets shorter by one character per marker and is not padded again: a 90-character line
// with two markers comes back with 88.
Str WithoutHighlight(const Str& line) {
  Str out;
  for (int i = 0; i < line.size(); ++i)
    if (line[i] != '~') out += line[i];
  return out;
}

// Unlike HelpLine, this pads nothing, and outside the range it gives an empty text instead of
// blanks.
Str HelpClosingLine(int i) {
  if (i < 1 || i > kHelpClosingLines) return Str();
  return kClosingBlock[i - 1];
}

// Each help line is padded first and stripped afterwards, so printed lines with markers end up
// narrower than 90. Swapping the two steps would change the printout that the tests fix byte for
// byte.
std::string BuildHelpPrintout() {
  std::string out;
  AddPrinterLine(out, ProgramTitleLine());
  AddPrinterLine(out, Str());
  for (int i = 1; i <= kHelpLineCount; ++i)
    AddPrinterLine(out, WithoutHighlight(HelpLine(i)));
  // The form feed gets a CR LF of its own, so the printout counts 64 line ends: 2 for the head, 61
  // for the help, 1 here.
  out += '\x0c';
  out += "\r\n";
  return out;
}
