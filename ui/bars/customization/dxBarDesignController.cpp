/*
 * Keeps the state of design-time customizing for the bars: the last selected element, the link
 * being customized, the managers being dragged in and the items made for internal use. Selection
 * calls run through SelectElement and SelectPersistent, which pass the operation to the element or
 * the manager and then update lastSelected_. DeleteSelection resolves the manager, filters its
 * selection, picks the element to select next and then deletes under a bars update lock. Raw
 * pointers to components are put under watch in a free notificator, whose callback clears them
 * when the component goes. InstallDesignController publishes the one controller to the bar units,
 * and FreeDesignControllerInstance withdraws it before destroying it.
 */
#include "ui/bars/customization/dxBarDesignController.h"

#include <algorithm>
#include <utility>

#include "platform/classes/complist.h"
#include "platform/classes/lists.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarApplicationMenu.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxClasses.h"

namespace {
// Created on first demand by DesignControllerInstance and destroyed by
// FreeDesignControllerInstance.
std::unique_ptr<TdxBarDesignController> gController;

TPersistent* ObjectOf(IdxBarSelectableItem* AElement) { return AElement ? AElement->ImplementingObject() : nullptr; }

// Yields null for a null object and for one whose query leaves the result unset, so callers test
// the result instead of the object's type.
IdxBarSelectableItem* ElementOf(TObject* AObject) {
  IdxBarSelectableItem* element = nullptr;
  if (AObject) QuerySelectable(AObject, element);
  return element;
}

bool ListHolds(TdxObjectList* AList, TObject* AObject) { return AObject && AList->IndexOf(AObject) >= 0; }

// The owner window, or a window of its chain of children, has the focus.
bool HasFocusWithin(win::HWND AOwner) {
  for (win::HWND w = win::GetFocus(); w; w = win::GetParent(w)) {
    if (w == AOwner) return true;
    // For a window without WS_CHILD, GetParent returns its owner window, not a parent. Stopping
    // here keeps a dialog or popup that is merely owned by AOwner from counting as focus inside
    // it.
    if ((win::GetWindowLong(w, win::GWL_STYLE) & win::WS_CHILD) == 0) break;
  }
  return false;
}
}  // namespace

TdxBarDesignController::TdxBarDesignController()
    : internalItems_(std::make_unique<TComponentList>(true)),
      designHelpers_(std::make_unique<TcxRegisteredClassList>()),
      freeNotificator_(std::make_unique<TcxFreeNotificator>(nullptr)) {
  // The callback captures this, so the destructor detaches it before anything else is torn down.
  freeNotificator_->OnComponentFreed = [this](TComponent* AComponent) { ComponentFreed(AComponent); };
}

// The callback goes first, so that deleting the popup and the internal items does not come back
// into ComponentFreed on a half-destroyed controller. The last selection is dropped without a
// refresh.
TdxBarDesignController::~TdxBarDesignController() {
  freeNotificator_->OnComponentFreed = nullptr;
  lastSelected_ = nullptr;
  if (popup_) {
    // popup_ is already null while the popup is being deleted, and the live check skips one that
    // has been destroyed elsewhere.
    TdxBarCustomizingPopup* popup = std::exchange(popup_, nullptr);
    if (IsLiveBarControl(popup)) delete popup;
  }
  ClearInternalItems();
}

// ---------------------------------------------------------------- selection

void TdxBarDesignController::SetLastSelected(IdxBarSelectableItem* AElement) {
  if (AElement == lastSelected_) return;
  // The field changes before either element refreshes, so code reached from RefreshSelectionMark
  // that reads lastSelected_ sees the new value. Objects that are not components get no watch; for
  // these, ForgetElement must be called before they are deleted.
  IdxBarSelectableItem* previous = std::exchange(lastSelected_, AElement);
  if (previous) {
    previous->RefreshSelectionMark();
    if (auto* component = dynamic_cast<TComponent*>(ObjectOf(previous))) freeNotificator_->Unwatch(component);
  }
  if (AElement) {
    AElement->RefreshSelectionMark();
    if (auto* component = dynamic_cast<TComponent*>(ObjectOf(AElement))) freeNotificator_->Watch(component);
  }
}

