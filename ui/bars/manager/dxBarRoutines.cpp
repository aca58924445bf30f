/*
 * Supplies the free functions that the bar code shares: keyboard navigation between accessible
 * elements, climbs from a window or component to its form and bar manager, tracking of live bar
 * windows, and small input, text and scaling helpers. Most climbs start from a control or
 * component, move to a window handle and follow the window parents until something matches.
 * Function-local statics hold the shared state, among it the live and current bars and the screen
 * colour depth. A bar has to be unregistered before it is destroyed, and ReadScreenColorDepth has
 * to run before ScreenColorDepth gives a real value.
 */
#include "ui/bars/manager/dxBarRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/classes/lists.h"
#include "platform/classes/typinfo.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxContainer.h"
#include "ui/lookandfeel/cxControls.h"

namespace {

bool IsChildWindow(win::HWND AWnd) { return (win::GetWindowLong(AWnd, win::GWL_STYLE) & win::WS_CHILD) != 0; }

}  // namespace

// ---------------------------------------------------------------- keyboard navigation and key tips

void DetachAccessibilityHelper(IdxBarAccessibilityHelper*& AHelper) {
  if (!AHelper) return;
  // The caller's reference is emptied before the helper is told, so code that runs during the
  // notification no longer finds the helper through it.
  IdxBarAccessibilityHelper* helper = AHelper;
  AHelper = nullptr;
  helper->NotifyOwnerDestroyed();
}

void QueryBarAccessibilityHelper(TObject* AObject, IdxBarAccessibilityHelper*& AHelper) {
  // An object that owns a helper takes precedence over one that is a helper itself. If the owner
  // returns null, the result is null and the second cast is not tried. A null object also gives
  // null.
  if (auto* owner = dynamic_cast<IdxBarAccessibleObject*>(AObject))
    AHelper = owner->GetIAccessibilityHelper();
  else
    AHelper = dynamic_cast<IdxBarAccessibilityHelper*>(AObject);
}

void FindKeyTipScopeHelper(IdxBarAccessibilityHelper* AHelper, IdxBarAccessibilityHelper*& AScope) {
  // The climb starts at the parent, so a helper that is itself a container does not become its own
  // scope. Without a container on the way, the topmost parent is the result.
  AScope = nullptr;
  if (!AHelper) return;
  IdxBarAccessibilityHelper* scope = AHelper->GetKeyTipParent();
  if (!scope) return;
  // A cycle of key-tip parents must not hang the keyboard: stop where the climb meets itself.
  std::vector<IdxBarAccessibilityHelper*> seen{AHelper};
  while (!scope->IsKeyTipContainer()) {
    IdxBarAccessibilityHelper* next = scope->GetKeyTipParent();
    if (!next) break;
    seen.push_back(scope);
    if (std::find(seen.begin(), seen.end(), next) != seen.end()) break;
    scope = next;
  }
  AScope = scope;
}

