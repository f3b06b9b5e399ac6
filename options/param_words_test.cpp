#include "options/param_words.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// An ASCII word, the same in every form.
ParamWord Ascii(const char* w) { return {Str::FromBytes(w), w, w}; }

std::vector<ParamWord> Words(std::initializer_list<const char*> words) {
  std::vector<ParamWord> out;
  for (const char* w : words) out.push_back(Ascii(w));
  return out;
}

std::vector<std::string> StrWords(const std::vector<ParamWord>& words) {
  std::vector<std::string> out;
  for (const ParamWord& w : words) out.push_back(w.text.str());
  return out;
}

TEST(GatherParams, CommandLineWordsStayWholeAndAskIsDropped) {
  struct GatherCase {
    std::vector<ParamWord> args;
    const char* zek;
    std::string text;
    std::vector<std::string> words;
    bool ask;
  };
  const GatherCase cases[] = {
      // The environment's words come after the command line's.
      {Words({"*.DOC"}), "/V +$L", " *.DOC /V +$L", {"*.DOC", "/V", "+$L"},
       false},
      // A command-line word keeps its blanks; ZEK is split at blanks.
      {Words({"/F-zwei Worte"}), "/F\"drei  Worte\"",
       " /F-zwei Worte /F\"drei  Worte\"",
       {"/F-zwei Worte", "/F\"drei", "", "Worte\""},
       false},
      // "/ASK" is dropped wherever it stands and asks for the editor.
      {Words({"*.TXT", "/ask"}), "", " *.TXT ", {"*.TXT"}, true},
      {Words({"*.TXT"}), "/V /AsKme /Q", " *.TXT /V /Q", {"*.TXT", "/V", "/Q"},
       true},
      {Words({"/ASK"}), "", " ", {}, true},
      // Found inside a word, it still asks, and the word stays.
      {Words({"*.C", "/F-/ask"}), "", " *.C /F-/ask ", {"*.C", "/F-/ask"},
       true},
      {Words({"/A", "*.C"}), "", " /A *.C ", {"/A", "*.C"}, false},
  };
  for (const GatherCase& c : cases) {
    GatheredParams g = GatherParams(c.args, Ascii(c.zek));
    SCOPED_TRACE(c.text);
    EXPECT_EQ(g.text.str(), c.text);
    EXPECT_EQ(StrWords(g.words), c.words);
    EXPECT_EQ(g.ask, c.ask);
  }
}

TEST(SplitAtBlanks, FieldsAtEveryBlankButTheTrailingOnes) {
  EXPECT_EQ(StrWords(SplitAtBlanks(Ascii(" a  b c  "))),
            (std::vector<std::string>{"", "a", "", "b", "c"}));
  EXPECT_TRUE(SplitAtBlanks(Ascii("   ")).empty());
}

}  // namespace
