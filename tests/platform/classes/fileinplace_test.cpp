// Replacing a file's contents and its time stamps, checked with std::filesystem
// and stat(1) as the independent view of the file.
#include "platform/classes/fileinplace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

namespace {

// What stat says of a file that a replacement keeps: its permissions, owner,
// group, and access and write times to the nanosecond.
std::string Kept(const fs::path& p) {
  return testsupport::RunCommand("stat -c '%a %u %g %x %y' " + ShellQuote(p.string()));
}

std::string Inode(const fs::path& p) { return testsupport::RunCommand("stat -c %i " + ShellQuote(p.string())); }

// The folder's entries by name.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

void Age(const fs::path& file) {
  const std::string f = ShellQuote(file.string());
  ASSERT_TRUE(testsupport::RunSucceeds("touch -m -d '2001-02-03 04:05:06.123456789' " + f +
                                       " && touch -a -d '2002-03-04 05:06:07.987654321' " + f));
}

// Longer, shorter, as long and empty: the file holds exactly the new bytes,
// is a new file, and keeps its permissions, times, owner and group (another
// user's, which only a privileged process may keep); nothing else is left in
// the folder.
TEST(ReplaceFileContents, TheFileHoldsTheNewBytesAndKeepsItsModeTimesAndOwner) {
  testsupport::TempDir tmp;
  const std::string old = "0123456789abcdef";
  const bool privileged = ::geteuid() == 0;
  for (const std::string& now :
       {std::string(40000, 'x'), std::string("short"), std::string("fedcba9876543210"), std::string()}) {
    SCOPED_TRACE(now.size());
    const fs::path file = tmp / "f.bin";
    WriteFileBytes(file, old);
    fs::permissions(file, fs::perms(0604), fs::perm_options::replace);
    if (privileged) ASSERT_EQ(::chown(file.c_str(), 4321, 8765), 0);
    Age(file);
    const std::string kept = Kept(file), inode = Inode(file);
    ReplaceFileContents(file.string(), now.data(), now.size());
    // Times first: a read takes a new access time.
    EXPECT_EQ(Kept(file), kept);
    EXPECT_TRUE(ReadFileBytes(file) == now);
    EXPECT_NE(Inode(file), inode) << "written over in place";
    EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{"f.bin"});
  }
}

// A name that leads nowhere is not made into a file; a link is followed to
// its target, which is replaced in its own folder while the link stays.
TEST(ReplaceFileContents, AMissingFileIsNotMadeAndALinkIsFollowed) {
  testsupport::TempDir tmp;
  const std::string data = "new";
  EXPECT_THROW(ReplaceFileContents((tmp / "none.bin").string(), data.data(), data.size()), EFOpenError);
  EXPECT_FALSE(fs::exists(tmp / "none.bin"));

  fs::create_directory(tmp / "elsewhere");
  WriteFileBytes(tmp / "elsewhere" / "target.bin", "old");
  fs::create_symlink(tmp / "elsewhere" / "target.bin", tmp / "link.bin");
  ReplaceFileContents((tmp / "link.bin").string(), data.data(), data.size());
  EXPECT_TRUE(fs::is_symlink(tmp / "link.bin"));
  EXPECT_EQ(ReadFileBytes(tmp / "elsewhere" / "target.bin"), "new");
  EXPECT_EQ(Entries(tmp.Path()), (std::vector<std::string>{"elsewhere", "link.bin"}));
  EXPECT_EQ(Entries(tmp / "elsewhere"), std::vector<std::string>{"target.bin"});
}

// The writer's double: passes writes through until room bytes are written,
// then hands each call to then.
struct Faulty {
  static inline int64_t room = 0;
  static inline TFileWriteProc then = nullptr;
  static int64_t Write(int handle, const void* data, size_t count, int64_t offset) {
    if (room <= 0) return then(handle, data, count, offset);
    const size_t n = size_t(std::min<int64_t>(room, int64_t(count)));
    room -= int64_t(n);
    return FileWritePositioned(handle, data, n, offset);
  }
};

// What another program does to the file meanwhile, once the first bytes are written.
struct Meanwhile {
  static inline std::function<void()> act;
  static int64_t Write(int handle, const void* data, size_t count, int64_t offset) {
    if (act) std::exchange(act, nullptr)();
    return FileWritePositioned(handle, data, count, offset);
  }
};

