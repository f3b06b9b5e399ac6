#include "search/walk_sink.h"

namespace {

void IgnoreHit(const EntryDir&, const DosEntry&) {}
void IgnoreDirBegun() {}
void IgnoreSubtreeDone(std::string_view, const std::string&) {}
bool HitsTakenOneByOne() { return false; }
void IgnoreHitsCounted(const EntryDir&, int64_t, int64_t) {}

constexpr WalkSinkRecord kNoSink{IgnoreHit, IgnoreDirBegun, IgnoreSubtreeDone,
                                 HitsTakenOneByOne, IgnoreHitsCounted};

WalkSinkRecord walk_sink = kNoSink;

}  // namespace

void SetWalkSink(const WalkSinkRecord& sink) {
  // A field left empty reports to nobody, so the walk never tests it.
  walk_sink.hit = sink.hit ? sink.hit : kNoSink.hit;
  walk_sink.dir_begun = sink.dir_begun ? sink.dir_begun : kNoSink.dir_begun;
  walk_sink.subtree_done =
      sink.subtree_done ? sink.subtree_done : kNoSink.subtree_done;
  walk_sink.only_counted =
      sink.only_counted ? sink.only_counted : kNoSink.only_counted;
  walk_sink.hits_counted =
      sink.hits_counted ? sink.hits_counted : kNoSink.hits_counted;
}

const WalkSinkRecord& WalkSink() { return walk_sink; }
