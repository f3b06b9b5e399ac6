#include "options/option_parser.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "options/drive_select.h"
#include "options/ask_step.h"
#include "options/long_masks.h"
#include "options/param_words.h"
#include "options/path_resolution.h"
#include "options/settings.h"
#include "help/syntax_screen.h"
#include "support/convert.h"
#include "support/dos_files.h"
#include "support/dos_path.h"
#include "support/dos_time.h"
#include "support/program_args.h"
#include "support/scratch_dir.h"
#include "support/xerror.h"
#include "tui/screen_writer.h"

namespace {

constexpr int kMaxOptionWords = 50;

// The typed bytes of a word after its option letters (ASCII, so the byte
// counts of both forms agree), without trailing blanks.
std::string TypedRest(const ParamWord& param, std::size_t letters) {
  const std::string& typed = param.raw.empty() ? param.utf8 : param.raw;
  std::string rest =
      typed.size() > letters ? typed.substr(letters) : std::string();
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  return rest;
}

// A list file that exists but cannot be read ends the run with the DOS
// code of the error.
RunEnd ReadError(const std::string& host, int err) {
  return IoErrorEnd(host, DosErrorFromErrno(err, kDosReadError));
}

// ---- Masks and list files ----

// utf8 is the mask as typed: a mask that does not fit 8.3 is matched in
// that form (options/long_masks.h).
void AddMask(const Str& mask, std::string_view utf8) {
  if (MaskTable.MaskCount >= kMaxMasks) return;
  StoreMask(MaskTable.MaskCount++, mask, utf8);
}

// Whether bytes are UTF-8 throughout.
bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    Utf8Char c = Utf8CharAt(bytes, i);
    if (c.cp < 0) return false;
    i += c.len;
  }
  return true;
}

void ReportMissingListFile(const Str& name, ParseResult& result) {
  ++result.message_lines;
  WriteMarked(14, 4, 15,
              "Fehler: Listendatei " + name + " nicht gefunden." + '\a');
  SetColors(7, 0);
  WriteMarkedLn(7, 0, 15, Str());
}

// A list file's line is read into a text of 255 characters, as DOS reads
// a line into a string: the rest of a longer line is skipped. The buffer
// never grows, so a file without line ends (@/dev/zero) costs no memory.
constexpr std::size_t kListLineLength = 255;

// The next line of f without its LF in line; false at the end of the file.
bool ReadListLine(FILE* f, std::string& line) {
  line.clear();
  int c = getc_unlocked(f);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = getc_unlocked(f))
    if (line.size() < kListLineLength) line += static_cast<char>(c);
  return true;
}

// One mask a line; lines beginning with ";" are comments. Files written
// on DOS end their lines with CR LF, and a line left empty or blank names
// no mask.
void ReadListFile(const Str& name, const std::string& typed,
                  ParseResult& result) {
  if (CountsFromWorkingDir(typed) && WorkingDirGone()) {
    result.end = RefuseGoneWorkingDir();
    return;
  }
  std::string host = ResolveTypedPath(typed);
  if (host.empty() || !HostFileExists(host)) {
    ReportMissingListFile(name, result);
    return;
  }
  FILE* f = std::fopen(host.c_str(), "rbe");  // e: close-on-exec
  if (!f) {
    result.end = ReadError(host, errno);
    return;
  }
  std::string text;
  text.reserve(kListLineLength);
  while (ReadListLine(f, text)) {
    std::string_view line(text);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Str mask = Str::FromBytes(Utf8ToCp437(line, Utf8Input::Word));
    if (TrimRight(mask).empty() || mask[0] == ';') continue;
    // A line that is not UTF-8 was written in CP437, as on DOS.
    AddMask(mask, IsUtf8(line) ? std::string(line) : WordToUtf8(mask.view()));
  }
  int err = errno;
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) result.end = ReadError(host, err);
}

void SplitMasks() {
  for (int i = 0; i < MaskTable.MaskCount; ++i) {
    Str mask = UpperCase(MaskTable.MaskText[i]);
    int dot = mask.Find('.');
    if (dot >= 0) {
      MaskTable.NamePart[i] = mask.Sub(0, dot);
      MaskTable.ExtPart[i] = mask.Sub(dot + 1);
    } else {
      MaskTable.NamePart[i] = mask;
      MaskTable.ExtPart[i].Clear();
    }
  }
}

