// Copy, move and delete of hits, answered with keys from a file on
// standard input, and once on a real terminal inside tmux together with
// the parameter prompt of "/ASK".
//
// Keys from a file are answers written in advance: the walk's own key
// tests take only an Esc from them, every other key waits for its prompt.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/run_zek.h"
#include "tests/tmux_pane.h"

namespace {

// A line for sh that polls for the condition (a sh command) every 50 ms
// and gives up after 10 s; what the test checks afterwards fails then.
std::string ShellWaitUntil(const std::string& condition) {
  return "i=0; until " + condition +
         " || [ $i -ge 200 ]; do sleep 0.05; i=$((i+1)); done";
}

class ActionRun : public testing::Test {
 protected:
  void SetUp() override {
    tree.Dir("c");
    tree.Dir("d");
  }
  std::string Drives() const {
    return "C=" + tree.Path("c") + ";D=" + tree.Path("d");
  }
  ZekResult Zek(const std::vector<std::string>& args, const std::string& keys) {
    ZekCall call;
    call.args = args;
    call.keys = keys;
    call.env["ZEK_DRIVES"] = Drives();
    call.cwd = tree.Path("c");
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
  // The lines between the option summary's rule and the summary.
  static std::vector<std::string> Outcomes(const ZekResult& r) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : r.Lines()) {
      if (l.rfind("Ergebniss:", 0) == 0) break;
      if (in) out.push_back(l);
      if (l.rfind("───", 0) == 0) in = true;
    }
    return out;
  }
  static std::string Found(const ZekResult& r) {
    std::vector<std::string> lines = r.Lines();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].rfind("Ergebniss:", 0) == 0) return lines[i + 1];
    return "<none>";
  }
  FixtureTree tree;
};

TEST_F(ActionRun, DeleteAsksForEveryHit) {
  tree.File("c/A.BAK", "a");
  tree.File("c/B.BAK", "b");
  tree.File("c/C.BAK", "c");
  tree.File("c/RO.BAK", "r");
  tree.Mode("c/RO.BAK", 0444);
  // j for A; n for B; q leaves C without a word; J for RO.BAK, which is
  // read-only.
  ZekResult r = Zek({"*.BAK", "/DEL"}, "jnqJ");
  EXPECT_EQ(Outcomes(r),
            (std::vector<std::string>{
                "Datei C:\\A.BAK gelöscht.", "Datei C:\\B.BAK nicht gelöscht.",
                "Datei C:\\RO.BAK konnte NICHT gelöscht werden."}));
  EXPECT_FALSE(tree.Exists("c/A.BAK"));
  EXPECT_TRUE(tree.Exists("c/B.BAK"));
  EXPECT_TRUE(tree.Exists("c/C.BAK"));
  EXPECT_EQ(tree.Read("c/RO.BAK"), "r");
  EXPECT_EQ(Found(r), "              4 File(s) mit 0.00 KB gefunden");
}

// A long mask chooses the hits by the host name, so "/DEL" asks for
// exactly those: other.gz has the same DOS extension as backup.tar.gz
// (BACKUP~1.GZ), and a.tar.gz.part holds the mask's text inside its name.
TEST_F(ActionRun, DeleteWithALongMaskAsksForExactlyItsHits) {
  for (const char* name : {"backup.tar.gz", "Second.TAR.GZ", "other.gz",
                           "a.tar.gz.part", "tar.gz"})
    tree.File(std::string("c/") + name, "x");
  // More answers than hits: a prompt for a file that is no hit would take
  // one and delete it.
  ZekResult r = Zek({"*.tar.gz", "/DEL"}, "jjjjj");
  std::vector<std::string> outcomes = Outcomes(r);
  EXPECT_EQ(outcomes.size(), 2u) << r.out;
  for (const std::string& line : outcomes)
    EXPECT_NE(line.find(" gel\xc3\xb6scht."), std::string::npos) << line;
  EXPECT_FALSE(tree.Exists("c/backup.tar.gz"));
  EXPECT_FALSE(tree.Exists("c/Second.TAR.GZ"));
  for (const char* kept : {"c/other.gz", "c/a.tar.gz.part", "c/tar.gz"})
    EXPECT_TRUE(tree.Exists(kept)) << kept;
}

