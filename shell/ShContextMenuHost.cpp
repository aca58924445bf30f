// The context-menu host: the platform's default folder menu built for items
// the caller names, with the host standing in as their folder and hearing
// the menu's events; and its driver for items of several folders.
#include <algorithm>

#include "platform/classes/registry.h"
#include "platform/com/contextmenu.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/menus.h"
#include "platform/win/menu.h"
#include "platform/win/shellentries.h"
#include "platform/shell/shellpaths.h"
#include "platform/win/winreg.h"
#include "shell/ShCommonObjects.h"
#include "shell/ShCommonUtilities.h"
#include "shell/ShNamespaceSupport.h"
#include "shell/ShShellUtilities.h"

using namespace win;

// A shell context menu is built for a set of item ID lists, shown or driven by a verb, and its
// events are routed back to the host. ShowContextMenuFor opens the class keys, picks the folder
// and has shell32 build the menu with the host as its IShellFolder. While the menu runs, it calls
// the folder methods, which mostly forward to folder_, and HostCallback, which leads to
// MenuCallback for merging items and handling commands. The driver for several folders must fill
// Namespaces, KeyList and KeyFlags before that call. The menu and folder pointers are dropped when
// the call ends.
TMenuItem* TMenuItemMap::Find(uint32_t commandID) const {
  for (const TMenuItemMapRec& r : items_)
    if (r.CommandID == commandID) return r.Item;
  return nullptr;
}

// Only the low byte is translated, so higher query flags such as CMF_EXTENDEDVERBS are dropped.
// For example CMF_EXPLORE with CMF_CANRENAME is 0x14, which gives 0x0004 | 0x0001 = 0x0005.
uint16_t CMFToMenuFlags(uint32_t cmf) {
  const uint8_t low = uint8_t(cmf & 0xFF);
  uint16_t out = 0;
  if (low & 0x10) out |= 0x0001;
  if (low & 0x04) out |= 0x0004;
  if (low & 0x40) out |= 0x0010;
  if (low & 0x20) out |= 0x0040;
  if (low & 0x08) out |= 0x0100;
  if (low & 0x02) out |= 0x0200;
  return out;
}

// Both outputs start as the verb text and are replaced by a command offset when a top-level item
// reports the same verb. If none does, the text itself is invoked. The text pointers lead into
// verb, which must therefore outlive the invocation.
void FindVerbCommand(IContextMenu* menu, HMENU menuHandle, const std::string& verb, LPCSTR& verbA, LPCSTR& verbW) {
  verbA = verbW = verb.c_str();
  if (verb.empty() || !menu) return;
  const int count = GetMenuItemCount(menuHandle);
  for (int i = 0; i < count; ++i) {
    const UINT id = GetMenuItemID(menuHandle, i);
    // GetMenuItemID gives -1 for an item that opens a submenu, and submenus are not searched. An
    // id of 0 names no command and would wrap around in id - 1.
    if (id == UINT(-1) || id == 0) continue;
    char buffer[128] = {};
    // The menu was filled with first id 1, and its methods take offsets from that id, so item 20
    // is asked about as 19.
    if (menu->GetCommandString(id - 1, GCS_VERBW, nullptr, buffer, sizeof(buffer)) != S_OK) continue;
    buffer[sizeof(buffer) - 1] = 0;
    if (AnsiSameText(buffer, verb)) {
      verbA = verbW = MAKEINTRESOURCE(id - 1);
      return;
    }
  }
}

// ---------------------------------------------------------------- the host

TCommonShellContextMenu::TCommonShellContextMenu(TComponent* owner) : TComponent(owner) {}

TCommonShellContextMenu::~TCommonShellContextMenu() { MenuItemMap.Clear(); }

