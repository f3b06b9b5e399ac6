// DOS names of host files: every entry of a host directory is seen under
// an upper-case 8.3 name in CP437.
//
// A host name that already is a valid 8.3 name after conversion and
// upper-casing keeps it; every other name gets a VFAT-style alias such as
// MYHOLI~1.TXT. Aliases depend only on the set of names in the directory
// (numbers are handed out in byte order of the host names), so the same
// directory shows the same names on every run, and a DOS path typed by the
// user resolves back to the host file through the same mapping.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "support/text.h"

// A byte DOS allows in a name: A-Z, 0-9, ! # $ % & ' ( ) - @ ^ _ { } ~ `
// and every byte from 80h on.
bool IsDosNameChar(uint8_t c);

// One to eight name characters, optionally a dot and one to three more.
bool IsValidDosName(std::string_view cp437);

// The DOS names of all entries of one directory ("." and ".." not among
// them), in the order of host_names. A base without a single usable
// character becomes "_" in its alias ("+++" gives _~1).
std::vector<Text<12>> MapDosNames(std::span<const std::string_view> host_names);
// The same into names, whose room is used again: a walk maps thousands of
// small directories one after another.
void MapDosNames(std::span<const std::string_view> host_names,
                 std::vector<Text<12>>& names);

// The platform's wildcard test: name and extension are compared as fields
// of 8 and 3 characters padded with blanks; "?" matches any character, the
// padding included, and "*" matches the rest of its field. The pattern is
// upper-cased here; names are DOS names. "." and ".." count as names
// without an extension, so "*.*" finds them and "*.TXT" does not.
bool DosNameMatches(std::string_view pattern, std::string_view name);

// Whether a name holds "*" or "?".
bool HasWildcards(std::string_view name);
