// The shell library's run-time entry points: thin wrappers where Linux has
// the thing, "not implemented" answers where it has not.
#include "platform/win/shellentries.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/classes/threads.h"
#include "platform/gdi/text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"
#include "platform/shell/changenotify.h"
#include "platform/shell/pidl.h"
#include "platform/shell/shell.h"
#include "platform/shell/shellexec.h"
#include "platform/shell/shellinfo.h"
#include "platform/shell/shellpaths.h"
#include "platform/shell/volumes.h"
#include "platform/win/winreg.h"

namespace win {

namespace {

// Builds the per-module export tables through which the shell library finds its calls by name or
// ordinal, and supplies functions for them to point to. ShellModuleExports pairs names with
// addresses; Addr drops an address's type, so a cast to a PFN_ type before it is the signature
// check. Wrappers adapt types and hand on to the platform's shell code, while StubOf makes fixed
// failure answers. File and launch failures leave their code in t_lastError, which belongs to the
// calling thread. Two atomic slots serve ordinals 701 and 716, so SetFolderMenuEntries must run
// before either is called.
thread_local uint32_t t_lastError = ERROR_SUCCESS;

// Nothing checks the signature once the type is gone. Callers therefore static_cast a wrapper to
// its PFN_ type first, which stops compiling when the wrapper and the declared type drift apart.
template <class F>
FARPROC Addr(F f) {
  return reinterpret_cast<FARPROC>(f);
}

// A stub with the entry point's exact signature answering V.
template <class F, intptr_t V, bool SetsLastError>
struct StubOf;
// Takes a function pointer type apart so that Call gets the same parameters and result. The
// primary template has no body, so an F that is not a plain function pointer fails to compile.
template <class R, class... A, intptr_t V, bool SetsLastError>
struct StubOf<R (*)(A...), V, SetsLastError> {
  static R Call(A...) {
    if (SetsLastError) SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    // The choice must be made at compile time: reinterpret_cast from intptr_t to a different
    // integer type such as BOOL is ill-formed, so that branch has to be discarded for results that
    // are not pointers.
    if constexpr (std::is_pointer_v<R>) return reinterpret_cast<R>(V);
    else return R(V);
  }
};
// Failure must be the value that callers of F test for: FALSE for a BOOL, 0 for a length,
// kInvalidHandle for a search or file handle. Entries with the same F and Failure share one
// function, as GetSystemDirectoryW and GetWindowsDirectoryW do.
template <class F, intptr_t Failure>
FARPROC Fails() {
  return Addr(&StubOf<F, Failure, true>::Call);
}
// For calls with an HRESULT: the result itself carries the reason, so the thread's last error
// stays as it was.
template <class F>
FARPROC NotImpl() {
  return Addr(&StubOf<F, E_NOTIMPL, false>::Call);
}

// The integer form of INVALID_HANDLE_VALUE. A pointer made by reinterpret_cast cannot be a
// template argument, so StubOf turns this into the handle inside Call.
constexpr intptr_t kInvalidHandle = -1;

// Copies text with its NUL into buffer of size bytes; the length without the
// NUL, or the size it needs (NUL included) when it does not fit.
DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
  // With a buffer, a result below size means success. A five-byte text needs size 6 and then
  // answers 5; with size 5 it answers 6 and the buffer is left untouched.
  if (!buffer || text.size() + 1 > size) return DWORD(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return DWORD(text.size());
}

// Decoding first lets comparison and wildcards work on characters instead of UTF-8 bytes. Case is
// folded one code point to one code point, so folding never changes the number of characters.
std::u32string Folded(std::string_view s, bool ignoreCase) {
  std::u32string u = Utf8ToUtf32(s);
  if (ignoreCase)
    for (char32_t& c : u) c = CpUpperChar(c);
  return u;
}
int Compare(std::string_view a, std::string_view b, bool ignoreCase) {
  // A text that is a prefix of the other sorts first. Case can turn the order round: "B" against
  // "a" gives -1 by code point (66 < 97), but 1 when ignoring case, since "a" is then compared as
  // "A" (65).
  const std::u32string x = Folded(a, ignoreCase), y = Folded(b, ignoreCase);
  return x < y ? -1 : x == y ? 0 : 1;
}

// Kernel32's text calls compare code point by code point.
int LinuxLstrcmpW(std::string_view a, std::string_view b) { return Compare(a, b, false); }
int LinuxLstrcmpiW(std::string_view a, std::string_view b) { return Compare(a, b, true); }

// At most size - 1 bytes and never half a character, then the NUL.
char* LinuxLstrcpynW(char* dst, std::string_view src, int size) {
  // size counts the NUL, so a size of 0 has no room even for that. Without this test, size - 1
  // would become a huge count when converted to size_t.
  if (!dst || size <= 0) return nullptr;
  // src[n] is the first byte left out. If it is a continuation byte, the cut falls inside a
  // character and n moves back to the lead byte. For "aé" (61 C3 A9) and size 3, n starts at 2,
  // meets A9, drops to 1 and only "a" is copied. A text that fits whole has n equal to its size
  // and is not shortened.
  size_t n = std::min(src.size(), size_t(size - 1));
  while (n > 0 && n < src.size() && (uint8_t(src[n]) & 0xC0) == 0x80) --n;
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
  return dst;
}
// No size is passed, so dst must have room for src.size() + 1 bytes and must not overlap src. The
// view's length sets the count, so src itself needs no NUL.
char* LinuxLstrcpyW(char* dst, std::string_view src) {
  if (!dst) return nullptr;
  std::memcpy(dst, src.data(), src.size());
  dst[src.size()] = 0;
  return dst;
}

UINT LinuxGetDriveTypeW(std::string_view root) { return UINT(::GetDriveTypeW(root)); }

// File searches, attributes and disk space: the calls of platform/shell/fileapi.h
// with their error as the thread's last error.
template <class T>
T WithLastError(T result, bool failed) {
  // The failure flag comes separately because the failure value differs by call: FALSE,
  // INVALID_HANDLE_VALUE or INVALID_FILE_ATTRIBUTES. A success leaves the previous last error
  // standing.
  if (failed) SetLastError(ShellFileError());
  return result;
}
HANDLE LinuxFindFirstFileW(std::string_view pattern, void* findData) {
  const TFindHandle h = ::FindFirstFileW(pattern, static_cast<TWin32FindData*>(findData));
  // The failure value is translated by name, not cast, so callers can test for
  // INVALID_HANDLE_VALUE whatever kInvalidFindHandle is. A good handle travels as a plain cast,
  // which LinuxFindNextFileW and LinuxFindClose reverse.
  return WithLastError(h == kInvalidFindHandle ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(h),
                       h == kInvalidFindHandle);
}
BOOL LinuxFindNextFileW(HANDLE find, void* findData) {
  const bool ok = ::FindNextFileW(reinterpret_cast<TFindHandle>(find), static_cast<TWin32FindData*>(findData));
  return WithLastError(ok ? TRUE : FALSE, !ok);
}
BOOL LinuxFindClose(HANDLE find) {
  const bool ok = ::FindClose(reinterpret_cast<TFindHandle>(find));
  return WithLastError(ok ? TRUE : FALSE, !ok);
}
DWORD LinuxGetFileAttributesW(std::string_view name) {
  const uint32_t a = ::GetFileAttributesW(name);
  return WithLastError(DWORD(a), a == INVALID_FILE_ATTRIBUTES);
}
BOOL LinuxGetDiskFreeSpaceExW(std::string_view root, uint64_t* available, uint64_t* total, uint64_t* totalFree) {
  const bool ok = ::GetDiskFreeSpaceExW(root, available, total, totalFree);
  return WithLastError(ok ? TRUE : FALSE, !ok);
}
BOOL LinuxGetDiskFreeSpaceW(std::string_view root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                            DWORD* freeClusters, DWORD* clusters) {
  const bool ok = ::GetDiskFreeSpaceW(root, sectorsPerCluster, bytesPerSector, freeClusters, clusters);
  return WithLastError(ok ? TRUE : FALSE, !ok);
}

BOOL LinuxSHGetPathFromIDListW(const uint8_t* pidl, char* path) { return ::SHGetPathFromIDListW(pidl, path); }

constexpr int SHGDFIL_FINDDATA = 1, SHGDFIL_DESCRIPTIONID = 3;
HRESULT LinuxSHGetDataFromIDListW(void*, const uint8_t* pidl, int format, void* data, int size) {
  if (!data) return E_INVALIDARG;
  switch (format) {
    case SHGDFIL_FINDDATA:
      // The caller's size is checked before data is treated as the structure; a larger buffer is
      // accepted. Casting sizeof to int keeps the comparison signed, so a negative size is refused
      // instead of turning into a huge one.
      if (size < int(sizeof(TWin32FindData))) return E_INVALIDARG;
      // E_FAIL means that the arguments were fine but the item gave no data, as opposed to
      // E_INVALIDARG for a bad buffer or format.
      return ItemFindData(pidl, static_cast<TWin32FindData*>(data)) ? S_OK : E_FAIL;
    case SHGDFIL_DESCRIPTIONID:
      if (size < int(sizeof(SHDESCRIPTIONID))) return E_INVALIDARG;
      return ItemDescriptionId(pidl, static_cast<SHDESCRIPTIONID*>(data)) ? S_OK : E_FAIL;
    default:
      return E_INVALIDARG;  // no network resources here
  }
}
DWORD_PTR LinuxSHGetFileInfoW(const char* pathOrPidl, DWORD attributes, void* info, UINT infoSize, UINT flags) {
  return ::SHGetFileInfoW(pathOrPidl, attributes, static_cast<SHFILEINFOW*>(info), infoSize, flags);
}

BOOL LinuxTryEnterCriticalSection(TCriticalSection* section) {
  // FALSE stands both for a null section and for one that could not be entered; the last error
  // does not tell them apart.
  return section && section->TryEnter() ? TRUE : FALSE;
}

DWORD LinuxGetTempPathW(DWORD size, char* buffer) { return CopyOut(TempFolder(), buffer, size); }

// %NAME% becomes the variable's value; an unknown name stays as written.
std::string Expand(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const size_t open = s.find('%', i);
    // Without an opening % this takes npos as well, so the one test below covers both a text with
    // no % left and a % that has no partner.
    const size_t close = open == std::string_view::npos ? open : s.find('%', open + 1);
    if (close == std::string_view::npos) break;
    out.append(s.substr(i, open - i));
    const std::string name(s.substr(open + 1, close - open - 1));
    // "%%" gives an empty name, which is not looked up and takes the unknown-name path. A variable
    // that is set but empty is not null, so it is replaced by nothing.
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value) {
      out += value;
      // Scanning goes on in the source after the closing %, so a % inside the inserted value is
      // never expanded in turn.
      i = close + 1;
    } else {
      out += '%';  // the closing % may open the next name
      out.append(name);
      // Resumes on the closing % itself. With HOME=/root, "a%b%HOME%" first yields "a%b" because b
      // is unknown; the % at index 3 then opens HOME and the result is "a%b/root".
      i = close;
    }
  }
  // Adds what follows the last pair, including a lone %. When the text ends with a replaced
  // variable, i equals the size and nothing is added.
  out.append(s.substr(std::min(i, s.size())));
  return out;
}
// The size the expansion needs, NUL included; the buffer holds it when it fits.
DWORD LinuxExpandEnvironmentStringsW(std::string_view source, char* buffer, DWORD size) {
  // CopyOut does not fit here, because this call counts the NUL on success too: a five-byte
  // expansion answers 6 whether or not it was copied. Callers learn whether it fitted by comparing
  // the answer with size.
  const std::string text = Expand(source);
  if (buffer && text.size() + 1 <= size) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return DWORD(text.size() + 1);
}
// Only the running user exists here, whatever the token.
BOOL LinuxExpandEnvironmentStringsForUser(HANDLE, std::string_view source, char* buffer, DWORD size) {
  const std::string text = Expand(source);
  // Unlike LinuxExpandEnvironmentStringsW, this answers only TRUE or FALSE and does not report the
  // size needed. Nothing is written to the buffer on failure.
  if (!buffer || text.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return TRUE;
}

// Maps each character in place where its mapping keeps its byte length.
DWORD MapCase(char* text, DWORD length, bool upper) {
  if (!text) return 0;
  size_t i = 0;
  while (i < length) {
    // The lead byte gives the length of the character. A stray continuation byte (0x80 to 0xBF)
    // counts as one byte, so the loop always moves forward.
    size_t n = 1;
    const uint8_t lead = uint8_t(text[i]);
    if (lead >= 0xF0) n = 4;
    else if (lead >= 0xE0) n = 3;
    else if (lead >= 0xC0) n = 2;
    // length is in bytes and may cut the last character; its remaining bytes are then left alone
    // instead of reading past the end.
    if (i + n > length) break;
    const std::u32string u = Utf8ToUtf32(std::string_view(text + i, n));
    if (u.size() == 1) {
      const std::string mapped = Utf32ToUtf8(std::u32string(1, upper ? CpUpperChar(u[0]) : CpLowerChar(u[0])));
      // Writing a mapping of another length would shift or overwrite the text behind it. A
      // two-byte dotless i whose capital is the one-byte "I" therefore stays as it is.
      if (mapped.size() == n) std::memcpy(text + i, mapped.data(), n);
    }
    i += n;
  }
  // The full length is answered even if some characters were left unmapped; only a null text gives
  // 0.
  return length;
}
DWORD LinuxCharLowerBuffW(char* text, DWORD length) { return MapCase(text, length, false); }
DWORD LinuxCharUpperBuffW(char* text, DWORD length) { return MapCase(text, length, true); }

// * and ? ignoring case, against each of the ';'-separated patterns.
bool Matches(const std::u32string& s, size_t si, const std::u32string& p, size_t pi) {
  // star is the position of the latest wildcard star and mark is where the text after its run
  // begins. Remembering only the latest is enough: the pieces before it already matched as early
  // as possible, so lengthening an earlier run cannot help.
  size_t star = std::u32string::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == s[si])) {
      ++si, ++pi;
    } else if (pi < p.size() && p[pi] == U'*') {
      // The star starts with an empty run, and the match goes on with the pattern behind it.
      star = pi++, mark = si;
    } else if (star != std::u32string::npos) {
      // After a mismatch the star takes one more character and the rest is tried again. For "aab"
      // against "*ab", the first try fails at the second "a"; mark becomes 1 and "ab" then
      // matches.
      pi = star + 1, si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  // The text is used up here. Trailing stars may match nothing, but any other pattern character
  // left over means failure, so "a" does not match "a?".
  return pi == p.size();
}
BOOL MatchPathPatterns(std::string_view file, std::string_view patterns) {
  // Both sides must be folded the same way, since Matches compares exactly. The name is folded
  // once for the whole list.
  const std::u32string name = Folded(file, true);
  size_t start = 0;
  // For "*.txt; *.doc" (12 bytes) the pieces start at 0 and 6; after the last one start becomes 13
  // and the loop ends. A list ending in ';' runs one more round with an empty piece.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string_view::npos) end = patterns.size();
    std::string_view one = patterns.substr(start, end - start);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    // Empty pieces are skipped because an empty pattern would match an empty name. An empty list
    // thus matches nothing. Only leading spaces are removed, so a space before ';' belongs to the
    // pattern.
    if (!one.empty() && Matches(name, 0, Folded(one, true), 0)) return TRUE;
    start = end + 1;
  }
  return FALSE;
}

