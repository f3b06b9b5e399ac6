// MapDosNames over one directory of 10,000 entries: names that stand as
// they are, long names that all need an alias, and a mix like a real one.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/dos_names.h"

namespace {

constexpr int kEntries = 10000;

std::string Letters(std::mt19937& rng, int n, const char* alphabet) {
  std::string_view a(alphabet);
  std::string s;
  for (int i = 0; i < n; ++i) s += a[rng() % a.size()];
  return s;
}

// Distinct names, made by make until there are kEntries of them.
template <typename Make>
std::vector<std::string> Directory(Make make) {
  std::mt19937 rng(6502);
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (int i = 0; names.size() < static_cast<std::size_t>(kEntries); ++i) {
    std::string n = make(rng, i);
    if (seen.insert(n).second) names.push_back(std::move(n));
  }
  return names;
}

const char* const kExts[] = {"txt", "c", "h", "doc", "jpg", "json", "tar.gz",
                             "pdf", "cpp", "backup.txt"};
const char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const char kLower[] = "abcdefghijklmnopqrstuvwxyz";

void Run(benchmark::State& state, const std::vector<std::string>& names) {
  std::vector<std::string_view> views(names.begin(), names.end());
  for (auto _ : state) {
    std::vector<Text<12>> dos = MapDosNames(views);
    benchmark::DoNotOptimize(dos.data());
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

// Upper-case 8.3 names: each keeps its name.
void BM_MapDosNames_ShortNames(benchmark::State& state) {
  static const auto names = Directory([](std::mt19937& rng, int i) {
    return Letters(rng, 3, kUpper) + std::to_string(i) + "." +
           Letters(rng, 3, kUpper);
  });
  Run(state, names);
}
BENCHMARK(BM_MapDosNames_ShortNames);

// Long names that share their first six usable characters: every one
// needs an alias of the same base, numbered up to ~10000.
void BM_MapDosNames_SimilarLongNames(benchmark::State& state) {
  static const auto names = Directory([](std::mt19937&, int i) {
    return "a rather long file name " + std::to_string(i) + ".data";
  });
  Run(state, names);
}
BENCHMARK(BM_MapDosNames_SimilarLongNames);

// Lower-case 8.3 names, long names with blanks and several dots, names
// beginning with ".", umlauts in UTF-8, and capitals that collide.
void BM_MapDosNames_Mixed(benchmark::State& state) {
  static const auto names = Directory([](std::mt19937& rng, int i) {
    std::string num = std::to_string(i);
    const char* ext = kExts[rng() % std::size(kExts)];
    switch (rng() % 6) {
      case 0:
        return Letters(rng, 3, kLower) + num + ".c";
      case 1:
        return Letters(rng, 4, kUpper) + num + "." + Letters(rng, 3, kUpper);
      case 2:
        return std::string("Brief ") + Letters(rng, 5, kLower) + " " + num +
               "." + ext;
      case 3:
        return std::string(".") + Letters(rng, 6, kLower) + num;
      case 4:
        return std::string("\xC3\x9C" "bersicht ") + num + "." + ext;
      default:  // README.TXT, Readme.txt, readme.txt, ...
        return Letters(rng, 1, "Rr") + Letters(rng, 1, "Ee") + "ad" +
               num.substr(0, 2) + "." + Letters(rng, 1, "Tt") + "xt";
    }
  });
  Run(state, names);
}
BENCHMARK(BM_MapDosNames_Mixed);

}  // namespace
