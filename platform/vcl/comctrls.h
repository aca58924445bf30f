// The common controls: page controls with tab sheets, track bars, up-down
// buttons and progress bars, drawn in the classic style.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"

class TPageControl;

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

enum TTabPosition : uint8_t { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle : uint8_t { tsTabs, tsButtons, tsFlatButtons };

// One page of a page control: a container shown while it is the active page.
class TTabSheet : public TCustomControl {
  DX_COMPONENT_CLASS(TTabSheet, TCustomControl)
public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* v);
  // The position among the page control's pages.
  int32_t PageIndex() const;
  void SetPageIndex(int32_t v);
  // The position among the visible tabs; -1 while the tab is hidden.
  int32_t TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t v);
  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool v);

  // A page read from a description joins the page control it is placed on.
  void SetParent(TWinControl* AParent) override;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

protected:
  friend class TPageControl;
  void Paint() override;
  void CMTextChanged(TMessage& m) override;
  void CMShowingChanged(TMessage& m) override;

private:
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  int32_t imageIndex_ = -1;
  bool highlighted_ = false;
};

// Pages with a row of tabs above them. The user's tab changes ask
// OnChanging (which may refuse) and then fire OnChange; changes from code
// fire neither. Ctrl+Tab and Ctrl+Shift+Tab cycle the pages from anywhere
// inside the control; the arrow keys do while it has the focus.
class TPageControl : public TCustomControl {
  DX_COMPONENT_CLASS(TPageControl, TCustomControl)
public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int32_t PageCount() const { return int32_t(pages_.size()); }
  TTabSheet* Pages(int32_t index) const;
  TTabSheet* ActivePage() const { return activePage_; }
  void SetActivePage(TTabSheet* v);
  int32_t ActivePageIndex() const;
  void SetActivePageIndex(int32_t v);
  // The active page's position among the visible tabs.
  int32_t TabIndex() const { return activePage_ ? activePage_->TabIndex() : -1; }
  // The next page after current with a visible tab (checkTabVisible), null when none.
  TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
  // Moves as the user does (OnChanging, OnChange).
  void SelectNextPage(bool goForward, bool checkTabVisible = true);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);
  TTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TTabPosition v);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle v) {
    style_ = v;
    Invalidate();
  }
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool v) { hotTrack_ = v; }
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool v) { multiLine_ = v; }
  // Fixed tab size; 0 sizes each tab to its caption.
  int32_t TabHeight() const { return tabHeight_; }
  void SetTabHeight(int32_t v);
  int32_t TabWidth() const { return tabWidth_; }
  void SetTabWidth(int32_t v);

  // The rectangle of visible tab index (client coordinates), empty when none.
  TRect TabRect(int32_t tabIndex);
  // The visible tab index at a client point, -1 when none.
  int32_t IndexOfTabAt(int32_t X, int32_t Y);
  // Where the pages go.
  TRect DisplayRect();

  void AdjustClientRect(TRect& Rect) override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void Notification(TComponent* AComponent, TOperation operation) override;

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

