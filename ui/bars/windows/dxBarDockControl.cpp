// Dock sites: rows and columns of docked toolbar windows, the arrangement of
// a row (positions, lengths, the row's thickness), the dock site's own size
// and its window messages.
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/gdi/edge.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

namespace {

// Keeps the parent's alignment off for the length of a scope.
class TAlignLock {
public:
  // A null control is accepted and makes the lock do nothing, so a dock site without a parent can
  // pass Parent() unchecked. The control has to outlive the scope, because the destructor calls it
  // again.
  explicit TAlignLock(TWinControl* AControl) : control_(AControl) {
    if (control_) control_->DisableAlign();
  }
  ~TAlignLock() {
    if (control_) control_->EnableAlign();
  }
  // A copy would call EnableAlign a second time for a single DisableAlign, so copying is ruled
  // out.
  TAlignLock(const TAlignLock&) = delete;
  TAlignLock& operator=(const TAlignLock&) = delete;

private:
  TWinControl* control_;
};

// Alignments that are not an edge, such as alNone or alClient, count as top. Everything that asks
// for the side of a dock site gets its answer from here.
TdxBarDockingStyle SideOfAlign(TAlign AAlign) {
  switch (AAlign) {
    case alBottom: return dsBottom;
    case alLeft: return dsLeft;
    case alRight: return dsRight;
    default: return dsTop;
  }
}

TAlign AlignOfSide(TdxBarDockingStyle ASide) {
  switch (ASide) {
    case dsLeft: return alLeft;
    case dsRight: return alRight;
    case dsBottom: return alBottom;
    default: return alTop;
  }
}

// The window system works the frame out again.
void RecalcFrame(TWinControl* AControl) {
  // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE although neither size nor place changes;
  // the other flags keep the window where it is, in its stacking order and without activating it.
  constexpr win::UINT flags =
      win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_FRAMECHANGED;
  if (AControl->HandleAllocated()) win::SetWindowPos(AControl->Handle(), nullptr, 0, 0, 0, 0, flags);
}

// What one column's window asks of its row while the row is arranged. The
// window's own layout fields get the results at the end.
struct TColLayout {
  // Null once the window has been taken out of the arrangement, as happens to the other windows in
  // a row led by a whole-row bar; later steps have to test it.
  TdxBarControl* Control = nullptr;
  TdxDockCol* Col = nullptr;
  // Both lengths run along the row and include the bar's frame, so they can be added up and
  // compared with the row's length directly.
  int32_t MinLength = 0, FullLength = 0;
  int32_t Pos = 0, Length = 0, Thickness = 0;
  bool HiddenLinks = false;
};

}  // namespace

// ---------------------------------------------------------------- columns

TdxDockCol::TdxDockCol(TdxDockRow* ARow, TdxBarControl* ABarControl)
    : row_(ARow), link_(AddObjectLink(ABarControl)) {}

TdxDockCol::~TdxDockCol() { RemoveObjectLink(link_); }

// Null when the window is gone: the link's target is cleared while the column stays in its row.
// Such dead columns remain until DropDeadCols removes them, so callers test the result.
TdxBarControl* TdxDockCol::BarControl() const {
  return link_ ? static_cast<TdxBarControl*>(link_->Target) : nullptr;
}

// Pos is in the dock site's client coordinates, the same as the window's Left and Top. It is the
// place the window would like to have, and ArrangeRow reads it as such. A dead column keeps its
// old value.
void TdxDockCol::StorePosition() {
  if (TdxBarControl* c = BarControl()) Pos = TPoint(c->Left(), c->Top());
}

// ---------------------------------------------------------------- rows

TdxDockRow::~TdxDockRow() {
  // The columns go first, so a bar that leaves the row below finds no column of its own here.
  cols_.clear();
  std::vector<TdxBar*> bars;
  // RemoveBar erases from Bars, so the loop runs over a local copy that a leaving bar cannot
  // change under it.
  bars.swap(Bars);
  for (TdxBar* bar : bars)
    if (bar->DockRow() == this) bar->SetDockRow(nullptr);
}

TdxDockCol* TdxDockRow::GetCol(int32_t Index) const {
  // An index out of range, including the -1 of IndexOfCol, gives null. FindCol relies on this to
  // chain the two calls without a test.
  return Index >= 0 && Index < GetColCount() ? cols_[size_t(Index)].get() : nullptr;
}

// A null window gives -1 even if the row holds dead columns, whose BarControl is null too; without
// that test a null argument would match the first of them.
int32_t TdxDockRow::IndexOfCol(const TdxBarControl* ABarControl) const {
  for (int32_t i = 0; i < GetColCount(); ++i)
    if (ABarControl && cols_[size_t(i)]->BarControl() == ABarControl) return i;
  return -1;
}

TdxDockCol* TdxDockRow::AddBarControl(TdxBarControl* ABarControl) {
  return InsertBarControl(GetColCount(), ABarControl);
}

TdxDockCol* TdxDockRow::InsertBarControl(int32_t Index, TdxBarControl* ABarControl) {
  // Any index is brought into 0..count, so a column can be put before each existing one or after
  // the last.
  Index = std::clamp(Index, 0, GetColCount());
  auto col = std::make_unique<TdxDockCol>(this, ABarControl);
  TdxDockCol* result = col.get();
  cols_.insert(cols_.begin() + Index, std::move(col));
  return result;
}

void TdxDockRow::RemoveBarControl(const TdxBarControl* ABarControl) { DeleteCol(IndexOfCol(ABarControl)); }

void TdxDockRow::DeleteCol(int32_t Index) {
  // Erasing destroys the column and its link but leaves the window itself alone. An index of -1
  // does nothing, which lets RemoveBarControl pass on a failed search.
  if (Index >= 0 && Index < GetColCount()) cols_.erase(cols_.begin() + Index);
}

// Joins the bar to the row at most once. A column is added only if the bar's window exists, is
// docked in this site and has no column in any of its rows yet; a column that DockBar has just
// made is therefore kept and not doubled.
void TdxDockRow::AddBar(TdxBar* ABar) {
  if (!ABar) return;
  if (std::find(Bars.begin(), Bars.end(), ABar) == Bars.end()) Bars.push_back(ABar);
  auto* c = dynamic_cast<TdxBarControl*>(ABar->GetControl());
  if (c && c->DockControl() == dockControl_ && !dockControl_->FindCol(c))
    AddBarControl(c)->Pos = TPoint(ABar->DockedLeft(), ABar->DockedTop());
}

