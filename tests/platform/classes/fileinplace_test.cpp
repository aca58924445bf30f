// Replacing a file's contents and its time stamps, checked with std::filesystem
// and stat(1) as the independent view of the file.
#include "platform/classes/fileinplace.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "tests/platform/classes/fileinplace_fixture.h"
#include "tests/support/attributes.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;
using namespace fileinplacetest;

namespace {

// The replacements' lock and notes go to a state folder of these tests'
// own, as the user's XDG_STATE_HOME.
class PrivateRuntime : public testing::Environment {
public:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::TempDir>();
    fs::permissions(folder_->Path(), fs::perms(0700), fs::perm_options::replace);
    env_ = std::make_unique<ScopedEnv>();
    env_->Set("XDG_STATE_HOME", folder_->Path().string());
  }
  void TearDown() override {
    env_.reset();
    folder_.reset();
  }

private:
  std::unique_ptr<testsupport::TempDir> folder_;
  std::unique_ptr<ScopedEnv> env_;
};
[[maybe_unused]] testing::Environment* const kPrivateRuntime = testing::AddGlobalTestEnvironment(new PrivateRuntime);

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
    if (privileged) {
      ASSERT_EQ(::chown(file.c_str(), 4321, 8765), 0);
    }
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
      if (r.left.empty()) {
        EXPECT_EQ(Kept(file), kept);
      }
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

// A user's rating, attributes of other namespaces and an access list come
// over to the new file as they were, and so do the permissions stat shows
// (with an access list, its mask); a file without an access list gets none
// from its folder's default one. getfattr reads the same before and after.
TEST(ReplaceFileContents, TheNewFileKeepsTheAttributesAndTheAccessList) {
  testsupport::TempDir tmp;
  REQUIRE_ATTRIBUTES(tmp.Path());
  struct Row {
    const char* name;
    const char* setUp;  // F the file, D its folder
    const char* shows;  // in getfattr's dump before; null: no access list there
    bool needsRoot;
    const char* lists = "";  // in getfacl's listing after
  };
  const Row rows[] = {
      {"a rating and a comment of any bytes",
       "setfattr -n user.rating -v 5 \"$F\" && setfattr -n user.comment -v 0x00ff0a0d \"$F\"", "user.comment", false},
      {"an attribute only a privileged process may set", "setfattr -n trusted.duplexion -v kept \"$F\"",
       "trusted.duplexion", true},
      {"an access list letting one more user in, shown as mode 660", "chmod 600 \"$F\" && setfacl -m u:4321:rw \"$F\"",
       "system.posix_acl_access", false, "user:4321:rw-\ngroup::---\nmask::rw-\nother::---\n"},
      {"an access list, a rating and the set-group bit",
       "chmod 2640 \"$F\" && setfacl -m u:4321:r,g:4322:rw \"$F\" && setfattr -n user.rating -v 3 \"$F\"",
       "system.posix_acl_access", false},
      {"no access list, in a folder with a default one", "setfacl -d -m u:4321:rw \"$D\"", nullptr, false},
  };
  const std::string now = "new bytes";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.needsRoot && ::geteuid() != 0) continue;
    const fs::path dir = tmp / "d";
    fs::remove_all(dir);
    fs::create_directory(dir);
    const fs::path file = dir / "rated.jpg";
    WriteFileBytes(file, "old bytes");
    ASSERT_TRUE(attributes::Set(r.setUp, file));
    Age(file);
    const std::string dump = attributes::Dump(file), kept = Kept(file);
    if (r.shows) {
      EXPECT_NE(dump.find(r.shows), std::string::npos) << dump;
    } else {
      EXPECT_EQ(dump.find("system.posix_acl_access"), std::string::npos) << dump;
    }

    ReplaceFileContents(file.string(), now.data(), now.size());

    // Times first: a read takes a new access time.
    EXPECT_EQ(Kept(file), kept);
    EXPECT_EQ(attributes::Dump(file), dump);
    EXPECT_EQ(ReadFileBytes(file), now);
    const std::string lists = attributes::AccessList(file);
    EXPECT_NE(lists.find(r.lists), std::string::npos) << lists;
  }
}

// The attribute writer's double: fails to set the attribute named, with err;
// with given, the new file holds it all the same, as a file system gives a
// new file a label of its own that a process may not set.
struct Unsettable {
  static inline std::string name;
  static inline int err = 0;
  static inline bool given = false;
  static int Set(int handle, const char* attribute, const void* value, size_t size) {
    if (name != attribute) return FileSetAttribute(handle, attribute, value, size);
    if (given && FileSetAttribute(handle, attribute, value, size) != 0) return -1;
    errno = err;
    return -1;
  }
};