protected:
  friend class TTabSheet;
  void Paint() override;
  void Dispatch(TMessage& message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(win::WORD& Key, TShiftState Shift) override;
  void CMDialogKey(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  void Loaded() override;
  virtual bool CanChange();
  virtual void Change();
  // A change the user asked for: false when OnChanging refused.
  bool ChangeActivePage(TTabSheet* page);
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void MovePage(TTabSheet* page, int32_t index);
  void PageTabChanged();
  void UpdateActivePage();
  std::vector<TTabSheet*> VisibleTabs() const;
  int32_t RowHeight();

private:
  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
  TCustomImageList* images_ = nullptr;
  TTabPosition tabPosition_ = tpTop;
  TTabStyle style_ = tsTabs;
  bool hotTrack_ = false;
  bool multiLine_ = false;
  int32_t tabHeight_ = 0;
  int32_t tabWidth_ = 0;
};

// ---------------------------------------------------------------- track bar
enum TTrackBarOrientation : uint8_t { trHorizontal, trVertical };
enum TTickMark : uint8_t { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle : uint8_t { tsNone, tsAuto, tsManual };

// A slider: the thumb moves from Min to Max by LineSize (arrows), PageSize
// (page keys, clicks beside the thumb) or by dragging. Right and Down go
// towards Max.
class TTrackBar : public TCustomControl {
  DX_COMPONENT_CLASS(TTrackBar, TCustomControl)
public:
  explicit TTrackBar(TComponent* AOwner);

  int32_t Min() const { return min_; }
  void SetMin(int32_t v);
  int32_t Max() const { return max_; }
  void SetMax(int32_t v);
  int32_t Position() const { return position_; }
  void SetPosition(int32_t v);
  int32_t Frequency() const { return frequency_; }
  void SetFrequency(int32_t v);
  int32_t PageSize() const { return pageSize_; }
  void SetPageSize(int32_t v) { pageSize_ = v; }
  int32_t LineSize() const { return lineSize_; }
  void SetLineSize(int32_t v) { lineSize_ = v; }
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation v);
  TTickMark TickMarks() const { return tickMarks_; }
  void SetTickMarks(TTickMark v);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle v);
  int32_t ThumbLength() const { return thumbLength_; }
  void SetThumbLength(int32_t v);
  bool SliderVisible() const { return sliderVisible_; }
  void SetSliderVisible(bool v);
  // Ticks of tsManual.
  void SetTick(int32_t value);
  void ClearTicks() {
    ticks_.clear();
    Invalidate();
  }

  TRect ThumbRect();
  TRect ChannelRect();

  TNotifyEvent OnChange;

protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;
  void KeyDown(win::WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Changed() override;
  // The position of a pixel along the channel.
  int32_t PositionAt(int32_t along);
  int32_t PixelOf(int32_t position);
  void UserMove(int32_t position);

private:
  void PageStep();
  int32_t min_ = 0;
  int32_t max_ = 10;
  int32_t position_ = 0;
  int32_t frequency_ = 1;
  int32_t pageSize_ = 2;
  int32_t lineSize_ = 1;
  TTrackBarOrientation orientation_ = trHorizontal;
  TTickMark tickMarks_ = tmBottomRight;
  TTickStyle tickStyle_ = tsAuto;
  int32_t thumbLength_ = 20;
  bool sliderVisible_ = true;
  std::vector<int32_t> ticks_;
  bool dragging_ = false;
  int32_t dragGrab_ = 0;
  int32_t pageDir_ = 0;  // a page click repeating: -1 or 1
  TPoint lastMouse_;
};

// ---------------------------------------------------------------- up-down
enum TUDAlignButton : uint8_t { udLeft, udRight };
enum TUDOrientation : uint8_t { udHorizontal, udVertical };
enum TUDBtnType : uint8_t { btNext, btPrev };
enum TUpDownDirection : uint8_t { updNone, updUp, updDown };

using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TUDChangingEventEx =
    std::function<void(TObject* Sender, bool& AllowChange, int32_t NewValue, TUpDownDirection Direction)>;

// Two arrow buttons that step Position by Increment between Min and Max
// (wrapping round with Wrap). An associated edit shows the position, is read
// back before each step, and passes its Up and Down keys to the buttons.
class TUpDown : public TCustomControl {
  DX_COMPONENT_CLASS(TUpDown, TCustomControl)
public:
  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;

  TWinControl* Associate() const { return associate_; }
  void SetAssociate(TWinControl* v);
  int32_t Min() const { return min_; }
  void SetMin(int32_t v);
  int32_t Max() const { return max_; }
  void SetMax(int32_t v);
  int32_t Position();
  void SetPosition(int32_t v);
  int32_t Increment() const { return increment_; }
  void SetIncrement(int32_t v) { increment_ = v; }
  bool Wrap() const { return wrap_; }
  void SetWrap(bool v) { wrap_ = v; }
  bool ArrowKeys() const { return arrowKeys_; }
  void SetArrowKeys(bool v) { arrowKeys_ = v; }
  // Thousands separators in the associate's text.
  bool Thousands() const { return thousands_; }
  void SetThousands(bool v);
  TUDAlignButton AlignButton() const { return alignButton_; }
  void SetAlignButton(TUDAlignButton v);
  TUDOrientation Orientation() const { return orientation_; }
  void SetOrientation(TUDOrientation v);

  // One step as a click on a button does.
  void Step(TUDBtnType button);

  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;
  TUDChangingEventEx OnChangingEx;

  void Notification(TComponent* AComponent, TOperation operation) override;

protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Loaded() override;
  virtual bool CanChange(int32_t newValue, TUpDownDirection direction);
  virtual void DoClick(TUDBtnType button);
  // The button under a client point.
  bool ButtonAt(TPoint p, TUDBtnType& button);
  TRect ButtonRect(TUDBtnType button);
  void UpdateAssociate();
  void PlaceBesideAssociate();
  // Reads the associate's text into Position (when it holds a number).
  void ReadAssociate();

private:
  void Hook(TWinControl* control);
  void Unhook();
  std::string FormatPosition(int32_t v) const;

  TWinControl* associate_ = nullptr;
  std::function<void(TMessage&)> savedWindowProc_;
  int32_t min_ = 0;
  int32_t max_ = 100;
  int32_t position_ = 0;
  int32_t increment_ = 1;
  bool wrap_ = false;
  bool arrowKeys_ = true;
  bool thousands_ = true;
  TUDAlignButton alignButton_ = udRight;
  TUDOrientation orientation_ = udVertical;
  bool pressed_ = false;
  TUDBtnType pressedButton_ = btNext;
  bool pressedInside_ = false;
};

// ---------------------------------------------------------------- progress bar
enum TProgressBarOrientation : uint8_t { pbHorizontal, pbVertical };

class TProgressBar : public TCustomControl {
  DX_COMPONENT_CLASS(TProgressBar, TCustomControl)
public:
  explicit TProgressBar(TComponent* AOwner);

  int32_t Min() const { return min_; }
  void SetMin(int32_t v);
  int32_t Max() const { return max_; }
  void SetMax(int32_t v);
  int32_t Position() const { return position_; }
  void SetPosition(int32_t v);
  int32_t Step() const { return step_; }
  void SetStep(int32_t v) { step_ = v; }
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation v);
  // A continuous bar instead of blocks.
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool v);
  // Position += Step, wrapping to Min past Max as the platform's bar does.
  void StepIt();
  void StepBy(int32_t delta);
  // The filled part of the bar (client coordinates).
  TRect FilledRect();

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

