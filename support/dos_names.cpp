#include "support/dos_names.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "support/convert.h"
#include "support/cp437.h"

namespace {

// The bytes DOS allows in a name, as a table: the test runs for every byte
// of every name in a directory.
struct NameCharTable {
  bool allowed[256] = {};
  constexpr NameCharTable() {
    for (int c = 0x80; c < 0x100; ++c) allowed[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) allowed[c] = true;
    for (int c = '0'; c <= '9'; ++c) allowed[c] = true;
    for (char c : std::string_view("!#$%&'()-@^_{}~`"))
      allowed[static_cast<uint8_t>(c)] = true;
  }
};
constexpr NameCharTable kNameChars;

}  // namespace

bool IsDosNameChar(uint8_t c) { return kNameChars.allowed[c]; }

bool IsValidDosName(std::string_view name) {
  if (name.size() > 12) return false;
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3))
    return false;
  auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) {
      return IsDosNameChar(static_cast<uint8_t>(c));
    });
  };
  return valid(base) && valid(ext);
}

namespace {

// What a byte of an ASCII host name is in its DOS name: a control
// character becomes "_" (and the name needs an alias), the rest is upper
// case.
uint8_t AsciiNameChar(uint8_t c) {
  return UpperChar(c < 0x20 || c == 0x7F ? '_' : c);
}

bool IsAscii(std::string_view s) {
  // Eight bytes at a time: the test runs over every name twice.
  uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    bits |= word;
  }
  for (; i < s.size(); ++i) bits |= static_cast<uint8_t>(s[i]);
  return (bits & 0x8080808080808080ull) == 0;
}

// Up to N characters that DOS allows in a name, in their order, of the
// name s whose bytes map gives as DOS characters.
template <int N, typename Map>
Text<N> UsableChars(std::string_view s, Map map) {
  Text<N> out;
  for (char c : s) {
    if (out.size() == N) break;
    uint8_t d = map(static_cast<uint8_t>(c));
    if (IsDosNameChar(d)) out += d;
  }
  return out;
}

// The base and extension an alias is made of. Leading dots are dropped
// first, so ".bashrc" is a base and not an extension; the extension is
// the part after the last dot. map maps no byte to a dot but the dot.
template <typename Map>
void AliasParts(std::string_view name, Map map, Text<6>& base, Text<3>& ext) {
  std::size_t start = name.find_first_not_of('.');
  name = start == std::string_view::npos ? std::string_view()
                                         : name.substr(start);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    base = UsableChars<6>(name, map);
    ext.Clear();
  } else {
    base = UsableChars<6>(name.substr(0, dot), map);
    ext = UsableChars<3>(name.substr(dot + 1), map);
  }
  if (base.empty()) base = "_";
}

// A host name that is not ASCII in CP437 and upper case; substituted
// tells whether a byte had to be replaced.
void UpperCp437(std::string_view host, std::string& upper, bool& substituted) {
  upper = Utf8ToCp437(host, Utf8Input::Name, &substituted);
  for (char& u : upper)
    u = static_cast<char>(UpperChar(static_cast<uint8_t>(u)));
}

// A name of at most 16 bytes as a key: its bytes padded with zeros. Names
// hold no zero byte and are never empty, so no two share a key and a key
// whose first word is zero marks a free slot.
struct NameKey {
  uint64_t w[2] = {0, 0};
  bool operator==(const NameKey&) const = default;
};

NameKey KeyOf(std::string_view s) {
  NameKey k;
  std::memcpy(k.w, s.data(), std::min<std::size_t>(s.size(), sizeof k.w));
  return k;
}

uint64_t HashOf(const NameKey& key) {
  return (key.w[0] ^ (key.w[1] * 0x9E3779B97F4A7C15ull)) *
         0xBF58476D1CE4E5B9ull;
}