// Keeps KeyList sorted without regard to case and free of duplicates, so "folder" is not added
// beside "Folder". The binary search relies on that order, so names must be inserted only through
// here.
void TCommonShellContextMenu::AddKey(const std::string& name) {
  auto at = std::lower_bound(KeyList.begin(), KeyList.end(), name,
                             [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  if (at != KeyList.end() && SameText(*at, name)) return;
  KeyList.insert(at, name);
}

HRESULT TCommonShellContextMenu::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown and IShellFolder get the same pointer, because COM requires one stable identity per
  // object. The casts matter: each interface base has its own address inside the object.
  if (iid == IID_IUnknown || iid == IID_IShellFolder) {
    *out = static_cast<IShellFolder*>(this);
  } else if (iid == IID_IDropTarget) {
    *out = static_cast<IDropTarget*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// Without RefCounted the count is left alone and the lifetime belongs to whoever created the
// object. With it, the Release that reaches zero deletes the host.
ULONG TCommonShellContextMenu::AddRef() { return RefCounted ? ULONG(++refCount_) : ULONG(-1); }

ULONG TCommonShellContextMenu::Release() {
  if (!RefCounted) return ULONG(-1);
  const int32_t n = --refCount_;
  if (n == 0) delete this;
  return ULONG(n);
}

HRESULT TCommonShellContextMenu::ParseDisplayName(HWND owner, void* bc, std::string_view name, ULONG* eaten,
                                                  PIDL* pidl, ULONG* attributes) {
  // ShowContextMenuFor sets folder_ and clears it on its way out, so a call outside that span gets
  // E_FAIL here and in the forwarding methods below.
  return folder_ ? folder_->ParseDisplayName(owner, bc, name, eaten, pidl, attributes) : E_FAIL;
}
HRESULT TCommonShellContextMenu::EnumObjects(HWND owner, uint32_t flags, IEnumIDList** out) {
  if (out) *out = nullptr;
  return folder_ ? folder_->EnumObjects(owner, flags, out) : E_FAIL;
}
HRESULT TCommonShellContextMenu::BindToObject(PCIDL pidl, void* bc, REFIID iid, void** out) {
  return folder_ ? folder_->BindToObject(pidl, bc, iid, out) : E_FAIL;
}
HRESULT TCommonShellContextMenu::BindToStorage(PCIDL pidl, void* bc, REFIID iid, void** out) {
  return folder_ ? folder_->BindToStorage(pidl, bc, iid, out) : E_FAIL;
}
HRESULT TCommonShellContextMenu::CompareIDs(LPARAM column, PCIDL a, PCIDL b) {
  return folder_ ? folder_->CompareIDs(column, a, b) : E_FAIL;
}
HRESULT TCommonShellContextMenu::CreateViewObject(HWND owner, REFIID iid, void** out) {
  return folder_ ? folder_->CreateViewObject(owner, iid, out) : E_FAIL;
}
HRESULT TCommonShellContextMenu::GetAttributesOf(UINT count, PCIDL* pidls, ULONG* attributes) {
  if (!folder_ || !attributes) return E_FAIL;
  // The parameter carries the question in and the answer out, so the requested bits are saved
  // before the folder overwrites them.
  const ULONG asked = *attributes;
  const HRESULT hr = folder_->GetAttributesOf(count, pidls, attributes);
  // The copy and move bits are added only when they were asked for and PrepareNamespaces found
  // that every item allows them. Bits the folder itself reported are not taken away.
  if ((asked & SFGAO_CANCOPY) && AllCanCopy) *attributes |= SFGAO_CANCOPY;
  if ((asked & SFGAO_CANMOVE) && AllCanMove) *attributes |= SFGAO_CANMOVE;
  return hr;
}
HRESULT TCommonShellContextMenu::GetUIObjectOf(HWND owner, UINT count, PCIDL* pidls, REFIID iid, UINT* reserved,
                                               void** out) {
  // Items of several folders have no common parent that could build their data object, so the host
  // builds it from the absolute lists in pidls_. Interfaces other than these two still go to
  // folder_.
  if (MultiParent) {
    if (iid == IID_IDataObject) {
      if (!out) return E_POINTER;
      IDataObject* data = nullptr;
      PIDLsToDataObject(pidls_, &data);
      *out = data;
      return data ? S_OK : E_NOINTERFACE;
    }
    if (iid == IID_IDropTarget) {
      if (!out) return E_POINTER;
      *out = nullptr;
      // The host offers itself as drop target only when the paste item is wanted.
      if (!PasteMenuItem) return E_NOINTERFACE;
      return QueryInterface(IID_IDropTarget, out);
    }
  }
  return folder_ ? folder_->GetUIObjectOf(owner, count, pidls, iid, reserved, out) : E_FAIL;
}
HRESULT TCommonShellContextMenu::GetDisplayNameOf(PCIDL pidl, uint32_t flags, STRRET* name) {
  return folder_ ? folder_->GetDisplayNameOf(pidl, flags, name) : E_FAIL;
}
HRESULT TCommonShellContextMenu::SetNameOf(HWND owner, PCIDL pidl, std::string_view name, uint32_t flags,
                                           PIDL* out) {
  return folder_ ? folder_->SetNameOf(owner, pidl, name, flags, out) : E_FAIL;
}

// A handler that sets handled suppresses the item's own Click; with no handler, Click always runs
// for a non-null item.
void TCommonShellContextMenu::DoMenuItemClick(TMenuItem* item, void* commandData) {
  bool handled = false;
  if (OnMenuItemClick) OnMenuItemClick(this, item, handled, commandData);
  if (!handled && item) item->Click();
}

// Adds the host's own items to the menu under construction. The first free id is moved up by
// raise, leaving a gap below the merged commands: with idCmdFirst 1 and raise 200 they start at
// 201.
void TCommonShellContextMenu::Merge(LPARAM lParam, uint32_t raise, bool top) {
  auto* info = reinterpret_cast<QCMINFO*>(lParam);
  if (!info) return;
  const uint32_t first = info->idCmdFirst;
  // Entries mapped by an earlier merge are already offsets. Remembering the count keeps them from
  // being reduced a second time, which would make Find miss them.
  const int32_t mapped = MenuItemMap.Count();
  info->idCmdFirst += raise;
  uint32_t next = info->idCmdFirst;
  const uint16_t flags = CMFToMenuFlags(LastQueryFlags);
  if (top) {
    DoMenuMergeTop(info->hmenu, info->indexMenu, next, info->idCmdLast, flags);
    // The item count is read after the top merge, so the bottom items land after whatever that
    // merge inserted.
    DoMenuMergeBottom(info->hmenu, UINT(GetMenuItemCount(info->hmenu)), next, info->idCmdLast, flags);
  } else {
    DoMenuMerge(info->hmenu, info->indexMenu, next, info->idCmdLast, flags);
  }
  // Hands the next unused id back to the menu, so that later additions do not collide with the
  // merged ones.
  info->idCmdFirst = next;
  // The menu names merged commands by their offset from its first id.
  for (int32_t i = mapped; i < MenuItemMap.Count(); ++i) MenuItemMap.Items(i).CommandID -= first;
}

HRESULT TCommonShellContextMenu::MenuCallback(IShellFolder* folder, HWND, IDataObject* data, UINT msg,
                                              WPARAM wParam, LPARAM lParam) {
  // The driver for several folders sets KeyFlags to 0x31 or 0x28; both contain 0x20, so its menus
  // answer S_OK.
  const HRESULT mergeAnswer = (KeyFlags & 0x20) ? S_OK : S_FALSE;
  switch (msg) {
    case DFM_MERGECONTEXTMENU: Merge(lParam, 200, false); return mergeAnswer;
    case DFM_MERGECONTEXTMENU_TOP: Merge(lParam, 600, true); return mergeAnswer;
    case DFM_MERGECONTEXTMENU_BOTTOM: return mergeAnswer;
    case DFM_INVOKECOMMAND: {
      // The flag reads opposite to its name in the result: left true it returns S_FALSE, which
      // lets the default menu carry out the command itself. A handler that clears it gets S_OK,
      // and the default action is skipped.
      bool handled = true;
      // The standard commands are small negative numbers stored in an unsigned WPARAM, so the cast
      // brings the sign back before the comparison.
      switch (int32_t(intptr_t(wParam))) {
        case DFM_CMD_DELETE: DoShellMenuDelete(folder, data, handled); break;
        case DFM_CMD_MOVE: DoShellMenuCut(folder, data, handled); break;
        case DFM_CMD_COPY: DoShellMenuCopy(folder, data, handled); break;
        case DFM_CMD_LINK: DoShellMenuCreateShortCut(folder, data, handled); break;
        case DFM_CMD_PROPERTIES:
          DoShellMenuProperties(folder, data, handled);
          // Before Vista the property sheet is opened here, unless the handler already cleared the
          // flag. Shell ordinal 716 takes one data object of absolute lists, so the items may come
          // from different folders.
          if (handled && !IsVistaOrUp()) {
            if (auto sheet = reinterpret_cast<PFN_SHMultiFileProperties>(BoundShellOrdinal(716))) {
              TPIDLArray absolute;
              for (TNamespace* n : Namespaces) absolute.push_back(n->AbsolutePIDL());
              TComPtr<IDataObject> items;
              PIDLsToDataObject(absolute, items.put());
              if (items) sheet(items.get(), 0);
            } else if (DesktopFolder) {
              // Used when the ordinal could not be bound.
              DesktopFolder->ShowPropertySheetForItems(Namespaces, false, true);
            }
            // Keeps the default menu from opening a second property sheet.
            handled = false;
          }
          break;
        case DFM_CMD_NEWFOLDER: DoShellMenuNewFolder(folder, data, handled); break;
        case DFM_CMD_PASTE: DoShellMenuPaste(folder, data, handled); break;
        case DFM_CMD_PASTELINK: DoShellMenuPasteLink(folder, data, handled); break;
        case DFM_CMD_PASTESPECIAL: DoShellMenuPasteShortCut(folder, data, handled); break;
        default: break;
      }
      return handled ? S_FALSE : S_OK;
    }
    case DFM_INITMENUPOPUP: DoShow(); return E_NOTIMPL;
    case DFM_RELEASE: DoHide(); return E_NOTIMPL;
    case DFM_INVOKECOMMANDEX:
      // wParam is the command's offset in the menu, which is the form Merge leaves in the map. An
      // id that is not mapped belongs to someone else and is ignored.
      if (TMenuItem* item = MenuItemMap.Find(UINT(wParam))) DoMenuItemClick(item, reinterpret_cast<void*>(lParam));
      return E_NOTIMPL;
    default: return E_NOTIMPL;
  }
}

namespace {

HRESULT HostCallback(void* context, IShellFolder* folder, HWND owner, IDataObject* data, UINT msg, WPARAM wParam,
                     LPARAM lParam) {
  // The context is the pointer ShowContextMenuFor passed as this, so it must be cast back to
  // exactly that class.
  return static_cast<TCommonShellContextMenu*>(context)->MenuCallback(folder, owner, data, msg, wParam, lParam);
}

// The default value of an open key, "" when it has none.
std::string DefaultValue(HANDLE key, const char* name = nullptr) {
  char buffer[1024] = {};
  // One byte less than the buffer is offered, so a value stored without its terminator still ends
  // in a zero. A value longer than 1023 bytes fails the read and counts as empty, as does any type
  // other than REG_SZ.
  DWORD size = sizeof(buffer) - 1, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<uint8_t*>(buffer), &size) !=
          int32_t(ERROR_SUCCESS) ||
      type != REG_SZ)
    return {};
  return std::string(buffer);
}

// The caller owns the returned key and must close it; null means it could not be opened. Leading
// backslashes are stripped because CollectKeys passes names such as
// "\SystemFileAssociations\image", while the registry call expects a relative path.
HANDLE OpenClassKey(const std::string& name) {
  HANDLE key = nullptr;
  std::string sub = name;
  while (!sub.empty() && sub.front() == '\\') sub.erase(0, 1);
  if (RegOpenKeyExW(RegistryRootHandle(HKEY_CLASSES_ROOT), sub, 0, MAXIMUM_ALLOWED, &key) != int32_t(ERROR_SUCCESS))
    return nullptr;
  return key;
}

}  // namespace

// Turns KeyFlags and KeyList into open class keys for the menu. Handles are appended straight to
// the caller's vector, so its cleanup closes them even if a later step throws. LastMenuKeys
// records their names in the same order.
void TCommonShellContextMenu::CollectKeys(std::vector<HANDLE>& keys) {
  LastMenuKeys.clear();
  auto add = [&](const std::string& name) {
    if (HANDLE k = OpenClassKey(name)) {
      keys.push_back(k);
      LastMenuKeys.push_back(name);
      return true;
    }
    return false;
  };
  // The flags are turned into names before the loop, since inserting into KeyList while walking it
  // would invalidate the iteration. For example 0x31 adds "*" and "AllFilesystemObjects"; its 0x20
  // bit is not used here.
  if (KeyFlags & 0x02) AddKey("Directory");
  if (KeyFlags & 0x04) AddKey("Directory\\Background");
  if (KeyFlags & 0x08) AddKey("Folder");
  if (KeyFlags & 0x10) AddKey("*");
  if (KeyFlags & 0x01) AddKey("AllFilesystemObjects");
  bool unknownAdded = false;
  for (const std::string& name : KeyList) {
    // This handle serves only for reading values and is closed at the end of the pass. The menu
    // gets a separate handle, opened by add.
    HANDLE key = OpenClassKey(name);
    if (!key) {
      // Once per menu, however many keys are missing.
      if (!unknownAdded) add("Unknown");
      unknownAdded = true;
      continue;
    }
    // The default value of an extension key names its class, as ".txt" may name "txtfile". If that
    // class has a CurVer subkey, the version named there is used instead.
    const std::string progID = DefaultValue(key);
    if (progID.empty()) {
      add(name);
    } else if (HANDLE prog = OpenClassKey(progID)) {
      HANDLE curVer = nullptr;
      if (RegOpenKeyExW(prog, "CurVer", 0, MAXIMUM_ALLOWED, &curVer) == int32_t(ERROR_SUCCESS)) {
        const std::string current = DefaultValue(curVer);
        RegCloseKey(curVer);
        add("\\" + current);
      } else {
        add(progID);
      }
      RegCloseKey(prog);
    } else {
      // The default value can also be a plain description, as "File Folder" is for "Directory". No
      // class opens under it, so the key itself is used.
      add(name);
    }
    if (KeyFlags & 0x40) {
      const std::string perceived = DefaultValue(key, "PerceivedType");
      if (!perceived.empty()) add("\\SystemFileAssociations\\" + perceived);
    }
    RegCloseKey(key);
  }
}

// An empty verb shows the menu at position, or at the cursor when that is null; any other verb is
// invoked without showing it. With no folderPIDL but some items, the lists are taken as absolute
// and the desktop acts as their parent. The result is true only when InvokeCommand succeeds, so a
// cancelled menu gives false. A null owner throws, since that check stands outside the try block.
bool TCommonShellContextMenu::ShowContextMenuFor(TWinControl* owner, uint8_t* folderPIDL, const POINT* position,
                                                 const std::string& verb, const TPIDLArray& pidls) {
  nssupport::TQuietErrorMode quiet;
  if (!owner) throw EAssertionFailed("To show a Context Menu using TNamespace you must pass a valid Owner TWinControl");
  std::vector<HANDLE> keys;
  HMENU popup = nullptr;
  uint8_t* desktopPIDL = nullptr;
  std::function<void(TMessage&)> saved = owner->WindowProc;
  // Runs on every exit, including the early returns. The window procedure is restored first, and
  // the menu is released before the folder, keys and popup it was built with.
  TScopeExit cleanup([&] {
    owner->WindowProc = saved;
    contextMenu2_ = {};
    contextMenu_ = {};
    folder_ = {};
    for (HANDLE k : keys) RegCloseKey(k);
    if (popup) DestroyMenu(popup);
    // Only the list fetched for the desktop is freed here; a folderPIDL passed in stays the
    // caller's.
    if (desktopPIDL) nssupport::PIDLs().FreePIDL(desktopPIDL);
  });
  try {
    auto create = reinterpret_cast<PFN_CDefFolderMenu_Create2>(BoundShellOrdinal(701));
    if (!create) return false;
    // Owner-drawn items and submenus filled on demand work only if the owner window passes these
    // messages to the menu. IContextMenu3 is preferred because it can return a result, which
    // WM_MENUCHAR needs.
    owner->WindowProc = [this, saved](TMessage& m) {
      if (saved) saved(m);
      if (contextMenu2_ &&
          (m.Msg == WM_DRAWITEM || m.Msg == WM_MEASUREITEM || m.Msg == WM_INITMENUPOPUP || m.Msg == WM_MENUCHAR)) {
        TComPtr<IContextMenu3> menu3;
        if (contextMenu2_->QueryInterface(IID_IContextMenu3, menu3.put_void()) == S_OK && menu3)
          menu3->HandleMenuMsg2(m.Msg, m.WParam, m.LParam, &m.Result);
        else
          contextMenu2_->HandleMenuMsg(m.Msg, m.WParam, m.LParam);
      }
    };
    POINT at{};
    if (position)
      at = *position;
    else
      GetCursorPos(&at);
    popup = CreatePopupMenu();
    UINT flags = CMF_EXPLORE;
    if (RenameMenuItem) flags |= CMF_CANRENAME;
    if (GetKeyState(VK_SHIFT) < 0) flags |= CMF_EXTENDEDVERBS;
    // Stored before the menu is queried, because Merge reads it during QueryContextMenu.
    LastQueryFlags = flags;
    CollectKeys(keys);
    // GetUIObjectOf builds the data object from this copy, so it has to be set before the menu is
    // created.
    pidls_ = pidls;
    TCommonPIDLManager& pm = nssupport::PIDLs();
    if (folderPIDL || pidls.empty()) {
      MultiParent = false;
      folder_ = nssupport::Desktop();
      // The desktop is the root of the namespace and is used directly. Other folders are bound
      // from it, and a failed bind leaves folder_ empty, which ends the call below.
      if (folderPIDL && !pm.IsDesktopFolder(folderPIDL)) {
        TComPtr<IShellFolder> bound;
        if (!folder_ || folder_->BindToObject(folderPIDL, nullptr, IID_IShellFolder, bound.put_void()) != S_OK)
          bound = {};
        folder_ = bound;
      }
    } else {
      // Absolute lists are relative to the desktop, so the desktop can serve as the common parent
      // for items from anywhere.
      MultiParent = true;
      folder_ = nssupport::Desktop();
      SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktopPIDL);
      folderPIDL = desktopPIDL;
    }
    if (!folder_) return false;
    void* menu = nullptr;
    const HRESULT hr = create(folderPIDL, owner->Handle(), UINT(pidls.size()), pidls.empty() ? nullptr : pidls.data(),
                              static_cast<IShellFolder*>(this), reinterpret_cast<void*>(&HostCallback), this,
                              UINT(keys.size()), keys.empty() ? nullptr : keys.data(), &menu);
    if (hr != S_OK || !menu) return false;
    contextMenu_ = TComPtr<IContextMenu>(static_cast<IContextMenu*>(menu));
    if (contextMenu_->QueryInterface(IID_IContextMenu2, contextMenu2_.put_void()) != S_OK) contextMenu2_ = {};
    IContextMenu* used = contextMenu2_ ? static_cast<IContextMenu*>(contextMenu2_.get()) : contextMenu_.get();
    // Ids start at 1 because TrackPopupMenuEx returns 0 when nothing was chosen.
    used->QueryContextMenu(popup, 0, 1, 0x7FFF, flags);
    CMINVOKECOMMANDINFOEX info;
    info.fMask = 0x00010000;
    info.hwnd = owner->Handle();
    info.nShow = SW_SHOWNORMAL;
    if (verb.empty()) {
      const UINT command =
          UINT(TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.X, at.Y, owner->Handle(), nullptr));
      if (command == 0) return false;
      // TPM_RETURNCMD delivers the chosen id directly, and InvokeCommand expects its offset: id 5
      // becomes 4.
      info.lpVerb = info.lpVerbW = MAKEINTRESOURCE(command - 1);
    } else {
      FindVerbCommand(used, popup, verb, info.lpVerb, info.lpVerbW);
    }
    return SUCCEEDED(used->InvokeCommand(&info));
  } catch (...) {
    // A menu failing in an extension or an event costs the command only.
    return false;
  }
}

