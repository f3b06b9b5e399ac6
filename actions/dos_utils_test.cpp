/*
 * Checks the stopwatch with real sleeps, the file stamps on real files, and the prompt batches by
 * running them in bash and zsh. The shells start with an emptied environment and a temporary home,
 * so only the start-up files a test writes there stand for the user's own. What the shell echoes
 * is compared with the expected prompt.
 */
#include "actions/dos_utils.h"

#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/dos_time.h"
#include "support/test_temp_dir.h"

namespace {

void SleepMs(int ms) {
  // ms must stay below 1000: nanosleep rejects a nanosecond field of a whole second or more.
  timespec ts{0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

TEST(Stopwatch, CountsTheRunningTime) {
  TimerStart();
  SleepMs(60);
  double s = ElapsedSeconds();
  EXPECT_GE(s, 0.06);
  EXPECT_LT(s, 1.0);
}

TEST(Stopwatch, LeavesOutTheWaitBetweenPauseAndResume) {
  TimerStart();
  SleepMs(30);
  TimerPause();
  SleepMs(300);
  TimerResume();
  SleepMs(30);
  double s = ElapsedSeconds();
  EXPECT_GE(s, 0.06);
  // At least 360 ms pass in all, so a stopwatch that counted the wait would miss this limit.
  EXPECT_LT(s, 0.3);
}

TEST(Stopwatch, StartsAfreshOnTimerStart) {
  TimerStart();
  SleepMs(200);
  TimerStart();
  // The first 200 ms alone would break the limit, so the second start must have replaced the
  // first.
  EXPECT_LT(ElapsedSeconds(), 0.15);
  EXPECT_GE(ElapsedSeconds(), 0.0);
}

TEST(FileTime, SetAndReadBack) {
  TestTempDir dir;
  std::string file = dir / "stamped";
  std::ofstream(file) << "x";
  // Both ends of the DOS date range and a date between them. DOS keeps seconds in steps of two, so
  // only even ones, such as 6 and 58, read back unchanged.
  for (uint32_t packed : {PackDosTime(1980, 1, 1, 0, 0, 0),
                          PackDosTime(2001, 2, 3, 4, 5, 6),
                          PackDosTime(2107, 12, 31, 23, 59, 58)}) {
    SetFileTime(file, packed);
    EXPECT_EQ(GetFileTime(file), static_cast<int64_t>(packed));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, UnixFromDosTime(packed));
  }
}

TEST(FileTime, AMissingFileStaysMissing) {
  TestTempDir dir;
  std::string file = dir / "missing";
  EXPECT_EQ(GetFileTime(file), -1);
  SetFileTime(file, PackDosTime(2001, 2, 3, 4, 5, 6));
  struct stat st;
  EXPECT_NE(stat(file.c_str(), &st), 0);
}

}  // namespace

namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// The prompt batches run the user's own start-up file first, then put the
// prefix before the prompt that file set.
TEST(PromptBatch, BashRunsTheUsersBashrcThenPrefixesPs1) {
  TestTempDir temp;
  std::ofstream(temp / ".bashrc") << "PS1='mine$ '\nUSER_RC=ran\n";
  WritePromptBatch(temp / "ZEK$PRMT.BAT", "[ZEK aktiv] ",
                   PromptBatchShell::kBash);
  // The batch's name stands in single quotes because the shell popen starts would otherwise expand
  // $PRMT.
  std::string out = Output("env -i HOME=" + temp.path +
                           " bash --rcfile '" + (temp / "ZEK$PRMT.BAT") + "'" +
                           " -i -c 'echo \"$USER_RC|$PS1\"' 2>/dev/null");
  EXPECT_EQ(out, "ran|[ZEK aktiv] mine$ \n");
}

TEST(PromptBatch, ZshPutsBackZdotdirAndExportsThePrompt) {
  TestTempDir temp;
  std::filesystem::create_directories(temp / "scratch");
  std::filesystem::create_directories(temp / "own");
  std::ofstream(temp / "own/.zshrc") << "PS1='mine%# '\n";
  std::ofstream(temp / "own/.zshenv") << "ENV_RC=ran\n";
  WritePromptBatch(temp / "scratch/.zshrc", "[ZEK aktiv] ",
                   PromptBatchShell::kZsh);
  WriteZshEnvFile(temp / "scratch/.zshenv");
  // ZDOTDIR leads zsh to the scratch files, ZEK_ZDOTDIR names the user's own directory; the echoed
  // ZDOTDIR must already be the latter.
  std::string out = Output(
      "env -i HOME=" + temp.path + " ZDOTDIR=" + (temp / "scratch") +
      " ZEK_ZDOTDIR=" + (temp / "own") +
      " zsh -i -c 'echo \"$ENV_RC|$ZDOTDIR|$PROMPT\"; env | grep ^PROMPT=' "
      "2>/dev/null");
  EXPECT_EQ(out, "ran|" + (temp / "own") + "|[ZEK aktiv] mine%# \n" +
                     "PROMPT=[ZEK aktiv] mine%# \n");
}

TEST(PromptBatch, ThePrefixIsQuotedAndNothingElseComesIn) {
  TestTempDir temp;
  WritePromptBatch(temp / "b", "it's $(x) ", PromptBatchShell::kBash);
  std::string out = Output("env -i HOME=" + temp.path + " bash --rcfile " +
                           (temp / "b") + " -i -c 'echo \"$PS1\"' 2>/dev/null");
  // The prefix is 10 characters long. No .bashrc exists here, so what follows it is up to bash and
  // is left out.
  EXPECT_EQ(out.substr(0, 10), "it's $(x) ");
}

}  // namespace
