// Button items and the large button.
#include "ui/bars/manager/dxBarButtons.h"

#include "platform/classes/filer.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/lookandfeel/cxDrawImage.h"

namespace {

// Implements bar buttons that can be pressed, grouped and given a drop-down menu, plus a large
// variant with its own height, a hot image and a large image index. Setters change a field, then
// refresh or rebuild the controls, and many skip that step while the component is loading. Buttons
// sharing a nonzero group index find one another by walking the manager's items, so without a
// manager no group rule applies. The large button can keep its small image index equal to the
// large one, and flags set during loading decide whether that link survives.
bool IsCaptionPaintStyle(TdxBarPaintStyle AStyle) { return AStyle == psCaption || AStyle == psCaptionGlyph; }

// Every button of AManager, in its item order.
template <class F>
void ForEachButton(TdxBarManager* AManager, F AFn) {
  for (int32_t i = 0; i < AManager->GetItemCount(); ++i)
    if (auto* b = dynamic_cast<TdxBarButton*>(AManager->GetItem(i))) AFn(b);
}

}  // namespace

// ---------------------------------------------------------------- button

TdxBarButton::TdxBarButton(TComponent* AOwner) : TdxBarItem(AOwner) { SetUnclickAfterDoing(true); }

void TdxBarButton::Notification(TComponent* AComponent, TOperation Operation) {
  TdxBarItem::Notification(AComponent, Operation);
  // The free notification requested in SetDropDownMenu leads here, so a destroyed menu leaves no
  // dangling pointer behind.
  if (Operation == opRemove && AComponent && AComponent == static_cast<TComponent*>(dropDownMenu_))
    dropDownMenu_ = nullptr;
}

void TdxBarButton::SetAllowAllUp(bool Value) {
  if (allowAllUp_ == Value) return;
  allowAllUp_ = Value;
  if (groupIndex_ == 0 || !barManager_) return;
  ForEachButton(barManager_, [&](TdxBarButton* b) {
    // Writes the field directly because the setting belongs to the whole group; going through the
    // setter would start another group walk for each member.
    if (b->groupIndex_ == groupIndex_) b->allowAllUp_ = Value;
  });
}

void TdxBarButton::SetButtonStyle(TdxBarButtonStyle Value) {
  if (buttonStyle_ == Value) return;
  buttonStyle_ = Value;
  // Cleared directly, since SetDown could refuse to release the last pressed button of a group.
  down_ = false;
  if (!IsLoading()) UpdateBars();
  NotifyChangeListeners(false);
}

// Pressing a grouped button releases the one already down, and releasing is refused when it would
// leave the group with none down and allowAllUp_ is off. With A down, B.SetDown(true) sets B first
// and then calls A.SetDown(false), which succeeds because it finds B down.
void TdxBarButton::SetDown(bool Value) {
  if (down_ == Value || (Value && !IsCheckable())) return;
  TdxBarButton* released = nullptr;
  if (!IsLoading() && IsCheckable() && groupIndex_ != 0 && barManager_) {
    bool otherDown = false;
    ForEachButton(barManager_, [&](TdxBarButton* b) {
      if (b == this || !b->IsCheckable() || b->groupIndex_ != groupIndex_ || !b->down_) return;
      if (!released) released = b;
      otherDown = true;
    });
    if (!Value) {
      released = nullptr;
      if (!allowAllUp_ && !otherDown) return;
    }
  }
  down_ = Value;
  // Loaded values are stored as read, with neither the group rule nor a refresh, as the other
  // buttons of the group may not have been read yet.
  if (IsLoading()) return;
  RefreshControls();
  // Must follow the assignment to down_: the released button looks for another pressed member and
  // would otherwise refuse to go up.
  if (released) released->SetDown(false);
}

void TdxBarButton::SetDropDownEnabled(bool Value) {
  if (dropDownEnabled_ == Value) return;
  dropDownEnabled_ = Value;
  if (!IsLoading()) RefreshControls();
}

void TdxBarButton::SetDropDownMenu(TdxBarPopupMenu* Value) {
  if (dropDownMenu_ == Value) return;
  // Rejects a menu whose links already lead back to this button. The check precedes any change, so
  // the exception leaves the old menu attached.
  if (Value && Value->GetItemLinks() && Value->GetItemLinks()->ContainsLinksOwner(this))
    throw EdxException(GetResourceString(dxSBAR_RECURSIVEMENUS));
  if (dropDownMenu_) dropDownMenu_->RemoveFreeNotification(this);
  dropDownMenu_ = Value;
  if (Value) Value->FreeNotification(this);
}

void TdxBarButton::SetGroupIndex(int32_t Value) {
  if (groupIndex_ == Value) return;
  // A button that is not checkable stays in group 0, whatever value is passed.
  groupIndex_ = IsCheckable() ? Value : 0;
  down_ = false;
}

