// The context menu of items of our folders: which verbs apply, the menu
// they fill, and what each verb does. The same object serves GetUIObjectOf
// and the default folder menu (ordinal 701), which adds a caller's folder to
// ask, a callback that may merge items and take over standard commands, and
// registry keys that are only kept.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/taskmem.h"
#include "platform/rtl/text.h"
#include "platform/com/contextmenu.h"
#include "platform/shell/folders/shellitems.h"
#include "platform/shell/shellexec.h"
#include "platform/shell/shellpaths.h"
#include "platform/win/menu.h"
#include "platform/win/shellentries.h"
#include "platform/win/winreg.h"

namespace win {

namespace {

namespace fs = std::filesystem;
using namespace platformtext;

// What a verb needs of every item (SFGAO_ bits), and of the selection.
struct TVerb {
  const char* Name;
  const TPlatformText* Label;
  const TPlatformText* Help;
  uint32_t Needs;
  int32_t StandardCommand;  // the callback's number for it, 0 for none
  bool Single = false;      // one item only
  bool Separator = false;   // a separator goes before it
};

// In menu order; "open" is the default verb.
const TVerb kVerbs[] = {
    {"open", &SMenuOpen, &SMenuOpenHelp, 0, 0},
    {"explore", &SMenuExplore, &SMenuExploreHelp, SFGAO_FOLDER, 0},
    {"cut", &SMenuCut, &SMenuCutHelp, SFGAO_CANMOVE, DFM_CMD_MOVE, false, true},
    {"copy", &SMenuCopy, &SMenuCopyHelp, SFGAO_CANCOPY, DFM_CMD_COPY},
    {"paste", &SMenuPaste, &SMenuPasteHelp, SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_DROPTARGET, DFM_CMD_PASTE, true},
    {"pastelink", &SMenuPasteLink, &SMenuPasteLinkHelp, SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_DROPTARGET,
     DFM_CMD_PASTELINK, true},
    {"link", &SMenuLink, &SMenuLinkHelp, SFGAO_CANLINK, DFM_CMD_LINK, false, true},
    {"delete", &SMenuDelete, &SMenuDeleteHelp, SFGAO_CANDELETE, DFM_CMD_DELETE},
    {"rename", &SMenuRename, &SMenuRenameHelp, SFGAO_CANRENAME, 0, true},
    {"properties", &SMenuProperties, &SMenuPropertiesHelp, SFGAO_FILESYSTEM, DFM_CMD_PROPERTIES, false, true},
};
constexpr uint32_t kAsked = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANRENAME | SFGAO_CANDELETE |
                            SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_DROPTARGET | SFGAO_HASPROPSHEET;

const TVerb* FindVerb(std::string_view name) {
  for (const TVerb& v : kVerbs)
    if (SameText(std::string(name), v.Name)) return &v;
  return nullptr;
}

// The drop effect a cut or copy left with the data; copy when none.
uint32_t PreferredEffect(IDataObject* data) {
  FORMATETC f{PreferredDropEffectFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m;
  if (!data || data->GetData(&f, &m) != S_OK) return DROPEFFECT_COPY;
  uint32_t effect = DROPEFFECT_COPY;
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal && GlobalSize(m.hGlobal) >= 4) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(m.hGlobal));
    effect = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    GlobalUnlock(m.hGlobal);
  }
  ReleaseStgMedium(&m);
  return effect & DROPEFFECT_MOVE ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

class TFolderContextMenu final : public TComObject<IContextMenu3> {
public:
  TFolderContextMenu(IShellFolder* folder, TFolderPlace place, std::vector<std::vector<TPidlItem>> children, HWND owner,
                     TFolderMenuCallback callback, std::vector<HANDLE> keys)
      : folder_(folder), place_(std::move(place)), children_(std::move(children)), owner_(owner),
        callback_(callback), keys_(std::move(keys)) {
    if (folder_) folder_->AddRef();
    for (const std::vector<TPidlItem>& c : children_) pidls_.push_back(PidlCreate(c));
  }

