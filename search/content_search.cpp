#include "search/content_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "options/settings.h"
#include "search/esc_key.h"
#include "search/run_state.h"
#include "support/convert.h"
#include "support/cp437.h"
#include "support/descriptors.h"
#include "support/program_args.h"
#include "support/xerror.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

namespace {

// "Durchsuche: ", the path and "  [ ]" in 79 columns.
constexpr int kShownPathChars = 79 - 12 - 5;

// Each capital of the upper-case map with its lower-case letter; every
// other code with itself.
constexpr std::array<uint8_t, 256> kLowerPartner = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
  for (int c = 0; c < 256; ++c)
    if (UpperCaseTable[c] != c) t[UpperCaseTable[c]] = static_cast<uint8_t>(c);
  return t;
}();

// The UTF-8 form is folded with one alternative byte per position. That
// is exact because every pair of the map differs in UTF-8 in one byte
// only: the ASCII letters, and the accented ones in the byte after their
// common lead byte.
static_assert([] {
  for (int c = 0; c < 256; ++c) {
    int u = UpperCaseTable[c];
    if (u == c) continue;
    char32_t a = kCp437Glyph[c];
    char32_t b = kCp437Glyph[u];
    bool ascii = a < 0x80 && b < 0x80;
    bool same_lead = a >= 0x80 && a < 0x800 && b >= 0x80 && b < 0x800 &&
                     (a >> 6) == (b >> 6);
    if (!ascii && !same_lead) return false;
  }
  return true;
}());

// One form of the search text as the scan seeks it: at each position the
// byte, and a second byte that matches there as well (its lower-case
// partner when case is ignored, otherwise the byte itself).
struct Needle {
  std::string bytes;
  std::string other;
  bool folded = false;
  // The positions the scan tests first: those of the rarest bytes, the
  // rarest first (repeated in a text shorter than three).
  std::size_t probe[3] = {0, 0, 0};
  // The first probe is one byte that is rare in text (the lead byte of a
  // UTF-8 umlaut, say): the library's memchr finds it fastest.
  bool rare_probe = false;
  // The two bytes of every probe differ in one bit at most (the ASCII
  // letters, the second bytes of the UTF-8 umlauts): setting that bit
  // makes them one byte to compare.
  bool one_bit_probes = true;
  // The third probe is tested too; a rare first probe needs no third.
  bool three_probes = true;
  // A match counts only where it neither begins nor ends inside a
  // well-formed UTF-8 character: the CP437 form of a text that begins or
  // ends with a byte of 80h or more ("ü" is 81h, the second byte of
  // UTF-8 "Á" and Cyrillic "с").
  bool whole_chars = false;
};

// A stretch of a file as the scan sees it, and whether its ends are the
// file's own: beyond an end inside the file lie bytes it does not hold.
struct Span {
  const uint8_t* data;
  std::size_t n;
  bool starts_file;
  bool ends_file;
};

// The bytes on either side of a match that tell whether it splits a
// UTF-8 character: a character of up to four bytes may begin three bytes
// before the match, or in its last byte and run three bytes past it.
constexpr std::size_t kCharContext = 3;

// Whether a well-formed UTF-8 character of two or more bytes beginning at
// i reaches past limit.
bool CharReachesPast(std::string_view v, std::size_t i, std::size_t limit) {
  char32_t cp;
  std::size_t len = Utf8Decode(v, i, cp);
  return len >= 2 && i + len > limit;
}

// Whether the match at [at, at + len) of the span begins and ends on the
// edges of characters. A match whose deciding bytes lie beyond an edge of
// the span inside the file counts not here: the stretch that holds them is
// searched too (the next block, or the seam between two).
bool OnWholeChars(const Span& s, std::size_t at, std::size_t len) {
  std::size_t end = at + len;
  if (at < kCharContext && !s.starts_file) return false;
  if (s.n - end < kCharContext && !s.ends_file) return false;
  std::string_view v(reinterpret_cast<const char*>(s.data), s.n);
  for (std::size_t i = at >= kCharContext ? at - kCharContext : 0; i < at; ++i)
    if (CharReachesPast(v, i, at)) return false;
  for (std::size_t i = end > at + kCharContext ? end - kCharContext : at;
       i < end; ++i)
    if (CharReachesPast(v, i, end)) return false;
  return true;
}

