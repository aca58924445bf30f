// The namespace object's operations: detail columns (through folder doubles
// where our folders never answer), comparing, drag effects, children,
// enumeration, verbs on real files, links, disk usage and the context-menu
// host's tables.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/classes/registry.h"
#include "platform/com/contextmenu.h"
#include "platform/com/dataobj.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/taskmem.h"
#include "platform/shell/folders/shlobj.h"
#include "platform/shell/places.h"
#include "platform/shell/shellpaths.h"
#include "platform/win/menu.h"
#include "platform/shell/folders/shellitems.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/menus.h"
#include "platform/win/backend.h"
#include "platform/win/winuser.h"
#include "shell/ShCaptions.h"
#include "shell/ShCommonObjects.h"
#include "shell/ShCommonUtilities.h"
#include "shell/ShShellUtilities.h"
#include "tests/support/shell_home.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

// ---------------------------------------------------------------- folder doubles

// A folder that answers only what a case scripts; everything else fails.
struct ScriptedFolder : TUncountedObject<IShellFolder2> {
  // A function left empty makes its call answer E_FAIL. A double with nothing scripted therefore
  // sends the namespace to its own fallback columns.
  std::function<HRESULT(UINT, uint32_t*)> ColumnState;
  std::function<HRESULT(PCIDL, UINT, SHELLDETAILS*)> Details;
  // Handed back by CompareIDs untouched, so a case can feed the namespace any 16-bit compare code.
  HRESULT CompareCode = S_OK;
  // Counts the questions for details, so that a test can tell a cached column count from one made
  // again.
  int DetailsCalls = 0;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT ParseDisplayName(HWND, void*, std::string_view, ULONG*, PIDL*, ULONG*) override { return E_FAIL; }
  HRESULT EnumObjects(HWND, uint32_t, IEnumIDList**) override { return E_FAIL; }
  HRESULT BindToObject(PCIDL, void*, REFIID, void**) override { return E_FAIL; }
  HRESULT BindToStorage(PCIDL, void*, REFIID, void**) override { return E_FAIL; }
  HRESULT CompareIDs(LPARAM, PCIDL, PCIDL) override { return CompareCode; }
  HRESULT CreateViewObject(HWND, REFIID, void**) override { return E_FAIL; }
  HRESULT GetAttributesOf(UINT, PCIDL*, ULONG*) override { return E_FAIL; }
  HRESULT GetUIObjectOf(HWND, UINT, PCIDL*, REFIID, UINT*, void**) override { return E_FAIL; }
  HRESULT GetDisplayNameOf(PCIDL, uint32_t, STRRET*) override { return E_FAIL; }
  HRESULT SetNameOf(HWND, PCIDL, std::string_view, uint32_t, PIDL*) override { return E_FAIL; }
  HRESULT GetDefaultSearchGUID(TGUID*) override { return E_NOTIMPL; }
  HRESULT EnumSearches(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetDefaultColumn(uint32_t, ULONG*, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetDefaultColumnState(UINT column, uint32_t* state) override {
    return ColumnState ? ColumnState(column, state) : E_FAIL;
  }
  HRESULT GetDetailsEx(PCIDL, const SHCOLUMNID*, VARIANT*) override { return E_FAIL; }
  HRESULT GetDetailsOf(PCIDL pidl, UINT column, SHELLDETAILS* details) override {
    ++DetailsCalls;
    return Details ? Details(pidl, column, details) : E_FAIL;
  }
  HRESULT MapColumnToSCID(UINT, SHCOLUMNID*) override { return E_FAIL; }
};

// A namespace whose own and parent folders are the double.
struct ScriptedNamespace : TNamespace {
  // Borrowed: the case declares the folder before the namespace, so that it outlives it.
  ScriptedFolder* Own;
  explicit ScriptedNamespace(ScriptedFolder* folder, uint8_t* pidl = nullptr)
      : TNamespace(pidl, nullptr), Own(folder) {}
  // The namespace reaches its folders through these virtual getters. Replacing the three of them
  // puts the double in the place of both its own and its parent's folder.
  IShellFolder2* ShellFolder2() override { return Own; }
  IShellFolder* ParentShellFolder() override { return Own; }
  IShellFolder2* ParentShellFolder2() override { return Own; }
};

struct Ops : ShellHomeFixture {
  fs::path root;
  void SetUp() override {
    ShellHomeFixture::SetUp();
    root = tmp / "tree";
    fs::create_directories(root);
  }
  // Makes the missing folders first and gives the path back, so a case can create a file and name
  // it in one declaration.
  fs::path File(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    testsupport::WriteFileBytes(p, bytes);
    return p;
  }
};

// ---------------------------------------------------------------- columns

TEST(Columns, AFolderAnsweringEveryColumnToTheLimitCountsAsTheFallback) {
  ScriptedFolder folder;
  folder.ColumnState = [](UINT, uint32_t* s) {
    *s = 1;
    return S_OK;
  };
  folder.Details = [](PCIDL, UINT, SHELLDETAILS*) { return S_OK; };
  ScriptedNamespace ns(&folder);
  // The double says yes to each column it is asked about, so the count runs into the limit. Such a
  // folder is not believed and gets the five fallback columns.
  EXPECT_EQ(ns.SupportedColumnCount(), 5);
  // The last valid column is 4. The values tested are one below the range, the first one past it
  // and two around a thousand, where the count was given up.
  for (int32_t c : {-1, 5, 999, 1000}) EXPECT_FALSE(ns.IsValidColumn(c)) << c;
  EXPECT_TRUE(ns.IsValidColumn(4));
}

TEST(Columns, DetailsCountWhenTheStateQueryFailsAtOnce) {
  ScriptedFolder folder;
  // The state query fails for the very first column. The count then goes by GetDetailsOf, which
  // this double answers for columns 0 to 11.
  folder.ColumnState = [](UINT, uint32_t*) { return E_FAIL; };
  folder.Details = [](PCIDL, UINT column, SHELLDETAILS*) { return column < 12 ? S_OK : E_FAIL; };
  ScriptedNamespace ns(&folder);
  EXPECT_EQ(ns.SupportedColumnCount(), 12);
  // Cached: no second count.
  const int calls = folder.DetailsCalls;
  EXPECT_EQ(ns.SupportedColumnCount(), 12);
  EXPECT_EQ(folder.DetailsCalls, calls);
  // A failing state query reads as shown by default.
  EXPECT_EQ(ns.ColumnState(3), csOnByDefault);
}

TEST(Columns, StateMapping) {
  struct Case {
    // The left value is what the folder reports and the right one what the namespace makes of it.
    // The low bits add up: 0x03 gives string and integer together, and 0x11 a string column shown
    // by default. 0x100 sets two of our flags, and 0 sets none.
    uint32_t Platform;
    uint8_t Ours;
  } const cases[] = {
      {0x01, csString | csTyped}, {0x02, csInteger | csTyped}, {0x03, csString | csInteger | csTyped},
      {0x10, csOnByDefault},      {0x20, csSlow},              {0x40, csExtended},
      {0x80, csSecondaryUI},      {0x100, csHidden | csSecondaryUI}, {0x00, 0},
      {0x200, csSecondaryUI},     {0x11, csString | csTyped | csOnByDefault},
  };
  for (const Case& c : cases) {
    ScriptedFolder folder;
    // Failing from column 3 on fixes the count at three. The tested value goes to column 1 alone,
    // with plain columns around it.
    folder.ColumnState = [&](UINT column, uint32_t* s) {
      if (column >= 3) return E_FAIL;
      *s = column == 1 ? c.Platform : 0;
      return S_OK;
    };
    ScriptedNamespace ns(&folder);
    ASSERT_EQ(ns.SupportedColumnCount(), 3);
    EXPECT_EQ(ns.ColumnState(1), c.Ours) << std::hex << c.Platform;
    // Cached after the first answer.
    folder.ColumnState = nullptr;
    // The scripted answer is gone, so a new question would fail and read as csOnByDefault. Getting
    // the same state again means that it was kept.
    EXPECT_EQ(ns.ColumnState(1), c.Ours);
  }
}

TEST(Columns, FallbackTitlesAndMarks) {
  ScriptedFolder folder;  // answers nothing: five fallback columns
  ScriptedNamespace ns(&folder);
  const char* titles[] = {"Name", "Size", "Type", "Modified", "Attributes", "Created", "Accessed", "Path",
                          "DOS Name", "Custom"};
  // The fallback table has ten titles although only five columns are valid here.
  // FallbackColumnTitle reads the table directly, while ColumnTitle checks the column first and so
  // gives nothing for 5.
  for (int32_t c = 0; c < 10; ++c) EXPECT_EQ(ns.FallbackColumnTitle(c), titles[c]) << c;
  // A negative column reads as the first title, and one past the table gives an empty text.
  EXPECT_EQ(ns.FallbackColumnTitle(-1), "Name");
  EXPECT_EQ(ns.FallbackColumnTitle(10), "");
  EXPECT_EQ(ns.ColumnTitle(2), "Type");
  EXPECT_EQ(ns.ColumnTitle(5), "");
  EXPECT_EQ(ns.ColumnAlignment(1), 0);
  // The state query fails for each of the five columns and so reads as shown by default, which
  // makes all five visible.
  EXPECT_EQ(ns.DefaultVisibleColumns(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  // The two marks are kept apart: setting one on a column leaves the other clear, and a column
  // past the valid range takes neither.
  ns.MarkColumnA(1);
  ns.MarkColumnB(2);
  ns.MarkColumnA(7);  // invalid: ignored
  EXPECT_TRUE(ns.ColumnMarkedA(1));
  EXPECT_FALSE(ns.ColumnMarkedB(1));
  EXPECT_TRUE(ns.ColumnMarkedB(2));
  EXPECT_FALSE(ns.ColumnMarkedA(2));
  EXPECT_FALSE(ns.ColumnMarkedA(7));
}

TEST_F(Ops, ColumnTextsOfARealFile) {
  // 3000 bytes are 2.93 KB, which the size column shows as a whole 3 KB.
  const fs::path file = File(root / "photo.jpg", std::string(3000, 'x'));
  auto ns = TNamespace::CreateForPath(file.string());
  EXPECT_EQ(ns->ColumnText(0), ns->InFolderName());
  EXPECT_EQ(ns->ColumnText(0), "photo.jpg");
  EXPECT_EQ(ns->ColumnText(-1), "");
  EXPECT_EQ(ns->ColumnText(1000), "");
  // The fallback texts as a table.
  EXPECT_EQ(ns->FallbackColumnText(0), "photo.jpg");
  EXPECT_EQ(ns->FallbackColumnText(1), "3 KB");
  EXPECT_EQ(ns->FallbackColumnText(2), ns->FileType());
  EXPECT_EQ(ns->FallbackColumnText(3), ns->LastWriteTimeText());
  EXPECT_EQ(ns->FallbackColumnText(4), ns->AttributeLetters());
  EXPECT_EQ(ns->FallbackColumnText(5), "");
  // A folder of Computer's that is not a file-system item is a system folder.
  TNamespace desktop(nullptr, nullptr);
  PIDL drives = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives), S_OK);
  // The namespace takes over the PIDL that the shell allocated, so the test does not free it.
  TNamespace computer(drives, &desktop);
  EXPECT_EQ(computer.FallbackColumnText(2), "System Folder");
  EXPECT_EQ(desktop.ColumnText(0), "");
}

TEST_F(Ops, AChildOfComputerThatIsNotADriveHasNoTextsFromColumnTwo) {
  // The global is put back when the test ends, however it ends. Without that it would go on
  // pointing at the local namespace below.
  TValueScope<TNamespace*> keep(DrivesFolder, DrivesFolder);
  PIDL drivesPidl = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drivesPidl), S_OK);
  TNamespace drives(drivesPidl, nullptr);
  DrivesFolder = &drives;
  TComPtr<IEnumIDList> children;
  ASSERT_EQ(drives.ShellFolder()->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, children.put()), S_OK);
  PIDL child = nullptr;
  ULONG fetched = 0;
  int seen = 0;
  while (children->Next(1, &child, &fetched) == S_OK && fetched == 1) {
    // Each child PIDL goes to its own namespace, which frees it at the end of the round.
    TNamespace item(child, &drives);
    ASSERT_TRUE(item.Parent()->IsMyComputer());
    for (int32_t c = 2; c < item.SupportedColumnCount(); ++c) EXPECT_EQ(item.ColumnText(c), "") << c;
    EXPECT_EQ(item.ColumnText(0), item.InFolderName());
    ++seen;
  }
  // Guards against an empty listing, in which the loop would check nothing and the test would
  // still pass.
  EXPECT_GT(seen, 0);
}

