#include "platform/rtl/system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

TEST(CommandLine, ArgumentsAreCountedAfterTheProgramAndOutOfRangeIsEmpty) {
  const char* const argv[] = {"duplexion", "/pictures/left right.mpo", ""};
  SetCommandLine(3, argv);
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), "/pictures/left right.mpo");
  EXPECT_EQ(ParamStr(2), "");
  EXPECT_EQ(ParamStr(3), "");
  EXPECT_EQ(ParamStr(-1), "");
  // The program's own full path, not the name it was started by.
  EXPECT_EQ(ParamStr(0), std::filesystem::read_symlink("/proc/self/exe").string());

  SetCommandLine(1, argv);
  EXPECT_EQ(ParamCount(), 0);
  EXPECT_EQ(ParamStr(1), "");
  SetCommandLine({});
  EXPECT_EQ(ParamCount(), 0);
}

// A program's exit code once it ends; -1 when it cannot start, ends by a
// signal or outlives the timeout (it is then killed, and waited for).
TEST(RunProgram, GivesTheExitCodeOrMinusOne) {
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  struct Case {
    std::vector<std::string> args;
    int timeoutMs;
    int expected;
  };
  const Case cases[] = {
      {{"sh", "-c", "exit 3"}, 10000, 3},
      {{"true"}, 10000, 0},
      {{"sh", "-c", "kill -9 $$"}, 10000, -1},
      {{"no-such-program-anywhere"}, 10000, -1},
      {{"sleep", "30"}, 100, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args.back() : ""));
    EXPECT_EQ(RunProgramAndWait(c.args, env, c.timeoutMs), c.expected);
  }
}

// A program tells it is ready by writing to the descriptor its environment
// names; the first byte's moment is taken, and more bytes do no harm.
TEST(RunProgram, TakesTheMomentTheProgramTellsItIsReady) {
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* script;
    bool tells;
  };
  for (const Case& c : {Case{"printf r >&\"$DUPLEXION_READY_FD\"; sleep 0.3", true},
                        Case{"printf rrr >&\"$DUPLEXION_READY_FD\"; printf r >&\"$DUPLEXION_READY_FD\"", true},
                        Case{"exit 0", false}}) {
    SCOPED_TRACE(c.script);
    Clock::time_point ready{};
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(RunProgramAndWait({"sh", "-c", c.script}, env, 10000, &ready), 0);
    const Clock::time_point end = Clock::now();
    if (c.tells) {
      EXPECT_GE(ready, start);
      EXPECT_LE(ready, end);
    } else {
      EXPECT_EQ(ready, Clock::time_point{});
    }
  }
  // Without a caller asking, the variable is not set.
  EXPECT_EQ(RunProgramAndWait({"sh", "-c", "test -z \"$DUPLEXION_READY_FD\""}, env, 10000), 0);
}