// The DOS names taken in one directory: open addressing in a table of a
// power of two slots, never more than half of them used. A slot holds
// only the index of the entry whose name it is, plus one (zero is free);
// the name itself is read from the names handed out so far, so a
// directory of many thousand entries costs four bytes a slot.
class TakenNames {
 public:
  // slots: room to use, whatever it holds.
  TakenNames(std::size_t most, const std::vector<Text<12>>& names,
             std::vector<uint32_t>& slots)
      : names_(names), slots_(slots) {
    int bits = 4;
    while ((std::size_t{1} << bits) < most * 2) ++bits;
    slots_.assign(std::size_t{1} << bits, 0);
    shift_ = 64 - bits;
  }
  // The slot that holds the name (whose key is key), or the free slot
  // where it belongs.
  uint32_t& Find(const NameKey& key, std::string_view name) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(HashOf(key) >> shift_);
    while (slots_[i] != 0 && names_[slots_[i] - 1].view() != name)
      i = (i + 1) & mask;
    return slots_[i];
  }

 private:
  const std::vector<Text<12>>& names_;
  std::vector<uint32_t>& slots_;
  int shift_ = 0;
};

// Short keys with a number each, in a table that grows as keys come:
// there are as many as the directory has different stems, mostly a few.
struct NameTable {
  struct Slot {
    NameKey key;
    uint32_t value = 0;
  };
  std::vector<Slot> slots = std::vector<Slot>(16);
  std::size_t used = 0;
  int shift = 64 - 4;

  // Empty again, at its first size (the room it grew to stays).
  void Clear() {
    slots.assign(16, Slot());
    used = 0;
    shift = 64 - 4;
  }

  static bool Free(const Slot& s) { return s.key.w[0] == 0; }
  // The slot that holds key, given value when it comes first.
  Slot& Claim(const NameKey& key, uint32_t value) {
    if ((used + 1) * 2 > slots.size()) Grow();
    Slot& s = Find(key);
    if (Free(s)) {
      s.key = key;
      s.value = value;
      ++used;
    }
    return s;
  }

 private:
  Slot& Find(const NameKey& key) {
    std::size_t mask = slots.size() - 1;
    std::size_t i = static_cast<std::size_t>(HashOf(key) >> shift);
    while (!Free(slots[i]) && !(slots[i].key == key)) i = (i + 1) & mask;
    return slots[i];
  }
  void Grow() {
    std::vector<Slot> old(slots.size() * 2);
    old.swap(slots);
    --shift;
    for (const Slot& s : old)
      if (!Free(s)) Find(s.key) = s;
  }
};

// An alias to make: the host name's first eight bytes as a number, for
// sorting in byte order of the host names.
struct ByHost {
  uint64_t prefix;
  uint32_t index;
  bool ascii;
};

// The mapping's tables, kept by each thread from one directory to the
// next so that a small directory costs no allocation for them; given
// back after a large one.
struct MappingScratch {
  std::vector<uint32_t> taken_slots;
  std::vector<uint32_t> aliased;
  std::vector<ByHost> by_host;
  NameTable next_number, band_floor;
};
constexpr std::size_t kScratchKeptMost = 256;
thread_local MappingScratch mapping_scratch;

void MapInto(std::span<const std::string_view> hosts,
             std::vector<Text<12>>& names, MappingScratch& scratch);

}  // namespace

std::vector<Text<12>> MapDosNames(std::span<const std::string_view> hosts) {
  std::vector<Text<12>> names;
  MapDosNames(hosts, names);
  return names;
}

void MapDosNames(std::span<const std::string_view> hosts,
                 std::vector<Text<12>>& names) {
  MapInto(hosts, names, mapping_scratch);
  if (hosts.size() > kScratchKeptMost) mapping_scratch = MappingScratch();
}

