/*
 * Runs copy, move and delete on real files below two host directories that stand in for drives C:
 * and D:, then compares the outcome, the painted rows, the files on disk and the keys left unread.
 * The usual path is to write files, queue the answers, build a hit with Hit(), act on it, and read
 * the text page back with Shown() or Painted(). Keys must be queued before the action, because a
 * wait that finds none gets Esc. The page and the settings are global, so a test with several
 * cases starts a fresh page for each case that checks rows. Two tests leave the key queue: one
 * feeds timed keys to capture the prompts, the other types through a pipe on stdin to measure the
 * stopwatch.
 */
#include "actions/file_actions.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/stopwatch.h"
#include "options/settings.h"
#include "support/cp437.h"
#include "support/dos_path.h"
#include "support/test_drive_tree.h"
#include "tui/cursor.h"
#include "tui/keyboard_input.h"
#include "tui/keys.h"
#include "tui/test_keyboard.h"
#include "tui/test_page_text.h"
#include "tui/test_terminal.h"
#include "tui/text_page.h"

namespace {

// Drive C: holds the hits, drive D: is the target; the keys come from the
// key queue (the keyboard's input has ended, so a wait without a queued key
// gets Esc).
class FileActionsTest : public DriveTreeTest {
 protected:
  // Only TargetPath is set here, not TargetHostDir. TargetOf therefore resolves the host directory
  // from the path on each call, which lets a test switch targets by assigning TargetPath alone.
  void SetUp() override {
    DriveTreeTest::SetUp();
    // A failed ASSERT in the base class returns only from the base SetUp, so the failure has to be
    // looked up here before its directories are used.
    if (HasFatalFailure()) return;
    c_ = TopDir("c");
    d_ = TopDir("d");
    SetDrives({MakeDrive('C', c_, ""), MakeDrive('D', d_, "")});
    // The relative target "out" in TargetPaths is expected below C:, so the current directory has
    // to be the root of that drive.
    ASSERT_EQ(chdir(c_.c_str()), 0);
    StartDosPaths();
    StartSettings();
    SearchSettings.TargetPath = "D:\\";
    StartScreen();
  }

  // Gives a blank page, so that Shown() and Painted() see only the lines of the current case. In
  // the loops it comes before Keys().
  void StartScreen() {
    StartTextPage();
    StartCursor();
    StartTestKeyboard(false);
    StartKeys();
  }

  std::string C(const std::string& rel) const { return c_ + "/" + rel; }
  std::string D(const std::string& rel) const { return d_ + "/" + rel; }
  static void Write(const std::string& path, const std::string& bytes,
                    mode_t mode = 0644) {
    // The stream is a temporary and is closed at the end of this statement, so the bytes are on
    // file before the mode changes and before an action reads them. An open that fails, as on an
    // existing 0444 file for an ordinary user, goes unreported.
    std::ofstream(path, std::ios::binary) << bytes;
    // Set explicitly, because the mode of a newly created file is cut by the umask.
    chmod(path.c_str(), mode);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The marker keeps a file that cannot be opened apart from an empty one, which reads as "".
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    // lstat looks at the entry itself, so a link counts as present whatever it points to.
    return lstat(path.c_str(), &st) == 0;
  }