// Takes out the bar and its window's column. With DeleteWhenEmpty the last bar takes the row with
// it.
void TdxDockRow::RemoveBar(TdxBar* ABar, bool DeleteWhenEmpty) {
  std::erase(Bars, ABar);
  if (ABar)
    if (auto* c = dynamic_cast<TdxBarControl*>(ABar->GetControl())) RemoveBarControl(c);
  // This may destroy the row itself, so nothing may touch its members afterwards. If the row has
  // already left the dock site's list, IndexOfRow gives -1 and DeleteRow does nothing.
  if (Bars.empty() && DeleteWhenEmpty) dockControl_->DeleteRow(dockControl_->IndexOfRow(this));
}

bool TdxDockRow::HasDockedBar() const {
  return std::any_of(cols_.begin(), cols_.end(), [](const auto& col) { return col->BarControl() != nullptr; });
}

// DockBar reads OneOnRow back when a bar is docked by the program, and then gives the bar a row of
// its own. The flag therefore has to follow the number of columns whenever windows come to share a
// row.
void TdxDockRow::UpdateOneOnRow() {
  const bool one = GetColCount() == 1;
  for (const auto& col : cols_)
    if (TdxBarControl* c = col->BarControl())
      if (TdxBar* bar = c->Bar()) {
        bar->SetOneOnRow(one);
        bar->SetRowMateHidden(false);
      }
}

void TdxDockRow::DropDeadCols() {
  std::erase_if(cols_, [](const auto& col) { return col->BarControl() == nullptr; });
}

// ---------------------------------------------------------------- dock site

TdxDockControl::TdxDockControl(TComponent* AOwner)
    : TCustomControl(AOwner),
      backgroundBitmap_(CreateNotifyingBitmap([this](TObject* Sender) { BackgroundChanged(Sender); })),
      backgroundCache_(std::make_unique<TBitmap>()) {
  SetParentColor(true);
}

TdxDockControl::~TdxDockControl() {
  // The steps down run while the rows still exist. Being called from a destructor, ManagerChanged
  // here is this class's own, which just drops the background cache, and not the one of a derived
  // dock site.
  accessibilityHelper_.Detach();
  SetBarManager(nullptr);
  // The rows leave the list before they go, so that a bar leaving one finds
  // no row to delete (as in DeleteRow).
  std::vector<std::unique_ptr<TdxDockRow>> rows = std::move(rows_);
  // A moved-from vector has no promised content for its elements' owner to count on, so the list
  // is emptied explicitly before the rows are destroyed from the local one.
  rows_.clear();
  rows.clear();
}

// Makes a dock site for one edge of AOwner. It starts with no thickness and gets its size from
// UpdateSize once rows hold windows.
TdxDockControl* TdxDockControl::CreateEdgeDock(TWinControl* AOwner, TdxBarDockingStyle ASide,
                                               TdxBarManager* AManager) {
  auto* dock = new TdxDockControl(nullptr);
  dock->SetAlign(AlignOfSide(ASide));
  TControlStyle style = dock->ControlStyle();
  style.Include(csDoubleClicks);
  style.Include(csNoDesignVisible);
  if (ASide == dsTop) style.Include(csActionClient);
  dock->SetControlStyle(style);
  dock->SetEdgeSide(ASide);
  if (IsVerticalDockingStyle(ASide))
    dock->SetWidth(0);
  else
    dock->SetHeight(0);
  // The parent and the side are in place before the manager is set, because SetBarManager
  // registers the site with the manager at once.
  dock->SetParent(AOwner);
  dock->SetBarManager(AManager);
  return dock;
}

// Leaves the old manager before joining the new one. The free notification lets Notification clear
// the pointer when the manager is destroyed first; without it barManager_ would dangle.
void TdxDockControl::SetBarManager(TdxBarManager* Value) {
  if (barManager_ == Value) return;
  if (TdxBarManager* old = barManager_) {
    old->RemoveDockControl(this);
    old->RemoveFreeNotification(this);
  }
  barManager_ = Value;
  if (Value) {
    Value->AddDockControl(this);
    Value->FreeNotification(this);
  }
  ManagerChanged();
}

void TdxDockControl::SetBackgroundBitmap(TBitmap* Value) { backgroundBitmap_->Assign(Value); }

// Runs on each change notice of the background bitmap. The cache goes before the repaint, which
// would otherwise still find the old picture, and the docked bars are refreshed as well.
void TdxDockControl::BackgroundChanged(TObject*) {
  ClearBackgroundCache();
  Invalidate();
  UpdateDoubleBuffered();
  RefreshBars();
}

TdxBarDockingStyle TdxDockControl::GetSide() const { return SideOfAlign(Align()); }

TdxDockRow* TdxDockControl::GetRow(int32_t Index) const {
  return Index >= 0 && Index < GetRowCount() ? rows_[size_t(Index)].get() : nullptr;
}

int32_t TdxDockControl::IndexOfRow(const TdxDockRow* ARow) const {
  for (int32_t i = 0; i < GetRowCount(); ++i)
    if (rows_[size_t(i)].get() == ARow) return i;
  return -1;
}

TdxDockRow* TdxDockControl::AddRow() { return InsertRow(GetRowCount()); }

TdxDockRow* TdxDockControl::InsertRow(int32_t Index) {
  Index = std::clamp(Index, 0, GetRowCount());
  auto row = std::make_unique<TdxDockRow>(this);
  TdxDockRow* result = row.get();
  rows_.insert(rows_.begin() + Index, std::move(row));
  return result;
}

// An index out of range is ignored. The row is destroyed at the end of the method, when the list
// no longer contains it.
void TdxDockControl::DeleteRow(int32_t Index) {
  if (Index < 0 || Index >= GetRowCount()) return;
  // The row leaves the list before it goes, so its bars find no row to leave.
  std::unique_ptr<TdxDockRow> row = std::move(rows_[size_t(Index)]);
  rows_.erase(rows_.begin() + Index);
}

// Searches all rows; null means that the window has no column in this site. Callers use it to find
// a column again after code that may have destroyed it.
TdxDockCol* TdxDockControl::FindCol(const TdxBarControl* ABarControl) const {
  for (const auto& row : rows_)
    if (TdxDockCol* col = row->GetCol(row->IndexOfCol(ABarControl))) return col;
  return nullptr;
}

// ---------------------------------------------------------------- rows' geometry

int32_t TdxDockControl::GetRowThickness(int32_t Index) {
  TdxDockRow* row = GetRow(Index);
  // A row without a live window takes no room and no spacing, even if bars are still listed in it.
  if (!row || !row->HasDockedBar()) return 0;
  int32_t thickness = 0;
  // The thickness is read from the windows' present bounds, not from their wanted ones, so it is
  // right only after the row has been arranged.
  for (int32_t i = 0; i < row->GetColCount(); ++i)
    if (TdxBarControl* c = row->GetCol(i)->BarControl())
      thickness = std::max(thickness, IsVertical() ? c->Width() : c->Height());
  // Spacing belongs to each row but the last. Two rows of windows 26 high with a spacing of 1 are
  // 27 and 26 thick, 53 together.
  if (Index < GetRowCount() - 1)
    if (TdxBarPainter* painter = GetPainter()) thickness += painter->DockRowSpacing();
  return thickness;
}

