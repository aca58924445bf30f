// A caller that stops a load or save of layers or objects: each picture of
// the stream is read or written by a component of its own or by the caller's,
// and the caller's stop reaches the one under way, which stops within a row,
// while no later picture starts. What the load did after the flag is what is
// asserted: the progress still reported and the bytes still read or written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/io/ieregistry.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/vector/ievect.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/stoptest.h"
#include "tests/imaging/vector/vecttest.h"

namespace {

constexpr int32_t kSide = 512;
constexpr int32_t kLayers = 3;
// The reader's window on the stream and a few rows.
constexpr int64_t kSlack = 65536 + 4 * int64_t(kSide) * 3;
constexpr const char* kStopped = "stopped by the caller";

using stoptest::TWatchedStream;

// The progress a load or save reported, and where the flag went up.
struct TReports {
  std::mutex lock;
  std::vector<int32_t> all;
  size_t atStop = 0;
  bool raised = false;

  // True the first time a report of 10 % or more comes.
  bool Note(int32_t per) {
    std::lock_guard<std::mutex> held(lock);
    all.push_back(per);
    if (raised || per < 10 || per >= 100) return false;
    raised = true;
    atStop = all.size();
    return true;
  }
  void NoteRaise() {
    std::lock_guard<std::mutex> held(lock);
    raised = true;
    atStop = all.size();
  }
  // What came after the stop other than a finish's 100.
  std::vector<int32_t> After() {
    std::lock_guard<std::mutex> held(lock);
    std::vector<int32_t> after;
    for (size_t i = atStop; i < all.size(); ++i)
      if (all[i] != 100) after.push_back(all[i]);
    return after;
  }
};

class VectorStop : public vecttest::VectTest {
protected:
  // Three layers of noise and one picture object of noise.
  static std::unique_ptr<TVovidErVect> Source() {
    auto v = NewView();
    for (int32_t i = 0; i < kLayers; ++i) {
      if (i > 0) v->AddLayer();
      stoptest::Noise(*v->GetIEBitmap(), kSide);
      v->Update();
    }
    v->GetObjectRecord(IEV_TEMPLATE)->Kind = ieskBitmap;
    TIEBitmap picture;
    stoptest::Noise(picture, kSide);
    v->SetObjBitmap(v->AddNewObject(), &picture);
    return v;
  }

  static void Fill(TWatchedStream& to, const std::function<void(TStream&)>& save) {
    TMemoryStream m;
    save(m);
    to.WriteBuffer(m.Memory(), m.Size());
    to.SetPosition(0);
  }

  static void ExpectStopped(TVovidErIO& io, TWatchedStream& stream, TReports& reports) {
    ASSERT_TRUE(reports.raised) << "the trigger was never reached";
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.AbortMessage(), kStopped);
    const std::vector<int32_t> after = reports.After();
    EXPECT_LE(after.size(), 1u) << "progress went on to " << after.back() << " %";
    EXPECT_LE(stream.After, kSlack) << "bytes after the flag, of " << stream.Size();
  }
};

// The view's own component loads the layers' pictures: a stop raised from
// its progress event is kept, and the layers after it are not read.
TEST_F(VectorStop, ALayersLoadThroughTheViewsOwnComponentStaysStopped) {
  auto source = Source();
  TWatchedStream stream;
  Fill(stream, [&](TStream& s) { source->SaveLayersToStream(s, ioPNG); });
  auto view = NewView();
  TVovidErIO* io = view->GetIO();
  stream.Flag = &io->AbortingFlag();
  TReports reports;
  io->OnProgress = [&](TObject*, int32_t per) {
    if (reports.Note(per)) io->SetAborting(true);
  };
  io->LoadFromStream(stream);
  ExpectStopped(*io, stream, reports);
  EXPECT_EQ(io->Params().FileType, ioLYR);
}

// A component attached to a vector view, other than the view's own: the view's
// component and the objects' reader load the pictures, and the caller's stop
// reaches each of them, raised on the loading thread or by another one (the
// loading thread holds until it is up).
TEST_F(VectorStop, TheCallersStopReachesThePicturesAnotherComponentLoads) {
  auto source = Source();
  struct TCase {
    const char* name;
    std::function<void(TStream&)> save;
    bool objectsOnly;  // no layer picture reports progress: the flag goes up at a tenth of the bytes read
    bool otherThread;
  };
  const auto all = [&](TStream& s) { source->SaveAllToStream(s, ioPNG); };
  const auto objects = [&](TStream& s) { source->SaveObjectsToStream(s); };
  const std::vector<TCase> cases = {
      {"layers and objects", all, false, false},
      {"layers and objects, stopped by another thread", all, false, true},
      {"objects", objects, true, false},
      {"objects, stopped by another thread", objects, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWatchedStream stream;
    Fill(stream, c.save);
    auto view = NewView();
    TVovidErIO caller(nullptr);
    caller.SetAttachedVovidEr(view.get());
    stream.Flag = &caller.AbortingFlag();
    TReports reports;
    std::thread stopper;
    const auto stop = [&] {
      if (!c.otherThread) {
        caller.SetAborting(true);
        return;
      }
      stopper = std::thread([&] { caller.SetAborting(true); });
      while (!caller.Aborting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    view->SetOnProgress([&](TObject*, int32_t per) {
      if (reports.Note(per)) stop();
    });
    if (c.objectsOnly) {
      stream.Mark = stream.Size() / 10;
      stream.Raise = [&] {
        reports.NoteRaise();
        stop();
      };
    }
    caller.LoadFromStream(stream);
    if (stopper.joinable()) stopper.join();
    ExpectStopped(caller, stream, reports);
    EXPECT_EQ(view->ObjectsCount(), 0) << "the objects were read after the stop";
  }
}

// Each layer's picture is saved by the view's component: a stop raised from
// its progress event ends the save there, and the layers after it are not written.
TEST_F(VectorStop, ALayersSaveStopsAtThePictureUnderWay) {
  auto source = Source();
  TVovidErIO* io = source->GetIO();
  TWatchedStream stream;
  stream.Flag = &io->AbortingFlag();
  TReports reports;
  io->OnProgress = [&](TObject*, int32_t per) {
    if (reports.Note(per)) io->SetAborting(true);
  };
  source->SaveAllToStream(stream, ioPNG);
  ExpectStopped(*io, stream, reports);
}

}  // namespace
