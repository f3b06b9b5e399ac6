// The masks and the attribute, size and date filters, end to end: which
// entries of a fixture drive a run lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/run_zek.h"
#include "tests/tmux_pane.h"

namespace {

// Takes the order out of a comparison but keeps duplicates, so an entry listed twice still fails a
// test.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<std::string> OnC(std::vector<std::string> names) {
  for (std::string& n : names) n = "C:\\" + n;
  return Sorted(names);
}

// Makes the root of the tree drive C:, so a file made with tree.File("DOC") is expected as
// "C:\DOC".
class FilterRun : public testing::Test {
 protected:
  // Sets no starting directory, so the arguments must not depend on one. A bad exit status is
  // reported but the hits are still returned.
  std::vector<std::string> Hits(const std::vector<std::string>& args) {
    ZekCall call;
    call.args = args;
    call.env["ZEK_DRIVES"] = "C=" + tree.root;
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    return Sorted(r.HitPaths());
  }
  FixtureTree tree;
};

// The hits are bare file names for FilterRun, which OnC completes, and directory names for
// LongMaskRun.
struct MaskCase {
  std::vector<std::string> masks;
  std::vector<std::string> hits;
};

TEST_F(FilterRun, MasksMatchNameAndExtensionApart) {
  for (const char* name :
       {"README.DOC", "README.TXT", "DOC", "ABC.DOC", "AXCDEFGH.DOC",
        "AB.DOC", "ABC.DO", "TEXT.DOC", "TEST1.DAC", "TEXT.DO", "AB.TXT",
        "ABC.TXT", "ABCD.TXT", "AXYZ.TXT", "README", "X.TXT"})
    tree.File(name);
  const std::vector<std::string> all_txt = {"README.TXT", "AB.TXT", "ABC.TXT",
                                            "ABCD.TXT", "AXYZ.TXT", "X.TXT"};
  // What follows a star within the name is ignored: "A*B.TXT" finds AXYZ.TXT, and "*X.TXT" finds
  // all six TXT files. A question mark needs a character, so "AB?.TXT" leaves out AB.TXT as well
  // as ABCD.TXT. "*" has no extension and finds only the names without one.
  const MaskCase cases[] = {
      {{"*.DOC"}, {"README.DOC", "ABC.DOC", "AXCDEFGH.DOC", "AB.DOC",
                   "TEXT.DOC"}},
      {{"*.doc"}, {"README.DOC", "ABC.DOC", "AXCDEFGH.DOC", "AB.DOC",
                   "TEXT.DOC"}},
      {{"A?C*.DOC"}, {"ABC.DOC", "AXCDEFGH.DOC"}},
      {{"TE?T*.D?C"}, {"TEXT.DOC", "TEST1.DAC"}},
      {{"AB?.TXT"}, {"ABC.TXT"}},
      {{"ABC.TXT"}, {"ABC.TXT"}},
      {{"A*B.TXT"}, {"AB.TXT", "ABC.TXT", "ABCD.TXT", "AXYZ.TXT"}},
      {{"*X.TXT"}, all_txt},
      {{"*"}, {"DOC", "README"}},
      {{"README"}, {"README"}},
      {{"ABC*.TXT"}, {"ABC.TXT", "ABCD.TXT"}},
      {{"AB.TXT", "DOC"}, {"AB.TXT", "DOC"}},
      {{"NOTHING.XYZ"}, {}},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.masks[0]);
    EXPECT_EQ(Hits(c.masks), OnC(c.hits));
  }
  // All 16 fixtures, the two without an extension included.
  EXPECT_EQ(Hits({"*.*"}).size(), 16u);
}

// Holds the filter options alone; each test puts its own mask in front of them.
struct FilterCase {
  std::vector<std::string> args;
  std::vector<std::string> hits;
};

TEST_F(FilterRun, SizeBoundsAreExclusive) {
  // Each name carries the file's size, one pair on the bounds 100 and 200 and one pair just inside
  // them.
  for (int size : {100, 101, 199, 200})
    tree.File("S" + std::to_string(size) + ".BIN", std::string(size, 'x'));
  // With "/B+100" the file of exactly 100 bytes is missing, with "/B-200" the one of exactly 200.
  // The last two cases swap the options and expect the same hits.
  const FilterCase cases[] = {
      {{"/B+100"}, {"S101.BIN", "S199.BIN", "S200.BIN"}},
      {{"/B-200"}, {"S100.BIN", "S101.BIN", "S199.BIN"}},
      {{"/B+100", "/B-200"}, {"S101.BIN", "S199.BIN"}},
      {{"/B-200", "/B+100"}, {"S101.BIN", "S199.BIN"}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"*.BIN"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Hits(args), OnC(c.hits));
  }
}

