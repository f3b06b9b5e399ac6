// The text base over arbitrary files: the index build and every line read
// back. Besides what the sanitizers catch, the lines must give back the
// file: their raw bytes joined are the input (as long as no line is longer
// than the line buffer), and the line count follows the CR/LF pairing
// rule, counted here independently.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/text_base.h"

namespace {

std::string TempDir() {
  static std::string dir = [] {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") +
                        "/zekfuzz.XXXXXX";
    if (!mkdtemp(templ.data())) abort();
    return templ;
  }();
  return dir;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size > 0 && fwrite(data, 1, size, f) != size) abort();
  if (fclose(f) != 0) abort();
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = TempDir() + "/VIEW.MMO";
  const std::string index = TempDir() + "/ZEK.NDX";
  WriteFile(text, data, size);

  StartTextBase();
  SetIndexName(index);
  SetTextName(text);
  BuildIndex();

  int32_t expected_lines = 1;
  size_t longest = 0, line_start = 0;
  bool cr = false, lf = false;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 13) cr = true;
    if (data[i] == 10) lf = true;
    if (cr && lf) {
      cr = lf = false;
      ++expected_lines;
      if (i + 1 - line_start > longest) longest = i + 1 - line_start;
      line_start = i + 1;
    }
  }
  if (size - line_start > longest) longest = size - line_start;
  Check(LineCount() == expected_lines);

  OpenTextBase();
  Check(ReadLine(0).empty());
  Check(ReadLine(LineCount() + 1).empty());
  std::string joined;
  for (int32_t n = 1; n <= LineCount(); ++n) {
    std::string raw = ReadRawLine(n);
    Check(raw.size() <= static_cast<size_t>(kTextBaseBufferSize));
    std::string line = ReadLine(n);
    Check(line.find('\x1a') == std::string::npos);
    Check(line.size() <= raw.size());
    joined += raw;
  }
  if (longest <= static_cast<size_t>(kTextBaseBufferSize))
    Check(joined == std::string(reinterpret_cast<const char*>(data), size));
  CloseTextBase();
  return 0;
}
