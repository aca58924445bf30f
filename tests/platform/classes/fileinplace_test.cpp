// Rewriting a file in place and its time stamps, checked with std::filesystem
// and stat(1) as the independent view of the file.
#include "platform/classes/fileinplace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

namespace {

std::string Inode(const fs::path& p) { return testsupport::RunCommand("stat -c %i " + ShellQuote(p.string())); }

// Longer, shorter and as long: the file holds exactly the new bytes and is the same file.
TEST(OverwriteFileContents, TheFileHoldsTheNewBytesAndStaysTheSameFile) {
  testsupport::TempDir tmp;
  const std::string old = "0123456789abcdef";
  for (const std::string& now : {std::string(40000, 'x'), std::string("short"), std::string("fedcba9876543210")}) {
    SCOPED_TRACE(now.size());
    const fs::path file = tmp / "f.bin";
    WriteFileBytes(file, old);
    const std::string inode = Inode(file);
    OverwriteFileContents(file.string(), now.data(), now.size(), old.data(), old.size());
    EXPECT_EQ(ReadFileBytes(file), now);
    EXPECT_EQ(Inode(file), inode);
  }
}

// A name that leads nowhere is not made into a file; a link is written through.
TEST(OverwriteFileContents, AMissingFileIsNotMadeAndALinkIsFollowed) {
  testsupport::TempDir tmp;
  const std::string data = "new";
  EXPECT_THROW(OverwriteFileContents((tmp / "none.bin").string(), data.data(), data.size(), "", 0), EFOpenError);
  EXPECT_FALSE(fs::exists(tmp / "none.bin"));

  WriteFileBytes(tmp / "target.bin", "old");
  fs::create_symlink(tmp / "target.bin", tmp / "link.bin");
  OverwriteFileContents((tmp / "link.bin").string(), data.data(), data.size(), "old", 3);
  EXPECT_TRUE(fs::is_symlink(tmp / "link.bin"));
  EXPECT_EQ(ReadFileBytes(tmp / "target.bin"), "new");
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