// ---- The option words ----

uint32_t Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return PackDosTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0);
}

// "tt.mm.yy" at midnight; two-digit years from 80 are 19xx, below 80 20xx.
uint32_t DateBound(Str t) {
  if (t.empty()) return Today();
  int day = 0;
  int month = 0;
  int dot = t.Find('.');
  if (dot >= 0) {
    day = TextToInt(t.Sub(0, dot));
    t = t.Sub(dot + 1);
  }
  dot = t.Find('.');
  if (dot >= 0) {
    month = TextToInt(t.Sub(0, dot));
    t = t.Sub(dot + 1);
  }
  int year = TextToInt(t);
  if (year < 80)
    year += 2000;
  else if (year < 100)
    year += 1900;
  return PackDosTime(year, month, day, 0, 0, 0);
}

// "/F+", "/F-" or "/F", then the text: between double quotes, or, in a word
// without any, everything after the option letters. Taken as typed; upper
// case when the case is to be ignored. Its UTF-8 form keeps the case as
// typed: the content search folds that form itself.
void ContentSearchOption(const ParamWord& param, const Str& upper) {
  const Str& word = param.text;
  SearchSettingsRecord& s = SearchSettings;
  s.ContentSearch = 1;
  s.IgnoreCase = 1;
  uint8_t sign = upper.size() > 2 ? upper[2] : 0;
  if (sign == '+') s.IgnoreCase = 0;
  int start = sign == '+' || sign == '-' ? 3 : 2;
  if (word.Find('"') >= 0) ++start;
  // The text is taken whole from the word's UTF-8 form (the option letters
  // and the quote are ASCII, one byte each in both forms).
  std::string typed = param.utf8.size() > std::size_t(start)
                          ? param.utf8.substr(start)
                          : std::string();
  std::size_t quote = typed.find('"');
  if (quote != std::string::npos) typed.resize(quote);
  bool substituted = false;
  LongStr text = Utf8ToCp437(typed, Utf8Input::Word, &substituted);
  if (s.IgnoreCase)
    for (char& c : text) c = static_cast<char>(UpperChar(static_cast<uint8_t>(c)));
  s.SearchText = text;
  s.SearchTextUtf8 = typed;
  s.SearchTextSubstituted = substituted;
}

// "/MAKBAT", then the command between double quotes, or, in a word without
// any, everything after "/MAKBAT"; in upper case.
// The word is taken whole from its typed form: a cut command would be a
// broken line in the batch file.
void MakeBatchOption(const ParamWord& param) {
  SearchSettingsRecord& s = SearchSettings;
  s.MakeBatch = 1;
  LongStr upper = Utf8ToCp437(param.utf8, Utf8Input::Word);
  for (char& c : upper) c = static_cast<char>(UpperChar(static_cast<uint8_t>(c)));
  LongStr command;
  if (upper.find('"') != LongStr::npos) {
    command = upper.size() > 8 ? upper.substr(8) : LongStr();
    if (!command.empty() && command.back() == '"') command.pop_back();
  } else {
    command = upper.size() > 7 ? upper.substr(7) : LongStr();
  }
  s.MakeBatchCommand = command;
  s.WriteOutputFile = 1;
  if (s.OutputFileName == "ZEK.OUT") {
    s.OutputFileName = "MAKBAT.BAT";
    s.OutputFileTyped = "MAKBAT.BAT";
  }
}

// "/B+n", "/B-n", "/D+date", "/D-date", both signs also in one word: "+"
// gives the lower bound, then "-" in what is left the upper one. Both
// bounds given, in either order, select what lies between them.
template <typename Bound, typename ReadBound>
void BoundsOption(Str rest, ReadBound read, uint8_t& mode, Bound& lower,
                  uint8_t& lower_given, Bound& upper, uint8_t& upper_given) {
  int p = rest.Find('+');
  if (p >= 0) {
    mode = kLowerBound;
    rest = rest.Sub(p + 1);
    lower = read(rest);
    lower_given = kLowerBound;
  }
  p = rest.Find('-');
  if (p >= 0) {
    mode = kUpperBound;
    rest = rest.Sub(p + 1);
    upper = read(rest);
    upper_given = kUpperBound;
  }
  if (lower_given == kLowerBound && upper_given == kUpperBound)
    mode = kBothBounds;
}

