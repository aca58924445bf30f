// The manager as the form designer and the Customize dialog edit it: the
// designer services it forwards, the change notices it sends, the rename
// that carries over to its items, and the switch into and out of
// customizing mode.
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/rtl/platformtexts.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/customization/dxBarDesigner.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/windows/dxBarPopupMenu.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/lookandfeel/cxControls.h"

// ---------------------------------------------------------------- the designer's services

bool TdxBarManager::MayDeleteComponent(TComponent* AComponent) const {
  return !Designer || Designer->MayDeleteComponent(AComponent);
}

void TdxBarManager::GetDesignSelection(TList* AList) const {
  if (Designer) Designer->GetDesignSelection(AList);
}

int32_t TdxBarManager::GetDesignSelectionState(TPersistent* APersistent) const {
  return Designer ? Designer->GetDesignSelectionState(APersistent) : 0;
}

void TdxBarManager::DesignSelect(TPersistent* APersistent, int32_t AMode) {
  if (Designer) Designer->DesignSelect(APersistent, AMode);
}

void TdxBarManager::SetDesignSelectionMode(int32_t AValue) {
  if (Designer) Designer->SetDesignSelectionMode(AValue);
}

void TdxBarManager::OpenItemDefaultEvent(TdxBarItem* AItem) {
  if (Designer) Designer->OpenItemDefaultEvent(AItem);
}

void TdxBarManager::MakeUniqueName(const std::string& APrefix, std::string& AName) const {
  if (Designer) Designer->MakeUniqueName(APrefix, AName);
}

void TdxBarManager::GetSelectedComponents(TList* AList) const {
  GetDesignSelection(AList);
  for (int32_t i = AList->Count() - 1; i >= 0; --i) {
    auto* entry = dynamic_cast<TPersistent*>(static_cast<TObject*>(AList->Items(i)));
    if (GetDesignSelectionState(entry) != 1) AList->Delete(i);
  }
}

bool TdxBarManager::CanEditOwnerInDesigner() const {
  return !(Owner() && Owner()->InState(csDesigning) && Owner()->InState(csInline));
}

TdxBarItemLink* TdxBarManager::GetDesignSelectedLink() const {
  IdxBarItemDesigner* d = dxBarItemDesigner();
  auto* link = d ? dynamic_cast<TdxBarItemLink*>(d->LastSelectedElement()) : nullptr;
  return link && link->GetBarManager() == this ? link : nullptr;
}

// ---------------------------------------------------------------- change notices

void TdxBarManager::NotifyDesignerModified() {
  if (IsLoadedProcessing() || InDestruction()) return;
  if (designerNotificationLock_ > 0) {
    designerChangePending_ = true;
    return;
  }
  DesignerChangeMarked = true;
  TWinControl* owner = OwnerControl();
  if (!InDesigner() || InState(csUpdating) || (owner && owner->ControlState().Contains(csRecreating)) ||
      IsRestoringBars() || IsRecreatingBarHandles() || ImageOptions()->AnyListLoading())
    return;
  // The controller drops the notice while it is already notifying, which
  // covers the whole customizing drag.
  DesignController().DesignerModified(owner ? GetParentForm(owner) : nullptr);
}

void TdxBarManager::LockDesignerNotifications(bool ALock, bool ASendPending) {
  if (ALock) {
    if (designerNotificationLock_ == 0) designerChangePending_ = false;
    ++designerNotificationLock_;
  } else if (designerNotificationLock_ > 0 && --designerNotificationLock_ == 0) {
    if (ASendPending && designerChangePending_) NotifyDesignerModified();
  }
}

// ---------------------------------------------------------------- broken links

namespace {

constexpr TPlatformText kBrokenLinks{
    " has broken bar item links. These links are not associated with any bar item, and may cause problems when "
    "creating a bar layout.",
    " hat defekte Verknüpfungen zu Leistenelementen. Diese Verknüpfungen gehören zu keinem Leistenelement und können "
    "Probleme beim Erstellen eines Leistenlayouts verursachen."};
constexpr TPlatformText kDeleteBrokenLinks{"Do you want to delete broken bar item links?",
                                           "Möchten Sie die defekten Verknüpfungen löschen?"};

void CollectBrokenLinks(TdxBarItemLinks* ALinks, std::vector<TdxBarItemLink*>& ABroken) {
  for (int32_t i = 0; ALinks && i < ALinks->Count(); ++i)
    if (!ALinks->GetItem(i)->GetItem()) ABroken.push_back(ALinks->GetItem(i));
}

}  // namespace

