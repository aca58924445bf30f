// TNamespace: one item of the shell namespace (a file, a folder, a volume or
// a virtual folder) over its absolute PIDL. It binds the folder interfaces
// that serve the item and answers the item's names, attributes, file data,
// type and sizes from caches that fill on first use and empty only on
// explicit invalidation (ClearCachedProperties, ResetCaches).
//
// Vocabulary: the absolute PIDL names the item from the desktop; the
// relative PIDL is its last item, inside the absolute one (the same pointer
// for the desktop and for an item made with the desktop as parent). The
// parent folder is the IShellFolder that holds the item.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/com/com.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/guid.h"
#include "platform/rtl/object.h"
#include "platform/shell/folders/shlobj.h"
#include "platform/shell/fileapi.h"
#include "platform/win/shellentries.h"
#include "platform/win/winuser.h"
#include "shell/ShCommonObjects.h"

namespace win {
struct IShellFolder;
struct IShellFolder2;
struct IQueryInfo;
struct IDropTarget;
struct IExtractIconW;
struct IContextMenu;
struct IContextMenu2;
struct IContextMenu3;
struct IDataObject;
struct IShellIcon;
struct IShellIconOverlay;
struct IShellDetails;
struct POINTL;
}  // namespace win

class TCommonPIDLManager;
class TNamespace;
class TShShellLink;
class TExtractImage;
class TWinControl;
class TPopupMenu;
using TNamespaceArray = std::vector<TNamespace*>;

DX_EXCEPTION(EVSTInvalidFileName, Exception);

// State flags.
enum : uint16_t {
  nsOwnsPIDL = 0x0001,
  nsIsRecycleBin = 0x0002,
  nsRecycleBinTested = 0x0004,
  nsOwnsParent = 0x0008,
  nsShellDetails = 0x0010,  // may have IShellDetails
  nsShellFolder2 = 0x0020,  // may have IShellFolder2
  nsShellIconOverlay = 0x0040,
  nsIconAssigned = 0x0080,
  nsIconStale = 0x0100,
  nsDataAssigned = 0x0200,
  nsDataStale = 0x0400,
  nsIconChanged = 0x4000,
};

// Elements of the Queried set: which cache entries hold a value.
enum TCacheQueried : uint8_t {
  cInFolderName = 0, cNormalName, cParsingAddressName, cIconIndex, cOpenIconIndex, cOverlayIndex,
  cCreationTimeText, cLastAccessTimeText, cLastWriteTimeText, cFileSizeText, cFileSizeKBText, cFileSize,
  cFileTypeText, cFindDataUnavailable, cFileSystem, cFolder, cCanDelete, cCanRename, cGhosted, cCanCopy, cCanMove,
  cCanLink, cLink, cFileSysAncestor, cCompressed, cFileTimesRefreshed, cColumnCount, cFolderSize,
  cDetailsOfCache = 33, cBrowsable = 34,
};

// Value bits of AttributeValues.
enum : uint32_t {
  caFileSystem = 1u << 0, caFolder = 1u << 1, caCanDelete = 1u << 2, caCanRename = 1u << 3, caGhosted = 1u << 4,
  caCanCopy = 1u << 5, caCanMove = 1u << 6, caCanLink = 1u << 7, caLink = 1u << 8, caFileSysAncestor = 1u << 9,
  caCompressed = 1u << 10, caBrowsable = 1u << 16,
};

// One cached detail column: flags 1 text cached, 2 state cached, 4 mark B, 8 mark A.
struct TDetailsOfCacheRec {
  uint8_t Flags = 0;
  std::string Text;
  uint8_t State = 0;
};
using TDetailsOfCacheArray = std::vector<TDetailsOfCacheRec>;

struct TCacheData {
  uint32_t AttributeValues = 0;
  int32_t IconIndex = -1;
  int32_t OpenIconIndex = -1;
  std::string InFolderName, NormalName, ParsingAddressName, CreationTimeText, LastAccessTimeText,
      LastWriteTimeText, FileSizeText, FileSizeKBText, FileTypeText;
  int64_t FileSize = 0;
  int32_t ColumnCount = 0;
  int64_t FolderSize = 0;
  int32_t OverlayIndex = -1;
  int32_t OverlayIconIndex = -1;
  TDetailsOfCacheArray DetailsOfCache;
};

struct TShellCacheRec {
  uint64_t Queried = 0;  // 40 elements, TCacheQueried
  TCacheData Data;
};

// Column state bits of a details column.
enum : uint8_t {
  csString = 0x01, csInteger = 0x02, csTyped = 0x04, csOnByDefault = 0x08, csSlow = 0x10, csExtended = 0x20,
  csSecondaryUI = 0x40, csHidden = 0x80,
};

