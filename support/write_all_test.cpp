#include "support/write_all.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace {

// More than a pipe holds, into a non-blocking pipe that a slow reader
// empties: every byte arrives, in order.
TEST(WriteAll, WaitsForAFullDescriptor) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK), 0);
  std::string data;
  for (int i = 0; i < 300000; ++i) data += static_cast<char>('a' + i % 26);
  std::string got;
  std::thread reader([&] {
    char buf[4096];
    // The writer has filled the pipe before the first read, up to 10 s.
    const int holds = fcntl(p[0], F_GETPIPE_SZ);
    for (int waited = 0, queued = 0;
         waited < 10000 && (ioctl(p[0], FIONREAD, &queued) != 0 || queued < holds);
         ++waited)
      usleep(1000);
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  });
  EXPECT_TRUE(WriteAll(p[1], data.data(), data.size()));
  close(p[1]);
  reader.join();
  close(p[0]);
  EXPECT_EQ(got, data);
}

TEST(WriteAll, FailureKeepsErrno) {
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  errno = 0;
  EXPECT_FALSE(WriteAll(full, "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  close(full);
  errno = 0;
  EXPECT_FALSE(WriteAll(full, "x", 1));
  EXPECT_EQ(errno, EBADF);
  // Zero bytes succeed even on the closed descriptor.
  EXPECT_TRUE(WriteAll(full, "", 0));
}

}  // namespace
