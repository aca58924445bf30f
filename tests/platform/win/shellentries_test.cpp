// The module table's shell entries: which modules are loaded or loadable,
// wrappers and "not implemented" stubs, the name that must stay unfound,
// the PIDL ordinals, and clipboard-format numbers past 16 bits.
#include "platform/win/shellentries.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/classes/threads.h"
#include "platform/rtl/taskmem.h"
#include "platform/shell/changenotify.h"
#include "platform/shell/pidl.h"
#include "platform/shell/shellexec.h"
#include "platform/shell/shellinfo.h"
#include "platform/shell/shellpaths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"
#include "tests/platform/win/wintest.h"

using namespace win;

namespace {

// GetModuleHandle finds a module only if it is already loaded and adds no use, so nothing has to
// be freed here. A module that is not loaded and a name that is not exported both end as null. F
// is not checked against the export, so the caller must pick the matching function type.
template <class F>
F Entry(LPCSTR module, LPCSTR name) {
  HMODULE m = GetModuleHandle(module);
  return m ? reinterpret_cast<F>(GetProcAddress(m, name)) : nullptr;
}

// Fills in just the kind and the name, without asking the file system, so the lists built from it
// may name folders that do not exist.
TPidlItem Dir(const std::string& name) {
  TPidlItem it;
  it.Kind = pkDirectory;
  it.Name = name;
  return it;
}

}  // namespace

