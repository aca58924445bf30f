// Caption buttons of toolbars and the merged-bar record.
#include "ui/bars/windows/dxBarCaptionButtons.h"

#include <algorithm>

#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarScreenTip.h"

// ---------------------------------------------------------------- button

TdxBarCaptionButton::TdxBarCaptionButton(TCollection* ACollection)
    : TcxInterfacedCollectionItem(ACollection),
      glyph_(std::make_unique<TBitmap>()),
      freeNotifier_(std::make_unique<TcxFreeNotificator>(nullptr)) {
  // Changes made directly in the bitmap reach GlyphChanged too, so drawing into Glyph() marks the
  // button changed just as SetGlyph does.
  glyph_->OnChange = [this](TObject*) { GlyphChanged(); };
  freeNotifier_->OnComponentFreed = [this](TComponent* AComponent) {
    if (AComponent == screenTip_) screenTip_ = nullptr;
  };
}

TdxBarCaptionButton::~TdxBarCaptionButton() {
  // The helper hears it first and the keyboard navigation forgets it.
  accessibilityHelper_.Detach();
  // The collection, the bar and the manager may each be missing, so each is tested before the
  // manager is told to drop this button as its hint object.
  if (TdxBar* bar = GetBar())
    if (TdxBarManager* m = bar->GetBarManager()) m->ForgetHintObject(this);
  // Both callbacks capture this, so they are cut before the members that could fire them are
  // destroyed.
  glyph_->OnChange = nullptr;
  freeNotifier_->OnComponentFreed = nullptr;
}

void TdxBarCaptionButton::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TdxBarCaptionButton*>(Source);
  if (!src) {
    TcxInterfacedCollectionItem::Assign(Source);
    return;
  }
  // SetEnabled resets State to normal or disabled. A source that is hot or pressed therefore hands
  // over its look but not its momentary state.
  SetEnabled(src->Enabled());
  SetGlyph(src->Glyph());
  SetHint(src->Hint());
  SetKeyTip(src->KeyTip());
  SetRect(src->Rect());
  SetScreenTip(src->ScreenTip());
  SetOnClick(src->OnClick());
}

void TdxBarCaptionButton::SetEnabled(bool Value) {
  enabled_ = Value;
  // Enabling an already enabled button still returns it from hot or pressed to normal, and
  // SetState then takes its hint down.
  SetState(Value ? dxbcbsNormal : dxbcbsDisabled);
}

void TdxBarCaptionButton::SetGlyph(TBitmap* Value) { glyph_->Assign(Value); }

// False marks this item alone as changed, whereas SetOnClick passes true for the whole collection.
void TdxBarCaptionButton::GlyphChanged() { Changed(false); }

void TdxBarCaptionButton::SetScreenTip(TdxBarScreenTip* Value) {
  if (screenTip_ == Value) return;
  // The watch moves with the reference: the old tip is released before the new one is stored, so
  // freeing a former tip no longer concerns this button.
  if (screenTip_) freeNotifier_->Unwatch(screenTip_);
  screenTip_ = Value;
  if (screenTip_) freeNotifier_->Watch(screenTip_);
}

void TdxBarCaptionButton::SetOnClick(TNotifyEvent Value) {
  onClick_ = std::move(Value);
  Changed(true);
}

void TdxBarCaptionButton::SetState(int32_t Value) {
  if (state_ == Value) return;
  // Stored before the control is told, because GetHintText answers from state_: a hint request
  // made inside SetHintState must already see the button hot.
  state_ = Value;
  if (TCustomdxBarControl* control = GetBarControl()) {
    if (state_ == dxbcbsHot) {
      control->SetHintState(true, "", this);
    } else if (TdxBarManager* m = control->GetBarManager(); m && m->HintObject() == this) {
      // Only this button's own hint: a neighbour may have turned hot before
      // this one left its hot state.
      control->SetHintState(false, "", nullptr);
    }
  }
  Changed(false);
}

// The handler may free the button: it runs from a copy.
void TdxBarCaptionButton::Click() {
  if (const TNotifyEvent handler = onClick_) handler(this);
}

TdxBarCaptionButtons* TdxBarCaptionButton::GetCaptionButtons() const {
  return static_cast<TdxBarCaptionButtons*>(Collection());
}

TdxBar* TdxBarCaptionButton::GetBar() const {
  TdxBarCaptionButtons* buttons = GetCaptionButtons();
  return buttons ? buttons->GetBar() : nullptr;
}

TCustomdxBarControl* TdxBarCaptionButton::GetBarControl() const {
  TdxBar* bar = GetBar();
  return bar ? bar->GetControl() : nullptr;
}

IdxBarAccessibilityHelper* TdxBarCaptionButton::GetIAccessibilityHelper() {
  return accessibilityHelper_.Acquire(GetAccessibilityHelperClass(), this);
}

bool TdxBarCaptionButton::GetHintText(std::string& AHint, std::string& AShortCut) {
  AShortCut.clear();
  if (state_ != dxbcbsHot) {
    AHint.clear();
    return false;
  }
  AHint = hint_;
  return true;
}

TdxBarCustomHintViewInfo* TdxBarCaptionButton::CreateHintViewInfo(const std::string& AText,
                                                                  const std::string& AShortCut) {
  TCustomdxBarControl* control = GetBarControl();
  return control ? control->CreateHintViewInfo(AText, AShortCut, screenTip_) : nullptr;
}