// ---------------------------------------------------------------- icons

TEST_F(Ops, IconIndexIsCachedUntilRefreshed) {
  const fs::path file = File(root / "a.txt", "x");
  auto ns = TNamespace::CreateForPath(file.string());
  const int32_t icon = ns->IconIndexOf(false, 0, false);
  EXPECT_EQ(ns->BaseIconIndex(), icon);
  // Plants an index the shell would not have given. Reading it back proves that the cache answers,
  // and the forced call two lines down brings the real index back.
  ns->SetIconIndex(icon + 7, false);
  EXPECT_EQ(ns->IconIndexOf(false, 0, false), icon + 7);
  EXPECT_EQ(ns->IconIndexOf(false, 0, true), icon);
  // No folder here offers overlays: none, and the fallback switch is off.
  EXPECT_EQ(ns->OverlayIndex(), -1);
  EXPECT_EQ(ns->OverlayIconIndex(), -1);
  EXPECT_EQ(ns->ShellIconInterface(), nullptr);
  EXPECT_EQ(ns->ShellIconOverlayInterface(), nullptr);
  EXPECT_FALSE(ns->States() & nsShellIconOverlay);
  EXPECT_EQ(ns->CategoryProviderInterface(), nullptr);
  EXPECT_EQ(ns->BrowserFrameOptionsInterface(), nullptr);
  EXPECT_EQ(ns->QueryAssociationsInterface(), nullptr);
  EXPECT_EQ(ns->ExtractIconAInterface(), nullptr);
}

TEST_F(Ops, AnOpenIconOfAFolderComesFromTheShell) {
  fs::create_directories(root / "sub");
  auto ns = TNamespace::CreateForPath((root / "sub").string());
  const int32_t open = ns->IconIndexOf(true, 0, false);
  EXPECT_GT(open, 0);
  // The flag records that the open icon was asked for, so a later call can use the stored index.
  EXPECT_TRUE(ns->Queried(cOpenIconIndex));
}

// ---------------------------------------------------------------- comparing

TEST_F(Ops, CompareWithPIDL) {
  File(root / "a.txt", "a");
  File(root / "b.txt", "b");
  fs::create_directories(root / "sub");
  File(root / "sub" / "c.txt", "c");
  auto a = TNamespace::CreateForPath((root / "a.txt").string());
  auto b = TNamespace::CreateForPath((root / "b.txt").string());
  auto c = TNamespace::CreateForPath((root / "sub" / "c.txt").string());
  // Having nothing to compare with counts as different, not as equal.
  EXPECT_EQ(a->CompareWithPIDL(nullptr, true, 0), -1);
  EXPECT_EQ(a->CompareWithPIDL(a->AbsolutePIDL(), true, 0), 0);
  EXPECT_EQ(a->CompareWithPIDL(c->AbsolutePIDL(), true, 0), -1);  // another depth
  EXPECT_EQ(a->CompareWithPIDL(b->AbsolutePIDL(), true, 0), 1);   // b after a: "a" compared with "b" the other way
  EXPECT_EQ(b->CompareWithPIDL(a->AbsolutePIDL(), true, 0), -1);
  // With false the PIDL is taken as relative to the parent folder. A negative column is accepted
  // and compares like column 0 here.
  EXPECT_EQ(a->CompareWithPIDL(b->RelativePIDL(), false, -3), 1);
  TNamespace desktop(nullptr, nullptr);
  TNamespace other(nullptr, nullptr);
  // Two desktops have no items in their PIDLs, and two empty lists are equal.
  EXPECT_EQ(desktop.CompareWithPIDL(other.AbsolutePIDL(), true, 0), 0);
}

TEST(Compare, TheSignOfTheSixteenBitCode) {
  // Only the low 16 bits of the answer carry the order, read as a signed number: 0x0100 is
  // positive, 0xFF00 and 0x8000 are negative. The result is cut down to -1, 0 or 1.
  struct Case {
    uint16_t Code;
    int32_t Expected;
  } const cases[] = {{0x0100, 1}, {0xFF00, -1}, {0x0001, 1}, {0xFFFF, -1}, {0, 0}, {0x7FFF, 1}, {0x8000, -1}};
  ScriptedFolder folder;
  // One item of four bytes, its size included, followed by the two zero bytes that end the list.
  uint8_t item[] = {4, 0, 'x', 'y', 0, 0};
  for (const Case& c : cases) {
    // The namespace frees its PIDL with the task allocator, so it gets a block of its own from
    // there and not the array on the stack.
    ScriptedNamespace ns(&folder, static_cast<uint8_t*>(TaskMemAlloc(6)));
    std::memcpy(ns.AbsolutePIDL(), item, sizeof(item));
    // The 16-bit code is widened without its sign, so even 0xFFFF arrives as the success value
    // 0x0000FFFF. The namespace has to find the sign in the low half.
    folder.CompareCode = HRESULT(c.Code);
    EXPECT_EQ(ns.CompareWithPIDL(item, false, 0), c.Expected) << std::hex << c.Code;
  }
}

// ---------------------------------------------------------------- drag effects

struct Allowing : TNamespace {
  // What the item allows is set by the case, so DragEffect is tested without a real file or folder
  // behind it.
  bool Move, Copy, Link;
  Allowing(bool m, bool c, bool l) : TNamespace(nullptr, nullptr), Move(m), Copy(c), Link(l) {}
  bool CanMove() override { return Move; }
  bool CanCopy() override { return Copy; }
  bool CanLink() override { return Link; }
};

TEST(DragEffect, ByKeysAndWhatTheItemAllows) {
  // The keys ask for an effect, and an item that refuses it gets the next one it allows. Shift
  // asks for a move and falls back to copy, then link. Control with Shift asks for a link and
  // falls back to a move. No key behaves like Shift, and an item that allows nothing gives no
  // effect.
  struct Case {
    uint32_t Keys;
    bool Move, Copy, Link;
    uint32_t Effect;
  } const cases[] = {
      {0, false, true, false, DROPEFFECT_COPY},
      {0, false, false, true, DROPEFFECT_LINK},
      {0, true, true, true, DROPEFFECT_MOVE},
      {MK_CONTROL, true, true, true, DROPEFFECT_COPY},
      {MK_CONTROL | MK_SHIFT, true, true, true, DROPEFFECT_LINK},
      {MK_CONTROL | MK_SHIFT, true, true, false, DROPEFFECT_MOVE},
      {MK_SHIFT, true, true, true, DROPEFFECT_MOVE},
      {MK_SHIFT, false, true, true, DROPEFFECT_COPY},
      {MK_SHIFT, false, false, true, DROPEFFECT_LINK},
      {MK_CONTROL, false, false, false, DROPEFFECT_NONE},
  };
  for (const Case& c : cases) {
    Allowing ns(c.Move, c.Copy, c.Link);
    EXPECT_EQ(ns.DragEffect(c.Keys), c.Effect) << c.Keys << c.Move << c.Copy << c.Link;
  }
}

// ---------------------------------------------------------------- children

TEST_F(Ops, ChildFoldersAndItemsOverFolderContents) {
  struct Case {
    // Each row builds one folder with these files and subfolders. Folders_ and Items are the
    // expected answers of the plain calls, which count hidden items as well.
    const char* Name;
    std::vector<std::string> Files, Folders;
    bool Folders_, Items, HiddenFolderOnly;
  } const cases[] = {
      {"empty", {}, {}, false, false, false},
      {"file", {"a.txt"}, {}, false, true, false},
      {"folder", {}, {"sub"}, true, true, false},
      {"hidden", {}, {".hidden"}, true, true, true},
  };
  for (const Case& c : cases) {
    const fs::path dir = root / c.Name;
    fs::create_directories(dir);
    for (const std::string& f : c.Files) File(dir / f, "x");
    for (const std::string& f : c.Folders) fs::create_directories(dir / f);
    auto ns = TNamespace::CreateForPath(dir.string());
    EXPECT_EQ(ns->HasChildFolders(), c.Folders_) << c.Name;
    EXPECT_EQ(ns->HasChildItems(), c.Items) << c.Name;
    // Without the hidden flag a hidden folder does not count.
    EXPECT_EQ(ns->HasChildFoldersWithFlags(SHCONTF_FOLDERS), c.Folders_ && !c.HiddenFolderOnly) << c.Name;
    // With only the flag for files set, a subfolder does not count as a child item, so the answer
    // follows the file list alone.
    EXPECT_EQ(ns->HasChildItemsWithFlags(SHCONTF_NONFOLDERS), !c.Files.empty()) << c.Name;
  }
  // A file has no children.
  auto file = TNamespace::CreateForPath((root / "file" / "a.txt").string());
  EXPECT_FALSE(file->HasChildItems());
}

