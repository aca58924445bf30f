// The view's zoom and scrolling operations: the geometry (TIEViewGeometry)
// computes, these fire the events, lock painting and repaint.
#include <algorithm>
#include <cmath>

#include "imaging/view/iescrollbars.h"
#include "imaging/view/voviderview.h"
#include "platform/vcl/timers.h"

namespace {

// Casting an out-of-range double to an integer is undefined in C++, so the limits are tested
// first. The negated comparisons make NaN take the first branch: 3e9 gives INT32_MAX, while -3e9
// and NaN give INT32_MIN.
int32_t ClampToInt(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;  // NaN too
  if (!(v < 2147483648.0)) return INT32_MAX;
  return int32_t(v);
}

int32_t TruncInt(double v) { return ClampToInt(std::trunc(v)); }

// Halves to even, as the view rounds every point it keeps in place.
int32_t RoundInt(double v) { return ClampToInt(std::nearbyint(v)); }

// Callers add in 64 bits and narrow here, so a scroll request beyond the 32-bit range stops at the
// limit instead of wrapping to the opposite sign.
int32_t ClampSum(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool ShowsHorizontal(TScrollStyle s) { return s == ssHorizontal || s == ssBoth; }
bool ShowsVertical(TScrollStyle s) { return s == ssVertical || s == ssBoth; }

}  // namespace

// ---------------------------------------------------------------- events

void TVovidErView::DoViewChange(int32_t change) {
  // The handler may destroy the view, so the token is taken before the call and checked before the
  // member navigator_ is read.
  auto alive = AliveToken();
  if (OnViewChange) OnViewChange(this, change);
  if (!alive.expired() && navigator_) SyncNavigator();
}

void TVovidErView::DoViewChanging(int32_t change, double newValue) {
  if (OnViewChanging) OnViewChanging(this, change, newValue);
}

void TVovidErView::StartFilterDelay(bool zoomNot100) {
  // The conditions guard only the filter delay; the settle counter restarts on each call.
  if (delayZoomFilter_ && zoomFilter_ != rfNone && zoomNot100) filterDelayCounter_ = filterDelayCount_;
  settleCounter_ = settleCount_;
}

// ---------------------------------------------------------------- zoom

// The tail of every zoom setter: apply under a paint lock, lay out twice (the
// second pass sees the scroll bars the first one showed or hid), repaint once.
void TVovidErView::ZoomAndRepaint(const std::function<void()>& apply) {
  LockPaint();
  // If apply or the layout throws, the lock is still released, or the view would stay unpainted
  // from then on.
  try {
    apply();
    for (int pass = 0; pass < 2; ++pass) {
      updateReason_ = 2;
      Update();
    }
    CalcVisibleArea();
    UpdateCoordTables();
  } catch (...) {
    UnlockPaintNoRefresh();
    throw;
  }
  // Released without a refresh because Paint follows directly. OnViewChange comes last, when the
  // lock is gone and the new layout is in place.
  UnlockPaintNoRefresh();
  Paint();
  DoViewChange(1);
}

// Sets both axes and skips the work only when both already match: with X at 100 and Y at 50,
// SetZoom(100) still goes through.
void TVovidErView::SetZoom(double zoom) {
  // An animation left running would keep heading for a target measured in pixels of the old zoom.
  StopSmoothScroll();
  DoViewChanging(2, zoom);
  // Zooms of 0 or below (and NaN) are announced but not applied.
  if (!(zoom > 0) || (zoom == ZoomPercentX() && zoom == ZoomPercentY())) return;
  StartFilterDelay(ZoomPercentX() != 100 || ZoomPercentY() != 100);
  ZoomAndRepaint([&] { ApplyZoom(zoom); });
}

// Compares and changes the X axis alone, so the two axes may end up with different zooms.
void TVovidErView::SetHorizontalZoom(double zoom) {
  StopSmoothScroll();
  DoViewChanging(2, zoom);
  if (!(zoom > 0) || zoom == ZoomPercentX()) return;
  StartFilterDelay(ZoomPercentX() != 100);
  ZoomAndRepaint([&] { ApplyZoomX(zoom); });
}

void TVovidErView::SetVerticalZoom(double zoom) {
  StopSmoothScroll();
  DoViewChanging(2, zoom);
  if (!(zoom > 0) || zoom == ZoomPercentY()) return;
  StartFilterDelay(ZoomPercentY() != 100);
  ZoomAndRepaint([&] { ApplyZoomY(zoom); });
}

void TVovidErView::FitToClient() {
  if (ExtentWidth() == 0 || ExtentHeight() == 0) return;
  // Scroll bars take up client space, so both are hidden before GetFitZoom is evaluated.
  HideHorizontalScrollBar();
  HideVerticalScrollBar();
  SetZoom(GetFitZoom());
}

void TVovidErView::ZoomAroundPoint(int32_t x, int32_t y, bool centre, double zoom) {
  DoViewChanging(2, x);
  DoViewChanging(2, y);
  // The lock spans both the zoom and the scroll, so that the new zoom need not be shown with the
  // old origin.
  LockPaint();
  int32_t nx = 0, ny = 0;
  try {
    // The mapping from client to bitmap depends on the current zoom and origin, so it has to be
    // done before SetZoom changes them.
    const int32_t bx = ClientToBitmapX(x), by = ClientToBitmapY(y);
    SetZoom(zoom);
    // Read back after SetZoom, so a zoom it refuses, such as 0, leaves the scroll computed with
    // the factor really in force.
    const double f = ZoomPercentX() / 100;
    // With centre, the point moves to the middle: column 300 at factor 2 in a view 400 wide gives
    // 600 - 200 = 400. Without it, the point stays near its client position: column 100 at factor
    // 2 and x = 50 gives 200 - 50 + 2 = 152.
    if (centre) {
      nx = TruncInt(bx * f - GetViewWidth() / 2);
      ny = TruncInt(by * f - GetViewHeight() / 2);
    } else {
      // The centring offset is left out: exact only while the image fills the view.
      nx = TruncInt(bx * f - x + f);
      ny = TruncInt(by * f - y + f);
    }
    ScrollTo(nx, ny);
  } catch (...) {
    UnlockPaintNoRefresh();
    throw;
  }
  UnlockPaint();
  CalcVisibleArea();
  UpdateCoordTables();
}

void TVovidErView::ZoomToRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool uniform, bool notify) {
  // The corners are inclusive, so columns 0 to 199 are 200 wide. The sums are 64-bit because right
  // + 1 would overflow at INT32_MAX. Negative corners and sides under two pixels are ignored.
  const int64_t w64 = int64_t(right) + 1 - left, h64 = int64_t(bottom) + 1 - top;
  if (left < 0 || top < 0 || w64 < 2 || h64 < 2) return;
  const double w = double(w64), h = double(h64);
  // The smaller zoom lets the whole rectangle fit: 200 x 100 in a view of 800 x 600 allows 400
  // across and 600 down, so 400 is used.
  double z = std::min(Height() / (h / 100), Width() / (w / 100));
  if (notify && OnZoomIn) OnZoomIn(this, z);
  if (uniform) {
    SetZoom(z);
  } else {
    SetHorizontalZoom(Width() / (w / 100));
    SetVerticalZoom(Height() / (h / 100));
  }
  const double fx = ZoomFactorX(), fy = ZoomFactorY();
  // Half the spare room goes before the rectangle to centre it. With top 50, height 100 and factor
  // 4 in a view 600 high, 200 - (600 - 400) / 2 gives 100.
  ScrollTo(ClampSum(int64_t(TruncInt(left * fx)) - (GetViewWidth() - TruncInt(w * fx)) / 2),
           ClampSum(int64_t(TruncInt(top * fy)) - (GetViewHeight() - TruncInt(h * fy)) / 2));
}

