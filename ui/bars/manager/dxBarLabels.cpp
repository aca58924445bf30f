// Label and separator items.
#include "ui/bars/manager/dxBarLabels.h"

#include "ui/bars/manager/dxBarStrs.h"

// Labels are built with their caption switched on, and separators narrow what a label allows,
// giving up one design action and accepting a single kind of container.
TdxBarLabel::TdxBarLabel(TComponent* AOwner) : TdxBarItem(AOwner) { SetShowCaption(true); }

uint32_t TdxBarSeparator::GetDesignActions() const { return TdxBarLabel::GetDesignActions() & ~uint32_t(0x1000); }

bool TdxBarSeparator::CanPlaceOn(int32_t AContainerKind, TObject* ATarget, std::string* AMessage) {
  (void)ATarget;
  // Cleared first, so an accepted placement leaves no earlier text.
  if (AMessage) AMessage->clear();
  if (AContainerKind == 1) return true;
  if (AMessage) *AMessage = GetResourceString(dxSBAR_CANTPLACESEPARATOR);
  return false;
}

std::string TdxBarSeparator::GetDefaultCaption() const { return GetResourceString(dxSBAR_NEWSEPARATORCAPTION); }
