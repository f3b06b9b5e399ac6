#include "search/walk.h"

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "actions/file_actions.h"
#include "hits/hit_routes.h"
#include "options/settings.h"
#include "search/content_read_ahead.h"
#include "search/dir_read_ahead.h"
#include "search/esc_key.h"
#include "search/matcher.h"
#include "hits/progress.h"
#include "hits/result_output.h"
#include "search/run_state.h"
#include "hits/tree_size.h"
#include "search/walk_handles.h"
#include "support/convert.h"
#include "support/cp437.h"
#include "support/descriptors.h"
#include "support/dos_path.h"
#include "support/host_path.h"
#include "support/xerror.h"
#include "tui/screen_writer.h"
#include "tui/terminal_output.h"
#include "tui/text_page.h"

// The walk keeps one Frame per directory from the start directory down to
// the one being examined, in a vector instead of the call stack. A frame
// holds the directory's whole listing, read before any entry of it is
// examined, and the position reached in it; so the walk needs a
// directory's handle only while it examines that directory's own entries
// and opens its children, never while it is below.
//
// Handles are kept for the WalkHandles() deepest frames and for the
// start directory; a frame further up has its handle closed when the walk
// goes deeper. When the walk comes back to such a frame, it reopens it
// from the nearest ancestor that is still open, component by component
// relative to that handle (each checked against the device and inode seen
// the first time, so a directory swapped meanwhile leads nowhere), and
// keeps the WalkHandles() deepest of the reopened ones. Coming back up a
// tree of depth d thus reopens about d*d/WalkHandles() directories in
// all, and never more than WalkHandles() + 2 handles are open.
//
// Those are sized so that the walk never runs short. Should an open still
// find no descriptor free, the walk gives back what it can (the listings
// read ahead, then the handles of every frame but the start directory and
// the one in use, reopened the same way when the walk comes back) and
// tries again; when even that does not help, the run ends with an error
// naming the directory: a directory the walk could not open for its own
// want of descriptors is never passed over in silence.