private:
  int32_t min_ = 0;
  int32_t max_ = 100;
  int32_t position_ = 0;
  int32_t step_ = 10;
  TProgressBarOrientation orientation_ = pbHorizontal;
  bool smooth_ = false;
};

// ---------------------------------------------------------------- tool bar
class TToolBar;

enum TToolButtonStyle : uint8_t { tbsButton, tbsCheck, tbsSeparator };

// One button of a tool bar, laid out by the bar. Bound to an action it
// takes the action's caption, hint, enabled state, image index and checked
// state (as Down), and a click executes the action. A separator is a gap
// (Width, 8 by default) drawn as an etched line on a flat bar.
class TToolButton : public TGraphicControl {
  DX_COMPONENT_CLASS(TToolButton, TGraphicControl)
public:
  explicit TToolButton(TComponent* AOwner);
  ~TToolButton() override;

  TToolBar* ToolBar() const;
  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle v);
  // Into the bar's Images; -1 for none.
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t v);
  // A check button stays down after a click until the next one.
  bool Down() const { return down_; }
  void SetDown(bool v);
  // The position among the bar's buttons.
  int32_t Index() const;
  // The face drawn now: pressed (sunken), hot (the mouse over a flat
  // button: raised) or neither.
  bool Pressed() const { return pressed_ && mouseInside_; }
  bool Hot() const { return mouseInside_ && Enabled(); }

  void Click() override;
  void ActionChange(TBasicAction* sender, bool checkDefaults) override;
  void SetParent(TWinControl* AParent) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;
  void CMVisibleChanged(TMessage& m) override;
  void CMEnabledChanged(TMessage& m) override;
  void CMTextChanged(TMessage& m) override;

private:
  TToolButtonStyle style_ = tbsButton;
  int32_t imageIndex_ = -1;
  bool down_ = false;
  bool pressed_ = false;  // the left button went down on it and is still held
  bool mouseInside_ = false;
};

// A row of tool buttons from the left edge, each ButtonWidth x ButtonHeight
// (separators keep their own width), in the order they were put on the bar.
// Flat: the buttons show an edge only under the mouse or when down.
class TToolBar : public TCustomControl {
  DX_COMPONENT_CLASS(TToolBar, TCustomControl)
public:
  explicit TToolBar(TComponent* AOwner);
  ~TToolBar() override;

