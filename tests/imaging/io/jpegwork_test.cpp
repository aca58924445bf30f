// The watch over libjpeg's decoding work: files of many end-of-band scans,
// which make the library visit every block of a component per scan for a
// few bytes, are refused at a scan with a reason naming their scans and
// bytes, as a JPEG, as a JPEG strip of a TIFF page and in a lossless turn;
// a stop from another thread ends a decode inside a scan; ordinary
// progressive files and scripts of 100 scans load as djpeg decodes them;
// bytes skipped before a marker count alike as a warning everywhere.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegtransform.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

#define REQUIRE_JPEG_TOOLS() \
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg/cjpeg are not installed (scripts/setup installs them)"

struct Load {
  TIEBitmap bitmap;
  TIOParamsVals params;
  bool failed = false;
  std::string reason;
  int32_t rows = 0;
};

// The JPEG reader over stream, as the library's load calls it.
void ReadJpeg(TStream& stream, Load& l) {
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  progress.fOnAbortReason = [&](std::string_view why, const TIEFailure&) {
    if (l.reason.empty()) l.reason = why;
  };
  l.rows = ReadJpegStream(stream, l.bitmap, l.params, progress);
  l.failed = aborting.load();
}

using testsupport::ManyScansRefusal;

struct TiffLoad {
  TIEBitmap bitmap;
  TIOParamsVals params;
  bool failed = false;
  std::string message;
  TIEFailureKind kind = iefDamaged;
};

void ReadTiff(const std::string& bytes, TiffLoad& l) {
  auto s = tiffbuild::StreamOf(bytes);
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  int32_t pages = 0;
  TIEMask* mask = nullptr;
  ReadTIFFStream(&l.bitmap, *s, pages, l.params, progress, false, mask, false, false, false, false);
  delete mask;
  l.failed = aborting.load();
  l.message = progress.AbortMessage();
  l.kind = progress.Failure().Kind;
}

struct ManyScans {
  int32_t width, height, channels, extraScans;
};

// Pictures of a few sizes and layouts (4:2:0 colour from cjpeg, grey, sizes
// that are not whole blocks), each with far more end-of-band scans than
// their bytes pay for, placed after a real progressive coding.
constexpr ManyScans kManyScans[] = {
    {1024, 1024, 1, 100000},
    {600, 400, 3, 100000},
    {1000, 700, 1, 60000},
};

testsupport::ManyScansJpeg MakeAttack(const ManyScans& m) {
  return testsupport::MakeManyScansJpeg(m.width, m.height, m.channels, m.extraScans);
}

// As a JPEG, each is refused with its reason, naming the file's scans and
// bytes, and the decoder read no more than a small part of its data: it
// stopped at the scan its bytes could not pay for, not at the end.
TEST(JpegWork, ManyEndOfBandScansAreRefusedAtTheScanTheirBytesCannotPay) {
  REQUIRE_JPEG_TOOLS();
  for (const ManyScans& m : kManyScans) {
    SCOPED_TRACE(std::to_string(m.width) + " x " + std::to_string(m.height) + " x " + std::to_string(m.channels));
    const testsupport::ManyScansJpeg a = MakeAttack(m);
    ASSERT_FALSE(a.bytes.empty());
    ASSERT_GT(a.scans, m.extraScans);
    TIEMemStream stream(a.bytes.data(), int64_t(a.bytes.size()));
    Load l;
    ReadJpeg(stream, l);
    EXPECT_TRUE(l.failed);
    EXPECT_EQ(l.rows, 0);
    EXPECT_EQ(l.reason, "JPEG: " + ManyScansRefusal(a.scans, m.width, m.height, int64_t(a.bytes.size())));
    EXPECT_LT(stream.Position(), int64_t(a.bytes.size()) / 2);
  }
}

// As the one JPEG strip of a TIFF page, new or old-style, or as an
// old-style page's JPEG data, the page fails naming the JPEG reader's
// reason, and as it did: for the work, not for damage.
TEST(JpegWork, ManyEndOfBandScansInATiffPageFailItWithTheReasonAndItsKind) {
  REQUIRE_JPEG_TOOLS();
  const struct {
    const char* name;
    tiffbuild::JpegPageKind kind;
  } holders[] = {
      {"a strip", tiffbuild::JpegPageKind::Strip},
      {"an old-style strip", tiffbuild::JpegPageKind::OldStyleStrip},
      {"old-style data", tiffbuild::JpegPageKind::OldStyleInterchange},
  };
  for (const ManyScans& m : kManyScans) {
    SCOPED_TRACE(std::to_string(m.width) + " x " + std::to_string(m.height) + " x " + std::to_string(m.channels));
    const testsupport::ManyScansJpeg a = MakeAttack(m);
    for (const auto& h : holders) {
      SCOPED_TRACE(h.name);
      TiffLoad l;
      ReadTiff(tiffbuild::JpegPage(a.bytes, m.width, m.height, m.channels, h.kind), l);
      EXPECT_TRUE(l.failed);
      EXPECT_NE(l.message.find("JPEG: " + ManyScansRefusal(a.scans, m.width, m.height, int64_t(a.bytes.size()))),
                std::string::npos)
          << l.message;
      EXPECT_EQ(l.kind, iefWork);
    }
  }
}

