/*
 * Runs the mask tests and the attribute, size and date filters over tables of cases. MatchMasks
 * and the filters read the globals MaskTable and SearchSettings, so a test that uses them calls
 * StartSettings first and then sets what it needs. Masks get into the table either through
 * SetMasks, which writes the 8.3 parts directly, or through the option parser's SplitWords. Long
 * patterns are also passed straight to MatchLongMask, and random ones are checked against
 * PlainLongMatch, a slower rule that is easier to verify.
 */
#include "search/matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "options/long_masks.h"
#include "options/option_parser.h"
#include "options/settings.h"
#include "support/dos_time.h"
#include "support/host_case.h"

namespace {

// Fills only the 8.3 parts. MatchMasks takes the 8.3 route for a mask while its LongPattern is
// empty, so this relies on StartSettings leaving the patterns empty and the count at zero.
void SetMasks(std::initializer_list<std::pair<const char*, const char*>> masks) {
  StartSettings();
  for (auto [name, ext] : masks) {
    int i = MaskTable.MaskCount++;
    MaskTable.NamePart[i] = Text<8>::FromBytes(name);
    MaskTable.ExtPart[i] = Text<3>::FromBytes(ext);
  }
}

// One mask against one file. The split keeps the dot with the extension, as MatchMasks expects:
// "README.DOC" gives "README" and ".DOC", and the dot is dropped before the comparison with "DOC".
bool Matches(const char* mask_name, const char* mask_ext, const char* file) {
  SetMasks({{mask_name, mask_ext}});
  Text<8> base;
  Text<4> ext;
  SplitDosName(file, base, ext);
  return MatchMasks(base.view(), ext.view(), file);
}

// Base and extension must both fit. "DOC" has no dot, so its extension is empty and "*.DOC" misses
// it. "TEXT.DO" fails "D?C" because the extension ends after two characters while the mask still
// wants its "C".
TEST(Matcher, MaskEdgeCases) {
  struct Case {
    const char* name;
    const char* ext;
    const char* file;
    bool hit;
  } cases[] = {
      {"*", "DOC", "README.DOC", true},
      {"*", "DOC", "README.TXT", false},
      {"*", "DOC", "DOC", false},
      {"A?C*", "DOC", "ABC.DOC", true},
      {"A?C*", "DOC", "AXCDEFGH.DOC", true},
      {"A?C*", "DOC", "AB.DOC", false},
      {"A?C*", "DOC", "ABC.DO", false},
      {"TE?T*", "D?C", "TEXT.DOC", true},
      {"TE?T*", "D?C", "TEST1.DAC", true},
      {"TE?T*", "D?C", "TEXT.DO", false},
      {"AB?", "TXT", "AB.TXT", false},
      {"AB?", "TXT", "ABC.TXT", true},
      {"ABC", "TXT", "ABCD.TXT", false},
      {"A*B", "TXT", "AXYZ.TXT", true},  // nothing after "*" is looked at
      {"*X", "TXT", "ABC.TXT", true},
      {"*", "", "README", true},         // "*" without a dot
      {"*", "", "README.TXT", false},
      {"README", "", "README", true},
      {"README", "", "README.TXT", false},
      {"*", "*", "ANY.EXT", true},
      {"*", "*", "NOEXT", true},
      {"ABC*", "TXT", "AB.TXT", false},  // the name ends before the "*"
  };
  for (const Case& c : cases)
    EXPECT_EQ(Matches(c.name, c.ext, c.file), c.hit)
        << c.name << "." << c.ext << " vs " << c.file;
}

// ".TXT" misses the first mask and is hit by the second, so a miss must not end the loop over the
// masks.
TEST(Matcher, AnyOfSeveralMasks) {
  SetMasks({{"*", "DOC"}, {"*", "TXT"}});
  EXPECT_TRUE(MatchMasks("A", ".TXT", "a.txt"));
  EXPECT_TRUE(MatchMasks("A", ".DOC", "a.doc"));
  EXPECT_FALSE(MatchMasks("A", ".BAT", "a.bat"));
}

// The sharp s has no two-letter form here: "STRA" fits, then the pattern's sharp s meets "S" and,
// with no star to go back to, the match fails. On an empty name only trailing stars are skipped,
// so "**.*.*" stops at its first dot and fails.
TEST(Matcher, LongMaskAgainstTheWholeHostName) {
  struct Case {
    const char* mask;
    const char* host;
    bool hit;
  } cases[] = {
      {"CMakeLists.txt", "CMakeLists.txt", true},
      {"cmakelists.TXT", "CMakeLists.txt", true},
      {"CMakeLists.txt", "CMakeLists.txt~", false},  // the whole name
      {"CMakeLists.txt", "xCMakeLists.txt", false},
      {"*.json", "a.json", true},
      {"*.json", "a.jsonl", false},
      {"*.tar.gz", "backup.tar.gz", true},
      {"*.tar.gz", "backup.tar.gz.part", false},
      {"*.tar.gz", ".tar.gz", true},  // "*" may be empty
      {"*.tar.gz", "backup.tgz", false},
      {"a*b*c.d.e", "a-x.b-y.c.d.e", true},  // "*" runs over dots
      {"a*b*c.d.e", "a-x.c-y.b.d.e", false},
      {"?????????.txt", "ninechars.txt", true},
      {"?????????.txt", "eightchr.txt", false},
      {"?????????.txt", "tencharsxx.txt", false},
      {"?????????.txt", "n\xC3\xAFnechars.txt", true},  // 9 characters, 10 bytes
      {"?????????.txt", "\xC3\xA4\xC3\xB6\xC3\xBC" "chars1.txt", true},
      {"\xC3\x9C" "bersicht_Gr\xC3\xB6\xC3\x9F" "en.txt",  // Ü ö ß
       "\xC3\xBC" "BERSICHT_gr\xC3\x96\xC3\x9F" "EN.TXT", true},
      {"stra\xC3\x9F" "enverzeichnis.txt", "STRASSENVERZEICHNIS.TXT", false},
      {"my file.txt", "My File.TXT", true},
      {"my file.txt", "my_file.txt", false},
      {"*\xE2\x82\xAC*", "price \xE2\x82\xAC 5", true},  // € lacks in CP437
      {"*\xE2\x82\xAC*", "price E 5", false},
      {"raw?name.extension", "raw\xFFname.extension", true},  // a stray byte
      {"raw*name.extension", "raw\xFF\xFEname.extension", true},
      {"raw?name.extension", "raw\xFF\xFEname.extension", false},
      {"**.*.*", "", false},
      {"*********", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " vs " + c.host);
    // A mask that fits 8.3 would never reach MatchLongMask through MatchMasks, so such a case
    // would prove nothing about the walk.
    ASSERT_TRUE(IsLongMask(c.mask));
    EXPECT_EQ(MatchLongMask(c.host, LongMaskPattern(c.mask)), c.hit);
  }
}

// The plain recursive rule the fast test must agree with: characters
// decoded and folded first, "*" tried at every length.
bool PlainLongMatch(const std::vector<int32_t>& name, std::size_t n,
                    const std::u32string& pattern, std::size_t p) {
  if (p == pattern.size()) return n == name.size();
  // The star either ends here or takes one more character and stays in force; trying both covers
  // every length, including none.
  if (pattern[p] == U'*')
    return PlainLongMatch(name, n, pattern, p + 1) ||
           (n < name.size() && PlainLongMatch(name, n + 1, pattern, p));
  if (n == name.size()) return false;
  // A stray byte is held as -1, which equals no pattern character, so only a wildcard can take it.
  bool same = pattern[p] == U'?' ||
              (name[n] >= 0 && static_cast<char32_t>(name[n]) == pattern[p]);
  return same && PlainLongMatch(name, n + 1, pattern, p + 1);
}

TEST(Matcher, LongMaskAgreesWithThePlainRule) {
  // Pieces of UTF-8: letters of both cases, an umlaut both ways, a dot, a
  // stray byte; the masks add the wildcards.
  const char* const pieces[] = {"a", "B", "b", ".", "\xC3\xA4", "\xC3\x84",
                                "\xFF", "*", "?"};
  // The fixed seed repeats the same rounds on every run, so a mismatch can be reproduced.
  std::mt19937 rng(437);
  auto text = [&](std::size_t kinds) {
    std::string s;
    int len = static_cast<int>(rng() % 9);
    for (int k = 0; k < len; ++k) s += pieces[rng() % kinds];
    return s;
  };
  int hits = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string mask = text(std::size(pieces));
    // Leaves off the last two pieces, the wildcards, so they must stay at the end of the array.
    std::string name = text(std::size(pieces) - 2);
    std::u32string pattern = LongMaskPattern(mask);
    std::vector<int32_t> folded;
    for (std::size_t i = 0; i < name.size();) {
      Utf8Char c = Utf8CharAt(name, i);
      folded.push_back(c.cp < 0 ? -1 : UpperHostChar(c.cp));
      i += c.len;
    }
    bool plain = PlainLongMatch(folded, 0, pattern, 0);
    hits += plain;
    ASSERT_EQ(MatchLongMask(name, pattern), plain) << mask << " vs " << name;
  }
  EXPECT_GT(hits, 500);  // the rounds reach both outcomes
}

