#include "options/long_masks.h"

#include <gtest/gtest.h>

#include <string>

#include "options/option_parser.h"
#include "options/settings.h"

namespace {

TEST(LongMasks, WhichMasksDoNotFitEightDotThree) {
  struct Case {
    const char* mask;
    bool long_mask;
  } cases[] = {
      {"*.DOC", false},
      {"README", false},
      {"ABCDEFGH.TXT", false},
      {"*_test.cpp", false},  // "*" and "_" fit: DOS rules stay
      {"CMake*", false},
      {"gr\xC3\xB6\xC3\x9F" "e.doc", false},  // umlauts are CP437
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6.txt",
       false},  // 8 characters in 16 bytes
      {"*.txt  ", false},  // trailing blanks do not count
      {"ABCDEFGHI.TXT", true},
      {"A.HTML", true},
      {"*.tar.gz", true},
      {"a.b.c", true},
      {"my file.txt", true},
      {"a+b.c", true},
      {"a,b", true},
      {"a;b", true},
      {"a=b", true},
      {"[ab]", true},
      {"a]", true},
      {"\xE2\x82\xAC.txt", true},  // € lacks in CP437
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsLongMask(c.mask), c.long_mask) << c.mask;
}

// The masks as the list shows them, after the words went through the
// parser.
std::string Shown(std::vector<ParamWord> words) {
  StartSettings();
  ParseResult result;
  SplitWords(words, result);
  return std::string(ShownMasks().view());
}

TEST(LongMasks, ShownAsTypedBesideTheDosForm) {
  EXPECT_EQ(Shown({{"*.doc", "*.doc", ""},
                   {"CMakeLists.txt", "CMakeLists.txt", ""},
                   {"readme", "readme", ""}}),
            "*.DOC CMakeLists.txt README. ");
  // A long mask is kept whole (no cut at 12), in CP437 for the screen.
  EXPECT_EQ(Shown({{Str::FromBytes("Gr\x94\xE1" "enverzeichnis.txt"),
                    "Gr\xC3\xB6\xC3\x9F" "enverzeichnis.txt", ""}}),
            "Gr\x94\xE1" "enverzeichnis.txt ");
}

TEST(LongMasks, HostFormKeptUpTo255BytesAtACharacter) {
  std::string typed = std::string(253, 'a') + "\xC3\xA4" + "b";  // 256 bytes
  StartSettings();
  ParseResult result;
  SplitWords({{Str::FromBytes(typed.substr(0, 255)), typed, ""}}, result);
  ASSERT_EQ(MaskTable.MaskCount, 1);
  EXPECT_EQ(MaskTable.LongMask[0], typed.substr(0, 255));
  EXPECT_EQ(MaskTable.LongPattern[0].size(), 254u);
  EXPECT_EQ(MaskTable.MaskText[0].size(), 12);
  std::string cut_inside = std::string(254, 'a') + "\xC3\xA4";
  SplitWords({{Str::FromBytes(cut_inside.substr(0, 255)), cut_inside, ""}},
             result);
  EXPECT_EQ(MaskTable.LongMask[0], std::string(254, 'a'));
}

}  // namespace