// ---------------------------------------------------------------- enumeration

TEST(Enumeration, FlagsTable) {
  // Each of our flags has one platform bit, and combinations add up: folders, files and hidden
  // give 0x20 + 0x40 + 0x80 = 0xE0.
  struct Case {
    uint32_t Ours, Platform;
  } const cases[] = {{0, 0},
                     {efFolders, 0x20},
                     {efNonFolders, 0x40},
                     {efIncludeHidden, 0x80},
                     {efShareable, 0x400},
                     {efNetPrinterSearch, 0x200},
                     {efFolders | efNonFolders | efIncludeHidden, 0xE0}};
  for (const Case& c : cases) EXPECT_EQ(EnumFlagsToSHCONTF(c.Ours), c.Platform) << c.Ours;
}

TEST_F(Ops, EnumerationCountsTakesAndStops) {
  for (const char* n : {"a", "b", "c", "d"}) File(root / n, "x");
  fs::create_directories(root / "sub");
  auto ns = TNamespace::CreateForPath(root.string());
  int begun = 0;
  std::vector<std::string> names;
  // The callback owns each child it is given. Here the local namespace takes it over and frees it.
  auto collect = [&](void*, HWND, uint8_t* child, bool&, void*, TNamespace* sender) {
    TNamespace item(child, sender);
    names.push_back(item.InFolderName());
    // The return value says whether the child counts as taken. The callback sees all four files,
    // but the total below is 3 because one was refused.
    return item.InFolderName() != "b";  // b is refused
  };
  // The begin callback gets the caller's data pointer. Comparing it before adding means that begun
  // reaches 1 only when the right pointer came, and exactly once.
  EXPECT_EQ(ns->EnumerateChildrenWithFlags(nullptr, efNonFolders, [&](void* d) { begun += d == &begun; }, &begun,
                                           nullptr, collect),
            3);
  EXPECT_EQ(begun, 1);
  // The folder promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"}));
  // Terminate at once: one child, then nothing.
  int calls = 0;
  auto stop = [&](void*, HWND, uint8_t* child, bool& terminate, void*, TNamespace*) {
    ++calls;
    // Setting this ends the listing after the current child. That child still counts, as the
    // callback returns true, so the total is 1.
    terminate = true;
    TaskMemFree(child);
    return true;
  };
  EXPECT_EQ(ns->EnumerateChildren(nullptr, true, true, false, stop, nullptr, nullptr), 1);
  EXPECT_EQ(calls, 1);
  // The default callback frees each child (leaks show under the sanitizer) and takes it.
  EXPECT_EQ(ns->EnumerateChildrenWithFlags(nullptr, efFolders | efNonFolders, {}, nullptr, nullptr, {}), 5);
  // A folder removed meanwhile gives nothing.
  fs::remove_all(root);
  EXPECT_EQ(ns->EnumerateChildrenWithFlags(nullptr, efFolders | efNonFolders, {}, nullptr, nullptr, {}), 0);
  EXPECT_FALSE(ns->HasChildItems());
}

// ---------------------------------------------------------------- verbs on real files

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Ops, CopyAndPasteGiveAnIdenticalFile) {
  std::string bytes;
  // 7 has no factor in common with 256, so the pattern runs through all 256 byte values, zeros and
  // line ends included. A copy that treated the content as text would show.
  for (int i = 0; i < 5000; ++i) bytes += char(i * 7 % 256);
  const fs::path from = File(root / "src" / "photo.jpg", bytes);
  fs::create_directories(root / "dst");
  auto item = TNamespace::CreateForPath(from.string());
  auto parent = TNamespace::CreateForPath((root / "src").string());
  // Copy puts the item on the clipboard, and Paste on the other folder's namespace brings it in
  // from there. The two calls share nothing else.
  ASSERT_TRUE(item->Copy({item.get()}));
  auto target = TNamespace::CreateForPath((root / "dst").string());
  ASSERT_TRUE(target->Paste({target.get()}, false));
  ASSERT_TRUE(fs::exists(root / "dst" / "photo.jpg"));
  EXPECT_EQ(Bytes(root / "dst" / "photo.jpg"), bytes);
  EXPECT_EQ(Bytes(from), bytes);  // a copy leaves the source
}

TEST_F(Ops, AVerbNoCommandReportsIsStillInvokedByName) {
  // With the default-only flag the menu reports "open" alone; "copy" is
  // invoked by its name and lands on the clipboard.
  const fs::path from = File(root / "x.txt", "payload");
  auto item = TNamespace::CreateForPath(from.string());
  // Empties the clipboard first, so the file list found below can only come from this verb.
  OleSetClipboard(nullptr);
  // The verb is given in capitals while the command is called "copy". The item is passed relative
  // to its folder.
  ASSERT_TRUE(item->InvokeVerb("COPY", {item->RelativePIDL()}, nullptr));
  TComPtr<IDataObject> clip;
  ASSERT_EQ(OleGetClipboard(clip.put()), S_OK);
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(clip->QueryGetData(&f), S_OK);
  // A verb that nothing knows fails and changes nothing.
  EXPECT_FALSE(item->InvokeVerb("frobnicate", {}, nullptr));
  EXPECT_EQ(Bytes(from), "payload");
}

TEST_F(Ops, CopyOverItemsOfTwoFoldersTakesTheMultiParentMenuAndAnswersFalse) {
  File(root / "one" / "a.txt", "a");
  File(root / "two" / "b.txt", "b");
  auto a = TNamespace::CreateForPath((root / "one" / "a.txt").string());
  auto b = TNamespace::CreateForPath((root / "two" / "b.txt").string());
  OleSetClipboard(nullptr);
  EXPECT_FALSE(a->SameParent({a.get(), b.get()}, true));
  // The answer false tells that the items were not siblings, not that nothing happened. A caller
  // must not take it as a sign that the clipboard is unchanged.
  EXPECT_FALSE(a->Copy({a.get(), b.get()}));
  // The multi-parent menu still ran the verb: both files are on the clipboard.
  TComPtr<IDataObject> clip;
  ASSERT_EQ(OleGetClipboard(clip.put()), S_OK);
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(clip->QueryGetData(&f), S_OK);
  EXPECT_FALSE(a->Copy({}));
}

TEST_F(Ops, SameParentWarnsUnlessSilent) {
  File(root / "one" / "a.txt", "a");
  File(root / "two" / "b.txt", "b");
  auto a = TNamespace::CreateForPath((root / "one" / "a.txt").string());
  auto b = TNamespace::CreateForPath((root / "two" / "b.txt").string());
  std::vector<std::pair<std::string, std::string>> boxes;
  // Catches the message box instead of showing one, which would wait for a user. The text and
  // caption are kept for the checks.
  SetMessageBoxHook([&](HWND, const std::string& text, const std::string& caption, UINT) {
    boxes.push_back({text, caption});
    return IDOK;
  });
  // The hook refers to the local list of boxes, so it has to go before the list does, also when an
  // assertion ends the test early.
  TScopeExit unhook([] { SetMessageBoxHook(nullptr); });
  // An item is its own sibling, so there is nothing to warn about.
  EXPECT_TRUE(a->SameParent({a.get()}, false));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(a->SameParent({a.get(), b.get()}, false));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "PIDLs to operate on are not siblings of the Namespace doing the operation.");
  EXPECT_EQ(boxes[0].second, "Error");
}

TEST_F(Ops, RenameToATakenNameFailsAndKeepsBothFiles) {
  File(root / "a.txt", "a");
  File(root / "b.txt", "b");
  auto a = TNamespace::CreateForPath((root / "a.txt").string());
  // Reads the name once before the renaming, so the checks after it show that a remembered name is
  // replaced and not kept.
  EXPECT_EQ(a->InFolderName(), "a.txt");
  // The target name belongs to another file. The rename is refused instead of overwriting it, so
  // both contents stay as they were.
  EXPECT_FALSE(a->SetNameOf("b.txt"));
  EXPECT_EQ(Bytes(root / "a.txt"), "a");
  EXPECT_EQ(Bytes(root / "b.txt"), "b");
  ASSERT_TRUE(a->SetNameOf("c.txt"));
  EXPECT_EQ(Bytes(root / "c.txt"), "a");
  EXPECT_FALSE(fs::exists(root / "a.txt"));
  EXPECT_EQ(a->ParsingNameInFolder(), "c.txt");
  EXPECT_EQ(a->InFolderName(), "c.txt");
  EXPECT_EQ(a->ColumnText(0), "c.txt");
  // Parses the new path from scratch and gets a PIDL equal to the namespace's own, so the rename
  // renewed that PIDL too. The caller owns the result and frees it.
  uint8_t* parsed = a->PIDLFromParsingName();
  ASSERT_NE(parsed, nullptr);
  EXPECT_TRUE(ILIsEqual(parsed, a->AbsolutePIDL()));
  TaskMemFree(parsed);
  EXPECT_EQ(a->ParseDisplayName((root / "missing").string()), nullptr);
}

// ---------------------------------------------------------------- context menus

TEST_F(Ops, AMenuWithoutOwnerFailsTheAssertion) {
  auto ns = TNamespace::CreateForPath(root.string());
  // Caught by hand instead of with EXPECT_THROW, because the message is part of what is checked.
  try {
    ns->ShowContextMenu(nullptr, nullptr, "", nullptr, {}, nullptr, {}, nullptr, {}, nullptr);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.Message()).find(
                  "To show a Context Menu using TNamespace you must pass a valid Owner TWinControl"),
              std::string::npos);
  }
}

