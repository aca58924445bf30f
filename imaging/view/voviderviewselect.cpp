// TVovidErView: selections. The user shapes a point list (the selection
// polygon, bitmap coordinates of the current layer, several polygons
// separated by a separator point); finishing fills the polygons into the
// selection mask, which is what the processing component works on. Magic-wand
// regions go into the mask directly.
//
// While a selection is being shaped its outline is drawn on the window with
// dashes of an 8-pixel period (four pixels of colour 1, four of colour 2)
// that start at the polygon's phase; a finished selection shows the mask's own
// outline. The 210 ms animation timer advances the phase and also ends the
// zoom filter's delay (voviderviewzoom.cpp).
//
//   (x1,y1) ---- top ----> (x2,y1)      a rectangle's four points, in this
//      ^                      |          order; its right and bottom edges are
//     left                  right        exclusive, so on the screen they are
//      |                      v          drawn one pixel inside
//   (x1,y2) <--- bottom --- (x2,y2)
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <numbers>

#include "imaging/core/iemagicwand.h"
#include "imaging/core/iepoints.h"
#include "imaging/view/iecanvasdraw.h"
#include "imaging/view/iegdiplus.h"
#include "imaging/view/voviderview.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/timers.h"

namespace {

// The 64-bit parameters let callers hand in sums and differences of coordinates that would not fit
// int32; the result fits as long as both bounds do.
int32_t Clamp(int64_t v, int64_t lo, int64_t hi) { return int32_t(v < lo ? lo : v > hi ? hi : v); }

// A double that may lie far outside the int32 range, as int32 (halves to even).
int32_t RoundClamp(double v) {
  // NaN is the one value that differs from itself. It must be caught first, because both range
  // tests below are false for it and it would reach the conversion.
  if (!(v == v)) return 0;
  // Both limits are tested before converting, since turning an out-of-range double into an integer
  // is undefined in C++.
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return IERoundEven(v);
}

int32_t TruncClamp(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return IETrunc(v);
}

// X alone decides, so a real point must not carry this X value. The builders here clamp their
// points to the bitmap before adding them.
bool IsSeparator(const TPoint& p) { return p.X == IEPolygonSeparator; }

TIEGrip MirrorHorizontally(TIEGrip g) {
  switch (g) {
    case ieTopLeft: return ieTopRight;
    case ieTopRight: return ieTopLeft;
    case ieBottomLeft: return ieBottomRight;
    case ieBottomRight: return ieBottomLeft;
    case ieLeftSide: return ieRightSide;
    case ieRightSide: return ieLeftSide;
    default: return g;
  }
}

// A corner that has passed its anchor on both axes goes through both mirrors: ieTopLeft becomes
// ieTopRight, then ieBottomRight.
TIEGrip MirrorVertically(TIEGrip g) {
  switch (g) {
    case ieTopRight: return ieBottomRight;
    case ieBottomRight: return ieTopRight;
    case ieTopLeft: return ieBottomLeft;
    case ieBottomLeft: return ieTopLeft;
    case ieTopSide: return ieBottomSide;
    case ieBottomSide: return ieTopSide;
    default: return g;
  }
}

}  // namespace

// ---------------------------------------------------------------- coordinates
int32_t TVovidErView::SelToBitmapX(int32_t x) {
  // With the bitmap base the caller's numbers already are bitmap coordinates. Otherwise they are
  // client coordinates, mapped by the current layer or, when there is none, by the view itself.
  if (selectionBase_ == iesbBitmap) return x;
  TIELayer* layer = GetCurrentLayer();
  return layer ? layer->ClientToBitmapX(x) : ClientToBitmapX(x);
}

int32_t TVovidErView::SelToBitmapY(int32_t y) {
  if (selectionBase_ == iesbBitmap) return y;
  TIELayer* layer = GetCurrentLayer();
  return layer ? layer->ClientToBitmapY(y) : ClientToBitmapY(y);
}

void TVovidErView::FireSelection(const TNotifyEvent& event) {
  if (!event) return;
  WithCallerSelectionBase([&] { event(this); });
}

// ---------------------------------------------------------------- polygon list
void TVovidErView::ClearPolygon() {
  // Remembered before the list is emptied, so that clearing an already empty polygon costs no
  // repaint. Paint comes last and therefore no longer finds the old points or bounds.
  const bool had = !polygon_.Points.empty();
  polygon_.Points.clear();
  polygon_.Points.shrink_to_fit();
  polygon_.X1 = polygon_.Y1 = polygon_.X2 = polygon_.Y2 = 0;
  if (had && paintLockCount_ == 0) Paint();
}

void TVovidErView::AddSeparator() {
  // A leading or doubled separator would make an empty polygon, which the
  // mask takes as "nothing selected at all".
  if (polygon_.Points.empty() || polygon_.LastIsSeparator()) return;
  // At the limit the separator is dropped silently, as AddPoint drops points.
  if (polygon_.Count() >= IEMaxSelectionPoints) return;
  polygon_.Points.push_back({IEPolygonSeparator, IEPolygonSeparator});
}

void TVovidErView::AddPoint(int32_t x, int32_t y) {
  if (polygon_.Count() >= IEMaxSelectionPoints) return;
  // A list never starts with a separator (AddSeparator), so an empty list is
  // the only one without a real point.
  const bool first = polygon_.Points.empty();
  polygon_.Points.push_back({x, y});
  // The bounds span all polygons of the list, not just the current one, and here they can only
  // grow. Whoever takes points away has to recompute them, as TruncatePolygon does.
  if (first) {
    polygon_.X1 = polygon_.X2 = x;
    polygon_.Y1 = polygon_.Y2 = y;
  } else {
    polygon_.X1 = std::min(polygon_.X1, x);
    polygon_.Y1 = std::min(polygon_.Y1, y);
    polygon_.X2 = std::max(polygon_.X2, x);
    polygon_.Y2 = std::max(polygon_.Y2, y);
  }
  // Set from the first point on, while the mask may still be empty. FinishSelection takes it back
  // if nothing ends up selected.
  hasSelection_ = true;
}

void TVovidErView::RemoveLastPoint() {
  // Takes off a separator just like a real point; EndPolygonSelection relies on that.
  if (!polygon_.Points.empty()) polygon_.Points.pop_back();
}

void TVovidErView::RemoveLastPolygon() {
  // Pops back to the last separator and then drops that too: A B | C D becomes A B. If the list
  // ends in a separator, nothing but the separator goes.
  auto& pts = polygon_.Points;
  while (!pts.empty() && !IsSeparator(pts.back())) pts.pop_back();
  if (!pts.empty()) pts.pop_back();  // the separator that began it
  if (pts.empty()) {
    ClearPolygon();
    return;
  }
  if (paintLockCount_ == 0) Paint();
}

// The polygon cut back to n points, its bounds taken from what is left.
static void TruncatePolygon(TIESelectionPolygon& poly, int32_t n) {
  // A count outside the list, or equal to its length, leaves points and bounds untouched.
  if (n < 0 || n >= poly.Count()) return;
  // The count includes separators, so cutting back to a remembered count restores exactly the list
  // of that moment.
  poly.Points.resize(size_t(n));
  bool first = true;
  for (const TPoint& p : poly.Points) {
    if (IsSeparator(p)) continue;
    if (first) {
      poly.X1 = poly.X2 = p.X;
      poly.Y1 = poly.Y2 = p.Y;
      first = false;
    } else {
      poly.X1 = std::min(poly.X1, p.X);
      poly.Y1 = std::min(poly.Y1, p.Y);
      poly.X2 = std::max(poly.X2, p.X);
      poly.Y2 = std::max(poly.Y2, p.Y);
    }
  }
  // Without a real point left the bounds go to zero, the same state ClearPolygon leaves.
  if (first) poly.X1 = poly.Y1 = poly.X2 = poly.Y2 = 0;
}