void TVovidErView::ZoomToSelection(bool uniform, bool notify) {
  if (!hasSelection_) return;
  // The corners are copied because Deselect drops the selection they come from. The size test is
  // made here as well as in ZoomToRect, so a selection too small to zoom to is kept.
  const int32_t left = SelectionLeft(), top = SelectionTop(), right = SelectionRight(), bottom = SelectionBottom();
  if (left < 0 || top < 0 || int64_t(right) + 1 - left < 2 || int64_t(bottom) + 1 - top < 2) return;
  Deselect();
  ZoomToRect(left, top, right, bottom, uniform, notify);
}

void TVovidErView::SetZoomFilter(TResampleFilter v) {
  // Stored before the equality test, so the saved filter follows the request even when the active
  // one already matches.
  savedZoomFilter_ = v;
  if (v == zoomFilter_) return;
  zoomFilter_ = v;
  Update();
}

// ---------------------------------------------------------------- scrolling

void TVovidErView::ScrollTo(int32_t x, int32_t y) {
  // Both announcements carry the requested position, before clamping, and are made even if the
  // view then does not move.
  DoViewChanging(0, x);
  DoViewChanging(1, y);
  if (x == ScrollOriginX() && y == ScrollOriginY()) return;
  // A false result ends the scroll here, with no repaint and no OnViewChange.
  if (!ClampAndStoreOrigin(x, y)) return;
  StartFilterDelay(ZoomPercentX() != 100 || ZoomPercentY() != 100);
  // Both flags must be set before Paint, since the buffered picture belongs to the old origin.
  backBufferDirty_ = true;
  fullRepaint_ = true;
  Paint();
  DoViewChange(0);
  if (!HandleAllocated()) return;
  // The scale is tested to avoid dividing by zero. Dividing the origin by it gives the bar
  // position, the reverse of what ConfigureScrollBars sets up.
  if (ShowsHorizontal(scrollBars_) && hScrollScale_ > 0)
    IESetScrollPos(Handle(), win::SB_HORZ, TruncInt(ScrollOriginX() / hScrollScale_), win::TRUE, flatScrollBars_);
  if (ShowsVertical(scrollBars_) && vScrollScale_ > 0)
    IESetScrollPos(Handle(), win::SB_VERT, TruncInt(ScrollOriginY() / vScrollScale_), win::TRUE, flatScrollBars_);
}

