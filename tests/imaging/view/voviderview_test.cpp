// The view core: the road from a change to pixels (Update only invalidates,
// Paint renders only a dirty back buffer), the two locks, the messages the
// input/output component posts, the image operations and the listeners.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/ievclbitmap.h"
#include "imaging/io/ieds.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/processing/voviderproc.h"
#include "imaging/view/ietransition.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/filer.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/pagefaults.h"
#include "platform/vcl/timers.h"
#include "tests/imaging/view/viewtest.h"
#include "tests/support/testsupport.h"

namespace {

using viewtest::ViewTest;

// Drives a view on the headless screen and checks when it renders, what its pixels are and which
// handlers it calls. Most tests make a view, fill its image and pump messages until the back
// buffer is clean, then make one change and look at the dirty flag before and after the next pump.
// Count installs handlers that tell a render of the back buffer from a paint of the window.
// Handlers that write to fixture members may stay installed until tear-down, while those that
// capture a test's locals must be removed or their view destroyed before the test returns.
class ViewCoreTest : public ViewTest {
protected:
  // Counts renders (OnDrawBackBuffer) and paints (OnPaint) of a view.
  void Count(TVovidErView* v) {
    v->OnDrawBackBuffer = [this](TObject*) { ++renders_; };
    v->OnPaint = [this](TObject*) { ++paints_; };
  }
  // Counters and logs the views' handlers write to: members, because the
  // form frees the views only at tear-down.
  int renders_ = 0;
  int paints_ = 0;
  int notified_ = 0;
  int finished_ = 0;
  int changes_ = 0;
  std::vector<int32_t> progress_;
  std::vector<TCursor> asked_;
};

TEST_F(ViewCoreTest, UpdateOnlyInvalidatesAndPaintRendersOnlyADirtyBackBuffer) {
  TVovidErView* v = MakeView(120, 90);
  FillSolid(v, 40, 30, TRGB{10, 20, 30});
  Pump();
  // Counting starts after the first paint, so the render made while setting up is not included.
  Count(v);

  v->Update();
  EXPECT_TRUE(v->BackBufferDirty());
  EXPECT_EQ(renders_, 0) << "Update must not render by itself";
  Pump();
  EXPECT_EQ(renders_, 1);
  EXPECT_FALSE(v->BackBufferDirty());
  // How many paints one pump brings is left open, so later checks compare with this count instead
  // of a fixed number.
  const int paintsAfterRender = paints_;
  EXPECT_GE(paintsAfterRender, 1);

  // An uncovered window area repaints from the clean back buffer.
  win::InvalidateRect(v->Handle(), nullptr, win::FALSE);
  Pump();
  EXPECT_GT(paints_, paintsAfterRender);
  EXPECT_EQ(renders_, 1) << "a clean back buffer must be reused";

  // Two updates before the paint still render once.
  v->Update();
  v->Update();
  Pump();
  EXPECT_EQ(renders_, 2);
}

TEST_F(ViewCoreTest, NestedPaintLocksDeferEverythingToTheLastUnlock) {
  TVovidErView* v = MakeView(100, 80);
  FillSolid(v, 30, 30, TRGB{1, 2, 3});
  Pump();
  Count(v);

  // The lock count is now 2. Update under the lock still marks the back buffer dirty, but pumping
  // renders nothing.
  v->LockPaint();
  v->LockPaint();
  v->Update();
  Pump();
  EXPECT_EQ(renders_, 0) << "nothing renders while painting is locked";
  EXPECT_TRUE(v->BackBufferDirty());
  const int paints = paints_;

  // An inner unlock neither updates nor invalidates: no paint follows.
  EXPECT_EQ(v->UnlockPaint(), 1);
  Pump();
  EXPECT_EQ(paints_, paints);
  EXPECT_EQ(renders_, 0);

  // The last one updates, and the paint that follows renders once.
  EXPECT_EQ(v->UnlockPaint(), 0);
  Pump();
  EXPECT_GT(paints_, paints);
  // The Update made under the lock and the one made by the last unlock end in a single render,
  // because both just mark the same buffer dirty.
  EXPECT_EQ(renders_, 1);
  EXPECT_EQ(v->PaintLockCount(), 0);
}

TEST_F(ViewCoreTest, UnlockingAnUnlockedView) {
  TVovidErView* v = MakeView(100, 80);
  FillSolid(v, 30, 30, TRGB{1, 2, 3});
  Pump();
  ASSERT_FALSE(v->BackBufferDirty());

  // UnlockPaint on 0 stays at 0 and still updates.
  EXPECT_EQ(v->UnlockPaint(), 0);
  EXPECT_EQ(v->PaintLockCount(), 0);
  EXPECT_TRUE(v->BackBufferDirty());
  // The pump makes the buffer clean again. Without it the next check could not tell whether
  // UnlockPaintNoRefresh updated.
  Pump();
  ASSERT_FALSE(v->BackBufferDirty());

  // UnlockPaintNoRefresh on 0 stays at 0 and does not update.
  EXPECT_EQ(v->UnlockPaintNoRefresh(), 0);
  EXPECT_EQ(v->PaintLockCount(), 0);
  EXPECT_FALSE(v->BackBufferDirty());

  // The update lock: Update does nothing until the last UnlockUpdate.
  v->LockUpdate();
  v->LockUpdate();
  v->Update();
  // This differs from the paint lock: under the update lock the buffer is not even marked dirty,
  // and the last UnlockUpdate makes up for the skipped Update.
  EXPECT_FALSE(v->BackBufferDirty());
  v->UnlockUpdate();
  EXPECT_FALSE(v->BackBufferDirty());
  v->UnlockUpdate();
  EXPECT_TRUE(v->BackBufferDirty());
  Pump();
  // The count is already 0 here. The call leaves it at 0 and, unlike UnlockUpdate, does not
  // update.
  v->UnlockUpdateNoRefresh();
  EXPECT_EQ(v->UpdateLockCount(), 0);
  EXPECT_FALSE(v->BackBufferDirty());
}

TEST_F(ViewCoreTest, PostedMessagesOfTheInputOutputComponent) {
  TVovidErView* v = MakeView(100, 80);
  FillSolid(v, 30, 30, TRGB{1, 2, 3});
  Pump();
  Count(v);
  v->SetOnProgress([this, v](TObject* sender, int32_t per) {
    EXPECT_EQ(sender, v);
    progress_.push_back(per);
  });
  v->SetOnFinishWork([this, v](TObject* sender) {
    EXPECT_EQ(sender, v);
    ++finished_;
  });

  // Posted messages wait in the queue, so nothing has happened to the view until the pump below.
  win::PostMessage(v->Handle(), IEM_UPDATE, 0, 0);
  win::PostMessage(v->Handle(), IEM_PROGRESS, 42, 0);
  win::PostMessage(v->Handle(), IEM_FINISHWORK, 0, 0);
  // The DirectShow messages are ignored.
  win::PostMessage(v->Handle(), IEM_DSHOWNEWFRAME, 0, 0);
  win::PostMessage(v->Handle(), IEM_DSHOWEVENT, 0, 0);
  // Waiting for the finish message is enough for the update and the progress, which were posted
  // before it. The extra Pump lets the invalidated window paint and handles what is left.
  ASSERT_TRUE(PumpUntil([&] { return finished_ > 0; }));
  Pump();
  EXPECT_EQ(renders_, 1) << "0x1F58 must update the view";
  EXPECT_EQ(progress_, std::vector<int32_t>{42});
  EXPECT_EQ(finished_, 1);
}

TEST_F(ViewCoreTest, TheCaptureObjectsFramesAndEventsReachTheView) {
  if (!testsupport::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  testsupport::TempDir dir;
  const std::string clip = (dir / "clip.mpg").string();
  ASSERT_TRUE(testsupport::RunSucceeds("ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=25 -frames:v 6 "
                                       "-c:v mpeg1video " + testsupport::ShellQuote(clip) + " </dev/null"));
  TVovidErView* v = MakeView(100, 80);
  Pump();
  int frames = 0, events = 0;
  // Starts as true, so the false expected at the end proves that the handler ran and found frames
  // switched off.
  bool enabledInHandler = true;
  TIEDirectShow* ds = v->GetIO()->GetDShow();
  EXPECT_EQ(ds->NotifyWindow(), v->Handle());
  v->OnDShowNewFrame = [&](TObject* sender) {
    EXPECT_EQ(sender, v);
    enabledInHandler = ds->FramesEnabled();
    ++frames;
  };
  v->OnDShowEvent = [&](TObject* sender) {
    EXPECT_EQ(sender, v);
    int32_t code = 0;
    while (ds->GetEventCode(code)) ++events;
  };
  // A message naming anything but the live capture object is dropped.
  win::PostMessage(v->Handle(), IEM_DSHOWNEWFRAME, 0, win::LPARAM(&frames));
  // The posted message carries the address of a local counter instead of the capture object, so
  // the handler must not run.
  Pump();
  EXPECT_EQ(frames, 0);
  ds->FileInput = clip;
  ds->EnableSampleGrabber = true;
  ds->Connect();
  ds->Run();
  ASSERT_TRUE(PumpUntil([&] { return events > 0; }));
  ds->Disconnect();
  Pump();
  // The clip has 6 frames and the first is cued before Run, which leaves 6 - 1 = 5 to be reported.
  EXPECT_EQ(frames, 5);  // every frame after the one cued before running
  EXPECT_FALSE(enabledInHandler);
  // Frames are switched off just while the handler runs, and are on again afterwards.
  EXPECT_TRUE(ds->FramesEnabled());
  EXPECT_EQ(events, 1);
  // Both handlers capture locals of this test by reference, and the form keeps the view alive
  // until tear-down, so they must be removed before the locals go away.
  v->OnDShowNewFrame = nullptr;
  v->OnDShowEvent = nullptr;
}

TEST_F(ViewCoreTest, TheInputOutputComponentUpdatesItsViewOnTheViewsThread) {
  TVovidErView* v = MakeView(100, 80);
  Pump();
  // Set before GetIO makes the component, while the finish handler is set after it. The component
  // must receive both.
  v->SetOnProgress([this](TObject*, int32_t per) { progress_.push_back(per); });
  TVovidErIO* io = v->GetIO();
  EXPECT_EQ(io, v->GetIO()) << "made once";
  EXPECT_EQ(io->Owner(), v);
  // The handlers go along, now and when set later.
  ASSERT_TRUE(io->OnProgress);
  io->OnProgress(io, 7);
  // The view has no finish handler yet, so the component has none either.
  EXPECT_FALSE(io->OnFinishWork);
  v->SetOnFinishWork([this](TObject*) { ++finished_; });
  ASSERT_TRUE(io->OnFinishWork);
  io->OnFinishWork(io);
  EXPECT_EQ(progress_, std::vector<int32_t>{7});
  EXPECT_EQ(finished_, 1);
  EXPECT_EQ(io->IEBitmap(), v->GetIEBitmap());
  EXPECT_EQ(io->NotifyWindow(), v->Handle());
  FillSolid(v, 30, 30, TRGB{1, 2, 3});
  Pump();
  ASSERT_FALSE(v->BackBufferDirty());
  io->UpdateTarget();
  EXPECT_TRUE(v->BackBufferDirty()) << "on the view's thread the update happens at once";
}

TEST_F(ViewCoreTest, SolidBlackBackgroundAroundACentredImage) {
  const int32_t vw = 90, vh = 70, iw = 30, ih = 20;
  TVovidErView* v = MakeView(vw, vh);
  // Red stays at 200, blue reaches 29 * 7 + 1 = 204 and green 19 * 11 + 1 = 210. Nothing wraps, so
  // every image pixel has its own colour, and none is the black of the background.
  FillImage(v, iw, ih, [](int32_t x, int32_t y) { return TRGB{uint8_t(x * 7 + 1), uint8_t(y * 11 + 1), 200}; });
  Pump();
  TIEBitmap* bb = v->BackBufferIE();
  ASSERT_EQ(bb->GetWidth(), vw);
  ASSERT_EQ(bb->GetHeight(), vh);
  // Centred: the image area starts at half the free space.
  const int32_t ox = (vw - iw) / 2, oy = (vh - ih) / 2;
  int wrong = 0;
  for (int32_t y = 0; y < vh; ++y)
    for (int32_t x = 0; x < vw; ++x) {
      const TRGB p = bb->GetPixel24(x, y);
      // With these sizes ox = (90 - 30) / 2 = 30 and oy = (70 - 20) / 2 = 25, so the image covers
      // columns 30 to 59 and rows 25 to 44.
      const bool inside = x >= ox && x < ox + iw && y >= oy && y < oy + ih;
      const TRGB want = inside ? TRGB{uint8_t((x - ox) * 7 + 1), uint8_t((y - oy) * 11 + 1), 200} : TRGB{0, 0, 0};
      if (!(p == want)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // The window shows the back buffer.
  EXPECT_EQ(Pixel(v, 0, 0), 0x000000u);
  // Pixel returns red in the high byte and blue in the low one, the reverse of a TColor. At image
  // pixel (3, 2) that is red 200, green 23 and blue 22.
  EXPECT_EQ(Pixel(v, ox + 3, oy + 2), (200u << 16) | (uint32_t(2 * 11 + 1) << 8) | uint32_t(3 * 7 + 1));
}

TEST_F(ViewCoreTest, EveryCopyPathShowsTheBackBuffer) {
  // The copy to the window is chosen by the screen's depth: palette screens
  // take the rows through a device-independent header, high-colour screens a
  // half-tone stretch of equal size, true-colour ones a block copy. Each must
  // put the back buffer's pixels where they belong.
  const int32_t saved = IEViewUnit.ScreenBitsPerPixel;
  for (int32_t bpp : {8, 16, 24, 32}) {
    // The depth is a global of the view unit. It is set before the view is made, so that its
    // paints use the copy path under test.
    IEViewUnit.ScreenBitsPerPixel = bpp;
    TVovidErView* v = MakeView(64, 48);
    // The image is exactly as large as the view, so window and image coordinates agree. The values
    // differ by row and column, which makes a shifted or flipped copy show up as wrong pixels.
    FillImage(v, 64, 48, [](int32_t x, int32_t y) { return TRGB{uint8_t(x * 3), uint8_t(y * 5), uint8_t(x ^ y)}; });
    Pump();
    // A partial repaint copies only the invalid part, from the same place of the back buffer.
    win::RECT part{10, 7, 30, 19};
    win::InvalidateRect(v->Handle(), &part, win::FALSE);
    Pump();
    int wrong = 0;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const uint32_t want = (uint32_t(x ^ y) << 16) | (uint32_t(uint8_t(y * 5)) << 8) | uint8_t(x * 3);
        // Pixels inside the part repainted from (10, 7) would be wrong if the copy had started at
        // the back buffer's origin.
        wrong += Pixel(v, x, y) != want;
      }
    EXPECT_EQ(wrong, 0) << bpp << " bits per pixel";
    // All the views are made at the same screen position, so the finished one is hidden before the
    // next is shown.
    v->GetParentForm()->Hide();
  }
  // Other tests share this global. The loop uses EXPECT rather than ASSERT, so a wrong pixel does
  // not skip the restore.
  IEViewUnit.ScreenBitsPerPixel = saved;
}

TEST_F(ViewCoreTest, IsEmptyBelowTwoPixelsBothWays) {
  struct Case {
    int32_t w, h;
    bool empty;
  };
  // One side of two pixels is enough to count as an image: 1 x 2 and 2 x 1 are not empty, just 1 x
  // 1 is.
  const Case cases[] = {{1, 1, true}, {1, 2, false}, {2, 1, false}, {2, 2, false}};
  TVovidErView* v = MakeView(60, 60);
  EXPECT_TRUE(v->IsEmpty()) << "a new view holds no image";
  for (const Case& c : cases) {
    FillSolid(v, c.w, c.h, TRGB{});
    EXPECT_EQ(v->IsEmpty(), c.empty) << c.w << " x " << c.h;
  }
}

TEST_F(ViewCoreTest, AnEmptyViewAnswersEveryQueryWithFiniteValues) {
  TVovidErView* v = MakeView(80, 60, ssBoth);
  // The image is 0 x 0 here, so any zoom or scroll formula that divides by its size would show up
  // below.
  ASSERT_EQ(v->GetIEBitmap()->GetWidth(), 0);
  v->Update();
  EXPECT_TRUE(std::isfinite(v->GetFitZoom()));
  EXPECT_TRUE(std::isfinite(v->GetFitZoomOfControl()));
  v->FitToClient();
  EXPECT_EQ(v->ZoomPercentX(), 100);
  v->SetZoom(250);
  EXPECT_EQ(v->ZoomPercentX(), 250);
  // With no image there is nothing to scroll over, so the request for (30, 40) is cut to (0, 0).
  v->ScrollTo(30, 40);
  EXPECT_EQ(v->ScrollOriginX(), 0);
  EXPECT_EQ(v->ScrollOriginY(), 0);
  // Starting from -1 shows that GetMaxScroll really writes both results.
  int32_t mx = -1, my = -1;
  v->GetMaxScroll(mx, my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 0);
  // From here on the calls have no expected result of their own. They have to return without
  // failing, and the zoom must still be finite at the end.
  v->CalcVisibleArea();
  v->UpdateCoordTables();
  (void)v->ClientToBitmapX(10);
  (void)v->ClientToBitmapY(10);
  (void)v->BitmapToClientX(10);
  (void)v->BitmapToClientY(10);
  v->HandleMouseWheel(120, 5, 5, false);
  v->ZoomAroundPoint(10, 10, false, 300);
  v->ScrollVertically(5, 0);
  v->ScrollHorizontally(1, 0);
  Pump();
  EXPECT_TRUE(std::isfinite(v->ZoomPercentX()));
}

TEST_F(ViewCoreTest, AClientWithoutPixelsNeverGetsAnEmptyBackBuffer) {
  TVovidErView* v = MakeView(60, 50);
  FillSolid(v, 20, 20, TRGB{5, 5, 5});
  Pump();
  ASSERT_EQ(v->BackBufferIE()->GetWidth(), 60);
  v->SetBounds(0, 0, 0, 0);
  Pump();
  EXPECT_EQ(v->ClientWidth(), 0);
  // A window without an area may get no paint message, so both paint methods are also called
  // directly.
  v->PaintRect(TRect{0, 0, 10, 10});
  v->Paint();
  Pump();
  EXPECT_GT(v->BackBufferIE()->GetWidth(), 0);
  EXPECT_GT(v->BackBufferIE()->GetHeight(), 0);
}

TEST_F(ViewCoreTest, AssignNilFillsWithTheBackgroundAndKeepsTheSize) {
  TVovidErView* v = MakeView(60, 50);
  FillSolid(v, 23, 17, TRGB{9, 9, 9});
  // Asking for the alpha channel creates it, which gives Assign one to drop.
  v->GetIEBitmap()->GetAlphaChannel();
  v->SetBackground(TColor(0x00336699));  // 0x00BBGGRR
  v->Assign(nullptr);
  TIEBitmap* b = v->GetIEBitmap();
  ASSERT_EQ(b->GetWidth(), 23);
  ASSERT_EQ(b->GetHeight(), 17);
  EXPECT_FALSE(b->HasAlphaChannel());
  // TRGB holds blue, green and red in that order, so 0x00336699 becomes 0x33, 0x66, 0x99.
  const TRGB want{0x33, 0x66, 0x99};
  int wrong = 0;
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 23; ++x) wrong += !(b->GetPixel24(x, y) == want);
  EXPECT_EQ(wrong, 0);
}

TEST_F(ViewCoreTest, AssignFromAnotherViewCopiesImageBackgroundAndResolution) {
  TVovidErView* a = MakeView(60, 50);
  TVovidErView* b = MakeView(60, 50, ssNone, 200, 20);
  FillImage(a, 5, 4, [](int32_t x, int32_t y) { return TRGB{uint8_t(x), uint8_t(y), 7}; });
  a->SetBackground(clRed);
  // Two different values, neither of them the default 300, would show swapped axes as well as a
  // missing copy.
  a->SetDpi(72, 150);
  b->OnImageChange = [this](TObject*) { ++changes_; };
  b->Assign(a);
  EXPECT_EQ(b->GetIEBitmap()->GetWidth(), 5);
  EXPECT_TRUE(b->GetIEBitmap()->GetPixel24(4, 3) == (TRGB{4, 3, 7}));
  EXPECT_EQ(b->Background(), clRed);
  EXPECT_EQ(b->DpiX(), 72);
  EXPECT_EQ(b->DpiY(), 150);
  // Image, background and resolution are all copied, yet the handler hears of one change.
  EXPECT_EQ(changes_, 1);
}

TEST_F(ViewCoreTest, AssignFromAPlatformBitmapKeeps1And24Bits) {
  struct Case {
    TPixelFormat source;
    TIEPixelFormat want;
  };
  // A 1-bit source stays 1-bit and the other depths become 24-bit. The same view takes them in
  // turn, so it also has to leave the 1-bit format again.
  const Case cases[] = {{pf1bit, ie1g}, {pf8bit, ie24RGB}, {pf24bit, ie24RGB}, {pf32bit, ie24RGB}};
  TVovidErView* v = MakeView(60, 50);
  for (const Case& c : cases) {
    TBitmap source;
    source.SetPixelFormat(c.source);
    source.SetSize(5, 4);
    source.Canvas()->Brush()->SetColor(clWhite);
    source.Canvas()->FillRect(TRect{0, 0, 5, 4});
    // One black pixel away from the diagonal, on white, shows whether position and colour survive
    // the conversion.
    source.Canvas()->SetPixels(3, 2, clBlack);
    v->Assign(&source);
    TIEBitmap* b = v->GetIEBitmap();
    EXPECT_EQ(b->GetPixelFormat(), c.want) << int(c.source);
    EXPECT_EQ(b->GetWidth(), 5);
    if (c.want == ie24RGB) {
      EXPECT_TRUE(b->GetPixel24(3, 2) == (TRGB{0, 0, 0}));
      EXPECT_TRUE(b->GetPixel24(0, 0) == (TRGB{255, 255, 255}));
    }
  }
}

TEST_F(ViewCoreTest, PointerEnteringAndLeaving) {
  TVovidErView* v = MakeView(60, 50);
  // Counts an entry just when a sender is passed, so a missing sender fails the test too.
  v->OnMouseEnter = [this](TObject* sender) { changes_ += sender != nullptr ? 1 : 0; };
  v->OnMouseLeave = [this](TObject*) { ++finished_; };
  MoveTo(v, 10, 10);
  Pump();
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(finished_, 0);
  // The form covers 60 x 50 pixels from (20, 20), so (600, 600) lies well outside it.
  backend_->MouseMove(600, 600);
  Pump();
  EXPECT_EQ(finished_, 1);
}

TEST_F(ViewCoreTest, VersionIsFixed) {
  TVovidErView* v = MakeView(40, 40);
  v->SetVovidErVersion("9.9");
  EXPECT_EQ(v->VovidErVersion(), "4.0.2");
}

TEST_F(ViewCoreTest, ResolutionSettersIgnoreZero) {
  TVovidErView* v = MakeView(40, 40);
  EXPECT_EQ(v->DpiX(), 300);
  EXPECT_EQ(v->DpiY(), 300);
  // Zero leaves its own axis alone and does not cancel the other: the horizontal value stays 300
  // while the vertical one becomes 96.
  v->SetDpi(0, 96);
  EXPECT_EQ(v->DpiX(), 300);
  EXPECT_EQ(v->DpiY(), 96);
  v->SetDpiX(0);
  v->SetDpiY(0);
  EXPECT_EQ(v->DpiX(), 300);
  EXPECT_EQ(v->DpiY(), 96);
}

TEST_F(ViewCoreTest, ChangeListenersInOrderAndAtDestruction) {
  TForm* form = MakeForm(Rect(10, 10, 110, 110));
  auto* v = new TVovidErView(form);
  std::vector<std::pair<char, int32_t>> log;
  TObject* seen = nullptr;
  auto listener = [&](char name) {
    return [&log, &seen, name](TObject* view, int32_t change) {
      seen = view;
      log.emplace_back(name, change);
    };
  };
  v->AddChangeHandler(listener('a'));
  TIEChangeHandlerRecord* b = v->AddChangeHandler(listener('b'));
  v->AddChangeHandler(listener('c'));
  v->NotifyChange();
  // Listeners are called in the order they were added. Code 0 stands for a change and code 1,
  // further down, for the view's destruction.
  EXPECT_EQ(log, (std::vector<std::pair<char, int32_t>>{{'a', 0}, {'b', 0}, {'c', 0}}));
  EXPECT_EQ(seen, static_cast<TObject*>(v));
  log.clear();
  v->RemoveChangeHandler(b);
  v->RemoveChangeHandler(nullptr);
  v->RemoveChangeHandler(b);  // no longer there: ignored
  // The view is destroyed here and not at tear-down, because its listeners write to the local log.
  delete v;
  EXPECT_EQ(log, (std::vector<std::pair<char, int32_t>>{{'a', 1}, {'c', 1}}));
}

TEST_F(ViewCoreTest, BorderStyleRecreatesTheWindowAndKeepsTheImage) {
  TVovidErView* v = MakeView(80, 60);
  FillSolid(v, 12, 10, TRGB{4, 5, 6});
  v->SetZoom(200);
  Pump();
  // The handle is kept to show that the window is made anew. A handle stored before a border
  // change is stale afterwards.
  const win::HWND before = v->Handle();
  v->SetBorderStyle(bsSingle);
  Pump();
  EXPECT_NE(v->Handle(), before);
  EXPECT_NE(win::GetWindowLong(v->Handle(), win::GWL_EXSTYLE) & win::WS_EX_CLIENTEDGE, 0);
  EXPECT_LT(v->ClientWidth(), 80) << "the sunken edge takes room";
  const win::HWND sunken = v->Handle();
  // Without the 3D look a single border is a plain line: WS_BORDER takes the place of the sunken
  // client edge.
  v->SetViewCtl3D(false);
  Pump();
  EXPECT_NE(v->Handle(), sunken);
  EXPECT_EQ(win::GetWindowLong(v->Handle(), win::GWL_EXSTYLE) & win::WS_EX_CLIENTEDGE, 0);
  EXPECT_NE(win::GetWindowLong(v->Handle(), win::GWL_STYLE) & win::WS_BORDER, 0);
  // Image and zoom belong to the view and not to its window, so they outlive both recreations.
  EXPECT_EQ(v->GetIEBitmap()->GetWidth(), 12);
  EXPECT_EQ(v->ZoomPercentX(), 200);
  // The window class repaints from the back buffer only.
  EXPECT_EQ(win::GetClassLongPtr(v->Handle(), win::GCL_STYLE) & (win::CS_HREDRAW | win::CS_VREDRAW), 0u);
}

TEST_F(ViewCoreTest, MakeEmptyLeavesOnePixelOfBackground) {
  TVovidErView* v = MakeView(50, 50);
  FillSolid(v, 20, 20, TRGB{1, 1, 1});
  v->SetBackground(TColor(0x00020304));
  // The engine is made on demand, so it is asked for here to have MakeEmpty run with one present.
  v->GetTransitionEffects();
  v->MakeEmpty();
  TIEBitmap* b = v->GetIEBitmap();
  EXPECT_EQ(b->GetWidth(), 1);
  EXPECT_EQ(b->GetHeight(), 1);
  EXPECT_TRUE(b->GetPixel24(0, 0) == (TRGB{2, 3, 4}));
  EXPECT_TRUE(v->IsEmpty());
}

TEST_F(ViewCoreTest, TheTransitionEngineIsMadeOnDemandAndKeepsTheHandlers) {
  TVovidErView* v = MakeView(50, 50);
  EXPECT_FALSE(v->OnTransitionStop());
  EXPECT_FALSE(v->OnTransitionPaint());
  // The handler is set while there is no engine. Making the engine afterwards must not lose it.
  v->SetOnTransitionStop([this](TObject*) { ++changes_; });
  TIETransitionEffects* t = v->GetTransitionEffects();
  EXPECT_EQ(t, v->GetTransitionEffects());
  EXPECT_TRUE(v->OnTransitionStop());
  EXPECT_FALSE(t->Running());
  EXPECT_EQ(t->Duration(), 1000);
  EXPECT_FALSE(t->Timer()->Enabled());
  EXPECT_EQ(t->Timer()->Interval(), 1u);
  for (TBitmap* b : {t->StartBitmap(), t->EndBitmap(), t->CurrentBitmap()}) {
    EXPECT_EQ(b->Width(), 1);
    EXPECT_EQ(b->Height(), 1);
    EXPECT_EQ(b->PixelFormat(), pf24bit);
  }
  // Stopping an engine that runs nothing does nothing, and says nothing.
  t->CurrentBitmap()->SetSize(30, 30);
  // A Stop that acted would call the handler or touch the current bitmap, so the bitmap was given
  // a size of 30 that must still be there.
  t->Stop();
  EXPECT_EQ(changes_, 0);
  EXPECT_EQ(t->CurrentBitmap()->Width(), 30);
}

TEST_F(ViewCoreTest, SettersThatUpdate) {
  TVovidErView* v = MakeView(60, 50);
  FillSolid(v, 20, 20, TRGB{1, 1, 1});
  struct Case {
    const char* name;
    std::function<void(TVovidErView*)> change;
    bool updates;
  };
  // The cases share one view and run in this order, so each starts from the settings left by those
  // before it. The unchanged ones repeat the value the view already has and must not mark anything
  // dirty.
  const Case cases[] = {
      {"Center to the same value", [](TVovidErView* x) { x->SetCenter(true); }, false},
      {"Center off", [](TVovidErView* x) { x->SetCenter(false); }, true},
      {"BackgroundStyle", [](TVovidErView* x) { x->SetBackgroundStyle(iebsCross); }, true},
      {"WallPaperStyle unchanged", [](TVovidErView* x) { x->SetWallPaperStyle(iewoNormal); }, false},
      {"WallPaperStyle", [](TVovidErView* x) { x->SetWallPaperStyle(iewoTile); }, true},
      {"ZoomFilter unchanged", [](TVovidErView* x) { x->SetZoomFilter(rfNone); }, false},
      {"ZoomFilter", [](TVovidErView* x) { x->SetZoomFilter(rfFastLinear); }, true},
      {"EnableAlphaChannel", [](TVovidErView* x) { x->SetEnableAlphaChannel(false); }, true},
      {"ScrollBars", [](TVovidErView* x) { x->SetScrollBars(ssVertical); }, true},
      {"SelectionOptions", [](TVovidErView* x) { x->SetSelectionOptions(0); }, true},
      {"Background", [](TVovidErView* x) { x->SetBackground(clWhite); }, true},
      {"a new size", [](TVovidErView* x) { x->SetBounds(0, 0, 70, 40); }, true},
  };
  for (const Case& c : cases) {
    // Pumping paints away what the previous case left dirty. Without it every later case would
    // seem to update.
    Pump();
    ASSERT_FALSE(v->BackBufferDirty()) << c.name;
    c.change(v);
    EXPECT_EQ(v->BackBufferDirty(), c.updates) << c.name;
    EXPECT_EQ(v->UpdateReason(), 0) << c.name << ": Update resets the reason";
  }
  EXPECT_EQ(v->ZoomFilter(), rfFastLinear);
}

TEST_F(ViewCoreTest, DefaultsOfANewView) {
  TForm* form = MakeForm(Rect(0, 0, 300, 300));
  // The view gets no parent and so no window, unlike one from MakeView, which also changes several
  // of the defaults checked here.
  auto* v = new TVovidErView(form);
  EXPECT_EQ(v->Width(), 105);
  EXPECT_EQ(v->Height(), 105);
  EXPECT_EQ(v->Background(), TColor(0xFF00000F));
  EXPECT_EQ(v->BorderStyle(), bsSingle);
  EXPECT_EQ(v->ScrollBars(), ssBoth);
  EXPECT_TRUE(v->Center());
  EXPECT_TRUE(v->LegacyBitmap());
  EXPECT_NE(v->GetLegacyBitmap(), nullptr);
  // In legacy mode the platform bitmap is the image's own storage and not a copy of it.
  EXPECT_EQ(v->GetLegacyBitmap(), v->GetIEBitmap()->VclBitmap());
  EXPECT_EQ(v->Cursor(), crIEDefault);
  EXPECT_EQ(v->ZoomPercentX(), 100);
  EXPECT_EQ(v->ZoomPercentY(), 100);
  EXPECT_EQ(v->GetLayerCount(), 1);
  EXPECT_FALSE(v->GetLayer(0)->VisibleBox);
  EXPECT_TRUE(v->GetLayer(0)->Locked);
  EXPECT_EQ(v->GetLayer(0)->Bitmap, v->GetIEBitmap());
  EXPECT_EQ(v->BackBufferIE()->GetWidth(), 10);
  EXPECT_EQ(v->BackBufferIE()->Location(), ieTBitmap);
  EXPECT_EQ(v->SelectionOptions(),
            IESO(iesoAnimated) | IESO(iesoSizeable) | IESO(iesoMoveable) | IESO(iesoCanScroll));
  EXPECT_TRUE(v->EnableInteractionHints());
  EXPECT_EQ(v->MouseWheelParams().WheelValue(), 8);
  EXPECT_EQ(v->VScrollBarParams().LineStep(), -1);
  EXPECT_EQ(v->UpdateLockCount(), 0);
  EXPECT_EQ(v->PaintLockCount(), 0);
  // Without a window the view measures 50 x 50.
  EXPECT_EQ(v->GetViewWidth(), 50);
  EXPECT_EQ(v->GetViewHeight(), 50);
  // The view's cursors are in the screen's table.
  for (TCursor c : {crIEZoomOut, crIEZoomIn, crIEHand, crIEDefault, crIEMoveAll, crIERotate1, TCursor(1814)})
    EXPECT_NE(Screen->Cursors(c), Screen->Cursors(crDefault)) << c;
}

namespace {

// A subclass that logs its overrides, each touching a member of its own.
class LoggingView : public TVovidErView {
public:
  explicit LoggingView(TComponent* owner) : TVovidErView(owner) {}
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override {
    // log_ is a member of the subclass and does not exist while the base constructor runs. An
    // override reached at that time would write into an unconstructed vector.
    log_.push_back("bounds " + std::to_string(w));
    TVovidErView::SetBounds(l, t, w, h);
  }
  void Update() override {
    log_.push_back("update");
    TVovidErView::Update();
  }
  void SetDpi(int32_t x, int32_t y) override {
    log_.push_back("dpi " + std::to_string(x));
    TVovidErView::SetDpi(x, y);
  }
  const std::vector<std::string>& Log() const { return log_; }

private:
  std::vector<std::string> log_;
};

}  // namespace

TEST_F(ViewCoreTest, ConstructionRunsTheViewsOwnMembersAndLaterCallsReachASubclass) {
  TForm* form = MakeForm(Rect(0, 0, 300, 300));
  auto* v = new LoggingView(form);
  // The base constructor's size, resolution and first update are in place,
  // and none of them went to the half-built subclass.
  EXPECT_TRUE(v->Log().empty());
  // The base constructor has done its work, as size, resolution and the dirty buffer show, though
  // the log above is empty.
  EXPECT_EQ(v->Width(), 105);
  EXPECT_EQ(v->Height(), 105);
  EXPECT_EQ(v->DpiX(), 300);
  EXPECT_EQ(v->DpiY(), 300);
  EXPECT_TRUE(v->BackBufferDirty());
  EXPECT_EQ(v->UpdateLockCount(), 0);
  v->SetBounds(0, 0, 80, 60);
  v->LockUpdate();
  // UnlockUpdate calls Update virtually, which brings the subclass's entry into the log. Exactly
  // one update is expected among the three logged calls.
  v->UnlockUpdate();
  v->SetDpi(96, 96);
  EXPECT_EQ(v->Log(), (std::vector<std::string>{"bounds 80", "update", "dpi 96"}));
}

TEST_F(ViewCoreTest, CursorStoredAndShown) {
  TVovidErView* v = MakeView(50, 50);
  v->OnSetCursor = [this](TObject*, TCursor& c) {
    asked_.push_back(c);
    // The cursor is passed by reference, so the handler can replace it. Here zoom-in turns into
    // zoom-out before it is stored.
    if (c == crIEZoomIn) c = crIEZoomOut;
  };
  v->SetCursor(crIEZoomIn);
  EXPECT_EQ(v->Cursor(), crIEZoomOut) << "the handler's choice is the one stored";
  // ApplyCursor changes what is shown and what Cursor returns, but the stored choice is kept apart
  // from it, and RestoreCursor brings that one back.
  v->ApplyCursor(crIEHand);
  EXPECT_EQ(v->Cursor(), crIEHand);
  EXPECT_EQ(win::GetCursor(), Screen->Cursors(crIEHand));
  v->RestoreCursor();
  EXPECT_EQ(v->Cursor(), crIEZoomOut);
  // The handler is asked on all three ways: storing, applying and restoring. The restore asks with
  // the cursor already replaced, which passes through unchanged.
  EXPECT_EQ(asked_, (std::vector<TCursor>{crIEZoomIn, crIEHand, crIEZoomOut}));
}

// A stored view sets its bounds property by property and is then aligned,
// all while it is read: its bitmap takes the control's final size once,
// when loading ends, cleared with the background it had at its last bounds
// (a later Background leaves it), rather than a fresh cleared bitmap at
// each size on the way.
TEST_F(ViewCoreTest, AStoredViewsBitmapTakesItsBoundsOnceWhenLoaded) {
  struct Case {
    const char* name;
    const char* view;
    bool aligned;
    TRGB colour;
  };
  // The numbers are colours with red in the low byte: 255 is red, or TRGB 0, 0, 255, and 16711680
  // is blue, or TRGB 255, 0, 0. In the second case the bitmap must stay blue although the view
  // ends with a red background.
  const Case cases[] = {
      {"aligned to the client", "    Background = 255\n    Left = 0\n    Top = 0\n    Width = 900\n    Height = 800\n"
       "    Align = alClient\n", true, TRGB{0, 0, 255}},
      {"background changed after the bounds", "    Background = 16711680\n    Left = 8\n    Top = 6\n    Width = 600\n"
       "    Height = 400\n    Background = 255\n", false, TRGB{255, 0, 0}},
  };
  // What a program's form description may store of the view (the viewer declares more).
  Published<TIEView>().Int("Background", &TIEView::Background, &TIEView::SetBackground);
  // The reader makes the view from its class name in the text, so the class has to be registered
  // before reading.
  RegisterClass(TVovidErView::StaticClass());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("object Form1: TForm\n  ClientWidth = 1000\n  ClientHeight = 900\n"
                                         "  object View1: TVovidErView\n") + c.view + "  end\nend\n";
    auto* form = new TForm(nullptr);
    // Touching a new page of memory for the first time costs a minor fault, so the difference over
    // the read tells how much fresh bitmap memory was written.
    const uint64_t before = ThreadMinorFaults();
    ReadComponentText(text, form);
    const uint64_t faults = ThreadMinorFaults() - before;
    auto* v = dynamic_cast<TVovidErView*>(form->FindComponent("View1"));
    ASSERT_NE(v, nullptr);
    if (c.aligned) {
      EXPECT_EQ(v->Width(), form->ClientWidth());
      EXPECT_EQ(v->Height(), form->ClientHeight());
    }
    TIEBitmap* b = v->GetIEBitmap();
    ASSERT_EQ(b->GetWidth(), v->Width());
    ASSERT_EQ(b->GetHeight(), v->Height());
    size_t wrong = 0;
    // Every seventh row and third column is enough to see the fill colour, and keeps the check
    // short on a bitmap of this size.
    for (int32_t y = 0; y < b->GetHeight(); y += 7)
      for (int32_t x = 0; x < b->GetWidth(); x += 3) wrong += !(b->GetPixel24(x, y) == c.colour);
    EXPECT_EQ(wrong, 0u);
    if (c.aligned) {
      // One bitmap's pages and the reading's own: a cleared bitmap at the
      // stored size before the alignment would nearly double it.
      const uint64_t pages = uint64_t(b->GetRowLen()) * uint64_t(b->GetHeight()) / 4096;
      // With rows of 3000 bytes, 1000 x 900 pixels take 3000 * 900 / 4096 = 659 pages, which sets
      // the limit at 988. A bitmap cleared at the stored 900 x 800 would add about 527 pages and
      // reach 1186.
      EXPECT_LT(faults, pages * 3 / 2) << pages << " pages of the bitmap";
    }
    delete form;
  }
}

TEST_F(ViewCoreTest, LegacyBitmapModeMovesThePixels) {
  TVovidErView* v = MakeView(50, 50);
  FillImage(v, 6, 5, [](int32_t x, int32_t y) { return TRGB{uint8_t(x), uint8_t(y), 1}; });
  // Code 0 alone is counted, so the destruction notice at tear-down does not add to it.
  v->AddChangeHandler([this](TObject*, int32_t change) { notified_ += change == 0; });
  v->SetLegacyBitmap(true);
  EXPECT_EQ(notified_, 1);
  TIEBitmap* b = v->GetIEBitmap();
  EXPECT_EQ(b->Location(), ieTBitmap);
  ASSERT_NE(v->GetLegacyBitmap(), nullptr);
  EXPECT_EQ(v->GetLegacyBitmap(), b->VclBitmap());
  // (5, 4) is the last pixel of the 6 x 5 image, so the move has to carry the whole picture. The
  // way back is checked at the same place.
  EXPECT_TRUE(b->GetPixel24(5, 4) == (TRGB{5, 4, 1}));
  v->SetLegacyBitmap(false);
  EXPECT_EQ(v->GetLegacyBitmap(), nullptr);
  EXPECT_NE(b->Location(), ieTBitmap);
  EXPECT_TRUE(b->GetPixel24(5, 4) == (TRGB{5, 4, 1}));
  // A format no platform bitmap holds is refused before anything moves.
  ASSERT_TRUE(b->Allocate(3, 3, ieCMYK));
  EXPECT_ANY_THROW(v->SetLegacyBitmap(true));
  // The refusal leaves mode, format and size as they were, so a caller that catches the exception
  // still has its image.
  EXPECT_FALSE(v->LegacyBitmap());
  EXPECT_EQ(b->GetPixelFormat(), ieCMYK);
  EXPECT_EQ(b->GetWidth(), 3);
}

TEST_F(ViewCoreTest, DrawVersionShowsTheTextAtTheBottomRight) {
  TVovidErView* v = MakeView(300, 80);
  // The image is 10 x 10 in the middle of the view, so the corner pixel shows background. It is
  // checked as black first, which makes the later white the work of the version box.
  FillSolid(v, 10, 10, TRGB{0, 0, 0});
  Pump();
  EXPECT_EQ(Pixel(v, 299, 79), 0x000000u);
  v->SetDrawVersion(true);
  Pump();
  // White box behind black text: the bottom-right corner turns white.
  EXPECT_EQ(Pixel(v, 299, 79), 0xFFFFFFu);
  EXPECT_EQ(Pixel(v, 0, 0), 0x000000u);
}

}  // namespace
