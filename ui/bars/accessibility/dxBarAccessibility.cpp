/*
 * Provides keyboard navigation and key tips for dock sites, toolbars, menus and the mark, through
 * a tree of accessibility helpers. A helper works out its parent, children, bounds and state from
 * the live window when asked, and answers null or empty once its owner is gone. A navigation key
 * goes to ProcessNavKey of the window's helper, which offers it to the selected item or moves the
 * selection through the shared navigation controller. Key tips are gathered down the same tree and
 * then made unique as one list. Where a call may close the window, the helper is kept alive and
 * the window is checked before further use.
 */
#include "ui/bars/accessibility/dxBarAccessibility.h"

#include <utility>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/bars/windows/dxBarViewInfo.h"
#include "ui/lookandfeel/cxClasses.h"

using namespace win;

namespace {

// Intervals that merely touch do not overlap: 0 to 10 and 10 to 20 give false, so entries of
// adjoining rows do not count as lying in one row.
bool IntervalsOverlap(int32_t A1, int32_t A2, int32_t B1, int32_t B2) { return A1 < B2 && B1 < A2; }

// Whether C lies from S in ADirection as a spatial move counts it.
bool LiesInDirection(const TRect& S, const TRect& C, int32_t ADirection) {
  // Left and right ask just that the edges differ, not on which side the candidate lies. From an
  // entry at 10, one at 50 also passes for left, and FindNearestInDirection chooses among them,
  // wrapping or not. Up and down accept a candidate only if it lies wholly beyond the source's
  // edge.
  switch (ADirection) {
    case dxNavLeft: return IntervalsOverlap(S.Top, S.Bottom, C.Top, C.Bottom) && C.Left != S.Left;
    case dxNavRight: return IntervalsOverlap(S.Top, S.Bottom, C.Top, C.Bottom) && C.Right != S.Right;
    case dxNavUp: return IntervalsOverlap(S.Left, S.Right, C.Left, C.Right) && C.Bottom <= S.Top;
    case dxNavDown: return IntervalsOverlap(S.Left, S.Right, C.Left, C.Right) && C.Top >= S.Bottom;
    default: return false;
  }
}

// The first AMaxChars code points of AText.
std::string FirstCharacters(const std::string& AText, int32_t AMaxChars) {
  // pos is a byte offset that moves one whole code point at a time, so the cut cannot split a
  // multi-byte character. A shorter text comes back whole.
  size_t pos = 0;
  for (int32_t n = 0; n < AMaxChars && pos < AText.size(); ++n) Utf8NextCodePoint(AText, pos);
  return AText.substr(0, pos);
}

// Pads the number to the width of the count. Among 12 equal key tips the third gets "03" and the
// last "12". Without the zero, "1" would be the beginning of "12" and the two tips could not be
// told apart while typing.
std::string NumberSuffix(size_t ANumber, size_t ACount) {
  std::string digits = std::to_string(ANumber);
  const size_t width = std::to_string(ACount).size();
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The cast is unchecked, so a list passed to the key tip routines may hold nothing but
// TdxBarKeyTipData.
TdxBarKeyTipData* KeyTipAt(TdxObjectList* AList, int32_t AIndex) {
  return static_cast<TdxBarKeyTipData*>(AList->Items(AIndex));
}

// The first entry of ABar that Right opens a list from.
TdxBarItemControl* FirstListOpener(TCustomdxBarControl* ABar) {
  TdxBarItemLinks* links = ABar->ItemLinks();
  for (int32_t i = 0; links && i < links->GetVisibleItemCount(); ++i) {
    TdxBarItemControl* c = links->VisibleItems(i)->Control();
    if (c && c->CanSelect() && c->GetEnabled() && c->WantsKey(VK_RIGHT)) return c;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the owner's reference

IdxBarAccessibilityHelper* TdxBarAccessibilityHelperRef::Acquire(TClass AClass, TObject* AOwner) {
  // Once Detach has run, no new helper is made. A getter called late in the owner's destruction
  // would otherwise create one for a dying object.
  if (helper_ || detached_) return helper_;
  // Nothing is stored on failure here or below, so a later call tries again.
  if (!AClass || !AClass->Create) return nullptr;
  TObject* object = AClass->Create(AOwner);
  auto* helper = dynamic_cast<IdxBarAccessibilityHelper*>(object);
  if (!helper) {
    delete object;
    return nullptr;
  }
  object_ = object;
  helper_ = helper;
  // A counted helper can be held by others, such as the key tip handlers, so this reference takes
  // a count of its own. counted_ tells Detach whether to release it or to delete it.
  if (auto* counted = dynamic_cast<TcxAccessibilityHelper*>(object)) {
    counted->AddRef();
    counted_ = true;
  }
  return helper_;
}

void TdxBarAccessibilityHelperRef::Detach() {
  // Set ahead of the early return, so that a reference which never had a helper also refuses to
  // make one afterwards.
  detached_ = true;
  if (!helper_) return;
  // Whatever kind of helper it is, the keyboard navigation must not keep it.
  IdxBarAccessibilityHelper* helper = helper_;
  DetachAccessibilityHelper(helper_);
  // The controller lets go while the object still exists. After the release below it could be left
  // pointing at freed memory.
  if (TdxBarNavigationController* nav = NavigationControllerInstance()) nav->DropElementReferences(helper);
  // object_ is emptied before the object goes, so a call back into this reference during the
  // destruction finds nothing to free a second time. Release need not end the object: a key tip
  // handler may still hold a count on it.
  TObject* object = std::exchange(object_, nullptr);
  if (counted_)
    static_cast<TcxAccessibilityHelper*>(object)->Release();
  else
    delete object;
}

// ---------------------------------------------------------------- TdxBarAccessibilityHelper

TdxBarNavigationController* TdxBarAccessibilityHelper::Navigation() { return NavigationControllerInstance(); }

// Reading Handle creates the window of a control that has none. The check keeps a mere question
// about state or bounds from doing that.
HWND TdxBarAccessibilityHelper::HandleOf(TWinControl* AControl) {
  return AControl && AControl->HandleAllocated() ? AControl->Handle() : nullptr;
}

TRect TdxBarAccessibilityHelper::ClientRectOnScreen(TWinControl* AWindow, const TRect& R) {
  return TRect(AWindow->ClientToScreen(R.TopLeft()), AWindow->ClientToScreen(R.BottomRight()));
}

// Invisibility is the one state reported. A window not yet created counts as invisible.
uint32_t TdxBarAccessibilityHelper::WindowState() {
  HWND wnd = OwnerWindow();
  return wnd && IsWindowVisible(wnd) ? 0 : STATE_SYSTEM_INVISIBLE;
}

// Answers a default rectangle when the window is invisible or its bounds cannot be read, so
// callers need no check of their own.
TRect TdxBarAccessibilityHelper::WindowBounds() {
  TRect r;
  if (!IsVisible() || !GetWindowRect(OwnerWindow(), &r)) return {};
  return r;
}

bool TdxBarAccessibilityHelper::IsButtonKey(uint16_t AKey) {
  return AKey == VK_RETURN || AKey == VK_ESCAPE || AKey == VK_SPACE;
}

TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::BarHelperOfObject(TObject* AObject) {
  IdxBarAccessibilityHelper* helper = nullptr;
  if (AObject) QueryBarAccessibilityHelper(AObject, helper);
  return dynamic_cast<TdxBarAccessibilityHelper*>(helper);
}

TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::HelperOfItemControl(TdxBarItemControl* AControl) {
  return AControl ? dynamic_cast<TdxBarAccessibilityHelper*>(AControl->GetIAccessibilityHelper()) : nullptr;
}

TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::GetParentHelper() {
  return dynamic_cast<TdxBarAccessibilityHelper*>(ParentHelper());
}

TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::GetChildHelper(int32_t AIndex) {
  return dynamic_cast<TdxBarAccessibilityHelper*>(ChildAt(AIndex));
}

TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::GetRootHelper() {
  return dynamic_cast<TdxBarAccessibilityHelper*>(TopmostHelper());
}

TRect TdxBarAccessibilityHelper::BoundsOnScreen() {
  TRect r;
  ScreenBoundsOf(0, r);
  return r;
}

bool TdxBarAccessibilityHelper::IsNavigationSelected() {
  TdxBarNavigationController* nav = Navigation();
  // The controller deals in IdxBarAccessibilityHelper pointers, so this is converted to that base
  // before the comparison.
  return nav && nav->GetSelectedObject() == static_cast<IdxBarAccessibilityHelper*>(this);
}

// Searches depth first. A helper that can be selected answers for itself and its children are not
// looked at, while an invisible one hides its whole branch. With ALast the children are taken from
// the end: of four, 3, 2, 1, 0.
TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::FirstSelectable(bool ALast) {
  if (!IsVisible()) return nullptr;
  if (CanBeSelected()) return this;
  const int32_t count = GetNavChildCount();
  for (int32_t k = 0; k < count; ++k)
    if (TdxBarAccessibilityHelper* child = GetNavChild(ALast ? count - 1 - k : k))
      if (TdxBarAccessibilityHelper* found = child->FirstSelectable(ALast)) return found;
  return nullptr;
}

// The start index itself is left out: from child 2 forward the search begins at 3. When the
// siblings are used up, the parent goes on from this helper's own place, so the walk climbs level
// by level. Going backward, each branch is entered from its end, which makes the order the exact
// reverse of going forward.
TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::FindNextSelectable(int32_t AStartIndex, bool AForward) {
  const int32_t step = AForward ? 1 : -1;
  const int32_t count = GetNavChildCount();
  for (int32_t i = AStartIndex + step; i >= 0 && i < count; i += step)
    if (TdxBarAccessibilityHelper* child = GetNavChild(i))
      if (TdxBarAccessibilityHelper* found = child->FirstSelectable(!AForward)) return found;
  if (TdxBarAccessibilityHelper* parent = GetParentHelper())
    return parent->FindNextSelectable(parent->GetNavChildIndex(this), AForward);
  // The top of the tree: round to its other end.
  return FirstSelectable(!AForward);
}

TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::GetNextInTabOrder(int32_t ADirection) {
  // The lowest bit of the direction decides: even goes forward, odd goes back. A helper without a
  // parent has no tab order.
  TdxBarAccessibilityHelper* parent = GetParentHelper();
  return parent ? parent->FindNextSelectable(parent->GetNavChildIndex(this), (ADirection & 1) == 0) : nullptr;
}

// Support is inherited: the question climbs the chain of key tip parents until one of them answers
// for itself. AWindows is cleared first, so a chain that ends without an answer leaves no old
// value with the caller.
bool TdxBarAccessibilityHelper::SupportsKeyTips(TdxBarKeyTipWindows*& AWindows) {
  AWindows = nullptr;
  TdxBarAccessibilityHelper* parent = GetKeyTipParent();
  return parent && parent->SupportsKeyTips(AWindows);
}

// Bar windows override this to hold back keys while an item's editor is open.
bool TdxBarAccessibilityHelper::AllowsChildNavigation(uint16_t) { return true; }

// There is no default answer here, nor in GetDefaultTarget. A class on which either may be called
// has to override it, or the call throws.
TdxBarManager* TdxBarAccessibilityHelper::GetOwnerBarManager() { throw EdxException(""); }

TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::GetDefaultTarget() { throw EdxException(""); }

void TdxBarAccessibilityHelper::CollectNeighbourCandidates(
    TdxBarAccessibilityHelper* ARoot, TdxBarAccessibilityHelper* ASource, int32_t ADirection, TList* AList,
    const std::function<TRect(TdxBarAccessibilityHelper*)>& ABoundsOf) {
  if (!ARoot || !ASource) return;
  const auto boundsOf = [&ABoundsOf](TdxBarAccessibilityHelper* AHelper) {
    return ABoundsOf ? ABoundsOf(AHelper) : AHelper->BoundsOnScreen();
  };
  // Walks the tree with a stack of its own. Children are pushed from last to first, so they come
  // off in their natural order and the list follows the order of the tree. The source is left out
  // but its children are still visited, and so are those of a selectable helper, unlike in
  // FirstSelectable.
  const TRect source = boundsOf(ASource);
  std::vector<TdxBarAccessibilityHelper*> pending{ARoot};
  while (!pending.empty()) {
    TdxBarAccessibilityHelper* h = pending.back();
    pending.pop_back();
    if (!h->IsVisible()) continue;
    // The cast settles which pointer goes into the untyped list. The address of the interface base
    // may differ from that of the helper itself.
    if (h != ASource && h->CanBeSelected() && LiesInDirection(source, boundsOf(h), ADirection))
      AList->Add(static_cast<IdxBarAccessibilityHelper*>(h));
    for (int32_t i = h->GetNavChildCount() - 1; i >= 0; --i)
      if (TdxBarAccessibilityHelper* child = h->GetNavChild(i)) pending.push_back(child);
  }
}

TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::NearestNeighbour(
    TdxBarAccessibilityHelper* ARoot, TdxBarAccessibilityHelper* ASource, TdxBarAccessibilityHelper* AFrom,
    int32_t ADirection, bool AWrap, const std::function<TRect(TdxBarAccessibilityHelper*)>& ABoundsOf) {
  TList candidates;
  CollectNeighbourCandidates(ARoot, ASource, ADirection, &candidates, ABoundsOf);
  // Candidates are chosen by their position relative to ASource, but the nearest is measured from
  // AFrom. They are the same unless the caller names another starting point.
  IdxBarAccessibilityHelper* from = AFrom ? AFrom : ASource;
  return dynamic_cast<TdxBarAccessibilityHelper*>(FindNearestInDirection(from, &candidates, ADirection, AWrap));
}

TdxBarAccessibilityHelper* TdxBarAccessibilityHelper::GetNeighbour(int32_t ADirection) {
  TdxBarNavigationController* nav = Navigation();
  // The distance is measured from the current selection, which may be another helper than this
  // one. With nothing selected, NearestNeighbour starts from this helper instead.
  auto* selected = dynamic_cast<TdxBarAccessibilityHelper*>(nav ? nav->GetSelectedObject() : nullptr);
  return NearestNeighbour(GetRootHelper(), this, selected, ADirection, true);
}

void TdxBarAccessibilityHelper::MakeSelected(bool) {
  // Selection at this level is just an entry in the controller, with the parent stored beside it.
  // Window and mark helpers add the change on screen in their overrides.
  if (TdxBarNavigationController* nav = Navigation()) nav->SetStoredSelection(this, GetParentHelper());
}

void TdxBarAccessibilityHelper::ClearSelected(IdxBarAccessibilityHelper*) {
  if (TdxBarNavigationController* nav = Navigation()) nav->SetStoredSelection(nullptr, nullptr);
}

// An assigned key tip wins over the default one, and either is cut to three characters: "ABCD"
// becomes "ABC". MakeKeyTipsUnique may lengthen it beyond three afterwards.
std::string TdxBarAccessibilityHelper::EffectiveKeyTip() {
  std::string tip = GetAssignedKeyTip();
  if (tip.empty()) tip = GetDefaultKeyTip();
  return FirstCharacters(tip, 3);
}

// The caller takes over the new object. AddKeyTipData passes it straight on to the list.
TdxBarKeyTipData* TdxBarAccessibilityHelper::CreateKeyTipData() {
  TdxBarKeyTipInfo info;
  GetKeyTipInfo(info);
  return new TdxBarKeyTipData(info);
}

std::function<void(bool)> TdxBarAccessibilityHelper::KeyTipHandler(
    std::function<void(TdxBarAccessibilityHelper*)> AAction) {
  // The key tip keeps its helper; a helper whose owner went meanwhile does nothing.
  AddRef();
  TComPtr<IcxAccessibilityHelper> keep(this);
  return [keep, AAction](bool) {
    // The static cast holds because keep was made from a helper of this class.
    auto* helper = static_cast<TdxBarAccessibilityHelper*>(keep->HelperObject());
    if (helper->IsOwnerObjectAlive()) AAction(helper);
  };
}

void TdxBarAccessibilityHelper::GetKeyTipInfo(TdxBarKeyTipInfo& AInfo) {
  AInfo = TdxBarKeyTipInfo();
  AInfo.KeyTip = EffectiveKeyTip();
  AInfo.Visible = IsVisible();
  AInfo.ExecuteProc = KeyTipHandler([](TdxBarAccessibilityHelper* AHelper) { AHelper->ExecuteKeyTip(); });
}

void TdxBarAccessibilityHelper::AddKeyTipData(TdxObjectList* AList) { AList->Add(CreateKeyTipData()); }

// A selectable child adds its own key tip and is not entered; any other child is passed through to
// what lies below it. Called on a dock site, this yields the key tips of the entries in its bars,
// not of the bars.
void TdxBarAccessibilityHelper::CollectChildKeyTips(TdxObjectList* AList) {
  if (!IsVisible()) return;
  for (int32_t i = 0; i < ChildTotal(); ++i) {
    TdxBarAccessibilityHelper* child = GetChildHelper(i);
    if (!child) continue;
    if (child->CanBeSelected())
      child->AddKeyTipData(AList);
    else
      child->CollectChildKeyTips(AList);
  }
}

// Gathering comes first and uniqueness second, since key tips from different bars can collide and
// have to be settled over the whole list.
void TdxBarAccessibilityHelper::CollectKeyTips(TdxObjectList* AList) {
  if (!AList) return;
  CollectChildKeyTips(AList);
  MakeKeyTipsUnique(AList);
}

// Equal key tips get numbers: A, A, B become A1, A2, B. A key tip that another begins with also
// grows, so A beside AB becomes A1. One change can cause the next: A beside A1 first becomes A1 as
// well, and then the two are numbered A11 and A12. Passes repeat until one changes nothing.
void TdxBarAccessibilityHelper::MakeKeyTipsUnique(TdxObjectList* AList) {
  const int32_t count = AList->Count();
  // The controller matches typed text in upper case, so tips differing only in case collide.
  const auto text = [AList](int32_t i) { return AnsiUpperCase(KeyTipAt(AList, i)->Info.KeyTip); };
  // The longer text must be strictly longer. Equal texts are the business of the numbering step.
  const auto begins = [](const std::string& AWhole, const std::string& APrefix) {
    return AWhole.size() > APrefix.size() && AWhole.compare(0, APrefix.size(), APrefix) == 0;
  };
  // Every change lengthens a key tip and a lone one grows only while another
  // still begins with it, so the passes come to an end; the bound is a guard.
  for (int32_t pass = 0; pass <= count * 8 + 64; ++pass) {
    bool changed = false;
    for (int32_t i = 0; i < count; ++i) {
      // Read afresh for each entry, so a change made earlier in the same pass is already taken
      // into account.
      const std::string tip = text(i);
      std::vector<int32_t> same;
      for (int32_t j = 0; j < count; ++j)
        if (text(j) == tip) same.push_back(j);
      if (same.size() > 1) {
        for (size_t k = 0; k < same.size(); ++k)
          KeyTipAt(AList, same[k])->Info.KeyTip += NumberSuffix(k + 1, same.size());
        changed = true;
        continue;
      }
      for (int32_t j = 0; j < count; ++j)
        if (j != i && begins(text(j), tip)) {
          KeyTipAt(AList, i)->Info.KeyTip += "1";
          changed = true;
          break;
        }
    }
    if (!changed) return;
  }
}

// Goes one key tip level up. If a scope is found from here, its key tips take over and the
// selection moves to this helper. If there is none, keyboard mode ends. The keeper holds this
// helper while the controller changes scope.
void TdxBarAccessibilityHelper::LeaveKeyTipScope() {
  TdxBarNavigationController* nav = Navigation();
  if (!nav) return;
  TdxBarHelperKeeper keep(this);
  IdxBarAccessibilityHelper* scope = nullptr;
  FindKeyTipScopeHelper(this, scope);
  if (scope) {
    nav->SetKeyTipScope(scope, {});
    nav->MoveSelection(false, this, nullptr);
  } else {
    nav->EndKeyboardMode();
  }
}

TdxBarKeyTipWindows* TdxBarAccessibilityHelper::GetKeyTipWindowsManager() {
  // Starts as null because the result of SupportsKeyTips is ignored: where key tips are not
  // supported, null is the answer.
  TdxBarKeyTipWindows* windows = nullptr;
  SupportsKeyTips(windows);
  return windows;
}

void TdxBarAccessibilityHelper::NotifyOwnerDestroyed() {
  TcxAccessibilityHelper::NotifyOwnerDestroyed();
  if (TdxBarNavigationController* nav = Navigation()) nav->DropElementReferences(this);
}

// ---------------------------------------------------------------- dock sites

TdxDockControl* TdxDockControlAccessibilityHelper::DockControl() const {
  // Answers null once the owner is gone. The methods below therefore ask for the dock anew and
  // test the result, and do not store the pointer between calls.
  return IsOwnerObjectAlive() ? dynamic_cast<TdxDockControl*>(OwnerObject()) : nullptr;
}

namespace {

// The bar windows of the dock's rows, row by row, column by column.
std::vector<TdxBarControl*> DockedBarWindows(TdxDockControl* ADock) {
  // Missing rows, columns and bar windows are passed over, so an index is a place in this list and
  // not a column number. ChildAt, ChildTotal and IndexOfChild build the list through this one
  // function, which keeps their numbering in step.
  std::vector<TdxBarControl*> bars;
  if (!ADock) return bars;
  for (int32_t r = 0; r < ADock->GetRowCount(); ++r)
    if (TdxDockRow* row = ADock->GetRow(r))
      for (int32_t c = 0; c < row->GetColCount(); ++c)
        if (TdxDockCol* col = row->GetCol(c); col && col->BarControl()) bars.push_back(col->BarControl());
  return bars;
}

}  // namespace

TdxBarManager* TdxDockControlAccessibilityHelper::GetOwnerBarManager() {
  TdxDockControl* dock = DockControl();
  return dock ? dock->BarManager() : nullptr;
}

TcxAccessibilityHelper* TdxDockControlAccessibilityHelper::ChildAt(int32_t AIndex) {
  const std::vector<TdxBarControl*> bars = DockedBarWindows(DockControl());
  return AIndex >= 0 && AIndex < int32_t(bars.size()) ? BarHelperOfObject(bars[AIndex]) : nullptr;
}

int32_t TdxDockControlAccessibilityHelper::ChildTotal() { return int32_t(DockedBarWindows(DockControl()).size()); }

int32_t TdxDockControlAccessibilityHelper::IndexOfChild(TcxAccessibilityHelper* AChild) {
  const std::vector<TdxBarControl*> bars = DockedBarWindows(DockControl());
  for (int32_t i = 0; AChild && i < int32_t(bars.size()); ++i)
    if (BarHelperOfObject(bars[i]) == AChild) return i;
  return -1;
}

HWND TdxDockControlAccessibilityHelper::OwnerWindow() { return HandleOf(DockControl()); }

void TdxDockControlAccessibilityHelper::ScreenBoundsOf(int32_t, TRect& ABounds) { ABounds = WindowBounds(); }

uint32_t TdxDockControlAccessibilityHelper::StateOf(int32_t) { return WindowState(); }

// ---------------------------------------------------------------- bar windows

TCustomdxBarControl* TCustomdxBarControlAccessibilityHelper::BarControl() const {
  return IsOwnerObjectAlive() ? dynamic_cast<TCustomdxBarControl*>(OwnerObject()) : nullptr;
}

int32_t TCustomdxBarControlAccessibilityHelper::ItemControlCount() {
  TCustomdxBarControl* bar = BarControl();
  return bar ? bar->ViewInfo()->ItemControlInfoCount() : 0;
}

// The item controls come first and the trailing child, if there is one, takes the number after
// them. With three items, 0 to 2 are items and 3 is the trailing child or null. An item index
// implies a live bar, since the count is 0 without one.
TcxAccessibilityHelper* TCustomdxBarControlAccessibilityHelper::ChildAt(int32_t AIndex) {
  const int32_t items = ItemControlCount();
  if (AIndex == items) return TrailingChild();
  if (AIndex < 0 || AIndex >= items) return nullptr;
  return HelperOfItemControl(BarControl()->ViewInfo()->ItemControlInfoAt(AIndex)->Control());
}

int32_t TCustomdxBarControlAccessibilityHelper::ChildTotal() { return ItemControlCount() + (TrailingChild() ? 1 : 0); }

int32_t TCustomdxBarControlAccessibilityHelper::IndexOfChild(TcxAccessibilityHelper* AChild) {
  // Tested first, because the trailing child need not be an item helper and the cast below would
  // then turn it into -1.
  if (AChild && AChild == TrailingChild()) return ItemControlCount();
  auto* item = dynamic_cast<TdxBarItemControlAccessibilityHelper*>(AChild);
  TCustomdxBarControl* bar = BarControl();
  if (!item || !bar || !item->ItemControl()) return -1;
  return bar->ViewInfo()->IndexOfItemControl(item->ItemControl());
}

HWND TCustomdxBarControlAccessibilityHelper::OwnerWindow() { return HandleOf(BarControl()); }

void TCustomdxBarControlAccessibilityHelper::ScreenBoundsOf(int32_t, TRect& ABounds) { ABounds = WindowBounds(); }

uint32_t TCustomdxBarControlAccessibilityHelper::StateOf(int32_t) { return WindowState(); }

bool TCustomdxBarControlAccessibilityHelper::AllowsChildNavigation(uint16_t) {
  TCustomdxBarControl* bar = BarControl();
  TdxBarItemControl* selected = bar ? bar->GetSelectedControl() : nullptr;
  // While the selected item's editor is open, the navigation keys are left to the editor.
  return !(selected && selected->IsEditWindowActive());
}

TdxBarAccessibilityHelper* TCustomdxBarControlAccessibilityHelper::GetLinkedBarHelper() { throw EdxException(""); }

void TCustomdxBarControlAccessibilityHelper::GetKeyTipPosition(TdxBarItemControl* AControl, TPoint& APoint,
                                                               uint8_t& AVertAlign, uint8_t& AHorzAlign) {
  TdxBarAccessibilityHelper* helper = HelperOfItemControl(AControl);
  const TRect r = helper ? helper->BoundsOnScreen() : TRect();
  // The anchor is the middle of the entry: from 100 to 140 it stands at 120. An entry without a
  // helper gives a default rectangle.
  APoint = TPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
  AVertAlign = 2;
  AHorzAlign = 2;
}

TdxBarAccessibilityHelper* TCustomdxBarControlAccessibilityHelper::GetNeighbourOfControl(TdxBarItemControl* AControl,
                                                                                         int32_t ADirection) {
  TdxBarAccessibilityHelper* source = HelperOfItemControl(AControl);
  // Searches below this bar alone and does not wrap, so an entry at the edge has no neighbour that
  // way. GetNeighbour, by contrast, searches from the root of the tree and does wrap.
  return source ? NearestNeighbour(this, source, source, ADirection, false) : nullptr;
}

void TCustomdxBarControlAccessibilityHelper::ReleaseSelection() {
  TCustomdxBarControl* bar = BarControl();
  if (!bar) return;
  // A bar that holds the focus has to give it up as well, which clearing the selection alone would
  // not ask for.
  if (bar->IsFocusedBar())
    bar->DeactivateIfFocused();
  else
    bar->SelectControl(nullptr);
}

// ---------------------------------------------------------------- toolbar windows

TdxBarControl* TdxBarControlAccessibilityHelper::Toolbar() const { return dynamic_cast<TdxBarControl*>(BarControl()); }

TdxBarManager* TdxBarControlAccessibilityHelper::GetOwnerBarManager() {
  TdxBarControl* bar = Toolbar();
  if (!bar) return nullptr;
  return bar->Bar() ? bar->Bar()->GetBarManager() : bar->GetBarManager();
}

TdxBarAccessibilityHelper* TdxBarControlAccessibilityHelper::TrailingChild() {
  TdxBarControl* bar = Toolbar();
  TdxBarCaptionButtons* buttons = bar && bar->Bar() ? bar->Bar()->CaptionButtons() : nullptr;
  return buttons ? BarHelperOfObject(buttons) : nullptr;
}

TcxAccessibilityHelper* TdxBarControlAccessibilityHelper::ParentHelper() {
  TdxBarControl* bar = Toolbar();
  // An undocked bar has no parent and is the top of its own tree, so a walk in tab order from one
  // of its entries goes round within the bar.
  if (!bar || bar->DockingStyle() == dsNone) return nullptr;
  return BarHelperOfObject(bar->DockControl());
}

bool TdxBarControlAccessibilityHelper::ProcessNavKey(uint16_t& AKey) {
  TdxBarControl* bar = Toolbar();
  if (!bar) return false;
  // Right in a drop-down drawn as a menu opens a list, highlighted or not:
  // with nothing highlighted, the first entry that has one opens it.
  if (AKey == VK_RIGHT && bar->HasMenuStyleItems() && !bar->GetSelectedControl())
    if (TdxBarItemControl* opener = FirstListOpener(bar)) {
      // Selecting the entry may bring the bar down. If it does, the key counts as handled and the
      // bar is not touched again.
      TcxScopedObjectLink alive(bar);
      bar->SelectControl(opener);
      return !alive.Alive() || bar->SendKeyToSelectedControl(AKey);
    }
  // A vertical bar is worked like a horizontal one turned on its side: Down means the next entry
  // and is passed on as Right. AKey belongs to the caller, who sees the turned key when this
  // method answers false.
  if (bar->IsVertical()) {
    switch (AKey) {
      case VK_LEFT: AKey = VK_UP; break;
      case VK_UP: AKey = VK_LEFT; break;
      case VK_RIGHT: AKey = VK_DOWN; break;
      case VK_DOWN: AKey = VK_RIGHT; break;
      default: break;
    }
  }
  return bar->SendKeyToSelectedControl(AKey);
}

void TdxBarControlAccessibilityHelper::MakeSelected(bool) {
  TdxBarControl* bar = Toolbar();
  if (!bar) return;
  // Keyboard mode starts with no menu open: a sub-item selected next only shows as selected.
  bar->NavigationFlag = false;
  bar->ActivateKeyboardMode(nullptr);
}

void TdxBarControlAccessibilityHelper::ClearSelected(IdxBarAccessibilityHelper* ANext) {
  // Hiding can end the bar and with it the bar's hold on this helper. The bar is looked up after
  // the base call for the same reason.
  TdxBarHelperKeeper keep(this);
  TdxBarAccessibilityHelper::ClearSelected(ANext);
  if (TdxBarControl* bar = Toolbar()) bar->Hide();
}

TdxBarAccessibilityHelper* TdxBarControlAccessibilityHelper::GetNeighbourOfControl(TdxBarItemControl* AControl,
                                                                                   int32_t ADirection) {
  TdxBarControl* bar = Toolbar();
  if (!bar || !AControl) return nullptr;
  // Directions are turned here in the same way as ProcessNavKey turns keys, so Down on a vertical
  // bar looks for the next link. The range check keeps any other value from indexing the table.
  if (bar->IsVertical()) {
    static constexpr int32_t kTurned[4] = {dxNavUp, dxNavLeft, dxNavDown, dxNavRight};
    if (ADirection >= dxNavLeft && ADirection <= dxNavDown) ADirection = kTurned[ADirection];
  }
  TdxBarItemLinks* links = bar->ItemLinks();
  TdxBarItemLink* target = nullptr;
  // Left and right follow the order of the links, whatever the entries' places on screen. Up and
  // down fall back on the base's search by position.
  if (ADirection == dxNavLeft)
    target = links ? links->GetPrevSelectableLink(AControl->ItemLink(), false) : nullptr;
  else if (ADirection == dxNavRight)
    target = links ? links->GetNextSelectableLink(AControl->ItemLink(), false) : nullptr;
  else
    return TCustomdxBarControlAccessibilityHelper::GetNeighbourOfControl(AControl, ADirection);
  return target ? HelperOfItemControl(target->Control()) : nullptr;
}

void TdxBarControlAccessibilityHelper::GetKeyTipRowPosition(int32_t& AY, uint8_t& AVertAlign) {
  // The caption buttons' key tips stand in one row across the middle of the buttons.
  TdxBarAccessibilityHelper* buttons = TrailingChild();
  const TRect r = buttons ? buttons->BoundsOnScreen() : TRect();
  AY = r.Top + r.Height() / 2;
  AVertAlign = 2;
}

// ---------------------------------------------------------------- menu windows

TdxBarSubMenuControl* TdxBarSubMenuControlAccessibilityHelper::Menu() const {
  return dynamic_cast<TdxBarSubMenuControl*>(BarControl());
}

TdxBarManager* TdxBarSubMenuControlAccessibilityHelper::GetOwnerBarManager() {
  TdxBarSubMenuControl* menu = Menu();
  if (!menu) return nullptr;
  return menu->ItemLinks() ? menu->ItemLinks()->BarManager() : menu->GetBarManager();
}

TCustomdxBarControl* TdxBarSubMenuControlAccessibilityHelper::GetBarWindow() {
  TdxBarSubMenuControl* menu = Menu();
  if (!menu) return nullptr;
  // The window registered with the links comes first; the menu stands in when there are no links
  // or no such window.
  return menu->ItemLinks() && menu->ItemLinks()->BarControl ? menu->ItemLinks()->BarControl : menu;
}

namespace {

bool IsLastVisibleLink(TdxBarItemLinks* ALinks, TdxBarItemControl* AControl) {
  // An empty list is ruled out first: its count - 1 is -1, which would match a -1 answer for a
  // link that was not found.
  if (!ALinks || !AControl || ALinks->GetVisibleItemCount() == 0) return false;
  return ALinks->VisibleIndexOf(AControl->ItemLink()) == ALinks->GetVisibleItemCount() - 1;
}

// GetKeyState sets the top bit of its 16-bit result while the key is down, which makes the value
// negative.
bool KeyHeld(int AKey) { return GetKeyState(AKey) < 0; }

}  // namespace

bool TdxBarSubMenuControlAccessibilityHelper::ProcessNavKey(uint16_t& AKey) {
  TdxBarSubMenuControl* menu = Menu();
  if (!menu) return false;
  // The steps below can close the menu. The keeper holds this helper through them, and the link
  // tells whether the menu is still there to be used.
  TdxBarHelperKeeper keep(this);
  TcxScopedObjectLink alive(menu);
  menu->StopAnimation();
  const bool shift = KeyHeld(VK_SHIFT);
  // A menu that hides rarely used entries shows them all before the selection moves past its end.
  if (menu->HasMark()) {
    // Ctrl+Down shows the hidden entries from wherever the selection is. Plain Down or Tab does so
    // just on the last visible entry.
    if (AKey == VK_DOWN && KeyHeld(VK_CONTROL)) {
      menu->SetMarkState(2);
      return true;
    }
    const bool plainTab = AKey == VK_TAB && !shift && !KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU);
    if ((AKey == VK_DOWN || plainTab) && IsLastVisibleLink(menu->ItemLinks(), menu->GetSelectedControl())) {
      menu->SetMarkState(2);
      // Once: a menu that stays collapsed must not be expanded again and again.
      if (alive.Alive() && !menu->HasMark()) {
        // The key is run again so that the selection lands on an entry that has just appeared. The
        // mark is gone by now, so the inner call cannot enter this branch and goes no deeper.
        uint16_t down = VK_DOWN;
        ProcessNavKey(down);
      }
      return true;
    }
  }
  // Tab becomes Down and Shift+Tab becomes Up before the selected item sees the key. byTab
  // remembers where the key came from, for MoveSelection.
  const bool byTab = AKey == VK_TAB;
  if (byTab) AKey = shift ? VK_UP : VK_DOWN;
  // The selected item has the first say. A menu that died while handling the key also counts as
  // having handled it, and nothing after this may touch it.
  if (menu->SendKeyToSelectedControl(AKey) || !alive.Alive()) return true;
  switch (AKey) {
    case VK_LEFT:
    case VK_RIGHT: MoveHorizontally(AKey == VK_LEFT); break;
    case VK_UP:
    case VK_DOWN: MoveVertically(AKey == VK_UP, byTab); break;
    default: break;
  }
  // As long as there is a menu, the key counts as handled, including one it has no use for, so it
  // does not travel on to another window.
  return true;
}

TdxBarItemLink* TdxBarSubMenuControlAccessibilityHelper::GetAdjacentLink(TdxBarItemLink* ALink, bool AForward) {
  TdxBarSubMenuControl* menu = Menu();
  TdxBarItemLinks* links = menu ? menu->ItemLinks() : nullptr;
  if (!links) return nullptr;
  // With nothing selected the walk starts at the first selectable entry whatever the direction, so
  // Up in a fresh menu also lands at the top.
  if (!ALink) return links->GetFirstSelectableLink();
  return AForward ? links->GetNextSelectableLink(ALink, false) : links->GetPrevSelectableLink(ALink, false);
}

void TdxBarSubMenuControlAccessibilityHelper::MoveVertically(bool AUp, bool AByTab) {
  TdxBarSubMenuControl* menu = Menu();
  TdxBarNavigationController* nav = Navigation();
  if (!menu || !nav || !menu->ItemLinks()) return;
  TdxBarItemControl* selected = menu->GetSelectedControl();
  TdxBarItemLink* next = nullptr;
  if (selected)
    next = GetAdjacentLink(selected->ItemLink(), !AUp);
  else if (menu->ItemLinks()->GetVisibleItemCount() > 0)
    next = GetAdjacentLink(nullptr, true);
  // MoveSelection takes the new helper before the old one. Without a next link the selection stays
  // where it is.
  if (next) nav->MoveSelection(AByTab, HelperOfItemControl(next->Control()), HelperOfItemControl(selected));
}

void TdxBarSubMenuControlAccessibilityHelper::MoveHorizontally(bool ALeft) {
  TdxBarSubMenuControl* menu = Menu();
  TdxBarNavigationController* nav = Navigation();
  if (!menu || !nav) return;
  TdxBarHelperKeeper keep(this);
  // An entry beside the selected one in the tree comes first, and the keys leave the menu when
  // there is none. The old entry is cleared before the new one is selected: the base ClearSelected
  // empties the stored selection, so the other order would wipe out the new one.
  if (TdxBarAccessibilityHelper* selected = HelperOfItemControl(menu->GetSelectedControl())) {
    TdxBarAccessibilityHelper* neighbour = selected->GetNeighbour(ALeft ? dxNavLeft : dxNavRight);
    if (neighbour && neighbour != selected) {
      selected->ClearSelected(neighbour);
      neighbour->MakeSelected(false);
      return;
    }
  }
  TCustomdxBarControl* root = RootNonMenuBarControl(menu);
  // The root bar's own selection is where the key goes on; without one the
  // controller would hand the key back to this menu.
  auto fromRoot = [&](WORD AKey) {
    if (!root || (root->GetBehaviorFlags() & 0x40) || !root->GetSelectedControl()) return;
    // The key is handed on as if it had been pressed on the root bar's selected entry, so the bar
    // itself decides where the selection goes.
    nav->ProcessNavigationKey(AKey, TShiftState(), HelperOfItemControl(root->GetSelectedControl()),
                              BarHelperOfObject(root));
  };
  // Right leaves the menu through the root bar alone. The steps below deal with Left, which can
  // also lead back to the entry that opened this menu.
  if (!ALeft) {
    fromRoot(VK_RIGHT);
    return;
  }
  TCustomdxBarControl* opener = menu->GetParentBarControl();
  if (!opener || opener == menu || !opener->GetSelectedControl()) return;
  // Opened from a menu, or from a drop-down drawn as one: back to its entry.
  if (opener->GetBarKind() == 2 || opener->HasMenuStyleItems()) {
    menu->CloseThroughParentSelection();
    return;
  }
  if (!root) return;
  if (root->IsVertical()) {
    // From a vertical bar, Left closes the menu. It does so as an Escape key press sent to the
    // menu's window, so the closing takes the usual path of that key.
    if (menu->HandleAllocated()) SendMessage(menu->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    return;
  }
  fromRoot(VK_LEFT);
}

TdxBarAccessibilityHelper* TdxBarSubMenuControlAccessibilityHelper::GetKeyTipParent() {
  TdxBarSubMenuControl* menu = Menu();
  TCustomdxBarControl* opener = menu ? menu->GetParentBarControl() : nullptr;
  // A menu that names itself as its opener has no key tip parent. Following it could send the
  // climb in SupportsKeyTips round in a circle.
  if (!opener || opener == menu) return nullptr;
  return HelperOfItemControl(opener->GetSelectedControl());
}

void TdxBarSubMenuControlAccessibilityHelper::LeaveKeyTipScope() {
  TdxBarSubMenuControl* menu = Menu();
  TdxBarNavigationController* nav = Navigation();
  if (!menu || !nav) return;
  TdxBarHelperKeeper keep(this);
  // Parent and scope are looked up before the Escape below, because both are found through the bar
  // that opened the menu, and a closed menu may no longer lead there.
  TdxBarAccessibilityHelper* parent = GetKeyTipParent();
  IdxBarAccessibilityHelper* scope = nullptr;
  if (parent) FindKeyTipScopeHelper(parent, scope);
  if (!scope) scope = parent;
  // Watches the object behind the parent helper. If closing the menu takes that object along, the
  // scope found through it is given up and the controller is handed null.
  TcxScopedObjectLink parentAlive(parent ? parent->OwnerObject() : nullptr);
  if (menu->HandleAllocated()) SendMessage(menu->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  // The scope lies up the chain that opened the menu; it outlives the menu's closing.
  if (parent && !parentAlive.Alive()) scope = nullptr;
  nav->SetKeyTipScope(scope, {});
}

void TdxBarSubMenuControlAccessibilityHelper::GetKeyTipPosition(TdxBarItemControl* AControl, TPoint& APoint,
                                                                uint8_t& AVertAlign, uint8_t& AHorzAlign) {
  TdxBarSubMenuControl* menu = Menu();
  TdxBarAccessibilityHelper* helper = HelperOfItemControl(AControl);
  const TRect r = helper ? helper->BoundsOnScreen() : TRect();
  TdxBarPainter* painter = menu ? menu->Painter() : nullptr;
  // Anchored half of the painter's field metric in from the left edge, not at the middle of the
  // entry as on a toolbar. Without a painter it stands at the edge itself.
  APoint = TPoint(r.Left + (painter ? painter->SubMenuFieldMetric(menu->FontRowHeight()) / 2 : 0),
                  r.Top + r.Height() / 2);
  AVertAlign = 1;
  AHorzAlign = 1;
}

void TdxBarSubMenuControlAccessibilityHelper::ReleaseSelection() {
  // A menu just clears its selection and does not deactivate a focused bar, as the base version
  // would.
  if (TdxBarSubMenuControl* menu = Menu()) menu->SelectControl(nullptr);
}

// ---------------------------------------------------------------- the application menu and its extra pane

IdxBarApplicationMenuWindow* TdxBarApplicationMenuControlAccessibilityHelper::Parts() const {
  // A cast across to a second interface of the same window. It gives null for a menu without these
  // parts, and callers test for that.
  return dynamic_cast<IdxBarApplicationMenuWindow*>(Menu());
}

TdxBarAccessibilityHelper* TdxBarApplicationMenuControlAccessibilityHelper::TrailingChild() {
  IdxBarApplicationMenuWindow* parts = Parts();
  return parts ? BarHelperOfObject(parts->GetExtraPaneDockControl()) : nullptr;
}

void TdxBarApplicationMenuControlAccessibilityHelper::GetKeyTipPosition(TdxBarItemControl* AControl, TPoint& APoint,
                                                                        uint8_t& AVertAlign, uint8_t& AHorzAlign) {
  IdxBarApplicationMenuWindow* parts = Parts();
  TdxBarItemLinks* buttons = parts ? parts->GetButtonLinks() : nullptr;
  // Entries of the button row are placed here, centred on the button. Everything else, a null
  // control included, takes the layout of an ordinary menu.
  if (!AControl || !buttons || buttons->IndexOf(AControl->ItemLink()) < 0) {
    TdxBarSubMenuControlAccessibilityHelper::GetKeyTipPosition(AControl, APoint, AVertAlign, AHorzAlign);
    return;
  }
  TdxBarAccessibilityHelper* helper = HelperOfItemControl(AControl);
  const TRect r = helper ? helper->BoundsOnScreen() : TRect();
  APoint = TPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
  AVertAlign = 2;
  AHorzAlign = 1;
}

std::vector<TdxBarItemLinks*> TdxBarApplicationMenuControlAccessibilityHelper::LinkGroups() {
  std::vector<TdxBarItemLinks*> groups;
  TdxBarSubMenuControl* menu = Menu();
  IdxBarApplicationMenuWindow* parts = Parts();
  if (!menu) return groups;
  // The order of the walk is the menu's own entries, then the pane, then the buttons. Groups with
  // nothing to visit are left out, so that the step from group to group in AdjacentInGroups does
  // not land on an empty one.
  if (TdxBarItemLinks* own = menu->ItemLinks(); own && own->GetVisibleItemCount() > 0) groups.push_back(own);
  if (!parts) return groups;
  // The pane's first link is its caption label: the pane counts with more than that.
  if (TdxBarItemLinks* pane = parts->GetExtraPaneLinks(); pane && pane->GetVisibleItemCount() > 1)
    groups.push_back(pane);
  if (TdxBarItemLinks* buttons = parts->GetButtonLinks(); buttons && buttons->GetVisibleItemCount() > 0)
    groups.push_back(buttons);
  return groups;
}

TdxBarItemLink* TdxBarApplicationMenuControlAccessibilityHelper::AdjacentInGroups(TdxBarItemLinks* AGroup,
                                                                                  TdxBarItemLink* ALink,
                                                                                  bool AForward, int32_t AFirstIndex) {
  if (!AGroup || !ALink) return nullptr;
  const std::vector<TdxBarItemLinks*> groups = LinkGroups();
  const int32_t count = int32_t(groups.size());
  // Stays -1 when AGroup itself was left out as empty. The walk then keeps to AGroup and does not
  // cross over.
  int32_t at = -1;
  for (int32_t i = 0; i < count; ++i)
    if (groups[size_t(i)] == AGroup) at = i;
  // A link whose control takes no selection (the pane's caption label) is
  // passed over in the walk's direction.
  const auto reachable = [AForward](TdxBarItemLinks* AIn, TdxBarItemLink* AFrom) {
    // The number of links bounds the steps, so a group in which nothing can be selected gives null
    // and does not send the search round for ever.
    for (int32_t n = AIn->Count(); AFrom && n > 0; --n) {
      if (AFrom->Control() && AFrom->Control()->CanSelect()) return AFrom;
      AFrom = AForward ? AIn->GetNextSelectableLink(AFrom, false) : AIn->GetPrevSelectableLink(AFrom, false);
    }
    return static_cast<TdxBarItemLink*>(nullptr);
  };
  const int32_t index = ALink->GetVisibleIndex();
  // Past the last fitting link the walk enters the next group at its top, and before AFirstIndex
  // it enters the previous one at its end. With three groups, forward from 2 leads to (2 + 1) % 3
  // = 0 and back from 0 leads to (0 - 1 + 3) % 3 = 2. With one group, both lead back into it.
  if (at >= 0 && AForward && index >= AGroup->GetFittingCount() - 1) {
    TdxBarItemLinks* next = groups[size_t((at + 1) % count)];
    if (TdxBarItemLink* first = reachable(next, next->GetFirstSelectableLink())) return first;
  } else if (at >= 0 && !AForward && index <= AFirstIndex) {
    TdxBarItemLinks* prev = groups[size_t((at - 1 + count) % count)];
    if (TdxBarItemLink* last = reachable(prev, prev->GetLastSelectableLink())) return last;
  }
  // Also reached from the edge of a group when the group beyond offers nothing selectable. The
  // search then goes on inside the present group.
  return reachable(AGroup, AForward ? AGroup->GetNextSelectableLink(ALink, false)
                                    : AGroup->GetPrevSelectableLink(ALink, false));
}

TdxBarItemLink* TdxBarApplicationMenuControlAccessibilityHelper::GetAdjacentLink(TdxBarItemLink* ALink,
                                                                                 bool AForward) {
  TdxBarSubMenuControl* menu = Menu();
  TdxBarItemLinks* own = menu ? menu->ItemLinks() : nullptr;
  if (!own) return nullptr;
  if (!ALink) return own->GetFirstSelectableLink();
  IdxBarApplicationMenuWindow* parts = Parts();
  TdxBarItemLinks* buttons = parts ? parts->GetButtonLinks() : nullptr;
  // The group is taken from the link: a button walks from the button row, any other link from the
  // menu's own column. The walk back out of the group starts at index 0 in both.
  return AdjacentInGroups(buttons && buttons->IndexOf(ALink) >= 0 ? buttons : own, ALink, AForward, 0);
}

TdxBarAccessibilityHelper* TdxBarApplicationMenuControlAccessibilityHelper::GetNeighbourOfControl(
    TdxBarItemControl* AControl, int32_t ADirection) {
  TdxBarSubMenuControl* menu = Menu();
  IdxBarApplicationMenuWindow* parts = Parts();
  if (!menu || !parts || !menu->ItemLinks()) return nullptr;
  TdxBarItemLinks* own = menu->ItemLinks();
  TdxBarItemLinks* pane = parts->GetExtraPaneLinks();
  // Up and down are decided by the pane's own selection, not by AControl. The first index is 1
  // there, because link 0 is the caption label. With nothing selected in the pane, the answer is
  // the first entry of the column, for either direction.
  if (ADirection == dxNavUp || ADirection == dxNavDown) {
    TCustomdxBarControl* paneWindow = pane ? pane->BarControl : nullptr;
    TdxBarItemControl* paneSelected = paneWindow ? paneWindow->GetSelectedControl() : nullptr;
    TdxBarItemLink* next = paneSelected ? AdjacentInGroups(pane, paneSelected->ItemLink(), ADirection == dxNavDown, 1)
                                        : own->GetFirstSelectableLink();
    return next ? HelperOfItemControl(next->Control()) : nullptr;
  }
  TdxBarAccessibilityHelper* source = HelperOfItemControl(AControl);
  if (!source) return nullptr;
  // The column's entries reach down to the end of the item area (of the whole
  // menu when the pane shows no entries), so that the pane's entries beside
  // them lie across from them.
  const bool paneShowsEntries = pane && pane->GetVisibleItemCount() > 1;
  const int32_t bottom =
      menu->ClientToScreen(TPoint(0, paneShowsEntries ? menu->LayoutRect().Bottom : menu->ClientRect().Bottom)).Y;
  const auto boundsOf = [own, bottom](TdxBarAccessibilityHelper* AHelper) {
    TRect r = AHelper->BoundsOnScreen();
    // With the bottom at 300, a column entry from 40 to 60 counts as 40 to 300. It then overlaps a
    // pane entry at 200 to 220, which would otherwise find nothing beside it. Other entries keep
    // their real bounds.
    if (auto* item = dynamic_cast<TdxBarItemControlAccessibilityHelper*>(AHelper))
      if (item->ItemControl() && own->IndexOf(item->ItemControl()->ItemLink()) >= 0) r.Bottom = bottom;
    return r;
  };
  return NearestNeighbour(this, source, source, ADirection, true, boundsOf);
}

TcxAccessibilityHelper* TdxBarExtraPaneDockControlAccessibilityHelper::ParentHelper() {
  TdxDockControl* dock = DockControl();
  // The pane's dock is a child of the menu's window, so its parent helper is the menu's. This is
  // the way up that matches TrailingChild of the application menu, which leads down to this dock.
  return dock ? BarHelperOfObject(dynamic_cast<TCustomdxBarControl*>(dock->Parent())) : nullptr;
}

TdxBarApplicationMenuControlAccessibilityHelper* TdxBarExtraPaneControlAccessibilityHelper::ApplicationMenuHelper() {
  TdxBarControl* bar = Toolbar();
  TdxDockControl* dock = bar ? bar->DockControl() : nullptr;
  return dock ? dynamic_cast<TdxBarApplicationMenuControlAccessibilityHelper*>(
                    BarHelperOfObject(dynamic_cast<TCustomdxBarControl*>(dock->Parent())))
              : nullptr;
}

bool TdxBarExtraPaneControlAccessibilityHelper::ProcessNavKey(uint16_t& AKey) {
  if (AKey == VK_TAB) {
    // Tab is turned into an arrow and false is returned, so the caller goes on with the new key.
    // The toolbar's own handling of keys is passed by.
    AKey = GetKeyState(VK_SHIFT) < 0 ? VK_UP : VK_DOWN;
    return false;
  }
  return TdxBarControlAccessibilityHelper::ProcessNavKey(AKey);
}

TdxBarAccessibilityHelper* TdxBarExtraPaneControlAccessibilityHelper::GetNeighbourOfControl(
    TdxBarItemControl* AControl, int32_t ADirection) {
  // The menu is asked because moves cross between its column, the pane and the buttons, which the
  // pane cannot see by itself. Outside such a menu the pane behaves like any toolbar.
  if (TdxBarApplicationMenuControlAccessibilityHelper* menu = ApplicationMenuHelper())
    return menu->GetNeighbourOfControl(AControl, ADirection);
  return TdxBarControlAccessibilityHelper::GetNeighbourOfControl(AControl, ADirection);
}

// ---------------------------------------------------------------- the mark

TdxBarControl* TdxBarControlMarkAccessibilityHelper::Toolbar() const {
  // The mark is not an object of its own: the toolbar owns this helper as well as its usual one.
  // The parent found through ParentHelper is therefore the helper of the very same owner.
  return IsOwnerObjectAlive() ? dynamic_cast<TdxBarControl*>(OwnerObject()) : nullptr;
}

TCustomdxBarControl* TdxBarControlMarkAccessibilityHelper::GetBarControl() { return Toolbar(); }

TdxBarManager* TdxBarControlMarkAccessibilityHelper::GetOwnerBarManager() {
  TdxBarControl* bar = Toolbar();
  return bar ? bar->GetBarManager() : nullptr;
}

TcxAccessibilityHelper* TdxBarControlMarkAccessibilityHelper::ParentHelper() { return BarHelperOfObject(Toolbar()); }

HWND TdxBarControlMarkAccessibilityHelper::OwnerWindow() { return HandleOf(Toolbar()); }

void TdxBarControlMarkAccessibilityHelper::ScreenBoundsOf(int32_t, TRect& ABounds) {
  TdxBarControl* bar = Toolbar();
  ABounds = bar && IsVisible() ? bar->GetMarkScreenRect() : TRect();
}

uint32_t TdxBarControlMarkAccessibilityHelper::StateOf(int32_t) {
  TdxBarControl* bar = Toolbar();
  TdxBarAccessibilityHelper* parent = GetParentHelper();
  // The mark has no window to ask, so its visibility is put together from the bar's helper, the
  // presence of a mark and a non-empty rectangle. Reported as invisible, it is passed over by the
  // selection walks.
  if (!bar || !parent || !parent->IsVisible() || !bar->HasMark() || bar->GetMarkRect().IsEmpty())
    return STATE_SYSTEM_INVISIBLE;
  return 0;
}

bool TdxBarControlMarkAccessibilityHelper::ProcessNavKey(uint16_t& AKey) {
  if (!Toolbar() || (AKey != VK_RETURN && AKey != VK_SPACE)) return false;
  TdxBarHelperKeeper keep(this);
  // The selection goes first, because GetMarkState answers 1 for as long as the mark is selected
  // and would hide the state set next. The toolbar is looked up again afterwards, in case clearing
  // brought it down.
  ClearSelected(nullptr);
  if (TdxBarControl* bar = Toolbar()) bar->SetMarkState(2);
  return true;
}

// Escape is accepted too, although ProcessNavKey answers false to it and so leaves it to the
// caller.
bool TdxBarControlMarkAccessibilityHelper::AcceptsNavKey(uint16_t AKey) { return IsButtonKey(AKey); }

void TdxBarControlMarkAccessibilityHelper::MakeSelected(bool ASetFocus) {
  TdxBarAccessibilityHelper::MakeSelected(ASetFocus);
  // The look of the mark follows from the selection through GetMarkState, so it is painted again
  // once the controller holds the new selection. ClearSelected below keeps the same order.
  if (TdxBarControl* bar = Toolbar()) bar->RepaintMark();
}

void TdxBarControlMarkAccessibilityHelper::ClearSelected(IdxBarAccessibilityHelper* ANext) {
  TdxBarAccessibilityHelper::ClearSelected(ANext);
  if (TdxBarControl* bar = Toolbar()) bar->RepaintMark();
}

// ---------------------------------------------------------------- the owners name their helpers

TClass TdxDockControl::GetAccessibilityHelperClass() { return TdxDockControlAccessibilityHelper::StaticClass(); }

IdxBarAccessibilityHelper* TdxDockControl::GetIAccessibilityHelper() {
  return accessibilityHelper_.Acquire(GetAccessibilityHelperClass(), this);
}

TClass TdxBarControl::GetAccessibilityHelperClass() { return TdxBarControlAccessibilityHelper::StaticClass(); }

TClass TdxBarControl::GetMarkAccessibilityHelperClass() {
  return TdxBarControlMarkAccessibilityHelper::StaticClass();
}

uint8_t TdxBarControl::GetMarkState() {
  // Get and not Acquire: asking for the state, as painting may do, must not create a helper.
  auto* mark = dynamic_cast<TdxBarAccessibilityHelper*>(markAccessibilityHelper_.Get());
  if (mark && mark->IsNavigationSelected()) return 1;
  return TCustomdxBarControl::GetMarkState();
}

IdxBarAccessibilityHelper* TdxBarControl::GetMarkAccessibilityHelper() {
  // During destruction an existing helper is still handed out, but a new one would be made for an
  // owner that is on its way out.
  if (HasState(bcsDestructionStarted)) return markAccessibilityHelper_.Get();
  return markAccessibilityHelper_.Acquire(GetMarkAccessibilityHelperClass(), this);
}

TClass TdxBarSubMenuControl::GetAccessibilityHelperClass() {
  return TdxBarSubMenuControlAccessibilityHelper::StaticClass();
}
