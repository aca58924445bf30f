// The vector view's answer to the mouse and a few keys: creating objects by
// dragging or clicking, selecting by click or rubber band, moving and
// resizing by grips, editing polyline points, and passing events on to
// extension objects. The view's own interactions run first (each handler
// calls the inherited one), so zoom, scroll, selections and layers keep
// working beside the objects.
//
// Coordinates: X, Y are client pixels; an object's fields are bitmap pixels
// of its layer (ObjectsOnLayers) or of the image. The drag start and the
// current drag point are client pixels.
//
// Grip codes are those of ievectgrips.cpp: 1 and 2 the defining points, 3
// move, 4..9 the other corners and edge middles, 10..12 an angle's points.

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/core/iegeometry.h"
#include "imaging/core/iepoints.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/vector/ievect.h"
#include "imaging/view/iegdiplus.h"
#include "imaging/view/ietextc.h"
#include "platform/vcl/controls.h"

namespace {

int32_t ClampMouse(int32_t v) {
  return std::clamp(v, -TVovidErVect::IEVMouseLimit, TVovidErVect::IEVMouseLimit);
}

// Halves go to the even neighbour; the result is kept inside Int32.
int32_t RoundEven(double v) {
  if (!(v == v)) return 0;
  return int32_t(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

bool IsLineKind(uint8_t kind) { return kind == ieskLine || kind == ieskRuler || kind == ieskLabelLine; }

// Kinds whose corners are not kept ordered.
bool KeepsCornerOrder(uint8_t kind) { return IsLineKind(kind) || kind == ieskPolyline; }

bool PointOnGrip(int32_t x, int32_t y, TPoint c, int32_t half) {
  return std::abs(int64_t(x) - c.X) <= half && std::abs(int64_t(y) - c.Y) <= half;
}

constexpr int32_t kFar = 1000000;

}  // namespace

TRect IEVAngleBounds(const std::array<TPoint, 3>& p) {
  const int32_t vx = p[1].X, vy = p[1].Y;
  const int32_t hw = std::abs(vx - std::max(p[0].X, p[2].X));
  const int32_t hh = std::abs(vy - std::max(p[0].Y, p[2].Y));
  return TRect{vx - hw, vy - hh, vx + hw, vy + hh};
}

TCursor TVovidErVect::GripCursor(int32_t Grip) {
  switch (Grip) {
    case 1:
    case 2: return crIEMoveNWSE;
    case 3: return crIEMoveAll;
    case 6:
    case 7: return crIEMoveWE;
    case 8:
    case 9: return crIEMoveNS;
    case 4:
    case 5:
    case 10:
    case 11:
    case 12: return crIEMoveNESW;
    default: return 0;
  }
}

// ---------------------------------------------------------------- state

void TVovidErVect::CancelInteraction() {
  overObject_ = -1;
  creatingKind_ = 0;
  creatingObject_ = -1;
  draggingGrip_ = 0;
  draggedPoint_ = chosenSegment_ = -1;
  deferredSelect_ = false;
  downActive_ = false;
  CloseTextEdit();
}

void TVovidErVect::ForgetObject(int32_t hobj) {
  const bool held = hobj == creatingObject_ || hobj == editingText_ ||
                    ((draggingGrip_ != 0 || draggedPoint_ >= 0 || chosenSegment_ >= 0) && IsSelected(hobj));
  if (held) CancelInteraction();
  if (hobj == overObject_) overObject_ = -1;
}

void TVovidErVect::SetMouseInteract(TIEMouseInteract v) {
  TVovidErView::SetMouseInteract(v);
  if (MouseInteract() != 0)
    ObjectInteract &= IEVOI(oiMeasureArea) | IEVOI(oiMeasureLength) | IEVOI(oiDragOnly);
  CancelInteraction();
}

void TVovidErVect::ShiftMouseAnchors(int32_t dx, int32_t dy) {
  TVovidErView::ShiftMouseAnchors(dx, dy);
  // Both ends of the drag follow the picture; the current point is taken
  // again from the mouse right after a scroll, the start is not.
  dragCurrent_.X -= dx;
  dragCurrent_.Y -= dy;
  dragStart_.X -= dx;
  dragStart_.Y -= dy;
}

void TVovidErVect::BeginTextEdit(int32_t hobj) { StartTextEdit(hobj); }

void TVovidErVect::CloseTextEdit() {
  if (editingText_ < 0) return;
  EndTextEdit();
  editingText_ = -1;
  if (!ComponentState().Contains(csDestroying)) Update();
}

// ---------------------------------------------------------------- geometry

TRect TVovidErVect::OrderedClientBox(int32_t hobj) {
  TRect b = ObjectClientBox(hobj);
  OrderCorners(b.Left, b.Top, b.Right, b.Bottom);
  return b;
}

const std::vector<TPoint>& TVovidErVect::PolylineClientPoints(TIEVObjectRecord& r) {
  const TRect& pb = r.PointsBox;
  const double sx = pb.Right != pb.Left ? double(r.X2 - r.X1) / (pb.Right - pb.Left) : 1.0;
  const double sy = pb.Bottom != pb.Top ? double(r.Y2 - r.Y1) / (pb.Bottom - pb.Top) : 1.0;
  r.ClientPoints.resize(r.Points.size());
  for (size_t i = 0; i < r.Points.size(); ++i)
    r.ClientPoints[i] = {ObjToClientX(RoundEven((r.Points[i].X - pb.Left) * sx) + r.X1, r.Layer),
                         ObjToClientY(RoundEven((r.Points[i].Y - pb.Top) * sy) + r.Y1, r.Layer)};
  return r.ClientPoints;
}

// ---------------------------------------------------------------- hit testing

double TVovidErVect::ObjectDistance(const TIEVObjectRecord& r, int32_t x, int32_t y) {
  const auto filledBox = [&] { return IEDistToRectOutline(x, y, r.X1, r.Y1, r.X2, r.Y2, true, 1); };
  const auto lineDistance = [&] {
    double d = double(IEDistPointToSegment(x, y, r.X1, r.Y1, r.X2, r.Y2));
    if (r.PenWidth > 1) d = std::max(0.0, d - r.PenWidth / 2.0);
    return d;
  };
  switch (r.Kind) {
    case ieskLine: return lineDistance();
    case ieskLabelLine: {
      const TRect& b = r.LabelBounds;
      return std::min(lineDistance(), IEDistToRectOutline(x, y, b.Left, b.Top, b.Right, b.Bottom, true, 1));
    }
    case ieskBox:
      return IEDistToRectOutline(x, y, r.X1, r.Y1, r.X2, r.Y2, r.BrushStyle != bsClear || BoxHitInside, r.PenWidth);
    case ieskEllipse:
      return IEDistToEllipseOutline(x, y, r.X1, r.Y1, r.X2, r.Y2, r.BrushStyle != bsClear, r.PenWidth);
    case ieskArc: return IEDistToEllipseOutline(x, y, r.X1, r.Y1, r.X2, r.Y2, false, r.PenWidth);
    case ieskBitmap: {
      const double d = filledBox();
      if (d > 0 || !BitmapAlphaHitTest) return d;
      TIEBitmap* pic = GetSharedBitmap(r.BitmapIndex);
      if (!pic || !pic->HasAlphaChannel() || pic->GetWidth() <= 0 || pic->GetHeight() <= 0) return d;
      const int32_t w = pic->GetWidth(), h = pic->GetHeight();
      const double bw = std::max(1, std::abs(r.X2 - r.X1)), bh = std::max(1, std::abs(r.Y2 - r.Y1));
      const int32_t px = std::clamp(RoundEven((x - std::min(r.X1, r.X2)) * (w - 1) / bw), 0, w - 1);
      const int32_t py = std::clamp(RoundEven((y - std::min(r.Y1, r.Y2)) * (h - 1) / bh), 0, h - 1);
      return pic->GetAlphaChannel()->GetPixelByte(px, py) != 0 ? 0.0 : 1000.0;
    }
    case ieskText:
    case ieskMemo:
    case ieskExtension: return filledBox();
    case ieskRuler: return double(IEDistPointToSegment(x, y, r.X1, r.Y1, r.X2, r.Y2));
    case ieskPolyline: {
      if (r.Points.empty()) return kFar;
      const TRect& pb = r.PointsBox;
      const double sx = pb.Right != pb.Left ? double(r.X2 - r.X1) / (pb.Right - pb.Left) : 1.0;
      const double sy = pb.Bottom != pb.Top ? double(r.Y2 - r.Y1) / (pb.Bottom - pb.Top) : 1.0;
      if (r.Closed && r.BrushStyle != bsClear &&
          IEPointInScaledPolygon(x, y, r.Points.data(), r.PointCount(), pb.Left, pb.Top, r.X1, r.Y1, sx, sy))
        return 0;
      return double(IEDistPointToPolyline(x, y, r.Points.data(), r.PointCount(), pb.Left, pb.Top, r.X1, r.Y1, sx, sy,
                                          r.PenWidth, r.Closed != 0));
    }
    case ieskAngle: {
      std::vector<TPoint> set;
      for (const TPoint& p : r.AnglePoints) {
        if (p.X == IEV_UNSET_POINT) break;
        set.push_back(p);
      }
      if (set.empty()) return kFar;
      return double(IEDistPointToPolyline(x, y, set.data(), int32_t(set.size()), 0, 0, 0, 0, 1.0, 1.0, 1, false));
    }
    default: return -1;
  }
}

int32_t TVovidErVect::FindObjectAt(int32_t X, int32_t Y, bool SelectableOnly, double& Distance) {
  X = ClampMouse(X);
  Y = ClampMouse(Y);
  const int32_t layer = LayerAt(X, Y);
  const int32_t x = ClientToObjX(X, layer), y = ClientToObjY(Y, layer);
  // The search area in the coordinates of that layer (or of the image).
  TRect area{};
  bool unlimitedX = false, unlimitedY = false;
  if (ObjectsOnLayers) {
    const TRect c = LayerClientRect(layer);
    area = {ClientToObjX(c.Left, layer), ClientToObjY(c.Top, layer), ClientToObjX(c.Right, layer),
            ClientToObjY(c.Bottom, layer)};
  } else {
    area = {VisibleFirstColumn(), VisibleFirstRow(), VisibleFirstColumn() + VisibleColumns(),
            VisibleFirstRow() + VisibleRows()};
    unlimitedX = VisibleColumns() == 0;
    unlimitedY = VisibleRows() == 0;
  }
  Distance = 2147483647.0;
  int32_t found = IEV_ALL_OBJECTS;
  for (int32_t i = ObjectsCount() - 1; i >= 0; --i) {
    const int32_t h = objList_[size_t(i)];
    const TIEVObjectRecord& r = records_[size_t(h)];
    if (ObjectsOnLayers && r.Layer != layer) continue;
    if (!(r.Flags & ievfVisible)) continue;
    if (SelectableOnly && !(r.Flags & ievfSelectable)) continue;
    const int32_t bx1 = std::min(r.X1, r.X2), bx2 = std::max(r.X1, r.X2);
    const int32_t by1 = std::min(r.Y1, r.Y2), by2 = std::max(r.Y1, r.Y2);
    if (!unlimitedX && (bx2 < area.Left || bx1 > area.Right)) continue;
    if (!unlimitedY && (by2 < area.Top || by1 > area.Bottom)) continue;
    const double d = ObjectDistance(r, x, y);
    if (d < 0) continue;
    if (d < Distance) {
      Distance = d;
      found = h;
    }
  }
  if (found >= 0 && ObjectHitLimit >= 0 && Distance > ObjectHitLimit * ZoomInverseX()) return IEV_ALL_OBJECTS;
  return found;
}

int32_t TVovidErVect::GripAt(int32_t X, int32_t Y, int32_t& Grip) {
  X = ClampMouse(X);
  Y = ClampMouse(Y);
  Grip = 0;
  const TRect area{-GripSize, -GripSize, Width() + GripSize, Height() + GripSize};
  for (int32_t i = 0; i < SelectedObjectsCount(); ++i) {
    const int32_t h = selection_[size_t(i)];
    TIEVObjectRecord* r = LiveRecord(h);
    if (!r) continue;
    if (ObjectsOnLayers && r->Layer != downLayer_) continue;
    const TRect box = OrderedClientBox(h);
    if (r->Kind != ieskAngle &&
        (box.Right < area.Left || box.Left > area.Right || box.Bottom < area.Top || box.Top > area.Bottom))
      continue;
    const std::vector<TIEVGripPoint> points = ObjectGripPoints(h);
    const auto on = [&](int32_t code) {
      for (const TIEVGripPoint& g : points)
        if (g.Grip == code) return PointOnGrip(X, Y, g.Center, GripSize);
      return false;
    };
    const int32_t ox = ClientToObjX(X, r->Layer), oy = ClientToObjY(Y, r->Layer);
    int32_t grip = 0;
    if (r->Kind == ieskAngle) {
      for (int32_t k = 10; k <= 12 && !grip; ++k)
        if (on(k)) grip = k;
      if (!grip && ObjectDistance(*r, ox, oy) < BodyHitTolerance) grip = 3;
    } else {
      if (on(1))
        grip = 1;
      else if (on(2))
        grip = 2;
      else if (CenterGrip ? on(3) : ObjectDistance(*r, ox, oy) < BodyHitTolerance)
        grip = 3;
      if (!IsLineKind(r->Kind))
        for (int32_t k = 4; k <= 9; ++k)
          if (on(k)) {
            grip = k;
            break;
          }
      if (r->Kind == ieskLabelLine) {
        const TRect& b = r->LabelBounds;
        if ((b.Left != b.Right || b.Top != b.Bottom) && ox >= std::min(b.Left, b.Right) &&
            ox <= std::max(b.Left, b.Right) && oy >= std::min(b.Top, b.Bottom) && oy <= std::max(b.Top, b.Bottom))
          grip = 2;
      }
    }
    if (grip && !(r->Flags & ievfResizable)) grip = 3;
    if (grip) {
      Grip = grip;
      return i;
    }
  }
  return IEV_NO_OBJECT;
}

// ---------------------------------------------------------------- selection

void TVovidErVect::ClickSelect(TShiftState Shift, int32_t X, int32_t Y, bool Deferred) {
  auto alive = AliveToken();
  const bool shift = Shift.Contains(ssShift);
  const auto deselectAll = [&](int32_t except) {
    const std::vector<int32_t> was = selection_;
    for (int32_t h : was) {
      if (h == except || !LiveRecord(h)) continue;
      DoUserDeselectObject(h);
      if (alive.expired()) return;
    }
  };
  double d = 0;
  const int32_t f = FindObjectAt(X, Y, true, d);
  if (f < 0) {
    if (!shift) {
      deselectAll(-1);
      if (alive.expired()) return;
      ClearSelection();
      Update();
    }
    return;
  }
  const bool selected = IsSelected(f);
  if (selected && selectOnMouseDown_ && Deferred) {
    // Decided at mouse-up, so that dragging moves the whole selection.
    deferredSelect_ = true;
    return;
  }
  if (!selected) {
    if (!shift) {
      deselectAll(-1);
      if (alive.expired()) return;
      selection_.clear();
    }
    if (!LiveRecord(f)) return;
    SelectObject(f);
    DoUserSelectObject(f);
  } else if (shift) {
    DoUserDeselectObject(f);
    if (alive.expired()) return;
    Deselect(f);
  } else {
    deselectAll(f);
    if (alive.expired()) return;
    selection_.assign(1, f);
    selection_.shrink_to_fit();
    if (!LiveRecord(f)) selection_.clear();
    if (OnSelectObject) OnSelectObject(this);
  }
  if (alive.expired()) return;
  Update();
}

void TVovidErVect::SelectObjectsInRect(int32_t, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  for (int32_t h : std::vector<int32_t>(objList_)) {
    const TIEVObjectRecord& r = records_[size_t(h)];
    int32_t x1 = r.X1, y1 = r.Y1, x2 = r.X2, y2 = r.Y2;
    if (KeepsCornerOrder(r.Kind) || r.Kind == ieskAngle) OrderCorners(x1, y1, x2, y2);
    if (x1 >= left && x2 <= right && y1 >= top && y2 <= bottom && !IsSelected(h)) AddToSelection(h);
  }
}

// ---------------------------------------------------------------- moving and resizing

void TVovidErVect::MoveObject(int32_t hobj, int32_t dx, int32_t dy) {
  TIEVObjectRecord* r = GetObjectRecord(hobj);
  if (!r) return;
  r->X1 += dx;
  r->X2 += dx;
  r->Y1 += dy;
  r->Y2 += dy;
  for (TPoint& p : r->AnglePoints)
    if (p.X != IEV_UNSET_POINT) {
      p.X += dx;
      p.Y += dy;
    }
}

void TVovidErVect::ResizeObjectByGrip(int32_t hobj, int32_t dx, int32_t dy, int32_t Grip, bool KeepAspect) {
  TIEVObjectRecord* r = GetObjectRecord(hobj);
  if (!r) return;
  switch (Grip) {
    case 1: r->X1 += dx; r->Y1 += dy; break;
    case 2: r->X2 += dx; r->Y2 += dy; break;
    case 4: r->X2 += dx; r->Y1 += dy; break;
    case 5: r->X1 += dx; r->Y2 += dy; break;
    case 6: r->X1 += dx; break;
    case 7: r->X2 += dx; break;
    case 8: r->Y1 += dy; break;
    case 9: r->Y2 += dy; break;
    default: return;
  }
  if (!KeepAspect) return;
  const TRect& s = r->SavedBounds;
  const double sw = double(s.Right) - s.Left, sh = double(s.Bottom) - s.Top;
  const double nw = double(r->X2) - r->X1, nh = double(r->Y2) - r->Y1;
  if (sw == 0 || sh == 0) return;
  switch (Grip) {
    case 1:
    case 4:
    case 2:
    case 5:
    case 6:
    case 7: {
      if (nw == 0) return;
      const double h = nw * sh / sw;
      if (Grip == 1 || Grip == 4)
        r->Y1 = RoundEven(r->Y2 - h);
      else
        r->Y2 = RoundEven(r->Y1 + h);
      break;
    }
    case 8:
    case 9: {
      if (nh == 0) return;
      const double w = nh * sw / sh;
      if (Grip == 8)
        r->X1 = RoundEven(r->X2 - w);
      else
        r->X2 = RoundEven(r->X1 + w);
      break;
    }
    default: break;
  }
}

void TVovidErVect::DragObjectsByGrip(TShiftState Shift, int32_t X, int32_t Y) {
  auto alive = AliveToken();
  DoVectorialChangedOnce();
  if (alive.expired()) return;
  interacting_ = true;
  AutoScrollToCursor();
  const int32_t grip = draggingGrip_;
  if (SelectedObjectsCount() > 0 && Shift.Contains(ssCtrl)) {
    TIEVObjectRecord* f = LiveRecord(selection_[0]);
    if (f && IsLineKind(f->Kind)) {
      if (grip == 1) {
        IESnapTo45Degrees(f->X2, f->Y2, f->X1, f->Y1);
        IESnapTo45Degrees(ObjToClientX(f->X2, f->Layer), ObjToClientY(f->Y2, f->Layer), X, Y);
      } else if (grip == 2) {
        IESnapTo45Degrees(f->X1, f->Y1, f->X2, f->Y2);
        IESnapTo45Degrees(ObjToClientX(f->X1, f->Layer), ObjToClientY(f->Y1, f->Layer), X, Y);
      }
    }
  }
  const int32_t ox = IETrunc((int64_t(X) - dragStart_.X) * ZoomInverseX());
  const int32_t oy = IETrunc((int64_t(Y) - dragStart_.Y) * ZoomInverseY());
  const int32_t dx = ox - moveOffset_.X, dy = oy - moveOffset_.Y;
  moveOffset_ = {ox, oy};
  // Whether the whole selection stays inside the image after this step.
  const TRect b = SelectedObjectsBounds();
  const int32_t iw = CurrentBitmap() ? CurrentBitmap()->GetWidth() : 0, ih = CurrentBitmap() ? CurrentBitmap()->GetHeight() : 0;
  const bool inside = int64_t(b.Left) + dx >= 0 && int64_t(b.Top) + dy >= 0 && int64_t(b.Right) + dx < iw &&
                      int64_t(b.Bottom) + dy < ih;
  for (int32_t h : std::vector<int32_t>(selection_)) {
    if (!LiveRecord(h)) continue;
    const bool keep = Shift.Contains(ssAlt) || LayerResizeAspectMode == 2 || records_[size_t(h)].KeepAspect;
    int32_t sx = dx, sy = dy;
    DoObjectMoveResize(h, grip, sx, sy);
    if (alive.expired() || draggingGrip_ == 0) return;
    TIEVObjectRecord* r = LiveRecord(h);
    if (!r) continue;
    if ((r->Flags & ievfResizable) && grip != 3) {
      if (grip >= 10 && grip <= 12) {
        if (r->Kind == ieskAngle && r->AnglePoints[size_t(grip - 10)].X != IEV_UNSET_POINT) {
          TPoint& p = r->AnglePoints[size_t(grip - 10)];
          p.X += sx;
          p.Y += sy;
          const TRect ab = IEVAngleBounds(r->AnglePoints);
          r->X1 = ab.Left;
          r->Y1 = ab.Top;
          r->X2 = ab.Right;
          r->Y2 = ab.Bottom;
        }
      } else {
        ResizeObjectByGrip(h, sx, sy, grip, keep);
      }
    }
    if ((r->Flags & ievfMovable) && grip == 3 && (inside || AllowOutsideMove)) MoveObject(h, sx, sy);
  }
  Update();
}

// ---------------------------------------------------------------- polylines

bool TVovidErVect::PolylineSelected(int32_t& hobj) {
  if (SelectedObjectsCount() != 1) return false;
  hobj = selection_[0];
  const TIEVObjectRecord* r = LiveRecord(hobj);
  return r && r->Kind == ieskPolyline;
}

int32_t TVovidErVect::PolylinePointAt(int32_t X, int32_t Y) {
  int32_t h = -1;
  if (!PolylineSelected(h)) return -1;
  const std::vector<TPoint>& pts = PolylineClientPoints(records_[size_t(h)]);
  for (size_t i = 0; i < pts.size(); ++i)
    if (std::abs(int64_t(pts[i].X) - X) <= 3 && std::abs(int64_t(pts[i].Y) - Y) <= 3) return int32_t(i);
  return -1;
}

int32_t TVovidErVect::PolylineSegmentAt(int32_t X, int32_t Y) {
  int32_t h = -1;
  if (!PolylineSelected(h)) return -1;
  TIEVObjectRecord& r = records_[size_t(h)];
  const std::vector<TPoint>& pts = PolylineClientPoints(r);
  const int32_t n = int32_t(pts.size());
  for (int32_t i = 0; i + 1 < n; ++i)
    if (IEDistPointToSegment(X, Y, pts[size_t(i)].X, pts[size_t(i)].Y, pts[size_t(i + 1)].X, pts[size_t(i + 1)].Y) <
        1.5)
      return i;
  if (r.Closed && n > 1 &&
      IEDistPointToSegment(X, Y, pts[size_t(n - 1)].X, pts[size_t(n - 1)].Y, pts[0].X, pts[0].Y) < 1.5)
    return n - 1;
  return -1;
}

void TVovidErVect::AddPolylinePoint(int32_t hobj, int32_t x, int32_t y) {
  TIEVObjectRecord* r = GetObjectRecord(hobj);
  if (!r) return;
  if (!r->Points.empty() && r->Points.back() == TPoint{x, y}) return;
  if (r->PointCount() >= IEVMaxPolylinePoints) return;
  if (r->Points.empty()) {
    // The first point starts both boxes, whatever they held before.
    r->X1 = r->X2 = x;
    r->Y1 = r->Y2 = y;
    r->PointsBox = {x, y, x, y};
  }
  const int32_t count = r->PointCount() + 1;
  if (count > r->PointCapacity) {
    r->PointCapacity = std::min(count * 2, IEVMaxPolylinePoints);
    r->Points.reserve(size_t(r->PointCapacity));
  }
  r->Points.push_back({x, y});
  r->X1 = std::min(r->X1, x);
  r->Y1 = std::min(r->Y1, y);
  r->X2 = std::max(r->X2, x);
  r->Y2 = std::max(r->Y2, y);
  TRect& pb = r->PointsBox;
  pb = {std::min(pb.Left, x), std::min(pb.Top, y), std::max(pb.Right, x), std::max(pb.Bottom, y)};
}

void TVovidErVect::NormalizePolyline(TIEVObjectRecord& r) {
  if (r.Points.empty()) return;
  const TRect& pb = r.PointsBox;
  const double sx = pb.Right != pb.Left ? double(r.X2 - r.X1) / (pb.Right - pb.Left) : 1.0;
  const double sy = pb.Bottom != pb.Top ? double(r.Y2 - r.Y1) / (pb.Bottom - pb.Top) : 1.0;
  TRect box{2147483647, 2147483647, -2147483647, -2147483647};
  TRect own = box;
  for (const TPoint& p : r.Points) {
    const int32_t mx = RoundEven((p.X - pb.Left) * sx) + r.X1, my = RoundEven((p.Y - pb.Top) * sy) + r.Y1;
    box = {std::min(box.Left, mx), std::min(box.Top, my), std::max(box.Right, mx), std::max(box.Bottom, my)};
    own = {std::min(own.Left, p.X), std::min(own.Top, p.Y), std::max(own.Right, p.X), std::max(own.Bottom, p.Y)};
  }
  r.X1 = box.Left;
  r.Y1 = box.Top;
  r.X2 = box.Right;
  r.Y2 = box.Bottom;
  r.PointsBox = own;
}

void TVovidErVect::DragPolylinePoint(int32_t X, int32_t Y) {
  int32_t h = -1;
  if (!PolylineSelected(h)) return;
  AutoScrollToCursor();
  TIEVObjectRecord& r = records_[size_t(h)];
  if (draggedPoint_ >= r.PointCount()) return;
  const int32_t ox = IETrunc((int64_t(X) - dragStart_.X) * ZoomInverseX());
  const int32_t oy = IETrunc((int64_t(Y) - dragStart_.Y) * ZoomInverseY());
  const int32_t dx = ox - moveOffset_.X, dy = oy - moveOffset_.Y;
  moveOffset_ = {ox, oy};
  if (dx == 0 && dy == 0) return;
  TRect before = OrderedClientBox(h);
  before = {before.Left - 8, before.Top - 8, before.Right + 8, before.Bottom + 8};
  TPoint& p = r.Points[size_t(draggedPoint_)];
  p.X += dx;
  p.Y += dy;
  NormalizePolyline(r);
  changed_ = true;
  TRect after = OrderedClientBox(h);
  after = {after.Left - 8, after.Top - 8, after.Right + 8, after.Bottom + 8};
  InvalidateArea(TRect{std::min(before.Left, after.Left), std::min(before.Top, after.Top),
                       std::max(before.Right, after.Right), std::max(before.Bottom, after.Bottom)});
}

// ---------------------------------------------------------------- extension objects

void TVovidErVect::ExtensionMouseEvent(int32_t X, int32_t Y,
                                       const std::function<void(TIEVExtensionObject&)>& call) {
  double d = 0;
  const int32_t f = FindAnyObjectAt(X, Y, d);
  TIEVObjectRecord* r = LiveRecord(f);
  if (r && d == 0 && r->Kind == ieskExtension && r->Extension.Ptr) call(*r->Extension.Ptr);
}

void TVovidErVect::TrackObjectUnderMouse(TShiftState Shift, int32_t X, int32_t Y) {
  if (creatingKind_ != 0) return;
  auto alive = AliveToken();
  double d = 0;
  int32_t f = FindAnyObjectAt(X, Y, d);
  if (f >= 0 && d != 0) f = -1;
  if (f != overObject_) {
    const int32_t old = overObject_;
    overObject_ = f;
    if (TIEVObjectRecord* r = LiveRecord(old); r && r->Kind == ieskExtension && r->Extension.Ptr)
      r->Extension.Ptr->MouseLeave();
    if (alive.expired()) return;
    if (TIEVObjectRecord* r = LiveRecord(f); r && r->Kind == ieskExtension && r->Extension.Ptr)
      r->Extension.Ptr->MouseEnter();
    if (alive.expired()) return;
  }
  if (TIEVObjectRecord* r = LiveRecord(overObject_); r && r->Kind == ieskExtension && r->Extension.Ptr)
    r->Extension.Ptr->MouseMove(Shift, X, Y);
}

void TVovidErVect::ExtensionKeyDown(TMessage& m) {
  if (SelectedObjectsCount() != 1) return;
  TIEVObjectRecord* r = LiveRecord(selection_[0]);
  if (!r || r->Kind != ieskExtension || !r->Extension.Ptr) return;
  win::WORD key = win::WORD(m.WParam);
  r->Extension.Ptr->KeyDown(key, KeyDataToShiftState(int32_t(m.LParam)));
}

void TVovidErVect::KeyDown(win::WORD& Key, TShiftState Shift) {
  if (Key == 27) {
    CloseTextEdit();
  } else if (Key == 113 && SelectedObjectsCount() > 0) {
    const TIEVObjectRecord* r = LiveRecord(selection_[0]);
    if (r && (r->Kind == ieskText || r->Kind == ieskMemo)) BeginTextEdit(selection_[0]);
  }
  TVovidErView::KeyDown(Key, Shift);
}

// ---------------------------------------------------------------- mouse-down

void TVovidErVect::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  X = ClampMouse(X);
  Y = ClampMouse(Y);
  auto alive = AliveToken();
  TVovidErView::MouseDown(Button, Shift, X, Y);
  if (alive.expired()) return;
  const bool dbl = Shift.Contains(ssDouble);
  const bool ctrl = Shift.Contains(ssCtrl);
  if (dbl) ignoreNextMove_ = true;
  downLayer_ = LayerAt(X, Y);
  const TRect lr = LayerClientRect(downLayer_);
  int32_t cx = std::clamp(X, lr.Left, std::max(lr.Left, lr.Right - 1));
  int32_t cy = std::clamp(Y, lr.Top, std::max(lr.Top, lr.Bottom - 1));
  undoSaved_ = false;
  if (Button != mbLeft || IsEmpty()) return;
  downActive_ = true;
  dragShapeShown_ = false;
  CloseTextEdit();
  chosenSegment_ = draggedPoint_ = -1;
  deferredSelect_ = false;
  if (creatingKind_ == 0) {
    changed_ = false;
    // A new interaction may announce its change once again.
    changeFired_ = false;
    BeginObjUndo();
  }

  const TIEVObjectInteract oi = ObjectInteract;
  // The first creation mode in this order wins.
  static constexpr std::pair<TIEVObjectInteractItems, int32_t> kDragKinds[] = {
      {oiPutLine, ieskLine},   {oiPutLabelLine, ieskLabelLine}, {oiPutRuler, ieskRuler},
      {oiPutBox, ieskBox},     {oiPutEllipse, ieskEllipse},     {oiPutBitmap, ieskBitmap},
      {oiPutText, ieskText},   {oiPutMemo, ieskMemo},           {oiDragLength, ieskLine},
      {oiPutExtension, ieskExtension}};
  int32_t dragKind = 0;
  for (const auto& [item, kind] : kDragKinds)
    if (oi & IEVOI(item)) {
      dragKind = kind;
      break;
    }

  if (dragKind != 0) {
    creatingKind_ = dragKind;
  } else if (oi & IEVOI(oiPutAngle)) {
    // The second press of a double click is no click of its own: it neither
    // adds a point nor ends the angle again.
    if (!dbl) {
      TIEVObjectRecord* a = creatingKind_ == ieskAngle ? LiveRecord(creatingObject_) : nullptr;
      if (!a) {
        changed_ = true;
        creatingKind_ = ieskAngle;
        template_.Kind = ieskAngle;
        template_.AnglePoints = {TPoint{ClientToObjX(cx, template_.Layer), ClientToObjY(cy, template_.Layer)},
                                 TPoint{IEV_UNSET_POINT, IEV_UNSET_POINT}, TPoint{IEV_UNSET_POINT, IEV_UNSET_POINT}};
        template_.X1 = template_.Y1 = kFar;
        template_.X2 = template_.Y2 = -kFar;
        creatingObject_ = AddObjectCopy(template_);
        ClearSelectionAndUpdate();
      } else {
        const int32_t last = a->AnglePoints[1].X == IEV_UNSET_POINT ? 0 : 1;
        if (ctrl)
          IESnapTo45Degrees(ObjToClientX(a->AnglePoints[size_t(last)].X, a->Layer),
                            ObjToClientY(a->AnglePoints[size_t(last)].Y, a->Layer), cx, cy);
        const TPoint p{ClientToObjX(cx, a->Layer), ClientToObjY(cy, a->Layer)};
        if (last == 0) {
          a->AnglePoints[1] = p;
        } else {
          a->AnglePoints[2] = p;
          const TRect b = IEVAngleBounds(a->AnglePoints);
          a->X1 = template_.X1 = b.Left;
          a->Y1 = template_.Y1 = b.Top;
          a->X2 = template_.X2 = b.Right;
          a->Y2 = template_.Y2 = b.Bottom;
          const int32_t h = creatingObject_;
          creatingKind_ = 0;
          creatingObject_ = -1;
          SelectObject(h);
          DoVectorialChanged();
          if (alive.expired()) return;
          DoNewObject(h);
          if (alive.expired()) return;
        }
      }
      Update();
    }
  } else if (oi & IEVOI(oiPutPolyline)) {
    int32_t px = AllowOutsidePoints ? X : cx, py = AllowOutsidePoints ? Y : cy;
    TIEVObjectRecord* pl = creatingKind_ == ieskPolyline ? LiveRecord(creatingObject_) : nullptr;
    if (pl) {
      if (ctrl) IESnapTo45Degrees(lastPolylinePoint_.X, lastPolylinePoint_.Y, px, py);
      lastPolylinePoint_ = {px, py};
      AddPolylinePoint(creatingObject_, ClientToObjX(px, pl->Layer), ClientToObjY(py, pl->Layer));
      if (dbl && PolylineEndMode == 0) {
        const int32_t h = creatingObject_;
        template_.X1 = pl->X1;
        template_.Y1 = pl->Y1;
        template_.X2 = pl->X2;
        template_.Y2 = pl->Y2;
        creatingKind_ = 0;
        creatingObject_ = -1;
        SelectObject(h);
        DoVectorialChanged();
        if (alive.expired()) return;
        changed_ = false;
        DoNewObject(h);
        if (alive.expired()) return;
      }
    } else {
      creatingKind_ = ieskPolyline;
      template_.Kind = ieskPolyline;
      template_.Points.clear();
      template_.PointCapacity = 0;
      template_.X1 = template_.Y1 = kFar;
      template_.X2 = template_.Y2 = -kFar;
      changed_ = true;
      creatingObject_ = AddObjectCopy(template_);
      lastPolylinePoint_ = {px, py};
      TIEVObjectRecord& n = records_[size_t(creatingObject_)];
      AddPolylinePoint(creatingObject_, ClientToObjX(px, n.Layer), ClientToObjY(py, n.Layer));
      ClearSelectionAndUpdate();
    }
    cx = px;
    cy = py;
    Update();
  } else {
    if (oi & IEVOI(oiEditPolyline)) {
      const int32_t px = AllowOutsidePoints ? X : cx, py = AllowOutsidePoints ? Y : cy;
      draggedPoint_ = PolylinePointAt(px, py);
      if (draggedPoint_ < 0) chosenSegment_ = PolylineSegmentAt(px, py);
    }
    if ((oi & IEVOI(oiSelectObjects)) && draggedPoint_ < 0 && chosenSegment_ < 0) {
      if (!dbl) {
        int32_t grip = 0;
        GripAt(X, Y, grip);
        if ((grip == 0 || (grip == 3 && !CenterGrip)) && selectOnMouseDown_) {
          ClickSelect(Shift, X, Y, true);
          if (alive.expired()) return;
          GripAt(X, Y, grip);
        }
        draggingGrip_ = grip;
        if (grip)
          for (int32_t h : selection_) {
            TIEVObjectRecord& r = records_[size_t(h)];
            r.SavedBounds = {r.X1, r.Y1, r.X2, r.Y2};
          }
      } else {
        double d = 0;
        const int32_t f = FindObjectAt(X, Y, true, d);
        if (f >= 0) {
          DoObjectDblClick(f);
          if (alive.expired()) return;
          const TIEVObjectRecord* r = LiveRecord(f);
          if (r && (r->Kind == ieskText || r->Kind == ieskMemo) && d == 0) {
            const bool was = IsSelected(f);
            for (int32_t h : std::vector<int32_t>(selection_))
              if (h != f && LiveRecord(h)) {
                DoUserDeselectObject(h);
                if (alive.expired()) return;
              }
            if (!LiveRecord(f)) return;
            selection_.assign(1, f);
            selection_.shrink_to_fit();
            if (OnSelectObject) OnSelectObject(this);
            if (!was) DoUserSelectObject(f);
            if (alive.expired() || !LiveRecord(f)) return;
            BeginTextEdit(f);
            Update();
          }
        }
      }
      ExtensionMouseEvent(X, Y, [&](TIEVExtensionObject& e) { e.MouseDown(Button, Shift, X, Y); });
      if (alive.expired()) return;
    }
  }
  dragStart_ = dragCurrent_ = {cx, cy};
  moveOffset_ = {0, 0};
}

// ---------------------------------------------------------------- mouse-move

void TVovidErVect::MoveCreating(TShiftState Shift, int32_t X, int32_t Y, int32_t rawX, int32_t rawY) {
  const int32_t k = creatingKind_;
  interacting_ = true;
  if (!(template_.Flags & ievfResizable) && k != ieskPolyline && k != ieskAngle) {
    dragStart_ = dragCurrent_ = {X, Y};
    return;
  }
  const bool ctrl = Shift.Contains(ssCtrl);
  switch (k) {
    case ieskLine:
    case ieskLabelLine: {
      TPoint p{X, Y};
      if (ObjectInteract & IEVOI(oiDragLength)) {
        p = {rawX, rawY};
        dragLengthHint_ = true;
      }
      DrawDragLine(true);
      AutoScrollToCursor();
      if (ctrl) IESnapTo45Degrees(dragStart_.X, dragStart_.Y, p.X, p.Y);
      dragCurrent_ = p;
      DrawDragLine(false);
      break;
    }
    case ieskBox:
    case ieskEllipse:
    case ieskExtension:
    case ieskText:
    case ieskMemo: {
      const bool ellipse = k == ieskEllipse;
      ellipse ? DrawDragEllipse(true) : DrawDragBox(true);
      AutoScrollToCursor();
      if (ctrl && k != ieskText && k != ieskMemo) {
        const int32_t dx = X - dragStart_.X, dy = Y - dragStart_.Y;
        const int32_t d = std::abs(dx) > std::abs(dy) ? dx : dy;
        dragCurrent_ = {dragStart_.X + d, dragStart_.Y + d};
      } else {
        dragCurrent_ = {X, Y};
      }
      ellipse ? DrawDragEllipse(false) : DrawDragBox(false);
      break;
    }
    case ieskBitmap: {
      DrawDragBox(true);
      AutoScrollToCursor();
      dragCurrent_ = {X, Y};
      TIEBitmap* pic = GetSharedBitmap(template_.BitmapIndex);
      if ((Shift.Contains(ssAlt) || LayerResizeAspectMode == 2 || template_.KeepAspect) && pic && pic->GetWidth() > 0)
        dragCurrent_.Y = IETrunc(double(pic->GetHeight()) / pic->GetWidth() * (dragCurrent_.X - dragStart_.X) + dragStart_.Y);
      DrawDragBox(false);
      break;
    }
    case ieskRuler: {
      AutoScrollToCursor();
      int32_t px = X, py = Y;
      if (ctrl) IESnapTo45Degrees(dragStart_.X, dragStart_.Y, px, py);
      dragCurrent_ = {px, py};
      PaintRect(ClientRect());
      DrawDragRuler();
      break;
    }
    case ieskPolyline: {
      TIEVObjectRecord* pl = LiveRecord(creatingObject_);
      if (!pl) return;
      const TPoint p = AllowOutsidePoints ? TPoint{rawX, rawY} : TPoint{X, Y};
      AddPolylinePoint(creatingObject_, ClientToObjX(p.X, pl->Layer), ClientToObjY(p.Y, pl->Layer));
      lastPolylinePoint_ = p;
      Update();
      break;
    }
    case ieskAngle:
      AutoScrollToCursor();
      dragCurrent_ = {X, Y};
      PaintRect(ClientRect());
      DrawDragAngle();
      break;
    default: break;
  }
}

void TVovidErVect::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  X = ClampMouse(X);
  Y = ClampMouse(Y);
  if (ignoreNextMove_) {
    ignoreNextMove_ = false;
    return;
  }
  auto alive = AliveToken();
  HideMeasureHint();
  TVovidErView::MouseMove(Shift, X, Y);
  if (alive.expired()) return;
  if (X == downRaw_.X && Y == downRaw_.Y && MouseCapture()) return;
  const int32_t rawX = X, rawY = Y;
  lastMouse_ = {X, Y};
  const TRect lr = LayerClientRect(downLayer_);
  X = std::clamp(X, lr.Left, std::max(lr.Left, lr.Right - 1));
  Y = std::clamp(Y, lr.Top, std::max(lr.Top, lr.Bottom - 1));
  const TIEVObjectInteract oi = ObjectInteract;
  const bool ctrl = Shift.Contains(ssCtrl);

