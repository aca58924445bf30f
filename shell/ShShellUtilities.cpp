/*
 * Wraps one item of the shell namespace, held as an absolute PIDL whose tail is the item itself,
 * and answers questions about its names, attributes, file data, sizes and relatives. Item
 * questions go to the folder of the parent namespace, which is built on demand, and many answers
 * are kept in a cache where one bit per question records that it was asked. List handling runs
 * through a shared PIDL manager, and comparisons with well-known places use global namespaces.
 * ShShellUtilitiesInitialize creates both and must precede code that relies on those globals;
 * ShShellUtilitiesFinalize deletes them.
 */
#include "shell/ShShellUtilities.h"

#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/taskmem.h"
#include "platform/rtl/text.h"
#include "platform/shell/folders/shlobj.h"
#include "platform/shell/places.h"
#include "platform/shell/shellinfo.h"
#include "platform/shell/shellpaths.h"
#include "platform/shell/volumes.h"
#include "platform/win/shellentries.h"
#include "shell/ShCaptions.h"
#include "shell/ShCommonObjects.h"
#include "shell/ShCommonUtilities.h"
#include "shell/ShNamespaceSupport.h"
#include "shell/UnitSupport.h"

using namespace win;
using namespace nssupport;

HWND nssupport::OwnerWindow() { return UseActiveWindowForShellCalls ? GetActiveWindow() : nullptr; }

TCommonPIDLManager& nssupport::PIDLs() {
  // Namespaces outliving the unit's manager still reach a working one.
  static TCommonPIDLManager fallback;
  return ShellPIDLManager ? *ShellPIDLManager : fallback;
}

TComPtr<IShellFolder> nssupport::Desktop() {
  TComPtr<IShellFolder> desktop;
  SHGetDesktopFolder(desktop.put());
  return desktop;
}

bool UseActiveWindowForShellCalls = true;
TCommonPIDLManager* ShellPIDLManager = nullptr;
// These are null until ShShellUtilitiesInitialize runs and again after ShShellUtilitiesFinalize. A
// folder the shell cannot locate leaves its pointer null in between as well, so test before use.
TNamespace *DesktopFolder = nullptr, *RecycleBinFolder = nullptr, *DesktopDirectoryFolder = nullptr,
           *DrivesFolder = nullptr, *PrintersFolder = nullptr, *HistoryFolder = nullptr,
           *ControlPanelFolder = nullptr, *NetworkFolder = nullptr, *TemplatesFolder = nullptr,
           *PersonalFolder = nullptr, *FavoritesFolder = nullptr, *AppDataFolder = nullptr,
           *ProgramsFolder = nullptr;

namespace {

// The one entry of a folder search, the handle closed at once.
bool FindOne(const std::string& path, TWin32FindData& data) {
  if (path.empty()) return false;
  TQuietErrorMode quiet;
  const TFindHandle find = FindFirstFileW(path, &data);
  if (find == kInvalidFindHandle) return false;
  FindClose(find);
  return true;
}

// A list whose item counts stay inside its task-memory block; only such a
// list may be walked by the PIDL manager.
bool WalkablePIDL(uint8_t* pidl) { return pidl && PIDLSizeWithin(pidl, TaskMemBytesFrom(pidl)) > 0; }

// Without the bound shell function, or with a null list, the answer is no, so a namespace without
// a PIDL equals nothing, not even another such one.
bool EqualPIDLs(uint8_t* a, uint8_t* b) { return CommonILIsEqual && a && b && CommonILIsEqual(a, b); }
bool ParentOf(uint8_t* parent, uint8_t* child, bool immediate) {
  return CommonILIsParent && parent && child && CommonILIsParent(parent, child, immediate);
}

}  // namespace

// The folder holding the PIDL's last item: the desktop for fewer than two
// items. Null when it cannot be bound.
static TComPtr<IShellFolder> ParentFolderOf(uint8_t* pidl) {
  TComPtr<IShellFolder> folder;
  // One item sits directly on the desktop and an empty list is the desktop, so neither has a
  // parent list to bind.
  if (PIDLs().IDCount(pidl) < 2)
    folder = Desktop();
  else if (!PIDLs().BindToParent(pidl, folder.put()))
    folder = {};
  return folder;
}

bool IsFolderPIDL(uint8_t* pidl) {
  if (!WalkablePIDL(pidl)) return false;
  if (PIDLs().IsDesktopFolder(pidl)) return true;
  TComPtr<IShellFolder> folder = ParentFolderOf(pidl);
  if (!folder) return false;
  PCIDL items[1] = {PIDLs().LastItemPointer(pidl)};
  // GetAttributesOf takes the mask as the question and hands back the bits that hold as the
  // answer, so the bit has to be tested after the call succeeds.
  ULONG attributes = SFGAO_FOLDER;
  return folder->GetAttributesOf(1, items, &attributes) == S_OK && (attributes & SFGAO_FOLDER);
}

// ---------------------------------------------------------------- construction

TNamespace::TNamespace(uint8_t* pidl, TNamespace* parent) : parent_(parent) {
  // Takes over pidl on every path: it is either kept as the absolute list or freed here. A given
  // parent is borrowed, since nsOwnsParent stays clear.
  TCommonPIDLManager& pm = PIDLs();
  states_ = nsOwnsPIDL | nsShellDetails | nsShellFolder2 | nsShellIconOverlay;
  if (pidl && !WalkablePIDL(pidl)) {
    // A malformed list names nothing: the namespace stays without a PIDL
    // rather than read past the list's block.
    pm.FreePIDL(pidl);
    return;
  }
  if (parent) {
    if (parent->IsDesktop()) {
      absolutePIDL_ = relativePIDL_ = pidl;
    } else {
      absolutePIDL_ = pm.AppendPIDL(parent->AbsolutePIDL(), pidl);
      // relativePIDL_ points into the absolute list and is not a block of its own, so it must be
      // recomputed whenever absolutePIDL_ is replaced.
      relativePIDL_ = pm.LastItemPointer(absolutePIDL_);
      pm.FreePIDL(pidl);
    }
    return;
  }
  // No parent and no list means the desktop; Parent() relies on this for items of the first level.
  if (!pidl) SHGetSpecialFolderLocation(OwnerWindow(), CSIDL_DESKTOP, &pidl);
  absolutePIDL_ = pidl;
  relativePIDL_ = pm.IsDesktopFolder(pidl) ? pidl : pm.LastItemPointer(pidl);
}