TEST_F(FilterRun, DateBoundsAreExclusiveAndReachPast2044) {
  // MIDNIGHT.DAT lies exactly on the bound 01.03.97, its neighbours two seconds to either side.
  const std::pair<const char*, std::time_t> files[] = {
      {"MIDNIGHT.DAT", UtcTime(1997, 3, 1, 0, 0, 0)},
      {"AFTER.DAT", UtcTime(1997, 3, 1, 0, 0, 2)},
      {"BEFORE.DAT", UtcTime(1997, 2, 28, 23, 59, 58)},
      {"FUTURE.DAT", UtcTime(2050, 6, 1, 12, 0, 0)},
  };
  for (const auto& [name, t] : files) {
    tree.File(name);
    // Has to follow File, since writing the content would set the modification time anew.
    tree.Stamp(name, t);
  }
  // MIDNIGHT.DAT is in neither of the first two lists, as the bound itself counts on neither side.
  // In the third, 23:59:58 on 28 February is past the lower bound, which is that day's midnight.
  // The year 45 must mean 2045: read as 1945, it would let all four files through.
  const FilterCase cases[] = {
      {{"/D+01.03.97"}, {"AFTER.DAT", "FUTURE.DAT"}},
      {{"/D-01.03.97"}, {"BEFORE.DAT"}},
      {{"/D+28.02.97", "/D-01.03.97"}, {"BEFORE.DAT"}},
      {{"/D+01.01.45"}, {"FUTURE.DAT"}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"*.DAT"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Hits(args), OnC(c.hits));
  }
}

TEST_F(FilterRun, AttributeFilterNeedsEveryNamedAttribute) {
  tree.File("PLAIN.F");
  tree.File(".hid");
  tree.File("RO.F");
  // The mode comes after the content, because a file with mode 0444 cannot be opened for writing
  // by an ordinary user.
  tree.Mode("RO.F", 0444);
  tree.File(".hro");
  tree.Mode(".hro", 0444);
  tree.Fifo("PIPE.F");
  tree.Link("LINK.F", "PLAIN.F");
  // A leading dot makes a file hidden, and ".hid" is listed under the alias HID~1. A pipe and a
  // link count as "/S" even though the link points to a plain file. "/A" covers the other four, so
  // "/S" with "/A" finds nothing, while no option at all lists all six.
  const FilterCase cases[] = {
      {{"/H"}, {"HID~1", "HRO~1"}},
      {{"/R"}, {"RO.F", "HRO~1"}},
      {{"/H", "/R"}, {"HRO~1"}},
      {{"/A", "/H"}, {"HID~1", "HRO~1"}},
      {{"/S"}, {"PIPE.F", "LINK.F"}},
      {{"/A"}, {"PLAIN.F", "HID~1", "RO.F", "HRO~1"}},
      {{"/S", "/A"}, {}},
      {{}, {"PLAIN.F", "HID~1", "RO.F", "HRO~1", "PIPE.F", "LINK.F"}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
    std::vector<std::string> args = {"*.*"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Hits(args), OnC(c.hits));
  }
}

// Masks that do not fit 8.3 see the host name. Every file lies alone in a
// directory of its own with an 8.3 name, so a hit names its fixture by its
// directory, whatever alias the file has.
class LongMaskRun : public FilterRun {
 protected:
  // The literals are split after some escapes because a hex escape takes in every hex digit that
  // follows: the "b" of "bersicht" would otherwise become part of \xBC.
  void SetUp() override {
    const std::pair<const char*, const char*> files[] = {
        {"CM", "CMakeLists.txt"},
        {"J1", "a.json"},
        {"J2", "a.jsonl"},
        {"TG", "backup.tar.gz"},
        {"GZ", "other.gz"},
        {"RM", "README.markdown"},
        {"RD", "README.md"},
        {"N9", "ninechars.txt"},
        {"N8", "eightchr.txt"},
        {"UM", "\xC3\xBC" "bersicht_GR\xC3\x96\xC3\x9F" "EN.txt"},
        {"GV", "gr\xC3\xB6\xC3\x9F" "enverzeichnis.txt"},
        {"BL", "my file.txt"},
        {"CP", "walk_test.cpp"},
    };
    for (const auto& [dir, name] : files)
      tree.File(std::string(dir) + "/" + name);
  }
  // The directories of the hits.
  std::vector<std::string> HitDirs(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>&
                                       env = {}) {
    // args may be empty, leaving the masks to the ZEK variable. Starting in the root lets a list
    // file be named without a path.
    ZekCall call;
    call.args = args;
    call.env["ZEK_DRIVES"] = "C=" + tree.root;
    for (const auto& [k, v] : env) call.env[k] = v;
    call.cwd = tree.root;
    ZekResult r = RunZek(call);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> dirs;
    // Takes the part between the first two backslashes: in "C:\TG\BACKUP~1.GZ" the second is at 5,
    // so 5 - 3 = 2 characters from position 3 give "TG". A hit in the root itself would give its
    // file name and so fail the comparison.
    for (const std::string& p : r.HitPaths())
      dirs.push_back(p.substr(3, p.find('\\', 3) - 3));
    return Sorted(dirs);
  }
};

TEST_F(LongMaskRun, LongMasksMatchTheHostNameAndShortOnesTheDosName) {
  // "*.json" does not fit 8.3 and so leaves out a.jsonl. Nine question marks find ninechars.txt
  // but neither the eight characters of eightchr nor the ten of CMakeLists. The last case mixes
  // both kinds, and each mask keeps its own rule.
  const MaskCase cases[] = {
      {{"CMakeLists.txt"}, {"CM"}},
      {{"cmakelists.TXT"}, {"CM"}},
      {{"*.json"}, {"J1"}},
      {{"*.tar.gz"}, {"TG"}},
      {{"README.markdown"}, {"RM"}},
      {{"?????????.txt"}, {"N9"}},
      {{"\xC3\x9C" "bersicht_gr\xC3\xB6\xC3\x9F" "en.TXT"}, {"UM"}},
      {{"my file.txt"}, {"BL"}},
      {{"my*file.txt"}, {"BL"}},
      // 8.3 masks keep the DOS rules, aliases included: "*_test.cpp" is
      // "*.CPP", "*.gz" finds backup.tar.gz through BACKUP~1.GZ.
      {{"*_test.cpp"}, {"CP"}},
      {{"*.gz"}, {"GZ", "TG"}},
      {{"README"}, {}},
      {{"*.json", "*.CPP", "*.tar.gz", "README.md"}, {"CP", "J1", "RD", "TG"}},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.masks[0]);
    EXPECT_EQ(HitDirs(c.masks), Sorted(c.hits));
  }
}