namespace {

// How far B's centre turns from ADirection as seen from S's centre, in degrees (0..180).
double DeviationFrom(const TRect& S, const TRect& B, int32_t ADirection) {
  // Screen y grows downwards, so atan2 gives 90 for a target straight below and 270, after the
  // shift, for one straight above. That matches kDirectionAngle, which is indexed in the order
  // left, up, right, down.
  const double sx = S.Left + S.Width() / 2.0, sy = S.Top + S.Height() / 2.0;
  const double bx = B.Left + B.Width() / 2.0, by = B.Top + B.Height() / 2.0;
  double a = std::atan2(by - sy, bx - sx) * 180.0 / std::numbers::pi;
  if (a < 0) a += 360;
  static constexpr double kDirectionAngle[4] = {180, 270, 0, 90};
  a -= kDirectionAngle[ADirection];
  // The same angle taken the other way round the circle. Moving right towards a target 10 degrees
  // above gives a = 350 and other = -10, so the deviation is 10 and not 350.
  const double other = a >= 0 ? a - 360 : a + 360;
  return std::min(std::fabs(a), std::fabs(other));
}

int64_t DistanceTo(const TRect& S, const TRect& B, int32_t ADirection) {
  // Measures the gap between the facing edges. It is negative when the target overlaps the source
  // on this axis or lies behind it. The subtraction is done in 64 bits because the wrap search
  // places the source near the ends of the coordinate range.
  switch (ADirection) {
    case dxNavLeft: return int64_t(S.Left) - B.Right;
    case dxNavUp: return int64_t(S.Top) - B.Bottom;
    case dxNavRight: return int64_t(B.Left) - S.Right;
    default: return int64_t(B.Top) - S.Bottom;
  }
}

IdxBarAccessibilityHelper* NearestFrom(const TRect& S, TList* AList, int32_t ADirection) {
  IdxBarAccessibilityHelper* found = nullptr;
  int64_t bestDistance = 0;
  double bestDeviation = 0;
  for (int32_t i = 0; i < AList->Count(); ++i) {
    // The cast is unchecked, so the list must hold pointers stored as IdxBarAccessibilityHelper
    // and not as some other base of the same object.
    auto* h = static_cast<IdxBarAccessibilityHelper*>(AList->Items(i));
    if (!h) continue;
    const TRect b = h->GetScreenBounds();
    const int64_t distance = DistanceTo(S, b, ADirection);
    // This also drops the source itself when it is in the list: its distance to itself is minus
    // its own width or height. Elements that touch the source have distance 0 and stay in.
    if (distance < 0) continue;
    const double deviation = DeviationFrom(S, b, ADirection);
    // The gap decides and the angle only breaks ties. With gaps of 4 and 6 the first wins however
    // far off axis it lies. On a full tie the earlier list entry stays.
    if (!found || distance < bestDistance || (distance == bestDistance && deviation < bestDeviation)) {
      found = h;
      bestDistance = distance;
      bestDeviation = deviation;
    }
  }
  return found;
}

}  // namespace

IdxBarAccessibilityHelper* FindNearestInDirection(IdxBarAccessibilityHelper* ASource, TList* AList,
                                                  int32_t ADirection, bool AWrap) {
  // The range check also protects the index into kDirectionAngle.
  if (!ASource || !AList || ADirection < dxNavLeft || ADirection > dxNavDown) return nullptr;
  TRect s = ASource->GetScreenBounds();
  IdxBarAccessibilityHelper* found = NearestFrom(s, AList, ADirection);
  // Only horizontal moves wrap; up and down end at the last element. The source itself may be the
  // result of a wrapped search if it is in the list and nothing lies nearer to the far edge.
  if (!found && AWrap && (ADirection == dxNavLeft || ADirection == dxNavRight)) {
    // Move the source beyond the far edge so the search comes round from the other side.
    constexpr int32_t kFar = 1073741823;
    const int32_t width = s.Width();
    if (ADirection == dxNavLeft) {
      s.Right = kFar;
      // The width is kept and the vertical position is untouched, so elements on the same row
      // still show the smallest deviation. Going left, the element with the largest right edge now
      // has the smallest gap.
      s.Left = kFar - width;
    } else {
      s.Left = -kFar;
      s.Right = -kFar + width;
    }
    found = NearestFrom(s, AList, ADirection);
  }
  return found;
}

void RootAccessibleOfWindow(win::HWND AWnd, IdxBarAccessibilityHelper*& AHelper) {
  AHelper = nullptr;
  // Whichever window is passed, the answer is the helper of its manager's main menu bar. It stays
  // null when there is no manager or no main menu.
  TdxBarManager* manager = BarManagerOfWindow(AWnd);
  if (!manager) return;
  if (TCustomdxBarControl* bar = manager->GetMainMenuBarControl()) AHelper = bar->GetIAccessibilityHelper();
}

void EscapeFromKeyTipScope(IdxBarAccessibilityHelper* AScope) {
  if (!AScope) return;
  if (IdxBarAccessibilityHelper* bar = AScope->GetBarHelper()) bar->EscapeKeyTipScope();
}

void QueryLinksOwner(TObject* AObject, IdxBarLinksOwner*& AOwner) {
  AOwner = dynamic_cast<IdxBarLinksOwner*>(AObject);
}

TdxBarItemLinks* OwnedItemLinks(TObject* AObject) {
  IdxBarLinksOwner* owner = nullptr;
  QueryLinksOwner(AObject, owner);
  return owner ? owner->GetItemLinks() : nullptr;
}