TNamespace::TNamespace(CustomTag, int32_t customID, TNamespace* parent) : customID_(customID), parent_(parent) {
  // No PIDL is set and nsOwnsPIDL stays clear, so the destructor frees no list. The overlay values
  // start at 0 here, whereas ClearCachedProperties puts them at -1.
  cache_.Data.OverlayIndex = cache_.Data.OverlayIconIndex = 0;
  states_ = nsShellIconOverlay;
}

std::unique_ptr<TNamespace> TNamespace::CreateCustom(int32_t customID, TNamespace* parent) {
  return std::unique_ptr<TNamespace>(new TNamespace(CustomTag{}, customID, parent));
}

std::unique_ptr<TNamespace> TNamespace::CreateForPath(const std::string& path) {
  PIDL pidl = nullptr;
  TComPtr<IShellFolder> desktop = Desktop();
  if (desktop) {
    ULONG eaten = 0;
    // A result other than S_OK may still have left a list behind. It is freed and nulled so that
    // the test below treats a failed parse like a missing desktop.
    if (desktop->ParseDisplayName(OwnerWindow(), nullptr, path, &eaten, &pidl, nullptr) != S_OK) {
      PIDLs().FreePIDL(pidl);
      pidl = nullptr;
    }
  }
  if (!pidl) throw EVSTInvalidFileName("Trying to create a TNamespace on a non existant File object");
  return std::make_unique<TNamespace>(pidl, nullptr);
}

TNamespace::~TNamespace() {
  if (states_ & nsOwnsPIDL) PIDLs().FreePIDL(absolutePIDL_);
  ReleaseInterfaces();
  FreeParent();
}

// The copy has its own list and builds its own parent. With ownsCopy false its destructor leaves
// that list alone, so the caller has to free it.
std::unique_ptr<TNamespace> TNamespace::Clone(bool ownsCopy) {
  auto copy = std::make_unique<TNamespace>(PIDLs().CopyPIDL(absolutePIDL_), nullptr);
  copy->SetOwnsPIDL(ownsCopy);
  return copy;
}

TNamespace* TNamespace::Parent() {
  // Never returns null: a missing parent is built from a copy of this list with its last item cut
  // off. A list of one item passes null on, which the constructor reads as the desktop, and the
  // desktop's parent is again a desktop, so a walk upwards must stop at IsDesktop().
  if (!parent_) {
    TCommonPIDLManager& pm = PIDLs();
    uint8_t* up = nullptr;
    if (pm.IDCount(absolutePIDL_) >= 2) up = pm.TruncateLastItem(pm.CopyPIDL(absolutePIDL_));
    parent_ = new TNamespace(up, nullptr);
    states_ |= nsOwnsParent;
  }
  return parent_;
}

void TNamespace::FreeParent() {
  // A borrowed parent is just forgotten, and the next Parent() call builds an owned one in its
  // place.
  if (states_ & nsOwnsParent) delete parent_;
  parent_ = nullptr;
  states_ &= ~nsOwnsParent;
}

void TNamespace::FreeFindData() { findData_.reset(); }

void TNamespace::ReleaseInterfaces() {
  dropTargetCache_ = {};
  shellFolderCache_ = {};
  shellFolder2Cache_ = {};
  queryInfoCache_ = {};
}

// ---------------------------------------------------------------- bindings

IShellFolder* TNamespace::ShellFolder() {
  // A folder yields its own IShellFolder. A file yields that of its containing folder, and the
  // desktop yields the desktop folder. The cache keeps the reference, so callers must not release
  // the result, and a failed bind is tried again on the next call.
  if (shellFolderCache_ || !absolutePIDL_) return shellFolderCache_.get();
  TComPtr<IShellFolder> parentFolder = ParentFolderOf(absolutePIDL_);
  if (!parentFolder) return nullptr;
  if (!IsDesktop() && IsFolderPIDL(absolutePIDL_)) {
    TComPtr<IShellFolder> own;
    if (parentFolder->BindToObject(relativePIDL_, nullptr, IID_IShellFolder, own.put_void()) == S_OK)
      shellFolderCache_ = own;
  } else {
    shellFolderCache_ = parentFolder;
  }
  return shellFolderCache_.get();
}

IShellFolder2* TNamespace::ShellFolder2() {
  if (!shellFolder2Cache_ && (states_ & nsShellFolder2)) {
    IShellFolder* folder = ShellFolder();
    // E_NOINTERFACE is a lasting no, so the flag is cleared and the query not repeated; other
    // failures leave the flag set for another try. ResetCaches sets it again.
    if (folder && folder->QueryInterface(IID_IShellFolder2, shellFolder2Cache_.put_void()) == E_NOINTERFACE)
      states_ &= ~nsShellFolder2;
  }
  return shellFolder2Cache_.get();
}

IShellFolder* TNamespace::ParentShellFolder() { return Parent()->ShellFolder(); }

IShellFolder2* TNamespace::ParentShellFolder2() {
  return ParentShellFolder() ? Parent()->ShellFolder2() : ShellFolder2();
}

