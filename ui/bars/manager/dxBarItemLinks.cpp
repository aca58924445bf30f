// Item links and their collections: effective values, the derived lists a
// bar window draws from, recent-use bookkeeping, keyboard searches and merging.
#include <algorithm>
#include <functional>

#include "platform/classes/filer.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/text.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/manager/dxBarLabels.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/dxCore.h"

namespace {

// Links place items on bars and menus: a link takes its caption, glyph, paint style and width from
// its own user values or from its item, and its collection derives from the links the nested
// available, candidate and visible lists. Refresh rebuilds these lists and has to run after a
// link's availability, visibility or recent order changes, before anyone asks for an index in
// them. Use counts and the recent order decide which candidates stay visible under a recent count.
// The three variables here carry the merging bar, the reset flag and the control maker between
// calls.
TdxBar* mergingBar = nullptr;
// While set, TdxBarItemLink::Assign looks for an item of the same name on the target manager's
// form instead of sharing the source's item.
bool resetting = false;
TdxBarCreateItemControlProc createItemControl = nullptr;

// Item kinds that arrive with later units are recognised by class name.
bool InheritsFromClassNamed(const TObject* AObject, std::string_view AName) {
  // Climbs from the object's own class through its parents, so descendants match as well. A null
  // object skips the loop and gives false, which lets GetWidth pass an item it has not checked.
  for (TClass c = AObject ? AObject->ClassType() : nullptr; c; c = c->Parent)
    if (AName == c->Name) return true;
  return false;
}

// A link without an item counts as no separator, since the cast of null gives null. The link
// itself must exist.
bool IsSeparatorLink(const TdxBarItemLink* ALink) {
  return dynamic_cast<TdxBarSeparator*>(ALink->GetItem()) != nullptr;
}

template <class V, class T>
int32_t IndexIn(const std::vector<V>& AList, const T* AValue) {
  auto it = std::find(AList.begin(), AList.end(), AValue);
  return it == AList.end() ? -1 : int32_t(it - AList.begin());
}

// An index outside the list gives null instead of an error, so callers may ask for a neighbour
// without checking the ends first.
template <class T>
T* ItemIn(const std::vector<T*>& AList, int32_t Index) {
  return Index >= 0 && Index < int32_t(AList.size()) ? AList[size_t(Index)] : nullptr;
}

// Drops every occurrence and keeps the order of the rest. A value that is not in the list changes
// nothing, so RemoveFromLists can call it for all lists alike.
template <class T>
void RemoveFrom(std::vector<T*>& AList, const T* AValue) {
  AList.erase(std::remove(AList.begin(), AList.end(), AValue), AList.end());
}

// The upper-case accelerator character of a caption: the character after a
// single "&"; 0 when none.
char32_t AcceleratorOf(const std::string& ACaption) {
  std::string caption = ACaption;
  // The position counts from one, so 0 means no accelerator. With position 2 the decoded text
  // starts at byte offset 1; the whole tail is decoded because the character may take several
  // UTF-8 bytes.
  const int32_t pos = FindAcceleratorPos(caption, false);
  if (pos <= 0 || size_t(pos) > caption.size()) return 0;
  const std::u32string text = Utf8ToUtf32(caption.substr(size_t(pos) - 1));
  return text.empty() ? 0 : CpUpperChar(text[0]);
}

// A link the keyboard may select: it has an item control and its item allows selection.
bool ControlCanBeSelected(const TdxBarItemLink* ALink) {
  return ALink->Control() && ALink->GetItem() && ALink->GetItem()->CanSelect;
}

// x / 100 rounded to nearest, a half to the even neighbour; x >= 0.
int32_t DivideBy100RoundHalfEven(int64_t x) {
  // 150 gives q 1 and r 50, and as q is odd the result is 2. 250 gives q 2 and r 50 and stays 2,
  // while 251 has r 51 and becomes 3.
  int64_t q = x / 100;
  const int64_t r = x % 100;
  if (r > 50 || (r == 50 && (q & 1) != 0)) ++q;
  return int32_t(q);
}

// Accepts a link outside a collection (null) and a collection without a window, so setters can
// call it without checks of their own.
void RebuildBarControl(TdxBarItemLinks* ALinks) {
  if (ALinks && ALinks->BarControl) ALinks->BarControl->RebuildBar();
}

}  // namespace

std::string LayoutSectionDelimiter(TdxBarStoringKind AKind) { return AKind == skRegistry ? "\\" : "."; }

void SetdxBarCreateItemControlProc(TdxBarCreateItemControlProc AProc) { createItemControl = AProc; }
TdxBarCreateItemControlProc dxBarCreateItemControlProc() { return createItemControl; }

// The maker has to be installed before the first control is asked for; without it this throws
// instead of returning null. The exception leaves through TdxBarItemLink::CreateControl, whose
// scope exit clears its re-entry flag.
TdxBarItemControl* dxBarCreateItemControl(TClass AControlClass, TCustomdxBarControl* ABarControl,
                                          TdxBarItemLink* ALink) {
  if (!createItemControl) throw EdxException("dxBarCreateItemControl: no item-control maker installed");
  return createItemControl(AControlClass, ABarControl, ALink);
}

TdxBar* dxBarMergingBar() { return mergingBar; }
void SetdxBarMergingBar(TdxBar* ABar) { mergingBar = ABar; }
bool dxBarResetting() { return resetting; }
void SetdxBarResetting(bool AValue) { resetting = AValue; }

// ---------------------------------------------------------------- link: life

TdxBarItemLink::TdxBarItemLink(TCollection* ACollection)
    : TcxInterfacedCollectionItem(ACollection), userGlyph_(std::make_unique<TBitmap>()) {
  // An edit of the bitmap made in place also ends here and turns udGlyph on. Code that must change
  // the bitmap without that effect takes the handler off first and puts it back afterwards.
  userGlyph_->OnChange = [this](TObject*) { UserGlyphChanged(); };
  if (TdxBarManager* m = GetBarManager()) UseCount = m->InitialUseCount();
}

TdxBarItemLink::~TdxBarItemLink() {
  // Whoever holds the link weakly (a deletion walking its selection) hears first.
  ClearObjectLinks(this);
  // recentOwner_ is set when a collection adds the link and stands in when Collection() gives no
  // owner, so the manager and the window can still be reached.
  TdxBarItemLinks* links = GetOwnerLinks() ? GetOwnerLinks() : recentOwner_;
  TdxBarManager* m = links ? links->BarManager() : nullptr;
  if (m && !m->InDestruction() && m->OnItemLinkDelete) m->OnItemLinkDelete(m, this);
  if (m && !m->InDestruction()) m->ForgetDraggedObject(this);
  // The window is touched only while it is live and not being destroyed itself. Its pointers to
  // this link and to the link's control are cleared before both go, or they would dangle.
  if (TCustomdxBarControl* window = links ? links->BarControl : nullptr;
      window && IsLiveBarControl(window) && !window->InState(csDestroying)) {
    if (control_ && window->GetSelectedControl() == control_) window->SetSelectedControl(nullptr);
    if (m && control_ && m->SelectedItemControl() == control_) m->StoreSelectedItemControl(nullptr);
    if (window->MouseLink == this) window->MouseLink = nullptr;
    if (window->LastSelectedLink == this) window->LastSelectedLink = nullptr;
  }
  DestroyControl();
  if (IdxBarItemDesigner* d = dxBarItemDesigner()) d->ForgetElement(this);
  // item_ is null before the item is told, so whatever RemoveLink sets off finds the link already
  // without an item.
  if (item_) std::exchange(item_, nullptr)->RemoveLink(this);
  // The collection looks at the whole link when it leaves.
  TdxBarItemLink::SetCollection(nullptr);
}

void TdxBarItemLink::SetCollection(TCollection* Value) {
  if (Value == Collection()) return;
  TcxInterfacedCollectionItem::SetCollection(Value);
  // A move to another collection needs no reset, because that collection's Notify overwrites the
  // field when it adds the link.
  if (!Value) recentOwner_ = nullptr;
}

TdxBarItemLinks* TdxBarItemLink::GetOwnerLinks() const { return dynamic_cast<TdxBarItemLinks*>(Collection()); }

TdxBarManager* TdxBarItemLink::GetBarManager() const {
  TdxBarItemLinks* links = GetOwnerLinks();
  return links ? links->BarManager() : nullptr;
}

TdxBarManager* TdxBarItemLink::GetBarManager() { return std::as_const(*this).GetBarManager(); }

