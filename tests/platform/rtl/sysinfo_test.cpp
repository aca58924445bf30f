// Folder listings, file identities and the machine's figures, each checked
// against the kernel's own answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>
#include <filesystem>
#include <map>
#include <string>

#include "platform/rtl/sysutils.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Converts a Unix time to 100-nanosecond units counted from 1601, which lies 11644473600 seconds
// before 1970. Anything below 100 ns is dropped; 500 ns adds 5 units.
int64_t FileTime(const timespec& t) { return (t.tv_sec + 11644473600LL) * 10000000LL + t.tv_nsec / 100; }

// Runs a whole listing and keys it by name, as the order of folder entries is not fixed. Any
// nonzero result ends the loop, so an error shows as a short or empty map and not as a failure.
// FindClose is called even when FindFirst found nothing.
std::map<std::string, TSearchRec> List(const std::string& path, uint32_t attr) {
  std::map<std::string, TSearchRec> out;
  TSearchRec rec;
  for (int r = FindFirst(path, attr, rec); r == 0; r = FindNext(rec)) out[rec.Name] = rec;
  FindClose(rec);
  return out;
}

}  // namespace

TEST(FindFirst, ReportsEachKindOfEntry) {
  testsupport::TempDir tmp;
  testsupport::WriteFileBytes(tmp / "plain.jpg", "12345");
  testsupport::WriteFileBytes(tmp / ".hidden.jpg", "1");
  testsupport::WriteFileBytes(tmp / "locked.jpg", "12");
  // Taking away the owner's write permission is what makes this entry faReadOnly; it is given back
  // at the end of the test.
  fs::permissions(tmp / "locked.jpg", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory(tmp / "folder");
  fs::create_directory_symlink(tmp / "folder", tmp / "linked");
  fs::create_symlink(tmp / "plain.jpg", tmp / "alias.jpg");
  // utimensat takes the access time first and the modification time second. The two differ, so a
  // mix-up of the fields would show.
  const timespec times[2] = {{990297401, 0}, {990297402, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "plain.jpg").c_str(), times, 0), 0);

  const auto all = List((tmp / "*").string(), faAnyFile);
  // A link takes the size and folder flag of its target and adds faReparsePoint. Names that begin
  // with a dot count as hidden, which includes "." and "..", and folders report size 0.
  struct Row {
    const char* Name;
    uint32_t Attr;
    int64_t Size;
  } rows[] = {
      {"plain.jpg", faArchive, 5},
      {".hidden.jpg", faHidden | faArchive, 1},
      {"locked.jpg", faReadOnly | faArchive, 2},
      {"folder", faDirectory, 0},
      {"linked", faDirectory | faReparsePoint, 0},
      {"alias.jpg", faReparsePoint | faArchive, 5},
      {".", faDirectory | faHidden, 0},
      {"..", faDirectory | faHidden, 0},
  };
  // The count catches unexpected extra entries, which the loop over the rows would not notice.
  ASSERT_EQ(all.size(), std::size(rows));
  for (const Row& r : rows) {
    ASSERT_TRUE(all.count(r.Name)) << r.Name;
    EXPECT_EQ(all.at(r.Name).Attr, r.Attr) << r.Name;
    EXPECT_EQ(all.at(r.Name).Size, r.Size) << r.Name;
  }
  // A link reports its target's times.
  for (const char* name : {"plain.jpg", "alias.jpg"}) {
    EXPECT_EQ(all.at(name).LastWriteTime, FileTime(times[1])) << name;
    EXPECT_EQ(all.at(name).LastAccessTime, FileTime(times[0])) << name;
  }

  // Hidden entries and folders only when asked for; the pattern picks names.
  const auto plain = List((tmp / "*").string(), 0);
  EXPECT_EQ(plain.size(), 3u);  // plain.jpg, locked.jpg, alias.jpg
  EXPECT_FALSE(plain.count(".hidden.jpg") || plain.count("folder"));
  const auto jpgs = List((tmp / "*.jpg").string(), faHidden);
  // The star also matches a leading dot, so .hidden.jpg joins the three visible names once
  // faHidden is asked for.
  EXPECT_EQ(jpgs.size(), 4u);
  EXPECT_EQ(List((tmp / "pl?in.jpg").string(), 0).size(), 1u);

  TSearchRec rec;
  // A missing folder and a pattern without matches give the same code, so callers cannot tell them
  // apart by it.
  EXPECT_EQ(FindFirst((tmp / "none" / "*").string(), faAnyFile, rec), ENOENT);
  EXPECT_EQ(FindFirst((tmp / "*.png").string(), faAnyFile, rec), ENOENT);
  EXPECT_EQ(FindNext(rec), EBADF) << "a failed FindFirst leaves nothing open";
  fs::permissions(tmp / "locked.jpg", fs::perms::owner_write, fs::perm_options::add);
}