namespace {

// ScanEntry's tests before the content search: masks, attributes, size,
// date. base and ext receive the split name. The volume label has no host
// name: a mask for host names sees its DOS name.
bool PassesEntryTests(const DosEntry& e, Text<8>& base, Text<4>& ext) {
  SplitDosName(e.name.view(), base, ext);
  std::string_view host =
      e.host_name.empty() ? e.name.view() : std::string_view(e.host_name);
  return MatchMasks(base.view(), ext.view(), host) && PassAttrFilter(e.attr) &&
         PassSizeFilter(e.size) && PassDateFilter(e.time);
}

bool ReachesContent(const DosEntry& e) {
  if (EntersDir(e) || e.attr == kAttrDirectory) return false;
  Text<8> base;
  Text<4> ext;
  return PassesEntryTests(e, base, ext);
}

struct Frame {
  LongStr dos;        // no trailing "\": "C:" or "C:\DOS"
  std::string host;
  std::string host_name;  // its name in the parent (empty for the start)
  int fd = -1;
  bool unreadable = false;  // could not be opened: no entries
  dev_t dev = 0;
  ino_t ino = 0;
  DirListing listing;
  std::size_t next = 0;  // the next entry to examine
  SubdirsAhead ahead;    // its subdirectories read ahead
  EntryDir here;         // its paths for ScanEntry, made once
};

void CloseHandle(Frame& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
}

// The workers open the subdirectories handed out through a frame's handle:
// those are dropped before it is closed.
void CloseFrame(Frame& f) {
  if (f.fd >= 0 && ReadingDirsAhead()) ForgetDirs(f.ahead);
  CloseHandle(f);
}

// The walk in progress, for the give-back hook, and the frame whose
// handle is in use (the parent of the one being opened, or the directory
// whose entry is examined): that one and the start directory stay open.
std::vector<Frame>* walking = nullptr;
std::size_t in_use = 0;

bool GiveBackWalkHandles() {
  std::vector<Frame>& stack = *walking;
  if (DirsHeld() > 0) {
    for (Frame& f : stack) ForgetDirs(f.ahead);
    return true;
  }
  bool freed = false;
  for (std::size_t i = 1; i < stack.size(); ++i)
    if (i != in_use && stack[i].fd >= 0) {
      CloseFrame(stack[i]);
      freed = true;
    }
  return freed;
}

// The directory of the frame as the error line names it.
[[noreturn]] void FailForWantOfHandles(const LongStr& dos) {
  LongStr name = dos;
  if (name.size() == 2) name += '\\';  // a drive's root
  DirError(Cp437ToUtf8(name), kDosTooManyFiles);
}

// An open of a directory: when it failed for want of descriptors even
// after the walk gave back what it could, the run ends.
int OpenDir(const LongStr& dos, const std::function<int()>& open) {
  int fd = OpenGivingBack(open);
  if (fd < 0 && OutOfDescriptors(errno)) FailForWantOfHandles(dos);
  return fd;
}

// Opens name in parent as the directory (dev, ino): -1 when it is gone or
// another one now.
int ReopenChild(int parent_fd, const Frame& f) {
  int fd = OpenDir(f.dos, [&] {
    return openat(parent_fd, f.host_name.c_str(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  });
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_dev != f.dev || st.st_ino != f.ino) {
    close(fd);
    return -1;
  }
  return fd;
}

// Gives the top frame its handle back (see above). The start frame is
// never closed, so an open ancestor always exists unless the start
// directory itself could not be opened.
void ReopenTop(std::vector<Frame>& stack) {
  std::size_t top = stack.size() - 1;
  if (stack[top].fd >= 0 || stack[top].unreadable) return;
  std::size_t open = top;
  while (open > 0 && stack[open].fd < 0) --open;
  for (std::size_t i = open + 1; i <= top; ++i) {
    in_use = i - 1;
    int parent = stack[i - 1].fd;
    stack[i].fd = parent >= 0 ? ReopenChild(parent, stack[i]) : -1;
    if (stack[i].fd < 0) {
      // Gone or swapped: the rest of it is not examined.
      stack[i].unreadable = true;
      stack[i].next = stack[i].listing.entries.size();
    }
    if (i > open + 1 && i - 1 > 0 &&
        top - (i - 1) >= static_cast<std::size_t>(WalkHandles()))
      CloseFrame(stack[i - 1]);
  }
}

// After a frame is pushed: at most WalkHandles() handles below the start
// directory stay open.
void CloseFarHandles(std::vector<Frame>& stack) {
  std::size_t top = stack.size() - 1;
  std::size_t kept = static_cast<std::size_t>(WalkHandles());
  if (top > kept) CloseFrame(stack[top - kept]);
}

// The next child e of the top frame: its handle and, when it was read
// ahead, its listing.
bool OpenChild(std::vector<Frame>& stack, const DosEntry& e, dev_t dev,
               Frame& child) {
  Frame& f = stack.back();
  int fd = -1;
  struct stat st;
  bool read = ReadingDirsAhead() &&
              TakeNextDir(f.ahead, fd, st, child.listing, child.ahead);
  if (f.fd < 0) {
    // Its parent is gone meanwhile: so is the child, as without reading
    // ahead.
    if (read) ForgetEntries(child.listing.entries.data());
    if (fd >= 0) close(fd);
    return false;
  }
  if (read) {
    child.dev = st.st_dev;
    child.ino = st.st_ino;
  } else {
    in_use = stack.size() - 1;
    fd = OpenDir(child.dos, [&] { return OpenDosSubdir(f.fd, e, dev); });
  }
  child.fd = fd;
  return read;
}

// Hands the read-ahead the directories the walk is in with a handle, the
// deepest first.
void OfferSubdirs(std::vector<Frame>& stack, dev_t dev) {
  if (!ReadingDirsAhead()) return;
  AheadLevel levels[kOpenDirHandles];
  std::size_t count = 0;
  for (std::size_t i = stack.size(); i-- > 0 && count < kOpenDirHandles;) {
    Frame& f = stack[i];
    if (f.unreadable) continue;
    if (f.fd < 0) break;
    levels[count++] = AheadLevel{f.fd, &f.listing, &f.ahead};
  }
  TopUpDirs(levels, count, dev);
  if (ReadingAhead()) OfferFilesAhead(levels, count, ReachesContent);
}

void Enter(std::vector<Frame>& stack, Frame f, const Drive* root_of,
           bool read_ahead) {
  ++RunState.DirDepth;
  if (f.fd >= 0) {
    if (!read_ahead) {
      // Read ahead, its status came with the listing.
      struct stat st;
      if (fstat(f.fd, &st) == 0) {
        f.dev = st.st_dev;
        f.ino = st.st_ino;
      }
      f.listing = ReadDirListing(f.fd, root_of);
      if (ReadingDirsAhead()) f.ahead = SubdirsOf(f.listing);
    }
    if (ReadingAhead()) {
      const DosEntry* first = f.listing.entries.data();
      OfferEntries(f.fd, first, first + f.listing.entries.size(),
                   ReachesContent);
    }
  } else {
    f.listing = DirListing();
    f.ahead = SubdirsAhead();
    f.unreadable = true;
  }
  f.here.dos = f.dos + '\\';
  f.here.host = f.host;
  stack.push_back(std::move(f));
  CloseFarHandles(stack);
}

// The directory is done: its tree-size line, then back to its parent.
void Leave(std::vector<Frame>& stack) {
  RunStateRecord& r = RunState;
  Frame& f = stack.back();
  if (ReadingAhead()) ForgetEntries(f.listing.entries.data());
  if (ReadingDirsAhead()) ForgetDirs(f.ahead);
  CloseFrame(f);
  if (r.DirDepth > 0) --r.DirDepth;
  ReportTreeSize(f.dos, f.host);
  stack.pop_back();
}

}  // namespace

void WalkTree(std::string_view path) {
  RunStateRecord& r = RunState;
  LongStr open_path(path);
  open_path += '\\';
  dev_t dev = 0;
  const Drive* root_of = nullptr;
  Frame start;
  start.dos = LongStr(path);
  SizeWalkHandles(SearchSettings.FileAction != kNoAction);
  if (WalkHandles() == 0) FailForWantOfHandles(start.dos);
  start.fd = OpenDir(start.dos,
                     [&] { return OpenDosDir(open_path, dev, root_of); });
  if (start.fd >= 0 && !DosToHostPath(open_path, start.host))
    CloseHandle(start);
  std::vector<Frame> stack;
  walking = &stack;
  SetGiveBackHook(GiveBackWalkHandles);
  StartContentReadAhead();
  StartDirReadAhead();
  Enter(stack, std::move(start), root_of, false);
  OfferSubdirs(stack, dev);

  while (!stack.empty()) {
    ReopenTop(stack);
    Frame& f = stack.back();
    if (f.next >= f.listing.entries.size()) {
      Leave(stack);
      if (stack.empty()) break;
      if (r.Abort) break;
      // Between directories a key may end the run.
      TakeWaitingKey();
      if (r.Abort) break;
      continue;
    }
    // A long directory still gets its last screen changes shown.
    ScreenIdle();
    const DosEntry& e = f.listing.entries[f.next++];
    if (EntersDir(e)) {
      ++r.DirCount;
      CountTreeDir();
      Frame child;
      child.dos = f.dos + '\\' + LongStr(e.name.view());
      child.host_name = e.host_name;
      bool read_ahead = OpenChild(stack, e, dev, child);
      if (f.fd >= 0) child.host = JoinHost(f.host, e.host_name);
      Enter(stack, std::move(child), nullptr, read_ahead);
      OfferSubdirs(stack, dev);
    } else if (e.attr != kAttrDirectory) {
      in_use = stack.size() - 1;
      f.here.fd = f.fd;
      ScanEntry(f.here, e);
      if (r.Abort) break;
      ++r.FileCount;
    }
  }
  // No worker outlives the walk, nor a handle it read through.
  StopContentReadAhead();
  StopDirReadAhead();
  // Ended by Esc: the handles still open are closed without more lines.
  for (Frame& f : stack) CloseHandle(f);
  SetGiveBackHook(nullptr);
  walking = nullptr;
}

void ScanEntry(const EntryDir& dir, const DosEntry& e) {
  RunStateRecord& r = RunState;
  SearchSettingsRecord& s = SearchSettings;
  r.ByteCount += e.size;
  if (!PassesEntryTests(e, r.EntryBase, r.EntryExt)) return;
  if (s.ContentSearch && !TestContent(dir.dos, e, dir.fd)) return;
  CountTreeFile(e.size);

  const HitRoutesRecord& to = HitRoutes;
  Str shown = WriteResult(dir.dos, e, dir.host);
  if (to.ShownOnScreen && !to.TreeSizeLines) {
    // The hit takes the progress line's row, cleared first so nothing of
    // a longer progress line stays behind it; the progress line moves
    // below it.
    ConsoleWrite('\r');
    ClearToLineEnd();
    ConsoleWriteText(shown.view());
    ConsoleWriteText("\r\n");
    ShowProgress();
    MarkRowsAboveFinal();
    ++r.HeaderLines;
  } else if (to.ActedOn && !(e.attr & (kAttrLabel | kAttrDirectory))) {
    // Esc at a prompt ends the run after this hit; Esc typed after the
    // action ends it at once, the hit not counted. What stands above the
    // prompt can be read while it waits.
    MarkRowsAboveFinal();
    bool esc = ActOnFoundFile(MakeFoundFile(dir.dos, dir.host, e, dir.fd));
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
