// A caller that stops a load or a save through the load-and-save component:
// raised from the progress event at 10 %, or once the reader has read past a
// tenth of the file (for the codecs that report nothing while they decode),
// the flag stops every reader and writer of the format table within a row.
// What the codec did after the flag is what is asserted: the progress it
// still reported and the bytes it still read or wrote. A wait with abort on
// an asynchronous load returns with the load stopped the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedicom.h"
#include "imaging/formats/iepsd.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "platform/wic/hdphoto.h"
#include "tests/imaging/formats/dicomtest.h"
#include "tests/imaging/formats/dngtest.h"
#include "tests/imaging/formats/stoptest.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace {

using namespace std::chrono_literals;

constexpr int32_t kSide = 512;
// What a codec may still take after the flag: the reader's window on the
// stream and a few rows.
constexpr int64_t kWindow = 65536;
constexpr int64_t kRowBytes = int64_t(kSide) * 3;
constexpr int64_t kSlack = kWindow + 4 * kRowBytes;

void Noise(TIEBitmap& b) { stoptest::Noise(b, kSide); }

using stoptest::TWatchedStream;

enum TTrigger : uint8_t {
  AtTenPercent,  // from the progress event, at the first report of 10 % or more
  AtTenthRead,   // when the reader first reads past a tenth of the data
  AtHalfRead,    // past half of it, for a reader that takes its metadata from the first tenth
};

using TLoad = std::function<void(TVovidErIO&, TStream&)>;

struct TReaderCase {
  const char* name;
  TLoad load;
  std::string bytes;
  TTrigger trigger = AtTenPercent;
  int64_t slack = kSlack;
  bool rawPixels = false;  // the target is sized first: the layout of raw pixels
};

std::string Saved(int32_t fileType, const std::function<void(TIOParamsVals&)>& set = {}) {
  TIEBitmap picture;
  Noise(picture);
  auto io = TVovidErIO::CreateFromBitmap(&picture);
  if (set) set(io->Params());
  TMemoryStream out;
  io->SaveToStream(out, fileType);
  EXPECT_FALSE(io->Aborting()) << fileType << ": " << io->AbortMessage();
  return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
}

std::string Dicom() {
  using namespace dicomtest;
  Bytes file = Preamble("1.2.840.10008.1.2.1");
  Append(file, ImageGroup(kSide, kSide, 8, 3, "RGB"));
  TIEBitmap picture;
  Noise(picture);
  Bytes pixels;
  for (int32_t y = 0; y < kSide; ++y) {
    const auto* row = static_cast<const uint8_t*>(picture.GetScanline(y));
    pixels.insert(pixels.end(), row, row + kRowBytes);
  }
  Append(file, Element(0x7FE0, 0x0010, "OB", pixels));
  return std::string(file.begin(), file.end());
}

// 16-bit grey samples of noise, native.
std::string DicomGrey16() {
  using namespace dicomtest;
  Bytes file = Preamble("1.2.840.10008.1.2.1");
  Append(file, ImageGroup(kSide, kSide, 16));
  TIEBitmap picture;
  Noise(picture);
  Bytes pixels;
  for (int32_t y = 0; y < kSide; ++y) {
    const auto* row = static_cast<const uint8_t*>(picture.GetScanline(y));
    pixels.insert(pixels.end(), row, row + 2 * kSide);
  }
  Append(file, Element(0x7FE0, 0x0010, "OW", pixels));
  return std::string(file.begin(), file.end());
}

// A frame of the JPEG writer's in a DICOM file.
std::string DicomJpeg() {
  using namespace dicomtest;
  const std::string jpeg = Saved(ioJPEG);
  const Bytes file =
      Encapsulated("1.2.840.10008.1.2.4.50", ImageGroup(kSide, kSide, 8, 3, "RGB"), Bytes(jpeg.begin(), jpeg.end()));
  return std::string(file.begin(), file.end());
}

std::string RawPixels() {
  TIEBitmap picture;
  Noise(picture);
  std::string bytes;
  for (int32_t y = 0; y < kSide; ++y) bytes.append(static_cast<const char*>(picture.GetScanline(y)), size_t(kRowBytes));
  return bytes;
}

