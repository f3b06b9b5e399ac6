// What a user gets from `cmake --install` and from the Debian package:
// the files in their places, the installed program searching, the
// installed shell functions finding it without settings, the sample tools
// and the manual page found by man.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "support/test_temp_dir.h"
#include "tests/run_command.h"
#include "tests/run_zek.h"

namespace {

namespace fs = std::filesystem;

// Paths are relative to the install prefix. Two tests compare this set as a whole, the package
// test with "./usr/" before each entry, so an extra file fails them just as a missing one does: a
// new install rule needs its entry here.
const std::set<std::string> kInstalledFiles = {
    "bin/zek",
    "share/man/man1/zek.1",
    "share/zek/ARCVIEW.BAT",
    "share/zek/EDIT.BAT",
    "share/zek/VIEW.BAT",
    "share/zek/zek.fish",
    "share/zek/zek.sh",
};

// Every file below root (directories left out), relative to it.
std::set<std::string> FilesBelow(const std::string& root) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) files.insert(fs::relative(e.path(), root).string());
  return files;
}

// One install into a temporary prefix, shared by the tests of the suite.
class Installed : public testing::Test {
 protected:
  // Runs once before the first test of the suite and only stores the outcome. SetUp checks it, so
  // a failed install fails each test with the installer's own output, before the test body runs.
  static void SetUpTestSuite() {
    prefix_dir = std::make_unique<TestTempDir>();
    install = RunCommand({ZEK_TEST_CMAKE, "--install", ZEK_TEST_BUILD_DIR,
                           "--prefix", prefix_dir->path});
  }
  static void TearDownTestSuite() { prefix_dir.reset(); }

  void SetUp() override {
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    prefix = prefix_dir->path;
  }

  static std::unique_ptr<TestTempDir> prefix_dir;
  static CommandResult install;
  std::string prefix;
};

std::unique_ptr<TestTempDir> Installed::prefix_dir;
CommandResult Installed::install;

TEST_F(Installed, EveryFileIsInItsPlace) {
  EXPECT_EQ(FilesBelow(prefix), kInstalledFiles);
  // The set comparison above says nothing of file modes, so the execute permission is asked for
  // separately.
  EXPECT_EQ(access((prefix + "/bin/zek").c_str(), X_OK), 0);
  // These are source paths; the installed place follows from the file name alone: man/zek.1 goes
  // to share/man/man1/zek.1, tools/VIEW.BAT to share/zek/VIEW.BAT. The program is left out because
  // it is built and has no source file to equal.
  for (const char* f : {"shell/zek.sh", "shell/zek.fish", "man/zek.1",
                        "tools/VIEW.BAT", "tools/EDIT.BAT",
                        "tools/ARCVIEW.BAT"}) {
    SCOPED_TRACE(f);
    std::string name = fs::path(f).filename();
    std::string dir = name == "zek.1" ? "/share/man/man1/" : "/share/zek/";
    EXPECT_EQ(ReadFileBytes(prefix + dir + name),
              ReadFileBytes(std::string(ZEK_TEST_SOURCE_DIR) + "/" + f));
  }
}

// A fixture with one hit, C:\DOCS\BRIEF.TXT, among other files.
struct OneHitTree {
  FixtureTree tree;
  OneHitTree() {
    // The two other files each share one half of the name, OTHER.TXT the extension and BRIEF.DOC
    // the stem, so a search that ignores either half reports more than one hit.
    tree.File("c/DOCS/BRIEF.TXT", "Sehr geehrte Damen und Herren");
    tree.File("c/DOCS/OTHER.TXT", "x");
    tree.File("c/NOTES/BRIEF.DOC", "y");
    tree.Dir("work");
  }
  // Maps drive C to the tree's c directory, which is how c/DOCS/BRIEF.TXT comes to be reported as
  // C:\DOCS\BRIEF.TXT. The call holds paths into the tree, so this object must outlive the run.
  ZekCall Call(const std::string& bin) const {
    ZekCall call;
    call.bin = bin;
    call.args = {"BRIEF.TXT"};
    call.env["ZEK_DRIVES"] = "C=" + tree.Path("c");
    call.env["TMPDIR"] = tree.Path("work");
    call.cwd = tree.Path("work");
    return call;
  }
};

