// The shared hint window and the plain hint's layout: where a hint's layout
// comes from, how it is measured, placed and painted, and what a switch
// between plain hints and screen tips does to the window. Hints reach the
// window through the manager as in the program; its timers are fired by
// calling their procedure.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/scopeexit.h"
#include "tests/ui/bars/hint_doubles.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/dxCore.h"

namespace bartest {
namespace {

using vcltest::Rgb;

// Tests one shared hint window by driving it the way the program does and then reading its state
// and pixels. ShowFor hands an object and text to the manager and fires the pending show timer,
// after which the window takes a layout, sizes itself, is placed and becomes visible. The tests
// then look at the layout, the bounds, the window region, the class style or single pixels. The
// window and the timer state are shared, so a test that needs the next hint to wait calls
// CancelHint first, while one that needs a direct change from hint to hint leaves it out.
class HintWindowTest : public vcltest::VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    form_ = ShownForm();
    manager_ = new TdxBarManager(form_);
    window_ = dxBarHintWindow();
    ASSERT_NE(window_, nullptr);
    // The cursor rests at a known place, because hints without a place of their own are positioned
    // from it and tests compare with 300, 200.
    backend_->MouseMove(300, 200);
  }
  void TearDown() override {
    // The counting procedure captures this fixture, so it has to go before the fixture does.
    window_->WindowProc = nullptr;
    delete manager_;
    VclTest::TearDown();
  }
  // The hint of AObject (a provider or a bar window) with AText, through the
  // manager's timer as the mouse would have it.
  bool ShowFor(TObject* AObject, const std::string& AText = "") {
    manager_->SetHintState(true, AText, AObject);
    // When a hint was already up, the next one shows at once and the timer now pending is the one
    // that hides it. Firing it without this check would take the hint away again.
    if (dxBarHintState().HintTimerKind == htkShow) FireBarHintTimer();
    return window_->IsShowing();
  }
  // Counts the window's creations from now on.
  int* CountCreations() {
    // Returns the address of the fixture's counter, so a caller can set it back to zero between
    // steps.
    creations_ = 0;
    // The handle is made before the counter is hooked in, so a first creation that is merely late
    // does not count as a recreation.
    window_->HandleNeeded();
    window_->WindowProc = [this](TMessage& m) {
      if (m.Msg == win::WM_CREATE) ++creations_;
      // Each message still goes on to the window's own procedure; the hook only looks at it.
      window_->WndProc(m);
    };
    return &creations_;
  }
  bool HasRegion() {
    // GetWindowRgn copies into a region that must already exist, hence the empty one. It answers
    // ERROR when the window has none, and the copy stays ours to delete.
    win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
    const int kind = win::GetWindowRgn(window_->Handle(), r);
    win::DeleteObject(r);
    return kind != win::ERROR;
  }
  // What DrawText measures for AText in the system's status font within AWidth.
  static TSize Measure(const std::string& AText, int32_t AWidth) {
    win::NONCLIENTMETRICS m;
    m.cbSize = sizeof(m);
    win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, 0, &m, 0);
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HFONT font = win::CreateFontIndirectW(&m.lfStatusFont);
    win::HGDIOBJ old = win::SelectObject(dc, font);
    win::RECT r{0, 0, AWidth, 0};
    // DT_CALCRECT draws nothing and only adjusts the rectangle: the height grows with the wrapped
    // lines, and the width becomes that of the widest line, even beyond AWidth when a single word
    // does not fit.
    win::DrawText(dc, AText, -1, &r, win::DT_CALCRECT | win::DT_WORDBREAK | win::DT_NOPREFIX);
    // A font still selected into a device context cannot be deleted, so the old one goes back
    // first.
    win::SelectObject(dc, old);
    win::DeleteObject(font);
    win::DeleteDC(dc);
    return {r.Width(), r.Height()};
  }

  TForm* form_ = nullptr;
  TdxBarManager* manager_ = nullptr;
  // Borrowed from dxBarHintWindow; the fixture resets its hook but does not delete it.
  TdxBarHintWindow* window_ = nullptr;
  int creations_ = 0;
};

TEST_F(HintWindowTest, TheWindowIsInfoColouredErasesItsBackgroundAndDoesNotAnimate) {
  EXPECT_EQ(window_->Color(), clInfoBk);
  EXPECT_TRUE(window_->EraseBackground);
  EXPECT_EQ(window_->AnimationStyle, 9);
  EXPECT_EQ(window_->AnimationFlags(), 0u);
}

