// The test programs' temporary folders: a program works in a folder of its
// own and leaves nothing when it ends, what a killed one left is removed by
// the next, a live process's folder is never touched, and a ctest run fails
// when its tests left anything in its temporary folder.
#include "tests/support/tmpfolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/system.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using namespace testsupport::tmp;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::string Join(const std::set<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

// What ran a command without the exemption from rights checks that root
// has, so that a folder's modes stop its removal as they stop a user's;
// empty when the tests run as a user.
std::string WithoutPrivileges() {
  return RunCommand("id -u") == "0\n" ? "setpriv --bounding-set=-all --inh-caps=-all " : "";
}

struct TChild {
  int Code = -1;
  std::string Out;
  fs::path Folder;  // the process folder it reported
};

// This program started as a process of its own with base as its temporary
// directory, running the helper below, which ends as `how` says.
TChild RunChild(const fs::path& base, const std::string& how, const std::string& wrapper = "") {
  int status = 0;
  TChild c;
  c.Out = RunCommand("TMPDIR=" + ShellQuote(base.string()) + " DUPLEXION_TMPTEST_END=" + ShellQuote(how) + " " +
                         wrapper + ShellQuote(ParamStr(0)) +
                         " --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ProcessChild.Ends 2>&1",
                     &status);
  c.Code = ExitCodeOfStatus(status);
  const size_t at = c.Out.find("folder=");
  if (at != std::string::npos) c.Folder = c.Out.substr(at + 7, c.Out.find('\n', at) - at - 7);
  return c;
}

// A folder and what it holds, made read-only from the bottom up.
void ReadOnlyTree(const fs::path& top) {
  fs::create_directories(top / "sub");
  testsupport::WriteFileBytes(top / "sub" / "file.txt", "x");
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec;
  fs::permissions(top / "sub" / "file.txt", fs::perms::owner_read);
  fs::permissions(top / "sub", readOnly);
  fs::permissions(top, readOnly);
}

// A folder such as a killed process leaves: its lock file, no one holding it.
fs::path Abandoned(const fs::path& base, const std::string& name) {
  fs::create_directory(base / name);
  testsupport::WriteFileBytes(base / name / kLockName, "");
  testsupport::WriteFileBytes(base / name / "scratch.txt", "x");
  return base / name;
}

std::unique_ptr<THeldFolder> Held(const fs::path& base, const std::string& prefix) {
  auto held = std::make_unique<THeldFolder>();
  std::string why;
  EXPECT_TRUE(held->Make(base, prefix + "live.", "a test", why)) << why;
  return held;
}

// The folders of the children this program started afresh, which lie beside its own.
int Children() {
  int n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(ProcessFolder().parent_path()))
    n += e.path().filename().string().starts_with(ProcessFolder().filename().string() + ".");
  return n;
}

}  // namespace

// Not one of the tests: the tests below start it as a program of its own. It
// makes a scratch folder with a file in it and ends as DUPLEXION_TMPTEST_END says.
TEST(DISABLED_ProcessChild, Ends) {
  const char* env = std::getenv("DUPLEXION_TMPTEST_END");
  const std::string how = env ? env : "";
  TempDir dir;
  dir.Write("scratch.txt", "x");
  std::printf("folder=%s\n", ProcessFolder().c_str());
  std::fflush(stdout);
  if (how == "exit") std::exit(0);
  if (how == "_Exit") std::_Exit(0);
  if (how == "hang") std::this_thread::sleep_for(std::chrono::seconds(60));
  if (how == "readonly") {
    ReadOnlyTree(dir / "ro");
    ReadOnlyTree(ProcessFolder() / "ro");
  }
  if (how == "fresh") {
    testsupport::InFreshProcess([] {
      TempDir inner;
      inner.Write("inner.txt", "x");
    });
    std::printf("children=%d\n", Children());
  }
  if (how == "death") {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::abort(), "");
    std::printf("children=%d\n", Children());
  }
}

TEST(ProcessFolder, TheProgramWorksInAFolderOfItsOwn) {
  const fs::path& folder = ProcessFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.filename().string().starts_with("duplexion-")) << folder;
  EXPECT_EQ(testsupport::ReadFileBytes(folder / kLockName).rfind("test_support, process ", 0), 0u);
  EXPECT_EQ(fs::temp_directory_path(), folder);
  EXPECT_EQ(TempFolder(), folder.string() + "/");
  EXPECT_EQ(TempDir().Path().parent_path(), folder);
  EXPECT_TRUE(InUse(folder));
}

