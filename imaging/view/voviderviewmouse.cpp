// TVovidErView: mouse and keyboard interaction. MouseInteract chooses what
// the mouse does: zoom clicks, drag scrolling, following the mouse, and moving,
// resizing and rotating layers with an on-screen hint. Every handler runs the
// inherited one first (which fires the application's event), then acts.
//
// An interaction starts at mouse-down, is carried by the captured mouse and
// ends at mouse-up. Layer drags work on the raw mouse position: positions
// clamped to the current layer's drawn rectangle would hold a grip or a
// dragged layer at the old edge, so they serve only the click test.
//
// The selection modes shape the selection of voviderviewselect.cpp: a press
// starts a rectangle, ellipse, polygon point or lasso, grabs a grip or the
// selected area; moves shape or move it; the release finishes it into the mask.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "imaging/core/iegeometry.h"
#include "imaging/core/iepoints.h"
#include "imaging/core/ietext.h"
#include "imaging/processing/iealphabounds.h"
#include "imaging/core/ieresample.h"
#include "imaging/core/ierotate.h"
#include "imaging/processing/voviderproccomp.h"
#include "imaging/view/voviderview.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"

namespace {

// Unlike std::clamp, this keeps a defined result when hi lies below lo: Clamp(5, 0, -1) gives -1.
// The low end is tested first.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }


// Folds the items into one mask at compile time, so that the constants and the rule table below
// can be constexpr.
constexpr TIEMouseInteract Bits(std::initializer_list<TIEMouseInteractItems> items) {
  TIEMouseInteract r = 0;
  for (TIEMouseInteractItems i : items) r |= IEMI(i);
  return r;
}

constexpr TIEMouseInteract kLayerModes = Bits({miMoveLayers, miResizeLayers, miRotateLayers});
// miSelectZoom is left out: hovering in that mode shows no grip or move cursors, and
// SelectionMouseUp handles its release separately.
constexpr TIEMouseInteract kSelectionFeedbackModes =
    Bits({miSelect, miSelectPolygon, miSelectCircle, miSelectMagicWand, miSelectLasso});

// SetMouseInteract keeps, of the value asked for, the bits of the first rule
// that matches. The first eight rules look at the bits the old value lacked,
// the layer rules at the new value alone.
struct TInteractRule {
  // True tests the bits that were just added; false tests the whole new value, so the rule also
  // applies to a bit that was set before.
  bool onlyNew;
  TIEMouseInteractItems test;
  TIEMouseInteract keep;
};
// The order is the priority, since the first match ends the search. Going from miScroll to
// miScroll|miSelect adds miSelect alone, so the second rule matches and drops miScroll: the newly
// asked mode wins. Among the layer rules rotation comes first, so rotate|move|resize loses resize.
// A value that matches no rule is stored as it is.
constexpr TInteractRule kInteractRules[] = {
    {true, miScroll, Bits({miZoom, miScroll, miMovingScroll})},
    {true, miSelect, Bits({miZoom, miSelect, miMovingScroll})},
    {true, miSelectPolygon, Bits({miSelectPolygon, miMovingScroll})},
    {true, miSelectCircle, Bits({miZoom, miSelectCircle, miMovingScroll})},
    {true, miSelectLasso, Bits({miZoom, miSelectLasso, miMovingScroll})},
    {true, miSelectZoom, Bits({miZoom, miSelectZoom, miMovingScroll})},
    {true, miZoom,
     Bits({miZoom, miScroll, miSelect, miSelectCircle, miSelectZoom, miSelectLasso, miMovingScroll})},
    {true, miSelectMagicWand, Bits({miSelectMagicWand, miMovingScroll})},
    {false, miRotateLayers, Bits({miMoveLayers, miRotateLayers, miMovingScroll})},
    {false, miMoveLayers, Bits({miMoveLayers, miResizeLayers, miMovingScroll})},
    {false, miResizeLayers, Bits({miMoveLayers, miResizeLayers, miMovingScroll})},
};

// The rotation centre and ieNone fall to the default cursor.
TCursor GripCursor(TIEGrip grip) {
  switch (grip) {
    case ieTopRight: case ieBottomLeft: return crIEMoveNESW;
    case ieLeftSide: case ieRightSide: return crIEMoveWE;
    case ieTopSide: case ieBottomSide: return crIEMoveNS;
    case ieTopLeft: case ieBottomRight: return crIEMoveNWSE;
    default: return crIEDefault;
  }
}

// Cursors around a layer during rotation, by the quadrant around its centre.
constexpr TCursor crIERotateLeftBelow = 1811, crIERotateRightAbove = 1812, crIERotateRightBelow = 1813,
                  crIERotateLeftAbove = 1814;

// Relies on the four corners being consecutive in TIEGrip, the same order in which GetGripRects
// lists them and GripAt numbers them.
bool IsCorner(TIEGrip g) { return g >= ieTopLeft && g <= ieBottomLeft; }

}  // namespace

// ---------------------------------------------------------------- MouseInteract
void TVovidErView::SetMouseInteract(TIEMouseInteract v) {
  // An unchanged value stops here, so the baking or cropping at the end does not run again.
  if (v == mouseInteract_) return;
  // A polygon still being drawn is closed while the old mode is in force: its last point goes,
  // then any separators left at the end, and what remains is finished into an emptied mask.
  if (polygonInProgress_ && (mouseInteract_ & IEMI(miSelectPolygon))) {
    RemoveLastPoint();
    while (polygon_.LastIsSeparator()) RemoveLastPoint();
    mask_->Clear();
    FinishSelection();
    polygonInProgress_ = false;
    Invalidate();
  }
  // The bits that are in v but not in the old value; dropping a mode adds nothing here.
  const TIEMouseInteract added = TIEMouseInteract(v & ~mouseInteract_);
  TIEMouseInteract stored = v;
  for (const TInteractRule& rule : kInteractRules) {
    const TIEMouseInteract tested = rule.onlyNew ? added : v;
    if (tested & IEMI(rule.test)) {
      stored = TIEMouseInteract(v & rule.keep);
      break;
    }
  }
  // The mode is stored before the layers are touched. Without miRotateLayers every pending
  // rotation is baked into the pixels (-1 means all layers), so going from rotating to moving
  // makes a layer turned by 30 degrees permanent, with its angle back at 0.
  mouseInteract_ = stored;
  if (!(stored & IEMI(miRotateLayers)))
    BakeLayerRotation(-1);
  else if (CropLayersToAlphaOnRotate)
    CropLayersToAlpha(-1);
}

// ---------------------------------------------------------------- helpers
void TVovidErView::BeginClientAreaSelectionBase() {
  // Calls nest. The outermost one alone saves the application's base: a second call finds the
  // depth at 1 and must not overwrite the saved value with iesbClientArea.
  if (selectionBaseDepth_++ == 0) savedSelectionBase_ = selectionBase_;
  selectionBase_ = iesbClientArea;
}

// Undoes one Begin; the base comes back when the depth returns to 0. A call without a matching
// Begin does nothing.
void TVovidErView::EndClientAreaSelectionBase() {
  if (selectionBaseDepth_ > 0 && --selectionBaseDepth_ == 0) selectionBase_ = savedSelectionBase_;
}

// Runs an application event with the selection base the application chose, although a mouse
// handler has switched to client coordinates. Outside such a handler there is nothing to swap and
// the event runs directly.
void TVovidErView::WithCallerSelectionBase(const std::function<void()>& event) {
  if (selectionBaseDepth_ == 0) {
    event();
    return;
  }
  // The swap back is done by the scope exit, so it also happens when the event throws.
  selectionBase_ = savedSelectionBase_;
  // What the handler sets is the application's value from now on.
  TScopeExit back([this] {
    savedSelectionBase_ = selectionBase_;
    selectionBase_ = iesbClientArea;
  });
  event();
}