void TVovidErView::ShowSelection(bool draw) {
  polygon_.Visible = true;
  // Draws the outline straight onto the window without a full repaint. DrawSelection also creates
  // the animation timer if needed and decides whether it runs.
  if (draw) DrawSelection(false, false);
}

void TVovidErView::HideSelection(bool paint) {
  polygon_.Visible = false;
  if (paint && paintLockCount_ == 0) Paint();
}

bool TVovidErView::PolygonIsRectangle() const {
  const auto& p = polygon_.Points;
  if (p.size() != 4) return false;
  for (const TPoint& q : p)
    if (IsSeparator(q)) return false;
  // The four points may start with a horizontal edge, as SelectRectCore adds them, or with a
  // vertical one, such as (0,0) (0,5) (9,5) (9,0). Both directions of travel pass; a slanted edge
  // fails both tests.
  const bool hv = p[0].Y == p[1].Y && p[1].X == p[2].X && p[2].Y == p[3].Y && p[3].X == p[0].X;
  const bool vh = p[0].X == p[1].X && p[1].Y == p[2].Y && p[2].X == p[3].X && p[3].Y == p[0].Y;
  return hv || vh;
}

// ---------------------------------------------------------------- the mask
void TVovidErView::FitMaskToBitmap(int32_t w, int32_t h) {
  // Nothing to do when the size matches and the bits exist. A bitmap without width or height needs
  // no bits, so it counts as matching too.
  if (mask_->Width() == w && mask_->Height() == h && (mask_->Bits() || w == 0 || h == 0)) return;
  // An existing selection survives a change of the bitmap's size: the mask is resized, its
  // bounding box and full state are worked out again, and the points are pulled inside. Without a
  // selection the mask is simply allocated anew.
  if (hasSelection_ && mask_->Bits()) {
    mask_->Resize(w, h);
    mask_->RecalcBoundingBox();
    mask_->CheckFull();
    for (TPoint& p : polygon_.Points)
      if (!IsSeparator(p)) p = {Clamp(p.X, 0, w), Clamp(p.Y, 0, h)};
    // The upper limit is w, not w - 1, because X2 and Y2 are exclusive edges and may lie on the
    // border itself.
    polygon_.X1 = Clamp(polygon_.X1, 0, w);
    polygon_.X2 = Clamp(polygon_.X2, 0, w);
    polygon_.Y1 = Clamp(polygon_.Y1, 0, h);
    polygon_.Y2 = Clamp(polygon_.Y2, 0, h);
  } else {
    mask_->AllocateBits(w, h, maskBitDepth_);
  }
}

void TVovidErView::FinishSelection() {
  const int32_t w = bitmap_ ? bitmap_->GetWidth() : 0, h = bitmap_ ? bitmap_->GetHeight() : 0;
  // The mask must have the bitmap's size before polygons are filled into it.
  FitMaskToBitmap(w, h);
  // This adds to whatever the mask holds. Callers that want to replace the selection clear the
  // mask first; the whole list is filled again each time, including polygons that were finished
  // earlier.
  if (!polygon_.Points.empty()) mask_->AddPolygons(uint32_t(MaskValue), polygon_.Points.data(), polygon_.Count());
  // A polygon that encloses no pixel leaves an empty mask, and then there is no selection at all:
  // flag and points are dropped together.
  if (mask_->IsEmpty()) {
    hasSelection_ = false;
    ClearPolygon();
  }
}

void TVovidErView::Deselect() {
  if (hasSelection_) {
    polygon_.Visible = false;
    if (paintLockCount_ == 0) Paint();
  }
  ClearPolygon();
  mask_->Clear();
  hasSelection_ = false;
  // Shaping, moving and grip dragging all return to idle. A leftover flag would make
  // DrawPolygonOutline draw the polygon instead of the mask, and SelectionLeft and its siblings
  // read the wrong bounds.
  polygonInProgress_ = lassoMode_ = rectSelecting_ = ellipseSelecting_ = rectMoving_ = false;
  selectionGrip_ = ieNone;
  selectionMoveState_ = -1;
  RestoreCursor();
  updateReason_ = 3;
  Update();
}

// ---------------------------------------------------------------- building
void TVovidErView::SelectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t op) {
  // While the navigator's painting is locked, the intermediate paints and outline drawing in
  // SelectRectCore are held back until the mask is complete.
  if (isNavigator_) LockPaint();
  try {
    SelectRectCore(x1, y1, x2, y2, false, false, op);
    // With op 0 the new rectangle replaces the mask; with any other value it is filled on top of
    // what is there.
    if (op == 0) mask_->Clear();
    FinishSelection();
  } catch (...) {
    // The lock is a count, so it has to be released on the way out of an exception too, or the
    // view would stay unpainted.
    if (isNavigator_) UnlockPaintNoRefresh();
    throw;
  }
  if (!isNavigator_) {
    backBufferDirty_ = true;
    Paint();
    return;
  }
  UnlockPaintNoRefresh();
  DrawSelection(false, false);
  Paint();
  DrawSelection(false, false);
}

void TVovidErView::SelectRectCore(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool shiftInside, bool square,
                                  int32_t op) {
  // An empty rectangle is refused before anything changes, so the previous selection stays as it
  // was.
  if (x1 == x2 || y1 == y2) return;
  const int32_t W = bitmap_ ? bitmap_->GetWidth() : 0, H = bitmap_ ? bitmap_->GetHeight() : 0;
  if (W <= 0 || H <= 0) return;
  // Kept in 64 bits because the steps below add and subtract these values before they are clamped.
  int64_t bx1 = SelToBitmapX(x1), by1 = SelToBitmapY(y1), bx2 = SelToBitmapX(x2), by2 = SelToBitmapY(y2);
  hasSelection_ = true;
  // Op 1 puts a separator after the existing polygons and starts a new one. In every other case
  // the list is emptied first.
  if (op == 1 && !polygon_.Points.empty())
    AddSeparator();
  else
    ClearPolygon();
  if (op == 0) mask_->Clear();
  const double ratio = selectionAspectRatio_;
  // The height takes the signed width: from (10, 5) to x = 30 it gives by2 = 25, and a drag to the
  // left turns the square upwards.
  if (square && ratio == -1) {
    by2 = bx2 + by1 - bx1;
  } else if (ratio > 0) {
    // The ratio is height divided by width: 0.5 with a width of 40 gives a height of 20.
    by2 = RoundClamp(ratio * double(bx2 - bx1)) + by1;
    // When the height runs past the bitmap, the width is worked back from its last row. With H =
    // 100, by1 = 60, bx1 = 10 and ratio 0.5, bx2 becomes 10 + 39 / 0.5 = 88. The branch below does
    // the same for row 0.
    if (by2 >= H)
      bx2 = RoundClamp((double(H) - double(by1) - 1 + double(bx1) * ratio) / ratio);
    else if (by2 < 0)
      bx2 = RoundClamp((double(bx1) * ratio - double(by1)) / ratio);
  }
  // Sorted only after the ratio is applied, because the formulas above need the direction of the
  // drag.
  if (bx1 > bx2) std::swap(bx1, bx2);
  if (by1 > by2) std::swap(by1, by2);
  if (shiftInside) {
    // Moved back inside keeping its size (as far as the bitmap allows).
    if (bx2 > W) bx1 -= bx2 - W, bx2 = W;
    // A rectangle wider than the bitmap sticks out on the right again after this step: with W =
    // 100, -20..130 becomes -50..100 and then 0..150. The clamp below cuts it to 0..100.
    if (bx1 < 0) bx2 -= bx1, bx1 = 0;
    if (by2 > H) by1 -= by2 - H, by2 = H;
    if (by1 < 0) by2 -= by1, by1 = 0;
  }
  // The first corner stops at the last pixel, the exclusive edges at the border. A rectangle
  // wholly to the right, 120..150 with W = 100, thus still becomes the one-pixel column 99..100.
  const int32_t cx1 = Clamp(bx1, 0, W - 1), cy1 = Clamp(by1, 0, H - 1);
  const int32_t cx2 = Clamp(bx2, 0, W), cy2 = Clamp(by2, 0, H);
  AddPoint(cx1, cy1);
  AddPoint(cx2, cy1);
  AddPoint(cx2, cy2);
  AddPoint(cx1, cy2);
  ShowSelection(true);
}