// Six files in two directories, "jnjnjn" on standard input: every answer
// reaches its own prompt, for a deletion as for an overwrite; Esc in the
// input still ends the run.
TEST_F(ActionRun, AnswersFromStandardInputReachThePromptsInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    std::vector<bool> kept;  // of F1..F6 in c
    std::vector<std::string> d_content;  // of F1..F6 in d afterwards
  };
  const Case cases[] = {
      {{"F*.TMP", "/DEL"}, "jnjnjn", {false, true, false, true, false, true},
       {"", "", "", "", "", ""}},
      {{"F*.TMP", "/COPYD:\\"}, "jnjnjn", {true, true, true, true, true, true},
       {"neu", "alt", "neu", "alt", "neu", "alt"}},
      // A move asks for the overwrite, then for the deletion.
      {{"F*.TMP", "/MOVED:\\"}, "jjnnjnnnjjnn",
       {false, true, true, true, false, true},
       {"neu", "alt", "neu", "alt", "neu", "alt"}},
      {{"F*.TMP", "/DEL"}, "jn\x1bjnj", {false, true, true, true, true, true},
       {"", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.keys);
    FixtureTree t;
    t.Dir("d");
    for (int i = 1; i <= 6; ++i) {
      std::string name = "F" + std::to_string(i) + ".TMP";
      std::string dir = i <= 3 ? "c/A/" : "c/B/";
      t.File(dir + name, "neu");
      if (c.args[1] != "/DEL") t.File("d/" + name, "alt");
    }
    ZekCall call;
    call.args = c.args;
    call.keys = c.keys;
    call.env["ZEK_DRIVES"] = "C=" + t.Path("c") + ";D=" + t.Path("d");
    call.cwd = t.Path("c");
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    for (int i = 1; i <= 6; ++i) {
      std::string name = "F" + std::to_string(i) + ".TMP";
      std::string dir = i <= 3 ? "c/A/" : "c/B/";
      EXPECT_EQ(t.Exists(dir + name), c.kept[i - 1]) << name;
      if (c.args[1] != "/DEL") {
        EXPECT_EQ(t.Read("d/" + name), c.d_content[i - 1]) << name;
      }
    }
  }
}

// A copy target is an existing directory, with or without its final
// separator; any other target ends the run before the walk.
TEST_F(ActionRun, CopiesGoIntoADirectoryThatExists) {
  tree.File("c/BRIEF.TXT", "b");
  tree.Dir("backup");
  for (const std::string& target : {tree.Path("backup"), tree.Path("backup") + "/"}) {
    SCOPED_TRACE(target);
    Zek({"BRIEF.TXT", "/COPY" + target}, "");
    EXPECT_EQ(tree.Read("backup/BRIEF.TXT"), "b");
    std::filesystem::remove(tree.Path("backup/BRIEF.TXT"));
  }
  for (const std::string& target :
       {tree.Path("fehlt"), tree.Path("fehlt") + "/", tree.Path("c/BRIEF.TXT")}) {
    SCOPED_TRACE(target);
    ZekCall call;
    call.args = {"BRIEF.TXT", "/MOVE" + target};
    call.env["ZEK_DRIVES"] = Drives();
    call.cwd = tree.Path("c");
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Fehler: Das Zielverzeichnis " + target +
                         " existiert nicht.\n");
    EXPECT_EQ(r.out.find("BRIEF"), std::string::npos);
    EXPECT_FALSE(tree.Exists("fehltBRIEF.TXT"));
    EXPECT_EQ(tree.Read("c/BRIEF.TXT"), "b");
  }
}

