#include "imaging/io/ieiothread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "imaging/io/ieregistry.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/vcl/graphics.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/imaging/io/ioc_testjpeg.h"

namespace {

using namespace std::chrono_literals;

constexpr int32_t kGateFormat = 10500;

// A program format whose reader holds its worker until the test opens the gate,
// so that the pending state can be looked at without timing.
class Gate {
public:
  void Open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  // Waits for the gate or the abort flag; false when the hang guard ran out.
  bool Pass(std::atomic<bool>* aborting) {
    std::unique_lock lock(m_);
    ++waiting_;
    cv_.notify_all();
    return cv_.wait_for(lock, 60s, [&] { return open_ || (aborting && aborting->load()); });
  }
  bool WaitUntilWaiting(int n) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, 60s, [&] { return waiting_ >= n; });
  }
  void Poke() { cv_.notify_all(); }

private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  int waiting_ = 0;
};

class Workers : public testing::Test {
protected:
  void SetUp() override {
    auto e = std::make_unique<TIEFileFormatInfo>();
    e->FileType = kGateFormat;
    e->ExtensionList = "GATE";
    e->StreamReader = [this](TStream& stream, TIEBitmap&, TIOParamsVals&, bool, TIEProgressRecord& progress) {
      onWorker_ = owner_ && owner_->IsWorkerThread();
      char first = 0;
      stream.Read(&first, 1);
      const int inside = ++inside_;
      maxInside_ = std::max(maxInside_.load(), inside);
      {
        std::lock_guard lock(orderLock_);
        order_ += first;
      }
      // Two workers of one component share its abort flag and each raises it
      // briefly while opening its file, so only the abort test watches it.
      if (!gate_.Pass(watchAbort_ ? progress.Aborting : nullptr)) hung_ = true;
      sawAbort_ = progress.Aborting->load();
      --inside_;
      if (throwAfterGate_) throw Exception("reader failed");
    };
    IEFileFormatAdd(std::move(e));
    file_ = (dir_ / "a.gate").string();
    testsupport::WriteFileBytes(file_, "payload");
    io_ = TVovidErIO::CreateFromBitmap(&bmp_);
    owner_ = io_.get();
    io_->SetAsyncMode(true);
    io_->OnFinishWork = [this](TObject*) { ++finishes_; };
  }
  void TearDown() override {
    gate_.Open();
    io_.reset();
  }

  testsupport::TempDir dir_;
  ioctest::RegistryScope registry_;
  Gate gate_;
  TIEBitmap bmp_;
  std::unique_ptr<TVovidErIO> io_;
  TVovidErIO* owner_ = nullptr;
  std::string file_;
  std::atomic<int> finishes_{0};
  std::atomic<bool> onWorker_{false};
  std::atomic<bool> sawAbort_{false};
  std::atomic<bool> hung_{false};
  bool throwAfterGate_ = false;
  bool watchAbort_ = false;
  std::mutex orderLock_;
  std::string order_;  // the first byte of each file the reader was given, in turn
  std::atomic<int> inside_{0};
  std::atomic<int> maxInside_{0};
};

TEST_F(Workers, PendingUntilEveryWorkerHasFinished) {
  io_->LoadFromFileFormat(file_, kGateFormat);
  io_->LoadFromFile(file_, -1);
  EXPECT_EQ(io_->GetAsyncPendingCount(), 2);
  ASSERT_TRUE(gate_.WaitUntilWaiting(1));
  EXPECT_EQ(io_->GetAsyncPendingCount(), 2);
  EXPECT_EQ(finishes_.load(), 0);
  EXPECT_FALSE(io_->IsWorkerThread());
  gate_.Open();
  io_->WaitThreads(false);
  EXPECT_EQ(io_->GetAsyncPendingCount(), 0);
  EXPECT_EQ(finishes_.load(), 2);
  EXPECT_TRUE(onWorker_.load());
  EXPECT_FALSE(io_->Aborting());
  EXPECT_FALSE(hung_.load());
}

// Workers of one component share its target and parameters: they take turns,
// in the order of the calls, so the last file asked for is the picture left.
TEST_F(Workers, WorkersOfOneComponentRunOneAtATimeInCallOrder) {
  for (char c : std::string("abcd")) {
    const std::string name = (dir_ / (std::string(1, c) + ".gate")).string();
    testsupport::WriteFileBytes(name, std::string(1, c));
    io_->LoadFromFileFormat(name, kGateFormat);
  }
  ASSERT_TRUE(gate_.WaitUntilWaiting(1));
  gate_.Open();
  io_->WaitThreads(false);
  EXPECT_EQ(order_, "abcd");
  EXPECT_EQ(maxInside_.load(), 1);
  EXPECT_EQ(finishes_.load(), 4);
}

TEST_F(Workers, WaitWithAbortRaisesTheFlagTheReaderPolls) {
  watchAbort_ = true;
  io_->LoadFromFileFormat(file_, kGateFormat);
  ASSERT_TRUE(gate_.WaitUntilWaiting(1));
  std::thread poke([this] {
    // The reader waits on its own condition: wake it once the flag is up.
    while (!io_->Aborting()) std::this_thread::sleep_for(1ms);
    gate_.Poke();
  });
  io_->WaitThreads(true);
  poke.join();
  EXPECT_TRUE(sawAbort_.load());
  EXPECT_TRUE(io_->Aborting());
  EXPECT_EQ(io_->GetAsyncPendingCount(), 0);
  EXPECT_EQ(finishes_.load(), 1);
}

