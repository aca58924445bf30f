// Shell links read through the link object, opening an item with the
// shell, and the cluster size of a volume.
#include <filesystem>
#include <system_error>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/taskmem.h"
#include "platform/rtl/text.h"
#include "platform/shell/fileapi.h"
#include "platform/shell/folders/shlobj.h"
#include "platform/shell/shellexec.h"
#include "platform/win/shellentries.h"
#include "shell/ShCommonUtilities.h"
#include "shell/ShNamespaceSupport.h"
#include "shell/ShShellUtilities.h"
#include "shell/ShThreadManager.h"

using namespace win;
using namespace nssupport;

// ---------------------------------------------------------------- TShShellLink

TShShellLink::TShShellLink(TComponent* owner) : TComponent(owner) {}

// TargetIDList belongs to this object: ReadFrom stores the list it gets from the link there, and
// it is released here or at the next read.
TShShellLink::~TShShellLink() { PIDLs().FreePIDL(TargetIDList); }

namespace {

constexpr int kLinkBuffer = 1024;

// Uses the SW_ number as an index, so the table order must follow those values: 3 gives
// swMaximize. Numbers outside 0 to 10 give swShowNormal.
TCmdShow ShowCmdOf(int show) {
  static constexpr TCmdShow kByCommand[] = {swHide,     swShowNormal,     swShowMinimized, swMaximize,
                                            swShowNoActivate, swShow, swMinimize, swShowMinNoActive,
                                            swShowNA,   swRestore,        swShowDefault};
  return show >= 0 && show < int(std::size(kByCommand)) ? kByCommand[show] : swShowNormal;
}

// Stops at the first zero or at size, so a buffer filled without a terminator is not read past its
// end. ANSI text is converted to UTF-8; other text is returned as it stands.
std::string Cut(const char* buffer, int size, bool ansi) {
  size_t n = 0;
  while (n < size_t(size) && buffer[n]) ++n;
  std::string text(buffer, n);
  return ansi ? CodePageToUtf8(text, 1252) : text;
}

}  // namespace

// Serves both link interfaces with one body. The result reflects GetShowCmd alone; a failure in
// another getter just leaves that field empty or zero.
template <class Link>
bool TShShellLink::ReadFrom(Link* link, bool ansi) {
  char buffer[kLinkBuffer];
  auto read = [&](auto get) {
    // All the getters share one buffer. Without clearing it, a getter that fails would hand back
    // the text of the field read before it.
    std::fill(std::begin(buffer), std::end(buffer), 0);
    get();
    return Cut(buffer, kLinkBuffer, ansi);
  };
  TargetPath = read([&] { link->GetPath(buffer, 260, nullptr, SLGP_UNCPRIORITY); });
  Arguments = read([&] { link->GetArguments(buffer, kLinkBuffer); });
  Description = read([&] { link->GetDescription(buffer, kLinkBuffer); });
  WorkingDirectory = read([&] { link->GetWorkingDirectory(buffer, kLinkBuffer); });
  int iconIndex = 0;
  IconLocation = read([&] { link->GetIconLocation(buffer, kLinkBuffer, &iconIndex); });
  IconIndex = iconIndex;
  // The old list is freed and the pointer cleared before the new one is requested, so a failed
  // GetIDList leaves null rather than a dangling pointer.
  PIDLs().FreePIDL(TargetIDList);
  TargetIDList = nullptr;
  PIDL list = nullptr;
  if (link->GetIDList(&list) == S_OK) TargetIDList = list;
  WORD hotKey = 0;
  link->GetHotkey(&hotKey);
  // The low byte is the key and the high byte holds the modifier flags. For 0x0641 the key is
  // 0x41, and the bits 0x400 and 0x200 set hkmAlt and hkmControl.
  HotKey = uint8_t(hotKey & 0xFF);
  HotKeyModifiers = 0;
  if (hotKey & 0x400) HotKeyModifiers |= 1u << hkmAlt;
  if (hotKey & 0x200) HotKeyModifiers |= 1u << hkmControl;
  if (hotKey & 0x800) HotKeyModifiers |= 1u << hkmExtendedKey;
  if (hotKey & 0x100) HotKeyModifiers |= 1u << hkmShift;
  int show = 0;
  const bool shown = link->GetShowCmd(&show) == S_OK;
  ShowCmd = ShowCmdOf(show);
  return shown;
}

// Tries the wide interface first and falls back to the ANSI one if the object, the load or the
// read fails. Both link objects are kept for later calls.
bool TShShellLink::LoadFromLinkFile(const std::string& fileName) {
  if (!linkW_)
    if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, linkW_.put_void()) != S_OK)
      linkW_ = {};
  // Remembers that the wide load worked although its read did not, so the call still succeeds when
  // the ANSI attempt cannot finish.
  bool loaded = false;
  if (linkW_) {
    TComPtr<IPersistFile> file;
    if (linkW_->QueryInterface(IID_IPersistFile, file.put_void()) == S_OK && file &&
        file->Load(fileName.c_str(), STGM_READWRITE) == S_OK) {
      FileName = fileName;
      loaded = true;
      if (ReadFrom(static_cast<IShellLinkW*>(linkW_.get()), false)) return true;
    } else {
      FileName.clear();
    }
  }
  if (!linkA_)
    if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, linkA_.put_void()) != S_OK)
      linkA_ = {};
  if (!linkA_) return loaded;
  TComPtr<IPersistFile> file;
  if (linkA_->QueryInterface(IID_IPersistFile, file.put_void()) != S_OK || !file) return loaded;
  if (file->Load(fileName.c_str(), STGM_READWRITE) != S_OK) return loaded;
  FileName = fileName;
  ReadFrom(static_cast<IShellLinkA*>(linkA_.get()), true);
  // Reading a link never writes it back: the user's file stays as it was.
  return true;
}