void TVovidErView::DoLayerNotify(int32_t layer, TIELayerEvent event) {
  if (!OnLayerNotify) return;
  WithCallerSelectionBase([&] { OnLayerNotify(this, layer, event); });
}

// DrawnRect includes its right and bottom edges, and the limits lie one past them: with Left 10
// and Right 109, x is held within 10 to 110. Without a current layer the point passes through
// unchanged.
TPoint TVovidErView::ClampToCurrentLayer(int32_t x, int32_t y) {
  if (currentLayer_ < 0 || currentLayer_ >= GetLayerCount()) return {x, y};
  const TRect& r = layers_[size_t(currentLayer_)]->DrawnRect;
  return {Clamp(x, r.Left, r.Right + 1), Clamp(y, r.Top, r.Bottom + 1)};
}

// The index must be valid, as GetGripRects gets the layer through GetLayer, which throws
// EListError otherwise. With a centre at 50 and a grip size of 4 the square runs from 46 to 54,
// and the mean gives 50 again.
TPoint TVovidErView::LayerRotationCenterClient(int32_t index) {
  // The centre of the rotation-centre grip square is the centre itself.
  const TRect r = GetGripRects(index)[8];
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Scrolling by dx moves the picture the other way on screen, hence the subtraction. downRaw_ and
// downOrigin_ stay, since drag scrolling measures from the press itself; downClampedImage_ is
// moved by AutoScrollToCursor.
void TVovidErView::ShiftMouseAnchors(int32_t dx, int32_t dy) {
  lastRaw_.X -= dx;
  lastRaw_.Y -= dy;
  lastClamped_.X -= dx;
  lastClamped_.Y -= dy;
  downClampedLayer_.X -= dx;
  downClampedLayer_.Y -= dy;
}

// One scroll step towards a cursor outside the image area. The cursor cannot
// move while this runs, so looping until it is inside would always run to the
// image's edge: each mouse move outside scrolls one step instead.
bool TVovidErView::AutoScrollToCursor() {
  win::POINT sp{};
  if (!win::GetCursorPos(&sp)) return false;
  const TPoint p = ScreenToClient(sp);
  // The edges of the drawn picture, both inclusive and in client coordinates.
  const int32_t left = ImageOffsetX(), right = ImageOffsetX() + DrawnWidth() - 1;
  const int32_t top = ImageOffsetY(), bottom = ImageOffsetY() + DrawnHeight() - 1;
  // The signed distance outside the picture, 0 inside. With edges 0 and 799, a cursor at 810 gives
  // 11 and one at -5 gives -5.
  const int32_t dx = p.X < left ? p.X - left : p.X > right ? p.X - right : 0;
  const int32_t dy = p.Y < top ? p.Y - top : p.Y > bottom ? p.Y - bottom : 0;
  if (dx == 0 && dy == 0) return false;
  TValueScope suppress(suppressSelectionDrawing_, true);
  const int32_t ox = ScrollOriginX(), oy = ScrollOriginY();
  ScrollTo(ox + dx, oy + dy);
  // The origin is read back because the scroll can come out shorter than asked; if nothing moved,
  // the anchors must stay put.
  const int32_t ax = ScrollOriginX() - ox, ay = ScrollOriginY() - oy;
  if (ax == 0 && ay == 0) return false;
  // The anchors follow the picture by what was really scrolled, so that the
  // next drag step measures from the same picture point.
  downClampedImage_.X -= ax;
  downClampedImage_.Y -= ay;
  ShiftMouseAnchors(ax, ay);
  return true;
}

// ---------------------------------------------------------------- mouse-down
void TVovidErView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The inherited call fires the application's event, which may free the view. Once the token has
  // expired no member may be touched, so it is checked after calls that can run a handler.
  auto alive = AliveToken();
  TIEView::MouseDown(Button, Shift, X, Y);
  if (alive.expired()) return;
  // VCL's SetFocus raises an exception on a control that cannot take the focus, so both conditions
  // are tested first.
  if (TCustomForm* form = GetParentForm(); form && form->Visible() && CanFocus()) SetFocus();

  if (Button == mbRight && Shift.Contains(ssLeft)) {
    // Ignored, and so is its release; the left drag's saved filter stays.
    ignoreRightUp_ = true;
    return;
  }
  // A new right press on its own clears a flag left by an earlier one, or its release would be
  // swallowed.
  if (Button == mbRight) ignoreRightUp_ = false;
  // Saved before the early return below, because MouseUp restores the filter even for a button
  // that starts nothing here.
  savedZoomFilter_ = zoomFilter_;
  layerMoved_ = false;

  const TIEMouseInteract mi = mouseInteract_;
  const bool rightSelectsLayers = (selectionOptions_ & IESO(iesoRightButtonSelectLayers)) != 0;
  // The left button goes on in every mode. The right one goes on for zooming or for selecting
  // layers, the middle one in zoom mode alone.
  if (Button != mbLeft && !(mi & IEMI(miZoom)) && !(Button == mbRight && rightSelectsLayers)) return;
  // With the delay on, the picture is drawn without a filter until the release puts the saved one
  // back. Scroll mode keeps its filter.
  if (!(mi & IEMI(miScroll)) && delayZoomFilter_) zoomFilter_ = rfNone;

  // From here on selection coordinates count in the client area; the scope exit ends that on every
  // way out.
  BeginClientAreaSelectionBase();
  TScopeExit endBase([this, &alive] {
    if (!alive.expired()) EndClientAreaSelectionBase();
  });

  // The upper limits lie one past the last drawn pixel, as in ClampToCurrentLayer.
  downClampedImage_ = {Clamp(X, ImageOffsetX(), ImageOffsetX() + DrawnWidth()),
                       Clamp(Y, ImageOffsetY(), ImageOffsetY() + DrawnHeight())};
  downClampedLayer_ = ClampToCurrentLayer(X, Y);
  downRaw_ = {X, Y};
  lastRaw_ = downRaw_;
  lastClamped_ = downClampedLayer_;
  // Together with downRaw_ this fixes the start of a scroll drag. Later positions are worked out
  // from the start, not from the previous step, so rounding does not add up.
  downOrigin_ = {ScrollOriginX(), ScrollOriginY()};

  // Read before SelectionMouseDown, which may add points of its own.
  downPointCount_ = polygon_.Count();
  if (Button == mbLeft) {
    SelectionMouseDown(Shift, downClampedLayer_.X, downClampedLayer_.Y);
    if (alive.expired()) return;
  }

  // No drag target is set at first, and the branches below choose at most one: a resize grip, the
  // rotation centre, a rotation or a move. LayerDragStep relies on that.
  movingLayer_ = rotatingLayer_ = rotationCenterLayer_ = -1;
  layerGrip_ = ieNone;
  if ((Button == mbLeft || (Button == mbRight && rightSelectsLayers)) && (mi & kLayerModes)) {
    layerStarted_ = false;
    TIELayer* cur = GetCurrentLayer();
    // A locked layer offers no grips.
    if ((mi & IEMI(miResizeLayers)) && cur && !cur->Locked) layerGrip_ = GripAt(X, Y);
    // The rotation centre is no resize grip; clearing it lets the rotation branch take the press.
    if (layerGrip_ == ieRotationCenter) layerGrip_ = ieNone;
    if (layerGrip_ != ieNone) {
      // Resizing works on an upright rectangle, so rotations are baked first. Baking changes the
      // layer's size and position, hence the start rectangle is read only afterwards.
      BakeLayerRotation(-1);
      cur = GetCurrentLayer();
      // Kept unchanged for the whole drag: ResizeLayerByGrip measures the aspect ratio from it.
      resizeStartRect_ = cur->DrawnRect;
      resizeStartCorners_ = cur->Corners;
      DoLayerNotify(currentLayer_, ielBeginResizing);
    } else if (mi & (IEMI(miMoveLayers) | IEMI(miRotateLayers))) {
      const bool rotate = (mi & IEMI(miRotateLayers)) != 0;
      // The centre grip is tested before the outside test, because the centre may lie outside the
      // layer. A press outside the current layer turns it; a press inside falls through to
      // selecting and moving.
      if (rotate && GripAt(X, Y) == ieRotationCenter) {
        rotationCenterLayer_ = currentLayer_;
      } else if (rotate && cur && !IsPointInLayer(X, Y, currentLayer_)) {
        rotatingLayer_ = currentLayer_;
        rotationAngle_ = cur->Rotation();
      } else {
        // The topmost layer under the mouse. The raw position is needed, since a clamped one could
        // not leave the current layer's rectangle to reach another layer.
        const int32_t hit = LayerIndexAt(X, Y, true);
        if (hit >= 0) {
          SetCurrentLayer(hit);
          movingLayer_ = currentLayer_;
          DoLayerNotify(currentLayer_, ielSelected);
          DoLayerNotify(currentLayer_, ielBeginMoving);
          // The layer is fetched again because the two events may have changed the layer list. A
          // locked layer is selected too, but gets no move cursor.
          if (TIELayer* moving = GetCurrentLayer(); moving && !moving->Locked) ApplyCursor(crIEMoveAll);
        }
      }
    }
  }

  // The same condition as in MouseUp, which puts the normal cursor back.
  if (Button == mbLeft && (mi & IEMI(miScroll)) && CanScroll()) ApplyCursor(crIEHand);
}