// The library's enumeration flags (EnumFlagsToSHCONTF maps them).
enum : uint32_t {
  efFolders = 0x01, efNonFolders = 0x02, efIncludeHidden = 0x04, efShareable = 0x08, efNetPrinterSearch = 0x10,
};
uint32_t EnumFlagsToSHCONTF(uint32_t flags);

// Called per enumerated child, which it owns from then on; answers whether it
// took the child. Setting terminate ends the enumeration.
using TEnumFolderCallback = std::function<bool(void* userData, win::HWND window, uint8_t* childPIDL,
                                               bool& terminate, void* param, TNamespace* sender)>;
using TEnumFolderBeginCallback = std::function<void(void* beginData)>;
// The default item callback: frees the child and takes it.
bool FreeEnumeratedPIDL(void* userData, win::HWND window, uint8_t* childPIDL, bool& terminate, void* param,
                        TNamespace* sender);

// The context-menu callbacks of ShowContextMenu, each with its user value.
using TContextMenuShowCallback = std::function<void(win::HMENU menu, bool& show, void* userData)>;
using TContextMenuCmdCallback = std::function<void(const TNamespaceArray& namespaces, TNamespace* ns,
                                                   const std::string& verb, bool& handled, int32_t commandID,
                                                   void* userData)>;
using TContextMenuAfterCmdCallback = std::function<void(TNamespace* ns, const std::string& verb, bool succeeded,
                                                        int32_t commandID, void* userData)>;

// Through the bound "GetDiskFreeSpaceW"; without it the 8-bit call on the
// first Windows 95, else the DOS layer's extended query.
bool GetDiskFreeSpaceFAT32(const std::string& rootPath, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                           uint32_t& freeClusters, uint32_t& totalClusters);
// Overlay index 4 for reparse points whose folder gives no overlay (off by default).
extern bool OverlayIndexFallback;

// True for the desktop; otherwise whether the parent folder reports the last
// item as a folder (false when binding or asking fails).
bool IsFolderPIDL(uint8_t* pidl);

class TNamespace : public TObject {
  DX_CLASS(TNamespace, TObject)
public:
  // Takes the PIDL. With a parent that is not the desktop, the PIDL is
  // relative to it, is appended to the parent's and freed; with the desktop
  // as parent it is kept as both PIDLs; without a parent it is absolute (nil
  // for the desktop). The parent is borrowed. A malformed PIDL is freed and
  // the namespace has none.
  TNamespace(uint8_t* pidl, TNamespace* parent);
  ~TNamespace() override;
  TNamespace(const TNamespace&) = delete;
  TNamespace& operator=(const TNamespace&) = delete;

  // A namespace without a PIDL, known to its owner by customID.
  static std::unique_ptr<TNamespace> CreateCustom(int32_t customID, TNamespace* parent);
  // EVSTInvalidFileName "Trying to create a TNamespace on a non existant File
  // object" when the desktop cannot parse the path.
  static std::unique_ptr<TNamespace> CreateForPath(const std::string& path);
  // Over a copy of the absolute PIDL, without a parent; the copy is freed with
  // it only when ownsCopy.
  virtual std::unique_ptr<TNamespace> Clone(bool ownsCopy);

  uint8_t* AbsolutePIDL() const { return absolutePIDL_; }
  uint8_t* RelativePIDL() const { return relativePIDL_; }
  int32_t CustomID() const { return customID_; }
  uint16_t States() const { return states_; }
  const TShellCacheRec& ShellCache() const { return cache_; }
  bool Queried(TCacheQueried element) const { return (cache_.Queried >> element) & 1; }
  // Made on demand (owned then) unless one was given.
  TNamespace* Parent();

  // ---- bindings (each answer is borrowed from the cache unless said otherwise)
  virtual win::IShellFolder* ShellFolder();
  virtual win::IShellFolder2* ShellFolder2();
  virtual win::IShellFolder* ParentShellFolder();
  virtual win::IShellFolder2* ParentShellFolder2();
  // No folder of this platform offers the details interface; from major
  // version 6 of the NT family it is not even asked for.
  virtual win::IUnknown* ShellDetailsInterface();
  virtual win::IUnknown* ParentShellDetailsInterface();
  virtual win::IQueryInfo* QueryInfoInterface();
  virtual win::IDropTarget* DropTargetInterface();
  // Not cached: one reference for the caller, nil when none.
  virtual win::IExtractIconW* ExtractIconWInterface();
  // Nil where the item's folders offer none; the flag of a failed optional
  // interface is cleared so it is not asked again.
  virtual win::IShellIcon* ShellIconInterface();
  virtual win::IShellIconOverlay* ShellIconOverlayInterface();
  virtual win::IShellDetails* ShellDetails();
  virtual win::IUnknown* ExtractIconAInterface();
  virtual win::IUnknown* CategoryProviderInterface();
  virtual win::IUnknown* BrowserFrameOptionsInterface();
  virtual win::IUnknown* QueryAssociationsInterface();
  // New references for the caller (empty when none).
  virtual win::TComPtr<win::IContextMenu> ContextMenuInterface();
  virtual win::TComPtr<win::IContextMenu2> ContextMenu2Interface();
  virtual win::TComPtr<win::IContextMenu3> ContextMenu3Interface();
  virtual win::TComPtr<win::IDataObject> DataObjectInterface();
  win::TComPtr<win::IContextMenu> ContextMenuForPIDLs(const TPIDLArray& pidls);
  win::TComPtr<win::IDataObject> DataObjectForPIDLs(const TPIDLArray& pidls);
  virtual TExtractImage* ExtractImage();
  // Reloaded from the parsing name on every call; nil unless a Link item.
  virtual TShShellLink* ShellLink();
  virtual std::string InfoTip();
  // The class of a virtual folder, else the item's folder's class (the null
  // GUID when neither answers).
  virtual TGUID CLSID();
  // What kind of item it is (SHDID_*); 0 when unknown.
  virtual uint8_t DescriptionID();

