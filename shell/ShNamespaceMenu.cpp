// A namespace's own context menu: the shell's commands for its items, an
// application menu merged as a submenu, and the owner's window procedure
// hooked for the menu's own messages while it is up.
#include <map>

#include "platform/com/contextmenu.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/folders/shlobj.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/menus.h"
#include "platform/win/menu.h"
#include "shell/ShCaptions.h"
#include "shell/ShCommonUtilities.h"
#include "shell/ShNamespaceSupport.h"
#include "shell/ShShellUtilities.h"

using namespace win;
using namespace nssupport;

namespace {

// Both routes to a menu throw this as EAssertionFailed, because the owner supplies the window the
// menu is tracked on and, in ShowContextMenuCore, the window procedure that is hooked.
constexpr const char* kNoOwner = "To show a Context Menu using TNamespace you must pass a valid Owner TWinControl";

// The next id above after that no item of the menu (or its submenus) uses.
UINT UniqueMenuID(HMENU menu, UINT after) {
  std::vector<UINT> used;
  // A lambda cannot name itself, so it receives itself as self in order to descend into submenus.
  auto collect = [&](auto& self, HMENU m) -> void {
    const int count = GetMenuItemCount(m);
    for (int i = 0; i < count; ++i) {
      MENUITEMINFO mi;
      mi.fMask = MIIM_ID | MIIM_SUBMENU;
      if (!GetMenuItemInfo(m, UINT(i), TRUE, &mi)) continue;
      used.push_back(mi.wID);
      if (mi.hSubMenu) self(self, mi.hSubMenu);
    }
  };
  collect(collect, menu);
  // The search begins at after itself: with ids 1, 2 and 4 in use, after = 1 gives 3 and after = 4
  // gives 5.
  UINT id = after;
  while (std::find(used.begin(), used.end(), id) != used.end()) ++id;
  return id;
}

}  // namespace

// Appends a separator and a submenu captioned caption holding extraMenu's
// items; ids receives each item's command id by its index in extraMenu.
void MergeExtraMenu(HMENU menu, const std::string& caption, std::vector<UINT>& ids, HMENU& submenu,
                    TPopupMenu* extraMenu) {
  // Both outputs are reset before the early return, so with nothing to merge the caller finds an
  // empty id list and no submenu.
  ids.clear();
  submenu = nullptr;
  if (!extraMenu || !extraMenu->Items()) return;
  MENUITEMINFO separator;
  separator.fMask = MIIM_FTYPE;
  separator.fType = MFT_SEPARATOR;
  InsertMenuItem(menu, UINT(GetMenuItemCount(menu)), TRUE, &separator);
  submenu = CreatePopupMenu();
  TMenuItem* root = extraMenu->Items();
  const int32_t count = root->Count();
  ids.assign(size_t(count), 0);
  UINT previous = 0;
  // Ids are handed out first to last; items go in last to first at the top.
  for (int32_t i = 0; i < count; ++i) {
    // Starting above the previous id keeps the ids rising. If the shell took 1, 2 and 5, three
    // extra items get 3, 4 and 6. The new submenu is not attached yet, so a scan of menu cannot
    // see the ids given out here.
    previous = UniqueMenuID(menu, previous + 1);
    // Reserve the id among those already given to the new submenu's items.
    for (int32_t j = 0; j < i; ++j)
      if (ids[size_t(j)] == previous) previous = UniqueMenuID(menu, previous + 1);
    ids[size_t(i)] = previous;
  }
  for (int32_t i = count - 1; i >= 0; --i) {
    TMenuItem* item = root->Items(i);
    MENUITEMINFO mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING;
    // A caption of "-" marks a separator. It still occupies its slot in ids, so positions there
    // keep matching positions in extraMenu.
    mi.fType = item->Caption() == "-" ? MFT_SEPARATOR : MFT_STRING;
    if (item->RadioItem()) mi.fType |= MFT_RADIOCHECK;
    if (extraMenu->Alignment() == paRight) mi.fType |= MFT_RIGHTJUSTIFY;
    mi.fState = 0;
    if (item->Checked()) mi.fState |= MFS_CHECKED;
    if (item->Default()) mi.fState |= MFS_DEFAULT;
    if (!item->Enabled()) mi.fState |= MFS_DISABLED | MFS_GRAYED;
    // The menu only borrows the item pointer, so extraMenu must outlive the popup.
    mi.dwItemData = ULONG_PTR(reinterpret_cast<uintptr_t>(item));
    mi.wID = ids[size_t(i)];
    // The local copy keeps the text alive while InsertMenuItem reads it through dwTypeData.
    const std::string text = item->Caption();
    mi.dwTypeData = const_cast<char*>(text.c_str());
    InsertMenuItem(submenu, 0, TRUE, &mi);
  }
  MENUITEMINFO holder;
  holder.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
  holder.fType = MFT_STRING;
  holder.hSubMenu = submenu;
  holder.dwTypeData = const_cast<char*>(caption.c_str());
  // Once attached, the submenu belongs to menu, and DestroyMenu on the popup takes it down too.
  InsertMenuItem(menu, UINT(GetMenuItemCount(menu)), TRUE, &holder);
}