TEST(ReadFileIdentity, MatchesTheKernelsRecord) {
  testsupport::TempDir tmp;
  testsupport::WriteFileBytes(tmp / "one.jpg", "12345");
  // The hard link is a second name for the same file and raises its link count to 2; the symbolic
  // link below does not add to it.
  ASSERT_EQ(link((tmp / "one.jpg").c_str(), (tmp / "two.jpg").c_str()), 0);
  fs::create_symlink(tmp / "one.jpg", tmp / "link.jpg");
  const timespec times[2] = {{990297401, 0}, {990297401, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "one.jpg").c_str(), times, 0), 0);
  // stat follows links and lstat describes the link itself, giving the expected records for the
  // two values of ReadFileIdentity's second argument.
  struct stat st {}, lst {};
  ASSERT_EQ(stat((tmp / "one.jpg").c_str(), &st), 0);
  ASSERT_EQ(lstat((tmp / "link.jpg").c_str(), &lst), 0);

  TFileIdentity id;
  int error = 0;
  ASSERT_TRUE(ReadFileIdentity((tmp / "link.jpg").string(), false, id, error));
  EXPECT_EQ(id.FileID, uint64_t(st.st_ino));
  EXPECT_EQ(id.Device, uint64_t(st.st_dev));
  EXPECT_EQ(id.LinkCount, 2u);
  EXPECT_EQ(id.Size, 5);
  EXPECT_FALSE(id.Directory);
  // (990297401 + 11644473600) * 10000000, the time set above in 100-nanosecond units.
  EXPECT_EQ(id.LastWriteTime, 126347710010000000ll);
  EXPECT_EQ(id.LastAccessTime, 126347710010000000ll);
  ASSERT_TRUE(ReadFileIdentity((tmp / "link.jpg").string(), true, id, error));
  EXPECT_EQ(id.FileID, uint64_t(lst.st_ino)) << "the link itself";
  ASSERT_TRUE(ReadFileIdentity(tmp.Path().string(), false, id, error));
  EXPECT_TRUE(id.Directory);
  EXPECT_EQ(id.Size, 0);
  EXPECT_FALSE(ReadFileIdentity((tmp / "none").string(), false, id, error));
  EXPECT_EQ(error, ENOENT);
}

TEST(SystemFigures, AgreeWithTheKernel) {
  EXPECT_EQ(TotalPhysicalMemory(), uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE)));
  EXPECT_GT(AvailablePhysicalMemory(), 0u);
  EXPECT_LE(AvailablePhysicalMemory(), TotalPhysicalMemory());
  EXPECT_GE(ProcessorCoreCount(), 1);
  // The kernel's figure counts logical processors, of which a core may have several, so it is only
  // an upper bound.
  EXPECT_LE(ProcessorCoreCount(), int32_t(sysconf(_SC_NPROCESSORS_CONF)));

  testsupport::TempDir tmp;
  struct statvfs fs {};
  ASSERT_EQ(statvfs(tmp.Path().c_str(), &fs), 0);
  uint64_t free = 0;
  ASSERT_TRUE(FreeDiskSpace(tmp.Path().string(), free));
  // Other processes write too: near the kernel's figure, not equal to it.
  const double expected = double(fs.f_bavail) * double(fs.f_frsize);
  EXPECT_NEAR(double(free), expected, 64.0 * 1048576.0);
  EXPECT_FALSE(FreeDiskSpace((tmp / "none").string(), free));

  // The process already holds some descriptors, so only the change in the count can be checked.
  const int before = OpenHandleCount();
  const int fd = open(tmp.Path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OpenHandleCount(), before + 1);
  FileClose(fd);
  EXPECT_EQ(OpenHandleCount(), before);
}

