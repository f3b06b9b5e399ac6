/*
 * Writes start-up files into a temporary home, runs real bash and zsh on them, and compares the
 * prompt each shell reports. Each command starts with "env -i", so nothing from the developer's
 * own environment reaches the result. The files must be written before the shell starts, as it
 * reads them once at start-up.
 */
#include "browse/prompt_batch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_temp_dir.h"

namespace {

// Gives standard output only: the exit status is dropped, and a failed start yields an empty
// string, which then fails the caller's comparison.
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
  // The single quotes keep popen's shell from expanding $PRMT in the file name. Bash reads
  // --rcfile only when interactive, hence -i beside -c.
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
  std::string out = Output(
      "env -i HOME=" + temp.path + " ZDOTDIR=" + (temp / "scratch") +
      " ZEK_ZDOTDIR=" + (temp / "own") +
      " zsh -i -c 'echo \"$ENV_RC|$ZDOTDIR|$PROMPT\"; env | grep ^PROMPT=' "
      "2>/dev/null");
  // The first line comes from echo; the second comes from env, a child process, and so appears
  // only if PROMPT is exported.
  EXPECT_EQ(out, "ran|" + (temp / "own") + "|[ZEK aktiv] mine%# \n" +
                     "PROMPT=[ZEK aktiv] mine%# \n");
}

// Without a .zshrc of the user's, zsh's prompt is the PROMPT of the
// environment, which has the prefix already.
TEST(PromptBatch, ZshWithoutAPromptOfItsOwnGetsThePrefixOnce) {
  TestTempDir temp;
  std::filesystem::create_directories(temp / "scratch");
  WritePromptBatch(temp / "scratch/.zshrc", "[ZEK aktiv] ",
                   PromptBatchShell::kZsh);
  std::string out = Output("env -i HOME=" + temp.path + " ZDOTDIR=" +
                           (temp / "scratch") + " 'PROMPT=[ZEK aktiv] '" +
                           " zsh -i -c 'echo \"$PROMPT\"' 2>/dev/null");
  EXPECT_EQ(out, "[ZEK aktiv] %m%# \n");
}

TEST(PromptBatch, ThePrefixIsQuotedAndNothingElseComesIn) {
  TestTempDir temp;
  WritePromptBatch(temp / "b", "it's $(x) ", PromptBatchShell::kBash);
  std::string out = Output("env -i HOME=" + temp.path + " bash --rcfile " +
                           (temp / "b") + " -i -c 'echo \"$PS1\"' 2>/dev/null");
  // The prefix is ten characters long; what follows is bash's own prompt, which varies by system.
  // An unquoted $(x) would run as a command when the file is read.
  EXPECT_EQ(out.substr(0, 10), "it's $(x) ");
}

}  // namespace
