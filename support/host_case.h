// Upper case of host characters (Unicode) by the program's own rules: the
// letters the CP437 upper-case map folds (a..z, ä, ö, ü and the few
// accented ones of UpperCaseTable), every other character as it is. Masks
// matched against host names fold with it, so "größe" finds "GRÖSSE"
// exactly where the DOS name of the same file would be found.
#pragma once

#include <array>
#include <cstdint>

#include "support/convert.h"
#include "support/cp437.h"

namespace host_case_detail {

struct FoldPair {
  char16_t lower;
  char16_t upper;
};

// The non-ASCII pairs of UpperCaseTable, as Unicode.
inline constexpr auto kFoldPairs = [] {
  std::array<FoldPair, 16> pairs{};
  std::size_t n = 0;
  for (int c = 0x80; c < 0x100; ++c)
    if (UpperCaseTable[c] != c)
      pairs[n++] = {kCp437Glyph[c], kCp437Glyph[UpperCaseTable[c]]};
  return pairs;
}();

}  // namespace host_case_detail

// cp in upper case; a negative cp (a byte that is no UTF-8) stays as it
// is. Inline: the mask test calls it for every character of every name.
inline int32_t UpperHostChar(int32_t cp) {
  if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 'a' + 'A' : cp;
  for (const host_case_detail::FoldPair& p : host_case_detail::kFoldPairs)
    if (p.lower == cp) return p.upper;
  return cp;
}
