// What a namespace does with its item: detail columns, icons, verbs through
// the item's context menu, drag and drop, children, renaming and comparing.
#include <algorithm>

#include "platform/com/contextmenu.h"
#include "platform/com/dataobj.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/taskmem.h"
#include "platform/shell/fileapi.h"
#include "platform/shell/folders/shlobj.h"
#include "platform/shell/places.h"
#include "platform/shell/shellinfo.h"
#include "platform/win/menu.h"
#include "platform/win/shellentries.h"
#include "platform/win/winreg.h"
#include "platform/classes/registry.h"
#include "shell/ShCaptions.h"
#include "shell/ShCommonObjects.h"
#include "shell/ShCommonUtilities.h"
#include "shell/ShNamespaceSupport.h"
#include "shell/ShShellUtilities.h"

using namespace win;
using namespace nssupport;

// When set, OverlayIndex answers 4 for a reparse point on the Unicode platform if the shell names
// no overlay.
bool OverlayIndexFallback = false;

namespace {

// Bounds the column probing loops, which would otherwise not end for a folder that answers every
// column number.
constexpr int32_t kColumnLimit = 1000;

// The conversion also releases a string the shell allocated, so callers run it even when they
// throw the text away.
std::string TextOf(STRRET& s, PCIDL pidl) {
  std::string text;
  StrRetToWide(s, pidl, text);
  return text;
}

std::string Caption(size_t index) { return index < ShellCaptions.size() ? ShellCaptions[index] : std::string(); }

}  // namespace

// ---------------------------------------------------------------- interfaces

IShellIcon* TNamespace::ShellIconInterface() {
  // The parent folder is asked because its icon interface takes child ids. A refusal is not
  // remembered, so the next call asks again.
  if (!shellIconCache_)
    if (IShellFolder* parent = ParentShellFolder())
      if (parent->QueryInterface(IID_IShellIcon, shellIconCache_.put_void()) != S_OK) shellIconCache_ = {};
  return shellIconCache_.get();
}

IShellIconOverlay* TNamespace::ShellIconOverlayInterface() {
  // The folder's own object is tried before the parent's. A refusal clears nsShellIconOverlay, so
  // later calls return null without asking the shell again.
  if (!shellIconOverlayCache_ && (states_ & nsShellIconOverlay)) {
    IShellFolder* folder = ShellFolder();
    if (!folder) folder = ParentShellFolder();
    if (!folder || folder->QueryInterface(IID_IShellIconOverlay, shellIconOverlayCache_.put_void()) != S_OK) {
      shellIconOverlayCache_ = {};
      states_ &= ~nsShellIconOverlay;
    }
  }
  return shellIconOverlayCache_.get();
}

IShellDetails* TNamespace::ShellDetails() {
  // From major version 6 of the NT family the interface is not asked for at all.
  if (!shellDetailsCache_ && (states_ & nsShellDetails) && !IsVistaOrUp()) {
    // The folder's own view object comes first, then the parent's UI object for this item. When
    // both refuse, nsShellDetails is cleared and the question is not repeated.
    if (IShellFolder* own = ShellFolder())
      if (own->CreateViewObject(OwnerWindow(), IID_IShellDetails, shellDetailsCache_.put_void()) != S_OK)
        shellDetailsCache_ = {};
    if (!shellDetailsCache_ && UIObjectOf(IID_IShellDetails, shellDetailsCache_.put_void()) != S_OK)
      shellDetailsCache_ = {};
    if (!shellDetailsCache_) states_ &= ~nsShellDetails;
  }
  return shellDetailsCache_.get();
}

IUnknown* TNamespace::ExtractIconAInterface() {
  // Not cached: the reference goes to the caller.
  IUnknown* result = nullptr;
  if (UIObjectOf(IID_IExtractIconA, reinterpret_cast<void**>(&result)) == S_OK && result) return result;
  result = nullptr;
  // An item whose parent offers no extractor may still be a folder that supplies one for itself.
  if (IShellFolder* own = ShellFolder())
    if (own->CreateViewObject(OwnerWindow(), IID_IExtractIconA, reinterpret_cast<void**>(&result)) != S_OK)
      result = nullptr;
  return result;
}

IUnknown* TNamespace::CategoryProviderInterface() {
  if (!categoryProviderCache_ && Folder())
    if (IShellFolder* own = ShellFolder())
      if (own->CreateViewObject(OwnerWindow(), IID_ICategoryProvider, categoryProviderCache_.put_void()) != S_OK)
        categoryProviderCache_ = {};
  return categoryProviderCache_.get();
}

namespace {

// The parent's UI object, then for a folder its own view object, then the
// folder itself.
template <class Fn>
void LookUpFolderObject(TComPtr<IUnknown>& cache, const IID& iid, bool folder, IShellFolder* own, Fn uiObject) {
  if (cache) return;
  // S_OK with a null pointer counts as a refusal, and the cache is emptied before the next source
  // writes into it. When all three refuse, nothing is recorded and the next call starts over.
  if (uiObject(iid, cache.put_void()) == S_OK && cache) return;
  cache = {};
  if (!folder || !own) return;
  if (own->CreateViewObject(OwnerWindow(), iid, cache.put_void()) == S_OK && cache) return;
  cache = {};
  if (own->QueryInterface(iid, cache.put_void()) != S_OK) cache = {};
}

}  // namespace

IUnknown* TNamespace::BrowserFrameOptionsInterface() {
  LookUpFolderObject(browserFrameOptionsCache_, IID_IBrowserFrameOptions, Folder(), ShellFolder(),
                     [this](const IID& iid, void** out) { return UIObjectOf(iid, out); });
  return browserFrameOptionsCache_.get();
}

IUnknown* TNamespace::QueryAssociationsInterface() {
  LookUpFolderObject(queryAssociationsCache_, IID_IQueryAssociations, Folder(), ShellFolder(),
                     [this](const IID& iid, void** out) { return UIObjectOf(iid, out); });
  return queryAssociationsCache_.get();
}

