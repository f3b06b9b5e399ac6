// The settings of one run: every option the user gave, and the masks.
//
// Written only by the option parser (options/option_parser.h); every other
// unit reads them.
#pragma once

#include <cstdint>
#include <string>

#include "support/text.h"

// Date and size filter modes.
enum : uint8_t {
  kLowerBound = 0,  // newer / bigger than
  kUpperBound = 1,  // older / smaller than
  kNoFilter = 2,
  kBothBounds = 3,
};

// File actions on every hit.
enum : uint8_t { kNoAction = 0, kCopy = 1, kMove = 2, kDelete = 3 };

// The depth value that means a normal search, not the tree-size mode.
inline constexpr uint8_t kNormalSearch = 99;

struct SearchSettingsRecord {
  Str OutputFileName;  // as the summary shows them
  Str ListFileName;
  // The same names as typed (UTF-8), whole: the files are created from
  // these, never from a converted or cut form.
  std::string OutputFileTyped;
  std::string ListFileTyped;
  // Host paths of the scratch files of "/V" (support/scratch_dir.h): the
  // scratch directory under TMPDIR may lie deeper than a short text
  // reaches, and a cut path would name a file outside it.
  std::string IndexFileName;
  std::string PromptBatchName;
  std::string SelectorFileName;
  uint8_t AttrFilterOn;
  uint8_t AttrMask;
  uint8_t WriteOutputFile;
  uint8_t WriteListFile;
  uint8_t UseSelector;
  uint16_t SelectorMode;
  uint8_t ContentSearch;
  LongStr SearchText;  // CP437, whole
  // The search text as typed, in UTF-8, and whether its conversion to
  // SearchText had to put "_" for a character CP437 cannot hold: files
  // written in UTF-8 are searched for this form as well.
  std::string SearchTextUtf8;
  uint8_t SearchTextSubstituted;
  uint8_t IgnoreCase;
  uint8_t MakeBatch;
  LongStr MakeBatchCommand;  // CP437, whole
  uint8_t DateFilterMode;
  uint8_t DateNewerGiven;
  uint8_t DateOlderGiven;
  // Packed DOS date and time, compared as unsigned numbers: compared signed,
  // every stamp from 2044 on would sort before 1980.
  uint32_t DateNewerThan;
  uint32_t DateOlderThan;
  uint8_t SizeFilterMode;
  uint8_t SizeBiggerGiven;
  uint8_t SizeSmallerGiven;
  // Sizes are 64-bit: files of today pass 2 GB.
  int64_t SizeBiggerThan;
  int64_t SizeSmallerThan;
  uint8_t Quiet;
  uint8_t PathOnly;
  uint8_t PageWise;
  uint8_t TreeSizeDepth;
  uint8_t FileAction;
  // DOS paths (CP437) of any length, never cut: a cut path names another
  // directory.
  LongStr TargetPath;
  std::string TargetHostDir;  // the existing directory TargetPath names
  LongStr SubtreeRoot;
  Str IncludeDrives;
  Str ExcludeDrives;
  Str ParamDisplay;
};

inline constexpr int kMaxMasks = 255;

struct MaskTableRecord {
  int MaskCount;
  Text<12> MaskText[kMaxMasks];
  Text<8> NamePart[kMaxMasks];
  Text<3> ExtPart[kMaxMasks];
  // A mask that does not fit 8.3 (options/long_masks.h) as typed (UTF-8),
  // and its pattern for the host name; both empty for one that fits. The
  // 8.3 fields are filled for every mask all the same.
  std::string LongMask[kMaxMasks];
  std::u32string LongPattern[kMaxMasks];
};

extern SearchSettingsRecord SearchSettings;
extern MaskTableRecord MaskTable;

// The defaults every run starts from.
void StartSettings();
