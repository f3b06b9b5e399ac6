/*
 * Turns a shown name and a host path into one tab-separated list line and back. Escaping keeps
 * tabs, line ends and the 1Ah byte out of the path field, and doubling the backslash lets
 * UnescapeListPath restore the path exactly.
 */
#include "support/selector_line.h"

std::string EscapeListPath(std::string_view host) {
  std::string out;
  out.reserve(host.size());
  for (char c : host) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\x1a': out += "\\x1a"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeListPath(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c != '\\' || i + 1 == field.size()) {
      out += c;
      continue;
    }
    char next = field[i + 1];
    if (next == 't' || next == 'r' || next == 'n' || next == '\\') {
      out += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
      ++i;
    } else if (field.substr(i + 1, 3) == "x1a") {
      out += '\x1a';
      i += 3;
    } else {
      // An unknown escape keeps its backslash and the next character is read on its own, so \q
      // remains \q.
      out += c;
    }
  }
  return out;
}

std::string SelectorListLine(std::string_view shown, std::string_view host) {
  std::string line(shown);
  line += '\t';
  line += EscapeListPath(host);
  return line;
}

SelectorLineParts SplitSelectorLine(std::string_view line) {
  SelectorLineParts parts;
  // The first tab splits, so shown must hold none itself; without a tab the whole line is shown
  // and host is not set.
  size_t tab = line.find('\t');
  parts.shown = std::string(line.substr(0, tab));
  if (tab != std::string_view::npos)
    parts.host = UnescapeListPath(line.substr(tab + 1));
  return parts;
}
