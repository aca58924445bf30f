// TTreeView with its nodes.
//
// A row of a node at depth d (its level, plus one with ShowRoot):
//
//   |<- indent ->|<- indent ->|
//   :            +----+            the line column of depth d is the middle
//   :            | +  |---- Text   of the d-th indent cell; the +/- box sits
//   :            +----+            on it, the horizontal line runs to the text
//
// Ancestors that have a later sibling draw their vertical line through the
// row in their own column.
#include <algorithm>

#include "platform/gdi/syscolors.h"
#include "platform/rtl/platformtexts.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrlspaint.h"

using namespace win;

namespace {
// Keeps a tree of text nodes and shows its expanded part as a scrolling list of equal-height rows.
// Parents own their children, the node collection owns the roots, and the view owns the
// collection. Row numbers are not stored: they come from walking GetNextVisible from the first
// root. Node edits report through TTreeNodes::Changed, which reaches NodesChanged unless an update
// block is open; that clamps topRow_, lays out the scroll bar and repaints. Keyboard and mouse
// input goes through ChangeSelection and ToggleByUser, whose events can refuse, while SetSelected
// and SetExpanded act without asking.
constexpr int32_t kButtonHalf = 4;  // the +/- box is 9 x 9 pixels
}  // namespace

// ---------------------------------------------------------------- TTreeNode
TTreeNode::TTreeNode(TTreeNodes* owner, TTreeNode* parent) : owner_(owner), parent_(parent) {}

TTreeNode::~TTreeNode() = default;

// Null once the view's destructor has cut the link from the collection, so callers test the result
// before using it.
TTreeView* TTreeNode::TreeView() const { return owner_->Owner(); }

void TTreeNode::SetText(const std::string& v) {
  if (text_ == v) return;
  text_ = v;
  owner_->Changed();
}

// Accepts 0 to Count() - 1. ListIndexError is relied on not to return, since the next line indexes
// without another check.
TTreeNode* TTreeNode::Item(int32_t index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return children_[size_t(index)].get();
}

// Found by a linear search of the sibling list. The position is not cached, so inserts and deletes
// have nothing to renumber.
int32_t TTreeNode::Index() const {
  const auto& sibs = owner_->SiblingsOf(parent_);
  for (size_t i = 0; i < sibs.size(); ++i)
    if (sibs[i].get() == this) return int32_t(i);
  return -1;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  const auto& sibs = owner_->SiblingsOf(parent_);
  const size_t i = size_t(Index()) + 1;
  return i < sibs.size() ? sibs[i].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  const int32_t i = Index();
  return i > 0 ? owner_->SiblingsOf(parent_)[size_t(i - 1)].get() : nullptr;
}

// Preorder step over the whole tree, collapsed parts included: first child, else the next sibling
// of this node or of its nearest ancestor that has one. Null after the last node.
TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