// A cursor file is an icon file of type 2.
std::string Cursor(std::string icon) {
  icon[2] = 2;
  return icon;
}

void OneIconOf256(TIOParamsVals& p) {
  p.ICOSizes.fill({});
  p.ICOSizes[0] = {256, 256};
  p.ICOBitCount.fill(0);
  p.ICOBitCount[0] = 24;
}

// Made once: both reader tests take the same files.
const std::vector<TReaderCase>& Readers() {
  static const std::vector<TReaderCase> made = [] {
    std::vector<TReaderCase> cases = {
        {"JPEG", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamJpeg(s); }, Saved(ioJPEG)},
        {"PNG", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamPNG(s); }, Saved(ioPNG)},
        {"TIFF", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamTIFF(s); }, Saved(ioTIFF)},
        // A JPEG-compressed page of one strip: the JPEG decoder within the TIFF reader sees the flag.
        {"TIFF with JPEG", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamTIFF(s); },
         Saved(ioTIFF, [](TIOParamsVals& p) { p.TIFFCompression = 7; })},
        {"BMP", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamBMP(s); }, Saved(ioBMP)},
        {"ICO", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamICO(s); }, Saved(ioICO, OneIconOf256)},
        {"CUR", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamCUR(s); }, Cursor(Saved(ioICO, OneIconOf256))},
        {"Targa", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamTGA(s); }, Saved(ioTGA)},
        {"PCX", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamPCX(s); }, Saved(ioPCX)},
        {"DCX", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamDCX(s); }, Saved(ioDCX)},
        {"PNM", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamPXM(s); }, Saved(ioPXM)},
        {"WBMP", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamWBMP(s); }, Saved(ioWBMP)},
        {"DICOM", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamDICOM(s); }, Dicom()},
        // The JPEG decoder within the DICOM reader sees the flag.
        {"DICOM with JPEG", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamDICOM(s); }, DicomJpeg()},
        {"raw pixels", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamRawBitmap(s); }, RawPixels(), AtTenPercent,
         kSlack, true},
        // The picture is one tile: the flag goes up once it is decoded, before a row is made.
        {"JP2", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamJP2(s); }, Saved(ioJP2)},
        {"JPEG 2000 code stream", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamJ2K(s); }, Saved(ioJ2K)},
        // These report nothing while they decode.
        {"GIF", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamGIF(s); }, Saved(ioGIF), AtTenthRead},
        // Three channels' bands of packed rows come in before the rows are made.
        {"PSD", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamPSD(s); }, Saved(ioPSD), AtTenthRead,
         3 * kWindow + 4 * kRowBytes},
        {"camera raw", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamRAW(s); }, dngtest::Dng(kSide, kSide),
         AtHalfRead},
    };
    if (wic::HDPhotoAvailable())
      cases.push_back(
          {"HD Photo", [](TVovidErIO& io, TStream& s) { io.LoadFromStreamHDP(s); }, Saved(ioHDP), AtTenthRead});
    return cases;
  }();
  return made;
}

// What one stopped load or save left behind.
struct TStopRecord {
  std::mutex lock;
  std::vector<int32_t> events;
  size_t eventsAtStop = 0;
  std::atomic<bool> raised{false};
  std::atomic<int> finishes{0};

  void NoteStop() {
    std::lock_guard<std::mutex> held(lock);
    eventsAtStop = events.size();
  }
  // The reports after the flag, without the finish's 100.
  std::vector<int32_t> ReportsAfterStop() {
    std::lock_guard<std::mutex> held(lock);
    if (events.empty()) return {};
    return std::vector<int32_t>(events.begin() + ptrdiff_t(std::min(eventsAtStop, events.size() - 1)),
                                events.end() - 1);
  }
};

// How the flag goes up: from the codec's own thread (the progress event or
// the stream), or by a wait with abort on the thread that started an
// asynchronous load while the worker holds at the trigger.
enum TRaiser : uint8_t { FromTheEvent, ByWaitWithAbort };

