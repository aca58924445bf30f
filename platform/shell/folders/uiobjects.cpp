// The objects a folder hands out for its items: a data object (CF_HDROP and
// the shell's item-list array), a drop target for folders and the Trash,
// icon locations and info tips.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/taskmem.h"
#include "platform/rtl/text.h"
#include "platform/shell/folders/shellitems.h"
#include "platform/shell/shellexec.h"
#include "platform/shell/shellinfo.h"
#include "platform/shell/shellpaths.h"
#include "platform/shell/sysicons.h"

namespace win {

// QueryInterface compares these by value against what a caller passes, so they must keep the
// published interface IDs digit for digit.
const IID IID_IExtractIconW{0x000214FA, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IQueryInfo{0x00021500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDropTarget{0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Registering the same name again returns the same number, so both functions may be called at
// every comparison without caching the result.
CLIPFORMAT ShellIDListFormat() { return CLIPFORMAT(RegisterClipboardFormat("Shell IDList Array")); }
CLIPFORMAT PreferredDropEffectFormat() { return CLIPFORMAT(RegisterClipboardFormat("Preferred DropEffect")); }

namespace {

// Appends the low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Copies the bytes into a new global block that belongs to the caller, or returns null when there
// is no memory for it.
HGLOBAL GlobalOf(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GHND, bytes.size());
  if (!h) return nullptr;
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// DROPFILES: pFiles, pt.x, pt.y, fNC, fWide; then the names in UTF-16LE,
// each ended by a 0, the list by another.
std::vector<uint8_t> DropBlock(const std::vector<std::string>& paths) {
  std::vector<uint8_t> b;
  // The header is five 4-byte fields, so the first name starts at offset 20.
  PutU32(b, 20);
  PutU32(b, 0);
  PutU32(b, 0);
  PutU32(b, 0);
  // A non-zero fWide tells readers that the names are 16-bit; FilesOfDropBlock picks its unit size
  // from this field.
  PutU32(b, 1);
  for (const std::string& p : paths) {
    for (char16_t c : Utf8ToUtf16(p)) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
    b.push_back(0), b.push_back(0);
  }
  // For the single path "/a" the block is 20 + 6 + 2 = 28 bytes. Without paths only this last 0
  // follows the header, which reads back as an empty list.
  b.push_back(0), b.push_back(0);
  return b;
}

// CIDA: count, count + 1 offsets, the parent's list, the children's lists.
std::vector<uint8_t> IdListArray(const std::vector<TPidlItem>& parent, const std::vector<TPidlItem>& children) {
  std::vector<std::vector<uint8_t>> lists;
  // The parent takes slot 0 and the children follow in order. A list that cannot be encoded
  // becomes a bare terminator, so the number of offsets still matches the count field.
  lists.push_back(EncodePidl(parent).value_or(std::vector<uint8_t>{0, 0}));
  for (const TPidlItem& c : children) lists.push_back(EncodePidl({c}).value_or(std::vector<uint8_t>{0, 0}));
  std::vector<uint8_t> b;
  PutU32(b, uint32_t(children.size()));
  // The lists start after the count and one offset for each list. With two children that is 4 + 4
  // * 3 = 16; a parent list of 22 bytes then puts the first child at 38.
  uint32_t offset = uint32_t(4 + 4 * lists.size());
  for (const auto& l : lists) PutU32(b, offset), offset += uint32_t(l.size());
  for (const auto& l : lists) b.insert(b.end(), l.begin(), l.end());
  return b;
}

}  // namespace

// The names of a DROPFILES block, every offset checked against its size;
// nothing when it is malformed.
std::optional<std::vector<std::string>> FilesOfDropBlock(const uint8_t* block, size_t size) {
  // The header must be complete before the reads at offsets 0 and 16 below.
  if (!block || size < 20) return std::nullopt;
  const uint32_t start = GetU32(block);
  const bool wide = GetU32(block + 16) != 0;
  // A start equal to size passes here, but the loop then finds no terminator and rejects the
  // block.
  if (start < 20 || start > size) return std::nullopt;
  std::vector<std::string> names;
  size_t pos = start;
  const size_t unit = wide ? 2 : 1;
  for (;;) {
    std::u16string w;
    std::string narrow;
    for (;;) {
      // pos never passes size, so the subtraction cannot wrap. A single odd byte left over in a
      // wide block fails here too.
      if (size - pos < unit) return std::nullopt;  // no terminator
      const char16_t c = wide ? char16_t(block[pos] | block[pos + 1] << 8) : char16_t(block[pos]);
      pos += unit;
      if (!c) break;
      if (wide) w += c;
      else narrow += char(c);
    }
    // A name of no characters is the list's own terminator; bytes after it are ignored.
    if (w.empty() && narrow.empty()) break;
    // The 8-bit form is Windows-1252, the form writers choose when every name fits it.
    names.push_back(wide ? Utf16ToUtf8(w) : CodePageToUtf8(narrow, 1252));
  }
  return names;
}

// Text that does not fit is cut to size - 1 bytes, then shortened further until the cut is not
// inside a UTF-8 sequence. "aé" is 61 C3 A9: with a size of 3 the cut at 2 would split the é, so
// only "a" is copied. A cut text still returns S_OK.
HRESULT CopyTextOut(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return E_INVALIDARG;
  size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return S_OK;
}

// Nothing comes back for a null object, for one without CF_HDROP and for a malformed block alike;
// a well-formed block with no names gives an empty list.
std::optional<std::vector<std::string>> FilesOfDataObject(IDataObject* data) {
  if (!data) return std::nullopt;
  FORMATETC f{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m;
  if (data->GetData(&f, &m) != S_OK) return std::nullopt;
  std::optional<std::vector<std::string>> names;
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(m.hGlobal));
    // The names are copied out of the block while it is locked, so they outlive the unlock and the
    // release below.
    names = FilesOfDropBlock(p, GlobalSize(m.hGlobal));
    GlobalUnlock(m.hGlobal);
  }
  // Once GetData has succeeded the medium is ours to release, whether or not it held a usable
  // block.
  ReleaseStgMedium(&m);
  return names;
}

namespace {

// A plain copy is enough because the formats listed by EnumFormatEtc have a null ptd, which leaves
// nothing behind the struct to duplicate.
bool GiveFormat(const FORMATETC& format, FORMATETC& out) {
  out = format;
  return true;
}
using TFormatEnumerator = TSnapshotEnumerator<IEnumFORMATETC, FORMATETC, FORMATETC, IID_IEnumFORMATETC, &GiveFormat>;

// Serves the chosen items in up to three formats, all in global memory. paths_ holds an entry only
// for a child that has a path, so comparing its length with children_ tells whether every item can
// be named in CF_HDROP. effect_ stays empty until SetData stores one.
class TItemsDataObject final : public TComObject<IDataObject> {
public:
  TItemsDataObject(std::vector<TPidlItem> parent, std::vector<TPidlItem> children)
      : parent_(std::move(parent)), children_(std::move(children)) {
    // PathOfItems needs a list from the desktop down, hence the parent's items are put before each
    // child.
    for (const TPidlItem& c : children_) {
      std::vector<TPidlItem> abs = parent_;
      abs.push_back(c);
      if (const auto p = PathOfItems(abs)) paths_.push_back(*p);
    }
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDataObject) return AnswerInterface<IDataObject>(this, out);
    return E_NOINTERFACE;
  }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_POINTER;
    // This check also protects the last branch below: the only other format it accepts is the drop
    // effect, and only when effect_ holds a value.
    const HRESULT ok = QueryGetData(format);
    if (ok != S_OK) return ok;
    std::vector<uint8_t> bytes;
    if (format->cfFormat == CF_HDROP) bytes = DropBlock(paths_);
    else if (format->cfFormat == ShellIDListFormat()) bytes = IdListArray(parent_, children_);
    else PutU32(bytes, *effect_);
    // Each call builds a new block, which the caller owns and frees with ReleaseStgMedium.
    HGLOBAL h = GlobalOf(bytes);
    if (!h) return E_OUTOFMEMORY;
    *medium = STGMEDIUM();
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = h;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return E_POINTER;
    // CF_HDROP is refused if even one item has no path, so a receiver never gets a partial list
    // that looks complete.
    const bool known = (format->cfFormat == CF_HDROP && paths_.size() == children_.size()) ||
                       format->cfFormat == ShellIDListFormat() ||
                       (effect_ && format->cfFormat == PreferredDropEffectFormat());
    if (!known) return DV_E_FORMATETC;
    // tymed is a set of bits, so a caller that accepts several media still matches when global
    // memory is among them.
    return format->tymed & TYMED_HGLOBAL ? S_OK : DV_E_TYMED;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  // Only the drop effect a cut or copy prefers can be set (four bytes).
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, int32_t release) override {
    if (!format || !medium) return E_POINTER;
    if (format->cfFormat != PreferredDropEffectFormat()) return E_NOTIMPL;
    // The size test has to come before GetU32, which reads four bytes unconditionally.
    if (medium->tymed != TYMED_HGLOBAL || !medium->hGlobal || GlobalSize(medium->hGlobal) < 4) return DV_E_TYMED;
    const auto* p = static_cast<const uint8_t*>(GlobalLock(medium->hGlobal));
    effect_ = GetU32(p);
    GlobalUnlock(medium->hGlobal);
    // With release set, the medium passes to this object, but only on success; after the error
    // returns above the caller still owns it.
    if (release) ReleaseStgMedium(medium);
    return S_OK;
  }
  HRESULT EnumFormatEtc(uint32_t direction, IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    // These conditions repeat those of QueryGetData. Change both together, or the enumerator will
    // offer formats that GetData refuses.
    if (paths_.size() == children_.size()) formats.push_back({CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    formats.push_back({ShellIDListFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    if (effect_) formats.push_back({PreferredDropEffectFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    // The enumerator works on its own list, so an effect set later does not show up in one already
    // handed out.
    return AnswerInterface<IEnumFORMATETC>(new TFormatEnumerator(std::move(formats)), reinterpret_cast<void**>(out));
  }
  HRESULT DAdvise(FORMATETC*, uint32_t, IAdviseSink*, uint32_t*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(uint32_t) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IUnknown** out) override {
    if (out) *out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

private:
  std::vector<TPidlItem> parent_, children_;
  std::vector<std::string> paths_;
  std::optional<uint32_t> effect_;
};

// Files dropped on a folder: moved with Shift, copied with Ctrl, else moved
// within one file system and copied across, as far as the source allows.
class TFolderDropTarget final : public TComObject<IDropTarget> {
public:
  // folder receives the files; with trash set a drop deletes them instead of copying or moving
  // them there.
  TFolderDropTarget(std::string folder, bool trash) : folder_(std::move(folder)), trash_(trash) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDropTarget) return AnswerInterface<IDropTarget>(this, out);
    return E_NOINTERFACE;
  }
  HRESULT DragEnter(IDataObject* data, uint32_t keyState, POINTL, uint32_t* effect) override {
    if (!effect) return E_INVALIDARG;
    // The names are kept for the whole drag because DragOver is called repeatedly and receives no
    // data object.
    files_ = Files(data);
    *effect = Choose(keyState, *effect);
    return S_OK;
  }
  HRESULT DragOver(uint32_t keyState, POINTL, uint32_t* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = Choose(keyState, *effect);
    return S_OK;
  }
  HRESULT DragLeave() override {
    files_.reset();
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, uint32_t keyState, POINTL, uint32_t* effect) override {
    if (!effect) return E_INVALIDARG;
    // The names are read again from the object actually dropped, so Drop does not depend on an
    // earlier DragEnter.
    files_ = Files(data);
    // On entry *effect holds what the source allows, so the choice must be made before the next
    // line overwrites it.
    const uint32_t chosen = Choose(keyState, *effect);
    *effect = DROPEFFECT_NONE;
    // Choose returns none whenever files_ is empty, so past this point *files_ can be read.
    if (chosen == DROPEFFECT_NONE) return S_OK;
    std::string from;
    // The shell takes a list of names each ended by a NUL, with one more at the end: "/a" and "/b"
    // become "/a\0/b\0\0".
    for (const std::string& f : *files_) from += f + '\0';
    from += '\0';
    const std::string to = folder_ + '\0' + '\0';
    SHFILEOPSTRUCTW op;
    op.wFunc = trash_ ? FO_DELETE : chosen == DROPEFFECT_MOVE ? FO_MOVE : FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    // FOF_ALLOWUNDO is what turns FO_DELETE into a move to the Trash rather than a permanent
    // deletion.
    op.fFlags = FOF_RENAMEONCOLLISION | FOF_NOCONFIRMATION | FOF_ALLOWUNDO;
    files_.reset();
    // On failure *effect stays none, so the source is not told that anything was moved or copied.
    if (SHFileOperationW(&op) != 0) return E_FAIL;
    *effect = chosen;
    return S_OK;
  }

private:
  static std::optional<std::vector<std::string>> Files(IDataObject* data) {
    std::optional<std::vector<std::string>> names = FilesOfDataObject(data);
    // An empty list counts as no files, which leaves at least one name in files_ whenever it is
    // set.
    if (names && names->empty()) names.reset();
    return names;
  }
  // Ctrl is tested first and wins over Shift. A wish the source forbids falls back to a move, then
  // to a copy: with Ctrl held and only a move allowed, the answer is a move. The result is a
  // single effect or none.
  uint32_t Choose(uint32_t keyState, uint32_t allowed) const {
    if (!files_) return DROPEFFECT_NONE;
    if (trash_) return allowed & DROPEFFECT_MOVE;
    uint32_t wanted;
    if (keyState & MK_CONTROL) wanted = DROPEFFECT_COPY;
    else if (keyState & MK_SHIFT) wanted = DROPEFFECT_MOVE;
    else wanted = SameDevice() ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    if (allowed & wanted) return wanted;
    if (allowed & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
    return allowed & DROPEFFECT_COPY;
  }
  // One file on another device, or one that cannot be read, makes the whole drop default to a
  // copy, which leaves the sources in place.
  bool SameDevice() const {
    TFileIdentity target, source;
    int error = 0;
    if (!ReadFileIdentity(folder_, false, target, error)) return false;
    for (const std::string& f : *files_)
      if (!ReadFileIdentity(f, true, source, error) || source.Device != target.Device) return false;
    return true;
  }

  std::string folder_;
  bool trash_;
  std::optional<std::vector<std::string>> files_;
};

// Icons come from the system image list, not from a file: GetIconLocation answers "*" with an
// index, and Extract accepts only that pair.
class TItemIcon final : public TComObject<IExtractIconW> {
public:
  explicit TItemIcon(std::vector<TPidlItem> abs) : abs_(std::move(abs)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IExtractIconW) return AnswerInterface<IExtractIconW>(this, out);
    return E_NOINTERFACE;
  }
  HRESULT GetIconLocation(uint32_t flags, char* iconFile, UINT size, int32_t* index, uint32_t* outFlags) override {
    // The location "*" and its NUL need two bytes.
    if (!iconFile || size < 2 || !index || !outFlags) return E_INVALIDARG;
    PIDL pidl = PidlCreate(abs_);
    SHFILEINFOW info;
    const uint32_t open = flags & GIL_OPENICON ? SHGFI_OPENICON : 0;
    const bool found = pidl && SHGetFileInfoW(reinterpret_cast<const char*>(pidl), 0, &info, sizeof info,
                                              SHGFI_PIDL | SHGFI_SYSICONINDEX | open);
    // The list is only needed for the lookup, so it is freed before the result is tested and both
    // outcomes release it.
    TaskMemFree(pidl);
    if (!found) return E_FAIL;
    // GIL_NOTFILENAME tells the caller to come back through Extract instead of opening a file
    // called "*".
    std::strcpy(iconFile, "*");
    *index = info.iIcon;
    *outFlags = GIL_NOTFILENAME | GIL_PERCLASS;
    return S_OK;
  }
  // The location GetIconLocation gave is the system image list ("*").
  HRESULT Extract(const char* iconFile, UINT index, HICON* large, HICON* small, UINT) override {
    // Both handles are cleared first, so a caller that gets S_FALSE finds null instead of stale
    // values.
    if (large) *large = nullptr;
    if (small) *small = nullptr;
    if (!iconFile || std::strcmp(iconFile, "*") != 0 || index >= UINT(SYSICON_COUNT)) return S_FALSE;
    if (large) *large = SystemIcon(int32_t(index), false);
    if (small) *small = SystemIcon(int32_t(index), true);
    return S_OK;
  }

private:
  std::vector<TPidlItem> abs_;
};

class TItemInfo final : public TComObject<IQueryInfo> {
public:
  TItemInfo(TFolderPlace parent, TPidlItem item) : parent_(std::move(parent)), item_(std::move(item)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IQueryInfo) return AnswerInterface<IQueryInfo>(this, out);
    return E_NOINTERFACE;
  }
  HRESULT GetInfoTip(uint32_t, char** tip) override {
    if (!tip) return E_POINTER;
    *tip = nullptr;
    std::string text;
    const char* labels[] = {nullptr, "Size", "Type", "Date modified"};
    // These are DetailText's column numbers, which also index labels; the tip reads type, size,
    // date. Empty values are skipped, so a folder gets no size line. Column 0 has a null label and
    // must stay out of this list.
    for (uint32_t c : {2u, 1u, 3u}) {
      const std::optional<std::string> value = DetailText(parent_, {item_}, c);
      if (value && !value->empty()) text += (text.empty() ? "" : "\n") + std::string(labels[c]) + ": " + *value;
    }
    *tip = TaskMemText(text);
    return *tip ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetInfoFlags(uint32_t* flags) override {
    if (!flags) return E_POINTER;
    *flags = 0;
    return S_OK;
  }

private:
  TFolderPlace parent_;
  TPidlItem item_;
};

}  // namespace

// The desktop, the computer and the other virtual folders take no drops and answer E_NOINTERFACE.
HRESULT FolderDropTarget(const TFolderPlace& place, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (place.Kind != fkDirectory && place.Kind != fkTrash) return E_NOINTERFACE;
  return AnswerInterface<IDropTarget>(new TFolderDropTarget(place.Path, place.Kind == fkTrash), out);
}

// The lists in pidls are relative to place. Menus and data objects cover several items, while the
// remaining interfaces describe exactly one.
HRESULT UIObjectOf(IShellFolder* folder, const TFolderPlace& place, HWND owner, UINT count, PCIDL* pidls,
                   REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!count || !pidls) return E_INVALIDARG;
  if (iid == IID_IContextMenu || iid == IID_IContextMenu2 || iid == IID_IContextMenu3) {
    TComPtr<IContextMenu3> menu;
    // The menu is always created as IContextMenu3 and then asked for the interface the caller
    // named; menu drops its own reference on return.
    const HRESULT hr = FolderContextMenu(folder, place, owner, count, pidls, {}, menu.put_void());
    return FAILED(hr) ? hr : menu->QueryInterface(iid, out);
  }
  std::vector<TPidlItem> children;
  for (UINT i = 0; i < count; ++i) {
    const auto rel = PidlItems(pidls[i]);
    // Each list must name a direct child: the empty list and one reaching deeper are both refused.
    if (!rel || rel->size() != 1) return E_INVALIDARG;
    children.push_back(rel->front());
  }
  if (iid == IID_IDataObject)
    return AnswerInterface<IDataObject>(new TItemsDataObject(place.Items, std::move(children)), out);
  if (count != 1) return E_INVALIDARG;  // the rest are of one item
  std::vector<TPidlItem> abs = place.Items;
  abs.push_back(children.front());
  if (iid == IID_IDropTarget) {
    // An item that is not a place, such as a plain file, yields nothing here and so has no drop
    // target.
    const std::optional<TFolderPlace> target = PlaceOfItems(abs);
    return target ? FolderDropTarget(*target, out) : E_NOINTERFACE;
  }
  if (iid == IID_IExtractIconW) return AnswerInterface<IExtractIconW>(new TItemIcon(std::move(abs)), out);
  if (iid == IID_IQueryInfo) return AnswerInterface<IQueryInfo>(new TItemInfo(place, children.front()), out);
  return E_NOINTERFACE;
}

}  // namespace win
