// Quick customization: the window a toolbar's mark drops, its "&Add or Remove
// Buttons" entry and the check list of the toolbar's buttons it opens.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/bars/windows/dxBarButtonControls.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/bars/windows/dxBarToolbarMark.h"

class TcxTimer;

// One item serves every entry of the check list: each link carries in Data
// the toolbar's link it stands for.
class TdxBarQuickCustItem : public TdxBarButton {
  DX_COMPONENT_CLASS(TdxBarQuickCustItem, TdxBarButton)
public:
  explicit TdxBarQuickCustItem(TComponent* AOwner) : TdxBarButton(AOwner) {}
  // The links the entries stand for belong to this bar; its going ends them.
  void SetSourceBar(TdxBar* ABar);
  TdxBar* SourceBar() const { return sourceBar_; }
  // The represented link of AEntry while its bar still holds it; null otherwise.
  TdxBarItemLink* RepresentedLink(TdxBarItemLink* AEntry) const;
  // The inherited click, then the represented button is shown or hidden.
  void Click() override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TdxBar* sourceBar_ = nullptr;
};

// A check-list entry: the square check button with the button's picture at
// the left, the menu button after it.
class TdxCustomQuickCustItemControl : public TdxBarButtonControl {
  DX_CLASS(TdxCustomQuickCustItemControl, TdxBarButtonControl)
public:
  using TdxBarButtonControl::TdxBarButtonControl;
  bool IsChecked() override = 0;
  void Draw(const TRect& ARect, TdxBarPaintType AFlag) override;
  // The square check button is as wide as the entry is high.
  int32_t GetWidth() override;
};

class TdxBarQuickCustItemControl : public TdxCustomQuickCustItemControl {
  DX_CLASS(TdxBarQuickCustItemControl, TdxCustomQuickCustItemControl)
public:
  using TdxCustomQuickCustItemControl::TdxCustomQuickCustItemControl;
  TdxBarItemLink* Represented() const;
  std::string GetCaption() const override;
  std::string GetHint() const override;
  TShortCut GetShortCut() const override;
  TBitmap* GetGlyph() const override;
  TBitmap* GetLargeGlyph() const override;
  int32_t GetImageIndex() const override;
  int32_t GetLargeImageIndex() const override;
  TCustomImageList* GetSmallImages() const override;
  bool IsChecked() override;
  // The list stays open and the click is no use of the button.
  bool ClickFromSubMenuCloses() override { return false; }
  void ControlClick(bool AByMouse) override;
};

// A command of the quick list ("&Reset Toolbar", "&Customize...").
class TdxBarQuickCustExtButton : public TdxBarButton {
  DX_COMPONENT_CLASS(TdxBarQuickCustExtButton, TdxBarButton)
public:
  explicit TdxBarQuickCustExtButton(TComponent* AOwner) : TdxBarButton(AOwner) {}
};

class TdxBarQuickCustExtButtonControl : public TdxCustomQuickCustItemControl {
  DX_CLASS(TdxBarQuickCustExtButtonControl, TdxCustomQuickCustItemControl)
public:
  using TdxCustomQuickCustItemControl::TdxCustomQuickCustItemControl;
  bool IsChecked() override { return false; }
  // The captions line up with those of the check entries.
  int32_t GetItemIndent() override;
  void Draw(const TRect& ARect, TdxBarPaintType AFlag) override { TdxBarButtonControl::Draw(ARect, AFlag); }
  int32_t GetWidth() override { return TdxBarButtonControl::GetWidth(); }
};

// "&Add or Remove Buttons": its sub-menu lists the toolbar's buttons.
class TdxBarQuickAccessItem : public TdxBarSubItem {
  DX_COMPONENT_CLASS(TdxBarQuickAccessItem, TdxBarSubItem)
public:
  explicit TdxBarQuickAccessItem(TComponent* AOwner);
  // The toolbar window whose links the list offers.
  TdxBarControl* Toolbar = nullptr;
  TdxBarSubMenuControl* CreateSubMenuWindow() override;
  // The list is made afresh each time the sub-menu opens.
  void DoPopup() override;
};

class TdxBarQuickAccessSubControl : public TdxBarSubMenuControl {
  DX_COMPONENT_CLASS(TdxBarQuickAccessSubControl, TdxBarSubMenuControl)
public:
  using TdxBarSubMenuControl::TdxBarSubMenuControl;
  bool IsInQuickChain() override { return true; }
  bool HasMenuStyleItems() override { return true; }
};

// The window a toolbar's mark drops. It closes shortly after the selection
// moved to another bar window, and it is neither moved, sized nor given a
// context menu. Its owner rectangle (the base's) is the mark on the screen.
class TdxBarQuickControl : public TdxBarOwnQuickControl {
  // Made with the bar's manager as its owner.
  static TObject* Make(TObject* AOwner);
  DX_CLASS_WITH_FACTORY(TdxBarQuickControl, TdxBarOwnQuickControl, &Make)
public:
  explicit TdxBarQuickControl(TdxBarManager* AManager);
  ~TdxBarQuickControl() override;
  void StartCloseTimer();
  void CloseTimerTick();
  TcxTimer* CloseTimer() const { return closeTimer_.get(); }
  void WndProc(TMessage& m) override;
  // The root of its own chain: the toolbar it dropped from is outside it.
  bool IsInQuickChain() override { return true; }
  // A drop-down, not a floating toolbar: no caption to drag it by.
  bool HasFloatingCaption() override { return false; }
  int32_t GetBarKind() const override { return 1; }
  bool HasMenuStyleItems() override { return true; }
  // The toolbar whose mark it dropped from, whether or not the mark is known.
  TWinControl* GetOwnerControl() override;
  win::HBRUSH GetBackgroundBrush() override;
  TCustomForm* GetBarForm() override;
  // Below a docked toolbar it ends where the mark ends; below a floating one
  // the painter decides.
  bool PlacesPopupOnRight() override;
  // The content with the frame the window really has around it.
  TSize GetPopupSize() override;

protected:
  void Dispatch(TMessage& m) override;

private:
  std::unique_ptr<TcxTimer> closeTimer_;
};