bool IsKeyTipTextKey(win::WORD AKey) {
  // The mapping returns 0 for keys without a character and sets the top bit for dead keys, so the
  // two bounds reject both. Space, delete and the control range 0x80 to 0x9F are excluded too. The
  // A key gives 0x41 and passes.
  const win::UINT ch = win::MapVirtualKeyW(AKey, win::MAPVK_VK_TO_CHAR);
  return ch < 0x10000 && ch > 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0);
}

bool SupportsSelectableItem(TObject* AObject) { return dynamic_cast<IdxBarSelectableItem*>(AObject) != nullptr; }

bool QuerySelectable(TObject* AObject, IdxBarSelectableItem*& AItem) {
  AItem = dynamic_cast<IdxBarSelectableItem*>(AObject);
  return AItem != nullptr;
}

void QuerySelectableItem(TObject* AObject, IdxBarSelectableItem*& AItem) { QuerySelectable(AObject, AItem); }

TPersistent* InstanceOfSelectableItem(IdxBarSelectableItem* AItem) {
  return AItem ? AItem->ImplementingObject() : nullptr;
}

void RemoveUnselectableItems(TdxObjectList* AList) {
  if (!AList) return;
  // Runs from the back because a deletion shifts the later entries down; a forward loop would skip
  // the entry after each removed one.
  for (int32_t i = AList->Count() - 1; i >= 0; --i)
    if (!SupportsSelectableItem(AList->Items(i))) AList->Delete(i);
}

// ---------------------------------------------------------------- windows, forms and owners

void PlaceWindowInZOrder(win::HWND AWnd, win::HWND AInsertAfter, bool AActivate, win::UINT AFlags) {
  // Position and size are masked out, so the zeros passed below have no effect and only the
  // stacking order changes, unless AFlags asks for more.
  win::UINT flags = win::SWP_NOMOVE | win::SWP_NOSIZE | AFlags;
  if (!AActivate) flags |= win::SWP_NOACTIVATE;
  win::SetWindowPos(AWnd, AInsertAfter, 0, 0, 0, 0, flags);
}

TWinControl* NearestVclParentOfChild(win::HWND AWnd) {
  TWinControl* control = nullptr;
  // AWnd itself is never the answer. A top-level parent is still examined, but the climb ends
  // there, because GetParent on a popup would return its owner rather than a container.
  while (!control && AWnd && IsChildWindow(AWnd)) {
    AWnd = win::GetParent(AWnd);
    control = FindControl(AWnd);
  }
  return control;
}

bool IsComparingWithAncestor(TComponent* AComponent) {
  return AComponent && AComponent->InState(csLoading) && AComponent->InState(csAncestor) &&
         !AComponent->InState(csReading);
}

bool IsWindowOrParentFocused(win::HWND AWnd) {
  const win::HWND focus = win::GetFocus();
  for (; AWnd; AWnd = win::GetParent(AWnd)) {
    if (AWnd == focus) return true;
    // The check comes after the comparison, so the top-level window itself counts, while the
    // window that owns it does not.
    if (!IsChildWindow(AWnd)) break;
  }
  return false;
}

bool IsWindowControlShowing(TComponent* AComponent) {
  auto* control = dynamic_cast<TWinControl*>(AComponent);
  return control && control->HandleAllocated() && win::IsWindowVisible(control->Handle());
}

void CancelModeOfActiveForm() {
  if (auto* form = dynamic_cast<TCustomForm*>(FindControl(win::GetActiveWindow()))) form->SendCancelMode(nullptr);
}

void ActivateTopLevelWindow(win::HWND AWnd) {
  if (const win::HWND top = GetTopLevelWindow(AWnd)) win::SetActiveWindow(top);
}

TWinControl* ActiveFormOrMDIChild() {
  const win::HWND active = win::GetActiveWindow();
  auto* form = dynamic_cast<TCustomForm*>(FindControl(active));
  // A disabled active form, for example one blocked by a modal dialog, yields null and not the
  // form.
  if (!form || !win::IsWindowEnabled(active)) return nullptr;
  // The child lookup goes through a slot that may be unset. Without the slot, or without an active
  // child, the MDI form itself is returned.
  if (form->FormStyle() == fsMDIForm && dxBarManagerSlots().ActiveMdiChildHandle)
    if (auto* child = dynamic_cast<TCustomForm*>(FindControl(dxBarManagerSlots().ActiveMdiChildHandle())))
      return child;
  return form;
}

