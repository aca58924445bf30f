// The manager as the form designer and the Customize dialog edit it: the
// rename that carries over to its items, and the switch into and out of
// customizing mode.
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarHooks.h"
#include "ui/bars/dxBarPopupMenu.h"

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
    if (bars_->Count() == count && bars_->GetItem(i)->GetControl() == control) control->HideAll();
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
  for (int32_t i = 0; i < bars_->Count(); ++i)
    if (TCustomdxBarControl* control = bars_->GetItem(i)->GetControl()) control->RebuildBar();
}
