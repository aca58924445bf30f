#include "platform/rtl/system.h"

#include <gtest/gtest.h>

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
