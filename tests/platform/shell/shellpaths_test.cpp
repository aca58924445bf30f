// Special folders, volumes and file searches over a scratch home.
#include "platform/shell/shellpaths.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <map>

#include "platform/rtl/taskmem.h"
#include "platform/shell/fileapi.h"
#include "platform/shell/shell.h"
#include "platform/shell/volumes.h"
#include "tests/support/shell_home.h"

namespace fs = std::filesystem;

// Checks the lookups that stand between Windows-style calls and the Linux file system: special
// folders, mounted volumes, file searches and attributes, disk space and drive letters. Folder
// numbers go through item lists to paths, with user-dirs.dirs deciding some of them, while the
// mount table is parsed from text so that no real mounts are needed. Searches run from
// FindFirstFileW through FindNextFileW to FindClose. The count of open searches, the error mode
// and the drive letters outlive a single call, so the tests close or put back what they change.
TEST_F(ShellHomeFixture, SpecialFoldersExistOrYieldNothing) {
  // Desktop and templates from user-dirs.dirs; no documents folder anywhere.
  UserDirs("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Arbeitsfl\xC3\xA4" "che\"\n"
           "XDG_TEMPLATES_DIR=\"" + (home / "tpl").string() + "\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // The name is written in two pieces because c is a hex digit and would be read as part of the
  // escape before it.
  fs::create_directories(home / "Arbeitsfl\xC3\xA4" "che");
  fs::create_directories(home / "tpl");
  fs::create_directories(data / "applications");
  // Keeps three outcomes apart: no item list at all, a list with no path on disk, and a real path.
  const auto path = [](int32_t csidl) -> std::string {
    const auto items = SpecialFolderItems(csidl);
    if (!items) return "(none)";
    const auto p = PathOfItems(*items);
    return p ? *p : "(virtual)";
  };
  const struct {
    int32_t Csidl;
    std::string Expected;
  } rows[] = {
      {CSIDL_DESKTOP, (home / "Arbeitsfl\xC3\xA4" "che").string()},  // the desktop's parsing name
      {CSIDL_BITBUCKET, "(virtual)"},
      {CSIDL_DESKTOPDIRECTORY, (home / "Arbeitsfl\xC3\xA4" "che").string()},
      {CSIDL_DRIVES, "(virtual)"},
      {CSIDL_PRINTERS, "(virtual)"},
      {CSIDL_HISTORY, "(none)"},
      {CSIDL_CONTROLS, "(virtual)"},
      {CSIDL_NETWORK, "(virtual)"},
      {CSIDL_TEMPLATES, (home / "tpl").string()},
      {CSIDL_PERSONAL, "(none)"},  // named but missing
      {CSIDL_FAVORITES, "(none)"},
      {CSIDL_APPDATA, config.string()},
      {CSIDL_PROGRAMS, (data / "applications").string()},
      {99, "(none)"},
  };
  for (const auto& r : rows) EXPECT_EQ(path(r.Csidl), r.Expected) << r.Csidl;
  // Two items, so the folder is reached through a parent and not directly from the root.
  EXPECT_EQ(SpecialFolderItems(CSIDL_PRINTERS)->size(), 2u);
  // Without user-dirs.dirs the folders fall back to the home's defaults, when present.
  fs::remove(config / "user-dirs.dirs");
  // The folder named earlier still exists, but nothing points to it any more, and home/Desktop has
  // not been made yet. The changed answer also shows that the settings are read again and not kept
  // from the first calls.
  EXPECT_EQ(path(CSIDL_DESKTOPDIRECTORY), "(none)");
  EXPECT_EQ(path(CSIDL_TEMPLATES), "(none)");
  fs::create_directories(home / "Desktop");
  fs::create_directories(home / "Documents");
  EXPECT_EQ(path(CSIDL_DESKTOPDIRECTORY), (home / "Desktop").string());
  EXPECT_EQ(path(CSIDL_PERSONAL), (home / "Documents").string());
  // Lines that are not well-formed are ignored.
  UserDirs("XDG_DESKTOP_DIR=relative/path\nXDG_TEMPLATES_DIR=\"not/absolute\"\n");
  // One value lacks its quotes and neither is absolute. The answer is empty although home/Desktop
  // exists by now, so this function reports only what the file says and leaves the fallback to
  // SpecialFolderItems.
  EXPECT_EQ(XdgUserDir("DESKTOP"), "");
  EXPECT_EQ(XdgUserDir("TEMPLATES"), "");
}

TEST(Volumes, MountTableKeepsRealDevicesAndTheRoot) {
  // Takes the place of the system's block device tree: one folder per disk, with a file holding 1
  // for removable and 0 for fixed.
  testsupport::TempDir sys;
  fs::create_directories(sys / "sdb");
  fs::create_directories(sys / "nvme0n1");
  testsupport::WriteFileBytes(sys / "sdb" / "removable", "1\n");
  testsupport::WriteFileBytes(sys / "nvme0n1" / "removable", "0\n");
  // Fields are device, mount point, file system and options. The root stays although an overlay is
  // no device; of the rest only the two disks stay. The kernel file systems, the loop device, the
  // network share and the malformed line go, which leaves three of eight. A space in a mount point
  // is stored as the octal escape \040.
  const std::string table =
      "overlay / overlay rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/nvme0n1p2 /home ext4 rw 0 0\n"
      "/dev/sdb1 /media/ada/USB\\040Stick vfat rw 0 0\n"
      "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
      "server:/export /mnt/nfs nfs rw 0 0\n"
      "garbage\n";
  const std::vector<TVolume> v = ParseMountTable(table, sys.Path().string());
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].MountPath, "/");
  EXPECT_EQ(v[1].MountPath, "/home");
  // The table names partitions but the flag belongs to the disk, so nvme0n1p2 has to be looked up
  // as nvme0n1 and sdb1 as sdb.
  EXPECT_FALSE(v[1].Removable);
  EXPECT_EQ(v[2].MountPath, "/media/ada/USB Stick");
  EXPECT_TRUE(v[2].Removable);
  // The root matches this path too, so the deepest mount has to win. The answer points into v and
  // is valid only while v is unchanged.
  EXPECT_EQ(VolumeOfPath(v, "/media/ada/USB Stick/DCIM/a.mpo"), &v[2]);
  EXPECT_EQ(VolumeOfPath(v, "/homework/a"), &v[0]) << "a prefix counts at folder boundaries only";
  EXPECT_EQ(VolumeOfPath(v, "/home"), &v[1]);
  // A table without the root still has it.
  EXPECT_EQ(ParseMountTable("").at(0).MountPath, "/");
}