  if (MouseCapture() && downActive_) {
    if (creatingKind_ != 0) {
      MoveCreating(Shift, X, Y, rawX, rawY);
    } else if (draggingGrip_ != 0) {
      DragObjectsByGrip(Shift, X, Y);
    } else if ((oi & IEVOI(oiEditPolyline)) && draggedPoint_ >= 0) {
      DragPolylinePoint(X, Y);
    } else if ((oi & IEVOI(oiSelectObjects)) && RubberBandSelect) {
      auto a = AliveToken();
      DrawDragBox(true);
      AutoScrollToCursor();
      dragCurrent_ = {X, Y};
      if (!Shift.Contains(ssShift)) ClearSelection();
      if (a.expired()) return;
      const int32_t l = downLayer_;
      int32_t x1 = ClientToObjX(dragStart_.X, l), y1 = ClientToObjY(dragStart_.Y, l);
      int32_t x2 = ClientToObjX(dragCurrent_.X, l), y2 = ClientToObjY(dragCurrent_.Y, l);
      OrderCorners(x1, y1, x2, y2);
      SelectObjectsInRect(IEV_ALL_OBJECTS, x1, y1, x2, y2);
      if (OnSelectObject) OnSelectObject(this);
      if (a.expired()) return;
      DrawDragBox(false);
    }
  } else if (creatingKind_ == ieskPolyline && LiveRecord(creatingObject_)) {
    DrawDragLine(true);
    AutoScrollToCursor();
    int32_t px = rawX, py = rawY;
    if (!AllowOutsidePoints) px = X, py = Y;
    if (ctrl) IESnapTo45Degrees(lastPolylinePoint_.X, lastPolylinePoint_.Y, px, py);
    dragCurrent_ = {px, py};
    dragStart_ = lastPolylinePoint_;
    DrawDragLine(false);
    if (oi & IEVOI(oiDragLength)) dragLengthHint_ = true;
  } else if (creatingKind_ == ieskAngle && LiveRecord(creatingObject_)) {
    AutoScrollToCursor();
    int32_t px = X, py = Y;
    if (ctrl) IESnapTo45Degrees(dragStart_.X, dragStart_.Y, px, py);
    dragCurrent_ = {px, py};
    PaintRect(ClientRect());
    DrawDragAngle();
  } else {
    if (OnObjectOver) {
      double d = 0;
      const int32_t f = FindAnyObjectAt(X, Y, d);
      if (f >= 0) DoObjectOver(f);
      if (alive.expired()) return;
    }
    if (oi & IEVOI(oiEditPolyline)) {
      if (PolylinePointAt(X, Y) >= 0)
        ApplyCursor(ctrl ? crIECrossSub : crIEMoveAll);
      else if (PolylineSegmentAt(X, Y) >= 0)
        ApplyCursor(crIECrossAdd);
      else
        RestoreCursor();
    } else if (oi & IEVOI(oiSelectObjects)) {
      int32_t grip = 0;
      if (GripAt(rawX, rawY, grip) >= 0 && grip)
        ApplyCursor(GripCursor(grip));
      else
        RestoreCursor();
    }
  }
  if (alive.expired()) return;
  HideMeasureHint();
  ShowMeasureHint(lastMouse_.X, lastMouse_.Y);
  if (alive.expired()) return;
  TrackObjectUnderMouse(Shift, rawX, rawY);
}