TComPtr<IContextMenu> TNamespace::ContextMenuForPIDLs(const TPIDLArray& pidls) {
  // The stored menu interface belongs to an earlier menu. Dropping it keeps PassMenuMessage from
  // sending messages there, and callers that want it must set it again afterwards.
  contextMenu2or3_ = {};
  TComPtr<IContextMenu> menu;
  IShellFolder* parent = ParentShellFolder();
  if (!parent) return menu;
  // The array holds borrowed pointers, each a single id relative to the parent folder; the caller
  // keeps ownership.
  std::vector<PCIDL> items(pidls.begin(), pidls.end());
  if (parent->GetUIObjectOf(OwnerWindow(), UINT(items.size()), items.data(), IID_IContextMenu, nullptr,
                            menu.put_void()) != S_OK)
    menu = {};
  // With one item the folder can still offer its own background menu. For several items there is
  // no such substitute, because ShellFolder speaks for this namespace alone.
  if (!menu && pidls.size() == 1)
    if (IShellFolder* own = ShellFolder())
      if (own->CreateViewObject(OwnerWindow(), IID_IContextMenu, menu.put_void()) != S_OK) menu = {};
  return menu;
}

TComPtr<IDataObject> TNamespace::DataObjectForPIDLs(const TPIDLArray& pidls) {
  TComPtr<IDataObject> data;
  IShellFolder* parent = ParentShellFolder();
  if (!parent) return data;
  std::vector<PCIDL> items(pidls.begin(), pidls.end());
  // An empty list stands for this item itself, which is how DataObjectInterface calls it.
  if (items.empty() && relativePIDL_) items.push_back(relativePIDL_);
  if (parent->GetUIObjectOf(OwnerWindow(), UINT(items.size()), items.data(), IID_IDataObject, nullptr,
                            data.put_void()) != S_OK)
    data = {};
  if (!data && items.size() == 1)
    if (IShellFolder* own = ShellFolder())
      if (own->CreateViewObject(OwnerWindow(), IID_IDataObject, data.put_void()) != S_OK) data = {};
  return data;
}

TComPtr<IContextMenu> TNamespace::ContextMenuInterface() {
  return relativePIDL_ ? ContextMenuForPIDLs({relativePIDL_}) : TComPtr<IContextMenu>();
}

TComPtr<IContextMenu2> TNamespace::ContextMenu2Interface() {
  TComPtr<IContextMenu2> menu2;
  if (TComPtr<IContextMenu> menu = ContextMenuInterface())
    if (menu->QueryInterface(IID_IContextMenu2, menu2.put_void()) != S_OK) menu2 = {};
  // Stored even when null, so that PassMenuMessage works with the menu just asked for or with
  // none.
  contextMenu2or3_ = menu2;
  return menu2;
}

TComPtr<IContextMenu3> TNamespace::ContextMenu3Interface() {
  TComPtr<IContextMenu3> menu3;
  if (TComPtr<IContextMenu> menu = ContextMenuInterface())
    if (menu->QueryInterface(IID_IContextMenu3, menu3.put_void()) != S_OK) menu3 = {};
  // The version 3 object is kept through its version 2 base; PassMenuMessage queries for version 3
  // again when a message arrives. The AddRef below pays for this second holder.
  contextMenu2or3_ = TComPtr<IContextMenu2>(menu3.get());
  if (menu3) menu3->AddRef();
  return menu3;
}

TComPtr<IDataObject> TNamespace::DataObjectInterface() { return DataObjectForPIDLs({}); }

TExtractImage* TNamespace::ExtractImage() {
  // Created on first use and owned by this namespace, so the returned pointer must not be deleted
  // or kept beyond it.
  if (!extractImageObject_) extractImageObject_ = std::make_unique<TExtractImage>(this);
  return extractImageObject_.get();
}

TShShellLink* TNamespace::ShellLink() {
  if (!Link()) return nullptr;
  if (!shellLinkObject_) shellLinkObject_ = std::make_unique<TShShellLink>();
  // The object is reused but the link file is read on every call, so a shortcut changed on disk
  // shows its new contents.
  shellLinkObject_->LoadFromLinkFile(ParsingAddressName());
  return shellLinkObject_.get();
}

std::string TNamespace::InfoTip() {
  try {
    IQueryInfo* info = QueryInfoInterface();
    if (!info) return {};
    char* tip = nullptr;
    std::string result;
    if (info->GetInfoTip(0, &tip) == S_OK && tip) result = tip;
    // The tip comes from the task allocator and is released here once its text has been copied,
    // even if the call set it and then reported failure.
    if (tip) TaskMemFree(tip);
    return result;
  } catch (...) {
    // A tooltip is never worth an error.
    return {};
  }
}

// ---------------------------------------------------------------- columns

int32_t TNamespace::SupportedColumnCount() {
  // Sources are tried in turn until one gives a usable count: default column states, headers from
  // IShellFolder2, headers from IShellDetails, then the fixed fallback. The outcome is cached, so
  // a folder is probed only once while the mark stands.
  if (Queried(cColumnCount)) return cache_.Data.ColumnCount;
  int32_t count = 0;
  // A folder that answers every column up to the limit answers nothing useful.
  auto limited = [](int32_t n) { return n >= kColumnLimit ? 0 : n; };
  if (IShellFolder2* folder2 = ShellFolder2()) {
    uint32_t state = 0;
    while (count < kColumnLimit && folder2->GetDefaultColumnState(UINT(count), &state) == S_OK) ++count;
    count = limited(count);
    if (count < 1) {
      SHELLDETAILS d;
      while (count < kColumnLimit && folder2->GetDetailsOf(nullptr, UINT(count), &d) == S_OK) {
        // Called only to release the header's string; the record is then reset so the next column
        // does not start with old contents.
        TextOf(d.str, nullptr);
        d = SHELLDETAILS();
        ++count;
      }
      count = limited(count);
    }
  }
  if (count < 1)
    if (IShellDetails* details = ShellDetails()) {
      SHELLDETAILS d;
      while (count < kColumnLimit && details->GetDetailsOf(nullptr, UINT(count), &d) == S_OK) {
        TextOf(d.str, nullptr);
        d = SHELLDETAILS();
        ++count;
      }
      count = limited(count);
    }
  if (count == 0) count = FallbackColumnCount();
  cache_.Data.ColumnCount = count;
  Mark(cColumnCount);
  return count;
}

// The first call may probe the folder for its column count, so this test is not always cheap.
bool TNamespace::IsValidColumn(int32_t column) { return column >= 0 && column < SupportedColumnCount(); }

