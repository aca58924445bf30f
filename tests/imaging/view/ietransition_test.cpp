// The transition engine: its timing curves, the order and Sender of its
// events, the end of a run, Stop, the start operation and bad input.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vcl/timers.h"
#include "tests/imaging/view/transitiontest.h"

using namespace transitiontest;

namespace {

const TRGB kRed{0, 0, 200}, kBlue{180, 0, 0};

class TransitionEngine : public TransitionTest {
protected:
  void SetUp() override {
    TransitionTest::SetUp();
    t_ = Engine(6, 4);
    a_ = Picture(6, 4, [](int32_t, int32_t) { return kRed; });
    b_ = Picture(6, 4, [](int32_t, int32_t) { return kBlue; });
  }
  TIETransitionEffects* t_ = nullptr;
  std::unique_ptr<TBitmap> a_, b_;
};

TEST_F(TransitionEngine, CurvesGiveTheSampleSteps) {
  struct Row {
    uint32_t elapsed;  // of 1000 ms
    int32_t steps[3];  // Timing 0, 1, 2
  };
  const Row rows[] = {{10, {10, 7, 85}},      {100, {102, 11, 556}}, {250, {256, 23, 744}},
                      {500, {512, 82, 886}},  {750, {768, 287, 969}}, {1000, {1024, 1003, 1024}}};
  for (uint8_t timing = 0; timing < 3; ++timing)
    for (const Row& r : rows) {
      // Start just before the counter wraps, so that every elapsed time crosses it.
      clockNow = 0xFFFFFFF0u;
      ASSERT_TRUE(StartRun(t_, *a_, *b_, 1, 1000, timing));
      clockNow += r.elapsed;
      t_->TimerTick();
      EXPECT_EQ(t_->Step(), r.steps[timing]) << "timing " << int(timing) << " elapsed " << r.elapsed;
      EXPECT_EQ(t_->Running(), r.elapsed < 1000) << r.elapsed;
      t_->Stop();
    }
}

TEST_F(TransitionEngine, EarlyLogarithmicStepsAndUnknownTimings) {
  // Timing 2 is below 0 for the first 0.66 % of the run and the log of 0 at its start.
  for (uint32_t elapsed : {0u, 1u, 5u}) {
    ASSERT_TRUE(StartRun(t_, *a_, *b_, 1, 1000, 2));
    clockNow += elapsed;
    t_->TimerTick();
    EXPECT_EQ(t_->Step(), 0) << elapsed;
    t_->Stop();
  }
  // Timing 3 keeps repainting Step 0 until the run is over.
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 1, 1000, 3));
  clockNow += 600;
  t_->TimerTick();
  EXPECT_EQ(t_->Step(), 0);
  EXPECT_TRUE(t_->Running());
}

TEST_F(TransitionEngine, EventsComeInOrderWithTheViewAsSender) {
  std::vector<std::string> log;
  auto who = [this](TObject* sender) { return sender == view_ ? std::string("view") : std::string("other"); };
  t_->OnTransitionStep = [&](TObject* sender, int32_t step) {
    // The frame still shows the previous tick's drawing.
    log.push_back("step " + who(sender) + " " + std::to_string(step) + " " +
                  (PixelOf(*t_->CurrentBitmap(), 0, 0) == kRed ? "start" : "end"));
  };
  t_->SetOnTransitionPaint([&](TObject* sender, TBitmap* bitmap, TIETransitionEffects* engine, int32_t step) {
    const char* which = bitmap == t_->CurrentBitmap() ? "frame" : (bitmap == t_->EndBitmap() ? "endpicture" : "?");
    log.push_back("paint " + who(sender) + " " + which + " " + std::to_string(step) + " " +
                  (engine == t_ ? "engine" : "?") + " " + (PixelOf(*bitmap, 0, 0) == kBlue ? "end" : "start"));
  });
  t_->OnTransitionStop = [&](TObject* sender) { log.push_back("stop " + who(sender)); };
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 1, 100, 0, true));
  t_->TimerTick();  // paints Step 0
  t_->SetStep(1024);
  clockNow += 100;
  t_->TimerTick();  // paints Step 1024, then ends the run
  t_->TimerTick();  // after the end: nothing
  const std::vector<std::string> want = {
      "step view 0 start",           "paint view frame 0 engine start", "step view 1024 start",
      "paint view frame 1024 engine end", "paint view endpicture 1024 engine end", "stop view"};
  EXPECT_EQ(log, want);
}

