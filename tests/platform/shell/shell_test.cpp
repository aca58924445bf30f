// The XDG base folders and the home folder, from the environment as the XDG
// Base Directory rules read it.
#include "platform/shell/shell.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

TEST(XdgFolders, FollowTheEnvironment) {
  const struct {
    std::optional<std::string> Home, Data;
    const char *ExpectedHome, *ExpectedData;
  } rows[] = {
      {"/home/ada", {}, "/home/ada", "/home/ada/.local/share"},
      {"/home/ada//", "/data", "/home/ada", "/data"},
      // Relative values would depend on the current folder: ignored.
      {"/home/ada", "./data", "/home/ada", "/home/ada/.local/share"},
      {"/home/ada", "", "/home/ada", "/home/ada/.local/share"},
  };
  for (const auto& r : rows) {
    ScopedEnv env;
    env.Set("HOME", r.Home);
    env.Set("XDG_DATA_HOME", r.Data);
    EXPECT_EQ(UserHomeDir(), r.ExpectedHome);
    EXPECT_EQ(XdgDataHome(), r.ExpectedData) << r.Data.value_or("(unset)");
  }
  // Without HOME the password database names the folder.
  ScopedEnv env;
  env.Set("HOME", std::nullopt);
  EXPECT_FALSE(UserHomeDir().empty());
  EXPECT_EQ(UserHomeDir().front(), '/');
}

// The settings folder's base is taken only where what the program makes
// stays the user's: a HOME or XDG_CONFIG_HOME of another owner (root run
// with the user's environment, as sudo -E leaves it) is passed over for the
// password database's home of the effective user.
TEST(XdgFolders, TheConfigHomeIsTheEffectiveUsersOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another owner is made with chown, which needs root";
  testsupport::TempDir tmp;
  const fs::path mine = tmp / "mine", theirs = tmp / "theirs", file = tmp / "file";
  fs::create_directories(mine);
  fs::create_directories(theirs);
  testsupport::WriteFileBytes(file, "not a folder");
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  const struct passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const std::string own = fs::is_directory(user->pw_dir) ? std::string(user->pw_dir) : std::string();
  const std::string ownConfig = own.empty() ? std::string() : own + "/.config";
  const struct {
    const char* name;
    std::optional<std::string> home, config;
    std::string expectedHome, expectedConfig;
  } rows[] = {
      {"both own", mine.string(), (mine / "cfg").string(), mine.string(), (mine / "cfg").string()},
      {"config missing below an own folder", mine.string(), (mine / "new/cfg/").string(), mine.string(),
       (mine / "new/cfg").string()},
      {"config unset", mine.string(), {}, mine.string(), (mine / ".config").string()},
      {"config of another owner", mine.string(), theirs.string(), mine.string(), (mine / ".config").string()},
      {"config missing below a folder of another owner", mine.string(), (theirs / "cfg").string(), mine.string(),
       (mine / ".config").string()},
      {"config a file", mine.string(), file.string(), mine.string(), (mine / ".config").string()},
      {"home of another owner", theirs.string(), {}, own, ownConfig},
      {"both of another owner", theirs.string(), (theirs / ".config").string(), own, ownConfig},
      {"home missing", (mine / "gone").string(), {}, "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ScopedEnv env;
    env.Set("HOME", r.home);
    env.Set("XDG_CONFIG_HOME", r.config);
    EXPECT_EQ(OwnHomeDir(), r.expectedHome);
    EXPECT_EQ(XdgConfigHome(), r.expectedConfig);
  }
  // Looked at, nothing was made.
  EXPECT_TRUE(fs::is_empty(theirs));
  EXPECT_FALSE(fs::exists(mine / "new"));
}

// What the settings' save tells about a folder or file it could not write:
// another user's only when it is there and not the effective user's, links
// followed to what they name.
TEST(Ownership, AnotherUsersPathIsToldFromAnOwnOrMissingOne) {
  testsupport::TempDir tmp;
  const fs::path mine = tmp / "mine", myFile = tmp / "my-file", theirs = tmp / "theirs", theirFile = tmp / "their-file";
  fs::create_directories(mine);
  fs::create_directories(theirs);
  testsupport::WriteFileBytes(myFile, "mine");
  testsupport::WriteFileBytes(theirFile, "theirs");
  fs::create_symlink(theirs, tmp / "link-to-theirs");
  fs::create_symlink(tmp / "gone", tmp / "dangling");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(theirFile.c_str(), 65534, 65534), 0);
  }
  const struct {
    const char* name;
    std::string path;
    bool another;  // when chown could give theirs away
  } rows[] = {
      {"own folder", mine.string(), false},
      {"own file", myFile.string(), false},
      {"missing", (tmp / "gone").string(), false},
      {"missing below an own folder", (mine / "new" / "cfg").string(), false},
      {"dangling link", (tmp / "dangling").string(), false},
      {"empty", "", false},
      {"folder of another owner", theirs.string(), root},
      {"file of another owner", theirFile.string(), root},
      {"own link to a folder of another owner", (tmp / "link-to-theirs").string(), root},
  };
  for (const auto& r : rows) EXPECT_EQ(OwnedByAnotherUser(r.path), r.another) << r.name;
}

TEST(NaturalCompare, DigitsByValueLettersIgnoringCase) {
  const struct {
    const char *A, *B;
    int Sign;
  } rows[] = {
      {"img2", "img10", -1}, {"file007", "file7", 0}, {"Äpfel", "äpfel", 0}, {"a1b2", "a1b10", -1},
      {"img", "img1", -1},   {"2", "a", -1},          {"99999999999999999999", "100000000000000000000", -1},
  };
  for (const auto& r : rows) {
    const int32_t c = NaturalCompare(r.A, r.B), back = NaturalCompare(r.B, r.A);
    EXPECT_EQ((c > 0) - (c < 0), r.Sign) << r.A << " vs " << r.B;
    EXPECT_EQ((back > 0) - (back < 0), -r.Sign) << r.B << " vs " << r.A;
  }
}
