#include "app/uConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/rtl/sysutils.h"
#include "platform/shell/shell.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// The file's "key=value" lines of one section, read without the INI classes.
std::map<std::string, std::string> Section(const fs::path& file, const std::string& name) {
  std::map<std::string, std::string> keys;
  std::istringstream in(testsupport::ReadFileBytes(file));
  std::string line, current;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') current = line.substr(1, line.size() - 2);
    else if (current == name && line.find('=') != std::string::npos)
      keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  }
  return keys;
}

struct ConfigFixture : ::testing::Test {
  testsupport::TempDir tmp;
  ScopedEnv env;
  fs::path file;
  void SetUp() override {
    env.Set("XDG_CONFIG_HOME", tmp.Path().string());
    file = tmp / "Tallowmere Duplexion" / "DuplexionConfig.ini";
  }
  void TearDown() override {
    try {
      UConfigFinalize();
    } catch (...) {
    }
  }
};

}  // namespace

TEST_F(ConfigFixture, FirstStartWritesTheDefaultsAtTheEnd) {
  TConfig* c = GetConfig();
  EXPECT_EQ(c->FileName(), file.string());
  EXPECT_TRUE(fs::is_directory(file.parent_path()));
  EXPECT_FALSE(c->ShowFullScreenInfo());
  EXPECT_TRUE(c->FastMode());
  EXPECT_EQ(c->ViewMode(), 39);
  EXPECT_TRUE(c->AntiAlias());
  EXPECT_EQ(GetConfig(), c);
  EXPECT_FALSE(fs::exists(file)) << "nothing is written before the end";
  UConfigFinalize();
  const auto keys = Section(file, "Default");
  EXPECT_EQ(keys, (std::map<std::string, std::string>{
                      {"FullScreenInfo", "0"}, {"FastMode", "1"}, {"ViewMode", "39"}, {"Antialias", "1"}}));
}

TEST_F(ConfigFixture, ChangesRoundTrip) {
  TConfig* c = GetConfig();
  c->SetShowFullScreenInfo(true);
  c->SetFastMode(false);
  c->SetViewMode(41);
  c->SetAntiAlias(false);
  UConfigFinalize();
  EXPECT_EQ(Section(file, "Default").at("ViewMode"), "41");
  c = GetConfig();  // a new instance, read from the file
  EXPECT_TRUE(c->ShowFullScreenInfo());
  EXPECT_FALSE(c->FastMode());
  EXPECT_EQ(c->ViewMode(), 41);
  EXPECT_FALSE(c->AntiAlias());
}

TEST_F(ConfigFixture, MissingAndUnreadableKeysGiveDefaultsAndOtherContentStays) {
  fs::create_directories(file.parent_path());
  testsupport::WriteFileBytes(file, "[Other]\nKeep=me\n[Default]\nViewMode=42\nFastMode=yes\n");
  TConfig* c = GetConfig();
  EXPECT_EQ(c->ViewMode(), 42);
  EXPECT_TRUE(c->FastMode());  // not an integer: the default
  EXPECT_FALSE(c->ShowFullScreenInfo());
  EXPECT_TRUE(c->AntiAlias());
  UConfigFinalize();
  EXPECT_EQ(Section(file, "Other").at("Keep"), "me");
  EXPECT_EQ(Section(file, "Default").at("FastMode"), "1");
}

TEST_F(ConfigFixture, AFileThatCannotBeWrittenFailsAtTheEnd) {
  // The settings folder's name is taken by a file.
  testsupport::WriteFileBytes(file.parent_path(), "in the way");
  GetConfig();
  EXPECT_THROW(UConfigFinalize(), EStreamError);
  // The instance is gone all the same: a second shut-down writes nothing.
  EXPECT_NO_THROW(UConfigFinalize());
}