void TNamespace::EnsureColumnCache() {
  if (Queried(cDetailsOfCache)) return;
  // One blank record per supported column, which is why callers check IsValidColumn before
  // indexing. A rebuild discards texts, states and marks together.
  cache_.Data.DetailsOfCache.assign(size_t(SupportedColumnCount()), TDetailsOfCacheRec());
  Mark(cDetailsOfCache);
}

uint8_t TNamespace::ColumnState(int32_t column) {
  if (!IsValidColumn(column)) return 0;
  EnsureColumnCache();
  TDetailsOfCacheRec& rec = cache_.Data.DetailsOfCache[size_t(column)];
  // Bit 0x02 says that State is filled in, independently of bit 0x01, which says the same of Text.
  if (rec.Flags & 0x02) return rec.State;
  // Without an answer from the folder a column counts as shown by default.
  uint8_t state = csOnByDefault;
  uint32_t platformState = 0;
  IShellFolder2* folder2 = ShellFolder2();
  if (folder2 && folder2->GetDefaultColumnState(UINT(column), &platformState) == S_OK) {
    state = 0;
    if (platformState & 0x01) state |= csString;
    if (platformState & 0x02) state |= csInteger;
    // Either of the two low bits makes the column typed. A platform state of 0x11, for example,
    // becomes csString, csTyped and csOnByDefault.
    if (platformState & 0x03) state |= csTyped;
    if (platformState & 0x10) state |= csOnByDefault;
    if (platformState & 0x20) state |= csSlow;
    if (platformState & 0x40) state |= csExtended;
    if (platformState & ~uint32_t(0x7F)) state |= csSecondaryUI;
    if (platformState & 0x100) state |= csHidden;
  }
  rec.State = state;
  rec.Flags |= 0x02;
  return state;
}

std::string TNamespace::FallbackColumnTitle(int32_t column) {
  // Negative columns share the title of column 0. Titles exist for columns 0 to 9, and beyond that
  // the result is empty.
  if (column < 0) column = 0;
  return column <= 9 ? Caption(scColumnTitles + size_t(column)) : std::string();
}

namespace {

// The title and alignment a folder gives a column; false when none answers.
bool ColumnDetails(IShellFolder2* folder2, IShellDetails* details, int32_t column, std::string* title,
                   int32_t* format) {
  // IShellFolder2 is asked first and IShellDetails only if that fails, with a fresh record. The
  // null PIDL in both calls requests the column header, not an item's value.
  SHELLDETAILS d;
  if (folder2 && folder2->GetDetailsOf(nullptr, UINT(column), &d) == S_OK) {
  } else if (details && (d = SHELLDETAILS(), details->GetDetailsOf(nullptr, UINT(column), &d) == S_OK)) {
  } else {
    return false;
  }
  const std::string text = TextOf(d.str, nullptr);  // frees an OLE string either way
  if (title) *title = text;
  if (format) *format = d.fmt;
  return true;
}

}  // namespace

std::string TNamespace::ColumnTitle(int32_t column) {
  if (!IsValidColumn(column)) return {};
  std::string title;
  if (!ColumnDetails(ShellFolder2(), ShellDetails(), column, &title, nullptr)) title = FallbackColumnTitle(column);
  return title;
}

int32_t TNamespace::ColumnAlignment(int32_t column) {
  if (!IsValidColumn(column)) return 0;
  int32_t format = 0;
  if (!ColumnDetails(ShellFolder2(), ShellDetails(), column, nullptr, &format)) return 0;
  // Only formats 1 and 2 pass through; other values, flag combinations included, become 0.
  return format == 1 ? 1 : format == 2 ? 2 : 0;
}

// Fixed columns for folders that give no details: name, size, type, last write time and
// attributes, in that order. Column -1 is treated as the name.
std::string TNamespace::FallbackColumnText(int32_t column) {
  switch (column) {
    case -1:
    case 0: return InFolderName();
    case 1: return FileSizeKBText();
    case 2: {
      const TWin32FindData* data = FindData();
      const unsigned char first = data ? static_cast<unsigned char>(data->cFileName[0]) : 0;
      // A real type is given only to a file system item whose find data holds a name starting with
      // neither character 0 nor 8. The rest are labelled as system folders.
      if (data && first != 0 && first != 8 && FileSystem()) return FileType();
      return Caption(scSystemFolder);
    }
    case 3: return LastWriteTimeText();
    case 4: return AttributeLetters();
    default: return {};
  }
}

std::string TNamespace::ColumnText(int32_t column) {
  TQuietErrorMode quiet;
  if (!IsValidColumn(column) || IsDesktop()) return {};
  IShellFolder* parent = ParentShellFolder();
  if (!parent) return {};
  EnsureColumnCache();
  // An empty text is also a valid cached answer, so the flag decides and not the string.
  if (cache_.Data.DetailsOfCache[size_t(column)].Flags & 0x01) return cache_.Data.DetailsOfCache[size_t(column)].Text;
  std::string text;
  // The name column skips the folder's detail interfaces altogether.
  if (column == 0) {
    text = InFolderName();
  } else {
    // Details of an item are the parent's to give, since relativePIDL_ only has meaning there.
    IShellFolder2* parent2 = ParentShellFolder2();
    IShellDetails* parentDetails = ParentShellFolder() ? Parent()->ShellDetails() : ShellDetails();
    SHELLDETAILS d;
    if (parent2) {
      if (parent2->GetDetailsOf(relativePIDL_, UINT(column), &d) == S_OK)
        text = TextOf(d.str, relativePIDL_);
      else if (parentDetails && (d = SHELLDETAILS(), parentDetails->GetDetailsOf(relativePIDL_, UINT(column), &d)) == S_OK)
        text = TextOf(d.str, relativePIDL_);
      else
        text = FallbackColumnText(column);
    } else if (parentDetails) {
      // When IShellDetails is the only source, a refusal leaves the column empty instead of using
      // the fallback text.
      if (parentDetails->GetDetailsOf(relativePIDL_, UINT(column), &d) == S_OK) text = TextOf(d.str, relativePIDL_);
    } else {
      text = FallbackColumnText(column);
    }
  }
  // The details cache may have been rebuilt by the calls above.
  EnsureColumnCache();
  // The reference is taken only now, after the cache has been ensured again, because a rebuild
  // would leave an earlier one dangling.
  TDetailsOfCacheRec& rec = cache_.Data.DetailsOfCache[size_t(column)];
  rec.Text = text;
  rec.Flags |= 0x01;
  // Under My Computer, columns past the second are blanked for entries that are not drive roots.
  // The flag is already set, so the blank is what later calls get from the cache.
  if (column > 1 && Parent()->IsMyComputer() && !IsDriveRoot(ParsingName())) rec.Text.clear();
  return rec.Text;
}