TEST(Matcher, EachMaskByItsOwnForm) {
  StartSettings();
  ParseResult result;
  SplitWords({{"*.CPP", "*.CPP", ""}, {"*.tar.gz", "*.tar.gz", ""}}, result);
  ASSERT_EQ(MaskTable.MaskCount, 2);
  // The 8.3 mask sees the DOS name (an alias here), the long one the host
  // name; either may make the hit.
  EXPECT_TRUE(MatchMasks("WALK_T~1", ".CPP", "walk_test.cpp"));
  EXPECT_TRUE(MatchMasks("BACKUP~1", ".GZ", "backup.tar.gz"));
  // Compared from the end, "R.GZ" fits, then the mask's "A" meets "E".
  EXPECT_FALSE(MatchMasks("OTHER~1", ".GZ", "other.gz"));
  // All of "TAR.GZ" fits, but the name is used up before the mask's first dot.
  EXPECT_FALSE(MatchMasks("TAR", ".GZ", "tar.gz"));
}

// The mask is 22h: 23h passes because extra bits do not matter, while 20h and 02h each lack one of
// the two.
TEST(Matcher, AttributeFilterNeedsEveryNamedBit) {
  StartSettings();
  EXPECT_TRUE(PassAttrFilter(0));
  SearchSettings.AttrFilterOn = 1;
  SearchSettings.AttrMask = 0x20 | 0x02;  // archive and hidden
  EXPECT_TRUE(PassAttrFilter(0x22));
  EXPECT_TRUE(PassAttrFilter(0x23));
  EXPECT_FALSE(PassAttrFilter(0x20));
  EXPECT_FALSE(PassAttrFilter(0x02));
}

