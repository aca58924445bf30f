// The shell's namespace interfaces as this platform's folders answer them:
// IShellFolder and IShellFolder2 over the desktop, Computer, the volumes'
// folders, the Trash and the empty virtual folders; IEnumIDList; the
// UI objects a folder hands out for its items; STRRET texts.
//
// Item-ID lists handed to a folder are relative to it (one item or more);
// lists a folder hands out come from the task allocator and belong to the
// caller. Texts are UTF-8; a file name's bytes are kept exactly in parsing
// names, display names show invalid bytes and control characters as U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/contextmenu.h"
#include "platform/com/dataobj.h"
#include "platform/com/oleacc.h"
#include "platform/shell/pidl.h"
#include "platform/shell/places.h"
#include "platform/win/winuser.h"

namespace win {

extern const IID IID_IShellFolder, IID_IShellFolder2, IID_IEnumIDList, IID_IPersist,
    IID_IExtractIconW, IID_IQueryInfo, IID_IDropTarget;

// A returned text. This platform always answers STRRET_WSTR with task memory.
constexpr uint32_t STRRET_WSTR = 0, STRRET_OFFSET = 1, STRRET_CSTR = 2;
struct STRRET {
  uint32_t uType = STRRET_CSTR;
  union {
    char* pOleStr;     // task memory, UTF-8
    uint32_t uOffset;  // into the item's bytes
    char cStr[260] = {};
  };
};
// The text of s (freeing task memory it holds); pidl is the item an offset
// points into. "" for a malformed record.
std::string StrRetToString(STRRET* s, PCIDL pidl = nullptr);

struct SHELLDETAILS {
  int32_t fmt = LVCFMT_LEFT;
  int32_t cxChar = 0;
  STRRET str;
};
// A property key: the storage property set and a property number.
struct SHCOLUMNID {
  TGUID fmtid;
  uint32_t pid = 0;
};
extern const TGUID FMTID_Storage;

struct IEnumIDList : IUnknown {
  virtual HRESULT Next(ULONG count, PIDL* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** out) = 0;

protected:
  ~IEnumIDList() = default;
};

struct IShellFolder : IUnknown {
  virtual HRESULT ParseDisplayName(HWND owner, void* bindContext, std::string_view name, ULONG* eaten,
                                   PIDL* pidl, ULONG* attributes) = 0;
  virtual HRESULT EnumObjects(HWND owner, uint32_t flags, IEnumIDList** out) = 0;
  virtual HRESULT BindToObject(PCIDL pidl, void* bindContext, REFIID iid, void** out) = 0;
  virtual HRESULT BindToStorage(PCIDL pidl, void* bindContext, REFIID iid, void** out) = 0;
  // The result's code (low 16 bits) is the comparison as a signed 16-bit number.
  virtual HRESULT CompareIDs(LPARAM column, PCIDL a, PCIDL b) = 0;
  virtual HRESULT CreateViewObject(HWND owner, REFIID iid, void** out) = 0;
  virtual HRESULT GetAttributesOf(UINT count, PCIDL* pidls, ULONG* attributes) = 0;
  virtual HRESULT GetUIObjectOf(HWND owner, UINT count, PCIDL* pidls, REFIID iid, UINT* reserved, void** out) = 0;
  virtual HRESULT GetDisplayNameOf(PCIDL pidl, uint32_t flags, STRRET* name) = 0;
  virtual HRESULT SetNameOf(HWND owner, PCIDL pidl, std::string_view name, uint32_t flags, PIDL* out) = 0;

protected:
  ~IShellFolder() = default;
};

struct IShellFolder2 : IShellFolder {
  virtual HRESULT GetDefaultSearchGUID(TGUID* guid) = 0;
  virtual HRESULT EnumSearches(IUnknown** out) = 0;
  virtual HRESULT GetDefaultColumn(uint32_t reserved, ULONG* sort, ULONG* display) = 0;
  virtual HRESULT GetDefaultColumnState(UINT column, uint32_t* state) = 0;
  virtual HRESULT GetDetailsEx(PCIDL pidl, const SHCOLUMNID* column, VARIANT* value) = 0;
  // With pidl null: the column's title.
  virtual HRESULT GetDetailsOf(PCIDL pidl, UINT column, SHELLDETAILS* details) = 0;
  virtual HRESULT MapColumnToSCID(UINT column, SHCOLUMNID* id) = 0;

protected:
  ~IShellFolder2() = default;
};

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* id) = 0;

protected:
  ~IPersist() = default;
};

// Interfaces a folder may offer besides its own: none of this platform's
// folders does, so their identifiers only ever meet E_NOINTERFACE here.
extern const IID IID_IShellIcon, IID_IShellIconOverlay, IID_IShellDetails, IID_IExtractIconA,
    IID_ICategoryProvider, IID_IBrowserFrameOptions, IID_IQueryAssociations;
