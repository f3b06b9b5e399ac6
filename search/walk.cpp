#include "search/walk.h"

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>

#include "options/settings.h"
#include "search/content_read_ahead.h"
#include "search/esc_key.h"
#include "search/matcher.h"
#include "search/read_ahead.h"
#include "search/run_state.h"
#include "search/walk_handles.h"
#include "search/walk_sink.h"
#include "support/convert.h"
#include "support/cp437.h"
#include "support/descriptors.h"
#include "support/dos_path.h"
#include "support/host_path.h"
#include "support/xerror.h"
#include "tui/terminal_output.h"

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

constexpr std::size_t kEntriesPerScreenLook = 16;

// ScanEntry's tests before the content search: masks, attributes, size,
// date. The volume label has no host name: a mask for host names sees its
// DOS name.
bool PassesEntryTests(const DosEntry& e) {
  std::string_view host =
      e.host_name.empty() ? e.name.view() : std::string_view(e.host_name);
  return MatchDosName(e.name.view(), host) && PassAttrFilter(e.attr) &&
         PassSizeFilter(e.size) && PassDateFilter(e.time);
}

bool ReachesContent(const DosEntry& e) {
  if (EntersDir(e) || e.attr == kAttrDirectory) return false;
  return PassesEntryTests(e);
}

struct Frame {
  std::string host_name;  // its name in the parent (empty for the start)
  int fd = -1;
  bool unreadable = false;  // could not be opened: no entries
  dev_t dev = 0;
  ino_t ino = 0;
  DirListing listing;
  std::size_t next = 0;  // the next entry to examine
  EntryDir here;         // its paths (for ScanEntry too), made once
};

// The frame's DOS path without the final "\": "C:" or "C:\DOS".
std::string_view DosPath(const Frame& f) {
  std::string_view dos = f.here.dos;
  return dos.substr(0, dos.size() - 1);
}

// A deque: the read-ahead holds on to a frame's listing while the walk
// goes deeper.
using FrameStack = std::deque<Frame>;

void CloseHandle(Frame& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
}

// The handle of the frame at depth, closed while the walk is below it.
void CloseFrame(FrameStack& stack, std::size_t depth) {
  DirHandleClosing(depth);
  CloseHandle(stack[depth]);
}

// The walk in progress, for the give-back hook, and the frame whose
// handle is in use (the parent of the one being opened, or the directory
// whose entry is examined): that one and the start directory stay open.
FrameStack* walking = nullptr;
std::size_t in_use = 0;

bool GiveBackWalkHandles() {
  if (GiveBackReadAhead()) return true;
  FrameStack& stack = *walking;
  bool freed = false;
  for (std::size_t i = 1; i < stack.size(); ++i)
    if (i != in_use && stack[i].fd >= 0) {
      CloseFrame(stack, i);
      freed = true;
    }
  return freed;
}

// The directory of the frame as the error line names it.
[[noreturn]] void FailForWantOfHandles(std::string_view dos) {
  LongStr name(dos);
  if (name.size() == 2) name += '\\';  // a drive's root
  DirError(Cp437ToUtf8(name), kDosTooManyFiles);
}

// An open of a directory: when it failed for want of descriptors even
// after the walk gave back what it could, the run ends.
int OpenDir(std::string_view dos, const std::function<int()>& open) {
  int fd = OpenGivingBack(open);
  if (fd < 0 && OutOfDescriptors(errno)) FailForWantOfHandles(dos);
  return fd;
}

// Opens name in parent as the directory (dev, ino): -1 when it is gone or
// another one now.
int ReopenChild(int parent_fd, const Frame& f) {
  struct stat st;
  int fd = OpenDir(DosPath(f), [&] {
    return OpenDosSubdir(parent_fd, f.host_name.c_str(), f.dev, &st);
  });
  if (fd >= 0 && st.st_ino != f.ino) {
    close(fd);
    return -1;
  }
  return fd;
}

// Gives the top frame its handle back (see above). The start frame is
// never closed, so an open ancestor always exists unless the start
// directory itself could not be opened.
void ReopenTop(FrameStack& stack) {
  std::size_t top = stack.size() - 1;
  if (stack[top].fd >= 0 || stack[top].unreadable) return;
  std::size_t open = top;
  while (open > 0 && stack[open].fd < 0) --open;
  for (std::size_t i = open + 1; i <= top; ++i) {
    in_use = i - 1;
    int parent = stack[i - 1].fd;
    stack[i].fd = parent >= 0 ? ReopenChild(parent, stack[i]) : -1;
    DirHandleReopened(i, stack[i].fd);
    if (stack[i].fd < 0) {
      // Gone or swapped: the rest of it is not examined.
      stack[i].unreadable = true;
      stack[i].next = stack[i].listing.entries.size();
    }
    if (i > open + 1 && i - 1 > 0 &&
        top - (i - 1) >= static_cast<std::size_t>(WalkHandles()))
      CloseFrame(stack, i - 1);
  }
}

