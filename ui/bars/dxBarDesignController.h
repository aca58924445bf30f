// The items the library makes for itself (popup commands, the MDI child's
// system-menu entries, the application menu's buttons) live beside the
// manager's own items: no item list of the manager shows them, so they are
// neither offered for customizing nor stored with a layout.
#pragma once

#include <memory>

#include "platform/rtl/object.h"

class TComponentList;
class TdxBarItem;
class TdxBarManager;

class TdxBarDesignController : public TObject {
  DX_CLASS(TdxBarDesignController, TObject)
public:
  TdxBarDesignController();
  // Frees the internal items that are still alive.
  ~TdxBarDesignController() override;
  // Takes AItem out of its manager's item list and puts it into AList, or
  // into the controller's own list (which frees it with the next
  // ClearInternalItems) when AList is null. A list given watches the item for
  // destruction but decides itself whether it owns it.
  void AddInternalItem(TdxBarItem* AItem, TComponentList* AList = nullptr);
  // Frees every item of the controller's own list.
  void ClearInternalItems();
  // Frees the items of the controller's own list that belong to AManager
  // (the manager is going: they would outlive it).
  void ClearInternalItemsOf(TdxBarManager* AManager);
  TComponentList* InternalItems() const { return internalItems_.get(); }

private:
  std::unique_ptr<TComponentList> internalItems_;  // owns its items
};

// Made on first use; null once the toolbar unit has stopped.
TdxBarDesignController* DesignControllerInstance();
// The toolbar unit's stop frees it.
void FreeDesignControllerInstance();
