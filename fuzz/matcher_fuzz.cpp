// The mask matcher and the filters: the first part of the input (up to a
// NUL byte) is the text of masks and filter options as ZEK would be given
// it, every further part an entry: eight bytes of size, four of packed
// time, one of attributes, then its name.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "options/option_parser.h"
#include "search/matcher.h"
#include "support/cp437.h"
#include "support/dos_names.h"

namespace {

template <typename T>
T Take(std::string_view& s) {
  T v{};
  size_t n = s.size() < sizeof v ? s.size() : sizeof v;
  std::memcpy(&v, s.data(), n);
  s.remove_prefix(n);
  return v;
}

void TestEntry(std::string_view entry, std::string_view masks) {
  int64_t size = Take<int64_t>(entry);
  uint32_t time = Take<uint32_t>(entry);
  uint8_t attr = Take<uint8_t>(entry);
  Text<8> base;
  Text<4> ext;
  SplitDosName(entry, base, ext);
  MatchMasks(base.view(), ext.view(), entry);
  PassAttrFilter(attr);
  PassSizeFilter(size);
  PassDateFilter(time);
  EntryDateText(time);
  DosNameMatches(masks.substr(0, 64), entry.substr(0, 64));
  MatchWild(entry, masks);
  // A part without wildcards matches itself.
  if (!HasWildcards(entry) && !MatchWild(entry, entry)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TheFuzzDrives().Start();
  CatchProgramEnd();
  std::vector<std::string_view> parts = SplitInput(AsText(data, size), '\0');
  std::string text(parts[0]);
  for (char& c : text)
    if (c == '@') c = '#';  // no list file read from anywhere
  ParamWord zek{Str::FromBytes(Utf8ToCp437(text, Utf8Input::Word)), text};
  try {
    ParseOptionWords(GatherParams({}, zek).words);
  } catch (const ProgramEnded&) {
    return 0;
  }
  for (size_t i = 1; i < parts.size(); ++i) TestEntry(parts[i], parts[0]);
  return 0;
}
