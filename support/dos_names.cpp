#include "support/dos_names.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "support/convert.h"
#include "support/cp437.h"

bool IsDosNameChar(uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_{}~`").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

bool IsValidDosName(std::string_view name) {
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

// Up to max characters of s that DOS allows in a name, in their order.
std::string UsableChars(std::string_view s, std::size_t max) {
  std::string out;
  for (char c : s) {
    if (out.size() == max) break;
    if (IsDosNameChar(static_cast<uint8_t>(c))) out += c;
  }
  return out;
}

// The base and extension an alias is made of. Leading dots are dropped
// first, so ".bashrc" is a base and not an extension; the extension is
// the part after the last dot.
void AliasParts(std::string_view upper, std::string& base, std::string& ext) {
  std::size_t start = upper.find_first_not_of('.');
  upper = start == std::string_view::npos ? std::string_view()
                                          : upper.substr(start);
  std::size_t dot = upper.rfind('.');
  if (dot == std::string_view::npos) {
    base = UsableChars(upper, 6);
    ext.clear();
  } else {
    base = UsableChars(upper.substr(0, dot), 6);
    ext = UsableChars(upper.substr(dot + 1), 3);
  }
  if (base.empty()) base.assign(1, '_');
}

std::string ToUpper(std::string s) {
  for (char& c : s) c = static_cast<char>(UpperChar(static_cast<uint8_t>(c)));
  return s;
}

}  // namespace

std::vector<Text<12>> MapDosNames(std::span<const std::string_view> hosts) {
  const std::size_t n = hosts.size();
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return hosts[a] < hosts[b]; });

  // First every name that is a valid 8.3 name as it stands claims it; of
  // names that collide after upper-casing the first in byte order keeps
  // it. That is the one that needed no change when there is one, since
  // capitals sort before their small letters (in UTF-8 too).
  std::vector<std::string> upper(n);
  std::vector<bool> holds(n, false);
  std::unordered_set<std::string> taken;
  taken.reserve(n * 2);
  for (uint32_t i : order) {
    bool substituted = false;
    upper[i] = ToUpper(Utf8ToCp437(hosts[i], Utf8Input::Name, &substituted));
    if (!substituted && IsValidDosName(upper[i]))
      holds[i] = taken.insert(upper[i]).second;
  }

  // Then the aliases, in byte order of the host names. The next number to
  // try is kept per base and extension, so a directory of thousands of
  // similar long names takes linear time.
  std::vector<Text<12>> names(n);
  std::unordered_map<std::string, uint32_t> next_number;
  for (uint32_t i : order) {
    if (holds[i]) {
      names[i] = Text<12>::FromBytes(upper[i]);
      continue;
    }
    std::string base, ext;
    AliasParts(upper[i], base, ext);
    uint32_t& number = next_number.try_emplace(base + '.' + ext, 1).first->second;
    std::string alias;
    for (;; ++number) {
      std::string tail = '~' + std::to_string(number);
      alias = base.substr(0, 8 - std::min<std::size_t>(tail.size(), 8));
      alias += tail;
      if (!ext.empty()) alias += '.' + ext;
      if (taken.insert(alias).second) break;
    }
    ++number;
    names[i] = Text<12>::FromBytes(alias);
  }
  return names;
}

namespace {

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