IUnknown* TNamespace::ShellDetailsInterface() { return ShellDetails(); }

IUnknown* TNamespace::ParentShellDetailsInterface() {
  return ParentShellFolder() ? Parent()->ShellDetailsInterface() : ShellDetailsInterface();
}

HRESULT TNamespace::UIObjectOf(REFIID iid, void** out) {
  IShellFolder* parent = ParentShellFolder();
  if (!parent || !relativePIDL_) return E_FAIL;
  PCIDL items[1] = {relativePIDL_};
  return parent->GetUIObjectOf(OwnerWindow(), 1, items, iid, nullptr, out);
}

IQueryInfo* TNamespace::QueryInfoInterface() {
  if (queryInfoCache_) return queryInfoCache_.get();
  // The desktop defers to the directory behind it. The test against this keeps that directory's
  // namespace from calling itself without end.
  if (IsDesktop() && DesktopDirectoryFolder && DesktopDirectoryFolder != this)
    return DesktopDirectoryFolder->QueryInfoInterface();
  // A failed call might still have touched the pointer, so it is reset before the second source,
  // the folder's view object, is tried. A miss is not remembered, and the next call asks again.
  if (UIObjectOf(IID_IQueryInfo, queryInfoCache_.put_void()) != S_OK) queryInfoCache_ = {};
  if (!queryInfoCache_)
    if (IShellFolder* own = ShellFolder())
      if (own->CreateViewObject(OwnerWindow(), IID_IQueryInfo, queryInfoCache_.put_void()) != S_OK)
        queryInfoCache_ = {};
  return queryInfoCache_.get();
}

IDropTarget* TNamespace::DropTargetInterface() {
  if (dropTargetCache_) return dropTargetCache_.get();
  if (IsDesktop() && DesktopDirectoryFolder && DesktopDirectoryFolder != this)
    return DesktopDirectoryFolder->DropTargetInterface();
  if (UIObjectOf(IID_IDropTarget, dropTargetCache_.put_void()) != S_OK) dropTargetCache_ = {};
  return dropTargetCache_.get();
}

IExtractIconW* TNamespace::ExtractIconWInterface() {
  // Nothing is cached here: the result carries a reference that the caller must release, in
  // contrast to the borrowed pointers of the getters above.
  IExtractIconW* result = nullptr;
  if (UIObjectOf(IID_IExtractIconW, reinterpret_cast<void**>(&result)) == S_OK && result) return result;
  result = nullptr;
  if (IShellFolder* own = ShellFolder())
    if (own->CreateViewObject(OwnerWindow(), IID_IExtractIconW, reinterpret_cast<void**>(&result)) != S_OK)
      result = nullptr;
  return result;
}

TGUID TNamespace::CLSID() {
  SHDESCRIPTIONID id;
  // An all-zero class ID in the description counts as none, and the folder object's own class is
  // asked for instead.
  if (relativePIDL_ && ItemDescriptionId(relativePIDL_, &id) && !(id.clsid == TGUID{})) return id.clsid;
  TGUID result;
  if (IShellFolder* folder = ShellFolder()) {
    TComPtr<IPersist> persist;
    if (folder->QueryInterface(IID_IPersist, persist.put_void()) == S_OK && persist &&
        persist->GetClassID(&result) != S_OK)
      result = TGUID{};
  }
  return result;
}

uint8_t TNamespace::DescriptionID() {
  SHDESCRIPTIONID id;
  return relativePIDL_ && ItemDescriptionId(relativePIDL_, &id) ? uint8_t(id.dwDescriptionId) : 0;
}

// ---------------------------------------------------------------- names

std::string TNamespace::DisplayNameOf(uint32_t flags) {
  std::string result;
  IShellFolder* parent = ParentShellFolder();
  if (!parent || !relativePIDL_) return result;
  STRRET name;
  if (parent->GetDisplayNameOf(relativePIDL_, flags, &name) == S_OK) StrRetToWide(name, relativePIDL_, result);
  return result;
}

std::string TNamespace::CachedName(TCacheQueried element, std::string& slot, uint32_t flags) {
  // The mark is set even when the shell gave no name, so a failure is remembered as an empty text
  // until the marks are cleared.
  if (!Queried(element)) {
    slot = DisplayNameOf(flags);
    Mark(element);
  }
  return slot;
}

std::string TNamespace::NormalName() { return CachedName(cNormalName, cache_.Data.NormalName, SHGDN_NORMAL); }
std::string TNamespace::InFolderName() {
  return CachedName(cInFolderName, cache_.Data.InFolderName, SHGDN_INFOLDER);
}
std::string TNamespace::EditingName() { return DisplayNameOf(SHGDN_FOREDITING); }
std::string TNamespace::EditingNameInFolder() { return DisplayNameOf(SHGDN_FOREDITING | SHGDN_INFOLDER); }
std::string TNamespace::AddressBarName() { return DisplayNameOf(SHGDN_FORADDRESSBAR); }
std::string TNamespace::AddressBarNameInFolder() { return DisplayNameOf(SHGDN_FORADDRESSBAR | SHGDN_INFOLDER); }
std::string TNamespace::ParsingName() {
  if (IsDesktop() && DesktopDirectoryFolder && DesktopDirectoryFolder != this)
    return DesktopDirectoryFolder->ParsingName();
  return DisplayNameOf(SHGDN_FORPARSING);
}
std::string TNamespace::ParsingNameInFolder() {
  if (IsDesktop() && DesktopDirectoryFolder && DesktopDirectoryFolder != this)
    return DesktopDirectoryFolder->ParsingNameInFolder();
  return DisplayNameOf(SHGDN_FORPARSING | SHGDN_INFOLDER);
}
std::string TNamespace::ParsingAddressName() {
  return CachedName(cParsingAddressName, cache_.Data.ParsingAddressName, SHGDN_FORPARSING | SHGDN_FORADDRESSBAR);
}
std::string TNamespace::ParsingAddressNameInFolder() {
  return DisplayNameOf(SHGDN_FORPARSING | SHGDN_FORADDRESSBAR | SHGDN_INFOLDER);
}
std::string TNamespace::FileName() { return FindData() ? FindData()->cFileName : std::string(); }
// Taken from the parsing name because a display name may lack the extension when the user's
// settings hide it.
std::string TNamespace::Extension() { return ExtractFileExt(ParsingNameInFolder()); }
std::string TNamespace::ShortFileName() {
  const TWin32FindData* data = FindData();
  if (!data) return {};
  // The alternate name is empty when the file has no separate short one. The long name in upper
  // case then stands in, so "readme.txt" gives "README.TXT".
  return data->cAlternateFileName.empty() ? CpUpperCase(data->cFileName) : data->cAlternateFileName;
}