  // ---- names
  virtual std::string NormalName();
  virtual std::string InFolderName();
  virtual std::string EditingName();
  virtual std::string EditingNameInFolder();
  virtual std::string AddressBarName();
  virtual std::string AddressBarNameInFolder();
  virtual std::string ParsingName();
  virtual std::string ParsingNameInFolder();
  virtual std::string ParsingAddressName();
  virtual std::string ParsingAddressNameInFolder();
  virtual std::string FileName();
  virtual std::string Extension();
  virtual std::string ShortFileName();

  // ---- attributes
  // Whether the parent folder reports every bit of mask; false without a
  // parent folder or when the folder fails to answer.
  virtual bool TestAttributes(uint32_t mask, bool ofFolder = false, bool validate = false);
  virtual bool CanCopy();
  virtual bool CanMove();
  virtual bool CanLink();
  virtual bool CanRename();
  virtual bool CanDelete();
  virtual bool Ghosted();
  virtual bool Link();
  virtual bool Browsable();
  virtual bool FileSysAncestor();
  virtual bool Folder();
  virtual bool FileSystem();
  virtual bool Storage();
  virtual bool HasPropSheet();
  virtual bool Encrypted();
  virtual bool IsSlow();
  virtual bool Share();
  virtual bool ReadOnly();
  virtual bool NonEnumerated();
  virtual bool NewContent();
  virtual bool CanMoniker();
  virtual bool HasStorage();
  virtual bool Stream();
  virtual bool StorageAncestor();
  virtual bool Removable();
  virtual bool HasSubFolder();
  virtual bool DropTarget();
  // From the find data.
  virtual bool ReadOnlyFile();
  virtual bool Hidden();
  virtual bool SystemFile();
  virtual bool Directory();
  virtual bool Archive();
  virtual bool Normal();
  virtual bool Temporary();
  virtual bool SparseFile();
  virtual bool ReparsePoint();
  virtual bool OffLine();
  virtual bool Compressed();
  // "A", "H", "R", "S", "C" for archive, hidden, read-only, system and
  // compressed file-system items; lower-cased unless upperCase.
  std::string AttributeLetters(bool upperCase);
  virtual std::string AttributeLetters() { return AttributeLetters(true); }

  // ---- file data
  const TWin32FindData* FindData();
  virtual int64_t CreationFileTime();
  virtual int64_t LastAccessFileTime();
  virtual int64_t LastWriteFileTime();
  // Local date-time values; 0 for no time.
  virtual double CreationTime();
  virtual double LastAccessTime();
  virtual double LastWriteTime();
  virtual std::string CreationTimeText();
  virtual std::string LastAccessTimeText();
  virtual std::string LastWriteTimeText();
  virtual std::string FileType();
  virtual int64_t FileSizeBytes();
  virtual std::string FileSizeText();
  virtual std::string FileSizeKBText();
  virtual std::string DiskUsageText();
  virtual int64_t FolderSize(bool refresh, bool recurse);

  // ---- special folders and relations
  virtual bool IsDesktop();
  virtual bool IsMyComputer();
  virtual bool IsControlPanel();
  virtual bool IsInControlPanel();
  virtual bool IsNetworkFolder();
  virtual bool IsInNetworkFolder();
  bool IsRecycleBin();
  virtual bool ContainsNamespace(TNamespace* item, bool immediate);
  virtual bool ContainsPIDL(uint8_t* pidl, bool immediate);
  virtual bool LiesUnderNamespace(TNamespace* item, bool immediate);
  virtual bool LiesUnderPIDL(uint8_t* pidl, bool immediate);
  virtual bool OnRemovableDrive();
  virtual bool Valid();
  // -1, 0 or 1: the sign of the parent folder's CompareIDs of the two items
  // by column; -1 when they cannot be compared.
  virtual int32_t CompareWithPIDL(uint8_t* pidl, bool isAbsolute, int32_t column);
  bool SameParent(const TNamespaceArray& items, bool silent);