// How often a byte turns up in text, roughly, on a scale to 255.
constexpr std::array<uint8_t, 256> kByteFrequency = [] {
  std::array<uint8_t, 256> f{};
  for (int c = 0; c < 256; ++c) f[c] = c >= 0x80 ? 20 : c < 0x20 ? 5 : 40;
  f[0xC3] = 40;  // the lead byte of the accented letters in UTF-8
  for (int c = '0'; c <= '9'; ++c) f[c] = 80;
  for (int c = 'A'; c <= 'Z'; ++c) f[c] = 60;
  for (int c = 'a'; c <= 'z'; ++c) f[c] = 120;
  const char* common = "etaoinshrdlcu";  // the most frequent first
  for (int i = 0; common[i]; ++i)
    f[static_cast<uint8_t>(common[i])] = static_cast<uint8_t>(250 - 8 * i);
  for (const char* p = ".,-_;:()\"'/=<>\t\r"; *p; ++p)
    f[static_cast<uint8_t>(*p)] = 150;
  f['\n'] = 170;
  f[' '] = 255;
  return f;
}();

constexpr int kRareFrequency = 40;

// The bits in which the two bytes of a position differ.
uint8_t ProbeBit(const Needle& n, std::size_t i) {
  return static_cast<uint8_t>(n.bytes[i] ^ n.other[i]);
}

// Where the scan tests first: the rarer a position's bytes, the fewer
// places pass the test and need the whole comparison.
void ChooseProbes(Needle& n) {
  auto cost = [&](std::size_t i) {
    uint8_t b = static_cast<uint8_t>(n.bytes[i]);
    uint8_t o = static_cast<uint8_t>(n.other[i]);
    return kByteFrequency[b] + (o != b ? kByteFrequency[o] : 0);
  };
  std::size_t len = n.bytes.size();
  std::size_t order[3] = {0, 0, 0};
  std::size_t taken = 0;
  for (std::size_t i = 0; i < len; ++i) {
    // Inserted by cost into the three cheapest so far.
    std::size_t k = taken < 3 ? taken++ : 3;
    while (k > 0 && cost(i) < cost(order[k - 1])) {
      if (k < 3) order[k] = order[k - 1];
      --k;
    }
    if (k < 3) order[k] = i;
  }
  for (std::size_t k = 0; k < 3; ++k)
    n.probe[k] = order[k < taken ? k : (taken ? taken - 1 : 0)];
  n.rare_probe = len > 0 && n.bytes[n.probe[0]] == n.other[n.probe[0]] &&
                 cost(n.probe[0]) <= kRareFrequency;
  n.three_probes = len > 0 && cost(n.probe[0]) > kRareFrequency;
  n.one_bit_probes = true;
  for (std::size_t p : n.probe)
    if (len && std::popcount(ProbeBit(n, p)) > 1) n.one_bit_probes = false;
}

struct ContentSearchState {
  bool prepared = false;
  Needle forms[2];
  int form_count = 0;
  // How many bytes on each side of the seam between two blocks a match
  // across it can touch, its deciding bytes included.
  std::size_t seam_reach = 0;
  // One read buffer for the whole run.
  std::unique_ptr<uint8_t[]> buffer;
};

// Never destroyed: a worker told to stop by an exit hook may still be
// scanning a block while the program's static objects go away.
ContentSearchState& state = *new ContentSearchState;

Needle Cp437Needle(std::string_view text, bool ignore_case) {
  Needle n;
  n.folded = ignore_case;
  for (char byte : text) {
    uint8_t t = static_cast<uint8_t>(byte);
    uint8_t c = ignore_case ? UpperChar(t) : t;
    n.bytes += static_cast<char>(c);
    n.other += static_cast<char>(ignore_case ? kLowerPartner[c] : c);
  }
  ChooseProbes(n);
  auto high = [](char c) { return static_cast<uint8_t>(c) >= 0x80; };
  n.whole_chars = !n.bytes.empty() &&
                  (high(n.bytes.front()) || high(n.other.front()) ||
                   high(n.bytes.back()) || high(n.other.back()));
  return n;
}

