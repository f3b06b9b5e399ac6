#include "search/walk_sink.h"

namespace {

void IgnoreHit(const EntryDir&, const DosEntry&) {}
void IgnoreDirBegun() {}
void IgnoreSubtreeDone(std::string_view, const std::string&) {}

constexpr WalkSinkRecord kNoSink{IgnoreHit, IgnoreDirBegun, IgnoreSubtreeDone};

WalkSinkRecord walk_sink = kNoSink;

}  // namespace

void SetWalkSink(const WalkSinkRecord& sink) {
  // A field left empty reports to nobody, so the walk never tests it.
  walk_sink.hit = sink.hit ? sink.hit : kNoSink.hit;
  walk_sink.dir_begun = sink.dir_begun ? sink.dir_begun : kNoSink.dir_begun;
  walk_sink.subtree_done =
      sink.subtree_done ? sink.subtree_done : kNoSink.subtree_done;
}

const WalkSinkRecord& WalkSink() { return walk_sink; }