// ---------------------------------------------------------------- mouse-up

void TVovidErVect::FinishCreation(TShiftState, bool noMove) {
  auto alive = AliveToken();
  const int32_t k = creatingKind_;
  TIEVObjectRecord& t = template_;
  const int32_t layer = t.Layer;
  if (k == ieskPolyline) {
    if (TIEVObjectRecord* pl = LiveRecord(creatingObject_)) {
      t.X1 = pl->X1;
      t.Y1 = pl->Y1;
      t.X2 = pl->X2;
      t.Y2 = pl->Y2;
    }
  } else if (noMove || !(t.Flags & ievfResizable)) {
    const int32_t w = t.X2 - t.X1, h = t.Y2 - t.Y1;
    int32_t x = ClientToObjX(dragStart_.X, layer), y = ClientToObjY(dragStart_.Y, layer);
    if (CenterNewObjects) {
      x -= w / 2;
      y -= h / 2;
    }
    t.X1 = x;
    t.Y1 = y;
    t.X2 = x + w;
    t.Y2 = y + h;
  } else {
    t.X1 = ClientToObjX(dragStart_.X, layer);
    t.Y1 = ClientToObjY(dragStart_.Y, layer);
    t.X2 = ClientToObjX(dragCurrent_.X, layer);
    t.Y2 = ClientToObjY(dragCurrent_.Y, layer);
  }
  t.Kind = uint8_t(k);
  if (ObjectInteract & IEVOI(oiDragLength)) {
    HideMeasureHint();
    dragLengthHint_ = false;
    if (OnDragLenEnd) OnDragLenEnd(this, lastMeasure_);
    return;
  }
  DoVectorialChangedOnce();
  if (alive.expired()) return;
  int32_t h = creatingObject_;
  if (k != ieskPolyline) h = AddObjectCopy(t);
  creatingObject_ = -1;
  creatingKind_ = 0;
  ClearSelectionAndUpdate();
  if (alive.expired() || !LiveRecord(h)) return;
  DoNewObject(h);
  if (alive.expired() || !LiveRecord(h)) return;
  SelectObject(h);
  changed_ = true;
  if (EditNewText && (k == ieskText || k == ieskMemo))
    BeginTextEdit(h);
  else
    DoVectorialChanged();
}

