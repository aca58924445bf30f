// The base of the toolbar components the bar manager keeps in its lists, and
// the object list with lookups that answer null.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/complist.h"
#include "platform/vcl/controls.h"
#include "ui/bars/manager/dxBarTypes.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxControls.h"
#include "ui/lookandfeel/dxFading.h"

class TBitmap;
class TcxCanvas;
class TCustomImageList;
class TFont;
class TdxBar;
class TdxBarItem;
class TdxBarItemLink;
class TdxBarItemLinks;
class TdxBarItemControl;
class TdxBarItemControlViewInfo;
class TdxBarItemControlDrawParams;
class TdxBarDockControl;
class TdxCachedImageOptions;
class TdxDockControl;
class TdxBarPainter;
class TdxBarScreenTip;
class TdxBarCaptionButtons;
class TdxBarMergeData;

// ---------------------------------------------------------------- components

// A list of objects it does not own, with lookups that answer null.
class TdxObjectList : public TObjectList {
  DX_CLASS(TdxObjectList, TObjectList)
public:
  TdxObjectList() : TObjectList(false) {}
  // Adds AObject unless it is null or already in AList.
  static void AddToListOnce(TList* AList, TObject* AObject);
  // Null outside 0..Count-1.
  TObject* GetItem(int32_t Index) const;
  TObject* Last() const { return GetItem(Count() - 1); }
  // ADest gets this list's entries in order; a TdxObjectList takes each
  // once and no null, any other list takes them as they are.
  void CopyTo(TList* ADest) const;
};

// The base of the manager's items, groups and popup menus: a component that
// belongs to one bar manager. As a selectable element it asks the manager's
// designer; the items override the defaults it gives a plain component.
class TdxBarComponent : public TcxComponent, public IdxBarSelectableItem {
  DX_COMPONENT_CLASS(TdxBarComponent, TcxComponent)
public:
  explicit TdxBarComponent(TComponent* AOwner);
  // Leaves every component list that still holds it while it is still a
  // TdxBarComponent, so no list meets it half destroyed.
  ~TdxBarComponent() override;
  TdxBarManager* BarManager() const { return barManager_; }
  virtual void SetBarManager(TdxBarManager* Value) { barManager_ = Value; }

  // Every list holding the component hears inChanged: with the component,
  // or with null when ADestroying.
  virtual void NotifyChangeListeners(bool ADestroying);
  bool Enabled() const { return GetEnabled(); }
  virtual bool GetEnabled() const { return enabled_; }
  virtual void SetEnabled(bool Value) { enabled_ = Value; }
  TdxBarItemVisible Visible() const { return visible_; }
  virtual void SetVisible(TdxBarItemVisible Value) { visible_ = Value; }
  // The Owner enters AList once.
  void CollectOwners(TdxObjectList* AList) override;

  // ---- selectable element
  // What the manager's designer allows (without a designer: True).
  bool CanBeDeleted(bool Destruction) override;
  // Frees the component when it may be deleted; AReference is cleared first.
  void DeleteIfAllowed(IdxBarSelectableItem*& AReference, bool Destruction) override;
  void CopyActionSetting(TdxBarCustomizationAction) override {}
  TdxBarManager* GetBarManager() override { return barManager_; }
  TPersistent* ImplementingObject() override { return this; }
  void NextSelectable(IdxBarSelectableItem*& AElement) override { GetParentSelectable(AElement); }
  TPersistent* SelectableParentObject() override { return GetOwnerComponent(); }
  int32_t GetDesignSelectionState() override;
  // {1}: a plain component offers only deletion.
  TdxBarCustomizationActions ElementActions() override { return 2; }
  bool IsComplexElement() override { return false; }
  bool IsDesignSelected() override;
  void DesignSelect(int32_t AOperation) override;
  bool SelectOwnParent() override { return false; }
  void RefreshSelectionMark() override {}
  // A plain component has no selectable parent.
  virtual void GetParentSelectable(IdxBarSelectableItem*& ASelectable) { ASelectable = nullptr; }
  virtual TComponent* GetOwnerComponent() { return Owner(); }
  // The lists (TdxBarComponentList) that hold the component; not owned.
  TObjectList* ChangeListeners() const { return changeListeners_.get(); }

protected:
  // The manager list a kind of component belongs to (null while the manager frees it).
  using TManagerListOf = TComponentList* (*)(TdxBarManager*);
  // Leaves the old manager's list and joins the new one's.
  void MoveToManager(TdxBarManager* Value, TManagerListOf ListOf);
  // For destructors: leaves the manager's list.
  void LeaveManager(TManagerListOf ListOf);

  TdxBarManager* barManager_ = nullptr;
  bool enabled_ = true;
  TdxBarItemVisible visible_ = ivAlways;

private:
  std::unique_ptr<TObjectList> changeListeners_;
};
