// The tests that decide whether an entry is a hit, apart from the content
// search: the masks, and the attribute, size and date filters.
//
// The wildcard rules are the program's own, not the platform's: name and
// extension are matched separately, "?" stands for exactly one character,
// and a "*" ends the comparison of its part. A mask that cannot be written
// as 8.3 is matched against the host name as a whole instead.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/text.h"

// S against the mask part M; both upper case.
bool MatchWild(std::string_view s, std::string_view m);
// The whole host name (UTF-8, stray bytes allowed) against the pattern of
// a mask that does not fit 8.3 (options/long_masks.h): case ignored, "*"
// any run of characters, dots included, "?" exactly one character.
bool MatchLongMask(std::string_view host_name, std::u32string_view pattern);
// The entry against every mask: its DOS base and extension (with its dot)
// against the masks that fit 8.3, its host name against the others.
bool MatchMasks(std::string_view base, std::string_view ext_with_dot,
                std::string_view host_name);
// The same for an entry's whole DOS name, split where it stands: the walk
// asks this for every entry, so no part of the name is copied.
bool MatchDosName(std::string_view dos_name, std::string_view host_name);

bool PassAttrFilter(uint8_t attr);
bool PassSizeFilter(int64_t size);
bool PassDateFilter(uint32_t packed_time);

// dd.mm.yy, byte FFh, hh:mm.
Text<14> EntryDateText(uint32_t packed_time);

// A DOS name split into the part before its extension and the extension
// with its dot (empty without a dot).
struct DosNameParts {
  std::string_view base;
  std::string_view ext;
};
DosNameParts SplitDosName(std::string_view name);
void SplitDosName(std::string_view name, Text<8>& base, Text<4>& ext);