// The bound a mode does not use is 0 here, so a filter that looked at it anyway would fail the 199
// or 101 case. In the last case, a size cut to 32 bits would be 705032704 and fall below the
// bound.
TEST(Matcher, SizeBoundsAreExclusive) {
  struct Case {
    uint8_t mode;
    int64_t lower, upper, size;
    bool pass;
  } cases[] = {
      {kNoFilter, 0, 0, 5, true},
      {kLowerBound, 100, 0, 100, false},
      {kLowerBound, 100, 0, 101, true},
      {kUpperBound, 0, 200, 200, false},
      {kUpperBound, 0, 200, 199, true},
      {kBothBounds, 100, 200, 100, false},
      {kBothBounds, 100, 200, 101, true},
      {kBothBounds, 100, 200, 199, true},
      {kBothBounds, 100, 200, 200, false},
      {kLowerBound, 4294967296, 0, 5000000000, true},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    StartSettings();
    SearchSettings.SizeFilterMode = c.mode;
    SearchSettings.SizeBiggerThan = c.lower;
    SearchSettings.SizeSmallerThan = c.upper;
    EXPECT_EQ(PassSizeFilter(c.size), c.pass) << int(c.mode) << " " << c.size;
  }
}

TEST(Matcher, DateBoundsAreExclusiveAndUnsigned) {
  // Serves as both bounds; the mode picks the one that counts. From 2044 on the packed year sets
  // the top bit, so a signed comparison would put 2050 before 1997.
  uint32_t day = PackDosTime(1997, 3, 1, 0, 0, 0);
  struct Case {
    uint8_t mode;
    uint32_t stamp;
    bool pass;
  } cases[] = {
      {kLowerBound, PackDosTime(1997, 3, 1, 0, 0, 0), false},
      {kLowerBound, PackDosTime(1997, 3, 1, 0, 0, 2), true},
      {kLowerBound, PackDosTime(1997, 2, 28, 23, 59, 58), false},
      {kLowerBound, PackDosTime(2050, 1, 1, 0, 0, 0), true},  // after 2043
      {kUpperBound, PackDosTime(1997, 2, 28, 23, 59, 58), true},
      {kUpperBound, PackDosTime(1997, 3, 1, 0, 0, 0), false},
      {kUpperBound, PackDosTime(2100, 1, 1, 0, 0, 0), false},
  };
  for (const Case& c : cases) {
    StartSettings();
    SearchSettings.DateFilterMode = c.mode;
    SearchSettings.DateNewerThan = day;
    SearchSettings.DateOlderThan = day;
    EXPECT_EQ(PassDateFilter(c.stamp), c.pass) << std::hex << c.stamp;
  }
}

TEST(Matcher, EntryDateText) {
  // The literal is split after FFh because the hex escape would otherwise take in the digits that
  // follow. Day, month, hour and minute are padded to two places and blanks become zeros, so the
  // text is 14 bytes long.
  EXPECT_EQ(EntryDateText(PackDosTime(2005, 1, 1, 0, 5, 0)).view(),
            "01.01.05\xFF" "00:05");
  EXPECT_EQ(EntryDateText(PackDosTime(1997, 3, 5, 9, 7, 0)).view(),
            "05.03.97\xFF" "09:07");
}

}  // namespace