  // The hit of the host name rel in the root of C:, as the walk finds it.
  FoundFile Hit(const std::string& rel) {
    // The handle serves only to read the directory and is closed again. The hit is made with
    // dir_fd -1, so each action on it takes the branch of HitDir that opens the directory from the
    // host path.
    int fd = open(c_.c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<DosEntry> list;
    ReadDosDir(fd, FindDrive('C'), list);
    close(fd);
    for (const DosEntry& e : list)
      if (e.host_name == rel) return MakeFoundFile("C:\\", c_, e);
    ADD_FAILURE() << "no entry " << rel;
    return {};
  }

  // The actions take keys one per prompt, in this order. What no prompt asked for stays in the
  // queue, where KeyWaiting() finds it.
  static void Keys(std::string_view keys) {
    QueueKeys(Str::FromBytes(keys));
  }

  // The rows that show something, as UTF-8 without trailing blanks.
  static std::vector<std::string> Shown() {
    // Blank rows are skipped, so a prompt that was wiped after its answer leaves no entry here.
    std::vector<std::string> rows;
    for (int r = 0; r < Page.rows; ++r) {
      std::string cp = PageRow(r);
      if (!cp.empty()) rows.push_back(Cp437ToUtf8(cp));
    }
    return rows;
  }
  // A shown row with its colours: "{attr}" wherever the attribute changes.
  static std::string Painted(const std::string& starts_with) {
    // Takes the first row with text that matches; an empty starts_with thus picks the first row
    // that is not blank. The attribute is written in hex, background digit first: yellow 14 on red
    // 4 gives 4 * 16 + 14 = {4E}.
    for (int r = 0; r < Page.rows; ++r) {
      std::string cp = PageText(r);
      // For a blank row find_last_not_of gives npos, which becomes -1 and makes end 0. Cutting at
      // end also hides the 80 blanks some outcome lines carry to clear the row.
      int end = static_cast<int>(cp.find_last_not_of(' ')) + 1;
      if (end == 0 || !Cp437ToUtf8(cp).starts_with(starts_with)) continue;
      std::string out;
      // No cell has the attribute -1, so the first cell always writes its colour.
      int attr = -1;
      for (int c = 0; c < end; ++c) {
        const Cell& cell = Page.cells[r][c];
        if (cell.attr != attr) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "{%02X}", cell.attr);
          out += buf;
          attr = cell.attr;
        }
        out += Cp437ToUtf8(std::string(1, static_cast<char>(cell.ch)));
      }
      return out;
    }
    return "<no row " + starts_with + ">";
  }
  static std::vector<std::string> Lines(
      std::initializer_list<const char*> lines) {
    return std::vector<std::string>(lines.begin(), lines.end());
  }

  std::string c_, d_;
};

TEST_F(FileActionsTest, CopyToANewTargetKeepsTheHostName) {
  SearchSettings.FileAction = kCopy;
  Write(C("my holiday notes.final.txt"), "notes");
  Write(C("readme.txt"), "read me");
  Keys("x");  // no prompt may take it
  EXPECT_FALSE(ActOnFoundFile(Hit("my holiday notes.final.txt")));
  EXPECT_FALSE(ActOnFoundFile(Hit("readme.txt")));
  EXPECT_EQ(Shown(), Lines({"Datei C:\\MYHOLI~1.TXT nach D:\\MYHOLI~1.TXT kopiert",
                            "Datei C:\\README.TXT nach D:\\README.TXT kopiert"}));
  EXPECT_EQ(Painted("Datei C:\\README"),
            "{07}Datei {0F}C:\\README.TXT{07} nach {0F}D:\\README.TXT{07} kopiert");
  EXPECT_EQ(Read(D("my holiday notes.final.txt")), "notes");
  EXPECT_EQ(Read(D("readme.txt")), "read me");
  // The DOS name appears only in the lines; the file in the target keeps the lower-case host name.
  EXPECT_FALSE(Exists(D("README.TXT")));
  EXPECT_TRUE(KeyWaiting());
}

// On DOS a name differing only in case is the same name: the overwrite
// prompt appears and J replaces that file under its own host name.
TEST_F(FileActionsTest, ATargetDifferingOnlyInCaseIsTheSameTarget) {
  // Both names fold to the same string, so NameInTarget finds no exact match and returns the
  // existing "readme.txt". The two files with names outside CP437 must not meet this way, although
  // their DOS names may look alike.
  Write(C("README.TXT"), "neu");
  Write(D("readme.txt"), "alt");
  Write(D("日.txt"), "fremd");
  Write(C("本.txt"), "eigen");
  FoundFile hit = Hit("README.TXT");
  CopyTarget t = TargetOf(hit);
  EXPECT_EQ(t.host, D("readme.txt"));
  Keys("j");
  bool esc = false;
  EXPECT_EQ(CopyFoundFile(hit, t, esc), CopyOutcome::kCopied);
  EXPECT_EQ(Read(D("readme.txt")), "neu");
  EXPECT_FALSE(Exists(D("README.TXT")));
  // Names of characters CP437 lacks are never taken for one another.
  EXPECT_EQ(TargetOf(Hit("本.txt")).host, D("本.txt"));
}

