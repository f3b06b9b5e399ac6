#include "support/exit_hooks.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void SayA() { (void)!write(2, "a\n", 2); }
void SayB() { (void)!write(2, "b\n", 2); }

// Every unit adds its hook at each start-up; each waiting hook runs once,
// the last added first, and a hook that has run can be added again.
TEST(ExitHooksDeathTest, AWaitingHookIsAddedOnce) {
  struct Case {
    const char* name;
    void (*run)();
    int code;
    const char* said;
  } cases[] = {
      {"exit hooks",
       [] {
         AddExitHook(SayA);
         AddExitHook(SayB);
         AddExitHook(SayA);
         FailProgram(3);
       },
       3, "^b\na\n$"},
      {"added again after running",
       [] {
         AddExitHook(SayA);
         RunExitHooks();
         AddExitHook(SayA);
         FailProgram(3);
       },
       3, "^a\na\n$"},
      {"orderly end",
       [] {
         AddOrderlyEndHook(SayB);
         AddOrderlyEndHook(SayB);
         AddExitHook(SayA);
         EndProgram(0);
       },
       0, "^b\na\n$"},
      {"return from main",
       [] {
         AddReturnHook(SayA);
         AddReturnHook(SayA);
         std::exit(0);
       },
       0, "^a\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(c.code), c.said);
  }
}

}  // namespace
