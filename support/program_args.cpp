#include "support/program_args.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> words;

Str FromHost(const char* utf8) {
  return Str::FromBytes(Utf8ToCp437(utf8, Utf8Input::Word));
}

}  // namespace

void StartProgramArgs(int argc, char** argv) {
  words.clear();
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
}

int ParamCount() { return static_cast<int>(words.size()); }

Str ParamStr(int i) {
  if (i < 1 || i > ParamCount()) return Str();
  return FromHost(words[i - 1].c_str());
}

Str GetEnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? FromHost(value) : Str();
}
