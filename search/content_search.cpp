#include "search/content_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "options/settings.h"
#include "search/run_state.h"
#include "support/convert.h"
#include "support/cp437.h"
#include "tui/keys.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

namespace {

constexpr uint8_t kEsc = 27;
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
};

struct ContentSearchState {
  bool prepared = false;
  Needle forms[2];
  int form_count = 0;
  // One read buffer for the whole run.
  std::unique_ptr<uint8_t[]> buffer;
};

ContentSearchState state;

Needle Cp437Needle(const Str& text, bool ignore_case) {
  Needle n;
  n.folded = ignore_case;
  for (int i = 0; i < text.size(); ++i) {
    uint8_t c = ignore_case ? UpperChar(text[i]) : text[i];
    n.bytes += static_cast<char>(c);
    n.other += static_cast<char>(ignore_case ? kLowerPartner[c] : c);
  }
  return n;
}

Needle Utf8Needle(std::string_view typed, bool ignore_case) {
  Needle n;
  n.folded = ignore_case;
  if (!ignore_case) {
    n.bytes = n.other = std::string(typed);
    return n;
  }
  std::size_t i = 0;
  while (i < typed.size()) {
    char32_t cp = 0;
    std::size_t len = Utf8Decode(typed, i, cp);
    int code = len ? Cp437FromUnicode(cp) : -1;
    if (code >= 0 && kLowerPartner[UpperChar(code)] != UpperChar(code)) {
      AppendCp437Glyph(n.bytes, UpperChar(code));
      AppendCp437Glyph(n.other, kLowerPartner[UpperChar(code)]);
    } else {
      // A character without a case partner, or a byte that is no UTF-8:
      // matched as typed.
      std::string_view same = typed.substr(i, len ? len : 1);
      n.bytes += same;
      n.other += same;
    }
    i += len ? len : 1;
  }
  return n;
}

// The text as typed. Without it the CP437 text is turned back, which is
// exact for every character CP437 holds.
std::string TypedText(const SearchSettingsRecord& s) {
  if (!s.SearchTextUtf8.empty() || s.SearchTextSubstituted)
    return s.SearchTextUtf8;
  std::string out;
  for (int i = 0; i < s.SearchText.size(); ++i) {
    uint8_t c = s.SearchText[i];
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      AppendCp437Glyph(out, c);
  }
  return out;
}

void Prepare() {
  const SearchSettingsRecord& s = SearchSettings;
  bool ignore_case = s.IgnoreCase != 0;
  bool non_ascii = s.SearchTextSubstituted != 0;
  for (int i = 0; i < s.SearchText.size(); ++i)
    if (s.SearchText[i] >= 0x80) non_ascii = true;
  state.form_count = 0;
  if (!s.SearchTextSubstituted)
    state.forms[state.form_count++] = Cp437Needle(s.SearchText, ignore_case);
  if (non_ascii)
    state.forms[state.form_count++] = Utf8Needle(TypedText(s), ignore_case);
  state.prepared = true;
}

// The scan tests sixteen start positions at once on the first and the last
// byte of the text, and compares the whole text only where both agree.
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

template <bool kFolded>
bool Scan(const Needle& nd, const uint8_t* hay, std::size_t n) {
  const std::size_t len = nd.bytes.size();
  if (len == 0) return true;
  if (n < len) return false;
  const std::size_t starts = n - len + 1;
  const std::size_t tail = len - 1;
  const uint8_t first = static_cast<uint8_t>(nd.bytes[0]);
  const uint8_t first_other = static_cast<uint8_t>(nd.other[0]);
  const Lanes f = Lanes{} + first;
  const Lanes fo = Lanes{} + first_other;
  const Lanes l = Lanes{} + static_cast<uint8_t>(nd.bytes[tail]);
  const Lanes lo = Lanes{} + static_cast<uint8_t>(nd.other[tail]);
  std::size_t s = 0;
  for (; s + kLanes <= starts; s += kLanes) {
    Lanes h0 = Load(hay + s);
    Lanes h1 = Load(hay + s + tail);
    Lanes m;
    if constexpr (kFolded)
      m = (Lanes)(((h0 == f) | (h0 == fo)) & ((h1 == l) | (h1 == lo)));
    else
      m = (Lanes)((h0 == f) & (h1 == l));
    for (uint32_t bits = LaneBits(m); bits; bits &= bits - 1)
      if (MatchesAt<kFolded>(nd, hay + s + __builtin_ctz(bits))) return true;
  }
  for (; s < starts; ++s)
    if ((hay[s] == first || hay[s] == first_other) &&
        MatchesAt<kFolded>(nd, hay + s))
      return true;
  return false;
}