Needle Utf8Needle(std::string_view typed, bool ignore_case) {
  Needle n;
  n.folded = ignore_case;
  if (!ignore_case) {
    n.bytes = n.other = std::string(typed);
    ChooseProbes(n);
    return n;
  }
  std::size_t i = 0;
  while (i < typed.size()) {
    Utf8Char c = Utf8CharAt(typed, i);
    int code = c.cp >= 0 ? Cp437FromUnicode(static_cast<char32_t>(c.cp)) : -1;
    if (code >= 0 && kLowerPartner[UpperChar(code)] != UpperChar(code)) {
      AppendCp437Glyph(n.bytes, UpperChar(code));
      AppendCp437Glyph(n.other, kLowerPartner[UpperChar(code)]);
    } else {
      // A character without a case partner, or a byte that is no UTF-8:
      // matched as typed.
      std::string_view same = typed.substr(i, c.len);
      n.bytes += same;
      n.other += same;
    }
    i += c.len;
  }
  ChooseProbes(n);
  return n;
}

// The text as typed. Without it the CP437 text is turned back, which is
// exact for every character CP437 holds.
std::string TypedText(const SearchSettingsRecord& s) {
  if (!s.SearchTextUtf8.empty() || s.SearchTextSubstituted)
    return s.SearchTextUtf8;
  return WordToUtf8(s.SearchText);
}

void Prepare() {
  const SearchSettingsRecord& s = SearchSettings;
  bool ignore_case = s.IgnoreCase != 0;
  // The UTF-8 form is sought whenever it is other bytes than the CP437
  // one: for every character beyond ASCII, and for the symbols CP437 keeps
  // below 20h ("§" is 15h, "¶" 14h).
  std::string typed = TypedText(s);
  bool other_bytes = s.SearchTextSubstituted != 0;
  for (char c : typed)
    if (static_cast<uint8_t>(c) >= 0x80) other_bytes = true;
  state.form_count = 0;
  if (!s.SearchTextSubstituted)
    state.forms[state.form_count++] = Cp437Needle(s.SearchText, ignore_case);
  if (other_bytes)
    state.forms[state.form_count++] = Utf8Needle(typed, ignore_case);
  state.seam_reach = 0;
  for (int i = 0; i < state.form_count; ++i) {
    const Needle& n = state.forms[i];
    std::size_t reach = n.bytes.size() + (n.whole_chars ? 2 * kCharContext : 0);
    if (reach > 0) state.seam_reach = std::max(state.seam_reach, reach - 1);
  }
  state.prepared = true;
}

// The scan tests sixteen start positions at once on the probe bytes of
// the text, and compares the whole text only where all agree. Without a
// rare byte among them two probes let through too many places in ordinary
// text (every "dl" for "needle"), each a branch the processor guesses
// wrong, so a third is tested as well.
typedef uint8_t Lanes __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes);

Lanes Load(const uint8_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Bit i set where lane i of a comparison result is set.
uint32_t LaneBits(Lanes m) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(_mm_movemask_epi8((__m128i)m));
#else
  uint32_t bits = 0;
  for (std::size_t i = 0; i < kLanes; ++i)
    if (m[i]) bits |= 1u << i;
  return bits;
#endif
}

template <bool kFolded>
bool MatchesAt(const Needle& nd, const uint8_t* p) {
  if constexpr (!kFolded) {
    return std::memcmp(p, nd.bytes.data(), nd.bytes.size()) == 0;
  } else {
    for (std::size_t i = 0; i < nd.bytes.size(); ++i) {
      char c = static_cast<char>(p[i]);
      if (c != nd.bytes[i] && c != nd.other[i]) return false;
    }
    return true;
  }
}

// How the probes are compared: one byte, one byte with the differing bit
// set, or either of two bytes.
enum class Probe { kExact, kOneBit, kTwoBytes };

