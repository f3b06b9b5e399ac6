// The number readers and writers: a text read as every kind of number, a
// number written and read back, and the bounds of the size and date
// options read from the same text.
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "options/option_parser.h"
#include "support/convert.h"

namespace {

void ReadOption(const std::string& word) {
  std::vector<ParamWord> words = {{Str("*.*"), "*.*"},
                                  {Str::FromBytes(word), word}};
  try {
    ParseOptionWords(words);
  } catch (const ProgramEnded&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = AsText(data, size);
  Str t = Str::FromBytes(text.substr(0, 255));
  TextToLong(t);
  TextToByte(t);
  TextToInt(t);

  if (size >= 10) {
    int64_t n;
    std::memcpy(&n, data, sizeof n);
    int width = data[8] % 24;
    // What LongText writes, TextToLong reads back.
    if (TextToLong(LongText(n, width)) != n) __builtin_trap();
    double r;
    std::memcpy(&r, data, sizeof r);
    RealText(r, width, data[9] % 16);
    ByteText(static_cast<uint8_t>(n), width);
    WordText(static_cast<uint16_t>(n), width);
  }

  TheFuzzDrives().Start();
  CatchProgramEnd();
  std::string rest(text.substr(0, 200));
  for (char& c : rest)
    if (c == '\0') c = ' ';
  for (const char* option : {"/S>", "/S<", "/D>", "/D<", "/T", "/B"})
    ReadOption(option + rest);
  return 0;
}