TEST_F(TransitionEngine, EveryTickCopiesTheFrameOntoTheView) {
  auto onView = [this](int32_t x, int32_t y) {
    const win::COLORREF c = win::GetPixel(view_->GetCanvas()->Handle(), x, y);
    return TRGB{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  };
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 5, 100));
  t_->TimerTick();
  EXPECT_TRUE(onView(5, 3) == kRed);
  t_->SetStep(1024);
  t_->TimerTick();
  EXPECT_TRUE(onView(5, 3) == kBlue);
}

TEST_F(TransitionEngine, ARunTakesOnePaintLockAndReleasesItOnce) {
  const int32_t before = view_->PaintLockCount();
  int32_t stops = 0;
  t_->OnTransitionStop = [&](TObject*) { ++stops; };
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 5, 40, 0, true));
  EXPECT_EQ(view_->PaintLockCount(), before + 1);
  EXPECT_TRUE(t_->Timer()->Enabled());
  for (int i = 0; i < 5; ++i) {
    clockNow += 10;
    t_->TimerTick();
  }
  EXPECT_FALSE(t_->Running());
  EXPECT_FALSE(t_->Timer()->Enabled());
  EXPECT_EQ(view_->PaintLockCount(), before);
  EXPECT_EQ(stops, 1);
  // Stop again, and a tick after the end, change nothing.
  t_->Stop();
  t_->TimerTick();
  EXPECT_EQ(view_->PaintLockCount(), before);
  EXPECT_EQ(stops, 1);
  for (TBitmap* b : {t_->StartBitmap(), t_->EndBitmap(), t_->CurrentBitmap()}) EXPECT_EQ(b->Width(), 1);
}

TEST_F(TransitionEngine, TheFinalCopyComesWithUpdateOnStopAndNeverForPanAndZoom) {
  struct Case {
    int32_t effect;
    bool updateOnStop;
    bool finalCopy;
  } cases[] = {{1, true, true}, {1, false, false}, {50, true, true}, {227, true, false}};
  TIEBitmap source;
  ASSERT_TRUE(source.Allocate(6, 4, ie24RGB));
  for (const Case& c : cases) {
    int32_t finals = 0;
    t_->SetOnTransitionPaint([&](TObject*, TBitmap* bitmap, TIETransitionEffects*, int32_t step) {
      if (bitmap == t_->EndBitmap() && step == 1024) ++finals;
    });
    TIETransitionRun run;
    run.Effect = c.effect;
    run.Duration = 0;  // over at the first tick
    run.UpdateOnStop = c.updateOnStop;
    run.PanZoomSource = &source;
    run.PanZoomFrom = run.PanZoomTo = TRect(0, 0, 6, 4);
    ASSERT_TRUE(t_->Start(*a_, *b_, run));
    t_->TimerTick();
    EXPECT_FALSE(t_->Running()) << c.effect;
    EXPECT_EQ(finals, c.finalCopy ? 1 : 0) << c.effect << " " << c.updateOnStop;
  }
}

TEST_F(TransitionEngine, StartRefusesEffectsOutsideOneTo227) {
  const int32_t before = view_->PaintLockCount();
  for (int32_t effect : {0, 228, 255, -1})
    EXPECT_FALSE(StartRun(t_, *a_, *b_, effect)) << effect;
  EXPECT_FALSE(t_->Running());
  EXPECT_EQ(view_->PaintLockCount(), before);
  TBitmap empty;
  EXPECT_FALSE(StartRun(t_, empty, *b_, 1));
  // A second start ends the first run, so the view keeps one lock.
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 1));
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 2));
  EXPECT_EQ(view_->PaintLockCount(), before + 1);
  EXPECT_EQ(t_->Effect(), 2);
  EXPECT_EQ(t_->Step(), 0);
  EXPECT_EQ(t_->RandomCount(), 0);
  EXPECT_EQ(t_->StartTick(), clockNow);
}