// Drops the controller's references to an element about to be deleted. Unlike SetLastSelected it
// does not refresh the selection mark, and it must run while the element can still be asked for
// its object.
void TdxBarDesignController::ForgetElement(IdxBarSelectableItem* AElement) {
  if (AElement && AElement == lastSelected_) {
    if (auto* component = dynamic_cast<TComponent*>(ObjectOf(AElement))) freeNotificator_->Unwatch(component);
    lastSelected_ = nullptr;
  }
  // The link is cast to its interface first, so that both sides compare as the same pointer type.
  if (customizedLink_ && static_cast<IdxBarSelectableItem*>(customizedLink_) == AElement) customizedLink_ = nullptr;
}

void TdxBarDesignController::ComponentFreed(TComponent* AComponent) {
  // The link, the links and the bar window being customized belong to the popup's session, so they
  // are cleared along with it.
  if (AComponent == popup_) {
    popup_ = nullptr;
    customizedLink_ = nullptr;
    customizedLinks_ = nullptr;
    customizedBarWindow_ = nullptr;
  }
  if (AComponent == quickControl_) quickControl_ = nullptr;
  if (AComponent == customizedBarWindow_) customizedBarWindow_ = nullptr;
  if (AComponent == customizingManager_) customizingManager_ = nullptr;
  std::erase(dragging_, AComponent);
  // The element is asked of the object while it still is one.
  if (lastSelected_ && ObjectOf(lastSelected_) == AComponent) {
    lastSelected_ = nullptr;
    return;
  }
  ForgetElement(ElementOf(AComponent));
}

// DesignSelect runs first, because the stale check after operation 1 reads the state it leaves.
// Operations 0 and 2 record AElement as last selected, and a null AElement clears the record.
// Other values leave lastSelected_ alone.
void TdxBarDesignController::SelectElement(IdxBarSelectableItem* AElement, int32_t AOperation) {
  if (AElement) AElement->DesignSelect(AOperation);
  if (AOperation == 1)
    DropStaleLastSelection();
  else if (AOperation == 0 || AOperation == 2)
    SetLastSelected(AElement);
}

// An object without a selectable element goes to the customizing manager instead, and
// lastSelected_ then stays as it was. With no such manager the call does nothing.
void TdxBarDesignController::SelectPersistent(TPersistent* AObject, int32_t AOperation) {
  if (IdxBarSelectableItem* element = ElementOf(AObject)) {
    SelectElement(element, AOperation);
    return;
  }
  if (customizingManager_) customizingManager_->DesignSelect(AObject, AOperation);
}

// Being last selected requires both that the element is still selected and that the application is
// active; losing either one clears it.
void TdxBarDesignController::DropStaleLastSelection() {
  if (lastSelected_ && (!lastSelected_->IsDesignSelected() || !dxBarAppActivation().Active)) SetLastSelected(nullptr);
}

// A null manager leaves the list as it was passed, so the callers' fresh lists stay empty and
// count as no selection.
void TdxBarDesignController::GetCleanedSelection(TdxBarManager* AManager, TdxObjectList* AList) {
  if (!AManager) return;
  AManager->GetDesignSelection(AList);
  RemoveUnselectableItems(AList);
}

bool TdxBarDesignController::SelectionHasOneElement(TdxBarManager* AManager) {
  TdxObjectList selection;
  GetCleanedSelection(AManager, &selection);
  return selection.Count() == 1;
}

bool TdxBarDesignController::SelectionHasComplexElement(TdxBarManager* AManager) {
  TdxObjectList selection;
  GetCleanedSelection(AManager, &selection);
  for (int32_t i = 0; i < selection.Count(); ++i)
    if (IdxBarSelectableItem* e = ElementOf(selection.GetItem(i)); e && e->IsComplexElement()) return true;
  return false;
}