// ---------------------------------------------------------------- several folders

void TCommonShellMultiParentContextMenu::LoadKeys(TNamespace* ns) {
  KeyList.clear();
  // The flags are assigned, not combined, so LoadKeys must run before PrepareNamespaces, which
  // adds bits. This default serves files and the case without a focused item; a folder gets 0x28
  // instead.
  KeyFlags = 0x31;
  if (!ns) return;
  if (ns->Folder()) {
    KeyFlags = 0x28;
  } else {
    // Only the focused item's extension picks a class key; the other items' extensions play no
    // part.
    const std::string ext = ExtractFileExt(ns->ParsingName());
    if (!ext.empty()) AddKey(ext);
  }
}

void TCommonShellMultiParentContextMenu::PrepareNamespaces() {
  // Both start true and one refusing item is enough to clear them, so an empty list leaves them
  // set.
  AllCanCopy = AllCanMove = true;
  TPIDLArray absolute;
  for (TNamespace* n : Namespaces) {
    absolute.push_back(n->AbsolutePIDL());
    if (AllCanCopy && !n->CanCopy()) AllCanCopy = false;
    if (AllCanMove && !n->CanMove()) AllCanMove = false;
    // These bits widen the key set whichever item is focused: a single non-browsable folder turns
    // 0x31 into 0x33, which also brings in "Directory".
    if (n->Folder() && !n->Browsable()) KeyFlags |= 0x02;
    if (n->Folder() && !n->FileSystem()) KeyFlags |= 0x08;
  }
  preparedPIDLs_ = absolute;
}