// A write that fails for good, a file that another program removes or
// replaces while the new bytes are written, and a name that is no regular
// file: each is reported, and the name holds what it held, with its times and
// permissions, beside nothing new.
TEST(ReplaceFileContents, AFailureLeavesTheFileAsItWas) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "picture.jpg";
  const std::string old(20000, 'o'), now(30000, 'n');
  const std::string other = "another program's file";
  struct Row {
    const char* name;
    int64_t room;
    TFileWriteProc then;
    std::function<void()> meanwhile;  // with then = Meanwhile::Write
    std::function<void()> before;     // beside the file, before the call
    const char* message;
    bool opening;      // refused as a file that cannot be opened, not as a failed write
    std::string left;  // what the name holds afterwards; empty: the old bytes
  };
  const TFileWriteProc full = [](int, const void*, size_t, int64_t) -> int64_t {
    errno = ENOSPC;
    return -1;
  };
  const Row rows[] = {
      {"the disk fills up for good halfway", 4096, full, nullptr, nullptr, "No space left on device", false, ""},
      {"the disk takes nothing and names no reason", 4096, [](int, const void*, size_t, int64_t) { return int64_t(0); },
       nullptr, nullptr, "No space left on device", false, ""},
      {"the device fails halfway", 8192,
       [](int, const void*, size_t, int64_t) -> int64_t {
         errno = EIO;
         return -1;
       },
       nullptr, nullptr, "Input/output error", false, ""},
      {"another program removes the file meanwhile", 4096, &Meanwhile::Write, [&] { fs::remove(file); }, nullptr,
       "Another program replaced or removed it meanwhile.", false, "(gone)"},
      {"another program replaces the file meanwhile", 4096, &Meanwhile::Write,
       [&] {
         WriteFileBytes(tmp / "saved.part", other);
         fs::rename(tmp / "saved.part", file);
       },
       nullptr, "Another program replaced or removed it meanwhile.", false, other},
      {"a FIFO", 0, full, nullptr,
       [&] {
         fs::remove(file);
         ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
       },
       "It is not a regular file", true, "(fifo)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(file);
    WriteFileBytes(file, old);
    if (r.before) r.before();
    if (fs::is_regular_file(file)) Age(file);
    const std::string kept = Kept(file);
    const std::vector<std::string> entries = Entries(tmp.Path());
    TValueScope<TFileWriteProc> seam(FileReplaceWriter, &Faulty::Write);
    Faulty::room = r.room;
    Faulty::then = r.then;
    Meanwhile::act = r.meanwhile;
    try {
      ReplaceFileContents(file.string(), now.data(), now.size());
      ADD_FAILURE() << "reported nothing";
    } catch (const EFOpenError& e) {
      EXPECT_TRUE(r.opening) << e.Message();
      EXPECT_NE(e.Message().find(r.message), std::string::npos) << e.Message();
    } catch (const EWriteError& e) {
      EXPECT_FALSE(r.opening) << e.Message();
      EXPECT_EQ(e.Message().rfind("Cannot write file \"" + file.string() + "\". ", 0), 0u) << e.Message();
      EXPECT_NE(e.Message().find(r.message), std::string::npos) << e.Message();
    }
    if (r.left == "(gone)") {
      EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "made anew";
      EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{});
      continue;
    }
    if (r.left == "(fifo)") {
      EXPECT_TRUE(fs::is_fifo(file));
    } else {
      if (r.left.empty()) EXPECT_EQ(Kept(file), kept);
      EXPECT_TRUE(ReadFileBytes(file) == (r.left.empty() ? old : r.left)) << "not as it was";
    }
    EXPECT_EQ(Entries(tmp.Path()), entries);
  }
}

// A process killed after the first 4 KiB of the new bytes leaves the old file
// whole, with its times, and nothing beside it.
TEST(ReplaceFileContents, AProcessKilledHalfwayLeavesTheOldFile) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "picture.jpg";
  const std::string old(20000, 'o'), now(30000, 'n');
  WriteFileBytes(file, old);
  Age(file);
  const std::string kept = Kept(file);
  testsupport::InChildThatEndsHalfway(42, [&] {
    FileReplaceWriter = [](int handle, const void* data, size_t count, int64_t offset) -> int64_t {
      if (offset >= 4096) std::_Exit(42);
      return FileWritePositioned(handle, data, std::min<size_t>(count, size_t(4096 - offset)), offset);
    };
    ReplaceFileContents(file.string(), now.data(), now.size());
  });
  EXPECT_EQ(Kept(file), kept);
  EXPECT_TRUE(ReadFileBytes(file) == old) << "the old file was damaged";
  EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{"picture.jpg"});
}

// Set and read back to the nanosecond, as stat prints them.
TEST(FileTimeStamps, NanosecondsSurviveTheRoundTrip) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "t.bin";
  WriteFileBytes(file, "x");
  const TFileTimeStamps stamps{{1000000000, 123456789}, {981173106, 987654321}};
  ASSERT_TRUE(FileSetTimeStamps(file.string(), stamps));
  EXPECT_EQ(testsupport::RunCommand("stat -c '%.9X %.9Y' " + ShellQuote(file.string())),
            "1000000000.123456789 981173106.987654321\n");
  TFileTimeStamps read;
  ASSERT_TRUE(FileGetTimeStamps(file.string(), read));
  EXPECT_EQ(read, stamps);
  EXPECT_FALSE(FileGetTimeStamps((tmp / "none").string(), read));
  EXPECT_FALSE(FileSetTimeStamps((tmp / "none").string(), stamps));
}

// No write permission bit makes a file read-only for every process, a
// privileged one included.
TEST(FileGetAttr, ReadOnlyByItsPermissionBits) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "a.bin";
  WriteFileBytes(file, "x");
  EXPECT_EQ(FileGetAttr(file.string()), 0);
  fs::permissions(file, fs::perms(0444), fs::perm_options::replace);
  EXPECT_EQ(FileGetAttr(file.string()), int32_t(faReadOnly));
  fs::permissions(file, fs::perms(0644), fs::perm_options::replace);
  EXPECT_EQ(FileGetAttr(tmp.Path().string()), int32_t(faDirectory));
  EXPECT_EQ(FileGetAttr((tmp / "none").string()), -1);
}

}  // namespace