// Announces and moves the X axis only; the rest follows the same order as ScrollTo.
void TVovidErView::ScrollToX(int32_t x) {
  DoViewChanging(0, x);
  if (x == ScrollOriginX()) return;
  if (!ClampAndStoreOriginX(x)) return;
  StartFilterDelay(ZoomPercentX() != 100 || ZoomPercentY() != 100);
  backBufferDirty_ = true;
  fullRepaint_ = true;
  Paint();
  DoViewChange(0);
  if (HandleAllocated() && ShowsHorizontal(scrollBars_) && hScrollScale_ > 0)
    IESetScrollPos(Handle(), win::SB_HORZ, TruncInt(ScrollOriginX() / hScrollScale_), win::TRUE, flatScrollBars_);
}

void TVovidErView::ScrollToY(int32_t y) {
  DoViewChanging(1, y);
  if (y == ScrollOriginY()) return;
  if (!ClampAndStoreOriginY(y)) return;
  StartFilterDelay(ZoomPercentX() != 100 || ZoomPercentY() != 100);
  backBufferDirty_ = true;
  fullRepaint_ = true;
  Paint();
  DoViewChange(0);
  if (HandleAllocated() && ShowsVertical(scrollBars_) && vScrollScale_ > 0)
    IESetScrollPos(Handle(), win::SB_VERT, TruncInt(ScrollOriginY() / vScrollScale_), win::TRUE, flatScrollBars_);
}

