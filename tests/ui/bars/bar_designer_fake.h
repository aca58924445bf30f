// A form designer for the manager's designer field: it keeps a selection
// with the modes asked for, answers unique names from a counter, and refuses
// the deletions it is told to. Installed in one manager for its lifetime.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/classes/lists.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarDesigner.h"

namespace bartest {

class TFakeBarDesigner : public IdxBarDesigner {
public:
  explicit TFakeBarDesigner(TdxBarManager* AManager) : manager_(AManager) { manager_->Designer = this; }
  ~TFakeBarDesigner() override { manager_->Designer = nullptr; }
  TFakeBarDesigner(const TFakeBarDesigner&) = delete;
  TFakeBarDesigner& operator=(const TFakeBarDesigner&) = delete;

  bool MayDeleteComponent(TComponent* AComponent) override {
    return std::find(Undeletable.begin(), Undeletable.end(), AComponent) == Undeletable.end();
  }
  void GetDesignSelection(TList* AList) override {
    for (TPersistent* p : Selection) AList->Add(static_cast<TObject*>(p));
    for (TPersistent* p : Listed) AList->Add(static_cast<TObject*>(p));
  }
  int32_t GetDesignSelectionState(TPersistent* APersistent) override { return HoldsSelected(APersistent) ? 1 : 0; }
  bool HoldsSelected(TPersistent* APersistent) override {
    return std::find(Selection.begin(), Selection.end(), APersistent) != Selection.end();
  }
  void DesignSelect(TPersistent* APersistent, int32_t AMode) override {
    Modes.push_back(AMode);
    if (AMode == 2) Selection.clear();
    if (!HoldsSelected(APersistent)) Selection.push_back(APersistent);
  }
  void SetDesignSelectionMode(int32_t AValue) override { Modes.push_back(100 + AValue); }
  void AssignSelection(TList* AList) override {
    Selection.clear();
    for (int32_t i = 0; i < AList->Count(); ++i)
      Selection.push_back(dynamic_cast<TPersistent*>(static_cast<TObject*>(AList->Items(i))));
  }
  void OpenItemDefaultEvent(TdxBarItem* AItem) override { OpenedEvents.push_back(AItem); }
  void MakeUniqueName(const std::string& APrefix, std::string& AName) override {
    AName = APrefix + std::to_string(++names_);
  }

  std::vector<TPersistent*> Selection;
  // Listed by GetDesignSelection without being selected (a designer's stale entries).
  std::vector<TPersistent*> Listed;
  std::vector<TComponent*> Undeletable;
  std::vector<int32_t> Modes;
  std::vector<TdxBarItem*> OpenedEvents;

private:
  TdxBarManager* manager_;
  int32_t names_ = 0;
};

}  // namespace bartest