TCustomdxBarControl* TdxBarItemLink::GetBarControl() const {
  TdxBarItemLinks* links = GetOwnerLinks();
  return links ? links->BarControl : nullptr;
}

TdxBarItem* TdxBarItemLink::GetItem() const {
  if (!LoadedItemName.empty() && !item_) {
    TdxBarItemLinks* links = GetOwnerLinks();
    TComponent* owner = links ? links->OwnerComponent() : nullptr;
    TdxBarManager* m = links ? links->BarManager() : nullptr;
    // While an inherited owner loads, the stored name is not yet resolved to an item, so it is
    // looked up on every call. The result is not kept: item_ stays null until SetItem runs.
    if (m && owner && owner->InState(csLoading) && owner->InState(csAncestor) && !owner->InState(csReading))
      return m->FindItemByName(LoadedItemName);
  }
  return item_;
}

// Leaves the old item and takes the new one inside an update of the collection. Null on a link
// that has an item deletes the link, so the caller must not use it afterwards. A refused item
// throws, and the link is then left without any item, because the old one was released before the
// question was asked.
void TdxBarItemLink::SetItem(TdxBarItem* AItem) {
  if (item_ == AItem) return;
  TdxBarItemLinks* links = GetOwnerLinks();
  TdxBarManager* m = GetBarManager();
  if (links) links->BeginUpdate();
  // Captures the collection and not the link, since the link may already be deleted when this
  // runs. It also runs when an exception leaves the method.
  TScopeExit endUpdate([links] {
    if (!links) return;
    links->EndUpdate();
    // The end of the update is a change of the whole collection: the lists
    // (whose refresh inside the update kept its separators) are pruned and a
    // shown bar window takes the link's control, as a new or moved link gets.
    if (links->UpdateCount() == 0) links->Update(nullptr);
  });
  DestroyControl();
  if (item_) std::exchange(item_, nullptr)->RemoveLink(this);
  if (!AItem) {
    delete this;
    return;
  }
  auto announce = [&] {
    // A count of 1 means that the update begun above is the only one. Inside a larger batch, as
    // from AddExistingItem, this single event is left out.
    if (links && links->UpdateCount() == 1 && m) m->DoItemLinkChange(this);
  };
  try {
    std::string refusal;
    if (links && !links->CanContainItem(AItem, refusal)) throw EdxException(refusal);
    item_ = AItem;
    AItem->AddLink(this);
    if (links) {
      // The lists must hold the link before ApplyMostRecentlyUsed, which asks for its candidate
      // and visible index. That call is skipped while the owner loads; ApplyLoadedData makes it
      // later for the links that have an item.
      links->Refresh();
      TComponent* owner = links->OwnerComponent();
      if (owner && !owner->InState(csLoading)) ApplyMostRecentlyUsed();
    }
  } catch (...) {
    announce();
    throw;
  }
  announce();
}

// ---------------------------------------------------------------- link: lists

int32_t TdxBarItemLink::GetVisibleIndex() const {
  TdxBarItemLinks* links = GetOwnerLinks();
  return links ? links->VisibleIndexOf(this) : -1;
}

int32_t TdxBarItemLink::GetCandidateIndex() const {
  TdxBarItemLinks* links = GetOwnerLinks();
  return links ? links->CandidateIndexOf(this) : -1;
}

bool TdxBarItemLink::IsVisibleAndAvailable() const {
  TdxBarItem* item = GetItem();
  // This asks about the link's own flag and its item, not about the window: a link that a recent
  // count keeps out of the visible list still passes.
  return item && item->IsItemAvailable() && visible_;
}

// ---------------------------------------------------------------- link: effective values

std::string TdxBarItemLink::GetCaption() const {
  TdxBarItem* item = GetItem();
  // The link's own value counts when its flag is set, and also when there is no item to ask.
  // GetGlyph and GetPaintStyle below follow the same rule.
  return HasUserDefine(udCaption) || !item ? userCaption_ : item->GetCaption();
}

TBitmap* TdxBarItemLink::GetGlyph() const {
  TdxBarItem* item = GetItem();
  return HasUserDefine(udGlyph) || !item ? userGlyph_.get() : item->Glyph();
}

TdxBarPaintStyle TdxBarItemLink::GetPaintStyle() const {
  TdxBarItem* item = GetItem();
  return HasUserDefine(udPaintStyle) || !item ? userPaintStyle_ : item->PaintStyle();
}

int32_t TdxBarItemLink::GetWidth() const {
  if (HasUserDefine(udWidth)) return userWidth_;
  TdxBarItem* item = GetItem();
  // Only edit items lend their width to the link. Other kinds, and a link without an item, give 0.
  return InheritsFromClassNamed(item, "TdxCustomBarEdit") ? item->Width() : 0;
}

// Gives the group start as it applies to the visible list, not the stored flag. Take links A, B
// and C, with B hidden and starting a group: for C at visible index 1 the scan begins right after
// A, finds B and makes C start the group. Hidden links have visible index -1 and answer with their
// own flag, so the recursion ends there.
bool TdxBarItemLink::GetBeginGroup() const {
  TdxBarItemLinks* links = GetOwnerLinks();
  if (!links) return beginGroup_;
  const int32_t v = GetVisibleIndex();
  // A link that is not shown reports its own flag. A shown one drops it directly after a
  // separator, which divides already, and the first visible link falls through to false because
  // nothing stands before it.
  if (beginGroup_ && v != 0) return v == -1 || !IsSeparatorLink(links->VisibleItems(v - 1));
  if (v <= 0) return false;
  // A centred or right-aligned control stands apart already: on a bar window
  // with option 0x10 no group start carries over to it.
  if (control_ && control_->Parent() && (control_->Parent()->GetBehaviorFlags() & 0x10) != 0) {
    const TdxBarItemAlign align = control_->GetAlign();
    if (align == iaCenter || align == iaRight) return false;
  }
  // A group start of hidden links between the previous visible link and this one carries over.
  for (int32_t i = links->IndexOf(links->VisibleItems(v - 1)) + 1; i < Index(); ++i)
    if (links->GetItem(i)->GetBeginGroup()) return true;
  return false;
}

// ---------------------------------------------------------------- link: setters

void TdxBarItemLink::ItemChanged() { Changed(false); }

void TdxBarItemLink::SetBeginGroup(bool Value) {
  if (beginGroup_ == Value) return;
  beginGroup_ = Value;
  RebuildBarControl(GetOwnerLinks());
  // This reaches the collection's Update with the link itself, which tells the manager but neither
  // refreshes the lists nor rebuilds the window. That is why the rebuild is asked for separately
  // above.
  ItemChanged();
}

void TdxBarItemLink::SetButtonGroup(TdxBarButtonGroupPosition Value) {
  if (buttonGroup_ == Value) return;
  buttonGroup_ = Value;
  // True reports a change of the whole collection, so Update refreshes the lists and rebuilds an
  // enabled window; no rebuild call is needed here.
  Changed(true);
}

void TdxBarItemLink::SetDistributed(bool Value) {
  if (distributed_ == Value) return;
  distributed_ = Value;
  if (TdxBarItemLinks* links = GetOwnerLinks()) {
    // A link is noted once, however often its flag flips. RemoveFromLists takes it out again when
    // the link leaves the collection.
    if (IndexIn(links->DistributedChangedLinks, this) < 0) links->DistributedChangedLinks.push_back(this);
  }
  Changed(true);
}

void TdxBarItemLink::SetPosition(TdxBarItemPosition Value) {
  if (position_ == Value) return;
  position_ = Value;
  Changed(true);
}

void TdxBarItemLink::SetViewLevels(TdxBarItemViewLevels Value) {
  // Unknown bits are dropped before the comparison, so a value that differs in those alone causes
  // no change.
  Value &= AllViewLevels;
  if (viewLevels_ == Value) return;
  viewLevels_ = Value;
  Changed(true);
}

void TdxBarItemLink::SetVisible(bool Value) {
  TdxBarItemLinks* links = GetOwnerLinks();
  TdxBarManager* m = GetBarManager();
  // During loading or a collection's Assign the value is only parked. ApplyLoadedData, or the end
  // of Assign, passes it to ApplyVisible once the items are in place.
  if ((m && m->InLoading()) || (links && links->Assigning())) {
    LoadedVisible = Value;
    return;
  }
  ApplyVisible(Value);
}