// ---------------------------------------------------------------- mouse-move
void TVovidErView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  auto alive = AliveToken();
  TIEView::MouseMove(Shift, X, Y);
  if (alive.expired()) return;
  BeginClientAreaSelectionBase();
  TScopeExit endBase([this, &alive] {
    if (!alive.expired()) EndClientAreaSelectionBase();
  });
  const TPoint clamped = ClampToCurrentLayer(X, Y);
  const TIEMouseInteract mi = mouseInteract_;
  // With the mouse captured a button is held and this is a drag; otherwise it is a hover.
  const bool captured = MouseCapture();

  if (captured) {
    if (mi & IEMI(miScroll)) {
      // With the origin at 200, the press at 100, the mouse at 130 and a factor of 2, the new
      // origin is 200 - 60 = 140: the picture follows the mouse.
      ScrollTo(downOrigin_.X - IETrunc((X - downRaw_.X) * scrollDragFactor_),
               downOrigin_.Y - IETrunc((Y - downRaw_.Y) * scrollDragFactor_));
    } else if (!SelectionMouseMove(Shift, clamped.X, clamped.Y)) {
      // Reached when no selection interaction took the move. Layer steps get the raw position, the
      // selection the clamped one.
      LayerDragStep(Shift, X, Y);
    }
  } else if (polygonInProgress_ && !lassoMode_) {
    // The band is drawn at its old end before rubberBandPos_ changes and at its new end
    // afterwards, so the two calls must stay on either side of the update.
    DrawPolygonRubberBand();
    int32_t px = clamped.X, py = clamped.Y;
    // Snapping needs an earlier point of the same shape, which an empty list or one ending in a
    // separator does not have.
    if ((Shift.Contains(ssAlt) || ConstrainShapes) && !polygon_.Points.empty() && !polygon_.LastIsSeparator()) {
      if (TIELayer* cur = GetCurrentLayer())
        IESnapTo45Degrees(cur->BitmapToClientX(polygon_.Points.back().X),
                          cur->BitmapToClientY(polygon_.Points.back().Y), px, py);
    }
    rubberBandPos_ = {px, py};
    DrawPolygonRubberBand();
    FireSelection(OnSelectionChanging);
  } else {
    LayerCursorFeedback(Shift, X, Y);
  }
  if (alive.expired()) return;

  // Windows also sends mouse moves when the position is unchanged; comparing with the last
  // position keeps those from scrolling.
  if ((mi & IEMI(miMovingScroll)) && !captured && (X != lastRaw_.X || Y != lastRaw_.Y)) {
    int32_t maxX = 0, maxY = 0;
    GetMaxScroll(maxX, maxY);
    const int32_t vw = GetViewWidth(), vh = GetViewHeight();
    if (vw > 0 && vh > 0) {
      // Both ends are reached a little before the edges of the view.
      const int32_t tx = IETrunc((double(Clamp(X, 0, vw - 1)) / vw - 0.02) * 1.05 * maxX);
      // In a view 1000 high, Y = 20 gives 0 and Y = 973 already exceeds maxY, so the targets run
      // from slightly below 0 to slightly above the maximum.
      const int32_t ty = IETrunc((double(Clamp(Y, 0, vh - 1)) / vh - 0.02) * 1.05 * maxY);
      ScrollToSmooth(tx, ty);
    }
  }

  // The mask is in bitmap pixels, so the position is converted through the current layer first. An
  // empty mask fires nothing.
  if (OnMouseInSel && mask_ && !mask_->IsEmpty()) {
    if (TIELayer* cur = GetCurrentLayer();
        cur && mask_->IsPointInside(cur->ClientToBitmapX(clamped.X), cur->ClientToBitmapY(clamped.Y)))
      WithCallerSelectionBase([&] { OnMouseInSel(this); });
  }

  // Updated last: the drag step and the movement test above need the positions of the previous
  // move.
  lastClamped_ = clamped;
  lastRaw_ = {X, Y};
}

