/*
 * Checks masks, filters and date text without walking a disk: names, attributes and stamps are
 * made up here. The code under test reads the global MaskTable and SearchSettings, so the cases
 * that need them start with StartSettings and then fill in their own values. The table loops
 * report a failing row with its inputs.
 */
#include "search/matcher.h"

#include <gtest/gtest.h>

#include "options/settings.h"
#include "support/dos_time.h"

namespace {

// StartSettings comes first, so the list replaces the masks of an earlier call; extensions are
// given without their dot.
void SetMasks(std::initializer_list<std::pair<const char*, const char*>> masks) {
  StartSettings();
  for (auto [name, ext] : masks) {
    int i = MaskTable.MaskCount++;
    MaskTable.NamePart[i] = Text<8>::FromBytes(name);
    MaskTable.ExtPart[i] = Text<3>::FromBytes(ext);
  }
}

// The file name goes through SplitDosName, so a row also covers how it is cut: "DOC" without a dot
// leaves an empty extension, which fails the mask "DOC".
bool Matches(const char* mask_name, const char* mask_ext, const char* file) {
  SetMasks({{mask_name, mask_ext}});
  Text<8> base;
  Text<4> ext;
  SplitDosName(file, base, ext);
  return MatchMasks(base.view(), ext.view());
}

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

TEST(Matcher, AnyOfSeveralMasks) {
  // ".TXT" fails the first mask and passes on the second; ".BAT" runs through both.
  SetMasks({{"*", "DOC"}, {"*", "TXT"}});
  EXPECT_TRUE(MatchMasks("A", ".TXT"));
  EXPECT_TRUE(MatchMasks("A", ".DOC"));
  EXPECT_FALSE(MatchMasks("A", ".BAT"));
}

TEST(Matcher, AttributeFilterNeedsEveryNamedBit) {
  StartSettings();
  EXPECT_TRUE(PassAttrFilter(0));
  SearchSettings.AttrFilterOn = 1;
  SearchSettings.AttrMask = 0x20 | 0x02;  // archive and hidden
  EXPECT_TRUE(PassAttrFilter(0x22));
  // 0x23 & 0x22 is 0x22, so the extra bit is ignored; 0x20 & 0x22 is 0x20 and lacks the hidden
  // bit.
  EXPECT_TRUE(PassAttrFilter(0x23));
  EXPECT_FALSE(PassAttrFilter(0x20));
  EXPECT_FALSE(PassAttrFilter(0x02));
}

// A bound the mode does not use is 0, so reading it by mistake would show: size 101 is not below
// an upper bound of 0.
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
  // This midnight serves as both bounds, and the mode picks the one that counts. Stamps keep
  // seconds in steps of two, so 00:00:02 is the first time after it. From 2044 on the year sets
  // the top bit, which a signed comparison would take for a negative number.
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
  // The literal is split after \xFF because a hex escape would also take the digits "00" that
  // follow.
  EXPECT_EQ(EntryDateText(PackDosTime(2005, 1, 1, 0, 5, 0)).view(),
            "01.01.05\xFF" "00:05");
  EXPECT_EQ(EntryDateText(PackDosTime(1997, 3, 5, 9, 7, 0)).view(),
            "05.03.97\xFF" "09:07");
}

}  // namespace
