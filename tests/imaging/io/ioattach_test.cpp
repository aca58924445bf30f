// The component's four targets (own bitmap, attached bitmap, view, TImage),
// every move between them, and the view and picture going away under it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "imaging/io/vovideriocomp.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "tests/imaging/io/fakeview.h"
#include "tests/imaging/io/ioc_testjpeg.h"

using namespace std::chrono_literals;

namespace {

// Name() and Enter() rely on these values, and the array in Name() is indexed by them, so a new
// state has to be added in the same position there.
enum class Start { Own, Bitmap, View, Image };
// The order has to match the strings in Name(Action), which are looked up by enumerator value.
enum class Action {
  AttachView,
  AttachBitmap,
  AttachImage,
  ViewNil,
  BitmapNil,
  ImageNil,
  DestroyView,
  SwitchLayer,
  FreeImage
};
// What the target is afterwards.
enum class Target { Own, Bitmap, ViewBuffer, ImageWrap, None };

// The two colours differ from each other and from 0, the component's own initial background, so a
// reading tells which of the three values came back.
constexpr TColor kViewBackground = 0xABCDEF;
constexpr TColor kWritten = 0x123456;

const char* Name(Start s) {
  static const char* names[] = {"own", "bitmap", "view", "TImage"};
  return names[int(s)];
}
const char* Name(Action a) {
  static const char* names[] = {"attach view",  "attach bitmap", "attach TImage", "view nil",    "bitmap nil",
                                "TImage nil",   "destroy view",  "switch layer",  "free TImage"};
  return names[int(a)];
}

// One component with everything it can be attached to. Members are destroyed in reverse order, so
// io goes first, while the view, the image and the lent bitmap it may still refer to exist.
struct World {
  std::unique_ptr<FakeView> view = std::make_unique<FakeView>();
  std::unique_ptr<TImage> image = std::make_unique<TImage>(nullptr);
  // Lent to the component by plain pointer; World keeps ownership throughout.
  std::unique_ptr<TIEBitmap> lent = TIEBitmap::CreateSized(5, 4, ie24RGB);
  TVovidErIO io{nullptr};

  World() {
    view->SetBackground(kViewBackground);
    view->bitmap->Allocate(7, 3, ie24RGB);
    // This bitmap ends with the constructor, so later code asks the image for its bitmap instead
    // of remembering this one.
    TBitmap picture(9, 6);
    picture.SetPixelFormat(pf24bit);
    image->Picture()->SetBitmap(&picture);
  }

  void Enter(Start s) {
    switch (s) {
      // Nothing to do, since a new component already has a bitmap of its own.
      case Start::Own: break;
      case Start::Bitmap: io.SetAttachedBitmap(lent.get()); break;
      case Start::View: io.SetAttachedVovidEr(view.get()); break;
      case Start::Image: io.SetAttachedTImage(image.get()); break;
    }
  }

  void Do(Action a) {
    switch (a) {
      case Action::AttachView: io.SetAttachedVovidEr(view.get()); break;
      case Action::AttachBitmap: io.SetAttachedBitmap(lent.get()); break;
      case Action::AttachImage: io.SetAttachedTImage(image.get()); break;
      case Action::ViewNil: io.SetAttachedVovidEr(nullptr); break;
      case Action::BitmapNil: io.SetAttachedBitmap(nullptr); break;
      case Action::ImageNil: io.SetAttachedTImage(nullptr); break;
      // Leaves the pointer null, which Observed() and the listener check test before they use the
      // view. The same holds for the image below.
      case Action::DestroyView: view.reset(); break;
      case Action::SwitchLayer: view->Switch(TIEBitmap::CreateSized(11, 2, ie24RGB)); break;
      case Action::FreeImage: image.reset(); break;
    }
  }

