// The namespace's folders. One class serves every kind: what differs is the
// list of children and how a child's names and attributes are found.
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/rtl/taskmem.h"
#include "platform/shell/folders/shellitems.h"
#include "platform/shell/shellexec.h"
#include "platform/shell/shellpaths.h"

namespace win {

// Answers shell clients' questions about folders in terms of item ID lists. SHGetDesktopFolder
// hands out the root folder object, and BindToObject makes a further one for a place below it, one
// or several levels down. Incoming lists are decoded with PidlItems and looked up relative to the
// place the object stands for; new lists and texts go back as task memory that the receiver frees.
// Errors of the file system arrive as errno values and leave as HRESULTs. Names travel in a
// STRRET, which StrRetToString turns into a plain string again.
const IID IID_IShellFolder{0x000214E6, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellIcon{0x000214E5, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellIconOverlay{0x7D688A70, 0xC613, 0x11D0, {0x99, 0x9B, 0x00, 0xC0, 0x4F, 0xD6, 0x55, 0xE1}};
const IID IID_IShellDetails{0x000214EC, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IExtractIconA{0x000214EB, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ICategoryProvider{0x9AF64809, 0x5864, 0x4C26, {0xA7, 0x20, 0xC1, 0xF7, 0x8C, 0x08, 0x6E, 0xE3}};
const IID IID_IBrowserFrameOptions{0x10DF43C8, 0x1DBE, 0x11D3, {0x8B, 0x34, 0x00, 0x60, 0x97, 0xDF, 0x5B, 0xD4}};
const IID IID_IQueryAssociations{0xC46CA590, 0x3C3F, 0x11D2, {0xBE, 0xE6, 0x00, 0x00, 0xF8, 0x05, 0xCA, 0x57}};
const IID IID_IShellFolder2{0x93F2F68C, 0x1D1B, 0x11D3, {0xA3, 0x0E, 0x00, 0xC0, 0x4F, 0x79, 0xAB, 0xD1}};
const IID IID_IEnumIDList{0x000214F2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersist{0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const TGUID FMTID_Storage{0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};

// Reads the text out and, for STRRET_WSTR, also uses it up: the string is freed and the pointer
// cleared, so a second call on the same STRRET gives an empty string rather than freeing twice.
std::string StrRetToString(STRRET* s, PCIDL pidl) {
  if (!s) return {};
  switch (s->uType) {
    case STRRET_WSTR: {
      std::string text = s->pOleStr ? s->pOleStr : "";
      TaskMemFree(s->pOleStr);
      s->pOleStr = nullptr;
      return text;
    }
    // Here the text lies inside the item list itself, uOffset bytes from its start. The terminator
    // has to be found within the bytes that remain of the block; otherwise the answer is empty
    // instead of a read past its end.
    case STRRET_OFFSET: {
      const size_t room = TaskMemBytesFrom(pidl);
      if (!pidl || s->uOffset >= room) return {};
      const void* nul = std::memchr(pidl + s->uOffset, 0, room - s->uOffset);
      return nul ? std::string(reinterpret_cast<const char*>(pidl + s->uOffset)) : std::string();
    }
    // A full buffer without a terminator is still valid text: then all of cStr is taken.
    case STRRET_CSTR: {
      const void* nul = std::memchr(s->cStr, 0, sizeof s->cStr);
      return std::string(s->cStr, nul ? static_cast<const char*>(nul) - s->cStr : sizeof s->cStr);
    }
    default:
      return {};
  }
}

namespace {

// Each value is a Win32 error in HRESULT form: 0x8007 marks a failure of the Win32 facility, and
// the low word is the error number, 5, 2 and 0xB7 (183).
constexpr HRESULT kAccessDenied = HRESULT(0x80070005u), kFileNotFound = HRESULT(0x80070002u),
                  kAlreadyExists = HRESULT(0x800700B7u);

HRESULT HresultOfErrno(int e) {
  switch (e) {
    case EACCES:
    case EPERM: return kAccessDenied;
    case ENOENT:
    case ENOTDIR: return kFileNotFound;
    case EEXIST:
    case ENOTEMPTY: return kAlreadyExists;
    default: return E_FAIL;
  }
}

// Gives the receiver a task memory copy to free, as StrRetToString does. When the allocation
// fails, out is left as it was.
HRESULT SetText(STRRET* out, const std::string& text) {
  char* p = TaskMemText(text);
  if (!p) return E_OUTOFMEMORY;
  out->uType = STRRET_WSTR;
  out->pOleStr = p;
  return S_OK;
}

// ---------------------------------------------------------------- enumerator
bool GiveItem(const TPidlItem& item, PIDL& out) {
  // Each item handed out is a list of its own with a single entry, relative to the folder
  // enumerated, and belongs to the caller.
  out = PidlCreate({item});
  return out != nullptr;
}
using TEnumIDList = TSnapshotEnumerator<IEnumIDList, TPidlItem, PIDL, IID_IEnumIDList, &GiveItem>;

// ---------------------------------------------------------------- folder
class TShellFolder final : public TComObject<IShellFolder2, IPersist> {
public:
  explicit TShellFolder(TFolderPlace place) : place_(std::move(place)) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered through the same base as the folder interfaces, so that asking for it
    // repeatedly gives one pointer, as COM's identity rule demands. IPersist is a separate base
    // and needs its own conversion.
    if (iid == IID_IUnknown || iid == IID_IShellFolder || iid == IID_IShellFolder2)
      return AnswerInterface<IShellFolder2>(this, out);
    if (iid == IID_IPersist) return AnswerInterface<IPersist>(this, out);
    return E_NOINTERFACE;
  }

  HRESULT GetClassID(CLSID* id) override {
    // The kinds listed take their class from the last item of their path, so their Items must not
    // be empty; other kinds answer with an all-zero ID.
    if (!id) return E_POINTER;
    *id = place_.Kind == fkVirtual || place_.Kind == fkComputer || place_.Kind == fkTrash ? place_.Items.back().Folder
                                                                                      : TGUID{};
    return S_OK;
  }

  HRESULT ParseDisplayName(HWND, void*, std::string_view name, ULONG* eaten, PIDL* pidl,
                           ULONG* attributes) override {
    if (!pidl) return E_POINTER;
    *pidl = nullptr;
    const std::optional<std::vector<TPidlItem>> rel = ParseRelative(place_, name);
    if (!rel) return E_INVALIDARG;
    *pidl = PidlCreate(*rel);
    if (!*pidl) return E_OUTOFMEMORY;
    // Parsing is all or nothing: on success the whole name counts as eaten.
    if (eaten) *eaten = ULONG(name.size());
    // The attributes value is question and answer in one: the bits set on entry are the ones asked
    // for, and zero asks for nothing.
    if (attributes && *attributes) {
      PCIDL one = *pidl;
      GetAttributesOf(1, &one, attributes);
    }
    return S_OK;
  }

  HRESULT EnumObjects(HWND, uint32_t flags, IEnumIDList** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::vector<TPidlItem> children;
    const int error = ListChildren(place_, children);
    if (error) return HresultOfErrno(error);
    // Drops what the flags do not ask for. With SHCONTF_FOLDERS alone, a file goes at the first
    // test, and a hidden directory that is a file item goes at the second. Hidden items that are
    // not file items stay, whatever SHCONTF_INCLUDEHIDDEN says.
    std::erase_if(children, [&](const TPidlItem& it) {
      const bool folder = IsFolderItem(it);
      if (folder ? !(flags & SHCONTF_FOLDERS) : !(flags & SHCONTF_NONFOLDERS)) return true;
      return (it.Attributes & PIDL_ATTR_HIDDEN) && IsFileItem(it) && !(flags & SHCONTF_INCLUDEHIDDEN);
    });
    return AnswerInterface<IEnumIDList>(new TEnumIDList(std::move(children)), reinterpret_cast<void**>(out));
  }

  HRESULT BindToObject(PCIDL pidl, void*, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto rel = PidlItems(pidl);
    if (!rel || rel->empty()) return E_INVALIDARG;
    std::vector<TPidlItem> abs = place_.Items;
    // The list may be several levels deep; joined to this folder's own items it names the target
    // from the root, so no folder in between has to be bound.
    abs.insert(abs.end(), rel->begin(), rel->end());
    std::optional<TFolderPlace> child = PlaceOfItems(abs);
    if (!child) return E_FAIL;
    TComPtr<TShellFolder> folder(new TShellFolder(std::move(*child)));
    folder->AddRef();
    return folder->QueryInterface(iid, out);
  }

  HRESULT BindToStorage(PCIDL, void*, REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  HRESULT CompareIDs(LPARAM column, PCIDL a, PCIDL b) override {
    const auto x = PidlItems(a), y = PidlItems(b);
    if (!x || !y) return E_INVALIDARG;
    const int r = CompareItemLists(place_, int32_t(column & 0xFFFF), *x, *y);
    // The order travels in the low word as a signed 16-bit number: -1 becomes 0x0000FFFF, which
    // still counts as success, while a list that cannot be read gives a real failure code. Callers
    // must cast the low word back to a short.
    return HRESULT(uint16_t(int16_t(r)));
  }

  HRESULT CreateViewObject(HWND, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IShellFolder || iid == IID_IShellFolder2) return QueryInterface(iid, out);
    if (iid == IID_IDropTarget) return FolderDropTarget(place_, out);
    return E_NOINTERFACE;
  }

  HRESULT GetAttributesOf(UINT count, PCIDL* pidls, ULONG* attributes) override {
    if (!attributes) return E_POINTER;
    const bool validate = *attributes & SFGAO_VALIDATE;
    // No items means the question is about this folder itself.
    if (count == 0) {
      *attributes &= place_.Kind == fkDesktop ? (SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR)
                                              : SFGAO_FOLDER;
      return S_OK;
    }
    if (!pidls) return E_POINTER;
    // All bits set is the neutral start for the AND below. If one item has copy and move (3) and
    // the next has copy alone (1), the result is 1.
    ULONG result = 0xFFFFFFFF;
    for (UINT i = 0; i < count; ++i) {
      const auto rel = PidlItems(pidls[i]);
      if (!rel || rel->empty()) return E_INVALIDARG;
      TFolderPlace parent = place_;
      // The last entry is the item asked about and those before it lead to its parent. With a
      // single entry nothing is added and place_ serves as it is; a deeper list needs its parent
      // looked up afresh, since kind and path differ.
      parent.Items.insert(parent.Items.end(), rel->begin(), rel->end() - 1);
      if (rel->size() > 1) {
        auto p = PlaceOfItems(parent.Items);
        if (!p) return E_FAIL;
        parent = std::move(*p);
      }
      const std::optional<uint32_t> a = AttributesOfChild(parent, rel->back(), *attributes, validate);
      if (!a) return validate ? kFileNotFound : E_INVALIDARG;
      result &= *a;
    }
    *attributes &= result;
    return S_OK;
  }

  HRESULT GetUIObjectOf(HWND owner, UINT count, PCIDL* pidls, REFIID iid, UINT*, void** out) override {
    return UIObjectOf(static_cast<IShellFolder2*>(this), place_, owner, count, pidls, iid, out);
  }

  // Unlike the methods that need a child, this one lets an empty list through to DisplayNameOf.
  HRESULT GetDisplayNameOf(PCIDL pidl, uint32_t flags, STRRET* name) override {
    if (!name) return E_POINTER;
    const auto rel = PidlItems(pidl);
    if (!rel) return E_INVALIDARG;
    const std::optional<std::string> text = DisplayNameOf(place_, *rel, flags);
    if (!text) return E_FAIL;
    return SetText(name, *text);
  }

  HRESULT SetNameOf(HWND, PCIDL pidl, std::string_view name, uint32_t, PIDL* out) override {
    if (out) *out = nullptr;
    const auto rel = PidlItems(pidl);
    if (!rel || rel->size() != 1) return E_INVALIDARG;
    if (place_.Kind != fkDirectory) return E_FAIL;
    if (!ValidChildName(name)) return E_INVALIDARG;
    const std::string from = ChildPath(place_, rel->front().Name), to = ChildPath(place_, std::string(name));
    // An unchanged name skips the rename and succeeds. Otherwise an existing target is refused,
    // not overwritten, and errno must be read before another call can change it.
    if (from != to && !RenameNoReplace(from, to)) return HresultOfErrno(errno);
    // The item is read again under its new name, because the caller's old list still carries the
    // former one. A failure from here on comes after the rename has taken place.
    const std::optional<TPidlItem> fresh = ItemOfEntry(place_.Path, std::string(name));
    if (!fresh) return E_FAIL;
    if (out) {
      *out = PidlCreate({*fresh});
      if (!*out) return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT GetDefaultSearchGUID(TGUID*) override { return E_NOTIMPL; }
  HRESULT EnumSearches(IUnknown** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetDefaultColumn(uint32_t, ULONG* sort, ULONG* display) override {
    if (!sort || !display) return E_POINTER;
    *sort = *display = 0;
    return S_OK;
  }
  HRESULT GetDefaultColumnState(UINT column, uint32_t* state) override {
    if (!state) return E_POINTER;
    const TColumn* c = ColumnOf(column);
    if (!c) return E_INVALIDARG;
    *state = c->State;
    return S_OK;
  }
  HRESULT GetDetailsEx(PCIDL pidl, const SHCOLUMNID* id, VARIANT* value) override {
    if (!id || !value) return E_POINTER;
    const auto rel = PidlItems(pidl);
    if (!rel || rel->empty()) return E_INVALIDARG;
    return DetailValue(*id, rel->back(), value);
  }
  HRESULT GetDetailsOf(PCIDL pidl, UINT column, SHELLDETAILS* details) override {
    if (!details) return E_POINTER;
    const TColumn* c = ColumnOf(column);
    if (!c) return E_INVALIDARG;
    details->fmt = c->Format;
    details->cxChar = c->Width;
    // A null item asks for the column's heading, with the format and width already filled in
    // above.
    if (!pidl) return SetText(&details->str, c->Title);
    const auto rel = PidlItems(pidl);
    if (!rel || rel->empty()) return E_INVALIDARG;
    const std::optional<std::string> text = DetailText(place_, *rel, column);
    if (!text) return E_FAIL;
    return SetText(&details->str, *text);
  }
  HRESULT MapColumnToSCID(UINT column, SHCOLUMNID* id) override {
    if (!id) return E_POINTER;
    const TColumn* c = ColumnOf(column);
    if (!c) return E_INVALIDARG;
    // Every column shares this format ID, so the property number alone tells them apart.
    id->fmtid = FMTID_Storage;
    id->pid = c->PropertyId;
    return S_OK;
  }

private:
  // Set by the constructor and not changed afterwards: binding to a child creates another object
  // instead of moving this one.
  TFolderPlace place_;
};

}  // namespace

HRESULT SHGetDesktopFolder(IShellFolder** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // An empty list names the root of the namespace; the dereference relies on PlaceOfItems having a
  // place for it.
  return AnswerInterface<IShellFolder>(new TShellFolder(*PlaceOfItems({})), reinterpret_cast<void**>(out));
}

HRESULT SHGetSpecialFolderLocation(HWND, int32_t csidl, PIDL* pidl) {
  if (!pidl) return E_POINTER;
  *pidl = nullptr;
  const std::optional<std::vector<TPidlItem>> items = SpecialFolderItems(csidl);
  // An unknown folder number is an invalid argument, which keeps it apart from the lack of memory
  // reported below.
  if (!items) return E_INVALIDARG;
  *pidl = PidlCreate(*items);
  return *pidl ? S_OK : E_OUTOFMEMORY;
}

}  // namespace win