TEST_F(Ops, TheOwnersProcedureIsHookedOnlyDuringTheMenu) {
  File(root / "a.txt", "a");
  auto ns = TNamespace::CreateForPath((root / "a.txt").string());
  int base = 0;
  TWinControl owner(nullptr);
  // The owner needs a parent window and a real handle before it can own a menu.
  owner.SetParentWindow(GetDesktopWindow());
  owner.HandleNeeded();
  // Counts the messages that reach the owner's own procedure. The hook must pass each one on, and
  // exactly once.
  owner.WindowProc = [&](TMessage&) { ++base; };
  bool hookedDuringShow = false;
  UINT flagsSeen = 0;
  auto onShow = [&](HMENU menu, bool& show, void*) {
    // While the menu is up the owner forwards menu messages and calls its own procedure first.
    TMessage m;
    m.Msg = WM_INITMENUPOPUP;
    // Sends one message through whatever procedure the owner has at this moment. The count rising
    // by one shows that the hooked procedure still calls the owner's own.
    const int before = base;
    owner.WindowProc(m);
    hookedDuringShow = base == before + 1;
    // Despite its name this keeps the number of items in the menu, which proves that the menu was
    // filled before the callback ran.
    flagsSeen = UINT(GetMenuItemCount(menu));
    // A veto keeps the menu from opening, and ShowContextMenu then answers false although
    // everything was prepared.
    show = false;  // vetoed
  };
  EXPECT_FALSE(ns->ShowContextMenu(&owner, nullptr, "", nullptr, {}, nullptr, onShow, nullptr, {}, nullptr));
  EXPECT_TRUE(hookedDuringShow);
  EXPECT_GT(flagsSeen, 0u);
  // Restored: the owner's own procedure alone again.
  TMessage m;
  // The same probe after the call: one message still raises the count by exactly one.
  const int before = base;
  owner.WindowProc(m);
  EXPECT_EQ(base, before + 1);
  owner.WindowProc = nullptr;
}

// ---------------------------------------------------------------- host tables

TEST(Host, CMFMapping) {
  // Some bits have no counterpart and are dropped. In the last row 0x10 gives 0x0001 and 0x04
  // gives 0x0004, while 0x100 adds nothing, so the result is 0x0005.
  struct Case {
    uint32_t CMF;
    uint16_t Flags;
  } const cases[] = {{CMF_CANRENAME, 0x0001}, {CMF_EXPLORE, 0x0004}, {CMF_INCLUDESTATIC, 0x0010},
                     {0x20, 0x0040},          {0x08, 0x0100},        {CMF_VERBSONLY, 0x0200},
                     {CMF_DEFAULTONLY, 0},    {CMF_EXTENDEDVERBS, 0}, {0x10 | 0x04 | 0x100, 0x0005}};
  for (const Case& c : cases) EXPECT_EQ(CMFToMenuFlags(c.CMF), c.Flags) << std::hex << c.CMF;
}

TEST(Host, CallbackMessageByMessage) {
  TCommonShellContextMenu host(nullptr);
  std::vector<std::string> heard;
  // Makes a handler that writes its name into the list. The name is held by value, as each handler
  // outlives the call that made it; the list is shared by reference.
  auto note = [&](const char* name) {
    return [&heard, name](TCommonShellContextMenu*, IShellFolder*, IDataObject*, bool& handled) {
      heard.push_back(name);
      // The flag arrives as true, and the other handlers leave it so. Clearing it for paste shows
      // the second answer: S_OK, done by the host, instead of S_FALSE, left to the menu.
      if (std::string(name) == "paste") handled = false;
    };
  };
  host.OnShellMenuDelete = note("delete");
  host.OnShellMenuCut = note("cut");
  host.OnShellMenuCopy = note("copy");
  host.OnShellMenuCreateShortCut = note("link");
  host.OnShellMenuNewFolder = note("newfolder");
  host.OnShellMenuPaste = note("paste");
  host.OnShellMenuPasteLink = note("pastelink");
  host.OnShellMenuPasteShortCut = note("pasteshortcut");
  struct Case {
    int32_t Command;
    const char* Event;
    HRESULT Answer;
  } const cases[] = {{DFM_CMD_DELETE, "delete", S_FALSE},     {DFM_CMD_MOVE, "cut", S_FALSE},
                     {DFM_CMD_COPY, "copy", S_FALSE},         {DFM_CMD_LINK, "link", S_FALSE},
                     {DFM_CMD_NEWFOLDER, "newfolder", S_FALSE}, {DFM_CMD_PASTE, "paste", S_OK},
                     {DFM_CMD_PASTELINK, "pastelink", S_FALSE}, {DFM_CMD_PASTESPECIAL, "pasteshortcut", S_FALSE}};
  for (const Case& c : cases) {
    heard.clear();
    // The command ids are negative. They are widened with their sign before becoming a WPARAM, so
    // the host gets the same number on a 64-bit platform.
    EXPECT_EQ(host.MenuCallback(nullptr, nullptr, nullptr, DFM_INVOKECOMMAND, WPARAM(intptr_t(c.Command)), 0),
              c.Answer)
        << c.Event;
    EXPECT_EQ(heard, std::vector<std::string>{c.Event});
  }
  int shown = 0, hidden = 0;
  host.OnShow = [&](TCommonShellContextMenu*) { ++shown; };
  host.OnHide = [&](TCommonShellContextMenu*) { ++hidden; };
  // The popup messages raise OnShow and OnHide but are still answered as not handled, like the
  // unknown message 99 after them.
  EXPECT_EQ(host.MenuCallback(nullptr, nullptr, nullptr, DFM_INITMENUPOPUP, 0, 0), E_NOTIMPL);
  EXPECT_EQ(host.MenuCallback(nullptr, nullptr, nullptr, DFM_RELEASE, 0, 0), E_NOTIMPL);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(host.MenuCallback(nullptr, nullptr, nullptr, 99, 0, 0), E_NOTIMPL);
  // Merges: the first id raised, map entries relative to the id before the raise.
  HMENU menu = CreatePopupMenu();
  TScopeExit destroy([&] { DestroyMenu(menu); });
  QCMINFO info;
  info.hmenu = menu;
  info.idCmdFirst = 10;
  info.idCmdLast = 0x7FFF;
  // A made-up address. The map only stores it and the click handler only compares it, so it must
  // never be used as an object.
  TMenuItem* item = reinterpret_cast<TMenuItem*>(uintptr_t(0x1234));
  uint32_t sawFirst = 0;
  host.OnMenuMerge = [&](TCommonShellContextMenu* s, HMENU, uint32_t, uint32_t& first, uint32_t, uint16_t) {
    sawFirst = first;
    s->MenuItemMap.Add(first, item);
    ++first;
  };
  EXPECT_EQ(host.MenuCallback(nullptr, nullptr, nullptr, DFM_MERGECONTEXTMENU, 0, LPARAM(&info)), S_FALSE);
  // The first id given was 10 and the host raises it by 200, so its items start at 210. The
  // handler uses one id, and the menu gets 211 back as the next free one.
  EXPECT_EQ(sawFirst, 210u);
  EXPECT_EQ(info.idCmdFirst, 211u);
  ASSERT_EQ(host.MenuItemMap.Count(), 1);
  // The map keeps ids relative to the first id before the raise: 210 - 10 = 200. That is the
  // number the menu sends back when the item is chosen, as the call further down does.
  EXPECT_EQ(host.MenuItemMap.Items(0).CommandID, 200u);
  host.KeyFlags = 0x20;
  // The bottom merge does nothing but answer, and the answer follows this key flag: S_OK with it,
  // S_FALSE without.
  EXPECT_EQ(host.MenuCallback(nullptr, nullptr, nullptr, DFM_MERGECONTEXTMENU_BOTTOM, 0, 0), S_OK);
  host.KeyFlags = 0;
  EXPECT_EQ(host.MenuCallback(nullptr, nullptr, nullptr, DFM_MERGECONTEXTMENU_BOTTOM, 0, 0), S_FALSE);
  // Invoking a mapped id clicks through the click event.
  TMenuItem* clicked = nullptr;
  host.OnMenuItemClick = [&](TCommonShellContextMenu*, TMenuItem* i, bool& handled, void*) {
    clicked = i;
    // Marks the click as done, so the host does not go on to click the made-up item itself.
    handled = true;
  };
  EXPECT_EQ(host.MenuCallback(nullptr, nullptr, nullptr, DFM_INVOKECOMMANDEX, 200, 0), E_NOTIMPL);
  EXPECT_EQ(clicked, item);
}

TEST_F(Ops, LoadKeysForNoneAFolderAndAFile) {
  File(root / "a.jpg", "x");
  auto folder = TNamespace::CreateForPath(root.string());
  auto file = TNamespace::CreateForPath((root / "a.jpg").string());
  TCommonShellMultiParentContextMenu host(nullptr);
  host.LoadKeys(nullptr);
  // Each LoadKeys starts afresh: the flags change with the kind of item and do not add up from the
  // calls before.
  EXPECT_EQ(host.KeyFlags, 0x31);
  EXPECT_TRUE(host.KeyList.empty());
  host.LoadKeys(folder.get());
  EXPECT_EQ(host.KeyFlags, 0x28);
  EXPECT_TRUE(host.KeyList.empty());
  host.LoadKeys(file.get());
  EXPECT_EQ(host.KeyFlags, 0x31);
  // For a file its extension becomes a key. A folder and a missing item add none.
  EXPECT_EQ(host.KeyList, std::vector<std::string>{".jpg"});
  host.AddKey(".JPG");  // sorted, duplicates ignored
  host.AddKey("*");
  // The star sorts before the dot, and .JPG is the same key as the .jpg that LoadKeys put in.
  EXPECT_EQ(host.KeyList, (std::vector<std::string>{"*", ".jpg"}));
}

TEST_F(Ops, TheMultiParentDataObjectCarriesEveryAbsolutePIDL) {
  File(root / "one" / "a.txt", "a");
  File(root / "two" / "b.txt", "b");
  auto a = TNamespace::CreateForPath((root / "one" / "a.txt").string());
  auto b = TNamespace::CreateForPath((root / "two" / "b.txt").string());
  TCommonShellMultiParentContextMenu host(nullptr);
  host.Namespaces = {a.get(), b.get()};
  TWinControl owner(nullptr);
  owner.SetParentWindow(GetDesktopWindow());
  // Runs the multi-parent road through a verb; afterwards the host's own
  // folder face answers with a data object of both items.
  EXPECT_TRUE(host.InvokeVerbForItems(&owner, {a.get(), b.get()}, "copy"));
  ASSERT_TRUE(host.MultiParent);
  ASSERT_EQ(host.PIDLs().size(), 2u);
  TComPtr<IDataObject> clip;
  ASSERT_EQ(OleGetClipboard(clip.put()), S_OK);
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m;
  // Fetches the file list itself instead of only asking for it, so the object has to produce it.
  // The medium has to be released by the receiver.
  ASSERT_EQ(clip->GetData(&f, &m), S_OK);
  ReleaseStgMedium(&m);
}