struct IShellIcon : IUnknown {
  virtual HRESULT GetIconOf(PCIDL pidl, UINT flags, int32_t* index) = 0;

protected:
  ~IShellIcon() = default;
};
struct IShellIconOverlay : IUnknown {
  virtual HRESULT GetOverlayIndex(PCIDL pidl, int32_t* index) = 0;
  virtual HRESULT GetOverlayIconIndex(PCIDL pidl, int32_t* iconIndex) = 0;

protected:
  ~IShellIconOverlay() = default;
};
struct IShellDetails : IUnknown {
  // With pidl null: the column's title.
  virtual HRESULT GetDetailsOf(PCIDL pidl, UINT column, SHELLDETAILS* details) = 0;
  virtual HRESULT ColumnClick(UINT column) = 0;

protected:
  ~IShellDetails() = default;
};

// ---------------------------------------------------------------- UI objects
// What a drop does.
constexpr uint32_t DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;
struct POINTL {
  int32_t x = 0, y = 0;
};
// A folder as the target of a drag: files of the data object's CF_HDROP
// list are copied or moved into it (into the trash, for the Trash).
struct IDropTarget : IUnknown {
  virtual HRESULT DragEnter(IDataObject* data, uint32_t keyState, POINTL pt, uint32_t* effect) = 0;
  virtual HRESULT DragOver(uint32_t keyState, POINTL pt, uint32_t* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, uint32_t keyState, POINTL pt, uint32_t* effect) = 0;

protected:
  ~IDropTarget() = default;
};

// Icon location flags.
constexpr uint32_t GIL_OPENICON = 0x1, GIL_FORSHELL = 0x2, GIL_NOTFILENAME = 0x8, GIL_PERCLASS = 0x40;
// Where an item's icon lies: this platform's system icons ("*" with the index
// of platform/shell/shellinfo.h). Extract answers S_FALSE: the caller draws
// from the system icons itself.
struct IExtractIconW : IUnknown {
  virtual HRESULT GetIconLocation(uint32_t flags, char* iconFile, UINT size, int32_t* index, uint32_t* outFlags) = 0;
  virtual HRESULT Extract(const char* iconFile, UINT index, HICON* large, HICON* small, UINT sizes) = 0;

protected:
  ~IExtractIconW() = default;
};

// The tooltip of an item: its type, size and modification time, one a line.
struct IQueryInfo : IUnknown {
  virtual HRESULT GetInfoTip(uint32_t flags, char** tip) = 0;  // task memory
  virtual HRESULT GetInfoFlags(uint32_t* flags) = 0;

protected:
  ~IQueryInfo() = default;
};

// The "Shell IDList Array" clipboard format that item data objects offer
// besides CF_HDROP.
CLIPFORMAT ShellIDListFormat();
// "Preferred DropEffect": four bytes, the DROPEFFECT_ a cut (move) or copy
// asks of the paste. Item data objects take it through SetData.
CLIPFORMAT PreferredDropEffectFormat();

// ---------------------------------------------------------------- folder menus
// The callback of a folder's default menu (ordinal 701) and its messages:
// merges (lParam a QCMINFO), a standard command about to run (wParam its
// DFM_CMD_ number; S_OK: done by the callback, S_FALSE: the menu does it),
// a merged command (wParam its offset), the menu shown and released.
constexpr UINT DFM_MERGECONTEXTMENU = 1, DFM_INVOKECOMMAND = 2, DFM_INITMENUPOPUP = 3, DFM_RELEASE = 4,
               DFM_MERGECONTEXTMENU_TOP = 10, DFM_INVOKECOMMANDEX = 12, DFM_MERGECONTEXTMENU_BOTTOM = 17;
constexpr int32_t DFM_CMD_DELETE = -1, DFM_CMD_MOVE = -2, DFM_CMD_COPY = -3, DFM_CMD_LINK = -4,
                  DFM_CMD_PROPERTIES = -5, DFM_CMD_NEWFOLDER = -6, DFM_CMD_PASTE = -7, DFM_CMD_PASTELINK = -10,
                  DFM_CMD_PASTESPECIAL = -11;
// Where a callback merges: it adds items at indexMenu with ids from
// idCmdFirst up to idCmdLast, and raises idCmdFirst past the ids it used.
struct QCMINFO {
  HMENU hmenu = nullptr;
  UINT indexMenu = 0;
  UINT idCmdFirst = 0;
  UINT idCmdLast = 0;
  const void* pIdMap = nullptr;
};
// The caller's context comes first, as in the platform's other callbacks
// (SetTimerWithContext), then the folder, owner and the items' data object.
using LPFNDFMCALLBACK = HRESULT (*)(void* context, IShellFolder* folder, HWND owner, IDataObject* data, UINT msg,
                                    WPARAM wParam, LPARAM lParam);
