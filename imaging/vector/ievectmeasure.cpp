// The measure hint: a small box by the mouse with the area or the perimeter
// of the view's polygon selection, or the length of a drag, in MUnit. It is
// drawn straight on the control over what the back buffer put there; what
// it covers is saved and put back when it goes.
#include <cmath>
#include <string>

#include "imaging/core/iedrawing.h"
#include "imaging/core/ietext.h"
#include "imaging/vector/ievect.h"

namespace {

// The polygon selection's separator between sub-polygons.
constexpr int32_t kSeparator = 1048575;

}  // namespace

// True for a drag length hint or for either of the two measuring modes; ShowMeasureHint does
// nothing otherwise.
bool TVovidErVect::HintSwitchedOn() const {
  return dragLengthHint_ || (ObjectInteract & (IEVOI(oiMeasureArea) | IEVOI(oiMeasureLength))) != 0;
}

// With more than two stored points the area comes from the polygon; otherwise it comes from
// counting selected mask pixels. Both are scaled by the unit size of a pixel.
double TVovidErVect::MeasureSelectionArea() {
  const std::vector<TPoint>& pts = SelectionPolygon().Points;
  if (pts.size() > 2) {
    // Shoelace sum; each sub-polygon is closed back to its own first point.
    double sum = 0;
    size_t first = 0;
    // Adds one sub-polygon, the points from first up to but not including end; an empty range adds
    // nothing. For (0,0), (4,0), (4,3), (0,3) the terms are 0, 12, 12 and 0, so the sum is 24 and
    // the area 12 pixels. The casts to double come before the products, which could overflow 32
    // bits.
    const auto close = [&](size_t end) {
      if (end <= first) return;
      for (size_t i = first; i < end; ++i) {
        const TPoint& a = pts[i];
        const TPoint& b = i + 1 < end ? pts[i + 1] : pts[first];
        sum += double(a.X) * b.Y - double(b.X) * a.Y;
      }
    };
    for (size_t i = 0; i < pts.size(); ++i)
      if (pts[i].X == kSeparator) {
        close(i);
        first = i + 1;
      }
    // The last sub-polygon has no separator behind it, so it is closed here.
    close(pts.size());
    // The sign depends on the direction of drawing, so it is dropped once, after summing.
    // Sub-polygons that run in opposite directions therefore subtract from each other.
    return std::fabs(sum) / 2 * UnitSizeX() * UnitSizeY();
  }
  TIEMask& mask = SelectionMask();
  if (mask.BitsPerPixel() != 1 || mask.IsEmpty()) return 0;
  int64_t count = 0;
  // The mask's bounds are inclusive and are clipped to its size, so GetPixel is not asked for a
  // pixel outside.
  const int32_t x1 = std::max(0, mask.X1()), y1 = std::max(0, mask.Y1());
  const int32_t x2 = std::min(mask.Width() - 1, mask.X2()), y2 = std::min(mask.Height() - 1, mask.Y2());
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x)
      if (mask.GetPixel(x, y)) ++count;
  return double(count) * UnitSizeX() * UnitSizeY();
}

double TVovidErVect::MeasurePolygonLength(int32_t X, int32_t Y) {
  const std::vector<TPoint>& pts = SelectionPolygon().Points;
  const double ux = UnitSizeX(), uy = UnitSizeY();
  // The axes are scaled before the distance is taken, because a pixel may be wider than it is high
  // in units.
  const auto seg = [&](const TPoint& a, const TPoint& b) {
    return std::hypot((double(b.X) - a.X) * ux, (double(b.Y) - a.Y) * uy);
  };
  double len = 0;
  size_t first = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (pts[i].X == kSeparator) {
      // At a separator the finished sub-polygon is closed back to its first point, provided it has
      // at least two points. The first point of the next one then starts without a segment from
      // the previous.
      if (i > first + 1) len += seg(pts[i - 1], pts[first]);
      first = i + 1;
      continue;
    }
    if (i > first) len += seg(pts[i - 1], pts[i]);
  }
  const bool open = PolygonInProgress();
  // A polygon still being drawn stays open. A finished one gets its closing side, except when just
  // two points are stored, so a single line is measured once and not there and back. After a
  // trailing separator first equals the size and nothing is added.
  if (!open && pts.size() > 2 && pts.size() > first + 1) len += seg(pts.back(), pts[first]);
  // While the polygon is being drawn, the stretch from its last point to the mouse counts too. The
  // mouse is converted to bitmap coordinates first, through the current layer if there is one, to
  // match the stored points.
  if (open && MeasureLiveSegment && !pts.empty() && pts.back().X != kSeparator) {
    TIELayer* cur = GetCurrentLayer();
    const TPoint m = cur ? TPoint{cur->ClientToBitmapX(X), cur->ClientToBitmapY(Y)}
                         : TPoint{ClientToBitmapX(X), ClientToBitmapY(Y)};
    len += seg(pts.back(), m);
  }
  return len;
}