class CallerStop : public ::testing::Test {
protected:
  // Runs op with the trigger installed and checks the stop.
  void Run(const std::function<void(TVovidErIO&, TWatchedStream&)>& op, TWatchedStream& stream, TIEBitmap& target,
           TTrigger trigger, int64_t slack, TRaiser raiser) {
    TStopRecord r;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    stream.Flag = &io->AbortingFlag();
    std::mutex gateLock;
    std::condition_variable gate;
    bool atTrigger = false;
    const std::thread::id caller = std::this_thread::get_id();
    const auto stop = [&] {
      if (r.raised.exchange(true)) return;
      r.NoteStop();
      if (raiser == ByWaitWithAbort && std::this_thread::get_id() == caller)
        ADD_FAILURE() << "the load did not run on a worker";
      if (raiser == FromTheEvent || std::this_thread::get_id() == caller) {
        io->SetAborting(true);
        return;
      }
      {
        std::lock_guard<std::mutex> held(gateLock);
        atTrigger = true;
      }
      gate.notify_all();
      // The worker holds here until the waiting thread has raised the flag.
      while (!io->Aborting()) std::this_thread::sleep_for(1ms);
    };
    io->OnProgress = [&](TObject*, int32_t per) {
      {
        std::lock_guard<std::mutex> held(r.lock);
        r.events.push_back(per);
      }
      if (trigger == AtTenPercent && per >= 10 && per < 100) stop();
    };
    io->OnFinishWork = [&](TObject*) { ++r.finishes; };
    if (trigger != AtTenPercent) {
      stream.Mark = stream.Size() / (trigger == AtTenthRead ? 10 : 2);
      stream.Raise = stop;
    }
    if (raiser == ByWaitWithAbort) {
      io->SetAsyncMode(true);
      op(*io, stream);
      std::unique_lock<std::mutex> held(gateLock);
      ASSERT_TRUE(gate.wait_for(held, 120s, [&] { return atTrigger; })) << "the load never reached its trigger";
      held.unlock();
      io->WaitThreads(true);
      EXPECT_EQ(io->GetAsyncPendingCount(), 0);
    } else {
      op(*io, stream);
    }
    ASSERT_TRUE(r.raised.load()) << "the trigger was never reached";
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->AbortMessage(), "stopped by the caller");
    EXPECT_EQ(r.finishes.load(), 1);
    const std::vector<int32_t> after = r.ReportsAfterStop();
    EXPECT_LE(after.size(), 1u) << "progress went on to " << after.back() << " %";
    EXPECT_LE(stream.After, slack) << "bytes after the flag, of " << stream.Size();
  }

  void Load(const TReaderCase& c, TRaiser raiser) {
    SCOPED_TRACE(c.name);
    TWatchedStream stream;
    stream.WriteBuffer(c.bytes.data(), int64_t(c.bytes.size()));
    stream.SetPosition(0);
    TIEBitmap target;
    if (c.rawPixels) target.Allocate(kSide, kSide, ie24RGB);
    Run([&](TVovidErIO& io, TWatchedStream& s) { c.load(io, s); }, stream, target, c.trigger, c.slack, raiser);
  }
};

TEST_F(CallerStop, EveryReaderStopsWithinARowOfTheFlag) {
  for (const TReaderCase& c : Readers()) Load(c, FromTheEvent);
}

TEST_F(CallerStop, AWaitWithAbortReturnsWithTheLoadStopped) {
  for (const TReaderCase& c : Readers()) Load(c, ByWaitWithAbort);
}

// A file whose reads are counted, as TWatchedStream counts a memory stream's.
class TWatchedFile : public TFileStream {
public:
  using TFileStream::TFileStream;
  int64_t Taken = 0;
  int32_t Read(void* buffer, int32_t count) override {
    const int32_t n = TFileStream::Read(buffer, count);
    Taken += std::max(n, 0);
    return n;
  }
};