  // ---- detail columns
  virtual int32_t SupportedColumnCount();
  virtual bool IsValidColumn(int32_t column);
  virtual uint8_t ColumnState(int32_t column);
  virtual std::string ColumnTitle(int32_t column);
  virtual int32_t ColumnAlignment(int32_t column);
  virtual std::string FallbackColumnTitle(int32_t column);
  virtual std::string FallbackColumnText(int32_t column);
  virtual int32_t FallbackColumnCount() { return 5; }
  virtual std::string ColumnText(int32_t column);
  virtual std::string ColumnValueText(int32_t column);
  virtual std::vector<int32_t> DefaultVisibleColumns();
  virtual void MarkColumnA(int32_t column);
  virtual void MarkColumnB(int32_t column);
  virtual bool ColumnMarkedA(int32_t column);
  virtual bool ColumnMarkedB(int32_t column);
  void EnsureColumnCache();

  // ---- icons
  // iconSize 1: the shell's icon size, else the small one.
  virtual int32_t IconIndexOf(bool openIcon, int32_t iconSize, bool refresh);
  virtual int32_t OverlayIconIndex();
  virtual int32_t OverlayIndex();

  // ---- verbs over items
  virtual bool ItemsCanCopy(const TNamespaceArray& items);
  virtual bool ItemsCanCut(const TNamespaceArray& items);
  virtual bool ItemsCanDelete(const TNamespaceArray& items);
  virtual bool ItemsCanPasteTo(const TNamespaceArray& items);
  virtual bool ItemsHavePropertySheets(const TNamespaceArray& items);
  virtual bool Copy(const TNamespaceArray& items);
  virtual bool Cut(const TNamespaceArray& items);
  virtual bool Delete(const TNamespaceArray& items);
  virtual bool Paste(const TNamespaceArray& items, bool asLink);
  virtual bool ShowPropertySheet();
  virtual bool ShowPropertySheetForItems(const TNamespaceArray& items, bool useMultiSheet, bool forceMenu);
  // Through the command whose verb matches, else the verb by name.
  virtual bool InvokeVerb(const std::string& verb, const TPIDLArray& relativePIDLs, win::HWND window);
  void MultiParentVerb(const std::string& verb, const TNamespaceArray& items);
  virtual win::TComPtr<win::IDataObject> DataObjectForItems(const TNamespaceArray& items);
  virtual std::string MenuCommandVerb(int32_t commandID);
  virtual std::string MenuCommandHelpText(int32_t commandID);
  virtual bool PassMenuMessage(uint32_t msg, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT& result);

  // ---- drag and drop
  virtual uint32_t DragEffect(uint32_t keyState);
  virtual win::HRESULT DragEnter(win::IDataObject* data, uint32_t keyState, win::POINTL pt, uint32_t* effect);
  virtual win::HRESULT DragOver(uint32_t keyState, win::POINTL pt, uint32_t* effect);
  virtual win::HRESULT DragLeave();
  virtual win::HRESULT Drop(win::IDataObject* data, uint32_t keyState, win::POINTL pt, uint32_t* effect);

  // ---- children
  virtual bool HasChildFolders();
  virtual bool HasChildItems();
  virtual bool HasChildFoldersWithFlags(uint32_t shcontf);
  virtual bool HasChildItemsWithFlags(uint32_t shcontf);
  bool HasChildren(uint32_t shcontf);
  virtual int32_t EnumerateChildren(win::HWND window, bool folders, bool nonFolders, bool hidden,
                                    const TEnumFolderCallback& callback, void* userData, void* param);
  virtual int32_t EnumerateChildrenWithFlags(win::HWND window, uint32_t flags, const TEnumFolderBeginCallback& onBegin,
                                             void* beginData, void* param, const TEnumFolderCallback& callback,
                                             void* userData = nullptr);

  // ---- names and execution
  virtual bool EnsureDriveReady(bool useWindow);
  // New PIDLs for the caller, nil when the desktop cannot parse the path.
  virtual uint8_t* ParseDisplayName(const std::string& path);
  virtual uint8_t* PIDLFromParsingName() { return ParseDisplayName(ParsingName()); }
  virtual bool SetNameOf(const std::string& newName);
  virtual bool OpenWithShell(const std::string& workingDir, const std::string& parameters, bool inThread,
                             bool allowLinkToFolder, bool allowFolder);