  ~TFolderContextMenu() override {
    Callback(DFM_RELEASE, 0, 0);
    for (PIDL p : pidls_) TaskMemFree(p);
    for (HANDLE k : keys_) RegCloseKey(k);
    if (folder_) folder_->Release();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IContextMenu || iid == IID_IContextMenu2 || iid == IID_IContextMenu3)
      return AnswerInterface<IContextMenu3>(this, out);
    return E_NOINTERFACE;
  }

  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) override {
    if (!IsMenu(menu)) return E_INVALIDARG;
    added_.clear();
    first_ = first;
    UINT pos = index, id = first;
    bool pendingSeparator = false;
    for (const TVerb* v : Applicable(flags)) {
      if (id > last) break;
      if (v->Separator && !added_.empty()) pendingSeparator = true;
      if (pendingSeparator) {
        MENUITEMINFO sep;
        sep.fMask = MIIM_FTYPE;
        sep.fType = MFT_SEPARATOR;
        if (InsertMenuItem(menu, pos, TRUE, &sep)) ++pos;
        pendingSeparator = false;
      }
      const std::string label = PlatformText(*v->Label);
      MENUITEMINFO mi;
      mi.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
      mi.wID = id;
      mi.fState = (added_.empty() && !(flags & CMF_NODEFAULT)) ? MFS_DEFAULT : MFS_ENABLED;
      mi.dwTypeData = const_cast<char*>(label.c_str());
      if (!InsertMenuItem(menu, pos, TRUE, &mi)) return E_FAIL;
      ++pos;
      ++id;
      added_.push_back(v);
    }
    mergedFirst_ = id;
    // The callback merges its own items after the verbs, then at the top,
    // then at the bottom; each merge raises the first free id past its own.
    if (callback_.Proc && !(flags & CMF_DEFAULTONLY)) {
      QCMINFO qcm{menu, pos, id, last, nullptr};
      Callback(DFM_MERGECONTEXTMENU, flags, reinterpret_cast<LPARAM>(&qcm));
      qcm.indexMenu = index;
      Callback(DFM_MERGECONTEXTMENU_TOP, flags, reinterpret_cast<LPARAM>(&qcm));
      qcm.indexMenu = UINT(std::max(0, GetMenuItemCount(menu)));
      Callback(DFM_MERGECONTEXTMENU_BOTTOM, flags, reinterpret_cast<LPARAM>(&qcm));
      id = std::max(id, std::min(qcm.idCmdFirst, last + 1));
    }
    return MAKE_HRESULT(0, 0, id - first);
  }

  HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override {
    if (!info || (info->cbSize != sizeof(CMINVOKECOMMANDINFO) && info->cbSize != sizeof(CMINVOKECOMMANDINFOEX)))
      return E_INVALIDARG;
    const auto* ex = info->cbSize == sizeof(CMINVOKECOMMANDINFOEX) ? static_cast<CMINVOKECOMMANDINFOEX*>(info)
                                                                     : nullptr;
    const HWND owner = info->hwnd ? info->hwnd : owner_;
    const TVerb* verb = nullptr;
    if (IS_INTRESOURCE(info->lpVerb)) {
      const UINT offset = UINT(reinterpret_cast<uintptr_t>(info->lpVerb));
      if (offset < added_.size()) {
        verb = added_[offset];
      } else if (callback_.Proc && first_ + offset >= mergedFirst_) {
        // A command the callback merged is the callback's to carry out.
        const HRESULT hr = Callback(DFM_INVOKECOMMANDEX, offset, 0);
        return hr == E_NOTIMPL ? E_INVALIDARG : hr;
      } else {
        return E_INVALIDARG;
      }
    } else {
      const char* text = ex && (ex->fMask & CMIC_MASK_UNICODE) && ex->lpVerbW ? ex->lpVerbW : info->lpVerb;
      verb = text ? FindVerb(text) : nullptr;
      // A verb by name must be one these items take.
      const std::vector<const TVerb*> ok = Applicable(CMF_CANRENAME | CMF_EXTENDEDVERBS);
      if (!verb || std::find(ok.begin(), ok.end(), verb) == ok.end()) return E_INVALIDARG;
    }
    if (verb->StandardCommand && callback_.Proc) {
      // The callback may carry out a standard command itself (S_OK) or
      // leave it to the menu (S_FALSE, or it does not know the message).
      const HRESULT hr = Callback(DFM_INVOKECOMMAND, WPARAM(intptr_t(verb->StandardCommand)), 0);
      if (hr == S_OK) return S_OK;
    }
    return Run(*verb, owner);
  }

  HRESULT GetCommandString(UINT_PTR offset, UINT type, UINT*, char* buffer, UINT size) override {
    if (offset >= added_.size()) return E_INVALIDARG;
    const TVerb& v = *added_[offset];
    switch (type) {
      case GCS_VERBW: return CopyTextOut(v.Name, buffer, size);
      case GCS_VERBA: return CopyTextOut(Utf8ToCodePage(v.Name, 1252), buffer, size);
      case GCS_HELPTEXTW: return CopyTextOut(PlatformText(*v.Help), buffer, size);
      case GCS_HELPTEXTA: return CopyTextOut(Utf8ToCodePage(PlatformText(*v.Help), 1252), buffer, size);
      case GCS_VALIDATEW:
      case GCS_VALIDATEA: return S_OK;
      default: return E_INVALIDARG;
    }
  }

  HRESULT HandleMenuMsg(UINT msg, WPARAM wParam, LPARAM lParam) override {
    LRESULT ignored = 0;
    return HandleMenuMsg2(msg, wParam, lParam, &ignored);
  }

  HRESULT HandleMenuMsg2(UINT msg, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (result) *result = 0;
    if (msg == WM_INITMENUPOPUP) Callback(DFM_INITMENUPOPUP, wParam, 0);
    return S_OK;
  }