void TVovidErVect::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  X = ClampMouse(X);
  Y = ClampMouse(Y);
  auto alive = AliveToken();
  TVovidErView::MouseUp(Button, Shift, X, Y);
  if (alive.expired()) return;
  const bool noMove = X == downClampedImage_.X && Y == downClampedImage_.Y;
  const TIEVObjectInteract oi = ObjectInteract;
  const bool select = (oi & IEVOI(oiSelectObjects)) != 0;
  const bool goOn = Button == mbLeft && downActive_ &&
                    !(creatingKind_ == ieskPolyline && PolylineEndMode != 2) && creatingKind_ != ieskAngle;
  if (goOn) {
    downActive_ = false;
    bool toStep5 = false;
    if (noMove && (oi & IEVOI(oiDragOnly)) &&
        !(oi & (IEVOI(oiSelectObjects) | IEVOI(oiMeasureLength) | IEVOI(oiMeasureArea)))) {
      toStep5 = true;
      // A click that does not move ends the creation it began without an object.
      if (creatingKind_ != ieskPolyline) creatingKind_ = 0;
      draggingGrip_ = 0;
    }
    if (!toStep5) {
      if (editingText_ >= 0) return;
      const bool ctrl = Shift.Contains(ssCtrl);
      if (creatingKind_ != 0) {
        FinishCreation(Shift, noMove);
        if (alive.expired()) return;
      } else if ((draggingGrip_ != 0 && !(draggingGrip_ == 3 && noMove)) ||
                 !(oi & (IEVOI(oiSelectObjects) | IEVOI(oiEditPolyline))) || !noMove) {
        if (draggingGrip_ != 0)
          for (int32_t h : selection_) {
            TIEVObjectRecord& r = records_[size_t(h)];
            if (!KeepsCornerOrder(r.Kind)) OrderCorners(r.X1, r.Y1, r.X2, r.Y2);
          }
        DoVectorialChanged();
        if (alive.expired()) return;
      } else if (select && (!selectOnMouseDown_ || deferredSelect_)) {
        ClickSelect(Shift, X, Y, false);
        if (alive.expired()) return;
      }
      int32_t h = -1;
      if (draggedPoint_ >= 0 && ctrl && PolylineSelected(h)) {
        TIEVObjectRecord& r = records_[size_t(h)];
        if (r.PointCount() > 2 && draggedPoint_ < r.PointCount()) {
          r.Points.erase(r.Points.begin() + draggedPoint_);
          NormalizePolyline(r);
          DoVectorialChanged();
          if (alive.expired()) return;
        }
      }
      if (chosenSegment_ >= 0 && PolylineSelected(h)) {
        TIEVObjectRecord& r = records_[size_t(h)];
        if (chosenSegment_ < r.PointCount()) {
          const TRect& pb = r.PointsBox;
          const double sx = pb.Right != pb.Left ? double(r.X2 - r.X1) / (pb.Right - pb.Left) : 1.0;
          const double sy = pb.Bottom != pb.Top ? double(r.Y2 - r.Y1) / (pb.Bottom - pb.Top) : 1.0;
          const int32_t ox = ClientToObjX(X, r.Layer), oy = ClientToObjY(Y, r.Layer);
          const TPoint p{RoundEven((ox + pb.Left * sx - r.X1) / sx), RoundEven((oy + pb.Top * sy - r.Y1) / sy)};
          r.Points.insert(r.Points.begin() + chosenSegment_ + 1, p);
          r.PointCapacity = std::max(r.PointCapacity, r.PointCount());
          NormalizePolyline(r);
          chosenSegment_ = -1;
          DoVectorialChanged();
          if (alive.expired()) return;
        }
      }
      Update();
      creatingKind_ = 0;
      draggingGrip_ = 0;
      draggedPoint_ = chosenSegment_ = -1;
      if (interacting_) {
        interacting_ = false;
        Invalidate();
      }
    }
    if (select) {
      double d = 0;
      const int32_t f = FindAnyObjectAt(X, Y, d);
      if (f >= 0) DoObjectClick(f);
      if (alive.expired()) return;
    }
  } else if (Button == mbLeft && downActive_) {
    // A polyline or angle goes on: only this press's state ends.
    downActive_ = false;
  }
  EndObjUndoInteraction();
  ExtensionMouseEvent(X, Y, [&](TIEVExtensionObject& e) { e.MouseUp(Button, Shift, X, Y); });
  if (alive.expired()) return;
  ShowMeasureHint(X, Y);
}