// ---------------------------------------------------------------- attributes

bool TNamespace::TestAttributes(uint32_t mask, bool ofFolder, bool validate) {
  IShellFolder* parent = ParentShellFolder();
  if (!parent || !relativePIDL_) return false;
  PCIDL items[1] = {relativePIDL_};
  // SFGAO_VALIDATE is added to this copy and not to mask, so it does not influence the final
  // comparison. The result is true when the whole mask is confirmed, not just one bit of it.
  ULONG attributes = mask;
  HRESULT hr;
  if (ofFolder) {
    attributes |= SFGAO_VALIDATE;
    hr = parent->GetAttributesOf(0, items, &attributes);
  } else {
    if (validate) attributes |= SFGAO_VALIDATE;
    hr = parent->GetAttributesOf(1, items, &attributes);
  }
  // A folder that fails to answer leaves the mask as it was: that is no yes.
  return SUCCEEDED(hr) && (attributes & mask) == mask;
}

bool TNamespace::CachedAttribute(uint32_t mask, TCacheQueried element, uint32_t bit) {
  // Two bit sets work together: Queried tells whether the shell was asked, AttributeValues what it
  // said. Without the first, a no could not be told from a question not yet asked.
  if (!Queried(element)) {
    if (TestAttributes(mask))
      cache_.Data.AttributeValues |= bit;
    else
      cache_.Data.AttributeValues &= ~bit;
    Mark(element);
  }
  return cache_.Data.AttributeValues & bit;
}

bool TNamespace::CanCopy() { return CachedAttribute(SFGAO_CANCOPY, cCanCopy, caCanCopy); }
bool TNamespace::CanMove() { return CachedAttribute(SFGAO_CANMOVE, cCanMove, caCanMove); }
bool TNamespace::CanLink() { return CachedAttribute(SFGAO_CANLINK, cCanLink, caCanLink); }
bool TNamespace::CanRename() { return CachedAttribute(SFGAO_CANRENAME, cCanRename, caCanRename); }
bool TNamespace::CanDelete() { return CachedAttribute(SFGAO_CANDELETE, cCanDelete, caCanDelete); }
bool TNamespace::Ghosted() { return CachedAttribute(SFGAO_GHOSTED, cGhosted, caGhosted); }
bool TNamespace::Link() { return CachedAttribute(SFGAO_LINK, cLink, caLink); }
bool TNamespace::Browsable() { return CachedAttribute(SFGAO_BROWSABLE, cBrowsable, caBrowsable); }
bool TNamespace::FileSysAncestor() {
  return CachedAttribute(SFGAO_FILESYSANCESTOR, cFileSysAncestor, caFileSysAncestor);
}
bool TNamespace::Folder() { return CachedAttribute(SFGAO_FOLDER, cFolder, caFolder); }
bool TNamespace::FileSystem() { return CachedAttribute(SFGAO_FILESYSTEM, cFileSystem, caFileSystem); }

bool TNamespace::Storage() { return TestAttributes(SFGAO_STORAGE); }
bool TNamespace::HasPropSheet() { return TestAttributes(SFGAO_HASPROPSHEET); }
bool TNamespace::Encrypted() { return TestAttributes(0x00002000); }
bool TNamespace::IsSlow() { return TestAttributes(0x00004000); }
bool TNamespace::Share() { return TestAttributes(0x00020000); }
bool TNamespace::ReadOnly() { return TestAttributes(SFGAO_READONLY); }
bool TNamespace::NonEnumerated() { return TestAttributes(0x00100000); }
bool TNamespace::NewContent() { return TestAttributes(0x00200000); }
// The shell gives these three attributes one shared bit, so CanMoniker, HasStorage and Stream ask
// the same question.
bool TNamespace::CanMoniker() { return TestAttributes(SFGAO_STREAM); }
bool TNamespace::HasStorage() { return TestAttributes(SFGAO_STREAM); }
bool TNamespace::Stream() { return TestAttributes(SFGAO_STREAM); }
bool TNamespace::StorageAncestor() { return TestAttributes(SFGAO_STORAGEANCESTOR); }
bool TNamespace::Removable() { return TestAttributes(SFGAO_REMOVABLE); }
bool TNamespace::HasSubFolder() { return TestAttributes(SFGAO_HASSUBFOLDER); }
bool TNamespace::DropTarget() { return TestAttributes(SFGAO_DROPTARGET) || IsDesktop(); }

bool TNamespace::FileAttribute(uint32_t bit) {
  const TWin32FindData* data = FindData();
  return data && FileSystem() && (data->dwFileAttributes & bit);
}