TEST(ProcessFolder, AForkedChildThatCallsExitLeavesItsParentsFolders) {
  // exit() in the child destroys static objects, as it does in the parent.
  static TempDir kept;
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  EXPECT_TRUE(fs::is_directory(kept.Path()));
  EXPECT_TRUE(InUse(ProcessFolder()));
}

TEST(ProcessFolder, HoweverAProgramEndsNothingStaysOnceTheNextHasStarted) {
  const struct {
    const char* What;
    const char* How;
    bool Stays;        // until the next program starts
    const char* Said;  // by the program
  } rows[] = {
      {"its tests return", "", false, "folder="},
      {"a test calls exit()", "exit", false, "folder="},
      {"a test calls std::_Exit", "_Exit", true, "folder="},
      // The child removes its folder itself; a dead one's goes when its parent ends.
      {"a child started afresh ends by std::_Exit", "fresh", false, "children=0"},
      {"a child started afresh dies", "death", false, "children=1"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.What);
    TempDir base;
    const TChild c = RunChild(base.Path(), r.How);
    EXPECT_EQ(c.Code, 0) << c.Out;
    ASSERT_EQ(c.Folder.parent_path(), base.Path()) << c.Out;
    EXPECT_EQ(fs::exists(c.Folder), r.Stays) << Join(Listing(base.Path()));
    EXPECT_NE(c.Out.find(r.Said), std::string::npos) << c.Out;
    const TChild next = RunChild(base.Path(), "");
    EXPECT_EQ(next.Code, 0) << next.Out;
    EXPECT_EQ(Join(Listing(base.Path())), "");
  }
}

TEST(ProcessFolder, ReadOnlyFoldersGoWithTheProgram) {
  const std::string wrapper = WithoutPrivileges();
  TempDir probe;
  ReadOnlyTree(probe / "ro");
  ASSERT_FALSE(testsupport::RunSucceeds(wrapper + "rm -f " + ShellQuote((probe / "ro" / "sub" / "file.txt").string()) +
                                        " 2>/dev/null"))
      << "a read-only folder must keep its entries here, as it does for a user";
  TempDir base;
  const TChild c = RunChild(base.Path(), "readonly", wrapper);
  EXPECT_EQ(c.Code, 0) << c.Out;
  EXPECT_FALSE(c.Folder.empty()) << c.Out;
  EXPECT_EQ(Join(Listing(base.Path())), "");
}

TEST(Sweep, RemovesOnlyAbandonedFoldersOfItsOwnKind) {
  TempDir base;
  const fs::path& b = base.Path();
  Abandoned(b, "duplexion-proc-gone");
  ReadOnlyTree(b / "duplexion-proc-gone" / "ro");
  fs::create_directory(b / "duplexion-proc-nolock");
  testsupport::WriteFileBytes(b / "duplexion-proc-nolock" / "scratch.txt", "x");
  fs::permissions(b / "duplexion-proc-nolock", fs::perms::owner_read | fs::perms::owner_write);
  Abandoned(Abandoned(b, "duplexion-ctest-gone"), "duplexion-proc-inner");
  const auto liveProgram = Held(b, kProcessPrefix);
  const auto liveRun = Held(b, kRunPrefix);
  const fs::path parent = Abandoned(b, "duplexion-proc-parent");
  const auto liveChild = Held(parent, kProcessPrefix);
  fs::create_directory(b / "duplexion-test-4242");
  fs::create_directory(b / "unrelated");
  testsupport::WriteFileBytes(b / "unrelated" / "keep.txt", "x");
  testsupport::WriteFileBytes(b / "duplexion-proc-file", "x");
  fs::create_directory_symlink(b / "unrelated", b / "duplexion-proc-link");

  const std::string sweep =
      WithoutPrivileges() + ShellQuote(DUPLEXION_TEST_TMP_TOOL) + " sweep " + ShellQuote(b.string());
  int status = 0;
  const std::string said = RunCommand(sweep + " 2>&1", &status);
  EXPECT_EQ(ExitCodeOfStatus(status), 0) << said;
  EXPECT_EQ(said, "Removed duplexion-ctest-gone, left in " + b.string() + " by tests that were killed.\n" +
                      "Removed duplexion-proc-gone, left in " + b.string() + " by tests that were killed.\n" +
                      "Removed duplexion-proc-nolock, left in " + b.string() + " by tests that were killed.\n");
  const std::set<std::string> kept = {"duplexion-proc-file", "duplexion-proc-link", "duplexion-test-4242", "unrelated"};
  std::set<std::string> live = kept;
  live.insert({"duplexion-proc-parent", liveProgram->Path().filename().string(), liveRun->Path().filename().string()});
  EXPECT_EQ(Listing(b), live);
  EXPECT_EQ(Listing(parent), (std::set<std::string>{kLockName, liveChild->Path().filename().string()}));
  EXPECT_EQ(Join(Listing(b / "unrelated")), "keep.txt");

  // Once their processes let go, they are abandoned too.
  liveProgram->Release();
  liveRun->Release();
  liveChild->Release();
  RunCommand(sweep, &status);
  EXPECT_EQ(ExitCodeOfStatus(status), 0);
  EXPECT_EQ(Listing(b), kept);
}

