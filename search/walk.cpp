#include "search/walk.h"

#include <unistd.h>

#include <vector>

#include "actions/dos_utils.h"
#include "actions/file_actions.h"
#include "options/hit_routes.h"
#include "options/settings.h"
#include "search/content_read_ahead.h"
#include "search/esc_key.h"
#include "search/matcher.h"
#include "search/progress.h"
#include "search/result_output.h"
#include "search/run_state.h"
#include "search/tree_size.h"
#include "support/convert.h"
#include "support/dos_path.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

namespace {

// The walk enters a directory entry unless it is "." or "..".
bool EntersDir(const DosEntry& e) {
  return (e.attr & kAttrDirectory) && e.name[0] != '.';
}

// ScanEntry's tests before the content search: masks, attributes, size,
// date. base and ext receive the split name.
bool PassesEntryTests(const DosEntry& e, Text<8>& base, Text<4>& ext) {
  SplitDosName(e.name.view(), base, ext);
  return MatchMasks(base.view(), ext.view()) && PassAttrFilter(e.attr) &&
         PassSizeFilter(e.size) && PassDateFilter(e.time);
}

bool ReachesContent(const DosEntry& e) {
  if (EntersDir(e) || e.attr == kAttrDirectory) return false;
  Text<8> base;
  Text<4> ext;
  return PassesEntryTests(e, base, ext);
}

std::string HostChild(const std::string& dir, const std::string& name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The cut DOS path text of a directory that could not be opened (fd -1)
// yields no entries, as a search on it finds nothing.
void Walk(const Text<64>& path, int fd, dev_t dev, const Drive* root_of,
          const std::string& host) {
  RunStateRecord& r = RunState;
  ++r.DirDepth;
  EntryDir here;
  here.dos = path + "\\";
  here.host = host;
  here.fd = fd;
  std::vector<DosEntry> entries;
  if (fd >= 0) ReadDosDir(fd, root_of, entries);
  if (ReadingAhead())
    OfferEntries(fd, entries.data(), entries.data() + entries.size(),
                 ReachesContent);
  for (const DosEntry& e : entries) {
    if (EntersDir(e)) {
      ++r.DirCount;
      CountTreeDir();
      Str child = path + "\\" + e.name;
      int child_fd = -1;
      std::string child_host;
      if (FitsDosPath(child)) {
        child_fd = OpenDosSubdir(fd, e, dev);
        child_host = HostChild(host, e.host_name);
      }
      Walk(Text<64>(child), child_fd, dev, nullptr, child_host);
      if (child_fd >= 0) close(child_fd);
      if (r.Abort) return;
      TakeWaitingKey();
      if (r.Abort) return;
    } else if (e.attr != kAttrDirectory) {
      ScanEntry(here, e);
      if (r.Abort) return;
      ++r.FileCount;
    }
  }
  if (ReadingAhead()) ForgetEntries(entries.data());
  if (r.DirDepth > 0) --r.DirDepth;
  ReportTreeSize(path);
}

}  // namespace

void WalkTree(const Str& path) {
  Str open_path = path + "\\";
  dev_t dev = 0;
  const Drive* root_of = nullptr;
  int fd = OpenDosDir(open_path, dev, root_of);
  std::string host;
  if (fd >= 0 && !DosToHostPath(open_path, host)) {
    close(fd);
    fd = -1;
  }
  StartContentReadAhead();
  Walk(Text<64>(path), fd, dev, root_of, host);
  // No worker outlives the walk, nor a handle it read through.
  StopContentReadAhead();
  if (fd >= 0) close(fd);
}

void ScanEntry(const EntryDir& dir, const DosEntry& e) {
  RunStateRecord& r = RunState;
  SearchSettingsRecord& s = SearchSettings;
  r.ByteCount += e.size;
  if (!PassesEntryTests(e, r.EntryBase, r.EntryExt)) return;
  if (s.ContentSearch && !TestContent(dir.dos, e, dir.fd)) return;
  CountTreeFile(e.size);

  const HitRoutesRecord& to = HitRoutes;
  Str shown = WriteResult(dir.dos, e);
  if (to.ShownOnScreen && !to.TreeSizeLines) {
    // The hit takes the progress line's row; the progress line moves
    // below it.
    ConsoleWrite('\r');
    ConsoleWriteText(shown.view());
    ConsoleWriteText("\r\n");
    ShowProgress();
    ++r.HeaderLines;
  } else if (to.ActedOn && !(e.attr & (kAttrLabel | kAttrDirectory))) {
    // Esc at a prompt ends the run after this hit; Esc typed after the
    // action ends it at once, the hit not counted.
    bool esc = ActOnFoundFile(MakeFoundFile(dir.dos, dir.host, e));
    if (s.FileAction == kMove) ++r.HeaderLines;
    TakeWaitingKey();
    if (r.Abort) return;
    if (esc) r.Abort = true;
  }
  if (s.PageWise) {
    // The wait at the page prompt is left out of the search time.
    CountPage(AfterEsc::kResumeStopwatch);
    if (r.Abort) return;
  }
  r.LastFoundDir = dir.dos;
  r.LastFoundHostDir = dir.host;
  ++r.FoundCount;
  r.FoundBytes += e.size;
}