void TdxBarItemLink::ApplyVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  TdxBarManager* m = GetBarManager();
  // In the designer Refresh lists every link that has an item whatever its flag says, so the lists
  // and the control can stay as they are.
  if (!(m && m->InDesigner())) VisibleChanged();
  ItemChanged();
}

void TdxBarItemLink::VisibleChanged() {
  TdxBarItemLinks* links = GetOwnerLinks();
  if (!links) return;
  // The lists come first: MarkUsed and MoveToRecentEnd below both read the link's place in them.
  links->Refresh();
  if (IsVisibleAndAvailable()) {
    // A link shown again moves to the front of the recent order, so that a recent count does not
    // hide it at once. False keeps this from counting as a use.
    MarkUsed(false);
    if (links->BarControl) {
      CreateControl();
      links->BarControl->RebuildBar();
    }
  } else {
    MoveToRecentEnd();
    if (control_) {
      if (links->BarControl) links->BarControl->RebuildBar();
      DestroyControl();
    }
  }
}

void TdxBarItemLink::SetMostRecentlyUsed(bool Value) {
  if (mostRecentlyUsed_ == Value) return;
  mostRecentlyUsed_ = Value;
  ApplyMostRecentlyUsed();
  RebuildBarControl(GetOwnerLinks());
  ItemChanged();
}

// ---------------------------------------------------------------- link: user values

void TdxBarItemLink::NotifyUserDefineChanged(TdxBarUserDefines AChanged) {
  if (!control_) return;
  if (AChanged & UserDefineBit(udCaption)) control_->CaptionChanged();
  if (AChanged & UserDefineBit(udGlyph)) control_->ImageChanged();
  if (AChanged & UserDefineBit(udPaintStyle)) control_->PaintStyleChanged();
  if (AChanged & UserDefineBit(udWidth)) control_->WidthChanged();
}

void TdxBarItemLink::SetUserDefine(TdxBarUserDefines Value) {
  Value &= AllUserDefines;
  // The exclusive-or leaves the flags that differ, and no others are touched. Going from caption
  // and width to caption and glyph gives glyph and width: glyph is switched on and keeps its
  // stored bitmap, width is switched off and its value returns to 0.
  const TdxBarUserDefines changed = TdxBarUserDefines(userDefine_ ^ Value);
  if (!changed) return;
  for (TdxBarUserDefine flag : {udCaption, udGlyph, udPaintStyle, udWidth}) {
    if (!(changed & UserDefineBit(flag))) continue;
    if (Value & UserDefineBit(flag)) {
      userDefine_ |= UserDefineBit(flag);
      continue;
    }
    userDefine_ &= TdxBarUserDefines(~UserDefineBit(flag));
    switch (flag) {
      case udCaption: userCaption_.clear(); break;
      case udGlyph: {
        // Emptying the glyph must not switch its flag back on.
        TNotifyEvent onChange = std::exchange(userGlyph_->OnChange, nullptr);
        userGlyph_->SetSize(0, 0);
        userGlyph_->OnChange = std::move(onChange);
        break;
      }
      case udPaintStyle: userPaintStyle_ = psStandard; break;
      case udWidth: userWidth_ = 0; break;
    }
  }
  NotifyUserDefineChanged(changed);
  ItemChanged();
}

// Off, then on, so the control hears of the new value.
void TdxBarItemLink::SwitchUserDefineOn(TdxBarUserDefine AFlag) {
  // With the flag already on, SetUserDefine would see no difference and return without telling the
  // control. The bit is cleared directly in the field because SetUserDefine would also reset the
  // value just stored.
  const TdxBarUserDefines bit = UserDefineBit(AFlag);
  userDefine_ &= TdxBarUserDefines(~bit);
  SetUserDefine(TdxBarUserDefines(userDefine_ | bit));
}

void TdxBarItemLink::SetUserCaption(const std::string& Value) {
  if (userCaption_ == Value) return;
  userCaption_ = Value;
  SwitchUserDefineOn(udCaption);
}

void TdxBarItemLink::SetUserGlyph(TBitmap* Value) {
  if (Value == userGlyph_.get()) return;
  userGlyph_->Assign(Value);  // the glyph's change event switches udGlyph on
}

void TdxBarItemLink::UserGlyphChanged() { SwitchUserDefineOn(udGlyph); }

void TdxBarItemLink::SetUserPaintStyle(TdxBarPaintStyle Value) {
  // The comparison is with the effective style, so choosing the style the item already has leaves
  // the link following its item.
  if (Value == GetPaintStyle()) return;
  userPaintStyle_ = Value;
  SwitchUserDefineOn(udPaintStyle);
}

void TdxBarItemLink::SetUserWidth(int32_t Value) {
  // As with the paint style, the effective width is compared: for an edit item 100 wide, setting
  // 100 on a link without udWidth leaves the flag off, and the link goes on following the item.
  if (Value == GetWidth()) return;
  userWidth_ = Value;
  SwitchUserDefineOn(udWidth);
}

// ---------------------------------------------------------------- link: control

void TdxBarItemLink::CreateControl() {
  TCustomdxBarControl* window = GetBarControl();
  // Does nothing when a control exists or is being made, or when the link lacks an item or a
  // usable window, so callers may ask repeatedly. An item that names no control class for the
  // window's text direction leaves the link without a control.
  if (control_ || creatingControl_ || !item_ || !window || window->InState(csDestroying)) return;
  TClass controlClass = item_->GetControlClass(window->IsTextRotated());
  if (!controlClass) return;
  // A control that forces its bar window's handle rebuilds the bar, which
  // asks here again before control_ is set: that asking makes no second one.
  creatingControl_ = true;
  TScopeExit done([this] { creatingControl_ = false; });
  control_ = dxBarCreateItemControl(controlClass, window, this);
}

// control_ is null before the destructor runs, so code reached from there does not find a control
// that is half gone.
void TdxBarItemLink::DestroyControl() { delete std::exchange(control_, nullptr); }

void TdxBarItemLink::RecreateControl() {
  TdxBarManager* m = GetBarManager();
  // While bar updates are locked the present control stays as it is, rather than being destroyed
  // without a successor.
  if (m && m->IsBarsUpdateLocked()) return;
  DestroyControl();
  CreateControl();
}

// Layout runs inside painting, so the control only works out its parts
// again; repainting here would make every paint ask for the next one.
void TdxBarItemLink::SetItemRect(const TRect& Value) {
  if (itemRect_ == Value) return;
  itemRect_ = Value;
  if (control_) control_->CalcParts();
}

TPoint TdxBarItemLink::ScreenToItemPoint(const TPoint& P) const {
  TCustomdxBarControl* window = GetBarControl();
  TPoint p = window ? window->ScreenToClient(P) : P;
  // A client point of (50, 20) and an item rectangle starting at (40, 5) give (10, 15). Without a
  // window, P is taken to be in client coordinates already.
  return TPoint(p.X - itemRect_.Left, p.Y - itemRect_.Top);
}

// ---------------------------------------------------------------- link: recent use

int32_t TdxBarItemLink::GetRecentIndex() const {
  TdxBarItemLinks* links = GetOwnerLinks();
  // Outside a collection there is no list to hold a place in, so the index lives in
  // SavedRecentIndex. CopyRecentData can thus carry it over from a detached link.
  return links ? links->RecentIndexOf(this) : SavedRecentIndex;
}

void TdxBarItemLink::SetRecentIndex(int32_t Value) {
  TdxBarItemLinks* links = GetOwnerLinks();
  if (!links) {
    SavedRecentIndex = Value;
    return;
  }
  std::vector<TdxBarItemLink*>& recent = links->recentLinks_;
  const int32_t current = IndexIn(recent, this);
  if (current < 0) return;
  // The index names the final place: with A B C D, moving A to 2 first leaves B C D and then gives
  // B C A D. Clamping to the old size less one keeps the insertion valid in the list that is one
  // shorter after the erase.
  Value = std::clamp(Value, 0, int32_t(recent.size()) - 1);
  if (Value == current) return;
  recent.erase(recent.begin() + current);
  recent.insert(recent.begin() + Value, this);
  // The recent order decides which candidates fill a limited visible list, so the lists are worked
  // out again after the move.
  links->Refresh();
}

void TdxBarItemLink::BringToFront(bool ACount) {
  TdxBarItemLinks* links = GetOwnerLinks();
  // Where recent items are not in effect, neither the order nor the use count changes.
  if (!links || !links->UsesRecentItems()) return;
  SetRecentIndex(0);
  if (ACount) ++UseCount;
}