void TVovidErView::AddSelectionPoint(int32_t x, int32_t y) {
  const int32_t W = bitmap_ ? bitmap_->GetWidth() : 0, H = bitmap_ ? bitmap_->GetHeight() : 0;
  // W and H themselves are allowed, so that a polygon can reach the last column and row with its
  // exclusive edge.
  AddPoint(Clamp(SelToBitmapX(x), 0, W), Clamp(SelToBitmapY(y), 0, H));
  if (paintLockCount_ == 0) DrawSelection(false, false);
  ShowSelection(false);
  backBufferDirty_ = true;
  Paint();
}

void TVovidErView::EndPolygonSelection(bool add, bool dropLast) {
  if (dropLast) {
    // The double-click path asks for the last point to be dropped. If that lays a separator bare,
    // it goes too, so the list does not end in an empty polygon.
    RemoveLastPoint();
    while (polygon_.LastIsSeparator()) RemoveLastPoint();
  }
  // Adding takes both the caller's wish and MultipleSelections; otherwise the old mask is cleared
  // before the polygons are filled.
  if (!(add && MultipleSelections)) mask_->Clear();
  FinishSelection();
  updateReason_ = 3;
  Update();
  polygonInProgress_ = false;
  lassoMode_ = false;
  // Fired last, when mask, points and flags are final, so a handler sees the finished selection.
  FireSelection(OnSelectionChange);
}

void TVovidErView::EndPolygonSelectionOnDblClick(bool add) {
  // A lasso is left alone here; a double click ends only a polygon that is set point by point.
  if (polygonInProgress_ && !lassoMode_) EndPolygonSelection(add, true);
}

void TVovidErView::MagicWandSelect(int32_t x, int32_t y, bool add) {
  if (!bitmap_) return;
  const int32_t W = bitmap_->GetWidth(), H = bitmap_->GetHeight();
  const int32_t bx = SelToBitmapX(x), by = SelToBitmapY(y);
  // A click outside the bitmap leaves the present selection unchanged, even when it was meant to
  // replace it.
  if (bx < 0 || by < 0 || bx >= W || by >= H) return;
  // The modes that write into the mask directly need it at the bitmap's size beforehand.
  FitMaskToBitmap(W, H);
  const bool grow = MagicWandMaxFilter != 0;
  // Mode 0 delivers an outline that goes through the point list like a hand-made polygon. The
  // other modes write the region into the mask and add no points.
  if (MagicWandMode == 0) {
    const std::vector<TPoint> pts = MagicWandOutline(*bitmap_, bx, by, grow, MagicWandTolerance);
    // Without an outline the old selection stays, since nothing has been cleared up to here.
    if (!pts.empty()) {
      hasSelection_ = true;
      if (add && !polygon_.Points.empty()) {
        AddSeparator();
      } else {
        ClearPolygon();
        mask_->Clear();
      }
      for (const TPoint& p : pts) AddPoint(Clamp(p.X, 0, W), Clamp(p.Y, 0, H));
      if (!add) mask_->Clear();
      FinishSelection();
      ShowSelection(false);
    }
  } else {
    if (!add) {
      ClearPolygon();
      mask_->Clear();
    }
    // Mode 1 fills from the clicked pixel with the grow setting; any remaining mode takes the
    // global variant, which does not receive that setting.
    if (MagicWandMode == 1)
      MagicWandFloodFill(*bitmap_, bx, by, grow, MagicWandTolerance, *mask_, MaskValue);
    else
      MagicWandGlobal(*bitmap_, bx, by, MagicWandTolerance, *mask_, MaskValue);
    // The bits were changed from outside, so bounding box and full state are brought up to date
    // before the mask is asked whether it is empty.
    mask_->RecalcBoundingBox();
    mask_->CheckFull();
    hasSelection_ = !mask_->IsEmpty();
    ShowSelection(false);
  }
  backBufferDirty_ = true;
  Paint();
}

void TVovidErView::SelectRectFromDrag(int32_t x, int32_t y, TShiftState shift) {
  // Scrolling comes first, because the client coordinates are converted to bitmap ones later and
  // have to use the new scroll position.
  AutoScrollToCursor();
  int32_t sx = downClampedLayer_.X, sy = downClampedLayer_.Y, ex = x, ey = y;
  // Ratio 0 stands for a fixed size: the rectangle is centred on the mouse and the press point is
  // ignored. A width of 100 at zoom factor 2 gives hx = 100 window pixels on either side.
  if (selectionAspectRatio_ == 0) {
    const int32_t hx = RoundClamp(SelectionFixedWidth * ZoomFactorX()) / 2;
    const int32_t hy = RoundClamp(SelectionFixedHeight * ZoomFactorY()) / 2;
    sx = x - hx;
    sy = y - hy;
    ex = x + hx - 1;
    ey = y + hy - 1;
  }
  int32_t op = 0;
  // Each mouse step of an adding drag cuts the list back to downPointCount_ and appends the new
  // rectangle. Without the cut every step would leave another rectangle behind.
  if (shift.Contains(ssShift) && MultipleSelections) {
    // The previous step's outline goes with its points.
    TruncatePolygon(polygon_, downPointCount_);
    // DrawSelection only draws over the window, so the previous step's outline has to be painted
    // away first.
    if (paintLockCount_ == 0) Paint();
    op = 1;
  }
  // A selection that cannot be sized is pushed back inside the bitmap with its size kept; a
  // sizeable one is cut at the border instead.
  SelectRectCore(sx, sy, ex, ey, (selectionOptions_ & IESO(iesoSizeable)) == 0,
                 shift.Contains(ssAlt) || ConstrainShapes, op);
  // The mask is not filled during the drag. It receives the rectangle when FinishSelection runs.
  FireSelection(OnSelectionChanging);
}