// A frame of native DICOM pixel data and a page of one Deflate strip are
// decoded a band at a time: a flag that another thread raises while the
// reader's thread is at its report of 10 % leaves every row past it
// undecoded, and the reader has read little more of the stream than the rows
// it reported. A Deflate strip read from a file is read as it is inflated:
// stopped at its first rows, the reader has read less than half of it.
TEST_F(CallerStop, AFlagFromAnotherThreadStopsAFrameOrAStripWithinRows) {
  using TRead = std::function<void(TStream&, TIEBitmap&, TIECodecProgress&)>;
  const TRead dicom = [](TStream& s, TIEBitmap& b, TIECodecProgress& p) {
    TIOParamsVals params;
    ReadDICOMStream(s, params, &b, p, false);
  };
  const TRead tiff = [](TStream& s, TIEBitmap& b, TIECodecProgress& p) {
    TIOParamsVals params;
    int32_t pages = 0;
    TIEMask* mask = nullptr;
    ReadTIFFStream(&b, s, pages, params, p, false, mask, false, false, false, false);
    delete mask;
  };
  TIEBitmap noise;
  Noise(noise);
  // The row each file holds, as the reader gives it: the noise's bytes taken
  // as red, green, blue (so turned around), as 16-bit samples, or as they are.
  using TRow = std::function<bool(const uint8_t* got, const uint8_t* noiseRow)>;
  const TRow turned = [](const uint8_t* got, const uint8_t* row) {
    for (int32_t x = 0; x < kSide; ++x)
      if (got[3 * x] != row[3 * x + 2] || got[3 * x + 1] != row[3 * x + 1] || got[3 * x + 2] != row[3 * x])
        return false;
    return true;
  };
  const TRow samples16 = [](const uint8_t* got, const uint8_t* row) { return std::equal(got, got + 2 * kSide, row); };
  const TRow same = [](const uint8_t* got, const uint8_t* row) { return std::equal(got, got + kRowBytes, row); };
  const std::string deflate = Saved(ioTIFF, [](TIOParamsVals& p) { p.TIFFCompression = itcDeflate; });
  const struct {
    const char* name;
    std::string bytes;
    TRead read;
    TRow decoded;
    int32_t atPercent = 10;
    bool fromFile = false;
  } cases[] = {
      {"DICOM of 8-bit RGB", Dicom(), dicom, turned},
      {"DICOM of 16-bit grey", DicomGrey16(), dicom, samples16},
      {"TIFF of one Deflate strip", deflate, tiff, same},
      {"TIFF of one Deflate strip, from a file", deflate, tiff, same, 1, true},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWatchedStream memory;
    std::unique_ptr<TWatchedFile> file;
    std::atomic<bool> flag{false};
    if (c.fromFile) {
      testsupport::WriteFileBytes(dir / "page.tif", c.bytes);
      file = std::make_unique<TWatchedFile>((dir / "page.tif").string(), fmOpenRead);
    } else {
      memory.WriteBuffer(c.bytes.data(), int64_t(c.bytes.size()));
      memory.SetPosition(0);
      memory.Flag = &flag;
    }
    TStream& stream = file ? static_cast<TStream&>(*file) : memory;
    TIECodecProgress progress;
    progress.Aborting = &flag;
    int32_t rowsAtFlag = -1;
    std::vector<int32_t> after;
    std::thread raiser;
    progress.OnProgress = [&](TObject*, int32_t per) {
      if (flag) after.push_back(per);
      if (per < c.atPercent || rowsAtFlag >= 0) return;
      rowsAtFlag = progress.Value;
      raiser = std::thread([&flag] { flag = true; });
      while (!flag) std::this_thread::sleep_for(1ms);
    };
    TIEBitmap picture;
    c.read(stream, picture, progress);
    if (raiser.joinable()) raiser.join();
    ASSERT_GE(rowsAtFlag, 0) << "no report of " << c.atPercent << " %";
    EXPECT_TRUE(after.empty()) << "progress went on to " << after.back() << " %";
    ASSERT_EQ(picture.GetHeight(), kSide);
    int32_t decoded = 0;
    for (int32_t y = 0; y < kSide; ++y)
      decoded += c.decoded(static_cast<const uint8_t*>(picture.GetScanline(y)),
                           static_cast<const uint8_t*>(noise.GetScanline(y)));
    EXPECT_GE(decoded, rowsAtFlag);
    EXPECT_LE(decoded, rowsAtFlag + 1) << "rows decoded past the flag";
    if (c.fromFile)
      EXPECT_LT(file->Taken, file->Size() / 2) << "bytes read, of " << file->Size();
    else
      EXPECT_LE(memory.Taken, memory.Size() / 10 + kSlack) << "bytes read, of " << memory.Size();
  }
}

