#include "support/descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

namespace {

// Held by the test, given back by the hook one at a time.
std::vector<int> spare;

bool GiveBackOne() {
  if (spare.empty()) return false;
  close(spare.back());
  spare.pop_back();
  return true;
}

// Runs body in a child under a limit just above the highest descriptor
// open now; its exit code is what it returns.
int InChildUnderLimit(int room, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    int limit = room;
    for (int fd = 0; fd < 1024; ++fd)
      if (fcntl(fd, F_GETFD) >= 0) limit = fd + 1 + room;
    struct rlimit rl = {rlim_t(limit), rlim_t(limit)};
    if (setrlimit(RLIMIT_NOFILE, &rl) != 0) _exit(98);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(Descriptors, AnOpenThatFindsNoneFreeIsTriedAgainAfterAGiveBack) {
  struct Case {
    const char* what;
    bool hook;
    int held;      // descriptors the hook may give back
    int expected;  // 0: opened; 1: EMFILE
  } cases[] = {
      {"no hook: the want of descriptors is the result", false, 2, 1},
      {"a hook with something to give back", true, 2, 0},
      {"a hook with nothing to give back", true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int rc = InChildUnderLimit(4, [&] {
      spare.clear();
      SetGiveBackHook(c.hook ? GiveBackOne : nullptr);
      // Fill the room: the test's held ones first, then others.
      for (int i = 0; i < c.held; ++i) spare.push_back(OpenNull());
      while (OpenNull() >= 0) {
      }
      if (errno != EMFILE) return 3;
      int fd = OpenGivingBack(OpenNull);
      if (fd >= 0) return 0;
      return OutOfDescriptors(errno) ? 1 : 2;
    });
    EXPECT_EQ(rc, c.expected);
  }
}

TEST(Descriptors, AnotherFailureIsNotRetried) {
  int calls = 0;
  spare = {dup(0)};
  SetGiveBackHook(GiveBackOne);
  int fd = OpenGivingBack([&] {
    ++calls;
    return open("/nonexistent/x", O_RDONLY);
  });
  SetGiveBackHook(nullptr);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(spare.size(), 1u);  // nothing given back for it
  close(spare.back());
  spare.clear();
}

// Each descriptor below limit asked for in turn: what the count must be.
int AskedDescriptorCount(int limit) {
  int count = 0;
  for (int fd = 0; fd < limit; ++fd)
    if (fcntl(fd, F_GETFD) >= 0) ++count;
  return count;
}

TEST(Descriptors, TheCountIsOfTheDescriptorsOpenBelowTheLimit) {
  std::vector<int> held;
  for (int i = 0; i < 5; ++i) held.push_back(OpenNull());
  int high = fcntl(0, F_DUPFD_CLOEXEC, 200);  // far above the others
  ASSERT_GE(high, 200);
  struct Case {
    const char* what;
    int limit;
  } cases[] = {
      {"every descriptor", 1024},
      {"the high one left out", high},
      {"only the lowest three", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenDescriptorCount(c.limit), AskedDescriptorCount(c.limit));
  }
  int before = OpenDescriptorCount(1024);
  for (int fd : held) close(fd);
  close(high);
  EXPECT_EQ(OpenDescriptorCount(1024), before - 6);
}

}  // namespace