void TdxBarItemLink::MarkUsed(bool ACount) {
  if (!IsVisibleAndAvailable()) return;
  TdxBarItemLinks* links = GetOwnerLinks();
  if (!links) return;
  // Taken before BringToFront, whose refresh may bring the link into the visible list. A link that
  // was shown already needs no rebuild.
  const int32_t visibleBefore = GetVisibleIndex();
  BringToFront(ACount);
  if (GetCandidateIndex() < 0) return;
  if (visibleBefore < 0) RebuildBarControl(links);
  // A sub-item's link counts the use of its menu's commands too.
  TdxBarItem* upper = dynamic_cast<TdxBarItem*>(links->OwnerComponent());
  // A collection owned by neither an item nor a bar finds the item above it through the control
  // that opened its window. For a bar there is nothing above to count.
  if (!upper && !dynamic_cast<TdxBar*>(links->OwnerComponent()) && links->BarControl &&
      links->BarControl->OpeningItemControl)
    upper = links->BarControl->OpeningItemControl->GetItem();
  if (!upper) return;
  // The call climbs one menu level at a time, so a command used deep in nested menus also raises
  // the sub-items that lead to it.
  if (TdxBarItemLink* active = upper->GetActiveLink()) active->GetSourceLink()->MarkUsed(ACount);
}

void TdxBarItemLink::MoveToRecentEnd() {
  TdxBarItemLinks* links = GetOwnerLinks();
  if (!links) return;
  // Read before the move, because at the end of the recent order the link may drop out of the
  // visible list and the window must then be rebuilt.
  const bool wasVisible = GetVisibleIndex() >= 0;
  SetRecentIndex(links->RecentItemCount() - 1);
  if (wasVisible) RebuildBarControl(links);
}

// Sets the starting rank: a link flagged as recently used gets the manager's initial count and
// moves to the front, without that counting as a use; any other gets 0 and goes to the end.
void TdxBarItemLink::ApplyMostRecentlyUsed() {
  if (mostRecentlyUsed_) {
    TdxBarManager* m = GetBarManager();
    UseCount = m ? m->InitialUseCount() : 0;
    MarkUsed(false);
  } else {
    UseCount = 0;
    MoveToRecentEnd();
  }
}

void TdxBarItemLink::CopyRecentData(TdxBarItemLink* ASource) {
  if (!ASource) return;
  UseCount = ASource->UseCount;
  // The source's place is clamped to this collection's size, so place 7 in a list of five becomes
  // 4.
  SetRecentIndex(ASource->GetRecentIndex());
}

// ---------------------------------------------------------------- link: editing

void TdxBarItemLink::PassBeginGroupToNext() {
  TdxBarItemLinks* links = GetOwnerLinks();
  if (!item_ || !links) return;
  const int32_t c = GetCandidateIndex();
  if (c < 0 || c >= links->CandidateItemCount() - 1) return;
  TdxBarItemLink* next = links->CandidateItems(c + 1);
  // Readies the next candidate to stand where this link stands. As the new first one it needs no
  // group start; further along it takes over the start this link had, or the group would lose its
  // beginning.
  if (c == 0) {
    if (next->GetBeginGroup()) next->SetBeginGroup(false);
  } else if (GetBeginGroup() && !next->GetBeginGroup()) {
    next->SetBeginGroup(true);
  }
}

bool TdxBarItemLink::MatchesAccelerator(win::WORD AKey, TShiftState AShift) {
  TdxBarItem* item = GetItem();
  if (!item || !item->CanUseAccelerator(this) || AShift.Contains(ssCtrl)) return false;
  const char32_t ch = AcceleratorOf(GetCaption());
  if (ch == 0) return false;
  // Digit keys have the codes of their characters, so they are compared directly, and with no
  // shift key held. FindLinkByAccelerator has already taken Alt out of the state.
  if (ch >= U'0' && ch <= U'9') return AKey == ch && AShift.Empty();
  // VkKeyScan takes a single UTF-16 unit, so a character beyond that range cannot be looked up.
  if (ch > 0xFFFF) return false;
  const win::SHORT scan = win::VkKeyScan(char16_t(ch));
  // -1 means that the keyboard layout has no key for the character. The low byte is the key code;
  // the high byte with the shift state is dropped, so a letter matches with or without Shift.
  return scan != -1 && AKey == win::WORD(scan & 0xFF);
}

void TdxBarItemLink::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxBarItemLink*>(Source);
  if (!source) {
    TcxInterfacedCollectionItem::Assign(Source);
    return;
  }
  Data = source->Data;
  // The user values are copied straight into the fields, and the glyph with its handler off,
  // because the setters would switch the user flags on. SetUserDefine below then settles the
  // flags.
  userCaption_ = source->userCaption_;
  {
    TNotifyEvent onChange = std::exchange(userGlyph_->OnChange, nullptr);
    userGlyph_->Assign(source->userGlyph_.get());
    userGlyph_->OnChange = std::move(onChange);
  }
  userPaintStyle_ = source->userPaintStyle_;
  userWidth_ = source->userWidth_;

  TdxBarManager* m = GetBarManager();
  TdxBarItem* sourceItem = source->GetItem();
  TdxBarItem* item = nullptr;
  TdxBar* merging = dxBarMergingBar();
  TdxBarItemLinks* links = GetOwnerLinks();
  TComponent* owner = links ? links->OwnerComponent() : nullptr;
  if (sourceItem && m && ((merging && merging->GetBarManager() != m) || dxBarResetting())) {
    // Bars of another form, or a reset: the item of the same name on this manager's form.
    TWinControl* form = m->OwnerControl();
    item = form ? dynamic_cast<TdxBarItem*>(form->FindComponent(sourceItem->Name())) : nullptr;
  } else if (sourceItem && m && (m->InState(csUpdating) || (owner && owner->InState(csUpdating)))) {
    // On a form being updated from its ancestor, the source's item may belong to the ancestor, so
    // the item of that name under this manager is taken instead.
    item = m->FindItemByName(sourceItem->Name());
  } else {
    item = sourceItem;
  }
  // When the lookup finds nothing the link keeps the item it has. Passing null on would delete the
  // link while it is being assigned.
  if (item) SetItem(item);

  SetUserDefine(source->userDefine_);
  // Copies the effective group start, so one that the source had from hidden links before it
  // becomes this link's own flag.
  SetBeginGroup(source->GetBeginGroup());
  SetButtonGroup(source->buttonGroup_);
  SetDistributed(source->distributed_);
  SetPosition(source->position_);
  SetViewLevels(source->viewLevels_);
  SetVisible(source->visible_);
  // Null outside a merge. Unmerge later removes the links that carry a bar here.
  CreatedByMerging = merging;
}

// Copies one property, chosen by AKind, from the link being customized to this one. That link
// itself is skipped, and a kind without a case changes nothing.
void TdxBarItemLink::ApplyCustomizingValue(int32_t AKind) {
  IdxBarItemDesigner* d = dxBarItemDesigner();
  TdxBarItemLink* source = d ? d->CustomizingLink() : nullptr;
  if (!source || source == this) return;
  switch (AKind) {
    case 0: SetUserDefine(0); break;
    case 4:
      // The caption goes to the item and not to the link, so the item's other links without a user
      // caption show it too.
      if (item_) item_->SetCaption(source->GetCaption());
      break;
    case 5: SetUserPaintStyle(source->userPaintStyle_); break;
    case 6: SetPosition(source->position_); break;
    case 7: SetViewLevels(source->viewLevels_); break;
    case 8: SetButtonGroup(source->buttonGroup_); break;
    case 9: SetDistributed(source->distributed_); break;
    case 10: SetBeginGroup(source->GetBeginGroup()); break;
    case 11: SetVisible(source->visible_); break;
    case 12: SetMostRecentlyUsed(source->mostRecentlyUsed_); break;
    default: break;
  }
}

void TdxBarItemLink::DefineProperties(TFiler* Filer) {
  TcxInterfacedCollectionItem::DefineProperties(Filer);
  auto* ancestor = dynamic_cast<TdxBarItemLink*>(Filer->Ancestor());
  bool hasData = item_ != nullptr;
  if (ancestor) {
    TdxBarItem* other = ancestor->item_;
    // Items are compared by name, since the ancestor's link refers to an item object of its own.
    // The name is written when just one side has an item or when the names differ.
    hasData = (other == nullptr) != (item_ == nullptr) || (other && item_ && other->Name() != item_->Name());
  }
  Filer->DefineProperty(
      "ItemName", [this](TReader& Reader) { LoadedItemName = Reader.ReadString(); },
      [this](TWriter& Writer) { Writer.WriteString(item_ ? item_->Name() : std::string()); }, hasData);
}