// The same walk as GetNext, except that it does not enter a collapsed node. Starting from a shown
// node it gives the node one row further down.
TTreeNode* TTreeNode::GetNextVisible() const {
  // Both tests are needed: Expand(true) also sets expanded_ on leaves, which have no front child
  // to return.
  if (expanded_ && !children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

// The reverse of GetNextVisible: without an earlier sibling the row above is the parent, which is
// null for the first root.
TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* prev = GetPrevSibling();
  if (!prev) return parent_;
  // The last shown row of the previous sibling's subtree.
  while (prev->expanded_ && !prev->children_.empty()) prev = prev->children_.back().get();
  return prev;
}

// Position in the preorder of the whole tree, counting nodes hidden under collapsed parents. With
// roots A (child B) and C, C has index 2 even while A is collapsed.
int32_t TTreeNode::AbsoluteIndex() const {
  int32_t i = 0;
  for (TTreeNode* n = owner_->GetFirstNode(); n; n = n->GetNext(), ++i)
    if (n == this) return i;
  return -1;
}

int32_t TTreeNode::Level() const {
  int32_t level = 0;
  for (TTreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

// Tells whether the ancestors are expanded. A node scrolled out of the window still counts as
// visible here.
bool TTreeNode::IsVisible() const {
  for (TTreeNode* p = parent_; p; p = p->parent_)
    if (!p->expanded_) return false;
  return true;
}

// Changes the state without asking OnExpanding or OnCollapsing; ToggleByUser does that for the
// user's actions.
void TTreeNode::SetExpanded(bool v) {
  if (expanded_ == v) return;
  expanded_ = v;
  TTreeView* tv = TreeView();
  // A selection hidden by the collapse moves up to the collapsed node.
  if (!v && tv && tv->selected_)
    for (TTreeNode* p = tv->selected_->parent_; p; p = p->parent_)
      if (p == this) {
        // Runs after expanded_ is already false. SetSelected expands only the ancestors of this
        // node, so it does not undo the collapse.
        tv->SetSelected(this);
        break;
      }
  owner_->Changed();
}

void TTreeNode::Expand(bool recurse) {
  SetExpanded(true);
  if (recurse)
    for (auto& c : children_) c->Expand(true);
}

// Children collapse first and this node last, so a selection deep inside climbs one collapsed
// level at a time and ends on this node. OnChange fires for each of those moves.
void TTreeNode::Collapse(bool recurse) {
  if (recurse)
    for (auto& c : children_) c->Collapse(true);
  SetExpanded(false);
}

bool TTreeNode::Selected() const {
  TTreeView* tv = TreeView();
  return tv && tv->Selected() == this;
}

// Passing false clears the selection only if this node holds it; another node's selection is left
// alone.
void TTreeNode::SetSelected(bool v) {
  TTreeView* tv = TreeView();
  if (!tv) return;
  if (v)
    tv->SetSelected(this);
  else if (tv->Selected() == this)
    tv->SetSelected(nullptr);
}

void TTreeNode::MakeVisible() {
  // The ancestors must be open before the scroll below, because RowOf gives -1 for a node under a
  // collapsed parent and MakeRowVisible ignores that.
  for (TTreeNode* p = parent_; p; p = p->parent_) p->SetExpanded(true);
  if (TTreeView* tv = TreeView()) tv->MakeRowVisible(tv->RowOf(this));
}

// Client coordinates of the node's row, or of the text part alone. Empty if the node is hidden or
// above the top row; a row below the window still gets a rectangle, with its top past the client
// area.
TRect TTreeNode::DisplayRect(bool textOnly) const {
  TTreeView* tv = TreeView();
  if (!tv) return {};
  const int32_t row = tv->RowOf(const_cast<TTreeNode*>(this));
  if (row < 0 || row < tv->topRow_) return {};
  const int32_t h = tv->RowHeight();
  const TRect list = tv->ListRect();
  const int32_t top = (row - tv->topRow_) * h;
  if (!textOnly) return {list.Left, top, list.Right, top + h};
  TMeasureDC m(tv->Font());
  const int32_t left = tv->TextLeft(const_cast<TTreeNode*>(this));
  // The 4 extra pixels match the text rectangle in DrawNode, which starts its text 2 pixels in
  // from the left.
  return {left, top, left + m.TextExtent(text_).cx + 4, top + h};
}

void TTreeNode::Delete() { owner_->Delete(this); }

void TTreeNode::DeleteChildren() {
  // The update block turns the refreshes of the single deletions into one at the end.
  owner_->BeginUpdate();
  while (!children_.empty()) owner_->Delete(children_.back().get());
  owner_->EndUpdate();
}

// ---------------------------------------------------------------- TTreeNodes
TTreeNodes::~TTreeNodes() = default;

// The one place where nodes are created. The position is clamped to the end of the sibling list,
// and a null parent means the roots. The returned pointer stays valid when the list grows, because
// the list holds owning pointers and not the nodes themselves.
TTreeNode* TTreeNodes::InsertAt(TTreeNode* parent, size_t at, const std::string& text, void* data) {
  auto& sibs = SiblingsOf(parent);
  auto node = std::make_unique<TTreeNode>(this, parent);
  // Written straight to the field, so that the insertion refreshes the view once and not a second
  // time through SetText.
  node->text_ = text;
  node->data_ = data;
  TTreeNode* n = node.get();
  sibs.insert(sibs.begin() + std::ptrdiff_t(std::min(at, sibs.size())), std::move(node));
  Changed();
  return n;
}

// Appends at the end of the list that holds the given sibling, not right behind it. A null sibling
// appends a root.
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data) {
  TTreeNode* parent = sibling ? sibling->parent_ : nullptr;
  return InsertAt(parent, SiblingsOf(parent).size(), text, data);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data) {
  return InsertAt(parent, SiblingsOf(parent).size(), text, data);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const std::string& text) {
  return InsertAt(sibling ? sibling->parent_ : nullptr, 0, text, nullptr);
}

// Puts the new node directly before the sibling, which moves one place down. Without a sibling it
// becomes the last root.
TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const std::string& text) {
  if (!sibling) return Add(nullptr, text);
  return InsertAt(sibling->parent_, size_t(sibling->Index()), text, nullptr);
}

void TTreeNodes::Delete(TTreeNode* node) {
  // A node of another tree is ignored, as its parent's list is not this collection's to change.
  if (!node || node->owner_ != this) return;
  // The view must hear of it while the node is still linked, because it looks for the new
  // selection among the node's siblings and parent.
  if (owner_) owner_->NodeDeleting(node);
  auto& sibs = SiblingsOf(node->parent_);
  auto it = std::find_if(sibs.begin(), sibs.end(), [node](const auto& p) { return p.get() == node; });
  if (it == sibs.end()) return;
  // Taken out of the list before it is destroyed, so the list holds no empty or dying entry while
  // the subtree goes.
  std::unique_ptr<TTreeNode> dying = std::move(*it);
  sibs.erase(it);
  dying.reset();
  Changed();
}

void TTreeNodes::Clear() {
  // The selection would point at a destroyed node, so it is dropped first. This path does not fire
  // OnChange, unlike the deletion of a selected node.
  if (owner_) {
    owner_->selected_ = nullptr;
    owner_->topRow_ = 0;
  }
  roots_.clear();
  Changed();
}

int32_t TTreeNodes::Count() const {
  int32_t n = 0;
  for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext()) ++n;
  return n;
}