// While the prompt waits, the hit's directory is swapped for a link to
// another directory holding a file of the same name, or the hit itself is
// replaced: the action reaches only the file the walk saw.
TEST_F(ActionRun, AnActionReachesOnlyTheEntryTheWalkSaw) {
  struct Case {
    const char* what;
    std::string option;
    const char* swap;        // shell commands run in the tree's root
    const char* keys;
    const char* outcome;     // a line the run shows
    std::vector<std::pair<std::string, std::string>> files;  // afterwards
  };
  const Case cases[] = {
      {"a directory swapped for a link", "/DEL",
       "mv c/A c/MOVED && ln -s ../elsewhere c/A", "j",
       "Datei C:\\A\\VICTIM.TMP gelöscht.",
       {{"elsewhere/VICTIM.TMP", "fremd"}, {"c/MOVED/VICTIM.TMP", ""}}},
      {"the file replaced", "/DEL",
       "echo neu > c/A/NEU && mv c/A/NEU c/A/VICTIM.TMP", "j",
       "Datei C:\\A\\VICTIM.TMP konnte NICHT gelöscht werden.",
       {{"c/A/VICTIM.TMP", "neu\n"}}},
      {"a copy's source directory swapped", "/COPYD:\\",
       "mv c/A c/MOVED && ln -s ../elsewhere c/A", "j",
       "kopiere C:\\A\\VICTIM.TMP nach D:\\VICTIM.TMP",
       {{"d/VICTIM.TMP", "eigen"}, {"elsewhere/VICTIM.TMP", "fremd"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureTree t;
    t.File("c/A/VICTIM.TMP", "eigen");
    t.File("elsewhere/VICTIM.TMP", "fremd");
    t.File("d/VICTIM.TMP", "alt");  // a copy asks before it overwrites
    ZekCall call;
    call.bin = "/bin/sh";
    // The swap comes once the program waits at its prompt: asleep in the
    // kernel until its answer comes through the FIFO.
    call.args = {
        "-c", "mkfifo keys && { " + ShellQuote(ZekBin()) + " VICTIM.TMP " +
                  ShellQuote(c.option) + " < keys & } && zek=$! && exec 3> keys && " +
                  ShellWaitUntil("grep -qE 'poll|pipe_read' /proc/$zek/wchan") +
                  "; (cd " + ShellQuote(t.root) + " && " + c.swap +
                  ") && printf " + c.keys + " >&3; exec 3>&-; wait $zek"};
    call.env["ZEK_DRIVES"] = "C=" + t.Path("c") + ";D=" + t.Path("d");
    call.cwd = t.Path("d");
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> outcomes = Outcomes(r);
    EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), c.outcome),
              outcomes.end())
        << r.out;
    for (const auto& [rel, content] : c.files) {
      if (content.empty())
        EXPECT_FALSE(t.Exists(rel)) << rel;
      else
        EXPECT_EQ(t.Read(rel), content) << rel;
    }
  }
}