TWinControl* WinControlOwnerOf(TComponent* AComponent) {
  for (; AComponent; AComponent = AComponent->Owner())
    if (auto* control = dynamic_cast<TWinControl*>(AComponent)) return control;
  return nullptr;
}

TdxBarManager* ManagerOfComponent(TComponent* AComponent) {
  if (!AComponent) return nullptr;
  if (auto* manager = dynamic_cast<TdxBarManager*>(AComponent)) return manager;
  // The component is not a manager itself, so the global list is asked for the manager that this
  // component owns.
  return dxBarManagerList()->FindManagerOfOwner(AComponent);
}

TdxBarManager* BarManagerForComponent(TComponent* AComponent) {
  TWinControl* control = WinControlOwnerOf(AComponent);
  if (!control || !control->HandleAllocated()) return nullptr;
  TdxBarManager* manager = nullptr;
  // Each windowed control on the way up is tried as a manager's owner, so the innermost manager
  // wins. A frame with its own manager hides that of the form around it.
  while (!manager && control) {
    manager = ManagerOfComponent(control);
    control = control->HandleAllocated() ? NearestVclParentOfChild(control->Handle()) : nullptr;
  }
  return manager;
}

TdxBarManager* BarManagerOfWindow(win::HWND AWnd) { return AWnd ? ManagerOfComponent(FindControl(AWnd)) : nullptr; }

TCustomForm* FindFormOfWindowControl(TWinControl* AControl, int32_t AKind) {
  if (!AControl || !AControl->HandleAllocated()) return nullptr;
  TCustomForm* result = nullptr;
  for (win::HWND wnd = AControl->Handle(); wnd; wnd = win::GetParent(wnd)) {
    auto* form = dynamic_cast<TCustomForm*>(FindControl(wnd));
    // The last form seen is remembered before any stop test. Asking for an MDI child where there
    // is none therefore gives the outermost form reached, not null. dxFormNearest stops at the
    // first form, and a kind that matches neither test climbs to the top-level window.
    if (form) result = form;
    if (!IsChildWindow(wnd)) break;
    if (form && (AKind == dxFormNearest || (AKind == dxFormMDIChild && IsMDIChildForm(form)))) break;
  }
  return result;
}

TCustomForm* FormOfComponent(TComponent* AComponent) {
  TWinControl* owner = WinControlOwnerOf(AComponent);
  return owner ? FindFormOfWindowControl(owner, dxFormNearest) : nullptr;
}

TCustomForm* FormOfBarManager(TdxBarManager* AManager, int32_t AKind) {
  return AManager ? FindFormOfWindowControl(AManager->OwnerControl(), AKind) : nullptr;
}

TWinControl* WindowedSelfOrParent(TControl* AControl) {
  if (!AControl) return nullptr;
  if (auto* windowed = dynamic_cast<TWinControl*>(AControl)) return windowed;
  return AControl->Parent();
}

bool IsControlWithin(TWinControl* AParent, TControl* AControl) {
  // A control without a window is represented by its parent. A windowed control counts as lying
  // within itself.
  TWinControl* w = WindowedSelfOrParent(AControl);
  if (!AParent || !w) return false;
  // With both handles present the real window tree decides, which also covers windows reparented
  // outside the control tree. Otherwise the Parent chain is followed, so no handle has to be
  // created for the question.
  if (AParent->HandleAllocated() && w->HandleAllocated())
    return w->Handle() == AParent->Handle() || win::IsChild(AParent->Handle(), w->Handle());
  for (; w; w = w->Parent())
    if (w == AParent) return true;
  return false;
}

bool IsControlWithinManagerOwner(TdxBarManager* AManager, TControl* AControl) {
  return AManager && IsControlWithin(AManager->OwnerControl(), AControl);
}

TWinControl* FindTopHostControl(TCustomdxBarControl*, bool) { return nullptr; }