TEST_F(LongMaskRun, ListFileAndEnvironmentGiveLongMasks) {
  // The last line is CP437, as a list file written on DOS: "größen...".
  tree.File("MASKEN.LST",
            "; beide Arten\r\n*.tar.gz\r\nREADME.markdown\r\n*.CPP\r\n"
            "gr\x94\xE1" "enverzeichnis.txt\r\n");
  // Four hits for four masks: the line that begins with a semicolon adds none, and the CR at the
  // line ends is not part of a mask.
  EXPECT_EQ(HitDirs({"@MASKEN.LST"}),
            (std::vector<std::string>{"CP", "GV", "RM", "TG"}));
  // With no arguments the variable alone supplies the mask.
  EXPECT_EQ(HitDirs({}, {{"ZEK", "*.tar.gz"}}),
            (std::vector<std::string>{"TG"}));
  // The variable adds to the command line and does not replace it: J1 comes from the argument, CM
  // and TG from ZEK.
  EXPECT_EQ(HitDirs({"*.json"}, {{"ZEK", "*.tar.gz CMakeLists.txt"}}),
            (std::vector<std::string>{"CM", "J1", "TG"}));
}

// Masks typed into the "/ASK" line, umlauts among them, are long masks as
// well once the line is changed.
TEST_F(LongMaskRun, OnATerminalTheAskLineGivesLongMasks) {
  ASSERT_TRUE(Tmux::Installed())
      << "tmux is not installed (scripts/setup.sh installs it)";
  Tmux tmux(tree.Path("tmux.socket"));
  ASSERT_TRUE(tmux.Start("cd " + ShellQuote(tree.root) + " && env ZEK_DRIVES=" +
                         ShellQuote("C=" + tree.root) + " TERM=xterm " +
                         ShellQuote(ZekBin()) + " CMakeLists.txt /ASK"));
  // Keys are sent only once the input line is on the screen with the mask from the command line in
  // it.
  ASSERT_TRUE(tmux.WaitFor("Paramtereingabe:  CMakeLists.txt")) << tmux.Screen();
  // Moves behind the existing mask, so the text sent next is added to it.
  tmux.Run("send-keys -t zek End");
  // With -l tmux sends the text as it is and does not look for key names in it.
  tmux.Run("send-keys -t zek -l " +
           ShellQuote(" *.tar.gz \xC3\xBC" "bersicht_gr\xC3\xB6\xC3\x9F" "en.txt"));
  // The end of the typed text has to be on the screen before Enter is sent.
  ASSERT_TRUE(tmux.WaitFor("en.txt")) << tmux.Screen();
  tmux.Run("send-keys -t zek Enter");
  ASSERT_TRUE(tmux.WaitFor(Tmux::Ended(0))) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("Suchmaske .. : CMakeLists.txt *.tar.gz \xC3\xBC"
                        "bersicht_gr\xC3\xB6\xC3\x9F" "en.txt"),
            std::string::npos)
      << screen;
  for (const char* dir : {"C:\\CM\\", "C:\\TG\\", "C:\\UM\\"})
    EXPECT_NE(screen.find(dir), std::string::npos) << dir << "\n" << screen;
  // The loop above shows that the three expected directories are listed; the count rules out a
  // fourth hit.
  EXPECT_NE(screen.find("3 File(s)"), std::string::npos) << screen;
}

}  // namespace