namespace {

void MapInto(std::span<const std::string_view> hosts,
             std::vector<Text<12>>& names, MappingScratch& scratch) {
  const std::size_t n = hosts.size();
  names.assign(n, Text<12>());
  TakenNames taken(n, names, scratch.taken_slots);
  std::string upper;
  bool substituted = false;

  // First every name that is a valid 8.3 name as it stands claims it; of
  // names that collide after upper-casing the first in byte order keeps
  // it. That is the one that needed no change when there is one, since
  // capitals sort before their small letters (in UTF-8 too).
  std::vector<uint32_t>& aliased = scratch.aliased;
  aliased.clear();
  // Room for all at once: grown step by step in a directory of many
  // thousand entries, the blocks left behind raise the walk's peak.
  aliased.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::string_view host = hosts[i];
    bool ascii = IsAscii(host);
    // An ASCII name longer than 8.3 stays as long in CP437.
    if (ascii && host.size() > 12) {
      aliased.push_back(i);
      continue;
    }
    NameKey key;
    std::string_view dos;
    if (ascii) {
      // Converted byte for byte straight into its key, and tested on the
      // way as IsValidDosName tests it: a control character makes it an
      // alias, "_" or not.
      char* k = reinterpret_cast<char*>(key.w);
      const std::size_t len = host.size();
      std::size_t dot = len;
      bool valid = len > 0;
      for (std::size_t j = 0; j < len; ++j) {
        uint8_t c = static_cast<uint8_t>(host[j]);
        uint8_t d = AsciiNameChar(c);
        k[j] = static_cast<char>(d);
        if (c < 0x20 || c == 0x7F) {
          valid = false;
        } else if (d == '.') {
          valid &= dot == len;  // a second dot is no name character
          dot = j;
        } else {
          valid &= IsDosNameChar(d);
        }
      }
      valid &= dot >= 1 && dot <= 8 && (dot == len || (len - dot >= 2 &&
                                                        len - dot <= 4));
      if (!valid) {
        aliased.push_back(i);
        continue;
      }
      dos = std::string_view(k, len);
    } else {
      UpperCp437(host, upper, substituted);
      if (substituted || !IsValidDosName(upper)) {
        aliased.push_back(i);
        continue;
      }
      dos = upper;
      key = KeyOf(dos);
    }
    uint32_t& slot = taken.Find(key, dos);
    uint32_t loser = i;
    if (slot == 0) {
      names[i] = Text<12>::FromBytes(dos);
      slot = i + 1;
      continue;
    }
    if (hosts[i] < hosts[slot - 1]) {
      loser = slot - 1;
      slot = i + 1;
      names[i] = names[loser];
    }
    aliased.push_back(loser);
  }
  if (aliased.empty()) return;