// An attribute that the new file cannot be given refuses the replacement,
// naming it, and leaves the file as it was: the access list above all,
// without which the file would open to its group, and a user's rating too,
// whose loss nobody would notice until it is gone. One the new file holds
// already with the same value is kept.
TEST(ReplaceFileContents, AnAttributeThatCannotBeKeptRefusesIt) {
  testsupport::TempDir tmp;
  REQUIRE_ATTRIBUTES(tmp.Path());
  const fs::path file = tmp / "rated.jpg";
  struct Row {
    const char* name;
    const char* attribute;
    int err;
    bool given;
    const char* message;  // null: replaced
  };
  const Row rows[] = {
      {"an access list the file system cannot hold", "system.posix_acl_access", EOPNOTSUPP, false,
       "Its access list cannot be kept: Operation not supported"},
      {"an access list that may not be set", "system.posix_acl_access", EPERM, false,
       "Its access list cannot be kept: Operation not permitted"},
      {"a rating the file system cannot hold", "user.rating", ENOTSUP, false,
       "Its extended attribute \"user.rating\" cannot be kept: Operation not supported"},
      {"a rating the new file was given by itself", "user.rating", EPERM, true, nullptr},
  };
  const std::string old = "old bytes", now = "new bytes";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(file);
    WriteFileBytes(file, old);
    ASSERT_TRUE(attributes::Set(
        "chmod 600 \"$F\" && setfacl -m u:4321:rw \"$F\" && setfattr -n user.rating -v 4 \"$F\"", file));
    Age(file);
    const std::string dump = attributes::Dump(file), kept = Kept(file);
    TValueScope<TFileSetAttributeProc> seam(FileReplaceAttributeSetter, &Unsettable::Set);
    Unsettable::name = r.attribute;
    Unsettable::err = r.err;
    Unsettable::given = r.given;
    try {
      ReplaceFileContents(file.string(), now.data(), now.size());
      EXPECT_EQ(r.message, nullptr) << "reported nothing";
    } catch (const EWriteError& e) {
      ASSERT_NE(r.message, nullptr) << e.Message();
      EXPECT_EQ(e.Message(), "Cannot write file \"" + file.string() + "\". " + r.message);
    }
    EXPECT_EQ(Kept(file), kept);
    EXPECT_EQ(attributes::Dump(file), dump);
    EXPECT_EQ(ReadFileBytes(file), r.message ? old : now);
    EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{"rated.jpg"});
  }
}

// The moment another program acts in a row below.
enum class When { BeforeTheCall, WhileWriting, BeforeTheRename };

// Runs the act once at the step just before the rename.
struct AtTheStep {
  static inline std::function<void()> act;
  static void Hook() {
    if (act) std::exchange(act, nullptr)();
  }
};