bool TNamespace::ReadOnlyFile() { return FileAttribute(0x0001); }
bool TNamespace::Hidden() { return FileAttribute(0x0002); }
bool TNamespace::SystemFile() { return FileAttribute(0x0004); }
bool TNamespace::Directory() { return FileAttribute(0x0010); }
bool TNamespace::Archive() { return FileAttribute(0x0020); }
bool TNamespace::Normal() { return FileAttribute(0x0080); }
bool TNamespace::Temporary() { return FileAttribute(0x0100); }
bool TNamespace::SparseFile() { return FileAttribute(0x0200); }
bool TNamespace::ReparsePoint() { return FileAttribute(0x0400); }
bool TNamespace::OffLine() { return FileAttribute(0x1000); }
bool TNamespace::Compressed() {
  if (!Queried(cCompressed)) {
    if (FileAttribute(0x0800))
      cache_.Data.AttributeValues |= caCompressed;
    else
      cache_.Data.AttributeValues &= ~caCompressed;
    Mark(cCompressed);
  }
  return cache_.Data.AttributeValues & caCompressed;
}

std::string TNamespace::AttributeLetters(bool upperCase) {
  std::string letters;
  if (!FileSystem()) return letters;
  // The order of the tests is the order of the letters: an archived, hidden, read-only file gives
  // "AHR", or "ahr" without upperCase.
  if (Archive()) letters += "A";
  if (Hidden()) letters += "H";
  if (ReadOnlyFile()) letters += "R";
  if (SystemFile()) letters += "S";
  if (Compressed()) letters += "C";
  return upperCase ? letters : LowerCase(letters);
}

// ---------------------------------------------------------------- file data

const TWin32FindData* TNamespace::FindData() {
  // A failed lookup is remembered by the cFindDataUnavailable mark, since an empty findData_ alone
  // would mean not yet asked. The pointer belongs to the namespace and is dead after FreeFindData
  // or ResetCaches, so callers should not keep it.
  if (findData_ || Queried(cFindDataUnavailable) || IsDesktop()) return findData_.get();
  auto data = std::make_unique<TWin32FindData>();
  if (relativePIDL_ && ItemFindData(relativePIDL_, data.get()))
    findData_ = std::move(data);
  else
    Mark(cFindDataUnavailable);
  return findData_.get();
}

void TNamespace::RefreshFileTimes() {
  if (Queried(cFileTimesRefreshed)) return;
  // Marked before the work, so a file that cannot be found is searched for once and not at each
  // time query.
  Mark(cFileTimesRefreshed);
  if (!FileSystem() || !FindData()) return;
  TWin32FindData fresh;
  if (!FindOne(ParsingAddressName(), fresh)) return;
  findData_->ftCreationTime = fresh.ftCreationTime;
  findData_->ftLastAccessTime = fresh.ftLastAccessTime;
  findData_->ftLastWriteTime = fresh.ftLastWriteTime;
}

int64_t TNamespace::CreationFileTime() {
  RefreshFileTimes();
  return FindData() ? FindData()->ftCreationTime : 0;
}
int64_t TNamespace::LastAccessFileTime() {
  RefreshFileTimes();
  return FindData() ? FindData()->ftLastAccessTime : 0;
}
int64_t TNamespace::LastWriteFileTime() {
  RefreshFileTimes();
  return FindData() ? FindData()->ftLastWriteTime : 0;
}
double TNamespace::CreationTime() { return LocalDateTime(CreationFileTime()).value_or(0); }
double TNamespace::LastAccessTime() { return LocalDateTime(LastAccessFileTime()).value_or(0); }
double TNamespace::LastWriteTime() { return LocalDateTime(LastWriteFileTime()).value_or(0); }

std::string TNamespace::CachedTimeText(TCacheQueried element, std::string& slot, int64_t fileTime) {
  if (!Queried(element)) {
    slot.clear();
    if (FileSystem())
      if (const std::optional<double> local = LocalDateTime(fileTime)) slot = DateTimeToStr(*local);
    Mark(element);
  }
  return slot;
}

std::string TNamespace::CreationTimeText() {
  return CachedTimeText(cCreationTimeText, cache_.Data.CreationTimeText, CreationFileTime());
}
std::string TNamespace::LastAccessTimeText() {
  return CachedTimeText(cLastAccessTimeText, cache_.Data.LastAccessTimeText, LastAccessFileTime());
}
std::string TNamespace::LastWriteTimeText() {
  return CachedTimeText(cLastWriteTimeText, cache_.Data.LastWriteTimeText, LastWriteFileTime());
}

std::string TNamespace::FileType() {
  if (!Queried(cFileTypeText)) {
    // fileInfo_ holds the shell's answer apart from the finished text, and an empty string there
    // means the shell was asked and had none. ClearCachedProperties drops the text but keeps this,
    // so a new shell query needs ResetCaches.
    if (!fileInfo_) {
      fileInfo_ = std::make_unique<std::string>();
      SHFILEINFOW info;
      if (absolutePIDL_ && SHGetFileInfoW(reinterpret_cast<const char*>(absolutePIDL_), 0, &info, sizeof(info),
                                          SHGFI_TYPENAME | SHGFI_PIDL))
        *fileInfo_ = info.szTypeName;
    }
    cache_.Data.FileTypeText =
        fileInfo_->empty() ? CpUpperCase(ExtractFileExt(ParsingName())) + ShellCaptions[scFile] : *fileInfo_;
    Mark(cFileTypeText);
  }
  return cache_.Data.FileTypeText;
}

bool TNamespace::NonBrowsableFolder() { return Folder() && !Browsable(); }

int64_t TNamespace::FileSizeBytes() {
  if (!Queried(cFileSize)) {
    cache_.Data.FileSize = 0;
    TWin32FindData data;
    if ((!Folder() || Browsable()) && FileSystem() && FindOne(ParsingName(), data))
      cache_.Data.FileSize = int64_t(data.nFileSize);
    Mark(cFileSize);
  }
  return cache_.Data.FileSize;
}

