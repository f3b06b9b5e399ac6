// Where the lines of a run go, worked out once from the final options.
//
// A normal search makes a result line of every hit; in tree-size mode
// ("/TS:") the reported directories make the lines and the hits none.
// "/L", "/@", "/V", "/Q" and the file actions decide together where those
// lines go; every unit that lists, counts, writes or acts reads the
// choices here instead of weighing the options again.
#pragma once

struct HitRoutesRecord {
  bool TreeSizeLines;    // the directories make the lines, the hits none
  bool ShownOnScreen;    // every line is listed on the screen
  bool CountedOnScreen;  // the running count of hits stands on the screen
  // Every line goes to the output file ("/L"); not with "/@", whose file
  // list takes the one channel they share.
  bool ToOutputFile;
  bool ToFileList;       // every line goes to the file list ("/@")
  bool ToSelectorList;   // every line goes to the selector list ("/V")
  bool ActedOn;          // every hit that is a file gets the file action
  // A line or a message for every hit scrolls the screen: after 13 hits
  // the summary writes the title block again.
  bool TitleScrolledAway;
  // The summary takes the row of the running count ("/Q" alone keeps it).
  bool CountLineCleared;
};

extern HitRoutesRecord HitRoutes;

// Nothing goes anywhere.
void StartHitRoutes();

// Fills HitRoutes from SearchSettings; called once the options are final.
void DecideHitRoutes();