// ---------------------------------------------------------------- shell links

TEST_F(Ops, ShellLinkOverASymbolicLinkAndADesktopEntry) {
  const fs::path target = File(root / "target.jpg", "img");
  fs::create_symlink(target, root / "sym.jpg");
  const std::string desktop = "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/usr/bin/viewer --fast\n"
                              "Path=" + root.string() + "\nIcon=viewer\nComment=Look at it\n";
  const fs::path entry = File(root / "viewer.desktop", desktop);
  {
    TShShellLink link;
    // For a symbolic link FileName keeps the path of the link, while TargetPath is where it
    // points.
    ASSERT_TRUE(link.LoadFromLinkFile((root / "sym.jpg").string()));
    EXPECT_EQ(link.FileName, (root / "sym.jpg").string());
    EXPECT_EQ(link.TargetPath, target.string());
    EXPECT_NE(link.TargetIDList, nullptr);
  }
  // Taken before loading, so the comparison below shows that reading did not write the file again.
  const fs::file_time_type before = fs::last_write_time(entry);
  TShShellLink link;
  ASSERT_TRUE(link.LoadFromLinkFile(entry.string()));
  // The Exec line is split after the program: the path goes to TargetPath and the rest, --fast, to
  // Arguments.
  EXPECT_EQ(link.TargetPath, "/usr/bin/viewer");
  EXPECT_EQ(link.Arguments, "--fast");
  EXPECT_EQ(link.WorkingDirectory, root.string());
  EXPECT_EQ(link.IconLocation, "viewer");
  EXPECT_FALSE(link.Description.empty());
  // Reading never touches the file.
  EXPECT_EQ(Bytes(entry), desktop);
  EXPECT_EQ(fs::last_write_time(entry), before);
  // A link whose target is gone still reads; a missing file does not.
  fs::remove(target);
  TShShellLink dangling;
  // The symbolic link itself still exists and can be read. That its target was removed does not
  // make the loading fail.
  EXPECT_TRUE(dangling.LoadFromLinkFile((root / "sym.jpg").string()));
  TShShellLink missing;
  EXPECT_FALSE(missing.LoadFromLinkFile((root / "none.desktop").string()));
  // A failed load leaves the file name empty, so it can be told from one that read something.
  EXPECT_EQ(missing.FileName, "");
}

TEST(ExtractImage, SettingsAtCreation) {
  TNamespace desktop(nullptr, nullptr);
  // The object is made at the first call and belongs to the namespace. The last check gets the
  // same pointer again, so a caller must not delete it.
  TExtractImage* image = desktop.ExtractImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Owner, &desktop);
  EXPECT_EQ(image->Width, 200);
  EXPECT_EQ(image->Height, 200);
  EXPECT_EQ(image->ColorDepth, 32);
  EXPECT_EQ(image->Flags, 0x20u);
  EXPECT_EQ(desktop.ExtractImage(), image);
}

// ---------------------------------------------------------------- opening

TEST_F(Ops, OpenWithShellRefusesFoldersAndLinksToFolders) {
  fs::create_directories(root / "sub");
  // A link to a folder counts as a folder, so it is refused even though the link itself is a
  // single file.
  fs::create_symlink(root / "sub", root / "tosub");
  auto folder = TNamespace::CreateForPath((root / "sub").string());
  EXPECT_FALSE(folder->OpenWithShell("", "", false, true, false));
  auto link = TNamespace::CreateForPath((root / "tosub").string());
  ASSERT_TRUE(link->Link());
  EXPECT_FALSE(link->OpenWithShell("", "", false, false, true));
}

// The desktop opener is a script that records the item and the folder it runs in.
TEST_F(Ops, OpenWithShellHandsTheItemAndTheWorkingFolderToTheOpener) {
  const fs::path opener = home / "opener.sh", log = home / "opened";
  // The script writes to a second name and then renames it. The test waits for the log to appear,
  // and the rename makes it appear complete, never half written.
  testsupport::WriteFileBytes(opener, "#!/bin/sh\nprintf '%s\\n%s' \"$1\" \"$(pwd)\" > \"" + log.string() +
                                          ".tmp\" && mv \"" + log.string() + ".tmp\" \"" + log.string() + "\"\n");
  fs::permissions(opener, fs::perms::owner_all);
  env.Set("DUPLEXION_OPENER", opener.string());
  const fs::path file = File(root / "in" / "a.jpg", "x");
  fs::create_directories(root / "work");
  auto ns = TNamespace::CreateForPath(file.string());
  // Waits at most 500 times 10 ms, five seconds. If nothing was opened the text is empty and the
  // comparison fails. The log is removed so that the next case cannot read an old answer.
  auto opened = [&] {
    for (int i = 0; i < 500 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string text = Bytes(log);
    fs::remove(log);
    return text;
  };
  struct Case {
    bool InThread;
    // A working folder that is missing or empty is replaced by the folder the item lies in, here
    // root/in. The result must be the same with and without a thread.
    fs::path WorkingDir, Expected;
  } const cases[] = {{true, root / "work", root / "work"},
                     {false, root / "work", root / "work"},
                     {false, root / "missing", root / "in"},
                     {true, "", root / "in"}};
  for (const Case& c : cases) {
    // On a thread the call returns at once; the thread frees itself (ASan would see it leak).
    EXPECT_TRUE(ns->OpenWithShell(c.WorkingDir.string(), "--dropped", c.InThread, false, false));
    // The script writes its first argument and its current folder, so the item's path has to come
    // first on the command line.
    EXPECT_EQ(opened(), file.string() + "\n" + c.Expected.string()) << c.InThread << c.WorkingDir;
  }
}

// ---------------------------------------------------------------- disk usage

TEST_F(Ops, ClusterSizeAndDiskUsageAgainstStatvfs) {
  const fs::path file = File(root / "f.bin", std::string(5000, 'z'));
  uint32_t sectors = 0, bytes = 0, freeClusters = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceFAT32(root.string(), sectors, bytes, freeClusters, total));
  // Python's view of the same file system.
  const std::string cmd = "/usr/bin/python3 -c \"import os; print(os.statvfs('" + root.string() + "').f_frsize)\"";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[64] = {};
  ASSERT_NE(fgets(line, sizeof(line), p), nullptr);
  pclose(p);
  const int64_t cluster = std::stoll(line);
  EXPECT_EQ(int64_t(sectors) * bytes, cluster);
  auto ns = TNamespace::CreateForPath(file.string());
  // Rounds the size up to whole clusters. With clusters of 4096 bytes, 5000 needs two of them and
  // uses 8192.
  const int64_t used = (5000 + cluster - 1) / cluster * cluster;
  // Keeps only the digits, so separators and words in the text do not matter.
  std::string digits;
  for (char c : ns->DiskUsageText())
    if (c >= '0' && c <= '9') digits += c;
  EXPECT_EQ(digits, std::to_string(used));
}

}  // namespace

namespace {

TEST_F(Ops, WithoutTheWideEntryTheDosRoadFindsNoDeviceAndUsageFallsBackToTheSize) {
  const fs::path file = File(root / "f.bin", std::string(5000, 'z'));
  auto ns = TNamespace::CreateForPath(file.string());
  const std::string sizeText = ns->FileSizeText();
  win::HideModuleExport("kernel32.dll", "GetDiskFreeSpaceW", TRUE);
  // The entry points are bound when the unit starts up, so hiding the export has an effect only
  // after closing it and starting it again.
  ShCommonUtilitiesFinalize();
  ShCommonUtilitiesInitialize();
  // Undoes the hiding also when an assertion ends the test. The export must be visible before the
  // unit starts up again, or the binding would stay empty for later tests.
  TScopeExit restore([] {
    win::HideModuleExport("kernel32.dll", "GetDiskFreeSpaceW", FALSE);
    ShCommonUtilitiesFinalize();
    ShCommonUtilitiesInitialize();
  });
  ASSERT_EQ(BoundEntryPoint("GetDiskFreeSpaceW"), nullptr);
  // Odd values beforehand show that a failed call leaves its results alone. The caller must not
  // read them after a false.
  uint32_t sectors = 7, bytes = 7, freeClusters = 7, total = 7;
  EXPECT_FALSE(GetDiskFreeSpaceFAT32(root.string(), sectors, bytes, freeClusters, total));
  EXPECT_EQ(sectors, 7u);
  // Without a cluster size the disk usage cannot be rounded, so the text is the same as for the
  // plain file size.
  EXPECT_EQ(ns->DiskUsageText(), sizeText);
}

}  // namespace