// Only J in either case overwrites. Any other key keeps the target, and Esc is additionally passed
// on through esc.
TEST_F(FileActionsTest, OverwritePromptAnswers) {
  struct Case {
    const char* keys;
    bool copied;
    bool esc;
  } cases[] = {
      {"j", true, false},    {"J", true, false},   {"n", false, false},
      {"N", false, false},   {"\x1b", false, true}, {"x", false, false},
      {"\r", false, false},  {"", false, true},  // input at its end is Esc
  };
  Write(C("a.txt"), "new");
  for (const Case& c : cases) {
    StartScreen();
    // Written again in each pass, because a case answered with J has replaced the content.
    Write(D("a.txt"), "old");
    Keys(c.keys);
    bool esc = false;
    CopyOutcome outcome = CopyFoundFile(Hit("a.txt"), TargetOf(Hit("a.txt")), esc);
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(esc, c.esc);
    if (c.copied) {
      EXPECT_EQ(outcome, CopyOutcome::kCopied);
      EXPECT_EQ(Read(D("a.txt")), "new");
      // An overwrite is reported as "kopiere ... nach ...", while a copy to a new name says "Datei
      // ... nach ... kopiert".
      EXPECT_EQ(Shown(), Lines({"kopiere C:\\A.TXT nach D:\\A.TXT"}));
      EXPECT_EQ(Painted("kopiere"),
                "{07}kopiere {0F}C:\\A.TXT{07} nach {0F}D:\\A.TXT");
    } else {
      EXPECT_EQ(outcome, CopyOutcome::kDeclined);
      EXPECT_EQ(Read(D("a.txt")), "old");
      EXPECT_EQ(Shown(), Lines({"Datei C:\\A.TXT nicht kopiert"}));
      EXPECT_EQ(Painted("Datei"), "{07}Datei C:\\A.TXT {0F}nicht{07} kopiert");
    }
  }
}

TEST_F(FileActionsTest, RefusalsAndFailuresCopyNothing) {
  Write(C("a.txt"), "data");
  mkfifo(C("fifo").c_str(), 0644);
  symlink("a.txt", C("link").c_str());
  std::filesystem::create_directory(D("sub"));
  Write(D("sub/a.txt"), "read-only target", 0444);
  struct Case {
    const char* file;
    Str target_path;
    const char* keys;
    CopyOutcome outcome;
    const char* line;  // the painted line
  } cases[] = {
      {"fifo", "D:\\", "", CopyOutcome::kRefused,
       "{4E} System Datei C:\\FIFO kann nicht kopiert werden"},
      {"link", "D:\\", "", CopyOutcome::kRefused,
       "{4E} System Datei C:\\LINK kann nicht kopiert werden"},
      {"a.txt", "C:\\", "", CopyOutcome::kOntoItself,
       "{4E} Datei kann nicht auf sich selbst kopiert werden: C:\\A.TXT"},
      {"a.txt", "Q:\\", "", CopyOutcome::kRefused,
       "{4E} Kein Speicherplatz zum kopieren von C:\\A.TXT"},
      {"a.txt", "D:\\SUB\\", "j", CopyOutcome::kFailed,
       "{4E} Kopieren fehlgeschlagen: C:\\A.TXT nach D:\\SUB\\A.TXT"},
      {"a.txt", "D:\\NEU\\", "", CopyOutcome::kFailed,
       "{4E} Kopieren fehlgeschlagen: C:\\A.TXT nach D:\\NEU\\A.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StartScreen();
    SearchSettings.TargetPath = c.target_path;
    Keys(c.keys);
    bool esc = false;
    FoundFile hit = Hit(c.file);
    EXPECT_EQ(CopyFoundFile(hit, TargetOf(hit), esc), c.outcome);
    // The failure line replaces the prompt and the waiting text on the same row, so one row is
    // left.
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Painted(""), c.line);
    // The cases without keys would get Esc at an unexpected prompt, which would show here.
    EXPECT_FALSE(esc);
  }
  EXPECT_EQ(Read(C("a.txt")), "data");
  EXPECT_EQ(Read(D("sub/a.txt")), "read-only target");
  // Nothing but the fixture's own files, no temporary file either.
  auto count = [](const std::string& dir) {
    return std::distance(std::filesystem::directory_iterator(dir),
                         std::filesystem::directory_iterator());
  };
  // The count does not descend into directories: D: holds only "sub", and "sub" holds only its
  // a.txt.
  EXPECT_EQ(count(d_), 1);
  EXPECT_EQ(count(D("sub")), 1);
}