std::string TNamespace::ColumnValueText(int32_t column) {
  IShellFolder2* parent2 = ParentShellFolder2();
  // Without a parent interface, an item id or a real column, the display text stands in for the
  // value.
  if (!parent2 || !relativePIDL_ || column < 0) return FallbackColumnText(column);
  const uint8_t state = Parent()->ColumnState(column);
  SHCOLUMNID id;
  VARIANT value;
  if (parent2->MapColumnToSCID(UINT(column), &id) != S_OK || parent2->GetDetailsEx(relativePIDL_, &id, &value) != S_OK)
    return FallbackColumnText(column);
  // Set up only after GetDetailsEx has succeeded, so it clears a filled value on each of the
  // returns below.
  TScopeExit clear([&] { VariantClear(&value); });
  int64_t number = 0;
  // Only a value that converts to an integer yields text here, and then as plain digits. Anything
  // else gives an empty string, not the display text.
  if ((state & (csString | csInteger)) && VariantToInt64(value, number)) return IntToStr(number);
  return {};
}

std::vector<int32_t> TNamespace::DefaultVisibleColumns() {
  std::vector<int32_t> out;
  const int32_t count = SupportedColumnCount();
  for (int32_t c = 0; c < count; ++c)
    if ((ColumnState(c) & csOnByDefault) && !ColumnTitle(c).empty()) out.push_back(c);
  return out;
}

void TNamespace::MarkColumnA(int32_t column) {
  if (!IsValidColumn(column)) return;
  EnsureColumnCache();
  // The marks share Flags with the cache bits: 0x08 for A and 0x04 for B, beside 0x01 for text and
  // 0x02 for state. They must be added with OR, or cached answers would be lost.
  cache_.Data.DetailsOfCache[size_t(column)].Flags |= 0x08;
}

void TNamespace::MarkColumnB(int32_t column) {
  if (!IsValidColumn(column)) return;
  EnsureColumnCache();
  cache_.Data.DetailsOfCache[size_t(column)].Flags |= 0x04;
}

bool TNamespace::ColumnMarkedA(int32_t column) {
  if (!IsValidColumn(column)) return false;
  EnsureColumnCache();
  return cache_.Data.DetailsOfCache[size_t(column)].Flags & 0x08;
}

bool TNamespace::ColumnMarkedB(int32_t column) {
  if (!IsValidColumn(column)) return false;
  EnsureColumnCache();
  return cache_.Data.DetailsOfCache[size_t(column)].Flags & 0x04;
}

// ---------------------------------------------------------------- icons

int32_t TNamespace::LookupIcon(bool open, int32_t iconSize) {
  // The folder's own answer is tried first; SHGetFileInfoW is the fallback, and 0 is the result
  // when that fails too.
  if (IShellIcon* icon = ShellIconInterface()) {  // the parent folder's
    int32_t index = 0;
    if (icon->GetIconOf(relativePIDL_, open ? GIL_OPENICON : 0, &index) == S_OK) return index;
  }
  if (!absolutePIDL_) return 0;
  SHFILEINFOW info;
  // Size 1 selects the shell's icon size; every other value means the small icon.
  UINT flags = SHGFI_SYSICONINDEX | SHGFI_PIDL | (iconSize == 1 ? SHGFI_SHELLICONSIZE : SHGFI_SMALLICON);
  if (open) flags |= SHGFI_OPENICON;
  // With SHGFI_PIDL set, the path argument is read as an item ID list, hence the cast.
  if (!SHGetFileInfoW(reinterpret_cast<const char*>(absolutePIDL_), 0, &info, sizeof(info), flags)) return 0;
  return info.iIcon;
}

int32_t TNamespace::IconIndexOf(bool openIcon, int32_t iconSize, bool refresh) {
  if (!openIcon) {
    // The cached index is not kept per size. After a first look-up with one iconSize, a call with
    // another gets the same index unless refresh is set.
    if (!Queried(cIconIndex) || refresh) {
      cache_.Data.IconIndex = baseIconIndex_ = LookupIcon(false, iconSize);
      Mark(cIconIndex);
    }
    return cache_.Data.IconIndex;
  }
  if (!Queried(cOpenIconIndex) || refresh) {
    // Items directly in the Control Panel are not asked for an open icon. There, and wherever the
    // open look-up gives 0, the normal icon is used.
    const bool inControlPanel = Parent()->IsControlPanel();
    if (!inControlPanel) cache_.Data.OpenIconIndex = LookupIcon(true, iconSize);
    if (inControlPanel || cache_.Data.OpenIconIndex == 0) cache_.Data.OpenIconIndex = LookupIcon(false, iconSize);
    Mark(cOpenIconIndex);
  }
  return cache_.Data.OpenIconIndex;
}

int32_t TNamespace::OverlayIconIndex() {
  // A negative index doubles as "not known", so an item without an overlay is asked about again on
  // every call. OverlayIndex differs: its mark lets it remember -1.
  if (cache_.Data.OverlayIconIndex < 0) {
    int32_t index = -1;
    // The overlay interface has to be the parent's, because it is handed this item's child id.
    IShellIconOverlay* overlay = Parent()->ShellIconOverlayInterface();
    if (!overlay || overlay->GetOverlayIconIndex(relativePIDL_, &index) != S_OK) index = -1;
    cache_.Data.OverlayIconIndex = index;
  }
  return cache_.Data.OverlayIconIndex;
}

int32_t TNamespace::OverlayIndex() {
  if (!Queried(cOverlayIndex)) {
    int32_t index = -1;
    IShellIconOverlay* overlay = Parent()->ShellIconOverlayInterface();
    if (!overlay || overlay->GetOverlayIndex(relativePIDL_, &index) != S_OK) {
      index = -1;
      // The fallback applies only when the shell gave no overlay; an index it did supply is kept.
      if (OverlayIndexFallback && IsUnicodePlatform() && ReparsePoint()) index = 4;
    }
    cache_.Data.OverlayIndex = index;
    Mark(cOverlayIndex);
  }
  return cache_.Data.OverlayIndex;
}