namespace {

// A link object whose answers a case scripts; it refuses the wide load when
// asked to, and counts saves.
struct LinkScript {
  // Makes only the wide object's Load fail, which sends the reader to the 8-bit interface.
  bool RefuseWide = false;
  WORD Hotkey = 0;
  int Show = 1;
  int Saves = 0;
  // Loads are counted by the kind of object they came to, so a test can see which of the two was
  // tried.
  int WideLoads = 0, AnsiLoads = 0;
};
// The function that makes a link object gets only an interface id, so the script has to be
// reachable from outside. It must be set before a double is made or asked.
LinkScript* script = nullptr;

// One object with three faces: the wide link, the 8-bit link and the file it is loaded from. Each
// text answer is the same for both kinds, and only Load behaves differently.
struct LinkDouble : TComObject<IShellLinkW, IShellLinkA, IPersistFile> {
  // Fixed when the object is made, from the interface asked for first. Load comes through
  // IPersistFile, which does not tell the two kinds apart.
  bool CreatedWide;
  explicit LinkDouble(bool wide) : CreatedWide(wide) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IShellLinkW) *out = static_cast<IShellLinkW*>(this);
    else if (iid == IID_IShellLinkA) *out = static_cast<IShellLinkA*>(this);
    else if (iid == IID_IPersistFile) *out = static_cast<IPersistFile*>(this);
    else return E_NOINTERFACE;
    // A successful query adds the reference that the caller has to give back; the refusal above
    // leaves before this point.
    AddRef();
    return S_OK;
  }
  // The three interfaces each bring their own AddRef and Release. These two lead them all to the
  // one count of the object.
  ULONG AddRef() override { return TComObject::AddRef(); }
  ULONG Release() override { return TComObject::Release(); }
  static HRESULT Text(char* out, int size, const char* text) {
    // Writes at most the given size with its closing zero, and cuts a longer text.
    std::snprintf(out, size_t(size), "%s", text);
    return S_OK;
  }
  // The last byte is the Windows-1252 form of an accented e, which is not valid UTF-8 on its own.
  // The 8-bit test expects it converted.
  HRESULT GetPath(char* f, int n, void*, uint32_t) override { return Text(f, n, "/target \xE9"); }
  HRESULT GetIDList(PIDL* p) override {
    *p = nullptr;
    return E_FAIL;
  }
  HRESULT SetIDList(PCIDL) override { return E_NOTIMPL; }
  HRESULT GetDescription(char* t, int n) override { return Text(t, n, "desc"); }
  HRESULT SetDescription(const char*) override { return E_NOTIMPL; }
  HRESULT GetWorkingDirectory(char* t, int n) override { return Text(t, n, "/work"); }
  HRESULT SetWorkingDirectory(const char*) override { return E_NOTIMPL; }
  HRESULT GetArguments(char* t, int n) override { return Text(t, n, "-a"); }
  HRESULT SetArguments(const char*) override { return E_NOTIMPL; }
  HRESULT GetHotkey(WORD* k) override {
    *k = script->Hotkey;
    return S_OK;
  }
  HRESULT SetHotkey(WORD) override { return E_NOTIMPL; }
  HRESULT GetShowCmd(int* s) override {
    *s = script->Show;
    return S_OK;
  }
  HRESULT SetShowCmd(int) override { return E_NOTIMPL; }
  HRESULT GetIconLocation(char* t, int n, int* i) override {
    *i = 3;
    return Text(t, n, "icon");
  }
  HRESULT SetIconLocation(const char*, int) override { return E_NOTIMPL; }
  HRESULT SetRelativePath(const char*, uint32_t) override { return E_NOTIMPL; }
  HRESULT Resolve(HWND, uint32_t) override { return E_NOTIMPL; }
  HRESULT SetPath(const char*) override { return E_NOTIMPL; }
  HRESULT GetClassID(CLSID* id) override {
    *id = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(const char*, uint32_t) override {
    // Counts before answering, so a refused wide load is seen as an attempt too.
    if (CreatedWide) {
      ++script->WideLoads;
      return script->RefuseWide ? E_FAIL : S_OK;
    }
    ++script->AnsiLoads;
    return S_OK;
  }
  HRESULT Save(const char*, BOOL) override {
    ++script->Saves;
    return S_OK;
  }
  HRESULT SaveCompleted(const char*) override { return S_OK; }
  HRESULT GetCurFile(char** f) override {
    *f = nullptr;
    return E_FAIL;
  }
};

HRESULT CreateLinkDouble(REFIID iid, void** out) {
  auto* link = new LinkDouble(iid == IID_IShellLinkW);
  // The object starts without a reference. This one keeps it alive during the query, and the
  // Release below leaves just the caller's. If the query fails, that Release ends the object.
  link->AddRef();
  const HRESULT hr = link->QueryInterface(iid, out);
  link->Release();
  return hr;
}

struct ScriptedLinks : ::testing::Test {
  LinkScript s;
  void SetUp() override {
    // Set before the class is registered, so no link object can be made without a script.
    script = &s;
    RegisterComClass(CLSID_ShellLink, &CreateLinkDouble);
  }
  void TearDown() override {
    // The real class goes back first and the script is cleared after it, so a double cannot be
    // made in between with nothing to read.
    InstallShellFolderEntries();  // the platform's link class again
    script = nullptr;
  }
};

TEST_F(ScriptedLinks, HotKeyModifiersAndShowCommands) {
  // The low byte is the key and the high byte holds the modifier bits. 0x0441 is key 0x41 with bit
  // 4, Alt; 0x0241 is the same key with Control. Our set has its own order, so the bits are moved
  // one by one. In 0x0F70 all four are set.
  struct Hot {
    WORD Raw;
    uint8_t Key, Modifiers;
  } const hot[] = {{0x0041, 0x41, 0},
                   {0x0441, 0x41, 1u << hkmAlt},
                   {0x0241, 0x41, 1u << hkmControl},
                   {0x0841, 0x41, 1u << hkmExtendedKey},
                   {0x0141, 0x41, 1u << hkmShift},
                   {0x0F70, 0x70, 0x0F}};
  for (const Hot& h : hot) {
    s.Hotkey = h.Raw;
    TShShellLink link;
    ASSERT_TRUE(link.LoadFromLinkFile("/x.lnk"));
    EXPECT_EQ(link.HotKey, h.Key) << h.Raw;
    EXPECT_EQ(link.HotKeyModifiers, h.Modifiers) << h.Raw;
  }
  // The position in this list is the platform's show value, from 0 to 10, so the order must not
  // change.
  const TCmdShow shows[] = {swHide,          swShowNormal, swShowMinimized,   swMaximize, swShowNoActivate, swShow,
                            swMinimize,      swShowMinNoActive, swShowNA,     swRestore,  swShowDefault};
  for (int i = 0; i < 11; ++i) {
    s.Show = i;
    TShShellLink link;
    ASSERT_TRUE(link.LoadFromLinkFile("/x.lnk"));
    EXPECT_EQ(link.ShowCmd, shows[i]) << i;
  }
  EXPECT_EQ(s.AnsiLoads, 0);  // the wide road sufficed
}

TEST_F(ScriptedLinks, TheEightBitRoadReadsAndNeverSaves) {
  s.RefuseWide = true;
  TShShellLink link;
  ASSERT_TRUE(link.LoadFromLinkFile("/x.lnk"));
  // The wide object is tried once and refuses, then the 8-bit one is loaded. The remaining checks
  // show that each field came through that second object.
  EXPECT_EQ(s.WideLoads, 1);
  EXPECT_EQ(s.AnsiLoads, 1);
  EXPECT_EQ(link.FileName, "/x.lnk");
  EXPECT_EQ(link.TargetPath, "/target \xC3\xA9");  // Windows-1252 read as such
  EXPECT_EQ(link.Arguments, "-a");
  EXPECT_EQ(link.Description, "desc");
  EXPECT_EQ(link.WorkingDirectory, "/work");
  EXPECT_EQ(link.IconLocation, "icon");
  EXPECT_EQ(link.IconIndex, 3);
  EXPECT_EQ(s.Saves, 0);
}

}  // namespace

// ---------------------------------------------------------------- menus through a menu double

namespace {

// A menu of two commands, "open" and "copy"; it records what it is asked.
struct MenuDouble : TComObject<IContextMenu3> {
  UINT Flags = 0;
  // A command given by number is kept as "#" and the number, one given by name as the name itself.
  // A test can thus see which way the menu was called.
  std::vector<std::string> Invoked;
  int MenuMessages = 0;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IContextMenu || iid == IID_IContextMenu2 || iid == IID_IContextMenu3) {
      *out = static_cast<IContextMenu3*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT, UINT flags) override {
    Flags = flags;
    const char* names[] = {"Open", "Copy"};
    for (UINT i = 0; i < 2; ++i) {
      MENUITEMINFO mi;
      mi.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
      // The ids start at the first one the caller offers. Numbers that come back in InvokeCommand
      // and GetCommandString are offsets from it: 0 for Open, 1 for Copy.
      mi.wID = first + i;
      mi.dwTypeData = const_cast<char*>(names[i]);
      InsertMenuItem(menu, index + i, TRUE, &mi);
    }
    // The low half of the result tells how many ids were used. The caller finds the next free id
    // from it, which decides where merged items start.
    return MAKE_HRESULT(0, 0, 2);
  }
  HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override {
    Invoked.push_back(IS_INTRESOURCE(info->lpVerb) ? "#" + std::to_string(uintptr_t(info->lpVerb))
                                                   : std::string(info->lpVerb));
    return S_OK;
  }
  HRESULT GetCommandString(UINT_PTR offset, UINT, UINT*, char* buffer, UINT size) override {
    // The menu has only offsets 0 and 1, and another one has no name to give.
    if (offset > 1) return E_INVALIDARG;
    std::snprintf(buffer, size, "%s", offset == 0 ? "open" : "copy");
    return S_OK;
  }
  HRESULT HandleMenuMsg(UINT, WPARAM, LPARAM) override {
    ++MenuMessages;
    return S_OK;
  }
  HRESULT HandleMenuMsg2(UINT, WPARAM, LPARAM, LRESULT* r) override {
    ++MenuMessages;
    if (r) *r = 0;
    return S_OK;
  }
};

struct MenuFolder : ScriptedFolder {
  MenuDouble* Menu = nullptr;
  HRESULT GetUIObjectOf(HWND, UINT, PCIDL*, REFIID iid, UINT*, void** out) override {
    *out = nullptr;
    // The query adds a reference for the caller, so the fixture's own reference remains when the
    // namespace releases the menu.
    return Menu ? Menu->QueryInterface(iid, out) : E_FAIL;
  }
};

struct MenuOps : Ops {
  MenuFolder folder;
  MenuDouble* menu = new MenuDouble;
  std::unique_ptr<ScriptedNamespace> ns;
  std::unique_ptr<TWinControl> owner;
  void SetUp() override {
    Ops::SetUp();
    // The fixture's own reference. It keeps the double readable after a menu has closed, until
    // TearDown gives it back.
    menu->AddRef();
    folder.Menu = menu;
    ns = std::make_unique<ScriptedNamespace>(&folder);
    owner = std::make_unique<TWinControl>(nullptr);
    owner->SetParentWindow(GetDesktopWindow());
    owner->HandleNeeded();
    // The simulated keys go to the active window in the foreground, so the owner has to be that
    // window before a test types.
    SetForegroundWindow(owner->Handle());
    SetActiveWindow(owner->Handle());
  }
  void TearDown() override {
    owner.reset();
    ns.reset();
    // Comes after the owner and the namespace are gone, as they may still reach the menu through
    // the folder.
    menu->Release();
  }
  static void Keys(std::initializer_list<UINT> keys) {
    // Each key is pressed and released. The tests call this from the show callback, so the keys
    // are already waiting when the menu starts to read input.
    for (UINT vk : keys) {
      KeyMapping k;
      KeyFromVirtualKey(vk, k);
      InputKey(k.Vk, k.Scan, k.Extended, true);
      InputKey(k.Vk, k.Scan, k.Extended, false);
    }
  }
};