// Outside the designer just the last selected element qualifies. In the designer, two or more
// selected elements give false, one simple element gives true whichever element asked, and one
// complex element gives true only for the link the open popup customizes.
bool TdxBarDesignController::ShouldSelectByDefault(IdxBarSelectableItem* AElement) {
  TdxBarManager* m = AElement ? AElement->GetBarManager() : nullptr;
  if (!m) return false;
  if (!m->InDesigner()) return AElement == lastSelected_;
  if (!SelectionHasOneElement(m)) return false;
  if (!SelectionHasComplexElement(m)) return true;
  return IsCustomizedLink(AElement);
}

bool TdxBarDesignController::IsCustomizedLink(IdxBarSelectableItem* AElement) const {
  return popup_ && AElement && customizedLink_ && AElement == static_cast<IdxBarSelectableItem*>(customizedLink_);
}

// A null manager matches any, so the last selection is then dropped whoever it belongs to.
void TdxBarDesignController::CustomizingEnded(TdxBarManager* AManager) {
  if (lastSelected_ && (!AManager || lastSelected_->GetBarManager() == AManager)) SetLastSelected(nullptr);
}

TObject* TdxBarDesignController::LastSelectedElement() { return ObjectOf(lastSelected_); }

// The link held for the popup takes precedence; otherwise the last selected element is used if it
// is a link, and null is returned if not.
TdxBarItemLink* TdxBarDesignController::CustomizingLink() {
  if (customizedLink_) return customizedLink_;
  return dynamic_cast<TdxBarItemLink*>(ObjectOf(lastSelected_));
}

TdxBarItemLink* TdxBarDesignController::DesignSelectedLink(TdxBarManager* AManager) {
  auto* link = dynamic_cast<TdxBarItemLink*>(ObjectOf(lastSelected_));
  return link && link->GetBarManager() == AManager ? link : nullptr;
}

void TdxBarDesignController::SelectBarControl(TCustomdxBarControl* ABarControl) {
  if (!ABarControl) return;
  if (TdxBarManager* m = ABarControl->GetBarManager()) m->ChangeSelectedItemControl(nullptr);
  SelectElement(ABarControl->GetSelectableObject(), 2);
}

void TdxBarDesignController::ShowDefaultEventHandler(TdxBarItem* AItem) {
  if (AItem && AItem->BarManager()) AItem->BarManager()->OpenItemDefaultEvent(AItem);
}

// ---------------------------------------------------------------- dragging state

bool TdxBarDesignController::IsDragging(TdxBarManager* AManager) {
  return std::find(dragging_.begin(), dragging_.end(), AManager) != dragging_.end();
}

void TdxBarDesignController::SetDragging(TdxBarManager* AManager, bool AValue) {
  if (!AManager) return;
  // Erasing first keeps at most one entry per manager, so setting true twice and then false leaves
  // none. The watch lets ComponentFreed take out a manager destroyed during a drag.
  std::erase(dragging_, AManager);
  if (AValue) {
    dragging_.push_back(AManager);
    freeNotificator_->Watch(AManager);
  }
}

// ---------------------------------------------------------------- deleting

TdxBarManager* TdxBarDesignController::ResolveCustomizingManager() {
  // The last selected element decides when it has a manager. Otherwise the first manager in list
  // order with a selectable component among its selected ones is taken, and null means nothing is
  // selected anywhere.
  if (lastSelected_)
    if (TdxBarManager* m = lastSelected_->GetBarManager()) return m;
  TdxBarManagerList* managers = dxBarManagerList();
  for (int32_t i = 0; managers && i < managers->Count(); ++i) {
    TdxBarManager* m = managers->Items(i);
    TList selected;
    m->GetSelectedComponents(&selected);
    for (int32_t j = 0; j < selected.Count(); ++j)
      if (ElementOf(static_cast<TObject*>(selected.Items(j)))) return m;
  }
  return nullptr;
}

bool TdxBarDesignController::CanActOn(TdxBarManager* AManager, bool AByKeyboard) {
  if (!AManager) return false;
  if (!AByKeyboard) return true;
  // A key press counts only when the focus lies within the manager's owner window. HandleAllocated
  // comes first, so Handle is asked only of a window that already exists.
  TWinControl* owner = AManager->OwnerControl();
  return owner && owner->HandleAllocated() && HasFocusWithin(owner->Handle());
}

