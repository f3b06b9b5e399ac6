#include "search/matcher.h"

#include "options/settings.h"
#include "support/convert.h"
#include "support/dos_time.h"
#include "support/host_case.h"

bool MatchWild(std::string_view s, std::string_view m) {
  if (!m.empty() && m[0] == '*') return true;
  std::size_t i = 0;
  while (i < s.size() && i < m.size() && (m[i] == '?' || m[i] == s[i])) ++i;
  // With "A?C*" against "ABC", i stops at 3 on the star, which accepts whatever follows.
  if (i < m.size() && m[i] == '*') return true;
  return i >= s.size() && i >= m.size();
}

namespace {

char32_t UpperAscii(unsigned char b) {
  return b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b;
}

// The character of the name at byte i, in upper case (-1 for a byte that
// is no UTF-8), and its length. ASCII, most of every name, skips the
// decoder.
Utf8Char UpperNameChar(std::string_view name, std::size_t i) {
  unsigned char b = static_cast<unsigned char>(name[i]);
  if (b < 0x80) return {static_cast<int32_t>(UpperAscii(b)), 1};
  Utf8Char c = Utf8CharAt(name, i);
  if (c.cp >= 0) c.cp = UpperHostChar(c.cp);
  return c;
}

// Whether the name can end as the pattern does: the ASCII characters
// after the pattern's last wildcard must be the name's last bytes. The
// case folding keeps ASCII and the other characters apart, so the bytes
// are compared as they stand. Most names of a walk fail here, at their
// extension.
bool EndFits(std::string_view name, std::u32string_view pattern) {
  std::size_t p = pattern.size();
  std::size_t n = name.size();
  while (p > 0 && pattern[p - 1] < 0x80 && pattern[p - 1] != U'*' &&
         pattern[p - 1] != U'?') {
    if (n == 0 ||
        UpperAscii(static_cast<unsigned char>(name[n - 1])) != pattern[p - 1])
      return false;
    --p;
    --n;
  }
  return true;
}

}  // namespace

// The name is decoded as it is compared, so the test needs no copy of it:
// it runs for every entry of the walk. A "*" keeps the place it was met
// at; when a later character fails, the star takes one character more and
// the comparison goes on from there.
bool MatchLongMask(std::string_view host_name, std::u32string_view pattern) {
  if (!EndFits(host_name, pattern)) return false;
  constexpr std::size_t kNoStar = std::u32string_view::npos;
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t star = kNoStar;  // the pattern position after the last "*"
  std::size_t star_n = 0;      // where the name stood when it was met
  while (n < host_name.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      star = ++p;
      star_n = n;
      continue;
    }
    Utf8Char c = UpperNameChar(host_name, n);
    if (p < pattern.size() &&
        (pattern[p] == U'?' ||
         (c.cp >= 0 && pattern[p] == static_cast<char32_t>(c.cp)))) {
      ++p;
      n += c.len;
      continue;
    }
    if (star == kNoStar) return false;
    p = star;
    star_n += UpperNameChar(host_name, star_n).len;
    n = star_n;
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

bool MatchMasks(std::string_view base, std::string_view ext_with_dot,
                std::string_view host_name) {
  std::string_view ext =
      ext_with_dot.empty() ? ext_with_dot : ext_with_dot.substr(1, 3);
  for (int i = 0; i < MaskTable.MaskCount; ++i) {
    const std::u32string& pattern = MaskTable.LongPattern[i];
    bool hit = pattern.empty()
                   ? MatchWild(base, MaskTable.NamePart[i].view()) &&
                         MatchWild(ext, MaskTable.ExtPart[i].view())
                   : MatchLongMask(host_name, pattern);
    if (hit) return true;
  }
  return false;
}

bool MatchDosName(std::string_view dos_name, std::string_view host_name) {
  DosNameParts parts = SplitDosName(dos_name);
  return MatchMasks(parts.base, parts.ext, host_name);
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

DosNameParts SplitDosName(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {name, std::string_view()};
  return {name.substr(0, dot), name.substr(dot)};
}

void SplitDosName(std::string_view name, Text<8>& base, Text<4>& ext) {
  DosNameParts parts = SplitDosName(name);
  base.Assign(parts.base);
  ext.Assign(parts.ext);
}