bool TVovidErView::SmoothScrollRunning() const { return smoothTimer_ && smoothTimer_->Enabled(); }

void TVovidErView::ScrollToSmooth(int32_t x, int32_t y) {
  // A divisor of 0 turns the animation off; it must not reach SmoothScrollStep, which divides by
  // it.
  if (smoothDivisor_ == 0) {
    ScrollTo(x, y);
    return;
  }
  smoothTargetX_ = x;
  smoothTargetY_ = y;
  // A running animation simply heads for the new target.
  if (SmoothScrollRunning()) return;
  // A timer that an earlier animation switched off is still held here and is used again.
  if (!smoothTimer_) smoothTimer_ = std::make_unique<TTimer>(nullptr);
  smoothTimer_->SetInterval(30);
  smoothTimer_->OnTimer = [this](TObject* sender) { SmoothScrollStep(sender); };
  smoothTimer_->SetEnabled(true);
  // The first step is taken at once, without waiting 30 ms for the first tick.
  SmoothScrollStep(this);
}

void TVovidErView::SmoothScrollStep(TObject*) {
  // ScrollTo paints and fires events, and a handler there could let another tick in; the flag
  // stops a step from starting inside a step.
  if (!SmoothScrollRunning() || smoothStepRunning_) return;
  const int32_t ox = ScrollOriginX(), oy = ScrollOriginY();
  const double d = smoothDivisor_;
  // The step may run inside the timer's own tick: the timer is only switched
  // off here and freed by the next stop from outside.
  smoothStepRunning_ = true;
  try {
    // Each step covers 1/d of the remaining distance, so the motion slows down. With d = 4, going
    // from 0 to 100, the origins are 25, 44, 58 and so on.
    ScrollTo(RoundInt(ox - (ox - double(smoothTargetX_)) / d), RoundInt(oy - (oy - double(smoothTargetY_)) / d));
  } catch (...) {
    smoothStepRunning_ = false;
    throw;
  }
  smoothStepRunning_ = false;
  // The animation ends when a step no longer moves the origin, at a scroll limit or when rounding
  // swallows the rest: at 98 of 100 with d = 4, 98.5 rounds to 98. Pressing the mouse button ends
  // it too.
  if ((ScrollOriginX() == ox && ScrollOriginY() == oy) || IEIsPrimaryMouseButtonDown())
    if (smoothTimer_) smoothTimer_->SetEnabled(false);
}

void TVovidErView::StopSmoothScroll() {
  if (!smoothTimer_) return;
  smoothTimer_->SetEnabled(false);
  // A handler run by ScrollTo may call SetZoom and arrive here during a step; the timer must then
  // outlive its own callback.
  if (!smoothStepRunning_) smoothTimer_.reset();
}

void TVovidErView::ScrollVertically(int32_t code, int32_t position) {
  const TIEScrollBarParams& p = *vScrollParams_;
  // A line is one bitmap pixel at the current zoom, at least 1, times LineStep unless that is -1.
  // A PageStep of -1 means a full view, otherwise it counts lines: factor 2.5, LineStep 10 and
  // PageStep 5 give a line of 20 and a page of 100.
  int64_t line = std::max(TruncInt(ZoomFactorY()), 1);
  if (p.LineStep() != -1) line *= p.LineStep();
  const int64_t page = p.PageStep() == -1 ? int64_t(GetViewHeight()) : line * p.PageStep();
  const int64_t origin = ScrollOriginY();
  int32_t maxX = 0, maxY = 0;
  switch (code) {
    // The position is taken as an origin in view pixels, so a caller holding a 0 to 65535 bar
    // position has to scale it first.
    case 0: ScrollToY(position); break;
    case 1:
      GetMaxScroll(maxX, maxY);
      ScrollToY(maxY);
      break;
    case 2: ScrollToY(0); break;
    case 3: ScrollToY(ClampSum(origin + line)); break;
    case 4: ScrollToY(ClampSum(origin - line)); break;
    case 5: ScrollToY(ClampSum(origin + page)); break;
    case 6: ScrollToY(ClampSum(origin - page)); break;
    default: ScrollToY(0); break;
  }
}