// Whether the whole text matches at hay + at and counts there.
template <bool kFolded>
bool HitAt(const Needle& nd, const Span& span, std::size_t at) {
  return MatchesAt<kFolded>(nd, span.data + at) &&
         (!nd.whole_chars || OnWholeChars(span, at, nd.bytes.size()));
}

template <Probe kProbe, bool kFolded, bool kThree>
bool Scan(const Needle& nd, const Span& span) {
  const uint8_t* hay = span.data;
  const std::size_t n = span.n;
  const std::size_t len = nd.bytes.size();
  if (len == 0) return true;
  if (n < len) return false;
  const std::size_t starts = n - len + 1;
  const std::size_t p1 = nd.probe[0];
  if (nd.rare_probe) {
    const uint8_t* at = hay + p1;
    const uint8_t* end = hay + p1 + starts;
    while (at < end) {
      const void* hit = std::memchr(at, nd.bytes[p1], end - at);
      if (!hit) return false;
      at = static_cast<const uint8_t*>(hit);
      if (HitAt<kFolded>(nd, span, static_cast<std::size_t>(at - hay) - p1))
        return true;
      ++at;
    }
    return false;
  }
  const std::size_t p2 = nd.probe[1];
  const std::size_t p3 = nd.probe[2];
  auto splat = [](uint8_t c) { return Lanes{} + c; };
  auto byte = [&](std::size_t i) { return static_cast<uint8_t>(nd.bytes[i]); };
  auto alt = [&](std::size_t i) { return static_cast<uint8_t>(nd.other[i]); };
  const Lanes b1 = splat(ProbeBit(nd, p1));
  const Lanes b2 = splat(ProbeBit(nd, p2));
  const Lanes b3 = splat(ProbeBit(nd, p3));
  // With kOneBit the probe byte has its differing bit set, as the
  // haystack bytes get it.
  auto key = [&](std::size_t i) {
    return kProbe == Probe::kOneBit ? byte(i) | ProbeBit(nd, i) : byte(i);
  };
  const Lanes a1 = splat(key(p1));
  const Lanes a2 = splat(key(p2));
  const Lanes a3 = splat(key(p3));
  const Lanes o1 = splat(alt(p1));
  const Lanes o2 = splat(alt(p2));
  const Lanes o3 = splat(alt(p3));
  auto one = [&](const Lanes& h, const Lanes& a, const Lanes& b,
                 const Lanes& o) {
    if constexpr (kProbe == Probe::kExact)
      return (Lanes)(h == a);
    else if constexpr (kProbe == Probe::kOneBit)
      return (Lanes)((h | b) == a);
    else
      return (Lanes)((h == a) | (h == o));
  };
  // Lane i of the result is set where the text may start at at + i.
  auto test = [&](std::size_t at) {
    Lanes m = one(Load(hay + at + p1), a1, b1, o1) &
              one(Load(hay + at + p2), a2, b2, o2);
    if constexpr (kThree) m &= one(Load(hay + at + p3), a3, b3, o3);
    return m;
  };
  auto matches = [&](std::size_t at, Lanes m) {
    for (uint32_t bits = LaneBits(m); bits; bits &= bits - 1)
      if (HitAt<kFolded>(nd, span, at + __builtin_ctz(bits))) return true;
    return false;
  };
  std::size_t s = 0;
  // Four tests before one branch: most stretches hold no candidate.
  for (; s + 4 * kLanes <= starts; s += 4 * kLanes) {
    Lanes m0 = test(s);
    Lanes m1 = test(s + kLanes);
    Lanes m2 = test(s + 2 * kLanes);
    Lanes m3 = test(s + 3 * kLanes);
    if (!LaneBits(m0 | m1 | m2 | m3)) continue;
    if (matches(s, m0) || matches(s + kLanes, m1) ||
        matches(s + 2 * kLanes, m2) || matches(s + 3 * kLanes, m3))
      return true;
  }
  for (; s + kLanes <= starts; s += kLanes)
    if (matches(s, test(s))) return true;
  for (; s < starts; ++s)
    if (HitAt<kFolded>(nd, span, s)) return true;
  return false;
}

