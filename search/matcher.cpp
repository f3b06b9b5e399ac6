/*
 * Decides whether an entry is a hit by its name, attributes, size and date, reading the global
 * MaskTable and SearchSettings without changing them. SplitDosName makes the two parts that
 * MatchMasks tests; the three filters do not depend on each other or on any order. EntryDateText
 * turns the same packed stamp into text.
 */
#include "search/matcher.h"

#include "options/settings.h"
#include "support/convert.h"
#include "support/dos_time.h"

bool MatchWild(std::string_view s, std::string_view m) {
  if (!m.empty() && m[0] == '*') return true;
  std::size_t i = 0;
  while (i < s.size() && i < m.size() && (m[i] == '?' || m[i] == s[i])) ++i;
  // With "A?C*" against "ABC", i stops at 3 on the star, which accepts whatever follows.
  if (i < m.size() && m[i] == '*') return true;
  return i >= s.size() && i >= m.size();
}

bool MatchMasks(std::string_view base, std::string_view ext_with_dot) {
  // substr(1, 3) throws on an empty view, so an entry without a dot is passed on as it is.
  std::string_view ext =
      ext_with_dot.empty() ? ext_with_dot : ext_with_dot.substr(1, 3);
  for (int i = 0; i < MaskTable.MaskCount; ++i) {
    if (MatchWild(base, MaskTable.NamePart[i].view()) &&
        MatchWild(ext, MaskTable.ExtPart[i].view()))
      return true;
  }
  return false;
}

bool PassAttrFilter(uint8_t attr) {
  if (!SearchSettings.AttrFilterOn) return true;
  return (attr & SearchSettings.AttrMask) == SearchSettings.AttrMask;
}

namespace {

// One rule for both bounded filters; the bounds themselves are excluded.
template <typename T>
bool PassBounds(uint8_t mode, T value, T lower, T upper) {
  switch (mode) {
    case kLowerBound:
      return value > lower;
    case kUpperBound:
      return value < upper;
    case kBothBounds:
      return value > lower && value < upper;
    default:
      return true;
  }
}

}  // namespace

bool PassSizeFilter(int64_t size) {
  const SearchSettingsRecord& s = SearchSettings;
  return PassBounds(s.SizeFilterMode, size, s.SizeBiggerThan,
                    s.SizeSmallerThan);
}

bool PassDateFilter(uint32_t packed_time) {
  const SearchSettingsRecord& s = SearchSettings;
  // The year sits in the highest bits of the stamp, so a plain unsigned comparison orders dates
  // and times.
  return PassBounds(s.DateFilterMode, packed_time, s.DateNewerThan,
                    s.DateOlderThan);
}

Text<14> EntryDateText(uint32_t packed_time) {
  DosDateTime t = UnpackDosTime(packed_time);
  Str text = ByteText(t.day, 2) + "." + ByteText(t.month, 2) + "." +
             WordText(t.year, 4).Sub(2, 2) + static_cast<uint8_t>(0xFF) +
             ByteText(t.hour, 2) + ":" + ByteText(t.minute, 2);
  // ByteText pads with blanks: " 5. 3.97" becomes "05.03.97", while byte FFh is no blank and
  // stays.
  return ReplaceBlanks(text, '0');
}

void SplitDosName(std::string_view name, Text<8>& base, Text<4>& ext) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    base.Assign(name);
    ext.Clear();
  } else {
    base.Assign(name.substr(0, dot));
    ext.Assign(name.substr(dot));
  }
}
