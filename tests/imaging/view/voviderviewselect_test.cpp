// Selections of the view, driven through the headless display with real
// button and key messages. Expected points, boxes and pixels come from the
// selection rules evaluated here: corners ordered and clamped, the square of
// Alt, the ellipse's point count and angles (rounding halves to even), the
// even-odd fill that keeps the right and bottom edges out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/processing/voviderproccomp.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/streams.h"
#include "platform/vcl/timers.h"
#include "tests/imaging/view/viewtest.h"

namespace {

// Reaches the timer tick and the interval rule without waiting for real time.
class TSelectionView : public TVovidErView {
public:
  using TVovidErView::TVovidErView;
  // Runs one timer pass on demand, so a test can count phase steps exactly instead of sleeping.
  void Tick() { SelectionPass(true); }
  void Adapt(int64_t ms) { AdaptTimerInterval(ms); }
  // The timer pointer may be null, which counts as not running.
  bool TimerRunning() const { return animationTimer_ && animationTimer_->Enabled(); }
};

// Selected pixels with both edges included, so the half-open range [10, 30) is written 10 and 29.
// The defaulted comparison lets one EXPECT_EQ check all four sides.
struct Box {
  int32_t x1, y1, x2, y2;  // inclusive
  bool operator==(const Box&) const = default;
};

Box MaskBox(TIEMask& m) { return {m.X1(), m.Y1(), m.X2(), m.Y2()}; }

class ViewSelectTest : public viewtest::ViewTest {
protected:
  // A view at the screen's origin (client = screen coordinates) showing a
  // w x h picture of mid gray, so black and white dashes stand out.
  TSelectionView* Make(int32_t viewW, int32_t viewH, int32_t w, int32_t h) {
    TForm* form = MakeForm(Rect(0, 0, viewW, viewH), clBlack);
    // The form is passed as owner and the fixture keeps a plain pointer, so nothing here deletes
    // the view. A second Make in the same test points view_ at the new view.
    view_ = new TSelectionView(form);
    view_->SetBorderStyle(bsNone);
    view_->SetScrollBars(ssNone);
    view_->SetLegacyBitmap(false);
    view_->SetBackground(clBlack);
    view_->SetBounds(0, 0, viewW, viewH);
    view_->SetParent(form);
    form->Show();
    Pump();
    // TRGB lists blue first, so blue holds x, green holds y and red stays at 128. A displaced
    // pixel therefore shows up as a wrong colour. The casts wrap at 256: x = 300 is stored as 44.
    FillImage(view_, w, h, [](int32_t x, int32_t y) { return TRGB{uint8_t(x), uint8_t(y), 128}; });
    Pump();
    // Focus has to wait until the form is shown, because a hidden control cannot take it. The key
    // messages of Hold and Let need a focused view.
    view_->SetFocus();
    Pump();
    return view_;
  }
  void Press(int x, int y, int button = 0) {
    backend_->MouseDown(button, x, y);
    Pump();
  }
  void Move(int x, int y) {
    backend_->MouseMove(x, y);
    Pump();
  }
  void Release(int x, int y, int button = 0) {
    backend_->MouseUp(button, x, y);
    Pump();
  }
  // The pointer moves to the start before pressing, so the view sees a hover first. The move
  // through the midpoint makes the drag more than one step, and the last move already stands where
  // the button is released.
  void Drag(int x1, int y1, int x2, int y2) {
    Move(x1, y1);
    Press(x1, y1);
    Move((x1 + x2) / 2, (y1 + y2) / 2);
    Move(x2, y2);
    Release(x2, y2);
  }
  // Press and release happen at one place with no movement between them. Two calls at the same
  // point within the double-click time therefore count as a double click.
  void ClickAt(int x, int y, int button = 0) {
    Move(x, y);
    Press(x, y, button);
    Release(x, y, button);
  }
  // The key stays down until Let is called with the same code, so each use needs its partner
  // before the test goes on to unmodified gestures.
  void Hold(win::UINT vk) {
    backend_->KeyDown(vk);
    Pump();
  }
  void Let(win::UINT vk) {
    backend_->KeyUp(vk);
    Pump();
  }
  // Pixels of the current bitmap inside the rectangle [x1, x2) x [y1, y2), and no other, are selected.
  void ExpectMaskIsRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    TIEMask& m = view_->SelectionMask();
    // Mismatches are counted and reported once, so a shifted mask gives one readable failure
    // instead of thousands. Missing pixels and extra pixels both count.
    int32_t wrong = 0;
    for (int32_t y = 0; y < m.Height(); ++y)
      for (int32_t x = 0; x < m.Width(); ++x) {
        const bool in = x >= x1 && x < x2 && y >= y1 && y < y2;
        if (m.IsPointInside(x, y) != in) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "mask differs from [" << x1 << "," << x2 << ") x [" << y1 << "," << y2 << ")";
  }
  // Copies the points out, so the result stays valid while the view goes on changing its
  // selection. A null array becomes an empty vector, which makes "no polygon" comparable too.
  std::vector<TPoint> Points() {
    int32_t n = 0;
    const TPoint* p = view_->GetSelectionPoints(n);
    return p ? std::vector<TPoint>(p, p + n) : std::vector<TPoint>{};
  }