// ---------------------------------------------------------------- opening

bool TNamespace::OpenWithShell(const std::string& workingDir, const std::string& parameters, bool inThread,
                               bool allowLinkToFolder, bool allowFolder) {
  if (!allowFolder && Folder()) return false;
  // A link is refused only when it loads and its target is an existing directory. A link that
  // cannot be read, or has no target path, still goes to the shell.
  if (!allowLinkToFolder && Link()) {
    TShShellLink link;
    if (link.LoadFromLinkFile(ParsingAddressName()) && !link.TargetPath.empty() &&
        DirectoryExists(link.TargetPath))
      return false;
  }
  const std::string directory =
      !workingDir.empty() && DirectoryExists(workingDir) ? workingDir : ExtractFileDir(ParsingAddressName());
  SHELLEXECUTEINFOW info;
  info.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS;
  // The call runs on a worker thread that may end soon afterwards, so the shell must finish its
  // work before returning.
  if (inThread) info.fMask |= SEE_MASK_NOASYNC;
  info.hwnd = OwnerWindow();
  info.nShow = SW_SHOWNORMAL;
  info.lpIDList = absolutePIDL_;
  if (inThread) {
    auto* thread = TCommonThread::Create<TCommonShellExecuteThread>(true);
    thread->SetFreeOnTerminate(true);
    // info is handed over before its directory and parameter pointers are set. They would point
    // into strings that may be gone once this method returns, so the texts go through the thread's
    // own fields.
    thread->ShellExecuteInfoW = info;
    thread->lpDirectory = directory;
    thread->lpParameters = parameters;
    // The thread gets its own PIDL, since this namespace object may be destroyed while it runs.
    thread->PIDL = PIDLs().CopyPIDL(absolutePIDL_);
    // Everything must be set before this line. The thread frees itself when done, so the pointer
    // must not be used afterwards, and true means only that it was started.
    thread->Resume();
    return true;
  }
  info.lpDirectory = directory.c_str();
  info.lpParameters = parameters.c_str();
  auto execute = reinterpret_cast<PFN_ShellExecuteExW>(BoundEntryPoint("ShellExecuteExW"));
  return execute && execute(&info);
}

// ---------------------------------------------------------------- disk space

namespace {

// The DOS layer's extended free-space query (interrupt 21h, 7303h) through
// its virtual device; false when the device does not open.
bool DosFreeSpace(const std::string& rootPath, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                  uint32_t& freeClusters, uint32_t& totalClusters) {
  auto createFile = reinterpret_cast<PFN_CreateFileW>(BoundEntryPoint("CreateFileW"));
  if (!createFile) return false;
  const HANDLE device = createFile("\\\\.\\vwin32", 0x80000000, 3, nullptr, 3, 0x80, nullptr);
  if (device == INVALID_HANDLE_VALUE || !device) return false;
  // The register block holds this string's address, so it needs a named variable that outlives the
  // device call.
  const std::string path = Utf8ToCodePage(rootPath, 1252);
  uint8_t result[44] = {};
  // EBX, EDX, ECX, EAX, EDI, ESI, flags.
  uint32_t registers[7] = {};
  registers[1] = uint32_t(reinterpret_cast<uintptr_t>(path.c_str()));
  registers[2] = sizeof(result);
  registers[3] = 0x7303;
  registers[4] = uint32_t(reinterpret_cast<uintptr_t>(result));
  registers[6] = 1;  // carry set: cleared by a successful call
  uint32_t returned = 0;
  // The same array carries the registers in and out, which is why the carry flag can be tested
  // afterwards.
  const bool called =
      DeviceIoControl(device, 6, registers, sizeof(registers), registers, sizeof(registers), &returned);
  CloseHandle(device);
  if (!called || (registers[6] & 1)) return false;
  // Builds a value from four bytes, lowest first, without relying on alignment: 00 02 00 00 gives
  // 512.
  auto u32 = [&](int at) {
    return uint32_t(result[at]) | uint32_t(result[at + 1]) << 8 | uint32_t(result[at + 2]) << 16 |
           uint32_t(result[at + 3]) << 24;
  };
  sectorsPerCluster = u32(4);
  bytesPerSector = u32(8);
  freeClusters = u32(12);
  totalClusters = u32(16);
  return true;
}

}  // namespace

// Picks one route by what is available. The chosen route's result is final: a failed wide call
// does not go on to the others. Cluster size is the product of the first two outputs, for example
// 8 * 512 = 4096 bytes.
bool GetDiskFreeSpaceFAT32(const std::string& rootPath, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                           uint32_t& freeClusters, uint32_t& totalClusters) {
  if (auto wide = reinterpret_cast<PFN_GetDiskFreeSpaceA>(BoundEntryPoint("GetDiskFreeSpaceW")))
    return wide(rootPath, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters);
  if (IsWin95Original()) {
    if (auto ansi = reinterpret_cast<PFN_GetDiskFreeSpaceA>(BoundEntryPoint("GetDiskFreeSpaceA")))
      return ansi(Utf8ToCodePage(rootPath, 1252), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters);
    return false;
  }
  return DosFreeSpace(rootPath, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
}