double TVovidErVect::MeasureValue(int32_t X, int32_t Y, bool& area) {
  area = false;
  if (ObjectInteract & IEVOI(oiMeasureArea)) {
    area = true;
    return MeasureSelectionArea();
  }
  if (ObjectInteract & IEVOI(oiMeasureLength)) return MeasurePolygonLength(X, Y);
  // Without a measuring mode the value is the length of the drag. The 1 counts both end pixels:
  // from 10 to 19 is 10 pixels, which are then scaled by the inverse zoom and the unit size.
  const double dx = (double(X) - dragStart_.X + 1) * UnitSizeX() * ZoomInverseX();
  const double dy = (double(Y) - dragStart_.Y + 1) * UnitSizeY() * ZoomInverseY();
  return std::sqrt(dx * dx + dy * dy);
}

void TVovidErVect::ShowMeasureHint(int32_t X, int32_t Y) {
  if (!HintSwitchedOn()) return;
  // Either handler below may destroy the view, so the token is tested after each call before
  // another member is used.
  auto alive = AliveToken();
  bool area = false;
  double value = MeasureValue(X, Y, area);
  // A zero (a polygon not begun yet) keeps showing what was measured last.
  if (value == 0) value = lastMeasure_;
  lastMeasure_ = value;
  std::string text = IEFloatToStrF(value, ffFixed, floatPrecision_, floatDigits_) + " " + IEUnitText(mUnit_);
  // The two bytes are the UTF-8 form of the superscript two, for square units.
  if (area) text += "\xC2\xB2";
  if (OnMeasureHint) OnMeasureHint(this, text, value);
  if (alive.expired()) return;
  if (OnPresentMeasure) OnPresentMeasure(this, text, value, area ? ievtAREA : ievtLENGTH);
  if (alive.expired()) return;
  measureText_ = text;
  // The handlers and the stored text are served even when there is no canvas to draw on.
  if (!HandleAllocated() || !GetCanvas()) return;
  int32_t x = std::max(X, 0), y = std::max(Y, 0);
  if (!measureSaved_) measureSaved_ = std::make_unique<TBitmap>();
  IEDrawTextBox(*GetCanvas(), x, y, text, MeasureHintFont(), MeasureHintBrush(), *measureSaved_, Width(), Height(),
                MeasureHintLightColor, MeasureHintShadowColor);
  measurePos_ = {x, y};
  // The box's size is known from the saved background, so the rectangle can be set only after the
  // text box is drawn.
  measureRect_ = {x, y, x + measureSaved_->Width(), y + measureSaved_->Height()};
  measureShown_ = true;
}

// Puts the saved background back where the hint was drawn, then drops it. Calling this while no
// hint is shown does nothing.
void TVovidErVect::HideMeasureHint() {
  if (!measureShown_) return;
  measureShown_ = false;
  if (measureSaved_ && measureSaved_->Width() >= 2 && HandleAllocated() && GetCanvas())
    GetCanvas()->Draw(measurePos_.X, measurePos_.Y, measureSaved_.get());
  measureSaved_.reset();
  measureRect_ = {};
}

void TVovidErVect::RefreshMeasureHint(int32_t X, int32_t Y) {
  // The old hint must go first, or the new one would save the old box as part of its background.
  HideMeasureHint();
  ShowMeasureHint(X, Y);
}

void TVovidErVect::RefreshMeasureHint() {
  if (measureShown_) RefreshMeasureHint(lastMouse_.X, lastMouse_.Y);
}

void TVovidErVect::OverlaysAfterPaint() {
  dragShapeShown_ = false;
  const bool was = measureShown_;
  // The paint has already replaced the pixels under the hint, so the saved background is stale and
  // is discarded without being drawn back. The hint is then drawn afresh at the last mouse
  // position, unless a filter delay is running; in that case it stays hidden.
  measureShown_ = false;
  measureSaved_.reset();
  measureRect_ = {};
  if (was && FilterDelayCounter() == 0) ShowMeasureHint(lastMouse_.X, lastMouse_.Y);
}
