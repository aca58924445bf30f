// The menu window's open animation on the headless display: the kind drawn
// for maRandom, the Unfold and Slide frames stepped one tick at a time by a
// clock the test holds (bounds and client pixels worked out here from the
// frame formulas and the finished menu's pixels), input that stops the
// thread and shows the final menu at once, Fade with and without
// AnimateWindow, and the showings that run no thread at all.
#include "ui/bars/windows/dxBarAnimation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "platform/rtl/scopeexit.h"
#include "platform/win/backend.h"
#include "tests/ui/bars/menu_window_doubles.h"
#include "ui/bars/painters/dxBarDrawing.h"

namespace bartest {
namespace {

// ---------------------------------------------------------------- the test's clock and draw

std::atomic<uint32_t> tick{1000};
std::atomic<int32_t> clockReads{0};

uint32_t HeldClock() {
  ++clockReads;
  return tick.load();
}

// The scripted values first, then a seeded generator; every draw is kept.
std::deque<int32_t> scriptedDraws;
std::mt19937 seededGenerator;
std::vector<int32_t> draws;
int32_t lastRange = 0;

int32_t TestRandom(int32_t ARange) {
  lastRange = ARange;
  int32_t x;
  if (!scriptedDraws.empty()) {
    x = scriptedDraws.front();
    scriptedDraws.pop_front();
  } else {
    x = int32_t(seededGenerator() % uint32_t(ARange));
  }
  draws.push_back(x);
  return x;
}

// AnimateWindow as the toolbar unit would have bound it, recording its calls.
struct TAnimateCall {
  win::HWND Wnd;
  win::DWORD Time, Flags;
  bool VisibleBefore;
};
std::vector<TAnimateCall> animateCalls;

win::BOOL RecordingAnimateWindow(win::HWND AWnd, win::DWORD ATime, win::DWORD AFlags) {
  animateCalls.push_back({AWnd, ATime, AFlags, win::IsWindowVisible(AWnd) != 0});
  return win::AnimateWindow(AWnd, ATime, AFlags);
}

// A window's bounds on screen and its client pixels.
struct TShot {
  TRect Bounds;
  int32_t ClientWidth = 0, ClientHeight = 0;
  std::vector<uint32_t> Client;  // row by row
  uint32_t At(int32_t x, int32_t y) const { return Client[size_t(y) * size_t(ClientWidth) + size_t(x)]; }
};

TShot Shoot(TdxBarSubMenuControl* AWindow) {
  TShot s;
  win::RECT r{};
  win::GetWindowRect(AWindow->Handle(), &r);
  s.Bounds = r;
  s.ClientWidth = AWindow->ClientWidth();
  s.ClientHeight = AWindow->ClientHeight();
  win::SurfacePixels px;
  if (!win::CopyWindowSurface(AWindow->Handle(), px)) return s;
  const TPoint origin = AWindow->ClientToScreen({0, 0});
  const int32_t dx = origin.X - s.Bounds.Left, dy = origin.Y - s.Bounds.Top;
  for (int32_t y = 0; y < s.ClientHeight; ++y)
    for (int32_t x = 0; x < s.ClientWidth; ++x) s.Client.push_back(px.At(dx + x, dy + y));
  return s;
}

TRect WindowBounds(TdxBarSubMenuControl* AWindow) {
  win::RECT r{};
  win::GetWindowRect(AWindow->Handle(), &r);
  return r;
}

class MenuAnimationTest : public MenuWindowFormTest {
protected:
  void SetUp() override {
    MenuWindowFormTest::SetUp();
    backend_->SetMonitors(MonitorLayouts()[0].Monitors);
    tick = 1000;
    clockReads = 0;
    scriptedDraws.clear();
    draws.clear();
    animateCalls.clear();
    SetBarAnimationClock(&HeldClock);
    SetBarAnimationRandom(&TestRandom);
    // The cursor stays away from every menu: a move over one would stop its animation.
    MoveTo({2, 2});
  }
  void TearDown() override {
    MenuWindowFormTest::TearDown();
    SetBarAnimationClock(nullptr);
    SetBarAnimationRandom(nullptr);
  }