// ---------------------------------------------------------------- drag drawing

// shape: 0 line, 1 box, 2 ellipse.
void TVovidErVect::DrawDragShape(int shape, bool Erase) {
  if (!HandleAllocated()) return;
  const TPoint s = dragStart_, c = dragCurrent_;
  int32_t x1 = s.X, y1 = s.Y, x2 = c.X, y2 = c.Y;
  OrderCorners(x1, y1, x2, y2);
  // Only a shape on show is erased: with pmNot, erasing one that was never
  // drawn would invert the pixels instead.
  if (Erase && !dragShapeShown_) return;
  dragShapeShown_ = !Erase;
  if (Erase && DragPen()->Mode() != pmNot) {
    PaintRect(TRect{x1 - 1, y1 - 1, x2 + 2, y2 + 2});
    return;
  }
  TCanvas* canvas = GetCanvas();
  if (!canvas) return;
  canvas->Pen()->Assign(DragPen());
  canvas->Brush()->SetStyle(bsClear);
  switch (shape) {
    case 0:
      canvas->MoveTo(s.X, s.Y);
      canvas->LineTo(c.X, c.Y);
      break;
    case 1: canvas->Rectangle(x1, y1, x2 + 1, y2 + 1); break;
    default: canvas->Ellipse(x1, y1, x2 + 1, y2 + 1); break;
  }
}

