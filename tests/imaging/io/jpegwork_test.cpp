// The watch over libjpeg's decoding work: files of many end-of-band scans,
// which make the library visit every block of a component per scan for a
// few bytes, are refused at a scan with a reason naming their scans and
// bytes, as a JPEG, as a JPEG strip of a TIFF page and in a lossless turn;
// files of more than 100 scans of every kind are refused where their bytes
// cannot pay for the scans past the 100th and load where they can, and so
// are files of up to 100 scans where some break the progression; a stop from
// another thread ends a decode inside a scan; photographs coded with scripts
// of up to 100 scans, grey and colour, at low quality and high, load as
// djpeg decodes them; bytes skipped before a marker count alike as a warning
// everywhere.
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
#include "tests/support/jpeg_scan_scripts.h"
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
  TIEFailureKind kind = iefDamaged;  // the failure's
  int32_t rows = 0;
};

// The JPEG reader over stream, as the library's load calls it.
void ReadJpeg(TStream& stream, Load& l) {
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  progress.fOnAbortReason = [&](std::string_view why, const TIEFailure& failure) {
    if (!l.reason.empty()) return;
    l.reason = why;
    l.kind = failure.Kind;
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

std::string Scripted(const testsupport::Raster& r, int quality, bool arithmetic, int sampling,
                     const testsupport::ScanScript& script) {
  return testsupport::EncodeScripted(testsupport::PictureOf(r), {quality, arithmetic, sampling, sampling, script});
}

// A textured picture of 4 channels, for CMYK.
testsupport::Raster Cmyk(int32_t width, int32_t height) {
  const testsupport::Raster rgb = testsupport::TexturedRaster(width, height, 3);
  testsupport::Raster r{width, height, 4, {}};
  for (size_t i = 0; i < rgb.pixels.size(); i += 3)
    r.pixels.insert(r.pixels.end(),
                    {rgb.pixels[i], rgb.pixels[i + 1], rgb.pixels[i + 2], uint8_t(rgb.pixels[i] ^ 0x5A)});
  return r;
}

struct PastHundred {
  const char* name;
  std::string jpeg;
  int32_t width, height;
  bool refused;
};

// Files of more than 100 scans. Each refused one asks at least ten times the
// work its bytes pay for past the 100th scan, and each loaded one at most a
// tenth, so that the outcome does not hang on how the work is measured.
std::vector<PastHundred> PastHundredRows() {
  using testsupport::BandScript;
  using testsupport::TexturedRaster;
  const testsupport::Raster grey = TexturedRaster(1024, 768, 1), colour = TexturedRaster(600, 400, 3),
                            small = TexturedRaster(256, 192, 1), smallColour = TexturedRaster(256, 192, 3);
  const std::vector<int> colourIds = {1, 2, 3};
  std::string emptyRefinements;
  for (int s = 0; s < 3000; ++s) emptyRefinements += testsupport::EmptyScan({colourIds[size_t(s) % 3]}, 1, 63, 1, 0);
  return {
      {"4:2:0, 3,000 end-of-band scans",
       testsupport::WithEobScans(Scripted(colour, 75, false, 2, testsupport::SimpleProgression(3)), 3000), 600, 400,
       true},
      {"grey, each coefficient in 11 scans", Scripted(grey, 30, false, 1, BandScript(1, 1, 10, 10)), 1024, 768, true},
      {"grey DC alone, 3,000 refinements of a band of zeros",
       testsupport::WithEobScans(Scripted(grey, 30, false, 1, {{{0}, 0, 0, 0, 0}}), 3000, 1, 63, 1, 0), 1024, 768,
       true},
      {"CMYK, 2,000 end-of-band scans of one component each",
       testsupport::WithEobScans(Scripted(Cmyk(320, 240), 75, false, 1, testsupport::SimpleProgression(4)), 2000), 320,
       240, true},
      {"grey arithmetic, each coefficient in 11 scans", Scripted(grey, 30, true, 1, BandScript(1, 1, 10, 10)), 1024,
       768, true},
      {"4:2:0 arithmetic, 3,000 empty refinements",
       testsupport::WithBeforeEnd(Scripted(colour, 75, true, 2, testsupport::SimpleProgression(3)), emptyRefinements),
       600, 400, true},
      {"grey, 107 scans at quality 95", Scripted(small, 95, false, 1, BandScript(1, 2, 2, 10)), 256, 192, false},
      {"grey arithmetic, 107 scans at quality 95", Scripted(small, 95, true, 1, BandScript(1, 2, 2, 10)), 256, 192,
       false},
      {"4:4:4, 146 scans at quality 100", Scripted(smallColour, 100, false, 1, BandScript(3, 4, 2, 1)), 256, 192,
       false},
  };
}

// Refused: at a scan, with the reason naming the file's scans (djpeg's
// count) and bytes, as work, with no row made. Loaded: as djpeg decodes it.
TEST(JpegWork, ScansPastThe100thLoadWhereTheirBytesPayAndAreRefusedWhereTheyCannot) {
  REQUIRE_JPEG_TOOLS();
  for (const PastHundred& row : PastHundredRows()) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.jpeg.empty());
    const int32_t scans = testsupport::DjpegScanCount(row.jpeg);
    ASSERT_GT(scans, 100);
    TIEMemStream stream(row.jpeg.data(), int64_t(row.jpeg.size()));
    Load l;
    ReadJpeg(stream, l);
    if (row.refused) {
      EXPECT_TRUE(l.failed);
      EXPECT_EQ(l.kind, iefWork);
      EXPECT_EQ(l.rows, 0);
      EXPECT_EQ(l.reason, "JPEG: " + ManyScansRefusal(scans, row.width, row.height, int64_t(row.jpeg.size())));
    } else {
      ASSERT_FALSE(l.failed) << l.reason;
      EXPECT_EQ(l.params.JpegWarningCount, 0);
      const testsupport::Raster expected = testsupport::DjpegBytes(row.jpeg, {"-rgb"});
      ASSERT_FALSE(expected.Empty());
      const testsupport::Raster got = testsupport::RasterOfBitmap(l.bitmap);
      ASSERT_EQ(got.width, expected.width);
      ASSERT_EQ(got.height, expected.height);
      ASSERT_EQ(got.channels, expected.channels);
      EXPECT_EQ(testsupport::MeanDifference(got, expected), 0.0);
    }
  }
}