std::string TNamespace::FileSizeText() {
  if (!Queried(cFileSizeText)) {
    cache_.Data.FileSizeText.clear();
    if (!NonBrowsableFolder() && FileSystem())
      cache_.Data.FileSizeText = Format("%0.0n", static_cast<long double>(FileSizeBytes()));
    Mark(cFileSizeText);
  }
  return cache_.Data.FileSizeText;
}

std::string TNamespace::FileSizeKBText() {
  if (!Queried(cFileSizeKBText)) {
    cache_.Data.FileSizeKBText.clear();
    if (!NonBrowsableFolder() && FileSystem()) {
      const int64_t size = FileSizeBytes();
      // An empty file gets the scOneKB caption, as does one whose text comes out equal to
      // scZeroKB. 200 bytes is about 0.2 and formats as 0, while 5000 bytes is about 4.9 and
      // formats as 5.
      std::string text = ShellCaptions[scOneKB];
      if (size > 0) {
        text = Format("%0.0n " + ShellCaptions[scKB], static_cast<long double>(size) / 1024);
        if (text == ShellCaptions[scZeroKB]) text = ShellCaptions[scOneKB];
      }
      cache_.Data.FileSizeKBText = text;
    }
    Mark(cFileSizeKBText);
  }
  return cache_.Data.FileSizeKBText;
}

std::string TNamespace::DiskUsageText() {
  if (NonBrowsableFolder() || !FileSystem()) return {};
  const std::string path = ParsingName();
  uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  {
    TQuietErrorMode quiet;
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES_VALUE ||
        !GetDiskFreeSpaceFAT32(path, sectorsPerCluster, bytesPerSector, freeClusters, clusters))
      return FileSizeText();
  }
  const int64_t cluster = int64_t(sectorsPerCluster) * bytesPerSector;
  if (cluster == 0) return FileSizeText();
  const int64_t size = FileSizeBytes();
  // Rounds up to whole clusters: with 8 sectors of 512 bytes a cluster is 4096, so 5000 bytes give
  // (5000 + 4095) / 4096 = 2 clusters, or 8192. A size of 0 stays 0.
  const int64_t used = (size + cluster - 1) / cluster * cluster;
  return Format("%0.0n", static_cast<long double>(used));
}

int64_t TNamespace::FolderSize(bool refresh, bool recurse) {
  // recurse matters just when the size is computed. A cached number is returned whatever recurse
  // says, so a caller changing it has to pass refresh.
  if (refresh) Unmark(cFolderSize);
  if (!Queried(cFolderSize)) {
    cache_.Data.FolderSize = 0;
    if (Folder() && FileSystem()) {
      TQuietErrorMode quiet;
      cache_.Data.FolderSize = FolderOrDiskSize(ParsingName(), recurse);
    }
    Mark(cFolderSize);
  }
  return cache_.Data.FolderSize;
}

// ---------------------------------------------------------------- special folders

bool TNamespace::SameAsSpecial(TNamespace* special) {
  return special && EqualPIDLs(absolutePIDL_, special->AbsolutePIDL());
}

bool TNamespace::IsDesktop() { return absolutePIDL_ && PIDLs().IsDesktopFolder(absolutePIDL_); }
bool TNamespace::IsMyComputer() { return SameAsSpecial(DrivesFolder); }
bool TNamespace::IsControlPanel() { return SameAsSpecial(ControlPanelFolder); }
bool TNamespace::IsInControlPanel() {
  // Direct children count here, whereas IsInNetworkFolder accepts deeper levels too.
  return ControlPanelFolder && ParentOf(ControlPanelFolder->AbsolutePIDL(), absolutePIDL_, true);
}
bool TNamespace::IsNetworkFolder() { return SameAsSpecial(NetworkFolder); }
bool TNamespace::IsInNetworkFolder() {
  return NetworkFolder && ParentOf(NetworkFolder->AbsolutePIDL(), absolutePIDL_, false);
}
bool TNamespace::IsRecycleBin() {
  // A second flag records that the comparison was made, because nsIsRecycleBin alone cannot tell
  // no from untested. ResetCaches leaves both flags as they are.
  if (!(states_ & nsRecycleBinTested)) {
    SetState(nsIsRecycleBin, SameAsSpecial(RecycleBinFolder));
    states_ |= nsRecycleBinTested;
  }
  return states_ & nsIsRecycleBin;
}

bool TNamespace::ContainsNamespace(TNamespace* item, bool immediate) {
  return item && ContainsPIDL(item->AbsolutePIDL(), immediate);
}
bool TNamespace::ContainsPIDL(uint8_t* pidl, bool immediate) { return ParentOf(absolutePIDL_, pidl, immediate); }
bool TNamespace::LiesUnderNamespace(TNamespace* item, bool immediate) {
  return item && LiesUnderPIDL(item->AbsolutePIDL(), immediate);
}
bool TNamespace::LiesUnderPIDL(uint8_t* pidl, bool immediate) { return ParentOf(pidl, absolutePIDL_, immediate); }

bool TNamespace::OnRemovableDrive() {
  TCommonPIDLManager& pm = PIDLs();
  const int32_t count = pm.IDCount(absolutePIDL_);
  if (count < 2) return false;
  uint8_t* head = pm.CopyPIDL(absolutePIDL_);
  for (int32_t i = count; i > 3; --i) pm.TruncateLastItem(head);
  TNamespace drive(head, nullptr);
  return drive.Removable();
}

