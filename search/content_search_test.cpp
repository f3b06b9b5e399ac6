#include "search/content_search.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "options/settings.h"
#include "search/run_state.h"
#include "support/convert.h"
#include "support/cp437.h"
#include "support/test_temp_dir.h"
#include "tui/keys.h"
#include "tui/test_keyboard.h"
#include "tui/test_page_text.h"
#include "tui/text_page.h"

namespace {

// The settings the option parser leaves for a "/F" text typed as cp437
// (upper-cased when the case is ignored); utf8 and substituted as the
// parser keeps them, or empty when it did not.
void UseText(const Str& cp437, bool ignore_case, std::string utf8 = "",
             bool substituted = false) {
  StartSettings();
  SearchSettings.ContentSearch = 1;
  SearchSettings.IgnoreCase = ignore_case;
  SearchSettings.SearchText = (ignore_case ? UpperCase(cp437) : cp437).str();
  SearchSettings.SearchTextUtf8 = utf8;
  SearchSettings.SearchTextSubstituted = substituted;
  StartContentSearch();
}

bool InBuffer(std::string_view bytes) {
  return SearchBuffer(reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<int>(bytes.size()));
}

struct BufferCase {
  const char* name;
  Str text;  // CP437, as typed
  bool ignore_case;
  std::string haystack;
  bool found;
  std::string utf8 = "";
  bool substituted = false;
};
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class SearchBufferTest : public testing::TestWithParam<BufferCase> {};

TEST_P(SearchBufferTest, FindsWhatTheComparisonAllows) {
  const BufferCase& c = GetParam();
  UseText(c.text, c.ignore_case, c.utf8, c.substituted);
  EXPECT_EQ(InBuffer(c.haystack), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchBufferTest,
    testing::Values(
        BufferCase{"AtTheStart", "Text", false, "Text and more", true},
        BufferCase{"AtTheEnd", "end", false, "up to the very end", true},
        BufferCase{"OneCharacter", "x", false, "abcx", true},
        BufferCase{"ExactKeepsCase", "Text", false, "TEXT text", false},
        BufferCase{"IgnoreCaseAscii", "tExT", true, "a TeXt b", true},
        BufferCase{"UmlautUpper", "müller"_cp, true, "MÜLLER"_cp.str(), true},
        BufferCase{"UmlautMixed", "müller"_cp, true, "Müller"_cp.str(), true},
        BufferCase{"SharpSStays", "straße"_cp, true, "STRAßE"_cp.str(), true},
        BufferCase{"SharpSIsNoSS", "straße"_cp, true, "STRASSE", false},
        BufferCase{"ShorterThanText", "abc", false, "ab", false},
        BufferCase{"EmptyBuffer", "a", false, "", false},
        BufferCase{"EmptyTextInEmptyBuffer", "", false, "", true},
        BufferCase{"NearMissAtEveryPlace", "abcd", false,
                   std::string(40, 'a') + "abcx" + std::string(40, 'd'),
                   false},
        // Files written in UTF-8.
        BufferCase{"Utf8Upper", "müller"_cp, true, "Herr MÜLLER", true},
        BufferCase{"Utf8Mixed", "müller"_cp, true, "Herr Müller", true},
        BufferCase{"Utf8Exact", "Müller"_cp, false, "Herr Müller", true},
        BufferCase{"Utf8ExactKeepsCase", "Müller"_cp, false, "MÜLLER",
                   false},
        BufferCase{"Utf8SharpSIsNoSS", "straße"_cp, true, "STRASSE", false},
        BufferCase{"Utf8SharpS", "straße"_cp, true, "STRAßE", true},
        BufferCase{"Utf8TypedFormKept", "müller"_cp, true, "MÜLLER", true,
                   "müller"},
        // A text CP437 cannot hold: the "_" put for it finds nothing.
        BufferCase{"SubstitutedNotAsUnderscores", "__", true, "a __ b",
                   false, "日本", true},
        BufferCase{"SubstitutedAsTyped", "__", true, "x日本y", true, "日本",
                   true},
        BufferCase{"SubstitutedFoldsTheRest", "ÄRGER_"_cp, true,
                   "viel ärger日", true, "Ärger日", true},
        BufferCase{"SubstitutedNotInCp437", "ÄRGER_"_cp, true,
                   "ÄRGER_"_cp.str(), false, "Ärger日", true},
        // Symbols CP437 keeps below 20h: § is 15h, ¶ 14h, in UTF-8 two
        // bytes each.
        BufferCase{"ParagraphUtf8Exact", "§ 823"_cp, false, "BGB § 823",
                   true, "§ 823"},
        BufferCase{"ParagraphCp437Exact", "§ 823"_cp, false,
                   "BGB \x15 823", true, "§ 823"},
        BufferCase{"ParagraphUtf8AnyCase", "§ 823 bgb"_cp, true,
                   "§ 823 BGB", true, "§ 823 bgb"},
        BufferCase{"ParagraphCp437AnyCase", "§ 823 bgb"_cp, true,
                   "\x15 823 Bgb", true, "§ 823 bgb"},
        BufferCase{"PilcrowUtf8", "¶"_cp, false, "a ¶ b", true, "¶"},
        BufferCase{"PilcrowCp437AnyCase", "¶"_cp, true, "a \x14 b", true,
                   "¶"},
        // CP437 bytes inside a UTF-8 character are no match for that
        // form: 81h ("ü") is the second byte of "Á" and of Cyrillic "с".
        BufferCase{"CyrillicIsNoUmlaut", "ü"_cp, true, "Каталог с ценами",
                   false, "ü"},
        BufferCase{"AcuteAIsNoUmlaut", "ü"_cp, false, "ÁRBOL", false, "ü"},
        BufferCase{"EndingInsideACharacter", "x├"_cp, false, "xÃ", false,
                   "x├"},
        BufferCase{"BeginningInsideACharacter", "ük"_cp, false, "сk",
                   false, "ük"},
        BufferCase{"CyrillicFileWithARealUmlaut", "ü"_cp, true,
                   "Каталог с ценами, Müller", true, "ü"},
        BufferCase{"Cp437UmlautFound", "ü"_cp, true,
                   "M\x81ller und \x9A" "berall", true, "ü"},
        BufferCase{"Cp437UmlautAfterALetter", "müller"_cp, true,
                   "Herr M\x81LLER", true, "müller"},
        // A lead byte needs its continuation: C3h alone before 81h, or C3h
        // and a blank, is no UTF-8 character.
        BufferCase{"BrokenUtf8IsCp437", "ü"_cp, false, "\xC3 \x81", true,
                   "ü"},
        // Accepted: a box corner C2h right before "ü" reads as UTF-8.
        BufferCase{"BoxCornerBeforeUmlaut", "ü"_cp, false, "\xC2\x81",
                   false, "ü"}),
    [](const auto& info) { return std::string(info.param.name); });

// The comparison as the program defines it, position by position: the
// CP437 text through the upper-case map, and the UTF-8 form of a text with
// characters beyond ASCII with a..z and the accented letters of the map
// folded in the haystack.
bool ReferenceFind(const std::string& hay, const Str& text, bool ignore) {
  std::string cp437(text.view());
  std::string folded_hay = hay;
  if (ignore) {
    for (char& c : cp437) c = static_cast<char>(UpperChar(c));
    for (char& c : folded_hay) c = static_cast<char>(UpperChar(c));
  }
  // A CP437 match that begins or ends inside a well-formed UTF-8
  // character of the haystack does not count.
  auto inside_char = [&](std::size_t edge) {
    for (std::size_t start = edge >= 3 ? edge - 3 : 0; start < edge; ++start) {
      char32_t cp;
      std::size_t n = Utf8Decode(hay, start, cp);
      if (n >= 2 && start + n > edge) return true;
    }
    return false;
  };
  for (std::size_t at = folded_hay.find(cp437); at != std::string::npos;
       at = folded_hay.find(cp437, at + 1))
    if (cp437.empty() ||
        (!inside_char(at) && !inside_char(at + cp437.size())))
      return true;
  bool non_ascii = false;
  std::string utf8;
  for (char c : cp437) {
    if (static_cast<uint8_t>(c) >= 0x80) non_ascii = true;
    if (static_cast<uint8_t>(c) < 0x80)
      utf8 += c;
    else
      AppendCp437Glyph(utf8, static_cast<uint8_t>(c));
  }
  if (!non_ascii) return false;
  std::string utf8_hay = hay;
  if (ignore) {
    for (std::size_t i = 0; i < utf8_hay.size(); ++i) {
      uint8_t c = static_cast<uint8_t>(hay[i]);
      if (c >= 'a' && c <= 'z') utf8_hay[i] = static_cast<char>(c - 32);
      bool after_c3 = i > 0 && static_cast<uint8_t>(hay[i - 1]) == 0xC3;
      // ü é ä å ç æ ö ñ after C3h.
      for (uint8_t lower : {0xBC, 0xA9, 0xA4, 0xA5, 0xA7, 0xA6, 0xB6, 0xB1})
        if (after_c3 && c == lower) utf8_hay[i] = static_cast<char>(c - 32);
    }
  }
  return utf8_hay.find(utf8) != std::string::npos;
}

TEST(SearchBuffer, AgreesWithThePlainComparisonEverywhere) {
  // Letters with and without case partners (ü Ü and ñ Ñ among them), ß,
  // and in the haystack also the UTF-8 bytes of ü and Ü, so that both
  // forms meet near-misses at every lane position.
  const std::string letters = "aAbB\x81\x9A\xE1\xA4\xA5";
  const std::string alphabet = letters + "\xC3\xBC\x9Cx";
  std::mt19937 rng(4711);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  for (int round = 0; round < 4000; ++round) {
    std::string hay;
    std::size_t hay_len = pick(90);
    for (std::size_t i = 0; i < hay_len; ++i)
      hay += alphabet[pick(alphabet.size())];
    if (round % 2 == 0) {
      // Some UTF-8 ü and Ü among the CP437 bytes.
      for (std::size_t i = 0; i + 1 < hay.size(); i += 1 + pick(6))
        hay.replace(i, 2, pick(2) ? "\xC3\xBC" : "\xC3\x9C");
    }
    std::string typed;
    std::size_t len = 1 + pick(4);
    if (!hay.empty() && round % 3 == 0) {
      std::size_t at = pick(hay.size());
      typed = hay.substr(at, len);
    } else {
      for (std::size_t i = 0; i < len; ++i)
        typed += letters[pick(letters.size())];
    }
    bool ignore = round % 4 < 2;
    Str text = Str::FromBytes(typed);
    UseText(text, ignore);
    ASSERT_EQ(InBuffer(hay), ReferenceFind(hay, text, ignore))
        << "round " << round << " ignore " << ignore;
  }
}

// ---- Files ----

class SearchContentTest : public testing::Test {
 protected:
  void SetUp() override {
    StartTextPage();
    StartTestKeyboard(true);
    StartKeys();
    StartRunState();
    UseText("NEEDLE", true);
    dir_fd_ = open(temp_.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir_fd_, 0);
  }
  void TearDown() override { close(dir_fd_); }

  void Make(const std::string& host, const std::string& content) {
    int fd = open((temp_ / host).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
    close(fd);
  }
  // A file of size dots with text at offset at.
  void MakeWith(const std::string& host, std::size_t size, std::size_t at,
                const std::string& text) {
    std::string content(size, '.');
    content.replace(at, text.size(), text);
    Make(host, content);
  }
  static DosEntry Entry(const std::string& host, uint8_t attr = kAttrArchive) {
    DosEntry e;
    e.attr = attr;
    e.name = Text<12>::FromBytes(host);
    e.host_name = host;
    return e;
  }
  bool Search(const std::string& host, uint8_t attr = kAttrArchive) {
    return SearchContent("C:\\DIR\\", Entry(host, attr), dir_fd_);
  }
  // Keys left after a search that had pressed keys to take.
  static int KeysLeft() {
    int n = 0;
    while (KeyWaiting()) {
      ReadChar();
      ++n;
    }
    return n;
  }

  TestTempDir temp_;
  int dir_fd_ = -1;
};

struct BoundaryCase {
  const char* name;
  std::size_t size;
  std::size_t at;
  std::size_t text_len;
  bool found;
};
void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.name; }

class BlockBoundaryTest
    : public SearchContentTest,
      public testing::WithParamInterface<BoundaryCase> {};

// Reads cover bytes 0-60063, 60000-120063, 120000-...: a text is found
// inside one of them and across the seam between two.
TEST_P(BlockBoundaryTest, FoundWhereverItLies) {
  const BoundaryCase& c = GetParam();
  std::string text = "<" + std::string(c.text_len - 2, 'q') + ">";
  UseText(Str::FromBytes(text), false);
  MakeWith("F.TXT", c.size, c.at, text);
  EXPECT_EQ(Search("F.TXT"), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, BlockBoundaryTest,
    testing::Values(
        BoundaryCase{"FirstByte", 100, 0, 6, true},
        BoundaryCase{"LastBytes", 100, 94, 6, true},
        BoundaryCase{"AcrossFirstBoundary", 70000, 60061, 6, true},
        BoundaryCase{"AcrossSecondBoundary", 130000, 120061, 6, true},
        BoundaryCase{"LongEndingWithFirstRead", 70000, 59998, 66, true},
        BoundaryCase{"LongStartingTheSecondRead", 70000, 60000, 66, true},
        BoundaryCase{"LongInNeitherRead", 70000, 59999, 66, true},
        BoundaryCase{"LongestAcrossTheSecondSeam", 130000, 119900, 255,
                     true},
        BoundaryCase{"LongEndingTheFile", 60100, 60100 - 200, 200, true},
        // 64 bytes are never lost: outside the first read, they lie
        // inside the second.
        BoundaryCase{"SixtyFourAcrossTheBoundary", 70000, 60001, 64,
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

struct SeamCase {
  const char* name;
  std::string in_file;
  std::string typed;  // UTF-8
  bool ignore_case;
  bool found;
};
void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }

class SeamTest : public SearchContentTest,
                 public testing::WithParamInterface<SeamCase> {};

// The text at every offset from wholly before the first seam to wholly
// after it: a form longer than the overlap (64 characters are 74 bytes in
// UTF-8) is found at each, and bytes inside a UTF-8 character never match
// the CP437 form there.
TEST_P(SeamTest, SameAnswerAtEveryOffset) {
  const SeamCase& c = GetParam();
  UseText(Str::FromBytes(Utf8ToCp437(c.typed, Utf8Input::Word)),
          c.ignore_case, c.typed);
  const std::size_t len = c.in_file.size();
  for (std::size_t at = kReadSize - len - 4; at <= kReadSize + 4; ++at) {
    MakeWith("F.TXT", 70000, at, c.in_file);
    ASSERT_EQ(Search("F.TXT"), c.found) << "at " << at;
  }
}

const std::string kLongGerman =
    "»Größenänderung«: Übersicht für Jürgen und Bärbel, gültig ab Mai";
const std::string kLongGermanShouted =
    "»GRÖßENÄNDERUNG«: üBERSICHT FÜR jÜRGEN UND bÄRBEL, GÜLTIG AB mAI";

INSTANTIATE_TEST_SUITE_P(
    Texts, SeamTest,
    testing::Values(
        SeamCase{"LongUtf8Exact", kLongGerman, kLongGerman, false, true},
        SeamCase{"LongUtf8AnyCase", kLongGermanShouted, kLongGerman, true,
                 true},
        SeamCase{"LongUtf8ExactKeepsCase", kLongGermanShouted, kLongGerman,
                 false, false},
        SeamCase{"LongCp437", Utf8ToCp437(kLongGerman, Utf8Input::Word),
                 kLongGerman, false, true},
        SeamCase{"Cp437Umlaut", "M\x81ller", "Müller", true, true},
        // Sixty bytes whose first or last is an umlaut: the bytes that
        // tell whether it is CP437 lie beyond what its UTF-8 form reaches.
        SeamCase{"LongCp437BeginningWithUmlaut", "\x81" + std::string(59, 'x'),
                 "ü" + std::string(59, 'x'), false, true},
        SeamCase{"LongCp437EndingWithUmlaut", std::string(59, 'x') + "\x81",
                 std::string(59, 'x') + "ü", false, true},
        SeamCase{"Cp437UmlautAlone", "\x81", "ü", false, true},
        SeamCase{"CyrillicIsNoUmlaut", "с", "ü", true, false},
        SeamCase{"AcuteAIsNoUmlaut", "Á", "ü", false, false},
        SeamCase{"EndingInsideACharacter", "xÃ", "x├", false, false},
        SeamCase{"ParagraphUtf8", "§ 823", "§ 823", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A pipe that holds bytes and is never closed: a read past them fails at
// once (it would wait for more), so a scan that gets its answer has read
// no further.
struct HeldPipe {
  int fds[2] = {-1, -1};
  explicit HeldPipe(const std::string& bytes) {
    EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    // Room for two blocks and more, which a pipe does not have at first.
    EXPECT_GE(fcntl(fds[1], F_SETPIPE_SZ, 1 << 18), 1 << 18);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  ~HeldPipe() {
    close(fds[0]);
    close(fds[1]);
  }
};

struct KnownSizeCase {
  const char* name;
  std::size_t size;   // bytes in the pipe
  std::size_t at;     // where the text lies in them
  int64_t told_size;  // the size the scan is given
  bool found;
};
void PrintTo(const KnownSizeCase& c, std::ostream* os) { *os << c.name; }

class KnownSizeTest : public testing::TestWithParam<KnownSizeCase> {};

// With the size known the scan ends with its last byte, without the read
// that would only find the end; it reads no byte beyond that size. Not
// known, the scan reads on and here meets the failing read.
TEST_P(KnownSizeTest, ReadsUpToTheSizeAndNoFurther) {
  const KnownSizeCase& c = GetParam();
  UseText(Str("TEXT"), false);
  std::string bytes(c.size, '.');
  bytes.replace(c.at, 4, "TEXT");
  HeldPipe held(bytes);
  std::unique_ptr<uint8_t[]> block(new uint8_t[kReadSize]);
  EXPECT_EQ(ScanFileBlocks(held.fds[0], block.get(), {}, c.told_size) ==
                ScanEnd::kFound,
            c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, KnownSizeTest,
    testing::Values(
        KnownSizeCase{"Small", 100, 50, 100, true},
        KnownSizeCase{"AtTheVeryEnd", 100, 96, 100, true},
        KnownSizeCase{"BeyondTheToldSize", 100, 96, 98, false},
        KnownSizeCase{"SizeNotKnown", 100, 50, 0, false},
        KnownSizeCase{"AcrossTheSeam", 60100, 60062, 60100, true},
        KnownSizeCase{"EndingTheSecondBlock", 120064, 120060, 120064, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCountCase {
  const char* name;
  std::size_t size;
  int reads;
};
void PrintTo(const ReadCountCase& c, std::ostream* os) { *os << c.name; }

class ReadCountTest : public SearchContentTest,
                      public testing::WithParamInterface<ReadCountCase> {};

// Every read is followed by one look at the keyboard, which takes one
// waiting key: the keys left tell how often the file was read.
TEST_P(ReadCountTest, OneKeyTakenPerRead) {
  const ReadCountCase& c = GetParam();
  Make("F.TXT", std::string(c.size, '.'));
  FeedKeys("abcde");
  EXPECT_FALSE(Search("F.TXT"));
  EXPECT_EQ(5 - KeysLeft(), c.reads);
  EXPECT_FALSE(RunState.Abort);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReadCountTest,
    testing::Values(ReadCountCase{"Empty", 0, 1},
                    ReadCountCase{"ShorterThanOverlap", 30, 2},
                    ReadCountCase{"ExactlyOverlap", 64, 1},
                    ReadCountCase{"Hundred", 100, 2},
                    ReadCountCase{"ExactlyOneRead", 60064, 2},
                    ReadCountCase{"OneByteMore", 60065, 3},
                    ReadCountCase{"TwoReadsAndTheOverlap", 120000, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchContentTest, FoundEndsTheReading) {
  MakeWith("F.TXT", 200000, 10, "needle");
  FeedKeys("abcde");
  EXPECT_TRUE(Search("F.TXT"));
  EXPECT_EQ(KeysLeft(), 5);
}

TEST_F(SearchContentTest, EscStopsTheRunAndTheFileIsNoHit) {
  MakeWith("F.TXT", 70000, 60100, "needle");
  FeedKeys("\x1b");
  EXPECT_FALSE(Search("F.TXT"));
  EXPECT_TRUE(RunState.Abort);
}

TEST_F(SearchContentTest, TextFoundBeforeEscIsAHit) {
  MakeWith("F.TXT", 70000, 5, "needle");
  FeedKeys("\x1b");
  EXPECT_TRUE(Search("F.TXT"));
  EXPECT_FALSE(RunState.Abort);
}

TEST_F(SearchContentTest, OtherKeysAreDroppedWholeAndDoNotStop) {
  MakeWith("F.TXT", 130000, 125000, "needle");
  // Up arrow: byte 0 and its scan code are one key, taken after the first
  // read; "x" after the second.
  FeedKeys("\x1b[Ax");
  EXPECT_TRUE(Search("F.TXT"));
  EXPECT_FALSE(RunState.Abort);
  EXPECT_EQ(KeysLeft(), 0);
}

// Keys from a file or pipe are answers for prompts to come: between the
// reads none is taken, not even an Esc (a run's Esc comes from the
// terminal).
TEST_F(SearchContentTest, KeysFromAFileAllStay) {
  struct Case {
    const char* keys;
    int left;
  };
  MakeWith("F.TXT", 130000, 125000, "needle");
  for (const Case& c : {Case{"\x1b[Ax", 3}, Case{"\x1b", 1}}) {
    SCOPED_TRACE(c.keys);
    StartTestKeyboard(false);
    StartKeys();
    FeedKeys(c.keys);
    EXPECT_TRUE(Search("F.TXT"));
    EXPECT_FALSE(RunState.Abort);
    EXPECT_EQ(KeysLeft(), c.left);
  }
}

struct SkipCase {
  const char* name;
  const char* host;
  uint8_t attr;
  bool searched;
};
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class SkippedEntryTest : public SearchContentTest,
                         public testing::WithParamInterface<SkipCase> {};

// A skipped entry is not even read: the waiting key stays.
TEST_P(SkippedEntryTest, NeverReadAndNoHit) {
  const SkipCase& c = GetParam();
  Make(c.host, "a needle here");
  EXPECT_EQ(Search(c.host, c.attr), c.searched);
  Make(c.host, "nothing");
  FeedKeys("k");
  EXPECT_FALSE(Search(c.host, c.attr));
  EXPECT_EQ(KeysLeft(), c.searched ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SkippedEntryTest,
    testing::Values(
        SkipCase{"SwapFile", "WIN386.SWP", kAttrArchive, false},
        SkipCase{"PageFile", "PAGEFILE.SYS", kAttrArchive | kAttrHidden,
                 false},
        SkipCase{"SimilarName", "WIN386.SW1", kAttrArchive, true},
        SkipCase{"VolumeLabel", "LABEL", kAttrLabel, false},
        SkipCase{"DirectoryBit", "DIR", kAttrDirectory, false},
        // The walk lists whatever is not a regular file as a system entry.
        SkipCase{"SystemEntry", "NODE", kAttrSystem | kAttrArchive, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchContentTest, OnlyRegularFilesAreRead) {
  Make("TARGET.TXT", "needle");
  ASSERT_EQ(symlink("TARGET.TXT", (temp_ / "LINK.TXT").c_str()), 0);
  ASSERT_EQ(mkfifo((temp_ / "FIFO").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((temp_ / "SUB").c_str(), 0755), 0);
  EXPECT_TRUE(Search("TARGET.TXT"));
  EXPECT_FALSE(Search("LINK.TXT"));
  // Opening the FIFO must not wait for a writer, nor reading it.
  EXPECT_FALSE(Search("FIFO"));
  // A directory put where the listing had a file.
  EXPECT_FALSE(Search("SUB"));
  EXPECT_FALSE(Search("GONE.TXT"));
}

// A writer waiting to open a FIFO is released by any reader; the content
// search must not be that reader, or the message goes nowhere.
TEST_F(SearchContentTest, WriterWaitingInAFifoKeepsItsMessage) {
  const std::string fifo = temp_ / "FIFO";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    int fd = open(fifo.c_str(), O_WRONLY);
    _exit(fd >= 0 && write(fd, "needle", 6) == 6 ? 0 : 1);
  }
  // Wait until the writer sleeps in its open, waiting for a reader.
  std::string stat_path = "/proc/" + std::to_string(writer) + "/stat";
  std::string wchan_path = "/proc/" + std::to_string(writer) + "/wchan";
  for (int i = 0; i < 200; ++i) {
    std::ifstream in(stat_path);
    std::string line;
    std::getline(in, line);
    std::string waits_in;
    std::ifstream(wchan_path) >> waits_in;
    auto close_paren = line.rfind(')');
    if (close_paren != std::string::npos && close_paren + 2 < line.size() &&
        line[close_paren + 2] == 'S' && waits_in == "wait_for_partner")
      break;
    usleep(5000);
  }

  EXPECT_FALSE(Search("FIFO", kAttrSystem));
  usleep(100000);
  int status = 0;
  EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the writer was released";

  // Without blocking: a writer already gone would never come back.
  int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  struct pollfd p = {fd, POLLIN, 0};
  poll(&p, 1, 2000);
  char got[16] = {};
  ssize_t n = read(fd, got, sizeof got);
  close(fd);
  if (waitpid(writer, &status, WNOHANG) == 0) {
    kill(writer, SIGKILL);
    waitpid(writer, &status, 0);
  }
  EXPECT_EQ(std::string(got, n > 0 ? n : 0), "needle");
}

TEST_F(SearchContentTest, EmptyTextIsInEveryReadableFile) {
  UseText("", false);
  Make("EMPTY", "");
  Make("SOME", "x");
  ASSERT_EQ(mkfifo((temp_ / "FIFO").c_str(), 0644), 0);
  EXPECT_TRUE(Search("EMPTY"));
  EXPECT_TRUE(Search("SOME"));
  EXPECT_FALSE(Search("FIFO"));
  EXPECT_FALSE(Search("GONE"));
}

TEST_F(SearchContentTest, OneBufferServesFilesOfEverySize) {
  MakeWith("BIG", 150000, 149990, "needle");
  Make("SMALL", "no");
  MakeWith("MID", 61000, 60500, "needle");
  EXPECT_TRUE(Search("BIG"));
  EXPECT_FALSE(Search("SMALL"));
  EXPECT_TRUE(Search("MID"));
}

std::string Row(int row) { return PageRow(row); }

TEST_F(SearchContentTest, SearchLineIsErasedAndNeverScrolls) {
  Make("F.TXT", "needle");
  ConsoleWriteText("above\r\n");
  ConsoleWriteText("progress line");
  ASSERT_EQ(Page.cur_row, 24);
  // The longest entry directory there is: 64 characters and "\".
  Str dir = "C:\\" + Str::Repeat(61, 'D');
  ASSERT_EQ(dir.size(), 64);
  dir += '\\';
  EXPECT_TRUE(SearchContent(dir, Entry("F.TXT"), dir_fd_));
  EXPECT_EQ(Row(23), "above");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Page.cur_row, 24);
  EXPECT_EQ(Page.cur_col, 0);
}

}  // namespace
