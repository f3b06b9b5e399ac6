// SearchBuffer over one full read of text that does not hold the search
// text: the cost of every block of a file without a hit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "options/settings.h"
#include "search/content_search.h"
#include "support/convert.h"

namespace {

// Words of lower-case letters and blanks in roughly the frequencies of
// English text, with a capital now and then; never "needle" or "nädel".
const std::vector<uint8_t>& TextBlock() {
  static const std::vector<uint8_t> block = [] {
    const std::string letters =
        "eeeeeeeeeeeettttttttaaaaaaaooooooiiiiiinnnnnnsssssshhhhhhrrrrrr"
        "ddddllllcccuuummwwffggyyppbbvkjxqz";
    std::mt19937 rng(1997);
    std::vector<uint8_t> b;
    while (b.size() < static_cast<std::size_t>(kReadSize)) {
      int word = 1 + static_cast<int>(rng() % 9);
      for (int i = 0; i < word; ++i) {
        uint8_t c = static_cast<uint8_t>(letters[rng() % letters.size()]);
        if (rng() % 40 == 0) c = UpperChar(c);
        b.push_back(c);
      }
      b.push_back(rng() % 12 == 0 ? '\n' : ' ');
    }
    b.resize(kReadSize);
    return b;
  }();
  return block;
}

void Use(const Str& text, bool ignore_case) {
  StartSettings();
  SearchSettings.ContentSearch = 1;
  SearchSettings.IgnoreCase = ignore_case;
  SearchSettings.SearchText = (ignore_case ? UpperCase(text) : text).str();
  StartContentSearch();
}

void Run(benchmark::State& state, const Str& text, bool ignore_case) {
  const std::vector<uint8_t>& block = TextBlock();
  Use(text, ignore_case);
  if (SearchBuffer(block.data(), static_cast<int>(block.size()))) {
    state.SkipWithError("the text is in the block");
    return;
  }
  for (auto _ : state) {
    bool found = SearchBuffer(block.data(), static_cast<int>(block.size()));
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(block.size()));
}

void BM_SearchBufferExact(benchmark::State& state) {
  Run(state, "needle", false);
}
void BM_SearchBufferIgnoreCase(benchmark::State& state) {
  Run(state, "needle", true);
}
// A text with an umlaut is sought in its CP437 and its UTF-8 form.
void BM_SearchBufferIgnoreCaseUmlaut(benchmark::State& state) {
  Run(state, "nädel"_cp, true);
}
void BM_SearchBufferOneCharacter(benchmark::State& state) {
  Run(state, "#", false);
}
void BM_SearchBufferLongText(benchmark::State& state) {
  Run(state, "the quick brown fox jumps over the lazy dog, again and again",
      true);
}

}  // namespace

BENCHMARK(BM_SearchBufferExact);
BENCHMARK(BM_SearchBufferIgnoreCase);
BENCHMARK(BM_SearchBufferIgnoreCaseUmlaut);
BENCHMARK(BM_SearchBufferOneCharacter);
BENCHMARK(BM_SearchBufferLongText);