// "+$" replaces both drive texts, so where it stands among the drive
// options matters: "-D +$L" searches D: when it is local, "+$L -D" not.
void DriveKindOption(const Str& upper) {
  SearchSettingsRecord& s = SearchSettings;
  uint8_t kind = upper.size() > 2 ? upper[2] : 0;
  if (kind == 'N') {
    SplitDrivesByKind(s.IncludeDrives, s.ExcludeDrives);
  } else if (kind == 'L') {
    SplitDrivesByKind(s.ExcludeDrives, s.IncludeDrives);
  } else {
    s.IncludeDrives.Clear();
    s.IncludeDrives += static_cast<uint8_t>(CurrentDrive());
  }
  s.ExcludeDrives.Clear();
}

// One option word against every test, in this order; each test that holds
// applies. Values that name files and paths are taken as typed, since host
// names are case-sensitive.
void EvaluateOption(const ParamWord& param, PendingPaths& paths) {
  SearchSettingsRecord& s = SearchSettings;
  const Str& word = param.text;
  Str u = UpperCase(word);
  uint8_t third = u.size() > 2 ? u[2] : 0;
  if (u.StartsWith("/TS:"))
    s.TreeSizeDepth = static_cast<uint8_t>(TextToInt(TrimRight(u.Sub(4))));
  if (u.StartsWith("/P")) s.PageWise = 1;
  if (u.StartsWith("/Q")) s.Quiet = 1;
  if (u.StartsWith("/V")) {
    s.UseSelector = 1;
    s.SelectorMode = third == '5' ? 259 : 3;
  }
  if (u.StartsWith("/L")) {
    s.WriteOutputFile = 1;
    if (!TrimRight(word.Sub(2)).empty()) {
      s.OutputFileName = word.Sub(2);
      s.OutputFileTyped = TypedRest(param, 2);
    }
  }
  if (u.StartsWith("/@")) {
    s.WriteListFile = 1;
    if (!TrimRight(word.Sub(2)).empty()) {
      s.ListFileName = word.Sub(2);
      s.ListFileTyped = TypedRest(param, 2);
    }
  }
  if (u.StartsWith("/X")) s.PathOnly = 1;
  uint8_t attr = u.StartsWith("/H")   ? kAttrHidden
                 : u.StartsWith("/R") ? kAttrReadOnly
                 : u.StartsWith("/A") ? kAttrArchive
                 : u.StartsWith("/S") && third != 'U' ? kAttrSystem
                                                      : 0;
  if (attr) {
    s.AttrFilterOn = 1;
    s.AttrMask |= attr;
  }
  if (u.StartsWith("/F")) ContentSearchOption(param, u);
  if (u.StartsWith("/COPY")) {
    s.FileAction = kCopy;
    paths.target = TypedRest(param, 5);
  }
  if (u.StartsWith("/MOVE")) {
    s.FileAction = kMove;
    paths.target = TypedRest(param, 5);
  }
  if (u.StartsWith("/DEL")) s.FileAction = kDelete;
  if (u.StartsWith("/MAKBAT")) MakeBatchOption(param);
  bool has_sign = u.Find('+') >= 0 || u.Find('-') >= 0;
  if (u.StartsWith("/B") && has_sign)
    BoundsOption(u, TextToLong, s.SizeFilterMode, s.SizeBiggerThan,
                 s.SizeBiggerGiven, s.SizeSmallerThan, s.SizeSmallerGiven);
  if (u.StartsWith("/D") && has_sign)
    BoundsOption(u, DateBound, s.DateFilterMode, s.DateNewerThan,
                 s.DateNewerGiven, s.DateOlderThan, s.DateOlderGiven);
  if (u[0] == '+') s.IncludeDrives.Append(u.Sub(1).view());
  if (u[0] == '-') s.ExcludeDrives.Append(u.Sub(1).view());
  if (u.StartsWith("+$")) DriveKindOption(u);
  if (u.StartsWith("/SUB")) {
    paths.subtree_given = true;
    paths.subtree = TypedRest(param, 4);
  }
}

