// Menu shadows: the parts laid out for every place of the owner item, the
// mirrored shapes, owners that do not count, parts too small for their fades;
// the images layered parts show and what the screen composes from them; the
// solid strips without UpdateLayeredWindow or on an 8-bit screen; the mouse
// going through the parts and their place right below the bar window; the
// painters' choice of the windows that cast a shadow; and the shadow of real
// menus opening, moving, hiding and closing.
#include "ui/bars/windows/dxBarShadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/win/backend.h"
#include "tests/ui/bars/menu_window_doubles.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxGraphicsBitmaps.h"

namespace bartest {
namespace {

using P = TdxBarShadowPart;
// Both ends of a bottom strip fade.
constexpr uint8_t kEnds = P::FadeLeft | P::FadeRight;

// A part as the test expects it: a strip along the right side (vertical) or
// the bottom, its fade flags and its screen rectangle.
struct TPart {
  bool Vertical;
  // Vertical strips carry FadeTop or 0, bottom strips a mix of FadeLeft and FadeRight. 0 means
  // that the strip butts against another edge and runs at full strength to both ends.
  uint8_t Fades;
  TRect R;
  // Compares direction, fades and rectangle together, so whole vectors of parts can be compared.
  // Such a comparison also pins the order in which the parts are made.
  friend bool operator==(const TPart&, const TPart&) = default;
};

// An unfaded right side at W prints as "V0(620,300,624,460) ". The flags go through int because a
// uint8_t would be streamed as a character.
std::string Describe(const std::vector<TPart>& AParts) {
  std::ostringstream s;
  for (const TPart& p : AParts)
    s << (p.Vertical ? "V" : "H") << int(p.Fades) << "(" << p.R.Left << "," << p.R.Top << "," << p.R.Right << ","
      << p.R.Bottom << ") ";
  return s.str();
}

// Walks every slot up to MaxPartCount and skips the empty ones. The tests pair entry i of the
// result with Parts(i), which holds only while the filled slots come first without a gap.
std::vector<TPart> PartsOf(const TdxBarShadow& AShadow) {
  std::vector<TPart> out;
  for (int32_t i = 0; i < TdxBarShadow::MaxPartCount; ++i)
    if (TdxBarShadowPart* p = AShadow.Parts(i)) out.push_back({p->Vertical(), p->FadeEnds(), p->BoundsRect()});
  return out;
}

// The ways a screen shows shadows.
enum TScreenKind { skLayered, skWithoutUpdateLayeredWindow, sk8Bit };
// The last branch stands for skWithoutUpdateLayeredWindow, so a new kind added to the enum would
// silently get that name.
const char* NameOf(TScreenKind AKind) {
  return AKind == skLayered ? "layered" : AKind == sk8Bit ? "8 bits per pixel" : "no UpdateLayeredWindow";
}

class ShadowTest : public MenuWindowFormTest {
protected:
  // The base set-up must come first because it provides the form. The colour is in 0x00BBGGRR
  // order: red 200, green 150, blue 50, so a blend that mixes up two channels gives a different
  // result.
  void SetUp() override {
    MenuWindowFormTest::SetUp();
    // Something to darken that is not black, with channels that differ.
    form->SetColor(TColor(0x3296C8));
    Pump();
  }
  // The hidden export and the forced depth are set through free functions and not held by the
  // fixture, so they are put back here before the base class takes the form down.
  void TearDown() override {
    UseScreen(skLayered);
    MenuWindowFormTest::TearDown();
  }
  // What the toolbar unit's start-up finds: the user32 entry points bound and
  // the screen depth read (32 bits per pixel unless forced).
  void UseScreen(TScreenKind AKind) {
    // Each call sets both switches, so the result does not depend on the kind used before. With
    // sk8Bit the export stays available, and the depth alone has to turn the layered look off.
    win::HideModuleExport("user32.dll", "UpdateLayeredWindow", AKind == skWithoutUpdateLayeredWindow);
    win::SetScreenBitsPerPixel(AKind == sk8Bit ? 8 : 32);
    // The order matters: the entry points are dropped and looked up again only after the export
    // was hidden or restored, and the depth is read after it was forced. Otherwise the shadows
    // would still see the previous screen.
    ReleaseBarUser32();
    BindBarUser32();
    ReadScreenColorDepth();
  }
  // A menu to own the shadows under test, away from where they fall.
  TdxBarSubMenuControl* OwnerMenu() {
    // A function that returns a value cannot use ASSERT, so a failed opening is only recorded here
    // and null goes back. That is why each caller asserts the pointer again before using it.
    TdxBarSubMenuControl* menu = Open(NewMenu(2), 40, 120);
    EXPECT_NE(menu, nullptr);
    return menu;
  }
  static bool Layered(win::HWND AWnd) { return (win::GetWindowLong(AWnd, win::GWL_EXSTYLE) & win::WS_EX_LAYERED) != 0; }
  // The rectangle starts out zeroed, so if the call fills nothing in, the result is an empty
  // rectangle that matches no expected part.
  static TRect WindowRect(win::HWND AWnd) {
    win::RECT r{};
    win::GetWindowRect(AWnd, &r);
    return r;
  }
};

// ---------------------------------------------------------------- layouts

// The window of every row; owners are placed around it.
constexpr TRect W(500, 300, 620, 460);

// One case of the layout table: the owner rectangle handed to SetOwnerBounds together with W, and
// what must come out. Want is a function because S is 4 on the layered screen and 2 on the others,
// and every rectangle depends on it.
struct TLayoutRow {
  const char* Name;
  TRect Owner;
  // True when the owner lies above or below the window, false when it lies beside it. Rows whose
  // owner does not count expect true as well.
  bool Horizontal;
  // The parts in the order they are made, for the shadow size S.
  std::function<std::vector<TPart>(int32_t S)> Want;
};

std::vector<TLayoutRow> LayoutRows() {
  // The shadow of a window on its own. With S = 4 the bottom strip is (504, 460, 624, 464) and the
  // right one (620, 304, 624, 460). The bottom strip is shifted right by S and so fills the
  // corner, while the right one stops at the window's bottom, so the two never overlap.
  auto own = [](int32_t S) {
    return std::vector<TPart>{{false, kEnds, {W.Left + S, W.Bottom, W.Right + S, W.Bottom + S}},
                              {true, P::FadeTop, {W.Right, W.Top + S, W.Right + S, W.Bottom}}};
  };
  return {
      {"no owner", TRect(), true, own},
      {"owner above, narrower than the window", TRect(500, 280, 560, 300), true,
       [](int32_t S) {
         // With S = 4 the owner's side is (560, 284, 564, 300). The owner's bottom edge lies
         // wholly against the window and gets no strip. The window's right side starts clear of
         // the owner, at 620 against 560, so it keeps its top fade.
         const TRect O(500, 280, 560, 300);
         return std::vector<TPart>{{true, P::FadeTop, {O.Right, O.Top + S, O.Right + S, O.Bottom}},
                                   {false, kEnds, {W.Left + S, W.Bottom, W.Right + S, W.Bottom + S}},
                                   {true, P::FadeTop, {W.Right, W.Top + S, W.Right + S, W.Bottom}}};
       }},
      {"owner above, reaching left of the window", TRect(470, 280, 540, 300), true,
       [](int32_t S) {
         // The owner sticks out 30 pixels to the left, and that piece of its bottom edge gets a
         // strip of its own: (474, 300, 500, 304) for S = 4. It fades at its free left end only,
         // since the right end runs into the window.
         const TRect O(470, 280, 540, 300);
         return std::vector<TPart>{{true, P::FadeTop, {O.Right, O.Top + S, O.Right + S, O.Bottom}},
                                   {false, kEnds, {W.Left + S, W.Bottom, W.Right + S, W.Bottom + S}},
                                   {false, P::FadeLeft, {O.Left + S, O.Bottom, W.Left, O.Bottom + S}},
                                   {true, P::FadeTop, {W.Right, W.Top + S, W.Right + S, W.Bottom}}};
       }},
      {"a toolbar button wider than the menu below it", TRect(500, 280, 660, 300), true,
       [](int32_t S) {
         // Here the owner sticks out to the right. Its bottom strip is (620, 300, 664, 304) for S
         // = 4, and the window's right side starts directly at 300 without a fade. Both cover the
         // square from (620, 300) to (624, 304), which is therefore darkened twice on a layered
         // screen.
         const TRect O(500, 280, 660, 300);
         return std::vector<TPart>{{true, P::FadeTop, {O.Right, O.Top + S, O.Right + S, O.Bottom}},
                                   {false, kEnds, {W.Left + S, W.Bottom, W.Right + S, W.Bottom + S}},
                                   // the button's bottom right of the menu
                                   {false, P::FadeRight, {W.Right, O.Bottom, O.Right + S, O.Bottom + S}},
                                   {true, 0, {W.Right, W.Top, W.Right + S, W.Bottom}}};
       }},
      {"owner above, as wide as the window", TRect(500, 280, 620, 300), true,
       [](int32_t S) {
         // The two right sides meet at y = 300: (620, 284, 624, 300) and (620, 300, 624, 460) for
         // S = 4. A fade or an offset of S on the lower one would leave a lighter notch in the
         // joined edge.
         const TRect O(500, 280, 620, 300);
         return std::vector<TPart>{{true, P::FadeTop, {O.Right, O.Top + S, O.Right + S, O.Bottom}},
                                   {false, kEnds, {W.Left + S, W.Bottom, W.Right + S, W.Bottom + S}},
                                   // continues the owner's right side without a fade
                                   {true, 0, {W.Right, W.Top, W.Right + S, W.Bottom}}};
       }},
      {"owner beside, starting above the window", TRect(440, 280, 500, 320), false,
       [](int32_t S) {
         // Only the 20 rows of the owner above the window show their right side, (500, 284, 504,
         // 300) for S = 4. The owner's bottom strip, (444, 320, 500, 324), ends at the window's
         // left edge and so has no right fade. Beside an owner, the window's own right side comes
         // first in the order.
         const TRect O(440, 280, 500, 320);
         return std::vector<TPart>{{true, P::FadeTop, {W.Right, W.Top + S, W.Right + S, W.Bottom}},
                                   {true, P::FadeTop, {O.Right, O.Top + S, O.Right + S, W.Top}},
                                   {false, P::FadeLeft, {O.Left + S, O.Bottom, O.Right, O.Bottom + S}},
                                   {false, kEnds, {W.Left + S, W.Bottom, W.Right + S, W.Bottom + S}}};
       }},
      {"owner beside, reaching below the window", TRect(440, 400, 500, 500), false,
       [](int32_t S) {
         // The owner's right side appears again below the window, from 460 to 500, and needs no
         // top fade because it starts at the window's bottom edge. The window's bottom strip
         // starts at W.Left itself, not S further right, and fades only on the right.
         const TRect O(440, 400, 500, 500);
         return std::vector<TPart>{{true, P::FadeTop, {W.Right, W.Top + S, W.Right + S, W.Bottom}},
                                   {false, kEnds, {O.Left + S, O.Bottom, O.Right + S, O.Bottom + S}},
                                   {true, 0, {O.Right, W.Bottom, O.Right + S, O.Bottom}},
                                   {false, P::FadeRight, {W.Left, W.Bottom, W.Right + S, W.Bottom + S}}};
       }},
      // Opened upward: the menu is the upper rectangle, the narrower owner below it.
      {"owner below the window, mirrored", TRect(500, 460, 560, 480), true,
       [](int32_t S) {
         // The names follow the roles after the swap: O is the upper rectangle, here the window W,
         // and B the lower one. For S = 4 the piece of W's bottom edge right of B gives (560, 460,
         // 624, 464), and B's own right side runs unfaded from 460 to 480.
         const TRect O = W, B(500, 460, 560, 480);
         return std::vector<TPart>{{true, P::FadeTop, {O.Right, O.Top + S, O.Right + S, O.Bottom}},
                                   {false, kEnds, {B.Left + S, B.Bottom, B.Right + S, B.Bottom + S}},
                                   {false, P::FadeRight, {B.Right, O.Bottom, O.Right + S, O.Bottom + S}},
                                   {true, 0, {B.Right, B.Top, B.Right + S, B.Bottom}}};
       }},
      // Opened leftward: the menu is the left rectangle, the owner right of it.
      {"owner right of the window, mirrored", TRect(620, 320, 700, 340), false,
       [](int32_t S) {
         // Again O is W after the swap, and B the rectangle on the right. B covers the middle of
         // W's right edge, so that side splits in two: 304 to 320 with a top fade and 340 to 460
         // without one, for S = 4. With five parts this is the longest row of the table.
         const TRect O = W, B(620, 320, 700, 340);
         return std::vector<TPart>{{true, P::FadeTop, {B.Right, B.Top + S, B.Right + S, B.Bottom}},
                                   {true, P::FadeTop, {O.Right, O.Top + S, O.Right + S, B.Top}},
                                   {false, kEnds, {O.Left + S, O.Bottom, O.Right + S, O.Bottom + S}},
                                   {true, 0, {O.Right, B.Bottom, O.Right + S, O.Bottom}},
                                   {false, P::FadeRight, {B.Left, B.Bottom, B.Right + S, B.Bottom + S}}};
       }},
      {"an owner away from the window counts as none", TRect(100, 100, 150, 120), true, own},
      {"an owner touching only a corner counts as none", TRect(440, 280, 500, 300), true, own},
      {"an owner overlapping the window counts as none", TRect(510, 310, 540, 330), true, own},
  };
}

TEST_F(ShadowTest, EachOwnerPlaceGetsItsPartsOnEveryScreen) {
  TdxBarSubMenuControl* menu = OwnerMenu();
  ASSERT_NE(menu, nullptr);
  for (TScreenKind kind : {skLayered, skWithoutUpdateLayeredWindow, sk8Bit}) {
    UseScreen(kind);
    // Layered shadows are 4 pixels deep, solid ones 2. The number is written out here, so the size
    // reported by GetShadowSize is checked against it rather than trusted by the rows.
    const int32_t S = kind == skLayered ? 4 : 2;
    ASSERT_EQ(TdxBarShadow::GetShadowSize(), S) << NameOf(kind);
    for (const TLayoutRow& row : LayoutRows()) {
      SCOPED_TRACE(std::string(NameOf(kind)) + ", " + row.Name);
      // A fresh shadow for each row keeps parts of the previous layout from hiding a mistake. It
      // is made visible before it gets its bounds, so the parts must show as soon as they are laid
      // out.
      TdxBarShadow shadow(menu);
      shadow.SetVisible(true);
      shadow.SetOwnerBounds(row.Owner, W);
      EXPECT_EQ(shadow.Horizontal(), row.Horizontal);
      const std::vector<TPart> want = row.Want(S), got = PartsOf(shadow);
      ASSERT_EQ(got, want) << "got " << Describe(got) << "\nwant " << Describe(want);
      // Every part is a window of its own, shown where it belongs.
      for (int32_t i = 0; i < shadow.PartCount(); ++i) {
        // Every strip in the table is longer than its fades need, the shortest being 16 pixels at
        // S = 4, so each one must have a window. Entry i of want is valid here because the
        // assertion above stops on any difference.
        TdxBarShadowPart* window = shadow.Parts(i);
        ASSERT_TRUE(window->HandleAllocated());
        EXPECT_TRUE(win::IsWindowVisible(window->Handle()));
        EXPECT_EQ(WindowRect(window->Handle()), want[size_t(i)].R);
        EXPECT_EQ(Layered(window->Handle()), kind == skLayered);
      }
    }
  }
}

TEST_F(ShadowTest, TheUpperOrLeftRectangleBecomesTheOwnerAfterTheSwap) {
  TdxBarSubMenuControl* menu = OwnerMenu();
  ASSERT_NE(menu, nullptr);
  TdxBarShadow shadow(menu);
  // Each of these shares a full stretch of edge with W: below at y = 460, right at x = 620, above
  // at y = 300. The shadow is never made visible in this test, so the swap must not depend on
  // that.
  const TRect below(500, 460, 560, 480), right(620, 320, 700, 340), above(500, 280, 560, 300);
  shadow.SetOwnerBounds(below, W);
  // Comparing pairs checks both rectangles at once: after the swap the window passed in is
  // reported as the owner and the real owner as the bounds. The last case, with the owner above,
  // must stay as it was passed.
  EXPECT_EQ(std::make_pair(shadow.OwnerRect(), shadow.Bounds()), std::make_pair(W, below));
  shadow.SetOwnerBounds(right, W);
  EXPECT_EQ(std::make_pair(shadow.OwnerRect(), shadow.Bounds()), std::make_pair(W, right));
  shadow.SetOwnerBounds(above, W);
  EXPECT_EQ(std::make_pair(shadow.OwnerRect(), shadow.Bounds()), std::make_pair(above, W));
}

TEST_F(ShadowTest, AnEmptyWindowCastsNothing) {
  TdxBarSubMenuControl* menu = OwnerMenu();
  ASSERT_NE(menu, nullptr);
  TdxBarShadow shadow(menu);
  shadow.SetVisible(true);
  // Empty in three ways: all zero, no width and no height. The owner is a real rectangle along the
  // window's top edge, yet it must not get strips on its own account either.
  for (const TRect& bounds : {TRect(), TRect(500, 300, 500, 460), TRect(500, 300, 620, 300)}) {
    shadow.SetOwnerBounds(TRect(500, 280, 560, 300), bounds);
    EXPECT_EQ(shadow.PartCount(), 0);
  }
}

TEST_F(ShadowTest, APartSmallerThanItsFadesIsNeitherBuiltNorShown) {
  TdxBarSubMenuControl* menu = OwnerMenu();
  ASSERT_NE(menu, nullptr);
  const int32_t S = TdxBarShadow::GetShadowSize();
  ASSERT_EQ(S, 4);
  TdxBarShadow shadow(menu);
  shadow.SetVisible(true);
  // Narrower than S: the bottom strip (W.Left + S .. W.Right + S) is 3 wide.
  const TRect narrow(500, 300, 503, 460);
  // With no owner this is the plain two-strip layout. The bottom strip needs room for a fade of 4
  // pixels at each end but spans only 504 to 507.
  shadow.SetOwnerBounds(TRect(), narrow);
  const std::vector<TPart> want{{false, kEnds, {504, 460, 507, 464}},
                                {true, P::FadeTop, {503, 304, 507, 460}}};
  ASSERT_EQ(PartsOf(shadow), want) << Describe(PartsOf(shadow));
  // The part stays in the list with its correct rectangle. What it lacks is the image and the
  // window, so callers must check HandleAllocated even for parts that the layout reports.
  TdxBarShadowPart* bottom = shadow.Parts(0);
  EXPECT_FALSE(bottom->IsLargeEnough());
  EXPECT_FALSE(bottom->HandleAllocated()) << "not shown";
  EXPECT_EQ(bottom->Bitmap()->Width(), 0) << "not built";
  // This strip is 4 pixels wide and 156 high with a single fade of 4 rows at its top, so it is
  // large enough although the window itself is only 3 pixels wide.
  TdxBarShadowPart* side = shadow.Parts(1);
  EXPECT_TRUE(side->IsLargeEnough());
  ASSERT_TRUE(side->HandleAllocated());
  EXPECT_TRUE(win::IsWindowVisible(side->Handle()));
  // A window of S - 1 rows beside a taller owner: its right side would be
  // empty and is not made; the owner's right side below it has no fades and
  // shows whatever its size.
  const TRect O(440, 400, 500, 500), low(500, 400, 620, 403);
  // The same shadow is laid out again, so the parts of the narrow window must be replaced. The
  // right side of low would run from 404 to 403 and is dropped, which leaves three parts where a
  // taller window in this place has four.
  shadow.SetOwnerBounds(O, low);
  const std::vector<TPart> beside{{false, kEnds, {O.Left + 4, O.Bottom, O.Right + 4, O.Bottom + 4}},
                                  {true, 0, {O.Right, low.Bottom, O.Right + 4, O.Bottom}},
                                  {false, P::FadeRight, {low.Left, low.Bottom, low.Right + 4, low.Bottom + 4}}};
  ASSERT_EQ(PartsOf(shadow), beside) << Describe(PartsOf(shadow));
  for (int32_t i = 0; i < shadow.PartCount(); ++i)
    EXPECT_TRUE(shadow.Parts(i)->HandleAllocated() && win::IsWindowVisible(shadow.Parts(i)->Handle()));
}

// ---------------------------------------------------------------- images

// The alpha the part's image holds at (x, y): 15 per pixel of depth from the
// outer edge, times (c + 1) / (S + 1) within S pixels of a faded end.
int ExpectedAlpha(const TPart& APart, int32_t S, int32_t x, int32_t y) {
  // Assumes the strip is exactly S thick, as w and h count the depth. For S = 4 the pixels next to
  // the window give 15 * 4 = 60 and the outermost ones 15.
  const int32_t w = APart.R.Width(), h = APart.R.Height();
  double a = APart.Vertical ? 15 * (w - x) : 15 * (h - y);
  // c counts from the faded end. At depth value 60 and S = 4 the factors 1/5 to 4/5 give 12, 24,
  // 36 and 48, then the full 60 from c = 4 on. A single fade is exact at this size, since 15
  // divides by 5, so rounding has no effect there.
  auto fade = [&](int32_t c) { a = std::lround(a * (c + 1) / (S + 1)); };
  if (APart.Vertical) {
    if ((APart.Fades & P::FadeTop) && y < S) fade(y);
  } else {
    if ((APart.Fades & P::FadeLeft) && x < S) fade(x);
    // The mirror image of the left fade: the last column has c = 0. In a strip 120 wide, columns
    // 116 to 119 are scaled by 4/5, 3/5, 2/5 and 1/5. In a strip shorter than 2 * S some columns
    // would be scaled by both fades.
    if ((APart.Fades & P::FadeRight) && x >= w - S) fade(w - 1 - x);
  }
  return int(a);
}

TEST_F(ShadowTest, ALayeredPartIsBlackWithAlphaFallingAwayFromTheWindowAndFadedEnds) {
  TdxBarSubMenuControl* menu = OwnerMenu();
  ASSERT_NE(menu, nullptr);
  const int32_t S = 4;
  ASSERT_EQ(TdxBarShadow::GetShadowSize(), S);
  TdxBarShadow shadow(menu);
  shadow.SetVisible(true);
  // All three fade kinds and an unfaded part.
  for (const TRect& owner : {TRect(), TRect(470, 280, 660, 300)}) {
    // The second owner, from 470 to 660, sticks out on both sides of W, which no row of the layout
    // table does. It gives one strip fading left, one fading right and a window side without a
    // fade.
    shadow.SetOwnerBounds(owner, W);
    // Whatever the window system does with shown windows has happened.
    Pump();
    for (int32_t i = 0; i < shadow.PartCount(); ++i) {
      TdxBarShadowPart* part = shadow.Parts(i);
      const TPart p{part->Vertical(), part->FadeEnds(), part->BoundsRect()};
      SCOPED_TRACE(Describe({p}));
      win::SurfacePixels px;
      ASSERT_TRUE(backend_->Snapshot(part->Handle(), px));
      ASSERT_EQ(std::make_pair(px.Width, px.Height), std::make_pair(p.R.Width(), p.R.Height()));
      for (int32_t y = 0; y < px.Height; ++y)
        for (int32_t x = 0; x < px.Width; ++x) {
          // The whole 32-bit pixel is compared, alpha in the top byte, so any trace of colour
          // fails too. With black it makes no difference whether the colour channels are
          // multiplied by alpha.
          const uint32_t v = px.Pixels[size_t(y) * size_t(px.Width) + size_t(x)];
          ASSERT_EQ(v, uint32_t(ExpectedAlpha(p, S, x, y)) << 24)
              << "black with its alpha at (" << x << ", " << y << ")";
        }
      // Away from the ends the strip reads 60, 45, 30, 15 from the window outward.
      std::vector<int> across;
      for (int32_t d = 0; d < S; ++d) {
        // The sample line crosses the strip at the middle of its length, beyond the reach of the
        // fades at its ends. d = 0 is the pixel next to the window.
        const int32_t x = p.Vertical ? d : px.Width / 2, y = p.Vertical ? px.Height / 2 : d;
        across.push_back(int(px.Pixels[size_t(y) * size_t(px.Width) + size_t(x)] >> 24));
      }
      EXPECT_EQ(across, (std::vector<int>{60, 45, 30, 15}));
    }
  }
}

TEST_F(ShadowTest, TheScreenDarkensWhatLiesBelowAPartByItsAlpha) {
  TdxBarSubMenuControl* menu = OwnerMenu();
  ASSERT_NE(menu, nullptr);
  TdxBarShadow shadow(menu);
  // The layout is made while the shadow is still invisible, so the first picture of the screen has
  // no shadow in it and otherwise matches the second one.
  shadow.SetOwnerBounds(TRect(500, 280, 660, 300), W);
  Pump();
  const win::SurfacePixels before = backend_->Screen();
  shadow.SetVisible(true);
  Pump();
  const win::SurfacePixels after = backend_->Screen();
  const int32_t S = TdxBarShadow::GetShadowSize();
  // This layout is the one where the owner's bottom strip and the window's right side overlap, so
  // the check below also covers pixels darkened by two parts.
  const std::vector<TPart> parts = PartsOf(shadow);
  ASSERT_EQ(parts.size(), 4u);
  for (const TPart& p : parts) {
    SCOPED_TRACE(Describe({p}));
    for (int32_t y = p.R.Top; y < p.R.Bottom; ++y)
      for (int32_t x = p.R.Left; x < p.R.Right; ++x) {
        // Where two strips meet at a corner both darken it; each blend rounds once.
        double keep = 1.0;
        // Also the tolerance of the comparison. Over a channel of 200, one part with alpha 60
        // leaves 200 * 195 / 255, about 153; two of them leave about 117, and each blend may be
        // off by one.
        int layers = 0;
        for (const TPart& q : parts)
          if (q.R.Contains(TPoint(x, y))) {
            // ExpectedAlpha takes coordinates inside the strip, so the screen position is first
            // made relative to the corner of q.
            keep *= 1.0 - ExpectedAlpha(q, S, x - q.R.Left, y - q.R.Top) / 255.0;
            ++layers;
          }
        const uint32_t under = before.At(x, y), shown = after.At(x, y);
        // Shifts 0, 8 and 16 pick the three colour channels. The top byte of a screen pixel is
        // left out of the comparison.
        for (int shift = 0; shift <= 16; shift += 8) {
          const long want = std::lround(((under >> shift) & 0xFF) * keep);
          ASSERT_NEAR(long((shown >> shift) & 0xFF), want, layers) << "at (" << x << ", " << y << ")";
        }
      }
  }
  // The strips end at x = 624 for S = 4, so the pixel at 626 must be untouched.
  EXPECT_EQ(after.At(W.Right + S + 2, W.Bottom), before.At(W.Right + S + 2, W.Bottom)) << "beside the shadow";
  shadow.SetVisible(false);
  Pump();
  // Compares the entire screen exactly, so hiding must leave no darkened pixel anywhere.
  EXPECT_EQ(backend_->Screen().Pixels, before.Pixels) << "hidden again";
}

TEST_F(ShadowTest, WithoutLayeredWindowsThePartsAreSolidButtonShadowStrips) {
  TdxBarSubMenuControl* menu = OwnerMenu();
  ASSERT_NE(menu, nullptr);
  // Swaps red and blue to get the 0x00RRGGBB order of the screen pixels: 0x123456 becomes
  // 0x563412.
  const uint32_t shadowRgb = [] {
    const uint32_t c = uint32_t(ColorToRGB(clBtnShadow));  // 0x00BBGGRR
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }();
  for (TScreenKind kind : {skWithoutUpdateLayeredWindow, sk8Bit}) {
    SCOPED_TRACE(NameOf(kind));
    UseScreen(kind);
    EXPECT_FALSE(TdxBarShadow::IsTransparent());
    TdxBarShadow shadow(menu);
    shadow.SetVisible(true);
    shadow.SetOwnerBounds(TRect(440, 280, 500, 320), W);
    Pump();
    ASSERT_EQ(shadow.PartCount(), 4);
    const win::SurfacePixels screen = backend_->Screen();
    for (const TPart& p : PartsOf(shadow)) {
      EXPECT_EQ(p.Vertical ? p.R.Width() : p.R.Height(), 2) << Describe({p});
      // Covers the full length of each strip. The parts still carry their fade flags here, but a
      // solid strip must have the same colour right up to its ends.
      for (int32_t y = p.R.Top; y < p.R.Bottom; ++y)
        for (int32_t x = p.R.Left; x < p.R.Right; ++x)
          ASSERT_EQ(screen.At(x, y), shadowRgb) << Describe({p}) << " at (" << x << ", " << y << ")";
    }
  }
}

// ---------------------------------------------------------------- windows

TEST_F(ShadowTest, PartWindowsLetTheMouseThroughAndSitRightBelowTheirBarWindow) {
  TdxBarSubMenuControl* menu = OwnerMenu();
  ASSERT_NE(menu, nullptr);
  // This is the shadow the menu made for itself when it opened, unlike the separate ones built in
  // the tests above. Its two parts show that it has no owner rectangle to join.
  TdxBarShadow* shadow = menu->Shadow();
  ASSERT_TRUE(shadow->Visible()) << "an Office 2003 menu casts a shadow";
  ASSERT_EQ(shadow->PartCount(), 2);
  const win::HWND formWnd = form->Handle();
  // The hit may be a child control, so its topmost ancestor is compared with the form.
  auto formOf = [](win::HWND h) { return win::GetAncestor(h, win::GA_ROOT); };
  std::vector<win::HWND> parts;
  for (int32_t i = 0; i < shadow->PartCount(); ++i) {
    TdxBarShadowPart* part = shadow->Parts(i);
    ASSERT_TRUE(part->HandleAllocated());
    const win::HWND h = part->Handle();
    parts.push_back(h);
    // HTTRANSPARENT makes the system go on to the windows below of the same thread. The reply must
    // hold for any point, so the coordinates are left at zero, and the real hit test follows with
    // the centre of the strip.
    EXPECT_EQ(win::SendMessage(h, win::WM_NCHITTEST, 0, 0), win::LRESULT(win::HTTRANSPARENT));
    const TRect r = WindowRect(h);
    const win::POINT inside{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    const win::HWND hit = win::WindowFromPoint(inside);
    EXPECT_NE(hit, h);
    EXPECT_EQ(formOf(hit), formWnd) << "the form lies below the shadow";
    // The system destroys owned windows together with their owner, so the parts cannot outlive the
    // menu window.
    EXPECT_EQ(win::GetWindow(h, win::GW_OWNER), menu->Handle());
    EXPECT_TRUE(win::GetWindowLong(h, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST) << "topmost like the menu";
  }
  // The windows right after the menu in the z-order are its parts.
  const std::vector<win::HWND> order = win::TopLevelWindows();
  auto at = std::find(order.begin(), order.end(), menu->Handle());
  // The distance counts the menu itself, so more than parts.size() means that enough windows
  // follow it for the copy below. If the menu is not in the list the distance is 0 and the test
  // stops here.
  ASSERT_GT(std::distance(at, order.end()), ptrdiff_t(parts.size()));
  std::vector<win::HWND> next(at + 1, at + 1 + ptrdiff_t(parts.size()));
  // Both lists are sorted because the order of the parts among themselves does not matter, only
  // that nothing else sits between them and the menu.
  std::sort(next.begin(), next.end());
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(next, parts);
}

// ---------------------------------------------------------------- who casts one

TEST_F(ShadowTest, ThePainterDecidesWhichWindowsCastAShadowAndJoinTheirOwner) {
  // A docked toolbar, a floating one, a menu opened from the docked one and a menu opened from that menu.
  TdxBarSubItem* inner = new TdxBarSubItem(form.get());
  inner->SetBarManager(Manager());
  inner->ItemLinks()->Add()->SetItem(NewButton("Deep"));
  TdxBarSubItem* outer = new TdxBarSubItem(form.get());
  outer->SetBarManager(Manager());
  outer->ItemLinks()->Add()->SetItem(inner);
  General()->GetItemLinks()->Insert(0)->SetItem(outer);
  Toolbar(General())->RebuildItems(true);
  Pump();
  form->dxBarManager1Bar2->SetDockingStyle(dsNone);
  Pump();
  TdxBarControl* docked = Toolbar(General());
  TdxBarControl* floating = Toolbar(form->dxBarManager1Bar2);
  ASSERT_NE(floating, nullptr);
  ASSERT_EQ(floating->DockControl(), nullptr);
  // The click is aimed at the centre of the new link, so the toolbar's layout is brought up to
  // date first.
  docked->Recalculate();
  ClickAt(CentreOf(General()->GetItemLinks()->GetItem(0)));
  TdxBarSubMenuControl* menu = WindowOf(outer->ItemLinks());
  ASSERT_NE(menu, nullptr);
  // The keys go to the outer menu: Down moves to its one entry and Right opens the nested menu,
  // which the assertions below confirm.
  KeyTo(menu, win::VK_DOWN);
  KeyTo(menu, win::VK_RIGHT);
  TdxBarSubMenuControl* nested = WindowOf(inner->ItemLinks());
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->GetParentBarControl(), menu);

  // These painters are asked directly and need no manager. The windows stay in the manager's own
  // style throughout, so the answers must come from the kind of window alone.
  TdxBarStandardPainter standard(nullptr);
  TdxBarFlatPainter flat(nullptr);
  TdxBarOffice11Painter office11(nullptr);
  struct Row {
    const char* Name;
    TdxBarPainter* Painter;
    // Casting and joining are separate answers: in the Flat and Office11 rows the nested menu
    // casts a shadow but does not join the entry that opened it.
    std::vector<bool> Casts, Joins;  // docked, floating, menu, nested menu
  } rows[] = {
      {"Standard", &standard, {false, false, false, false}, {false, false, false, false}},
      {"Flat", &flat, {false, true, true, true}, {false, true, true, false}},
      {"Office11", &office11, {false, false, true, true}, {false, false, true, false}},
  };
  // The order must match the columns of Casts and Joins, since the answers are collected by
  // position.
  TCustomdxBarControl* windows[] = {docked, floating, menu, nested};
  for (Row& row : rows) {
    std::vector<bool> casts, joins;
    for (TCustomdxBarControl* w : windows) {
      casts.push_back(row.Painter->BarHasShadow(w));
      joins.push_back(row.Painter->BarShadowJoinsOwner(w));
    }
    EXPECT_EQ(casts, row.Casts) << row.Name;
    EXPECT_EQ(joins, row.Joins) << row.Name;
  }
  // The manager's own painter (Office 2003): the menus show theirs, the toolbars none.
  EXPECT_FALSE(docked->Shadow()->Visible());
  EXPECT_FALSE(floating->Shadow()->Visible());
  EXPECT_TRUE(menu->Shadow()->Visible());
  EXPECT_TRUE(nested->Shadow()->Visible());
  EXPECT_TRUE(nested->Shadow()->OwnerRect().IsEmpty()) << "a nested menu's shadow stays its own";
}

TEST_F(ShadowTest, AFloatingToolbarCastsAShadowInTheFlatStyleAndNoneInTheOffice2003Style) {
  form->dxBarManager1Bar2->SetDockingStyle(dsNone);
  Pump();
  TdxBarControl* floating = Toolbar(form->dxBarManager1Bar2);
  ASSERT_NE(floating, nullptr);
  // One pointer serves both styles, so the test relies on the toolbar and its shadow surviving the
  // change of style.
  TdxBarShadow* shadow = floating->Shadow();
  for (TdxBarManagerStyle style : {bmsFlat, bmsOffice11}) {
    SCOPED_TRACE(int(style));
    Manager()->SetStyle(style);
    win::ShowWindow(floating->Handle(), win::SW_SHOWNA);
    Pump();
    ASSERT_TRUE(win::IsWindowVisible(floating->Handle()));
    if (style == bmsOffice11) {
      EXPECT_FALSE(shadow->Visible());
      // The shadow may keep its parts while invisible, so the check is that none of them has a
      // window, not that the list is empty.
      for (int32_t i = 0; i < shadow->PartCount(); ++i) EXPECT_FALSE(shadow->Parts(i)->HandleAllocated());
      continue;
    }
    ASSERT_TRUE(shadow->Visible());
    // The Flat painter lets a floating toolbar join an owner, but this one has none, so it gets
    // the plain layout of two strips.
    const TRect b = floating->GetScreenBounds();
    EXPECT_EQ(shadow->Bounds(), b);
    EXPECT_TRUE(shadow->OwnerRect().IsEmpty());
    ASSERT_EQ(shadow->PartCount(), 2);
    for (int32_t i = 0; i < 2; ++i) EXPECT_TRUE(win::IsWindowVisible(shadow->Parts(i)->Handle()));
    // The toolbar is hidden before the style changes, so the next pass shows it afresh under the
    // new painter.
    win::ShowWindow(floating->Handle(), win::SW_HIDE);
    Pump();
  }
}

// ---------------------------------------------------------------- real menus

class MenuShadowTest : public ShadowTest {
protected:
  // A sub-item at the front of the General toolbar opened by a click.
  TdxBarSubMenuControl* OpenFromToolbar() {
    sub = new TdxBarSubItem(form.get());
    sub->SetBarManager(Manager());
    sub->SetCaption("A rather long caption");
    for (int i = 0; i < 3; ++i) sub->ItemLinks()->Add()->SetItem(NewButton("Entry " + std::to_string(i)));
    TdxBarItemLink* link = General()->GetItemLinks()->Insert(0);
    link->SetItem(sub);
    Toolbar(General())->RebuildItems(true);
    Pump();
    Toolbar(General())->Recalculate();
    ClickAt(CentreOf(link));
    // ItemRect is in the toolbar's client coordinates. Both corners are converted because the
    // shadow's rectangles are in screen coordinates.
    const TRect r = link->ItemRect();
    TdxBarControl* toolbar = Toolbar(General());
    button = TRect(toolbar->ClientToScreen(r.TopLeft()), toolbar->ClientToScreen(r.BottomRight()));
    return WindowOf(sub->ItemLinks());
  }
  // sub stays usable after the menu has closed, so a test can look up its window again and expect
  // null. button is the opening link's rectangle on the screen. Both are set by OpenFromToolbar,
  // even when it returns null.
  TdxBarSubItem* sub = nullptr;
  TRect button;
};

TEST_F(MenuShadowTest, AMenuBelowItsToolbarButtonCastsOneShadowWithIt) {
  TdxBarSubMenuControl* menu = OpenFromToolbar();
  ASSERT_NE(menu, nullptr);
  TdxBarShadow* shadow = menu->Shadow();
  ASSERT_TRUE(shadow->Visible());
  const TRect bounds = menu->GetScreenBounds();
  // The shared edge is what makes the button count as an owner. A gap here would make every check
  // below fail for the wrong reason, so the test stops at once.
  ASSERT_EQ(button.Bottom, bounds.Top) << "the menu drops right below the button";
  EXPECT_EQ(shadow->OwnerRect(), button);
  EXPECT_EQ(shadow->Bounds(), bounds);
  EXPECT_TRUE(shadow->Horizontal());
  const int32_t S = TdxBarShadow::GetShadowSize();
  const std::vector<TPart> got = PartsOf(*shadow);
  ASSERT_FALSE(got.empty());
  // With an owner above, its right side is made first whatever the widths, so this check holds for
  // a menu wider or narrower than the button.
  EXPECT_EQ(got.front(), (TPart{true, P::FadeTop, {button.Right, button.Top + S, button.Right + S, button.Bottom}}))
      << "the button's right side: " << Describe(got);
  for (int32_t i = 0; i < shadow->PartCount(); ++i)
    EXPECT_TRUE(win::IsWindowVisible(shadow->Parts(i)->Handle())) << Describe({got[size_t(i)]});
}

TEST_F(MenuShadowTest, TheShadowFollowsTheMenuAndLetsGoOfAnOwnerItNoLongerTouches) {
  TdxBarSubMenuControl* menu = OpenFromToolbar();
  ASSERT_NE(menu, nullptr);
  const TRect bounds = menu->GetScreenBounds();
  // Moves the window directly instead of through the menu's methods, so the shadow has to react to
  // the window's change of position. Going down 40 pixels opens a gap below the button. The flags
  // make the zero size and the null window irrelevant.
  win::SetWindowPos(menu->Handle(), nullptr, bounds.Left + 30, bounds.Top + 40, 0, 0,
                    win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  Pump();
  TdxBarShadow* shadow = menu->Shadow();
  const TRect moved = menu->GetScreenBounds();
  EXPECT_EQ(shadow->Bounds(), moved);
  EXPECT_TRUE(shadow->OwnerRect().IsEmpty());
  const int32_t S = TdxBarShadow::GetShadowSize();
  const std::vector<TPart> want{{false, kEnds, {moved.Left + S, moved.Bottom, moved.Right + S, moved.Bottom + S}},
                                {true, P::FadeTop, {moved.Right, moved.Top + S, moved.Right + S, moved.Bottom}}};
  EXPECT_EQ(PartsOf(*shadow), want) << Describe(PartsOf(*shadow));
  for (int32_t i = 0; i < shadow->PartCount(); ++i) {
    ASSERT_TRUE(shadow->Parts(i)->HandleAllocated());
    EXPECT_EQ(WindowRect(shadow->Parts(i)->Handle()), want[size_t(i)].R);
  }
}

TEST_F(MenuShadowTest, AHiddenMenuHidesItsShadowAndClosingItTakesThePartWindowsAlong) {
  TdxBarSubMenuControl* menu = OpenFromToolbar();
  ASSERT_NE(menu, nullptr);
  TdxBarShadow* shadow = menu->Shadow();
  const int32_t count = shadow->PartCount();
  ASSERT_GT(count, 0);
  std::vector<win::HWND> shown;
  // The raw handles are kept because the parts give up their windows on hiding. IsWindow can then
  // tell whether those windows were really destroyed.
  for (int32_t i = 0; i < count; ++i) shown.push_back(shadow->Parts(i)->Handle());
  win::ShowWindow(menu->Handle(), win::SW_HIDE);
  Pump();
  EXPECT_FALSE(shadow->Visible());
  EXPECT_EQ(shadow->PartCount(), count) << "the parts stay";
  for (int32_t i = 0; i < count; ++i) EXPECT_FALSE(shadow->Parts(i)->HandleAllocated()) << "their windows go";
  for (win::HWND h : shown) EXPECT_FALSE(win::IsWindow(h));
  win::ShowWindow(menu->Handle(), win::SW_SHOWNA);
  Pump();
  ASSERT_TRUE(shadow->Visible());
  // The old handles are dead by now, so the list is filled again with those of the new windows for
  // the check after closing.
  shown.clear();
  for (int32_t i = 0; i < count; ++i) {
    ASSERT_TRUE(shadow->Parts(i)->HandleAllocated()) << "shown again with new windows";
    shown.push_back(shadow->Parts(i)->Handle());
  }
  KeyTo(menu, win::VK_ESCAPE);
  EXPECT_EQ(WindowOf(sub->ItemLinks()), nullptr);
  // Uses only the saved handles: once the menu has closed, its shadow may be gone with it and must
  // not be touched through the pointer.
  for (win::HWND h : shown) EXPECT_FALSE(win::IsWindow(h));
}

TEST_F(MenuShadowTest, OnAnEightBitScreenAMenuCastsSolidTwoPixelStrips) {
  // Must come before the menu opens, so that its shadow is sized and its part windows are made for
  // this screen from the start.
  UseScreen(sk8Bit);
  TdxBarSubMenuControl* menu = OpenFromToolbar();
  ASSERT_NE(menu, nullptr);
  TdxBarShadow* shadow = menu->Shadow();
  ASSERT_TRUE(shadow->Visible());
  ASSERT_GT(shadow->PartCount(), 0);
  for (int32_t i = 0; i < shadow->PartCount(); ++i) {
    TdxBarShadowPart* part = shadow->Parts(i);
    // The thickness runs across the strip: the width of a right side, the height of a bottom one.
    EXPECT_EQ(part->Vertical() ? part->Width() : part->Height(), 2);
    ASSERT_TRUE(part->HandleAllocated());
    EXPECT_FALSE(Layered(part->Handle()));
  }
}

}  // namespace
}  // namespace bartest