// Carries out one step of the drag that MouseDown chose, on the current layer. Moves and rotations
// use the change since the last mouse position, while the rotation centre is placed directly at
// the mouse.
void TVovidErView::LayerDragStep(TShiftState Shift, int32_t x, int32_t y) {
  TIELayer* cur = GetCurrentLayer();
  if (!cur) return;
  // With save-undo on, one entry before the first step of a drag.
  const auto saveUndoOnce = [this](TIEUndoSource source) {
    if (SaveUndoOnLayerChange && !layerStarted_) GetProc()->SaveUndo(source);
  };
  if (movingLayer_ >= 0) {
    if (cur->Locked) return;
    saveUndoOnce(ieuLayer);
    layerStarted_ = true;
    // Scrolling comes before the position is worked out, because it shifts lastRaw_ along with the
    // picture.
    AutoScrollToCursor();
    // Both mouse positions are converted before they are subtracted, which gives the step in
    // bitmap pixels. At 50% zoom a move from 100 to 110 reads as 200 to 220, so a layer at 5 goes
    // to 25.
    const int32_t nx = ClientToBitmapX(x) + cur->PosX - ClientToBitmapX(lastRaw_.X);
    const int32_t ny = ClientToBitmapY(y) + cur->PosY - ClientToBitmapY(lastRaw_.Y);
    // Once set it stays set until the release, so MouseUp reports ielMoved even if the layer is
    // dragged back to its start.
    if (nx != cur->PosX || ny != cur->PosY) layerMoved_ = true;
    cur->PosX = nx;
    cur->PosY = ny;
    hintText_ = "X=" + std::to_string(cur->PosX) + " Y=" + std::to_string(cur->PosY);
    hintTemplate_ = "X=000 Y=000";
    hintPos_ = {x, y};
    refreshOnlyLayer_ = cur;
    Update();
    DoLayerNotify(currentLayer_, ielMoving);
  } else if (layerGrip_ != ieNone) {
    if (cur->Locked) return;
    // The ratio is height over width, measured before the first change: 200 x 100 gives 0.5. The
    // undo entry must also come before that change, and layerStarted_ keeps both from being
    // repeated.
    if (!layerStarted_) {
      saveUndoOnce(ieuLayer);
      const int32_t w = cur->GetWidth();
      resizeAspect_ = w > 0 ? double(cur->GetHeight()) / w : 1.0;
      layerStarted_ = true;
    }
    AutoScrollToCursor();
    ResizeLayerByGrip(x, y, Shift.Contains(ssAlt) || ConstrainShapes);
    hintText_ = std::to_string(cur->GetWidth()) + " x " + std::to_string(cur->GetHeight());
    hintTemplate_ = "0000 x 0000";
    hintPos_ = {x, y};
    refreshOnlyLayer_ = cur;
    Update();
    DoLayerNotify(currentLayer_, ielResizing);
  } else if (rotationCenterLayer_ >= 0) {
    // The centre is stored as a fraction of the bitmap, 50 of 200 pixels being 0.25, so it holds
    // at another display size. An empty bitmap would mean a division by zero.
    const int32_t bw = cur->Bitmap ? cur->Bitmap->GetWidth() : 0;
    const int32_t bh = cur->Bitmap ? cur->Bitmap->GetHeight() : 0;
    if (bw <= 0 || bh <= 0) return;
    cur->RotationCenterX = double(cur->ClientToBitmapX(x)) / bw;
    cur->RotationCenterY = double(cur->ClientToBitmapY(y)) / bh;
    hintText_ = "X=" + std::to_string(IETrunc(cur->GetWidth() * cur->RotationCenterX)) +
                " Y=" + std::to_string(IETrunc(cur->GetHeight() * cur->RotationCenterY));
    hintTemplate_ = "X=000 Y=000";
    hintPos_ = {x, y};
    refreshOnlyLayer_ = cur;
    Update();
  } else if (rotatingLayer_ >= 0) {
    if (cur->Locked) return;
    saveUndoOnce(ieuFullLayer);
    layerStarted_ = true;
    // Four bitmap pixels of mouse movement make one degree.
    double dx = (ClientToBitmapX(x) - ClientToBitmapX(lastRaw_.X)) / 4.0;
    double dy = (ClientToBitmapY(y) - ClientToBitmapY(lastRaw_.Y)) / 4.0;
    // Turning follows the mouse around the centre: moving right above it or
    // down right of it turns clockwise.
    const TPoint c = LayerRotationCenterClient(currentLayer_);
    // The signs flip by the side of the centre the mouse is on, and clockwise counts as negative:
    // 8 pixels to the right above the centre change the angle by -2.
    if (x > c.X) dy = -dy;
    if (y < c.Y) dx = -dx;
    // The angle adds up unsnapped, so steps smaller than the snap step are not lost. With a snap
    // step of 15, an angle of 32 shows as 30 and -32 as -30, as the cut goes towards zero.
    rotationAngle_ += dx + dy;
    if (Shift.Contains(ssShift) && RotationSnapStep > 0)
      cur->SetRotation(std::trunc(rotationAngle_ / RotationSnapStep) * RotationSnapStep);
    else
      cur->SetRotation(rotationAngle_);
    hintText_ = IEFloatToStrDot(cur->Rotation()) + "\u00B0";
    hintTemplate_ = "0000\u00B0";
    hintPos_ = {x, y};
    refreshOnlyLayer_ = cur;
    Update();
    DoLayerNotify(currentLayer_, ielRotating);
  }
}

// The current layer's new size and place while a grip is dragged to (x, y).
// The drawn rectangle at the start (L, T, R, B) and the aspect ratio r give
// the point that keeps the ratio; positions are layer-0 bitmap pixels.
void TVovidErView::ResizeLayerByGrip(int32_t x, int32_t y, bool keep) {
  TIELayer* cur = GetCurrentLayer();
  if (!cur) return;
  // The size before this step; the cases below need it after Width or Height has changed.
  const int32_t W0 = cur->GetWidth(), H0 = cur->GetHeight();
  const int32_t L = resizeStartRect_.Left, T = resizeStartRect_.Top;
  const int32_t R = resizeStartRect_.Right, B = resizeStartRect_.Bottom;
  const double r = resizeAspect_;
  // The mouse in bitmap pixels, f across and g down; h and l are the same for the previous mouse
  // position.
  int32_t f = ClientToBitmapX(x), g = ClientToBitmapY(y);
  const int32_t h = ClientToBitmapX(lastRaw_.X), l = ClientToBitmapY(lastRaw_.Y);
  TIEGrip grip = layerGrip_;
  // Mode 1 keeps the ratio when the caller asks for it, mode 2 for all grips and mode 3 for the
  // corner grips.
  const bool keepRatio = (LayerResizeAspectMode == 1 && keep) || LayerResizeAspectMode == 2 ||
                         (LayerResizeAspectMode == 3 && IsCorner(grip));
  if (keepRatio && r > 0) {
    // With the ratio kept both sizes must change, so a side grip acts as a corner grip.
    switch (grip) {
      case ieLeftSide: grip = ieBottomLeft; break;
      case ieRightSide: grip = ieBottomRight; break;
      case ieTopSide: grip = ieTopLeft; break;
      case ieBottomSide: grip = ieBottomRight; break;
      default: break;
    }
    // A top or bottom grip leads with y, the others with x. With L = T = 0 and r = 0.5, dragging
    // the bottom side to y = 60 gives x = 120, a layer of 120 x 60 at 100% zoom. The sums are done
    // in client pixels and then converted.
    if (layerGrip_ == ieTopSide || layerGrip_ == ieBottomSide)
      f = ClientToBitmapX(IETrunc((y - T) / r) + L);  // x follows y
    else if (grip == ieTopLeft || grip == ieBottomRight)
      g = ClientToBitmapY(IETrunc((x - L) * r) + T);
    else if (grip == ieTopRight)
      g = ClientToBitmapY(IETrunc(r * (R - x)) + T);
    else if (grip == ieBottomLeft)
      g = ClientToBitmapY(IETrunc(r * (L - x)) + B);
  }
  // A stored size of 0 stands for the bitmap's own size, so a drag past the opposite edge must
  // stop at 1.
  const auto atLeast1 = [](int32_t v) { return v < 1 ? 1 : v; };
  switch (grip) {
    case ieTopLeft:
      // PosX + W0 is the right edge, which stays fixed. With PosX 10, W0 100 and f 30 the width
      // becomes 80 and PosX 30, and the edge is still 110. The width must be set before PosX
      // changes.
      cur->Width = atLeast1(cur->PosX + W0 - f);
      cur->Height = atLeast1(cur->PosY + H0 - g);
      // At the minimum size the position stays, or dragging past the fixed edge would push the
      // layer along.
      if (cur->Width > 1) cur->PosX = f;
      if (cur->Height > 1) cur->PosY = g;
      break;
    case ieTopRight:
      cur->Width = atLeast1(f - cur->PosX);
      cur->Height = atLeast1(cur->PosY + H0 - g);
      if (cur->Height > 1) cur->PosY = g;
      break;
    case ieBottomRight:
      // The top left corner stays fixed here, so the size is measured from the start rectangle and
      // not step by step.
      cur->Width = atLeast1(f - ClientToBitmapX(L));
      cur->Height = atLeast1(g - ClientToBitmapY(T));
      break;
    case ieBottomLeft:
      cur->Width = atLeast1(cur->PosX + W0 - f);
      cur->Height = atLeast1(g - ClientToBitmapY(T));
      if (cur->Width > 1) cur->PosX = f;
      break;
    case ieLeftSide:
      // This grip works by steps: the width loses what the mouse moved since the last position,
      // and PosX gains the same amount.
      cur->Width = atLeast1(W0 + h - f);
      if (cur->Width > 1) cur->PosX += f - h;
      break;
    case ieRightSide:
      cur->Width = atLeast1(f - ClientToBitmapX(L));
      break;
    case ieTopSide:
      cur->Height = atLeast1(cur->PosY + H0 - g);
      if (cur->Height > 1) cur->PosY = g;
      break;
    case ieBottomSide:
      cur->Height = atLeast1(H0 + g - l);
      break;
    default:
      return;
  }
  // A free resize renews the ratio, so pressing Alt in the middle of a drag holds the shape the
  // layer has at that moment.
  if (!keepRatio) {
    const int32_t w = cur->GetWidth();
    if (w > 0) resizeAspect_ = double(cur->GetHeight()) / w;
  }
}

