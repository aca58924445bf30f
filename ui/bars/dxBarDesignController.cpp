/*
 * Holds one shared controller and the owning list of items kept apart from their managers. An item
 * enters through AddInternalItem, which first detaches it from its manager's list. The clearing
 * routines work on the controller's own list and extract each item before deleting it, so that the
 * owning list does not free it a second time.
 */
#include "ui/bars/dxBarDesignController.h"

#include "platform/classes/complist.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarItems.h"
#include "ui/bars/dxBarRoutines.h"

namespace {
std::unique_ptr<TdxBarDesignController> gController;
}  // namespace

TdxBarDesignController::TdxBarDesignController() : internalItems_(std::make_unique<TComponentList>(true)) {}

TdxBarDesignController::~TdxBarDesignController() { ClearInternalItems(); }

void TdxBarDesignController::AddInternalItem(TdxBarItem* AItem, TComponentList* AList) {
  if (!AItem) return;
  // Extract detaches the item without freeing it, even from a list that owns its items.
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
    // One deletion may remove several items: if the count drops from 5 to 2 at i = 4, then 3 and 2
    // are skipped and the scan goes on at 1.
    if (i >= internalItems_->Count()) continue;
    auto* item = dynamic_cast<TdxBarItem*>(internalItems_->Items(i));
    if (!item || item->BarManager() != AManager) continue;
    internalItems_->Extract(item);
    delete item;
  }
}

TdxBarDesignController* DesignControllerInstance() {
  if (!gController && !IsBarUnitFinalizing()) gController = std::make_unique<TdxBarDesignController>();
  return gController.get();
}

void FreeDesignControllerInstance() { gController.reset(); }