// The version of the file taken when it was read must still stand when the
// new file takes the name: another program's save by copy and rename, its
// rewrite in place (of the same length, which only the times tell, or of
// another length) and its removal are each reported, whether they come
// before the call, while the new bytes are written or just before the
// rename, and the name holds what that program left there, beside nothing
// new. Without a change the file is replaced.
TEST(ReplaceFileContents, AFileChangedSinceItWasReadIsLeftToTheOtherProgram) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "picture.jpg";
  const std::string old(20000, 'o'), now(30000, 'n'), theirs = "another program's save";
  const std::string sameLength(old.size(), 't');
  const std::string replaced = "Another program replaced or removed it meanwhile.";
  const std::string changed = "Another program changed it meanwhile.";
  TFileVersion read;
  // A rewrite in place that shows in the change and write times even where
  // the clock ticks coarsely: written again until it does.
  const auto rewrite = [&](const std::string& bytes) {
    for (int i = 0; i < 100000; ++i) {
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f.write(bytes.data(), std::streamsize(bytes.size()));
      f.close();
      if (bytes.size() != old.size()) fs::resize_file(file, bytes.size());
      TFileVersion v;
      if (FileGetVersion(file.string(), v) && !(v.Change == read.Change) && !(v.Modification == read.Modification))
        return;
    }
    FAIL() << "the times never moved";
  };
  struct Act {
    const char* name;
    std::function<void()> act;
    std::string left;  // empty: gone
    const std::string* message;
  };
  const Act acts[] = {
      {"a save by copy and rename",
       [&] {
         WriteFileBytes(tmp / "save.part", theirs);
         fs::rename(tmp / "save.part", file);
       },
       theirs, &replaced},
      {"a rewrite in place of the same length", [&] { rewrite(sameLength); }, sameLength, &changed},
      {"a rewrite in place of another length", [&] { rewrite(theirs); }, theirs, &changed},
      {"a removal", [&] { fs::remove(file); }, "", &replaced},
  };
  TValueScope<TFileWriteProc> writer(FileReplaceWriter, &Meanwhile::Write);
  TValueScope<TFileReplaceStepHook> step(FileReplaceStepHook, &AtTheStep::Hook);
  for (const When when : {When::BeforeTheCall, When::WhileWriting, When::BeforeTheRename}) {
    for (const Act& a : acts) {
      SCOPED_TRACE(std::string(a.name) + " " +
                   (when == When::BeforeTheCall  ? "before the call"
                    : when == When::WhileWriting ? "while the new bytes are written"
                                                 : "just before the rename"));
      fs::remove(file);
      WriteFileBytes(file, old);
      ASSERT_TRUE(FileGetVersion(file.string(), read));
      Meanwhile::act = when == When::WhileWriting ? a.act : nullptr;
      AtTheStep::act = when == When::BeforeTheRename ? a.act : nullptr;
      if (when == When::BeforeTheCall) a.act();
      try {
        ReplaceFileContents(file.string(), now.data(), now.size(), &read);
        ADD_FAILURE() << "reported nothing";
      } catch (const EFOpenError& e) {
        // Gone before the call: nothing to open.
        EXPECT_TRUE(when == When::BeforeTheCall && a.left.empty()) << e.Message();
      } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot write file \"" + file.string() + "\". " + *a.message);
      }
      EXPECT_FALSE(Meanwhile::act || AtTheStep::act) << "the act never came";
      if (a.left.empty()) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "made anew";
        EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{});
      } else {
        EXPECT_TRUE(ReadFileBytes(file) == a.left) << "the other program's file was lost";
        EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{"picture.jpg"});
      }
    }
  }
  // Unchanged since it was read, the file is replaced.
  fs::remove(file);
  WriteFileBytes(file, old);
  ASSERT_TRUE(FileGetVersion(file.string(), read));
  ReplaceFileContents(file.string(), now.data(), now.size(), &read);
  EXPECT_TRUE(ReadFileBytes(file) == now);
  EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{"picture.jpg"});
}

// A collaborator whom an access list lets write another user's file, in a
// folder the collaborator may write, does not replace it: the new file would
// be the collaborator's, and so would the list's owner entry, and the owner
// could neither read it nor change its mode. Refused, the file stays the
// owner's as it was; the collaborator's own file there is replaced. The
// collaborator is a child switched to another user, which only root can do.
TEST(ReplaceFileContents, AFileIsNotTakenFromItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as a second user in a child process";
  const testsupport::TempDirForOthers tmp;
  if (tmp.Path().empty()) GTEST_SKIP() << tmp.Why();
  REQUIRE_ATTRIBUTES(tmp.Path());
  constexpr uid_t kOwner = 1500, kCollaborator = 2000;
  fs::permissions(tmp.Path(), fs::perms(0755), fs::perm_options::replace);
  const fs::path shared = tmp / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), kCollaborator, kCollaborator), 0);
  // The collaborator's own state folder.
  const fs::path runtime = tmp / "run";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms(0700), fs::perm_options::replace);
  ASSERT_EQ(::chown(runtime.c_str(), kCollaborator, kCollaborator), 0);
  struct Row {
    const char* name;
    uid_t owner;
    const char* setUp;    // F the file
    const char* message;  // null: replaced
  };
  const Row rows[] = {
      {"the owner's file, written through its access list", kOwner, "chmod 600 \"$F\" && setfacl -m u:2000:rw \"$F\"",
       "Its owner cannot be kept: Operation not permitted"},
      {"the collaborator's own file", kCollaborator, "chmod 600 \"$F\"", nullptr},
  };
  const std::string old = "the owner's bytes", now = "the collaborator's bytes";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path file = shared / "picture.jpg";
    fs::remove(file);
    WriteFileBytes(file, old);
    ASSERT_EQ(::chown(file.c_str(), r.owner, r.owner), 0);
    ASSERT_TRUE(attributes::Set(r.setUp, file));
    Age(file);
    const std::string kept = Kept(file), list = attributes::AccessList(file);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(kCollaborator) != 0 || ::setuid(kCollaborator) != 0) std::_Exit(3);
      ::setenv("XDG_STATE_HOME", runtime.c_str(), 1);
      std::string said;
      int result = 0;
      try {
        ReplaceFileContents(file.string(), now.data(), now.size());
      } catch (const EWriteError& e) {
        said = e.Message();
        result = 1;
      } catch (const std::exception& e) {
        said = e.what();
        result = 2;
      }
      const bool told = ::write(pipeFds[1], said.data(), said.size()) == ssize_t(said.size());
      std::_Exit(told ? result : 4);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (!r.message) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << said;
      EXPECT_EQ(ReadFileBytes(file), now);
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_EQ(said, "Cannot write file \"" + file.string() + "\". " + r.message);
    EXPECT_EQ(Kept(file), kept);
    EXPECT_EQ(attributes::AccessList(file), list);
    EXPECT_EQ(ReadFileBytes(file), old);
    EXPECT_EQ(Entries(shared), std::vector<std::string>{"picture.jpg"});
  }
}