// Chooses the cursor while no button is held, testing in the same order as a press would, so that
// the cursor announces what a click will do. Modes outside the three groups leave the cursor
// alone.
void TVovidErView::LayerCursorFeedback(TShiftState Shift, int32_t x, int32_t y) {
  const TIEMouseInteract mi = mouseInteract_;
  TIELayer* cur = GetCurrentLayer();
  if (mi & kSelectionFeedbackModes) {
    const bool shift = Shift.Contains(ssShift);
    // Grips win over the selected area, as they do in SelectionMouseDown. The event also fires
    // with ieNone, which tells the application that the mouse is on no grip.
    const TIEGrip grip = SelectionGripAt(x, y, shift);
    if (OnMouseInResizingGrip) WithCallerSelectionBase([&] { OnMouseInResizingGrip(this, grip); });
    if (grip != ieNone) {
      ApplyCursor(GripCursor(grip));
    } else if (MaskHitTest(x, y, shift) >= 0) {
      ApplyCursor(crIEMoveAll);
    } else if (shift && MultipleSelections) {
      // Just the two plain cursors have an add variant; another cursor stays as it is.
      if (shownCursor_ == crIEDefault)
        ApplyCursor(crIECrossAdd);
      else if (shownCursor_ == crIECross2)
        ApplyCursor(crIECross2Add);
    } else {
      RestoreCursor();
    }
  } else if (mi & IEMI(miRotateLayers)) {
    if (!cur) return;
    // Inside the layer a press selects or moves and does not turn it, so no rotation cursor is
    // shown.
    if (IsPointInLayer(x, y, currentLayer_)) {
      RestoreCursor();
      return;
    }
    const TPoint c = LayerRotationCenterClient(currentLayer_);
    // A position level with the centre counts as right and as below.
    const bool left = x < c.X, above = y < c.Y;
    ApplyCursor(left ? (above ? crIERotateLeftAbove : crIERotateLeftBelow)
                     : (above ? crIERotateRightAbove : crIERotateRightBelow));
  } else if (mi & (IEMI(miResizeLayers) | IEMI(miMoveLayers))) {
    TIEGrip grip = ieNone;
    if ((mi & IEMI(miResizeLayers)) && cur && !cur->Locked) grip = GripAt(x, y);
    if (grip == ieNone || grip == ieRotationCenter) {
      // Without miMoveLayers no layer is looked up, and the normal cursor comes back.
      const int32_t hit = (mi & IEMI(miMoveLayers)) ? LayerIndexAt(x, y, true) : -1;
      if (hit >= 0 && !GetLayer(hit)->Locked)
        ApplyCursor(crIEMoveAll);
      else
        RestoreCursor();
    } else {
      ApplyCursor(GripCursor(grip));
    }
  }
}

// ---------------------------------------------------------------- mouse-up
void TVovidErView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  auto alive = AliveToken();
  TIEView::MouseUp(Button, Shift, X, Y);
  if (alive.expired()) return;
  if (Button == mbRight && ignoreRightUp_) {
    ignoreRightUp_ = false;
    return;
  }
  // Remembered before the text is cleared, because the repaint at the end depends on it.
  const bool hadHint = !hintText_.empty();
  hintText_.clear();
  hintTemplate_.clear();
  const TPoint clamped = ClampToCurrentLayer(X, Y);
  BeginClientAreaSelectionBase();
  TScopeExit end([this, &alive] {
    // Every interaction ends here, however the handler leaves (unless an
    // event handler freed the view).
    if (alive.expired()) return;
    movingLayer_ = rotatingLayer_ = rotationCenterLayer_ = -1;
    layerGrip_ = ieNone;
    layerStarted_ = false;
    layerMoved_ = false;
    ResetSelectionInteraction();
    // Restored after the work of the release, so a zoom click is still carried out under the
    // filter the press set.
    zoomFilter_ = savedZoomFilter_;
    EndClientAreaSelectionBase();
  });
  const TIEMouseInteract mi = mouseInteract_;
  // Compares the release with the press: a drag that returns to its starting point counts as not
  // moved.
  const bool moved = X != downRaw_.X || Y != downRaw_.Y;

  // A click is a release at the clamped press position. Automatic scrolling shifts that position
  // too, so the test refers to the same picture point.
  if ((mi & IEMI(miZoom)) && clamped == downClampedLayer_ && !IsEmpty()) {
    double z = ZoomPercentX();
    bool proposed = false;
    if (Button == mbLeft) {
      if (mi & IEMI(miScroll)) RestoreCursor();
      z = IEClickZoomIn(ZoomPercentX());
      if (OnZoomIn) OnZoomIn(this, z);
      proposed = true;
    } else if (Button == mbRight) {
      z = IEClickZoomOut(ZoomPercentX());
      if (OnZoomOut) OnZoomOut(this, z);
      proposed = true;
    }
    if (alive.expired()) return;
    // The click ends no shape: a polygon in progress is abandoned, and the
    // selection a zoom-select press saved goes back, so the stack stays even.
    polygonInProgress_ = lassoMode_ = false;
    if ((mi & IEMI(miSelectZoom)) && rectSelecting_) {
      rectSelecting_ = false;
      PopSelection(true, 0);
    }
    // The zoom is applied if it differs on either axis, so a picture with unequal zooms becomes
    // uniform even when z equals one of them.
    if (proposed && (z != ZoomPercentX() || z != ZoomPercentY())) ZoomAroundPoint(X, Y, false, z);
  } else if (Button == mbLeft && (mi & IEMI(miScroll)) && CanScroll()) {
    // The same sum as in MouseMove, from the same fixed start, so the release adds no jump.
    ScrollTo(downOrigin_.X - IETrunc((X - downRaw_.X) * scrollDragFactor_),
             downOrigin_.Y - IETrunc((Y - downRaw_.Y) * scrollDragFactor_));
    RestoreCursor();
  } else {
    SelectionMouseUp(Button, Shift, clamped.X, clamped.Y, moved);
    if (alive.expired()) return;
  }

  if (Button == mbLeft) {
    if (rectMoving_) {
      mask_->Clear();
      FinishSelection();
      rectMoving_ = false;
    }
    if (movingLayer_ >= 0) {
      RestoreCursor();
      if (layerMoved_) DoLayerNotify(currentLayer_, ielMoved);
      Invalidate();
    }
    if (rotatingLayer_ >= 0) {
      if (moved) DoLayerNotify(currentLayer_, ielRotated);
      Invalidate();
    }
    // A click in rotate mode selects the layer under the mouse. A press outside the current layer
    // starts a rotation instead of a selection, so other layers are picked here.
    if ((mi & IEMI(miRotateLayers)) && !moved) {
      const int32_t hit = LayerIndexAt(X, Y, true);
      if (hit >= 0) {
        SetCurrentLayer(hit);
        DoLayerNotify(currentLayer_, ielSelected);
      }
    }
    if (layerGrip_ != ieNone) {
      if (moved) DoLayerNotify(currentLayer_, ielResized);
      Update();
    }
  }
  // Done before the events below, so that their handlers find no selection drag under way. The
  // scope exit repeats it for the early returns.
  ResetSelectionInteraction();
  if (selectionChanged_) {
    // Cleared before the event, so one interaction reports its change once.
    selectionChanged_ = false;
    FireSelection(OnSelectionChange);
    if (alive.expired()) return;
  }
  // The right button is what ends the polygon here; Shift at that moment is passed on to the
  // finish.
  if (Button == mbRight && (selectionOptions_ & IESO(iesoRightButtonTerminatePolySelect)) && polygonInProgress_) {
    EndPolygonSelection(Shift.Contains(ssShift), false);
    if (alive.expired()) return;
  }
  // The hint box is drawn over the picture: repaint to take it away.
  if (hadHint) Invalidate();
}

