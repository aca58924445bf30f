// The namespace object over real files in a scratch home: the desktop and
// its parent, PIDLs made with a parent, names, cached attributes, sizes and
// their texts, cache resets, and files or folders that change or vanish
// between calls.
#include "shell/ShShellUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/shell/folders/shlobj.h"
#include "platform/shell/pidl.h"
#include "platform/shell/places.h"
#include "platform/shell/shellinfo.h"
#include "platform/shell/shellpaths.h"
#include "platform/win/winuser.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "shell/ShCommonObjects.h"
#include "tests/shell/pidl_bytes.h"
#include "tests/support/shell_home.h"

namespace fs = std::filesystem;

namespace {

// Each test works in its own folder root, which starts with one empty subfolder, sub. Tests put
// files there with File and then ask a TNamespace about them, often changing the disk between two
// questions to see which answers are remembered and which are fresh.
struct Namespace : ShellHomeFixture {
  fs::path root;

  void SetUp() override {
    // root is built from tmp, so the base fixture has to be set up first.
    ShellHomeFixture::SetUp();
    root = tmp / "tree";
    fs::create_directories(root / "sub");
  }
  // Writes the given number of 'x' characters and returns the full path. A second call with the
  // same name replaces the content, which the tests on changing sizes rely on. The name may lead
  // into a subfolder, as "sub/inner.txt" does, provided that folder already exists.
  fs::path File(const std::string& name, size_t bytes) {
    const fs::path p = root / name;
    testsupport::WriteFileBytes(p, std::string(bytes, 'x'));
    return p;
  }
};

TEST_F(Namespace, TheDesktopIsItsOwnRelativeItemAndHasADesktopParent) {
  // The scratch home's desktop folder stands in for the one made at start-up.
  fs::create_directories(home / "Desktop");
  PIDL desktopDirectory = nullptr;
  ASSERT_EQ(win::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &desktopDirectory), win::S_OK);
  // The namespace takes over the PIDL, so the test does not free it.
  TNamespace desktopFolder(desktopDirectory, nullptr);
  // Declared after desktopFolder, this scope ends before it, so the global does not keep the
  // address of a destroyed object.
  TValueScope<TNamespace*> global(DesktopDirectoryFolder, &desktopFolder);
  // No PIDL and no parent together ask for the desktop itself; the constructor finds its PIDL.
  TNamespace desktop(nullptr, nullptr);
  ASSERT_NE(desktop.AbsolutePIDL(), nullptr);
  // This compares pointers, not contents: nothing lies above the desktop, so one PIDL serves as
  // both.
  EXPECT_EQ(desktop.RelativePIDL(), desktop.AbsolutePIDL());
  EXPECT_TRUE(desktop.IsDesktop());
  EXPECT_TRUE(desktop.OwnsPIDL());
  ASSERT_NE(DesktopDirectoryFolder, nullptr);
  EXPECT_EQ(desktop.ParsingName(), (home / "Desktop").string());
  EXPECT_EQ(desktop.ParsingName(), DesktopDirectoryFolder->ParsingName());
  // The desktop has nothing above it, yet callers get a usable parent: another desktop namespace.
  // The nsOwnsParent state records that it belongs to this object, so the test must not delete it.
  TNamespace* parent = desktop.Parent();
  ASSERT_NE(parent, nullptr);
  EXPECT_TRUE(parent->IsDesktop());
  EXPECT_TRUE(desktop.States() & nsOwnsParent);
  EXPECT_FALSE(desktop.IsMyComputer());
}

TEST_F(Namespace, WithTheDesktopAsParentTheGivenPIDLIsBoth) {
  TNamespace desktop(nullptr, nullptr);
  PIDL drives = nullptr;
  ASSERT_EQ(win::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives), win::S_OK);
  // A PIDL relative to the desktop is already absolute, so nothing has to be joined and both
  // accessors return the pointer passed in. The parent was supplied by the caller, so nsOwnsParent
  // stays unset, and desktop has to outlive computer.
  TNamespace computer(drives, &desktop);
  EXPECT_EQ(computer.AbsolutePIDL(), drives);
  EXPECT_EQ(computer.RelativePIDL(), drives);
  EXPECT_EQ(computer.Parent(), &desktop);
  EXPECT_FALSE(computer.States() & nsOwnsParent);
  EXPECT_TRUE(computer.IsMyComputer());
  EXPECT_FALSE(computer.IsDesktop());
}

