// What the fuzz harnesses share: the input cut into parts, a program end
// turned into an exception, and a small tree of drives to parse against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The input as text.
inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The parts of text between the separator bytes.
std::vector<std::string_view> SplitInput(std::string_view text, char sep);

// Thrown where the program would end (EndProgram, FailProgram, IoError,
// XError): the harness goes on with the next input.
struct ProgramEnded {};
// Makes every end of the program throw ProgramEnded; call before each input.
void CatchProgramEnd();

// A temporary tree with drive C: ("c", the working directory c/WORK) and
// D: ("d"), made once per process; Start() puts the units the option
// parser uses back to their defaults and the working directory into C:.
struct FuzzDrives {
  std::string root;
  FuzzDrives();
  ~FuzzDrives();  // the tree removed at the end of the run
  void Start() const;
  std::string Path(const std::string& rel) const { return root + "/" + rel; }
};
const FuzzDrives& TheFuzzDrives();
