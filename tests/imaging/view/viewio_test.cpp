// Load-and-save components attached to a real view: the target follows the
// view's current layer, a worker keeps the layer it started on, and a layer
// or view going away waits for the worker.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "imaging/io/vovideriocomp.h"
#include "imaging/view/voviderview.h"
#include "tests/imaging/io/ioc_testjpeg.h"
#include "tests/imaging/view/viewtest.h"

using namespace std::chrono_literals;

namespace {

// Checks which layer bitmap a load ends up in when the load-and-save component is attached to a
// real view. SetUp writes one 24 x 16 JPEG that the tests load, so a width of 24 marks the layer a
// load reached. The asynchronous tests go in a fixed order: Hold installs a blocking progress
// handler, LoadFromFile starts the worker, the test switches, removes or destroys the target, and
// release_ lets the worker finish.
class ViewIO : public viewtest::ViewTest {
protected:
  void SetUp() override {
    ViewTest::SetUp();
    made_ = ioctest::MakeJpeg(dir_, 24, 16);
    if (made_.jpeg.empty()) GTEST_SKIP() << "cjpeg and djpeg are needed to make the picture";
    // The JFIF header says 150 x 75 dots per inch.
    std::string bytes = made_.jpeg;
    // Byte 13 is the density unit, and 1 means dots per inch. The two densities follow as
    // big-endian 16-bit values, so the bytes 0 and 150 give 150 across and 0 and 75 give 75 down.
    bytes[13] = 1;
    bytes[14] = 0, bytes[15] = char(150);
    bytes[16] = 0, bytes[17] = char(75);
    path_ = (dir_ / "dpi.jpg").string();
    testsupport::WriteFileBytes(path_, bytes);
  }
  // The next load's worker waits at its first progress report until released.
  void Hold(TVovidErIO& io) {
    // A promise can be fulfilled once and hands out one future, so every hold needs a new one.
    release_ = std::promise<void>();
    std::shared_future<void> gate = release_.get_future().share();
    // The handler holds its own copy of the shared future, so later progress reports pass straight
    // through once the gate is open. The 30 s limit keeps a failed test from blocking its worker
    // for good.
    io.OnProgress = [gate](TObject*, int32_t) { gate.wait_for(30s); };
  }

  testsupport::TempDir dir_;
  ioctest::RegistryScope registry_;
  ioctest::MadeJpeg made_;
  std::string path_;
  std::promise<void> release_;
};

TEST_F(ViewIO, AJpegLoadedThroughAnAttachedViewLandsInItsCurrentLayer) {
  TVovidErView* v = MakeView(60, 40);
  v->AddLayer();
  ASSERT_EQ(v->CurrentLayerIndex(), 1);
  TIEBitmap* base = v->GetLayer(0)->Bitmap;
  TVovidErIO io(nullptr);
  io.SetAttachedVovidEr(v);
  EXPECT_EQ(v->ChangeHandlerCount(), 1);
  EXPECT_EQ(io.Background(), v->Background());
  // The starting resolution differs from the file's on both axes, so 150 and 75 below can come
  // from nothing but the load.
  v->SetDpi(300, 300);
  io.LoadFromFile(path_);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(v->GetIEBitmap()->GetWidth(), 24);
  EXPECT_EQ(v->GetIEBitmap()->GetHeight(), 16);
  EXPECT_NE(base->GetWidth(), 24) << "layer 0 is not the current one";
  EXPECT_EQ(v->DpiX(), 150);
  EXPECT_EQ(v->DpiY(), 75);
  // Back on layer 0, the next load goes there.
  v->SetCurrentLayer(0);
  EXPECT_EQ(io.IEBitmap(), base);
  io.LoadFromFile(path_);
  EXPECT_EQ(base->GetWidth(), 24);
}

TEST_F(ViewIO, TheViewsOwnComponentKeepsItsLayerWhileAWorkerWrites) {
  TVovidErView* v = MakeView(60, 40);
  TVovidErIO* io = v->GetIO();
  EXPECT_EQ(io->AttachedVovidEr(), v);
  EXPECT_EQ(v->ChangeHandlerCount(), 1);
  v->AddLayer();
  EXPECT_EQ(io->IEBitmap(), v->GetLayer(1)->Bitmap) << "the switch is followed at once without a worker";
  io->SetAsyncMode(true);
  Hold(*io);
  io->LoadFromFile(path_);
  ASSERT_EQ(io->GetAsyncPendingCount(), 1);
  v->SetCurrentLayer(0);
  EXPECT_EQ(io->IEBitmap(), v->GetLayer(1)->Bitmap) << "moved under the worker";
  release_.set_value();
  ASSERT_TRUE(io->WaitThreadsFor(60000));
  Pump();
  EXPECT_EQ(v->GetLayer(1)->Bitmap->GetWidth(), 24) << "the load completes into the layer it started on";
  EXPECT_NE(v->GetLayer(0)->Bitmap->GetWidth(), 24);
  // The view hands its own component the current layer for the next load.
  io->OnProgress = nullptr;
  EXPECT_EQ(v->GetIO(), io);
  EXPECT_EQ(io->IEBitmap(), v->GetIEBitmap());
  io->LoadFromFile(path_);
  ASSERT_TRUE(io->WaitThreadsFor(60000));
  EXPECT_EQ(v->GetIEBitmap()->GetWidth(), 24);
}

TEST_F(ViewIO, RemovingTheLayerAWorkerWritesIntoWaitsForIt) {
  TVovidErView* v = MakeView(60, 40);
  v->AddLayer();
  TVovidErIO* io = v->GetIO();
  io->SetAsyncMode(true);
  Hold(*io);
  io->LoadFromFile(path_);
  ASSERT_EQ(io->GetAsyncPendingCount(), 1);
  // RemoveLayer blocks this thread until the worker is done, so the release has to come from
  // another one. The 50 ms give RemoveLayer time to start waiting first.
  std::thread releaser([this] {
    std::this_thread::sleep_for(50ms);
    release_.set_value();
  });
  v->RemoveLayer(1);
  releaser.join();
  EXPECT_EQ(io->GetAsyncPendingCount(), 0);
  EXPECT_EQ(io->IEBitmap(), v->GetIEBitmap()) << "the component follows to the layer that remains";
}

TEST_F(ViewIO, AViewDestroyedUnderAnOutsideComponentLeavesItAnOwnBitmap) {
  TVovidErView* v = MakeView(60, 40);
  TVovidErIO io(nullptr);
  io.SetAttachedVovidEr(v);
  io.SetAsyncMode(true);
  Hold(io);
  io.LoadFromFile(path_);
  ASSERT_EQ(io.GetAsyncPendingCount(), 1);
  // The destructor waits on this thread in the same way, so a second thread opens the gate.
  std::thread releaser([this] {
    std::this_thread::sleep_for(50ms);
    release_.set_value();
  });
  delete v;
  releaser.join();
  EXPECT_EQ(io.AttachedVovidEr(), nullptr);
  EXPECT_TRUE(io.OwnsBitmap());
  EXPECT_TRUE(io.IEBitmap()->IsEmpty());
}

}  // namespace