void TVovidErView::WMLButtonDblClk(TMessage& m) {
  auto alive = AliveToken();
  // The inherited handler presses the button a second time (a duplicate
  // point, which ending the polygon drops).
  TIEView::WMLButtonDblClk(m);
  if (alive.expired()) return;
  // GetKeyState returns a negative value while the key is down.
  EndPolygonSelectionOnDblClick(win::GetKeyState(win::VK_SHIFT) < 0);
}

// ---------------------------------------------------------------- selection modes
void TVovidErView::SelectionMouseDown(TShiftState Shift, int32_t X, int32_t Y) {
  const TIEMouseInteract mi = mouseInteract_;
  const bool shift = Shift.Contains(ssShift);
  // The starting point of a selection move, in bitmap pixels, from which SelectionMouseMove
  // measures its steps.
  const auto moveAnchor = [&] { moveLastBitmap_ = {SelToBitmapX(X), SelToBitmapY(Y)}; };
  if (mi & (IEMI(miSelectPolygon) | IEMI(miSelectLasso))) {
    // Baking may change the layer's size and position, so it must come before the hit test and
    // before the first point is converted.
    BakeLayerRotation(-1);
    FireSelection(OnBeforeSelectionChange);
    // -1 means that no selected area was hit. Any hit keeps the press from adding a point.
    selectionMoveState_ = MaskHitTest(X, Y, shift);
    if (selectionMoveState_ != -1) {
      moveAnchor();
      return;
    }
    int32_t px = X, py = Y;
    TIELayer* cur = GetCurrentLayer();
    if ((Shift.Contains(ssAlt) || ConstrainShapes) && cur && !polygon_.Points.empty() && !polygon_.LastIsSeparator())
      IESnapTo45Degrees(cur->BitmapToClientX(polygon_.Points.back().X), cur->BitmapToClientY(polygon_.Points.back().Y),
                        px, py);
    // The first point of a new shape either adds to the existing shapes, behind a separator, or
    // replaces them. Later clicks of the same polygon skip this.
    if (!polygonInProgress_) {
      if (shift && MultipleSelections)
        AddSeparator();
      else
        Deselect();
    }
    // The limits include W and H: in a bitmap 100 wide x may be 100, so that a shape can enclose
    // the last column.
    const int32_t W = bitmap_ ? bitmap_->GetWidth() : 0, H = bitmap_ ? bitmap_->GetHeight() : 0;
    AddPoint(std::clamp(SelToBitmapX(px), 0, W), std::clamp(SelToBitmapY(py), 0, H));
    ShowSelection(false);
    rubberBandPos_ = {px, py};
    polygonInProgress_ = true;
    lassoMode_ = (mi & IEMI(miSelectLasso)) != 0;
    selectionChanged_ = true;
    FireSelection(OnSelectionChanging);
  } else if (mi & IEMI(miSelect)) {
    BakeLayerRotation(-1);
    FireSelection(OnBeforeSelectionChange);
    // The grip test comes first, because grips lie on the edge of the area the mask test would
    // also hit.
    selectionGrip_ = SelectionGripAt(X, Y, shift);
    if (selectionGrip_ == ieNone) selectionMoveState_ = MaskHitTest(X, Y, shift);
    if (selectionGrip_ != ieNone) {
      gripStartBounds_ = {polygon_.X1, polygon_.Y1, polygon_.X2, polygon_.Y2};
    } else if (selectionMoveState_ == 0) {
      moveAnchor();
    } else {
      rectSelecting_ = true;
      // A ratio of 0 stands for a fixed size: the press alone draws the rectangle, and
      // SelectionMouseUp keeps it without any movement.
      if (selectionAspectRatio_ == 0) SelectRectFromDrag(X, Y, Shift);
      FireSelection(OnSelectionChanging);
    }
  } else if (mi & IEMI(miSelectZoom)) {
    rectSelecting_ = true;
    FireSelection(OnSelectionChanging);
    // The zoom rectangle is temporary. Its PopSelection comes in SelectionMouseUp or in the zoom
    // click of MouseUp, and rectSelecting_ tells them that one is due.
    PushSelection();
  } else if (mi & IEMI(miSelectCircle)) {
    BakeLayerRotation(-1);
    FireSelection(OnBeforeSelectionChange);
    selectionMoveState_ = MaskHitTest(X, Y, shift);
    if (selectionMoveState_ == -1) {
      ellipseSelecting_ = true;
      polygon_.Visible = true;
      if (selectionAspectRatio_ == 0) SelectEllipseFromDrag(X, Y, Shift);
      FireSelection(OnSelectionChanging);
    } else {
      moveAnchor();
    }
  } else if (mi & IEMI(miSelectMagicWand)) {
    BakeLayerRotation(-1);
    FireSelection(OnBeforeSelectionChange);
    selectionMoveState_ = MaskHitTest(X, Y, shift);
    // The press decides between a move and a new selection; the wand itself works at the release.
    if (selectionMoveState_ == 0) moveAnchor();
  }
}