// A key typed while a file is read: Esc ends the run, anything else is
// dropped (an extended key with its scan code).
void TakeWaitingKey() {
  if (!KeyWaiting()) return;
  uint8_t c = ReadChar();
  if (c == 0)
    ReadChar();
  else if (c == kEsc)
    RunState.Abort = true;
}

// Fills the block from have bytes on until it holds kReadSize bytes or
// the file has ended; a short read is no end. False on a read error.
bool FillBlock(int fd, uint8_t* block, int& have, bool& at_end) {
  while (have < kReadSize) {
    ssize_t got = read(fd, block + have, kReadSize - have);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) {
      at_end = true;
      break;
    }
    have += static_cast<int>(got);
  }
  return true;
}

// The blocks of the file in turn, each but the first starting with the
// last kBlockOverlap bytes of the one before. A block of exactly that many
// bytes holds nothing new: the file has ended.
bool SearchFile(int fd) {
  uint8_t* block = state.buffer.get();
  int carry = 0;
  bool at_end = false;
  for (int count = 1;; ++count) {
    int size = carry;
    if (!at_end && !FillBlock(fd, block, size, at_end)) return false;
    ConsoleWrite('\b');
    ConsoleWrite(kSpinnerText[count % kSpinnerText.size()]);
    if (SearchBuffer(block, size)) return true;
    TakeWaitingKey();
    if (RunState.Abort) return false;
    if (size == 0 || size == kBlockOverlap) return false;
    // After a block shorter than the overlap the file is at its end, and
    // the next block is empty.
    carry = size < kBlockOverlap ? 0 : kBlockOverlap;
    std::memmove(block, block + size - carry, carry);
  }
}

}  // namespace

void StartContentSearch() { state = ContentSearchState{}; }

bool SearchContent(const Str& entry_dir, const DosEntry& e, int dir_fd) {
  if (e.attr & (kAttrLabel | kAttrDirectory)) return false;
  if (e.name == "WIN386.SWP" || e.name == "PAGEFILE.SYS") return false;
  if (!state.prepared) Prepare();
  if (!state.buffer) state.buffer = std::make_unique<uint8_t[]>(kReadSize);

  // The line must end before the last column: a line that wrapped would
  // scroll the screen and leave its first row behind. A long path keeps
  // its end, where the name is.
  Str path = entry_dir + e.name;
  if (path.size() > kShownPathChars)
    path = path.Sub(path.size() - kShownPathChars);
  ConsoleWrite('\r');
  ClearToLineEnd();
  // The cursor ends on the closing bracket; each block steps back onto
  // the blank between the brackets and draws the spinner there.
  WriteMarked(7, 0, 15, "Durchsuche: $" + path + "%  [ ]" + '\b');

  bool found = false;
  // Opened without following a link and without blocking, and read only
  // when it is a regular file: a FIFO or device put in the file's place
  // since the directory was read is never read.
  int fd = openat(dir_fd, e.host_name.c_str(),
                  O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) found = SearchFile(fd);
    close(fd);
  }

  ConsoleWrite('\r');
  ClearToLineEnd();
  return found;
}

bool SearchBuffer(const uint8_t* data, int n) {
  if (!state.prepared) Prepare();
  std::size_t size = n > 0 ? static_cast<std::size_t>(n) : 0;
  for (int i = 0; i < state.form_count; ++i) {
    const Needle& nd = state.forms[i];
    if (nd.folded ? Scan<true>(nd, data, size) : Scan<false>(nd, data, size))
      return true;
  }
  return false;
}