TRect TdxDockControl::GetRowRect(int32_t Index) {
  if (Index < 0 || Index >= GetRowCount()) return TRect();
  const TRect client = ClientRect();
  int32_t start = 0;
  // While a bar is being moved in a right or bottom site, rows are measured back from the far
  // edge. With rows of 27 and 26 in a client area 60 high, they start at 7 and 34 instead of 0 and
  // 27.
  const bool fromFarEdge = (GetSide() == dsRight || GetSide() == dsBottom) && barManager_ &&
                           barManager_->Bars() && barManager_->Bars()->Moving;
  if (fromFarEdge) {
    start = IsVertical() ? client.Width() : client.Height();
    for (int32_t i = Index; i < GetRowCount(); ++i) start -= GetRowThickness(i);
  } else {
    for (int32_t i = 0; i < Index; ++i) start += GetRowThickness(i);
  }
  const int32_t thickness = GetRowThickness(Index);
  return IsVertical() ? Bounds(start, 0, thickness, client.Height()) : Bounds(0, start, client.Width(), thickness);
}

int32_t TdxDockControl::GetRowsSize() {
  int32_t size = 0;
  for (int32_t i = 0; i < GetRowCount(); ++i) size += GetRowThickness(i);
  return size;
}

bool TdxDockControl::GetSunkenBorder() { return barManager_ && barManager_->SunkenBorder(); }

// ---------------------------------------------------------------- arranging

void TdxDockControl::UpdateDock() {
  if (!barManager_ || barManager_->IsBarsUpdateLocked() || barManager_->InDestruction()) return;
  ArrangeAll();
  UpdateSize();
}