TEST_F(Namespace, AChildMadeWithItsFolderAsParentNamesTheSameFile) {
  const fs::path file = File("photo.jpg", 10);
  auto folder = TNamespace::CreateForPath(root.string());
  auto direct = TNamespace::CreateForPath(file.string());
  // The constructor takes over the PIDL it is given, hence the copy: direct still owns the
  // original. Here the parent is not the desktop, so the item is joined to the folder's PIDL, and
  // the relative PIDL is a pointer to the last item inside the absolute one rather than a block of
  // its own.
  TNamespace child(CommonPIDLManager->CopyPIDL(direct->RelativePIDL()), folder.get());
  EXPECT_TRUE(ILIsEqual(child.AbsolutePIDL(), direct->AbsolutePIDL()));
  EXPECT_EQ(child.RelativePIDL(), CommonPIDLManager->LastItemPointer(child.AbsolutePIDL()));
  EXPECT_EQ(child.ParsingName(), file.string());
  EXPECT_EQ(child.ParsingNameInFolder(), "photo.jpg");
  EXPECT_EQ(child.InFolderName(), "photo.jpg");
  EXPECT_EQ(child.Extension(), ".jpg");
  EXPECT_EQ(child.FileName(), "photo.jpg");
  // "photo.jpg" already fits the 8.3 form, so only the case changes.
  EXPECT_EQ(child.ShortFileName(), "PHOTO.JPG");
  EXPECT_TRUE(child.LiesUnderNamespace(folder.get(), true));
  EXPECT_TRUE(folder->ContainsNamespace(&child, false));
  EXPECT_FALSE(child.ContainsNamespace(folder.get(), false));
  // The clone names the same item over its own copy.
  auto clone = child.Clone(true);
  EXPECT_NE(clone->AbsolutePIDL(), child.AbsolutePIDL());
  EXPECT_TRUE(ILIsEqual(clone->AbsolutePIDL(), child.AbsolutePIDL()));
  EXPECT_EQ(clone->ParsingName(), file.string());
}

TEST_F(Namespace, CreateForPathOfSomethingMissingRaises) {
  fs::create_symlink(root / "nowhere", root / "dangling");
  // A missing file in an existing folder, a file in a missing folder, and an empty path must all
  // raise the same exception.
  const std::string cases[] = {(root / "missing.jpg").string(), (root / "gone" / "x.jpg").string(), ""};
  for (const std::string& path : cases) {
    try {
      TNamespace::CreateForPath(path);
      // Reached only if nothing was thrown. ADD_FAILURE does not end the test, so the remaining
      // paths are still tried.
      ADD_FAILURE() << "no exception for '" << path << "'";
    } catch (const EVSTInvalidFileName& e) {
      EXPECT_EQ(e.Message(), "Trying to create a TNamespace on a non existant File object") << path;
    }
  }
}

TEST_F(Namespace, FileSizeTexts) {
  struct Case {
    size_t Bytes;
    const char* KB;
    const char* Size;
  };
  // The KB text is the size divided by 1024, rounded to the nearest whole number but not below 1.
  // So 0 and 1 byte both give "1 KB", 2559 is 2.499 and gives 2, and 1234567 is 1205.6 and gives
  // "1,206 KB". The plain text is the exact byte count with thousands separators.
  const Case cases[] = {
      {0, "1 KB", "0"},          {1, "1 KB", "1"},
      {1536, "2 KB", "1,536"},   {2560, "3 KB", "2,560"},  // 1.5 and 2.5 round away from zero
      {2559, "2 KB", "2,559"},   {1234567, "1,206 KB", "1,234,567"},
  };
  for (const Case& c : cases) {
    const fs::path p = File("f" + std::to_string(c.Bytes), c.Bytes);
    auto ns = TNamespace::CreateForPath(p.string());
    EXPECT_EQ(ns->FileSizeBytes(), int64_t(c.Bytes));
    EXPECT_EQ(ns->FileSizeKBText(), c.KB) << c.Bytes;
    EXPECT_EQ(ns->FileSizeText(), c.Size) << c.Bytes;
  }
  // A folder is no browsable folder: no size texts.
  auto folder = TNamespace::CreateForPath((root / "sub").string());
  EXPECT_TRUE(folder->Folder());
  EXPECT_EQ(folder->FileSizeText(), "");
  EXPECT_EQ(folder->FileSizeKBText(), "");
}