// Tests the direct masters first, then climbs through each of them. If a link's master B is not
// selected but B's own master C is, the first loop passes, the recursion finds C and the answer is
// false.
bool TdxBarDesignController::NoMasterSelected(IdxBarSelectableItem* AElement, TdxObjectList* ASelection,
                                              int32_t ADepth) {
  // Masters form a short chain (link, bar window's object, item, owner); a
  // cycle among them must not recurse for ever.
  if (!AElement || ADepth > 16) return true;
  TdxObjectList masters;
  AElement->CollectOwners(&masters);
  for (int32_t i = 0; i < masters.Count(); ++i)
    if (ListHolds(ASelection, masters.GetItem(i))) return false;
  for (int32_t i = 0; i < masters.Count(); ++i)
    if (!NoMasterSelected(ElementOf(masters.GetItem(i)), ASelection, ADepth + 1)) return false;
  return true;
}

void TdxBarDesignController::FilterDeletable(TdxObjectList* ASelection, bool ADestruction) {
  // Walking from the end means Delete(i) shifts only entries already tested. The master rule
  // applies only with ADestruction; without it an element stays in the list beside its selected
  // master.
  for (int32_t i = ASelection->Count() - 1; i >= 0; --i) {
    IdxBarSelectableItem* e = ElementOf(ASelection->GetItem(i));
    const bool keep = e && e->CanBeDeleted(ADestruction) && (!ADestruction || NoMasterSelected(e, ASelection));
    if (!keep) ASelection->Delete(i);
  }
}

bool TdxBarDesignController::HasDeletableSelection() {
  TdxObjectList selection;
  // Uses the manager stored by an earlier call and does not resolve one. Without it the list stays
  // empty and the answer is false.
  GetCleanedSelection(customizingManager_, &selection);
  FilterDeletable(&selection, false);
  return selection.Count() > 0;
}

// Starts from the last entry of the selection and follows NextSelectable. With links A, B, C, D in
// a chain and B and C selected in that order, the walk starts at C and returns D. Candidates that
// are selected, or have a selected master, are passed over because they may vanish with the
// deletion.
TPersistent* TdxBarDesignController::FindNextSelection(TdxObjectList* ASelection) {
  IdxBarSelectableItem* last = ElementOf(ASelection->Last());
  if (!last) return nullptr;
  const auto mayBecomeSelection = [&](IdxBarSelectableItem* e) {
    return e && !ListHolds(ASelection, ObjectOf(e)) && NoMasterSelected(e, ASelection);
  };
  IdxBarSelectableItem* e = last;
  // The chain of a bar's links ends or comes back; a bound keeps a broken one finite.
  for (int32_t steps = 0; steps < 100000; ++steps) {
    IdxBarSelectableItem* next = nullptr;
    e->NextSelectable(next);
    if (!next || next == last) break;
    if (mayBecomeSelection(next)) return ObjectOf(next);
    e = next;
  }
  // With no neighbour left, the parent is taken, provided it passes the same test.
  TPersistent* parent = last->SelectableParentObject();
  IdxBarSelectableItem* parentElement = ElementOf(parent);
  if (parentElement && mayBecomeSelection(parentElement)) return parent;
  return nullptr;
}

void TdxBarDesignController::NotifyModified() {
  if (customizingManager_) customizingManager_->NotifyDesignerModified();
}