// ---------------------------------------------------------------- link: selectable element

void TdxBarItemLink::DeleteIfAllowed(IdxBarSelectableItem*& AReference, bool) {
  // The caller's reference is cleared before the link goes, so it does not keep a pointer to freed
  // memory.
  AReference = nullptr;
  delete this;
}

void TdxBarItemLink::CollectOwners(TdxObjectList* AList) {
  if (TCustomdxBarControl* window = GetBarControl()) TdxObjectList::AddToListOnce(AList, window->Owner());
  TdxObjectList::AddToListOnce(AList, item_);
}

void TdxBarItemLink::NextSelectable(IdxBarSelectableItem*& AElement) {
  TdxBarItemLinks* links = GetOwnerLinks();
  // Past the last link GetItem gives null, and the link before is offered instead. For the sole
  // link both are null, and so is the result.
  TdxBarItemLink* next = links ? links->GetItem(Index() + 1) : nullptr;
  if (!next && links) next = links->GetItem(Index() - 1);
  AElement = next;
}

TPersistent* TdxBarItemLink::SelectableParentObject() {
  TdxBarItemLinks* links = GetOwnerLinks();
  return links ? links->OwnerComponent() : nullptr;
}

int32_t TdxBarItemLink::GetDesignSelectionState() { return IsDesignSelected() ? 1 : 0; }

TdxBarCustomizationActions TdxBarItemLink::ElementActions() { return item_ ? item_->ElementActions() : 0; }

bool TdxBarItemLink::IsDesignSelected() {
  IdxBarItemDesigner* d = dxBarItemDesigner();
  // Selecting an item marks all of its links as selected, not just the one that was clicked.
  return (d && d->LastSelectedElement() == this) || (item_ && item_->IsDesignSelected());
}

void TdxBarItemLink::DesignSelect(int32_t AOperation) {
  if (item_) item_->DesignSelect(AOperation);
}

bool TdxBarItemLink::SelectOwnParent() {
  IdxBarItemDesigner* d = dxBarItemDesigner();
  TCustomdxBarControl* window = GetBarControl();
  if (!d || !window) return false;
  d->SelectBarControl(window);
  return true;
}

// ---------------------------------------------------------------- item options

void TdxBarItemOptions::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxBarItemOptions*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // Fields are copied directly together with the assigned set; going through the setters would
  // mark all the options as assigned.
  assignedValues_ = source->assignedValues_;
  showDescriptions_ = source->showDescriptions_;
  showShortCuts_ = source->showShortCuts_;
  size_ = source->size_;
}

void TdxBarItemOptions::SetShowDescriptions(bool Value) {
  showDescriptions_ = Value;
  // The bit is set even when the value stays the same, so an option explicitly given its default
  // no longer follows the parent window. The two setters below do likewise.
  assignedValues_ |= ItemOptionBit(ioShowDescriptions);
}

void TdxBarItemOptions::SetShowShortCuts(bool Value) {
  showShortCuts_ = Value;
  assignedValues_ |= ItemOptionBit(ioShowShortCuts);
}

void TdxBarItemOptions::SetSize(TdxBarMenuItemSize Value) {
  size_ = Value;
  assignedValues_ |= ItemOptionBit(ioSize);
}

// ---------------------------------------------------------------- collection: life

TdxBarItemLinks::TdxBarItemLinks(TdxBarManager* ABarManager, IdxBarLinksOwner* AOwner)
    : TCollection(CollectionItemClassOf<TdxBarItemLink>()),
      barManager_(ABarManager),
      owner_(AOwner),
      itemOptions_(std::make_unique<TdxBarItemOptions>(this)) {}

TdxBarItemLinks::~TdxBarItemLinks() {
  // Must come first: Update returns at once while this is set, so no refresh or rebuild runs while
  // Clear deletes the links.
  destroying_ = true;
  DistributedChangedLinks.clear();
  // BarControl is cleared before the window goes, so links reached during the teardown find no
  // window to rebuild or notify.
  if (TCustomdxBarControl* window = std::exchange(BarControl, nullptr); window && IsLiveBarControl(window)) {
    if (!window->InState(csDestroying)) {
      delete window;
    } else if (window->ItemLinks() == this) {
      // A window that goes later (its owner is going) must not reach these
      // links, nor the controls they free, from its own destructor.
      window->DestroyControls();
      window->SetItemLinks(nullptr);
    }
  }
  Clear();
}

TComponent* TdxBarItemLinks::OwnerComponent() const { return dynamic_cast<TComponent*>(owner_); }

void TdxBarItemLinks::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TCollection::Notify(Item, Action);
  auto* link = static_cast<TdxBarItemLink*>(Item);
  if (Action == cnAdded) {
    link->recentOwner_ = this;
    // A new link joins at the end of the recent order, the least recently used place, until
    // ApplyMostRecentlyUsed moves it.
    if (IndexIn(recentLinks_, link) < 0) recentLinks_.push_back(link);
    if (barManager_ && !barManager_->InLoading() && barManager_->OnItemLinkAdd)
      barManager_->OnItemLinkAdd(barManager_, link);
  } else if (Action == cnExtracting) {
    // The link leaves the derived lists as it is taken out, so none of them keeps a pointer to a
    // link that may be about to be freed.
    RemoveFromLists(link);
  }
}

void TdxBarItemLinks::RemoveFromLists(TdxBarItemLink* ALink) {
  RemoveFrom(availableLinks_, ALink);
  RemoveFrom(candidateLinks_, ALink);
  RemoveFrom(visibleLinks_, ALink);
  RemoveFrom(recentLinks_, ALink);
  RemoveFrom(DistributedChangedLinks, ALink);
}

// With null the whole collection has changed: the lists are refreshed even if the owner is being
// destroyed, but nothing is announced then. With a link, only that link's change is reported to
// the manager and the window is not rebuilt.
void TdxBarItemLinks::Update(TCollectionItem* Item) {
  if (destroying_) return;
  if (!Item) Refresh();
  if (TComponent* owner = OwnerComponent(); owner && owner->InState(csDestroying)) return;
  TCollection::Update(Item);
  if (Item) {
    if (barManager_) barManager_->DoItemLinkChange(static_cast<TdxBarItemLink*>(Item));
    return;
  }
  if (BarControl && BarControl->Enabled()) BarControl->RebuildBar();
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------- collection: links

TdxBarItemLink* TdxBarItemLinks::Add() { return static_cast<TdxBarItemLink*>(TCollection::Add()); }

TdxBarItemLink* TdxBarItemLinks::Insert(int32_t Index) {
  return static_cast<TdxBarItemLink*>(TCollection::Insert(Index));
}

TdxBarItemLink* TdxBarItemLinks::AddItem(TClass AItemClass, TComponent* AOwner) {
  TdxBarItemLink* link = Add();
  TComponent* owner = AOwner ? AOwner : barManager_;
  // Held as a plain object so that the catch block can free whatever was created, including an
  // object that turns out to be no bar item.
  TObject* made = nullptr;
  try {
    if (!AItemClass || !AItemClass->Create) throw EdxException("Cannot create an item of this class");
    made = AItemClass->Create(owner);
    auto* item = dynamic_cast<TdxBarItem*>(made);
    if (!item) throw EdxException("Cannot create an item of this class");
    // The item joins this collection's manager before the link takes it, so the events that
    // SetItem raises find both under the same manager.
    if (barManager_ && item->BarManager() != barManager_) item->SetBarManager(barManager_);
    link->SetItem(item);
  } catch (...) {
    // The link leaves the freed item: it stays without one.
    if (link->item_) std::exchange(link->item_, nullptr)->RemoveLink(link);
    delete made;
    throw;
  }
  return link;
}

TdxBarItemLink* TdxBarItemLinks::AddExistingItem(TdxBarItem* AItem) {
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  TdxBarItemLink* link = Add();
  try {
    link->SetItem(AItem);
  } catch (...) {
    // Unlike AddItem, a refusal here also removes the new link. It goes before the update ends, so
    // the closing refresh no longer sees it.
    delete link;
    throw;
  }
  return AItem ? link : nullptr;
}

TdxBarItemLink* TdxBarItemLinks::GetItem(int32_t Index) const {
  return Index >= 0 && Index < Count() ? static_cast<TdxBarItemLink*>(Items(Index)) : nullptr;
}

int32_t TdxBarItemLinks::IndexOf(const TdxBarItemLink* ALink) const {
  // A link of another collection gives -1; its own index would mean nothing here.
  return ALink && ALink->Collection() == this ? ALink->Index() : -1;
}

int32_t TdxBarItemLinks::IndexOfItemName(const std::string& AName) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (TdxBarItem* item = GetItem(i)->GetItem(); item && item->Name() == AName) return i;
  return -1;
}