TEST_F(Namespace, DiskUsageRoundsUpToWholeClusters) {
  // Starts as a failure, so the check below passes only if the command really reported success.
  int status = -1;
  // The block size depends on the file system that holds the scratch folder, so it is asked for
  // rather than assumed.
  const std::string out = testsupport::RunCommand("stat -f -c %S " + root.string(), &status);
  ASSERT_EQ(status, 0) << out;
  const int64_t cluster = std::stoll(out);
  ASSERT_GT(cluster, 0);
  const int64_t sizes[] = {1, cluster, cluster + 1};
  for (int64_t size : sizes) {
    const fs::path p = File("u" + std::to_string(size), size_t(size));
    auto ns = TNamespace::CreateForPath(p.string());
    // Integer division after adding cluster - 1 rounds up. With a cluster of 4096, sizes 1 and
    // 4096 both give 4096, while 4097 gives 8192. The middle size proves that an exact fit does
    // not cost an extra cluster.
    const int64_t used = (size + cluster - 1) / cluster * cluster;
    EXPECT_EQ(ns->DiskUsageText(), Format("%0.0n", static_cast<long double>(used))) << size;
  }
  // Once the file is gone the drive query fails: the plain size text stands in.
  const fs::path gone = File("gone.bin", 3);
  auto ns = TNamespace::CreateForPath(gone.string());
  EXPECT_EQ(ns->FileSizeText(), "3");
  fs::remove(gone);
  EXPECT_EQ(ns->DiskUsageText(), "3");
}

TEST_F(Namespace, AttributesAreAskedOnceThenCached) {
  const fs::path p = File("doomed.txt", 5);
  auto ns = TNamespace::CreateForPath(p.string());
  EXPECT_FALSE(ns->Queried(cFileSystem));
  EXPECT_TRUE(ns->FileSystem());
  EXPECT_FALSE(ns->Folder());
  EXPECT_TRUE(ns->CanRename());
  EXPECT_TRUE(ns->Queried(cFileSystem));
  // Queried says that the question was answered, not that the answer was yes: Folder returned
  // false and is cached all the same.
  EXPECT_TRUE(ns->Queried(cFolder));
  EXPECT_TRUE(ns->ShellCache().Data.AttributeValues & caFileSystem);
  EXPECT_FALSE(ns->ShellCache().Data.AttributeValues & caFolder);
  EXPECT_TRUE(ns->Valid());
  fs::remove(p);
  // The item is gone: a fresh, validating question says so; the cache still answers.
  EXPECT_FALSE(ns->TestAttributes(SFGAO_CANRENAME, false, true));
  EXPECT_FALSE(ns->Valid());
  // The fresh answer from TestAttributes was no, but it did not overwrite the cached yes.
  EXPECT_TRUE(ns->CanRename());
  EXPECT_TRUE(ns->FileSystem());
}

TEST_F(Namespace, TypesAndAttributeLetters) {
  const fs::path jpg = File("a.jpg", 3);
  const fs::path hidden = File(".hidden", 3);
  auto file = TNamespace::CreateForPath(jpg.string());
  // The type text is the extension in upper case followed by " File".
  EXPECT_EQ(file->FileType(), ".JPG File");
  // No file system here keeps an archive bit: every regular file shows it.
  EXPECT_EQ(file->AttributeLetters(), "A");
  EXPECT_TRUE(file->Archive());
  EXPECT_FALSE(file->Normal());
  auto dot = TNamespace::CreateForPath(hidden.string());
  // The leading dot is what makes the file hidden. Passing false below gives the same letters in
  // lower case.
  EXPECT_EQ(dot->AttributeLetters(), "AH");
  EXPECT_EQ(dot->AttributeLetters(false), "ah");
  EXPECT_TRUE(dot->Hidden());
  auto folder = TNamespace::CreateForPath((root / "sub").string());
  EXPECT_EQ(folder->FileType(), "Folder");
  EXPECT_TRUE(folder->Directory());
  EXPECT_FALSE(folder->Archive());
  // Virtual items have no file attributes at all.
  ASSERT_NE(DrivesFolder, nullptr);
  EXPECT_EQ(DrivesFolder->AttributeLetters(), "");
  EXPECT_EQ(DrivesFolder->FileSizeText(), "");
}

