// The least behaviour of the toolbar elements that the bar manager relies on.
#include "ui/bars/manager/dxBarElements.h"

#include <algorithm>
#include <utility>

#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarViewInfo.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

// ---------------------------------------------------------------- object lists

void TdxObjectList::AddToListOnce(TList* AList, TObject* AObject) {
  if (AObject && AList->IndexOf(AObject) < 0) AList->Add(AObject);
}

TObject* TdxObjectList::GetItem(int32_t Index) const {
  // An index outside the list gives null instead of raising, so callers must check the result.
  return Index >= 0 && Index < Count() ? Items(Index) : nullptr;
}

void TdxObjectList::CopyTo(TList* ADest) const {
  ADest->Clear();
  ADest->SetCapacity(Capacity());
  // The destination's class decides: from A, A, null, a TdxObjectList receives just A, while a
  // plain list receives all three entries in order.
  const bool once = ADest->InheritsFrom(TdxObjectList::StaticClass());
  for (void* p : *this) {
    if (once) AddToListOnce(ADest, static_cast<TObject*>(p));
    else ADest->Add(p);
  }
}

// ---------------------------------------------------------------- components

TdxBarComponent::TdxBarComponent(TComponent* AOwner)
    : TcxComponent(AOwner), changeListeners_(std::make_unique<TObjectList>(false)) {}

TdxBarComponent::~TdxBarComponent() {
  // Sets csDestroying first, which silences NotifyChangeListeners from here on.
  Destroying();
  while (changeListeners_->Count() > 0) {
    auto* list = static_cast<TComponentList*>(changeListeners_->Last());
    // The entry goes before Extract runs, so the loop shrinks whatever Extract does to
    // changeListeners_. Neither step frees anything: changeListeners_ does not own its lists, and
    // Extract, unlike Remove, never frees the component.
    changeListeners_->Delete(changeListeners_->Count() - 1);
    list->Extract(this);
  }
}

void TdxBarComponent::NotifyChangeListeners(bool ADestroying) {
  // A notice with ADestroying, which passes null in place of the component, must therefore be sent
  // before destruction begins.
  if (InState(csDestroying)) return;
  for (int32_t i = 0; i < changeListeners_->Count(); ++i)
    static_cast<TdxBarComponentList*>(changeListeners_->Items(i))->ComponentChanged(ADestroying ? nullptr : this);
}

void TdxBarComponent::CollectOwners(TdxObjectList* AList) { TdxObjectList::AddToListOnce(AList, Owner()); }

bool TdxBarComponent::CanBeDeleted(bool) { return !barManager_ || barManager_->MayDeleteComponent(this); }

void TdxBarComponent::DeleteIfAllowed(IdxBarSelectableItem*& AReference, bool Destruction) {
  if (!CanBeDeleted(Destruction)) return;
  // Cleared before the delete so that the caller's reference never dangles; after a refusal it
  // keeps its value. The caller must not touch the component once the reference is null.
  AReference = nullptr;
  delete this;
}

int32_t TdxBarComponent::GetDesignSelectionState() {
  return barManager_ ? barManager_->GetDesignSelectionState(this) : 0;
}

bool TdxBarComponent::IsDesignSelected() { return barManager_ && barManager_->IsDesignSelected(this); }

void TdxBarComponent::DesignSelect(int32_t AOperation) {
  if (barManager_) barManager_->DesignSelect(this, AOperation);
}

// ---------------------------------------------------------------- manager lists

void TdxBarComponent::MoveToManager(TdxBarManager* Value, TManagerListOf ListOf) {
  if (barManager_ == Value) return;
  // Must precede SetBarManager, because LeaveManager finds the old list through barManager_. A
  // null Value leaves the component in no manager's list.
  LeaveManager(ListOf);
  TdxBarComponent::SetBarManager(Value);
  if (Value) ListOf(Value)->Add(this);
}

void TdxBarComponent::LeaveManager(TManagerListOf ListOf) {
  // Only the list entry is removed below; barManager_ keeps its value, and a manager without such
  // a list is tolerated.
  if (!barManager_) return;
  if (TComponentList* list = ListOf(barManager_)) list->Remove(this);
}
