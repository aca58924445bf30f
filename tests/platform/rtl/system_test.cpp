#include "platform/rtl/system.h"

#include <gtest/gtest.h>

#include <filesystem>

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