TEST_F(Namespace, FileTimesComeFromTheFile) {
  const fs::path p = File("dated.txt", 1);
  // A date 400 days back cannot be confused with the moment the file was made, so a time taken
  // from the clock would fail the check.
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  auto ns = TNamespace::CreateForPath(p.string());
  // Read back from the file instead of reusing the value just set, since a file system may store
  // times less precisely.
  const auto ft = fs::last_write_time(p);
  const auto unixSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::file_clock::to_sys(ft).time_since_epoch())
                               .count();
  // File times count 100 ns from 1601: 11644473600 seconds before 1970.
  EXPECT_EQ(ns->LastWriteFileTime() / 10000000 - 11644473600LL, unixSeconds);
  EXPECT_FALSE(ns->LastWriteTimeText().empty());
  EXPECT_NE(ns->LastWriteTime(), 0.0);
}

TEST_F(Namespace, AFileThatGrowsKeepsItsCachedSizeUntilCleared) {
  const fs::path p = File("grows.bin", 100);
  auto ns = TNamespace::CreateForPath(p.string());
  EXPECT_EQ(ns->FileSizeBytes(), 100);
  File("grows.bin", 5000);
  EXPECT_EQ(ns->FileSizeBytes(), 100);
  ns->ClearCachedProperties();
  EXPECT_FALSE(ns->Queried(cFileSize));
  EXPECT_EQ(ns->FileSizeBytes(), 5000);
  // 5000 / 1024 is 4.88, which rounds to 5; the text follows the new size once the cache is
  // cleared.
  EXPECT_EQ(ns->FileSizeKBText(), "5 KB");
}

TEST_F(Namespace, AFolderRemovedBetweenCalls) {
  File("sub/inner.txt", 2048);
  auto folder = TNamespace::CreateForPath((root / "sub").string());
  ASSERT_NE(folder->ShellFolder(), nullptr);
  EXPECT_EQ(folder->FolderSize(false, true), 2048);
  const std::string name = folder->InFolderName();
  fs::remove_all(root / "sub");
  EXPECT_FALSE(folder->Valid());
  EXPECT_EQ(folder->InFolderName(), name);
  EXPECT_EQ(folder->FolderSize(false, true), 2048);  // cached until asked to refresh
  // Refreshing the size of a folder that has vanished gives 0 rather than an exception.
  EXPECT_EQ(folder->FolderSize(true, true), 0);
  folder->ResetCaches(true);
  EXPECT_FALSE(folder->Valid());
  // With the caches emptied and the folder gone from disk, the path can still be built from what
  // the namespace itself holds.
  EXPECT_EQ(folder->ParsingName(), (root / "sub").string());
}

TEST_F(Namespace, ResetCachesKeepsTheIconIndexesUnlessFull) {
  const fs::path p = File("icon.txt", 1);
  auto ns = TNamespace::CreateForPath(p.string());
  ns->SetIconIndex(7, true);
  EXPECT_TRUE(ns->IconAssigned());
  EXPECT_TRUE(ns->IconChanged());
  // These two calls are made only to fill the cache, so that the reset has something to clear.
  ns->NormalName();
  ns->CanCopy();
  ns->ResetCaches(false);
  EXPECT_TRUE(ns->Queried(cIconIndex));
  EXPECT_EQ(ns->ShellCache().Data.IconIndex, 7);
  EXPECT_FALSE(ns->Queried(cNormalName));
  EXPECT_FALSE(ns->Queried(cCanCopy));
  EXPECT_TRUE(ns->IconAssigned());
  ns->ResetCaches(true);
  EXPECT_FALSE(ns->Queried(cIconIndex));
  EXPECT_FALSE(ns->IconAssigned());
  // Even a full reset leaves the base index at 7, and reading it does not mark anything as
  // queried, as the next check shows.
  EXPECT_EQ(ns->BaseIconIndex(), 7);
  EXPECT_EQ(ns->ShellCache().Queried, 0u);
}