void TVovidErView::SelectEllipseFromDrag(int32_t x, int32_t y, TShiftState shift) {
  AutoScrollToCursor();
  if (!bitmap_) return;
  const int32_t W = bitmap_->GetWidth(), H = bitmap_->GetHeight();
  if (W <= 0 || H <= 0) return;
  int32_t cx = downClampedLayer_.X, cy = downClampedLayer_.Y;
  int64_t rx = 0, ry = 0;
  const double ratio = selectionAspectRatio_;
  if (ratio == 0) {
    // With a fixed size the ellipse is centred on the mouse; otherwise the press point is the
    // centre and the drag distance gives the radii.
    cx = x;
    cy = y;
    rx = RoundClamp(SelectionFixedWidth * ZoomFactorX()) / 2;
    ry = RoundClamp(SelectionFixedHeight * ZoomFactorY()) / 2;
  } else {
    const int64_t dx = std::llabs(int64_t(x) - cx), dy = std::llabs(int64_t(y) - cy);
    if ((shift.Contains(ssAlt) || ConstrainShapes) && ratio == -1) {
      rx = ry = std::max(dx, dy);
    } else if (ratio > 0) {
      // The longer drag distance becomes the horizontal radius, and the vertical one follows by
      // the ratio of height to width.
      rx = std::max(dx, dy);
      ry = RoundClamp(double(rx) * ratio);
    } else {
      rx = dx;
      ry = dy;
    }
  }
  if (shift.Contains(ssShift) && MultipleSelections) {
    TruncatePolygon(polygon_, downPointCount_);
    if (paintLockCount_ == 0) Paint();
    AddSeparator();
  } else {
    ClearPolygon();
  }
  // The radii were measured in window pixels; the inverse zoom turns them into bitmap pixels.
  const int32_t ex = TruncClamp(double(rx) * ZoomInverseX()), ey = TruncClamp(double(ry) * ZoomInverseY());
  const double twoPi = 2 * std::numbers::pi;
  // About one point per pixel of a circle with the smaller radius, and at least 50: radii of 100
  // and 40 give 251 points.
  int64_t n = std::max<int64_t>(TruncClamp(std::min(ex, ey) * twoPi), 50);
  // Limited to the room left in the list before the angles are computed. A nearly full list
  // therefore gets a coarser ellipse rather than an arc that breaks off.
  n = std::min<int64_t>(n, IEMaxSelectionPoints - polygon_.Count());
  const double bcx = SelToBitmapX(cx), bcy = SelToBitmapY(cy);
  // The full turn itself is left out, as it would repeat the first point; the outline is closed
  // when it is drawn.
  for (int64_t k = 0; k < n; ++k) {
    const double a = twoPi * double(k) / double(n);
    // Points beyond the bitmap are pulled to its border, so an ellipse that hangs over is
    // flattened there.
    AddPoint(Clamp(RoundClamp(std::cos(a) * ex + bcx), 0, W), Clamp(RoundClamp(std::sin(a) * ey + bcy), 0, H));
  }
  polygon_.Visible = true;
  DrawSelection(false, false);
  FireSelection(OnSelectionChanging);
}

void TVovidErView::SetSelectionAspectRatio(double ratio) {
  if (ratio == selectionAspectRatio_) return;
  selectionAspectRatio_ = ratio;
  // A fixed size and resizing exclude each other. Any other ratio switches the sizeable option on,
  // even if it had been taken out before.
  if (ratio == 0)
    selectionOptions_ = TIESelectionOptions(selectionOptions_ & ~IESO(iesoSizeable));
  else
    selectionOptions_ = TIESelectionOptions(selectionOptions_ | IESO(iesoSizeable));
  // The polygon keeps its own copy of the option, which the grip hit test and the drawing read, so
  // the two must change together.
  polygon_.Sizeable = (selectionOptions_ & IESO(iesoSizeable)) != 0;
}

// ---------------------------------------------------------------- changing
// The dragged edges follow the mouse's pixel, the opposite ones stay: the
// rectangle spans, inclusively, from the anchor pixel (the far edge's last
// pixel) to the mouse pixel, so it is never empty and turns over when the
// mouse passes the anchor.
TIEGrip TVovidErView::ResizeSelectionByGrip(TIEGrip grip, int32_t x, int32_t y, bool keepAspect) {
  // Anything but a plain rectangle is left alone, and the caller gets its grip back unchanged.
  if (!PolygonIsRectangle() || !bitmap_ || grip == ieNone || grip == ieRotationCenter) return grip;
  const int64_t W = bitmap_->GetWidth(), H = bitmap_->GetHeight();
  int64_t l = polygon_.X1, t = polygon_.Y1, r = polygon_.X2, b = polygon_.Y2;
  const int64_t mx = SelToBitmapX(x), my = SelToBitmapY(y);
  double s = 0;  // width / height kept while keepAspect
  if (keepAspect) {
    if (selectionAspectRatio_ > 0) {
      // selectionAspectRatio_ is height over width, so the width-over-height factor used here is
      // its inverse.
      s = 1 / selectionAspectRatio_;
    } else {
      // Taken from the bounds at the start of the drag, not from the current ones, so rounding
      // does not build up from step to step. Without a usable size the factor stays 0 and the drag
      // is free.
      const int32_t gw = gripStartBounds_.Right - gripStartBounds_.Left;
      const int32_t gh = gripStartBounds_.Bottom - gripStartBounds_.Top;
      s = gh > 0 && gw > 0 ? double(gw) / gh : 0;
    }
  }
  TIEGrip acting = grip;
  // With the ratio kept, dragging a side has to change the other axis as well, so it acts as a
  // corner: left and top as the top left one, right and bottom as the bottom right one.
  if (s > 0) {
    if (grip == ieLeftSide || grip == ieTopSide) acting = ieTopLeft;
    if (grip == ieRightSide || grip == ieBottomSide) acting = ieBottomRight;
  }
  const bool dragLeft = acting == ieTopLeft || acting == ieBottomLeft || acting == ieLeftSide;
  const bool dragRight = acting == ieTopRight || acting == ieBottomRight || acting == ieRightSide;
  const bool dragTop = acting == ieTopLeft || acting == ieTopRight || acting == ieTopSide;
  const bool dragBottom = acting == ieBottomLeft || acting == ieBottomRight || acting == ieBottomSide;
  // Right and bottom are exclusive, hence the - 1. With 10..20 and the left edge dragged, the
  // anchor is pixel 19: the mouse at 15 gives 15..20, at 25 it gives 19..26 and the grip turns to
  // the right side.
  const int64_t ax = dragLeft ? r - 1 : l, ay = dragTop ? b - 1 : t;
  int64_t ex = mx, ey = my;
  if (s > 0) {
    // The free coordinate follows the other along the ratio.
    const int64_t dirX = dragLeft ? -1 : 1, dirY = dragTop ? -1 : 1;
    // For the top and bottom grips the mouse's row decides and the width follows; for the other
    // grips the column decides.
    if (grip == ieTopSide || grip == ieBottomSide) {
      // Sizes count both end pixels, so one is added here and taken off again below: 10 rows at s
      // = 2 give 20 columns, and ex lies 19 pixels from the anchor.
      const int64_t h = std::llabs(ey - ay) + 1;
      ex = ax + dirX * (std::max<int64_t>(RoundClamp(double(h) * s), 1) - 1);
    } else {
      const int64_t w = std::llabs(ex - ax) + 1;
      ey = ay + dirY * (std::max<int64_t>(RoundClamp(double(w) / s), 1) - 1);
    }
  }
  // Starts from the caller's grip, not the corner acting for it, so a dragged side stays a side. A
  // caller continuing the drag should use the returned grip, which may be mirrored.
  TIEGrip result = grip;
  if (dragLeft || dragRight) {
    l = std::min(ax, ex);
    r = std::max(ax, ex) + 1;
    if (dragLeft ? ex > ax : ex < ax) result = MirrorHorizontally(result);
  }
  if (dragTop || dragBottom) {
    t = std::min(ay, ey);
    b = std::max(ay, ey) + 1;
    if (dragTop ? ey > ay : ey < ay) result = MirrorVertically(result);
  }
  l = Clamp(l, 0, W - 1);
  t = Clamp(t, 0, H - 1);
  // The lower limit l + 1 keeps at least one pixel, also when the mouse is outside the bitmap.
  r = Clamp(r, l + 1, W);
  b = Clamp(b, t + 1, H);
  if (s > 0) {
    // Fitted into the bitmap along the ratio: the dragged edges give way.
    const bool leftSide = result == ieTopLeft || result == ieBottomLeft || result == ieLeftSide;
    const bool topSide = result == ieTopLeft || result == ieTopRight || result == ieTopSide;
    const int64_t w = r - l, h = b - t;
    // The clamp may have shortened one axis, so the other is reduced to match. At s = 2, a 40 x 30
    // rectangle wants height 20 and shrinks to 40 x 20; a 40 x 15 one becomes 30 x 15.
    const int64_t wantH = std::max<int64_t>(RoundClamp(double(w) / s), 1);
    if (wantH <= h) {
      topSide ? t = b - wantH : b = t + wantH;
    } else {
      const int64_t wantW = std::max<int64_t>(RoundClamp(double(h) * s), 1);
      leftSide ? l = r - wantW : r = l + wantW;
    }
  }
  // This zeroes the bounds, which is why they were copied to l, t, r and b at the start.
  ClearPolygon();
  const int32_t x1 = Clamp(l, 0, W), x2 = Clamp(r, 0, W), y1 = Clamp(t, 0, H), y2 = Clamp(b, 0, H);
  AddPoint(x1, y1);
  AddPoint(x2, y1);
  AddPoint(x2, y2);
  AddPoint(x1, y2);
  ShowSelection(true);
  return result;
}