// A settings file that is there but cannot be read: the user hears of it, the
// program runs with the defaults, and the end leaves the file as it was
// instead of replacing it with the defaults.
TEST_F(ConfigFixture, AnUnreadableFileIsReportedUsesTheDefaultsAndIsNotReplaced) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& file);
  };
  const Case cases[] = {
      {"a link to itself", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }},
      {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    c.make(file);
    const auto before = fs::symlink_status(file).type();
    ::testing::internal::CaptureStderr();
    TConfig* config = GetConfig();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(file.string()), std::string::npos) << told;
    EXPECT_TRUE(config->ReadFailed());
    EXPECT_EQ(config->ViewMode(), 39);
    EXPECT_TRUE(config->FastMode());
    EXPECT_TRUE(config->AntiAlias());
    config->SetViewMode(41);
    EXPECT_NO_THROW(UConfigFinalize());
    EXPECT_EQ(fs::symlink_status(file).type(), before);
  }
}

TEST_F(ConfigFixture, ASettingsFileWithCrLfIsReadAndWrittenBackWithLf) {
  fs::create_directories(file.parent_path());
  testsupport::WriteFileBytes(file, "[Default]\r\nFullScreenInfo=1\r\nViewMode=40\r\nAntialias=0\r\n");
  TConfig* c = GetConfig();
  EXPECT_TRUE(c->ShowFullScreenInfo());
  EXPECT_EQ(c->ViewMode(), 40);
  EXPECT_FALSE(c->AntiAlias());
  UConfigFinalize();
  EXPECT_EQ(testsupport::ReadFileBytes(file), "[Default]\nFullScreenInfo=1\nViewMode=40\nAntialias=0\nFastMode=1\n");
}

namespace {

// Every path under root, relative to it.
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(root)) paths.insert(fs::relative(e.path(), root).string());
  return paths;
}

// Makes a folder the working folder for one scope.
class ScopedWorkingFolder {
public:
  explicit ScopedWorkingFolder(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedWorkingFolder() { fs::current_path(saved_); }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
  fs::path saved_;
};

}  // namespace