  // Works out the target by identity, not by size or content. The lent bitmap and the view's
  // buffer are recognised by address. For a TImage the component holds a wrapper, so the platform
  // bitmap behind the wrapper is compared. Null checks come first because an action may have
  // destroyed the view or the image.
  Target Observed() {
    TIEBitmap* t = io.IEBitmap();
    if (!t) return Target::None;
    if (t == lent.get()) return Target::Bitmap;
    if (view && t == view->bitmap.get()) return Target::ViewBuffer;
    if (image && t->VclBitmap() && t->VclBitmap() == image->Picture()->Bitmap()) return Target::ImageWrap;
    return t->VclBitmap() ? Target::None : Target::Own;  // a wrapper of something else is a fault
  }
};

TEST(IOAttach, EveryStartingStateUnderEveryAction) {
  struct Case {
    Start start;
    Action action;
    Target target;
    // Also true for ImageWrap: what is owned there is the wrapper object, while the platform
    // bitmap behind it belongs to the image.
    bool owns;
    int32_t handlers;  // listeners on the view afterwards (-1: the view is gone)
    bool viewAttached;
  };
  using enum Start;
  using enum Action;
  // All four starting states under all nine actions, 36 rows. Passing nil is not symmetrical. A
  // nil bitmap takes away an own or lent target and leaves none, but spares a view's or an
  // image's. A nil view gives a lent bitmap up for an own one, but leaves an image in place. A nil
  // image changes something only when an image is attached.
  const Case cases[] = {
      {Own, AttachView, Target::ViewBuffer, false, 1, true},
      {Own, AttachBitmap, Target::Bitmap, false, 0, false},
      {Own, AttachImage, Target::ImageWrap, true, 0, false},
      {Own, ViewNil, Target::Own, true, 0, false},
      {Own, BitmapNil, Target::None, false, 0, false},
      {Own, ImageNil, Target::Own, true, 0, false},
      {Own, DestroyView, Target::Own, true, -1, false},
      {Own, SwitchLayer, Target::Own, true, 0, false},
      {Own, FreeImage, Target::Own, true, 0, false},

      {Bitmap, AttachView, Target::ViewBuffer, false, 1, true},
      {Bitmap, AttachBitmap, Target::Bitmap, false, 0, false},
      {Bitmap, AttachImage, Target::ImageWrap, true, 0, false},
      {Bitmap, ViewNil, Target::Own, true, 0, false},
      {Bitmap, BitmapNil, Target::None, false, 0, false},
      {Bitmap, ImageNil, Target::Bitmap, false, 0, false},
      {Bitmap, DestroyView, Target::Bitmap, false, -1, false},
      {Bitmap, SwitchLayer, Target::Bitmap, false, 0, false},
      {Bitmap, FreeImage, Target::Bitmap, false, 0, false},

      {View, AttachView, Target::ViewBuffer, false, 1, true},
      {View, AttachBitmap, Target::Bitmap, false, 0, false},
      {View, AttachImage, Target::ImageWrap, true, 0, false},
      {View, ViewNil, Target::Own, true, 0, false},
      // Still the view's image, but its changes are no longer followed.
      {View, BitmapNil, Target::ViewBuffer, false, 0, true},
      {View, ImageNil, Target::ViewBuffer, false, 1, true},
      {View, DestroyView, Target::Own, true, -1, false},
      {View, SwitchLayer, Target::ViewBuffer, false, 1, true},
      {View, FreeImage, Target::ViewBuffer, false, 1, true},

      {Image, AttachView, Target::ViewBuffer, false, 1, true},
      {Image, AttachBitmap, Target::Bitmap, false, 0, false},
      {Image, AttachImage, Target::ImageWrap, true, 0, false},
      {Image, ViewNil, Target::ImageWrap, true, 0, false},
      {Image, BitmapNil, Target::ImageWrap, true, 0, false},
      {Image, ImageNil, Target::Own, true, 0, false},
      {Image, DestroyView, Target::ImageWrap, true, -1, false},
      {Image, SwitchLayer, Target::ImageWrap, true, 0, false},
      {Image, FreeImage, Target::Own, true, 0, false},
  };
  for (const Case& c : cases) {
    // Puts the pair of names, such as "view / destroy view", on every failure in this pass.
    SCOPED_TRACE(std::string(Name(c.start)) + " / " + Name(c.action));
    // A new World for each row, so no state carries over from the row before.
    World w;
    w.Enter(c.start);
    w.Do(c.action);
    // Compared as numbers so that a failure prints the enumerator's value.
    EXPECT_EQ(int(w.Observed()), int(c.target));
    EXPECT_EQ(w.io.OwnsBitmap(), c.owns);
    // With -1 the view is destroyed and there is nothing to ask for its listeners.
    if (c.handlers >= 0) {
      ASSERT_TRUE(w.view);
      EXPECT_EQ(w.view->ChangeHandlerCount(), c.handlers);
    }
    EXPECT_EQ(w.io.AttachedVovidEr() != nullptr, c.viewAttached);
    // Background: the view's while one is attached, and not written then.
    w.io.SetBackground(kWritten);
    EXPECT_EQ(w.io.Background(), c.viewAttached ? kViewBackground : kWritten);
    // Detaching uncovers the component's own colour. It still reads 0, so the write made while the
    // view was attached was dropped and not kept for later.
    if (c.viewAttached) {
      w.io.SetAttachedVovidEr(nullptr);
      EXPECT_EQ(w.io.Background(), TColor(0)) << "written while attached";
    }
    // Whatever it is, an operation finds a usable target or none, never a freed one.
    if (w.io.CheckTarget()) EXPECT_GE(w.io.IEBitmap()->GetWidth(), 0);
  }
}

TEST(IOAttach, AViewChangeMovesTheTargetAndTheResolution) {
  FakeView view;
  TVovidErIO io(nullptr);
  io.SetAttachedVovidEr(&view);
  // Different values for the two axes, so that swapping them would be noticed.
  view.SetDpi(72, 144);
  view.dpiCalls.clear();
  auto next = TIEBitmap::CreateSized(3, 3, ie24RGB);
  // Switch() takes the bitmap over and leaves next empty, so the address is noted first.
  TIEBitmap* shown = next.get();
  view.Switch(std::move(next));
  EXPECT_EQ(io.IEBitmap(), shown);
  EXPECT_EQ(io.Params().DpiX(), 72);
  EXPECT_EQ(io.Params().DpiY(), 144);
  EXPECT_EQ(view.refreshes, 0) << "following the view repaints nothing";
  // Attached twice: still one listener, which still follows.
  io.SetAttachedVovidEr(&view);
  EXPECT_EQ(view.ChangeHandlerCount(), 1);
  // Nil attached again and again leaves one own bitmap each time, and no listener.
  io.SetAttachedVovidEr(nullptr);
  io.SetAttachedVovidEr(nullptr);
  EXPECT_TRUE(io.OwnsBitmap());
  EXPECT_EQ(view.ChangeHandlerCount(), 0);
  // A switch after detaching must not reach the component; it keeps its own bitmap.
  view.Switch(TIEBitmap::CreateSized(2, 2, ie24RGB));
  EXPECT_TRUE(io.OwnsBitmap());
}

TEST(IOAttach, AViewWithoutImageBufferIsFollowedThroughItsPlatformBitmap) {
  FakeView view;
  // Without an image buffer the view has only a platform bitmap to offer, so the component has to
  // build and own a wrapper around it.
  view.bitmap.reset();
  TBitmap legacy(6, 4);
  legacy.SetPixelFormat(pf24bit);
  view.legacy = &legacy;
  TVovidErIO io(nullptr);
  io.SetAttachedVovidEr(&view);
  ASSERT_TRUE(io.OwnsBitmap());
  EXPECT_EQ(io.IEBitmap()->VclBitmap(), &legacy);
  EXPECT_EQ(io.GetTargetGraphic(), &legacy);
  TBitmap other(3, 3);
  other.SetPixelFormat(pf24bit);
  view.legacy = &other;
  // The bitmap was exchanged by assigning the field, which tells nobody, so the notification is
  // sent by hand. The wrapper then has to refer to the new bitmap.
  view.NotifyChange();
  EXPECT_EQ(io.IEBitmap()->VclBitmap(), &other);
  // The platform bitmap grew behind the component's back: an operation sees its size.
  other.SetSize(8, 5);
  // No notification is sent after the resize, so the size is read only once CheckTarget() has run.
  ASSERT_TRUE(io.CheckTarget());
  EXPECT_EQ(io.IEBitmap()->GetWidth(), 8);
  EXPECT_EQ(io.IEBitmap()->GetHeight(), 5);
}

TEST(IOAttach, AnUpdateRepaintsTheViewOrMarksThePicture) {
  FakeView view;
  TVovidErIO io(nullptr);
  io.SetAttachedVovidEr(&view);
  // Against a view an update means one repaint and one report of a changed image.
  io.UpdateTarget();
  EXPECT_EQ(view.refreshes, 1);
  EXPECT_EQ(view.imageChanges, 1);

  TImage image(nullptr);
  TBitmap picture(4, 4);
  picture.SetPixelFormat(pf24bit);
  image.Picture()->SetBitmap(&picture);
  // Also detaches the view, which is why its repaint count has to stay at 1 through the second
  // update.
  io.SetAttachedTImage(&image);
  TBitmap* shown = image.Picture()->Bitmap();
  // Cleared so that only the update that follows can have set it.
  shown->SetModified(false);
  // Called for its side effect: asking for the alpha channel creates it. The update then has to
  // drop it again.
  io.IEBitmap()->GetAlphaChannel();  // an alpha channel, as a PNG load leaves it
  ASSERT_TRUE(io.IEBitmap()->HasAlphaChannel());
  io.UpdateTarget();
  EXPECT_TRUE(shown->Modified());
  EXPECT_FALSE(io.IEBitmap()->HasAlphaChannel());
  EXPECT_EQ(view.refreshes, 1) << "the detached view is left alone";
}

TEST(IOAttach, TargetGraphicAndBilevelMethod) {
  TVovidErIO io(nullptr);
  EXPECT_EQ(io.GetTargetGraphic(), nullptr) << "an own buffer in memory has none";
  EXPECT_EQ(io.BilevelMethod(), 1);
  io.SetBilevelMethod(0);
  EXPECT_EQ(io.BilevelMethod(), 0);
  // The setter hands the value on to the current bitmap as well as keeping it in the component.
  EXPECT_EQ(io.IEBitmap()->BilevelMethod(), 0);

  TImage image(nullptr);
  io.SetAttachedTImage(&image);  // a picture without a bitmap gets an empty one
  EXPECT_EQ(io.GetTargetGraphic(), image.Picture()->Bitmap());
  EXPECT_TRUE(io.CheckTarget());

  io.SetAttachedBitmap(nullptr);
  io.SetBilevelMethod(1);  // no target: only the component keeps it
  EXPECT_EQ(io.BilevelMethod(), 1);
}

// Loads that run on a worker while the target is moved or destroyed. Hold() stops the worker at a
// known point, the test changes the target, release_ lets the worker go and Settle() waits for it
// to end.
class IOAttachAsync : public testing::Test {
protected:
  void SetUp() override {
    jpeg_ = ioctest::MakeJpeg(dir_, 64, 48);
    if (jpeg_.jpeg.empty()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  }
  // The next load's worker waits at its first progress report until released.
  std::shared_future<void> Hold(TVovidErIO& io) {
    // A promise can be fulfilled only once, so each hold starts with a new one.
    release_ = std::promise<void>();
    std::shared_future<void> gate = release_.get_future().share();
    // The handler keeps its own copy of the gate. Once released, the gate stays open, so later
    // progress reports pass without waiting. The 30 second limit lets the worker go on if a test
    // stops before the release.
    io.OnProgress = [gate](TObject*, int32_t) { gate.wait_for(30s); };
    return gate;
  }
  // Its 60 seconds are longer than the gate's 30, so even a worker that is never released has time
  // to finish.
  static bool Settle(TVovidErIO& io) { return io.WaitThreadsFor(60000); }

  testsupport::TempDir dir_;
  ioctest::RegistryScope registry_;
  ioctest::MadeJpeg jpeg_;
  std::promise<void> release_;
};

TEST_F(IOAttachAsync, ALayerSwitchDuringALoadWaitsForTheWorker) {
  FakeView view;
  TVovidErIO io(nullptr);
  io.SetAttachedVovidEr(&view);
  io.SetAsyncMode(true);
  TIEBitmap* first = view.bitmap.get();
  // Has to be in place before the load starts, or the worker could be done before the target is
  // moved.
  Hold(io);
  io.LoadFromFileJpeg(jpeg_.path.string());
  ASSERT_EQ(io.GetAsyncPendingCount(), 1);
  // Moved out before the switch so that the old layer outlives it: the worker is still going to
  // write into it.
  auto keep = std::move(view.bitmap);  // the old layer lives on in the view's list
  view.Switch(TIEBitmap::CreateSized(2, 2, ie24RGB));
  TIEBitmap* second = view.bitmap.get();
  // Read while the worker is still held, so the switch has reached the view but must not yet have
  // reached the component.
  EXPECT_EQ(io.IEBitmap(), first) << "the target moved under the worker";
  release_.set_value();
  ASSERT_TRUE(Settle(io));
  EXPECT_EQ(first->GetWidth(), 64) << "the load completes into the layer it started on";
  EXPECT_EQ(second->GetWidth(), 2);
  // The next load goes to the view's current image.
  io.OnProgress = nullptr;
  io.LoadFromFileJpeg(jpeg_.path.string());
  ASSERT_TRUE(Settle(io));
  // The switch that was put off has taken effect by now: the target is the second bitmap, and the
  // load has resized it from 2 x 2 to 64 x 48.
  EXPECT_EQ(io.IEBitmap(), second);
  EXPECT_EQ(second->GetWidth(), 64);
  EXPECT_EQ(second->GetHeight(), 48);
}

TEST_F(IOAttachAsync, AViewDestroyedDuringALoadWaitsForTheWorker) {
  auto view = std::make_unique<FakeView>();
  TVovidErIO io(nullptr);
  io.SetAttachedVovidEr(view.get());
  io.SetAsyncMode(true);
  Hold(io);
  io.LoadFromFileJpeg(jpeg_.path.string());
  ASSERT_EQ(io.GetAsyncPendingCount(), 1);
  // Released only once the view's destruction is under way: a view that freed
  // its image without waiting would have the worker write into freed memory.
  std::thread releaser([this] {
    std::this_thread::sleep_for(50ms);
    release_.set_value();
  });
  // Has to block until the worker is done. The release comes from another thread because this one
  // is inside the destructor at that moment.
  view.reset();
  releaser.join();
  // Checked without Settle(): the count can be relied on to be 0 here only if the destruction
  // itself waited.
  EXPECT_EQ(io.GetAsyncPendingCount(), 0);
  EXPECT_EQ(io.AttachedVovidEr(), nullptr);
  EXPECT_TRUE(io.OwnsBitmap());
  // The replacement bitmap starts empty; nothing of the picture loaded into the view's image is
  // carried over.
  EXPECT_TRUE(io.IEBitmap()->IsEmpty());
  // The component goes on working with its own bitmap.
  io.OnProgress = nullptr;
  io.LoadFromFileJpeg(jpeg_.path.string());
  // Read without waiting although asynchronous mode is still on, because a load into the
  // component's own bitmap is done when the call returns.
  EXPECT_EQ(io.IEBitmap()->GetWidth(), 64);
}

TEST(IOAttachSettings, DialogSettingsDefaultsAssignmentAndCopies) {
  TVovidErIO a(nullptr);
  EXPECT_FALSE(a.PreviewFontEnabled);
  EXPECT_TRUE(a.PreviewsParams.Empty());
  EXPECT_EQ(a.MsgLanguage, msSystem);
  EXPECT_EQ(a.DialogsMeasureUnit, ieduInches);
  EXPECT_FALSE(a.OnIOPreview);
  EXPECT_FALSE(a.OnDoPreviews);
  ASSERT_NE(a.PreviewFont(), nullptr);
  // The expected name is taken from a new font, so the test does not depend on what the platform's
  // default font is called.
  const TFont fresh;
  EXPECT_EQ(a.PreviewFont()->Name(), fresh.Name());

  TFont given;
  given.SetName("DejaVu Serif");
  given.SetSize(14);
  a.SetPreviewFont(&given);
  EXPECT_NE(a.PreviewFont(), &given) << "copied, not taken";
  EXPECT_EQ(a.PreviewFont()->Name(), "DejaVu Serif");
  EXPECT_EQ(a.PreviewFont()->Size(), 14);
  // Changing the source afterwards shows that the component holds a separate copy.
  given.SetName("Other");
  EXPECT_EQ(a.PreviewFont()->Name(), "DejaVu Serif");
  // Null is ignored and the font set before stays.
  a.SetPreviewFont(nullptr);
  EXPECT_EQ(a.PreviewFont()->Name(), "DejaVu Serif");

  // One component's settings given to another: the font is copied again.
  TVovidErIO b(nullptr);
  b.SetPreviewFont(a.PreviewFont());
  b.PreviewsParams = TIOPreviewsParams{ioppApplyButton};
  b.MsgLanguage = msGerman;
  b.DialogsMeasureUnit = ieduSelectableDefCm;
  b.PreviewFontEnabled = true;
  int previews = 0;
  b.OnDoPreviews = [&](TObject*, bool& handled) {
    ++previews;
    handled = true;
  };
  EXPECT_NE(b.PreviewFont(), a.PreviewFont());
  EXPECT_EQ(b.PreviewFont()->Size(), 14);
  EXPECT_TRUE(b.PreviewsParams.Contains(ioppApplyButton));
  EXPECT_FALSE(b.PreviewsParams.Contains(ioppDefaultLockPreview));
  bool handled = false;
  // Called directly, as a dialog would: the handler reports back through the reference argument.
  b.OnDoPreviews(&b, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(previews, 1);
}

}  // namespace
