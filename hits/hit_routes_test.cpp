#include "hits/hit_routes.h"

#include <gtest/gtest.h>

#include <string>

#include "options/settings.h"

namespace {

// The choices as letters, in the order of the record: T tree-size lines,
// S shown, C counted, O output file, L file list, V selector list,
// A acted on, R title repeated, X count line cleared; "-" where not.
std::string Choices() {
  const HitRoutesRecord& to = HitRoutes;
  std::string s;
  s += to.TreeSizeLines ? 'T' : '-';
  s += to.ShownOnScreen ? 'S' : '-';
  s += to.CountedOnScreen ? 'C' : '-';
  s += to.ToOutputFile ? 'O' : '-';
  s += to.ToFileList ? 'L' : '-';
  s += to.ToSelectorList ? 'V' : '-';
  s += to.ActedOn ? 'A' : '-';
  s += to.TitleScrolledAway ? 'R' : '-';
  s += to.CountLineCleared ? 'X' : '-';
  return s;
}

struct RouteCase {
  const char* options;
  bool out, list, selector, quiet, tree;
  uint8_t action;
  const char* choices;
};

TEST(DecideHitRoutes, OneChoiceForEveryPlaceAHitOrLineGoes) {
  const RouteCase cases[] = {
      {"none", false, false, false, false, false, kNoAction, "-S-----R-"},
      {"/Q", false, false, false, true, false, kNoAction, "--C------"},
      {"/L", true, false, false, false, false, kNoAction, "--CO----X"},
      // A file list of hit paths still lists the hits.
      {"/@", false, true, false, false, false, kNoAction, "-S--L----"},
      {"/L /@: the list takes the channel", true, true, false, false, false,
       kNoAction, "--C-L---X"},
      {"/V", false, false, true, false, false, kNoAction, "--C--V--X"},
      {"/Q /V", false, false, true, true, false, kNoAction, "--C--V--X"},
      {"/COPY", false, false, false, false, false, kCopy, "------AR-"},
      {"/DEL /Q: no action", false, false, false, true, false, kDelete,
       "--C------"},
      {"/MOVE /L: no action", true, false, false, false, false, kMove,
       "--CO----X"},
      {"/TS", false, false, false, false, true, kNoAction, "TS-----R-"},
      // The directory sizes in the file list take the screen's place.
      {"/TS /@", false, true, false, false, true, kNoAction, "T---L----"},
      {"/TS /L", true, false, false, false, true, kNoAction, "T--O-----"},
      {"/TS /V (and the /Q it forces)", false, false, true, true, true,
       kNoAction, "T----V---"},
      {"/TS /MOVE", false, false, false, false, true, kMove, "T-----AR-"},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.options);
    StartSettings();
    StartHitRoutes();
    SearchSettingsRecord& s = SearchSettings;
    s.WriteOutputFile = c.out;
    s.WriteListFile = c.list;
    s.UseSelector = c.selector;
    s.Quiet = c.quiet;
    s.FileAction = c.action;
    if (c.tree) s.TreeSizeDepth = 1;
    DecideHitRoutes();
    EXPECT_EQ(Choices(), c.choices);
  }
}

}  // namespace
