/*
 * Checks the error lines as plain strings first, then the ways the program ends. The line tests
 * call the builders directly and compare whole texts. The death tests run the fatal call in a
 * child process, so hooks and writers registered there do not reach the other tests, and compare
 * the exit code and everything on standard error. Two small hooks print a word each, which makes
 * the order of hooks and error line visible in that output.
 */
#include "support/xerror.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/exit_hooks.h"

namespace {

// Covers each index of the prefix table, 0 to 16, and the numbers just outside it, -1 and 17, so
// an entry put in or left out shows up as a neighbour's name.
TEST(XError, LineNamesTheUnit) {
  struct Case {
    int unit;
    const char* message;
    const char* line;
  } cases[] = {
      {9, "AddWin zuwenig Speicher",
       "ERROR in Unit xWin : AddWin zuwenig Speicher"},
      {7, "Scrmax erreicht", "ERROR in Unit xScr : Scrmax erreicht"},
      {1, "x", "ERROR in Unit xConvert : x"},
      {2, "x", "ERROR in Unit xdBase : x"},
      {3, "x", "ERROR in Unit xDos : x"},
      {4, "x", "ERROR in Unit xList : x"},
      {5, "x", "ERROR in Unit xMenu : x"},
      {6, "x", "ERROR in Unit xPrinter : x"},
      {8, "x", "ERROR in Unit xSort : x"},
      {10, "x", "ERROR in Unit xLog : x"},
      {11, "x", "ERROR in Unit xPass : x"},
      {12, "SetSelectAttrib vergessen !",
       "ERROR in Unit xSBox : SetSelectAttrib vergessen !"},
      {13, "x", "ERROR in Unit xView : x"},
      {14, "x", "ERROR in Unit xEvent : x"},
      {16, "Use OpenTextBase !\a",
       "ERROR in Unit xText : Use OpenTextBase !\a"},
      // Numbers without a unit of their own give the message alone.
      {15, "Meldung", "ERROR in Unit Meldung"},
      {0, "Meldung", "ERROR in Unit Meldung"},
      {17, "Meldung", "ERROR in Unit Meldung"},
      {255, "Meldung", "ERROR in Unit Meldung"},
      {-1, "Meldung", "ERROR in Unit Meldung"},
  };
  for (const Case& c : cases) {
    Str message = Str::FromBytes(c.message);
    EXPECT_EQ(UnitErrorLine(c.unit, message).view(), c.line) << c.unit;
  }
}

// The uncut line would have 14 + 7 + 250 = 271 characters; at 255 the last 16 of the message are
// lost, and the unit's name at the front survives.
TEST(XError, LongMessageIsCutToAShortText) {
  Str line = UnitErrorLine(9, Str::Repeat(250, 'm'));
  EXPECT_EQ(line.size(), 255);
  EXPECT_TRUE(line.StartsWith("ERROR in Unit xWin : mmm"));
}

// Writes straight to descriptor 2, so no stdio buffer can change the order against the error line.
// The size less one leaves out the closing zero byte.
void SayRestored() {
  const char kText[] = "restored\n";
  (void)!write(2, kText, sizeof kText - 1);
}
// Its text is in none of the expected outputs: were this hook run, the match would fail.
void SayOrderly() {
  const char kText[] = "end directory\n";
  (void)!write(2, kText, sizeof kText - 1);
}

// Without a screen the line goes to standard error, after the terminal is
// put back, and the run ends as a failure: exit hooks yes, the end
// directory no, exit code 1.
TEST(XErrorDeathTest, WithoutScreenWritesToStderrAndFails) {
  // The pattern is anchored at both ends, so it also fails when a hook speaks twice, although
  // XError runs the hooks before it calls FailProgram.
  EXPECT_EXIT(
      {
        AddOrderlyEndHook(SayOrderly);
        AddExitHook(SayRestored);
        XError(9, "AddWin zuwenig Speicher");
      },
      testing::ExitedWithCode(1),
      "^restored\nERROR in Unit xWin : AddWin zuwenig Speicher\n$");
}

TEST(XErrorDeathTest, StderrLineIsUtf8) {
  // Unit 15 has no prefix, so the message follows "ERROR in Unit " directly. The ö and the ß take
  // one byte each in CP437 and two in UTF-8, so a line left unconverted would not match.
  EXPECT_EXIT(XError(15, "Größe"_cp), testing::ExitedWithCode(1),
              "^ERROR in Unit Größe\n$");
}

// Both branches of XError end up on descriptor 2 here; the "screen: " mark tells the writer's line
// from the one XError writes itself.
void WriteMarkedLine(const Str& line) {
  std::string text = "screen: " + line.str() + "\n";
  (void)!write(2, text.data(), text.size());
}

// The reverse order of the case without a screen: "restored" comes second, because the writer has
// to draw before the terminal is put back.
TEST(XErrorDeathTest, RegisteredWriterGetsTheLineBeforeTheHooks) {
  EXPECT_EXIT(
      {
        AddExitHook(SayRestored);
        SetErrorLineWriter(WriteMarkedLine);
        XError(12, "SetSelectAttrib vergessen !");
      },
      testing::ExitedWithCode(1),
      "^screen: ERROR in Unit xSBox : SetSelectAttrib vergessen !\n"
      "restored\n$");
}

// EIO stands here with both fallbacks and follows them, while ENAMETOOLONG with kDosWriteError
// still gives 3: a known errno ignores the fallback.
TEST(IoError, DosCodeOfErrno) {
  struct Case {
    int err;
    int fallback;
    int code;
  } cases[] = {
      {ENOENT, kDosReadError, kDosFileNotFound},
      {ENOTDIR, kDosReadError, kDosPathNotFound},
      {ENAMETOOLONG, kDosWriteError, kDosPathNotFound},
      {ELOOP, kDosReadError, kDosPathNotFound},
      {EMFILE, kDosReadError, kDosTooManyFiles},
      {EACCES, kDosWriteError, kDosAccessDenied},
      {EPERM, kDosWriteError, kDosAccessDenied},
      {EROFS, kDosWriteError, kDosAccessDenied},
      {EISDIR, kDosReadError, kDosAccessDenied},
      {EEXIST, kDosWriteError, kDosAccessDenied},
      {EIO, kDosReadError, kDosReadError},
      {EIO, kDosWriteError, kDosWriteError},
      {ENOSPC, kDosWriteError, kDosWriteError},
      {EDQUOT, kDosWriteError, kDosWriteError},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosErrorFromErrno(c.err, c.fallback), c.code) << strerror(c.err);
}

// 150 is none of the codes with a text of their own, so it gets the general wording but keeps its
// number in the line.
TEST(IoError, LineNamesFileAndError) {
  struct Case {
    int code;
    const char* line;
  } cases[] = {
      {2, "Fehler bei Datei ZEK.OUT: Datei nicht gefunden (Code 2)"},
      {3, "Fehler bei Datei ZEK.OUT: Pfad nicht gefunden (Code 3)"},
      {4, "Fehler bei Datei ZEK.OUT: zu viele offene Dateien (Code 4)"},
      {5, "Fehler bei Datei ZEK.OUT: Zugriff verweigert (Code 5)"},
      {100, "Fehler bei Datei ZEK.OUT: Lesefehler (Code 100)"},
      {101, "Fehler bei Datei ZEK.OUT: Schreibfehler (Code 101)"},
      {150, "Fehler bei Datei ZEK.OUT: Ein-/Ausgabefehler (Code 150)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IoErrorLine("ZEK.OUT", c.code), c.line);
}

// A directory is named as one, through the same filter as a file's name.
TEST(IoError, ADirectoryLineNamesTheDirectory) {
  EXPECT_EQ(DirErrorLine("C:\\DATEN\\ALT", kDosTooManyFiles),
            "Fehler bei Verzeichnis C:\\DATEN\\ALT: zu viele offene Dateien "
            "(Code 4)");
  // Only the ESC byte is replaced; the "[2J" after it stays as ordinary text.
  EXPECT_EQ(DirErrorLine("C:\\A\x1b[2J", kDosTooManyFiles),
            "Fehler bei Verzeichnis C:\\A?[2J: zu viele offene Dateien "
            "(Code 4)");
}

// No byte of a host name may reach the terminal as a control: the line
// names the file with each control shown as "?".
TEST(IoError, ControlsOfTheNameShowAsQuestionMarks) {
  // The names are std::string because one holds a NUL, which is why that one is built with its
  // length, 6. Some literals are split because a hex escape takes in every hex digit that follows:
  // "\x9b2J" would read as 9b2 and a J.
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {"/tmp/a\x1b[2Jb", "/tmp/a?[2Jb"},          // ESC
      {std::string("a\0b\x01\x1f\x7f", 6), "a?b???"},  // NUL, 01h, 1Fh, DEL
      {"a\nb\rc\td", "a?b?c?d"},
      {"a\xc2\x9b" "2J", "a?2J"},                // CSI as UTF-8 (U+009B)
      {"a\xc2\x80\xc2\x9f", "a??"},              // the ends of the C1 range
      {"a\x9b" "2J", "a?2J"},                     // a raw CSI byte
      {"a\x80\x85\x9f", "a???"},                  // stray C1 bytes
      {"Übersicht \xc2\xa0€ 日本 😀", "Übersicht \xc2\xa0€ 日本 😀"},
      {"a\xe4" "b", "a\xe4" "b"},                      // a Latin-1 byte stays
      {"a\xc2", "a\xc2"},                         // a cut character stays
      {"a\xe2\x80", "a\xe2?"},                    // its stray C1 byte not
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeHostText(c.name), c.shown) << c.name;
    // Tests the filter again through the finished line, so IoErrorLine cannot skip it unnoticed.
    EXPECT_EQ(IoErrorLine(c.name, kDosWriteError),
              "Fehler bei Datei " + c.shown + ": Schreibfehler (Code 101)");
  }
}

// The name is UTF-8 already and must come out unchanged, not converted from CP437 as the message
// text is. The parentheses are escaped because the expected output is a regular expression, where
// bare ones would form a group.
TEST(IoErrorDeathTest, EndsWithTheDosCode) {
  EXPECT_EXIT(
      {
        AddOrderlyEndHook(SayOrderly);
        AddExitHook(SayRestored);
        IoError("/tmp/listen/Übersicht.txt", kDosWriteError);
      },
      testing::ExitedWithCode(101),
      "^restored\nFehler bei Datei /tmp/listen/Übersicht.txt: "
      "Schreibfehler \\(Code 101\\)\n$");
}

}  // namespace