// Used instead of NotImpl because that stub would leave *path unset; here a caller that looks at
// path in spite of the failure finds null.
HRESULT NoSHGetKnownFolderPath(const void*, DWORD, HANDLE, char** path) {
  if (path) *path = nullptr;
  return E_NOTIMPL;
}

BOOL ShellILIsEqual(const uint8_t* a, const uint8_t* b) { return ILIsEqual(a, b); }
BOOL ShellILIsParent(const uint8_t* parent, const uint8_t* child, BOOL immediate) {
  return ILIsParent(parent, child, immediate);
}

// The delivery callback handed to the notification code. It posts to the window's queue, so the
// sender does not wait for the window to handle the message.
bool PostToWindow(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostMessage(static_cast<HWND>(window), message, wParam, lParam);
}
DWORD ShellChangeNotifyRegister(HWND wnd, int sources, int32_t events, UINT msg, int count, const void* entries) {
  // Refused before anything is registered, since notifications could not be posted to a window
  // that does not exist. The answer 0 stands for failure.
  if (!IsWindow(wnd)) return 0;
  return ::ShellChangeNotifyRegister(wnd, sources, events, msg, count,
                                     static_cast<const SHChangeNotifyEntry*>(entries), &PostToWindow);
}
BOOL ShellChangeNotifyDeregister(DWORD id) { return ::ShellChangeNotifyDeregister(id); }
HANDLE ShellChangeNotificationLock(HANDLE change, DWORD processId, uint8_t*** pidls, int32_t* event) {
  // The wrapped call gets a local variable to write to, so event may be null, and *event keeps its
  // value when the lock fails.
  int32_t e = 0;
  HANDLE lock = ::ShellChangeNotificationLock(change, processId, pidls, &e);
  if (lock && event) *event = e;
  return lock;
}
BOOL ShellChangeNotificationUnlock(HANDLE lock) { return ::ShellChangeNotificationUnlock(lock); }
BOOL LinuxShellExecuteExW(void* info) {
  if (::ShellExecuteExW(static_cast<SHELLEXECUTEINFOW*>(info))) return TRUE;
  SetLastError(ShellExecError());
  return FALSE;
}
// Its answer is the record's instance value: above 32 on success, else the error.
HINSTANCE LinuxShellExecuteW(HWND wnd, std::string_view verb, std::string_view file, std::string_view parameters,
                             std::string_view folder, int show) {
  // A string_view need not end in a NUL, while the record takes C strings. These copies supply it
  // and must outlive the call, because info only points into them.
  const std::string v(verb), f(file), p(parameters), d(folder);
  SHELLEXECUTEINFOW info;
  info.hwnd = wnd;
  // An empty verb is passed as a null pointer, the way ShellExecuteEx is asked for the default
  // verb.
  info.lpVerb = v.empty() ? nullptr : v.c_str();
  info.lpFile = f.c_str();
  info.lpParameters = p.c_str();
  info.lpDirectory = d.c_str();
  info.nShow = show;
  // The BOOL is dropped because hInstApp carries the outcome; going through this wrapper still
  // records the last error on failure.
  LinuxShellExecuteExW(&info);
  return reinterpret_cast<HINSTANCE>(info.hInstApp);
}
int LinuxSHFileOperationW(void* operation) {
  return ::SHFileOperationW(static_cast<SHFILEOPSTRUCTW*>(operation));
}