// Carries on the interaction that the press started and returns true if there was one. False hands
// the move to LayerDragStep.
bool TVovidErView::SelectionMouseMove(TShiftState Shift, int32_t x, int32_t y) {
  if (selectionGrip_ != ieNone) {
    AutoScrollToCursor();
    // The returned grip replaces the dragged one for the next step and for the release.
    selectionGrip_ = ResizeSelectionByGrip(selectionGrip_, x, y,
                                           Shift.Contains(ssAlt) || ConstrainShapes || selectionAspectRatio_ > 0);
    selectionChanged_ = true;
    FireSelection(OnSelectionChanging);
    return true;
  }
  if (selectionMoveState_ == 0) {
    if (selectionOptions_ & IESO(iesoCanScroll)) AutoScrollToCursor();
    const int32_t bx = SelToBitmapX(x), by = SelToBitmapY(y);
    int32_t dx = bx - moveLastBitmap_.X, dy = by - moveLastBitmap_.Y;
    // The anchor then advances by dx and dy as they stand after this call, not by jumping to the
    // mouse position.
    MoveSelection(0, dx, dy, (selectionOptions_ & IESO(iesoCutBorders)) != 0);
    moveLastBitmap_.X += dx;
    moveLastBitmap_.Y += dy;
    selectionChanged_ = true;
    FireSelection(OnSelectionChanging);
    return true;
  }
  if (rectSelecting_) {
    SelectRectFromDrag(x, y, Shift);
    selectionChanged_ = true;
    return true;
  }
  if (polygonInProgress_) {
    AutoScrollToCursor();
    Paint();
    const int32_t W = bitmap_ ? bitmap_->GetWidth() : 0, H = bitmap_ ? bitmap_->GetHeight() : 0;
    // While the button is held each move adds a point, which is how a lasso is drawn.
    AddPoint(std::clamp(SelToBitmapX(x), 0, W), std::clamp(SelToBitmapY(y), 0, H));
    rubberBandPos_ = {x, y};
    DrawSelection(false, false);
    selectionChanged_ = true;
    FireSelection(OnSelectionChanging);
    return true;
  }
  if (ellipseSelecting_) {
    SelectEllipseFromDrag(x, y, Shift);
    selectionChanged_ = true;
    return true;
  }
  return false;
}

void TVovidErView::SelectionMouseUp(TMouseButton Button, TShiftState Shift, int32_t x, int32_t y, bool moved) {
  const TIEMouseInteract mi = mouseInteract_;
  const bool add = Shift.Contains(ssShift) && MultipleSelections;
  const bool left = Button == mbLeft;
  const bool moving = selectionMoveState_ == 0;
  if (left && (mi & IEMI(miSelectZoom))) {
    // Without a rectangle from the press nothing was pushed, so nothing may be popped.
    if (!rectSelecting_) return;
    // Must run before PopSelection, as it zooms to the temporary rectangle.
    ZoomToSelection(ZoomSelectUniform, true);
    rectSelecting_ = false;
    PopSelection(true, 0);
  } else if (left && (mi & IEMI(miSelect))) {
    // A fixed-size rectangle is placed by the press alone.
    const bool placed = rectSelecting_ && selectionAspectRatio_ == 0;
    if (moved || placed || selectionGrip_ != ieNone || moving) {
      if (rectSelecting_ || selectionGrip_ != ieNone) {
        // Without Shift and MultipleSelections the new shape replaces the mask; with them it is
        // added to what the mask holds.
        if (!add) mask_->Clear();
        FinishSelection();
      }
      rectSelecting_ = false;
      selectionGrip_ = ieNone;
      selectionChanged_ = true;
      if (isNavigator_) {
        Invalidate();
      } else {
        updateReason_ = 3;
        Update();
      }
    } else if (hasSelection_) {
      // A plain click that placed, moved and resized nothing removes the selection.
      Deselect();
      selectionChanged_ = true;
    } else {
      rectSelecting_ = false;
    }
  } else if (left && (mi & IEMI(miSelectCircle))) {
    // A click without a drag makes no ellipse, unless the ratio is 0 and the press has already
    // placed one.
    if (!moved && !moving && selectionAspectRatio_ != 0) {
      ellipseSelecting_ = false;
      if (hasSelection_) Deselect();
    } else if (ellipseSelecting_) {
      if (!add) mask_->Clear();
      FinishSelection();
    }
    ellipseSelecting_ = false;
    selectionChanged_ = true;
    updateReason_ = 3;
    Update();
  } else if (!left || !(mi & IEMI(miSelectLasso))) {
    // This branch also gets every release of another button. The zoom, scroll and layer modes have
    // nothing to finish and leave.
    if (!(mi & kSelectionFeedbackModes)) return;
    if (left && (mi & IEMI(miSelectMagicWand)) && !moving) {
      ApplyCursor(-11);
      MagicWandSelect(x, y, add);
      RestoreCursor();
      selectionChanged_ = true;
    } else if (moving) {
      selectionChanged_ = true;
    }
    updateReason_ = 3;
    Update();
  } else {
    // A lasso click without a drag encloses nothing and just drops the selection.
    if (!moved && !moving) {
      Deselect();
    } else if (lassoMode_) {
      if (!add) mask_->Clear();
      FinishSelection();
    }
    lassoMode_ = false;
    polygonInProgress_ = false;
    selectionChanged_ = true;
    updateReason_ = 3;
    Update();
  }
}

// polygonInProgress_ is left alone, since a polygon goes on over many clicks. A move state of -1
// means no move, 0 a move under way.
void TVovidErView::ResetSelectionInteraction() {
  rectSelecting_ = ellipseSelecting_ = false;
  selectionGrip_ = ieNone;
  selectionMoveState_ = -1;
}

// ---------------------------------------------------------------- keyboard
void TVovidErView::KeyDown(win::WORD& Key, TShiftState Shift) {
  TIEView::KeyDown(Key, Shift);
  if (!Shift.Contains(ssShift) || !MultipleSelections) return;
  // The cursor shows at once that a press will add to the selection, without waiting for a mouse
  // move.
  if (shownCursor_ == crIEDefault)
    ApplyCursor(crIECrossAdd);
  else if (shownCursor_ == crIECross2)
    ApplyCursor(crIECross2Add);
}

void TVovidErView::KeyUp(win::WORD& Key, TShiftState Shift) {
  // Restores the cursor on the release of any key once Shift is no longer held.
  TIEView::KeyUp(Key, Shift);
  if (!Shift.Contains(ssShift) && MultipleSelections) RestoreCursor();
}

// A special key (arrows, Tab, Enter, Escape) reaches KeyDown instead of the
// form's dialog handling when the application says so.
void TVovidErView::CMWantSpecialKey(TMessage& m) {
  // The inherited answer stands unless the handler claims the key; the handler cannot refuse one
  // already accepted.
  TIEView::CMWantSpecialKey(m);
  if (!OnSpecialKey) return;
  bool handled = false;
  OnSpecialKey(this, win::WORD(m.WParam), KeyDataToShiftState(int32_t(m.LParam)), handled);
  if (handled) m.Result = 1;
}

// The application gets the raw message parameters after the inherited handling, with true for a
// press and false for a release. The three handlers below work alike.
void TVovidErView::CNKeyDown(TMessage& m) {
  auto alive = AliveToken();
  TIEView::CNKeyDown(m);
  if (!alive.expired() && OnVirtualKey) OnVirtualKey(this, uint32_t(m.WParam), uint32_t(m.LParam), true);
}

void TVovidErView::CNKeyUp(TMessage& m) {
  auto alive = AliveToken();
  TIEView::CNKeyUp(m);
  if (!alive.expired() && OnVirtualKey) OnVirtualKey(this, uint32_t(m.WParam), uint32_t(m.LParam), false);
}

// Windows sends this message in place of the normal one for F10 and for keys pressed with Alt.
void TVovidErView::WMSysKeyDown(TMessage& m) {
  auto alive = AliveToken();
  TIEView::WMSysKeyDown(m);
  if (!alive.expired() && OnVirtualKey) OnVirtualKey(this, uint32_t(m.WParam), uint32_t(m.LParam), true);
}

void TVovidErView::WMSysKeyUp(TMessage& m) {
  auto alive = AliveToken();
  TIEView::WMSysKeyUp(m);
  if (!alive.expired() && OnVirtualKey) OnVirtualKey(this, uint32_t(m.WParam), uint32_t(m.LParam), false);
}