  int32_t ButtonCount() const { return int32_t(buttons_.size()); }
  TToolButton* Buttons(int32_t index) const;
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  int32_t ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int32_t v);
  int32_t ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int32_t v);
  // Captions drawn below the images (the buttons widen to fit them).
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool v);
  // The gap before the first button.
  int32_t Indent() const { return indent_; }
  void SetIndent(int32_t v);
  // Places the buttons again (after a change of size, style or order).
  void ArrangeButtons();

  void Notification(TComponent* AComponent, TOperation operation) override;

protected:
  friend class TToolButton;
  void Paint() override;
  void CMControlChange(TMessage& m) override;
  void Loaded() override;

private:
  void ImagesChanged(TObject*);
  std::vector<TToolButton*> buttons_;
  TCustomImageList* images_ = nullptr;
  std::unique_ptr<TChangeLink> imageLink_;
  bool flat_ = false;
  int32_t buttonWidth_ = 23;
  int32_t buttonHeight_ = 22;
  bool showCaptions_ = false;
  int32_t indent_ = 0;
  bool arranging_ = false;
};

// ---------------------------------------------------------------- tree view
class TTreeNodes;
class TTreeView;

// One node of a tree view: a text, an untyped Data pointer and its child
// nodes in order. Its owner (TTreeNodes) frees it.
class TTreeNode {
public:
  TTreeNode(TTreeNodes* owner, TTreeNode* parent);
  ~TTreeNode();
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  TTreeNodes* Owner() const { return owner_; }
  TTreeView* TreeView() const;
  TTreeNode* Parent() const { return parent_; }
  const std::string& Text() const { return text_; }
  void SetText(const std::string& v);
  void* Data() const { return data_; }
  void SetData(void* v) { data_ = v; }
  // Children.
  int32_t Count() const { return int32_t(children_.size()); }
  TTreeNode* Item(int32_t index) const;
  bool HasChildren() const { return !children_.empty(); }
  TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TTreeNode* GetLastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in the order the tree lists them (children before
  // siblings), whether shown or not; null after the last.
  TTreeNode* GetNext() const;
  // The next and previous node a user sees (every ancestor expanded).
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  // The position among the siblings; 0 for the first.
  int32_t Index() const;
  // The position in the whole tree, in GetNext order.
  int32_t AbsoluteIndex() const;
  // 0 for a top-level node.
  int32_t Level() const;
  // Every ancestor is expanded.
  bool IsVisible() const;
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool v);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool Selected() const;
  void SetSelected(bool v);
  bool Focused() const { return Selected(); }
  // Expands the ancestors and scrolls the node into view.
  void MakeVisible();
  // The node's row, or its text only, in the tree view's client coordinates;
  // empty while the node is not visible.
  TRect DisplayRect(bool textOnly) const;
  // Frees the node with its children.
  void Delete();
  void DeleteChildren();

private:
  friend class TTreeNodes;
  TTreeNodes* owner_;
  TTreeNode* parent_;
  std::string text_;
  void* data_ = nullptr;
  bool expanded_ = false;
  std::vector<std::unique_ptr<TTreeNode>> children_;
};

// The nodes of a tree view. Add puts a node after the last sibling of the
// given node (at the top level for null); AddChild after the last child of
// the given parent (at the top level for null).
class TTreeNodes {
public:
  explicit TTreeNodes(TTreeView* owner) : owner_(owner) {}
  ~TTreeNodes();
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;

  TTreeView* Owner() const { return owner_; }
  TTreeNode* Add(TTreeNode* sibling, const std::string& text) { return AddObject(sibling, text, nullptr); }
  TTreeNode* AddObject(TTreeNode* sibling, const std::string& text, void* data);
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text) { return AddChildObject(parent, text, nullptr); }
  TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
  TTreeNode* AddFirst(TTreeNode* sibling, const std::string& text);
  // Before sibling (at the end of the top level for null).
  TTreeNode* Insert(TTreeNode* sibling, const std::string& text);
  void Delete(TTreeNode* node);
  void Clear();
  // Every node of the tree, in GetNext order.
  int32_t Count() const;
  TTreeNode* Item(int32_t index) const;
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
  // Top-level nodes.
  int32_t RootCount() const { return int32_t(roots_.size()); }
  // Changes inside BeginUpdate/EndUpdate repaint once at the end.
  void BeginUpdate();
  void EndUpdate();