// Two processes replace the same file at the same time, each from the
// version both read before either writes: exactly one is done, the other
// reports the change, and the file holds the bytes of the one that was done,
// with nothing left beside it. Rounds, for the ways the two can interleave.
TEST(ReplaceFileContents, OfTwoProcessesReplacingAtOnceOneIsDone) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "raced.jpg";
  // Each side's first write waits until the other side got as far.
  static int toOther = -1, fromOther = -1;
  const TFileWriteProc meet = [](int handle, const void* data, size_t count, int64_t offset) -> int64_t {
    if (toOther >= 0) {
      char c = 1;
      // A side that ended before it wrote closed its ends: nothing to wait for.
      const bool met = ::write(toOther, &c, 1) == 1 && ::read(fromOther, &c, 1) == 1;
      (void)met;
      toOther = -1;
    }
    return FileWritePositioned(handle, data, count, offset);
  };
  // 0 done, 1 reported the change, 2 anything else.
  const auto replace = [&](const std::string& bytes, const TFileVersion& read) {
    try {
      ReplaceFileContents(file.string(), bytes.data(), bytes.size(), &read);
      return 0;
    } catch (const EWriteError& e) {
      // The loser sees the other's file in its place, or sees it change
      // while it checks it, as the two interleave: the change, either way.
      const std::string& m = e.Message();
      const bool reported = m.find("Another program replaced or removed it meanwhile.") != std::string::npos ||
                            m.find("Another program changed it meanwhile.") != std::string::npos;
      return reported ? 1 : 2;
    } catch (...) {
      return 2;
    }
  };
  const std::string mine(30000, 'm'), theirs(20000, 't');
  TValueScope<TFileWriteProc> seam(FileReplaceWriter, meet);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    WriteFileBytes(file, "as both read it");
    TFileVersion read;
    ASSERT_TRUE(FileGetVersion(file.string(), read));
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(up[0]);
      ::close(down[1]);
      toOther = up[1];
      fromOther = down[0];
      std::_Exit(replace(theirs, read));
    }
    ::close(up[1]);
    ::close(down[0]);
    toOther = down[1];
    fromOther = up[0];
    const int ours = replace(mine, read);
    ::close(down[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(up[0]);
    toOther = -1;
    ASSERT_TRUE(WIFEXITED(status));
    const int other = WEXITSTATUS(status);
    EXPECT_EQ(std::min(ours, other), 0);
    EXPECT_EQ(std::max(ours, other), 1);
    EXPECT_TRUE(ReadFileBytes(file) == (ours == 0 ? mine : theirs));
    EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{"raced.jpg"});
  }
}

// What another program's file is, as stat, getfattr and the bytes show it:
// its permissions, owner, group, write time and inode; the access time
// aside, which reading the bytes here moves on, and the change time, which
// a swap moves on.
std::string State(const fs::path& p) {
  return testsupport::RunCommand("stat -c '%a %u %g %y %i' " + ShellQuote(p.string())) + attributes::Dump(p) +
         ReadFileBytes(p);
}

