#include "search/walk_handles.h"

#include "support/descriptors.h"

namespace {

// Opened while the walk holds its handles, at most: the file searched and
// the terminal of a prompt; with a file action also a copy's source and
// target with their directories.
constexpr int kHitFiles = 2;
constexpr int kActionFiles = 6;
// The start directory and the one being opened.
constexpr int kWalkOwn = 2;

int handles = kOpenDirHandles;
int reserved = 0;

}  // namespace

void SizeWalkHandles(bool file_action) {
  int limit = DescriptorLimit();
  int own =
      OpenDescriptorCount(limit) + (file_action ? kActionFiles : kHitFiles);
  int left = limit - own - kWalkOwn;
  handles = left < 0 ? 0 : left > kOpenDirHandles ? kOpenDirHandles : left;
  reserved = own + kWalkOwn + handles;
}

int WalkHandles() { return handles; }

int WalkReservedDescriptors() { return reserved; }