TEST_F(MenuOps, TheFlagsByInvokeCallbackAndShift) {
  struct Case {
    bool Invoke, Shift;
    UINT Flags;
  } const cases[] = {{false, false, CMF_EXPLORE},
                     {true, false, CMF_EXPLORE | CMF_CANRENAME},
                     {false, true, CMF_EXPLORE | CMF_EXTENDEDVERBS},
                     {true, true, CMF_EXPLORE | CMF_CANRENAME | CMF_EXTENDEDVERBS}};
  for (const Case& c : cases) {
    // The high bit of a key's byte means that it is held down. Shift adds the extended verbs to
    // the flags.
    BYTE keys[256] = {};
    if (c.Shift) keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    // Vetoing is enough for this test, because the menu has been asked for its items, and so has
    // seen the flags, before the callback runs.
    auto veto = [](HMENU, bool& show, void*) { show = false; };
    TContextMenuCmdCallback onInvoke;
    // The callback does nothing. That one is present at all is what adds CMF_CANRENAME.
    if (c.Invoke) onInvoke = [](const TNamespaceArray&, TNamespace*, const std::string&, bool&, int32_t, void*) {};
    EXPECT_FALSE(ns->ShowContextMenu(owner.get(), nullptr, "", nullptr, {}, nullptr, veto, nullptr, onInvoke, nullptr));
    EXPECT_EQ(menu->Flags, c.Flags) << c.Invoke << c.Shift;
    EXPECT_TRUE(menu->Invoked.empty());
  }
  BYTE none[256] = {};
  // Lets go of Shift again, as the keyboard state outlives the test and would change the flags in
  // later ones.
  SetKeyboardState(none);
}

TEST_F(MenuOps, AChosenCommandIsInvokedAndReported) {
  std::string verb;
  bool success = false;
  int32_t id = -1;
  void* seenData = nullptr;
  auto after = [&](TNamespace*, const std::string& v, bool ok, int32_t cmd, void* data) {
    verb = v, success = ok, id = cmd, seenData = data;
  };
  // The first Down selects Open and the second Copy, which Return then chooses.
  auto choose = [](HMENU, bool&, void*) { Keys({VK_DOWN, VK_DOWN, VK_RETURN}); };
  const POINT at{50, 50};
  EXPECT_TRUE(ns->ShowContextMenu(owner.get(), &at, "", nullptr, after, &verb, choose, nullptr, {}, nullptr));
  EXPECT_EQ(verb, "copy");
  EXPECT_TRUE(success);
  // The callback gets the menu id. Ids start at 1 here, so Copy has 2, while the menu itself is
  // invoked with the offset 1.
  EXPECT_EQ(id, 2);
  EXPECT_EQ(seenData, &verb);
  EXPECT_EQ(menu->Invoked, std::vector<std::string>{"#1"});
  // An invoke callback that handles the command keeps it from the menu.
  auto handle = [](const TNamespaceArray&, TNamespace*, const std::string&, bool& handled, int32_t, void*) {
    handled = true;
  };
  auto first = [](HMENU, bool&, void*) { Keys({VK_DOWN, VK_RETURN}); };
  // The verb, the id and the success flag are still reported, but the menu hears nothing: its list
  // keeps the single entry from the first run.
  EXPECT_TRUE(ns->ShowContextMenu(owner.get(), &at, "", nullptr, after, nullptr, first, nullptr, handle, nullptr));
  EXPECT_EQ(verb, "open");
  EXPECT_EQ(id, 1);
  EXPECT_EQ(menu->Invoked.size(), 1u);
}

TEST_F(MenuOps, ChoosingAMergedItemClicksIt) {
  TPopupMenu extra(nullptr);
  int clicks = 0;
  // The click counter is the item's own handler, so the count tells whether the menu item itself
  // was clicked.
  TMenuItem* item = NewItem(&extra, "Stereo", 0, false, true, [&](TObject*) { ++clicks; });
  extra.Items()->Add(item);
  int32_t chosen = 0;
  bool ok = false;
  auto after = [&](TNamespace*, const std::string&, bool s, int32_t cmd, void*) { chosen = cmd, ok = s; };
  // Up wraps to the last item, the submenu; Right opens it on its first item.
  auto choose = [](HMENU, bool&, void*) { Keys({VK_UP, VK_RIGHT, VK_RETURN}); };
  const POINT at{50, 50};
  // The id is beyond those of the shell's menu, so the choice goes to the item's handler. Nothing
  // reaches the menu double, and success is reported all the same.
  EXPECT_TRUE(ns->ShowContextMenu(owner.get(), &at, "More", &extra, after, nullptr, choose, nullptr, {}, nullptr));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(chosen, 3);  // the first id the shell's commands left free
  EXPECT_TRUE(menu->Invoked.empty());
}

TEST(MergeExtraMenu, TypesStatesAndIds) {
  TPopupMenu extra(nullptr);
  // Each row gives an item's properties and the type and state that its menu entry must show. A
  // caption of a single dash makes a separator.
  struct Row {
    const char* Caption;
    bool Checked, Enabled, Radio, Default;
    UINT Type, State;
  } const rows[] = {
      {"Plain", false, true, false, false, MFT_STRING, 0},
      {"-", false, true, false, false, MFT_SEPARATOR, 0},
      {"Checked", true, true, false, false, MFT_STRING, MFS_CHECKED},
      {"Off", false, false, false, false, MFT_STRING, MFS_DISABLED | MFS_GRAYED},
      {"Radio", false, true, true, false, MFT_STRING | MFT_RADIOCHECK, 0},
      {"Default", false, true, false, true, MFT_STRING, MFS_DEFAULT},
  };
  for (const Row& r : rows) {
    TMenuItem* item = NewItem(&extra, r.Caption, 0, r.Checked, r.Enabled, nullptr);
    item->SetRadioItem(r.Radio);
    item->SetDefault(r.Default);
    extra.Items()->Add(item);
  }
  // The popup's alignment is the only difference between the rounds. With paRight each entry also
  // carries the right-justify type.
  for (TPopupAlignment alignment : {paLeft, paRight}) {
    extra.SetAlignment(alignment);
    HMENU menu = CreatePopupMenu();
    TScopeExit destroy([&] { DestroyMenu(menu); });
    MENUITEMINFO taken;
    taken.fMask = MIIM_ID | MIIM_STRING;
    // Ids 1 and 3 are taken before the merge. The new items must go around them, which gives 2,
    // then 4 to 8.
    taken.wID = 1;
    taken.dwTypeData = const_cast<char*>("shell");
    InsertMenuItem(menu, 0, TRUE, &taken);
    taken.wID = 3;
    InsertMenuItem(menu, 1, TRUE, &taken);
    std::vector<UINT> ids;
    HMENU submenu = nullptr;
    MergeExtraMenu(menu, "Extra", ids, submenu, &extra);
    ASSERT_NE(submenu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 4);  // two items, the separator, the submenu
    EXPECT_EQ(ids, (std::vector<UINT>{2, 4, 5, 6, 7, 8}));
    ASSERT_EQ(GetMenuItemCount(submenu), int(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
      MENUITEMINFO mi;
      mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA;
      ASSERT_TRUE(GetMenuItemInfo(submenu, UINT(i), TRUE, &mi));
      const UINT type = rows[i].Type | (alignment == paRight ? MFT_RIGHTJUSTIFY : 0);
      EXPECT_EQ(mi.fType, type) << rows[i].Caption;
      EXPECT_EQ(mi.fState & (MFS_CHECKED | MFS_DEFAULT | MFS_GRAYED), rows[i].State) << rows[i].Caption;
      EXPECT_EQ(mi.wID, ids[i]);
      // Each entry carries the pointer to its menu item, so the item can be found again from the
      // entry.
      EXPECT_EQ(mi.dwItemData, ULONG_PTR(reinterpret_cast<uintptr_t>(extra.Items()->Items(int32_t(i)))));
    }
  }
}

// ---------------------------------------------------------------- the host over real items

struct HostOps : Ops {
  std::string savedRegistry;
  void SetUp() override {
    Ops::SetUp();
    savedRegistry = RegistryFileName();
    // Points the registry at a file in the temporary home, so the tests neither see nor change
    // keys from elsewhere, and each one starts without any.
    SetRegistryFileName((home / "registry").string());
  }
  void TearDown() override { SetRegistryFileName(savedRegistry); }
};

TEST_F(HostOps, StandardCommandsReachTheirEventsAndRenameFollowsTheSwitch) {
  const fs::path file = File(root / "a.jpg", "x");
  auto item = TNamespace::CreateForPath(file.string());
  auto folder = TNamespace::CreateForPath(root.string());
  TWinControl owner(nullptr);
  owner.SetParentWindow(GetDesktopWindow());
  TCommonShellContextMenu host(nullptr);
  int copies = 0;
  host.OnShellMenuCopy = [&](TCommonShellContextMenu*, IShellFolder* f, IDataObject* d, bool& handled) {
    ++copies;
    EXPECT_NE(f, nullptr);
    EXPECT_NE(d, nullptr);
    handled = false;  // done by us: the menu leaves it
  };
  OleSetClipboard(nullptr);
  // The folder is given by its absolute PIDL and the items relative to it. With a verb given, the
  // command runs without the menu being shown.
  EXPECT_TRUE(host.ShowContextMenuFor(&owner, folder->AbsolutePIDL(), nullptr, "copy", {item->RelativePIDL()}));
  EXPECT_EQ(copies, 1);
  EXPECT_FALSE(host.MultiParent);
  // The rename switch is on by default and adds this flag to the question put to the menu. Turning
  // it off removes the flag but leaves the verb working.
  EXPECT_TRUE(host.LastQueryFlags & CMF_CANRENAME);
  host.RenameMenuItem = false;
  EXPECT_TRUE(host.ShowContextMenuFor(&owner, folder->AbsolutePIDL(), nullptr, "copy", {item->RelativePIDL()}));
  EXPECT_FALSE(host.LastQueryFlags & CMF_CANRENAME);
  // A verb nothing knows invokes nothing and answers false; so does an exception in an event.
  EXPECT_FALSE(host.ShowContextMenuFor(&owner, folder->AbsolutePIDL(), nullptr, "frobnicate", {item->RelativePIDL()}));
  // An exception from an event does not leave the host. The call below answers false, as if the
  // command had failed.
  host.OnShellMenuCopy = [](TCommonShellContextMenu*, IShellFolder*, IDataObject*, bool&) {
    throw Exception("from the event");
  };
  EXPECT_FALSE(host.ShowContextMenuFor(&owner, folder->AbsolutePIDL(), nullptr, "copy", {item->RelativePIDL()}));
  // A missing owner is treated differently from a failing verb: it is an error of the caller and
  // comes out as an exception.
  EXPECT_THROW(host.ShowContextMenuFor(nullptr, folder->AbsolutePIDL(), nullptr, "copy", {item->RelativePIDL()}),
               EAssertionFailed);
}

TEST_F(HostOps, ClassKeysWithCurVerUnknownOnceAndPerceivedType) {
  TRegistryIniFile classes("", HKEY_CLASSES_ROOT);
  // The extension leads to a class, and the class's CurVer leads on to the newer one, so .jpg ends
  // at Viewer.Image.2 and Viewer.Image itself is not used. Its perceived type adds a second key
  // under SystemFileAssociations.
  classes.WriteString(".jpg", "", "Viewer.Image");
  classes.WriteString(".jpg", "PerceivedType", "image");
  classes.WriteString("Viewer.Image\\CurVer", "", "Viewer.Image.2");
  classes.WriteString("Viewer.Image", "", "Picture");
  classes.WriteString("Viewer.Image.2", "", "Picture, second");
  classes.WriteString(".png", "", "Viewer.Png");
  classes.WriteString("Viewer.Png", "", "PNG picture");
  classes.WriteString("SystemFileAssociations\\image", "", "");
  classes.WriteString("Unknown", "", "");
  classes.WriteString("*", "", "");
  const fs::path file = File(root / "a.jpg", "x");
  auto item = TNamespace::CreateForPath(file.string());
  auto folder = TNamespace::CreateForPath(root.string());
  TWinControl owner(nullptr);
  owner.SetParentWindow(GetDesktopWindow());
  TCommonShellContextMenu host(nullptr);
  // .png has a class without CurVer and gives that class. The last two have no entry at all and
  // both lead to Unknown, which must appear only once.
  for (const char* k : {".jpg", ".png", ".nothing", ".gone"}) host.AddKey(k);
  host.KeyFlags = 0x10 | 0x40;
  host.ShowContextMenuFor(&owner, folder->AbsolutePIDL(), nullptr, "copy", {item->RelativePIDL()});
  std::vector<std::string> keys = host.LastMenuKeys;
  // The test does not fix the order of the keys, only which of them there are.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"*", "Unknown", "Viewer.Png", "\\SystemFileAssociations\\image",
                                            "\\Viewer.Image.2"}));
}