// ---------------------------------------------------------------- comparing

int32_t TNamespace::CompareWithPIDL(uint8_t* pidl, bool isAbsolute, int32_t column) {
  // A negative result means that pidl sorts before this item, and a positive one that it sorts
  // after. The value -1 also covers a null pidl and one that lies in another folder, so it does
  // not prove an order.
  if (!pidl) return -1;
  if (column < 0) column = 0;
  TCommonPIDLManager& pm = PIDLs();
  if (pm.IsDesktopFolder(pidl) && IsDesktop()) return 0;
  IShellFolder* parent = ParentShellFolder();
  if (!parent || !relativePIDL_) return 0;
  if (isAbsolute) {
    // Siblings have equally long absolute lists: a pidl of three ids cannot sit beside an item of
    // two.
    if (pm.IDCount(pidl) != pm.IDCount(absolutePIDL_)) return -1;
    TNamespace* up = Parent();
    // The third argument asks for the immediate parent, not just an ancestor. CommonILIsParent is
    // a pointer that may be null, and then the pidl is treated as foreign.
    if (!up->IsDesktop() && !(CommonILIsParent && CommonILIsParent(up->AbsolutePIDL(), pidl, true))) return -1;
    if (up->IsDesktop() && pm.IDCount(pidl) != 1) return -1;
  }
  // The code is a signed 16-bit number: its sign is the order.
  const HRESULT hr = parent->CompareIDs(LPARAM(column), pm.LastItemPointer(pidl), relativePIDL_);
  // A failure whose code is 0 would otherwise read as "equal".
  if (FAILED(hr) && (uint32_t(hr) & 0xFFFF) == 0) return -1;
  // The cast restores the sign: 0xFFFF becomes -1 and yields -1, while 0x0001 yields 1.
  const int16_t code = int16_t(uint32_t(hr) & 0xFFFF);
  return code < 0 ? -1 : code > 0 ? 1 : 0;
}

bool TNamespace::SameParent(const TNamespaceArray& items, bool silent) {
  bool same = false;
  // The desktop has no parent to compare with, so it accepts a single item only: the desktop
  // itself or one directly below it.
  if (IsDesktop() && items.size() == 1) {
    same = items[0] && (PIDLs().IDCount(items[0]->AbsolutePIDL()) == 1 || items[0]->IsDesktop());
  } else if (!ParentShellFolder() || !relativePIDL_) {
    same = items.size() == 1 && items[0] && items[0]->IsDesktop();
  } else {
    // The test is against this namespace's parent, so the items must be siblings of this object
    // and not merely of each other. An empty list or a null entry fails.
    uint8_t* up = Parent()->AbsolutePIDL();
    same = !items.empty();
    for (TNamespace* item : items)
      if (!item || !CommonILIsParent || !CommonILIsParent(up, item->AbsolutePIDL(), true)) {
        same = false;
        break;
      }
  }
  // The warning box appears only for callers that pass silent as false, and not for the desktop.
  if (!same && !silent && !IsDesktop())
    MessageBox(OwnerWindow(), Caption(scPIDLsNotSiblings).c_str(), Caption(scError).c_str(), MB_ICONWARNING);
  return same;
}

// ---------------------------------------------------------------- verbs

namespace {

bool Every(const TNamespaceArray& items, bool (TNamespace::*test)()) {
  // std::all_of is true for an empty range, so the empty selection is refused first; a null entry
  // also fails the test.
  if (items.empty()) return false;
  return std::all_of(items.begin(), items.end(), [&](TNamespace* n) { return n && (n->*test)(); });
}

// The result borrows each item's pointer, so it must not be used after the items are gone.
TPIDLArray RelativePIDLsOf(const TNamespaceArray& items) {
  TPIDLArray out;
  for (TNamespace* n : items) out.push_back(n->RelativePIDL());
  return out;
}

TPIDLArray AbsolutePIDLsOf(const TNamespaceArray& items) {
  TPIDLArray out;
  for (TNamespace* n : items) out.push_back(n->AbsolutePIDL());
  return out;
}

// The command of the menu whose verb is verb (case ignored), as an offset; -1 for none.
int32_t FindVerbOffset(IContextMenu* menu, HMENU handle, const std::string& verb) {
  if (verb.empty()) return -1;
  const int count = GetMenuItemCount(handle);
  for (int i = 0; i < count; ++i) {
    const UINT id = GetMenuItemID(handle, i);
    // GetMenuItemID gives -1 for a submenu and 0 typically for a separator; neither carries a
    // verb. Verbs inside submenus are therefore not found.
    if (id == UINT(-1) || id == 0) continue;
    char buffer[128] = {};
    if (menu->GetCommandString(id - 1, GCS_VERBW, nullptr, buffer, sizeof(buffer)) != S_OK) continue;
    // Guarantees an end for the comparison even if a handler filled the whole buffer.
    buffer[sizeof(buffer) - 1] = 0;
    // The menu was filled with 1 as its first id, so an item with id 5 is the handler's offset 4.
    if (AnsiSameText(buffer, verb)) return int32_t(id - 1);
  }
  return -1;
}

}  // namespace

bool TNamespace::ItemsCanCopy(const TNamespaceArray& items) { return Every(items, &TNamespace::CanCopy); }
// Cutting removes the item from its place, so it needs the same right as deleting.
bool TNamespace::ItemsCanCut(const TNamespaceArray& items) { return Every(items, &TNamespace::CanDelete); }
bool TNamespace::ItemsCanDelete(const TNamespaceArray& items) { return Every(items, &TNamespace::CanDelete); }
bool TNamespace::ItemsCanPasteTo(const TNamespaceArray& items) { return !items.empty(); }
bool TNamespace::ItemsHavePropertySheets(const TNamespaceArray& items) {
  return Every(items, &TNamespace::HasPropSheet);
}