struct TWriterCase {
  const char* name;
  int32_t fileType;
  std::function<void(TIOParamsVals&)> set;
};

// Ten icon images: the writer reports one step of ten per image.
void TenIcons(TIOParamsVals& p) {
  for (size_t i = 0; i < 10; ++i) {
    p.ICOSizes[i] = {int32_t(256 - 16 * i), int32_t(256 - 16 * i)};
    p.ICOBitCount[i] = 24;
  }
}

TEST_F(CallerStop, EveryWriterStopsWithinARowOfTheFlag) {
  std::vector<TWriterCase> cases = {
      {"JPEG", ioJPEG, {}},     {"PNG", ioPNG, {}},
      {"TIFF", ioTIFF, {}},     {"TIFF with JPEG", ioTIFF, [](TIOParamsVals& p) { p.TIFFCompression = 7; }},
      {"BMP", ioBMP, {}},       {"ICO", ioICO, TenIcons},
      {"Targa", ioTGA, {}},     {"PCX", ioPCX, {}},
      {"DCX", ioDCX, {}},       {"PNM", ioPXM, {}},
      {"WBMP", ioWBMP, {}},     {"GIF", ioGIF, {}},
      {"PostScript", ioPS, {}}, {"PostScript with JPEG", ioPS, [](TIOParamsVals& p) { p.PSCompression = 3; }},
      {"PDF", ioPDF, {}},       {"PDF with JPEG", ioPDF, [](TIOParamsVals& p) { p.PDFCompression = 4; }},
      {"JP2", ioJP2, {}},       {"JPEG 2000 code stream", ioJ2K, {}},
  };
  for (const TWriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap picture;
    Noise(picture);
    TWatchedStream stream;
    Run(
        [&](TVovidErIO& io, TWatchedStream& s) {
          if (c.set) c.set(io.Params());
          io.SaveToStream(s, c.fileType);
        },
        stream, picture, AtTenPercent, kSlack, FromTheEvent);
  }
}

// A wait with abort stops the loads waiting behind the one under way too:
// each starts stopped, reports nothing past its first row and ends with its
// own finish, instead of running whole after the wait was asked to stop them.
TEST_F(CallerStop, AWaitWithAbortStopsTheLoadsWaitingBehind) {
  const std::string png = Saved(ioPNG);
  TMemoryStream first, second;
  for (TMemoryStream* s : {&first, &second}) {
    s->WriteBuffer(png.data(), int64_t(png.size()));
    s->SetPosition(0);
  }
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  std::mutex lock;
  std::condition_variable reached;
  std::vector<int32_t> events;
  size_t atStop = 0;
  bool held = false;
  std::atomic<int> finishes{0};
  io->OnProgress = [&](TObject*, int32_t per) {
    std::unique_lock<std::mutex> guard(lock);
    events.push_back(per);
    if (held || per < 10 || per >= 100) return;
    held = true;
    atStop = events.size();
    reached.notify_all();
    guard.unlock();
    while (!io->Aborting()) std::this_thread::sleep_for(1ms);
  };
  io->OnFinishWork = [&](TObject*) { ++finishes; };
  io->SetAsyncMode(true);
  io->LoadFromStreamPNG(first);
  io->LoadFromStreamPNG(second);
  {
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(reached.wait_for(guard, 120s, [&] { return held; })) << "the first load never reached 10 %";
  }
  io->WaitThreads(true);
  EXPECT_EQ(io->GetAsyncPendingCount(), 0);
  EXPECT_EQ(finishes.load(), 2);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->AbortMessage(), "stopped by the caller");
  std::vector<int32_t> starts;
  for (size_t i = atStop; i < events.size(); ++i)
    if (events[i] != 100) starts.push_back(events[i]);
  ASSERT_LE(starts.size(), 1u) << "the second load went on to " << starts.back() << " %";
  if (!starts.empty()) {
    EXPECT_LT(starts[0], 10);
  }
}

