// How many columns of a terminal a character takes: the file names the
// program shows as host text may hold any Unicode character, and a row
// that is measured in bytes or characters ends in the wrong column.
#pragma once

// 0 for combining marks and other characters that join the one before,
// 2 for the wide characters of East Asian scripts and most emoji, 1 for
// everything else (control characters are the caller's to replace).
int TerminalColumns(char32_t cp);