void TdxDockControl::ArrangeAll() {
  if (!barManager_ || barManager_->IsRestoringBars() || barManager_->InDestruction()) return;
  // At run time the site is also raised above its sibling windows, without taking the activation.
  if (!IsDesigning() && HandleAllocated())
    win::SetWindowPos(Handle(), win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  {
    // Moving a docked window can ask this site to align, and AlignControls leads back to
    // UpdateDock. The lock keeps that from starting a second arrangement in the middle of this
    // one.
    TAlignLock lock(this);
    ArrangeRows();
  }
  Invalidate();
}

void TdxDockControl::ArrangeRows() {
  const int32_t length = IsVertical() ? ClientHeight() : ClientWidth();
  // A row may go while an earlier one is arranged (a bar window destroyed
  // by its own move); the index is checked again every time.
  for (int32_t i = 0; i < GetRowCount(); ++i) {
    TdxDockRow* row = GetRow(i);
    // Dead columns are dropped first, so that they neither count in the row's lengths nor reach
    // ArrangeRow, which uses each column's window without a test.
    row->DropDeadCols();
    if (row->HasDockedBar()) ArrangeRow(i, length);
  }
}

// Arranges one row in numbered steps: measure the limits, choose one of three ways to share out
// the length, hand over the rest space, then move the windows. Results are collected in local
// records and reach the windows in the last step.
void TdxDockControl::ArrangeRow(int32_t Index, int32_t Length) {
  TdxDockRow* row = GetRow(Index);
  if (!row) return;
  row->DropDeadCols();
  const int32_t count = row->GetColCount();
  if (count == 0) return;
  const TdxBarDockingStyle side = GetSide();
  const bool vertical = IsVertical();
  TRect rowRect = GetRowRect(Index);
  // For a vertical site the axes are swapped, so that Left is the start along the row and Top the
  // place across it. The steps below then work for both directions, and step 7 swaps back.
  if (vertical) rowRect = TRect(rowRect.Top, rowRect.Left, rowRect.Bottom, rowRect.Right);
  const int32_t origin = rowRect.Left, across = rowRect.Top;
  TdxBarPainter* painter = GetPainter();
  // Without a painter the mark counts as shown, and the window's mark size is not taken off its
  // client length.
  const bool painterShowsMarks = !painter || painter->BarShowsMark();
  const int32_t markSize = painter ? painter->BarMarkSize() : 0;

  std::vector<TColLayout> cols(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TColLayout& l = cols[size_t(i)];
    l.Col = row->GetCol(i);
    l.Control = l.Col->BarControl();
  }
  auto frameAlong = [&](const TColLayout& l) {
    TdxBar* bar = l.Control->Bar();
    if (!bar) return 0;
    return vertical ? bar->GetNonClientHeight(side) : bar->GetNonClientWidth(side);
  };
  auto frameAcross = [&](const TColLayout& l) {
    TdxBar* bar = l.Control->Bar();
    if (!bar) return 0;
    return vertical ? bar->GetNonClientWidth(side) : bar->GetNonClientHeight(side);
  };
  // The thickness across the row for a length along it.
  auto thicknessFor = [&](const TColLayout& l, int32_t ALength) {
    // The length along the row includes the frame, while the size calculation wants the client
    // part alone.
    int32_t client = ALength - frameAlong(l);
    if (!painterShowsMarks) client -= l.Control->GetMarkSize();
    if (vertical) return l.Control->CalcSizeForHeight(side, client).cx;
    return l.Control->CalcSizeForWidth(side, client).cy;
  };
  auto fullThickness = [&](const TColLayout& l) {
    return vertical ? l.Control->GetFullWidth(side) : l.Control->GetFullHeight(side);
  };
  auto isMultiLine = [](const TColLayout& l) { return l.Control->IsMultiLine(); };

  // 1. limits
  int32_t fullSum = 0;
  for (TColLayout& l : cols) {
    // The flag from the previous arrangement is cleared before measuring, so each pass starts from
    // windows that hide nothing.
    l.Control->HiddenLinks = false;
    if (TdxBarItemLinks* links = l.Control->ItemLinks()) links->SetRecentCount(-1);
    l.MinLength = (vertical ? l.Control->GetMinHeight(side) : l.Control->GetMinWidth(side)) + frameAlong(l);
    l.FullLength = (vertical ? l.Control->GetFullHeight(side) : l.Control->GetFullWidth(side)) + frameAlong(l);
    // A window that can shrink but has no mark yet will need room for one when it hides links, so
    // its shortest length is raised by the mark's size.
    if (!l.Control->HasMark() && l.MinLength != l.FullLength) l.MinLength += markSize;
    fullSum += l.FullLength;
  }
  // Sum of the lengths of the columns before AIndex, either shortest or full. The two sums bound
  // where a column may start: not so far left that those before it fall under their minimum, nor
  // further right than they can fill.
  auto sumBefore = [&](int32_t AIndex, bool AFull) {
    int32_t sum = 0;
    for (int32_t j = 0; j < AIndex; ++j) sum += AFull ? cols[size_t(j)].FullLength : cols[size_t(j)].MinLength;
    return sum;
  };
  auto storedAlong = [&](const TColLayout& l) { return vertical ? l.Col->Pos.Y : l.Col->Pos.X; };
  // A multi-line window has to be measured at the given length, since its lines depend on it;
  // another one has a fixed full thickness.
  auto thicknessAtFull = [&](const TColLayout& l) {
    return (isMultiLine(l) ? thicknessFor(l, l.FullLength) : fullThickness(l)) + frameAcross(l);
  };

  TdxBar* firstBar = cols[0].Control->Bar();
  if (firstBar && firstBar->WholeRow()) {
    // 3. whole row: one window alone
    TColLayout& l = cols[0];
    l.Pos = origin;
    // The window fills the row, but never gets shorter than its minimum; it then runs past the end
    // of the row.
    l.Length = std::max(Length, l.MinLength);
    l.Thickness = thicknessFor(l, l.Length) + frameAcross(l);
    // A single-line window that is too short hides links. A multi-line one wraps instead, and its
    // thickness above already reflects that.
    l.HiddenLinks = !isMultiLine(l) && l.Length < l.FullLength;
    // A row of a whole-row bar holds no other window; one that got there keeps its bounds.
    for (int32_t i = 1; i < count; ++i) cols[size_t(i)].Control = nullptr;
  } else if (Length < fullSum) {
    // 5. shrink: from the last column, each keeps what the ones before leave it
    int32_t limit = Length;
    // Runs from the last column to the first, with limit as the end of the space still free. For a
    // row of 300 and two windows of full length 200 and minimum 50, stored at 0 and 120, the
    // second gets 120 to 300 (180 long) and the first the remaining 120.
    for (int32_t i = count - 1; i >= 0; --i) {
      TColLayout& l = cols[size_t(i)];
      const int32_t minBefore = sumBefore(i, false), fullBefore = sumBefore(i, true);
      int32_t pos = std::clamp(storedAlong(l), minBefore, std::max(minBefore, fullBefore));
      // If the window before this one is being dragged away to the left, this one follows its end.
      // Say two windows of full length 100 and minimum 40 stand before this one, stored at 200,
      // and the second of them is dragged to 60: the new place is 60 + 100 = 160. The stored place
      // changes too, so the pull lasts beyond this pass.
      if (i > 0 && IsDraggedBarControl(cols[size_t(i - 1)].Control)) {
        const TColLayout& prev = cols[size_t(i - 1)];
        const int32_t pulled = std::max(storedAlong(prev), minBefore - prev.MinLength) + prev.FullLength;
        if (pulled < pos) {
          pos = pulled;
          (vertical ? l.Col->Pos.Y : l.Col->Pos.X) = pulled;
        }
      }
      // There is not enough room between the wanted place and the limit: the window takes what
      // there is, down to its minimum. When that minimum is larger, line up with the limit below
      // moves its start to the left.
      if (limit - pos < l.FullLength) {
        l.Length = std::max(limit - pos, l.MinLength);
        l.HiddenLinks = !isMultiLine(l) && l.MinLength != l.FullLength;
        l.Thickness = thicknessFor(l, l.Length) + frameAcross(l);
      } else {
        l.Length = l.FullLength;
        l.Thickness = thicknessAtFull(l);
      }
      // The first column has nothing before it to take up a gap, so it is stretched to cover
      // everything that the later ones left.
      if (i == 0) l.Length = std::max(l.Length, limit - origin);
      // The window is set against the limit, then held between the shortest and the full sum of
      // those before it.
      l.Pos = std::min(std::max(limit - l.Length, minBefore), std::max(minBefore, fullBefore));
      limit -= l.Length;
    }
  } else {
    // 4. free: every window at full length, as near its stored place as the row allows
    int32_t limit = Length;
    // Again from the last column back. In a row of 500, two windows 100 long and stored at 450 and
    // 480 end up at 300 and 400: the second is pushed back from the row's end, the first from the
    // second.
    for (int32_t i = count - 1; i >= 0; --i) {
      TColLayout& l = cols[size_t(i)];
      l.Length = l.FullLength;
      l.Thickness = thicknessAtFull(l);
      int32_t pos = storedAlong(l);
      if (pos + l.Length > limit) pos = limit - l.Length;
      // The start is never below the full lengths of the columns before it. As the full lengths
      // fit into the row in this branch, each of those still finds its room.
      l.Pos = std::max(pos, sumBefore(i, true));
      limit = l.Pos;
    }
  }

  // 6. rest space
  const bool autoAlign = barManager_ && barManager_->AutoAlignBars();
  for (int32_t i = 0; i < count; ++i) {
    TColLayout& l = cols[size_t(i)];
    if (!l.Control) continue;
    TdxBar* bar = l.Control->Bar();
    const bool restSpace = bar && bar->UseRestSpace();
    if (!restSpace && !autoAlign) continue;
    // This loop runs forwards, because the place depends on the final place and length of the
    // previous column.
    l.Pos = i == 0 ? origin : cols[size_t(i - 1)].Pos + cols[size_t(i - 1)].Length;
    if (restSpace) {
      // The next column has not been moved yet, so its place from the steps above is the end of
      // the free space. In a row of 500 with a first window 100 long, a last one with rest space
      // becomes 400 long and starts at 100.
      const int32_t end = i + 1 < count ? cols[size_t(i + 1)].Pos : Length;
      l.Length = std::max(end - l.Pos, l.MinLength);
    }
  }

  // 7. bounds
  TColLayout& last = cols[size_t(count - 1)];
  // A last window with hidden links also takes the space up to the end of the row, so that none is
  // wasted while links are out of sight.
  if (last.HiddenLinks) last.Length = std::max(Length - last.Pos, last.MinLength);
  // The thickest window sets the thickness of the row, and every arranged window gets it.
  int32_t rowThickness = 0;
  for (const TColLayout& l : cols)
    if (l.Control) rowThickness = std::max(rowThickness, l.Thickness);

  // Moving a window may destroy windows of this row (their handlers run);
  // each is checked before it is touched.
  std::vector<std::unique_ptr<TcxObjectLink, void (*)(TcxObjectLink*)>> links;
  // The links follow the windows through the moves below: a destroyed window shows up as a cleared
  // target, where the plain pointer in the record would dangle.
  for (const TColLayout& l : cols) links.emplace_back(AddObjectLink(l.Control), RemoveObjectLink);
  for (int32_t i = 0; i < count; ++i) {
    // Skips windows that an earlier move destroyed as well as those taken out of a whole-row bar's
    // row.
    if (!links[size_t(i)] || !links[size_t(i)]->Target) continue;
    TColLayout& l = cols[size_t(i)];
    l.Thickness = rowThickness;
    // The returned thickness is not used, since the row's common one applies. The call measures
    // the window once more at its final length, which steps 6 and 7 may have changed.
    thicknessFor(l, l.Length);
    TRect target = Bounds(l.Pos, across, l.Length, l.Thickness);
    if (vertical) target = Bounds(across, l.Pos, l.Thickness, l.Length);
    // The results are stored before the window is moved, so handlers that run during the move
    // already see the new layout.
    l.Control->MinLength = l.MinLength;
    l.Control->FullLength = l.FullLength;
    l.Control->HiddenLinks = l.HiddenLinks;
    l.Control->TargetLeft = target.Left;
    l.Control->TargetTop = target.Top;
    l.Control->TargetWidth = target.Width();
    l.Control->TargetHeight = target.Height();
    // An unchanged window is not moved, which saves messages and lets a repeated arrangement
    // settle.
    if (target != l.Control->BoundsRect()) {
      if (l.Control->HandleAllocated())
        win::SetWindowPos(l.Control->Handle(), nullptr, target.Left, target.Top, target.Width(), target.Height(),
                          win::SWP_NOACTIVATE | win::SWP_NOZORDER);
      else
        l.Control->SetBounds(target.Left, target.Top, target.Width(), target.Height());
      // The move may have destroyed this very window; the item positions below must not be
      // calculated for it then.
      if (!links[size_t(i)]->Target) continue;
    }
    // Done even if the bounds stayed the same, since hidden links or the measured layout may
    // differ.
    l.Control->CalcItemPositions();
  }
}

void TdxDockControl::UpdateSize() {
  int32_t size = GetRowsSize();
  // One pixel for each of the two sides of the sunken edge, which WM_NCCALCSIZE takes off the
  // client area again. A site without size gets no border.
  if (GetSunkenBorder() && size > 0) size += 2;
  const bool vertical = IsVertical();
  const int32_t old = vertical ? Width() : Height();
  if (size == old) return;
  if (vertical) {
    if (GetSide() == dsRight) {
      // A right or bottom site has to keep its outer edge: going from 27 to 53 with its top at
      // 500, it moves to 474 and still ends at 527. The parent's alignment is off so that it does
      // not lay out its controls in the middle of the change.
      TAlignLock lock(Parent());
      SetBounds(Left() + old - size, Top(), size, Height());
    } else {
      SetWidth(size);
    }
  } else if (GetSide() == dsBottom) {
    TAlignLock lock(Parent());
    SetBounds(Left(), Top() + old - size, Width(), size);
  } else {
    SetHeight(size);
  }
  if (Visible()) CloseMenuAfterResize();
}

// A menu dropped from a bar of this dock would hang in the air once the dock
// changed its size.
void TdxDockControl::CloseMenuAfterResize() {
  TCustomdxBarControl* current = CurrentBarControl();
  if (!current || !IsLiveBarControl(current)) return;
  TCustomdxBarControl* root = RootNonMenuBarControl(current);
  // From here on the conditions narrow down which menu is closed. The menu counts by its root, the
  // bar it was dropped from, and not by its own window.
  if (!root || root->GetBarKind() == 1) return;
  // A window that holds the mouse capture is in the middle of handling the mouse and stays open.
  if (current->HandleAllocated() && win::GetCapture() == current->Handle()) return;
  const bool rootOnFormDock =
      dynamic_cast<TdxBarControl*>(root) && root->DockControl() && !root->DockControl()->IsEdgeDock();
  // If the root is a toolbar, the menu stays open unless that toolbar sits in a dock site that is
  // not an edge dock, or this site itself is not one.
  if (dynamic_cast<TdxBarControl*>(root) && !rootOnFormDock && !IsEdgeDock()) return;
  if (root->GetBarManager() != barManager_ && GetParentForm()) return;
  current->Hide();
}

// ---------------------------------------------------------------- docking

bool TdxDockControl::IsDraggedBarControl(TdxBarControl* ABarControl) const {
  if (!ABarControl || !barManager_ || !barManager_->Bars()) return false;
  TdxBars* bars = barManager_->Bars();
  // A raised UpdateCount marks a window that the program is changing, so it does not count as
  // dragged even while a move is going on. DockBar makes the same distinction.
  return bars->Moving && bars->MovingBarControl == ABarControl && ABarControl->UpdateCount() == 0;
}

void TdxDockControl::DockBar(TdxBarControl* ABarControl, TPoint AScreenPoint, bool AUpdatePosition) {
  if (!barManager_ || !ABarControl) return;
  TdxBar* bar = ABarControl->Bar();
  // Two sources for the place: for a drag it is the screen point, for the program the bar's own
  // stored row. Restoring is a third case, in which rows are made as needed and stored places are
  // left alone.
  const bool programmed = ABarControl->UpdateCount() > 0;
  const bool dragged = IsDraggedBarControl(ABarControl);
  const bool restoring = barManager_->IsRestoringBars() || barManager_->IsRecreatingBarHandles();
  // A window has one column in one dock site.
  UndockBar(ABarControl, nullptr, false);

  // 1. row and new-row flag
  int32_t index = 0;
  bool newRow = false;
  if (programmed || !dragged) {
    index = UsesBarRows() && bar ? bar->GetRow() : 0;
    newRow = bar && bar->OneOnRow();
  } else {
    // For a dragged window the point decides both the row and, through newRow, whether a row is to
    // be inserted there.
    index = RowIndexAtPoint(AScreenPoint, newRow);
  }
  if (bar && bar->WholeRow()) newRow = true;
  // 2. range
  const bool appendMissing = programmed && restoring;
  // Restored bars may come in before those of lower rows. A bar for row 2 in an empty site first
  // gets rows 0 and 1, then its own, so stored row numbers keep their meaning.
  if (appendMissing) {
    while (GetRowCount() < index) AddRow();
  } else {
    // A new row may also go after the last one, so its index can equal the row count; joining an
    // existing row cannot.
    index = std::clamp(index, 0, newRow ? GetRowCount() : std::max(0, GetRowCount() - 1));
  }
  // 3. a new row at the end; a row of a WholeRow bar is not shared
  if (index >= GetRowCount()) newRow = true;
  // A row that holds another whole-row bar gives it the full length and leaves no room for a
  // second window, so the newcomer gets a row of its own at that index.
  if (TdxDockRow* row = GetRow(index); row && !newRow)
    for (int32_t i = 0; i < row->GetColCount(); ++i)
      if (TdxBarControl* c = row->GetCol(i)->BarControl(); c && c != ABarControl && c->Bar() && c->Bar()->WholeRow())
        newRow = true;
  // 4. the column
  TdxDockRow* row;
  TdxDockCol* col;
  if (newRow) {
    // Bars restored in their stored order find the rows that the first of them made.
    row = appendMissing && GetRow(index) ? GetRow(index) : InsertRow(index);
    col = row->AddBarControl(ABarControl);
  } else {
    row = GetRow(index);
    col = row->InsertBarControl(ColIndexAtPoint(index, AScreenPoint), ABarControl);
    // A window that was alone in the row so far is no longer, and its flag has to say so before it
    // is docked by the program again.
    row->UpdateOneOnRow();
  }
  // 5. the bar joins the row
  if (bar) bar->SetDockRow(row);
  // 6. the wanted place
  TPoint p = AScreenPoint;
  // The cursor keeps its place on the dragged window.
  if (dragged) p = p - ABarControl->GetDragOffset(GetSide());
  p = ScreenToClient(p);
  // The place along the row is kept from going below 0; the coordinate across it is left, since
  // ArrangeRow takes that from the row.
  if (IsHorizontal())
    p.X = std::max(p.X, 0);
  else
    p.Y = std::max(p.Y, 0);
  col->Pos = p;
  // 7. the window follows
  if (!AUpdatePosition) return;
  // A dragged window goes straight to its arranged place; another one is first put at the wanted
  // point.
  if (!dragged) ABarControl->SetBounds(p.X, p.Y, ABarControl->Width(), ABarControl->Height());
  UpdateDock();
  // The arrangement may have moved the window away from the wanted place, so the actual one is
  // stored. The column is looked up again because it may have gone during the update. While
  // restoring, the wanted place is kept for the bars still to come.
  if (!restoring)
    if (TdxDockCol* c = FindCol(ABarControl)) c->StorePosition();
}

// Removes the window's column, looked up if none is given. The row stays in the list even when it
// becomes empty, so row indices remain valid for the docking that follows. A window that is not
// docked here is no error.
void TdxDockControl::UndockBar(TdxBarControl* ABarControl, TdxDockCol* ACol, bool AUpdate) {
  if (!ACol) ACol = FindCol(ABarControl);
  if (ACol) {
    TdxDockRow* row = ACol->Row();
    for (int32_t i = 0; i < row->GetColCount(); ++i)
      if (row->GetCol(i) == ACol) {
        row->DeleteCol(i);
        break;
      }
  }
  if (AUpdate) UpdateDock();
}

void TdxDockControl::MoveBarInDock(TdxBarControl* ABarControl, TPoint AScreenPoint) {
  UndockBar(ABarControl, nullptr, false);
  DockBar(ABarControl, AScreenPoint, true);
  // A background drawn from a bitmap or by the system depends on where a bar lies on the site, so
  // bars have to be drawn again after a move.
  if (NeedsBufferedBackground()) RefreshBars();
}

void TdxDockControl::StoreAllPositions() {
  for (const auto& row : rows_)
    for (int32_t i = 0; i < row->GetColCount(); ++i) row->GetCol(i)->StorePosition();
}

// Gives the index at which a window dropped at the point is inserted: that of the first bar whose
// docked place is at or after it. With bars at 0, 100 and 250, a point at 120 gives 2 and one
// beyond 250 gives 3, the end of the row.
int32_t TdxDockControl::ColIndexAtPoint(int32_t ARowIndex, TPoint AScreenPoint) {
  TdxDockRow* row = GetRow(ARowIndex);
  if (!row || row->GetColCount() == 0) return 0;
  TPoint p = ScreenToClient(AScreenPoint);
  if (barManager_ && barManager_->Bars() && barManager_->Bars()->Moving)
    if (auto* moving = dynamic_cast<TdxBarControl*>(barManager_->Bars()->MovingBarControl);
        moving && moving->UpdateCount() == 0) {
      // The comparison uses the start of the dragged window and not the cursor, as DockBar does
      // for the stored place; otherwise the order and the place could disagree.
      const TPoint offset = moving->GetDragOffset(GetSide());
      if (IsVertical())
        p.Y -= offset.Y;
      else
        p.X -= offset.X;
    }
  const int32_t along = IsVertical() ? p.Y : p.X;
  for (int32_t i = 0; i < row->GetColCount(); ++i) {
    TdxBarControl* c = row->GetCol(i)->BarControl();
    TdxBar* bar = c ? c->Bar() : nullptr;
    if (bar && (IsVertical() ? bar->DockedTop() : bar->DockedLeft()) >= along) return i;
  }
  return row->GetColCount();
}

// ---------------------------------------------------------------- look

void TdxDockControl::RecalcAll() {
  // The frames are worked out before the arrangement, which adds the frame sizes to each window's
  // length and thickness.
  if (HandleAllocated()) {
    RecalcFrame(this);
    for (const auto& row : rows_)
      for (int32_t i = 0; i < row->GetColCount(); ++i)
        if (TdxBarControl* c = row->GetCol(i)->BarControl()) RecalcFrame(c);
  }
  UpdateDock();
}

void TdxDockControl::ManagerChanged() { ClearBackgroundCache(); }

bool TdxDockControl::CanDockBar(TdxBar*) { return allowDocking_; }

TClass TdxDockControl::GetBarControlClass() { return TdxBarControl::StaticClass(); }

void TdxDockControl::UpdateColor() {
  if (!barManager_ || barManager_->AutoDockColor())
    SetParentColor(true);
  else
    SetColor(barManager_->DockColor());
}

TdxBarPainter* TdxDockControl::GetPainter() { return barManager_ ? barManager_->DefaultPainter() : nullptr; }

bool TdxDockControl::HasBackgroundBitmap() { return !backgroundBitmap_->Empty(); }

bool TdxDockControl::IsDesigning() { return InState(csDesigning); }

namespace {
TBitmap* ManagerBarBitmap(TdxBarManager* AManager) {
  return AManager && AManager->Backgrounds() ? AManager->Backgrounds()->Bar() : nullptr;
}
}  // namespace

// Tells whether the background is more than a flat colour: a bitmap of the site's own, a native
// background of the painter or a bitmap of the manager. Moves then need the bars redrawn.
bool TdxDockControl::NeedsBufferedBackground() {
  TBitmap* managerBitmap = ManagerBarBitmap(barManager_);
  TdxBarPainter* painter = GetPainter();
  return HasBackgroundBitmap() || (painter && painter->HasNativeBackground()) ||
         (managerBitmap && !managerBitmap->Empty());
}

void TdxDockControl::FillBackground(win::HDC DC, const TRect& ADest, TColor AColor, win::HBRUSH ABrush,
                                    const TRect& AClipRect) {
  // The site's own bitmap comes before the manager's. Only when neither has a picture does the
  // painter fill the area, and a plain fill is left for a site without a painter.
  TBitmap* bitmap = HasBackgroundBitmap() ? backgroundBitmap_.get() : ManagerBarBitmap(barManager_);
  if (bitmap && !bitmap->Empty()) {
    FillRectWithBitmapOrColor(DC, ADest, ADest, bitmap, AColor, ABrush);
    return;
  }
  const TRect client = ClientRect();
  if (client.IsEmpty()) return;
  if (TdxBarPainter* painter = GetPainter())
    painter->DockFillBackground(this, DC, ADest, AClipRect, nullptr, AColor);
  else
    FillRectWithBitmapOrColor(DC, ADest, ADest, nullptr, AColor, ABrush);
}

void TdxDockControl::RefreshBars() {
  for (const auto& row : rows_)
    for (int32_t i = 0; i < row->GetColCount(); ++i)
      if (TdxBarControl* c = row->GetCol(i)->BarControl()) c->RefreshAll();
}

// ---------------------------------------------------------------- framework

void TdxDockControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The manager is being destroyed, so the pointer is given up before it goes stale.
  if (Operation == opRemove && AComponent == barManager_) SetBarManager(nullptr);
}