TPoint TdxBarCaptionButton::GetHintPosition(TPoint ACursorPos, int32_t AHeight) {
  TCustomdxBarControl* control = GetBarControl();
  // Without a toolbar window there is nothing to place the hint against, and the cursor position
  // goes back unchanged.
  return control ? control->CalcHintPosition(ACursorPos, AHeight, rect_) : ACursorPos;
}

// ---------------------------------------------------------------- collection

TdxBarCaptionButtons::TdxBarCaptionButtons(TdxBar* ABar, TCollectionItemClass AItemClass)
    : TcxOwnedInterfacedCollection(ABar, std::move(AItemClass)), bar_(ABar) {}

TdxBarCaptionButtons::~TdxBarCaptionButtons() {
  // The helper hears it first and the keyboard navigation forgets it.
  accessibilityHelper_.Detach();
  // Cleared before Clear(), because each removal goes through Update and would otherwise call the
  // listener while the collection is being torn down.
  OnChange = nullptr;
  // The buttons ask for their bar while they go: this part must still be whole.
  Clear();
}

int32_t TdxBarCaptionButtons::ButtonAtPos(TPoint APoint) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TdxBarCaptionButton* button = GetItem(i);
    // A disabled button is passed over, so a point on it can still hit an enabled one that
    // overlaps it. The result is the index in the collection, not a count of enabled buttons.
    if (button->Enabled() && button->Rect().Contains(APoint)) return i;
  }
  return -1;
}

TRect TdxBarCaptionButtons::GetBoundsRect() const {
  TRect bounds;
  for (int32_t i = 0; i < Count(); ++i) {
    const TRect& r = GetItem(i)->Rect();
    if (!r.IsEmpty()) UnionRect(bounds, bounds, r);
  }
  return bounds;
}

// Works in index order, so when the mouse goes from button 1 to button 0, button 0 turns hot and
// takes the hint first. Button 1 then turns normal and must leave that hint alone, which SetState
// ensures by comparing HintObject.
void TdxBarCaptionButtons::UpdateStates(TPoint APoint, bool APressed) {
  TdxBarNavigationController* controller = NavigationControllerInstance();
  IdxBarAccessibilityHelper* selected = controller ? controller->GetSelectedObject() : nullptr;
  for (int32_t i = 0; i < Count(); ++i) {
    TdxBarCaptionButton* button = GetItem(i);
    if (!button->Enabled()) continue;
    // The null test comes first so that no helper is created merely for the comparison while
    // nothing is selected by keyboard.
    const bool byKeyboard = selected && button->GetIAccessibilityHelper() == selected;
    if (button->Rect().Contains(APoint) || byKeyboard)
      button->SetState(APressed ? dxbcbsPressed : dxbcbsHot);
    else
      button->SetState(dxbcbsNormal);
  }
}

IdxBarAccessibilityHelper* TdxBarCaptionButtons::GetIAccessibilityHelper() {
  return accessibilityHelper_.Acquire(GetAccessibilityHelperClass(), this);
}

void TdxBarCaptionButtons::Update(TCollectionItem* Item) {
  TcxOwnedInterfacedCollection::Update(Item);
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------- merge data

TdxBarMergeData::TdxBarMergeData() : freeNotifier_(std::make_unique<TcxFreeNotificator>(nullptr)) {
  freeNotifier_->OnComponentFreed = [this](TComponent* AComponent) { BarFreed(AComponent); };
}

TdxBarMergeData::~TdxBarMergeData() {
  // Unwatches the saved bars while the notifier still exists.
  ClearSaved();
  freeNotifier_->OnComponentFreed = nullptr;
}

void TdxBarMergeData::SaveMergedBars(std::vector<TdxBar*>* AList) {
  // Bars appended to AList are not watched. Only the copy kept here forgets a bar that is freed,
  // so the caller must not hold its list longer than the bars live.
  if (AList) {
    AList->insert(AList->end(), mergedBars_.begin(), mergedBars_.end());
    return;
  }
  for (TdxBar* bar : mergedBars_) {
    // Appends without clearing, so saving twice lists a bar twice. TakeSavedBar and BarFreed both
    // allow for that.
    savedMergedBars_.push_back(bar);
    freeNotifier_->Watch(bar);
  }
}

void TdxBarMergeData::ClearSaved() {
  for (TdxBar* bar : savedMergedBars_) freeNotifier_->Unwatch(bar);
  savedMergedBars_.clear();
}

TdxBar* TdxBarMergeData::SavedBar(int32_t Index) const {
  return Index >= 0 && Index < SavedCount() ? savedMergedBars_[size_t(Index)] : nullptr;
}

TdxBar* TdxBarMergeData::TakeSavedBar() {
  if (savedMergedBars_.empty()) return nullptr;
  TdxBar* bar = savedMergedBars_.front();
  // Erased before the search below, so that only the remaining entries count. With A, B, A saved,
  // the first call returns A and keeps it watched for the last entry; the second returns B and
  // unwatches it.
  savedMergedBars_.erase(savedMergedBars_.begin());
  // Saved twice, it stays watched for the other entry.
  if (std::find(savedMergedBars_.begin(), savedMergedBars_.end(), bar) == savedMergedBars_.end())
    freeNotifier_->Unwatch(bar);
  return bar;
}

// Removes each entry of the freed bar, duplicates included, and compares addresses only, since the
// bar is already being destroyed.
void TdxBarMergeData::BarFreed(TComponent* AComponent) { std::erase(savedMergedBars_, AComponent); }