  // Then the aliases, in byte order of the host names. The next number to
  // try is kept per base and extension, so a directory of thousands of
  // similar long names takes linear time.
  // (Sorted by the first eight bytes as a number first, zero-padded as
  // the names hold no zero byte; only names that share them are compared
  // whole.)
  std::vector<ByHost>& by_host = scratch.by_host;
  by_host.resize(aliased.size());
  for (std::size_t k = 0; k < aliased.size(); ++k) {
    std::string_view h = hosts[aliased[k]];
    uint64_t prefix = 0;
    for (std::size_t j = 0; j < 8; ++j)
      prefix = prefix << 8 | (j < h.size() ? static_cast<uint8_t>(h[j]) : 0);
    by_host[k] = ByHost{prefix, aliased[k], IsAscii(h)};
  }
  std::sort(by_host.begin(), by_host.end(),
            [&](const ByHost& a, const ByHost& b) {
              if (a.prefix != b.prefix) return a.prefix < b.prefix;
              return hosts[a.index] < hosts[b.index];
            });
  NameTable& next_number = scratch.next_number;
  next_number.Clear();
  // Where the aliases of different stems meet (FILE10 and FILE11 both
  // shorten to FILE1~10, FILE~100, ...), each stem would step over the
  // numbers the others took before it, which grows with the square of the
  // names in a large directory. So a band of aliases (the kept base, the
  // number's width, the extension) that a search had to step through
  // remembers a number below which all of its aliases are taken, and the
  // next search that meets a taken alias there jumps to it: the same alias
  // as stepping finds. (A stem's own numbers below its next one are all
  // taken, so that is where a search stands after each step.) Made only
  // when a search has stepped more than a few times.
  constexpr int kStepsBeforeFloor = 8;
  NameTable& band_floor = scratch.band_floor;
  band_floor.Clear();
  for (const ByHost& entry : by_host) {
    uint32_t i = entry.index;
    Text<6> base;
    Text<3> ext;
    if (entry.ascii) {
      AliasParts(hosts[i], AsciiNameChar, base, ext);
    } else {
      UpperCp437(hosts[i], upper, substituted);
      AliasParts(upper, [](uint8_t c) { return c; }, base, ext);
    }
    // Keys are built in place: these names are short, and a copy of a
    // length known only at run time is a call.
    NameKey stem_key;
    char* stem = reinterpret_cast<char*>(stem_key.w);
    int stem_len = 0;
    for (int j = 0; j < base.size(); ++j) stem[stem_len++] = base.data()[j];
    stem[stem_len++] = '.';
    for (int j = 0; j < ext.size(); ++j) stem[stem_len++] = ext.data()[j];
    NameTable::Slot& next = next_number.Claim(stem_key, 1);
    for (int steps = 0;; ++steps) {
      // "~" and up to ten digits, a base cut to make room, a dot and the
      // extension: at most 15 bytes, of which the name keeps 12.
      char tail[12] = {'~'};
      int tail_len =
          static_cast<int>(std::to_chars(tail + 1, tail + sizeof tail,
                                         next.value).ptr - tail);
      int keep = std::min(base.size(), 8 - std::min(tail_len, 8));
      NameKey key;
      char* alias = reinterpret_cast<char*>(key.w);
      int len = 0;
      for (int j = 0; j < keep; ++j) alias[len++] = base.data()[j];
      for (int j = 0; j < tail_len; ++j) alias[len++] = tail[j];
      if (!ext.empty()) {
        alias[len++] = '.';
        for (int j = 0; j < ext.size(); ++j) alias[len++] = ext.data()[j];
      }
      std::string_view name(alias, len);
      uint32_t& slot = taken.Find(key, name);
      if (slot == 0) {
        names[i] = Text<12>::FromBytes(name);
        slot = i + 1;
        break;
      }
      // A few steps are cheaper than the band's floor.
      if (steps < kStepsBeforeFloor) {
        ++next.value;
        continue;
      }
      // The band: the kept base, the width and the extension.
      NameKey band;
      char* b = reinterpret_cast<char*>(band.w);
      int band_len = 0;
      for (int j = 0; j < keep; ++j) b[band_len++] = base.data()[j];
      b[band_len++] = '~';
      b[band_len++] = static_cast<char>('0' + tail_len);
      for (int j = 0; j < ext.size(); ++j) b[band_len++] = ext.data()[j];
      NameTable::Slot& floor = band_floor.Claim(band, 0);
      next.value = std::max(next.value + 1, floor.value);
      floor.value = next.value;
    }
    ++next.value;
  }
}


// A name or pattern as the 11 characters of its name and extension fields.
std::string Fields(std::string_view s, bool pattern) {
  std::string f(11, ' ');
  std::size_t dot = s == "." || s == ".." ? std::string_view::npos : s.find('.');
  std::string_view parts[2] = {
      s.substr(0, dot),
      dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1)};
  const std::size_t start[2] = {0, 8}, width[2] = {8, 3};
  for (int p = 0; p < 2; ++p) {
    for (std::size_t k = 0; k < width[p] && k < parts[p].size(); ++k) {
      char c = parts[p][k];
      if (pattern && c == '*') {
        std::fill_n(f.begin() + start[p] + k, width[p] - k, '?');
        break;
      }
      f[start[p] + k] =
          pattern ? static_cast<char>(UpperChar(static_cast<uint8_t>(c))) : c;
    }
  }
  return f;
}

}  // namespace

bool DosNameMatches(std::string_view pattern, std::string_view name) {
  std::string p = Fields(pattern, true), f = Fields(name, false);
  for (int k = 0; k < 11; ++k)
    if (p[k] != '?' && p[k] != f[k]) return false;
  return true;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}