TEST(ProcessThreads, AThreadCountsWhileItRuns) {
  const int32_t before = ProcessThreadCount();
  ASSERT_GT(before, 0);
  std::promise<void> counted;
  std::shared_future<void> go = counted.get_future().share();
  std::atomic<bool> running{false};
  // The flag shows that the thread is running before it is counted, and the future keeps it alive
  // until the count is done.
  std::thread t([&] {
    running = true;
    go.wait();
  });
  while (!running) std::this_thread::yield();
  // This has to be an EXPECT: an ASSERT would return with the thread still joinable, and
  // destroying it then ends the program.
  EXPECT_EQ(ProcessThreadCount(), before + 1);
  counted.set_value();
  t.join();
}

TEST(TempFolder, FollowsTmpdir) {
  // A row without a value stands for an unset variable, which must act like an empty one. The
  // result ends in exactly one slash whether or not the variable has it.
  const struct {
    std::optional<std::string> Tmpdir;
    const char* Expected;
  } rows[] = {{"/var/scratch", "/var/scratch/"}, {"/var/scratch/", "/var/scratch/"}, {"", "/tmp/"}, {{}, "/tmp/"}};
  for (const auto& r : rows) {
    ScopedEnv env;
    env.Set("TMPDIR", r.Tmpdir);
    EXPECT_EQ(TempFolder(), r.Expected) << r.Tmpdir.value_or("(unset)");
  }
}

TEST(CreateUnlinkedTempFile, LeavesNoNameAndRefusesWhatIsThere) {
  testsupport::TempDir tmp;
  const std::string name = (tmp / "pixels.tmp").string();
  int error = 0;
  const int fd = CreateUnlinkedTempFile(name, error);
  ASSERT_GE(fd, 0) << SysErrorMessage(error);
  EXPECT_FALSE(fs::exists(name)) << "the name goes at once";
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // With no name left, the descriptor alone keeps the file alive, and closing it frees the space.
  EXPECT_EQ(st.st_nlink, 0u);
  EXPECT_EQ(ReserveFileSpace(fd, 1 << 20), 0);
  ASSERT_EQ(fstat(fd, &st), 0);
  // st_blocks counts units of 512 bytes, so 1 MiB needs at least 2048 of them.
  EXPECT_GE(int64_t(st.st_blocks) * 512, 1 << 20) << "the space is reserved, not sparse";
  FileClose(fd);

  // A file, or a link to one, already at the name is never opened.
  testsupport::WriteFileBytes(tmp / "taken", "keep");
  fs::create_symlink(tmp / "target", tmp / "trap");
  // "trap" points to a file that does not exist; following the link would create "target", which
  // the check after the loop rules out.
  for (const char* n : {"taken", "trap"}) {
    // Reset so that the code left by the previous round cannot satisfy the check.
    error = 0;
    EXPECT_EQ(CreateUnlinkedTempFile((tmp / n).string(), error), -1) << n;
    EXPECT_EQ(error, EEXIST) << n;
  }
  EXPECT_EQ(testsupport::ReadFileBytes(tmp / "taken"), "keep");
  EXPECT_FALSE(fs::exists(tmp / "target"));
  EXPECT_EQ(CreateUnlinkedTempFile((tmp / "none" / "x").string(), error), -1);
  EXPECT_EQ(error, ENOENT);
}

TEST(ExitCodeOfStatus, ReadsHowAChildEnded) {
  // std::system returns a wait status and not the exit code itself: on Linux "exit 3" arrives as
  // 768, that is 3 * 256.
  EXPECT_EQ(ExitCodeOfStatus(std::system("exit 0")), 0);
  EXPECT_EQ(ExitCodeOfStatus(std::system("exit 3")), 3);
  // $$ is the shell that std::system started, so it kills itself and leaves no exit code.
  EXPECT_EQ(ExitCodeOfStatus(std::system("kill -9 $$")), -1) << "killed, not exited";
  // -1 is what std::system returns when no child could be created.
  EXPECT_EQ(ExitCodeOfStatus(-1), -1);
}
