// Whatever the face reads ahead, the walk takes the same child listings in
// the same order as reading each directory itself; the workers run only
// when more than one thread and no file action allow them.
#include "search/read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "options/settings.h"
#include "search/content_search.h"
#include "search/walk_handles.h"
#include "support/dos_dir.h"
#include "support/test_temp_dir.h"
#include "support/thread_count.h"
#include "support/worker_pool.h"

namespace {

// A tree of depth levels with fan subdirectories and a few files in each
// directory.
void MakeTree(const std::string& dir, int levels, int fan) {
  for (int f = 0; f < 3; ++f)
    std::ofstream(dir + "/FILE" + std::to_string(f) + ".TXT") << "text " << f;
  if (levels == 0) return;
  for (int d = 0; d < fan; ++d) {
    std::string sub = dir + "/DIR" + std::to_string(d);
    std::filesystem::create_directory(sub);
    MakeTree(sub, levels - 1, fan);
  }
}

bool EveryEntry(const DosEntry&) { return true; }

// The directory fd with its listing, read now.
OpenedDir ReadNow(int fd) {
  struct stat st = {};
  if (fd >= 0) fstat(fd, &st);
  return ReadOpenedDir(fd, st, nullptr);
}

// The names of every listing below d, depth first in listing order, taken
// the way the walk takes them. give_back: descriptors are asked back after
// every child taken, as when an open found none free.
void WalkThroughFace(OpenedDir d, dev_t dev, bool give_back,
                     std::string& seen) {
  EnterDir(d.fd, d.dev, d.ino, d.listing);
  for (const DosEntry& e : d.listing.entries) {
    seen.append(e.name.view()).append(1, '\n');
    if (!EntersDir(e)) continue;
    int parent = d.fd;
    OpenedDir child =
        TakeChildListing([&](struct stat& st) {
          return OpenDosSubdir(parent, e.host_name.c_str(), dev, &st);
        });
    if (give_back) GiveBackReadAhead();
    WalkThroughFace(std::move(child), dev, give_back, seen);
  }
  LeaveDir();
  if (d.fd >= 0) close(d.fd);
}

// The same names, every directory read by itself.
void WalkAlone(int fd, dev_t dev, std::string& seen) {
  OpenedDir d = ReadNow(fd);
  for (const DosEntry& e : d.listing.entries) {
    seen.append(e.name.view()).append(1, '\n');
    if (EntersDir(e)) WalkAlone(OpenDosSubdir(d.fd, e, dev), dev, seen);
  }
  close(d.fd);
}

struct FaceCase {
  const char* name;
  int threads;
  uint8_t file_action;
  bool content_search;
  bool give_back;
  bool workers;  // whether the face starts any
};
void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

class ReadAheadFace : public testing::TestWithParam<FaceCase> {};

TEST_P(ReadAheadFace, ChildListingsAreTheSameReadAheadOrNot) {
  const FaceCase& c = GetParam();
  TestTempDir tree;
  MakeTree(tree.path, 3, 5);
  StartSettings();
  SearchSettings.FileAction = c.file_action;
  if (c.content_search) {
    SearchSettings.ContentSearch = 1;
    SearchSettings.SearchText = LongStr("TEXT");
    StartContentSearch();
  }
  SetThreadCount(c.threads);
  SizeWalkHandles(c.file_action != kNoAction);

  int fd = open(tree.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  std::string alone;
  // A handle of its own: a copy of fd would share its read position.
  WalkAlone(open(tree.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
            st.st_dev, alone);

  StartReadAhead(st.st_dev, EveryEntry);
  EXPECT_EQ(WorkerCount() > 0, c.workers);
  std::string ahead;
  WalkThroughFace(ReadNow(fd), st.st_dev, c.give_back, ahead);
  StopReadAhead();
  EXPECT_EQ(WorkerCount(), 0);
  EXPECT_EQ(ahead, alone);
  SetThreadCount(1);
  StartSettings();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReadAheadFace,
    testing::Values(
        FaceCase{"OneThread", 1, kNoAction, false, false, false},
        FaceCase{"Threads", 4, kNoAction, false, false, true},
        FaceCase{"ThreadsWithContent", 4, kNoAction, true, false, true},
        FaceCase{"ThreadsGivingBack", 4, kNoAction, true, true, true},
        FaceCase{"ThreadsWithCopy", 4, kCopy, false, false, false},
        FaceCase{"ThreadsWithDelete", 4, kDelete, true, false, false}),
    [](const testing::TestParamInfo<FaceCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
