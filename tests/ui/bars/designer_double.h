// The design controller for tests: installed for its lifetime, it selects,
// drags and makes nothing. Doubles override only what their test watches.
#pragma once

#include <cstdint>

#include "ui/bars/manager/dxBarElements.h"

namespace bartest {

class TDesignerDouble : public IdxBarControlDesigner {
public:
  TDesignerDouble() : previous_(dxBarControlDesigner()) { dxBarControlDesigner() = this; }
  ~TDesignerDouble() override { dxBarControlDesigner() = previous_; }
  TDesignerDouble(const TDesignerDouble&) = delete;
  TDesignerDouble& operator=(const TDesignerDouble&) = delete;

  void SelectItem(IdxBarSelectableItem*, int32_t) override {}
  bool IsItemSelected(IdxBarSelectableItem*) override { return false; }
  bool IsSelectionComplex(TdxBarManager*) override { return false; }
  TdxBarItemLink* DesignSelectedLink(TdxBarManager*) override { return nullptr; }
  bool IsDragging(TdxBarManager*) override { return false; }
  void ShowCustomizingPopupFor(TCustomdxBarControl*, TdxBarItemLink*) override {}
  TCustomdxBarControl* QuickControl() override { return nullptr; }
  void StartQuickControlClosingTimer() override {}
  TCustomdxBarControl* CreateQuickPopup(TCustomdxBarControl*) override { return nullptr; }

private:
  IdxBarControlDesigner* previous_;
};

}  // namespace bartest