// The result tells whether the request was handled, not whether something was deleted: it is also
// true when the user declines the question. False means no manager, no focus for a key press, or
// nothing deletable.
bool TdxBarDesignController::DeleteSelection(bool ADestruction, bool AByKeyboard) {
  TdxBarManager* m = ResolveCustomizingManager();
  if (!CanActOn(m, AByKeyboard)) return false;
  customizingManager_ = m;
  // customizingManager_ outlives this call, so the watch is what clears it when the manager is
  // freed.
  freeNotificator_->Watch(m);
  if (!m->InDesigner()) {
    // Only the customizing manager deletes at run time: after customizing
    // the key belongs to the program again.
    TdxBarItemLink* link = m->IsCustomizing() ? m->GetDesignSelectedLink() : nullptr;
    if (!link) return false;
    ForgetElement(link);
    delete link;
    return true;
  }
  TdxObjectList selection;
  GetCleanedSelection(m, &selection);
  FilterDeletable(&selection, ADestruction);
  if (selection.Count() == 0) return false;
  if (!ADestruction) {
    // One complex item in the selection is enough for the question, which is asked once for the
    // whole selection.
    bool complex = false;
    for (int32_t i = 0; i < selection.Count() && !complex; ++i)
      if (IdxBarSelectableItem* e = ElementOf(selection.GetItem(i)))
        complex = dynamic_cast<TdxBarItem*>(selection.GetItem(i)) && e->IsComplexElement();
    if (complex && win::MessageBox(nullptr, GetResourceString(dxSBAR_WANTTODELETECOMPLEXITEM).c_str(),
                                   dxBarProductName, win::MB_YESNO) != win::IDYES)
      return true;
  }
  // Deleting one element may free others of the selection (a bar its links,
  // an item its links): each is held weakly and skipped once gone.
  std::vector<std::unique_ptr<TcxScopedObjectLink>> alive;
  // Entry i guards selection entry i, so the selection must not be reordered or shortened from
  // here on.
  for (int32_t i = 0; i < selection.Count(); ++i)
    alive.push_back(std::make_unique<TcxScopedObjectLink>(selection.GetItem(i)));
  // Must be found before the first deletion, since the search reads the selected elements and
  // their neighbours.
  TPersistent* next = FindNextSelection(&selection);
  TcxScopedObjectLink nextAlive(next);
  TcxScopedObjectLink managerAlive(m);
  m->BeginBarsUpdate();
  {
    // Ends the update on every way out of the block, exceptions included, unless the manager
    // itself was freed. It runs after the next element is selected and before the modification is
    // reported.
    TScopeExit unlock([&] {
      if (managerAlive.Alive()) m->EndBarsUpdate(true);
    });
    for (int32_t i = selection.Count() - 1; i >= 0; --i) {
      if (!alive[size_t(i)]->Alive()) continue;
      IdxBarSelectableItem* e = ElementOf(selection.GetItem(i));
      if (!e) continue;
      // Forgotten first, so that lastSelected_ and customizedLink_ do not point at the element
      // once it is freed.
      ForgetElement(e);
      e->DeleteIfAllowed(e, ADestruction);
    }
    if (next && nextAlive.Alive() && managerAlive.Alive()) SelectPersistent(next, 2);
  }
  if (managerAlive.Alive()) NotifyModified();
  return true;
}

bool TdxBarDesignController::SelectParentOfSelection() {
  TdxBarManager* m = ResolveCustomizingManager();
  if (!CanActOn(m, true)) return false;
  TList selected;
  m->GetSelectedComponents(&selected);
  // When the last selected component offers no element, lastSelected_ stands in for it, but only
  // if it belongs to the same manager.
  IdxBarSelectableItem* last = selected.Count() > 0 ? ElementOf(static_cast<TObject*>(selected.Last())) : nullptr;
  if (!last && lastSelected_ && lastSelected_->GetBarManager() == m) last = lastSelected_;
  return last && last->SelectOwnParent();
}

// ---------------------------------------------------------------- registries

void TdxBarDesignController::RegisterDesignHelper(TClass ABarWindowClass,
                                                  const TCustomdxBarControlDesignHelper* AHelper) {
  if (!ABarWindowClass || !AHelper) return;
  // The registry maps class to class, while helperObjects_ keeps the objects, once each, so that
  // DesignHelperOf can turn the class it finds back into an object.
  designHelpers_->RegisterPair(ABarWindowClass, AHelper->ClassType());
  if (std::find(helperObjects_.begin(), helperObjects_.end(), AHelper) == helperObjects_.end())
    helperObjects_.push_back(AHelper);
}

void TdxBarDesignController::RegisterControlEditor(const TdxBarControlEditor* AEditor) {
  // Repeated editors are not filtered out here; InstallDesignController avoids them by registering
  // only while the list is empty.
  if (AEditor) controlEditors_.push_back(AEditor);
}