// Standard output a file: what stands above a waiting prompt has reached
// it already, and the text at the end is the same as without the wait,
// each line once.
TEST_F(ActionRun, LinesReachAPipeBeforeThePromptWaits) {
  tree.File("c/A.TMP", "a");
  tree.File("c/B.TMP", "b");
  const std::string out = tree.Path("out.txt");
  const std::string snap = tree.Path("snap.txt");
  ZekCall call;
  call.bin = "/bin/sh";
  // While the prompt for B waits, after the outcome for A, the output so
  // far is copied.
  call.args = {"-c", "{ printf n; " +
                         ShellWaitUntil("grep -qF 'C:\\A.TMP nicht' " +
                                        ShellQuote(out)) +
                         "; cp " + ShellQuote(out) + " " +
                         ShellQuote(snap) + "; printf n; } | " +
                         ShellQuote(ZekBin()) + " '*.TMP' /DEL > " +
                         ShellQuote(out)};
  call.env["ZEK_DRIVES"] = Drives();
  call.cwd = tree.Path("c");
  ZekResult r = RunZek(call);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string snapshot = tree.Read("snap.txt");
  EXPECT_NE(snapshot.find("Dateioption  : Gefundene Dateien werden gelöscht."),
            std::string::npos)
      << snapshot;
  EXPECT_NE(snapshot.find("Datei C:\\A.TMP nicht gelöscht.\n"),
            std::string::npos)
      << snapshot;
  EXPECT_EQ(snapshot.find("B.TMP"), std::string::npos) << snapshot;
  // The same text as a run that never waits.
  std::string whole = tree.Read("out.txt");
  EXPECT_EQ(whole.rfind(snapshot, 0), 0u) << whole;
  ZekResult direct = Zek({"*.TMP", "/DEL"}, "nn");
  auto without_time = [](std::string t) {
    std::size_t p = t.find("Suchdauer:");
    return p == std::string::npos ? t : t.substr(0, p);
  };
  EXPECT_EQ(without_time(whole), without_time(direct.out));
}

TEST_F(ActionRun, EscAtAPromptEndsTheRunAfterThatHit) {
  tree.File("c/A.BAK", "a");
  tree.File("c/B.BAK", "b");
  ZekResult r = Zek({"*.BAK", "/DEL"}, "\x1b");
  EXPECT_TRUE(Outcomes(r).empty());
  EXPECT_TRUE(tree.Exists("c/A.BAK"));
  EXPECT_TRUE(tree.Exists("c/B.BAK"));
  EXPECT_EQ(Found(r), "              1 File(s) mit 0.00 KB gefunden");
  EXPECT_EQ(r.Lines().back(), "*** Programm Ende ***");
}

TEST_F(ActionRun, MoveKeepsTheHostNameAndAsksBeforeOverwriting) {
  tree.File("c/my notes.txt", "notes");
  tree.File("c/readme.txt", "new");
  tree.File("d/readme.txt", "old");
  // The first hit is copied without a question, j deletes it, x is
  // dropped; n keeps the old readme.txt, n keeps the source too. Then the
  // walk of D: finds both files in the target itself: a move onto itself
  // must not offer to delete the only copy.
  ZekResult r = Zek({"*.TXT", "/MOVED:\\"}, "jxnn");
  EXPECT_EQ(Outcomes(r),
            (std::vector<std::string>{
                "Datei C:\\MYNOTE~1.TXT nach D:\\MYNOTE~1.TXT kopiert",
                "Datei C:\\MYNOTE~1.TXT gelöscht.",
                "Datei C:\\README.TXT nicht kopiert",
                "Datei C:\\README.TXT nicht gelöscht.",
                " Datei kann nicht auf sich selbst kopiert werden: D:\\MYNOTE~1.TXT",
                " Datei kann nicht auf sich selbst kopiert werden: D:\\README.TXT"}));
  EXPECT_EQ(tree.Read("d/my notes.txt"), "notes");
  EXPECT_FALSE(tree.Exists("c/my notes.txt"));
  EXPECT_EQ(tree.Read("d/readme.txt"), "old");
  EXPECT_EQ(tree.Read("c/readme.txt"), "new");
}