TEST_F(FileActionsTest, AVanishedSourceIsLeftWithoutALine) {
  Write(C("a.txt"), "data");
  // The hit has to be taken while the file exists; removing it afterwards imitates a file that
  // disappears between the walk and the action.
  FoundFile hit = Hit("a.txt");
  std::filesystem::remove(C("a.txt"));
  bool esc = false;
  EXPECT_EQ(CopyFoundFile(hit, TargetOf(hit), esc), CopyOutcome::kNoSource);
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(Exists(D("a.txt")));
}

// Deleting reports a line only for J and N. Any other key keeps the file and just blanks the
// prompt's row, hence the empty lines in the table.
TEST_F(FileActionsTest, DeletePromptAnswers) {
  struct Case {
    const char* keys;
    bool deleted;
    bool esc;
    const char* line;  // painted; empty: no line
  } cases[] = {
      {"j", true, false, "{07}Datei {0F}C:\\A.TXT{07} gelöscht."},
      {"J", true, false, "{07}Datei {0F}C:\\A.TXT{07} gelöscht."},
      {"n", false, false, "{07}Datei {0F}C:\\A.TXT{07} nicht gelöscht."},
      {"N", false, false, "{07}Datei {0F}C:\\A.TXT{07} nicht gelöscht."},
      {"x", false, false, ""},
      {"\r", false, false, ""},
      {"\x1b", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    StartScreen();
    // Created anew for each case, as a J in the case before removed it.
    Write(C("a.txt"), "data");
    Keys(c.keys);
    EXPECT_EQ(DeleteFoundFile(Hit("a.txt")), c.esc);
    EXPECT_EQ(Exists(C("a.txt")), !c.deleted);
    if (*c.line) {
      EXPECT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Painted("Datei"), c.line);
    } else {
      EXPECT_TRUE(Shown().empty());
    }
  }
}

TEST_F(FileActionsTest, DeleteRefusesReadOnlyAndRemovesALinkItself) {
  // On POSIX, removing a name depends on the rights to the directory and not on the mode of the
  // file. The refusal expected here must therefore come from the delete function itself.
  Write(C("ro.txt"), "keep", 0444);
  Write(C("target.txt"), "target");
  symlink("target.txt", C("link").c_str());
  Keys("j");
  // The return value says whether Esc was pressed, not whether the file was deleted, so it is
  // false for a failed deletion as well.
  EXPECT_FALSE(DeleteFoundFile(Hit("ro.txt")));
  EXPECT_EQ(Read(C("ro.txt")), "keep");
  EXPECT_EQ(Painted("Datei"),
            "{4F}Datei {4E}C:\\RO.TXT{4F} konnte {4E}NICHT{4F} gelöscht werden.");
  Keys("j");
  EXPECT_FALSE(DeleteFoundFile(Hit("link")));
  EXPECT_FALSE(Exists(C("link")));
  EXPECT_EQ(Read(C("target.txt")), "target");
}

// In the line texts "$" turns the highlight on and "%" turns it off. Names holding these
// characters must come out literally and leave the colours of the line alone.
TEST_F(FileActionsTest, MarkupCharactersInNamesAreShown) {
  SearchSettings.FileAction = kCopy;
  for (const char* name : {"A$B%C.TXT", "#&X.TXT", "$$.%"}) {
    SCOPED_TRACE(name);
    StartScreen();
    Write(C(name), "x");
    EXPECT_FALSE(ActOnFoundFile(Hit(name)));
    std::string n = name;
    EXPECT_EQ(Painted("Datei"), "{07}Datei {0F}C:\\" + n + "{07} nach {0F}D:\\" +
                                    n + "{07} kopiert");
    Keys("n");
    EXPECT_FALSE(DeleteFoundFile(Hit(name)));
    // The copy's line is still on the page above, so only the last row belongs to the deletion.
    EXPECT_EQ(Shown().back(), "Datei C:\\" + n + " nicht gelöscht.");
  }
}