void TdxBarItemLinks::Move(int32_t ACurIndex, int32_t ANewIndex) {
  if (ACurIndex < 0 || ACurIndex >= Count() || ANewIndex < 0 || ANewIndex >= Count() || ACurIndex == ANewIndex)
    return;
  BeginUpdate();
  {
    TScopeExit end([this] { EndUpdate(); });
    GetItem(ACurIndex)->SetIndex(ANewIndex);
  }
  // Runs after the inner scope has ended the update, so the window draws from lists already in the
  // new order.
  RebuildBarControl(this);
}

// ---------------------------------------------------------------- collection: derived lists

TdxBarItemLink* TdxBarItemLinks::AvailableItems(int32_t Index) const { return ItemIn(availableLinks_, Index); }
TdxBarItemLink* TdxBarItemLinks::CandidateItems(int32_t Index) const { return ItemIn(candidateLinks_, Index); }
TdxBarItemLink* TdxBarItemLinks::VisibleItems(int32_t Index) const { return ItemIn(visibleLinks_, Index); }
TdxBarItemLink* TdxBarItemLinks::RecentItems(int32_t Index) const { return ItemIn(recentLinks_, Index); }
int32_t TdxBarItemLinks::CandidateIndexOf(const TdxBarItemLink* ALink) const { return IndexIn(candidateLinks_, ALink); }
int32_t TdxBarItemLinks::VisibleIndexOf(const TdxBarItemLink* ALink) const { return IndexIn(visibleLinks_, ALink); }
int32_t TdxBarItemLinks::RecentIndexOf(const TdxBarItemLink* ALink) const { return IndexIn(recentLinks_, ALink); }

// Rebuilds the nested lists from nothing. Available links have an available item, candidates are
// also visible and not ExpandedAway, and the visible list holds the candidates that the recent
// count admits: -1 admits all, 0 none. In the designer every link with an item is in all three.
void TdxBarItemLinks::Refresh() {
  availableLinks_.clear();
  candidateLinks_.clear();
  visibleLinks_.clear();
  const bool designing = barManager_ && barManager_->InDesigner();
  for (int32_t i = 0; i < Count(); ++i) {
    TdxBarItemLink* link = GetItem(i);
    TdxBarItem* item = link->GetItem();
    if (!item) continue;
    if (designing) {
      availableLinks_.push_back(link);
      candidateLinks_.push_back(link);
      visibleLinks_.push_back(link);
      continue;
    }
    if (!item->IsItemAvailable()) continue;
    availableLinks_.push_back(link);
    if (!link->Visible() || link->ExpandedAway) continue;
    candidateLinks_.push_back(link);
    if (recentCount_ == -1) visibleLinks_.push_back(link);
  }
  if (designing) return;
  // With candidates A B C D, recent order D A C B and a count of 2, the loop takes D and A, and
  // the sort puts them back in collection order as A D. Recent use decides which links show, not
  // where they stand.
  if (recentCount_ > 0) {
    for (TdxBarItemLink* link : recentLinks_) {
      if (int32_t(visibleLinks_.size()) >= recentCount_) break;
      if (CandidateIndexOf(link) >= 0) visibleLinks_.push_back(link);
    }
    std::sort(visibleLinks_.begin(), visibleLinks_.end(),
              [this](TdxBarItemLink* a, TdxBarItemLink* b) { return CandidateIndexOf(a) < CandidateIndexOf(b); });
  }
  // While customizing, or inside an update, separators are left alone. After an update the
  // collection's Update runs this again and prunes them.
  if ((barManager_ && barManager_->IsCustomizingOrDesigning()) || UpdateCount() > 0) return;
  // Trailing separators go; of a run of separators only the last stays.
  bool nextIsSeparator = true;
  // Walking backwards, A S S B S loses its last S, keeps the S next to B and loses the one before
  // it, which leaves A S B. Erasing at i does not shift the entries still to be visited. The link
  // leaves the candidates as well but stays available.
  for (int32_t i = int32_t(visibleLinks_.size()) - 1; i >= 0; --i) {
    TdxBarItemLink* link = visibleLinks_[size_t(i)];
    const bool separator = IsSeparatorLink(link);
    if (separator && nextIsSeparator) {
      visibleLinks_.erase(visibleLinks_.begin() + i);
      RemoveFrom(candidateLinks_, link);
    }
    nextIsSeparator = separator;
  }
}

// On a bar, counts the leading visible links that lie wholly inside the window and stops at the
// first that does not. An empty rectangle means not laid out yet, so before layout the result is
// 0. Other owners count every visible link. The keyboard searches stay within this count.
int32_t TdxBarItemLinks::GetFittingCount() {
  if (ShowsAllVisibleLinks()) return GetVisibleItemCount();
  if (!BarControl) return 0;
  const TRect client = BarControl->ClientRect();
  int32_t n = 0;
  for (TdxBarItemLink* link : visibleLinks_) {
    const TRect& r = link->ItemRect();
    if (r.IsEmpty() || r.Left < client.Left || r.Top < client.Top || r.Right > client.Right ||
        r.Bottom > client.Bottom)
      break;
    ++n;
  }
  return n;
}

bool TdxBarItemLinks::ShowsAllVisibleLinks() { return !dynamic_cast<TdxBar*>(owner_); }

// ---------------------------------------------------------------- collection: recent items

bool TdxBarItemLinks::UsesRecentItems() const {
  if (!barManager_ || !barManager_->IsNonStandardStyle() || !UseRecentItems) return false;
  TCustomdxBarControl* parent = BarControl ? BarControl->GetParentBarControl() : nullptr;
  TdxBarItemLinks* parentLinks = parent ? parent->ItemLinks() : nullptr;
  // A nested window follows the windows above it: one level without recent items switches them off
  // for the levels below.
  return !parentLinks || parentLinks->UsesRecentItems();
}

void TdxBarItemLinks::SetRecentCount(int32_t Value) {
  if (!UsesRecentItems()) Value = -1;
  // Saved before the equality check, so that RestoreRecentCount also undoes a call that changed
  // nothing. One step is kept; a second call overwrites the first.
  prevRecentCount_ = recentCount_;
  if (Value == recentCount_) return;
  recentCount_ = Value;
  Refresh();
}

void TdxBarItemLinks::RestoreRecentCount() {
  recentCount_ = prevRecentCount_;
  Refresh();
}

int32_t TdxBarItemLinks::ComputeRecentCount() const {
  if (!UsesRecentItems() || candidateLinks_.empty()) return -1;
  int32_t lo = candidateLinks_.front()->UseCount, hi = lo;
  for (const TdxBarItemLink* link : candidateLinks_) {
    lo = std::min(lo, link->UseCount);
    hi = std::max(hi, link->UseCount);
  }
  // With use counts from 2 to 10 and a percentage of 80, the spread is 8, and 8 * 20 = 160 rounds
  // to 2 hundredths, so the threshold is 2 + 2 = 4. The wide type keeps the difference and the
  // product from overflowing.
  const int64_t spread = int64_t(hi) - lo;
  const int32_t threshold = lo + DivideBy100RoundHalfEven(spread * (100 - barManager_->MostRecentItemsPercents()));
  const int32_t candidates = CandidateItemCount();
  int32_t count = 0;
  // Searches from the back for the last place that reaches the threshold and admits everything
  // before it. Recent counts of 10, 3, 5, 2 with threshold 4 stop at place 2 and give 3, so the
  // link used three times stays too. The scan covers as many leading places as there are
  // candidates, which CompactRecentList brings to the front.
  for (int32_t pos = std::min(candidates, RecentItemCount()) - 1; pos >= 0; --pos)
    if (RecentItems(pos)->UseCount >= threshold) {
      count = pos + 1;
      break;
    }
  // When all candidates qualify, the answer is -1, no limit, so candidates added later show as
  // well.
  return count == candidates ? -1 : count;
}