const TCustomdxBarControlDesignHelper* TdxBarDesignController::DesignHelperOf(TCustomdxBarControl* ABarWindow) const {
  // Finds the helper class for the bar window's class, then the first registered object of exactly
  // that class. A null window, or a class without a matching object, gets the base helper.
  TClass helperClass = ABarWindow ? designHelpers_->GetValueClass(ABarWindow->ClassType()) : nullptr;
  for (const TCustomdxBarControlDesignHelper* helper : helperObjects_)
    if (helper->ClassType() == helperClass) return helper;
  return TCustomdxBarControlDesignHelper::Instance();
}

// ---------------------------------------------------------------- internal items

void TdxBarDesignController::AddInternalItem(TdxBarItem* AItem, TComponentList* AList) {
  if (!AItem) return;
  // The item leaves its manager's item list, so it is no longer found there. Items put into a
  // caller's AList are not reached by ClearInternalItems.
  if (TdxBarManager* m = AItem->BarManager(); m && m->ItemList()) m->ItemList()->Extract(AItem);
  TComponentList* list = AList ? AList : internalItems_.get();
  if (list->IndexOf(AItem) < 0) list->Add(AItem);
}

void TdxBarDesignController::ClearInternalItems() {
  // Freeing an item may free others of the list (a sub-item's menu items):
  // each is taken out before it goes, and the list is read afresh each time.
  while (internalItems_->Count() > 0) {
    TComponent* item = internalItems_->Last();
    internalItems_->Extract(item);
    delete item;
  }
}

void TdxBarDesignController::ClearInternalItemsOf(TdxBarManager* AManager) {
  for (int32_t i = internalItems_->Count() - 1; i >= 0; --i) {
    // One deletion may take several items out of the list. If deleting index 4 of five items also
    // removes two others, two remain, so indexes 3 and 2 are skipped and the walk resumes at 1.
    if (i >= internalItems_->Count()) continue;
    auto* item = dynamic_cast<TdxBarItem*>(internalItems_->Items(i));
    if (!item || item->BarManager() != AManager) continue;
    internalItems_->Extract(item);
    delete item;
  }
}

// ---------------------------------------------------------------- the single object

TdxBarDesignController* DesignControllerInstance() {
  // While the bar unit is finalizing no new controller is made, so the result may be null and
  // callers must check it.
  if (!gController && !IsBarUnitFinalizing()) gController = std::make_unique<TdxBarDesignController>();
  return gController.get();
}

void InstallDesignController() {
  TdxBarDesignController* c = DesignControllerInstance();
  if (!c) return;
  dxBarControlDesigner() = c;
  dxBarHookPartners().Designer = c;
  SetdxBarItemDesigner(c);
  // Editors and helpers are registered on the first call; later calls only publish the controller
  // again.
  if (c->ControlEditors().empty()) {
    c->RegisterControlEditor(TdxAddSubItemEditor::Instance());
    c->RegisterControlEditor(TdxAddButtonEditor::Instance());
    c->RegisterControlEditor(TdxAddLargeButtonEditor::Instance());
    c->RegisterControlEditor(TdxItemsEditorEx::Instance());
    c->RegisterDesignHelper(TdxBarControl::StaticClass(), TdxBarControlDesignHelper::Instance());
    c->RegisterDesignHelper(TdxBarSubMenuControl::StaticClass(), TdxBarSubMenuControlDesignHelper::Instance());
    c->RegisterDesignHelper(TdxBarApplicationMenuControl::StaticClass(), TdxBarApplicationMenuControlDesignHelper::Instance());
  }
}

void FreeDesignControllerInstance() {
  // Reads the pointer directly, because DesignControllerInstance could create a controller just to
  // free it.
  TdxBarDesignController* c = gController.get();
  if (!c) return;
  // Each hook is cleared only if it still points at this controller, which leaves another designer
  // in place. This comes before the reset, so no hook is left pointing at a destroyed object.
  if (dxBarControlDesigner() == c) dxBarControlDesigner() = nullptr;
  if (dxBarHookPartners().Designer == c) dxBarHookPartners().Designer = nullptr;
  if (dxBarItemDesigner() == c) SetdxBarItemDesigner(nullptr);
  gController.reset();
}