RunEnd FinishOptions(const PendingPaths& paths) {
  SearchSettingsRecord& s = SearchSettings;
  if (RunEnd end = ResolvePaths(paths); end.due) return end;
  if (s.TreeSizeDepth != kNormalSearch && s.UseSelector) s.Quiet = 1;
  s.IncludeDrives = UpperCase(s.IncludeDrives);
  s.ExcludeDrives = UpperCase(s.ExcludeDrives);
  return {};
}

void ResetOptionFields() {
  SearchSettingsRecord& s = SearchSettings;
  s.DateNewerGiven = kNoFilter;
  s.DateOlderGiven = kNoFilter;
  s.SizeBiggerGiven = kNoFilter;
  s.SizeSmallerGiven = kNoFilter;
  s.AttrMask = 0;
  s.SubtreeRoot.clear();
  s.IncludeDrives.Clear();
  s.ExcludeDrives.Clear();
  s.FileAction = kNoAction;
}

}  // namespace

std::vector<ParamWord> SplitWords(const std::vector<ParamWord>& words,
                                  ParseResult& result) {
  MaskTable.MaskCount = 0;
  for (int i = 0; i < kMaxMasks; ++i) {
    MaskTable.MaskText[i].Clear();
    MaskTable.NamePart[i].Clear();
    MaskTable.ExtPart[i].Clear();
    MaskTable.LongMask[i].clear();
    MaskTable.LongPattern[i].clear();
  }
  std::vector<ParamWord> options;
  std::size_t next = 0;
  while (next < words.size()) {
    ParamWord word = TrimLeftWord(words[next++]);
    if (TrimRight(word.text).empty()) continue;
    uint8_t c = word.text[0];
    if (c == '@') {
      ReadListFile(word.text.Sub(1), TypedRest(word, 1), result);
      if (result.end.due) return {};
    } else if (c == '+' || c == '-' || c == '/') {
      // A quoted search text or batch command may hold blanks: a word
      // with an opening quote takes the following words until the closing
      // one, or until the words run out.
      Str u = UpperCase(word.text.Sub(0, 7));
      if ((u.StartsWith("/F") || u == "/MAKBAT") &&
          CountChar('"', word.text) == 1) {
        while (CountChar('"', word.text) < 2 && next < words.size()) {
          ParamWord more = TrimLeftWord(words[next++]);
          word.text += ' ';
          word.text += more.text;
          word.utf8 += ' ';
          word.utf8 += more.utf8;
          word.raw += ' ';
          word.raw += more.raw;
        }
      }
      if (static_cast<int>(options.size()) < kMaxOptionWords)
        options.push_back(word);
    } else {
      AddMask(word.text, word.utf8);
    }
  }
  SplitMasks();
  if (MaskTable.MaskCount == 0 || MaskTable.NamePart[0].empty())
    result.end = ShowSyntax();
  return options;
}

ParseResult ParseOptionWords(const std::vector<ParamWord>& words) {
  ResetOptionFields();
  ParseResult result;
  PendingPaths paths;
  std::vector<ParamWord> options = SplitWords(words, result);
  if (result.end.due) return result;
  for (const ParamWord& option : options) EvaluateOption(option, paths);
  result.end = FinishOptions(paths);
  return result;
}

void NameScratchFiles() {
  SearchSettingsRecord& s = SearchSettings;
  s.SelectorFileName = ScratchPath("VIEW.MMO");
  s.IndexFileName = ScratchPath("ZEK.NDX");
  s.PromptBatchName = ScratchPath("ZEK$PRMT.BAT");
}

ParseResult ParseOptions() {
  std::vector<ParamWord> args;
  for (int i = 1; i <= ParamCount(); ++i)
    args.push_back({ParamStr(i), ParamUtf8(i), ParamBytes(i)});
  const char* zek_bytes = std::getenv("ZEK");
  GatheredParams g = GatherParams(
      args, {GetEnvText("ZEK"), GetEnvUtf8("ZEK"), zek_bytes ? zek_bytes : ""});
  if (g.ask) EditParams(g);
  SearchSettings.ParamDisplay = g.text;
  return ParseOptionWords(g.words);
}