bool TNamespace::InvokeVerb(const std::string& verb, const TPIDLArray& relativePIDLs, HWND window) {
  if (!ParentShellFolder()) return false;
  // An empty list means this item alone.
  TComPtr<IContextMenu> menu = relativePIDLs.empty() ? ContextMenuInterface() : ContextMenuForPIDLs(relativePIDLs);
  if (!menu) return false;
  TComPtr<IContextMenu2> menu2;
  if (menu->QueryInterface(IID_IContextMenu2, menu2.put_void()) != S_OK) menu2 = {};
  IContextMenu* used = menu2 ? static_cast<IContextMenu*>(menu2.get()) : menu.get();
  HMENU popup = CreatePopupMenu();
  TScopeExit destroy([&] { DestroyMenu(popup); });
  // The menu is filled though it is not shown, because handlers number their commands only here
  // and FindVerbOffset reads them from the popup.
  used->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_DEFAULTONLY | CMF_EXPLORE);
  const int32_t offset = FindVerbOffset(used, popup, verb);
  CMINVOKECOMMANDINFOEX info;
  info.fMask = 0x00010000;
  // A verb found in the menu is invoked by its offset. One that is not listed is passed by name,
  // since a handler may accept verbs it does not show.
  if (offset >= 0) {
    info.lpVerb = MAKEINTRESOURCE(offset);
    info.lpVerbW = MAKEINTRESOURCE(offset);
  } else {
    info.lpVerb = verb.c_str();
    info.lpVerbW = verb.c_str();
  }
  info.hwnd = window ? window : OwnerWindow();
  info.nShow = SW_SHOWNORMAL;
  return SUCCEEDED(used->InvokeCommand(&info));
}

bool TNamespace::InvokeVerbOn(const std::string& verb, const TNamespaceArray& items) {
  // Siblings are handled by their common parent in one call. For a mixed selection MultiParentVerb
  // does the work and the result is false, so false does not show that nothing happened.
  if (SameParent(items, true)) return InvokeVerb(verb, RelativePIDLsOf(items), nullptr);
  MultiParentVerb(verb, items);
  return false;
}

bool TNamespace::Copy(const TNamespaceArray& items) { return ItemsCanCopy(items) && InvokeVerbOn("copy", items); }
bool TNamespace::Cut(const TNamespaceArray& items) { return ItemsCanCut(items) && InvokeVerbOn("cut", items); }
bool TNamespace::Delete(const TNamespaceArray& items) {
  return ItemsCanDelete(items) && InvokeVerbOn("delete", items);
}

bool TNamespace::Paste(const TNamespaceArray& items, bool asLink) {
  if (!ItemsCanPasteTo(items)) return false;
  const std::string verb = asLink ? "pastelink" : "paste";
  // The last condition stops the recursion: the desktop directory folder fails it and goes on to
  // run the verb.
  if (IsDesktop() && DesktopDirectoryFolder && DesktopDirectoryFolder != this) {
    // The desktop's files live in the desktop directory.
    std::vector<std::unique_ptr<TNamespace>> owned;
    // Holds plain pointers into owned, which keeps the new namespaces alive until the nested Paste
    // returns. Items that cannot be parsed are left out, and if none remain the nested call
    // returns false.
    TNamespaceArray redirected;
    for (TNamespace* item : items) {
      if (uint8_t* pidl = ParseDisplayName(item->ParsingName())) {
        owned.push_back(std::make_unique<TNamespace>(pidl, nullptr));
        redirected.push_back(owned.back().get());
      }
    }
    return DesktopDirectoryFolder->Paste(redirected, asLink);
  }
  return InvokeVerbOn(verb, items);
}

bool TNamespace::ShowPropertySheet() { return HasPropSheet() && InvokeVerbOn("properties", {this}); }

bool TNamespace::ShowPropertySheetForItems(const TNamespaceArray& items, bool useMultiSheet, bool forceMenu) {
  if (!ItemsHavePropertySheets(items)) return false;
  // The function is bound by number and may be absent, in which case the verb route below is
  // taken.
  auto multiFileProperties = reinterpret_cast<PFN_SHMultiFileProperties>(BoundShellOrdinal(716));
  if (multiFileProperties && useMultiSheet && !forceMenu) {
    TComPtr<IDataObject> data;
    PIDLsToDataObject(AbsolutePIDLsOf(items), data.put());
    return data && SUCCEEDED(multiFileProperties(data.get(), 0));
  }
  // This route skips the sibling check, so the items must share this namespace's parent, which
  // receives all their relative ids.
  if (forceMenu) return InvokeVerb("properties", RelativePIDLsOf(items), nullptr);
  return InvokeVerbOn("properties", items);
}

TComPtr<IDataObject> TNamespace::DataObjectForItems(const TNamespaceArray& items) {
  // Siblings get the parent folder's own data object. A mixed selection gets one built from
  // absolute lists, because relative ids from different folders would be ambiguous.
  if (SameParent(items, true)) return DataObjectForPIDLs(RelativePIDLsOf(items));
  TComPtr<IDataObject> data;
  PIDLsToDataObject(AbsolutePIDLsOf(items), data.put());
  return data;
}

namespace {

std::string CommandString(IContextMenu* menu, int32_t commandID, UINT wide, UINT ansi) {
  // Neither 0, no choice, nor -1 is a command, and subtracting 1 from them would give a
  // meaningless offset.
  if (!menu || commandID == -1 || commandID == 0) return {};
  char buffer[128] = {};
  if (menu->GetCommandString(UINT_PTR(commandID - 1), wide, nullptr, buffer, sizeof(buffer)) == S_OK) {
    buffer[sizeof(buffer) - 1] = 0;
    return buffer;
  }
  // A handler that failed may still have written part of a text, which must not show through the
  // second attempt.
  std::fill(std::begin(buffer), std::end(buffer), 0);
  if (menu->GetCommandString(UINT_PTR(commandID - 1), ansi, nullptr, buffer, sizeof(buffer)) == S_OK) {
    buffer[sizeof(buffer) - 1] = 0;
    // Handlers that answer only the ANSI request return Windows-1252 text, which is converted so
    // that both paths return UTF-8.
    return CodePageToUtf8(buffer, 1252);
  }
  return {};
}

}  // namespace

std::string TNamespace::MenuCommandVerb(int32_t commandID) {
  // Answers only while contextMenu_ is held. ShowContextMenuCore drops it on the way out, so a
  // callback that needs a verb must ask before then.
  return CommandString(contextMenu_.get(), commandID, GCS_VERBW, GCS_VERBA);
}

std::string TNamespace::MenuCommandHelpText(int32_t commandID) {
  return CommandString(contextMenu_.get(), commandID, GCS_HELPTEXTW, GCS_HELPTEXTA);
}