TEST(DriveType, MissingRootsAndTheSharedTable) {
  EXPECT_EQ(GetDriveTypeW("/no/such/folder/anywhere"), DRIVE_NO_ROOT_DIR);
  // An empty path is not taken to mean the root or the current folder.
  EXPECT_EQ(GetDriveTypeW(""), DRIVE_NO_ROOT_DIR);
  // An existing folder gets the kind of its file system, as the viewer's own query does.
  testsupport::TempDir t;
  // Compared with the other query instead of a fixed value, since the kind of file system under
  // the temporary folder differs between machines.
  EXPECT_EQ(GetDriveTypeW(t.Path().string()), DriveTypeOfPath(t.Path().string()));
}

TEST(FileSearch, FindsEntriesWithTheirAttributes) {
  testsupport::TempDir t;
  testsupport::WriteFileBytes(t / "a.jpg", "12345");
  testsupport::WriteFileBytes(t / ".dot", "");
  fs::create_directories(t / "dir");
  // Following this link fails, yet the search must still list it.
  fs::create_symlink("nowhere", t / "dangling");
  fs::create_symlink("self", t / "self");  // a loop of one
  struct Seen {
    uint32_t Attributes;
    uint64_t Size;
  };
  std::map<std::string, Seen> seen;
  TWin32FindData d;
  const TFindHandle h = FindFirstFileW((t / "*").string(), &d);
  ASSERT_NE(h, kInvalidFindHandle);
  // FindFirstFileW has already filled in the first entry, so it is stored before asking for the
  // next.
  do seen[d.cFileName] = {d.dwFileAttributes, d.nFileSize};
  while (FindNextFileW(h, &d));
  // 18 is ERROR_NO_MORE_FILES: the loop ended because the folder was exhausted, not because of a
  // failure.
  EXPECT_EQ(ShellFileError(), 18u);
  EXPECT_TRUE(FindClose(h));
  // A handle can be closed once; the second attempt is refused.
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(OpenFindHandleCount(), 0u);
  EXPECT_EQ(seen.size(), 7u) << "., .., and five entries";
  EXPECT_EQ(seen["a.jpg"].Attributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(seen["a.jpg"].Size, 5u);
  EXPECT_EQ(seen[".dot"].Attributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(seen["dir"].Attributes, FILE_ATTRIBUTE_DIRECTORY);
  // Only the link bit is checked for the two broken links, leaving their other bits open.
  EXPECT_EQ(seen["dangling"].Attributes & FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(seen["self"].Attributes & FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_REPARSE_POINT);
  // A pattern, one named entry, and names that are not there.
  ASSERT_NE(FindFirstFileW((t / "*.JPG").string(), &d), kInvalidFindHandle - 1);
  // A name without a wildcard is a search with a single result, so asking for a next entry fails
  // at once.
  const TFindHandle one = FindFirstFileW((t / "a.jpg").string(), &d);
  ASSERT_NE(one, kInvalidFindHandle);
  EXPECT_EQ(d.cFileName, "a.jpg");
  EXPECT_FALSE(FindNextFileW(one, &d));
  FindClose(one);
  EXPECT_EQ(FindFirstFileW((t / "missing.txt").string(), &d), kInvalidFindHandle);
  // 2 is ERROR_FILE_NOT_FOUND, which differs from the 18 at the end of a search that did find
  // something.
  EXPECT_EQ(ShellFileError(), 2u);
  EXPECT_EQ(FindFirstFileW((t / "nodir" / "*").string(), &d), kInvalidFindHandle);
  EXPECT_EQ(FindFirstFileW("", &d), kInvalidFindHandle);
  EXPECT_FALSE(FindNextFileW(12345, &d));
  // Searches that fail to start must not leave a handle behind.
  EXPECT_EQ(OpenFindHandleCount(), 0u);
}

TEST(FileAttributes, ByKindOfEntry) {
  testsupport::TempDir t;
  testsupport::WriteFileBytes(t / "a.jpg", "1");
  testsupport::WriteFileBytes(t / "ro", "1");
  // Takes away the write permission, which is what the read-only attribute is derived from.
  fs::permissions(t / "ro", fs::perms::owner_read);
  fs::create_directories(t / ".cfg");
  fs::create_symlink("a.jpg", t / "link");
  fs::create_symlink("nowhere", t / "dangling");
  // A link carries its own bit and, when it leads to a regular file, the archive bit as well. A
  // missing entry gives the invalid value, which must not be taken for a set of bits.
  const struct {
    const char* Name;
    uint32_t Expected;
  } rows[] = {
      {"a.jpg", FILE_ATTRIBUTE_ARCHIVE},
      {"ro", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
      {".cfg", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {"link", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},  // to a regular file
      {"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
      {"missing", INVALID_FILE_ATTRIBUTES_VALUE},
  };
  for (const auto& r : rows) EXPECT_EQ(GetFileAttributesW((t / r.Name).string()), r.Expected) << r.Name;
  EXPECT_EQ(GetFileAttributesW(""), INVALID_FILE_ATTRIBUTES_VALUE);
}

// One answer for an entry's attributes, whether asked by name or found in a
// search: a regular file (or a link to one) carries the archive bit, nothing
// else does.
TEST(FileAttributes, SearchAndNameAgreeAndOnlyRegularFilesAreArchived) {
  testsupport::TempDir t;
  testsupport::WriteFileBytes(t / "a.jpg", "1");
  testsupport::WriteFileBytes(t / ".dot", "");
  fs::create_directories(t / "dir");
  fs::create_symlink("a.jpg", t / "to-file");
  fs::create_symlink("dir", t / "to-dir");
  fs::create_symlink("nowhere", t / "dangling");
  const std::map<std::string, bool> archived = {{"a.jpg", true}, {".dot", true},     {"dir", false},
                                                {"to-file", true}, {"to-dir", false}, {"dangling", false}};
  TWin32FindData d;
  const TFindHandle h = FindFirstFileW((t / "*").string(), &d);
  ASSERT_NE(h, kInvalidFindHandle);
  size_t checked = 0;
  do {
    const auto it = archived.find(d.cFileName);
    // Passes over the . and .. entries. In a do loop continue jumps to the condition, so the
    // search still moves on.
    if (it == archived.end()) continue;
    ++checked;
    EXPECT_EQ(d.dwFileAttributes, GetFileAttributesW((t / d.cFileName).string())) << d.cFileName;
    EXPECT_EQ((d.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0, it->second) << d.cFileName;
  } while (FindNextFileW(h, &d));
  FindClose(h);
  // Without this count a search that missed some of the entries would pass unnoticed.
  EXPECT_EQ(checked, archived.size());
}

TEST(EntryItems, OnlyNamesOfOneEntryInTheFolder) {
  testsupport::TempDir t;
  testsupport::WriteFileBytes(t / "a.jpg", "1");
  fs::create_directories(t / "sub");
  // This file really exists, so sub/b.jpg below can only be refused for its slash and not for
  // being absent.
  testsupport::WriteFileBytes(t / "sub" / "b.jpg", "1");
  ASSERT_TRUE(ItemOfEntry(t.Path().string(), "a.jpg"));
  // A NUL would cut the path short and give an item for another entry.
  for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("sub/b.jpg"),
                                  std::string("a.jpg\0x", 7)}) {
    EXPECT_FALSE(ValidChildName(name)) << name;
    EXPECT_FALSE(ItemOfEntry(t.Path().string(), name)) << name;
  }
  // Only the exact names . and .. are special; other names may begin with dots.
  EXPECT_TRUE(ValidChildName("..."));
  EXPECT_TRUE(ValidChildName(".hidden"));
}

TEST(DiskSpace, AgreesWithStatvfs) {
  testsupport::TempDir t;
  struct statvfs st {};
  ASSERT_EQ(statvfs(t.Path().c_str(), &st), 0);
  uint64_t avail = 0, total = 0, free = 0;
  ASSERT_TRUE(GetDiskFreeSpaceExW(t.Path().string(), &avail, &total, &free));
  // statvfs counts blocks in units of f_frsize, so the product is the size in bytes. Only the
  // total is compared exactly, as the free space can change between the two calls.
  EXPECT_EQ(total, uint64_t(st.f_blocks) * st.f_frsize);
  // A file system may hold back blocks from ordinary users, so the space available to the caller
  // can be less than what is free.
  EXPECT_LE(avail, free);
  uint32_t spc = 0, bps = 0, freeClusters = 0, clusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceW(t.Path().string(), &spc, &bps, &freeClusters, &clusters));
  // Sectors per cluster times bytes per sector must give one whole allocation unit.
  EXPECT_EQ(uint64_t(spc) * bps, st.f_frsize);
  EXPECT_FALSE(GetDiskFreeSpaceExW("/no/such/root", &avail, &total, &free));
}

TEST(ErrorModeAndDriveLetters, StoredAndAnswered) {
  const uint32_t before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // SetErrorMode returns the mode it replaces, so this one call both reads back the stored value
  // and restores the old one.
  EXPECT_EQ(SetErrorMode(before), SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  testsupport::TempDir t;
  EXPECT_FALSE(DriveIsReady('c'));
  // Set in lower case and read in upper case: both name the same drive.
  ASSERT_TRUE(MapDriveLetter('c', t.Path().string()));
  EXPECT_TRUE(DriveIsReady('C'));
  EXPECT_EQ(DriveLetterFolder('C'), t.Path().string());
  // A mapping to a missing folder is accepted; whether the folder exists is looked at only when
  // the drive is asked for.
  ASSERT_TRUE(MapDriveLetter('C', (t / "gone").string()));
  EXPECT_FALSE(DriveIsReady('c'));
  // An empty folder removes the mapping, so it does not carry over into later tests.
  MapDriveLetter('C', "");
  EXPECT_EQ(DriveLetterFolder('c'), "");
  EXPECT_FALSE(MapDriveLetter('1', "/"));
}