void TVovidErView::ScrollHorizontally(int32_t code, int32_t position) {
  const TIEScrollBarParams& p = *hScrollParams_;
  // Same step rules as ScrollVertically, with the X zoom and the view width.
  int64_t line = std::max(TruncInt(ZoomFactorX()), 1);
  if (p.LineStep() != -1) line *= p.LineStep();
  const int64_t page = p.PageStep() == -1 ? int64_t(GetViewWidth()) : line * p.PageStep();
  const int64_t origin = ScrollOriginX();
  int32_t maxX = 0, maxY = 0;
  switch (code) {
    case 0: ScrollToX(position); break;
    case 1:
      GetMaxScroll(maxX, maxY);
      ScrollToX(maxX);
      break;
    case 2: ScrollToX(0); break;
    case 3: ScrollToX(ClampSum(origin + line)); break;
    case 4: ScrollToX(ClampSum(origin - line)); break;
    case 5: ScrollToX(ClampSum(origin + page)); break;
    case 6: ScrollToX(ClampSum(origin - page)); break;
    default: ScrollToX(0); break;
  }
}

void TVovidErView::HandleMouseWheel(int32_t delta, int32_t x, int32_t y, bool horizontal) {
  const TIEMouseWheelParams& p = *wheelParams_;
  if (p.WheelAction() == 0 || autoFit_) return;
  // Only the sign of delta counts, not its size. A positive delta gives -1, which moves towards
  // the origin.
  int32_t d = delta > 0 ? -1 : 1;
  if (p.WheelInvertDirection()) d = -d;
  if (p.WheelAction() == 1) {
    int32_t maxX = 0, maxY = 0;
    GetMaxScroll(maxX, maxY);
    // When only the X axis has room to scroll, a plain wheel turn moves it sideways.
    const bool useX = horizontal || (maxX > 0 && maxY == 0);
    int64_t step;
    // Variation 0 counts WheelValue in bitmap pixels, variation 1 as a percentage of the view: 8
    // in a view 600 high moves 48. The percentage step is at least 1, so small views still scroll.
    if (p.WheelVariation() == 0)
      step = int64_t(d) * p.WheelValue() * std::max(TruncInt(ZoomFactorX()), 1);
    else if (p.WheelVariation() == 1)
      step = int64_t(d) *
             std::max(RoundInt(double(useX ? GetViewWidth() : GetViewHeight()) * p.WheelValue() / 100), 1);
    else
      return;
    if (useX)
      ScrollToX(ClampSum(ScrollOriginX() + step));
    else
      ScrollToY(ClampSum(ScrollOriginY() + step));
  } else if (p.WheelAction() == 2) {
    double z = IEWheelZoom(ZoomPercentX(), d, p.WheelVariation(), p.WheelValue());
    // Comparing the new zoom with the current one picks the event, so an unchanged zoom fires
    // neither.
    if (z > ZoomPercentX() && OnZoomIn) OnZoomIn(this, z);
    if (z < ZoomPercentX() && OnZoomOut) OnZoomOut(this, z);
    if (p.WheelZoomAtCursor())
      ZoomAroundPoint(x, y, false, z);
    else
      SetZoom(z);
  }
}

void TVovidErView::WMMouseWheel(TMessage& m) {
  TIEView::WMMouseWheel(m);
  // The message carries screen coordinates, while zooming at the cursor needs client ones.
  TPoint p = ScreenToClient(TPoint{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)});
  const bool ctrl = win::GetKeyState(win::VK_CONTROL) < 0;
  // The high word is a signed 16-bit value; without the int16_t cast, a backward turn would arrive
  // as a large positive delta. Holding Ctrl makes the wheel horizontal.
  HandleMouseWheel(int32_t(int16_t(m.WParamHi())), p.X, p.Y, ctrl);
}

