#include "support/program_args.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "support/cp437.h"

namespace {

// The words the program was started with, its own name left out.
std::vector<std::string> program_words;

Str FromHost(const char* utf8) {
  return Str::FromBytes(Utf8ToCp437(utf8, Utf8Input::Word));
}

// Valid UTF-8 stays as it is; a stray byte is the character its CP437
// code stands for, as FromHost reads it, so the two forms keep to one
// character for each CP437 byte.
std::string AsUtf8(std::string_view host) {
  std::string out;
  out.reserve(host.size());
  std::size_t i = 0;
  while (i < host.size()) {
    Utf8Char c = Utf8CharAt(host, i);
    if (c.cp >= 0)
      out.append(host.substr(i, c.len));
    else
      AppendCp437Glyph(out, static_cast<uint8_t>(host[i]));
    i += c.len;
  }
  return out;
}

}  // namespace

void StartProgramArgs(int argc, char** argv) {
  program_words.clear();
  for (int i = 1; i < argc; ++i) program_words.emplace_back(argv[i]);
}

int ParamCount() { return static_cast<int>(program_words.size()); }

Str ParamStr(int i) {
  if (i < 1 || i > ParamCount()) return Str();
  return FromHost(program_words[i - 1].c_str());
}

std::string ParamUtf8(int i) {
  if (i < 1 || i > ParamCount()) return std::string();
  return AsUtf8(program_words[i - 1]);
}

std::string ParamBytes(int i) {
  if (i < 1 || i > ParamCount()) return std::string();
  return program_words[i - 1];
}

Str GetEnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? FromHost(value) : Str();
}

std::string GetEnvUtf8(const char* name) {
  const char* value = std::getenv(name);
  return value ? AsUtf8(value) : std::string();
}

std::string WordToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    if (static_cast<uint8_t>(c) < 0x80)
      out += c;
    else
      AppendCp437Glyph(out, static_cast<uint8_t>(c));
  }
  return out;
}