// The system icons are this platform's own and always ready.
BOOL ShellFileIconInit(BOOL) { return TRUE; }

// The slots of ordinals 701 and 716 (one table: SetFolderMenuEntries).
std::atomic<PFN_CDefFolderMenu_Create2> g_defFolderMenu{nullptr};
std::atomic<PFN_SHMultiFileProperties> g_multiFileProperties{nullptr};

HRESULT ShellDefFolderMenu(const uint8_t* folderPidl, HWND owner, UINT count, const uint8_t* const* pidls,
                           void* shellFolder, void* callback, void* context, UINT keyCount, const HANDLE* keys,
                           void** menu) {
  // Loading once makes the null test and the call use the same pointer, even if
  // SetFolderMenuEntries runs on another thread in between.
  const PFN_CDefFolderMenu_Create2 f = g_defFolderMenu.load();
  if (!f) throw Exception("shell32 ordinal 701 (CDefFolderMenu_Create2): the shell folders are not started");
  return f(folderPidl, owner, count, pidls, shellFolder, callback, context, keyCount, keys, menu);
}

HRESULT ShellMultiFileProperties(void* dataObject, DWORD flags) {
  const PFN_SHMultiFileProperties f = g_multiFileProperties.load();
  if (!f) throw Exception("shell32 ordinal 716 (SHMultiFileProperties): the shell folders are not started");
  return f(dataObject, flags);
}

}  // namespace