// djpeg's decode of jpeg to RGB, warnings or none; empty where it fails.
testsupport::Raster DjpegWarnedOrNot(const std::string& jpeg) {
  testsupport::TempDir dir;
  const auto file = dir.Write("in.jpg", jpeg);
  int status = 0;
  const std::string pnm =
      testsupport::RunCommand("djpeg -pnm -rgb " + testsupport::ShellQuote(file.string()) + " 2>/dev/null", &status);
  // djpeg ends with 2 after warnings (a progression out of order, say).
  const int32_t code = ExitCodeOfStatus(status);
  return code == 0 || code == 2 ? testsupport::ParsePnm(pnm) : testsupport::Raster{};
}

// Files of at most 100 scans, some of which break the progression. Each
// refused one asks for those scans at least ten times the work its bytes
// pay for, and each loaded one at most a tenth.
std::vector<PastHundred> BreakingRows() {
  using testsupport::SimpleProgression;
  using testsupport::TexturedRaster;
  using testsupport::WithScanRepeated;
  const testsupport::Raster grey = TexturedRaster(1024, 768, 1), colour = TexturedRaster(600, 400, 3),
                            small = TexturedRaster(256, 192, 1);
  const testsupport::ScanScript sequential = {{{0}, 0, 63, 0, 0}, {{1}, 0, 63, 0, 0}, {{2}, 0, 63, 0, 0}};
  std::string emptyRefinements, emptyFirstScans;
  for (int s = 0; s < 90; ++s) emptyRefinements += testsupport::EmptyScan({1 + s % 3}, 1, 63, 1, 0);
  for (int s = 0; s < 99; ++s) emptyFirstScans += testsupport::EmptyScan({1}, 1, 63, 0, 0);
  const std::string progressive95 = Scripted(colour, 95, true, 2, SimpleProgression(3));
  return {
      {"grey DC alone, 99 refinements of a band of zeros",
       testsupport::WithEobScans(Scripted(grey, 30, false, 1, {{{0}, 0, 0, 0, 0}}), 99, 1, 63, 1, 0), 1024, 768, true},
      {"grey DC alone, its AC coefficients' end-of-band first scan 99 times",
       testsupport::WithEobScans(Scripted(grey, 30, false, 1, {{{0}, 0, 0, 0, 0}}), 99, 1, 63, 0, 0), 1024, 768, true},
      {"grey arithmetic DC alone, its AC coefficients' empty first scan 99 times",
       testsupport::WithBeforeEnd(Scripted(grey, 30, true, 1, {{{0}, 0, 0, 0, 0}}), emptyFirstScans), 1024, 768, true},
      {"4:2:0 arithmetic, 90 empty refinements",
       testsupport::WithBeforeEnd(Scripted(colour, 75, true, 2, SimpleProgression(3)), emptyRefinements), 600, 400,
       true},
      {"grey arithmetic, its first scan 90 times more",
       WithScanRepeated(Scripted(grey, 30, true, 1, SimpleProgression(1)), 0, 90), 1024, 768, true},
      {"4:2:0 arithmetic sequential, the first component's scan 50 times more",
       WithScanRepeated(Scripted(colour, 75, true, 2, sequential), 0, 50), 600, 400, true},
      {"4:2:0 sequential, the first component's scan 3 times more",
       WithScanRepeated(Scripted(colour, 75, false, 2, sequential), 0, 3), 600, 400, false},
      {"grey at quality 95, its last refinement twice more",
       WithScanRepeated(Scripted(small, 95, false, 1, SimpleProgression(1)), 5, 2), 256, 192, false},
      {"4:2:0 arithmetic at quality 95, one empty refinement",
       testsupport::WithBeforeEnd(progressive95, testsupport::EmptyScan({3}, 1, 63, 1, 0)), 600, 400, false},
  };
}

