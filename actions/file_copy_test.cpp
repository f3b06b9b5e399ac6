#include "actions/file_copy.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/dos_path.h"
#include "support/test_drive_tree.h"
#include "support/test_temp_dir.h"
#include "support/xerror.h"
#include "tui/signals.h"

namespace {

struct CopyDir {
  TestTempDir temp;

  std::string P(const std::string& rel) const { return temp / rel; }
  void Write(const std::string& rel, const std::string& bytes,
             mode_t mode = 0644) const {
    std::ofstream(P(rel), std::ios::binary) << bytes;
    chmod(P(rel).c_str(), mode);
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(P(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Names in the directory that are no file of the test's own: what a copy
  // left behind.
  std::vector<std::string> Leftovers(const std::string& rel = "") const {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(P(rel)))
      if (e.path().filename().string().starts_with(".zek"))
        left.push_back(e.path().filename().string());
    return left;
  }
};

// Every byte value, and more than any one buffer holds.
std::string Binary(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 256);
  return s;
}

TEST(CopyFile, CopiesEveryByteWithNewTimeAndNoAttributes) {
  CopyDir d;
  std::string data = Binary(300000);
  d.Write("src.bin", data, 0444);  // read-only: the copy is not
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, d.P("src.bin").c_str(), old, 0);
  mode_t mask = umask(022);
  std::time_t before = std::time(nullptr);

  ASSERT_EQ(CopyFile(d.P("src.bin"), d.P("my copy.bin")), 0);