void TVovidErView::MoveSelection(int32_t /*state*/, int32_t& dx, int32_t& dy, bool cut) {
  if (PolygonIsRectangle()) {
    rectMoving_ = true;
    // A rectangle is moved through its points alone: the mask stays empty until FinishSelection
    // fills it again. Any other shape has its mask shifted directly.
    mask_->Clear();
  } else if (!mask_->IsEmpty()) {
    mask_->Translate(dx, dy, cut);
  }
  if (dx == 0 && dy == 0) return;
  if (!bitmap_) return;
  const int64_t W = bitmap_->GetWidth(), H = bitmap_->GetHeight();
  if (!polygon_.Points.empty()) {
    const int64_t x1 = polygon_.X1, y1 = polygon_.Y1, x2 = polygon_.X2, y2 = polygon_.Y2;
    int64_t mx = dx, my = dy;
    if (!cut) {
      // The movement is shortened to end at the border: bounds 60..90 in a bitmap 100 wide turn a
      // dx of 25 into 10.
      if (x1 + mx < 0) mx = -x1;
      if (x2 + mx > W) mx = W - x2;
      if (y1 + my < 0) my = -y1;
      if (y2 + my > H) my = H - y2;
      if (x1 + mx < 0 || y1 + my < 0) mx = my = 0;  // larger than the bitmap: stays
    } else {
      // Only a selection that would leave the bitmap altogether is held back.
      if (x1 + mx >= W) mx = W - 1 - x1;
      // At least one pixel stays inside. With W = 100, a left edge at 60 and dx = 80, the movement
      // becomes 39 and the edge stops at 99.
      if (x2 + mx <= 0) mx = 1 - x2;
      if (y1 + my >= H) my = H - 1 - y1;
      if (y2 + my <= 0) my = 1 - y2;
    }
    // dx and dy are references, so the caller learns how far the selection really moved.
    dx = int32_t(mx);
    dy = int32_t(my);
    if (dx == 0 && dy == 0) return;
    // When borders may be cut, points that would leave the bitmap are pressed onto its edge, and
    // that part of the shape is lost for later moves.
    for (TPoint& p : polygon_.Points)
      if (!IsSeparator(p)) p = {Clamp(int64_t(p.X) + dx, 0, W), Clamp(int64_t(p.Y) + dy, 0, H)};
    polygon_.X1 = Clamp(x1 + dx, 0, W);
    polygon_.X2 = Clamp(x2 + dx, 0, W);
    polygon_.Y1 = Clamp(y1 + dy, 0, H);
    polygon_.Y2 = Clamp(y2 + dy, 0, H);
  }
  DrawSelection(false, false);
  if (isNavigator_) Paint();
}

void TVovidErView::MoveSelectionBy(int32_t dx, int32_t dy) {
  MoveSelection(0, dx, dy, (selectionOptions_ & IESO(iesoCutBorders)) != 0);
  // Refills the mask that MoveSelection emptied for a rectangle; for other shapes the moved
  // polygons are filled over the already shifted mask. rectMoving_ is reset only afterwards.
  FinishSelection();
  rectMoving_ = false;
}

TIEGrip TVovidErView::SelectionGripAt(int32_t x, int32_t y, bool shift) { return shift ? ieNone : PolygonGripAt(x, y); }