// Scans that break the progression are charged among the first 100 as past
// them. Refused: at a scan, as a JPEG and in a lossless turn, with the
// reason naming the file's scans (djpeg's count) and bytes, as work, with no
// row made. Loaded: as djpeg decodes it, warnings and all.
TEST(JpegWork, ScansThatBreakTheProgressionAreChargedAmongTheFirst100) {
  REQUIRE_JPEG_TOOLS();
  for (const PastHundred& row : BreakingRows()) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.jpeg.empty());
    const int32_t scans = testsupport::DjpegScanCount(row.jpeg);
    ASSERT_GT(scans, 0);
    ASSERT_LE(scans, 100);
    TIEMemStream stream(row.jpeg.data(), int64_t(row.jpeg.size()));
    Load l;
    ReadJpeg(stream, l);
    const std::string reason = ManyScansRefusal(scans, row.width, row.height, int64_t(row.jpeg.size()));
    if (row.refused) {
      EXPECT_TRUE(l.failed);
      EXPECT_EQ(l.kind, iefWork);
      EXPECT_EQ(l.rows, 0);
      EXPECT_EQ(l.reason, "JPEG: " + reason);
      TIEMemStream source(row.jpeg.data(), int64_t(row.jpeg.size()));
      TMemoryStream dest;
      std::string failure;
      EXPECT_FALSE(JpegLosslessTransform(source, dest, jtRotate90, false, jcCopyAll, TRect{}, true, &failure));
      EXPECT_EQ(failure, reason);
    } else {
      ASSERT_FALSE(l.failed) << l.reason;
      const testsupport::Raster expected = DjpegWarnedOrNot(row.jpeg);
      ASSERT_FALSE(expected.Empty());
      const testsupport::Raster got = testsupport::RasterOfBitmap(l.bitmap);
      ASSERT_EQ(got.width, expected.width);
      ASSERT_EQ(got.height, expected.height);
      ASSERT_EQ(got.channels, expected.channels);
      EXPECT_EQ(testsupport::MeanDifference(got, expected), 0.0);
    }
  }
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

