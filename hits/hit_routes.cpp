#include "hits/hit_routes.h"

#include "options/settings.h"

HitRoutesRecord HitRoutes;

void StartHitRoutes() { HitRoutes = HitRoutesRecord{}; }

void DecideHitRoutes() {
  const SearchSettingsRecord& s = SearchSettings;
  bool tree = s.TreeSizeDepth != kNormalSearch;
  bool out = s.WriteOutputFile;
  bool list = s.WriteListFile;
  bool selector = s.UseSelector;
  // Hits that go to a file or the selector are counted, not listed.
  bool off_screen = out || selector || s.Quiet;
  bool action = s.FileAction != kNoAction;
  HitRoutesRecord& to = HitRoutes;
  to.TreeSizeLines = tree;
  // A file list of hit paths still lets the hits be listed; a file list
  // of directory sizes takes their place on the screen.
  to.ShownOnScreen = !off_screen && !action && !(tree && list);
  to.CountedOnScreen = off_screen && !tree;
  to.ToOutputFile = out && !list;
  to.ToFileList = list;
  to.ToSelectorList = selector;
  to.ActedOn = !off_screen && action;
  to.TitleScrolledAway = !off_screen && !list;
  to.CountLineCleared = to.CountedOnScreen && (out || selector);
}