// The lossless turn reads every scan's coefficients: it is refused with the
// same reason, and writes nothing.
TEST(JpegWork, ALosslessTurnOfManyEndOfBandScansIsRefusedWithTheReason) {
  REQUIRE_JPEG_TOOLS();
  const ManyScans m = kManyScans[1];
  const testsupport::ManyScansJpeg a = MakeAttack(m);
  TIEMemStream source(a.bytes.data(), int64_t(a.bytes.size()));
  TMemoryStream dest;
  std::string failure;
  EXPECT_FALSE(JpegLosslessTransform(source, dest, jtRotate90, false, jcCopyAll, TRect{}, true, &failure));
  EXPECT_EQ(failure, ManyScansRefusal(a.scans, m.width, m.height, int64_t(a.bytes.size())));
  EXPECT_EQ(dest.Size(), 0);
}

// A memory stream that, when the decoder first reads data at or past half, has
// another thread raise the stop flag and waits until it has; and counts the
// reads after that one.
class StopHalfwayStream : public TIEMemStream {
public:
  StopHalfwayStream(const std::string& bytes, std::atomic<bool>& stop)
      : TIEMemStream(bytes.data(), int64_t(bytes.size())), half_(int64_t(bytes.size()) / 2), stop_(stop) {}
  ~StopHalfwayStream() override {
    if (raiser_.joinable()) raiser_.join();
  }
  int32_t Read(void* buffer, int32_t count) override {
    // Reads of data only: a look at the size reads at the end.
    bool justAsked = false;
    if (!asked_ && Position() >= half_ && Position() < Size()) {
      asked_ = justAsked = true;
      raiser_ = std::thread([this] {
        std::lock_guard lock(mutex_);
        stop_.store(true);
        raised_.notify_all();
      });
      std::unique_lock lock(mutex_);
      raised_.wait(lock, [this] { return stop_.load(); });
    }
    const bool after = asked_ && !justAsked;
    const int32_t got = TIEMemStream::Read(buffer, count);
    if (after && got > 0) ++readsAfter_;
    return got;
  }
  bool Asked() const { return asked_; }
  // Reads of data after the one that raised the stop.
  int32_t ReadsAfter() const { return readsAfter_; }

private:
  int64_t half_;
  std::atomic<bool>& stop_;
  bool asked_ = false;
  int32_t readsAfter_ = 0;
  std::thread raiser_;
  std::mutex mutex_;
  std::condition_variable raised_;
};

// A progressive photograph whose scans the decoder takes in before its
// first row: a stop raised halfway through its data, from another thread,
// ends the decode within a row of blocks, inside the scan it was reading,
// well before the rest of the data is read, through the component's flag
// and through a caller's (a TIFF page's) alike.
TEST(JpegWork, AStopFromAnotherThreadEndsTheDecodeInsideAScan) {
  REQUIRE_JPEG_TOOLS();
  const std::string jpeg =
      testsupport::Cjpeg(testsupport::TexturedRaster(2048, 2048, 3), {"-progressive", "-quality", "95"});
  ASSERT_GT(jpeg.size(), size_t(4) << 18);
  for (const bool callers : {false, true}) {
    SCOPED_TRACE(callers ? "the caller's flag" : "the component's flag");
    std::atomic<bool> aborting{false}, outer{false};
    StopHalfwayStream stream(jpeg, callers ? outer : aborting);
    TIEBitmap bitmap;
    TIOParamsVals params;
    TIEProgressRecord progress;
    progress.Aborting = &aborting;
    if (callers) progress.Stopping = &outer;
    const int32_t rows = ReadJpegStream(stream, bitmap, params, progress);
    ASSERT_TRUE(stream.Asked());
    EXPECT_TRUE(aborting.load());
    EXPECT_EQ(rows, 0);
    // The library reads 64 KB at a time: the block it was reading when the
    // stop came, and no further.
    EXPECT_EQ(stream.ReadsAfter(), 0);
  }
}