  umask(mask);
  EXPECT_EQ(d.Read("my copy.bin"), data);
  struct stat st;
  ASSERT_EQ(stat(d.P("my copy.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_GE(st.st_mtime, before);
  EXPECT_TRUE(d.Leftovers().empty());
}

TEST(CopyFile, ReplacesAWritableTargetWhole) {
  CopyDir d;
  d.Write("src", "short");
  d.Write("dst", "a much longer old content");
  ASSERT_EQ(CopyFile(d.P("src"), d.P("dst")), 0);
  EXPECT_EQ(d.Read("dst"), "short");
}

TEST(CopyFile, EmptySource) {
  CopyDir d;
  d.Write("src", "");
  d.Write("dst", "old");
  ASSERT_EQ(CopyFile(d.P("src"), d.P("dst")), 0);
  EXPECT_EQ(d.Read("dst"), "");
}

TEST(CopyFile, RefusalsLeaveTheTargetAndNothingElse) {
  CopyDir d;
  d.Write("src", "source");
  d.Write("ro", "read-only target", 0444);
  d.Write("old", "old target");
  std::filesystem::create_directory(d.P("dir"));
  mkfifo(d.P("fifo").c_str(), 0644);
  symlink("src", d.P("link").c_str());
  link(d.P("src").c_str(), d.P("hardlink").c_str());
  struct Case {
    const char* source;
    const char* target;
    int code;
  } cases[] = {
      {"missing", "old", kDosFileNotFound},
      {"fifo", "old", kDosAccessDenied},  // must not hang either
      {"link", "old", kDosAccessDenied},  // links are never followed
      {"dir", "old", kDosAccessDenied},
      {"src", "ro", kDosAccessDenied},    // even for root
      {"src", "dir", kDosAccessDenied},
      {"src", "src", kDosAccessDenied},   // would truncate the source
      {"src", "hardlink", kDosAccessDenied},
      {"src", "nodir/x", kDosPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyFile(d.P(c.source), d.P(c.target)), c.code)
        << c.source << " -> " << c.target;
  }
  EXPECT_EQ(d.Read("src"), "source");
  EXPECT_EQ(d.Read("ro"), "read-only target");
  EXPECT_EQ(d.Read("old"), "old target");
  EXPECT_TRUE(d.Leftovers().empty());
  EXPECT_TRUE(std::filesystem::is_empty(d.P("dir")));
}

TEST(CopyFile, CopyOntoALinkReplacesTheLinkNotItsFile) {
  CopyDir d;
  d.Write("src", "new");
  d.Write("other", "other file");
  symlink("other", d.P("dst").c_str());
  ASSERT_EQ(CopyFile(d.P("src"), d.P("dst")), 0);
  EXPECT_EQ(d.Read("other"), "other file");
  EXPECT_FALSE(std::filesystem::is_symlink(d.P("dst")));
  EXPECT_EQ(d.Read("dst"), "new");
}

// A child process, so the limit and the signals stay there. Its exit code
// carries the result.
template <typename F>
int InChild(F body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(CopyFile, AWriteThatFailsRemovesWhatItWrote) {
  CopyDir d;
  d.Write("src", Binary(200000));
  d.Write("dst", "old target");
  int status = InChild([&] {
    // Writes beyond 100000 bytes fail as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {100000, 100000};
    setrlimit(RLIMIT_FSIZE, &lim);
    return CopyFile(d.P("src"), d.P("dst"));
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kDosWriteError);
  EXPECT_EQ(d.Read("dst"), "old target");
  EXPECT_TRUE(d.Leftovers().empty());
}

TEST(CopyFile, ASignalDuringTheCopyRemovesTheTemporaryFile) {
  CopyDir d;
  {
    // Large enough that the copy is still running when the signal comes;
    // sparse, so it takes no room.
    int fd = open(d.P("big").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
    close(fd);
  }
  d.Write("dst", "old target");
  for (int sig : {SIGTERM, SIGKILL}) {
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, d.P("big").c_str(), IN_ACCESS), 0);
    pid_t pid = fork();
    if (pid == 0) {
      StartSignals();
      _exit(CopyFile(d.P("big"), d.P("dst")));
    }
    // The moment the copy reads the source, the temporary file is there:
    // end the copy. SIGKILL leaves nothing to clean up afterwards: the
    // file has no name.
    alignas(inotify_event) char events[4096];
    ASSERT_GT(read(watch, events, sizeof events), 0);
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    close(watch);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended before the signal";
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(d.Read("dst"), "old target");
    EXPECT_TRUE(d.Leftovers().empty()) << strsignal(sig);
  }
}

// The copy is as private as the source: its permission bits and the
// owner's write bit, no special bit, within the umask; a target that was
// there does not lend the copy its own bits.
TEST(CopyFile, TheCopyIsAsPrivateAsTheSource) {
  struct Case {
    mode_t source, umask, copy;
    bool target_there;
  } cases[] = {
      {0600, 022, 0600, false}, {0600, 022, 0600, true},
      {0400, 022, 0600, false}, {0640, 022, 0640, true},
      {0644, 077, 0600, false}, {0666, 022, 0644, false},
      {0755, 022, 0755, true},  {0777, 0, 0777, false},
      {04755, 022, 0755, false}, {02775, 002, 0775, false},
      {01777, 0, 0777, true},    {0464, 0, 0664, false},
  };
  for (const Case& c : cases) {
    CopyDir d;
    d.Write("src", "private");
    chmod(d.P("src").c_str(), c.source);
    if (c.target_there) d.Write("dst", "old", 0666);
    mode_t old_mask = umask(c.umask);
    int code = CopyFile(d.P("src"), d.P("dst"));
    umask(old_mask);
    ASSERT_EQ(code, 0);
    struct stat st;
    ASSERT_EQ(stat(d.P("dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.copy)
        << std::oct << c.source << " umask " << c.umask;
    EXPECT_EQ(d.Read("dst"), "private");
    EXPECT_TRUE(d.Leftovers().empty());
  }
}

TEST(SameHostFile, TellsOneFileByTwoNames) {
  CopyDir d;
  d.Write("a", "x");
  d.Write("b", "x");
  link(d.P("a").c_str(), d.P("a2").c_str());
  std::filesystem::create_directory(d.P("sub"));
  symlink(d.temp.path.c_str(), d.P("sub/up").c_str());
  EXPECT_TRUE(SameHostFile(d.P("a"), d.P("a")));
  EXPECT_TRUE(SameHostFile(d.P("a"), d.P("a2")));
  EXPECT_TRUE(SameHostFile(d.P("a"), d.P("sub/up/a")));
  EXPECT_FALSE(SameHostFile(d.P("a"), d.P("b")));
  EXPECT_FALSE(SameHostFile(d.P("a"), d.P("missing")));
}

// Free space on a filesystem of known size: a 1 MiB tmpfs in a mount
// namespace of a child process.
TEST(DiskFreeBytes, MeasuresTheFilesystemThatHoldsThePath) {
  TestTempDir top;
  std::string mnt = top / "mnt";
  std::filesystem::create_directory(mnt);
  int status = InChild([&] {
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return 90;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("zektest", mnt.c_str(), "tmpfs", 0, "size=1M") != 0)
      return 91;
    SetDrives({MakeDrive('C', top.path, ""), MakeDrive('E', mnt, "")});
    if (chdir(mnt.c_str()) != 0) return 92;
    StartDosPaths();
    struct Case {
      Str path;
      int64_t free;
    } cases[] = {
        {Str::FromBytes(mnt), 1 << 20},
        {Str::FromBytes(mnt + "/not/made/yet/"), 1 << 20},
        {"E:\\", 1 << 20},
        {"E:\\NEU\\", 1 << 20},
        {"e:", 1 << 20},
        {"subdir/", 1 << 20},  // relative to the working directory
        {"Q:\\", -1},
        {"Q:", -1},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
      if (DiskFreeBytes(cases[i].path) != cases[i].free) return 10 + i;
    // The drive C: holds the mount point, but the space is the tmpfs's
    // only below it.
    if (DiskFreeBytes("C:\\") == 1 << 20) return 30;
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 90) << "no mount namespace to test in";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
