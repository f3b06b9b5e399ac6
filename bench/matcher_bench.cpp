// MatchMasks for every entry of a walk: one mask, a few, "*.*", and masks
// matched against the host name.
#include <benchmark/benchmark.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "options/long_masks.h"
#include "options/settings.h"
#include "search/matcher.h"

namespace {

struct SplitName {
  Text<8> base;
  Text<4> ext;
  std::string host;
};

// DOS names as a walk gives them: 8.3 names with the usual extensions,
// some without one, some aliases.
const std::vector<SplitName>& Names() {
  static const std::vector<SplitName> names = [] {
    const char* const exts[] = {".TXT", ".C", ".H", ".DOC", ".JPG", ".JSO",
                                ".GZ", ".PDF", ".CPP", ".BAK", ""};
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937 rng(8086);
    std::vector<SplitName> v;
    for (int i = 0; i < 4096; ++i) {
      std::string name;
      int len = 1 + static_cast<int>(rng() % 8);
      for (int k = 0; k < len; ++k) name += letters[rng() % 36];
      if (rng() % 4 == 0) name = name.substr(0, 6) + "~1";
      name += exts[rng() % std::size(exts)];
      SplitName s;
      SplitDosName(name, s.base, s.ext);
      // The host names are the DOS names in lower case, some with a longer
      // extension.
      for (char c : name) s.host += static_cast<char>(std::tolower(c));
      if (rng() % 4 == 0) s.host += ".gz";
      v.push_back(s);
    }
    return v;
  }();
  return names;
}

void UseMasks(
    std::initializer_list<std::pair<const char*, const char*>> masks) {
  // The loop appends at MaskCount and the library may call a benchmark function more than once, so
  // the settings start afresh before each fill.
  StartSettings();
  for (auto [name, ext] : masks) {
    int i = MaskTable.MaskCount++;
    MaskTable.NamePart[i] = Text<8>::FromBytes(name);
    MaskTable.ExtPart[i] = Text<3>::FromBytes(ext);
  }
}

void Run(benchmark::State& state) {
  const std::vector<SplitName>& names = Names();
  for (auto _ : state) {
    int hits = 0;
    for (const SplitName& n : names)
      hits += MatchMasks(n.base.view(), n.ext.view(), n.host);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * names.size());
}

void BM_MatchMasks_AllFiles(benchmark::State& state) {
  UseMasks({{"*", "*"}});
  Run(state);
}
BENCHMARK(BM_MatchMasks_AllFiles);

void BM_MatchMasks_OneExtension(benchmark::State& state) {
  UseMasks({{"*", "TXT"}});
  Run(state);
}
BENCHMARK(BM_MatchMasks_OneExtension);

void BM_MatchMasks_FourMasks(benchmark::State& state) {
  UseMasks({{"*", "TXT"}, {"*", "DOC"}, {"README", "*"}, {"A?C*", "C"}});
  Run(state);
}
BENCHMARK(BM_MatchMasks_FourMasks);

void BM_MatchMasks_LongMasks(benchmark::State& state) {
  StartSettings();
  for (const char* m : {"*.tar.gz", "readme.markdown", "*.json"})
    StoreMask(MaskTable.MaskCount++, Str::FromBytes(m), m);
  Run(state);
}
BENCHMARK(BM_MatchMasks_LongMasks);

}  // namespace