// ---------------------------------------------------------------- layer bitmaps
bool TVovidErView::ApplyLayerSizeTo(TIELayer& layer) {
  // Both at 0 mean that the layer is shown at its bitmap's own size, so there is nothing to apply.
  if (layer.Width == 0 && layer.Height == 0) return false;
  TIEBitmap* bitmap = layer.Bitmap;
  const int32_t tw = layer.GetWidth(), th = layer.GetHeight();
  if (bitmap && !bitmap->IsEmpty() && tw > 0 && th > 0 &&
      (tw != bitmap->GetWidth() || th != bitmap->GetHeight())) {
    const TResampleFilter filter = layer.UseResampleFilter ? layer.ResampleFilter : zoomFilter_;
    TIEBitmap out;
    IEResampleTo(*bitmap, out, tw, false, filter, th);
    // A resampling without a result leaves the old pixels in place.
    if (!out.IsEmpty()) {
      bitmap->AssignImage(&out);
      // The alpha channel must match the new size: it is taken from the result, or dropped if the
      // result has none.
      if (out.HasAlphaChannel())
        bitmap->GetAlphaChannel()->Assign(out.GetAlphaChannel());
      else if (bitmap->HasAlphaChannel())
        bitmap->RemoveAlphaChannel(false, 0);
    }
  }
  // The bitmap now has the display size itself. A 100 x 50 bitmap shown at 200 x 100 has become
  // 200 x 100, and the layer looks the same with both fields at 0. The cached mask belongs to the
  // old size.
  layer.Width = 0;
  layer.Height = 0;
  layer.FreeMaskCache();
  return true;
}

void TVovidErView::ApplyLayerSize(int32_t index) {
  if (index < -1 || index >= GetLayerCount()) return;
  // Stores the current buffer in its layer first, so that layer.Bitmap is up to date for the
  // current layer as well.
  SyncLayers();
  bool changed = false;
  for (int32_t i = 0; i < GetLayerCount(); ++i)
    if (index == -1 || i == index) changed |= ApplyLayerSizeTo(*layers_[size_t(i)]);
  if (changed) Update();
}

// The layer's bitmap is turned for good: it grows to hold the turned image,
// the uncovered corners become transparent, and the layer moves so that every
// pixel stays where the rotation showed it; then the transparent margin goes.
// The routines work on the layer's own bitmap, so it need not become current.
void TVovidErView::BakeLayerRotation(int32_t index) {
  // An index of -1 means all layers; any other invalid index is ignored.
  if (index < -1 || index >= GetLayerCount()) return;
  const auto wanted = [&](int32_t i) { return (index == -1 || i == index) && layers_[size_t(i)]->Rotation() != 0; };
  // Many presses call this, so a view without turned layers leaves before any synchronising or
  // repainting.
  bool any = false;
  for (int32_t i = 0; i < GetLayerCount(); ++i) any = any || wanted(i);
  if (!any) return;
  SyncLayers();
  for (int32_t i = 0; i < GetLayerCount(); ++i) {
    if (!wanted(i)) continue;
    TIELayer& layer = *layers_[size_t(i)];
    // The rotation is shown on the layer at its display size, so that size goes into the pixels
    // first; w and h below depend on it.
    ApplyLayerSizeTo(layer);
    const double angle = layer.Rotation();
    TIEBitmap* bitmap = layer.Bitmap;
    const int32_t w = bitmap ? bitmap->GetWidth() : 0, h = bitmap ? bitmap->GetHeight() : 0;
    if (w > 0 && h > 0) {
      std::vector<TPoint> corners{{0, 0}, {w, 0}, {w, h}, {0, h}};
      // Turning the corners shows where the grown bitmap begins. A 100 x 50 image turned by 90
      // degrees around (50, 25) covers x 25 to 75 and y -25 to 75, so the layer moves by 25 and
      // -25.
      IERotatePoints(corners, IETrunc(w * layer.RotationCenterX), IETrunc(h * layer.RotationCenterY), angle);
      int32_t minX = corners[0].X, minY = corners[0].Y;
      for (const TPoint& p : corners) {
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
      }
      bitmap->GetAlphaChannel();  // made fully opaque when missing, so the corners can turn transparent
      IERotate(*bitmap, angle, LayersRotationAntialias, LayersRotationQuality, Background());
      layer.PosX += minX;
      layer.PosY += minY;
      const TRect bounds = GetAlphaBounds(*bitmap);
      // The bounds include their last pixel, and Right below Left means that nothing is visible:
      // such a bitmap is not cropped. The position moves only if the crop succeeded.
      if (bounds.Right >= bounds.Left && IECropBitmap(*bitmap, bounds)) {
        layer.PosX += bounds.Left;
        layer.PosY += bounds.Top;
      }
    }
    layer.Width = 0;
    layer.Height = 0;
    // The turn is now in the pixels; a remaining angle would apply it a second time.
    layer.SetRotation(0);
    layer.FreeMaskCache();
  }
  Update();
}

// Cropping keeps the visible pixels where they were shown: the position moves
// by the cut-off margin (in display pixels for a sized layer), a set display
// size shrinks with the bitmap, and the rotation centre stays on the same pixel.
bool TVovidErView::CropLayerToAlpha(TIELayer& layer) {
  TIEBitmap* bitmap = layer.Bitmap;
  if (!bitmap || !bitmap->HasAlphaChannel()) return false;
  const int32_t bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
  const TRect r = GetAlphaBounds(*bitmap);
  // There is nothing to crop if no pixel is visible or if the visible area already fills the
  // bitmap.
  if (r.Right < r.Left || (r.Left == 0 && r.Top == 0 && r.Right == bw - 1 && r.Bottom == bh - 1)) return false;
  // Display pixels per bitmap pixel. A bitmap 200 wide shown at 100 gives 0.5, so cutting 20
  // columns on the left moves the layer by 10.
  const double sx = double(layer.GetWidth()) / bw, sy = double(layer.GetHeight()) / bh;
  // The centre as a bitmap pixel, taken before the crop changes the size its fractions refer to.
  const double centreX = layer.RotationCenterX * bw, centreY = layer.RotationCenterY * bh;
  if (!IECropBitmap(*bitmap, r)) return false;
  const int32_t nw = r.Right - r.Left + 1, nh = r.Bottom - r.Top + 1;
  layer.PosX += IERoundEven(r.Left * sx);
  layer.PosY += IERoundEven(r.Top * sy);
  // Held at 1 or more, because rounding down to 0 would switch the layer to its bitmap's own size.
  if (layer.Width != 0) layer.Width = std::max(1, IERoundEven(nw * sx));
  if (layer.Height != 0) layer.Height = std::max(1, IERoundEven(nh * sy));
  // With the centre at pixel 100, 20 columns cut on the left and 100 left over, the fraction
  // becomes 80 / 100 = 0.8. It may fall outside 0 to 1 when the centre lies in the cut margin.
  layer.RotationCenterX = (centreX - r.Left) / nw;
  layer.RotationCenterY = (centreY - r.Top) / nh;
  layer.FreeMaskCache();
  return true;
}

void TVovidErView::CropLayersToAlpha(int32_t index) {
  if (index < -1 || index >= GetLayerCount()) return;
  // As in ApplyLayerSize, the current buffer goes into its layer first, and one repaint at the end
  // serves all the layers changed.
  SyncLayers();
  bool changed = false;
  for (int32_t i = 0; i < GetLayerCount(); ++i)
    if (index == -1 || i == index) changed |= CropLayerToAlpha(*layers_[size_t(i)]);
  if (changed) Update();
}