void TdxBarManager::CheckBrokenLinks() {
  // The sub-items' own links first, then the bars'.
  const auto collect = [this] {
    std::vector<TdxBarItemLink*> broken;
    for (int32_t i = 0; i < GetItemCount(); ++i) CollectBrokenLinks(GetItem(i)->GetItemLinks(), broken);
    for (int32_t i = 0; i < bars_->Count(); ++i) CollectBrokenLinks(bars_->GetItem(i)->GetItemLinks(), broken);
    return broken;
  };
  if (collect().empty()) return;
  const std::string text = GetFullComponentName(this) + PlatformText(kBrokenLinks) + "\r\n\r\n" +
                           PlatformText(kDeleteBrokenLinks);
  switch (win::MessageBox(nullptr, text.c_str(), dxBarProductName, win::MB_YESNOCANCEL | win::MB_ICONWARNING)) {
    case win::IDYES:
      // Collected again: a bar freed while the question was open took its links with it.
      for (TdxBarItemLink* link : collect()) delete link;
      NotifyDesignerModified();
      break;
    case win::IDCANCEL:
      Abort();
    default:
      break;
  }
}

// ---------------------------------------------------------------- rename and customizing

void TdxBarManager::SetName(const std::string& NewName) {
  const std::string old = Name();
  TComponent::SetName(NewName);
  // Without an old name every item would "start with" it.
  if (!InDesigner() || old.empty() || old == Name()) return;
  for (int32_t i = 0; i < GetItemCount(); ++i) {
    TdxBarItem* item = GetItem(i);
    const std::string& name = item->Name();
    if (item->Owner() != Owner() || name.size() <= old.size() || !AnsiSameText(name.substr(0, old.size()), old))
      continue;
    try {
      item->SetName(Name() + name.substr(old.size()));
    } catch (const EComponentError&) {
      // A name another component holds: this item keeps its own.
    }
  }
}

void TdxBarManager::SetCustomizing(bool AValue) {
  if (AValue == customizing_) return;
  const TdxBarManagerSlots& slots = dxBarManagerSlots();
  if (AValue && (CustomizeDialogWindow() || (!InDesigner() && !slots.SwitchCustomizationForm))) return;
  for (int32_t i = bars_->Count() - 1; i >= 0; --i) {
    if (i >= bars_->Count()) continue;
    TCustomdxBarControl* control = bars_->GetItem(i)->GetControl();
    if (!control) continue;
    const int32_t count = bars_->Count();
    if (TCustomdxBarControl* child = control->ChildBar()) child->CloseUp();
    // Closing a menu may free bars, this one's window among them.
    if (bars_->Count() != count || bars_->GetItem(i)->GetControl() != control) continue;
    // A toolbar in keyboard mode leaves it: customizing takes the clicks and keys.
    TcxScopedObjectLink alive(control);
    if (control->IsActive()) control->Deactivate();
    if (alive.Alive()) control->HideAll();
  }
  customizing_ = AValue;
  for (int32_t i = 0; i < bars_->Count(); ++i) {
    TdxBar* bar = bars_->GetItem(i);
    bar->GetItemLinks()->CustomizingChanged();
    if (TCustomdxBarControl* control = bar->GetControl()) control->CustomizingChanged();
  }
  for (int32_t i = 0; i < GetItemCount(); ++i)
    if (TdxBarItemLinks* links = GetItem(i)->GetItemLinks()) links->CustomizingChanged();
  for (int32_t i = 0; i < popupMenus_->Count(); ++i)
    if (auto* menu = dynamic_cast<TdxBarPopupMenu*>(popupMenus_->Items(i))) menu->GetItemLinks()->CustomizingChanged();
  if (slots.SwitchCustomizationForm) slots.SwitchCustomizationForm(this, AValue);
  // The element clicked last while customizing must not stay a target of the Delete key.
  if (!AValue)
    if (TdxBarDesignController* controller = DesignControllerInstance()) controller->CustomizingEnded(this);
  for (int32_t i = 0; i < bars_->Count(); ++i)
    if (TCustomdxBarControl* control = bars_->GetItem(i)->GetControl()) control->RebuildBar();
}
