#include "support/dos_names.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The mapping of a directory as host name -> DOS name.
std::map<std::string, std::string> Map(std::vector<std::string_view> hosts) {
  std::vector<Text<12>> names = MapDosNames(hosts);
  std::map<std::string, std::string> m;
  for (std::size_t i = 0; i < hosts.size(); ++i)
    m[std::string(hosts[i])] = names[i].str();
  return m;
}

}  // namespace

TEST(DosNames, ValidNames) {
  struct Case {
    std::string_view name;
    bool valid;
  } cases[] = {
      {"A", true},           {"README.TXT", true},   {"ABCDEFGH.IJK", true},
      {"ABCDEFGHI", false},  {"A.ABCD", false},      {"A.", false},
      {".A", false},         {"", false},            {"A.B.C", false},
      {"readme.txt", false}, {"A B", false},         {"A+B", false},
      {"!#$%&'()", true},    {"-@^_{}~`.X", true},   {"M\x9ALLER.TXT", true},
      {"A[1]", false},       {"A;B", false},         {"\xFF", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidDosName(c.name), c.valid) << c.name;
}

TEST(DosNames, NamesAndAliases) {
  auto m = Map({"README.TXT", "Readme.txt", "my holiday notes.final.txt",
                ".bashrc", "Müller.txt", "a\xFF" "b.txt", "esc\x1b" "x",
                "+++", "archive.tar.gz", "lower.c", "trailing.",
                "...", "a b", "AB~1"});
  EXPECT_EQ(m["README.TXT"], "README.TXT");
  EXPECT_EQ(m["Readme.txt"], "README~1.TXT");
  EXPECT_EQ(m["my holiday notes.final.txt"], "MYHOLI~1.TXT");
  EXPECT_EQ(m[".bashrc"], "BASHRC~1");
  EXPECT_EQ(m["Müller.txt"], "M\x9ALLER.TXT");
  EXPECT_EQ(m["a\xFF" "b.txt"], "A_B~1.TXT");  // substituted byte: alias
  EXPECT_EQ(m["esc\x1b" "x"], "ESC_X~1");       // no control byte survives
  EXPECT_EQ(m["+++"], "_~1");
  EXPECT_EQ(m["archive.tar.gz"], "ARCHIV~1.GZ");
  EXPECT_EQ(m["lower.c"], "LOWER.C");
  EXPECT_EQ(m["trailing."], "TRAILI~1");
  EXPECT_EQ(m["..."], "_~2");                   // after "+++" in byte order
  EXPECT_EQ(m["a b"], "AB~2");                  // AB~1 stands in the directory
  EXPECT_EQ(m["AB~1"], "AB~1");
}

TEST(DosNames, CollidingNamesFirstInByteOrderKeepsTheName) {
  // Whatever the order of the list: the name that needs no case change
  // keeps the 8.3 name, the others are numbered in byte order.
  auto m = Map({"readme.txt", "README.TXT", "Readme.txt"});
  EXPECT_EQ(m["README.TXT"], "README.TXT");
  EXPECT_EQ(m["Readme.txt"], "README~1.TXT");
  EXPECT_EQ(m["readme.txt"], "README~2.TXT");
  // Without an unchanged name the first in byte order keeps it.
  m = Map({"readme.txt", "Readme.txt"});
  EXPECT_EQ(m["Readme.txt"], "README.TXT");
  EXPECT_EQ(m["readme.txt"], "README~1.TXT");
}

TEST(DosNames, AliasNumbersSkipStandingNamesAndShrinkTheBase) {
  std::vector<std::string> hosts = {"LONGFI~2.TXT"};
  for (int i = 0; i < 120; ++i)
    hosts.push_back("longfile name " + std::to_string(1000 + i) + ".txt");
  std::vector<std::string_view> views(hosts.begin(), hosts.end());
  auto m = Map(views);
  EXPECT_EQ(m["LONGFI~2.TXT"], "LONGFI~2.TXT");
  EXPECT_EQ(m["longfile name 1000.txt"], "LONGFI~1.TXT");
  EXPECT_EQ(m["longfile name 1001.txt"], "LONGFI~3.TXT");
  EXPECT_EQ(m["longfile name 1008.txt"], "LONGF~10.TXT");
  EXPECT_EQ(m["longfile name 1098.txt"], "LONG~100.TXT");
  std::set<std::string> all;
  for (auto& [host, dos] : m) {
    EXPECT_TRUE(IsValidDosName(dos)) << dos;
    EXPECT_TRUE(all.insert(dos).second) << "twice: " << dos;
  }
}

TEST(DosNames, StemsThatMeetInShortenedAliasesShareTheirNumbers) {
  // AAAAAA, AAAAAB and AAAAAC all shorten to AAAAA~nn; a name standing
  // as AAAAA~15 is skipped as well. Numbers go in byte order of the host
  // names: xyz0, xyz1, xyz10, xyz11, xyz2, ...
  std::vector<std::string> hosts = {"AAAAA~15"};
  for (char stem : {'a', 'b', 'c'})
    for (int i = 0; i < 12; ++i)
      hosts.push_back(std::string("aaaaa") + stem + "xyz" + std::to_string(i));
  std::vector<std::string_view> views(hosts.begin(), hosts.end());
  auto m = Map(views);
  struct Case {
    const char* host;
    const char* dos;
  } cases[] = {
      {"aaaaaaxyz0", "AAAAAA~1"},  {"aaaaaaxyz6", "AAAAAA~9"},
      {"aaaaaaxyz10", "AAAAAA~3"}, {"aaaaaaxyz9", "AAAAA~12"},
      {"aaaaabxyz7", "AAAAA~13"},  {"aaaaabxyz8", "AAAAA~14"},
      {"aaaaabxyz9", "AAAAA~16"},  {"aaaaacxyz7", "AAAAA~17"},
      {"aaaaacxyz9", "AAAAA~19"},  {"AAAAA~15", "AAAAA~15"},
  };
  for (const Case& c : cases) EXPECT_EQ(m[c.host], c.dos) << c.host;
  std::set<std::string> all;
  for (auto& [host, dos] : m) EXPECT_TRUE(all.insert(dos).second) << dos;
}

TEST(DosNames, FlatDirectoryOfStemsThatMeetMapsQuickly) {
  // file10000 .. file409999: forty stems FILE10 .. FILE49 whose aliases
  // meet in FILE1~nn, FILE~nnn and FIL~nnnn; compared with as many names
  // of one stem, whatever the build's speed.
  auto time_of = [](const std::vector<std::string>& hosts) {
    std::vector<std::string_view> views(hosts.begin(), hosts.end());
    auto start = std::chrono::steady_clock::now();
    std::vector<Text<12>> names = MapDosNames(views);
    auto took = std::chrono::steady_clock::now() - start;
    std::set<std::string> distinct;
    for (auto& n : names) distinct.insert(n.str());
    EXPECT_EQ(distinct.size(), hosts.size());
    return took;
  };
  std::vector<std::string> meeting, one_stem;
  for (int i = 0; i < 400000; ++i) {
    meeting.push_back("file" + std::to_string(10000 + i));
    one_stem.push_back("a long name " + std::to_string(i));
  }
  auto linear = time_of(one_stem);
  // Stepping over the other stems' numbers takes many times as long.
  EXPECT_LT(time_of(meeting), 3 * linear + std::chrono::milliseconds(200));
}

TEST(DosNames, SameDirectoryGivesSameNamesInAnyOrder) {
  std::vector<std::string_view> a = {"x y", "x  y", "X.Y", "x.y", ".x y"};
  std::vector<std::string_view> b(a.rbegin(), a.rend());
  EXPECT_EQ(Map(a), Map(b));
}

TEST(DosNames, TenThousandLongNamesMapQuickly) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 10000; ++i)
    hosts.push_back("a rather long file name " + std::to_string(i) + ".data");
  std::vector<std::string_view> views(hosts.begin(), hosts.end());
  // The time this thread spends computing, not the wall clock: other
  // tests running beside it on a busy machine do not count.
  auto cpu_now = [] {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
  };
  auto start = cpu_now();
  std::vector<Text<12>> names = MapDosNames(views);
  auto took = cpu_now() - start;
  std::set<std::string> distinct;
  for (auto& n : names) distinct.insert(n.str());
  EXPECT_EQ(distinct.size(), hosts.size());
  // A quadratic search for free numbers takes seconds here.
  EXPECT_LT(took, std::chrono::milliseconds(500));
}

