// Masks that do not fit a DOS name.
//
// A mask such as "CMakeLists.txt" or "*.tar.gz" cannot be written as the
// 8.3 name and extension the DOS matcher compares: cut to fit, it would
// find other files or none. Such a mask is kept as typed (UTF-8) and
// matched against the entry's host name instead (search/matcher.h). A
// mask that fits 8.3 keeps the DOS meaning, aliases and all.
#pragma once

#include <string>
#include <string_view>

#include "support/text.h"

// How many bytes of a long mask are kept.
inline constexpr std::size_t kLongMaskBytes = 255;

// Whether a mask (UTF-8, trailing blanks not counted) does not fit 8.3:
// a base longer than 8 characters, an extension longer than 3, more than
// one dot, or a character no DOS name holds (a blank, + , ; = [ ], or one
// CP437 lacks).
bool IsLongMask(std::string_view utf8);

// The pattern the host-name test compares: the mask's characters in upper
// case (support/host_case.h), "*" and "?" as they are.
std::u32string LongMaskPattern(std::string_view utf8);

// Stores the mask as mask i of MaskTable: its text (cut to 12) and, when
// it is long, its host form (cut to kLongMaskBytes at a character) and
// pattern. utf8 is the same mask as typed.
void StoreMask(int i, const Str& text, std::string_view utf8);

// The masks as the option summary and the browser's title show them, each
// followed by a blank: an 8.3 mask as NAME.EXT, a long one as typed.
Str ShownMasks();