  // ---- context menus
  virtual bool ShowContextMenu(TWinControl* owner, const win::POINT* position, const std::string& extraCaption,
                               TPopupMenu* extraMenu, const TContextMenuAfterCmdCallback& afterInvoke,
                               void* afterData, const TContextMenuShowCallback& onShow, void* showData,
                               const TContextMenuCmdCallback& onInvoke, void* invokeData);
  virtual bool ShowContextMenuForItems(TWinControl* owner, const win::POINT* position,
                                       const std::string& extraCaption, TPopupMenu* extraMenu,
                                       const TContextMenuAfterCmdCallback& afterInvoke, void* afterData,
                                       const TContextMenuShowCallback& onShow, void* showData,
                                       const TContextMenuCmdCallback& onInvoke, void* invokeData,
                                       const TNamespaceArray& items, TNamespace* focused);
  // What a shown menu forwards; public for the window procedure hook.
  win::LRESULT ContextMenuWindowProc(win::HWND wnd, uint32_t msg, win::WPARAM wParam, win::LPARAM lParam);

  // ---- caches
  virtual void ClearCachedProperties();
  // Full also forgets the icon indexes; otherwise valid ones survive.
  virtual void ResetCaches(bool full);
  // Re-reads the item's PIDL from its parent folder (flags: bit 0 folders,
  // bit 1 non-folders, bit 2 hidden) and resets every cache.
  virtual void RefreshItemPIDL(uint32_t flags);
  void ClearColumnCache(bool freeTexts);

  // ---- icon, data and flags
  int32_t BaseIconIndex() const { return baseIconIndex_; }
  void SetIconIndex(int32_t index, bool clearStale);
  // Takes ownership.
  virtual void SetData(TObject* data, bool clearStale);
  virtual TObject* GetData() { return data_.get(); }
  virtual void FreeData();
  virtual bool OwnsPIDL() { return states_ & nsOwnsPIDL; }
  virtual void SetOwnsPIDL(bool v) { SetState(nsOwnsPIDL, v); }
  virtual bool IconChanged() { return states_ & nsIconChanged; }
  virtual void SetIconChanged(bool v) { SetState(nsIconChanged, v); }
  virtual bool IconStale() { return states_ & nsIconStale; }
  virtual void SetIconStale(bool v) { SetState(nsIconStale, v); }
  virtual bool DataStale() { return states_ & nsDataStale; }
  virtual void SetDataStale(bool v) { SetState(nsDataStale, v); }
  virtual bool IconAssigned() { return states_ & nsIconAssigned; }
  virtual bool DataAssigned() { return states_ & nsDataAssigned; }

private:
  struct CustomTag {};
  TNamespace(CustomTag, int32_t customID, TNamespace* parent);

  void SetState(uint16_t flag, bool v) { states_ = v ? states_ | flag : states_ & ~flag; }
  void Mark(TCacheQueried e) { cache_.Queried |= uint64_t(1) << e; }
  void Unmark(TCacheQueried e) { cache_.Queried &= ~(uint64_t(1) << e); }
  // The parent folder's UI object of the item.
  win::HRESULT UIObjectOf(const TGUID& iid, void** out);
  std::string DisplayNameOf(uint32_t flags);
  std::string CachedName(TCacheQueried element, std::string& slot, uint32_t flags);
  bool CachedAttribute(uint32_t mask, TCacheQueried element, uint32_t bit);
  bool FileAttribute(uint32_t bit);
  void RefreshFileTimes();
  std::string CachedTimeText(TCacheQueried element, std::string& slot, int64_t fileTime);
  bool SameAsSpecial(TNamespace* special);
  bool NonBrowsableFolder();
  void FreeFindData();
  void ReleaseInterfaces();
  void FreeParent();
  int32_t LookupIcon(bool open, int32_t iconSize);
  bool InvokeVerbOn(const std::string& verb, const TNamespaceArray& items);
  bool ShowContextMenuCore(TWinControl* owner, const TPIDLArray& pidls, const std::string& extraCaption,
                           TPopupMenu* extraMenu, const win::POINT* position,
                           const TContextMenuAfterCmdCallback& afterInvoke, void* afterData,
                           const TContextMenuShowCallback& onShow, void* showData,
                           const TContextMenuCmdCallback& onInvoke, void* invokeData, const TNamespaceArray& items);