LRESULT TNamespace::ContextMenuWindowProc(HWND, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Shell extensions draw, measure and fill their items in answer to these four messages. Other
  // messages give 0 and are not forwarded.
  if (msg == WM_DRAWITEM || msg == WM_MEASUREITEM || msg == WM_INITMENUPOPUP || msg == WM_MENUCHAR)
    PassMenuMessage(msg, wParam, lParam, result);
  return result;
}

// The single-item case: the menu is asked for this item's own relative PIDL, and the callbacks see
// a list holding just this namespace.
bool TNamespace::ShowContextMenu(TWinControl* owner, const POINT* position, const std::string& extraCaption,
                                 TPopupMenu* extraMenu, const TContextMenuAfterCmdCallback& afterInvoke,
                                 void* afterData, const TContextMenuShowCallback& onShow, void* showData,
                                 const TContextMenuCmdCallback& onInvoke, void* invokeData) {
  return ShowContextMenuCore(owner, {relativePIDL_}, extraCaption, extraMenu, position, afterInvoke, afterData,
                             onShow, showData, onInvoke, invokeData, {this});
}

// Items that share this namespace's parent get one shell menu from that parent. Others go to the
// multi-parent menu, where the extra menu and the callbacks take no part and the return value is
// false whatever the user picks.
bool TNamespace::ShowContextMenuForItems(TWinControl* owner, const POINT* position, const std::string& extraCaption,
                                         TPopupMenu* extraMenu, const TContextMenuAfterCmdCallback& afterInvoke,
                                         void* afterData, const TContextMenuShowCallback& onShow, void* showData,
                                         const TContextMenuCmdCallback& onInvoke, void* invokeData,
                                         const TNamespaceArray& items, TNamespace* focused) {
  if (SameParent(items, true)) {
    TPIDLArray pidls;
    for (TNamespace* n : items) pidls.push_back(n->RelativePIDL());
    return ShowContextMenuCore(owner, pidls, extraCaption, extraMenu, position, afterInvoke, afterData, onShow,
                               showData, onInvoke, invokeData, items);
  }
  if (!items.empty()) {
    if (!owner) throw EAssertionFailed(kNoOwner);
    TCommonShellMultiParentContextMenu menu(nullptr);
    POINT at{};
    if (position)
      at = *position;
    else
      GetCursorPos(&at);
    menu.ShowMultiParentMenu(owner, focused, at, items);
  }
  return false;
}