bool TNamespace::Valid() {
  // Removable items, items that cannot be asked and drive roots of the two types below count as
  // valid without the validating call.
  if (Removable()) return true;
  IShellFolder* parent = ParentShellFolder();
  if (!parent || !relativePIDL_) return true;
  const std::string name = ParsingName();
  if (IsDriveRoot(name)) {
    const int32_t type = GetDriveTypeW(name);
    if (type == 1 || type == 4) return true;
  }
  TQuietErrorMode quiet;
  PCIDL items[1] = {relativePIDL_};
  // SFGAO_VALIDATE makes the folder check that the item still exists instead of answering from
  // what it cached. The result code is the answer here, and the returned bits are ignored.
  ULONG attributes = SFGAO_VALIDATE;
  return parent->GetAttributesOf(1, items, &attributes) == S_OK;
}


// ---------------------------------------------------------------- caches

void TNamespace::ClearColumnCache(bool freeTexts) {
  for (TDetailsOfCacheRec& r : cache_.Data.DetailsOfCache) {
    r.Flags = 0;
    if (freeTexts) r.Text.clear();
  }
  Unmark(cDetailsOfCache);
  Unmark(cInFolderName);
}

void TNamespace::ClearCachedProperties() {
  TCacheData& d = cache_.Data;
  d.InFolderName.clear();
  d.NormalName.clear();
  d.ParsingAddressName.clear();
  d.IconIndex = baseIconIndex_;
  d.OverlayIndex = d.OverlayIconIndex = -1;
  d.CreationTimeText.clear();
  d.LastAccessTimeText.clear();
  d.LastWriteTimeText.clear();
  d.FileSizeText.clear();
  d.FileSizeKBText.clear();
  d.FileTypeText.clear();
  d.FileSize = d.FolderSize = 0;
  d.ColumnCount = 0;
  d.AttributeValues = 0;
  d.DetailsOfCache.clear();
  // This is what makes the cached getters ask again; with the fields merely emptied they would
  // return the blanks. It also clears cFindDataUnavailable and cFileTimesRefreshed, while
  // findData_ itself stays until FreeFindData.
  cache_.Queried = 0;
  extractImageObject_.reset();
  shellLinkObject_.reset();
  FreeData();
}

void TNamespace::ResetCaches(bool full) {
  bool keepIcon = false, keepOpenIcon = false;
  const int32_t icon = cache_.Data.IconIndex, openIcon = cache_.Data.OpenIconIndex;
  if (full) {
    states_ &= ~(nsIconAssigned | nsIconStale);
  } else {
    keepIcon = Queried(cIconIndex);
    keepOpenIcon = Queried(cOpenIconIndex);
  }
  ClearColumnCache(true);
  ClearCachedProperties();
  FreeParent();
  dropTargetCache_ = {};
  shellFolderCache_ = {};
  shellFolder2Cache_ = {};
  // FreeParent ran above, so Parent() builds a fresh namespace here. The desktop directory is
  // reset along with an item whose parent is the desktop, and the test against this stops the
  // recursion after one level.
  if (DesktopDirectoryFolder && DesktopDirectoryFolder != this && Parent()->IsDesktop())
    DesktopDirectoryFolder->ResetCaches(true);
  FreeFindData();
  fileInfo_.reset();
  shellDetailsCache_ = {};
  shellIconOverlayCache_ = {};
  states_ |= nsShellDetails | nsShellFolder2;
  queryInfoCache_ = {};
  shellIconCache_ = {};
  contextMenu2or3_ = {};
  // A partial reset puts back the icon indexes that were already known, marks included; a full
  // reset leaves them unmarked.
  if (keepIcon) {
    cache_.Data.IconIndex = icon;
    Mark(cIconIndex);
  }
  if (keepOpenIcon) {
    cache_.Data.OpenIconIndex = openIcon;
    Mark(cOpenIconIndex);
  }
}

void TNamespace::RefreshItemPIDL(uint32_t flags) {
  IShellFolder* parent = ParentShellFolder();
  if (!parent) return;
  // The flags are bits: 1 for folders, 2 for other items, 4 for hidden ones, so 3 asks for folders
  // and files without the hidden ones.
  uint32_t shcontf = 0;
  if (flags & 1) shcontf |= SHCONTF_FOLDERS;
  if (flags & 2) shcontf |= SHCONTF_NONFOLDERS;
  if (flags & 4) shcontf |= SHCONTF_INCLUDEHIDDEN;
  TComPtr<IEnumIDList> children;
  if (parent->EnumObjects(OwnerWindow(), shcontf, children.put()) != S_OK || !children) return;
  TCommonPIDLManager& pm = PIDLs();
  PIDL child = nullptr;
  ULONG fetched = 0;
  bool found = false;
  while (children->Next(1, &child, &fetched) == S_OK && fetched == 1) {
    // Runs at the end of each round, on continue as well, so that no enumerated list leaks.
    TScopeExit freeChild([&] { pm.FreePIDL(child); });
    // The first match wins. The loop still runs to the end, but found keeps later children from
    // being compared.
    if (found || CompareWithPIDL(child, false, 0) != 0) continue;
    found = true;
    // The replacement is built before the old list is freed. An old list that was not owned is
    // left to its owner, while the new one is owned in either case.
    uint8_t* fresh = pm.AppendPIDL(Parent()->AbsolutePIDL(), child);
    if (states_ & nsOwnsPIDL) pm.FreePIDL(absolutePIDL_);
    absolutePIDL_ = fresh;
    states_ |= nsOwnsPIDL;
    relativePIDL_ = pm.IsDesktopFolder(fresh) ? fresh : pm.LastItemPointer(fresh);
  }
  // Has to wait until the loop is over: the reset drops the parent namespace, from which the
  // folder pointer above was borrowed.
  if (found) ResetCaches(true);
}