void TdxDockControl::AlignControls(TControl* AControl, TRect& Rect) {
  // The inherited alignment is left out on purpose: docked windows are placed by the rows and not
  // by their Align. Nothing happens while the manager is loading.
  if (barManager_ && !barManager_->InLoading()) UpdateDock();
  (void)AControl;
  (void)Rect;
}

void TdxDockControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // The inherited styles are replaced, not extended. Clipping the children keeps the site from
  // painting over its bars, and CS_DBLCLKS is what makes the system send the double click that
  // opens customizing.
  Params.Style = win::WS_CHILD | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN;
  Params.ExStyle = 0;
  Params.WindowClassStyle = win::CS_DBLCLKS;
}

void TdxDockControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_DESTROY:
      // Set before the inherited handling: ArrangeAll returns at once while bars are being
      // restored, so windows that go down with the site start no new arrangement.
      if (barManager_) barManager_->BeginRestoringBars();
      break;
    case win::WM_ERASEBKGND: {
      const TRect client = ClientRect();
      FillBackground(reinterpret_cast<win::HDC>(m.WParam), client, Color(), nullptr, client);
      // A nonzero result tells the system that the background is done.
      m.Result = 1;
      return;
    }
    case win::WM_GETOBJECT:
      TWinControl::DefaultHandler(m);
      return;
    case win::WM_NCCALCSIZE:
      TCustomControl::Dispatch(m);
      if (GetSunkenBorder() && m.LParam) {
        // With a nonzero WParam the message carries a structure whose first rectangle is the
        // proposed window, otherwise a single rectangle. Shrinking it by one pixel on each side
        // leaves the room in which WM_NCPAINT draws the edge.
        win::RECT* r = m.WParam ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0]
                                : reinterpret_cast<win::RECT*>(m.LParam);
        r->Left += 1;
        r->Top += 1;
        r->Right -= 1;
        r->Bottom -= 1;
      }
      return;
    case win::WM_NCPAINT:
      TCustomControl::Dispatch(m);
      if (GetSunkenBorder() && HandleAllocated()) {
        // The window DC covers the frame as well and starts at the window's corner, hence the
        // rectangle from 0, 0 in window size.
        const win::HDC dc = win::GetWindowDC(Handle());
        win::RECT r{0, 0, Width(), Height()};
        win::DrawEdge(dc, &r, win::BDR_SUNKENOUTER, win::BF_RECT);
        win::ReleaseDC(Handle(), dc);
      }
      return;
    case win::WM_SIZE:
      HandleSize(m);
      return;
    case win::WM_WINDOWPOSCHANGED:
      HandleWindowPosChanged(m);
      return;
    case win::WM_LBUTTONDBLCLK:
      if (barManager_ && barManager_->CanCustomize()) barManager_->SetCustomizing(true);
      m.Result = 0;
      return;
    case win::WM_MOUSEACTIVATE:
      HandleMouseActivate(m);
      return;
    case win::WM_RBUTTONDOWN: {
      TCustomControl::Dispatch(m);
      if (barManager_ && !barManager_->IsCustomizingOrDesigning()) ShowCustomizePopup();
      return;
    }
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