bool IsOtherProcessWindow(win::HWND AWnd) {
  if (!AWnd) return true;
  // Starting from 0 matters for a handle that is no longer valid: the call then leaves the
  // variable alone, 0 matches no process of ours, and the window counts as foreign, just like a
  // null handle.
  win::DWORD process = 0;
  win::GetWindowThreadProcessId(AWnd, &process);
  return process != win::GetCurrentProcessId();
}

TWinControl* FindVclControlUpwards(win::HWND AWnd) {
  // Starts with AWnd itself and does not stop at top-level windows, so it can pass from a popup to
  // its owner. NearestVclParentOfChild does neither.
  for (; AWnd; AWnd = win::GetParent(AWnd))
    if (TWinControl* control = FindControl(AWnd)) return control;
  return nullptr;
}

bool IsWindowOwnedBy(win::HWND AWnd, win::HWND AOwnerWnd) { return IsAncestorWindow(AOwnerWnd, AWnd); }

void ReleaseWindowHandle(win::HWND& AWnd, bool ADestroy) {
  if (!AWnd) return;
  const win::HWND wnd = AWnd;
  // Cleared first because DestroyWindow sends messages before it returns, and their handlers must
  // not find the dying handle. Without ADestroy the handle is only forgotten.
  AWnd = nullptr;
  if (ADestroy) win::DestroyWindow(wnd);
}

bool StopWindowTimer(win::HWND AWnd, win::UINT_PTR& ATimerId) {
  // When KillTimer fails the id is kept, so the caller can still see that the timer was not
  // stopped.
  if (ATimerId == 0 || !win::KillTimer(AWnd, ATimerId)) return false;
  ATimerId = 0;
  return true;
}

// ---------------------------------------------------------------- items, links and bar windows

TdxBarItemControl* ControlOfItemLink(TdxBarItemLink* ALink) { return ALink ? ALink->Control() : nullptr; }
TdxBarItemLink* ItemLinkOfControl(TdxBarItemControl* AControl) { return AControl ? AControl->ItemLink() : nullptr; }
TdxBarItem* ItemOfControl(TdxBarItemControl* AControl) { return AControl ? AControl->GetItem() : nullptr; }
TdxBarItem* ItemOfItemLink(TdxBarItemLink* ALink) { return ALink ? ALink->GetItem() : nullptr; }
TObject* ObjectOfLink(TcxObjectLink* ALink) { return ALink ? ALink->Target : nullptr; }

void ReleaseObjectLink(TcxObjectLink*& ALink) {
  if (!ALink) return;
  TcxObjectLink* link = ALink;
  ALink = nullptr;
  RemoveObjectLink(link);
}

void RepaintItemControl(TdxBarItemControl* AControl) {
  TCustomdxBarControl* bar = AControl ? AControl->Parent() : nullptr;
  if (bar && bar->HandleAllocated()) bar->InvalidateItemControl(AControl);
}

int32_t EditThemeStateOfControl(TdxBarItemControl* AControl) {
  TdxBarItem* item = ItemOfControl(AControl);
  // A missing control or item gives the same state as a disabled item.
  return item && item->Enabled() ? 1 : 4;
}

namespace {

// The record of existing bar windows behind IsLiveBarControl, which allows a pointer to be tested
// without being dereferenced.
struct TBarWindows {
  std::vector<TCustomdxBarControl*> live;  // not owned
  TCustomdxBarControl* current = nullptr;
};

TBarWindows& BarWindows() {
  static TBarWindows windows;
  return windows;
}

}  // namespace

void RegisterBarControl(TCustomdxBarControl* ABar) {
  if (ABar && !IsLiveBarControl(ABar)) BarWindows().live.push_back(ABar);
}

void UnregisterBarControl(TCustomdxBarControl* ABar) {
  TBarWindows& w = BarWindows();
  // Erasing a bar that was never registered changes nothing, so this may be called more than once
  // for the same bar.
  w.live.erase(std::remove(w.live.begin(), w.live.end(), ABar), w.live.end());
  // A destroyed window must not stay the current one.
  if (w.current == ABar) w.current = nullptr;
}

bool IsLiveBarControl(TCustomdxBarControl* ABar) {
  const auto& live = BarWindows().live;
  return ABar && std::find(live.begin(), live.end(), ABar) != live.end();
}