// The HD Photo helper runs as a process of its own: a wait with abort ends
// it while it holds, and the load or save stops with it.
TEST_F(CallerStop, AWaitWithAbortEndsTheHDPhotoHelper) {
  if (!wic::HDPhotoAvailable()) GTEST_SKIP() << "the HD Photo helper is not built";
  const std::string file = Saved(ioHDP);
  testsupport::TempDir dir;
  const std::filesystem::path mark = dir / "helper-started";
  ScopedEnv env;
  const std::filesystem::path fake = std::filesystem::absolute(testsupport::DataDir().parent_path().parent_path() /
                                                               "tests/imaging/formats/fake_hdphoto_helper.py");
  env.Set("DUPLEXION_HDPHOTO_HELPER", fake.string());
  env.Set("FAKE_HDPHOTO_MODE", "hold");
  env.Set("FAKE_HDPHOTO_MARK", mark.string());
  struct TLimits {
    wic::THDPhotoLimits saved = wic::HDPhotoLimits();
    TLimits() {
      wic::THDPhotoLimits limits = saved;
      limits.TimeoutMs = 3600 * 1000;  // the helper's own end is no way out here
      wic::SetHDPhotoLimits(limits);
    }
    ~TLimits() { wic::SetHDPhotoLimits(saved); }
  } limits;
  const std::function<void(TVovidErIO&, TStream&)> ops[] = {
      [](TVovidErIO& io, TStream& s) { io.LoadFromStreamHDP(s); },
      [](TVovidErIO& io, TStream& s) { io.SaveToStream(s, ioHDP); },
  };
  for (const auto& op : ops) {
    TIEBitmap target;
    Noise(target);
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), int64_t(file.size()));
    stream.SetPosition(0);
    auto io = TVovidErIO::CreateFromBitmap(&target);
    std::atomic<int> finishes{0};
    io->OnFinishWork = [&](TObject*) { ++finishes; };
    io->SetAsyncMode(true);
    op(*io, stream);
    for (int i = 0; i < 12000 && !std::filesystem::exists(mark); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(mark)) << "the helper never started";
    io->WaitThreads(true);
    EXPECT_TRUE(std::filesystem::exists(mark)) << "the helper ended by itself";
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->AbortMessage(), "stopped by the caller");
    EXPECT_EQ(finishes.load(), 1);
    std::filesystem::remove(mark);
  }
}

// The component hands the PSD writer no layers and the writer reports only
// with layers: it is called here with one.
TEST_F(CallerStop, ThePSDWriterStopsWithinARowAndWritesNothing) {
  TIEBitmap picture;
  Noise(picture);
  std::vector<TIEPSDLayer> layers(1);
  layers[0].Bitmap = std::make_shared<TIEBitmap>();
  layers[0].Bitmap->Assign(&picture);
  TIOParamsVals params;
  TMemoryStream out;
  std::atomic<bool> flag{false};
  TIECodecProgress progress;
  progress.Aborting = &flag;
  std::vector<int32_t> after;
  progress.OnProgress = [&](TObject*, int32_t per) {
    if (flag) after.push_back(per);
    if (per >= 10) flag = true;
  };
  WritePSDStream(out, params, progress, &picture, layers);
  ASSERT_TRUE(flag.load()) << "the writer reported no 10 %";
  EXPECT_TRUE(after.empty()) << "progress went on to " << after.back() << " %";
  EXPECT_EQ(out.Size(), 0);
  EXPECT_EQ(progress.AbortMessage(), "") << "a stop by the caller is no failure of the writer's";
}

}  // namespace
