// Host names: UTF-8 to CP437 and back, and the 8.3 names of a directory
// of arbitrary host names (the parts of the input between NUL or "/"
// bytes, as a directory can hold them).
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/convert.h"
#include "support/cp437.h"
#include "support/dos_names.h"

namespace {

void Convert(std::string_view text) {
  std::string name = Utf8ToCp437(text, Utf8Input::Name);
  // No control character reaches a DOS name.
  for (unsigned char c : name)
    if (c < 0x20) __builtin_trap();
  std::string word = Utf8ToCp437(text, Utf8Input::Word);
  // Every CP437 text without controls comes back from its UTF-8 form (the
  // glyphs of the controls are pictures, read back as those characters).
  for (unsigned char c : word)
    if (c < 0x20 || c == 0x7F) return;
  std::string shown = Cp437ToUtf8(word);
  if (Utf8ToCp437(shown, Utf8Input::Word) != word) __builtin_trap();
}

std::map<std::string, std::string> Aliases(
    const std::vector<std::string_view>& names) {
  std::vector<Text<12>> dos = MapDosNames(names);
  if (dos.size() != names.size()) __builtin_trap();
  std::map<std::string, std::string> by_host;
  std::set<std::string> seen;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string d = dos[i].str();
    // Every alias a valid 8.3 name, none given twice.
    if (!IsValidDosName(d)) __builtin_trap();
    if (!seen.insert(d).second) __builtin_trap();
    by_host[std::string(names[i])] = d;
  }
  return by_host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = AsText(data, size);
  Convert(text);

  std::vector<std::string_view> names;
  std::set<std::string_view> unique;
  std::string_view rest = text;
  for (std::string_view part : SplitInput(rest, '\0'))
    for (std::string_view name : SplitInput(part, '/'))
      if (!name.empty() && name != "." && name != ".." &&
          unique.insert(name).second)
        names.push_back(name);
  if (names.size() > 2000) return 0;
  std::map<std::string, std::string> first = Aliases(names);
  // The aliases depend on the set of names only, not on the order the
  // directory lists them in.
  std::reverse(names.begin(), names.end());
  if (Aliases(names) != first) __builtin_trap();
  return 0;
}