  TSelectionView* view_ = nullptr;
};

// The lower bound is applied last and wins when the bounds cross: Clamp(5, 0, -1) gives 0.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }

// ---------------------------------------------------------------- gestures

struct Gesture {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // characters that GoogleTest accepts there.
  const char* name;
  TIEMouseInteractItems mode;
  // In percent, so a client distance becomes bitmap pixels when multiplied by 100 / zoom.
  double zoom;
  int32_t layerPosX, layerPosY;  // a second layer at this position is current (-1: only layer 0)
  bool alt;
  // Client coordinates of press and release. For an ellipse the press is the centre and the
  // release sets the radii.
  TPoint from, to;
};

class GestureTest : public ViewSelectTest, public ::testing::WithParamInterface<Gesture> {};

// A rectangle or ellipse drag: the polygon from the converted, ordered and
// clamped corners, and the mask pixels the fill rule gives.
TEST_P(GestureTest, ADragMakesThePolygonAndMaskTheRulesGive) {
  const Gesture& g = GetParam();
  // At 100 percent the picture is centred at (300 - 160) / 2 = 70 and (240 - 120) / 2 = 60, so
  // client (90, 70) is bitmap (20, 10).
  Make(300, 240, 160, 120);
  view_->SetZoom(g.zoom);
  if (g.layerPosX >= 0) {
    const int32_t i = view_->AddLayer();
    TIEBitmap* b = view_->GetLayer(i)->Bitmap;
    ASSERT_TRUE(b->Allocate(90, 70, ie24RGB));
    b->Fill(0x404040);
    // The position is written straight into the layer's fields, so Update and Pump have to run
    // before DrawnRect is read below.
    view_->GetLayer(i)->PosX = g.layerPosX;
    view_->GetLayer(i)->PosY = g.layerPosY;
    view_->Update();
  }
  Pump();
  view_->SetMouseInteract(IEMI(g.mode));
  TIELayer& L = *view_->GetCurrentLayer();
  const int32_t W = view_->CurrentBitmap()->GetWidth(), H = view_->CurrentBitmap()->GetHeight();
  // The press is clamped to the layer's drawn rectangle, as the view clamps it.
  const TRect& d = L.DrawnRect;
  // The upper limit lies one past Right and Bottom so that a drag can reach the bitmap's exclusive
  // edge. For RectPastTheEdge the release at (299, 239) ends up at bitmap (160, 120), which takes
  // in the last column and row.
  const TPoint down{Clamp(g.from.X, d.Left, d.Right + 1), Clamp(g.from.Y, d.Top, d.Bottom + 1)};
  const TPoint up{Clamp(g.to.X, d.Left, d.Right + 1), Clamp(g.to.Y, d.Top, d.Bottom + 1)};

  // Alt goes down before the press and comes up after the release, so it applies to the whole
  // gesture.
  if (g.alt) Hold(win::VK_LMENU);
  Drag(g.from.X, g.from.Y, g.to.X, g.to.Y);
  if (g.alt) Let(win::VK_LMENU);

  const std::vector<TPoint> pts = Points();
  if (g.mode == miSelect) {
    int32_t x1 = L.ClientToBitmapX(down.X), y1 = L.ClientToBitmapY(down.Y);
    int32_t x2 = L.ClientToBitmapX(up.X), y2 = L.ClientToBitmapY(up.Y);
    // The height is taken from the width and the dragged y is ignored. RectAltSquare runs from
    // bitmap (10, 10) to (80, 30), so y2 = 80 + 10 - 10 = 80 and the result is 70 x 70. This must
    // come before the corners are ordered, because it needs the press as the first corner.
    if (g.alt) y2 = x2 + y1 - x1;
    // Ordering makes the direction of the drag irrelevant: RectBackwards converts to (90, 50) and
    // (20, 10) and must give the same polygon as Rect100.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The first corner stops at the last pixel and the second one past it. A rectangle beyond the
    // right or bottom edge therefore keeps at least one pixel instead of collapsing.
    x1 = Clamp(x1, 0, W - 1), y1 = Clamp(y1, 0, H - 1), x2 = Clamp(x2, 0, W), y2 = Clamp(y2, 0, H);
    // The corners run clockwise from the top left, and the order is part of the expectation. x2
    // and y2 are exclusive edges, which is why the mask box below ends one pixel earlier.
    const std::vector<TPoint> want{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    EXPECT_EQ(pts, want);
    EXPECT_EQ(MaskBox(view_->SelectionMask()), (Box{x1, y1, x2 - 1, y2 - 1}));
    ExpectMaskIsRect(x1, y1, x2, y2);
  } else {
    const int32_t dx = std::abs(up.X - down.X), dy = std::abs(up.Y - down.Y);
    // Alt takes the larger distance for both radii. EllipseAltCircle moves 20 across and 10 down
    // and becomes a circle of radius 20.
    const int32_t rx = g.alt ? std::max(dx, dy) : dx, ry = g.alt ? std::max(dx, dy) : dy;
    // Radii are measured in client pixels and truncated after conversion. EllipseZoom200 has 40 x
    // 30 on screen, so 20 x 15 in the bitmap.
    const int32_t ex = int32_t(std::trunc(rx * (100.0 / g.zoom))), ey = int32_t(std::trunc(ry * (100.0 / g.zoom)));
    // The smaller radius sets the number of points, with a floor of 50. Radii 20 x 40 give
    // Trunc(125.66) = 125, while 3 x 40 would give 18 and is raised to 50.
    const int32_t n = std::max(int32_t(std::trunc(std::min(ex, ey) * 2 * std::numbers::pi)), 50);
    const double cx = L.ClientToBitmapX(down.X), cy = L.ClientToBitmapY(down.Y);
    ASSERT_EQ(int32_t(pts.size()), n);
    // A sample of every seventh point is enough to catch a wrong start angle, direction or radius.
    for (int32_t k = 0; k < n; k += 7) {
      const double a = 2 * std::numbers::pi * k / n;
      // nearbyint rounds halves to even in the default rounding mode, so 2.5 becomes 2. Using
      // std::round here would differ by one on exact halves. The upper limit is W, not W - 1,
      // because polygon points may lie on the exclusive edge.
      const TPoint want{Clamp(int32_t(std::nearbyint(std::cos(a) * ex + cx)), 0, W),
                        Clamp(int32_t(std::nearbyint(std::sin(a) * ey + cy)), 0, H)};
      EXPECT_EQ(pts[size_t(k)], want) << "point " << k;
    }
    // Every selected pixel lies inside the ellipse's box.
    TIEMask& m = view_->SelectionMask();
    // An empty mask has no meaningful box, so the test stops here before comparing its edges.
    ASSERT_FALSE(m.IsEmpty());
    // One pixel of slack on each side absorbs the rounding of the points. For the Ellipse row,
    // centre 80 and radius 20 allow 59 to 101.
    EXPECT_GE(m.X1(), Clamp(int32_t(cx) - ex - 1, 0, W));
    EXPECT_LE(m.X2(), Clamp(int32_t(cx) + ex + 1, 0, W));
  }
  EXPECT_TRUE(view_->Selected());
}

// Several rows differ in one respect so that a failure points at one rule: RectAltSquare is
// RectWide with Alt held, and RectBackwards is Rect100 with its ends exchanged. The lambda turns
// the name field into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Table, GestureTest,
    ::testing::Values(Gesture{"Rect100", miSelect, 100, -1, 0, false, {90, 70}, {160, 110}},
                      Gesture{"RectBackwards", miSelect, 100, -1, 0, false, {160, 110}, {90, 70}},
                      Gesture{"RectZoom200", miSelect, 200, -1, 0, false, {40, 30}, {171, 99}},
                      Gesture{"RectZoom50", miSelect, 50, -1, 0, false, {120, 100}, {170, 150}},
                      Gesture{"RectPastTheEdge", miSelect, 100, -1, 0, false, {100, 80}, {299, 239}},
                      Gesture{"RectWide", miSelect, 100, -1, 0, false, {80, 70}, {150, 90}},
                      Gesture{"RectAltSquare", miSelect, 100, -1, 0, true, {80, 70}, {150, 90}},
                      Gesture{"RectOnOffsetLayer", miSelect, 100, 25, 15, false, {90, 70}, {140, 100}},
                      Gesture{"RectOnOffsetLayerZoom200", miSelect, 200, 10, 5, false, {60, 40}, {150, 120}},
                      Gesture{"Ellipse", miSelectCircle, 100, -1, 0, false, {150, 120}, {170, 160}},
                      Gesture{"EllipseSmall", miSelectCircle, 100, -1, 0, false, {150, 120}, {153, 160}},
                      Gesture{"EllipseAltCircle", miSelectCircle, 100, -1, 0, true, {150, 120}, {170, 130}},
                      Gesture{"EllipseZoom200", miSelectCircle, 200, -1, 0, false, {150, 120}, {190, 150}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewSelectTest, EllipseRadiiGiveTheDocumentedPointCounts) {
  Make(300, 300, 250, 250);
  view_->SetSelectionBase(iesbClientArea);
  view_->SetMouseInteract(IEMI(miSelectCircle));
  // Radii 3 x 40 bitmap pixels: 50 points; 100 x 100: Trunc(100 x 2 pi) = 628.
  Drag(150, 150, 153, 190);
  // The smaller radius is 3, and Trunc(3 x 2 pi) = 18 lies below the minimum.
  EXPECT_EQ(view_->GetSelectionPointCount(), 50);
  view_->Deselect();  // a press inside the selection would move it
  // The centre is bitmap (125, 125), so a radius of 100 spans 25 to 225 and no point has to be
  // clamped.
  Drag(150, 150, 250, 250);
  EXPECT_EQ(view_->GetSelectionPointCount(), 628);
}

TEST_F(ViewSelectTest, ShiftDragAddsASecondRectangleAndTheMaskIsTheUnion) {
  Make(300, 240, 160, 120);
  view_->SetMouseInteract(IEMI(miSelect));
  Drag(70, 60, 100, 90);  // image offset (70, 60): bitmap (0, 0)-(30, 30)
  Hold(win::VK_LSHIFT);
  // Bitmap (80, 50)-(110, 70), clear of the first rectangle, so the union is simply both areas.
  Drag(150, 110, 180, 130);
  Let(win::VK_LSHIFT);
  // The two outlines share one point list and are divided by an entry with the separator in both
  // coordinates, nine entries in all. Code that walks the list has to treat that entry as a break
  // and not as a position.
  const std::vector<TPoint> want{{0, 0},   {30, 0},  {30, 30}, {0, 30}, {IEPolygonSeparator, IEPolygonSeparator},
                                 {80, 50}, {110, 50}, {110, 70}, {80, 70}};
  EXPECT_EQ(Points(), want);
  TIEMask& m = view_->SelectionMask();
  int32_t wrong = 0;
  for (int32_t y = 0; y < m.Height(); ++y)
    for (int32_t x = 0; x < m.Width(); ++x) {
      const bool in = (x < 30 && y < 30) || (x >= 80 && x < 110 && y >= 50 && y < 70);
      if (m.IsPointInside(x, y) != in) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(ViewSelectTest, APolygonOfClicksEndsWithADoubleClick) {
  Make(300, 240, 160, 120);  // bitmap (0, 0) at client (70, 60)
  view_->SetMouseInteract(IEMI(miSelectPolygon));
  int changes = 0;
  view_->OnSelectionChange = [&](TObject*) { ++changes; };
  // Vertices far apart: no two clicks make a double click.
  ClickAt(80, 70);
  // Bitmap (110, 10), since the picture's offset of (70, 60) is taken off each click.
  ClickAt(180, 70);
  ClickAt(180, 150);
  EXPECT_TRUE(view_->PolygonInProgress());
  // The closing double click at a fourth vertex: its second press adds a
  // duplicate point, which ending drops.
  ClickAt(80, 150);
  ClickAt(80, 150);
  EXPECT_FALSE(view_->PolygonInProgress());
  const std::vector<TPoint> want{{10, 10}, {110, 10}, {110, 90}, {10, 90}};
  EXPECT_EQ(Points(), want);
  EXPECT_EQ(MaskBox(view_->SelectionMask()), (Box{10, 10, 109, 89}));
  ExpectMaskIsRect(10, 10, 110, 90);
  // Requires that the change is announced at all, and leaves open how many times while the points
  // are being added.
  EXPECT_GE(changes, 1);
}

TEST_F(ViewSelectTest, SeparateClicksAtOnePlaceAfterTheDoubleClickTimeStayPoints) {
  Make(300, 240, 160, 120);
  view_->SetMouseInteract(IEMI(miSelectPolygon));
  ClickAt(80, 70);
  // Waits in real time, with 50 ms to spare, because the double click is judged by the system's
  // own limit.
  win::Sleep(win::GetDoubleClickTime() + 50);
  ClickAt(80, 70);
  EXPECT_TRUE(view_->PolygonInProgress()) << "two slow clicks are no double click";
  // Both points have the same coordinates and both are kept: the duplicate is dropped when the
  // polygon is ended, not when it is added.
  EXPECT_EQ(view_->GetSelectionPointCount(), 2);
}

TEST_F(ViewSelectTest, SwitchingTheModeClosesAPolygonInProgress) {
  Make(300, 240, 160, 120);  // bitmap at client (70, 60)
  view_->SetMouseInteract(IEMI(miSelectPolygon));
  ClickAt(80, 70);
  ClickAt(180, 70);
  ClickAt(180, 150);
  ClickAt(100, 100);  // the last point, dropped when the mode changes
  view_->SetMouseInteract(IEMI(miSelect));
  EXPECT_FALSE(view_->PolygonInProgress());
  // The fourth click, bitmap (30, 40), is gone and the three others remain in order.
  EXPECT_EQ(Points(), (std::vector<TPoint>{{10, 10}, {110, 10}, {110, 90}}));
  EXPECT_EQ(MaskBox(view_->SelectionMask()), (Box{10, 10, 109, 89}));
  // The slanted edge runs from (10, 10) to (110, 90), that is y = 10 + 0.8 (x - 10). At x = 100 it
  // lies at 82, so y = 20 is on the filled side; at x = 20 it lies at 18, so y = 80 is outside
  // although the mask's box contains it.
  EXPECT_TRUE(view_->SelectionMask().IsPointInside(100, 20));
  EXPECT_FALSE(view_->SelectionMask().IsPointInside(20, 80)) << "below the diagonal";
}

TEST_F(ViewSelectTest, AltSnapsAPolygonPointToTheDiagonal) {
  Make(300, 240, 160, 120);
  view_->SetMouseInteract(IEMI(miSelectPolygon));
  ClickAt(80, 70);
  Hold(win::VK_LMENU);
  // The steps from the first point are 50 and 48.
  ClickAt(130, 118);  // nearly diagonal from (80, 70): snapped onto it
  Let(win::VK_LMENU);
  const std::vector<TPoint> pts = Points();
  ASSERT_EQ(pts.size(), 2u);
  // Equal steps prove that the point is on the diagonal, without fixing whether 48 or 50 was taken
  // for both.
  EXPECT_EQ(pts[1].X - pts[0].X, pts[1].Y - pts[0].Y);
}

TEST_F(ViewSelectTest, RightClickEndsAPolygonWithTheOption) {
  Make(300, 240, 160, 120);
  view_->SetMouseInteract(IEMI(miSelectPolygon));
  // The option is added to those already set, so the rest of the view's behaviour stays at its
  // defaults.
  view_->SetSelectionOptions(view_->SelectionOptions() | IESO(iesoRightButtonTerminatePolySelect));
  ClickAt(80, 70);
  ClickAt(180, 70);
  ClickAt(130, 150);
  // Button 1 is the right one. The click lands below the picture, which ends at client y = 180,
  // and must still end the polygon.
  ClickAt(200, 200, 1);
  EXPECT_FALSE(view_->PolygonInProgress());
  EXPECT_EQ(view_->GetSelectionPointCount(), 3) << "the right click adds no point and drops none";
  EXPECT_FALSE(view_->SelectionMask().IsEmpty());
}

TEST_F(ViewSelectTest, ALassoTakesEveryPointOfTheDrag) {
  Make(300, 240, 160, 120);
  view_->SetMouseInteract(IEMI(miSelectLasso));
  const std::vector<TPoint> path{{80, 70}, {150, 75}, {170, 140}, {100, 150}, {85, 100}};
  Move(path[0].X, path[0].Y);
  Press(path[0].X, path[0].Y);
  // Each move adds its point after the one made by the press. The release repeats the last
  // position and must not add a sixth point.
  for (size_t i = 1; i < path.size(); ++i) Move(path[i].X, path[i].Y);
  Release(path.back().X, path.back().Y);
  std::vector<TPoint> want;
  for (const TPoint& p : path) want.push_back({p.X - 70, p.Y - 60});
  EXPECT_EQ(Points(), want);
  EXPECT_FALSE(view_->PolygonInProgress());
  // The largest coordinates of the path are x = 100 and y = 90 in the bitmap. As exclusive edges
  // they leave 99 and 89 as the last selected pixels.
  EXPECT_EQ(MaskBox(view_->SelectionMask()), (Box{10, 10, 99, 89}));
}

// ---------------------------------------------------------------- magic wand

struct WandCase {
  int32_t mode;
  // True for mode 2, which also takes matching pixels that do not touch the clicked region.
  bool bothRegions;  // both squares selected
};

class WandTest : public ViewSelectTest, public ::testing::WithParamInterface<WandCase> {};

// The click falls in the first square. Modes 0 and 1 must stop at its border, although the second
// square has exactly the same colour.
TEST_P(WandTest, TheWandSelectsTheMatchingRegion) {
  Make(200, 200, 100, 100);  // bitmap at client (50, 50)
  // Two red squares on blue: [10, 30) and [60, 80), both axes.
  FillImage(view_, 100, 100, [](int32_t x, int32_t y) {
    const bool a = x >= 10 && x < 30 && y >= 10 && y < 30, b = x >= 60 && x < 80 && y >= 60 && y < 80;
    return a || b ? TRGB{0, 0, 250} : TRGB{250, 0, 0};
  });
  // Has to be set before the click, since the selection is made while the click is handled.
  view_->MagicWandMode = GetParam().mode;
  view_->SetMouseInteract(IEMI(miSelectMagicWand));
  ClickAt(50 + 15, 50 + 15);
  TIEMask& m = view_->SelectionMask();
  int32_t wrong = 0;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const bool a = x >= 10 && x < 30 && y >= 10 && y < 30, b = x >= 60 && x < 80 && y >= 60 && y < 80;
      if (m.IsPointInside(x, y) != (a || (b && GetParam().bothRegions))) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(view_->Selected());
}

INSTANTIATE_TEST_SUITE_P(Modes, WandTest,
                         ::testing::Values(WandCase{0, false}, WandCase{1, false}, WandCase{2, true}));

TEST_F(ViewSelectTest, AWandClickOutsideTheBitmapDoesNothing) {
  Make(200, 200, 100, 100);
  view_->SetSelectionBase(iesbBitmap);
  for (int32_t mode : {0, 1, 2}) {
    view_->MagicWandMode = mode;
    // One column before the first and one past the last are the nearest misses on either side.
    view_->MagicWandSelect(-1, 5, false);
    view_->MagicWandSelect(100, 5, false);
    // A row number this large no longer fits 32 bits once multiplied by the bytes of a row, so it
    // has to be refused before any offset is computed from it.
    view_->MagicWandSelect(5, 1 << 30, false);
    EXPECT_FALSE(view_->Selected());
    EXPECT_TRUE(view_->SelectionMask().IsEmpty());
  }
}

// ---------------------------------------------------------------- SelectRect and edge cases

TEST_F(ViewSelectTest, DegenerateAndFarOffRectangles) {
  Make(200, 200, 100, 80);
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(10, 10, 10, 50, 0);
  EXPECT_FALSE(view_->Selected()) << "zero width changes nothing";
  EXPECT_EQ(view_->GetSelectionPointCount(), 0);
  // The corners are exchanged on both axes and must be ordered just as in a backwards drag.
  view_->SelectRect(60, 50, 20, 10, 0);  // inverted
  ExpectMaskIsRect(20, 10, 60, 50);
  view_->SelectRect(-1000000, -5, 2000000000, 1 << 30, 0);  // far outside: the whole bitmap
  ExpectMaskIsRect(0, 0, 100, 80);
  EXPECT_TRUE(view_->SelectionMask().Full());
  // The first corner is held at (99, 79) and the second at (100, 80), which leaves one pixel.
  view_->SelectRect(500, 500, 900, 900, 0);  // wholly outside: clamped onto the corner pixel
  ExpectMaskIsRect(99, 79, 100, 80);
  // On the near side both corners are clamped to 0, the width becomes zero and nothing is
  // selected. The corner pixel from the call before is dropped as well.
  view_->SelectRect(-50, -50, -10, -10, 0);
  EXPECT_FALSE(view_->Selected());
}

TEST_F(ViewSelectTest, AnEmptyViewAndATinyLayerTakeNoHarm) {
  Make(200, 200, 1, 1);
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(0, 0, 1, 1, 0);
  ExpectMaskIsRect(0, 0, 1, 1);
  // The final 1 adds to the selection. The clamped addition covers the pixel that is already
  // selected, and it must stay selected: an even-odd fill over both outlines together would cancel
  // it.
  view_->SelectRect(-5, -5, 50, 50, 1);
  ExpectMaskIsRect(0, 0, 1, 1);
  view_->Deselect();
  // Both points are far outside and have to be pulled onto the bitmap, where a width of 1 leaves 0
  // and 1 as possible coordinates.
  view_->AddSelectionPoint(-100, -100);
  view_->AddSelectionPoint(100, 100);
  for (const TPoint& p : Points()) {
    EXPECT_GE(p.X, 0);
    EXPECT_LE(p.X, 1);
  }
  // Two points enclose no area. There is no expectation here beyond returning normally.
  view_->FinishSelection();
  view_->MagicWandSelect(0, 0, false);
  // A view without an image.
  view_->GetIEBitmap()->Allocate(0, 0, ie24RGB);
  view_->Update();
  view_->SelectRect(0, 0, 10, 10, 0);
  EXPECT_FALSE(view_->Selected());
  view_->SetMouseInteract(IEMI(miSelect));
  Drag(10, 10, 120, 120);
  view_->SetMouseInteract(IEMI(miSelectMagicWand));
  ClickAt(100, 100);
  EXPECT_FALSE(view_->Selected());
}

TEST_F(ViewSelectTest, AFixedAspectRatioPlacesAHundredPixelSquareOnAClick) {
  Make(300, 300, 250, 250);  // bitmap at client (25, 25)
  // A ratio of 0 also takes the sizeable option away, which is why the polygon made below reports
  // a fixed size.
  view_->SetSelectionAspectRatio(0);
  EXPECT_FALSE(view_->SelectionOptions() & IESO(iesoSizeable));
  view_->SetMouseInteract(IEMI(miSelect));
  ClickAt(150, 150);
  // hx = Round(100 x 1) div 2 = 50: client (100, 100)-(199, 199).
  ASSERT_TRUE(view_->Selected());
  // Client 100 and 199 become bitmap 75 and 174. The second value is an exclusive edge, so the
  // last selected pixel is 173.
  EXPECT_EQ(MaskBox(view_->SelectionMask()), (Box{75, 75, 173, 173}));
  EXPECT_FALSE(view_->SelectionPolygon().Sizeable);
  // Client (100, 100) is the selection's top-left corner, where a sizeable selection would answer
  // ieTopLeft.
  EXPECT_EQ(view_->SelectionGripAt(100, 100, false), ieNone) << "a fixed-size selection offers no grips";
}

// ---------------------------------------------------------------- grips

struct GripCase {
  int32_t dx, dy;  // from the top-left corner (client)
  TIEGrip want;
};

class GripHitTest : public ViewSelectTest, public ::testing::WithParamInterface<GripCase> {};

TEST_P(GripHitTest, GripsAreHitWithinTheirSize) {
  Make(300, 300, 200, 200);  // bitmap at client (50, 50)
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(40, 30, 140, 110, 0);  // client corners (90, 80) and (190, 160)
  const GripCase& c = GetParam();
  // The same point is asked twice, first plainly and then with Shift, where even an exact hit on a
  // corner must be refused.
  EXPECT_EQ(view_->SelectionGripAt(90 + c.dx, 80 + c.dy, false), c.want);
  EXPECT_EQ(view_->SelectionGripAt(90 + c.dx, 80 + c.dy, true), ieNone) << "Shift offers no grip";
}

// Corners reach 5 pixels and sides 2, and corners take precedence where both would match. Hence
// (5, 5) is still the corner, (6, 0) has already become the top side, and (50, 3) is nothing. (-6,
// 0) is level with the top side but lies beyond its end, so it hits nothing either.
INSTANTIATE_TEST_SUITE_P(
    Edges, GripHitTest,
    ::testing::Values(GripCase{0, 0, ieTopLeft}, GripCase{5, 5, ieTopLeft}, GripCase{-5, -5, ieTopLeft},
                      GripCase{-6, 0, ieNone}, GripCase{0, -6, ieNone}, GripCase{6, 0, ieTopSide},
                      GripCase{50, 2, ieTopSide}, GripCase{50, 3, ieNone}, GripCase{0, 40, ieLeftSide},
                      GripCase{100, 0, ieTopRight}, GripCase{105, 85, ieBottomRight}, GripCase{-4, 80, ieBottomLeft},
                      GripCase{100, 40, ieRightSide}, GripCase{50, 80, ieBottomSide}, GripCase{50, 40, ieNone}));

TEST_F(ViewSelectTest, DraggingTheTopLeftGripPastTheOppositeCornerTurnsItOver) {
  Make(300, 300, 200, 200);  // bitmap at client (50, 50)
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(40, 30, 140, 110, 0);
  // SelectRect above was given bitmap coordinates. The base goes back to the client area before
  // the mouse takes over.
  view_->SetSelectionBase(iesbClientArea);
  view_->SetMouseInteract(IEMI(miSelect));
  std::vector<TIEGrip> hovered;
  view_->OnMouseInResizingGrip = [&](TObject*, TIEGrip g) { hovered.push_back(g); };
  Move(90, 80);
  EXPECT_EQ(hovered.back(), ieTopLeft);
  EXPECT_EQ(view_->Cursor(), crIEMoveNWSE);
  Press(90, 80);
  // A step inside the old rectangle comes first, so the corner passes its opposite during the drag
  // and not in the first move.
  Move(150, 120);
  Move(220, 200);  // bitmap (170, 150), past the anchor pixel (139, 109)
  Release(220, 200);
  // The opposite corner stays fixed as the pixel (139, 109), the last one selected before. The
  // dragged pixel (170, 150) is included, so the exclusive edges are 171 and 151.
  const std::vector<TPoint> want{{139, 109}, {171, 109}, {171, 151}, {139, 151}};
  EXPECT_EQ(Points(), want);
  ExpectMaskIsRect(139, 109, 171, 151);
}

TEST_F(ViewSelectTest, AltKeepsTheAspectRatioWhileAGripIsDragged) {
  Make(300, 300, 200, 200);
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(20, 20, 80, 50, 0);  // 60 x 30: width / height 2
  view_->SetSelectionBase(iesbClientArea);
  view_->SetMouseInteract(IEMI(miSelect));
  Move(130, 100);  // bottom-right corner (80, 50) at client (130, 100)
  Press(130, 100);
  // Alt is pressed after the button, so the ratio has to be taken up in the middle of a drag.
  Hold(win::VK_LMENU);
  Move(170, 103);
  Move(190, 101);
  // Alt comes up before the button. The release at the position of the last move must keep the
  // proportional shape.
  Let(win::VK_LMENU);
  Release(190, 101);
  const std::vector<TPoint> pts = Points();
  ASSERT_EQ(pts.size(), 4u);
  const int32_t w = pts[2].X - pts[0].X, h = pts[2].Y - pts[0].Y;
  EXPECT_EQ(pts[0], (TPoint{20, 20}));
  EXPECT_EQ(w, 141 - 20);
  // The width follows the pointer to pixel 140 and is 121, so a height of 60 or 61 passes.
  // Following the pointer's y as well would give a height near 32 and a ratio close to 4.
  EXPECT_NEAR(double(w) / h, 2.0, 0.05);
}

// ---------------------------------------------------------------- moving

TEST_F(ViewSelectTest, DraggingASelectionMovesItAndStopsAtTheBorder) {
  Make(300, 300, 200, 200);  // bitmap at client (50, 50)
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(20, 20, 60, 50, 0);
  view_->SetSelectionBase(iesbClientArea);
  view_->SetMouseInteract(IEMI(miSelect));
  // Client (90, 90) is bitmap (40, 40), inside the selection and away from every side, so the
  // cursor offers a move and not a grip.
  Move(90, 90);
  EXPECT_EQ(view_->Cursor(), crIEMoveAll);
  Press(90, 90);
  Move(100, 95);
  Move(110, 100);
  Release(110, 100);
  // The drag went 20 right and 10 down, and both edges on each axis moved by the same amount.
  ExpectMaskIsRect(40, 30, 80, 60);
  // Far to the left: held at the border without cut.
  Move(100, 90);
  // Bitmap (50, 40), inside the selection at its new place. A press outside it would start a new
  // rectangle.
  Press(100, 90);
  Move(20, 90);
  Move(5, 90);
  Release(5, 90);
  // The pointer went 95 pixels left while there was room for 40. The left edge stops at 0 and the
  // width of 40 is kept.
  ExpectMaskIsRect(0, 30, 40, 60);
}

TEST_F(ViewSelectTest, MoveSelectionByCutsAtTheBorderOnlyWithTheOption) {
  Make(300, 300, 100, 100);
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(10, 10, 30, 30, 0);
  // Without the option the shift is shortened from 50 to the 10 pixels available, so the width of
  // 20 survives.
  view_->MoveSelectionBy(-50, 0);
  ExpectMaskIsRect(0, 10, 20, 30);
  view_->SetSelectionOptions(view_->SelectionOptions() | IESO(iesoCutBorders));
  // With the option the full shift is applied: [0, 20) becomes [-15, 5), and the part left of the
  // border is cut off.
  view_->MoveSelectionBy(-15, 0);
  ExpectMaskIsRect(0, 10, 5, 30);
  view_->MoveSelectionBy(-500, 0);  // never entirely out
  EXPECT_TRUE(view_->Selected());
  EXPECT_FALSE(view_->SelectionMask().IsEmpty());
}

// ---------------------------------------------------------------- dashes and the timer

// The colour of the k-th dash pixel from a phase: four of colour 1, four of
// colour 2, counting on from the phase and wrapping after 7.
std::vector<uint32_t> DashPattern(int32_t phase, int32_t n) {
  std::vector<uint32_t> out;
  int32_t c = phase;
  for (int32_t k = 0; k < n; ++k) {
    out.push_back(c < 4 ? 0x000000u : 0xFFFFFFu);
    // Phases run to 9 but the colours repeat every 8 pixels. Because the counter returns to 0 as
    // soon as it exceeds 7, phases 7, 8 and 9 all begin with a single pixel of colour 2.
    if (++c > 7) c = 0;
  }
  return out;
}

TEST_F(ViewSelectTest, DashesFollowThePhaseAlongTheOutline) {
  Make(300, 240, 160, 120);  // bitmap at client (70, 60)
  view_->SetZoom(100);
  // Replaces the whole option set here instead of adding to it.
  view_->SetSelectionOptions(IESO(iesoAnimated));  // no grips over the corners
  view_->SetSelectionBase(iesbBitmap);
  // The last count exceeds ten ticks, so the phase has to wrap at least once. Each round starts
  // from whatever phase the previous one left, which is why it is read first.
  for (int32_t ticks : {0, 1, 4, 3, 9, 13}) {
    view_->Deselect();
    // Shaped but not finished: the polygon itself is drawn, dashed.
    view_->SelectRectCore(10, 20, 70, 50, false, false, 0);
    const int32_t before = view_->SelectionPolygon().Phase;
    for (int32_t i = 0; i < ticks; ++i) view_->Tick();
    const int32_t phase = (before + ticks) % 10;
    ASSERT_EQ(view_->SelectionPolygon().Phase, phase);
    view_->Paint();
    // Top side from client (80, 80) to (139, 80), then down the right side.
    const std::vector<uint32_t> want = DashPattern(phase, 60 + 29);
    int32_t wrong = 0;
    for (int32_t k = 0; k < 60; ++k)
      if (Pixel(view_, 80 + k, 80) != want[size_t(k)]) ++wrong;
    // The corner (139, 80) belongs to both sides and is entry 59 of the run. The right side counts
    // on from there, so the dashes must not restart at the corner.
    for (int32_t k = 0; k < 29; ++k)
      if (Pixel(view_, 139, 80 + k) != want[size_t(59 + k)]) ++wrong;
    EXPECT_EQ(wrong, 0) << "phase " << phase;
  }
  // The documented starts: phase 0 four pixels of colour 1, phase 5 three of colour 2.
  EXPECT_EQ(DashPattern(0, 5), (std::vector<uint32_t>{0, 0, 0, 0, 0xFFFFFF}));
  EXPECT_EQ(DashPattern(5, 4), (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0}));
}

TEST_F(ViewSelectTest, ThePhaseHoldsWhileASelectionIsBeingShaped) {
  Make(300, 240, 160, 120);
  view_->SetMouseInteract(IEMI(miSelect));
  view_->Tick();
  Move(80, 70);
  Press(80, 70);
  Move(120, 100);
  // Read while the button is down, so it is the value that the two following ticks must leave
  // alone.
  const int32_t phase = view_->SelectionPolygon().Phase;
  view_->Tick();
  view_->Tick();
  EXPECT_EQ(view_->SelectionPolygon().Phase, phase);
  EXPECT_TRUE(view_->TimerRunning()) << "an animated selection keeps the timer going";
  Release(120, 100);
  // The first tick after the release moves on by one, which shows that the earlier ticks were
  // dropped and not saved up.
  view_->Tick();
  EXPECT_EQ(view_->SelectionPolygon().Phase, (phase + 1) % 10);
}

TEST_F(ViewSelectTest, TheAdaptiveIntervalIsFiveTimesTheDrawingTimeWithinItsBounds) {
  Make(200, 200, 100, 100);
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(10, 10, 50, 50, 0);
  view_->Tick();
  // Below 42 ms five times the drawing time is under 210, so the floor applies: 30 ms would give
  // 150. 60 ms gives 300 unchanged. In the last entry five times 2^30 exceeds 32 bits, so the
  // product must be formed in 64 bits before it is limited.
  for (auto [ms, want] : std::vector<std::pair<int64_t, int32_t>>{
           {0, 210}, {30, 210}, {60, 300}, {150, 750}, {1000, IEMaxSelectionInterval}, {1 << 30, IEMaxSelectionInterval}}) {
    view_->Adapt(ms);
    EXPECT_EQ(view_->AnimationInterval(), want) << ms << " ms";
  }
}

TEST_F(ViewSelectTest, TheGridDividesARectangleBeingDrawn) {
  Make(300, 240, 160, 120);  // bitmap at client (70, 60)
  view_->SelectionGridDivisions = 3;
  view_->SetMouseInteract(IEMI(miSelect));
  Move(80, 70);
  Press(80, 70);
  Move(170, 130);  // frame (80, 70)-(169, 129)
  // Lines at 70 + Trunc(i x 59 / 3) and 80 + Trunc(i x 89 / 3).
  EXPECT_EQ(Pixel(view_, 120, 70 + 19), 0xA0A0A0u);
  // Trunc(2 x 59 / 3) = 39, and the first line is at Trunc(59 / 3) = 19. The columns follow in the
  // same way from 89 as 29 and 59.
  EXPECT_EQ(Pixel(view_, 120, 70 + 39), 0xA0A0A0u);
  EXPECT_EQ(Pixel(view_, 80 + 29, 100), 0xA0A0A0u);
  EXPECT_EQ(Pixel(view_, 80 + 59, 100), 0xA0A0A0u);
  // Column 40 and row 30 of the frame lie between the lines. The grid is read before the release
  // because it belongs to a rectangle still being drawn.
  EXPECT_NE(Pixel(view_, 120, 100), 0xA0A0A0u);
  Release(170, 130);
}

// ---------------------------------------------------------------- display in the picture

TEST_F(ViewSelectTest, AFilledSelectionIsInvertedInThePicture) {
  Make(200, 200, 100, 100);  // bitmap at client (50, 50)
  view_->SetSelectionOptions(IESO(iesoFilled));
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(10, 10, 30, 30, 0);
  view_->Update();
  view_->Paint();
  // Picture pixel (x, y) is blue x, green y, red 128: inverted inside only.
  EXPECT_EQ(Pixel(view_, 50 + 20, 50 + 20), uint32_t((127 << 16) | ((255 - 20) << 8) | (255 - 20)));
  // Column 40 is outside the selection and must show the picture's own values.
  EXPECT_EQ(Pixel(view_, 50 + 40, 50 + 20), uint32_t((128 << 16) | (20 << 8) | 40));
}

TEST_F(ViewSelectTest, MarkOuterGraysEveryOtherPixelOutsideOnly) {
  Make(200, 200, 100, 100);  // bitmap at client (50, 50)
  view_->SetSelectionOptions(IESO(iesoMarkOuter));
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(10, 10, 30, 30, 0);
  view_->Update();
  view_->Paint();
  int32_t grayInside = 0, grayOutside = 0, outside = 0;
  // Two neighbouring rows are needed because a checkerboard shifts by one from row to row;
  // vertical stripes would be told apart only in this way from a proper one if the pattern itself
  // were compared.
  for (int32_t y : {5, 20, 21})  // a row wholly outside, two through the selection
    for (int32_t x = 0; x < 100; ++x) {
      // The picture's red is 128 everywhere, so an unmarked pixel cannot happen to equal this
      // gray.
      const bool gray = Pixel(view_, 50 + x, 50 + y) == 0x616161u;
      if (x >= 10 && x < 30 && y >= 10 && y < 30) {
        grayInside += gray;
      } else {
        ++outside;
        grayOutside += gray;
      }
    }
  EXPECT_EQ(grayInside, 0);
  // The three rows have 100 + 80 + 80 = 260 pixels outside, so 130 must be gray. The selection
  // starts and ends on even columns, which makes the half exact.
  EXPECT_EQ(grayOutside, outside / 2) << "a one-pixel checkerboard";
}

// ---------------------------------------------------------------- stack and layers

TEST_F(ViewSelectTest, ALayerSwitchReBasesTheSelectionOnTheNewLayer) {
  Make(300, 300, 100, 100);
  const int32_t top = view_->AddLayer();
  ASSERT_TRUE(view_->GetLayer(top)->Bitmap->Allocate(100, 100, ie24RGB));
  view_->GetLayer(top)->PosX = 10;
  view_->GetLayer(top)->PosY = -4;
  view_->Update();
  view_->SetSelectionBase(iesbBitmap);
  // A lasso-like polygon on layer 1.
  for (TPoint p : {TPoint{5, 10}, TPoint{40, 10}, TPoint{40, 30}, TPoint{20, 45}}) view_->AddPoint(p.X, p.Y);
  view_->FinishSelection();
  // Kept in layer 1's coordinates, to be compared after the switch and again after the return.
  const Box before = MaskBox(view_->SelectionMask());
  view_->SetCurrentLayer(0);
  // The switch must not leave a saved selection behind on the stack.
  EXPECT_EQ(view_->SelectionStackDepth(), 0);
  // Layer 1's pixel (x, y) lies on layer 0's (x + 10, y - 4).
  const std::vector<TPoint> want0{{15, 6}, {50, 6}, {50, 26}, {30, 41}};
  EXPECT_EQ(Points(), want0) << "the polygon survives the switch";
  EXPECT_EQ(MaskBox(view_->SelectionMask()), (Box{before.x1 + 10, before.y1 - 4, before.x2 + 10, before.y2 - 4}));
  // Switching back has to restore the very same points, so moving between layers loses nothing.
  view_->SetCurrentLayer(1);
  EXPECT_EQ(Points(), (std::vector<TPoint>{{5, 10}, {40, 10}, {40, 30}, {20, 45}}));
  EXPECT_EQ(MaskBox(view_->SelectionMask()), before);
}

TEST_F(ViewSelectTest, ALayerSwitchWhileAPolygonIsInProgressKeepsItUsable) {
  Make(300, 240, 160, 120);
  const int32_t top = view_->AddLayer();
  ASSERT_TRUE(view_->GetLayer(top)->Bitmap->Allocate(50, 50, ie24RGB));
  view_->GetLayer(top)->PosX = 30;
  view_->Update();
  Pump();
  view_->SetMouseInteract(IEMI(miSelectPolygon));
  // The small layer starts at client x = 70 + 30 = 100 and is 50 wide, so this click and the next
  // fall on it.
  ClickAt(110, 75);
  ClickAt(130, 75);
  view_->SetCurrentLayer(0);
  // The remaining clicks are converted with layer 0, while the first two points came from the
  // other layer. The repeated click at the end closes the polygon.
  ClickAt(130, 100);
  ClickAt(100, 110);
  ClickAt(100, 110);
  EXPECT_FALSE(view_->PolygonInProgress());
  for (const TPoint& p : Points()) {
    EXPECT_GE(p.X, 0);
    EXPECT_LE(p.X, 160);
  }
}

TEST_F(ViewSelectTest, TheStackRestoresAndIsBounded) {
  Make(200, 200, 100, 100);
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(10, 10, 30, 30, 0);
  view_->PushSelection();
  view_->SelectRect(50, 50, 90, 60, 0);
  // The rectangle made after the push is replaced, not merged: mask and polygon both return to the
  // saved state.
  EXPECT_TRUE(view_->PopSelection(true, 0));
  ExpectMaskIsRect(10, 10, 30, 30);
  EXPECT_EQ(Points(), (std::vector<TPoint>{{10, 10}, {30, 10}, {30, 30}, {10, 30}}));
  EXPECT_FALSE(view_->PopSelection(true, 0)) << "an empty stack";
  // Goes 40 past the limit, where further pushes must not make the stack deeper.
  for (int i = 0; i < IEMaxSelectionStack + 40; ++i) view_->PushSelection();
  EXPECT_EQ(view_->SelectionStackDepth(), IEMaxSelectionStack);
}

TEST_F(ViewSelectTest, ALassoStopsGrowingAtThePointLimit) {
  Make(200, 200, 100, 100);
  // The coordinates cycle through the bitmap, so no point needs clamping and each differs from the
  // one before. The last 100 are beyond the limit and must be ignored.
  for (int32_t i = 0; i < IEMaxSelectionPoints + 100; ++i) view_->AddPoint(i % 100, (i / 100) % 100);
  EXPECT_EQ(view_->GetSelectionPointCount(), IEMaxSelectionPoints);
}

TEST_F(ViewSelectTest, LoadingModeOneBringsASelectionPastTheEdgeBackInside) {
  Make(200, 200, 100, 100);
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(70, 75, 100, 100, 0);
  TMemoryStream stream;
  view_->SaveSelectionToStream(stream);
  view_->Deselect();
  // The new picture is smaller than the place where the stored selection lies, which forces the
  // load to adjust it.
  FillSolid(view_, 60, 50, TRGB{1, 2, 3});
  // Writing left the position at the end, so the stream has to be rewound before it is read.
  stream.SetPosition(0);
  ASSERT_TRUE(view_->LoadSelectionFromStream(stream, 1));
  // 30 x 25 moved left by 40 and up by 50: [30, 60) x [25, 50).
  ExpectMaskIsRect(30, 25, 60, 50);
  EXPECT_EQ(Points(), (std::vector<TPoint>{{30, 25}, {60, 25}, {60, 50}, {30, 50}}));
  // Mode 0 only resizes: the part inside stays, the rest is cut.
  view_->Deselect();
  // Back to the original size, so that the second half starts from the same selection as the
  // first.
  FillSolid(view_, 100, 100, TRGB{1, 2, 3});
  view_->SelectRect(70, 75, 100, 100, 0);
  TMemoryStream again;
  view_->SaveSelectionToStream(again);
  view_->Deselect();
  FillSolid(view_, 80, 90, TRGB{1, 2, 3});
  again.SetPosition(0);
  ASSERT_TRUE(view_->LoadSelectionFromStream(again, 0));
  ExpectMaskIsRect(70, 75, 80, 90);
}

TEST_F(ViewSelectTest, AStoredPolygonWithWildPointsIsHeldInsideTheBitmap) {
  Make(200, 200, 100, 100);
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(10, 10, 30, 30, 0);
  TMemoryStream stream;
  view_->SaveSelectionToStream(stream);
  // Patch the first point to (2^31 - 1, -2^31).
  stream.SetPosition(12);
  // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
  // before the minus sign is applied.
  const int32_t wild[2] = {2147483647, -2147483647 - 1};
  stream.WriteBuffer(wild, 8);
  stream.SetPosition(0);
  ASSERT_TRUE(view_->LoadSelectionFromStream(stream, 0));
  for (const TPoint& p : Points()) {
    // The upper limit of 100 is allowed, since polygon points may lie on the exclusive edge.
    EXPECT_TRUE(p.X >= 0 && p.X <= 100 && p.Y >= 0 && p.Y <= 100) << p.X << "," << p.Y;
  }
  view_->Paint();  // outline drawing over the clamped points ends
}

// ---------------------------------------------------------------- zoom and navigator

TEST_F(ViewSelectTest, ZoomToSelectionZoomsScrollsAndDeselects) {
  Make(200, 100, 400, 400);
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(20, 10, 60, 40, 0);  // box (20, 10)-(59, 39): 40 x 30
  view_->ZoomToSelection();
  // The smaller factor makes the whole box fit. Height gives 100 / 0.3 = 333.3 and width 200 / 0.4
  // = 500, so the height decides.
  const double z = std::min(100 / (30 / 100.0), 200 / (40 / 100.0));
  EXPECT_DOUBLE_EQ(view_->ZoomPercentX(), z);
  const double f = z / 100;
  // Horizontally the box is 133 wide at this zoom, leaving (200 - 133) / 2 = 33 on each side. It
  // starts at 66, so the origin is 33.
  EXPECT_EQ(view_->ScrollOriginX(), int32_t(std::trunc(20 * f)) - (200 - int32_t(std::trunc(40 * f))) / 2);
  EXPECT_EQ(view_->ScrollOriginY(), int32_t(std::trunc(10 * f)) - (100 - int32_t(std::trunc(30 * f))) / 2);
  EXPECT_FALSE(view_->Selected());
}

TEST_F(ViewSelectTest, ZoomSelectModeZoomsToTheDraggedRectangleAndRestoresTheSelection) {
  Make(200, 200, 400, 400);
  view_->SetSelectionBase(iesbBitmap);
  view_->SelectRect(300, 300, 320, 320, 0);
  view_->SetSelectionBase(iesbClientArea);
  view_->SetMouseInteract(IEMI(miSelectZoom));
  Drag(20, 40, 120, 90);  // bitmap (20, 40)-(120, 90): box 100 x 50
  // The height would allow 400 percent and the width 200, so the result is 200.
  const double z = std::min(200 / (50 / 100.0), 200 / (100 / 100.0));
  EXPECT_DOUBLE_EQ(view_->ZoomPercentX(), z);
  // The dragged rectangle was temporary. The earlier selection is back and no saved copy remains.
  EXPECT_EQ(view_->SelectionStackDepth(), 0);
  ExpectMaskIsRect(300, 300, 320, 320);
}

TEST_F(ViewSelectTest, TheNavigatorShowsTheVisibleAreaAndScrollsTheView) {
  Make(100, 100, 200, 200);
  view_->SetZoom(200);
  view_->ScrollTo(50, 60);
  // Placed to the right of the view, so that screen positions tell the two windows apart.
  TForm* navForm = MakeForm(Rect(300, 0, 400, 100), clBlack);
  auto* nav = new TVovidErView(navForm);
  nav->SetBorderStyle(bsNone);
  nav->SetScrollBars(ssNone);
  nav->SetBounds(0, 0, 100, 100);
  nav->SetParent(navForm);
  navForm->Show();
  Pump();
  view_->SetNavigator(nav, 1);
  Pump();
  EXPECT_TRUE(nav->IsNavigator());
  // Visible: bitmap (25, 30)-(75, 80).
  EXPECT_EQ(MaskBox(nav->SelectionMask()), (Box{25, 30, 74, 79}));
  ASSERT_DOUBLE_EQ(nav->ZoomPercentX(), 50);
  // Drag the frame 10 navigator pixels (20 bitmap pixels) to the right.
  const int32_t nx = 300 + nav->BitmapToClientX(50), ny = nav->BitmapToClientY(55);
  Move(nx, ny);
  Press(nx, ny);
  Move(nx + 10, ny);
  Release(nx + 10, ny);
  // 20 bitmap pixels are 40 scroll pixels at 200 percent, and 50 + 40 = 90. The vertical origin
  // must stay as it was.
  EXPECT_EQ(view_->ScrollOriginX(), 90);
  EXPECT_EQ(view_->ScrollOriginY(), 60);
  // Scrolling the view moves the frame.
  view_->ScrollTo(100, 0);
  EXPECT_EQ(MaskBox(nav->SelectionMask()), (Box{50, 0, 99, 49}));
  // The dimmed frame: outside the frame the window is darker than the picture.
  view_->SetNavigator(nav, 2);
  nav->Invalidate();
  Pump();
  const TRect& frame = nav->GetCurrentLayer()->DrawnRect;
  const int32_t fx = nav->BitmapToClientX(nav->SelectionLeft()), fy = nav->BitmapToClientY(nav->SelectionTop());
  // The sample two pixels left of the frame must still be on the picture, otherwise it would read
  // background.
  ASSERT_GT(fx - 2, frame.Left);
  const uint32_t dimmed = Pixel(nav, fx - 2, fy + 2), clear = Pixel(nav, fx + 2, fy + 2);
  // The back buffer supplies the undimmed value at the same position, so the comparison does not
  // depend on the picture's colours.
  const TRGB outsidePx = nav->BackBufferIE()->GetPixel24(fx - 2, fy + 2);
  const TRGB insidePx = nav->BackBufferIE()->GetPixel24(fx + 2, fy + 2);
  EXPECT_LT(dimmed & 0xFF, uint32_t(outsidePx.b)) << "dimmed outside";
  EXPECT_EQ(clear & 0xFF, uint32_t(insidePx.b)) << "untouched inside";
  // The navigator goes away while linked.
  for (auto& f : forms_)
    if (f.get() == navForm) f.reset();
  // The link has to be cleared when the navigator is destroyed. The zoom and scroll below would
  // otherwise update a window that is gone.
  EXPECT_EQ(view_->Navigator(), nullptr);
  view_->SetZoom(300);
  view_->ScrollTo(10, 10);
  Pump();
}

// ---------------------------------------------------------------- processing

TEST_F(ViewSelectTest, ProcessingChangesOnlyTheSelectedPixels) {
  for (int op = 0; op < 2; ++op) {
    // Each round starts with a fresh view and picture, so the second operation does not see the
    // first one's result.
    Make(200, 200, 60, 40);
    view_->SetSelectionBase(iesbBitmap);
    view_->SelectRect(10, 5, 30, 25, 0);
    view_->SelectRect(40, 20, 55, 35, 1);
    TIEBitmap before;
    // Taken after selecting and before processing, as the reference for both the changed and the
    // untouched pixels.
    before.Assign(view_->GetIEBitmap());
    if (op == 0)
      view_->GetProc()->Fill(0x00FF00);
    else
      view_->GetProc()->ConvertToGray();
    TIEBitmap* b = view_->GetIEBitmap();
    int32_t wrong = 0;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 60; ++x) {
        const bool in = (x >= 10 && x < 30 && y >= 5 && y < 25) || (x >= 40 && x < 55 && y >= 20 && y < 35);
        const TRGB o = before.GetPixel24(x, y), n = b->GetPixel24(x, y);
        const bool same = o.r == n.r && o.g == n.g && o.b == n.b;
        // A selected pixel must differ and an unselected one must not, so equality of the two
        // flags is the error. This works because red is 128 and green below 40 in the whole
        // picture: filling with green and converting to gray both change every pixel they reach.
        if (in == same) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << (op == 0 ? "Fill" : "ConvertToGray");
  }
}

}  // namespace