void TVovidErVect::DrawDragLine(bool Erase) { DrawDragShape(0, Erase); }
void TVovidErVect::DrawDragBox(bool Erase) { DrawDragShape(1, Erase); }
void TVovidErVect::DrawDragEllipse(bool Erase) { DrawDragShape(2, Erase); }

// The ruler and the angle being created are drawn antialiased with the
// template's pen over the freshly repainted view.
void TVovidErVect::DrawDragRuler() {
  TCanvas* canvas = HandleAllocated() ? GetCanvas() : nullptr;
  if (!canvas) return;
  canvas->Pen()->SetColor(template_.PenColor);
  canvas->Pen()->SetWidth(std::max(1, template_.PenWidth));
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetMode(pmCopy);
  TIECanvas ie(*canvas, true);
  ie.Line(dragStart_.X, dragStart_.Y, dragCurrent_.X, dragCurrent_.Y);
}

void TVovidErVect::DrawDragAngle() {
  TCanvas* canvas = HandleAllocated() ? GetCanvas() : nullptr;
  const TIEVObjectRecord* a = LiveRecord(creatingObject_);
  if (!canvas || !a) return;
  std::vector<TPoint> pts;
  for (const TPoint& p : a->AnglePoints) {
    if (p.X == IEV_UNSET_POINT) break;
    pts.push_back({ObjToClientX(p.X, a->Layer), ObjToClientY(p.Y, a->Layer)});
  }
  if (pts.size() < 3) pts.push_back(dragCurrent_);
  canvas->Pen()->SetColor(a->PenColor);
  canvas->Pen()->SetWidth(std::max(1, a->PenWidth));
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetMode(pmCopy);
  TIECanvas ie(*canvas, true);
  ie.Polyline(pts);
}