void TdxDockControl::ShowCustomizePopup() {
  if (TdxBarDesignController* controller = DesignControllerInstance())
    controller->ShowToolbarsPopup(barManager_, GetPainter());
}

void TdxDockControl::HandleSize(TMessage& m) {
  {
    // The inherited handling may ask for alignment several times; with the lock it comes down to
    // the one Realign below, which reaches UpdateDock through AlignControls.
    TAlignLock lock(this);
    ClearBackgroundCache();
    TCustomControl::Dispatch(m);
  }
  Realign();
}

void TdxDockControl::HandleWindowPosChanged(TMessage& m) {
  const auto* pos = reinterpret_cast<const win::WINDOWPOS*>(m.LParam);
  // True if the place or the size changed; both flags together mean that neither did, and then the
  // message just passes through.
  const bool moved = pos && (pos->flags & (win::SWP_NOMOVE | win::SWP_NOSIZE)) != (win::SWP_NOMOVE | win::SWP_NOSIZE);
  if (!barManager_ || !moved) {
    TCustomControl::Dispatch(m);
    return;
  }
  // The counter is raised and lowered on the same manager, even if the site changes its manager
  // while the message is handled. The scope exit lowers it on an exception too.
  TdxBarManager* manager = barManager_;
  ++manager->SharedState.DockResizeCount;
  {
    TScopeExit lower([manager] { --manager->SharedState.DockResizeCount; });
    TCustomControl::Dispatch(m);
    // A status-bar-like bar's size grip depends on where the dock sits.
    if (GetSide() == dsBottom)
      for (const auto& row : rows_)
        for (int32_t i = 0; i < row->GetColCount(); ++i)
          if (TdxBarControl* c = row->GetCol(i)->BarControl(); c && c->Bar() && c->Bar()->IsStatusBar())
            RecalcFrame(c);
  }
  if (NeedsBufferedBackground()) RefreshBars();
}