// Where the settings go for each state of $XDG_CONFIG_HOME and the home
// folder. Whatever happens, nothing lands in the working folder, and nothing
// is made outside the one settings file's folders.
TEST(ConfigFolder, FallsBackToTheHomeConfigAndNeverWritesTheWorkingFolder) {
  enum Xdg { xdgFolder, xdgNewFolder, xdgPlainFile, xdgRelative, xdgUnset };
  struct Case {
    const char* name;
    Xdg xdg;
    bool homeExists;
    const char* written;  // the settings file, relative to the scratch root
  };
  const Case cases[] = {
      {"XDG folder", xdgFolder, true, "xdg/Tallowmere Duplexion/DuplexionConfig.ini"},
      {"XDG folder to make", xdgNewFolder, true, "new/xdg/Tallowmere Duplexion/DuplexionConfig.ini"},
      {"XDG names a plain file", xdgPlainFile, true, "home/.config/Tallowmere Duplexion/DuplexionConfig.ini"},
      {"XDG relative", xdgRelative, true, "home/.config/Tallowmere Duplexion/DuplexionConfig.ini"},
      {"XDG unset", xdgUnset, true, "home/.config/Tallowmere Duplexion/DuplexionConfig.ini"},
      {"XDG folder, no home", xdgFolder, false, "xdg/Tallowmere Duplexion/DuplexionConfig.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    const fs::path work = root / "work", home = root / "home";
    fs::create_directories(work);
    fs::create_directories(root / "xdg");
    testsupport::WriteFileBytes(root / "xdg-file", "not a folder");
    if (c.homeExists) fs::create_directories(home);

    ScopedEnv env;
    env.Set("HOME", home.string());
    switch (c.xdg) {
      case xdgFolder: env.Set("XDG_CONFIG_HOME", (root / "xdg").string()); break;
      case xdgNewFolder: env.Set("XDG_CONFIG_HOME", (root / "new" / "xdg").string()); break;
      case xdgPlainFile: env.Set("XDG_CONFIG_HOME", (root / "xdg-file").string()); break;
      case xdgRelative: env.Set("XDG_CONFIG_HOME", "xdg"); break;
      case xdgUnset: env.Set("XDG_CONFIG_HOME", std::nullopt); break;
    }
    const std::set<std::string> before = Tree(root.Path());

    std::string err;
    {
      ScopedWorkingFolder cwd(work);
      testing::internal::CaptureStderr();
      try {
        TConfig* config = GetConfig();
        config->SetViewMode(41);
        EXPECT_EQ(GetConfig()->ViewMode(), 41);  // held in memory whatever the folder
        EXPECT_EQ(config->FileName(), (root / c.written).string());
        UConfigFinalize();
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        try {
          UConfigFinalize();
        } catch (...) {
        }
      }
      err = testing::internal::GetCapturedStderr();
    }

    EXPECT_TRUE(fs::is_empty(work)) << "the working folder got " << Tree(work).size() << " entries";
    const std::set<std::string> after = Tree(root.Path());
    const std::string written = c.written;
    for (const std::string& p : after) {
      if (!before.count(p)) {
        EXPECT_EQ(written.compare(0, p.size(), p), 0) << "made outside the settings file's folders: " << p;
      }
    }
    EXPECT_TRUE(fs::is_regular_file(root / written));
    if (fs::is_regular_file(root / written)) {
      EXPECT_EQ(Section(root / written, "Default")["ViewMode"], "41");
    }
    EXPECT_EQ(err, "");
  }
}

namespace {

// The variable that makes ConfigFolder.ACaseRunInItsOwnMountNamespace run:
// the file it names the settings file in.
constexpr const char* kCaseOut = "DUPLEXION_CONFIG_CASE_OUT";
// How the script around that test tells why it ended (0: the test ran).
constexpr int kBodyFailed = 3, kMountRefused = 77;

}  // namespace

// Root run with another user's HOME or XDG_CONFIG_HOME, as sudo -E leaves
// them, keeps its own settings, in the password database's home of the
// effective user, and makes nothing in the other user's folders; with no
// home of its own at all the settings live in memory. Each case runs this
// program again, in a mount namespace of its own with a scratch folder
// mounted over that home.
TEST(ConfigFolder, AHomeOrConfigFolderOfAnotherOwnerIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "folders of another owner are made with chown, which needs root";
  std::string realHome = testsupport::RunCommand("getent passwd \"$(id -u)\" | cut -d: -f6");
  while (!realHome.empty() && (realHome.back() == '\n' || (realHome.size() > 1 && realHome.back() == '/')))
    realHome.pop_back();
  ASSERT_TRUE(!realHome.empty() && realHome[0] == '/') << realHome;
  const std::string self = ExecutablePath();
  ASSERT_FALSE(self.empty());
  enum Where { theirs, mine, missing };
  const struct {
    const char* name;
    Where home;
    std::optional<std::string> config;  // below the scratch root
    bool ownPasswordHome;
    const char* written;  // below the scratch root; empty: kept in memory
  } cases[] = {
      {"home of another owner", theirs, {}, true, "pw/.config/Tallowmere Duplexion/DuplexionConfig.ini"},
      {"home and config folder of another owner", theirs, "theirs/.config", true,
       "pw/.config/Tallowmere Duplexion/DuplexionConfig.ini"},
      {"config folder of another owner", mine, "theirs/.config", true,
       "mine/.config/Tallowmere Duplexion/DuplexionConfig.ini"},
      {"config folder missing below another owner's", mine, "theirs/new/config", true,
       "mine/.config/Tallowmere Duplexion/DuplexionConfig.ini"},
      {"home missing", missing, {}, true, ""},
      {"no own home at all", theirs, "theirs/.config", false, ""},
  };
  const auto q = testsupport::ShellQuote;
  const auto giveAway = [&](const fs::path& p) {
    return testsupport::RunSucceeds("chown 65534:65534 " + q(p.string()));
  };
  // The child's standard error alone goes to the file: unshare's and
  // mount's complaints, and the test program's own report, which it writes
  // to standard output, come back in the command's output.
  const std::string mount = "mount --bind \"$PW\" \"$REALHOME\" || exit " + std::to_string(kMountRefused),
                    run = "\"$SELF\" --gtest_filter=ConfigFolder.ACaseRunInItsOwnMountNamespace 2>\"$ERR\" || exit " +
                          std::to_string(kBodyFailed),
                    script = mount + "\n" + run;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    for (const char* dir : {"pw", "mine", "theirs/.config"}) fs::create_directories(root / dir);
    for (const char* dir : {"theirs/.config", "theirs"}) ASSERT_TRUE(giveAway(root / dir));
    if (!c.ownPasswordHome) ASSERT_TRUE(giveAway(root / "pw"));
    const std::set<std::string> before = Tree(root.Path());
    const std::string home = (root / (c.home == theirs ? "theirs" : c.home == mine ? "mine" : "gone")).string();
    const std::optional<std::string> config = c.config ? std::optional((root / *c.config).string()) : std::nullopt;
    // The child must run its one test and write its report where this one
    // reads none of it, whatever gtest's variables this run was given.
    std::string command =
        "env -u XDG_CONFIG_HOME -u GTEST_OUTPUT -u GTEST_FILTER -u GTEST_TOTAL_SHARDS "
        "-u GTEST_SHARD_INDEX -u GTEST_SHARD_STATUS_FILE";
    if (config) command += " XDG_CONFIG_HOME=" + q(*config);
    command += " HOME=" + q(home) + " " + kCaseOut + "=" + q((root / "named").string()) +
               " PW=" + q((root / "pw").string()) + " REALHOME=" + q(realHome) + " SELF=" + q(self) +
               " ERR=" + q((root / "stderr").string()) + " unshare -m --propagation private sh -c " + q(script) +
               " 2>&1";
    int status = 0;
    const std::string output = testsupport::RunCommand(command, &status);
    const int code = ExitCodeOfStatus(status);
    if (code == kMountRefused) GTEST_SKIP() << "a folder cannot be mounted here: " << output;
    ASSERT_NE(code, kBodyFailed) << "the case failed in the child:\n" << output;
    if (code != 0) GTEST_SKIP() << "no mount namespace can be made here (" << code << "): " << output;
    ASSERT_TRUE(fs::exists(root / "named")) << "the child did not run the case:\n" << output;
    const std::string named = testsupport::ReadFileBytes(root / "named"),
                      err = testsupport::ReadFileBytes(root / "stderr");
    fs::remove(root / "named");
    fs::remove(root / "stderr");
    const std::string written = c.written;
    if (written.empty()) {
      EXPECT_EQ(named, "");
      EXPECT_EQ(Tree(root.Path()), before) << "nothing may be written";
      // One line, naming the folders that could not be used.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_NE(err.find(home + "/.config"), std::string::npos) << err;
      if (config) EXPECT_NE(err.find(*config), std::string::npos) << err;
      continue;
    }
    EXPECT_EQ(err, "");
    // Named as the effective user's home is called, written where it lies.
    const std::string inHome = written.rfind("pw/", 0) == 0 ? realHome + written.substr(2) : (root / written).string();
    EXPECT_EQ(named, inHome);
    EXPECT_EQ(Section(root / written, "Default")["ViewMode"], "41");
    for (const std::string& p : Tree(root.Path()))
      if (!before.count(p))
        EXPECT_EQ(written.compare(0, p.size(), p), 0) << "made outside the settings' folders: " << p;
  }
}

// One case of the test above, in the process it starts with the case's
// environment and the scratch home mounted: the settings' file name, and
// their save at the end.
TEST(ConfigFolder, ACaseRunInItsOwnMountNamespace) {
  const char* out = std::getenv(kCaseOut);
  if (!out) GTEST_SKIP() << "run by ConfigFolder.AHomeOrConfigFolderOfAnotherOwnerIsNotUsed for each of its cases";
  TConfig* settings = GetConfig();
  settings->SetViewMode(41);
  testsupport::WriteFileBytes(out, settings->FileName());
  UConfigFinalize();
}
