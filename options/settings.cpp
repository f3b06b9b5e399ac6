/*
 * Owns the run's global settings and mask table and resets both to their defaults.
 */
#include "options/settings.h"

SearchSettingsRecord SearchSettings;
MaskTableRecord MaskTable;

void StartSettings() {
  // Zeroes every plain field first; the filter fields then need kNoFilter set explicitly, as 0
  // means kLowerBound.
  SearchSettings = SearchSettingsRecord{};
  SearchSettingsRecord& s = SearchSettings;
  s.OutputFileName = "ZEK.OUT";
  s.ListFileName = "ZEK.LST";
  s.OutputFileTyped = "ZEK.OUT";
  s.ListFileTyped = "ZEK.LST";
  s.SelectorFileName = "VIEW.MMO";
  s.DateFilterMode = kNoFilter;
  s.DateNewerGiven = kNoFilter;
  s.DateOlderGiven = kNoFilter;
  s.SizeFilterMode = kNoFilter;
  s.SizeBiggerGiven = kNoFilter;
  s.SizeSmallerGiven = kNoFilter;
  s.TreeSizeDepth = kNormalSearch;
  MaskTable = MaskTableRecord{};
}