TEST_F(HintWindowTest, DelaysAndDisplayTimesFollowTheMode) {
  THintProvider tip(manager_, "Tip");
  tip.ScreenTip = true;
  THintProvider plain(manager_, "Plain");
  struct Row {
    THintProvider* Shown;
    uint32_t ShowDelay, DisplayTime;
  } rows[] = {{&tip, 900, 200000}, {&plain, 1000, 10000}};
  for (const Row& r : rows) {
    ASSERT_TRUE(ShowFor(r.Shown));
    EXPECT_EQ(window_->GetShowDelay(), r.ShowDelay);
    EXPECT_EQ(window_->GetDisplayTime(), r.DisplayTime);
    // Showing the hint has replaced the show timer by the hide timer, so the elapse read here is
    // the display time.
    EXPECT_EQ(dxBarHintState().HintTimerElapse, r.DisplayTime) << "the manager hides it after the window's time";
    manager_->CancelHint();
  }
  // The next hint waits for the mode's delay.
  tip.ScreenTip = true;
  ASSERT_TRUE(ShowFor(&tip));
  manager_->CancelHint();
  manager_->SetHintState(true, "", &plain);
  // The delay is that of the mode the window is still in, not of the hint to come: after a screen
  // tip a plain hint waits 900 ms instead of 1000.
  EXPECT_EQ(dxBarHintState().HintTimerElapse, 900u);
  manager_->CancelHint();
}