void TdxDockControl::HandleMouseActivate(TMessage& m) {
  TCustomControl::Dispatch(m);
  if (!barManager_ || IsDesigning()) return;
  // A site that lies inside another bar's window leaves the activation to that window.
  for (TWinControl* p = Parent(); p; p = p->Parent())
    if (dynamic_cast<TCustomdxBarControl*>(p)) return;
  // The click is still delivered but does not activate the window it hit; the main form is
  // activated instead, so focus does not move to a bar.
  m.Result = win::MA_NOACTIVATE;
  if (TCustomForm* form = barManager_->GetMainForm(); form && form->HandleAllocated()) {
    win::BringWindowToTop(form->Handle());
    win::SetActiveWindow(form->Handle());
  }
}

// ---------------------------------------------------------------- the form's dock site

TdxBarDockControl::TdxBarDockControl(TComponent* AOwner) : TdxDockControl(AOwner) { SetAlign(alTop); }

// Moves the site to another edge. Without a manager the alignment simply changes; otherwise
// updates are locked, so that the bars are not arranged while some follow the old side and some
// the new.
void TdxBarDockControl::SetAlign(TdxBarDockAlign Value) {
  if (Value == DockAlign()) return;
  TdxBarManager* m = BarManager();
  if (!m) {
    SetAlign(TAlign(Value));
    return;
  }
  const TdxBarDockingStyle side = SideOfAlign(TAlign(Value));
  m->BeginBarsUpdate();
  {
    // Runs after the alignment below has changed: the lock is lifted first, then the bar windows
    // are rebuilt for the new side.
    TScopeExit done([this, m] {
      m->EndBarsUpdate();
      if (m->Bars()) m->Bars()->RebuildBarControls();
      if (Parent()) Parent()->Invalidate();
    });
    for (int32_t r = 0; r < GetRowCount(); ++r)
      for (int32_t i = 0; i < GetRow(r)->GetColCount(); ++i)
        if (TdxBarControl* c = GetRow(r)->GetCol(i)->BarControl()) c->SetDockingStyle(side);
    SetAlign(TAlign(Value));
  }
}