void SetFolderMenuEntries(PFN_CDefFolderMenu_Create2 create, PFN_SHMultiFileProperties properties) {
  // Each slot is stored atomically, but not the two together: another thread may briefly see one
  // set and the other not. A null argument puts that ordinal back into its "not started" state.
  g_defFolderMenu = create;
  g_multiFileProperties = properties;
}

void SetLastError(uint32_t code) { t_lastError = code; }
// Reading does not reset the code, and the wrappers above do not clear it on success, so it is
// meaningful only right after a call that reported failure.
uint32_t GetLastError() { return t_lastError; }

std::vector<ModuleDefinition> ShellModuleExports() {
  // An entry holds a name, an ordinal (0 where none is given) and an address. Calls of the same
  // shape share a PFN_ type, so GetDiskFreeSpaceW is checked against PFN_GetDiskFreeSpaceA. The
  // volume and mount-point searches fail as a group: their First calls hand out no handle for the
  // Next and Close stubs to receive.
  ModuleDefinition kernel32{
      "kernel32.dll",
      {
          {"GetDiskFreeSpaceA", 0, Fails<PFN_GetDiskFreeSpaceA, FALSE>()},
          {"GetDriveTypeW", 0, Addr(static_cast<PFN_GetDriveTypeW>(&LinuxGetDriveTypeW))},
          {"CreateFileW", 0, Fails<PFN_CreateFileW, kInvalidHandle>()},
          {"FindFirstFileW", 0, Addr(static_cast<PFN_FindFirstFileW>(&LinuxFindFirstFileW))},
          {"FindNextFileW", 0, Addr(static_cast<PFN_FindNextFileW>(&LinuxFindNextFileW))},
          {"FindClose", 0, Addr(static_cast<PFN_FindClose>(&LinuxFindClose))},
          {"lstrcmpiW", 0, Addr(static_cast<PFN_lstrcmpW>(&LinuxLstrcmpiW))},
          {"lstrcmpW", 0, Addr(static_cast<PFN_lstrcmpW>(&LinuxLstrcmpW))},
          {"lstrcpynW", 0, Addr(static_cast<PFN_lstrcpynW>(&LinuxLstrcpynW))},
          {"lstrcpyW", 0, Addr(static_cast<PFN_lstrcpyW>(&LinuxLstrcpyW))},
          {"CreateDirectoryW", 0, Fails<PFN_CreateDirectoryW, FALSE>()},
          {"GetFullPathNameW", 0, Fails<PFN_GetFullPathNameW, 0>()},
          {"FindFirstChangeNotificationW", 0, Fails<PFN_FindFirstChangeNotificationW, kInvalidHandle>()},
          {"GetFileAttributesW", 0, Addr(static_cast<PFN_GetFileAttributesW>(&LinuxGetFileAttributesW))},
          {"GetSystemDirectoryW", 0, Fails<PFN_GetFolderW, 0>()},
          {"GetWindowsDirectoryW", 0, Fails<PFN_GetFolderW, 0>()},
          {"GetDiskFreeSpaceExW", 0, Addr(static_cast<PFN_GetDiskFreeSpaceExW>(&LinuxGetDiskFreeSpaceExW))},
          {"GetNumberFormatW", 0, Fails<PFN_GetNumberFormatW, 0>()},
          {"WritePrivateProfileStringW", 0, Fails<PFN_WritePrivateProfileStringW, FALSE>()},
          {"GetPrivateProfileStringW", 0, Fails<PFN_GetPrivateProfileStringW, 0>()},
          {"TryEnterCriticalSection", 0,
           Addr(static_cast<PFN_TryEnterCriticalSection>(&LinuxTryEnterCriticalSection))},
          {"SetFileAttributesW", 0, Fails<PFN_SetFileAttributesW, FALSE>()},
          {"GetDiskFreeSpaceW", 0, Addr(static_cast<PFN_GetDiskFreeSpaceA>(&LinuxGetDiskFreeSpaceW))},
          // No "GetCurrentDirW": the shell library looks that misspelt name up
          // and relies on finding nothing.
          {"GetTempPathW", 0, Addr(static_cast<PFN_GetTempPathW>(&LinuxGetTempPathW))},
          {"CreateProcessW", 0, Fails<PFN_CreateProcessW, FALSE>()},
          {"ExpandEnvironmentStringsW", 0,
           Addr(static_cast<PFN_ExpandEnvironmentStringsW>(&LinuxExpandEnvironmentStringsW))},
          {"DeleteVolumeMountPointA", 0, Fails<PFN_VolumeMountPointA, FALSE>()},
          {"GetVolumeNameForVolumeMountPointA", 0, Fails<PFN_GetVolumeNameForVolumeMountPointA, FALSE>()},
          {"GetVolumePathNameA", 0, Fails<PFN_GetVolumePathNameA, FALSE>()},
          {"SetVolumeMountPointA", 0, Fails<PFN_SetVolumeMountPointA, FALSE>()},
          {"FindFirstVolumeA", 0, Fails<PFN_FindFirstVolumeA, kInvalidHandle>()},
          {"FindNextVolumeA", 0, Fails<PFN_FindNextVolumeA, FALSE>()},
          {"FindVolumeClose", 0, Fails<PFN_FindClose, FALSE>()},
          {"FindFirstVolumeMountPointA", 0, Fails<PFN_FindFirstVolumeMountPointA, kInvalidHandle>()},
          {"FindNextVolumeMountPointA", 0, Fails<PFN_FindNextVolumeA, FALSE>()},
          {"FindVolumeMountPointClose", 0, Fails<PFN_FindClose, FALSE>()},
          {"FindFirstFileExW", 0, Fails<PFN_FindFirstFileEx, kInvalidHandle>()},
          {"CopyFileW", 0, Fails<PFN_CopyFileW, FALSE>()},
          {"FindFirstFileExA", 0, Fails<PFN_FindFirstFileEx, kInvalidHandle>()},
      }};
  // DrawTextW, SetWindowText and SendMessage go in without a cast to a PFN_ type, so a change to
  // their signatures would not be caught here.
  ModuleDefinition user32{
      "user32.dll",
      {
          {"DrawTextW", 0, Addr(&DrawTextW)},
          {"CharLowerBuffW", 0, Addr(static_cast<PFN_CharBuffW>(&LinuxCharLowerBuffW))},
          {"CharUpperBuffW", 0, Addr(static_cast<PFN_CharBuffW>(&LinuxCharUpperBuffW))},
          {"SetWindowTextW", 0, Addr(&SetWindowText)},
          {"InsertMenuItemW", 0, Fails<PFN_InsertMenuItemW, FALSE>()},
          {"SendMessageW", 0, Addr(&SendMessage)},
          {"AllowSetForegroundWindow", 0, Fails<PFN_AllowSetForegroundWindow, FALSE>()},
      }};
  ModuleDefinition gdi32{"gdi32.dll",
                         {
                             {"GetCharABCWidthsW", 0, Fails<PFN_GetCharABCWidthsW, FALSE>()},
                             {"CreateFontIndirectW", 0, Addr(&CreateFontIndirectW)},
                         }};
  // These point straight at the registry functions with no wrapper between. They answer an error
  // code directly, and nothing here copies it into the last error.
  ModuleDefinition advapi32{"advapi32.dll",
                            {
                                {"RegOpenKeyW", 0, Addr(static_cast<PFN_RegOpenKeyW>(&RegOpenKeyW))},
                                {"RegOpenKeyExW", 0, Addr(static_cast<PFN_RegOpenKeyExW>(&RegOpenKeyExW))},
                                {"RegOpenKeyExA", 0, Addr(static_cast<PFN_RegOpenKeyExW>(&RegOpenKeyExA))},
                                {"RegQueryValueW", 0, Addr(static_cast<PFN_RegQueryValueW>(&RegQueryValueW))},
                                {"RegQueryValueExW", 0, Addr(static_cast<PFN_RegQueryValueExW>(&RegQueryValueExW))},
                                {"RegQueryValueExA", 0, Addr(static_cast<PFN_RegQueryValueExW>(&RegQueryValueExA))},
                                {"RegCloseKey", 0, Addr(static_cast<PFN_RegCloseKey>(&RegCloseKey))},
                            }};
  // The A and W names can share one function because text is UTF-8 under both. The closing true
  // marks a module that is loaded on request.
  ModuleDefinition shlwapi{"shlwapi.dll",
                           {
                               {"PathMatchSpecA", 0, Addr(static_cast<PFN_PathMatchSpec>(&MatchPathPatterns))},
                               {"PathMatchSpecW", 0, Addr(static_cast<PFN_PathMatchSpec>(&MatchPathPatterns))},
                           },
                           true};
  ModuleDefinition userenv{
      "Userenv.dll",
      {
          {"ExpandEnvironmentStringsForUserW", 0,
           Addr(static_cast<PFN_ExpandEnvironmentStringsForUser>(&LinuxExpandEnvironmentStringsForUser))},
          {"ExpandEnvironmentStringsForUserA", 0,
           Addr(static_cast<PFN_ExpandEnvironmentStringsForUser>(&LinuxExpandEnvironmentStringsForUser))},
      },
      true};
  // Ordinals 700 and 747 have no meaning here.
  ModuleDefinition shell32{
      "shell32.dll",
      {
          {"ILIsEqual", 21, Addr(static_cast<PFN_ILIsEqual>(&ShellILIsEqual))},
          {"ILIsParent", 23, Addr(static_cast<PFN_ILIsParent>(&ShellILIsParent))},
          {"SHChangeNotifyRegister", 2, Addr(static_cast<PFN_SHChangeNotifyRegister>(&ShellChangeNotifyRegister))},
          {"SHChangeNotifyDeregister", 4,
           Addr(static_cast<PFN_SHChangeNotifyDeregister>(&ShellChangeNotifyDeregister))},
          {"SHChangeNotification_Lock", 644,
           Addr(static_cast<PFN_SHChangeNotification_Lock>(&ShellChangeNotificationLock))},
          {"SHChangeNotification_Unlock", 645,
           Addr(static_cast<PFN_SHChangeNotification_Unlock>(&ShellChangeNotificationUnlock))},
          {"FileIconInit", 660, Addr(static_cast<PFN_FileIconInit>(&ShellFileIconInit))},
          {"CDefFolderMenu_Create2", 701, Addr(static_cast<PFN_CDefFolderMenu_Create2>(&ShellDefFolderMenu))},
          {"SHMultiFileProperties", 716, Addr(static_cast<PFN_SHMultiFileProperties>(&ShellMultiFileProperties))},
          {"SHGetFileInfoW", 0, Addr(static_cast<PFN_SHGetFileInfoW>(&LinuxSHGetFileInfoW))},
          {"SHGetDataFromIDListW", 0, Addr(static_cast<PFN_SHGetDataFromIDListW>(&LinuxSHGetDataFromIDListW))},
          {"ShellExecuteExW", 0, Addr(static_cast<PFN_ShellExecuteExW>(&LinuxShellExecuteExW))},
          {"ShellExecuteW", 0, Addr(static_cast<PFN_ShellExecuteW>(&LinuxShellExecuteW))},
          {"SHGetPathFromIDListW", 0, Addr(static_cast<PFN_SHGetPathFromIDListW>(&LinuxSHGetPathFromIDListW))},
          {"SHFileOperationW", 0, Addr(static_cast<PFN_SHFileOperationW>(&LinuxSHFileOperationW))},
          {"SHBrowseForFolderW", 0, Fails<PFN_SHBrowseForFolderW, 0>()},
          {"SHDoDragDrop", 0, NotImpl<PFN_SHDoDragDrop>()},
          {"SHGetKnownFolderPath", 0, Addr(static_cast<PFN_SHGetKnownFolderPath>(&NoSHGetKnownFolderPath))},
      },
      true};
  // Loaded on request like the other optional libraries; its only use here is its version.
  ModuleDefinition comctl32{"comctl32.dll", {}, true};
  // Each call builds a new list by value, but the function addresses in it stay the same.
  return {kernel32, user32, gdi32, advapi32, shlwapi, userenv, shell32, comctl32};
}

DWORD GetModuleFileVersion(LPCSTR name) {
  // A resource identifier is a small integer in the shape of a pointer, so it must be ruled out
  // before the string below reads from that address.
  if (!name || IS_INTRESOURCE(name)) return 0xFFFFFFFF;
  std::string n = name;
  // tolower is undefined for negative values other than EOF, which bytes of 0x80 and above would
  // be where char is signed; hence the uint8_t.
  for (char& c : n) c = char(std::tolower(uint8_t(c)));
  // 6 in the high word and 10 in the low word make 0x0006000A. The whole name must match, so one
  // with a folder in front gets the "cannot be read" answer.
  if (n == "comctl32" || n == "comctl32.dll") return DWORD(6) << 16 | 10;
  return 0xFFFFFFFF;
}

}  // namespace win