TEST_F(TransitionEngine, AHandlerThatRaisesLeavesTheRunForTheNextTick) {
  int32_t calls = 0;
  t_->OnTransitionStep = [&](TObject*, int32_t) {
    if (++calls == 1) throw std::runtime_error("handler");
  };
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 1, 100));
  clockNow += 50;
  EXPECT_THROW(t_->TimerTick(), std::runtime_error);
  EXPECT_TRUE(t_->Running());
  EXPECT_EQ(t_->Step(), 0);
  t_->TimerTick();
  EXPECT_EQ(t_->Step(), 512);
  clockNow += 50;
  t_->TimerTick();
  EXPECT_FALSE(t_->Running());
}

TEST_F(TransitionEngine, TheViewStopsARunningTransitionBeforeItUpdates) {
  int32_t stops = 0;
  t_->OnTransitionStop = [&](TObject*) { ++stops; };
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 1));
  view_->StopTransitionAndUpdate();
  EXPECT_FALSE(t_->Running());
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(view_->PaintLockCount(), 0);
  // Nothing running: only the update, no second stop.
  view_->StopTransitionAndUpdate();
  EXPECT_EQ(stops, 1);
}

TEST_F(TransitionEngine, HandlersThatEmptyTheViewOrResizeTheFrameEndTheRun) {
  // The view stops the engine when it is emptied: nothing is painted after that.
  int32_t paints = 0;
  t_->SetOnTransitionPaint([&](TObject*, TBitmap*, TIETransitionEffects*, int32_t) { ++paints; });
  t_->OnTransitionStep = [this](TObject*, int32_t) { view_->MakeEmpty(); };
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 1));
  t_->TimerTick();
  EXPECT_FALSE(t_->Running());
  EXPECT_EQ(paints, 0);
  // A frame resized under the engine: the run ends before its rows are read.
  const int32_t locks = view_->PaintLockCount();
  t_->OnTransitionStep = [this](TObject*, int32_t) { t_->CurrentBitmap()->SetSize(2, 200); };
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 1));
  t_->TimerTick();
  EXPECT_FALSE(t_->Running());
  EXPECT_EQ(view_->PaintLockCount(), locks);
  // The same size but new memory: the rows are found again and the run goes on.
  t_->OnTransitionStep = [this](TObject*, int32_t) {
    TBitmap* f = t_->CurrentBitmap();
    f->SetSize(1, 1);
    f->SetSize(6, 4);
  };
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 1));
  t_->SetStep(1024);
  t_->TimerTick();
  EXPECT_TRUE(t_->Running());
  EXPECT_TRUE(PixelOf(*t_->CurrentBitmap(), 5, 3) == kBlue);
}

TEST_F(TransitionEngine, TableEffectsShowTheStartAtStepZeroThenDrawOverThePreviousFrame) {
  // Bars in from the left, a region row.
  ASSERT_TRUE(StartRun(t_, *a_, *b_, 85));
  t_->CurrentBitmap()->Canvas()->Brush()->SetColor(clLime);
  t_->CurrentBitmap()->Canvas()->FillRect(TRect(0, 0, 6, 4));
  t_->TimerTick();
  EXPECT_TRUE(PixelOf(*t_->CurrentBitmap(), 3, 2) == kRed);
  t_->CurrentBitmap()->Canvas()->FillRect(TRect(0, 0, 6, 4));
  t_->SetStep(700);
  t_->TimerTick();
  // 68 % of 6 x 4: the extent 8 is past the side, so the even bars (rows 0
  // and 2) are full and the odd ones show two columns; the rest keeps what
  // the frame held.
  EXPECT_TRUE(PixelOf(*t_->CurrentBitmap(), 3, 2) == kBlue);
  EXPECT_TRUE(PixelOf(*t_->CurrentBitmap(), 1, 1) == kBlue);
  EXPECT_TRUE(PixelOf(*t_->CurrentBitmap(), 3, 1) == (TRGB{0, 255, 0}));
}

TEST(TransitionPercent, RoundsHalvesToEven) {
  // Step 128 is exactly 12.5 %, 384 is 37.5 %.
  const int32_t cases[][2] = {{0, 0}, {5, 0}, {6, 1}, {128, 12}, {384, 38}, {512, 50}, {640, 62}, {1024, 100}};
  for (const auto& c : cases) EXPECT_EQ(TIETransitionEffects::TablePercent(c[0]), c[1]) << c[0];
}

}  // namespace