private:
  HRESULT Callback(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!callback_.Proc) return E_NOTIMPL;
    TComPtr<IDataObject> data;
    if (!pidls_.empty() && folder_)
      folder_->GetUIObjectOf(owner_, UINT(pidls_.size()), const_cast<PCIDL*>(pidls_.data()), IID_IDataObject,
                             nullptr, data.put_void());
    return callback_.Proc(callback_.Context, folder_, owner_, data.get(), msg, wParam, lParam);
  }

  // The SFGAO bits every item has, through the folder given.
  uint32_t CommonAttributes() {
    if (pidls_.empty()) return 0;
    ULONG a = kAsked;
    if (!folder_ || folder_->GetAttributesOf(UINT(pidls_.size()), const_cast<PCIDL*>(pidls_.data()), &a) != S_OK)
      return 0;
    return a;
  }

  std::vector<const TVerb*> Applicable(UINT flags) {
    const uint32_t a = CommonAttributes();
    std::vector<const TVerb*> out;
    if (pidls_.empty()) {
      // The menu of a folder's background: what comes into the folder.
      if (place_.Kind == fkDirectory && !(flags & CMF_DEFAULTONLY))
        for (const TVerb& v : kVerbs)
          if (v.StandardCommand == DFM_CMD_PASTE || v.StandardCommand == DFM_CMD_PASTELINK) out.push_back(&v);
      return out;
    }
    for (const TVerb& v : kVerbs) {
      if ((a & v.Needs) != v.Needs) continue;
      if (v.Single && pidls_.size() != 1) continue;
      if (std::string_view(v.Name) == "rename" && !(flags & CMF_CANRENAME)) continue;
      // Items in the Trash are there already: no moving, linking or deleting them again.
      if (place_.Kind == fkTrash && v.StandardCommand != DFM_CMD_COPY && v.StandardCommand != DFM_CMD_PROPERTIES &&
          v.StandardCommand != 0)
        continue;
      out.push_back(&v);
      if (flags & CMF_DEFAULTONLY) break;
    }
    return out;
  }

  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const std::vector<TPidlItem>& c : children_) {
      std::vector<TPidlItem> abs = place_.Items;
      abs.insert(abs.end(), c.begin(), c.end());
      if (auto p = PathOfItems(abs)) out.push_back(*p);
    }
    return out;
  }

  HRESULT ItemsDataObject(IDataObject** out) {
    if (!folder_) return E_FAIL;
    return folder_->GetUIObjectOf(owner_, UINT(pidls_.size()), const_cast<PCIDL*>(pidls_.data()), IID_IDataObject,
                                  nullptr, reinterpret_cast<void**>(out));
  }

  HRESULT Run(const TVerb& v, HWND owner) {
    const std::string name = v.Name;
    if (name == "open" || name == "explore") return Open(name, owner);
    if (name == "cut" || name == "copy") return ToClipboard(name == "cut" ? DROPEFFECT_MOVE : DROPEFFECT_COPY);
    if (name == "paste") return Paste(false);
    if (name == "pastelink") return Paste(true);
    if (name == "delete") return Delete(owner);
    if (name == "link") return Link();
    if (name == "properties") return ShowFileProperties(owner, Paths()) ? S_OK : E_FAIL;
    return E_NOTIMPL;  // rename: no view here to edit the name in; callers use SetNameOf
  }

  HRESULT Open(const std::string& verb, HWND owner) {
    for (const std::vector<TPidlItem>& c : children_) {
      std::vector<TPidlItem> abs = place_.Items;
      abs.insert(abs.end(), c.begin(), c.end());
      PIDL pidl = PidlCreate(abs);
      SHELLEXECUTEINFOW sei;
      sei.fMask = SEE_MASK_IDLIST;
      sei.hwnd = owner;
      sei.lpVerb = verb.c_str();
      sei.lpIDList = pidl;
      const bool ok = pidl && ShellExecuteExW(&sei);
      TaskMemFree(pidl);
      if (!ok) return E_FAIL;
    }
    return S_OK;
  }

  HRESULT ToClipboard(uint32_t effect) {
    TComPtr<IDataObject> data;
    HRESULT hr = ItemsDataObject(data.put());
    if (FAILED(hr)) return hr;
    HGLOBAL h = GlobalAlloc(GHND, 4);
    if (!h) return E_OUTOFMEMORY;
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(effect >> (8 * i));
    GlobalUnlock(h);
    FORMATETC f{PreferredDropEffectFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m;
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = h;
    hr = data->SetData(&f, &m, 1);
    if (FAILED(hr)) {
      ReleaseStgMedium(&m);
      return hr;
    }
    return OleSetClipboard(data.get());
  }

  // Into the one folder item: the clipboard's files copied or moved through
  // the folder's drop target, or linked.
  HRESULT Paste(bool asLinks) {
    // Into the folder item, or into the folder itself for its background.
    std::vector<std::string> target = children_.empty() ? std::vector<std::string>{place_.Path} : Paths();
    if (target.size() != 1) return E_FAIL;
    TComPtr<IDataObject> data;
    HRESULT hr = OleGetClipboard(data.put());
    if (FAILED(hr)) return hr;
    if (asLinks) {
      const auto files = FilesOfDataObject(data.get());
      if (!files || files->empty()) return E_FAIL;
      for (const std::string& f : *files)
        if (!MakeLink(f, target.front())) return E_FAIL;
      return S_OK;
    }
    const std::optional<std::vector<TPidlItem>> items = ItemsOfPath(target.front());
    const std::optional<TFolderPlace> place = items ? PlaceOfItems(*items) : std::nullopt;
    if (!place) return E_FAIL;
    TComPtr<IDropTarget> drop;
    hr = FolderDropTarget(*place, drop.put_void());
    if (FAILED(hr)) return hr;
    const uint32_t wanted = PreferredEffect(data.get());
    uint32_t effect = wanted;
    const uint32_t keys = wanted == DROPEFFECT_MOVE ? MK_SHIFT : MK_CONTROL;
    hr = drop->Drop(data.get(), keys, POINTL{}, &effect);
    if (FAILED(hr)) return hr;
    if (effect == DROPEFFECT_NONE) return E_FAIL;
    // A cut is pasted once: its files are gone from where the clipboard names them.
    if (effect == DROPEFFECT_MOVE) OleSetClipboard(nullptr);
    return S_OK;
  }

  HRESULT Delete(HWND owner) {
    std::string from;
    for (const std::string& p : Paths()) from += p + '\0';
    if (from.empty()) return E_FAIL;
    from += '\0';
    SHFILEOPSTRUCTW op;
    op.hwnd = owner;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION;
    return SHFileOperationW(&op) == 0 ? S_OK : E_FAIL;
  }

  // A symbolic link to target inside folder, named after it, uniquely.
  static bool MakeLink(const std::string& target, const std::string& folder) {
    std::error_code ec;
    const fs::path t(target);
    const std::string name = FreeItemName((fs::path(folder) / t.filename()).string());
    if (name.empty()) return false;
    fs::create_symlink(t, name, ec);
    return !ec;
  }

  HRESULT Link() {
    for (const std::string& p : Paths())
      if (!MakeLink(p, fs::path(p).parent_path().string())) return E_FAIL;
    return S_OK;
  }

  IShellFolder* folder_;
  TFolderPlace place_;
  // Each item's list below place_: one item, or more for the desktop's menu
  // of items from several folders.
  std::vector<std::vector<TPidlItem>> children_;
  std::vector<PIDL> pidls_;
  HWND owner_;
  TFolderMenuCallback callback_;
  std::vector<HANDLE> keys_;  // copies of the caller's registry keys: kept, no verbs come from them
  std::vector<const TVerb*> added_;  // by offset, since the last QueryContextMenu
  UINT first_ = 0, mergedFirst_ = 0;
};

}  // namespace