  // Shows the menu with the opener's animation flag set; nothing is pumped.
  TdxBarSubMenuControl* Show(TdxBarPopupMenu* AMenu, int32_t X, int32_t Y) {
    AMenu->PopupEx(X, Y, 0, 0, true, nullptr, false, nullptr);
    return WindowOf(AMenu->ItemLinks());
  }
  // The finished menu as a plain showing puts it on screen.
  TShot FinalShot(TdxBarPopupMenu* AMenu, int32_t X, int32_t Y) {
    Manager()->SetMenuAnimations(maNone);
    TdxBarSubMenuControl* w = Show(AMenu, X, Y);
    Pump();
    TShot s = Shoot(w);
    w->Close();
    Pump();
    return s;
  }
  // Opens with that kind and waits for the first frame.
  TdxBarSubMenuControl* OpenAnimated(TdxBarPopupMenu* AMenu, TdxBarMenuAnimations AKind, int32_t X, int32_t Y) {
    Manager()->SetMenuAnimations(AKind);
    TdxBarSubMenuControl* w = Show(AMenu, X, Y);
    if (!w) return nullptr;
    EXPECT_NE(w->AnimationThread(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return w->HandleAllocated() && win::IsWindowVisible(w->Handle()); }));
    return w;
  }
  // The thread has looked at the clock a few more times and found the same tick.
  static void LetTheThreadWaitForTheTick() {
    const int32_t seen = clockReads.load();
    EXPECT_TRUE(PumpUntil([&] { return clockReads.load() >= seen + 3; }));
  }
};

// ---------------------------------------------------------------- the kind

TEST_F(MenuAnimationTest, RandomIsDrawnOutOfAHundredAndBecomesUnfoldSlideOrFade) {
  struct Case {
    int32_t x;
    TdxBarMenuAnimations kind;
  } cases[] = {{0, maUnfold}, {32, maUnfold}, {33, maSlide}, {65, maSlide}, {66, maFade}, {99, maFade}};
  auto expected = [](int32_t x) { return x < 33 ? maUnfold : x < 66 ? maSlide : maFade; };
  for (const Case& c : cases) scriptedDraws.push_back(c.x);
  // Then a seeded generator: every kind turns up, and never maRandom itself.
  seededGenerator.seed(20240611);
  TdxBarPopupMenu* menu = NewMenu(3);
  Manager()->SetMenuAnimations(maRandom);
  bool seen[5] = {};
  for (size_t i = 0; i < std::size(cases) + 30; ++i) {
    SCOPED_TRACE(testing::Message() << "showing " << i);
    TdxBarSubMenuControl* w = Show(menu, 200, 150);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(draws.size(), i + 1);
    EXPECT_EQ(lastRange, 100);
    if (i < std::size(cases)) EXPECT_EQ(draws[i], cases[i].x);
    EXPECT_EQ(w->AnimationKind(), expected(draws[i])) << "x = " << draws[i];
    seen[w->AnimationKind()] = true;
    // Only Unfold and Slide run the thread; closing stops it.
    EXPECT_EQ(w->AnimationThread() != nullptr, w->AnimationKind() != maFade);
    w->Close();
    Pump();
    EXPECT_EQ(WindowOf(menu->ItemLinks()), nullptr);
  }
  EXPECT_FALSE(seen[maRandom]);
  EXPECT_FALSE(seen[maNone]);
  EXPECT_TRUE(seen[maUnfold] && seen[maSlide] && seen[maFade]);
  EXPECT_EQ(Manager()->MenuAnimations(), maRandom) << "the manager's setting stays";
}

TEST_F(MenuAnimationTest, ShowingsWithoutAThreadShowTheMenuAtOnce) {
  struct Case {
    const char* name;
    TdxBarMenuAnimations kind;
    int entries;
    bool openerAnimates;
  } cases[] = {
      {"None", maNone, 3, true},
      {"Unfold of an empty menu", maUnfold, 0, true},
      {"Slide the opener does not animate", maSlide, 3, false},
      {"Unfold the opener does not animate", maUnfold, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TdxBarPopupMenu* menu = NewMenu(c.entries);
    Manager()->SetMenuAnimations(c.kind);
    menu->PopupEx(200, 150, 0, 0, c.openerAnimates, nullptr, false, nullptr);
    TdxBarSubMenuControl* w = WindowOf(menu->ItemLinks());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->AnimationThread(), nullptr);
    EXPECT_FALSE(w->Animated);
    EXPECT_TRUE(win::IsWindowVisible(w->Handle())) << "shown before anything is pumped";
    Pump();
    EXPECT_EQ(clockReads.load(), 0) << "no frame was paced";
    w->Close();
    Pump();
  }
}

// ---------------------------------------------------------------- Fade

TEST_F(MenuAnimationTest, FadeBlendsInOverAHundredAndFiftyMillisecondsThroughAnimateWindow) {
  TAnimateWindowProc saved = std::exchange(dxAnimateWindow, &RecordingAnimateWindow);
  TScopeExit restore([saved] { dxAnimateWindow = saved; });
  TdxBarPopupMenu* menu = NewMenu(3);
  Manager()->SetMenuAnimations(maFade);
  TdxBarSubMenuControl* w = Show(menu, 200, 150);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(animateCalls.size(), 1u);
  EXPECT_EQ(animateCalls[0].Wnd, w->Handle());
  EXPECT_EQ(animateCalls[0].Time, 150u);
  EXPECT_EQ(animateCalls[0].Flags, win::AW_BLEND);
  EXPECT_FALSE(animateCalls[0].VisibleBefore) << "AnimateWindow is what shows it";
  EXPECT_TRUE(win::IsWindowVisible(w->Handle()));
  EXPECT_EQ(w->AnimationThread(), nullptr);
  EXPECT_FALSE(w->Animated);
  w->Close();
  Pump();
}

TEST_F(MenuAnimationTest, FadeWithoutAnimateWindowShowsTheMenuAtOnce) {
  TAnimateWindowProc saved = std::exchange(dxAnimateWindow, nullptr);
  TScopeExit restore([saved] { dxAnimateWindow = saved; });
  TdxBarPopupMenu* menu = NewMenu(3);
  const TShot final = FinalShot(menu, 200, 150);
  Manager()->SetMenuAnimations(maFade);
  TdxBarSubMenuControl* w = Show(menu, 200, 150);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(win::IsWindowVisible(w->Handle()));
  EXPECT_EQ(w->AnimationThread(), nullptr);
  EXPECT_EQ(WindowBounds(w), final.Bounds);
  Pump();
  EXPECT_EQ(Shoot(w).Client, final.Client);
  w->Close();
  Pump();
}

// ---------------------------------------------------------------- Unfold and Slide frames

struct TFrameCase {
  const char* name;
  TdxBarMenuAnimations kind;
  int entries;
  int32_t x, y;
  bool flippedLeft, flippedUp;  // what placement does at that point
  int tallerThanWide;           // 1, -1, or 0 for either
};

// The work area is (0, 0)-(1024, 740): a menu opened near its right edge
// opens left of the point, one near its bottom above it.
const TFrameCase kFrameCases[] = {
    {"Unfold, wider than tall", maUnfold, 3, 200, 150, false, false, -1},
    {"Unfold, taller than wide", maUnfold, 14, 200, 150, false, false, 1},
    {"Unfold, flipped left", maUnfold, 14, 1020, 150, true, false, 1},
    {"Unfold, flipped up", maUnfold, 3, 200, 735, false, true, -1},
    {"Slide", maSlide, 6, 200, 150, false, false, 0},
    {"Slide, flipped left and up", maSlide, 6, 1020, 735, true, true, 0},
};

TEST_F(MenuAnimationTest, UnfoldAndSlideGrowFrameByFrameFromTheFinishedImageToTheFinalBounds) {
  for (const TFrameCase& c : kFrameCases) {
    SCOPED_TRACE(c.name);
    TdxBarPopupMenu* menu = NewMenu(c.entries);
    const TShot final = FinalShot(menu, c.x, c.y);
    const int32_t fw = final.ClientWidth, fh = final.ClientHeight;
    const int32_t bw = final.Bounds.Width() - fw, bh = final.Bounds.Height() - fh;
    ASSERT_GT(fw, 0);
    ASSERT_GT(fh, 0);
    // The placement the case is about.
    EXPECT_EQ(final.Bounds.Left == c.x - final.Bounds.Width(), c.flippedLeft);
    EXPECT_EQ(final.Bounds.Top == c.y - final.Bounds.Height(), c.flippedUp);
    if (c.tallerThanWide > 0) ASSERT_GT(fh, fw);
    if (c.tallerThanWide < 0) ASSERT_LT(fh, fw);

    // The frame formulas: s = i x step; the larger side starts ahead by the difference.
    const int32_t d = fh - fw;
    const int32_t step = c.kind == maSlide ? 17 : 8;
    const int32_t delta = c.kind == maSlide ? fh : d > 0 ? fw : fh;
    const int32_t frames = delta / step;
    ASSERT_GE(frames, 2);
    auto size = [&](int32_t i) {
      const int32_t s = i * step;
      if (c.kind == maSlide) return TSize(fw, s);
      return d < 0 ? TSize(-d + s, s) : TSize(s, d + s);
    };

    TdxBarSubMenuControl* w = OpenAnimated(menu, c.kind, c.x, c.y);
    ASSERT_NE(w, nullptr);
    for (int32_t i = 1; i <= frames; ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << i);
      const TSize sz = size(i);
      // The right edge stays while it grows leftward, the bottom edge while it grows upward.
      const int32_t left = c.flippedLeft ? final.Bounds.Left + fw - sz.cx : final.Bounds.Left;
      const int32_t top = c.flippedUp ? final.Bounds.Top + fh - sz.cy : final.Bounds.Top;
      const TRect expected(left, top, left + bw + sz.cx, top + bh + sz.cy);
      ASSERT_TRUE(PumpUntil([&] { return WindowBounds(w) == expected; }))
          << "at " << WindowBounds(w).Left << "," << WindowBounds(w).Top << " " << WindowBounds(w).Width() << "x"
          << WindowBounds(w).Height();
      EXPECT_TRUE(w->Animated);
      // Which part of the finished menu shows: the top-left one while it grows
      // upward, else its bottom, on the right while it grows leftward.
      const TShot shot = Shoot(w);
      ASSERT_EQ(shot.ClientWidth, sz.cx);
      ASSERT_EQ(shot.ClientHeight, sz.cy);
      const int32_t ox = c.flippedUp ? 0 : c.flippedLeft ? fw - sz.cx : 0;
      const int32_t oy = c.flippedUp ? 0 : fh - sz.cy;
      int32_t wrong = 0;
      for (int32_t y = 0; y < sz.cy; ++y)
        for (int32_t x = 0; x < sz.cx; ++x) wrong += shot.At(x, y) != final.At(ox + x, oy + y);
      EXPECT_EQ(wrong, 0);
      // The next frame waits for the clock.
      LetTheThreadWaitForTheTick();
      EXPECT_EQ(WindowBounds(w), expected);
      ++tick;
    }
    ASSERT_TRUE(PumpUntil([&] { return w->AnimationThread() == nullptr; }));
    Pump();
    EXPECT_FALSE(w->Animated);
    const TShot done = Shoot(w);
    EXPECT_EQ(done.Bounds, final.Bounds);
    EXPECT_EQ(done.Client, final.Client) << "the menu paints itself again";
    w->Close();
    Pump();
  }
}