void TdxBarItemLinks::CompactRecentList() {
  // Candidates move to the front and both groups keep their order: X A Y B with X and Y hidden
  // becomes A B X Y. As the candidates keep their order among themselves, the visible list does
  // not change and needs no refresh.
  std::stable_partition(recentLinks_.begin(), recentLinks_.end(),
                        [this](TdxBarItemLink* link) { return CandidateIndexOf(link) >= 0; });
}

// ---------------------------------------------------------------- collection: loading

void TdxBarItemLinks::ResolveItemNames() {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TdxBarItemLink* link = GetItem(i);
    if (link->LoadedItemName.empty()) continue;
    // The name is taken out before the lookup, so GetItem stops searching by name and a second
    // call does not resolve it again.
    const std::string name = std::exchange(link->LoadedItemName, std::string());
    // A name that matches no item leaves the link without one; it never shows.
    if (TdxBarItem* item = barManager_ ? barManager_->FindItemByName(name) : nullptr) link->SetItem(item);
  }
  ApplyLoadedData(true);
}

void TdxBarItemLinks::ApplyLoadedData(bool AApplyVisible) {
  // Runs from the last link to the first because MarkUsed brings a link to the front: where recent
  // items apply, the recently used links end up in collection order.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->GetItem()) GetItem(i)->ApplyMostRecentlyUsed();
  if (AApplyVisible)
    for (int32_t i = Count() - 1; i >= 0; --i) GetItem(i)->ApplyVisible(GetItem(i)->LoadedVisible);
  // Places are filled in ascending order, so a link put at its place is not moved by those that
  // follow, which enter behind it. The loaded use count replaces the starting one set above. If
  // two links name the same place, the first in the collection gets it.
  for (int32_t pos = 0; pos < Count(); ++pos)
    for (int32_t i = 0; i < Count(); ++i) {
      TdxBarItemLink* link = GetItem(i);
      if (link->LoadedRecentIndex != pos) continue;
      link->UseCount = link->LoadedUseCount;
      link->SetRecentIndex(pos);
      link->LoadedRecentIndex = -1;
      break;
    }
  RebuildBarControl(this);
}

// ---------------------------------------------------------------- collection: keyboard

bool TdxBarItemLinks::DispatchShortCut(TShortCut AShortCut) {
  // Sub-items that hold each other must not send the search round in
  // circles; the walk keeps the lists it is in outside the lists themselves,
  // because a click may free them.
  static thread_local std::vector<const TdxBarItemLinks*> walking;
  if (AShortCut == scNone || IndexIn(walking, this) >= 0) return false;
  walking.push_back(this);
  // Captures nothing, since walking is static; it can therefore run even after the click has freed
  // this collection.
  TScopeExit leave([] { walking.pop_back(); });
  // Action update handlers run first: they may enable an item.
  for (int32_t i = 0; i < Count(); ++i)
    if (TdxBarItem* item = GetItem(i)->GetItem(); item && item->Action()) item->Action()->Update();
  // Links hidden by their own Visible take part: their items are available.
  for (int32_t i = 0; i < Count(); ++i) {
    TdxBarItem* item = GetItem(i)->GetItem();
    // Returns at once on a hit and reads no member afterwards, because the command may have freed
    // this list.
    if (item && item->IsItemAvailable() && item->DispatchShortCut(AShortCut)) return true;
  }
  return false;
}

TdxBarItemLink* TdxBarItemLinks::FindLinkByAccelerator(win::WORD AKey, TShiftState AShift,
                                                       TdxBarItemLink* AStartLink) {
  // With Alt taken out, Alt+1 and 1 are the same to MatchesAccelerator, which wants an empty shift
  // state for digits.
  AShift.Exclude(ssAlt);
  return DoFindLinkByAccelerator(AKey, AShift, AStartLink);
}

TdxBarItemLink* TdxBarItemLinks::DoFindLinkByAccelerator(win::WORD, TShiftState, TdxBarItemLink*) { return nullptr; }

TdxBarItemLink* TdxBarControlItemLinks::DoFindLinkByAccelerator(win::WORD AKey, TShiftState AShift,
                                                                TdxBarItemLink* AStartLink) {
  if (!BarControl || !BarControl->Visible()) return nullptr;
  // The round ends on returning to a visible start link, which is not tried itself. Without one,
  // the first link tried becomes the stop and is tested once.
  TdxBarItemLink* stop = AStartLink && AStartLink->GetVisibleIndex() >= 0 ? AStartLink : nullptr;
  TdxBarItemLink* link = AStartLink;
  // The guard ends the search when the stop link cannot be selected: GetNextSelectableLink would
  // then never return it, and the comparison below would never hold.
  for (int32_t guard = 0; guard <= GetVisibleItemCount(); ++guard) {
    link = GetNextSelectableLink(link, false);
    if (!link || link == stop) return nullptr;
    if (!stop) stop = link;
    if (link->MatchesAccelerator(AKey, AShift)) return link;
  }
  return nullptr;
}

TdxBarItemLink* TdxBarSubMenuControlItemLinks::DoFindLinkByAccelerator(win::WORD AKey, TShiftState AShift,
                                                                       TdxBarItemLink* AStartLink) {
  const int32_t n = CandidateItemCount();
  if (n == 0) return nullptr;
  int32_t first, steps;
  const int32_t start = AStartLink ? CandidateIndexOf(AStartLink) : -1;
  if (!AStartLink) {
    first = 1 % n;  // the first candidate comes last
    steps = n;
  } else if (start >= 0) {
    // Begins behind the start link and takes one step less than a full round, which leaves out the
    // start link itself. With a single candidate there are no steps and the result is null.
    first = (start + 1) % n;
    steps = n - 1;
  } else {
    // A start that is not a candidate: the candidates after it, one full round.
    const int32_t at = AStartLink->Index();
    first = 0;
    while (first < n && CandidateItems(first)->Index() < at) ++first;
    // With candidates at collection indexes 2, 5 and 9, a start at 6 gives first 2 and the order
    // 9, 2, 5. A start at 10 gives 3, which wraps to 0.
    first %= n;
    steps = n;
  }
  for (int32_t k = 0; k < steps; ++k) {
    TdxBarItemLink* link = CandidateItems((first + k) % n);
    if (link->MatchesAccelerator(AKey, AShift)) return link;
  }
  return nullptr;
}

TdxBarItemLink* TdxBarItemLinks::GetFirstSelectableLink() {
  const int32_t fit = GetFittingCount();
  for (int32_t i = 0; i < fit; ++i)
    if (ControlCanBeSelected(VisibleItems(i))) return VisibleItems(i);
  return nullptr;
}

TdxBarItemLink* TdxBarItemLinks::GetLastSelectableLink() {
  for (int32_t i = GetFittingCount() - 1; i >= 0; --i)
    if (ControlCanBeSelected(VisibleItems(i))) return VisibleItems(i);
  return nullptr;
}

TdxBarItemLink* TdxBarItemLinks::GetNextSelectableLink(TdxBarItemLink* ALink, bool AAny) {
  if (!ALink) return GetFirstSelectableLink();
  const int32_t fit = GetFittingCount();
  if (fit == 0) return nullptr;
  int32_t pos = ALink->GetVisibleIndex();
  // -1 makes the first step land on index 0. With three fitting links and ALink at 2, the order is
  // 0, 1, 2: ALink comes last and is returned if no other qualifies.
  if (pos < 0 || pos >= fit) pos = -1;
  for (int32_t k = 1; k <= fit; ++k) {
    TdxBarItemLink* link = VisibleItems((pos + k + fit) % fit);
    if (AAny || ControlCanBeSelected(link)) return link;
  }
  return nullptr;
}

TdxBarItemLink* TdxBarItemLinks::GetPrevSelectableLink(TdxBarItemLink* ALink, bool AAny) {
  if (!ALink) return GetLastSelectableLink();
  const int32_t fit = GetFittingCount();
  if (fit == 0) return nullptr;
  int32_t pos = ALink->GetVisibleIndex();
  // A link outside the fitting range starts one past the end, so with three fitting links the
  // order is 2, 1, 0.
  if (pos < 0 || pos >= fit) pos = fit;
  for (int32_t k = 1; k <= fit; ++k) {
    // The second addition of fit is needed because the remainder of a negative number is negative
    // in C++: from 0 the first step gives -1, which becomes 2 when three links fit.
    TdxBarItemLink* link = VisibleItems(((pos - k) % fit + fit) % fit);
    if (AAny || ControlCanBeSelected(link)) return link;
  }
  return nullptr;
}