// Counts in the order of AbsoluteIndex, walking from the first node on each call. A loop over the
// tree is cheaper with GetNext. A negative index matches nothing and ends in the error.
TTreeNode* TTreeNodes::Item(int32_t index) const {
  int32_t i = 0;
  for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext(), ++i)
    if (i == index) return p;
  ListIndexError(index);
}

void TTreeNodes::BeginUpdate() { ++updateCount_; }

// Blocks nest, and just the outermost end refreshes. A surplus call does nothing, so the count
// cannot go below zero.
void TTreeNodes::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TTreeNodes::Changed() {
  if (updateCount_ == 0 && owner_) owner_->NodesChanged();
}

// ---------------------------------------------------------------- TTreeView
TTreeView::TTreeView(TComponent* AOwner) : TCustomRowsControl(AOwner) {
  controlStyle_ = {csCaptureMouse, csClickEvents, csDoubleClicks, csSetCaption};
  items_ = std::make_unique<TTreeNodes>(this);
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  // Needed in its own right: SetColor returns early if the colour already matches and would then
  // leave the control following its parent's colour.
  SetParentColor(false);
  SetColor(clWindow);
  vbar_.Vertical = true;
  vbar_.OnScroll = [this](TScrollCode code, int32_t pos) {
    // The end of a scroll brings no new position to apply; the moves before it have already been
    // followed.
    if (code != scEndScroll) SetTopRow(pos);
  };
}