void TdxBarButton::SetLowered(bool Value) {
  if (lowered_ == Value) return;
  lowered_ = Value;
  if (!IsLoading()) UpdateBars();
}

void TdxBarButton::SetPaintStyle(TdxBarPaintStyle Value) {
  if (PaintStyle() == Value) return;
  SetPaintStyleField(Value);
  if (!IsLoading()) PaintStyleChanged();
}

void TdxBarButton::PerformClick() {
  // Toggles before the inherited click, so click handling sees the new state. A group may refuse
  // the release, in which case the click still goes ahead.
  if (GetEnabled() && IsCheckable()) SetDown(!down_);
  TdxBarItem::PerformClick();
}

void TdxBarButton::DropDown(TdxBarItemControl* AControl, int32_t X, int32_t Y, bool AByMouse) {
  TdxBarPopupMenu* menu = dropDownMenu_;
  if (!menu || !AControl) return;
  TCustomdxBarControl* window = AControl->Parent();
  const TRect item = AControl->GetItemRect();
  TRect ownerBounds;
  if (window && AControl->BarHasChildShadows()) {
    // Only the corner is converted to screen coordinates and the size is added back. A 20 by 10
    // item landing at 110,205 gives bounds 110,205 to 130,215. Without child shadows the bounds
    // keep their default value.
    const TPoint topLeft = window->ClientToScreen({item.Left, item.Top});
    ownerBounds = TRect(topLeft.X, topLeft.Y, topLeft.X + item.Width(), topLeft.Y + item.Height());
  }
  // A menu beside the control from a sub-menu or a vertical bar, below it otherwise.
  const bool aside = window && (window->GetBarKind() == 2 || window->IsVertical());
  {
    menu->SetOwnerItemControl(AControl);
    // Clears the owner control on scope exit, even if PopupEx throws, so the menu does not keep a
    // pointer to a control that may go away.
    TScopeExit clear([menu] { menu->SetOwnerItemControl(nullptr); });
    menu->PopupEx(X, Y, aside ? item.Width() : 0, aside ? 0 : item.Height(), AControl->ShowAnimation, &ownerBounds,
                  false, window);
  }
  TCustomdxBarControl* sub = menu->GetItemLinks()->BarControl;
  // Opened from the keyboard, the menu starts with its first entry selected.
  if (sub && !AByMouse)
    if (TdxBarItemLink* first = menu->GetItemLinks()->GetFirstSelectableLink(); first && first->Control())
      sub->SelectControl(first->Control());
  if (sub && window && window->GetBarKind() == 2) sub->SetParentBarControl(window);
}

uint32_t TdxBarButton::GetDesignActions() const {
  uint32_t actions = TdxBarItem::GetDesignActions() | 0x20;
  if (barManager_ && barManager_->InDesigner()) actions |= 0x100;
  return actions;
}

// On a toolbar the accelerator works only while the link has a control that shows its caption.
// Links owned by anything else, or no link, need just an enabled button.
bool TdxBarButton::CanUseAccelerator(TdxBarItemLink* ALink) {
  if (!GetEnabled()) return false;
  TdxBarItemLinks* links = ALink ? ALink->GetOwnerLinks() : nullptr;
  if (!links || !dynamic_cast<TdxBar*>(links->Owner())) return true;
  TdxBarItemControl* control = ALink->Control();
  return control && IsCaptionPaintStyle(control->GetPaintStyle()) && ShowsCaptionOnToolbar();
}

void TdxBarButton::PaintStyleChanged() {
  ForEachControl([](TdxBarItemLink* link, TdxBarItemControl* c) {
    // A link with its own paint style overrides the item's, so its control is left alone.
    if (!link->HasUserDefine(udPaintStyle)) c->PaintStyleChanged();
  });
}

std::string TdxBarButton::GetDefaultCaption() const { return GetResourceString(dxSBAR_NEWBUTTONCAPTION); }

TdxBarItemLinks* TdxBarButton::GetItemLinks() { return dropDownMenu_ ? dropDownMenu_->GetItemLinks() : nullptr; }

TCustomdxBarControl* TdxBarButton::CreateBarControl() {
  return dropDownMenu_ ? dropDownMenu_->GetItemLinks()->BarControl : nullptr;
}

bool TdxBarButton::CanContainItem(TdxBarItem* AItem, std::string& AErrorText) {
  // Without a menu the answer is false and no stale message remains in AErrorText.
  AErrorText.clear();
  return dropDownMenu_ && dropDownMenu_->CanContainItem(AItem, AErrorText);
}

// ---------------------------------------------------------------- large button

