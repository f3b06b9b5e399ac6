// The drive table from hostile text: a ZEK_DRIVES value, or a mount table
// (the first part, up to a NUL byte) with disk labels (the further parts,
// each a label name and a device path separated by "=").
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/drives.h"

namespace {

void CheckTable(const std::vector<Drive>& drives) {
  std::set<char> letters;
  for (const Drive& d : drives) {
    if (d.letter < 'A' || d.letter > 'Z') __builtin_trap();
    if (!letters.insert(d.letter).second) __builtin_trap();
    if (d.host_dir.empty() || d.host_dir[0] != '/') __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string_view rest = AsText(data + 1, size - 1);
  if (data[0] & 1) {
    std::vector<Drive> drives;
    std::string error;
    if (ParseDriveSetting(rest, drives, error)) {
      CheckTable(drives);
    } else {
      // The line goes to standard error: no control character in it.
      for (unsigned char c : error)
        if (c < 0x20 || c == 0x7F) __builtin_trap();
    }
    return 0;
  }
  std::vector<std::string_view> parts = SplitInput(rest, '\0');
  std::vector<DiskLabel> labels;
  for (size_t i = 1; i < parts.size(); ++i) {
    size_t eq = parts[i].find('=');
    DiskLabel l;
    l.escaped_name = std::string(parts[i].substr(0, eq));
    if (eq != std::string_view::npos)
      l.device_path = std::string(parts[i].substr(eq + 1));
    l.device = i;
    labels.push_back(l);
  }
  CheckTable(DrivesFromMountInfo(parts[0], labels));
  return 0;
}
