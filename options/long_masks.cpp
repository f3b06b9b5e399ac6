/*
 * Sorts file masks into those the DOS matcher can compare and those kept as typed. StoreMask asks
 * IsLongMask, then fills or empties both long fields of one MaskTable slot, so an empty LongMask
 * marks an 8.3 mask. ShownMasks relies on that mark to choose the form it prints.
 */
#include "options/long_masks.h"

#include "options/settings.h"
#include "support/cp437.h"
#include "support/host_case.h"

namespace {

// The characters a DOS name cannot hold, beside those CP437 lacks.
constexpr std::string_view kNotInDosNames = " +,;=[]";

std::string_view WithoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The first bytes of s, at most max, ending at a character's end.
std::string_view CutAtCharacter(std::string_view s, std::size_t max) {
  // end moves by whole characters only: with max 255, 254 one-byte letters and a two-byte one give
  // 254 bytes.
  std::size_t end = 0;
  while (end < s.size()) {
    std::size_t next = end + Utf8CharAt(s, end).len;
    if (next > max) break;
    end = next;
  }
  return s.substr(0, end);
}

}  // namespace

bool IsLongMask(std::string_view utf8) {
  utf8 = WithoutTrailingBlanks(utf8);
  int dots = 0;
  int base = 0;
  int ext = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    Utf8Char c = Utf8CharAt(utf8, i);
    i += c.len;
    if (c.cp < 0 || Cp437FromUnicode(c.cp) < 0) return true;
    if (c.cp < 0x80 &&
        kNotInDosNames.find(static_cast<char>(c.cp)) != std::string_view::npos)
      return true;
    // Lengths count characters, not bytes, and ext gathers what follows every dot: "*.tar.gz"
    // gives dots 2, base 1, ext 5.
    if (c.cp == '.')
      ++dots;
    else
      ++(dots == 0 ? base : ext);
  }
  return dots > 1 || base > 8 || ext > 3;
}

std::u32string LongMaskPattern(std::string_view utf8) {
  std::u32string pattern;
  for (std::size_t i = 0; i < utf8.size();) {
    Utf8Char c = Utf8CharAt(utf8, i);
    i += c.len;
    pattern += static_cast<char32_t>(UpperHostChar(c.cp));
  }
  return pattern;
}

void StoreMask(int i, const Str& text, std::string_view utf8) {
  MaskTable.MaskText[i] = text;
  utf8 = WithoutTrailingBlanks(utf8);
  if (!IsLongMask(utf8)) {
    // A slot can be stored again; a long form left in it would still be shown.
    MaskTable.LongMask[i].clear();
    MaskTable.LongPattern[i].clear();
    return;
  }
  MaskTable.LongMask[i] = CutAtCharacter(utf8, kLongMaskBytes);
  // Built from the cut text, so pattern and LongMask cover the same characters.
  MaskTable.LongPattern[i] = LongMaskPattern(MaskTable.LongMask[i]);
}

Str ShownMasks() {
  Str masks;
  for (int i = 0; i < MaskTable.MaskCount; ++i) {
    if (MaskTable.LongMask[i].empty())
      masks += MaskTable.NamePart[i] + "." + MaskTable.ExtPart[i];
    else
      masks += Str::FromBytes(Utf8ToCp437(MaskTable.LongMask[i], Utf8Input::Word));
    masks += ' ';
  }
  return masks;
}