bool TCommonShellMultiParentContextMenu::InvokeVerbForItems(TWinControl* owner, const TNamespaceArray& namespaces,
                                                            const std::string& verb) {
  FocusedNamespace = nullptr;
  Namespaces = namespaces;
  RenameMenuItem = true;
  // No item is focused here, so the keys come from the general flags and from what
  // PrepareNamespaces adds.
  LoadKeys(nullptr);
  PrepareNamespaces();
  const bool ok = ShowContextMenuFor(owner, nullptr, nullptr, verb, preparedPIDLs_);
  if (owner) owner->Hide();
  return ok;
}

bool TCommonShellMultiParentContextMenu::ShowMultiParentMenu(TWinControl* owner, TNamespace* focused,
                                                             const POINT& position, const TNamespaceArray& namespaces) {
  FocusedNamespace = focused;
  Namespaces = namespaces;
  RenameMenuItem = true;
  LoadKeys(focused);
  PrepareNamespaces();
  // The empty verb makes the menu appear at position instead of invoking a command directly.
  return ShowContextMenuFor(owner, nullptr, &position, {}, preparedPIDLs_);
}

void TNamespace::MultiParentVerb(const std::string& verb, const TNamespaceArray& items) {
  auto* menu = new TCommonShellMultiParentContextMenu(nullptr);
  // Has to be set before the first AddRef that should count; until then AddRef and Release do
  // nothing and the object would never delete itself.
  menu->RefCounted = true;
  TComPtr<IShellFolder> hold(static_cast<IShellFolder*>(menu));
  menu->AddRef();
  // The menu needs an owner with a window handle, so a zero-sized child of the desktop window
  // stands in. Being declared after hold, it is destroyed before hold lets go of the menu.
  TWinControl owner(nullptr);
  owner.SetParentWindow(GetDesktopWindow());
  owner.SetBounds(0, 0, 0, 0);
  owner.SetVisible(true);
  menu->InvokeVerbForItems(&owner, items, verb);
  owner.Hide();
}