TEST_F(Installed, TheInstalledProgramSearches) {
  OneHitTree t;
  ZekResult r = RunZek(t.Call(prefix + "/bin/zek"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.HitPaths(), std::vector<std::string>{"C:\\DOCS\\BRIEF.TXT"})
      << r.out;
  EXPECT_EQ(r.end_dir, t.tree.Path("c/DOCS"));
}

// The installed function, loaded as the README says and given no setting:
// it must run the program installed beside it, not one found in PATH.
TEST_F(Installed, TheInstalledFunctionFindsTheInstalledProgram) {
  // Each script prints the function's status, a newline and the shell's directory. Exit code 90
  // sets a failed cd apart from a failed search. The flags keep the user's startup files out and
  // end in -c, because the script is appended right behind them.
  struct Shell {
    const char* name;
    std::vector<std::string> flags;
    const char* script;
  } shells[] = {
      {"bash", {"--norc", "--noprofile", "-c"},
       ". \"$ZEK_PREFIX/share/zek/zek.sh\"; cd \"$START\" || exit 90;"
       " zek BRIEF.TXT > /dev/null; printf '%s\\n%s' $? \"$PWD\""},
      {"zsh", {"-f", "-c"},
       ". \"$ZEK_PREFIX/share/zek/zek.sh\"; cd \"$START\" || exit 90;"
       " zek BRIEF.TXT > /dev/null; printf '%s\\n%s' $? \"$PWD\""},
      {"fish", {"--no-config", "-c"},
       "source \"$ZEK_PREFIX/share/zek/zek.fish\"; cd \"$START\"; or exit 90;"
       " zek BRIEF.TXT > /dev/null; printf '%s\\n%s' $status \"$PWD\""},
  };
  for (const Shell& s : shells) {
    SCOPED_TRACE(s.name);
    std::string shell = FindTool(s.name);
    ASSERT_FALSE(shell.empty()) << s.name << " is not installed "
                                << "(scripts/setup.sh installs it)";
    OneHitTree t;
    // A zek in PATH that must not be the one run.
    t.tree.File("decoy/zek", "#!/bin/sh\nexit 99\n");
    t.tree.Mode("decoy/zek", 0755);
    std::vector<std::string> argv = {shell};
    argv.insert(argv.end(), s.flags.begin(), s.flags.end());
    argv.push_back(s.script);
    // The decoy stands first in PATH, so a function that looked the program up by name would get
    // it, and with it no change of directory. The nullopt entries are settings that must not come
    // from the tester's environment, since the function is to work without them.
    CommandEnv env = {{"ZEK_PREFIX", prefix},
                {"START", t.tree.Path("work")},
                {"PATH", t.tree.Path("decoy") + ":/usr/bin:/bin"},
                {"ZEK_DRIVES", "C=" + t.tree.Path("c")},
                {"TMPDIR", t.tree.Path("work")},
                {"TERM", "dumb"},
                {"ZEK_BIN", std::nullopt},
                {"ZEK_CWD_FILE", std::nullopt},
                {"ZEK", std::nullopt},
                {"PROMPT", std::nullopt}};
    CommandResult r = RunCommand(argv, env);
    EXPECT_EQ(r.status, 0) << r.err;
    // The first line is the status the shell saw, the second its own directory: a child process
    // cannot change that, so the function itself must have done the cd.
    EXPECT_EQ(r.out, "0\n" + t.tree.Path("c/DOCS")) << r.err;
  }
}

TEST_F(Installed, ManFindsTheInstalledPage) {
  std::string man = FindTool("man");
  ASSERT_FALSE(man.empty()) << "man is not installed (scripts/setup.sh)";
  // MANPATH replaces man's usual search path, so the page can only come from the prefix, found by
  // name through its man1 directory. The UTF-8 locale lets the umlaut through.
  CommandResult r = RunCommand({man, "zek"},
                                {{"MANPATH", prefix + "/share/man"},
                                 {"MANPAGER", "cat"},
                                 {"PAGER", "cat"},
                                 {"MANWIDTH", "80"},
                                 {"LANG", "C.UTF-8"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ZEK(1)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ÜBERSICHT"), std::string::npos) << r.out;
}

// The text after prefix up to the next quote, on the first line of text
// that begins with line_start; empty when there is none.
std::string QuotedAfter(const std::string& text, const std::string& line_start,
                        const std::string& prefix) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // rfind at position 0 is a starts-with test. The first line that passes it decides: if prefix
    // is not in it the result is empty, even when a later line would match.
    if (line.rfind(line_start, 0) != 0) continue;
    std::size_t from = line.find(prefix);
    if (from == std::string::npos) return "";
    from += prefix.size();
    // From .TH ZEK 1 "d" "zek 2.36" "s", where prefix is a quote, zek and a space, this gives
    // 2.36. Without a closing quote the count is huge and substr cuts it to the rest of the line.
    return line.substr(from, line.find('"', from) - from);
  }
  return "";
}

// The installed page renders in man and passes groff's lint, and the
// program, the page's footer and the package give the one version.
TEST_F(Installed, PageRendersAndEveryPartGivesOneVersion) {
  const std::string page = prefix + "/share/man/man1/zek.1";
  std::string man = FindTool("man");
  std::string groff = FindTool("groff");
  ASSERT_FALSE(man.empty() || groff.empty())
      << "man and groff are installed by scripts/setup.sh";
  CommandResult shown = RunCommand({man, "-l", page},
                                   {{"MANPAGER", "cat"},
                                    {"PAGER", "cat"},
                                    {"MANWIDTH", "80"},
                                    {"LANG", "C.UTF-8"}});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.err, "");
  // -z holds back the formatted page, leaving only diagnostics. Warnings alone do not change
  // groff's exit status, hence the check that standard error is empty.
  CommandResult lint = RunCommand({groff, "-k", "-man", "-ww", "-z", page});
  EXPECT_EQ(lint.status, 0);
  EXPECT_EQ(lint.err, "");

  CommandResult program = RunCommand({prefix + "/bin/zek", "--version"});
  ASSERT_EQ(program.status, 0) << program.err;
  ASSERT_EQ(program.out.rfind("ZEK ", 0), 0u) << program.out;
  // Drops the four characters of "ZEK ", so "ZEK 2.36\n" becomes "2.36\n" and, after pop_back,
  // "2.36". The emptiness check must come before back(), which is undefined on an empty string.
  std::string version = program.out.substr(4);
  ASSERT_FALSE(version.empty());
  ASSERT_EQ(version.back(), '\n');
  version.pop_back();
  EXPECT_EQ(version, "2.36");
  // .TH ZEK 1 "date" "zek VERSION" "section name"
  EXPECT_EQ(QuotedAfter(ReadFileBytes(page), ".TH ", "\"zek "), version);
  EXPECT_NE(shown.out.find("zek " + version), std::string::npos);
  // set(CPACK_PACKAGE_VERSION "VERSION")
  EXPECT_EQ(QuotedAfter(ReadFileBytes(std::string(ZEK_TEST_BUILD_DIR) +
                                      "/CPackConfig.cmake"),
                        "set(CPACK_PACKAGE_VERSION ", "\""),
            version);
}

// The sample tools, run as the result browser runs them, with the four
// host arguments of a hit.
TEST_F(Installed, TheSampleToolsActOnTheirFirstArgument) {
  FixtureTree tree;
  tree.File("docs/BRIEF.TXT", "Inhalt des Briefs\n");
  tree.File("docs/in/a.txt", "a");
  std::string docs = tree.Path("docs") + "/";
  ASSERT_EQ(RunCommand({"tar", "-cf", docs + "pack.tar", "-C", docs, "in"})
                .status,
            0);
  ASSERT_EQ(RunCommand({"tar", "-czf", docs + "pack.tar.gz", "-C", docs,
                         "in"})
                .status,
            0);
  tree.File("docs/odd.xyz", "z");
  // An extension ARCVIEW.BAT does not know still counts as handled: the last case expects a
  // message and, like the others, status 0.
  struct Case {
    const char* tool;
    std::vector<std::string> args;  // name, extension
    std::string env_name, env_value;
    std::string expected;           // in the output
  } cases[] = {
      {"VIEW.BAT", {"BRIEF", ".TXT"}, "", "", "Inhalt des Briefs"},
      {"EDIT.BAT", {"BRIEF", ".TXT"}, "EDITOR", "printf <%s>",
       "<" + docs + "BRIEF.TXT>"},
      {"ARCVIEW.BAT", {"pack", ".tar"}, "", "", "in/a.txt"},
      {"ARCVIEW.BAT", {"pack.tar", ".gz"}, "", "", "in/a.txt"},
      {"ARCVIEW.BAT", {"odd", ".xyz"}, "", "",
       "keine Archivart für .xyz bekannt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args[0] + c.args[1]);
    // For the second archive the tool gets docs/pack.tar.gz, pack.tar, .gz and docs/ as $1 to $4,
    // the paths being absolute. Starting it through /bin/sh means the script needs no execute
    // permission.
    std::vector<std::string> argv = {"/bin/sh", prefix + "/share/zek/" + c.tool,
                 docs + c.args[0] + c.args[1], c.args[0], c.args[1], docs};
    CommandEnv env = {{"PAGER", "cat"}, {"EDITOR", std::nullopt}};
    // Replaces the nullopt for EDITOR where a case gives its own value. With printf <%s> as the
    // editor, the brackets in the output show exactly which argument the tool passed on.
    if (!c.env_name.empty()) env[c.env_name] = c.env_value;
    CommandResult r = RunCommand(argv, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out << r.err;
  }
}

// The Debian package: built by cpack from the same install rules, its
// files under /usr, and its program working once unpacked.
TEST(DebianPackage, HoldsTheInstalledFilesUnderUsr) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"})
    ASSERT_FALSE(FindTool(tool).empty())
        << tool << " is not installed (scripts/setup.sh installs it)";
  TestTempDir out;
  CommandResult built =
      RunCommand({ZEK_TEST_CPACK, "-G", "DEB", "-B", out.path, "--config",
                   std::string(ZEK_TEST_BUILD_DIR) + "/CPackConfig.cmake"});
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  std::vector<std::string> debs;
  for (const auto& e : fs::directory_iterator(out.path)) {
    std::string name = e.path().filename();
    // cpack also leaves its working directory in out, so entries are picked by name: zek_ in front
    // and .deb at the end.
    if (name.rfind("zek_", 0) == 0 && name.size() > 4 &&
        name.substr(name.size() - 4) == ".deb")
      debs.push_back(e.path());
  }
  ASSERT_EQ(debs.size(), 1u) << built.out;
  const std::string deb = debs[0];

  CommandResult list = RunCommand({"dpkg-deb", "-c", deb});
  ASSERT_EQ(list.status, 0) << list.err;
  // Lines end in the path, "./usr/bin/zek"; directories end in "/".
  std::set<std::string> files;
  std::size_t pos = 0;
  while (pos < list.out.size()) {
    std::size_t end = list.out.find('\n', pos);
    if (end == std::string::npos) end = list.out.size();
    std::string line = list.out.substr(pos, end - pos);
    pos = end + 1;
    // Looks for the path with the space before it; at + 1 then drops that space. An empty line has
    // no match, so back() is not reached for it.
    std::size_t at = line.find(" ./");
    if (at == std::string::npos || line.back() == '/') continue;
    files.insert(line.substr(at + 1));
  }
  std::set<std::string> expected;
  for (const std::string& f : kInstalledFiles) expected.insert("./usr/" + f);
  EXPECT_EQ(files, expected) << list.out;

  CommandResult fields =
      RunCommand({"dpkg-deb", "-f", deb, "Package", "Depends"});
  EXPECT_EQ(fields.status, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: zek"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libc6"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libstdc++6"), std::string::npos) << fields.out;

  TestTempDir root;
  // -x only unpacks the files; nothing is installed and no package script runs, so the test needs
  // no root rights.
  ASSERT_EQ(RunCommand({"dpkg-deb", "-x", deb, root.path}).status, 0);
  OneHitTree t;
  ZekResult r = RunZek(t.Call(root.path + "/usr/bin/zek"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.HitPaths(), std::vector<std::string>{"C:\\DOCS\\BRIEF.TXT"})
      << r.out;
}

}  // namespace
