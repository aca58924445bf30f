// Where the grips of a selected object lie in client pixels. Drawing the
// grips and finding the grip under the mouse both start from here, so that
// what the user sees is what the mouse hits.
//
//   1 ----- 8 ----- 4        1 (X1, Y1)   2 (X2, Y2)   3 centre diamond
//   |               |        4 (X2, Y1)   5 (X1, Y2)
//   6       3       7        6, 7 middles of the left and right edges
//   |               |        8, 9 middles of the top and bottom edges
//   5 ----- 9 ----- 2        10..12 the points of an angle
#include <algorithm>

#include "imaging/vector/ievect.h"

namespace {

int32_t ClampClient(int32_t v) { return std::clamp(v, -IEV_CLIENT_LIMIT, IEV_CLIENT_LIMIT); }

bool HasBoxGrips(uint8_t kind) { return kind != ieskLine && kind != ieskRuler && kind != ieskLabelLine; }

}  // namespace

int32_t TVovidErVect::MapObjX(int32_t v, int32_t layer) { return ClampClient(ObjToClientX(v, layer)); }

int32_t TVovidErVect::MapObjY(int32_t v, int32_t layer) { return ClampClient(ObjToClientY(v, layer)); }

TRect TVovidErVect::ObjectClientBox(int32_t hobj) {
  TIEVObjectRecord* o = GetObjectRecord(hobj);
  if (!o) return TRect{};
  return TRect{MapObjX(o->X1, o->Layer), MapObjY(o->Y1, o->Layer), MapObjX(o->X2, o->Layer),
               MapObjY(o->Y2, o->Layer)};
}

std::vector<TVovidErVect::TIEVGripPoint> TVovidErVect::ObjectGripPoints(int32_t hobj) {
  std::vector<TIEVGripPoint> grips;
  TIEVObjectRecord* o = GetObjectRecord(hobj);
  if (!o) return grips;
  if (o->Kind == ieskAngle) {
    for (int32_t i = 0; i < 3; ++i) {
      const TPoint& p = o->AnglePoints[size_t(i)];
      if (p.X == IEV_UNSET_POINT) break;
      grips.push_back({10 + i, TPoint{MapObjX(p.X, o->Layer), MapObjY(p.Y, o->Layer)}});
    }
    return grips;
  }
  const TRect b = ObjectClientBox(hobj);
  const int32_t x1 = b.Left, y1 = b.Top, x2 = b.Right, y2 = b.Bottom;
  grips.push_back({1, TPoint{x1, y1}});
  grips.push_back({2, TPoint{x2, y2}});
  // Middles truncate towards zero; the sums stay in range by the clamp.
  const int32_t mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
  if (HasBoxGrips(o->Kind)) {
    grips.push_back({4, TPoint{x2, y1}});
    grips.push_back({5, TPoint{x1, y2}});
    grips.push_back({6, TPoint{x1, my}});
    grips.push_back({7, TPoint{x2, my}});
    grips.push_back({8, TPoint{mx, y1}});
    grips.push_back({9, TPoint{mx, y2}});
  }
  if (CenterGrip) {
    const int32_t l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), btm = std::max(y1, y2);
    grips.push_back({3, TPoint{(l + r) / 2, (t + btm) / 2}});
  }
  return grips;
}