TEST_F(Workers, ExceptionOnAWorkerBecomesTheAbortFlag) {
  throwAfterGate_ = true;
  // By id the reader's exception is not absorbed by the operation: the worker takes it.
  EXPECT_NO_THROW(io_->LoadFromFileFormat(file_, kGateFormat));
  gate_.Open();
  io_->WaitThreads(false);
  EXPECT_TRUE(io_->Aborting());
  EXPECT_EQ(finishes_.load(), 1);
  EXPECT_EQ(io_->GetAsyncPendingCount(), 0);
}

TEST_F(Workers, TheWorkersExceptionIsHandedOverOnce) {
  throwAfterGate_ = true;
  io_->LoadFromFileFormat(file_, kGateFormat);
  EXPECT_EQ(io_->TakeWorkerError(), nullptr) << "nothing has failed yet";
  gate_.Open();
  io_->WaitThreads(false);
  std::exception_ptr error = io_->TakeWorkerError();
  ASSERT_NE(error, nullptr);
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "reader failed");
  }
  EXPECT_EQ(io_->TakeWorkerError(), nullptr);
  // A worker that ends normally leaves nothing to take.
  throwAfterGate_ = false;
  io_->SetAborting(false);
  io_->LoadFromFileFormat(file_, kGateFormat);
  io_->WaitThreads(false);
  EXPECT_EQ(io_->TakeWorkerError(), nullptr);
  EXPECT_FALSE(io_->Aborting());
}

TEST_F(Workers, BoundedWaitEndsWithTheLastWorker) {
  EXPECT_TRUE(io_->WaitThreadsFor(0)) << "nothing pending";
  io_->LoadFromFileFormat(file_, kGateFormat);
  io_->LoadFromFile(file_, -1);
  ASSERT_TRUE(gate_.WaitUntilWaiting(1));
  // Held workers: each round gives up after its time.
  EXPECT_FALSE(io_->WaitThreadsFor(10));
  EXPECT_FALSE(io_->WaitThreadsFor(0));
  EXPECT_EQ(io_->GetAsyncPendingCount(), 2);
  gate_.Open();
  int rounds = 0;
  while (!io_->WaitThreadsFor(10)) ASSERT_LT(++rounds, 6000) << "the workers never ended";
  EXPECT_EQ(io_->GetAsyncPendingCount(), 0);
  EXPECT_EQ(finishes_.load(), 2);
}

TEST_F(Workers, DestructorWaitsForPendingWorkers) {
  io_->LoadFromFileFormat(file_, kGateFormat);
  ASSERT_TRUE(gate_.WaitUntilWaiting(1));
  std::thread opener([this] {
    std::this_thread::sleep_for(20ms);
    gate_.Open();
  });
  io_.reset();  // must not return before the worker has left
  EXPECT_EQ(finishes_.load(), 1);
  opener.join();
}

// A descendant's override is what the worker runs.
class CountingIO : public TVovidErIO {
public:
  using TVovidErIO::TVovidErIO;
  std::atomic<int> onWorker{0};
  void LoadFromFileJpeg(const std::string& fileName) override {
    if (IsWorkerThread()) ++onWorker;
    TVovidErIO::LoadFromFileJpeg(fileName);
  }
};

TEST(WorkerDispatch, OverrideRunsOnTheWorker) {
  testsupport::TempDir dir;
  TIEBitmap bmp;
  CountingIO io(nullptr);
  io.SetAttachedBitmap(&bmp);
  io.SetAsyncMode(true);
  io.LoadFromFileJpeg((dir / "missing.jpg").string());
  io.WaitThreads(false);
  EXPECT_EQ(io.onWorker.load(), 1);
  EXPECT_TRUE(io.Aborting());
}

// A picture decoded on the worker into a platform bitmap, while the main
// thread makes and draws platform bitmaps of its own as a paint does: both
// threads make device contexts over the same stock drawing objects. Run under
// ThreadSanitizer by scripts/tsan; here the picture must come out whole.
TEST(WorkerDispatch, PlatformBitmapOnTheWorkerBesideDrawingOnTheMainThread) {
  testsupport::TempDir dir;
  const ioctest::MadeJpeg jpeg = ioctest::MakeJpeg(dir, 640, 480);
  if (jpeg.jpeg.empty()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  TIEBitmap bmp;
  bmp.SetLocation(ieTBitmap);
  TVovidErIO io(nullptr);
  io.SetAttachedBitmap(&bmp);
  io.SetAsyncMode(true);
  io.LoadFromFileJpeg(jpeg.path.string());
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  int wrong = 0;
  do {
    TBitmap own;
    own.SetPixelFormat(pf24bit);
    own.SetSize(32, 32);
    own.Canvas()->Brush()->SetColor(clRed);
    own.Canvas()->FillRect(TRect(0, 0, 32, 32));
    wrong += own.Canvas()->Pixels(5, 5) != clRed;
  } while (io.GetAsyncPendingCount() != 0 && std::chrono::steady_clock::now() < deadline);
  io.WaitThreads(false);
  EXPECT_EQ(wrong, 0);
  ASSERT_FALSE(io.Aborting());
  ASSERT_EQ(bmp.Location(), ieTBitmap);
  ASSERT_EQ(bmp.GetWidth(), 640);
  ASSERT_EQ(bmp.GetHeight(), 480);
  const testsupport::Raster got = testsupport::RasterOfBitmap(bmp);
  EXPECT_TRUE(got.pixels == jpeg.reference.pixels);
}

}  // namespace