struct TFolderMenuCallback {
  LPFNDFMCALLBACK Proc = nullptr;
  void* Context = nullptr;
};

// The properties of files in one message box of ours (name, folder, type,
// size, modification time of each); false when there is nothing to show.
bool ShowFileProperties(HWND owner, const std::vector<std::string>& paths);

// ---------------------------------------------------------------- shell links
// The link object (CLSID_ShellLink): a symbolic link, or a .desktop entry of
// Type=Link (a URL) or Type=Application (a command). Load reads one; Save
// writes a symbolic link when there are no arguments, else a .desktop file
// of Type=Application. .lnk files are not read. Sizes count bytes; the "A"
// interface speaks Windows-1252.
extern const IID IID_IShellLinkW, IID_IShellLinkA, IID_IPersistFile;
extern const CLSID CLSID_ShellLink;
constexpr uint32_t SLGP_SHORTPATH = 0x1, SLGP_UNCPRIORITY = 0x2, SLGP_RAWPATH = 0x4;
constexpr uint32_t STGM_READ = 0x0, STGM_WRITE = 0x1, STGM_READWRITE = 0x2;

// One shape for both faces; Ansi tells the "A" interface from the wide one.
template <bool Ansi>
struct IShellLinkT : IUnknown {
  virtual HRESULT GetPath(char* file, int size, void* findData, uint32_t flags) = 0;
  virtual HRESULT GetIDList(PIDL* pidl) = 0;
  virtual HRESULT SetIDList(PCIDL pidl) = 0;
  virtual HRESULT GetDescription(char* text, int size) = 0;
  virtual HRESULT SetDescription(const char* text) = 0;
  virtual HRESULT GetWorkingDirectory(char* dir, int size) = 0;
  virtual HRESULT SetWorkingDirectory(const char* dir) = 0;
  virtual HRESULT GetArguments(char* args, int size) = 0;
  virtual HRESULT SetArguments(const char* args) = 0;
  virtual HRESULT GetHotkey(WORD* hotkey) = 0;
  virtual HRESULT SetHotkey(WORD hotkey) = 0;
  virtual HRESULT GetShowCmd(int* show) = 0;
  virtual HRESULT SetShowCmd(int show) = 0;
  virtual HRESULT GetIconLocation(char* path, int size, int* index) = 0;
  virtual HRESULT SetIconLocation(const char* path, int index) = 0;
  virtual HRESULT SetRelativePath(const char* path, uint32_t reserved) = 0;
  virtual HRESULT Resolve(HWND owner, uint32_t flags) = 0;
  virtual HRESULT SetPath(const char* file) = 0;

protected:
  ~IShellLinkT() = default;
};
using IShellLinkW = IShellLinkT<false>;
using IShellLinkA = IShellLinkT<true>;

struct IPersistFile : IPersist {
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(const char* file, uint32_t mode) = 0;
  virtual HRESULT Save(const char* file, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(const char* file) = 0;
  virtual HRESULT GetCurFile(char** file) = 0;  // task memory

protected:
  ~IPersistFile() = default;
};

// Ordinal 701 (CDefFolderMenu_Create2): the context menu of items of the
// folder at folderPidl (absolute), asking folder (the caller's) for their
// attributes and data object, with callback and context hearing the menu's
// events. The registry keys are kept and closed with the menu; they add no
// verbs here. E_INVALIDARG for a folder that is not one of ours.
HRESULT CDefFolderMenu_Create2(PCIDL folderPidl, HWND owner, UINT count, const PCIDL* pidls, IShellFolder* folder,
                               LPFNDFMCALLBACK callback, void* context, UINT keyCount, const HANDLE* keys,
                               IContextMenu** menu);
// Ordinal 716 (SHMultiFileProperties): ShowFileProperties over the files of
// a data object's CF_HDROP list; E_INVALIDARG without one.
HRESULT SHMultiFileProperties(IDataObject* data, DWORD flags);
// Puts the shell folders' entries into the module table (ordinals 701 and
// 716) and CLSID_ShellLink into CoCreateInstance's class table.
void InstallShellFolderEntries();

// The desktop folder, one reference more.
HRESULT SHGetDesktopFolder(IShellFolder** out);
// The absolute list of a special folder (CSIDL_* of platform/shell/shellpaths.h);
// E_INVALIDARG with *pidl null for one that has no meaning here or is missing.
HRESULT SHGetSpecialFolderLocation(HWND owner, int32_t csidl, PIDL* pidl);

}  // namespace win