TEST_F(Namespace, DataIsOwnedAndFreed) {
  auto ns = TNamespace::CreateForPath(root.string());
  ns->SetData(new TObject, false);  // ASan reports a leak unless it is freed
  EXPECT_TRUE(ns->DataAssigned());
  ns->SetDataStale(true);
  // Clearing the properties also frees the attached object and drops its stale mark.
  ns->ClearCachedProperties();
  EXPECT_FALSE(ns->DataAssigned());
  EXPECT_FALSE(ns->DataStale());
  EXPECT_EQ(ns->GetData(), nullptr);
  // This object is still attached when the test ends, so the namespace's destructor has to free
  // it.
  ns->SetData(new TObject, true);
}

TEST_F(Namespace, InterfacesOfItemsAndFolders) {
  const fs::path p = File("tip.txt", 4);
  auto file = TNamespace::CreateForPath(p.string());
  auto folder = TNamespace::CreateForPath(root.string());
  // Cached: the same object twice.
  win::IQueryInfo* info = file->QueryInfoInterface();
  ASSERT_NE(info, nullptr);
  // The namespace keeps this reference, so the test does not release it, unlike the icon extractor
  // below.
  EXPECT_EQ(file->QueryInfoInterface(), info);
  ASSERT_NE(folder->DropTargetInterface(), nullptr);
  EXPECT_EQ(folder->DropTargetInterface(), folder->DropTargetInterface());
  ASSERT_NE(folder->ShellFolder2(), nullptr);
  EXPECT_TRUE(folder->States() & nsShellFolder2);
  // Not cached: a reference for the caller.
  win::IExtractIconW* icon = file->ExtractIconWInterface();
  ASSERT_NE(icon, nullptr);
  icon->Release();
  // A file's own folder is the one holding it, as is a folder's own.
  for (win::IShellFolder* holder : {file->ShellFolder(), folder->ShellFolder(), file->ParentShellFolder()}) {
    ASSERT_NE(holder, nullptr);
    win::STRRET name;
    // The file's relative PIDL means something only to the folder that directly holds it, so
    // getting "tip.txt" back shows that all three interfaces stand for root.
    ASSERT_EQ(holder->GetDisplayNameOf(file->RelativePIDL(), SHGDN_INFOLDER, &name), win::S_OK);
    // The PIDL is passed along because a STRRET may hold just an offset into it instead of the
    // text.
    EXPECT_EQ(win::StrRetToString(&name, file->RelativePIDL()), "tip.txt");
  }
  EXPECT_EQ(file->DescriptionID(), SHDID_FS_FILE);
  EXPECT_EQ(folder->DescriptionID(), SHDID_FS_DIRECTORY);
  ASSERT_NE(DrivesFolder, nullptr);
  EXPECT_TRUE(DrivesFolder->CLSID() == GUID_PidlComputer);
  EXPECT_TRUE(DrivesFolder->IsMyComputer());
  EXPECT_FALSE(folder->IsMyComputer());
  EXPECT_TRUE(file->LiesUnderNamespace(DrivesFolder, false));
  // With true as the second argument only the immediate parent counts; with false any ancestor
  // does.
  EXPECT_FALSE(file->LiesUnderNamespace(DrivesFolder, true));
  EXPECT_FALSE(file->OnRemovableDrive());
}