// Real photographs (the stereo camera's picture at half its size, 912 x 684,
// and libjpeg's own test photograph), in colour and grey, coded at quality
// 30, 60 and 100 by cjpeg's progressive script and recoded by jpegtran with
// scripts of up to 100 scans (bands of 2 coefficients refined twice, 99
// scans; bands of 4 refined three times, 67; 100 scans of one coefficient
// each; the script above), load, every row, as djpeg decodes them, without a
// warning.
TEST(JpegWork, ScriptsOfUpTo100ScansOverPhotographsLoadAsDjpegDecodesThem) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_JPEG_TOOLS();
  if (!testsupport::HaveTool("jpegtran")) GTEST_SKIP() << "jpegtran is not installed (scripts/setup installs it)";
  using testsupport::ShellQuote;
  testsupport::TempDir dir;
  for (const bool grey : {false, true}) {
    const int components = grey ? 1 : 3;
    const struct {
      const char* name;
      std::string script;
      int32_t scans;
    } scripts[] = {
        {"cjpeg -progressive", "", 0},
        {"bands of 2 refined twice",
         testsupport::ScriptText(testsupport::FirstComponentBands(components, 2, 2, grey ? 2 : 1)), grey ? 99 : 100},
        {"bands of 4 refined 3 times", testsupport::ScriptText(testsupport::FirstComponentBands(components, 4, 3, 2)),
         grey ? 67 : 69},
        {"one coefficient a scan", testsupport::ScriptText(testsupport::OneCoefficientScans(components)), 100},
        {"100 scans", grey ? "" : HundredScanScript(), 100},
    };
    for (const char* photo : {"Panasonic-DMC-GX8.mpo", "testorig.jpg"})
      for (const int quality : {30, 60, 100}) {
        const std::string source = (testsupport::SharedDataDir() / "real" / photo).string();
        const std::string half = photo == std::string("testorig.jpg") ? "" : "-scale 1/2 ";
        const fs::path coded = dir / "coded.jpg";
        ASSERT_TRUE(testsupport::RunSucceeds("djpeg " + half + std::string(grey ? "-grayscale " : "") +
                                             ShellQuote(source) + " | cjpeg -progressive -quality " +
                                             std::to_string(quality) + " -outfile " + ShellQuote(coded.string())));
        for (const auto& s : scripts) {
          if (s.name == std::string("100 scans") && grey) continue;
          SCOPED_TRACE(std::string(photo) + (grey ? ", grey" : ", colour") + ", quality " + std::to_string(quality) +
                       ", " + s.name);
          std::string jpeg = testsupport::ReadFileBytes(coded);
          if (!s.script.empty()) {
            const fs::path script = dir.Write("scans.txt", s.script), out = dir / "scripted.jpg";
            ASSERT_TRUE(testsupport::RunSucceeds("jpegtran -scans " + ShellQuote(script.string()) + " -outfile " +
                                                 ShellQuote(out.string()) + " " + ShellQuote(coded.string())));
            jpeg = testsupport::ReadFileBytes(out);
            ASSERT_EQ(testsupport::DjpegScanCount(jpeg), s.scans);
          }
          const testsupport::Raster expected = testsupport::DjpegBytes(jpeg, {"-rgb"});
          ASSERT_FALSE(expected.Empty());
          TIEMemStream stream(jpeg.data(), int64_t(jpeg.size()));
          Load l;
          ReadJpeg(stream, l);
          ASSERT_FALSE(l.failed) << l.reason;
          EXPECT_EQ(l.params.JpegWarningCount, 0);
          const testsupport::Raster got = testsupport::RasterOfBitmap(l.bitmap);
          ASSERT_EQ(got.width, expected.width);
          ASSERT_EQ(got.height, expected.height);
          ASSERT_EQ(got.channels, expected.channels);
          EXPECT_EQ(testsupport::MeanDifference(got, expected), 0.0);
        }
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