TEST(ShellModules, PlatformModulesAreLoadedAndOptionalOnesLoadable) {
  // Each load is paired with a free, so the use counts are the same after the loop as before it.
  for (LPCSTR name : {"shell32.dll", "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll"}) {
    HMODULE m = LoadLibrary(name);
    EXPECT_NE(m, nullptr) << name;
    FreeLibrary(m);
  }
  for (LPCSTR name : {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll"})
    EXPECT_NE(GetModuleHandle(name), nullptr) << name << " is there from the start";
  for (LPCSTR name : {"shlwapi.dll", "Userenv.dll", "comctl32.dll"}) {
    // The loop below counts uses from zero, so a use left behind by another test stops this one
    // here.
    ASSERT_EQ(GetModuleHandle(name), nullptr) << name << " waits for LoadLibrary";
    // Taken as a baseline, because the count is compared as a difference and may already be above
    // zero.
    const int loads = ModuleLoadCount(name);
    HMODULE a = LoadLibrary(name);
    ASSERT_NE(a, nullptr) << name;
    std::string upper = name;
    // toupper is defined only for unsigned char values and EOF, so the character is made unsigned
    // first.
    for (char& c : upper) c = char(std::toupper(uint8_t(c)));
    EXPECT_EQ(LoadLibrary(upper.c_str()), a) << "names ignore case";
    EXPECT_EQ(ModuleLoadCount(name), loads + 1) << "the second load only counts a use";
    // Two loads need two frees: after the first the handle is still found, after the second the
    // module is gone.
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(GetModuleHandle(name), a) << "one use left";
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(GetModuleHandle(name), nullptr);
  }
  // Both uses of comctl32.dll were given back in the loop above, so the version is read from a
  // module that is not loaded at this point.
  EXPECT_EQ(GetModuleFileVersion("COMCTL32.DLL"), DWORD(0x0006000A));
  EXPECT_EQ(GetModuleFileVersion("uxtheme.dll"), 0xFFFFFFFFu);
}

TEST(ShellModules, BoundNamesStubsAndTheNameThatStaysUnfound) {
  // A wrapper.
  auto expand = Entry<PFN_ExpandEnvironmentStringsW>("kernel32", "ExpandEnvironmentStringsW");
  ASSERT_NE(expand, nullptr);
  ScopedEnv env;
  // ScopedEnv has to hold the variable before the first expansion; the size checks below count on
  // its value being 16 bytes long.
  env.Set("DX_PICTURES", "/home/ada/Bilder");
  char buf[64];
  // The count includes the terminator: 16 for the folder, 6 for "/a.mpo", a space, 18 for the
  // unset name with its percent signs, a space, 4 for "100%", and 1 make 47. Unset names and a
  // lone percent sign are copied as they stand.
  EXPECT_EQ(expand("%DX_PICTURES%/a.mpo %NOT_SET_ANYWHERE% 100%", buf, sizeof buf), 47u);
  EXPECT_STREQ(buf, "/home/ada/Bilder/a.mpo %NOT_SET_ANYWHERE% 100%");
  // 16 bytes and the terminator make 17. A caller sees that its buffer was too small because the
  // result exceeds the size it passed.
  EXPECT_EQ(expand("%DX_PICTURES%", buf, 4), 17u) << "the size it needs, nothing written past 4";

  // Stubs: the failure value with ERROR_CALL_NOT_IMPLEMENTED, E_NOTIMPL, or the error itself.
  SetLastError(0);
  auto createFile = Entry<PFN_CreateFileW>("kernel32", "CreateFileW");
  ASSERT_NE(createFile, nullptr);
  // This function reports failure as INVALID_HANDLE_VALUE, not null, so a caller that tests for
  // null would take the failure for a handle.
  EXPECT_EQ(createFile("/tmp/x", 0, 0, nullptr, 3, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  auto windowsDir = Entry<PFN_GetFolderW>("kernel32", "GetWindowsDirectoryW");
  ASSERT_NE(windowsDir, nullptr);
  EXPECT_EQ(windowsDir(buf, sizeof buf), 0u);
  auto regOpen = Entry<PFN_RegOpenKeyW>("advapi32", "RegOpenKeyW");
  ASSERT_NE(regOpen, nullptr);
  // Starts as a non-null marker, so the check below can tell that the call itself cleared the out
  // value.
  HANDLE key = reinterpret_cast<HANDLE>(1);
  // Registry functions return the error code directly, so the result is compared with the code and
  // GetLastError is not asked.
  EXPECT_EQ(regOpen(nullptr, "Software", &key), int32_t(ERROR_INVALID_HANDLE)) << "null is no key";
  EXPECT_EQ(key, nullptr);

  HMODULE shell32 = LoadLibrary("shell32.dll");
  ASSERT_NE(shell32, nullptr);
  auto drag = reinterpret_cast<PFN_SHDoDragDrop>(GetProcAddress(shell32, "SHDoDragDrop"));
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag(nullptr, nullptr, nullptr, 1, nullptr), E_NOTIMPL);
  auto known = reinterpret_cast<PFN_SHGetKnownFolderPath>(GetProcAddress(shell32, "SHGetKnownFolderPath"));
  ASSERT_NE(known, nullptr);
  // Points at a real buffer first; with null the clearing checked below could not be seen.
  char* path = buf;
  EXPECT_EQ(known(nullptr, 0, nullptr, &path), E_NOTIMPL);
  EXPECT_EQ(path, nullptr) << "the out value is cleared";
  FreeLibrary(shell32);

  // An absent name differs from a stub: the lookup itself gives null, so a caller can notice
  // before calling. GetTempPathW on the next line shows that the lookup in kernel32 works and that
  // the null is due to the name.
  EXPECT_EQ(Entry<void*>("kernel32", "GetCurrentDirW"), nullptr);
  EXPECT_NE(Entry<void*>("kernel32", "GetTempPathW"), nullptr);
}

TEST(ShellModules, FileSearchAttributesAndItemData) {
  testsupport::TempDir t;
  // "stereo" is 6 bytes long, the size expected from both the file search and the item data.
  testsupport::WriteFileBytes(t / "a.mpo", "stereo");
  std::filesystem::create_directories(t / "dir");
  auto first = Entry<PFN_FindFirstFileW>("kernel32", "FindFirstFileW");
  auto next = Entry<PFN_FindNextFileW>("kernel32", "FindNextFileW");
  auto close = Entry<PFN_FindClose>("kernel32", "FindClose");
  auto attrs = Entry<PFN_GetFileAttributesW>("kernel32", "GetFileAttributesW");
  auto space = Entry<PFN_GetDiskFreeSpaceExW>("kernel32", "GetDiskFreeSpaceExW");
  HMODULE shell32 = LoadLibrary("shell32.dll");
  auto data = reinterpret_cast<PFN_SHGetDataFromIDListW>(GetProcAddress(shell32, "SHGetDataFromIDListW"));
  auto info = reinterpret_cast<PFN_SHGetFileInfoW>(GetProcAddress(shell32, "SHGetFileInfoW"));
  auto path = reinterpret_cast<PFN_SHGetPathFromIDListW>(GetProcAddress(shell32, "SHGetPathFromIDListW"));
  // All the pointers are checked together before the first call, since a missing entry would
  // otherwise be called through null.
  ASSERT_TRUE(first && next && close && attrs && space && data && info && path);

  TWin32FindData d;
  HANDLE h = first((t / "*.mpo").string(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.cFileName, "a.mpo");
  EXPECT_EQ(d.nFileSize, 6u);
  SetLastError(0);
  // The folder holds one file that fits the mask, so the second step ends the search. The last
  // error was reset just before, so the code read next was set by this call.
  EXPECT_FALSE(next(h, &d));
  EXPECT_EQ(GetLastError(), 18u) << "no more files";
  EXPECT_TRUE(close(h));
  // A search that fails to start gives no handle, so there is nothing to close.
  EXPECT_EQ(first((t / "none" / "*").string(), &d), INVALID_HANDLE_VALUE);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_EQ(attrs((t / "dir").string()), 0x10u);
  EXPECT_EQ(attrs((t / "gone").string()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), 2u);
  uint64_t avail = 0, total = 0, free = 0;
  EXPECT_TRUE(space(t.Path().string(), &avail, &total, &free));
  EXPECT_GT(total, 0u);

  // Item data from a list's snapshot, and file information by path and by list.
  const auto items = ItemsOfPath((t / "a.mpo").string());
  // The result is dereferenced on the next line, so an empty one has to stop the test here.
  ASSERT_TRUE(items);
  // The list is allocated here and belongs to the test until TaskMemFree below.
  PIDL pidl = PidlCreate(*items);
  TWin32FindData fd;
  // The third argument picks the record to fill: 1 gives find data, 3 further down gives a
  // description id. The size passed must match that record.
  ASSERT_EQ(data(nullptr, pidl, 1, &fd, sizeof fd), S_OK);
  EXPECT_EQ(fd.cFileName, "a.mpo");
  EXPECT_EQ(fd.nFileSize, 6u);
  EXPECT_EQ(data(nullptr, pidl, 1, &fd, 16), E_INVALIDARG) << "a record too small";
  SHDESCRIPTIONID id;
  ASSERT_EQ(data(nullptr, pidl, 3, &id, sizeof id), S_OK);
  EXPECT_EQ(id.dwDescriptionId, uint32_t(SHDID_FS_FILE));
  // The path call takes no buffer size, so the buffer must be large enough from the start.
  char buffer[260];
  ASSERT_TRUE(path(pidl, buffer));
  EXPECT_EQ(std::string(buffer), (t / "a.mpo").string());
  SHFILEINFOW fi;
  // The first parameter is typed as text, but SHGFI_PIDL makes the call read it as an item list.
  // The cast is right only together with that flag.
  EXPECT_NE(info(reinterpret_cast<const char*>(pidl), 0, &fi, sizeof fi, SHGFI_PIDL | SHGFI_TYPENAME), 0u);
  EXPECT_EQ(fi.szTypeName, "") << "files leave the type to the caller's fallback";
  EXPECT_NE(info((t / "dir").c_str(), 0, &fi, sizeof fi, SHGFI_TYPENAME | SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX), 0u);
  EXPECT_EQ(fi.szTypeName, "Folder");
  EXPECT_EQ(fi.szDisplayName, "dir");
  EXPECT_EQ(fi.iIcon, SYSICON_FOLDER);
  EXPECT_EQ(info((t / "gone").c_str(), 0, &fi, sizeof fi, SHGFI_TYPENAME), 0u);
  // With SHGFI_USEFILEATTRIBUTES the path need not exist; the answer comes from the name and the
  // attributes passed. The call before it, without the flag, fails for a missing file.
  EXPECT_NE(info("/nowhere/x.jpg", 0, &fi, sizeof fi, SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX), 0u);
  EXPECT_EQ(fi.iIcon, SYSICON_FILE);
  TaskMemFree(pidl);

  // Opening and file operations reach the shell's own; nothing is started for a missing file.
  auto exec = reinterpret_cast<PFN_ShellExecuteW>(GetProcAddress(shell32, "ShellExecuteW"));
  auto fileOp = reinterpret_cast<PFN_SHFileOperationW>(GetProcAddress(shell32, "SHFileOperationW"));
  ASSERT_TRUE(exec && fileOp);
  // The result has a handle's type but carries a number, so it is converted before the comparison.
  EXPECT_EQ(reinterpret_cast<intptr_t>(exec(nullptr, "open", (t / "gone.jpg").string(), "", "", 1)), SE_ERR_FNF);
  EXPECT_EQ(GetLastError(), 2u);
  // Path lists end with an empty entry, hence the two null characters. Both strings must outlive
  // the call, because the structure only points into them.
  const std::string from = (t / "a.mpo").string() + '\0' + '\0', to = (t / "b.mpo").string() + '\0' + '\0';
  SHFILEOPSTRUCTW op;
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  // Zero means success here, the reverse of the BOOL functions above.
  EXPECT_EQ(fileOp(&op), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(t / "b.mpo"), "stereo");
  FreeLibrary(shell32);
}

TEST(ShellModules, ThePidlOrdinalsAndTheirAbsence) {
  HMODULE shell32 = LoadLibrary("shell32.dll");
  ASSERT_NE(shell32, nullptr);
  // MAKEINTRESOURCE puts the ordinal where the name pointer would go, so GetProcAddress searches
  // by number.
  auto equal = reinterpret_cast<PFN_ILIsEqual>(GetProcAddress(shell32, MAKEINTRESOURCE(21)));
  auto parent = reinterpret_cast<PFN_ILIsParent>(GetProcAddress(shell32, MAKEINTRESOURCE(23)));
  ASSERT_NE(equal, nullptr);
  ASSERT_NE(parent, nullptr);
  // The first list is [home], the second [home, ada], so the first is the direct parent of the
  // second.
  PIDL a = PidlCreate({Dir("home")}), b = PidlCreate({Dir("home"), Dir("ada")});
  EXPECT_TRUE(equal(a, a));
  EXPECT_FALSE(equal(a, b));
  // TRUE accepts a direct parent only, which one level apart satisfies. FALSE in the next check
  // would accept any ancestor, and the longer list is still none of the shorter one.
  EXPECT_TRUE(parent(a, b, TRUE));
  EXPECT_FALSE(parent(b, a, FALSE));
  TaskMemFree(a);
  TaskMemFree(b);
  // 0xFFFF is the largest ordinal that fits, and 0 is the same as a null name pointer, so the
  // lookup has to answer null without reading a name.
  for (uintptr_t ordinal : {700, 747, 0xFFFF, 0})
    EXPECT_EQ(GetProcAddress(shell32, MAKEINTRESOURCE(ordinal)), nullptr) << ordinal;
  FreeLibrary(shell32);

  // A platform whose shell lacks ordinal 21: the lookup finds nothing.
  std::vector<ModuleDefinition> reduced = PlatformModules();
  // Works on a copy of the table and drops ordinal 21 from every module in it, not just the shell.
  for (ModuleDefinition& m : reduced)
    std::erase_if(m.Exports, [](const ModuleExport& x) { return x.Ordinal == 21; });
  // Declared before the load, so the reduced table is still in place when the module is freed at
  // the end.
  ScopedModuleTable table(std::move(reduced));
  HMODULE lean = LoadLibrary("shell32");
  ASSERT_NE(lean, nullptr);
  EXPECT_EQ(GetProcAddress(lean, MAKEINTRESOURCE(21)), nullptr);
  // Ordinal 23 is still found, so the null above comes from the one dropped entry and not from a
  // failed table.
  EXPECT_NE(GetProcAddress(lean, MAKEINTRESOURCE(23)), nullptr);
  FreeLibrary(lean);
}

TEST(ShellModules, TextWrappers) {
  auto cpyn = Entry<PFN_lstrcpynW>("kernel32", "lstrcpynW");
  auto upper = Entry<PFN_CharBuffW>("user32", "CharUpperBuffW");
  auto cmpi = Entry<PFN_lstrcmpW>("kernel32", "lstrcmpiW");
  auto tryEnter = Entry<PFN_TryEnterCriticalSection>("kernel32", "TryEnterCriticalSection");
  HMODULE shlwapi = LoadLibrary("shlwapi.dll");
  auto match = reinterpret_cast<PFN_PathMatchSpec>(GetProcAddress(shlwapi, "PathMatchSpecW"));
  ASSERT_TRUE(cpyn && upper && cmpi && match && tryEnter);

  char buf[8];
  // Sizes count bytes of UTF-8, terminator included: "B" takes 1, "ä" 2 and the terminator 1,
  // which fills 4 exactly.
  EXPECT_EQ(cpyn(buf, "Bäume", 4), buf);
  EXPECT_STREQ(buf, "B\xC3\xA4") << "three bytes, the ä whole";
  EXPECT_EQ(cpyn(buf, "Bäume", 3), buf);
  EXPECT_STREQ(buf, "B") << "two bytes would split the ä";
  // A size of 0 leaves no room even for the terminator, so the call fails instead of returning the
  // buffer.
  EXPECT_EQ(cpyn(buf, "x", 0), nullptr);

  // An array, not a pointer to a literal, because the conversion writes in place. The length is 11
  // bytes without the terminator and must stay the same.
  char text[] = "straße äb";
  EXPECT_EQ(upper(text, DWORD(std::strlen(text))), DWORD(std::strlen(text)));
  EXPECT_STREQ(text, "STRAßE ÄB") << "ß has no upper case of its own length";
  // Each pair of letters differs in case, also the two-byte "Ä", so folding ASCII alone would not
  // make them equal.
  EXPECT_EQ(cmpi("Äpfel", "äPFEL"), 0);
  EXPECT_LT(cmpi("a", "b"), 0);

  // A semicolon separates alternatives, "?" needs exactly one character, "*" also spans dots, and
  // an empty pattern matches nothing.
  const struct {
    const char *File, *Spec;
    BOOL Match;
  } rows[] = {{"IMG_1.MPO", "*.mpo", TRUE}, {"a.jps", "*.mpo;*.jps", TRUE}, {"a.jpg", "*.mpo; *.jps", FALSE},
              {"ab", "a?", TRUE},           {"a", "a?", FALSE},             {"x.tar.gz", "*.gz", TRUE},
              {"anything", "*", TRUE},      {"a", "", FALSE}};
  // Compared for equality with TRUE, so a match must return exactly 1 and not just some nonzero
  // value.
  for (const auto& r : rows) EXPECT_EQ(match(r.File, r.Spec), r.Match) << r.File << " " << r.Spec;
  FreeLibrary(shlwapi);

  TCriticalSection cs;
  // A successful try owns the section, so it is paired with Leave before the object goes out of
  // scope.
  EXPECT_TRUE(tryEnter(&cs));
  cs.Leave();
  EXPECT_FALSE(tryEnter(nullptr));
}

// Index 1 gives 0x10000, the first number that no longer fits 16 bits; index 0 would still give
// 0xFFFF.
UINT Past16Bits(size_t index) { return UINT(0xFFFF + index); }
// The allocator is a plain function pointer and its lambda can capture nothing, so the number to
// hand out is passed through this global.
UINT g_taken = 0;

TEST(ShellModules, ClipboardFormatNumbersComeFromTheInjectedAllocator) {
  const UINT before = RegisterClipboardFormat("Shell IDList Array");
  ASSERT_NE(before, 0u);
  // The allocator is shared state and has to be put back below. From here to that point there are
  // only EXPECT checks, since a failed ASSERT would return early and leave it replaced.
  AtomIdAllocator old = SetAtomIdAllocator(&Past16Bits);
  const UINT big = RegisterClipboardFormat("Duplexion Test Format Past 16 Bits");
  EXPECT_GE(big, 0x10000u);
  EXPECT_EQ(RegisterWindowMessage("duplexion test format past 16 bits"), big) << "one table, names ignore case";
  EXPECT_EQ(RegisterClipboardFormat("Shell IDList Array"), before) << "a known name keeps its number";
  char name[64];
  EXPECT_GT(GetClipboardFormatName(big, name, sizeof name), 0);
  // The spelling of the first registration is kept, although the name was used in lower case
  // since.
  EXPECT_STREQ(name, "Duplexion Test Format Past 16 Bits");
  g_taken = before;
  EXPECT_EQ(SetAtomIdAllocator([](size_t) { return g_taken; }), &Past16Bits);
  // Registration fails with 0 rather than letting two names share one number.
  EXPECT_EQ(RegisterClipboardFormat("Duplexion Test Format Taken Number"), 0u) << "that number names another format";
  SetAtomIdAllocator(old);
  const UINT next = RegisterClipboardFormat("Duplexion Test Format After");
  // Back on the old allocator, numbers fall in the usual range 0xC000 to 0xFFFF and do not carry
  // on from the large one.
  EXPECT_GE(next, 0xC000u);
  EXPECT_LT(next, 0x10000u);
}

// The change-notification ordinals with a real window: a file created in a
// watched folder reaches the window as its registered message.
class ShellChangeWindow : public wintest::WinTest {};

TEST_F(ShellChangeWindow, FileCreatedInAWatchedFolderReachesTheWindow) {
  HMODULE shell32 = LoadLibrary("shell32.dll");
  auto reg = reinterpret_cast<PFN_SHChangeNotifyRegister>(GetProcAddress(shell32, MAKEINTRESOURCE(2)));
  auto dereg = reinterpret_cast<PFN_SHChangeNotifyDeregister>(GetProcAddress(shell32, MAKEINTRESOURCE(4)));
  auto lock = reinterpret_cast<PFN_SHChangeNotification_Lock>(GetProcAddress(shell32, MAKEINTRESOURCE(644)));
  auto unlock = reinterpret_cast<PFN_SHChangeNotification_Unlock>(GetProcAddress(shell32, MAKEINTRESOURCE(645)));
  auto iconInit = reinterpret_cast<PFN_FileIconInit>(GetProcAddress(shell32, MAKEINTRESOURCE(660)));
  ASSERT_TRUE(reg && dereg && lock && unlock && iconInit);
  EXPECT_TRUE(iconInit(TRUE));

  testsupport::TempDir t;
  constexpr UINT kMsg = 0x8033;
  std::string created;
  int32_t event = 0;
  // Returning nullopt leaves a message to the normal handling, which creation of the window
  // depends on.
  HWND w = Make(WS_OVERLAPPEDWINDOW, {0, 0, 100, 100}, nullptr, [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (m != kMsg) return std::nullopt;
    uint8_t** pidls = nullptr;
    // With the new delivery the message carries a handle and a number, not item lists. Locking
    // turns them into the lists and the event, which are valid until the unlock; that is why the
    // path is copied out first.
    HANDLE l = lock(reinterpret_cast<HANDLE>(wp), DWORD(lp), &pidls, &event);
    if (!l) return 0;
    char path[260];
    if (SHGetPathFromIDListW(pidls[0], path)) created = path;
    unlock(l);
    return 0;
  });
  PIDL folder = PidlCreate(*ItemsOfPath(t.Path().string()));
  // The 0 asks for the folder itself without its subfolders, which is enough for a file created
  // directly in it.
  SHChangeNotifyEntry entry{folder, 0};
  const DWORD id = reg(w, SHCNRF_ShellLevel | SHCNRF_NewDelivery, SHCNE_CREATE, kMsg, 1, &entry);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(reg(nullptr, SHCNRF_ShellLevel, SHCNE_CREATE, kMsg, 1, &entry), 0u) << "no window, no registration";
  // The file is written only after the registration, otherwise its creation would go unreported.
  testsupport::WriteFileBytes(t / "new.mpo", "x");
  // The message arrives while the loop pumps, so the test waits for the handler's result up to a
  // limit.
  EXPECT_TRUE(PumpUntil([&] { return !created.empty(); }, 5000));
  EXPECT_EQ(created, (t / "new.mpo").string());
  EXPECT_EQ(event, SHCNE_CREATE);
  EXPECT_TRUE(dereg(id));
  // The first call used up the registration, so the same id is unknown now.
  EXPECT_FALSE(dereg(id));
  // The entry points at this list, so it is freed only after the registration has ended.
  TaskMemFree(folder);
  FreeLibrary(shell32);
}