TEST_F(HintWindowTest, NothingToShowShowsNothingAndAnswersFalse) {
  THintProvider provider(manager_, "");
  manager_->SetHintState(true, "", &provider);
  struct Row {
    const char* What;
    const char *Text, *ShortCut;
  } rows[] = {{"empty", "", ""}, {"a shortcut without hint", "", " (Ctrl+O)"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    // Called directly to see the answer itself. A shortcut alone does not make a hint, so the
    // second row fails like the empty one.
    EXPECT_FALSE(window_->ShowHint(manager_, r.Text, r.ShortCut));
    EXPECT_FALSE(window_->IsShowing());
    EXPECT_EQ(window_->HintViewInfo(), nullptr);
  }
  // Through the manager: no hint, no hide timer.
  manager_->CancelHint();
  EXPECT_FALSE(ShowFor(&provider));
  EXPECT_EQ(dxBarHintState().HintTimer, 0u);
  EXPECT_FALSE(dxBarHintState().HintShown);
}

TEST_F(HintWindowTest, OnlyAScreenTipHasARoundedWindowRegion) {
  THintProvider plain(manager_, "Plain hint");
  ASSERT_TRUE(ShowFor(&plain));
  EXPECT_FALSE(HasRegion());
  manager_->CancelHint();
  THintProvider tip(manager_, "A screen tip");
  tip.ScreenTip = true;
  ASSERT_TRUE(ShowFor(&tip));
  ASSERT_TRUE(HasRegion());
  win::RECT wr;
  win::GetWindowRect(window_->Handle(), &wr);
  win::HRGN actual = win::CreateRectRgn(0, 0, 0, 0);
  win::GetWindowRgn(window_->Handle(), actual);
  // A window region is relative to the window's own corner, so it starts at 0, 0 wherever the hint
  // stands. The far edges are left out of a round region, hence the one pixel more: a window of
  // 100 by 20 needs 101 by 21.
  win::HRGN expected = win::CreateRoundRectRgn(0, 0, wr.Width() + 1, wr.Height() + 1, 2, 2);
  EXPECT_TRUE(win::EqualRgn(actual, expected));
  win::DeleteObject(actual);
  win::DeleteObject(expected);
  manager_->CancelHint();
  // Back to a plain hint: the new window has no region.
  ASSERT_TRUE(ShowFor(&plain));
  EXPECT_FALSE(HasRegion());
}

TEST_F(HintWindowTest, EachSwitchOfModeRecreatesTheWindowOnce) {
  THintProvider plain(manager_, "Plain");
  THintProvider tip(manager_, "Tip");
  tip.ScreenTip = true;
  // A plain hint comes first, so the mode is known before counting starts and the first step,
  // plain again, must create nothing.
  ASSERT_TRUE(ShowFor(&plain));
  int* made = CountCreations();
  struct Step {
    THintProvider* Shown;
    int Creations;
    bool Buffered;
  } steps[] = {{&plain, 0, false}, {&tip, 1, true}, {&tip, 0, true}, {&plain, 1, false}, {&tip, 1, true}};
  for (const Step& s : steps) {
    *made = 0;
    // Straight from the shown hint to the next one.
    ASSERT_TRUE(ShowFor(s.Shown));
    EXPECT_EQ(*made, s.Creations);
    EXPECT_EQ(window_->ScreenTipMode(), s.Buffered);
    EXPECT_EQ(window_->DoubleBuffered(), s.Buffered);
    // Hiding the window drops its layout, and a switch destroys the old window while the next hint
    // is already being prepared. The text shows that the layout kept is the new one.
    EXPECT_EQ(ShownHintText(), s.Shown == &tip ? "Tip" : "Plain") << "the new layout survives the hiding";
  }
}

TEST_F(HintWindowTest, OnXpTheSwitchRegistersTheWindowClassAfresh) {
  THintProvider plain(manager_, "Plain");
  THintProvider tip(manager_, "Tip");
  tip.ScreenTip = true;
  ASSERT_TRUE(ShowFor(&plain));
  struct Row {
    win::PlatformVersion Version;
    bool Afresh;
  } rows[] = {{{win::VER_PLATFORM_WIN32_NT, 5, 1, 2600}, true},
              {{win::VER_PLATFORM_WIN32_NT, 5, 2, 3790}, true},
              {{win::VER_PLATFORM_WIN32_NT, 6, 1, 7601}, false}};
  constexpr win::LONG_PTR kMark = win::CS_SAVEBITS | win::CS_OWNDC;
  for (const Row& r : rows) {
    win::ScopedPlatformVersion version(r.Version);
    const bool saved = IsWindowsXP;
    // The flag is a global, so it is set by hand from the row's version and put back at the end of
    // each pass. Versions 5.1 and 5.2 both count as XP here, 6.1 does not.
    IsWindowsXP = dxVersionFlagsOf({r.Version.PlatformId, r.Version.Major, r.Version.Minor}).WindowsXP;
    TScopeExit restore([&] { IsWindowsXP = saved; });
    // A class style only a class registered before the switch carries.
    win::SetClassLongPtr(window_->Handle(), win::GCL_STYLE, kMark);
    int* made = CountCreations();
    // Picks the mode the window is not in, so each row makes a switch: tip, plain, tip.
    ASSERT_TRUE(ShowFor(window_->ScreenTipMode() ? &plain : &tip));
    EXPECT_EQ(*made, 1);
    // Recreating the window alone keeps the class and with it the mark; only a class registered
    // anew has lost it.
    const bool marked = win::GetClassLongPtr(window_->Handle(), win::GCL_STYLE) == win::ULONG_PTR(kMark);
    EXPECT_EQ(marked, !r.Afresh) << r.Version.Major << "." << r.Version.Minor;
    EXPECT_TRUE(window_->IsShowing());
  }
}

TEST_F(HintWindowTest, HidingTheWindowDropsTheHintsLayout) {
  THintProvider plain(manager_, "Plain");
  ASSERT_TRUE(ShowFor(&plain));
  ASSERT_NE(window_->HintViewInfo(), nullptr);
  // Hidden behind the manager's back, so it is the window itself that must drop the layout.
  win::ShowWindow(window_->Handle(), win::SW_HIDE);
  EXPECT_EQ(window_->HintViewInfo(), nullptr);
  // A repaint without a layout paints nothing and does not fail.
  window_->Invalidate();
  Pump();
}

TEST_F(HintWindowTest, TheLayoutAndPlaceComeFromTheProviderThenTheBarWindowThenThePlainHint) {
  TLog log;
  TRecordingBarControl bar(manager_, "bar", log);
  THintProvider provider(manager_, "Provided");
  provider.Position = TPoint{40, 50};
  THintProvider withoutLayout(manager_, "Unlaid");
  withoutLayout.NoLayout = true;
  withoutLayout.Position = TPoint{60, 70};

  ASSERT_TRUE(ShowFor(&provider));
  // The place is asked for after the layout has sized the window: the height logged with it is
  // already the final one.
  EXPECT_EQ(provider.Log, (TLog{"layout Provided", "place " + std::to_string(window_->Height())}));
  EXPECT_EQ(window_->BoundsRect().TopLeft(), (TPoint{40, 50}));
  manager_->CancelHint();

  // A provider that leaves the layout to the window still places it.
  ASSERT_TRUE(ShowFor(&withoutLayout));
  EXPECT_EQ(ShownHintText(), "Unlaid");
  EXPECT_EQ(window_->BoundsRect().TopLeft(), (TPoint{60, 70}));
  manager_->CancelHint();

  // A bar window: its painter lays out (a plain hint) and places below the cursor.
  ASSERT_TRUE(ShowFor(&bar, "More Buttons"));
  EXPECT_EQ(ShownHintText(), "More Buttons");
  EXPECT_EQ(window_->BoundsRect().TopLeft(), bar.CalcHintWindowPosition({300, 200}, window_->Height()));
  // Twenty pixels below the cursor, which SetUp put at y 200.
  EXPECT_EQ(window_->BoundsRect().TopLeft(), (TPoint{300, 220}));
  manager_->CancelHint();

  // Anything else: a plain hint at the cursor.
  ASSERT_TRUE(ShowFor(nullptr, "Anything"));
  EXPECT_EQ(ShownHintText(), "Anything");
  EXPECT_EQ(window_->BoundsRect().TopLeft(), (TPoint{300, 200}));
}

TEST_F(HintWindowTest, TheBoundsAreDrawTextsMeasureWithinTheWorkAreaPlusTheMargins) {
  const std::string oneLine = "Open (Ctrl+O)";
  const std::string wrapped = "Load Images in low resolution (faster) and show them at once";
  struct Row {
    const char* What;
    std::string Text;
    int32_t WorkWidth;
    bool Wraps;
  } rows[] = {{"one line", oneLine, 1280, false},
              {"wrapped", wrapped, 150, true},
              {"narrower than a word", "Incomprehensibilities", 20, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    backend_->SetScreen({1280, 1024}, {0, 0, r.WorkWidth, 1000});
    Pump();
    THintProvider provider(manager_, r.Text);
    // Without a layout from the provider the window makes its own plain one, which is the one
    // measured here.
    provider.NoLayout = true;
    ASSERT_TRUE(ShowFor(&provider));
    const TSize measured = Measure(r.Text, r.WorkWidth);
    const TSize oneRow = Measure("Wg", 1280);
    // Checks the row's premise, not the window: the long text must really take more than one line
    // at 150 pixels, while the single word cannot break at 20 and stays on one.
    EXPECT_EQ(r.Wraps, measured.cy > oneRow.cy);
    const TRect bounds = window_->HintViewInfo()->GetBoundsRect();
    // Three pixels on each side: a text measured as 80 by 13 gives bounds of 86 by 19.
    EXPECT_EQ(bounds, TRect(0, 0, measured.cx + 6, measured.cy + 6));
    EXPECT_EQ(window_->Width(), bounds.Width());
    EXPECT_EQ(window_->Height(), bounds.Height());
    manager_->CancelHint();
  }
  backend_->SetScreen({1280, 1024});
  Pump();
}

TEST_F(HintWindowTest, TheTextWrapsAtTheWorkAreaOfTheMonitorUnderTheCursor) {
  backend_->SetMonitors({{{0, 0, 640, 1024}, {0, 0, 640, 1000}}, {{640, 0, 1280, 1024}, {640, 0, 800, 1000}}});
  TScopeExit oneMonitor([&] { backend_->SetMonitors({}); });
  const std::string text = "Load Images in low resolution (faster) and show them at once";
  THintProvider provider(manager_, text);
  provider.NoLayout = true;
  for (int32_t x : {300, 700}) {
    backend_->MouseMove(x, 200);
    ASSERT_TRUE(ShowFor(&provider));
    // The width is that of the work area, not of the monitor: the second monitor is 640 wide, but
    // its work area runs from 640 to 800 and leaves 160.
    const TSize measured = Measure(text, x < 640 ? 640 : 160);
    EXPECT_EQ(window_->HintViewInfo()->GetBoundsRect().Height(), measured.cy + 6) << x;
    manager_->CancelHint();
  }
}

TEST_F(HintWindowTest, AHintIsARaisedEdgeRoundTheTextInTheHintColours) {
  const TColor hintColor = Application->HintColor();
  // A colour set by the test, so the window is seen to take the application's hint colour and not
  // a default.
  Application->SetHintColor(TColor(0x00C0FFFF));
  TScopeExit restore([&] { Application->SetHintColor(hintColor); });
  THintProvider provider(manager_, "Open", " (Ctrl+O)");
  ASSERT_TRUE(ShowFor(&provider));
  EXPECT_EQ(window_->Color(), TColor(0x00C0FFFF));
  Pump();
  const int32_t w = window_->Width(), h = window_->Height();
  // BDR_RAISEDOUTER: the light colour top and left, the dark shadow bottom and right.
  EXPECT_EQ(Pixel(window_, 0, 0), Rgb(win::GetSysColor(win::COLOR_3DLIGHT)));
  EXPECT_EQ(Pixel(window_, w / 2, 0), Rgb(win::GetSysColor(win::COLOR_3DLIGHT)));
  EXPECT_EQ(Pixel(window_, w - 1, h / 2), Rgb(win::GetSysColor(win::COLOR_3DDKSHADOW)));
  EXPECT_EQ(Pixel(window_, w / 2, h - 1), Rgb(win::GetSysColor(win::COLOR_3DDKSHADOW)));
  // The text lies inside the inset rectangle, in the hint font's colour, on the hint colour.
  const uint32_t background = Rgb(TColor(0x00C0FFFF));
  const uint32_t ink = Rgb(ColorToRGB(Screen->HintFont()->Color()));
  TRect inked;
  // The outermost pixels belong to the edge and are skipped. What differs from the background
  // inside them is gathered into one box round the text.
  for (int32_t y = 1; y < h - 1; ++y)
    for (int32_t x = 1; x < w - 1; ++x)
      if (Pixel(window_, x, y) != background) UnionRect(inked, inked, TRect(x, y, x + 1, y + 1));
  ASSERT_FALSE(inked.IsEmpty());
  EXPECT_GE(inked.Left, 3);
  EXPECT_GE(inked.Top, 3);
  EXPECT_LE(inked.Right, w - 1);
  EXPECT_LE(inked.Bottom, h - 1);
  // One pixel of the exact font colour is enough, since smoothed glyph edges may be blends of ink
  // and background.
  bool inkSeen = false;
  for (int32_t x = inked.Left; x < inked.Right && !inkSeen; ++x)
    for (int32_t y = inked.Top; y < inked.Bottom && !inkSeen; ++y) inkSeen = Pixel(window_, x, y) == ink;
  EXPECT_TRUE(inkSeen);
}

TEST_F(HintWindowTest, TheFontIsTheManagersOrTheSystemsStatusFontInTheHintFontsColour) {
  NonClientFontOverride status(&win::NONCLIENTMETRICS::lfStatusFont, "DejaVu Serif", -17);
  // The manager hears of the new metrics first.
  Pump();
  // A font of its own, not scaled to the menu font.
  manager_->SetScaled(false);
  manager_->SetUseSystemFont(false);
  manager_->Font()->SetName("Liberation Mono");
  manager_->Font()->SetHeight(-13);
  struct Row {
    const char* What;
    bool UseSystemFont, WithManager;
    const char* Face;
    int32_t Height;
  } rows[] = {{"the manager's", false, true, "Liberation Mono", -13},
              {"UseSystemFont", true, true, "DejaVu Serif", -17},
              {"no manager", false, false, "DejaVu Serif", -17}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    manager_->SetUseSystemFont(r.UseSystemFont);
    // The layout is built and applied directly, as a hint without a manager is not reached through
    // one. In the last row UseSystemFont is off, so only the missing manager leads to the status
    // font.
    TdxBarHintViewInfo info(r.WithManager ? manager_ : nullptr, "Font", "", {});
    info.ApplyTo(window_);
    TFont* font = window_->Canvas()->Font();
    EXPECT_EQ(font->Name(), r.Face);
    EXPECT_EQ(font->Height(), r.Height);
    // The colour comes from the screen's hint font in each row, whichever font gives the face and
    // height.
    EXPECT_EQ(font->Color(), Screen->HintFont()->Color());
    EXPECT_EQ(window_->Caption(), "Font");
  }
}

TEST_F(HintWindowTest, ABarWindowFreedWhileItsHintWaitsLeavesAPlainHint) {
  TLog log;
  auto* bar = new TRecordingBarControl(manager_, "bar", log);
  manager_->SetHintState(true, "More Buttons", bar);
  delete bar;
  // The manager must forget the freed window before the timer comes. The text was handed over with
  // SetHintState and so outlives it.
  EXPECT_EQ(manager_->HintObject(), nullptr);
  FireBarHintTimer();
  EXPECT_EQ(ShownHintText(), "More Buttons");
}

}  // namespace
}  // namespace bartest