// A scan script of 100 scans, as jpegtran's -scans takes it: the DC
// coefficients of all three components at once, 63 scans of one AC
// coefficient of the first component each, its refinement in 28 bands and
// then whole, and the other two components' AC and refinements in one scan
// each.
std::string HundredScanScript() {
  std::string s = "0,1,2: 0-0, 0, 1;\n";
  for (int k = 1; k <= 63; ++k) s += "0: " + std::to_string(k) + "-" + std::to_string(k) + ", 0, 2;\n";
  s += "1: 1-63, 0, 1;\n2: 1-63, 0, 1;\n";
  for (int band = 0, from = 1; band < 28; ++band) {
    const int to = band == 27 ? 63 : from + 1;
    s += "0: " + std::to_string(from) + "-" + std::to_string(to) + ", 2, 1;\n";
    from = to + 1;
  }
  s += "0: 1-63, 1, 0;\n1: 1-63, 1, 0;\n2: 1-63, 1, 0;\n0: 0-0, 1, 0;\n1: 0-0, 1, 0;\n2: 0-0, 1, 0;\n";
  return s;
}

// Real photographs coded with cjpeg's progressive script and with a script
// of 100 scans (as they are, and coded again at low quality) load, every
// row, as djpeg decodes them, without a warning.
TEST(JpegWork, ProgressiveFilesOfUpTo100ScansLoadAsDjpegDecodesThem) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_JPEG_TOOLS();
  if (!testsupport::HaveTool("jpegtran")) GTEST_SKIP() << "jpegtran is not installed (scripts/setup installs it)";
  testsupport::TempDir dir;
  const fs::path script = dir.Write("scans.txt", HundredScanScript());
  for (const char* photo : {"Panasonic-DMC-GX8.mpo", "testorig.jpg"}) {
    const std::string source = (testsupport::SharedDataDir() / "real" / photo).string();
    const struct {
      std::string name, command;
      int32_t scans;
    } files[] = {
        {"cjpeg -progressive",
         "djpeg " + testsupport::ShellQuote(source) + " | cjpeg -progressive -quality 92 -outfile " +
             testsupport::ShellQuote((dir / "p.jpg").string()),
         10},
        {"jpegtran -scans",
         "jpegtran -scans " + testsupport::ShellQuote(script.string()) + " -outfile " +
             testsupport::ShellQuote((dir / "p.jpg").string()) + " " + testsupport::ShellQuote(source),
         100},
        // Coded at low quality first, the photograph's bytes pay for least.
        {"cjpeg -quality 30, jpegtran -scans",
         "djpeg " + testsupport::ShellQuote(source) + " | cjpeg -quality 30 | jpegtran -scans " +
             testsupport::ShellQuote(script.string()) + " -outfile " +
             testsupport::ShellQuote((dir / "p.jpg").string()),
         100},
    };
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(photo) + ", " + f.name);
      ASSERT_TRUE(testsupport::RunSucceeds(f.command));
      const std::string jpeg = testsupport::ReadFileBytes(dir / "p.jpg");
      ASSERT_EQ(testsupport::DjpegScanCount(jpeg), f.scans);
      const testsupport::Raster expected = testsupport::DjpegBytes(jpeg);
      ASSERT_FALSE(expected.Empty());
      TIEMemStream stream(jpeg.data(), int64_t(jpeg.size()));
      Load l;
      ReadJpeg(stream, l);
      ASSERT_FALSE(l.failed) << l.reason;
      EXPECT_EQ(l.params.JpegWarningCount, 0);
      const testsupport::Raster got = testsupport::RasterOfBitmap(l.bitmap);
      ASSERT_EQ(got.width, expected.width);
      ASSERT_EQ(got.height, expected.height);
      EXPECT_EQ(testsupport::MeanDifference(got, expected), 0.0);
    }
  }
}

// Stray bytes before a marker, which the decoder skips and makes nothing up
// for, are one warning of a plain JPEG and of a TIFF page whose JPEG strip
// holds them alike, with libjpeg's text, and no warning of damage: both load.
TEST(JpegWork, BytesSkippedBeforeAMarkerAreOneWarningInAJpegAndInATiffStrip) {
  REQUIRE_JPEG_TOOLS();
  const std::string clean = testsupport::Cjpeg(testsupport::TexturedRaster(64, 48, 3));
  ASSERT_GT(clean.size(), size_t(2));
  const size_t scan = clean.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  const std::string jpeg = clean.substr(0, scan) + "\x12\x34" + clean.substr(scan);
  const std::string text = "Corrupt JPEG data: 2 extraneous bytes before marker 0xda";

  TIEMemStream stream(jpeg.data(), int64_t(jpeg.size()));
  Load plain;
  ReadJpeg(stream, plain);
  TiffLoad tiff;
  ReadTiff(tiffbuild::JpegPage(jpeg, 64, 48, 3), tiff);
  EXPECT_FALSE(plain.failed) << plain.reason;
  EXPECT_FALSE(tiff.failed) << tiff.message;
  for (const TIOParamsVals* params : {&plain.params, &tiff.params}) {
    EXPECT_EQ(params->JpegWarningCount, 1);
    EXPECT_EQ(params->JpegFirstWarningText, text);
    EXPECT_EQ(params->JpegDamageWarningCount, 0);
  }
}

}  // namespace
