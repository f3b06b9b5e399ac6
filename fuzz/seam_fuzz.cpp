// The content search across the seam between two blocks: the input is a
// byte of settings (bit 0: ignore the case; the rest: where the stretch
// begins before the seam), the search text as typed (up to a NUL byte),
// then the stretch of the file. The stretch is put into a file so that it
// crosses the first seam; the file holds the text when scanned block by
// block exactly when it holds it as one buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "options/settings.h"
#include "search/content_search.h"
#include "support/cp437.h"
#include "support/convert.h"

namespace {

void UseTypedText(std::string_view typed, bool ignore_case) {
  StartSettings();
  SearchSettings.ContentSearch = 1;
  SearchSettings.IgnoreCase = ignore_case;
  bool substituted = false;
  LongStr text = Utf8ToCp437(typed, Utf8Input::Word, &substituted);
  if (ignore_case)
    for (char& c : text) c = static_cast<char>(UpperChar(static_cast<uint8_t>(c)));
  SearchSettings.SearchText = text;
  SearchSettings.SearchTextUtf8 = std::string(typed);
  SearchSettings.SearchTextSubstituted = substituted;
  StartContentSearch();
}

// file_size as the scan is told it: 0 when it reads to the end itself.
bool ScannedInBlocks(const std::string& file, uint8_t* block,
                     int64_t file_size) {
  int fd = memfd_create("seam", MFD_CLOEXEC);
  if (fd < 0) __builtin_trap();
  if (write(fd, file.data(), file.size()) !=
      static_cast<ssize_t>(file.size()))
    __builtin_trap();
  lseek(fd, 0, SEEK_SET);
  ScanEnd end = ScanFileBlocks(fd, block, {}, file_size);
  close(fd);
  return end == ScanEnd::kFound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<uint8_t[]> block(new uint8_t[kReadSize]);
  if (size < 1) return 0;
  uint8_t settings = data[0];
  std::vector<std::string_view> parts = SplitInput(AsText(data + 1, size - 1), '\0');
  if (parts.size() < 2) return 0;
  std::string_view typed = parts[0].substr(0, 255);
  std::string stretch(AsText(data + 1, size - 1).substr(parts[0].size() + 1));
  UseTypedText(typed, settings & 1);
  std::size_t before = std::min<std::size_t>(settings >> 1, stretch.size());
  std::string file(kReadSize - before, '.');
  file += stretch;
  bool whole = SearchBuffer(reinterpret_cast<const uint8_t*>(file.data()),
                            static_cast<int>(file.size()));
  if (ScannedInBlocks(file, block.get(), 0) != whole) __builtin_trap();
  if (ScannedInBlocks(file, block.get(), static_cast<int64_t>(file.size())) !=
      whole)
    __builtin_trap();
  return 0;
}