TEST(CtestRun, ItsFolderIsHeldUntilCtestEnds) {
  TempDir base;
  const std::string tool = ShellQuote(DUPLEXION_TEST_TMP_TOOL), b = ShellQuote(base.Path().string());
  // The shell stands for ctest: the tool's parent, which lives on after it.
  const std::string said = RunCommand("sh -c " + ShellQuote(tool + " start " + b + " >" + b + "/run.txt && " + tool +
                                                            " sweep " + b + " && cat " + b + "/run.txt"));
  const fs::path run = said.substr(0, said.find('\n'));
  ASSERT_EQ(run.parent_path(), base.Path()) << said;
  EXPECT_TRUE(run.filename().string().starts_with(kRunPrefix)) << said;
  EXPECT_TRUE(fs::is_directory(run)) << said;
  // Once its parent is gone, so is the holder.
  for (int i = 0; i < 100 && InUse(run); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(InUse(run));
}

TEST(CtestRun, FailsWhenItsTestsLeaveAnythingBehindAndRemovesIt) {
  // Started by ctest itself, so that its time-out ends the program.
  const std::string child =
      "[==[" + ParamStr(0) + "]==] --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ProcessChild.Ends";
  const struct {
    const char* What;
    std::vector<const char*> Ends;  // how each test's program ends, as DUPLEXION_TMPTEST_END says
    const char* Script;             // a test of a shell line beside them
    std::vector<std::string> Said;  // empty: the run passes
  } rows[] = {
      {"its tests clean up", {"", "exit", "fresh", "death"}, "mktemp -d | xargs rm -r", {}},
      {"a script leaves a file",
       {""},
       "mktemp -d >/dev/null; touch \"$TMPDIR/stray.txt\"",
       {"The tests left 2 entries in their temporary folders", "stray.txt: written by a test outside its program's",
        "tmp.", "not removed; removed now"}},
      {"a program is killed at its time-out",
       {"hang"},
       "true",
       {"The tests left 1 entry", "(test_support, process ", "(holding test-",
        "the folder of a test program that ended without removing it"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.What);
    TempDir base, work;
    // A killed run's folder and a running one's beside it.
    Abandoned(base.Path(), "duplexion-ctest-old");
    const auto running = Held(base.Path(), kRunPrefix);
    fs::copy_file(DUPLEXION_CTEST_CUSTOM, work / "CTestCustom.cmake");
    const std::string where = "\"" + base.Path().string() + "/duplexion-ctest-\"*";
    std::string tests = "add_test(sees_its_folder sh -c [==[case \"$TMPDIR\" in " + where;
    tests += ") exit 0;; esac; echo \"TMPDIR=$TMPDIR\"; exit 1]==])\n";
    tests += std::string("add_test(script sh -c [==[") + r.Script + "]==])\n";
    int i = 0;
    for (const char* how : r.Ends) {
      const std::string name = "program" + std::to_string(++i);
      tests += "add_test(" + name + " ";
      tests += child + ")\n";
      tests += "set_tests_properties(" + name + " PROPERTIES TIMEOUT " + (std::string(how) == "hang" ? "2" : "300");
      tests += std::string(" ENVIRONMENT [==[DUPLEXION_TMPTEST_END=") + how + "]==])\n";
    }
    testsupport::WriteFileBytes(work / "CTestTestfile.cmake", tests);
    int status = 0;
    const std::string said =
        RunCommand("cd " + ShellQuote(work.Path().string()) + " && TMPDIR=" + ShellQuote(base.Path().string()) + " " +
                       ShellQuote(DUPLEXION_CTEST) + " --output-on-failure 2>&1",
                   &status);
    EXPECT_EQ(ExitCodeOfStatus(status) == 0, r.Said.empty()) << said;
    for (const std::string& s : r.Said) EXPECT_NE(said.find(s), std::string::npos) << s << "\n" << said;
    EXPECT_NE(said.find("Removed duplexion-ctest-old"), std::string::npos) << said;
    EXPECT_EQ(Join(Listing(base.Path())), running->Path().filename().string()) << said;
  }
}