void TdxBarDockControl::SetAllowZeroSizeInDesignTime(bool Value) {
  if (allowZeroSizeInDesignTime_ == Value) return;
  allowZeroSizeInDesignTime_ = Value;
  UpdateSize();
}

void TdxBarDockControl::SetSunkenBorder(bool Value) {
  // Setting a value also switches the site to its own border, so from then on the manager's
  // setting has no effect on it.
  ownSunkenBorder_ = Value;
  useOwnSunkenBorder_ = true;
  RecalcAll();
}

void TdxBarDockControl::SetUseOwnSunkenBorder(bool Value) {
  if (useOwnSunkenBorder_ == Value) return;
  const bool before = GetSunkenBorder();
  // On switching over, the own value starts as the one in effect, so the look does not change.
  // Switching back may change it, and then the frames are worked out again.
  if (Value) ownSunkenBorder_ = before;
  useOwnSunkenBorder_ = Value;
  if (!Value && GetSunkenBorder() != before) RecalcAll();
}

void TdxBarDockControl::SetUseOwnColor(bool Value) {
  if (useOwnColor_ == Value) return;
  useOwnColor_ = Value;
  if (!Value) UpdateColor();
}

void TdxBarDockControl::CMColorChanged(TMessage& m) {
  TdxDockControl::CMColorChanged(m);
  // A colour that arrives while UpdateColor is not at work, loading is over and the parent's
  // colour is not followed was set directly, so the site keeps it as its own.
  if (!settingColor_ && !InState(csLoading) && !ParentColor()) useOwnColor_ = true;
}

bool TdxBarDockControl::GetSunkenBorder() {
  return useOwnSunkenBorder_ ? ownSunkenBorder_ : TdxDockControl::GetSunkenBorder();
}

// At design time an empty site keeps 3 pixels, so that there is something to see and to click,
// unless zero size is allowed.
int32_t TdxBarDockControl::EmptySize() { return IsDesigning() && !allowZeroSizeInDesignTime_ ? 3 : 0; }

int32_t TdxBarDockControl::GetRowsSize() {
  TdxBarManager* m = BarManager();
  // While loading or restoring, rows are incomplete, so the present client size is returned. With
  // a sunken border a site 30 high reports 28, UpdateSize adds 2, and the size stays as it was.
  if (InState(csLoading) || (m && m->IsRestoringBars())) {
    int32_t size = IsVertical() ? ClientWidth() : ClientHeight();
    return size;
  }
  const int32_t size = TdxDockControl::GetRowsSize();
  return size == 0 ? EmptySize() : size;
}

void TdxBarDockControl::ManagerChanged() {
  TdxDockControl::ManagerChanged();
  UpdateColor();
  // Working out frames and rows makes no sense for a site that is being destroyed.
  if (!InState(csDestroying)) RecalcAll();
}

bool TdxBarDockControl::CanDockBar(TdxBar* ABar) {
  if (!AllowDocking()) return false;
  TCustomdxBarControl* c = ABar ? ABar->GetControl() : nullptr;
  // Walks up from this site through its parents: a bar whose own window contains the site cannot
  // be docked into it, as the window would become its own descendant. A bar without a window
  // passes.
  for (TWinControl* p = this; c && p; p = p->Parent())
    if (p == c) return false;
  return true;
}

void TdxBarDockControl::UpdateColor() {
  if (useOwnColor_) return;
  settingColor_ = true;
  // The flag tells CMColorChanged that the change comes from here; without it the manager's colour
  // would be taken for an own one. It is lowered on an exception as well.
  TScopeExit reset([this] { settingColor_ = false; });
  TdxDockControl::UpdateColor();
}

void TdxBarDockControl::CreateParams(TCreateParams& Params) {
  TdxDockControl::CreateParams(Params);
  // The dotted frame that Paint draws runs along the client edges, so a resize has to redraw the
  // whole area and not just the uncovered part.
  if (IsDesigning()) Params.WindowClassStyle |= win::CS_VREDRAW | win::CS_HREDRAW;
}

void TdxBarDockControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_CREATE:
      TdxDockControl::Dispatch(m);
      // The bars are restored after the inherited handling of the creation.
      if (TdxBarManager* manager = BarManager()) manager->RestoreBarsOfDock(this);
      return;
    case win::WM_SIZE:
      TdxDockControl::Dispatch(m);
      // A site without rows is brought back to its empty thickness. The size is compared first,
      // since setting it sends WM_SIZE again.
      if (GetRowCount() == 0 && !InState(csLoading)) {
        const int32_t empty = EmptySize();
        if (IsVertical() ? Width() != empty : Height() != empty) {
          if (IsVertical())
            SetWidth(empty);
          else
            SetHeight(empty);
        }
      }
      return;
    default:
      break;
  }
  TdxDockControl::Dispatch(m);
}

void TdxBarDockControl::Paint() {
  if (!IsDesigning()) return;
  TCanvas* canvas = Canvas();
  // The clear brush leaves the background inside the dotted frame as it was drawn.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetStyle(psDot);
  const TRect r = ClientRect();
  canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}
