// The viewer's start-up names the registry file in its settings folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/classes/registry.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"

namespace fs = std::filesystem;

namespace {

TEST(RegistryStartup, TheRegistryFileLivesBesideTheSettingsFile) {
  ViewerDriver viewer;
  const fs::path expected = viewer.SettingsFile().parent_path() / "DuplexionRegistry.ini";
  EXPECT_EQ(RegistryFileName(), expected.string());
  {
    // The inner scope destroys this object before the second one opens the key, so the values read
    // below cannot come from the writer's own state.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Tallowmere\\Duplexion\\Test", true));
    reg.WriteInteger("Width", 640);
    reg.WriteString("State", "Normal");
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Tallowmere\\Duplexion\\Test"));
  EXPECT_EQ(reg.ReadInteger("Width"), 640);
  EXPECT_EQ(reg.ReadString("State"), "Normal");
  // The whole key path stands as one section header in the file, with single backslashes.
  EXPECT_NE(testsupport::ReadFileBytes(expected).find("[Software\\Tallowmere\\Duplexion\\Test]"), std::string::npos);
  viewer.Close();
  EXPECT_EQ(RegistryFileName(), "");  // nothing writes into a folder the next run does not use
}

TEST(RegistryStartup, WithoutAUsableSettingsFolderKeysFailToOpenQuietly) {
  testsupport::TempDir root;
  testsupport::WriteFileBytes(root / "not-a-folder", "x");
  ViewerDriverOptions options;
  // The settings path is a regular file, so no folder can be made beneath it, and the home folder
  // does not exist.
  options.env = {{"XDG_CONFIG_HOME", (root / "not-a-folder").string()}, {"HOME", (root / "no-home").string()}};
  testing::internal::CaptureStderr();
  ViewerDriver viewer(options);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(RegistryFileName(), "");
  TRegistry reg;
  // Starts as true so that the check below passes only if OpenKey returned false, not if it threw
  // before the assignment.
  bool opened = true;
  EXPECT_NO_THROW(opened = reg.OpenKey("Software\\Tallowmere\\Duplexion", true));
  EXPECT_FALSE(opened);
  EXPECT_FALSE(reg.KeyExists("Software"));
  // The failed start must not create the missing home folder either.
  EXPECT_FALSE(fs::exists(root / "no-home"));
}

}  // namespace