TTreeView::~TTreeView() {
  selected_ = nullptr;
  items_->owner_ = nullptr;  // the nodes go without telling a half-destroyed view
  items_.reset();
}

void TTreeView::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (borderStyle_ == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TTreeView::SetBorderStyle(TBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  // The sunken edge is a window style that CreateParams sets, so the window has to be made anew.
  RecreateWnd();
}

void TTreeView::SetShowLines(bool v) {
  if (showLines_ == v) return;
  showLines_ = v;
  Invalidate();
}

void TTreeView::SetShowButtons(bool v) {
  if (showButtons_ == v) return;
  showButtons_ = v;
  Invalidate();
}

void TTreeView::SetShowRoot(bool v) {
  if (showRoot_ == v) return;
  showRoot_ = v;
  Invalidate();
}

void TTreeView::SetHideSelection(bool v) {
  if (hideSelection_ == v) return;
  hideSelection_ = v;
  Invalidate();
}

void TTreeView::SetIndent(int32_t v) {
  if (v < 1 || indent_ == v) return;
  indent_ = v;
  Invalidate();
}

void TTreeView::FullExpand() {
  // Without the block each expanded node would make the view recount its rows.
  items_->BeginUpdate();
  for (auto& r : items_->roots_) r->Expand(true);
  items_->EndUpdate();
}

void TTreeView::FullCollapse() {
  items_->BeginUpdate();
  for (auto& r : items_->roots_) r->Collapse(true);
  items_->EndUpdate();
}

// Selects without asking OnChanging. Opens the ancestors and scrolls to the node, then fires
// OnChange; null clears the selection.
void TTreeView::SetSelected(TTreeNode* v) {
  if (v == selected_) return;
  selected_ = v;
  if (v) v->MakeVisible();
  Invalidate();
  if (OnChange) OnChange(this, v);
}

// The user's way to select: OnChanging may refuse. Returns true only if the selection was handed
// on to SetSelected.
bool TTreeView::ChangeSelection(TTreeNode* node) {
  if (!node || node == selected_) return false;
  bool allow = true;
  if (OnChanging) OnChanging(this, node, allow);
  if (!allow) return false;
  SetSelected(node);
  return true;
}

// Expands or collapses for the user, with a veto event before and a notice after. A leaf, or a
// node already in the wanted state, returns false and fires nothing.
bool TTreeView::ToggleByUser(TTreeNode* node, bool expand) {
  if (!node || !node->HasChildren() || node->Expanded() == expand) return false;
  bool allow = true;
  if (expand && OnExpanding) OnExpanding(this, node, allow);
  if (!expand && OnCollapsing) OnCollapsing(this, node, allow);
  if (!allow) return false;
  node->SetExpanded(expand);
  if (expand && OnExpanded) OnExpanded(this, node);
  if (!expand && OnCollapsed) OnCollapsed(this, node);
  return true;
}

// Called before the node is unlinked. Does nothing unless the selection is the node itself or lies
// below it.
void TTreeView::NodeDeleting(TTreeNode* node) {
  if (!selected_) return;
  bool inside = false;
  for (TTreeNode* n = selected_; n && !inside; n = n->Parent()) inside = n == node;
  if (!inside) return;
  // The selection goes to a neighbour of the deleted subtree.
  TTreeNode* next = node->GetNextSibling();
  if (!next) next = node->GetPrevSibling();
  if (!next) next = node->Parent();
  // Cleared before MakeVisible, whose refreshes should not find a selection inside the subtree
  // that is about to go.
  selected_ = nullptr;
  if (next) next->MakeVisible();
  selected_ = next;
  if (OnChange) OnChange(this, next);
}

void TTreeView::NodesChanged() {
  // One walk of the rows serves both the clamp and the bar.
  const int32_t rows = int32_t(VisibleNodes().size());
  // Keeps the last page full: with 20 rows and 6 fitting, topRow_ is at most 14. If the rows all
  // fit, it is 0.
  topRow_ = std::clamp(topRow_, 0, std::max(0, rows - VisibleRowCount()));
  LayoutScrollBar(rows);
  Invalidate();
}

std::vector<TTreeNode*> TTreeView::VisibleNodes() const {
  std::vector<TTreeNode*> rows;
  for (TTreeNode* n = items_->GetFirstNode(); n; n = n->GetNextVisible()) rows.push_back(n);
  return rows;
}

// Counts from the first row of the tree, not of the window. Gives -1 for null and for a node under
// a collapsed parent.
int32_t TTreeView::RowOf(TTreeNode* node) const {
  if (!node || !node->IsVisible()) return -1;
  int32_t row = 0;
  for (TTreeNode* n = items_->GetFirstNode(); n; n = n->GetNextVisible(), ++row)
    if (n == node) return row;
  return -1;
}

TTreeNode* TTreeView::TopItem() const {
  const auto rows = VisibleNodes();
  return topRow_ < int32_t(rows.size()) ? rows[size_t(topRow_)] : nullptr;
}

void TTreeView::SetTopItem(TTreeNode* v) {
  const int32_t row = RowOf(v);
  if (row >= 0) SetTopRow(row);
}

int32_t TTreeView::RowHeight() {
  // A height of 0 means not measured yet; CMFontChanged sets it back to that.
  if (fontHeight_ <= 0) {
    TMeasureDC m(Font());
    fontHeight_ = std::max(1, m.LineHeight());
  }
  // A line of 13 pixels gives the minimum of 16, one of 20 gives 22.
  return std::max(16, fontHeight_ + 2);
}

// Counts whole rows and reports at least 1, so paging and clamping work in a window lower than a
// row. A height of 97 with rows of 16 gives 6.
int32_t TTreeView::VisibleRowCount() { return std::max(1, ClientRect().Height() / RowHeight()); }

TRect TTreeView::ListRect() {
  TRect r = ClientRect();
  // Empty bar bounds mean that no bar is shown, and the rows then take the full width.
  if (!vbar_.Bounds.IsEmpty()) r.Right = vbar_.Bounds.Left;
  return r;
}

void TTreeView::LayoutScrollBar() { LayoutScrollBar(int32_t(VisibleNodes().size())); }

void TTreeView::LayoutScrollBar(int32_t rows) {
  const TRect client = ClientRect();
  const int32_t visible = VisibleRowCount();
  if (rows > visible) {
    vbar_.Bounds = {client.Right - GetSystemMetrics(SM_CXVSCROLL), 0, client.Right, client.Bottom};
    vbar_.Min = 0;
    // Max is the last row and not the last top row, as the page size is part of the range: 20 rows
    // with a page of 6 give 19, and the highest position is 19 - 6 + 1 = 14, the same limit as in
    // SetTopRow.
    vbar_.Max = rows - 1;
    vbar_.PageSize = visible;
    vbar_.LargeChange = std::max(1, visible - 1);
    vbar_.Position = topRow_;
  } else {
    vbar_.Bounds = {};
  }
}

// Any row may be passed, as the clamp brings it into range; Dispatch relies on this for its line,
// page and bottom steps.
void TTreeView::SetTopRow(int32_t row) {
  const int32_t rows = int32_t(VisibleNodes().size());
  row = std::clamp(row, 0, std::max(0, rows - VisibleRowCount()));
  if (row == topRow_) return;
  topRow_ = row;
  LayoutScrollBar();
  Invalidate();
}

// Scrolls as little as possible. With the top at 0 and 6 rows fitting, row 8 moves the top to 8 -
// 6 + 1 = 3, which makes it the last whole row.
void TTreeView::MakeRowVisible(int32_t row) {
  if (row < 0) return;
  const int32_t visible = VisibleRowCount();
  if (row < topRow_)
    SetTopRow(row);
  else if (row >= topRow_ + visible)
    SetTopRow(row - visible + 1);
}

// Hits anywhere along the row, beside the text too. Null over the scroll bar and below the last
// row.
TTreeNode* TTreeView::GetNodeAt(int32_t X, int32_t Y) {
  if (!ListRect().Contains({X, Y})) return nullptr;
  const auto rows = VisibleNodes();
  const int32_t row = topRow_ + Y / RowHeight();
  return row < int32_t(rows.size()) ? rows[size_t(row)] : nullptr;
}

int32_t TTreeView::TextLeft(TTreeNode* node) const {
  const int32_t depth = node->Level() + (showRoot_ ? 1 : 0);
  // With an indent of 19 and ShowRoot on, a root's text starts at 1 * 19 + 2 = 21 and its child's
  // at 40.
  return depth * indent_ + 2;
}

TRect TTreeView::ButtonRect(TTreeNode* node) {
  if (!showButtons_ || !node || !node->HasChildren()) return {};
  return ButtonRect(node, RowOf(node));
}

// Takes the row from the caller, which saves painting a RowOf walk for each node.
TRect TTreeView::ButtonRect(TTreeNode* node, int32_t row) {
  if (!showButtons_ || !node || !node->HasChildren()) return {};
  const int32_t depth = node->Level() + (showRoot_ ? 1 : 0);
  // Without ShowRoot a root has depth 0 and no indent cell to hold a box.
  if (depth < 1 || row < topRow_) return {};
  // With an indent of 19 at depth 1 the middle is 9, so the box covers x from 5 up to but not
  // including 14.
  const int32_t cx = (depth - 1) * indent_ + indent_ / 2;
  const int32_t cy = (row - topRow_) * RowHeight() + RowHeight() / 2;
  return {cx - kButtonHalf, cy - kButtonHalf, cx + kButtonHalf + 1, cy + kButtonHalf + 1};
}

void TTreeView::Resize() {
  TCustomControl::Resize();
  LayoutScrollBar();
  // The window may now fit more rows, which lowers the highest allowed top row; the clamp in
  // SetTopRow applies that.
  SetTopRow(topRow_);
}

void TTreeView::CMFontChanged(TMessage& m) {
  // Must come before NodesChanged, which needs the new row height to count the rows that fit.
  fontHeight_ = 0;
  TCustomControl::CMFontChanged(m);
  NodesChanged();
}

// ---------------------------------------------------------------- painting
namespace {
// One-pixel dots on every other pixel, as the classic tree draws its lines.
void DottedLine(HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, COLORREF colour) {
  if (x0 == x1) {
    // The parity of x + y picks the dots, so pieces drawn by different rows join without a break
    // in the pattern. Both end points belong to the line.
    for (int32_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      if (((x0 + y) & 1) == 0) SetPixel(dc, x0, y, colour);
  } else {
    for (int32_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
      if (((x + y0) & 1) == 0) SetPixel(dc, x, y0, colour);
  }
}
}  // namespace

void TTreeView::DrawNode(TCanvas* c, TTreeNode* node, int32_t row, bool focused) {
  HDC dc = c->Handle();
  const int32_t h = RowHeight();
  const int32_t top = (row - topRow_) * h, mid = top + h / 2, bottom = top + h;
  const int32_t depth = node->Level() + (showRoot_ ? 1 : 0);
  const COLORREF lineColour = COLORREF(ColorToRGB(clGrayText));
  auto column = [this](int32_t d) { return (d - 1) * indent_ + indent_ / 2; };
  if (showLines_ && depth >= 1) {
    const int32_t cx = column(depth);
    DottedLine(dc, cx, mid, depth * indent_, mid, lineColour);
    // Up to the node above unless it is the very first row of the tree.
    const bool first = !node->Parent() && node->Index() == 0;
    // The line runs on to the row's lower edge only if a sibling follows; the last child's line
    // stops at its middle.
    DottedLine(dc, cx, first ? mid : top, cx, node->GetNextSibling() ? bottom - 1 : mid, lineColour);
    // Ancestors with later siblings pass through this row.
    int32_t d = depth - 1;
    for (TTreeNode* a = node->Parent(); a && d >= 1; a = a->Parent(), --d)
      if (a->GetNextSibling()) DottedLine(dc, column(d), top, column(d), bottom - 1, lineColour);
  }
  const TRect box = ButtonRect(node, row);
  if (!box.IsEmpty()) {
    // Drawn after the lines, so the fill clears the part of them that crosses the box.
    FillColorRect(dc, box, Color());
    c->Brush()->SetStyle(bsClear);
    c->Pen()->SetColor(clGrayText);
    c->Rectangle(box);
    c->Brush()->SetStyle(bsSolid);
    const int32_t cx = box.Left + kButtonHalf, cy = box.Top + kButtonHalf;
    const COLORREF sign = COLORREF(ColorToRGB(clWindowText));
    for (int32_t x = cx - 2; x <= cx + 2; ++x) SetPixel(dc, x, cy, sign);
    // An expanded node keeps the bar alone, a minus; a collapsed one gets the upright too, a plus.
    if (!node->Expanded())
      for (int32_t y = cy - 2; y <= cy + 2; ++y) SetPixel(dc, cx, y, sign);
  }
  const int32_t left = TextLeft(node);
  const int32_t width = c->TextWidth(node->Text());
  const TRect textRect{left, top, left + width + 4, bottom};
  TColor fill = clNone, text = Font()->Color();
  if (node == selected_) {
    if (focused) {
      fill = clHighlight;
      text = clHighlightText;
    } else if (!hideSelection_) {
      // Without the focus the selection is grey, or not marked at all if HideSelection is set.
      fill = clBtnFace;
    }
  }
  if (fill != clNone) FillColorRect(dc, textRect, fill);
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(Enabled() ? text : clGrayText);
  c->TextOut(left + 2, top + (h - fontHeight_) / 2, node->Text());
  c->Brush()->SetStyle(bsSolid);
  if (node == selected_ && focused) DrawFocusRectangle(dc, textRect);
}

void TTreeView::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  RowHeight();
  const auto rows = VisibleNodes();
  // Comes before ListRect, which takes its right edge from the bar's bounds.
  LayoutScrollBar(int32_t(rows.size()));
  const TRect list = ListRect();
  FillColorRect(c->Handle(), list, Color());
  const bool focused = Focused();
  const int32_t h = RowHeight();
  // The clip keeps long texts off the scroll bar. It has to be undone before the bar is painted,
  // as the bar lies outside it.
  const int saved = SaveDC(c->Handle());
  IntersectClipRect(c->Handle(), list.Left, list.Top, list.Right, list.Bottom);
  for (int32_t row = topRow_; row < int32_t(rows.size()) && (row - topRow_) * h < list.Bottom; ++row)
    DrawNode(c, rows[size_t(row)], row, focused);
  RestoreDC(c->Handle(), saved);
  vbar_.Paint(c->Handle());
}

// ---------------------------------------------------------------- keyboard and mouse
void TTreeView::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // The inherited call can set the key to 0 to mark it as used up.
  if (Key == 0) return;
  TTreeNode* first = items_->GetFirstNode();
  // From here on there is at least one row, which lastShown and moveRows rely on.
  if (!first) return;
  TTreeNode* cur = selected_;
  auto lastShown = [&] {
    const auto rows = VisibleNodes();
    return rows.back();
  };
  auto moveRows = [&](int32_t by) {
    const auto rows = VisibleNodes();
    const int32_t row = cur ? RowOf(cur) : 0;
    // Paging stops at the ends: 5 rows down from row 18 of 20 gives 23, cut to 19.
    ChangeSelection(rows[size_t(std::clamp(row + by, 0, int32_t(rows.size()) - 1))]);
  };
  switch (Key) {
    case VK_UP:
      if (!cur)
        ChangeSelection(first);
      else if (TTreeNode* p = cur->GetPrevVisible())
        ChangeSelection(p);
      break;
    case VK_DOWN:
      if (!cur)
        ChangeSelection(first);
      else if (TTreeNode* n = cur->GetNextVisible())
        ChangeSelection(n);
      break;
    case VK_HOME: ChangeSelection(first); break;
    case VK_END: ChangeSelection(lastShown()); break;
    case VK_PRIOR: moveRows(-(VisibleRowCount() - 1)); break;
    case VK_NEXT: moveRows(VisibleRowCount() - 1); break;
    case VK_LEFT:
      // Left first closes an open node, and on a closed node or a leaf goes to the parent.
      if (!cur)
        ChangeSelection(first);
      else if (cur->Expanded() && cur->HasChildren())
        ToggleByUser(cur, false);
      else if (cur->Parent())
        ChangeSelection(cur->Parent());
      break;
    case VK_RIGHT:
      if (!cur)
        ChangeSelection(first);
      else if (!cur->HasChildren())
        break;
      else if (!cur->Expanded())
        ToggleByUser(cur, true);
      else
        ChangeSelection(cur->GetFirstChild());
      break;
    case VK_ADD:
      if (cur) ToggleByUser(cur, true);
      break;
    case VK_SUBTRACT:
      if (cur) ToggleByUser(cur, false);
      break;
    // Other keys leave with Key unchanged, so they are not marked as used.
    default: return;
  }
  // Reads selected_ again, since the events may have changed it. It also brings back a selection
  // that was scrolled away when the key did not move it.
  if (selected_) MakeRowVisible(RowOf(selected_));
  Key = 0;
}

void TTreeView::Dispatch(TMessage& message) {
  switch (message.Msg) {
    // Asks the dialog keyboard handling to leave the arrow keys and characters to the tree.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_VSCROLL:
      switch (LOWORD(message.WParam)) {
        case SB_LINEUP: SetTopRow(topRow_ - 1); break;
        case SB_LINEDOWN: SetTopRow(topRow_ + 1); break;
        case SB_PAGEUP: SetTopRow(topRow_ - VisibleRowCount()); break;
        case SB_PAGEDOWN: SetTopRow(topRow_ + VisibleRowCount()); break;
        case SB_TOP: SetTopRow(0); break;
        case SB_BOTTOM: SetTopRow(int32_t(VisibleNodes().size())); break;
        default: break;
      }
      message.Result = 0;
      return;
    case WM_TIMER:
      if (barMouse_.Timer(*this, message.WParam)) return;
      break;
  }
  TCustomControl::Dispatch(message);
}

void TTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The events below may free the view; the token tells this afterwards without touching a member.
  auto alive = AliveToken();
  if (Button == mbLeft) {
    if (!Focused() && CanFocus()) SetFocus();
    // Brings the bar's bounds up to date before the press is tested against them.
    LayoutScrollBar();
    if (barMouse_.Down(*this, {&vbar_}, {X, Y})) return;
    if (TTreeNode* node = GetNodeAt(X, Y)) {
      TRect box = ButtonRect(node);
      box.Inflate(2, 2);  // a little room around the small box
      if (!box.IsEmpty() && box.Contains({X, Y})) {
        ToggleByUser(node, !node->Expanded());
      } else if (Shift.Contains(ssDouble)) {
        ToggleByUser(node, !node->Expanded());
      } else {
        ChangeSelection(node);
      }
      // After this point the inherited call would use a freed object.
      if (alive.expired()) return;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TTreeView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (barMouse_.Move(*this, {X, Y})) return;
  TCustomControl::MouseMove(Shift, X, Y);
}

void TTreeView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && barMouse_.Up(*this, {X, Y})) return;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// A press on the scroll bar scrolls; it never picks the tree up.
bool TTreeView::CanAutoDrag(TPoint P) { return barMouse_.Captured() == nullptr && !vbar_.Bounds.Contains(P); }