  uint8_t* absolutePIDL_ = nullptr;
  int32_t baseIconIndex_ = -1;
  std::unique_ptr<TObject> data_;
  int32_t customID_ = -1;
  TNamespace* parent_ = nullptr;  // owned when nsOwnsParent
  uint8_t* relativePIDL_ = nullptr;
  win::TComPtr<win::IShellFolder> shellFolderCache_;
  win::TComPtr<win::IShellFolder2> shellFolder2Cache_;
  win::TComPtr<win::IDropTarget> dropTargetCache_;
  win::TComPtr<win::IQueryInfo> queryInfoCache_;
  std::unique_ptr<std::string> fileInfo_;  // the shell's type name
  win::TComPtr<win::IContextMenu> contextMenu_;      // of the menu being shown
  win::TComPtr<win::IContextMenu2> contextMenu2or3_;  // for menu messages
  win::TComPtr<win::IShellIcon> shellIconCache_;
  win::TComPtr<win::IShellIconOverlay> shellIconOverlayCache_;
  win::TComPtr<win::IShellDetails> shellDetailsCache_;
  win::TComPtr<win::IUnknown> categoryProviderCache_, browserFrameOptionsCache_, queryAssociationsCache_;
  std::unique_ptr<TExtractImage> extractImageObject_;
  std::unique_ptr<TShShellLink> shellLinkObject_;
  win::WNDPROC savedWindowProc_ = nullptr;
  uint16_t states_ = 0;
  std::unique_ptr<TWin32FindData> findData_;
  TShellCacheRec cache_;
};

// Whether shell calls name the active window as their owner (on by default).
extern bool UseActiveWindowForShellCalls;

// The PIDL manager of the namespace objects, and the special folders (nil
// when this system has none of that kind), between start-up and shut-down.
extern TCommonPIDLManager* ShellPIDLManager;
extern TNamespace *DesktopFolder, *RecycleBinFolder, *DesktopDirectoryFolder, *DrivesFolder, *PrintersFolder,
    *HistoryFolder, *ControlPanelFolder, *NetworkFolder, *TemplatesFolder, *PersonalFolder, *FavoritesFolder,
    *AppDataFolder, *ProgramsFolder;
// What the unit's shell check bound: user32's "AnimateWindow", shell32's
// PIDL equality and parenthood tests (ordinals 21 and 23) and ordinal 747
// (nothing calls it); nil where missing.
extern win::FARPROC ShellAnimateWindow, ShellOrdinal747;
extern win::PFN_ILIsEqual ShellILIsEqual;
extern win::PFN_ILIsParent ShellILIsParent;
// Enters the COM apartment and, on the NT family, has shell32 restore its
// system image cache (ordinal 660, with -1). False when shell32 or one of its
// PIDL tests is missing: nothing is made then, and the program must stop.
bool ShShellUtilitiesInitialize();
void ShShellUtilitiesFinalize();

// ---------------------------------------------------------------- shell links

enum TShellLinkHotkeyModifier : uint8_t { hkmAlt, hkmControl, hkmExtendedKey, hkmShift };
using TShellLinkHotkeyModifiers = uint8_t;  // bits by TShellLinkHotkeyModifier
enum TCmdShow : uint8_t {
  swHide, swMaximize, swMinimize, swRestore, swShow, swShowDefault, swShowMinimized, swShowMinNoActive, swShowNA,
  swShowNoActivate, swShowNormal
};

// What a shell-link file says: its target, arguments, description, working
// folder, icon, hot key and show command. Reading never writes the file.
class TShShellLink : public TComponent {
  DX_CLASS(TShShellLink, TComponent)
public:
  explicit TShShellLink(TComponent* owner = nullptr);
  ~TShShellLink() override;
  // Whether a load succeeded; FileName stays empty otherwise.
  bool LoadFromLinkFile(const std::string& fileName);

  std::string FileName, TargetPath, Arguments, Description, WorkingDirectory, IconLocation;
  int32_t IconIndex = 0;
  uint8_t* TargetIDList = nullptr;  // shell allocator
  uint8_t HotKey = 0;
  TShellLinkHotkeyModifiers HotKeyModifiers = 0;
  TCmdShow ShowCmd = swShowNormal;

private:
  template <class Link>
  bool ReadFrom(Link* link, bool ansi);
  win::TComPtr<win::IUnknown> linkW_, linkA_;  // the IShellLinkW and IShellLinkA objects
};

// The thumbnail settings of a namespace.
class TExtractImage : public TObject {
  DX_CLASS(TExtractImage, TObject)
public:
  explicit TExtractImage(TNamespace* owner) : Owner(owner) {}
  TNamespace* Owner;
  int32_t Width = 200, Height = 200, ColorDepth = 32;
  uint32_t Flags = 0x20;  // IEIFLAG_SCREEN
};

// ---------------------------------------------------------------- context-menu host

class TMenuItem;

// Command ids of a shown menu mapped to the application's menu items.
struct TMenuItemMapRec {
  uint32_t CommandID = 0;
  TMenuItem* Item = nullptr;
};
class TMenuItemMap {
public:
  void Add(uint32_t commandID, TMenuItem* item) { items_.push_back({commandID, item}); }
  void Clear() { items_.clear(), items_.shrink_to_fit(); }
  int32_t Count() const { return int32_t(items_.size()); }
  TMenuItemMapRec& Items(int32_t i) { return items_[size_t(i)]; }
  TMenuItem* Find(uint32_t commandID) const;

private:
  std::vector<TMenuItemMapRec> items_;
};

