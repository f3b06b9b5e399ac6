// The option parser over hostile input: command-line words, the value of
// ZEK, the lines of a list file. The first byte chooses which; the rest
// are words separated by NUL bytes, the value, or the file's bytes.
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "options/option_parser.h"
#include "support/program_args.h"

namespace {

// A list file named in a word would be read from anywhere (a device, a
// FIFO); the list-file mode feeds the parser its own file instead.
std::string WithoutListFiles(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '@') c = '#';
  return s;
}

void Parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  static char name[] = "zek";
  argv.push_back(name);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  StartProgramArgs(static_cast<int>(argv.size()) - 1, argv.data());
  try {
    ParseOptions();
  } catch (const ProgramEnded&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const FuzzDrives& drives = TheFuzzDrives();
  drives.Start();
  CatchProgramEnd();
  std::string_view rest = AsText(data + 1, size - 1);
  unsetenv("ZEK");
  switch (data[0] % 3) {
    case 0: {
      std::vector<std::string> words;
      for (std::string_view w : SplitInput(rest, '\0'))
        words.push_back(WithoutListFiles(w));
      Parse(words);
      break;
    }
    case 1: {
      std::string value = WithoutListFiles(rest.substr(0, rest.find('\0')));
      setenv("ZEK", value.c_str(), 1);
      Parse({});
      break;
    }
    default: {
      std::string list = drives.Path("c/WORK/FUZZ.LST");
      FILE* f = std::fopen(list.c_str(), "wb");
      if (!f) return 0;
      std::fwrite(rest.data(), 1, rest.size(), f);
      std::fclose(f);
      Parse({"@FUZZ.LST", "@" + list, "/S>1K"});
      break;
    }
  }
  return 0;
}