TCustomdxBarControl* CurrentBarControl() { return BarWindows().current; }
// The pointer is stored without a check that it is live. It stays valid only because
// UnregisterBarControl clears it, so a bar made current must be unregistered before it is freed.
void SetCurrentBarControl(TCustomdxBarControl* ABar) { BarWindows().current = ABar; }

TdxBarManager* CurrentBarManager() {
  TCustomdxBarControl* bar = CurrentBarControl();
  return bar ? bar->GetBarManager() : nullptr;
}

bool IsCurrentBarControlUsable() {
  TCustomdxBarControl* bar = CurrentBarControl();
  return bar && bar->HandleAllocated() && win::IsWindowEnabled(bar->Handle());
}

TdxBarItemVisible BooleanToItemVisible(bool AVisible) { return AVisible ? ivAlways : ivNever; }

TCustomdxBarControl* RootBarControl(TCustomdxBarControl* ABar) {
  // Bounded by the number of live windows, so a parent cycle cannot hang the climb.
  size_t steps = BarWindows().live.size() + 1;
  // A bar that is being destroyed is returned as it stands, without asking it for a parent.
  while (ABar && !ABar->InState(csDestroying) && steps-- > 0) {
    TCustomdxBarControl* parent = ABar->GetParentBarControl();
    // The edge of a quick chain also ends the climb: a bar inside the chain whose parent is
    // outside it is its own root.
    if (!parent || (ABar->IsInQuickChain() && !parent->IsInQuickChain())) break;
    ABar = parent;
  }
  return ABar;
}

TCustomdxBarControl* RootNonMenuBarControl(TCustomdxBarControl* ABar) {
  // A chain of submenus that starts from a popup menu has a submenu as its root, which gives null
  // here. Only menus opened from a real bar lead to that bar.
  TCustomdxBarControl* root = RootBarControl(ABar);
  return dynamic_cast<TdxBarSubMenuControl*>(root) ? nullptr : root;
}

TCustomdxBarControl* RootBarOfItemControl(TdxBarItemControl* AControl) {
  return AControl ? RootBarControl(AControl->Parent()) : nullptr;
}

TCustomdxBarControl* ParentNonMenuBarOfItemControl(TdxBarItemControl* AControl) {
  TCustomdxBarControl* root = RootBarOfItemControl(AControl);
  return dynamic_cast<TdxBarSubMenuControl*>(root) ? nullptr : root;
}

std::unique_ptr<TBitmap> CreateNotifyingBitmap(TNotifyEvent AOnChange) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->OnChange = std::move(AOnChange);
  return bitmap;
}

// ---------------------------------------------------------------- process-wide values

TdxBarAppActivation& dxBarAppActivation() {
  static TdxBarAppActivation activation;
  return activation;
}

namespace {

struct TBarUnitState {
  // Nothing in this file sets this back to false, so once marked it holds for the rest of the
  // process.
  bool finalizing = false;
  TdxUnitSingleton<TdxBarFlatPainter> flatPainter;
  int32_t colorDepth = 0;
};

TBarUnitState& BarUnitState() {
  static TBarUnitState state;
  return state;
}

}  // namespace

bool IsBarUnitFinalizing() { return BarUnitState().finalizing; }

void MarkBarUnitFinalizing() { BarUnitState().finalizing = true; }

void FreeSharedFlatPainter() { BarUnitState().flatPainter.Free(); }

TdxBarFlatPainter* SharedFlatPainter() { return BarUnitState().flatPainter.Get(nullptr); }

bool AnyPopupMenuShowing() {
  TdxBarManagerList* managers = dxBarManagerList();
  for (int32_t i = 0; i < managers->Count(); ++i) {
    TdxBarManager* manager = managers->Items(i);
    // A manager under destruction is skipped before its menu list is touched.
    if (manager->InDestruction()) continue;
    TComponentList* menus = manager->PopupMenuList();
    for (int32_t j = 0; j < menus->Count(); ++j)
      if (auto* menu = dynamic_cast<TdxBarPopupMenu*>(menus->Items(j)); menu && menu->IsShowing()) return true;
  }
  return false;
}

// ---------------------------------------------------------------- strings and shortcuts