// A move whose copy was refused or failed never offers the deletion: the
// J typed for it stays unread, the source is unchanged and the refusal is
// the hit's only line.
TEST_F(ActionRun, MoveKeepsASourceThatWasNotCopied) {
  struct Case {
    const char* what;
    const char* mask;
    const char* keys;
    const char* outcome;
  };
  const Case cases[] = {
      {"a system file", "PIPE.TMP", "J",
       " System Datei C:\\PIPE.TMP kann nicht kopiert werden"},
      {"a failed copy", "DATA.TMP", "jJ",
       " Kopieren fehlgeschlagen: C:\\DATA.TMP nach ../ro/DATA.TMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureTree t;
    t.File("c/DATA.TMP", "einzig");
    t.Fifo("c/PIPE.TMP");
    // The target is outside the drives searched, so the walk does not
    // come upon it; a short path keeps the prompt on one row.
    t.File("ro/DATA.TMP", "alt");
    t.Mode("ro/DATA.TMP", 0444);
    ZekCall call;
    call.args = {c.mask, "/MOVE../ro/"};
    call.keys = c.keys;
    call.env["ZEK_DRIVES"] = "C=" + t.Path("c");
    call.cwd = t.Path("c");
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Outcomes(r), std::vector<std::string>{c.outcome}) << r.out;
    EXPECT_EQ(t.Read("c/DATA.TMP"), "einzig");
    EXPECT_TRUE(t.Exists("c/PIPE.TMP"));
    EXPECT_EQ(t.Read("ro/DATA.TMP"), "alt");
  }
}

TEST_F(ActionRun, CopyIntoTheCurrentDirectoryIsRefusedAndTheWalkGoesOn) {
  tree.File("c/A.TXT", "a");
  tree.File("c/B.TXT", "b");
  // No key at all: a prompt would get Esc and end the run.
  ZekResult r = Zek({"*.TXT", "/COPY"}, "");
  EXPECT_EQ(Outcomes(r),
            (std::vector<std::string>{
                " Datei kann nicht auf sich selbst kopiert werden: C:\\A.TXT",
                " Datei kann nicht auf sich selbst kopiert werden: C:\\B.TXT"}));
  EXPECT_EQ(tree.Read("c/A.TXT"), "a");
  EXPECT_EQ(tree.Read("c/B.TXT"), "b");
}

TEST_F(ActionRun, CopyWithAFileOutputCopiesNothing) {
  tree.File("c/A.TXT", "a");
  ZekResult r = Zek({"*.TXT", "/COPYD:\\", "/L"}, "");
  EXPECT_NE(r.out.find("Gefundene Dateien werden nach D:\\ kopiert."),
            std::string::npos);
  EXPECT_FALSE(tree.Exists("d/A.TXT"));
}

TEST_F(ActionRun, OnATerminalAskAndDeletePrompts) {
  // The setup installs tmux: without it the setup is broken, which a skip
  // would hide.
  ASSERT_TRUE(Tmux::Installed())
      << "tmux is not installed (scripts/setup.sh installs it)";
  tree.File("c/OLD.BAK", "old");
  Tmux tmux(tree.Path("tmux.socket"));
  ASSERT_TRUE(tmux.Start("cd " + ShellQuote(tree.Path("c")) +
                         " && env ZEK_DRIVES=" + ShellQuote(Drives()) +
                         " TERM=xterm " + ShellQuote(ZekBin()) + " OLD.BAK /ASK"));

  ASSERT_TRUE(tmux.WaitFor("Paramtereingabe: ")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Paramtereingabe:  OLD.BAK"), std::string::npos)
      << tmux.Screen();
  // To the end of the text, the option added, Enter.
  tmux.Run("send-keys -t zek End");
  tmux.Run("send-keys -t zek -l ' /DEL'");
  tmux.Run("send-keys -t zek Enter");

  ASSERT_TRUE(tmux.WaitFor("Soll Datei C:\\OLD.BAK gelöscht werden (J/N) ?"))
      << tmux.Screen();
  EXPECT_TRUE(tree.Exists("c/OLD.BAK"));
  // The time spent at the prompt is no search time.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  tmux.Run("send-keys -t zek j");

  ASSERT_TRUE(tmux.WaitFor(Tmux::Ended(0))) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("Parameter .. : OLD.BAK /DEL"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Datei C:\\OLD.BAK gelöscht."), std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Paramtereingabe"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("(J/N)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Suchdauer:  0."), std::string::npos) << screen;
  EXPECT_FALSE(tree.Exists("c/OLD.BAK"));
}

}  // namespace