TEST_F(Namespace, MalformedPIDLsAnswerNothing) {
  struct Case {
    const char* What;
    Bytes Pidl;
  };
  // An item begins with a two-byte count that includes those two bytes, so a count of 1 is too
  // small to be valid. The last case has a bad item after another one, so checking the first alone
  // is not enough.
  const Case cases[] = {
      {"an item running past its block", {0x20, 0x00, 0x31, 0x00}},
      {"an item count of 1", {0x01, 0x00, 0x00, 0x00}},
      {"an unknown kind", List({Item({0x99, 0x00, 0x00, 0x00})})},
      {"two items, the second unknown", List({Item({0x10, 0, 1, 2}), Item({0x77, 0, 0})})},
  };
  for (const Case& c : cases) {
    TaskBlock block(c.Pidl);
    EXPECT_FALSE(IsFolderPIDL(block.get())) << c.What;
    // A second copy is needed because the namespace takes over its PIDL while block keeps its own.
    // It is exactly as long as the case, so reading past the data means leaving the allocation.
    auto* pidl = static_cast<uint8_t*>(TaskMemAlloc(c.Pidl.size()));
    std::copy(c.Pidl.begin(), c.Pidl.end(), pidl);
    TNamespace ns(pidl, nullptr);
    EXPECT_FALSE(ns.IsDesktop()) << c.What;
    EXPECT_EQ(ns.ParsingName(), "") << c.What;
    EXPECT_EQ(ns.NormalName(), "") << c.What;
    EXPECT_FALSE(ns.FileSystem()) << c.What;
    EXPECT_FALSE(ns.Folder()) << c.What;
    EXPECT_EQ(ns.FileSizeText(), "") << c.What;
    EXPECT_EQ(ns.FileSizeBytes(), 0) << c.What;
    EXPECT_EQ(ns.AttributeLetters(), "") << c.What;
    EXPECT_EQ(ns.FileName(), "") << c.What;
    // The results are deliberately not checked: these calls only have to return, and the full
    // reset must then cope with whatever they left behind.
    ns.ShellFolder();
    ns.QueryInfoInterface();
    ns.ResetCaches(true);
  }
}

TEST_F(Namespace, CustomNamespacesHaveNoPIDL) {
  auto custom = TNamespace::CreateCustom(42, nullptr);
  EXPECT_EQ(custom->CustomID(), 42);
  EXPECT_EQ(custom->AbsolutePIDL(), nullptr);
  EXPECT_FALSE(custom->OwnsPIDL());
  EXPECT_FALSE(custom->States() & (nsShellDetails | nsShellFolder2));
  EXPECT_EQ(custom->ShellCache().Data.OverlayIndex, 0);
  EXPECT_EQ(custom->ShellFolder(), nullptr);
  // There is no extension to put in front, which leaves the leading space.
  EXPECT_EQ(custom->FileType(), " File");
  EXPECT_FALSE(custom->FileSystem());
  EXPECT_EQ(custom->NormalName(), "");
  EXPECT_TRUE(custom->Valid());
}

TEST_F(Namespace, TheDetailsInterfaceIsNotAskedForFromVersion6) {
  auto ns = TNamespace::CreateForPath(root.string());
  // The null answer comes without asking the folder, so the state flag stays set. Under version
  // 5.1, set below for the rest of the scope, the folder is asked, has no such interface, and the
  // flag is cleared.
  EXPECT_EQ(ns->ShellDetailsInterface(), nullptr);
  EXPECT_TRUE(ns->States() & nsShellDetails);
  win::ScopedPlatformVersion xp({win::VER_PLATFORM_WIN32_NT, 5, 1, 2600});
  EXPECT_EQ(ns->ShellDetailsInterface(), nullptr);
  EXPECT_FALSE(ns->States() & nsShellDetails);
}

TEST_F(Namespace, RefreshItemPIDLTakesTheFreshSnapshot) {
  const fs::path p = File("fresh.txt", 10);
  auto ns = TNamespace::CreateForPath(p.string());
  EXPECT_EQ(ns->FileSizeBytes(), 10);
  File("fresh.txt", 3000);
  // The item in the PIDL carries the file's size from when it was made, so rewriting the file does
  // not change it. The refresh must replace the item and also drop the cached size; otherwise one
  // of the two checks below would still see 10.
  ns->RefreshItemPIDL(0x7);
  auto items = PidlItems(ns->RelativePIDL());
  // Checked before front() is used: the list must exist, and a relative PIDL holds exactly one
  // item.
  ASSERT_TRUE(items && items->size() == 1);
  EXPECT_EQ(items->front().Size, 3000u);
  EXPECT_EQ(ns->FileSizeBytes(), 3000);
}

}  // namespace
