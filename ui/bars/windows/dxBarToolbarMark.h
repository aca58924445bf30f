// The entries a toolbar's mark adds to its drop-down, and the drop-down
// window a toolbar makes itself.
#pragma once

#include <memory>

#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

// The drop-down a toolbar makes for itself when no design controller is
// there to make one (the program's case): a popup toolbar window of its own
// on the screen that owns the links it lists, owned by the form of the
// toolbar it drops from.
class TdxBarOwnQuickControl : public TdxBarControl {
public:
  explicit TdxBarOwnQuickControl(TdxBarManager* AManager);
  ~TdxBarOwnQuickControl() override;
  // Its links are its own and go with it.
  bool OwnsBar() override { return true; }

protected:
  void CreateParams(TCreateParams& Params) override;

private:
  std::unique_ptr<TdxBarItemLinks> links_;
};
