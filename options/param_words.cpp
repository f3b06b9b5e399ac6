#include "options/param_words.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "support/convert.h"
#include "support/cp437.h"
#include "support/program_args.h"

namespace {

bool IsAskWord(const Str& word) { return UpperCase(word.Sub(0, 4)) == "/ASK"; }

// The bytes that count characters of utf8 take from byte at on; a byte
// that is no UTF-8 counts as one character, and the text may end sooner.
std::size_t Utf8Length(std::string_view utf8, std::size_t at, int count) {
  std::size_t i = at;
  for (int k = 0; k < count && i < utf8.size(); ++k)
    i += Utf8CharAt(utf8, i).len;
  return i - at;
}

}  // namespace

ParamWord TrimLeftWord(const ParamWord& word) {
  Str text = TrimLeft(word.text);
  int dropped = word.text.size() - text.size();
  std::size_t bytes = Utf8Length(word.utf8, 0, dropped);
  std::size_t raw_bytes = Utf8Length(word.raw, 0, dropped);
  return {text, word.utf8.substr(bytes), word.raw.substr(raw_bytes)};
}

GatheredParams GatherParams(const std::vector<ParamWord>& args,
                            const ParamWord& zek) {
  GatheredParams g;
  for (const ParamWord& word : args) {
    if (IsAskWord(word.text)) {
      g.ask = true;
      continue;
    }
    g.text += ' ';
    g.text += word.text;
    g.words.push_back(word);
  }
  // An "/ASK" in ZEK opens the editor as well and is dropped the same way;
  // left in, it would also act as "/A".
  Str zek_kept;
  bool first = true;
  for (const ParamWord& word : SplitAtBlanks(zek)) {
    if (IsAskWord(word.text)) {
      g.ask = true;
      continue;
    }
    if (!first) zek_kept += ' ';
    first = false;
    zek_kept += word.text;
    g.words.push_back(word);
  }
  g.text += ' ';
  g.text += zek_kept;
  if (UpperCase(g.text).Contains("/ASK")) g.ask = true;
  return g;
}

// Split in the UTF-8 form, which is whole: the CP437 text of a long value
// is cut at 255 bytes, and the words behind would be lost.
std::vector<ParamWord> SplitAtBlanks(const ParamWord& text) {
  std::vector<ParamWord> words;
  std::string from_text;
  std::string_view utf8 = text.utf8;
  if (utf8.empty() && !text.text.empty()) {
    from_text = WordToUtf8(text.text.view());
    utf8 = from_text;
  }
  std::string_view raw = text.raw;
  // Blanks are ASCII, one character of one byte in every form.
  while (!utf8.empty() && utf8.back() == ' ') utf8.remove_suffix(1);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  while (!utf8.empty()) {
    std::size_t end = utf8.find(' ');
    std::string_view word = utf8.substr(0, end);
    int chars = 0;
    for (std::size_t i = 0; i < word.size(); i += Utf8CharAt(word, i).len)
      ++chars;
    std::size_t raw_bytes = Utf8Length(raw, 0, chars);
    words.push_back(
        {Str::FromBytes(Utf8ToCp437(word, Utf8Input::Word)), std::string(word),
         std::string(raw.substr(0, raw_bytes))});
    utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
    raw.remove_prefix(std::min(raw_bytes + 1, raw.size()));
  }
  return words;
}