private:
  friend class TTreeNode;
  friend class TTreeView;
  std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* parent) { return parent ? parent->children_ : roots_; }
  TTreeNode* InsertAt(TTreeNode* parent, size_t at, const std::string& text, void* data);
  void Changed();
  TTreeView* owner_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
  int32_t updateCount_ = 0;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

// A tree of nodes, one row each, indented by level; a node's children show
// while it is expanded. Dotted lines join the nodes (ShowLines), a box with
// + or - beside a node with children expands or collapses it on a click
// (ShowButtons), and top-level nodes get lines and buttons too (ShowRoot).
// Keys: Up and Down move the selection over the shown rows, Home and End to
// the ends, Left collapses or goes to the parent, Right expands or goes to
// the first child; + and - expand and collapse. A tree taller than the
// client area scrolls vertically.
class TTreeView : public TCustomRowsControl {
  DX_COMPONENT_CLASS(TTreeView, TCustomRowsControl)
public:
  explicit TTreeView(TComponent* AOwner);
  ~TTreeView() override;

  TTreeNodes* Items() { return items_.get(); }
  TTreeNode* Selected() const { return selected_; }
  void SetSelected(TTreeNode* v);
  // The first shown row.
  TTreeNode* TopItem() const;
  void SetTopItem(TTreeNode* v);
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool v);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool v);
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool v);
  // The selection stays visible (in button face) while another control has the focus.
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v);
  // Pixels per level.
  int32_t Indent() const { return indent_; }
  void SetIndent(int32_t v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  void FullExpand();
  void FullCollapse();
  int32_t RowHeight();
  // Rows that fit in the client area.
  int32_t VisibleRowCount();
  // The node of the row at a client point; null below the last row.
  TTreeNode* GetNodeAt(int32_t X, int32_t Y);
  // The +/- box of a node (client coordinates), empty when it has none or is not shown.
  TRect ButtonRect(TTreeNode* node);
  const TScrollBarPart& ScrollBar() const { return vbar_; }

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;

protected:
  friend class TTreeNode;
  friend class TTreeNodes;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& message) override;
  void KeyDown(win::WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool CanAutoDrag(TPoint P) override;
  int32_t WheelPageRows() override { return VisibleRowCount(); }
  void ScrollTopRowBy(int32_t rows) override { SetTopRow(topRow_ + rows); }
  void Resize() override;
  void CMFontChanged(TMessage& m) override;
  // The user's selection change: OnChanging may refuse it.
  bool ChangeSelection(TTreeNode* node);
  // Expansion as the user asks for it: OnExpanding/OnCollapsing may refuse.
  bool ToggleByUser(TTreeNode* node, bool expand);
  // The shown rows in order.
  std::vector<TTreeNode*> VisibleNodes() const;
  int32_t RowOf(TTreeNode* node) const;  // -1 when not shown
  TRect ListRect();

private:
  void NodesChanged();
  void NodeDeleting(TTreeNode* node);
  void LayoutScrollBar();
  void LayoutScrollBar(int32_t rows);  // rows: the shown rows, already counted
  void SetTopRow(int32_t row);
  void MakeRowVisible(int32_t row);
  void DrawNode(TCanvas* c, TTreeNode* node, int32_t row, bool focused);
  TRect ButtonRect(TTreeNode* node, int32_t row);  // row: the node's, already known
  int32_t TextLeft(TTreeNode* node) const;

  std::unique_ptr<TTreeNodes> items_;
  TTreeNode* selected_ = nullptr;
  int32_t topRow_ = 0;
  bool showLines_ = true;
  bool showButtons_ = true;
  bool showRoot_ = true;
  bool hideSelection_ = true;
  int32_t indent_ = 19;
  TBorderStyle borderStyle_ = bsSingle;
  TScrollBarPart vbar_;
  TOwnScrollBarMouse barMouse_;
  int32_t fontHeight_ = 0;
};

void RegisterComCtrlsClasses();