template <Probe kProbe, bool kFolded>
bool ScanWith(const Needle& nd, const Span& span) {
  return nd.three_probes ? Scan<kProbe, kFolded, true>(nd, span)
                         : Scan<kProbe, kFolded, false>(nd, span);
}

bool SearchSpan(const Span& span) {
  PrepareContentSearch();
  for (int i = 0; i < state.form_count; ++i) {
    const Needle& nd = state.forms[i];
    if (!nd.folded ? ScanWith<Probe::kExact, false>(nd, span)
        : nd.one_bit_probes ? ScanWith<Probe::kOneBit, true>(nd, span)
                            : ScanWith<Probe::kTwoBytes, true>(nd, span))
      return true;
  }
  return false;
}

// The bytes on both sides of the seam between two blocks: a form longer
// than the overlap, or one whose match is decided by the bytes around it,
// may cross the seam without lying wholly in either block.
class Seam {
 public:
  Seam() : reach_(state.seam_reach) { bytes_.reserve(2 * reach_); }

  // Keeps the end of the block just searched (size bytes, fresh of them
  // new to this block).
  void Keep(const uint8_t* block, std::size_t size, std::size_t fresh) {
    read_ += fresh;
    std::size_t tail = std::min(size, reach_);
    bytes_.assign(block + size - tail, block + size);
  }

  // Whether the text lies across the seam: the kept end and the first of
  // the fresh bytes the next block brought. at_end: the file ends there.
  bool Holds(const uint8_t* fresh, std::size_t n, bool at_end) {
    if (reach_ == 0 || read_ == 0) return false;
    std::size_t kept = bytes_.size();
    std::size_t head = std::min(n, reach_);
    bytes_.insert(bytes_.end(), fresh, fresh + head);
    return SearchSpan({bytes_.data(), bytes_.size(), kept == read_,
                       at_end && head == n});
  }

 private:
  std::size_t reach_;
  std::size_t read_ = 0;  // the file's bytes before the seam
  std::vector<uint8_t> bytes_;
};

// Fills the block from have bytes on until it holds kReadSize bytes or
// the file has ended; a short read is no end. unread: the bytes the file
// still holds by the size its status gave, negative when that tells
// nothing; once they are read the file has ended, without one more read
// to say so and without the bytes it gained since. False on a read
// error.
bool FillBlock(int fd, uint8_t* block, int& have, bool& at_end,
               int64_t& unread) {
  while (have < kReadSize) {
    std::size_t room = static_cast<std::size_t>(kReadSize - have);
    if (unread > 0 && static_cast<uint64_t>(unread) < room)
      room = static_cast<std::size_t>(unread);
    ssize_t got = read(fd, block + have, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) {
      at_end = true;
      break;
    }
    have += static_cast<int>(got);
    if (unread > 0 && (unread -= got) <= 0) {
      at_end = true;
      break;
    }
  }
  return true;
}

// The main thread's hooks: the spinner for every block, and a key test
// after every block without the text.
void SpinHook(void*, int count) { TurnSpinner(count); }
bool KeyHook(void*, int) {
  TakeWaitingKey();
  return !RunState.Abort;
}

}  // namespace

// The blocks of the file in turn, each but the first starting with the
// last kBlockOverlap bytes of the one before. A block of exactly that many
// bytes holds nothing new: the file has ended.
ScanEnd ScanFileBlocks(int fd, uint8_t* block, const BlockHooks& hooks,
                       int64_t file_size) {
  PrepareContentSearch();
  Seam seam;
  int carry = 0;
  bool at_end = false;
  // A size of 0 may hide content (files the kernel makes as they are read).
  int64_t unread = file_size > 0 ? file_size : -1;
  for (int count = 1;; ++count) {
    int size = carry;
    if (!at_end && !FillBlock(fd, block, size, at_end, unread))
      return ScanEnd::kNotFound;
    if (hooks.read) hooks.read(hooks.ctx, count);
    std::size_t fresh = static_cast<std::size_t>(size - carry);
    if (seam.Holds(block + carry, fresh, at_end) ||
        SearchSpan({block, static_cast<std::size_t>(size), count == 1, at_end}))
      return ScanEnd::kFound;
    if (hooks.missed && !hooks.missed(hooks.ctx, count))
      return ScanEnd::kStopped;
    if (size == 0 || size == kBlockOverlap) return ScanEnd::kNotFound;
    // After a block shorter than the overlap the file is at its end, and
    // the next block is empty.
    seam.Keep(block, static_cast<std::size_t>(size), fresh);
    carry = size < kBlockOverlap ? 0 : kBlockOverlap;
    std::memmove(block, block + size - carry, carry);
  }
}