void EnumNamesToStringArray(const TTypeInfo* ATypeInfo, std::vector<std::string>& AArray) {
  AArray.clear();
  if (!ATypeInfo) return;
  // Entry 0 belongs to MinValue and not always to ordinal 0: bounds of 2 and 4 give three names,
  // the first for value 2. The 64-bit counter can step past a MaxValue of 2147483647, so the loop
  // still ends.
  for (int64_t v = ATypeInfo->MinValue; v <= ATypeInfo->MaxValue; ++v) AArray.push_back(GetEnumName(ATypeInfo, v));
}

void SetTypeNamesToStringArray(const TTypeInfo* ATypeInfo, std::vector<std::string>& AArray) {
  EnumNamesToStringArray(ATypeInfo ? ATypeInfo->CompType : nullptr, AArray);
}

std::string SectionDelimiter(bool ARegistry) { return ARegistry ? "\\" : "."; }

TShortCut ShortCutFromKey(uint8_t AKey, int32_t AKeyData) {
  if (AKey == 0) return 0;
  TShortCut result = AKey;
  if (win::GetKeyState(win::VK_SHIFT) < 0) result |= scShift;
  if (win::GetKeyState(win::VK_CONTROL) < 0) result |= scCtrl;
  // Shift and Ctrl come from the keyboard state, but Alt comes from bit 29 of the key message's
  // data, the context code that is set while Alt is held.
  if (AKeyData & (1 << 29)) result |= scAlt;
  return result;
}

int32_t FindAcceleratorPos(std::string& ACaption, bool ADelete) {
  // Walks bytes (the mark is ASCII, so UTF-8 never splits) but answers in
  // characters: the bytes before the position are counted as code points.
  const auto characterPos = [&ACaption](size_t byteIndex) {
    int32_t n = 0;
    for (size_t k = 0; k <= byteIndex; ++k)
      if ((uint8_t(ACaption[k]) & 0xC0) != 0x80) ++n;
    return n;
  };
  // The result is 1-based and 0 means no mark. "&File" gives 2 when the mark is kept, and 1 with
  // ADelete, which leaves "File".
  int32_t result = 0;
  size_t i = 0;
  // The condition needs a character after the mark, so a lone ampersand at the end is neither
  // counted nor removed.
  while (i + 1 < ACaption.size()) {
    if (ACaption[i] == '&') {
      if (ADelete)
        ACaption.erase(i, 1);
      else
        ++i;
      // After the step above, i is on the character behind the mark in both modes. A second
      // ampersand there is a literal one: "A&&B" becomes "A&B" with ADelete and gives 0. With
      // several marks the last one wins.
      if (ACaption[i] != '&') result = characterPos(i);
    }
    ++i;
  }
  return result;
}

std::string ShortCutHintSuffix(TShortCut AShortCut) {
  const std::string text = ShortCutToText(AShortCut);
  return text.empty() ? std::string() : " (" + text + ")";
}

std::string StripAccelerators(const std::string& AText) { return RemoveAccelChars(AText, false); }

// ---------------------------------------------------------------- input state and the message queue

bool IsButtonDownMessage(win::UINT AMsg) {
  // Double clicks are included because the second press of a quick pair arrives as a DBLCLK
  // message in place of the DOWN one.
  switch (AMsg) {
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCLBUTTONDBLCLK:
    case win::WM_NCRBUTTONDOWN:
    case win::WM_NCRBUTTONDBLCLK:
    case win::WM_NCMBUTTONDOWN:
    case win::WM_NCMBUTTONDBLCLK:
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDOWN:
    case win::WM_MBUTTONDBLCLK: return true;
    default: return false;
  }
}

bool DiscardPendingChars(win::HWND AWnd) { return RemovePendingMessages(AWnd, win::WM_CHAR, win::WM_CHAR, true); }

namespace {

// A paint that its window does not validate would come back for ever: a
// window met a second time ends the pump.
void DispatchPending(win::UINT AMin, win::UINT AMax) {
  win::MSG msg{};
  std::vector<win::HWND> painted;
  // The message is only peeked at, so a repeated paint is noticed before it is taken from the
  // queue.
  while (win::PeekMessage(&msg, nullptr, AMin, AMax, win::PM_NOREMOVE)) {
    if (msg.message == win::WM_PAINT) {
      if (std::find(painted.begin(), painted.end(), msg.hwnd) != painted.end()) break;
      painted.push_back(msg.hwnd);
    }
    const win::BOOL got = win::GetMessage(&msg, nullptr, AMin, AMax);
    if (got == -1) break;
    if (got == 0) {
      // The quit message gets past the filter and GetMessage has consumed it, so it is posted
      // again for the outer message loop to end on.
      win::PostQuitMessage(int(msg.wParam));
      break;
    }
    win::DispatchMessage(&msg);
  }
}

}  // namespace

