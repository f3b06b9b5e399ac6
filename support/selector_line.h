// The lines of the selector list (VIEW.MMO) as the browsers read them back.
//
// A line is the text the browser shows (a result entry, a tree-size line),
// a TAB, and the host path of the hit or directory the line stands for.
// The shown text is cut to the display line, and its DOS path can name
// another file once an alias moves; the host path is the one every reader
// acts on. TAB, CR, LF, 1Ah and backslash in the path are written as
// escapes (\t, \r, \n, \x1a, \\) so the line stays one line and the text
// base's line rules (CR/LF pairing, Ctrl-Z removal) cannot touch it.
#pragma once

#include <string>
#include <string_view>

std::string EscapeListPath(std::string_view host);
// The inverse of EscapeListPath; an unknown or broken escape stands as it
// is.
std::string UnescapeListPath(std::string_view field);

// shown, TAB, the escaped host path.
std::string SelectorListLine(std::string_view shown, std::string_view host);

struct SelectorLineParts {
  std::string shown;  // everything before the first TAB
  std::string host;   // the host path, unescaped; empty without a TAB
};
SelectorLineParts SplitSelectorLine(std::string_view line);