TIEGrip TVovidErView::PolygonGripAt(int32_t x, int32_t y) {
  if (!polygon_.Visible || !polygon_.Sizeable || !PolygonIsRectangle() || AnySelectionDrawing()) return ieNone;
  TIELayer* layer = GetCurrentLayer();
  if (!layer) return ieNone;
  TPoint c[4];
  for (int i = 0; i < 4; ++i)
    c[i] = {layer->BitmapToClientX(polygon_.Points[size_t(i)].X), layer->BitmapToClientY(polygon_.Points[size_t(i)].Y)};
  const int32_t g = SelectionGripSize;
  // Corners are tested before the sides, which also run through them. Corner i is reported as
  // ieTopLeft + i, so the enum's corner values must follow the order of the points.
  for (int i = 0; i < 4; ++i)
    if (std::abs(int64_t(x) - c[i].X) <= g && std::abs(int64_t(y) - c[i].Y) <= g) return TIEGrip(ieTopLeft + i);
  // Sides by their geometry, whichever corner the points start with.
  int32_t left = c[0].X, right = c[0].X, top = c[0].Y, bottom = c[0].Y;
  for (const TPoint& p : c) {
    left = std::min(left, p.X);
    right = std::max(right, p.X);
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  // Sides have a fixed tolerance of under 3 window pixels, whereas the corners use
  // SelectionGripSize.
  if (IEDistPointToSegment(x, y, left, top, left, bottom) < 3) return ieLeftSide;
  if (IEDistPointToSegment(x, y, right, top, right, bottom) < 3) return ieRightSide;
  if (IEDistPointToSegment(x, y, left, top, right, top) < 3) return ieTopSide;
  if (IEDistPointToSegment(x, y, left, bottom, right, bottom) < 3) return ieBottomSide;
  return ieNone;
}

int32_t TVovidErView::MaskHitTest(int32_t x, int32_t y, bool shift) {
  // Returns 0 for a point on a selection that may be moved and -1 for everything else, including a
  // hit when moving is not allowed.
  if (shift || mask_->IsEmpty() || AnySelectionDrawing()) return -1;
  // The mask decides, not the polygon, so the test follows the selected pixels rather than the
  // bounding rectangle.
  if (!mask_->IsPointInside(SelToBitmapX(x), SelToBitmapY(y))) return -1;
  return (selectionOptions_ & IESO(iesoMoveable)) ? 0 : -1;
}

// While the selection is shaped, moved as a rectangle or sized by a grip, the mask is empty or out
// of date, so the bounds come from the points.
static bool UsePolygonBounds(bool drawing, bool rectMoving, TIEGrip grip) {
  return drawing || rectMoving || grip != ieNone;
}

int32_t TVovidErView::SelectionLeft() {
  return UsePolygonBounds(AnySelectionDrawing(), rectMoving_, selectionGrip_) ? polygon_.X1 : mask_->X1();
}
int32_t TVovidErView::SelectionTop() {
  return UsePolygonBounds(AnySelectionDrawing(), rectMoving_, selectionGrip_) ? polygon_.Y1 : mask_->Y1();
}
int32_t TVovidErView::SelectionRight() {
  // The polygon's right edge is exclusive, and the - 1 turns it into the last selected column:
  // 10..20 reports 19.
  return UsePolygonBounds(AnySelectionDrawing(), rectMoving_, selectionGrip_) ? polygon_.X2 - 1 : mask_->X2();
}
int32_t TVovidErView::SelectionBottom() {
  return UsePolygonBounds(AnySelectionDrawing(), rectMoving_, selectionGrip_) ? polygon_.Y2 - 1 : mask_->Y2();
}

// ---------------------------------------------------------------- the stack
void TVovidErView::PushSelection() {
  auto stream = std::make_unique<TMemoryStream>();
  SaveSelectionToStream(*stream);
  // A full stack gives up its oldest entry at the front, so pushing does not fail.
  if (int32_t(selectionStack_.size()) >= IEMaxSelectionStack) selectionStack_.erase(selectionStack_.begin());
  selectionStack_.push_back(std::move(stream));
}

bool TVovidErView::PopSelection(bool remove, int32_t mode) {
  if (selectionStack_.empty()) return false;
  std::unique_ptr<TMemoryStream> owned;
  // The raw pointer stays valid when the entry is removed below, because ownership passes to the
  // local variable and the stream object does not move.
  TMemoryStream* stream = selectionStack_.back().get();
  if (remove) {
    // Taken off first: loading runs handlers that may push again.
    owned = std::move(selectionStack_.back());
    selectionStack_.pop_back();
  }
  // Reading has to begin at the start; the position may stand at the end from saving or from an
  // earlier pop that kept the entry.
  stream->SetPosition(0);
  LoadSelectionFromStream(*stream, mode);
  return true;
}

// ---------------------------------------------------------------- drawing
int32_t TVovidErView::AnimationInterval() const { return animationTimer_ ? int32_t(animationTimer_->Interval()) : 210; }

void TVovidErView::PlotDash(int32_t x, int32_t y) {
  const TColor color = polygon_.DashCounter < 4 ? polygon_.Color1 : polygon_.Color2;
  // The counter advances before the visibility test, so a pixel outside the view uses up its place
  // in the pattern.
  if (++polygon_.DashCounter > 7) polygon_.DashCounter = 0;
  if (x < 0 || y < 0 || x >= GetViewWidth() || y >= GetViewHeight()) return;
  // The one-pixel bitmap is created once and recoloured for each dot.
  if (!dotBitmap_) {
    dotBitmap_ = std::make_unique<TBitmap>();
    dotBitmap_->SetPixelFormat(pf24bit);
    dotBitmap_->SetSize(1, 1);
  }
  auto* px = static_cast<uint8_t*>(dotBitmap_->ScanLine(0));
  // A TColor holds blue in its high byte and red in its low one, while a 24-bit row stores blue,
  // green, red: 0x0000FF is written as 0, 0, 255.
  px[0] = uint8_t(color >> 16);
  px[1] = uint8_t(color >> 8);
  px[2] = uint8_t(color);
  Canvas()->Draw(x, y, dotBitmap_.get());
}

// The pixels from (x1, y1) up to, not including, (x2, y2), one per step of
// the longer axis. Only the part inside the view is plotted; the dash counter
// still advances over the rest, so the pattern does not depend on scrolling.
void TVovidErView::DrawDashedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
  const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
  // A line of no length plots nothing and leaves the counter alone.
  if (n == 0) return;
  const int64_t vw = GetViewWidth(), vh = GetViewHeight();
  // Steps k with the point inside [0, vw) x [0, vh), widened by one for rounding.
  double lo = 0, hi = double(n - 1);
  const auto limit = [&](int64_t from, int64_t delta, int64_t size) {
    if (delta == 0) {
      // The line runs parallel to this axis's borders, so it lies inside for all steps or for
      // none; hi = -1 marks none.
      if (from < 0 || from >= size) hi = -1;
      return;
    }
    // Solves for the steps where the line crosses -1 and the view's size. From -100 with delta = n
    // = 200 and a view of 50, that is 99 and 150, so 52 steps are visited instead of 200.
    double a = (-1.0 - double(from)) * double(n) / double(delta);
    double b = (double(size) - double(from)) * double(n) / double(delta);
    // A line that runs left or up meets the far border first, so the two steps come in reverse
    // order.
    if (a > b) std::swap(a, b);
    lo = std::max(lo, std::floor(a));
    hi = std::min(hi, std::ceil(b));
  };
  limit(x1, dx, vw);
  limit(y1, dy, vh);
  if (hi < lo) {
    polygon_.DashCounter = int32_t((polygon_.DashCounter + n) % 8);
    return;
  }
  const int64_t k0 = int64_t(lo), k1 = int64_t(hi);
  // Skipped steps advance the counter as plotted ones would (period 8 once it wraps).
  for (int64_t k = 0; k < std::min<int64_t>(k0, 16); ++k)
    if (++polygon_.DashCounter > 7) polygon_.DashCounter = 0;
  if (k0 > 16) polygon_.DashCounter = int32_t((polygon_.DashCounter + (k0 - 16)) % 8);
  for (int64_t k = k0; k <= k1; ++k) {
    // Each pixel is computed from the line's start, not from the previous pixel, so the same
    // pixels are hit wherever the visible part begins.
    const int32_t px = int32_t(x1 + IERoundEven(double(dx) * double(k) / double(n)));
    const int32_t py = int32_t(y1 + IERoundEven(double(dy) * double(k) / double(n)));
    PlotDash(px, py);
  }
  // The steps behind the visible part are counted as well, so the next line carries on with the
  // pattern in the right place.
  const int64_t rest = n - 1 - k1;
  if (rest > 0) polygon_.DashCounter = int32_t((polygon_.DashCounter + rest) % 8);
}

void TVovidErView::DrawSelectionGrips() {
  TIELayer* layer = GetCurrentLayer();
  if (!layer) return;
  TCanvas& canvas = *Canvas();
  TPoint c[4];
  for (int i = 0; i < 4; ++i)
    c[i] = {layer->BitmapToClientX(polygon_.Points[size_t(i)].X), layer->BitmapToClientY(polygon_.Points[size_t(i)].Y)};
  TPen savedPen;
  TBrush savedBrush;
  savedPen.Assign(canvas.Pen());
  savedBrush.Assign(canvas.Brush());
  {
    // The wrapper lives in its own block, so it is gone before the canvas gets its saved pen and
    // brush back.
    TIECanvas ie(canvas, true, true);
    ie.Pen()->SetStyle(psSolid);
    ie.Pen()->SetMode(pmCopy);
    ie.Pen()->SetColor(SelectionGripPenColor);
    ie.Pen()->SetWidth(1);
    ie.Brush()->SetStyle(SelectionGripBrushStyle);
    ie.Brush()->SetColor(SelectionGripBrushColor);
    const int32_t g = SelectionGripSize;
    const auto box = [&](int32_t cx, int32_t cy) {
      if (SelectionGripShape == 0)
        ie.Rectangle(cx - g, cy - g, cx + g, cy + g);
      else
        ie.Ellipse(cx - g, cy - g, cx + g, cy + g);
    };
    for (const TPoint& p : c) box(p.X, p.Y);
    if (SelectionSideGrips)
      for (int i = 0; i < 4; ++i) {
        const TPoint& a = c[i];
        const TPoint& b = c[(i + 1) % 4];
        // Side grips sit at the middle of each edge; the modulo joins the last corner to the
        // first.
        box((a.X + b.X) / 2, (a.Y + b.Y) / 2);
      }
  }
  canvas.SetPen(&savedPen);
  canvas.SetBrush(&savedBrush);
  int32_t l = c[0].X, r = c[0].X, t = c[0].Y, b = c[0].Y;
  for (const TPoint& p : c) {
    l = std::min(l, p.X);
    r = std::max(r, p.X);
    t = std::min(t, p.Y);
    b = std::max(b, p.Y);
  }
  DrawSelectionGrid(l, t, r, b);
}