// The library's menu flags, from a menu's CMF_ flags (low byte).
uint16_t CMFToMenuFlags(uint32_t cmf);
// The command (as an offset) of the menu whose verb is verb, ignoring case;
// without one the verb text itself (verbA and verbW point into verb then).
void FindVerbCommand(win::IContextMenu* menu, win::HMENU menuHandle, const std::string& verb, win::LPCSTR& verbA,
                     win::LPCSTR& verbW);
void MergeExtraMenu(win::HMENU menu, const std::string& caption, std::vector<win::UINT>& ids, win::HMENU& submenu,
                    TPopupMenu* extraMenu);

class TCommonShellContextMenu;
using TCommonShellMenuEvent = std::function<void(TCommonShellContextMenu* sender)>;
using TCommonShellMenuItemEvent = std::function<void(TCommonShellContextMenu* sender, win::IShellFolder* folder,
                                                     win::IDataObject* data, bool& handled)>;
using TCommonShellMenuMergeEvent = std::function<void(TCommonShellContextMenu* sender, win::HMENU menu,
                                                      uint32_t indexMenu, uint32_t& firstCmdID, uint32_t lastCmdID,
                                                      uint16_t flags)>;
using TCommonShellMenuItemClickEvent =
    std::function<void(TCommonShellContextMenu* sender, TMenuItem* item, bool& handled, void* commandData)>;

// Builds the platform's default folder menu itself, posing as the items'
// folder and as the menu's callback.
class TCommonShellContextMenu : public TComponent, public win::IShellFolder, public win::IDropTarget {
  DX_CLASS(TCommonShellContextMenu, TComponent)
public:
  explicit TCommonShellContextMenu(TComponent* owner);
  ~TCommonShellContextMenu() override;

  void AddKey(const std::string& name);
  // Whether a command ran successfully. Never raises.
  bool ShowContextMenuFor(TWinControl* owner, uint8_t* folderPIDL, const win::POINT* position,
                          const std::string& verb, const TPIDLArray& pidls);
  // The callback of the folder menu.
  win::HRESULT MenuCallback(win::IShellFolder* folder, win::HWND owner, win::IDataObject* data, win::UINT msg,
                            win::WPARAM wParam, win::LPARAM lParam);

  // IUnknown
  win::HRESULT QueryInterface(win::REFIID iid, void** out) override;
  win::ULONG AddRef() override;
  win::ULONG Release() override;
  // IShellFolder, forwarded to Folder
  win::HRESULT ParseDisplayName(win::HWND owner, void* bindContext, std::string_view name, win::ULONG* eaten,
                                PIDL* pidl, win::ULONG* attributes) override;
  win::HRESULT EnumObjects(win::HWND owner, uint32_t flags, win::IEnumIDList** out) override;
  win::HRESULT BindToObject(PCIDL pidl, void* bindContext, win::REFIID iid, void** out) override;
  win::HRESULT BindToStorage(PCIDL pidl, void* bindContext, win::REFIID iid, void** out) override;
  win::HRESULT CompareIDs(win::LPARAM column, PCIDL a, PCIDL b) override;
  win::HRESULT CreateViewObject(win::HWND owner, win::REFIID iid, void** out) override;
  win::HRESULT GetAttributesOf(win::UINT count, PCIDL* pidls, win::ULONG* attributes) override;
  win::HRESULT GetUIObjectOf(win::HWND owner, win::UINT count, PCIDL* pidls, win::REFIID iid, win::UINT* reserved,
                             void** out) override;
  win::HRESULT GetDisplayNameOf(PCIDL pidl, uint32_t flags, win::STRRET* name) override;
  win::HRESULT SetNameOf(win::HWND owner, PCIDL pidl, std::string_view name, uint32_t flags, PIDL* out) override;
  // IDropTarget: present only so that the menu offers Paste.
  win::HRESULT DragEnter(win::IDataObject*, uint32_t, win::POINTL, uint32_t*) override { return win::S_OK; }
  win::HRESULT DragOver(uint32_t, win::POINTL, uint32_t*) override { return win::E_NOTIMPL; }
  win::HRESULT DragLeave() override { return win::S_OK; }
  win::HRESULT Drop(win::IDataObject*, uint32_t, win::POINTL, uint32_t*) override { return win::E_NOTIMPL; }

  win::IShellFolder* Folder() const { return folder_.get(); }
  const TPIDLArray& PIDLs() const { return pidls_; }
  bool AllCanCopy = false, AllCanMove = false;
  uint8_t KeyFlags = 0;
  bool MultiParent = false;
  bool RefCounted = false;
  TNamespace* FocusedNamespace = nullptr;
  TNamespaceArray Namespaces;
  TMenuItemMap MenuItemMap;
  std::vector<std::string> KeyList;  // sorted, without duplicates
  bool RenameMenuItem = true, PasteMenuItem = true;
  // Flags the last menu was queried with, and the class keys it was given.
  uint32_t LastQueryFlags = 0;
  std::vector<std::string> LastMenuKeys;