// ---------------------------------------------------------------- input stops the thread

TEST_F(MenuAnimationTest, AKeyAMouseMoveOrAButtonPressStopsTheThreadAndShowsTheFinalMenuAtOnce) {
  enum Input { Key, MouseOver, IgnoredMove, ButtonDown };
  struct Case {
    const char* name;
    Input input;
  } cases[] = {
      {"key", Key},
      {"mouse moved over the menu", MouseOver},
      {"a move the menu ignores (the cursor is elsewhere)", IgnoredMove},
      {"left button down", ButtonDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TdxBarPopupMenu* menu = NewMenu(14);
    const TShot final = FinalShot(menu, 200, 150);
    TdxBarSubMenuControl* w = OpenAnimated(menu, maUnfold, 200, 150);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->AnimationThread(), nullptr);
    ASSERT_NE(WindowBounds(w), final.Bounds) << "still at its first frame";
    const TRect part = WindowBounds(w);
    const TPoint inside{part.Left + part.Width() / 2, part.Top + part.Height() / 2};
    switch (c.input) {
      case Key:
        win::SendMessage(w->Handle(), win::WM_KEYDOWN, win::VK_DOWN, 0);
        break;
      case MouseOver:
        backend_->MouseMove(inside.X, inside.Y);
        Pump();
        break;
      case IgnoredMove:
        // The cursor is at (2, 2), outside the menu: the move is not handled,
        // but the animation still stops.
        win::SendMessage(w->Handle(), win::WM_MOUSEMOVE, 0, 0);
        break;
      case ButtonDown: {
        const TPoint client = w->ScreenToClient(inside);
        win::SendMessage(w->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON,
                         win::LPARAM((uint32_t(uint16_t(client.Y)) << 16) | uint16_t(client.X)));
        break;
      }
    }
    ASSERT_EQ(WindowOf(menu->ItemLinks()), w) << "the menu stays open";
    EXPECT_EQ(w->AnimationThread(), nullptr);
    EXPECT_FALSE(w->Animated);
    EXPECT_EQ(WindowBounds(w), final.Bounds) << "at once, nothing pumped";
    EXPECT_TRUE(win::IsWindowVisible(w->Handle()));
    // No frame comes after it, whatever the clock does.
    const TRect stopped = WindowBounds(w);
    tick += 5;
    Pump();
    EXPECT_EQ(WindowBounds(w), stopped);
    if (c.input == IgnoredMove) EXPECT_EQ(w->GetSelectedControl(), nullptr) << "the move was not handled";
    if (c.input == Key) EXPECT_NE(w->GetSelectedControl(), nullptr) << "the key was handled after the stop";
    w->Close();
    Pump();
    MoveTo({2, 2});
  }
}

