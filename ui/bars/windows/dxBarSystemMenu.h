// The system menu of a maximized MDI child in the main-menu bar: an entry at
// the bar's front that shows the child's small icon and opens a copy of the
// child's system menu, rebuilt before every opening; its commands go to the
// child as WM_SYSCOMMAND.
#pragma once

#include "platform/win/menu.h"
#include "ui/bars/manager/dxBarSubItems.h"

class TBitmap;

// The window-command glyphs of this library, drawn here rather than shipped
// as images: "DXBARCLOSE", "DXBARRESTORE", "DXBARMAXIMIZE" and
// "DXBARMINIMIZE", black on a background that the bottom-left pixel names
// transparent. False, and AGlyph untouched, for any other name.
bool dxBarLoadCommandGlyph(const char* AName, TBitmap* AGlyph);

class TSystemMenuSubItem : public TdxBarSubItem {
  DX_COMPONENT_CLASS(TSystemMenuSubItem, TdxBarSubItem)
public:
  explicit TSystemMenuSubItem(TComponent* AOwner) : TdxBarSubItem(AOwner) {}
  win::HWND ChildWnd() const { return childWnd_; }
  void SetChildWnd(win::HWND Value) { childWnd_ = Value; }
  // The previous entries go (the design controller's internal items), then
  // the child's system menu is copied in; nothing for a child without one.
  void BuildMenu();
  // One entry per menu entry of AMenu into ASubItem's links: a separator
  // makes the next entry begin a group, the text up to the first Tab is the
  // caption and the rest its shortcut, a sub-menu becomes a sub-item filled
  // the same way, the checked and disabled states are kept; close, restore,
  // maximize and minimize get their command glyphs.
  void FillFromMenu(TCustomdxBarSubItem* ASubItem, win::HMENU AMenu);
  // WM_SYSCOMMAND with the entry's command id (its Tag) to the child.
  void SystemCommandClick(TObject* Sender);
  // Also gives the child's default command on a double click.
  win::UINT DefaultCommand() const;
  void DoPopup() override;

private:
  win::HWND childWnd_ = nullptr;
};

// Its control: the child's small icon at the small-icon metrics; it opens
// only outside a drag and is enabled only outside customizing and design.
class TSystemMenuSubItemControl : public TdxBarSubItemControl {
  DX_CLASS(TSystemMenuSubItemControl, TdxBarSubItemControl)
public:
  using TdxBarSubItemControl::TdxBarSubItemControl;
  bool GetEnabled() const override;
  bool CanDropDown() override;
  bool HasDoubleClickHandling() override { return true; }
  // The bar window closes, then the child gets its default command.
  void DoubleClick() override;
  // The button look of a sub-item, then the icon centred over it.
  void Draw(const TRect& ARect, TdxBarPaintType AFlag) override;
  // A button around the small-icon metrics, whatever the captions.
  int32_t GetSmallWidth() override;
  int32_t GetSmallHeight() override;

private:
  TSize ButtonSize() const;
};