void TNamespace::SetIconIndex(int32_t index, bool clearStale) {
  states_ |= nsIconAssigned;
  // baseIconIndex_ is set along with the cache because ClearCachedProperties restores the index
  // from it.
  cache_.Data.IconIndex = baseIconIndex_ = index;
  Mark(cIconIndex);
  if (clearStale) states_ &= ~nsIconStale;
  states_ |= nsIconChanged;
}

void TNamespace::SetData(TObject* data, bool clearStale) {
  states_ |= nsDataAssigned;
  // The namespace owns the object. Resetting with the pointer already held would delete it and
  // keep a dangling one, hence the comparison.
  if (data_.get() != data) data_.reset(data);
  if (clearStale) states_ &= ~nsDataStale;
}

void TNamespace::FreeData() {
  data_.reset();
  states_ &= ~(nsDataAssigned | nsDataStale);
}

// ---------------------------------------------------------------- unit

namespace {

TNamespace* CreateSpecialNamespace(int32_t csidl) {
  PIDL pidl = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &pidl) != S_OK || !pidl) return nullptr;
  auto* ns = new TNamespace(pidl, nullptr);
  // Called for its effect: it builds the parent namespace and binds its folder now instead of at
  // first use.
  ns->ParentShellFolder();
  return ns;
}

// In the order of creation.
struct TSpecialFolder {
  TNamespace** Global;
  int32_t CSIDL;
};
const TSpecialFolder kSpecialFolders[] = {
    {&DesktopFolder, CSIDL_DESKTOP},     {&RecycleBinFolder, CSIDL_BITBUCKET},
    {&DesktopDirectoryFolder, CSIDL_DESKTOPDIRECTORY}, {&DrivesFolder, CSIDL_DRIVES},
    {&PrintersFolder, CSIDL_PRINTERS},   {&HistoryFolder, CSIDL_HISTORY},
    {&ControlPanelFolder, CSIDL_CONTROLS}, {&NetworkFolder, CSIDL_NETWORK},
    {&TemplatesFolder, CSIDL_TEMPLATES}, {&PersonalFolder, CSIDL_PERSONAL},
    {&FavoritesFolder, CSIDL_FAVORITES}, {&AppDataFolder, CSIDL_APPDATA},
    {&ProgramsFolder, CSIDL_PROGRAMS},
};

TUnitCounter shellUtilitiesUnit;

// The shell check: shell32 present with both PIDL tests. Binds the unit's
// entry points on the way.
bool ShellCheck() {
  const HMODULE shell32 = GetModuleHandle("shell32.dll");
  if (!shell32) return false;
  if (const HMODULE user32 = GetModuleHandle("user32")) ShellAnimateWindow = GetProcAddress(user32, "AnimateWindow");
  // These exports are looked up by ordinal. The two PIDL tests alone decide the result;
  // ShellAnimateWindow and ShellOrdinal747 may stay null, so users must test them.
  ShellILIsEqual = reinterpret_cast<PFN_ILIsEqual>(GetProcAddress(shell32, MAKEINTRESOURCE(21)));
  ShellILIsParent = reinterpret_cast<PFN_ILIsParent>(GetProcAddress(shell32, MAKEINTRESOURCE(23)));
  ShellOrdinal747 = GetProcAddress(shell32, MAKEINTRESOURCE(747));
  return ShellILIsEqual && ShellILIsParent;
}

}  // namespace

FARPROC ShellAnimateWindow = nullptr, ShellOrdinal747 = nullptr;
PFN_ILIsEqual ShellILIsEqual = nullptr;
PFN_ILIsParent ShellILIsParent = nullptr;

bool ShShellUtilitiesInitialize() {
  if (!shellUtilitiesUnit.Starting()) return true;
  CoInitialize(nullptr);
  if (IsUnicodePlatform())
    if (const HMODULE shell32 = GetModuleHandle("shell32.dll"))
      if (auto fileIconInit = reinterpret_cast<PFN_FileIconInit>(GetProcAddress(shell32, MAKEINTRESOURCE(660))))
        fileIconInit(-1);  // restore the system image cache
  if (!ShellCheck()) return false;
  // The manager must exist before the first namespace, whose constructor calls PIDLs(); otherwise
  // that call would end at the fallback.
  ShellPIDLManager = new TCommonPIDLManager;
  for (const TSpecialFolder& f : kSpecialFolders) *f.Global = CreateSpecialNamespace(f.CSIDL);
  return true;
}

void ShShellUtilitiesFinalize() {
  if (!shellUtilitiesUnit.Stopping()) return;
  // History goes before Printers, unlike the creation order.
  TNamespace** const freeOrder[] = {&DesktopFolder,   &RecycleBinFolder,   &DesktopDirectoryFolder, &DrivesFolder,
                                    &HistoryFolder,   &PrintersFolder,     &ControlPanelFolder,     &NetworkFolder,
                                    &TemplatesFolder, &PersonalFolder,     &FavoritesFolder,        &AppDataFolder,
                                    &ProgramsFolder};
  for (TNamespace** global : freeOrder) {
    // The global is cleared before the delete, so that code run by the destructor finds null
    // rather than a namespace being torn down.
    TNamespace* ns = *global;
    *global = nullptr;
    delete ns;
  }
  // The manager goes after the namespaces, since their destructors free PIDLs through it. Clearing
  // the pointer first sends later PIDLs() calls to the fallback.
  TCommonPIDLManager* manager = ShellPIDLManager;
  ShellPIDLManager = nullptr;
  delete manager;
  ShellAnimateWindow = ShellOrdinal747 = nullptr;
  ShellILIsEqual = nullptr;
  ShellILIsParent = nullptr;
  // Comes last because the interfaces held by the namespaces must be released while COM is still
  // up.
  CoUninitialize();
}