HRESULT FolderContextMenu(IShellFolder* folder, const TFolderPlace& place, HWND owner, UINT count, PCIDL* pidls,
                          TFolderMenuCallback callback, void** out, std::vector<HANDLE> keys) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::vector<std::vector<TPidlItem>> children;
  for (UINT i = 0; i < count; ++i) {
    const auto rel = pidls ? PidlItems(pidls[i]) : std::nullopt;
    // Only the desktop names items deeper than its own children: the menu
    // of items from several folders hands in their absolute lists.
    if (!rel || rel->empty() || (rel->size() != 1 && !place.Items.empty())) return E_INVALIDARG;
    children.push_back(*rel);
  }
  return AnswerInterface<IContextMenu3>(
      new TFolderContextMenu(folder, place, std::move(children), owner, callback, std::move(keys)), out);
}

HRESULT CDefFolderMenu_Create2(PCIDL folderPidl, HWND owner, UINT count, const PCIDL* pidls, IShellFolder* folder,
                               LPFNDFMCALLBACK callback, void* context, UINT keyCount, const HANDLE* keys,
                               IContextMenu** menu) {
  if (!menu) return E_POINTER;
  *menu = nullptr;
  if (!folder || (count && !pidls) || (keyCount && !keys)) return E_INVALIDARG;
  const std::optional<std::vector<TPidlItem>> abs = folderPidl ? PidlItems(folderPidl) : std::vector<TPidlItem>{};
  const std::optional<TFolderPlace> place = abs ? PlaceOfItems(*abs) : std::nullopt;
  if (!place) return E_INVALIDARG;
  // The menu keeps keys of its own: the caller closes the ones it gave.
  std::vector<HANDLE> own;
  for (UINT i = 0; i < keyCount; ++i) {
    HANDLE copy = nullptr;
    if (RegOpenKeyExW(keys[i], "", 0, MAXIMUM_ALLOWED, &copy) == int32_t(ERROR_SUCCESS)) own.push_back(copy);
  }
  const HRESULT hr = FolderContextMenu(folder, *place, owner, count, const_cast<PCIDL*>(pidls), {callback, context},
                                       reinterpret_cast<void**>(menu), own);
  if (FAILED(hr))
    for (HANDLE k : own) RegCloseKey(k);
  return hr;
}