void TVovidErView::DrawSelectionGrid(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t n = SelectionGridDivisions;
  // Fewer than two divisions have no inner line. With 3 divisions over 90 pixels the lines fall at
  // 30 and 60.
  if (n < 2) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  TCanvas& canvas = *Canvas();
  TPen saved;
  saved.Assign(canvas.Pen());
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Pen()->SetColor(0xA0A0A0);
  canvas.Pen()->SetWidth(1);
  for (int32_t i = 1; i < n; ++i) {
    const int32_t y = y1 + IETrunc(double(i) * (double(y2) - y1) / n);
    const int32_t x = x1 + IETrunc(double(i) * (double(x2) - x1) / n);
    canvas.MoveTo(x1, y);
    canvas.LineTo(x2, y);
    canvas.MoveTo(x, y1);
    canvas.LineTo(x, y2);
  }
  canvas.SetPen(&saved);
}

void TVovidErView::DrawPolygonRubberBand() {
  if (!polygonInProgress_ || lassoMode_ || polygon_.Points.empty() || polygon_.LastIsSeparator()) return;
  if (!HandleAllocated() || !HasParentWindow()) return;
  TIELayer* layer = GetCurrentLayer();
  if (!layer) return;
  const TPoint& last = polygon_.Points.back();
  TCanvas& canvas = *Canvas();
  TPen saved;
  saved.Assign(canvas.Pen());
  canvas.Pen()->SetStyle(psSolid);
  // pmNot inverts what is on the screen, so drawing the same line a second time removes it. That
  // works only while rubberBandPos_ and the last point are the same in both calls.
  canvas.Pen()->SetMode(pmNot);
  canvas.Pen()->SetWidth(1);
  canvas.MoveTo(rubberBandPos_.X, rubberBandPos_.Y);
  canvas.LineTo(layer->BitmapToClientX(last.X), layer->BitmapToClientY(last.Y));
  canvas.SetPen(&saved);
}

void TVovidErView::AdaptTimerInterval(int64_t elapsedMs) {
  // Only a negative divisor switches the adaptation on.
  if (SelectionIntervalDivisor >= 0 || !(hasOwner_ || Parent())) return;
  if (!animationTimer_) return;
  // The divisor acts as the percentage of time that drawing may take: 12 ms at -4 give an interval
  // of 300 ms. The result is kept between 210 ms and IEMaxSelectionInterval.
  const int64_t scaled = elapsedMs * 100 / -int64_t(SelectionIntervalDivisor);
  animationTimer_->SetInterval(uint32_t(std::clamp<int64_t>(scaled, 210, IEMaxSelectionInterval)));
}