// ---------------------------------------------------------------- closing while it runs

TEST_F(MenuAnimationTest, AMenuClosedOrUnmadeWhileItsThreadRunsStopsAndJoinsIt) {
  TdxBarPopupMenu* menu = NewMenu(14);
  // Closed between two frames, and closed while its next frame is due.
  for (bool frameDue : {false, true}) {
    SCOPED_TRACE(frameDue ? "frame due" : "between frames");
    TdxBarSubMenuControl* w = OpenAnimated(menu, maSlide, 200, 150);
    ASSERT_NE(w, nullptr);
    LetTheThreadWaitForTheTick();
    if (frameDue) ++tick;
    int closed = 0;
    w->OnCloseMenu = [&] { ++closed; };
    w->Close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(WindowOf(menu->ItemLinks()), nullptr);
    // The thread has ended with the window: nobody looks at the clock any more.
    const int32_t reads = clockReads.load();
    tick += 10;
    Pump();
    EXPECT_EQ(clockReads.load(), reads);
  }
  // A window destroyed and made again: the new window runs no thread and shows.
  TdxBarSubMenuControl* w = OpenAnimated(menu, maUnfold, 200, 150);
  ASSERT_NE(w, nullptr);
  w->DestroyHandle();
  EXPECT_EQ(w->AnimationThread(), nullptr);
  EXPECT_FALSE(w->Animated);
  w->ShowAnimated();
  ASSERT_TRUE(w->HandleAllocated());
  EXPECT_EQ(w->AnimationThread(), nullptr);
  EXPECT_TRUE(win::IsWindowVisible(w->Handle()));
  w->Close();
  Pump();
}

}  // namespace
}  // namespace bartest