// Each key string is read across both prompts. With "nj" the n keeps the old target and the j
// deletes the source; with "jJ" the j allows the overwrite, the copy fails, and the J stays unread
// because no deletion is offered. In the Esc case the deletion is still asked, and its n must not
// clear the Esc noted at the first prompt.
TEST_F(FileActionsTest, MoveOffersTheDeletionOnlyWithACopyInTheTarget) {
  SearchSettings.FileAction = kMove;
  struct Case {
    const char* name;
    const char* old_target;  // nullptr: none; "ro": read-only
    Str target_path;
    const char* keys;
    bool esc;
    bool source_kept;
    const char* target_after;
    std::vector<std::string> lines;
    bool keys_left;  // a key nobody asked for is still waiting
  } cases[] = {
      {"new target, deleted", nullptr, "D:\\", "j", false, false, "data",
       {"Datei C:\\A.TXT nach D:\\A.TXT kopiert", "Datei C:\\A.TXT gelöscht."},
       false},
      {"kept target, still offered", "old", "D:\\", "nj", false, false, "old",
       {"Datei C:\\A.TXT nicht kopiert", "Datei C:\\A.TXT gelöscht."}, false},
      {"Esc, then still asked", "old", "D:\\", "\x1bn", true, true, "old",
       {"Datei C:\\A.TXT nicht kopiert", "Datei C:\\A.TXT nicht gelöscht."},
       false},
      {"no space, not offered", nullptr, "Q:\\", "J", false, true,
       "<missing>", {" Kein Speicherplatz zum kopieren von C:\\A.TXT"}, true},
      {"failed copy, not offered", "ro", "D:\\", "jJ", false, true, "ro",
       {" Kopieren fehlgeschlagen: C:\\A.TXT nach D:\\A.TXT"}, true},
      {"failed copy to a new file, not offered", nullptr, "D:\\NEU\\", "J",
       false, true, "<missing>",
       {" Kopieren fehlgeschlagen: C:\\A.TXT nach D:\\NEU\\A.TXT"}, true},
      {"onto itself, not offered", nullptr, "C:\\", "j", false, true,
       "<missing>",
       {" Datei kann nicht auf sich selbst kopiert werden: C:\\A.TXT"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartScreen();
    // Removes what the case before left in the target, including a read-only file that Write()
    // might be unable to reopen. A missing file is no error for remove().
    std::filesystem::remove(D("a.txt"));
    Write(C("a.txt"), "data");
    // "ro" serves both as the content and as the sign to make the file read-only.
    if (c.old_target)
      Write(D("a.txt"), c.old_target,
            std::string(c.old_target) == "ro" ? 0444 : 0644);
    SearchSettings.TargetPath = c.target_path;
    Keys(c.keys);
    EXPECT_EQ(ActOnFoundFile(Hit("a.txt")), c.esc);
    EXPECT_EQ(Exists(C("a.txt")), c.source_kept);
    if (c.source_kept) {
      EXPECT_EQ(Read(C("a.txt")), "data");
    }
    // Looks at the root of D: whatever the target path is, so the cases aimed at Q:, NEU and C:
    // expect "<missing>".
    EXPECT_EQ(Read(D("a.txt")), c.target_after);
    EXPECT_EQ(Shown(), c.lines);
    EXPECT_EQ(KeyWaiting(), c.keys_left);
  }
}

// A system entry is never copied, so a move must not delete it either:
// the J typed ahead stays unread.
TEST_F(FileActionsTest, MoveOfASystemFileKeepsIt) {
  SearchSettings.FileAction = kMove;
  mkfifo(C("fifo").c_str(), 0644);
  symlink("fifo", C("link").c_str());
  for (const char* name : {"fifo", "link"}) {
    SCOPED_TRACE(name);
    StartScreen();
    Keys("J");
    EXPECT_FALSE(ActOnFoundFile(Hit(name)));
    EXPECT_TRUE(Exists(C(name)));
    EXPECT_FALSE(Exists(D(name)));
    // The c_str() pointer belongs to a temporary string. That is enough, because Lines() copies
    // the text before the expression ends.
    EXPECT_EQ(Shown(), Lines({(std::string(" System Datei C:\\") +
                               (name[0] == 'f' ? "FIFO" : "LINK") +
                               " kann nicht kopiert werden")
                                  .c_str()}));
    EXPECT_TRUE(KeyWaiting());
  }
}

// A target drive of known free space: a 1 MiB tmpfs, mounted in a mount
// namespace of a child process. The child's exit code carries the result.
TEST_F(FileActionsTest, AFileAsLargeAsTheFreeSpaceIsRefused) {
  {
    int fd = open(C("exact.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    // ftruncate sets the size without writing data. The copy is refused when free space <= size:
    // 1048576 free against 1048576 is refused, against 1048575 it is allowed.
    ASSERT_EQ(ftruncate(fd, 1 << 20), 0);
    close(fd);
    fd = open(C("less.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, (1 << 20) - 1), 0);
    close(fd);
  }
  // The mount and the changed settings stay in the child. Failed expectations there would not
  // reach the parent's test result, so each check has its own exit code, and _exit skips the test
  // framework's normal shutdown.
  pid_t pid = fork();
  if (pid == 0) {
    // A mount namespace of its own needs privileges; without them the second try makes a user
    // namespace as well, in which the process gains them.
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      _exit(90);
    // The mounts are made private first, so that the tmpfs does not spread to the parent's
    // namespace. It must be in place before the first copy: TargetDirFd keeps its handle for the
    // same host path, and one opened earlier would still lead to the directory under the mount.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("zektest", d_.c_str(), "tmpfs", 0, "size=1M") != 0)
      _exit(91);
    SearchSettings.FileAction = kCopy;
    ActOnFoundFile(Hit("exact.bin"));
    ActOnFoundFile(Hit("less.bin"));
    // The refusal begins with a blank because its text starts with "$ ".
    std::vector<std::string> want = {
        " Kein Speicherplatz zum kopieren von C:\\EXACT.BIN",
        "Datei C:\\LESS.BIN nach D:\\LESS.BIN kopiert"};
    struct stat st;
    bool copied = stat(D("less.bin").c_str(), &st) == 0 &&
                  st.st_size == (1 << 20) - 1 && !Exists(D("exact.bin"));
    if (Shown() != want) _exit(1);
    if (!copied) _exit(2);
    // A move of the file that does not fit keeps it, J typed or not.
    StartScreen();
    SearchSettings.FileAction = kMove;
    Keys("J");
    ActOnFoundFile(Hit("exact.bin"));
    bool kept = stat(C("exact.bin").c_str(), &st) == 0 &&
                st.st_size == (1 << 20) && !Exists(D("exact.bin"));
    want = {" Kein Speicherplatz zum kopieren von C:\\EXACT.BIN"};
    // The J must still be waiting: after the refusal the move may not reach its deletion prompt.
    _exit(Shown() == want && kept && KeyWaiting() ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code to judge, so this is checked first.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 90) << "no mount namespace to test in";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The name shown joins the target path and the DOS name, while host ends in the long host name. A
// separator is added unless the path ends in "\", "/" or ":": D:\BACKUP gets "\", "out" gets "/",
// and D: stays as it is. For Q:, which is no drive here, host remains empty.
TEST_F(FileActionsTest, TargetPaths) {
  std::filesystem::create_directory(D("Backup"));
  std::filesystem::create_directory(c_ + "/out");
  Write(C("Long Name.txt"), "x");
  struct Case {
    Str target_path;
    const char* shown;
    std::string host;
  } cases[] = {
      {"D:\\", "D:\\LONGNA~1.TXT", D("Long Name.txt")},
      {"D:\\BACKUP\\", "D:\\BACKUP\\LONGNA~1.TXT", D("Backup/Long Name.txt")},
      {"D:\\BACKUP", "D:\\BACKUP\\LONGNA~1.TXT", D("Backup/Long Name.txt")},
      // A target is a directory, never a prefix of the name.
      {"D:\\BACKUP\\X", "D:\\BACKUP\\X\\LONGNA~1.TXT",
       D("Backup/X/Long Name.txt")},
      {"D:", "D:LONGNA~1.TXT", D("Long Name.txt")},
      {Str::FromBytes(d_ + "/Backup/"), "", D("Backup/Long Name.txt")},
      {Str::FromBytes(d_ + "/Backup"), "", D("Backup/Long Name.txt")},
      {"out", "out/LONGNA~1.TXT", C("out/Long Name.txt")},
      {"Q:\\", "Q:\\LONGNA~1.TXT", ""},
  };
  for (const Case& c : cases) {
    SearchSettings.TargetPath = c.target_path.str();
    CopyTarget t = TargetOf(Hit("Long Name.txt"));
    SCOPED_TRACE(c.target_path.str());
    // The paths below the test's own directory have no fixed text to compare, so their shown name
    // is left empty and only host is checked.
    if (*c.shown) {
      EXPECT_EQ(t.name, c.shown);
    }
    EXPECT_EQ(t.host, c.host);
  }
}

TEST_F(FileActionsTest, VolumeLabelsAndDirectoriesAreLeftAlone) {
  SearchSettings.FileAction = kDelete;
  std::filesystem::create_directory(C("dir"));
  // Built by hand with an empty host path, since the label does not come from a file in the tree.
  DosEntry label_entry;
  label_entry.name = "LABEL";
  label_entry.attr = kAttrLabel;
  FoundFile label{"C:\\LABEL", "", label_entry};
  // Two answers that would confirm both deletions if a prompt appeared; the blank page then proves
  // that none did.
  Keys("jj");
  EXPECT_FALSE(ActOnFoundFile(label));
  EXPECT_FALSE(ActOnFoundFile(Hit("dir")));
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(Exists(C("dir")));
}

// Plain output with a keyboard on a terminal shows the row of a waiting
// prompt; the keys come later, so the prompts really wait.
struct PromptCapture {
  // The terminal output writes into these strings through pointers, so the object has to stay in
  // place for as long as the output runs.
  std::string out, prompt;
  // One key for each prompt, 100 ms apart.
  explicit PromptCapture(std::string_view keys) {
    StartTerminalOutputWith(CaptureSetup(TerminalMode::kPlain, &out, &prompt));
    StartTestKeyboard(true);
    for (std::size_t i = 0; i < keys.size(); ++i)
      FeedKeys(keys.substr(i, 1), 100 * static_cast<int>(i + 1));
    StartKeys();
  }
  // The output is finished in the destructor's body, before the two strings are destroyed.
  ~PromptCapture() { FinishTerminalOutput(); }
};

TEST_F(FileActionsTest, PromptTexts) {
  Write(C("a.txt"), "new");
  Write(D("a.txt"), "old");
  SearchSettings.FileAction = kMove;
  // The first n keeps the old target, which still counts as a copy being there, so the move goes
  // on to the deletion prompt. One run thus shows both texts.
  PromptCapture screen("nn");
  EXPECT_FALSE(ActOnFoundFile(Hit("a.txt")));
  EXPECT_NE(screen.prompt.find(
                "Datei: A.TXT ist in D:\\ bereits vorhanden, überschreiben (J/N) ?"),
            std::string::npos)
      << screen.prompt;
  EXPECT_NE(screen.prompt.find("Soll Datei C:\\A.TXT gelöscht werden (J/N) ?"),
            std::string::npos)
      << screen.prompt;
}

// Uses a real pipe as stdin, because the wait has to last a measurable time; queued keys would be
// there at once.
TEST_F(FileActionsTest, TheStopwatchStandsWhileAPromptWaits) {
  Write(C("a.txt"), "data");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The original stdin is kept and put back at the end, as the tests that follow share this
  // process.
  int saved_stdin = dup(STDIN_FILENO);
  dup2(pipe_fds[0], STDIN_FILENO);
  close(pipe_fds[0]);
  StartKeyboardInput();
  StartKeys();
  // The thread owns the write end and closes it after the key, which ends the input. Its 400 ms
  // begin just before the stopwatch starts; the main thread sleeps for the first 100 of them, so
  // the prompt waits for about 300.
  std::thread typist([fd = pipe_fds[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(write(fd, "n", 1), 1);
    close(fd);
  });
  TimerStart();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  DeleteFoundFile(Hit("a.txt"));
  double elapsed = ElapsedSeconds();
  // Joined before the function can end, since destroying a thread that is still joinable
  // terminates the program.
  typist.join();
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
  StartTestKeyboard(false);
  EXPECT_EQ(Shown(), Lines({"Datei C:\\A.TXT nicht gelöscht."}));
  // The time before the prompt counts, the 300 ms of waiting do not.
  EXPECT_GE(elapsed, 0.1);
  // With the wait counted, the time would be close to 0.4 seconds, so this limit tells the two
  // apart and leaves room for a slow machine.
  EXPECT_LT(elapsed, 0.3);
}

}  // namespace
