/*
 * Checks the component's loading calls from start to finish: files, streams and buffers, with the
 * format chosen by id, extension or content, on the calling thread or on a worker. Decoded JPEGs
 * are compared with djpeg's output, allowing a difference of 2 per channel. A rule tested
 * throughout is that a load raises its finish event once, whether it succeeds, fails or is
 * aborted. Failures either throw or set the abort flag, and tables of cases record which. Tests
 * that look at a running worker hold it inside a progress event, because a small picture could
 * otherwise be decoded before the check.
 */
#include "imaging/io/vovideriocomp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "imaging/io/iecodectable.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "platform/classes/streams.h"
#include "platform/media/avifile.h"
#include "tests/imaging/io/ioc_testjpeg.h"
#include "tests/support/imaging/raster_bitmap.h"

namespace {

using namespace std::chrono_literals;

// Polls the pending count as the viewer does; fails instead of hanging.
bool WaitForWorkers(TVovidErIO& io) {
  // The steady clock is not affected by changes of the system time, so the limit really is 60
  // seconds.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (io.GetAsyncPendingCount() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Largest channel difference between the bitmap and djpeg's picture; -1 on a size mismatch.
int MaxDifference(TIEBitmap& bmp, const testsupport::Raster& ref) {
  // Everything the pixel loop depends on is checked first, as it indexes both rasters with one
  // counter. The result -1 would satisfy an upper bound alone, so a caller that must rule out a
  // mismatch also asks for at least 0.
  if (bmp.GetWidth() != ref.width || bmp.GetHeight() != ref.height || bmp.GetPixelFormat() != ie24RGB ||
      ref.channels != 3)
    return -1;
  const testsupport::Raster got = testsupport::RasterOfBitmap(bmp);
  int worst = 0;
  for (size_t i = 0; i < got.pixels.size(); ++i) worst = std::max(worst, std::abs(got.pixels[i] - ref.pixels[i]));
  return worst;
}

// Supplies a generated JPEG with its reference picture, and counters for the events. The counters
// are atomic because an asynchronous load raises its events on the worker while the test's thread
// reads them.
class Component : public testing::Test {
protected:
  void SetUp() override {
    // Width and height differ, so exchanging them would not go unnoticed.
    jpeg_ = ioctest::MakeJpeg(dir_, 96, 64);
    if (jpeg_.jpeg.empty()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  }

  // Counts the notifications of a component and where they ran.
  void Watch(TVovidErIO& io) {
    io.OnFinishWork = [this](TObject*) {
      ++finishes_;
      finishThread_ = TThread::CurrentThreadID();
    };
    io.OnProgress = [this](TObject*, int32_t per) {
      if (per > maxProgress_) maxProgress_ = per;
    };
  }

  testsupport::TempDir dir_;
  ioctest::RegistryScope registry_;
  ioctest::MadeJpeg jpeg_;
  std::atomic<int> finishes_{0};
  // Starts at -1 to tell "no report at all" from a report of 0.
  std::atomic<int32_t> maxProgress_{-1};
  std::atomic<TThreadID> finishThread_{0};
};

TEST_F(Component, AsynchronousJpegLoadRunsOnAWorker) {
  // Declared before the component, and so destroyed after it, because the component only borrows
  // it. The other tests keep this order.
  TIEBitmap bmp;
  auto io = TVovidErIO::CreateFromBitmap(&bmp);
  io->SetAsyncMode(true);
  Watch(*io);
  // The worker waits at its first progress report until the pending count has
  // been read, so a fast decode cannot finish before the check.
  std::promise<void> checked;
  std::shared_future<void> release = checked.get_future().share();
  // Keeps the handler from Watch() so that the gate can be put in front of it and the maximum is
  // still recorded.
  auto progress = io->OnProgress;
  io->OnProgress = [progress, release](TObject* sender, int32_t per) {
    // Only the first report really waits; once the promise is fulfilled the later ones pass at
    // once. The time limit keeps the worker from being stuck if the promise is never reached.
    release.wait_for(30s);
    progress(sender, per);
  };
  io->LoadFromFileJpeg(jpeg_.path.string());
  // Counted before the call returned, whether or not the worker has started.
  EXPECT_GE(io->GetAsyncPendingCount(), 1);
  checked.set_value();
  ASSERT_TRUE(WaitForWorkers(*io));
  EXPECT_EQ(finishes_.load(), 1);
  // The finish event ran on another thread, so the decoding was not simply done inside the call.
  EXPECT_NE(finishThread_.load(), TThread::CurrentThreadID());
  EXPECT_EQ(maxProgress_.load(), 100);
  EXPECT_FALSE(io->Aborting());
  EXPECT_LE(MaxDifference(bmp, jpeg_.reference), 2);
  EXPECT_GE(MaxDifference(bmp, jpeg_.reference), 0);
  EXPECT_EQ(io->Params().FileType, ioJPEG);
  EXPECT_EQ(io->Params().FileName, jpeg_.path.string());
  EXPECT_EQ(io->Params().DpiX(), 300);  // cjpeg writes no usable resolution
}

TEST_F(Component, RealCameraJpegLoadsAsynchronously) {
  REQUIRE_SHARED_TESTDATA();
  const auto file = testsupport::SharedDataDir() / "real" / "testorig.jpg";
  const testsupport::Raster ref = testsupport::DjpegFile(file);
  ASSERT_FALSE(ref.Empty());
  TIEBitmap bmp;
  auto io = TVovidErIO::CreateFromBitmap(&bmp);
  io->SetAsyncMode(true);
  Watch(*io);
  // With -1 the file name's extension selects the format.
  io->LoadFromFile(file.string(), -1);
  ASSERT_TRUE(WaitForWorkers(*io));
  EXPECT_EQ(finishes_.load(), 1);
  // Kept in a variable since both bounds are needed: at least 0 for matching size and format, at
  // most 2 for the pixels.
  int diff = MaxDifference(bmp, ref);
  EXPECT_GE(diff, 0);
  EXPECT_LE(diff, 2);
}

TEST_F(Component, MissingFileInAsynchronousModeOnlySetsTheAbortFlag) {
  TIEBitmap bmp;
  auto io = TVovidErIO::CreateFromBitmap(&bmp);
  io->SetAsyncMode(true);
  Watch(*io);
  // The same load without asynchronous mode throws, as the table in OneFinishCallOnEveryPath
  // shows. Here the call has returned before the failure could be raised to the caller, so the
  // flag carries it.
  EXPECT_NO_THROW(io->LoadFromFileJpeg((dir_ / "missing.jpg").string()));
  ASSERT_TRUE(WaitForWorkers(*io));
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(finishes_.load(), 1);
}

TEST_F(Component, OwnBitmapNeverDefers) {
  TVovidErIO io(nullptr);
  io.SetAsyncMode(true);
  Watch(io);
  io.LoadFromFileJpeg(jpeg_.path.string());
  // Asynchronous mode is on, but the target is the component's own bitmap, so the load has run on
  // this thread and is over. No wait is needed before the checks.
  EXPECT_EQ(io.GetAsyncPendingCount(), 0);
  EXPECT_EQ(finishes_.load(), 1);
  EXPECT_EQ(finishThread_.load(), TThread::CurrentThreadID());
  EXPECT_LE(MaxDifference(*io.IEBitmap(), jpeg_.reference), 2);
}

TEST_F(Component, OneFinishCallOnEveryPath) {
  const std::string good = jpeg_.path.string();
  // Only the PNG signature is real; filler follows it.
  testsupport::WriteFileBytes(dir_ / "x.png", "\x89PNG\r\n\x1A\n0000000000");
  // A good JPEG under an extension no format claims: it loads by content and is refused by
  // extension.
  testsupport::WriteFileBytes(dir_ / "x.zzz", jpeg_.jpeg);
  // Starts with JPEG's FF D8 marker, so it passes for a JPEG at first and fails only in decoding.
  testsupport::WriteFileBytes(dir_ / "bad.jpg", "\xFF\xD8\xFF\xE0 this is not a JPEG stream at all");
  struct Case {
    const char* name;
    std::function<void(TVovidErIO&)> run;
    // Whether the exception reaches the caller. Of these cases only the missing file does that;
    // the others report through the flag alone.
    bool throws;
    bool aborting;
  };
  const std::vector<Case> cases = {
      {"JPEG file", [&](TVovidErIO& io) { io.LoadFromFileJpeg(good); }, false, false},
      {"JPEG by extension", [&](TVovidErIO& io) { io.LoadFromFile(good, -1); }, false, false},
      {"JPEG by content", [&](TVovidErIO& io) { io.LoadFromFileAuto((dir_ / "x.zzz").string()); }, false, false},
      {"missing file", [&](TVovidErIO& io) { io.LoadFromFileJpeg((dir_ / "no.jpg").string()); }, true, true},
      {"empty name", [&](TVovidErIO& io) { io.LoadFromFile("", -1); }, false, true},
      {"unknown extension", [&](TVovidErIO& io) { io.LoadFromFile((dir_ / "x.zzz").string(), -1); }, false, true},
      {"format not in this build", [&](TVovidErIO& io) { io.LoadFromFile((dir_ / "x.png").string(), -1); }, false, true},
      {"corrupt JPEG", [&](TVovidErIO& io) { io.LoadFromFileJpeg((dir_ / "bad.jpg").string()); }, false, true},
      {"stream header running past the end",
       [&](TVovidErIO& io) {
         // A 12-byte header whose last four bytes, low byte first, declare 65535 bytes, more than
         // follow it. The lengths are given explicitly because the literals contain zero bytes.
         TStringStream s(std::string("JFIF\0\0\0\0", 8) + std::string("\xFF\xFF\0\0", 4) + jpeg_.jpeg);
         io.LoadFromStreamJpeg(s);
       },
       false, true},
      {"stream that no format takes",
       [&](TVovidErIO& io) {
         TStringStream s(std::string("no picture format starts like this"));
         io.LoadFromStream(s);
       },
       false, true},
      {"no target",
       [&](TVovidErIO& io) {
         // Takes the target away just before the load. The finish event still has to come.
         io.SetAttachedBitmap(nullptr);
         io.LoadFromFileJpeg(good);
       },
       false, true},
      {"abort from the progress event",
       [&](TVovidErIO& io) {
         // The request comes from inside the load, on the thread that is decoding, at its first
         // progress report.
         io.OnProgress = [&io](TObject*, int32_t) { io.SetAborting(true); };
         io.LoadFromFileJpeg(good);
       },
       false, true},
  };
  for (const Case& c : cases) {
    TIEBitmap bmp;
    // A new component for each case, so an abort flag left by one cannot affect the next.
    auto io = TVovidErIO::CreateFromBitmap(&bmp);
    int finishes = 0;
    io->OnFinishWork = [&](TObject*) { ++finishes; };
    bool threw = false;
    // Catching here lets the flag and the event count be checked after a throw too; the finish
    // event is expected on that path as well.
    try {
      c.run(*io);
    } catch (const Exception&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.throws) << c.name;
    EXPECT_EQ(io->Aborting(), c.aborting) << c.name;
    EXPECT_EQ(finishes, 1) << c.name;
  }
}

TEST_F(Component, AbortStopsTheDecoder) {
  // Tall and narrow, so that there are many rows still to decode when the abort comes at the first
  // report.
  ioctest::MadeJpeg big = ioctest::MakeJpeg(dir_, 64, 600, "big.jpg");
  ASSERT_FALSE(big.jpeg.empty());
  // Runs the same load with and without the abort and returns the percentages reported, so that
  // the two sequences can be compared.
  auto load = [&](bool abortAtFirstReport) {
    TIEBitmap bmp;
    auto io = TVovidErIO::CreateFromBitmap(&bmp);
    std::vector<int32_t> reports;
    TVovidErIO* raw = io.get();
    io->OnProgress = [&, raw](TObject*, int32_t per) {
      reports.push_back(per);
      if (abortAtFirstReport) raw->SetAborting(true);
    };
    io->LoadFromFileJpeg(big.path.string());
    EXPECT_EQ(io->Aborting(), abortAtFirstReport);
    return reports;
  };
  std::vector<int32_t> full = load(false);
  // Makes the comparison meaningful: with only two reports in a full run, a stopped one would look
  // the same.
  ASSERT_GT(full.size(), 3u);
  EXPECT_EQ(full.back(), 100);
  std::vector<int32_t> stopped = load(true);
  // The first report, then only the finish call's 100: no rows were decoded after the request.
  ASSERT_EQ(stopped.size(), 2u);
  EXPECT_LT(stopped[0], 100);
  EXPECT_EQ(stopped[1], 100);
}

TEST_F(Component, StreamWithLibraryHeaderEndsExactlyAfterItsData) {
  // Follows the picture directly, so a decoder that reads in blocks takes some of it in and the
  // load has to set the position back.
  const std::string trailer = "TRAILING BYTES THE DECODER MAY READ AHEAD INTO";
  const int32_t n = int32_t(jpeg_.jpeg.size());
  TStringStream s;
  // Two bytes in front put the header at offset 2, so code that counted from the start of the
  // stream would be found out.
  s.WriteString("ab");
  IEWriteLibraryStreamHeader(s, "JFIF", n);
  s.WriteString(jpeg_.jpeg + trailer);
  s.SetPosition(2);
  // Detection must leave the position at 2, because the load below starts from wherever the stream
  // stands.
  EXPECT_EQ(IEDetectStreamFormat(s), ioJPEG);
  TIEBitmap bmp;
  auto io = TVovidErIO::CreateFromBitmap(&bmp);
  Watch(*io);
  io->LoadFromStreamJpeg(s);
  // Two leading bytes, the 12-byte header and the n bytes of JPEG data. The trailer is left unread
  // for whoever uses the stream next.
  EXPECT_EQ(s.Position(), 2 + 12 + n);
  EXPECT_FALSE(io->Aborting());
  EXPECT_LE(MaxDifference(bmp, jpeg_.reference), 2);
  // A stream has no name, so the file name stays empty although the type is filled in.
  EXPECT_EQ(io->Params().FileName, "");
  EXPECT_EQ(io->Params().FileType, ioJPEG);
  EXPECT_EQ(finishes_.load(), 1);

  // Without a header the same bytes load by content through the general entry point.
  TStringStream plain(jpeg_.jpeg);
  TIEBitmap bmp2;
  auto io2 = TVovidErIO::CreateFromBitmap(&bmp2);
  io2->LoadFromStream(plain);
  EXPECT_LE(MaxDifference(bmp2, jpeg_.reference), 2);
  EXPECT_GE(MaxDifference(bmp2, jpeg_.reference), 0);
}

TEST_F(Component, BufferLoadsBeforeReturningEvenInAsynchronousMode) {
  TIEBitmap bmp;
  auto io = TVovidErIO::CreateFromBitmap(&bmp);
  io->SetAsyncMode(true);
  Watch(*io);
  // Type 0 names no format; the content has to identify the JPEG.
  io->LoadFromBuffer(jpeg_.jpeg.data(), int64_t(jpeg_.jpeg.size()), 0);
  // The memory stream over the buffer ends with the call, so no worker may keep it.
  EXPECT_EQ(io->GetAsyncPendingCount(), 0);
  EXPECT_EQ(finishes_.load(), 1);
  EXPECT_LE(MaxDifference(bmp, jpeg_.reference), 2);
  EXPECT_GE(MaxDifference(bmp, jpeg_.reference), 0);
  // Loading at once must not switch the caller's asynchronous setting off.
  EXPECT_TRUE(io->AsyncMode());

  // A null buffer is refused before any loading starts: the flag is set, but no second finish
  // event is raised.
  io->LoadFromBuffer(nullptr, 10, ioJPEG);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(finishes_.load(), 1);  // nothing else happens
}

TEST_F(Component, ParametersOnlyReadLeavesThePixels) {
  TIEBitmap bmp;
  auto io = TVovidErIO::CreateFromBitmap(&bmp);
  Watch(*io);
  io->ParamsFromFile(jpeg_.path.string());
  EXPECT_EQ(io->Params().FileType, ioJPEG);
  EXPECT_EQ(io->Params().Width, 96);
  EXPECT_EQ(io->Params().Height, 64);
  // The width in the parameters is 96 while the bitmap is still empty: the header was read and no
  // pixels were stored.
  EXPECT_EQ(bmp.GetWidth(), 0);
  EXPECT_EQ(finishes_.load(), 1);
  io->ParamsFromFile((dir_ / "missing.jpg").string());
  // The second read fails and replaces the JPEG type left by the first, so old parameters cannot
  // pass for those of the missing file.
  EXPECT_EQ(io->Params().FileType, 0);
}

TEST_F(Component, ProgramFormatGoesThroughItsReader) {
  struct Seen {
    int calls = 0;
    // Starts as the opposite of what is expected, so the later check proves that the reader
    // received false.
    bool preview = true;
    int32_t fileType = 0;
  } seen;
  bool throwFromReader = false;
  auto e = std::make_unique<TIEFileFormatInfo>();
  e->FileType = 10000;
  e->FormatName = "MPO Image";
  e->ExtensionList = "MPO";
  // The reader captures local variables by reference, so it can be used only while this test runs.
  // It records its arguments and touches no pixels, and throws on request.
  e->StreamReader = [&](TStream&, TIEBitmap&, TIOParamsVals& params, bool preview, TIEProgressRecord&) {
    ++seen.calls;
    seen.preview = preview;
    seen.fileType = params.FileType;
    if (throwFromReader) throw Exception("reader failed");
  };
  IEFileFormatAdd(std::move(e));
  // The content is a JPEG but the name ends in .mpo: the load has to follow the extension to the
  // added reader.
  testsupport::WriteFileBytes(dir_ / "x.mpo", jpeg_.jpeg);
  const std::string mpo = (dir_ / "x.mpo").string();

  TIEBitmap bmp;
  auto io = TVovidErIO::CreateFromBitmap(&bmp);
  Watch(*io);
  io->LoadFromFile(mpo, -1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_FALSE(seen.preview);
  // The type is already filled in when the reader is called, so one reader could tell several
  // formats apart.
  EXPECT_EQ(seen.fileType, 10000);
  EXPECT_EQ(io->Params().FileName, mpo);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(IEDetectFileFormat(mpo, true), 10000);

  // By extension a failing reader is absorbed; by id it reaches the caller.
  throwFromReader = true;
  io->LoadFromFile(mpo, -1);
  EXPECT_TRUE(io->Aborting());
  EXPECT_THROW(io->LoadFromFileFormat(mpo, 10000), Exception);
  // Three loads, three finish events, including the one whose exception reached the caller.
  EXPECT_EQ(finishes_.load(), 3);
}


TEST_F(Component, InstalledReaderServesABuiltinFormat) {
  testsupport::WriteFileBytes(dir_ / "x.png", "\x89PNG\r\n\x1A\n0000000000");
  const std::string png = (dir_ / "x.png").string();
  // Atomic because the asynchronous passes call the reader on a worker.
  std::atomic<int> calls{0};
  // The library's own PNG row comes back after the test.
  const TIEBuiltinCodec saved = IEGetBuiltinCodec(ioPNG);
  IESetBuiltinReader(ioPNG, [&](TStream&, TIEBitmap& bmp, TIOParamsVals&, bool, TIEProgressRecord&) {
    ++calls;
    // A 3 x 2 bitmap serves as proof that this reader ran: the file holds nothing that could be
    // decoded to that size.
    bmp.Allocate(3, 2, ie24RGB);
  });
  struct Case {
    const char* name;
    std::function<void(TVovidErIO&)> run;
  };
  const std::vector<Case> cases = {
      {"by extension", [&](TVovidErIO& io) { io.LoadFromFile(png, -1); }},
      {"by id", [&](TVovidErIO& io) { io.LoadFromFileFormat(png, ioPNG); }},
      {"by content", [&](TVovidErIO& io) { io.LoadFromFileAuto(png); }},
  };
  // Each way of choosing the format has to arrive at the installed reader, both on the calling
  // thread and on a worker.
  for (bool async : {false, true}) {
    for (const Case& c : cases) {
      calls = 0;
      TIEBitmap bmp;
      auto io = TVovidErIO::CreateFromBitmap(&bmp);
      io->SetAsyncMode(async);
      int finishes = 0;
      io->OnFinishWork = [&](TObject*) { ++finishes; };
      c.run(*io);
      // Returns at once in the synchronous pass, where the pending count is already 0.
      ASSERT_TRUE(WaitForWorkers(*io));
      EXPECT_EQ(calls.load(), 1) << c.name << " async " << async;
      EXPECT_EQ(io->Params().FileType, ioPNG) << c.name;
      EXPECT_EQ(bmp.GetWidth(), 3) << c.name;
      EXPECT_EQ(finishes, 1) << c.name;
      EXPECT_FALSE(io->Aborting()) << c.name;
    }
  }
  // Null takes the reader away. The format is still recognised by its extension, but nothing can
  // read it, so the load sets the abort flag.
  IESetBuiltinReader(ioPNG, nullptr);
  TIEBitmap bmp;
  auto io = TVovidErIO::CreateFromBitmap(&bmp);
  io->LoadFromFile(png, -1);
  EXPECT_TRUE(io->Aborting());
  IESetBuiltinCodec(ioPNG, saved);
}

TEST(Resolution, EqualizeKeepsTheLargerSidesResolution) {
  // Size and resolution before, then after. The smaller side is rescaled so that both axes can
  // share the larger side's resolution while the printed size stays the same.
  struct Case {
    int32_t w, h, dpiX, dpiY;
    bool filtered;
    int32_t outW, outH, outDpi;
  };
  // First row: the height is the smaller side, so it becomes 500 * 72 / 144 = 250 at 72 dpi.
  // Second row: the width becomes 500 * 72 / 144 = 250. Square: the width becomes 400 * 50 / 100 =
  // 200 at 50 dpi.
  const std::vector<Case> cases = {
      {1000, 500, 72, 144, true, 1000, 250, 72},    // height is the smaller side
      {500, 1000, 144, 72, false, 250, 1000, 72},   // width is the smaller side: rescaled to the vertical dpi
      {400, 400, 100, 50, true, 200, 400, 50},      // a square counts as width-smaller
      {1000, 500, 72, 72, true, 1000, 500, 72},     // equal: nothing
      {1000, 500, 0, 144, false, 1000, 500, 0},     // not positive: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.dpiX << "x" << c.dpiY);
    // An 8-bit gray image with an alpha channel: the filtered path makes it
    // ie24RGB, the plain one keeps its format; the alpha channel follows.
    TIEBitmap bmp;
    bmp.Allocate(c.w, c.h, ie8g);
    // Evenly filled, so that resampling by either method gives the same values back and they can
    // be compared exactly.
    bmp.Fill(90);
    bmp.GetAlphaChannel()->Fill(200);
    auto io = TVovidErIO::CreateFromBitmap(&bmp);
    io->FilteredAdjustDPI = c.filtered;
    io->Params().Width = c.w;
    io->Params().Height = c.h;
    io->Params().SetDpiX(c.dpiX);
    io->Params().SetDpiY(c.dpiY);
    io->EqualizeDpi();
    EXPECT_EQ(bmp.GetWidth(), c.outW);
    EXPECT_EQ(bmp.GetHeight(), c.outH);
    const bool changed = c.outW != c.w || c.outH != c.h;
    EXPECT_EQ(bmp.GetPixelFormat(), changed && c.filtered ? ie24RGB : ie8g);
    // Rows that change nothing are left out here: 0 x 144 keeps its two unequal values, so one
    // expected dpi could not describe it.
    if (changed) {
      EXPECT_EQ(io->Params().DpiX(), c.outDpi);
      EXPECT_EQ(io->Params().DpiY(), c.outDpi);
      if (c.filtered)
        EXPECT_EQ(bmp.GetPixel24(c.outW / 2, c.outH / 2), (TRGB{90, 90, 90}));
      else
        EXPECT_EQ(bmp.GetPixelByte(c.outW / 2, c.outH / 2), 90);
      ASSERT_TRUE(bmp.HasAlphaChannel());
      EXPECT_EQ(bmp.GetAlphaChannel()->GetWidth(), c.outW);
      // The last pixel shows that the alpha channel was filled right up to its new edge.
      EXPECT_EQ(bmp.GetAlpha(c.outW - 1, c.outH - 1), 200);
    }
  }
}

TEST(Acquisition, HandledBitmapLeavesTheTarget) {
  TIEBitmap target, acquired;
  acquired.Allocate(4, 3, ie24RGB);
  for (bool handle : {true, false}) {
    // Back to 1 x 1 in each pass, so a width of 4 can only come from the acquired bitmap.
    target.Allocate(1, 1, ie24RGB);
    auto io = TVovidErIO::CreateFromBitmap(&target);
    io->OnAcquireBitmap = [handle](TObject*, TIEBitmap&, bool& handled) { handled = handle; };
    // Starts null so that the handled pass can show it was left alone. In the other pass it comes
    // back pointing at the component's own parameters.
    TIOParamsVals* params = nullptr;
    io->DoAcquireBitmap(acquired, params);
    EXPECT_EQ(target.GetWidth(), handle ? 1 : 4);
    EXPECT_EQ(params, handle ? nullptr : &io->Params());
    EXPECT_EQ(io->AcquireDeviceCount(), 0);
  }
}

// What a view's window receives from a worker.
std::vector<std::pair<uint32_t, uintptr_t>>& NotifyLog() {
  // A function-level static, because the window procedure is a plain function and cannot be given
  // a log of its own. Whoever reads it clears it first.
  static std::vector<std::pair<uint32_t, uintptr_t>> log;
  return log;
}

win::LRESULT NotifyProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
  // Records the three notifications in order of arrival together with wParam, which holds the
  // percentage for progress. Everything else only goes on to the default procedure.
  if (m == IEM_UPDATE || m == IEM_PROGRESS || m == IEM_FINISHWORK) NotifyLog().emplace_back(m, uintptr_t(w));
  return win::DefWindowProc(h, m, w, l);
}

TEST_F(Component, WorkerNotifiesAWindowByPostedMessages) {
  // A window class name can be registered only once per process, so a repeated run of the test
  // must not register it again.
  static bool registered = false;
  if (!registered) {
    win::WNDCLASSEX wc{};
    wc.lpfnWndProc = NotifyProc;
    wc.lpszClassName = "IOCNotifyTarget";
    ASSERT_NE(win::RegisterClassEx(&wc), 0);
    registered = true;
  }
  win::HWND w = win::CreateWindowEx(0, "IOCNotifyTarget", "", win::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                    nullptr);
  ASSERT_NE(w, nullptr);
  NotifyLog().clear();
  TIEBitmap bmp;
  auto io = TVovidErIO::CreateFromBitmap(&bmp);
  io->SetAsyncMode(true);
  // From here on the worker reports to the window. The handlers set by Watch() still matter, as
  // they decide which messages are sent.
  io->SetNotifyWindow(w);
  Watch(*io);
  io->LoadFromFileJpeg(jpeg_.path.string());
  ASSERT_TRUE(WaitForWorkers(*io));
  // The events only gate the messages: neither ran on the worker.
  EXPECT_EQ(finishes_.load(), 0);
  EXPECT_EQ(maxProgress_.load(), -1);
  // Posted messages wait in this thread's queue until they are fetched, so the log stays empty
  // until the loop below has dispatched them.
  win::MSG m;
  while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
  int updates = 0, finishes = 0;
  uintptr_t lastProgress = 0;
  for (auto [msg, wp] : NotifyLog()) {
    updates += msg == IEM_UPDATE;
    finishes += msg == IEM_FINISHWORK;
    if (msg == IEM_PROGRESS) lastProgress = wp;
  }
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(lastProgress, 100u);
  ASSERT_FALSE(NotifyLog().empty());
  // Finish has to come last: a view that takes it as the end of the load would miss an update that
  // arrived later.
  EXPECT_EQ(NotifyLog().back().first, IEM_FINISHWORK);
  win::DestroyWindow(w);
}

}  // namespace

// A FIFO named like a picture, given to each way of loading a file, waits for
// nothing: the load fails as for a file that cannot be opened, with the
// reason where it raises. A video's FIFO may get a writer, so it is waited
// for up to the open's time limit, here a short one. Under a watchdog: the
// open used to wait for the FIFO's writer for ever.
TEST_F(Component, APipeNamedLikeAPictureIsRefusedWithoutWaiting) {
  // A blocked open cannot be interrupted from within the test, so the cases run in a process of
  // their own that has 60 seconds in all.
  testsupport::InFreshProcessWithin(60, [&] {
    // One second, well inside the watchdog's limit, so the video case ends by its own time limit.
    win::SetAVIFileOpenTimeout(1000);
    // One pipe for each route: JPEG, a format with an installed codec, video, and a format given
    // by id.
    for (const char* name : {"pipe.jpg", "pipe.png", "pipe.avi", "pipe.tif"})
      ASSERT_TRUE(testsupport::RunSucceeds("mkfifo " + testsupport::ShellQuote((dir_ / name).string())));
    const std::string jpg = (dir_ / "pipe.jpg").string(), png = (dir_ / "pipe.png").string(),
                      avi = (dir_ / "pipe.avi").string(), tif = (dir_ / "pipe.tif").string();
    struct Case {
      const char* name;
      std::function<void(TVovidErIO&)> run;
      bool throws;  // else it sets the abort flag
    };
    const std::vector<Case> cases = {
        {"JPEG file", [&](TVovidErIO& io) { io.LoadFromFileJpeg(jpg); }, true},
        {"by extension", [&](TVovidErIO& io) { io.LoadFromFile(png, -1); }, true},
        {"by content", [&](TVovidErIO& io) { io.LoadFromFileAuto(jpg); }, true},
        {"by format", [&](TVovidErIO& io) { io.LoadFromFile(tif, ioTIFF); }, true},
        {"a video", [&](TVovidErIO& io) { io.LoadFromFile(avi, -1); }, false},
        {"parameters only", [&](TVovidErIO& io) { io.ParamsFromFile(jpg); }, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      TIEBitmap bmp;
      auto io = TVovidErIO::CreateFromBitmap(&bmp);
      // Stays empty if nothing is thrown, which the cases that only set the flag rely on.
      std::string raised;
      try {
        c.run(*io);
      } catch (const Exception& e) {
        raised = e.Message();
      }
      if (c.throws) {
        // The reason is searched for inside the message, so the text around it, such as a file
        // name, may vary.
        EXPECT_NE(raised.find("It is not a regular file but a pipe, a socket or a device."), std::string::npos)
            << raised;
      } else {
        EXPECT_EQ(raised, "");
        EXPECT_TRUE(io->Aborting());
      }
      // Holds for both outcomes: a refused pipe must leave the target bitmap empty.
      EXPECT_EQ(bmp.GetWidth(), 0);
    }
  });
}