// Returns true only when a chosen command succeeded; a dismissed menu, a veto from onShow or a
// missing shell menu gives false.
bool TNamespace::ShowContextMenuCore(TWinControl* owner, const TPIDLArray& pidls, const std::string& extraCaption,
                                     TPopupMenu* extraMenu, const POINT* position,
                                     const TContextMenuAfterCmdCallback& afterInvoke, void* afterData,
                                     const TContextMenuShowCallback& onShow, void* showData,
                                     const TContextMenuCmdCallback& onInvoke, void* invokeData,
                                     const TNamespaceArray& items) {
  if (!owner) throw EAssertionFailed(kNoOwner);
  TQuietErrorMode quiet(SEM_FAILCRITICALERRORS);
  // The owner's procedure is hooked for this call only.
  std::function<void(TMessage&)> saved = owner->WindowProc;
  // The owner's own procedure runs first and its result stands, except for WM_MENUCHAR, whose
  // return value tells the system which item the key selects.
  owner->WindowProc = [this, saved](TMessage& m) {
    if (saved) saved(m);
    const LRESULT forwarded = ContextMenuWindowProc(nullptr, m.Msg, m.WParam, m.LParam);
    if (m.Msg == WM_MENUCHAR) m.Result = forwarded;
  };
  // Runs on every way out, exceptions included. It is declared before the guard that destroys the
  // popup, so the popup goes first, while the hook and the menu interfaces are still in place.
  TScopeExit restore([&] {
    owner->WindowProc = saved;
    contextMenu_ = {};
    contextMenu2or3_ = {};
  });
  if (pidls.empty()) return false;
  POINT at{};
  if (position)
    at = *position;
  else
    GetCursorPos(&at);
  HMENU popup = CreatePopupMenu();
  TQuietErrorMode menuQuiet;
  TScopeExit destroy([&] { DestroyMenu(popup); });
  UINT flags = CMF_EXPLORE;
  // Rename is offered only for a single item and only when onInvoke is there to act on it.
  if (onInvoke && pidls.size() == 1) flags |= CMF_CANRENAME;
  // A negative key state has the high bit set, which means the key is down.
  if (GetKeyState(VK_SHIFT) < 0) flags |= CMF_EXTENDEDVERBS;
  contextMenu_ = ContextMenuForPIDLs(pidls);
  if (!contextMenu_) return false;
  TComPtr<IContextMenu3> menu3;
  // This must follow ContextMenuForPIDLs, which clears contextMenu2or3_. The newest interface is
  // preferred because only it can return a result for a menu message.
  if (contextMenu_->QueryInterface(IID_IContextMenu3, menu3.put_void()) == S_OK && menu3) {
    contextMenu2or3_ = TComPtr<IContextMenu2>(menu3.get());
    // menu3 and contextMenu2or3_ now hold the same object, and this supplies the reference for the
    // second holder.
    menu3->AddRef();
  } else if (contextMenu_->QueryInterface(IID_IContextMenu2, contextMenu2or3_.put_void()) != S_OK) {
    contextMenu2or3_ = {};
  }
  IContextMenu* used = contextMenu2or3_ ? static_cast<IContextMenu*>(contextMenu2or3_.get()) : contextMenu_.get();
  // Shell ids start at 1 because TrackPopupMenuEx returns 0 when nothing is chosen. Handlers count
  // from 0, so command 18 is their offset 17.
  used->QueryContextMenu(popup, 0, 1, 0x7FFF, flags);
  std::vector<UINT> extraIDs;
  HMENU submenu = nullptr;
  // Merging waits until the shell has filled the popup, since the extra ids are picked around
  // those already taken.
  if (extraMenu) MergeExtraMenu(popup, extraCaption, extraIDs, submenu, extraMenu);
  bool show = true;
  if (onShow) onShow(popup, show, showData);
  if (!show) return false;
  const UINT command = UINT(TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.X, at.Y, owner->Handle(),
                                             nullptr));
  if (command == 0) return false;
  std::string verb = MenuCommandVerb(int32_t(command));
  if (verb.empty()) verb = ShellCaptions[scUnknownCommand];
  bool handled = false, succeeded = false;
  // An id's position in extraIDs is also its item's position in the extra menu.
  for (size_t i = 0; i < extraIDs.size(); ++i)
    if (extraIDs[i] == command) {
      extraMenu->Items()->Items(int32_t(i))->Click();
      handled = succeeded = true;
      break;
    }
  if (!handled && onInvoke) {
    // Setting handled keeps the shell from running the command and counts as success.
    onInvoke(items, this, verb, handled, int32_t(command), invokeData);
    succeeded = handled;
  }
  if (!handled) {
    CMINVOKECOMMANDINFOEX info;
    info.fMask = 0x00010000;
    // The zero-based offset travels in the pointer itself instead of a verb string.
    info.lpVerb = MAKEINTRESOURCE(command - 1);
    info.lpVerbW = MAKEINTRESOURCE(command - 1);
    info.hwnd = owner->Handle();
    info.nShow = SW_SHOWNORMAL;
    succeeded = SUCCEEDED(used->InvokeCommand(&info));
  }
  // Reports failed commands as well as successful ones, but not a dismissed menu, which returned
  // earlier.
  if (afterInvoke) afterInvoke(this, verb, succeeded, int32_t(command), afterData);
  return succeeded;
}