void TVovidErView::DrawPolygonOutline(bool /*fromTimer*/, bool /*fromPaint*/) {
  TIELayer* layer = GetCurrentLayer();
  if (!layer) return;
  const bool rectangle = PolygonIsRectangle();
  // Grips appear only on a rectangle at rest; while it is being drawn or moved they are left out.
  if (polygon_.Sizeable && rectangle && !rectSelecting_ && selectionMoveState_ < 0 && !rectMoving_)
    DrawSelectionGrips();
  // Once finished, the mask's outline is drawn and the polygon is skipped. During shaping, sizing
  // or moving the mask does not match the points, so the polygon is drawn instead.
  if (!mask_->IsEmpty() && !AnySelectionDrawing() && selectionGrip_ == ieNone && !rectMoving_) {
    if (SkipOutlineWhileSettling && settleCounter_ > 0) return;
    const auto start = std::chrono::steady_clock::now();
    const TIEDrawRect& d = layer->DrawDestRect;
    const TIEDrawRect& s = layer->DrawSourceRect;
    mask_->DrawOutline(Canvas(), d.X, d.Y, d.Width, d.Height, s.X, s.Y, s.Width, s.Height, SelectionMaskOutlinePhase,
                       SelectionMaskOutlineColor1, SelectionMaskOutlineColor2, nullptr);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    AdaptTimerInterval(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    return;
  }
  // Every drawing starts at the current phase and lets the counter run on across the corners, so
  // the dashes travel along the whole outline as the phase advances.
  polygon_.DashCounter = polygon_.Phase;
  const auto& pts = polygon_.Points;
  if (pts.empty()) return;
  const auto cx = [&](int32_t bx) { return layer->BitmapToClientX(bx); };
  const auto cy = [&](int32_t by) { return layer->BitmapToClientY(by); };
  if (rectangle) {
    const int32_t l = cx(polygon_.X1), t = cy(polygon_.Y1);
    const int32_t r = cx(polygon_.X2) - 1, b = cy(polygon_.Y2) - 1;
    selectionFrame_ = {l, t, r, b};
    const TPoint corners[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    for (int i = 0; i < 4; ++i) {
      DrawDashedLine(corners[i].X, corners[i].Y, corners[i + 1].X, corners[i + 1].Y);
      if (OnDrawPolygon) OnDrawPolygon(this, 0, i, Canvas(), corners[i + 1].X, corners[i + 1].Y);
    }
    // At rest the grid is drawn together with the grips, so here it is needed only while the
    // rectangle is being shaped or moved.
    if (rectSelecting_ || rectMoving_) DrawSelectionGrid(l, t, r, b);
    return;
  }
  int32_t polygonIndex = 0;
  size_t start = 0;
  // Runs one step past the last point, so the final polygon is ended by the same code as those
  // before a separator.
  for (size_t i = 0; i <= pts.size(); ++i) {
    const bool end = i == pts.size() || IsSeparator(pts[i]);
    if (!end) {
      if (i > start) {
        DrawDashedLine(cx(pts[i - 1].X), cy(pts[i - 1].Y), cx(pts[i].X), cy(pts[i].Y));
        if (OnDrawPolygon) OnDrawPolygon(this, polygonIndex, int32_t(i - start), Canvas(), cx(pts[i].X), cy(pts[i].Y));
      }
      continue;
    }
    // Each polygon closes back to its first point; the last one only when it is finished.
    if (i > start + 1 && (i < pts.size() || !polygonInProgress_))
      DrawDashedLine(cx(pts[i - 1].X), cy(pts[i - 1].Y), cx(pts[start].X), cy(pts[start].Y));
    start = i + 1;
    ++polygonIndex;
  }
}

void TVovidErView::DrawSelection(bool fromTimer, bool fromPaint) {
  if (!HasParentWindow()) return;
  bool animated = false;
  if (DrawSelections && polygon_.Visible) {
    if (polygon_.Animated) {
      animated = true;
      // The dashes advance only on a timer tick and only at rest, so repaints and mouse moves do
      // not speed them up.
      if (fromTimer && !AnySelectionDrawing() && selectionGrip_ == ieNone && selectionMoveState_ < 0 && !rectMoving_) {
        if (++polygon_.Phase > 9) polygon_.Phase = 0;
        ++SelectionMaskOutlinePhase;
      }
    }
    // Nothing is drawn without a window handle, under a paint lock or with an empty clip area. A
    // locked canvas also prevents it, except when the call comes from painting itself.
    const bool skip = !HandleAllocated() || paintLockCount_ > 0 || suppressSelectionDrawing_ ||
                      (Canvas()->LockCount() > 0 && !fromPaint) || Canvas()->ClipRect().Width() <= 0 ||
                      Canvas()->ClipRect().Height() <= 0;
    if (!skip) DrawPolygonOutline(fromTimer, fromPaint);
  }
  if (hasOwner_ || Parent()) {
    // The timer is created on the first drawing that needs it, and its tick comes back here with
    // fromTimer set.
    if (!animationTimer_) {
      animationTimer_ = std::make_unique<TTimer>(nullptr);
      animationTimer_->SetEnabled(false);
      animationTimer_->SetInterval(210);
      animationTimer_->OnTimer = [this](TObject*) { DrawSelection(true, false); };
    }
    // Decided anew on every call, so the timer stops by itself once no delay is pending and no
    // animated selection is visible.
    animationTimer_->SetEnabled(filterDelayCounter_ > 0 || settleCounter_ > 0 || animated);
  }
  // Both counters fall with every call that gets this far, not just with timer ticks. The repaint
  // is requested once, at the step that reaches zero.
  if (filterDelayCounter_ > 0 && --filterDelayCounter_ == 0) Update();
  if (settleCounter_ > 0) --settleCounter_;
}

// ---------------------------------------------------------------- navigator
void TVovidErView::SetNavigator(TVovidErView* view, int32_t options) {
  if (TVovidErView* old = navigator_) {
    // Cleared before the old view is reset, so anything triggered on the way finds no navigator
    // and does not try to synchronise with it.
    navigator_ = nullptr;
    old->OnSelectionChanging = nullptr;
    old->OnMouseWheel = nullptr;
    old->isNavigator_ = false;
    old->navigatorOf_ = nullptr;
    old->navigatorBuffer_.reset();
    old->UseBitmap(nullptr);
    old->RemoveFreeNotification(this);
  }
  navigatorOptions_ = options;
  // Passing null or the view itself only detaches the previous navigator.
  if (!view || view == this) return;
  navigator_ = view;
  view->isNavigator_ = true;
  view->navigatorOf_ = this;
  view->SetEnableAlphaChannel(enableAlphaChannel_);
  view->SetAutoFit(true);
  view->SetMouseInteract(IEMI(miSelect));
  // SyncNavigator hands over bitmap coordinates, so the navigator must not convert them as client
  // ones.
  view->SetSelectionBase(iesbBitmap);
  view->SetSelectionOptions(IESO(iesoMoveable) | IESO(iesoCanScroll));
  view->UseBitmap(bitmap_);
  view->OnSelectionChanging = [this](TObject* sender) { NavigatorSelectionChanging(sender); };
  if (options & 1)
    view->OnMouseWheel = [this](TObject*, TShiftState, int32_t delta, TPoint pos, bool& handled) {
      NavigatorMouseWheel(delta, pos.X, pos.Y, handled);
    };
  // Asks to be told when the navigator is destroyed; detaching takes this back with
  // RemoveFreeNotification.
  view->FreeNotification(this);
  SyncNavigator();
}

void TVovidErView::SyncNavigator() {
  // The busy flag is shared with NavigatorSelectionChanging, so scrolling caused by the navigator
  // does not come back and move its frame again.
  if (!navigator_ || navigatorBusy_ || paintLockCount_ > 0) return;
  TValueScope busy(navigatorBusy_, true);
  // The offsets and drawn sizes are read after painting.
  Paint();
  const int32_t a = ClientToBitmapX(ImageOffsetX()), b = ClientToBitmapY(ImageOffsetY());
  const int32_t c = ClientToBitmapX(ImageOffsetX() + DrawnWidth());
  const int32_t d = ClientToBitmapY(ImageOffsetY() + DrawnHeight());
  // The frame's fixed size equals the visible part of the bitmap, so dragging in the navigator
  // moves a frame of that size. The ratio of 0 below selects this mode.
  navigator_->SelectionFixedWidth = c - a;
  navigator_->SelectionFixedHeight = d - b;
  navigator_->SetSelectionAspectRatio(0);
  navigator_->SelectRect(a, b, c, d, 0);
}

void TVovidErView::NavigatorSelectionChanging(TObject* /*sender*/) {
  if (!navigator_ || navigatorBusy_) return;
  TValueScope busy(navigatorBusy_, true);
  // The frame's corner is in bitmap pixels; multiplied by the zoom factor it becomes the scroll
  // position of this view.
  ScrollTo(RoundClamp(navigator_->SelectionLeft() * ZoomFactorX()),
           RoundClamp(navigator_->SelectionTop() * ZoomFactorY()));
}

void TVovidErView::NavigatorMouseWheel(int32_t delta, int32_t x, int32_t y, bool& handled) {
  handled = true;
  if (!navigator_) return;
  // The wheel settings are the navigator's, but the zoom read and changed is that of this view.
  const TIEMouseWheelParams& p = navigator_->MouseWheelParams();
  int32_t d = delta > 0 ? -1 : 1;
  if (p.WheelInvertDirection()) d = -d;
  double z = IEWheelZoom(ZoomPercentX(), d, p.WheelVariation(), p.WheelValue());
  // The events are raised only if the zoom would really change, and before it is applied.
  if (z > ZoomPercentX() && OnZoomIn) OnZoomIn(this, z);
  if (z < ZoomPercentX() && OnZoomOut) OnZoomOut(this, z);
  if (navigator_->MouseWheelParams().WheelZoomAtCursor())
    ZoomAroundPoint(x, y, false, z);
  else
    SetZoom(z);
}

void TVovidErView::PaintNavigatorFrame(const TRect& rect) {
  const int32_t vw = GetViewWidth(), vh = GetViewHeight();
  if (vw <= 0 || vh <= 0 || !backBuffer_) return;
  if (!navigatorBuffer_) {
    navigatorBuffer_ = std::make_unique<TIEBitmap>();
    navigatorBuffer_->SetLocation(ieTBitmap);
  }
  // The buffer follows the size of the view and is allocated again only when that changes.
  if (navigatorBuffer_->GetWidth() != vw || navigatorBuffer_->GetHeight() != vh)
    navigatorBuffer_->Allocate(vw, vh, ie24RGB);
  // The dimming is done on a copy, so the back buffer keeps the plain image for the next frame.
  backBuffer_->CopyRectTo(*navigatorBuffer_, 0, 0, 0, 0, vw, vh);
  TBitmap* target = navigatorBuffer_->VclBitmap();
  TIELayer* layer = GetCurrentLayer();
  if (!target || !layer) return;
  // Without a selection frame the picture is shown undimmed.
  if (!polygon_.Points.empty()) {
    const TRect& drawn = layer->DrawnRect;
    IEDimOutsideRect(*target->Canvas(), drawn.Left, drawn.Top, drawn.Width(), drawn.Height(),
                     layer->BitmapToClientX(polygon_.X1), layer->BitmapToClientY(polygon_.Y1),
                     layer->BitmapToClientX(polygon_.X2), layer->BitmapToClientY(polygon_.Y2));
  }
  // Only the requested rectangle is copied, with the same offset in source and target and never
  // more than the view's size.
  win::BitBlt(Canvas()->Handle(), rect.Left, rect.Top, std::min(rect.Width(), vw), std::min(rect.Height(), vh),
              target->Canvas()->Handle(), rect.Left, rect.Top, win::SRCCOPY);
}