TEST(DosNames, EachDirectoryMapsAsIfItCameFirst) {
  // One thread keeps the mapping's tables from one directory to the next:
  // directories small and large, with aliases and without, mapped one
  // after another give what each gives on a thread that maps nothing else.
  std::vector<std::vector<std::string>> dirs(6);
  dirs[0] = {"README.TXT", "readme.txt", "Read Me.txt", "a.b.c", "+++"};
  for (int i = 0; i < 40; ++i)
    dirs[1].push_back("read me " + std::to_string(i) + ".txt");
  dirs[2] = dirs[0];
  for (int i = 0; i < 300; ++i)
    dirs[3].push_back("FILE" + std::to_string(i) + " long name.txt");
  for (int i = 0; i < 5000; ++i)
    dirs[4].push_back("report number " + std::to_string(i * 7 % 5000));
  dirs[5] = dirs[1];
  auto map = [](const std::vector<std::string>& dir) {
    std::vector<std::string_view> views(dir.begin(), dir.end());
    std::vector<std::string> out;
    for (const Text<12>& name : MapDosNames(views)) out.push_back(name.str());
    return out;
  };
  std::vector<std::vector<std::string>> first(dirs.size());
  for (std::size_t d = 0; d < dirs.size(); ++d)
    std::thread([&] { first[d] = map(dirs[d]); }).join();
  for (int round = 0; round < 2; ++round)
    for (std::size_t d = 0; d < dirs.size(); ++d)
      EXPECT_EQ(map(dirs[d]), first[d]) << "directory " << d;
}

TEST(DosNames, Wildcards) {
  struct Case {
    std::string_view pattern, name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},   {"*.*", "README", true},
      {"*", "README", true},         {"*", "README.TXT", false},
      {"*.", "README", true},        {"*.TXT", "A.TXT", true},
      {"*.txt", "A.TXT", true},      {"R?ADME.*", "README.C", true},
      {"READ?.TXT", "READ.TXT", true}, {"READ?.TXT", "READX.TXT", true},
      {"READ?.TXT", "READXY.TXT", false}, {"RE*X.TXT", "README.TXT", true},
      {"README.TXT", "README.TXT", true}, {"README.TX", "README.TXT", false},
      {"*.*", ".", true},            {"*.*", "..", true},
      {"*.TXT", ".", false},         {"?", "AB", false},
      {"m\x81ller.*", "M\x9ALLER.TXT", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosNameMatches(c.pattern, c.name), c.match)
        << c.pattern << " " << c.name;
  EXPECT_TRUE(HasWildcards("A?.B"));
  EXPECT_FALSE(HasWildcards("C:\\A.B"));
}
