// The result browsers: the hits of a "/V" search, or the directories of a
// tree-size run, shown in a framed window of the selection box over the
// selector list, read back through the text base.
//
// The result browser has four action keys: S views, E edits and A unpacks
// the current file with the user's VIEW.BAT, EDIT.BAT and ARCVIEW.BAT
// (actions/browser_tools.h); O opens the user's shell with "[ZEK aktiv] "
// before its prompt and the file's path in ZEK_Datei. The tree-size
// browser has none. Enter picks the line, Esc leaves without a pick
// (unless S was used: a file looked at counts as picked).
//
// Every reader takes the hit's host path from its selector list line
// (support/selector_line.h), never from the cut DOS path the line shows.
#pragma once

#include <string>

#include "support/text.h"

struct BrowserPickRecord {
  // The picked display line (one blank, the line's first 73 characters);
  // empty when nothing was picked.
  Text<80> PickedEntry;
  // The host path its selector list line carries: a file, or the
  // directory itself (ending in "/") for a volume label; a directory for
  // a tree-size line.
  std::string PickedHostPath;
};
extern BrowserPickRecord BrowserPick;

// The display line of a selector list line: a blank, then the first 73
// characters of its shown text padded with blanks, 74 in all.
Str DisplayLineOf(const std::string& list_line);

// Both run over SearchSettings.SelectorFileName with the index
// SearchSettings.IndexFileName; selector_window is the window the run
// sequence defined for them (the look's help window).
void ResultBrowser(int selector_window);
void TreeSizeBrowser(int selector_window);

void StartResultBrowser();