// ---------------------------------------------------------------- collection: bar window

TCustomdxBarControl* TdxBarItemLinks::CreateBarControl() {
  if (!owner_) return nullptr;
  BarControl = owner_->CreateBarControl();
  // BarControl already names the new window here, so whatever SetItemLinks sets off can find it
  // through the collection.
  if (BarControl) BarControl->SetItemLinks(this);
  return BarControl;
}

void TdxBarItemLinks::FreeBarControl() {
  // The field is emptied before the delete, so calls back from the window's destructor find none.
  // The live check covers a window that something else has already destroyed.
  TCustomdxBarControl* window = std::exchange(BarControl, nullptr);
  if (window && IsLiveBarControl(window)) delete window;
}

bool TdxBarItemLinks::HasControl(TdxBarItemControl* AControl) const {
  if (!AControl) return false;
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItem(i)->Control() == AControl) return true;
  return false;
}

void TdxBarItemLinks::ClearItemRects() {
  // Writes the field directly, because SetItemRect would make the controls work out their parts
  // again. On a bar no link counts as fitting until the next layout.
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->itemRect_ = TRect();
}

bool TdxBarItemLinks::CanContainItem(TdxBarItem* AItem, std::string& AErrorText) {
  AErrorText.clear();
  // A collection without an owner accepts any item. A refusal's text becomes the message of the
  // exception that SetItem throws.
  return !owner_ || owner_->CanContainItem(AItem, AErrorText);
}

bool TdxBarItemLinks::ContainsLinksOwner(IdxBarLinksOwner* AOwner) {
  // Sub-items that hold each other must not send the walk round in circles.
  std::vector<const TdxBarItemLinks*> seen;
  std::function<bool(const TdxBarItemLinks*)> walk = [&](const TdxBarItemLinks* links) {
    if (IndexIn(seen, links) >= 0) return false;
    seen.push_back(links);
    // The comparison comes before the loop, so a collection counts as containing its own owner.
    if (AOwner->GetItemLinks() == links) return true;
    for (int32_t i = 0; i < links->Count(); ++i) {
      TdxBarItem* item = links->GetItem(i)->GetItem();
      if (!item) continue;
      if (dynamic_cast<IdxBarLinksOwner*>(item) == AOwner) return true;
      if (TdxBarItemLinks* own = item->GetItemLinks(); own && walk(own)) return true;
    }
    return false;
  };
  // A null owner gives false here, before the walk would use it.
  return AOwner && walk(this);
}

// ---------------------------------------------------------------- collection: options

int32_t TdxBarItemLinks::GetDefaultOptionValue(TdxBarItemOptionValue AOption) {
  switch (AOption) {
    case ioShowDescriptions: return 0;
    case ioShowShortCuts: return 1;
    default: return misNormal;
  }
}

int32_t TdxBarItemLinks::GetOptionValue(TdxBarItemOptionValue AOption) {
  TCustomdxBarControl* parent = BarControl ? BarControl->GetParentBarControl() : nullptr;
  TdxBarItemLinks* parentLinks = parent ? parent->ItemLinks() : nullptr;
  if (!itemOptions_->IsAssigned(AOption)) {
    // An option not assigned here is taken from the parent window's links, level by level, and
    // from the defaults at the top. Shortcuts left unassigned all the way up therefore come out as
    // 1. The comparison with this stops a window whose parent shows the same links from asking
    // itself without end.
    if (parentLinks && parentLinks != this) return parentLinks->GetOptionValue(AOption);
    return GetDefaultOptionValue(AOption);
  }
  switch (AOption) {
    case ioShowDescriptions: return itemOptions_->ShowDescriptions();
    case ioShowShortCuts: return itemOptions_->ShowShortCuts();
    default: return itemOptions_->Size();
  }
}

// ---------------------------------------------------------------- collection: copying and merging

void TdxBarItemLinks::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxBarItemLinks*>(Source);
  if (!source) {
    TCollection::Assign(Source);
    return;
  }
  // The base Assign replaces the links, so a system menu item standing first is remembered here
  // and gets a new link at the front afterwards.
  TdxBarItem* systemMenu = nullptr;
  if (TdxBarItemLink* first = GetItem(0); first && InheritsFromClassNamed(first->GetItem(), "TSystemMenuSubItem"))
    systemMenu = first->GetItem();
  assigning_ = true;
  // Runs also when copying throws. assigning_ goes off first; while it was on, SetVisible only
  // parked the values that are applied here.
  TScopeExit finish([this, systemMenu] {
    assigning_ = false;
    for (int32_t i = 0; i < Count(); ++i) GetItem(i)->ApplyVisible(GetItem(i)->LoadedVisible);
    if (systemMenu) Insert(0)->SetItem(systemMenu);
  });
  TCollection::Assign(source);
}

void TdxBarItemLinks::Merge(TdxBarItemLinks* ASourceItemLinks) {
  if (!ASourceItemLinks || ASourceItemLinks == this) return;
  for (int32_t s = 0; s < ASourceItemLinks->Count(); ++s) {
    TdxBarItemLink* sourceLink = ASourceItemLinks->GetItem(s);
    TdxBarItem* sourceItem = sourceLink->GetItem();
    if (!sourceItem || sourceItem->MergeKind() == mkNone) continue;
    auto compatible = [sourceItem](TdxBarItem* own) {
      return own && own->IsMergeCompatible(sourceItem) && sourceItem->IsMergeCompatible(own);
    };
    TdxBarItemMergeKind kind = mkAdd;
    int32_t position = -1;
    if (sourceItem->MergeKind() == mkMergeByCaption) {
      const std::string caption = sourceLink->GetCaption();
      // Searches from the back and stops at the first hit, so of several links with the same
      // caption the last one is merged into.
      for (int32_t i = Count() - 1; i >= 0 && position < 0; --i) {
        TdxBarItem* own = GetItem(i)->GetItem();
        if (own && own->MergeKind() == mkMergeByCaption && GetItem(i)->GetCaption() == caption && compatible(own)) {
          position = i;
          kind = mkMergeByCaption;
        }
      }
    }
    if (position < 0) {
      // Finds the place behind the own item with the highest merge order not above the source's,
      // the last one among equals. Own orders 0, 10, 10, 20 and a source order of 10 give after 2
      // and position 3. If all own orders are higher, after stays -1 and the link goes to the
      // front.
      int32_t after = -1;
      for (int32_t i = 0; i < Count(); ++i) {
        TdxBarItem* own = GetItem(i)->GetItem();
        if (!own || own->MergeOrder() > sourceItem->MergeOrder()) continue;
        if (after < 0 || own->MergeOrder() >= GetItem(after)->GetItem()->MergeOrder()) after = i;
      }
      position = after + 1;
    }
    // Kind and position are checked again after the event: a negative position or one past the end
    // leaves the source link out, and merging by caption needs a compatible item at that position.
    if (barManager_) barManager_->DoMergeItemLink(this, ASourceItemLinks, sourceLink, kind, position);
    if (position < 0) continue;
    if (kind == mkMergeByCaption) {
      if (position >= Count()) continue;
      TdxBarItem* own = GetItem(position)->GetItem();
      if (!compatible(own)) continue;
      TdxBarItemLinks* target = own->GetItemLinks();
      TdxBarItemLinks* from = sourceItem->GetItemLinks();
      // The contents of the two sub-items are merged one level down, so no second sub-item with
      // the same caption appears.
      if (target && from) target->Merge(from);
    } else {
      if (position > Count()) continue;
      // Assign marks the new link with dxBarMergingBar(), so that bar must be set before the
      // merge; Unmerge does not remove links that lack the mark.
      Insert(position)->Assign(sourceLink);
    }
  }
}

void TdxBarItemLinks::Unmerge(TdxBar* ABar) {
  // Goes backwards because Delete moves the later links down. A null bar removes the links of
  // every merge. Links that stay are searched through their items' own lists, since Merge also
  // adds links inside sub-items.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TdxBarItemLink* link = GetItem(i);
    if (link->CreatedByMerging && (!ABar || link->CreatedByMerging == ABar)) {
      Delete(i);
      continue;
    }
    if (TdxBarItem* item = link->GetItem())
      if (TdxBarItemLinks* own = item->GetItemLinks(); own && own != this) own->Unmerge(ABar);
  }
}