void DispatchPendingMouseMessages() { DispatchPending(win::WM_MOUSEFIRST, win::WM_MOUSEWHEEL); }
void DispatchPendingPaints() { DispatchPending(win::WM_PAINT, win::WM_PAINT); }

void PlayMenuSound(int32_t ASound) {
  static constexpr const char* kAliases[] = {"MenuPopup", "MenuCommand"};
  // An index outside the table leaves the alias null, and PlaySound with a null name stops the
  // sound that is playing. StopMenuSound relies on this, so dxMenuSoundStop must stay outside 0
  // and 1.
  const char* alias = ASound >= 0 && ASound < 2 ? kAliases[ASound] : nullptr;
  win::PlaySoundW(alias, nullptr, win::SND_ALIAS | win::SND_ASYNC | win::SND_NODEFAULT | win::SND_NOWAIT);
}

void StopMenuSound() { PlayMenuSound(dxMenuSoundStop); }

bool IsMouseButtonDown(int32_t AButton, int32_t ASwappedButton) {
  // GetAsyncKeyState reports physical buttons and ignores the user's swap setting. With swapped
  // buttons the primary one is therefore looked up as VK_RBUTTON.
  const int32_t button = win::GetSystemMetrics(win::SM_SWAPBUTTON) ? ASwappedButton : AButton;
  return (win::GetAsyncKeyState(button) & 0x8000) != 0;
}

bool IsPrimaryButtonDown() { return IsMouseButtonDown(win::VK_LBUTTON, win::VK_RBUTTON); }
bool IsSecondaryButtonDown() { return IsMouseButtonDown(win::VK_RBUTTON, win::VK_LBUTTON); }

bool ApplicationHasFocus() {
  const TdxBarAppActivation& a = dxBarAppActivation();
  return a.Active && !a.DeactivatedByOtherApp && win::GetActiveWindow() != nullptr;
}

// ---------------------------------------------------------------- other

void WorkAreaAtPoint(TPoint APoint, TRect& R) { R = MonitorWorkAreaAt(APoint); }

void EnsureMinWidth(int32_t& AWidth, int32_t AMinWidth) {
  if (AWidth < AMinWidth) AWidth = AMinWidth;
}

void ReadScreenColorDepth() {
  const win::HDC dc = win::GetDC(nullptr);
  // The value is a snapshot: ScreenColorDepth returns 0 before the first call and does not follow
  // a later display change until this runs again.
  BarUnitState().colorDepth = win::GetDeviceCaps(dc, win::BITSPIXEL);
  win::ReleaseDC(nullptr, dc);
}

int32_t ScreenColorDepth() { return BarUnitState().colorDepth; }

int32_t ShowBarMessageBox(const std::string& AText, win::UINT AFlags) {
  // Without an Application no box is shown and 0 is returned, which is none of the button results.
  return Application ? Application->MessageBox(AText, Application->Title(), AFlags) : 0;
}

uint8_t HighestStateBelowFour(uint8_t ASet) {
  // Bits above 3 are ignored. A set of 5 (bits 0 and 2) gives 2, while 16 or an empty set gives
  // 255.
  for (int32_t state = 3; state >= 0; --state)
    if (ASet & (1u << state)) return uint8_t(state);
  return 255;
}

int32_t ScaleToScreenDpi(int32_t AValue, int32_t ABaseDpi) {
  if (ABaseDpi == 0) return AValue;
  const int32_t dpi = Screen ? Screen->PixelsPerInch() : 96;
  // The default rounding mode takes halves to the even neighbour.
  const double rounded = std::nearbyint(double(AValue) * dpi / ABaseDpi);
  constexpr double kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  // Clamped while still a double, because converting an out-of-range value to int32_t is
  // undefined.
  return int32_t(std::clamp(rounded, kMin, kMax));
}