bool TNamespace::PassMenuMessage(uint32_t msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (!contextMenu2or3_) return false;
  TComPtr<IContextMenu3> menu3;
  // HandleMenuMsg2 can fill in result. The older HandleMenuMsg has no such output, so result then
  // keeps the value the caller gave it.
  if (contextMenu2or3_->QueryInterface(IID_IContextMenu3, menu3.put_void()) == S_OK && menu3)
    return SUCCEEDED(menu3->HandleMenuMsg2(msg, wParam, lParam, &result));
  return SUCCEEDED(contextMenu2or3_->HandleMenuMsg(msg, wParam, lParam));
}

// ---------------------------------------------------------------- drag and drop

uint32_t TNamespace::DragEffect(uint32_t keyState) {
  // The keys express a wish: none for move, Ctrl for copy, Ctrl with Shift for link. Shift alone
  // sets no wish and leaves the choice to the order below.
  uint32_t wanted = DROPEFFECT_MOVE;
  const bool ctrl = keyState & MK_CONTROL, shift = keyState & MK_SHIFT;
  if (ctrl && shift)
    wanted = DROPEFFECT_LINK;
  else if (ctrl)
    wanted = DROPEFFECT_COPY;
  else if (shift)
    wanted = DROPEFFECT_NONE;
  uint32_t allowed = 0;
  if (CanMove()) allowed |= DROPEFFECT_MOVE;
  if (CanCopy()) allowed |= DROPEFFECT_COPY;
  if (CanLink()) allowed |= DROPEFFECT_LINK;
  // A wish the item cannot meet falls through to the first permitted effect in the order move,
  // copy, link. With Ctrl held on an item that can only be linked, the result is a link.
  if (wanted && (allowed & wanted)) return wanted;
  for (uint32_t e : {DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_LINK})
    if (allowed & e) return e;
  return DROPEFFECT_NONE;
}

