// The customizing drag of items and item links: one per manager, run in a
// modal loop of its own with the mouse captured. A command dragged onto a bar
// makes a new link; a link dragged elsewhere moves (with Ctrl: copies); off
// every bar it is deleted; a small drag inside its own place toggles the group
// start in front of it; at design time an item dropped on the Customize
// dialog's category list changes its category.
//
// The insertion mark is drawn with XOR straight on the bar window's canvas,
// so it comes and goes without a repaint of the bar.
#pragma once

#include <cstdint>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/win/winuser.h"

class TdxBarManager;
class TdxBarItem;
class TdxBarItemLink;
class TdxBarItemLinks;
class TdxBarItemControl;
class TCustomdxBarControl;
class TcxObjectLink;

// 0 no drag; 1 the drop would delete the dragged link; 2 the mouse is still
// over the dragged link's own place; 3 over the dialog's category list (design
// time); 4 copy; 5 move.
enum TdxBarDragState : uint8_t { bdsNone, bdsNoDrop, bdsGroupToggle, bdsCategory, bdsCopy, bdsMove };

class TdxBarDragInfo : public TObject {
  DX_CLASS(TdxBarDragInfo, TObject)
public:
  explicit TdxBarDragInfo(TdxBarManager* AManager) : manager_(AManager) {}
  ~TdxBarDragInfo() override;
  TdxBarDragInfo(const TdxBarDragInfo&) = delete;
  TdxBarDragInfo& operator=(const TdxBarDragInfo&) = delete;

  void StartDrag(TdxBarItem* AItem, TdxBarItemLink* ALink);
  // Until the button goes up (the drop), Esc, a lost capture, WM_QUIT or a failing GetMessageW.
  void RunDragLoop();
  // Always after the loop: capture, cursor and every reference of the drag go.
  void EndDrag();

  TdxBarDragState State() const { return state_; }
  TdxBarItem* DraggedItem() const { return draggedItem_; }
  void SetDraggedItem(TdxBarItem* Value) { draggedItem_ = Value; }
  TdxBarItemLink* DraggedLink() const { return draggedLink_; }
  void SetDraggedLink(TdxBarItemLink* Value) { draggedLink_ = Value; }
  TdxBarItemLink* DropLink() const { return dropLink_; }
  // AObject (an item or a link) is being freed: the drag lets go of it.
  void Forget(const TObject* AObject);
  bool MarkVisible() const { return markVisible_; }
  const TRect& MarkRect() const { return markRect_; }
  // A window the bar windows leave with the drag while a link's control is
  // dragged; destroyed when the drag ends.
  win::HWND LeftoverWindow = nullptr;

  // Null once the window is gone.
  TdxBarItemControl* GetDraggedControl() const;
  TCustomdxBarControl* GetDropBarControl() const;
  TCustomdxBarControl* GetMarkBarControl() const;
  TdxBarItemLinks* GetDropItemLinks() const;
  TdxBarItemControl* GetDropControl() const;

  bool CanDropHere() const;
  bool IsCopy() const;
  // The drop would leave the dragged link where it is.
  bool NoMove() const;

private:
  void SetState(TdxBarDragState Value);
  void SetOverBeginGroup(bool Value);
  void SetOverFirstPart(bool Value);
  void SetOverVertical(bool Value);
  void SetDropLink(TdxBarItemLink* ALink);
  void SetDropBarControl(TCustomdxBarControl* Value);
  void SetMarkBarControl(TCustomdxBarControl* Value);
  void Lock() { ++lockCount_; }
  void Unlock();
  void Refresh();
  void ShowMark(bool AVisible);
  void CalcMarkPlace();
  void DrawMark();
  // The steps of the loop; False ends it.
  bool HandleKey(win::UINT AMsg, win::WPARAM AKey);
  void HandleMouseMove();
  bool HandleCategoryList(TPoint P, win::HWND AWnd);
  void FindDropTarget(TPoint P);
  void Drop();
  void InsertLink(bool ACopy);
  // The new link takes the dragged link's settings, or the dragged item.
  void CopyDraggedInto(TdxBarItemLink* ANew, bool ACopy);
  void DeleteDraggedLink();

  TdxBarManager* manager_;
  int32_t lockCount_ = 0;
  bool refreshPending_ = false;
  win::HWND captureWindow_ = nullptr;
  win::HCURSOR defaultCursor_ = nullptr;
  TPoint downPoint_;
  bool markVisible_ = false;
  TcxObjectLink* markBarControl_ = nullptr;
  bool markAtFirstPart_ = false;
  TRect markRect_;
  bool markVertical_ = false;
  TdxBarItem* draggedItem_ = nullptr;
  TdxBarItemLink* draggedLink_ = nullptr;
  TdxBarDragState state_ = bdsNone;
  bool overFirstPart_ = false, overBeginGroup_ = false, overVertical_ = false;
  TcxObjectLink* dropBarControl_ = nullptr;
  TdxBarItemLink* dropLink_ = nullptr;
};