// Another program changes the file in the very last step, after the last
// look and before the swap, in ways that leave its size and write time as
// they were: a write in place that sets the times back, as tools that keep
// times do, a new mode, an access entry taken away, a rating changed, and
// (for a privileged process) a new owner. Each is found in what the swap
// pushed out and undoes it: the name holds that program's file with all it
// had, nothing is left beside it. Whether the caller read the file itself,
// gave its version, or its version and bytes.
TEST(ReplaceFileContents, AChangeInTheLastStepIsLeftToTheOtherProgram) {
  testsupport::TempDir tmp;
  REQUIRE_ATTRIBUTES(tmp.Path());
  const fs::path file = tmp / "picture.jpg";
  const std::string old(20000, 'o'), now(30000, 'n');
  struct Row {
    const char* name;
    const char* act;  // a shell line on the file F
    bool needsRoot;
  };
  const Row rows[] = {
      {"a write in place that sets the times back",
       "touch -r \"$F\" \"$F.times\" && printf theirs | dd of=\"$F\" bs=1 seek=100 conv=notrunc status=none && "
       "touch -r \"$F.times\" \"$F\" && rm \"$F.times\"",
       false},
      {"chmod 600 on a 644 file", "chmod 600 \"$F\"", false},
      {"an access entry taken away", "setfacl -x u:3001 \"$F\"", false},
      {"a rating changed", "setfattr -n user.rating -v 1 \"$F\"", false},
      {"a new owner", "chown 4321 \"$F\"", true},
  };
  enum class Given { Nothing, Version, VersionAndBytes };
  // The act, and the file as it left it.
  static std::string act, after;
  static fs::path target;
  target = file;
  TValueScope<TFileReplaceStepHook> step(FileReplaceStepHook, [] {
    ASSERT_TRUE(attributes::Set(std::exchange(act, ""), target));
    after = State(target);
  });
  for (const Given given : {Given::Nothing, Given::Version, Given::VersionAndBytes}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.name) + (given == Given::Nothing   ? ", nothing given"
                                          : given == Given::Version ? ", its version given"
                                                                    : ", its version and bytes given"));
      if (r.needsRoot && ::geteuid() != 0) continue;
      fs::remove(file);
      WriteFileBytes(file, old);
      ASSERT_TRUE(attributes::Set(
          "setfacl -m u:3001:rw \"$F\" && chmod 644 \"$F\" && setfattr -n user.rating -v 5 \"$F\"", file));
      Age(file);
      TFileVersion read;
      ASSERT_TRUE(FileGetVersion(file.string(), read));
      act = r.act;
      after.clear();
      try {
        ReplaceFileContents(file.string(), now.data(), now.size(), given == Given::Nothing ? nullptr : &read,
                            given == Given::VersionAndBytes ? &old : nullptr);
        ADD_FAILURE() << "reported nothing";
      } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot write file \"" + file.string() + "\". Another program changed it meanwhile.");
      }
      ASSERT_TRUE(act.empty()) << "the change never came";
      EXPECT_EQ(State(file), after);
      EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{"picture.jpg"});
    }
  }
}