TEST_F(HostOps, AFreshRegistryGivesNoKeysAndTheMenuStillWorks) {
  const fs::path file = File(root / "a.jpg", "x");
  auto item = TNamespace::CreateForPath(file.string());
  auto folder = TNamespace::CreateForPath(root.string());
  TWinControl owner(nullptr);
  owner.SetParentWindow(GetDesktopWindow());
  TCommonShellMultiParentContextMenu host(nullptr);
  host.LoadKeys(item.get());
  host.ShowContextMenuFor(&owner, folder->AbsolutePIDL(), nullptr, "copy", {item->RelativePIDL()});
  // None of the keys exists in the empty registry, so none is opened for the menu. The list of
  // names to look for is filled all the same.
  EXPECT_TRUE(host.LastMenuKeys.empty());
  EXPECT_EQ(host.KeyList, (std::vector<std::string>{"*", ".jpg", "AllFilesystemObjects"}));
}

TEST_F(HostOps, TheMultiParentFolderFaceAnswersADataObjectOfEveryItem) {
  File(root / "one" / "a.txt", "a");
  File(root / "two" / "b.txt", "b");
  auto a = TNamespace::CreateForPath((root / "one" / "a.txt").string());
  auto b = TNamespace::CreateForPath((root / "two" / "b.txt").string());
  TWinControl owner(nullptr);
  owner.SetParentWindow(GetDesktopWindow());
  TCommonShellContextMenu host(nullptr);
  // A verb nothing knows: the menu is made in the multi-parent mode, nothing runs.
  EXPECT_FALSE(host.ShowContextMenuFor(&owner, nullptr, nullptr, "frobnicate", {a->AbsolutePIDL(), b->AbsolutePIDL()}));
  ASSERT_TRUE(host.MultiParent);
  // The folder face keeps the items after the menu is gone.
  TComPtr<IDataObject> data;
  EXPECT_EQ(host.GetUIObjectOf(nullptr, 0, nullptr, IID_IDataObject, nullptr, data.put_void()), S_OK);
  ASSERT_TRUE(data);
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m;
  ASSERT_EQ(data->GetData(&f, &m), S_OK);
  // Reads the list back through the platform's own function. The order must be the one in which
  // the items were passed.
  const std::optional<std::vector<std::string>> files = FilesOfDataObject(data.get());
  ReleaseStgMedium(&m);
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, (std::vector<std::string>{(root / "one" / "a.txt").string(), (root / "two" / "b.txt").string()}));
  TComPtr<IDropTarget> drop;
  EXPECT_EQ(host.GetUIObjectOf(nullptr, 0, nullptr, IID_IDropTarget, nullptr, drop.put_void()), S_OK);
  // With pasting switched off the host no longer offers itself as a drop target, so the same
  // question now fails.
  host.PasteMenuItem = false;
  TComPtr<IDropTarget> none;
  EXPECT_EQ(host.GetUIObjectOf(nullptr, 0, nullptr, IID_IDropTarget, nullptr, none.put_void()), E_NOINTERFACE);
  // Its drop-target face only says yes to entering.
  EXPECT_EQ(host.DragEnter(nullptr, 0, {}, nullptr), S_OK);
  EXPECT_EQ(host.DragOver(0, {}, nullptr), E_NOTIMPL);
  EXPECT_EQ(host.Drop(nullptr, 0, {}, nullptr), E_NOTIMPL);
  // Without RefCounted the references are not counted.
  EXPECT_EQ(host.AddRef(), ULONG(-1));
  EXPECT_EQ(host.Release(), ULONG(-1));
}

}  // namespace

namespace {

TEST_F(Ops, ShellLinkOnlyForLinksAndReadAfresh) {
  const fs::path a = File(root / "a.jpg", "a"), b = File(root / "b.jpg", "b");
  fs::create_symlink(a, root / "link.jpg");
  auto link = TNamespace::CreateForPath((root / "link.jpg").string());
  auto plain = TNamespace::CreateForPath(a.string());
  // A file that is not a link has no link object, so callers have to expect null.
  EXPECT_EQ(plain->ShellLink(), nullptr);
  ASSERT_TRUE(link->Link());
  TShShellLink* read = link->ShellLink();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->TargetPath, a.string());
  // Retargeted meanwhile: the next call reads the file again.
  fs::remove(root / "link.jpg");
  fs::create_symlink(b, root / "link.jpg");
  // The link is read from disk at each call, so a new target is seen without making a new
  // namespace.
  EXPECT_EQ(link->ShellLink()->TargetPath, b.string());
  EXPECT_FALSE(link->InfoTip().empty());
}

// Our folders report no property sheets; these items claim one.
struct WithSheet : TNamespace {
  // The namespace made for the path is a temporary that dies with its PIDL at the end of the
  // expression. The copy gives this item a PIDL of its own.
  explicit WithSheet(const fs::path& p)
      : TNamespace(CommonPIDLManager->CopyPIDL(TNamespace::CreateForPath(p.string())->AbsolutePIDL()), nullptr) {}
  bool HasPropSheet() override { return true; }
};

TEST_F(Ops, PropertySheetsOfSeveralItemsInOneBox) {
  const fs::path a = File(root / "a.jpg", "a"), b = File(root / "b.jpg", "bb");
  auto plain = TNamespace::CreateForPath(a.string());
  // An item without a property sheet makes the call fail before a box is shown.
  EXPECT_FALSE(plain->ShowPropertySheetForItems({plain.get()}, true, false));
  auto na = std::make_unique<WithSheet>(a);
  auto nb = std::make_unique<WithSheet>(b);
  std::vector<std::string> boxes;
  SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  TScopeExit unhook([] { SetMessageBoxHook(nullptr); });
  EXPECT_TRUE(na->ShowPropertySheetForItems({na.get(), nb.get()}, true, false));
  // Two items give a single box that names both files, not one box each.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("a.jpg"), std::string::npos);
  EXPECT_NE(boxes[0].find("b.jpg"), std::string::npos);
  EXPECT_FALSE(na->ShowPropertySheetForItems({}, true, false));
}

}  // namespace

namespace {

// The folder's icon answers of a case: closed and open indexes.
struct IconDouble : TUncountedObject<IShellIcon> {
  // The two answers of the folder. A case may change them after the first question to tell a kept
  // index from a new one.
  int32_t Closed = 0, Open = 0;
  int Calls = 0;
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetIconOf(PCIDL, UINT flags, int32_t* index) override {
    // Counts the questions, so a test can show that a cached index is given without asking again.
    ++Calls;
    *index = (flags & GIL_OPENICON) ? Open : Closed;
    return S_OK;
  }
};

struct IconNamespace : TNamespace {
  // Borrowed from the case, which declares it before the namespace.
  IconDouble* Icons;
  IconNamespace(IconDouble* icons, const fs::path& p)
      : TNamespace(CommonPIDLManager->CopyPIDL(TNamespace::CreateForPath(p.string())->AbsolutePIDL()), nullptr),
        Icons(icons) {}
  // The namespace asks for its icon through this getter, so replacing it lets the double answer
  // for a real file.
  IShellIcon* ShellIconInterface() override { return Icons; }
};

TEST_F(Ops, AnOpenIconOfZeroTakesTheClosedOne) {
  const fs::path file = File(root / "a.jpg", "x");
  // An open index of 0 counts as no icon: with 5 and 6 the answer is 6, with 5 and 0 it is the
  // closed 5.
  struct Case {
    int32_t Closed, Open, Expected;
  } const cases[] = {{5, 6, 6}, {5, 0, 5}};
  for (const Case& c : cases) {
    IconDouble icons;
    icons.Closed = c.Closed;
    icons.Open = c.Open;
    IconNamespace ns(&icons, file);
    EXPECT_EQ(ns.IconIndexOf(true, 0, false), c.Expected);
    EXPECT_EQ(ns.IconIndexOf(false, 0, false), c.Closed);
    const int calls = icons.Calls;
    // Changes what the folder would answer now. The cached call still gives the old index without
    // a question, and only the forced one sees 77 and stores it.
    icons.Closed = 77;
    EXPECT_EQ(ns.IconIndexOf(false, 0, false), c.Closed);  // cached
    EXPECT_EQ(icons.Calls, calls);
    EXPECT_EQ(ns.IconIndexOf(false, 0, true), 77);  // refreshed
    EXPECT_EQ(ns.BaseIconIndex(), 77);
  }
}

}  // namespace