// After a frame is pushed: at most WalkHandles() handles below the start
// directory stay open.
void CloseFarHandles(FrameStack& stack) {
  std::size_t top = stack.size() - 1;
  std::size_t kept = static_cast<std::size_t>(WalkHandles());
  if (top > kept) CloseFrame(stack, top - kept);
}

// The next child e of the top frame, opened and read by the walk when it
// was not read ahead.
OpenedDir OpenChild(FrameStack& stack, const DosEntry& e, dev_t dev,
                    std::string_view dos) {
  Frame& f = stack.back();
  return TakeChildListing([&](struct stat& st) {
    // Its parent is gone meanwhile: so is the child.
    if (f.fd < 0) return -1;
    in_use = stack.size() - 1;
    return OpenDir(dos, [&] {
      return OpenDosSubdir(f.fd, e.host_name.c_str(), dev, &st);
    });
  });
}

// Pushes the frame f of the directory d.
void Enter(FrameStack& stack, Frame f, OpenedDir d) {
  ++RunState.DirDepth;
  f.fd = d.fd;
  f.unreadable = d.fd < 0;
  f.dev = d.dev;
  f.ino = d.ino;
  f.listing = std::move(d.listing);
  stack.push_back(std::move(f));
  CloseFarHandles(stack);
  const Frame& entered = stack.back();
  EnterDir(entered.fd, entered.dev, entered.ino, entered.listing);
}

// The directory is done: reported, then back to its parent.
void Leave(FrameStack& stack) {
  RunStateRecord& r = RunState;
  Frame& f = stack.back();
  LeaveDir();
  DropDir(f.fd, std::move(f.listing));
  f.fd = -1;
  if (r.DirDepth > 0) --r.DirDepth;
  WalkSink().subtree_done(DosPath(f), f.here.host);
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
  start.here.dos = open_path;
  SizeWalkHandles(SearchSettings.FileAction != kNoAction);
  if (WalkHandles() == 0) FailForWantOfHandles(path);
  struct stat start_st = {};
  int start_fd = OpenDir(path, [&] {
    return OpenDosDir(open_path, dev, root_of, &start_st);
  });
  if (start_fd >= 0 && !DosToHostPath(open_path, start.here.host)) {
    close(start_fd);
    start_fd = -1;
  }
  FrameStack stack;
  walking = &stack;
  SetGiveBackHook(GiveBackWalkHandles);
  StartReadAhead(dev, ReachesContent);
  Enter(stack, std::move(start), ReadOpenedDir(start_fd, start_st, root_of));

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
    // A long directory still gets its last screen changes shown; a look
    // at the clock every few entries is often enough.
    if (f.next % kEntriesPerScreenLook == 0) ScreenIdle();
    const DosEntry& e = f.listing.entries[f.next++];
    if (EntersDir(e)) {
      ++r.DirCount;
      WalkSink().dir_begun();
      Frame child;
      std::string_view name = e.name.view();
      child.here.dos.reserve(f.here.dos.size() + name.size() + 1);
      child.here.dos.append(f.here.dos).append(name) += '\\';
      child.host_name = e.host_name;
      OpenedDir dir = OpenChild(stack, e, dev, DosPath(child));
      if (f.fd >= 0) child.here.host = JoinHost(f.here.host, e.host_name);
      Enter(stack, std::move(child), std::move(dir));
    } else if (e.attr != kAttrDirectory) {
      in_use = stack.size() - 1;
      f.here.fd = f.fd;
      ScanEntry(f.here, e);
      if (r.Abort) break;
      ++r.FileCount;
    }
  }
  // No worker outlives the walk, nor a handle it read through.
  StopReadAhead();
  // Ended by Esc: the handles still open are closed without more lines.
  for (Frame& f : stack) CloseHandle(f);
  SetGiveBackHook(nullptr);
  walking = nullptr;
}

void ScanEntry(const EntryDir& dir, const DosEntry& e) {
  RunStateRecord& r = RunState;
  r.ByteCount += e.size;
  if (!PassesEntryTests(e)) return;
  if (SearchSettings.ContentSearch && !TestContent(dir.dos, e, dir.fd)) return;
  WalkSink().hit(dir, e);
}