// On each kind of file system that cannot swap two names the file is
// replaced all the same, keeping its mode, times and attributes, with
// nothing left beside it; another program's save by copy and rename, or its
// write in place that sets the times back, made in the last step before the
// old file is moved aside, is found there and keeps the name, and the file
// holds what that program left.
TEST(ReplaceFileContents, AFileSystemThatCannotSwapReplacesItAndKeepsAnotherProgramsChange) {
  testsupport::TempDir tmp;
  const bool attributes = attributes::Missing(tmp.Path()).empty();
  const fs::path file = tmp / "picture.jpg";
  const std::string old(20000, 'o'), now(30000, 'n');
  static std::string act;
  static fs::path target;
  target = file;
  TValueScope<TFileReplaceStepHook> step(FileReplaceStepHook, [] {
    if (!act.empty()) ASSERT_TRUE(attributes::Set(std::exchange(act, ""), target));
  });
  struct Change {
    const char* name;
    const char* act;  // a shell line on the file F; empty: none
    const char* left;
  };
  const Change changes[] = {
      {"alone", "", nullptr},
      {"a save by copy and rename", "cp \"$F\" \"$F.part\" && printf theirs > \"$F.part\" && mv \"$F.part\" \"$F\"",
       "theirs"},
      {"a write in place that sets the times back",
       "touch -r \"$F\" \"$F.times\" && printf theirs | dd of=\"$F\" bs=1 seek=100 conv=notrunc status=none && "
       "touch -r \"$F.times\" \"$F\" && rm \"$F.times\"",
       nullptr},
  };
  for (const FileSystemKind& kind : {kFuseLike, kFuseNoSys, kExfatLike, kNfsLike}) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
      const AsOn seams(kind);
      fs::remove(file);
      WriteFileBytes(file, old);
      if (attributes) {
        ASSERT_TRUE(attributes::Set("setfattr -n user.rating -v 5 \"$F\"", file));
      }
      fs::permissions(file, fs::perms(0640), fs::perm_options::replace);
      Age(file);
      const std::string kept = Kept(file), dump = attributes ? attributes::Dump(file) : "";
      act = c.act;
      std::string theirs;
      try {
        ReplaceFileContents(file.string(), now.data(), now.size());
        EXPECT_TRUE(act.empty() && *c.act == '\0') << "replaced over another program's change";
      } catch (const EFileNotReplaced& e) {
        EXPECT_NE(*c.act, '\0') << e.Message();
        EXPECT_TRUE(e.ByAnotherProgram()) << e.Message();
      }
      ASSERT_TRUE(act.empty()) << "the change never came";
      if (*c.act == '\0') {
        EXPECT_EQ(Kept(file), kept);
        EXPECT_TRUE(ReadFileBytes(file) == now);
        if (attributes) {
          EXPECT_EQ(attributes::Dump(file), dump);
        }
      } else if (c.left) {
        EXPECT_EQ(ReadFileBytes(file), c.left);
      } else {
        const std::string bytes = ReadFileBytes(file);
        EXPECT_EQ(bytes.size(), old.size());
        EXPECT_EQ(bytes.substr(100, 6), "theirs");
      }
      EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{"picture.jpg"});
    }
  }
}

// Where the file system cannot swap, another program that puts a file under
// the free name after the old one was moved aside keeps it; the old one stays
// beside it as it was, under the caller's visible name (numbered past one
// that is taken) or, without one, its hidden name, and the refusal names it.
TEST(ReplaceFileContents, AFileThatTakesTheFreeNameKeepsItAndTheOldOneIsNamed) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "picture.jpg";
  const std::string old(20000, 'o'), now(30000, 'n');
  static fs::path target;
  target = file;
  TValueScope<TFileReplaceStepDoneHook> done(FileReplaceStepDone, [](TFileReplaceStep s) {
    if (s == TFileReplaceStep::MovedAside) WriteFileBytes(target, "theirs");
  });
  struct Row {
    const char* name;
    bool kept;
    std::vector<std::string> taken;  // visible names already there
    std::string as;                  // the old one's name; empty: a hidden one
  } const rows[] = {
      {"without a visible name", false, {}, ""},
      {"under a visible name", true, {}, "picture.jpg (kept)"},
      {"under the next visible name", true, {"picture.jpg (kept)"}, "picture.jpg (kept 2)"},
  };
  for (const FileSystemKind& kind : {kFuseLike, kExfatLike, kNfsLike}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(kind.name) + ", " + r.name);
      const AsOn seams(kind);
      for (const std::string& name : Entries(tmp.Path())) fs::remove(tmp / name);
      WriteFileBytes(file, old);
      for (const std::string& name : r.taken) WriteFileBytes(tmp / name, "taken");
      std::string reason;
      try {
        ReplaceFileContents(file.string(), now.data(), now.size(), nullptr, nullptr,
                            r.kept ? TKeptNameProc(KeptName) : TKeptNameProc());
        ADD_FAILURE() << "replaced over another program's file";
      } catch (const EFileNotReplaced& e) {
        EXPECT_TRUE(e.ByAnotherProgram()) << e.Message();
        reason = e.Reason();
      }
      EXPECT_EQ(ReadFileBytes(file), "theirs");
      for (const std::string& name : r.taken) EXPECT_EQ(ReadFileBytes(tmp / name), "taken");
      std::string as = r.as;
      for (const std::string& name : Entries(tmp.Path()))
        if (r.as.empty() && name.starts_with(".picture.jpg.") && name.ends_with(".duplexion-old")) as = name;
      ASSERT_FALSE(as.empty()) << "the old file is not beside it";
      EXPECT_EQ(Entries(tmp.Path()).size(), 2 + r.taken.size());
      EXPECT_TRUE(ReadFileBytes(tmp / as) == old);
      EXPECT_NE(reason.find("\"" + as + "\""), std::string::npos) << reason;
    }
  }
}

}  // namespace