void StartContentSearch() { state = ContentSearchState{}; }

bool SkipsContent(const DosEntry& e) {
  // Anything but a regular file (FIFO, device, socket, link) is listed as
  // a system entry and never opened: opening a FIFO alone releases a
  // writer waiting in it, whose message is then lost.
  return (e.attr & (kAttrLabel | kAttrDirectory | kAttrSystem)) ||
         e.name == "WIN386.SWP" || e.name == "PAGEFILE.SYS";
}

void PrepareContentSearch() {
  if (!state.prepared) Prepare();
}

int OpenContentFileUnchecked(int dir_fd, const char* host_name) {
  return openat(dir_fd, host_name,
                O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
}

bool IsRegularContentFile(int fd, struct stat& st) {
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int OpenContentFile(int dir_fd, const char* host_name,
                    struct stat& st) {
  // Opened without following a link and without blocking, and read only
  // when it is a regular file: a FIFO or device put in the file's place
  // since the directory was read is never read.
  int fd = OpenContentFileUnchecked(dir_fd, host_name);
  if (fd < 0) return -1;
  if (!IsRegularContentFile(fd, st)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

void ShowSearchLine(std::string_view entry_dir, const DosEntry& e) {
  // The line must end before the last column: a line that wrapped would
  // scroll the screen and leave its first row behind. A long path keeps
  // its end, where the name is.
  LongStr whole = LongStr(entry_dir) + LongStr(e.name.view());
  if (whole.size() > std::size_t(kShownPathChars))
    whole = whole.substr(whole.size() - kShownPathChars);
  Str path = Str::FromBytes(whole);
  PageWriteScope scope;
  ConsoleWrite('\r');
  ClearToLineEnd();
  // The cursor ends on the closing bracket; each block steps back onto
  // the blank between the brackets and draws the spinner there.
  WriteMarked(7, 0, 15, "Durchsuche: $" + path + "%  [ ]" + '\b');
}

void TurnSpinner(int count) {
  PageWriteScope scope;
  ConsoleWrite('\b');
  ConsoleWrite(kSpinnerText[count % kSpinnerText.size()]);
}

void EraseSearchLine() {
  PageWriteScope scope;
  ConsoleWrite('\r');
  ClearToLineEnd();
}

bool SearchContent(std::string_view entry_dir, const DosEntry& e,
                   int dir_fd) {
  if (SkipsContent(e)) return false;
  PrepareContentSearch();
  if (!state.buffer) state.buffer = std::make_unique<uint8_t[]>(kReadSize);
  ShowSearchLine(entry_dir, e);
  bool found = false;
  struct stat st;
  int fd = OpenGivingBack(
      [&] { return OpenContentFile(dir_fd, e.host_name.c_str(), st); });
  // A file it found no descriptor for even then is never passed over as
  // not holding the text.
  if (fd < 0 && OutOfDescriptors(errno)) {
    EraseSearchLine();
    IoError(Cp437ToUtf8(LongStr(entry_dir) + LongStr(e.name.view())),
            kDosTooManyFiles);
  }
  if (fd >= 0) {
    found = ScanFileBlocks(fd, state.buffer.get(), {SpinHook, KeyHook},
                           st.st_size) ==
            ScanEnd::kFound;
    close(fd);
  }
  EraseSearchLine();
  return found;
}

bool SearchBuffer(const uint8_t* data, int n) {
  std::size_t size = n > 0 ? static_cast<std::size_t>(n) : 0;
  return SearchSpan({data, size, true, true});
}