TdxBarLargeButton::TdxBarLargeButton(TComponent* AOwner)
    : TdxBarButton(AOwner), hotGlyph_(std::make_unique<TBitmap>()) {
  // Any change to the bitmap, including the Assign in SetHotGlyph, refreshes the controls through
  // this handler.
  hotGlyph_->OnChange = [this](TObject*) { HotGlyphChanged(); };
  SetShowCaption(true);
}

TdxBarLargeButton::~TdxBarLargeButton() = default;

void TdxBarLargeButton::DefineProperties(TFiler* Filer) {
  TdxBarButton::DefineProperties(Filer);
  // ImageIndex is written only when syncing is off; otherwise it follows from the large index.
  Filer->DefineProperty(
      "ImageIndex", [this](TReader& reader) { SetImageIndex(reader.ReadInteger()); },
      [this](TWriter& writer) { writer.WriteInteger(ImageIndex()); }, !syncImageIndex_);
}

void TdxBarLargeButton::Loaded() {
  TdxBarButton::Loaded();
  // These flags describe a single load, so later assignments must not see them.
  imageIndexLoaded_ = largeImageIndexLoaded_ = syncImageIndexLoaded_ = false;
}

void TdxBarLargeButton::SetAutoGrayScale(bool Value) {
  if (autoGrayScale_ == Value) return;
  autoGrayScale_ = Value;
  RefreshControls();
}

void TdxBarLargeButton::SetHeight(int32_t Value) {
  if (Value < 0 || height_ == Value) return;
  height_ = Value;
  UpdateBars();
}

void TdxBarLargeButton::SetHotImageIndex(int32_t Value) {
  if (hotImageIndex_ == Value) return;
  hotImageIndex_ = Value;
  HotGlyphChanged();
}

void TdxBarLargeButton::SetHotGlyph(TBitmap* Value) { hotGlyph_->Assign(Value); }

void TdxBarLargeButton::SetGlyphLayout(TdxBarGlyphLayout Value) {
  if (GlyphLayout() == Value) return;
  SetGlyphLayoutField(Value);
  if (!IsLoading()) UpdateBars();
}

void TdxBarLargeButton::SetSyncImageIndex(bool Value) {
  // Records a value set from outside during loading, which SetImageIndex then does not override.
  if (IsLoading() && !inSync_) syncImageIndexLoaded_ = true;
  if (syncImageIndex_ == Value) return;
  syncImageIndex_ = Value;
  if (Value) LargeGlyphChanged();
}

void TdxBarLargeButton::SetImageIndex(int32_t Value) {
  const bool loading = IsLoading();
  if (loading && !inSync_) imageIndexLoaded_ = true;
  TdxBarButton::SetImageIndex(Value);
  if (inSync_) return;
  // A loaded ImageIndex also fills a large index still at -1: reading 5 makes both 5. inSync_
  // stops the nested call from being taken for a loaded value.
  if (loading && LargeImageIndex() == -1 && (syncImageIndex_ || !syncImageIndexLoaded_)) {
    TValueScope<bool> sync(inSync_, true);
    SetLargeImageIndex(Value);
  } else if (!syncImageIndexLoaded_) {
    // Assigning ImageIndex directly after loading ends the link to the large index.
    SetSyncImageIndex(false);
  }
}

void TdxBarLargeButton::SetLargeImageIndex(int32_t Value) {
  if (IsLoading() && !inSync_) largeImageIndexLoaded_ = true;
  TdxBarButton::SetLargeImageIndex(Value);
}

void TdxBarLargeButton::LargeGlyphChanged() {
  if (!inSync_ && syncImageIndex_) {
    if (IsLoading() && imageIndexLoaded_) {
      // When both indexes were loaded, neither is overwritten: 5 and 5 keep syncing on, 5 and 7
      // turn it off.
      syncImageIndex_ = LargeImageIndex() == ImageIndex();
    } else {
      // With inSync_ set, SetImageIndex returns early instead of switching syncing off.
      TValueScope<bool> sync(inSync_, true);
      SetImageIndex(LargeImageIndex());
    }
  }
  TdxBarButton::LargeGlyphChanged();
}

void TdxBarLargeButton::HotGlyphChanged() {
  ForEachControl([](TdxBarItemLink*, TdxBarItemControl* c) { c->SecondaryImageChanged(); });
}

void TdxBarLargeButton::WidthChanged() { UpdateBars(); }

bool TdxBarLargeButton::IsHotImageAssigned() const {
  return barManager_ && IsValidImageIndex(barManager_->HotImages(), hotImageIndex_);
}

bool TdxBarLargeButton::IsLargeImageAssigned() const {
  return barManager_ && IsValidImageIndex(barManager_->LargeImages(), LargeImageIndex());
}

// Removes the 0x20 bit the base button adds and keeps 0x100: 0x121 becomes 0x101.
uint32_t TdxBarLargeButton::GetDesignActions() const { return TdxBarButton::GetDesignActions() & ~uint32_t(0x20); }
