// The designer services a bar manager forwards to: the form designer's
// selection, deletion checks, the item's default event and unique names. A
// running program has no form designer; the Customize dialog installs its
// own selection controller here while it runs.
#pragma once

#include <cstdint>
#include <string>

class TComponent;
class TPersistent;
class TList;
class TdxBarItem;

class IdxBarDesigner {
public:
  virtual ~IdxBarDesigner() = default;
  virtual bool MayDeleteComponent(TComponent* AComponent) = 0;
  // Appends the selected persistents to AList.
  virtual void GetDesignSelection(TList* AList) = 0;
  // 1 means selected.
  virtual int32_t GetDesignSelectionState(TPersistent* APersistent) = 0;
  virtual bool HoldsSelected(TPersistent* APersistent) = 0;
  // AMode: 0 add, 1 toggle, 2 exclusive.
  virtual void DesignSelect(TPersistent* APersistent, int32_t AMode) = 0;
  virtual void SetDesignSelectionMode(int32_t AValue) = 0;
  // The selection becomes AList's entries, in order.
  virtual void AssignSelection(TList* AList) = 0;
  virtual void OpenItemDefaultEvent(TdxBarItem* AItem) = 0;
  // Leaves AName unchanged when the designer has no name to offer.
  virtual void MakeUniqueName(const std::string& APrefix, std::string& AName) = 0;
};