HRESULT SHMultiFileProperties(IDataObject* data, DWORD) {
  const std::optional<std::vector<std::string>> files = FilesOfDataObject(data);
  if (!files || files->empty()) return E_INVALIDARG;
  return ShowFileProperties(nullptr, *files) ? S_OK : E_FAIL;
}

namespace {

// The module table's forms, with the platform layer's untyped pointers.
HRESULT TableDefFolderMenu(const uint8_t* folderPidl, HWND owner, UINT count, const uint8_t* const* pidls,
                           void* shellFolder, void* callback, void* context, UINT keyCount, const HANDLE* keys,
                           void** menu) {
  return CDefFolderMenu_Create2(folderPidl, owner, count, pidls, static_cast<IShellFolder*>(shellFolder),
                                reinterpret_cast<LPFNDFMCALLBACK>(callback), context, keyCount, keys,
                                reinterpret_cast<IContextMenu**>(menu));
}

HRESULT TableMultiFileProperties(void* dataObject, DWORD flags) {
  return SHMultiFileProperties(static_cast<IDataObject*>(dataObject), flags);
}

}  // namespace

void InstallShellFolderEntries() {
  SetFolderMenuEntries(&TableDefFolderMenu, &TableMultiFileProperties);
  RegisterShellLinkClass();
}

}  // namespace win