// ---------------------------------------------------------------- scroll bars

void TVovidErView::SetScrollBars(TScrollStyle v) {
  scrollBars_ = v;
  // ConfigureScrollBars passes over bars that the style leaves out, so those have to be hidden
  // here.
  if (!ShowsVertical(v)) HideVerticalScrollBar();
  if (!ShowsHorizontal(v)) HideHorizontalScrollBar();
  updateReason_ = 4;
  Update();
}

void TVovidErView::SetFlatScrollBars(bool v) {
  if (flatScrollBars_ == v) return;
  flatScrollBars_ = v;
  if (!HandleAllocated()) return;  // CreateWnd applies it to the window when it comes
  win::HWND h = Handle();
  if (!v) {
    win::UninitializeFlatSB(h);
    return;
  }
  IESetScrollRange(h, win::SB_HORZ, 0, 65535, win::TRUE, true);
  IESetScrollRange(h, win::SB_VERT, 0, 65535, win::TRUE, true);
  win::InitializeFlatSB(h);
  // Hiding changes the client size, and the view lays itself out again at
  // once: each flag is cleared first, so that a bar shown again is marked so.
  hScrollShown_ = false;
  IEShowScrollBar(h, win::SB_HORZ, false, true);
  vScrollShown_ = false;
  IEShowScrollBar(h, win::SB_VERT, false, true);
}

void TVovidErView::HideHorizontalScrollBar() {
  if (!hScrollShown_) return;
  hScrollShown_ = false;
  if (HandleAllocated()) IEShowScrollBar(Handle(), win::SB_HORZ, false, flatScrollBars_);
}

void TVovidErView::HideVerticalScrollBar() {
  if (!vScrollShown_) return;
  vScrollShown_ = false;
  if (HandleAllocated()) IEShowScrollBar(Handle(), win::SB_VERT, false, flatScrollBars_);
}

void TVovidErView::ConfigureScrollBars(int32_t maxX, int32_t maxY) {
  if (!HandleAllocated()) return;
  const win::HWND h = Handle();
  const bool flat = flatScrollBars_;
  // The bars always span 0 .. 65535; the scale turns their positions into origins.
  auto configure = [&](int32_t bar, int32_t max, bool& shown, double& scale, bool vertical) {
    // With nothing to scroll, the bar is either kept visible but disabled or hidden; its scale
    // keeps the previous value.
    if (max < 1) {
      if (keepDisabledScrollBars_) {
        shown = true;
        IEEnableScrollBar(h, bar, win::ESB_DISABLE_BOTH, flat);
        IEShowScrollBar(h, bar, true, flat);
      } else if (shown) {
        shown = false;
        IEShowScrollBar(h, bar, false, flat);
      }
      return;
    }
    shown = true;
    const int32_t extent = vertical ? GetViewHeight() : GetViewWidth();
    const int32_t origin = vertical ? ScrollOriginY() : ScrollOriginX();
    // Maps the whole scrollable length onto the bar. A view of 800 with max 2400 gives 3200 /
    // 65536, about 0.0488, so the thumb is 16384 long and origin 1200 sits at 24576.
    scale = (double(extent) + max) / 65536;
    IESetScrollInfo(h, bar, 0, 65535, TruncInt(extent / scale), TruncInt(origin / scale), true, flat);
    IEEnableScrollBar(h, bar, win::ESB_ENABLE_BOTH, flat);
    IEShowScrollBar(h, bar, true, flat);
  };
  if (ShowsHorizontal(scrollBars_)) configure(win::SB_HORZ, maxX, hScrollShown_, hScrollScale_, false);
  if (ShowsVertical(scrollBars_)) configure(win::SB_VERT, maxY, vScrollShown_, vScrollScale_, true);
}