  TCommonShellMenuEvent OnHide, OnShow;
  TCommonShellMenuItemEvent OnShellMenuCopy, OnShellMenuCreateShortCut, OnShellMenuCut, OnShellMenuDelete,
      OnShellMenuNewFolder, OnShellMenuPaste, OnShellMenuPasteLink, OnShellMenuPasteShortCut, OnShellMenuProperites;
  TCommonShellMenuItemClickEvent OnMenuItemClick;
  TCommonShellMenuMergeEvent OnMenuMerge, OnMenuMergeTop, OnMenuMergeBottom;

protected:
  virtual void DoShellMenuCopy(win::IShellFolder* f, win::IDataObject* d, bool& h) { Fire(OnShellMenuCopy, f, d, h); }
  virtual void DoShellMenuCreateShortCut(win::IShellFolder* f, win::IDataObject* d, bool& h) {
    Fire(OnShellMenuCreateShortCut, f, d, h);
  }
  virtual void DoShellMenuCut(win::IShellFolder* f, win::IDataObject* d, bool& h) { Fire(OnShellMenuCut, f, d, h); }
  virtual void DoShellMenuDelete(win::IShellFolder* f, win::IDataObject* d, bool& h) {
    Fire(OnShellMenuDelete, f, d, h);
  }
  virtual void DoHide() {
    if (OnHide) OnHide(this);
  }
  virtual void DoMenuItemClick(TMenuItem* item, void* commandData);
  virtual void DoMenuMerge(win::HMENU m, uint32_t i, uint32_t& first, uint32_t last, uint16_t f) {
    if (OnMenuMerge) OnMenuMerge(this, m, i, first, last, f);
  }
  virtual void DoMenuMergeBottom(win::HMENU m, uint32_t i, uint32_t& first, uint32_t last, uint16_t f) {
    if (OnMenuMergeBottom) OnMenuMergeBottom(this, m, i, first, last, f);
  }
  virtual void DoMenuMergeTop(win::HMENU m, uint32_t i, uint32_t& first, uint32_t last, uint16_t f) {
    if (OnMenuMergeTop) OnMenuMergeTop(this, m, i, first, last, f);
  }
  virtual void DoShellMenuNewFolder(win::IShellFolder* f, win::IDataObject* d, bool& h) {
    Fire(OnShellMenuNewFolder, f, d, h);
  }
  virtual void DoShellMenuPaste(win::IShellFolder* f, win::IDataObject* d, bool& h) {
    Fire(OnShellMenuPaste, f, d, h);
  }
  virtual void DoShellMenuPasteLink(win::IShellFolder* f, win::IDataObject* d, bool& h) {
    Fire(OnShellMenuPasteLink, f, d, h);
  }
  virtual void DoShellMenuPasteShortCut(win::IShellFolder* f, win::IDataObject* d, bool& h) {
    Fire(OnShellMenuPasteShortCut, f, d, h);
  }
  virtual void DoShellMenuProperties(win::IShellFolder* f, win::IDataObject* d, bool& h) {
    Fire(OnShellMenuProperites, f, d, h);
  }
  virtual void DoShow() {
    if (OnShow) OnShow(this);
  }

private:
  void Fire(const TCommonShellMenuItemEvent& e, win::IShellFolder* f, win::IDataObject* d, bool& h) {
    if (e) e(this, f, d, h);
  }
  // Merges through event with the first id raised by raise; map entries the
  // event adds are made relative to the first id as it was.
  void Merge(win::LPARAM lParam, uint32_t raise, bool top);
  void CollectKeys(std::vector<win::HANDLE>& keys);

  win::TComPtr<win::IShellFolder> folder_;
  TPIDLArray pidls_;
  win::TComPtr<win::IContextMenu> contextMenu_;
  win::TComPtr<win::IContextMenu2> contextMenu2_;
  std::atomic<int32_t> refCount_{0};
};

// Drives the host for items of several folders.
class TCommonShellMultiParentContextMenu : public TCommonShellContextMenu {
  DX_CLASS(TCommonShellMultiParentContextMenu, TCommonShellContextMenu)
public:
  using TCommonShellContextMenu::TCommonShellContextMenu;
  virtual void LoadKeys(TNamespace* ns);
  virtual bool InvokeVerbForItems(TWinControl* owner, const TNamespaceArray& namespaces, const std::string& verb);
  virtual bool ShowMultiParentMenu(TWinControl* owner, TNamespace* focused, const win::POINT& position,
                                   const TNamespaceArray& namespaces);
  void PrepareNamespaces();

private:
  TPIDLArray preparedPIDLs_;  // the namespaces' absolute PIDLs
};