HRESULT TNamespace::DragEnter(IDataObject* data, uint32_t keyState, POINTL pt, uint32_t* effect) {
  IDropTarget* target = DropTarget() ? DropTargetInterface() : nullptr;
  if (!target) {
    // An item that takes no drops reports "no effect" and still succeeds, so the drag simply
    // continues over it. DragOver and Drop answer in the same way.
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  return target->DragEnter(data, keyState, pt, effect);
}

HRESULT TNamespace::DragOver(uint32_t keyState, POINTL pt, uint32_t* effect) {
  IDropTarget* target = DropTarget() ? DropTargetInterface() : nullptr;
  if (!target) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  return target->DragOver(keyState, pt, effect);
}

HRESULT TNamespace::DragLeave() {
  IDropTarget* target = DropTarget() ? DropTargetInterface() : nullptr;
  return target ? target->DragLeave() : S_OK;
}

HRESULT TNamespace::Drop(IDataObject* data, uint32_t keyState, POINTL pt, uint32_t* effect) {
  IDropTarget* target = DropTarget() ? DropTargetInterface() : nullptr;
  if (!target) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  return target->Drop(data, keyState, pt, effect);
}

// ---------------------------------------------------------------- children

uint32_t EnumFlagsToSHCONTF(uint32_t flags) {
  uint32_t out = 0;
  if (flags & efFolders) out |= SHCONTF_FOLDERS;
  if (flags & efNonFolders) out |= SHCONTF_NONFOLDERS;
  if (flags & efIncludeHidden) out |= SHCONTF_INCLUDEHIDDEN;
  // These two flags are passed on only where the Unicode platform is present.
  if (IsUnicodePlatform()) {
    if (flags & efShareable) out |= 0x400;
    if (flags & efNetPrinterSearch) out |= 0x200;
  }
  return out;
}

bool FreeEnumeratedPIDL(void*, HWND, uint8_t* childPIDL, bool&, void*, TNamespace*) {
  PIDLs().FreePIDL(childPIDL);
  return true;
}

bool TNamespace::HasChildren(uint32_t shcontf) {
  // The recycle bin is reported as having children without being enumerated.
  if (IsRecycleBin()) return true;
  if (!Folder()) return false;
  TQuietErrorMode quiet;
  IShellFolder* folder = ShellFolder();
  if (!folder) return false;
  TComPtr<IEnumIDList> children;
  // A null window tells the folder not to put up any dialog during this probe.
  if (folder->EnumObjects(nullptr, shcontf, children.put()) != S_OK || !children) return false;
  PIDL child = nullptr;
  ULONG fetched = 0;
  // One fetched child settles the question, so a large folder is not read through.
  const bool found = children->Next(1, &child, &fetched) == S_OK && fetched == 1;
  if (child) PIDLs().FreePIDL(child);
  return found;
}

bool TNamespace::HasChildFolders() { return HasChildren(SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN); }
bool TNamespace::HasChildItems() {
  return HasChildren(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
}
bool TNamespace::HasChildFoldersWithFlags(uint32_t shcontf) { return HasChildren(shcontf); }
bool TNamespace::HasChildItemsWithFlags(uint32_t shcontf) { return HasChildren(shcontf); }

namespace {

// Must stay equal to the last part of kPath below: the registry test and the name test in
// EnumerateChildren refer to the same item.
constexpr const char* kHiddenComputerKey = "{FC9FB64A-1EB2-4CCF-AF5E-1A497A9B5C2D}";

// Whether the registry asks Computer to hide the items of that key.
bool ComputerHidesKey() {
  constexpr std::string_view kPath =
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\"
      "{FC9FB64A-1EB2-4CCF-AF5E-1A497A9B5C2D}";
  // The key's presence under either root is enough; its values are not read.
  for (uint32_t root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HANDLE key = nullptr;
    if (RegOpenKeyExW(RegistryRootHandle(root), kPath, 0, KEY_READ, &key) == int32_t(ERROR_SUCCESS)) {
      RegCloseKey(key);
      return true;
    }
  }
  return false;
}

}  // namespace

// Returns the number of children for which the callback returned true, which can be less than the
// number it was shown. Ownership of each child passes to the callback.
int32_t TNamespace::EnumerateChildren(HWND window, bool folders, bool nonFolders, bool hidden,
                                      const TEnumFolderCallback& callback, void* userData, void* param) {
  TQuietErrorMode quiet;
  IShellFolder* folder = ShellFolder();
  if (!folder || !callback || !Valid()) return 0;
  uint32_t flags = 0;
  if (folders) flags |= SHCONTF_FOLDERS;
  if (nonFolders) flags |= SHCONTF_NONFOLDERS;
  if (hidden) flags |= SHCONTF_INCLUDEHIDDEN;
  TComPtr<IEnumIDList> children;
  if (folder->EnumObjects(window, flags, children.put()) != S_OK || !children) return 0;
  // The registry is consulted once before the loop, and only for My Computer.
  const bool skipHidden = IsMyComputer() && ComputerHidesKey();
  int32_t accepted = 0;
  bool terminate = false;
  PIDL child = nullptr;
  ULONG fetched = 0;
  // terminate is tested before Next, so no child is fetched, and then leaked, after the callback
  // has asked to stop.
  while (!terminate && children->Next(1, &child, &fetched) == S_OK && fetched == 1 && child) {
    if (skipHidden) {
      STRRET name;
      std::string parsing;
      if (folder->GetDisplayNameOf(child, SHGDN_FORPARSING, &name) == S_OK) parsing = TextOf(name, child);
      if (parsing.find(kHiddenComputerKey) != std::string::npos) {
        // A skipped child does not reach the callback, so it has to be freed here.
        PIDLs().FreePIDL(child);
        child = nullptr;
        continue;
      }
    }
    // child is cleared before the call, because the callback may free the list at once and the
    // loop must not hold on to it.
    PIDL handed = std::exchange(child, nullptr);
    if (callback(userData, window, handed, terminate, param, this)) ++accepted;
  }
  return accepted;
}

int32_t TNamespace::EnumerateChildrenWithFlags(HWND window, uint32_t flags, const TEnumFolderBeginCallback& onBegin,
                                               void* beginData, void* param, const TEnumFolderCallback& callback,
                                               void* userData) {
  const uint32_t shcontf = EnumFlagsToSHCONTF(flags);
  // The window is withheld from the shell unless the global switch allows it, even if the caller
  // supplied one.
  if (!UseActiveWindowForShellCalls) window = nullptr;
  bool begun = false;
  // Without a callback each child is freed and counted, so the result is the number of children
  // found.
  TEnumFolderCallback item = callback ? callback : TEnumFolderCallback(&FreeEnumeratedPIDL);
  auto wrapped = [&](void* data, HWND wnd, uint8_t* child, bool& terminate, void* p, TNamespace* sender) {
    // onBegin is held back until the first child arrives; an empty or unreadable folder does not
    // trigger it.
    if (!begun) {
      begun = true;
      if (onBegin) onBegin(beginData);
    }
    return item(data, wnd, child, terminate, p, sender);
  };
  return EnumerateChildren(window, shcontf & SHCONTF_FOLDERS, shcontf & SHCONTF_NONFOLDERS,
                           shcontf & SHCONTF_INCLUDEHIDDEN, wrapped, userData, param);
}

// ---------------------------------------------------------------- names

bool TNamespace::EnsureDriveReady(bool useWindow) {
  const std::string name = ParsingName();
  if (name.size() != 3 || name[1] != ':' || name[2] != '\\') return true;
  if (DriveIsReady(name[0])) return true;
  // Enumerating lets the shell ask for the medium.
  EnumerateChildrenWithFlags(useWindow ? OwnerWindow() : nullptr, efFolders | efNonFolders | efIncludeHidden, {},
                             nullptr, nullptr, {});
  // The drive was not ready when asked, so the answer is false even if the medium has been
  // inserted since; the caller can try again.
  return false;
}

uint8_t* TNamespace::ParseDisplayName(const std::string& path) {
  TComPtr<IShellFolder> desktop = Desktop();
  if (!desktop || path.empty()) return nullptr;
  PIDL pidl = nullptr;
  ULONG eaten = 0;
  if (desktop->ParseDisplayName(OwnerWindow(), nullptr, path, &eaten, &pidl, nullptr) != S_OK) {
    // A failed parse may still have set a list, so it is released here. On success the list goes
    // to the caller, who must free it or pass it on.
    PIDLs().FreePIDL(pidl);
    return nullptr;
  }
  return pidl;
}

bool TNamespace::SetNameOf(const std::string& newName) {
  if (!CanRename()) return false;
  IShellFolder* parent = ParentShellFolder();
  if (!parent || !relativePIDL_) return false;
  TCommonPIDLManager& pm = PIDLs();
  const HCURSOR saved = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  TScopeExit restore([&] { SetCursor(saved); });
  // relativePIDL_ points into absolutePIDL_, so the call works on a separate copy that does not
  // depend on this object's list.
  uint8_t* relative = pm.CopyPIDL(relativePIDL_);
  TScopeExit freeRelative([&] { pm.FreePIDL(relative); });
  PIDL fresh = nullptr;
  // Success without a new id is treated as failure, since the lists below could not be rebuilt
  // without it.
  if (parent->SetNameOf(OwnerWindow(), relative, newName, 0xE0, &fresh) != S_OK || !fresh) {
    pm.FreePIDL(fresh);
    return false;
  }
  // The last id is replaced: a list of A, B and the old item becomes head A, B and then A, B and
  // the new item. An item directly under the desktop has one id, so fresh itself becomes the
  // absolute list and must not be freed.
  uint8_t* head = pm.IDCount(absolutePIDL_) > 1 ? pm.TruncateLastItem(pm.CopyPIDL(absolutePIDL_)) : nullptr;
  uint8_t* renamed = head ? pm.AppendPIDL(head, fresh) : fresh;
  if (head) {
    pm.FreePIDL(head);
    pm.FreePIDL(fresh);
  }
  // The old list is freed only if this object owned it. The new one was made here, so ownership is
  // recorded whatever the earlier state.
  if (states_ & nsOwnsPIDL) pm.FreePIDL(absolutePIDL_);
  absolutePIDL_ = renamed;
  states_ |= nsOwnsPIDL;
  // The old relative pointer led into the list just replaced, so it must be set again before
  // anything uses it.
  relativePIDL_ = pm.LastItemPointer(renamed);
  // The names cached under the old name would tell of a file that is gone.
  Unmark(cInFolderName);
  Unmark(cNormalName);
  Unmark(cParsingAddressName);
  // Cached column texts include the old name, so they have to go as well.
  ClearColumnCache(true);
  return true;
}
