// JPEG decoding checked against independent tools: djpeg for pixels,
// exiftool for metadata, fixtures made by cjpeg, exiftool and PIL.
#include "imaging/io/jpegfilt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/core/ierowconv.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/jpegerr.h"
#include "imaging/metadata/ieicc.h"

#include <jerror.h>
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "tests/support/exiftool.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Raster;

std::string Quote(const fs::path& p) { return testsupport::ShellQuote(p.string()); }

// ASSERT_TRUE leaves only this function. The test is marked failed, but the caller goes on with
// its next statement, so callers that need the tool's output have to check for it themselves. The
// tool's own messages are discarded, which leaves the command line as the failure text.
void RunTool(const std::string& command) {
  ASSERT_TRUE(testsupport::RunSucceeds(command + " >/dev/null 2>&1")) << command;
}

std::string RunOutput(const std::string& command) { return testsupport::RunCommand(command); }

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::vector<uint8_t> FileBytes(const fs::path& p) { return Bytes(testsupport::ReadFileBytes(p)); }

// A picture with smooth areas and sharp detail, so every scale and both chroma planes matter.
Raster Pattern(int32_t w, int32_t h) {
  Raster r{w, h, 3, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = r.At(x, y);
      // Dividing by w - 1 makes the ramp reach exactly 255 in the last column: for w = 4000, x =
      // 2000 gives 510000 / 3999 = 127. A width or height of 1 would divide by zero, so both must
      // be at least 2.
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = uint8_t(y * 255 / (h - 1));
      // Tiles of 7 x 5 pixels, which do not line up with JPEG's blocks of 8 x 8, so hard edges
      // fall inside the blocks. At x = 14, y = 5 the value is (2 ^ 1) * 37 = 111; larger products
      // wrap to 8 bits.
      p[2] = uint8_t(((x / 7) ^ (y / 5)) * 37);
    }
  return r;
}

// What one decode works on and leaves behind. The progress record is given the address of
// Aborting, so this object has to outlive the read. The atomic member makes it neither copyable
// nor movable, which is why the helpers take it by reference.
struct Decoded {
  std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
  std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>();
  std::atomic<bool> Aborting{false};
  // Stays -1 until a decode has returned, because 0 is a real result: a header-only read, a
  // delivered thumbnail and a refused file all give 0 rows.
  int32_t Rows = -1;
};

struct Options {
  // A target size for the automatic scale; 0 x 0 states no target, and the picture then comes out
  // whole.
  int32_t Width = 0, Height = 0;
  // Codes, not divisors: 1, 2, 3 and 4 stand for 1/1, 1/2, 1/4 and 1/8. With 0 the reader picks
  // the scale from Width and Height.
  int32_t Scale = 1;
  bool HeaderOnly = false;
  bool Native = false;
  bool Meta = true;
  // -1 sets no limit on the rows decoded.
  int32_t MaxLines = -1;
};

void Decode(Decoded& d, TStream& s, const Options& o = {}) {
  // Width and Height go in as the size asked for and come back as the size decoded, so they are
  // written before each read; a second decode with the same Params would otherwise take the last
  // result as its target. Params set by a test beforehand, such as the thumbnail flag, are left
  // alone here.
  d.Params->Width = o.Width;
  d.Params->Height = o.Height;
  d.Params->JpegScale = uint8_t(o.Scale);
  TIEProgressRecord progress;
  // The reader and the test share this one flag: the reader raises it on failure, and a progress
  // handler can raise it to stop the reader. This helper does not lower it, so a Decoded whose
  // read was aborted should not be used again.
  progress.Aborting = &d.Aborting;
  d.Rows = ReadJpegStream(s, *d.Bitmap, *d.Params, progress,
                          {.HeaderOnly = o.HeaderOnly, .LoadMetadata = o.Meta, .MaxLines = o.MaxLines,
                           .NativePixelFormat = o.Native});
}

void DecodeBytes(Decoded& d, const std::vector<uint8_t>& bytes, const Options& o = {}) {
  TBytesStream s(bytes);
  Decode(d, s, o);
}

// Every pixel of an ie24RGB bitmap (blue, green, red) against djpeg's picture (red first).
void ExpectEqualsDjpeg(TIEBitmap& bmp, const Raster& djpeg) {
  // These checks are fatal because the loop below indexes djpeg's samples by the size of the
  // decoded raster; with unequal sizes it could read past the end.
  ASSERT_EQ(bmp.GetPixelFormat(), ie24RGB);
  ASSERT_EQ(djpeg.channels, 3);
  ASSERT_EQ(bmp.GetWidth(), djpeg.width);
  ASSERT_EQ(bmp.GetHeight(), djpeg.height);
  const Raster got = testsupport::RasterOfBitmap(bmp);
  int64_t mismatches = 0;
  // Differences are summed and asserted once. An assertion for each sample could print millions of
  // failures for a single bad decode.
  for (size_t i = 0; i < got.pixels.size(); ++i) mismatches += got.pixels[i] != djpeg.pixels[i];
  EXPECT_EQ(mismatches, 0) << "samples differing from djpeg's decoding";
}

// Fixtures shared by the tests: made once in a temporary folder.
class JpegDecode : public testing::Test {
protected:
  // googletest runs this once for each suite, and the fixtures derived from this class inherit it,
  // so each of those suites builds and removes a folder of its own. They can share the static dir_
  // because suites run one after another.
  static void SetUpTestSuite() {
    IEBindTIFFExifBridge();
    // Comes before the first Tmp call, which dereferences dir_.
    dir_ = new testsupport::TempDir();
    testsupport::WriteFileBytes(Tmp("big.jpg"), testsupport::Cjpeg(Pattern(4000, 3000), {"-quality", "90"}));
    // Solid colours in every colour model, so checks do not depend on any decoder's rounding.
    const std::string pil =
        "import sys, os\n"
        "from PIL import Image\n"
        "d = sys.argv[1]\n"
        "Image.new('L', (40, 24), 77).save(os.path.join(d, 'gray.jpg'), quality=95)\n"
        "Image.new('CMYK', (40, 24), (0, 255, 0, 0)).save(os.path.join(d, 'cmyk.jpg'), quality=95)\n";
    // The exit status is not looked at here. ColourModels asserts that its files exist, and that
    // is where a missing Python or PIL shows up. With -c, the folder arrives in the script as
    // sys.argv[1].
    testsupport::RunSucceeds("/usr/bin/python3 -c " + testsupport::ShellQuote(pil) + " " + Quote(dir_->Path()));
    Raster solid{40, 24, 3, {}};
    // One colour for all 960 pixels. It is stored once as plain RGB and once through YCbCr, so
    // both files must decode to the same bytes: 90, 30, 200 in blue-first order.
    for (int i = 0; i < 40 * 24; ++i) solid.pixels.insert(solid.pixels.end(), {200, 30, 90});
    testsupport::WriteFileBytes(Tmp("rgb.jpg"), testsupport::Cjpeg(solid, {"-rgb", "-quality", "95"}));
    testsupport::WriteFileBytes(Tmp("ycc.jpg"), testsupport::Cjpeg(solid, {"-quality", "95"}));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Valid only between SetUpTestSuite and TearDownTestSuite, while dir_ is set.
  static fs::path Tmp(const std::string& name) { return *dir_ / name; }
  // Files from the shared test data, which may not be installed; the tests that use it go through
  // REQUIRE_SHARED_TESTDATA first.
  static fs::path Real(const std::string& name) { return testsupport::SharedDataDir() / "real" / name; }

  static testsupport::TempDir* dir_;
};
testsupport::TempDir* JpegDecode::dir_ = nullptr;

// ---------------------------------------------------------------------------
// Pixels and scaling

struct ScaleCase {
  const char* File;  // "big" for the 4000 x 3000 picture made here
  int32_t Width, Height;
  // The reduction the reader is expected to choose, and the one djpeg is told to use for the
  // reference picture.
  int32_t Denominator;
};

TEST_F(JpegDecode, AutomaticScaleMatchesDjpegPixelForPixel) {
  REQUIRE_SHARED_TESTDATA();
  // The strongest reduction is expected that still covers the target in both directions. For 1920
  // x 1080, 4000 / 1920 is 2.08 and 3000 / 1080 is 2.78, so 2. For 5000 x 100 the width rules out
  // any reduction. For 29 x 18 the answer is 4 although an eighth of 227 x 149 rounds up to 29 x
  // 19: the exact quotient 227 / 8 = 28.4 is below 29.
  const ScaleCase cases[] = {
      {"big", 1920, 1080, 2}, {"big", 1000, 750, 4}, {"big", 0, 0, 1},      {"big", 5000, 100, 1},
      {"big", 500, 375, 8},   {"testorig.jpg", 227, 149, 1}, {"testorig.jpg", 113, 74, 2},
      {"testorig.jpg", 56, 37, 4}, {"testorig.jpg", 28, 18, 8}, {"testorig.jpg", 29, 18, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.Width) + "x" + std::to_string(c.Height));
    const fs::path jpg = std::string(c.File) == "big" ? Tmp("big.jpg") : Real(c.File);
    const Raster ref = testsupport::DjpegFile(jpg, {"-scale", "1/" + std::to_string(c.Denominator)});
    // An empty raster means djpeg gave no picture, so there is nothing to compare with.
    ASSERT_FALSE(ref.Empty());
    TFileStream s(jpg.string(), fmOpenRead);
    Decoded d;
    Decode(d, s, {.Width = c.Width, .Height = c.Height, .Scale = 0});
    EXPECT_FALSE(d.Aborting.load());
    EXPECT_EQ(d.Params->JpegScaleDenominator, c.Denominator);
    EXPECT_EQ(d.Rows, ref.height);
    // The requested size has been replaced by the decoded one. For 113 x 74 this is 114 x 75,
    // since libjpeg rounds 227 / 2 and 149 / 2 up.
    EXPECT_EQ(d.Params->Width, ref.width);
    EXPECT_EQ(d.Params->Height, ref.height);
    ExpectEqualsDjpeg(*d.Bitmap, ref);
  }
}

TEST_F(JpegDecode, ExplicitScaleAndHeaderOnly) {
  // Code n up to 4 gives the denominator 2 to the power n - 1, so code 3 is a quarter and 4 an
  // eighth. The header-only row still reports denominator 8 although its size is the full one.
  const struct {
    int32_t Scale;
    bool HeaderOnly;
    int32_t Width, Height, Denominator;
  } cases[] = {
      {1, false, 4000, 3000, 1}, {2, false, 2000, 1500, 2}, {3, false, 1000, 750, 4}, {4, false, 500, 375, 8},
      {9, false, 4000, 3000, 1},  // unknown value: the library's default
      {4, true, 4000, 3000, 8},   // header-only: full size whatever the scale
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Scale);
    TFileStream s(Tmp("big.jpg").string(), fmOpenRead);
    Decoded d;
    Decode(d, s, {.Scale = c.Scale, .HeaderOnly = c.HeaderOnly});
    EXPECT_FALSE(d.Aborting.load());
    EXPECT_EQ(d.Params->Width, c.Width);
    EXPECT_EQ(d.Params->Height, c.Height);
    // FullWidth keeps the size stated in the file, while Width follows the scale.
    EXPECT_EQ(d.Params->FullWidth, 4000);
    EXPECT_EQ(d.Params->JpegScaleDenominator, c.Denominator);
    if (c.HeaderOnly) {
      // A header-only read succeeds with 0 rows and leaves the bitmap empty, so a caller tells it
      // from a failure by the abort flag and not by the row count.
      EXPECT_EQ(d.Rows, 0);
      EXPECT_TRUE(d.Bitmap->IsEmpty());
    } else {
      EXPECT_EQ(d.Rows, c.Height);
      EXPECT_EQ(d.Bitmap->GetWidth(), c.Width);
    }
  }
}

TEST_F(JpegDecode, JunkBeforeStartOfImage) {
  REQUIRE_SHARED_TESTDATA();
  const auto jpeg = FileBytes(Real("testorig.jpg"));
  // 149 and 150 sit on either side of the search limit: a start marker at offset 149 is still
  // found, one at 150 is not.
  for (int32_t junk : {0, 1, 149, 150, 400}) {
    SCOPED_TRACE(junk);
    // The filler 0x5A can never form the FF D8 pair, so the first match is the real start of the
    // picture.
    std::vector<uint8_t> bytes(size_t(junk), 0x5A);
    bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
    TBytesStream s(bytes);
    EXPECT_EQ(JpegFindSOI(s, true), junk < 150 ? junk : -1);
    // The search puts the position back. The second search and the decode below depend on that, as
    // they reuse the stream without rewinding it.
    EXPECT_EQ(s.Position(), 0);
    // With false there is no search: the marker must stand exactly at the current position.
    EXPECT_EQ(JpegFindSOI(s, false), junk == 0 ? 0 : -1);
    Decoded d;
    Decode(d, s);
    EXPECT_EQ(d.Aborting.load(), junk >= 150);
    // This 149 is the height of the picture and has nothing to do with the junk limit, which
    // happens to lie at the same number.
    EXPECT_EQ(d.Rows, junk < 150 ? 149 : 0);
    EXPECT_EQ(d.Bitmap->IsEmpty(), junk >= 150);
  }
}

// Colour models: made by cjpeg and PIL, decoded natively and as ie24RGB.
TEST_F(JpegDecode, ColourModels) {
  const struct {
    const char* File;
    bool Native;
    TIEPixelFormat Format;
    std::vector<int> Pixel;  // bytes of pixel (0, 0) as the format stores them
    // The model stored in the file, not that of the bitmap: 0 for the -rgb file, 1 for gray, 2 for
    // YCbCr, 3 for CMYK. It and Samples stay the same whether the decode is native or not, so
    // gray.jpg reports 1 sample even when it fills a 24-bit bitmap.
    uint8_t JpegColorSpace;
    int32_t Samples;
  } cases[] = {
      {"rgb.jpg", false, ie24RGB, {90, 30, 200}, 0, 3},
      {"ycc.jpg", false, ie24RGB, {90, 30, 200}, 2, 3},
      {"ycc.jpg", true, ie24RGB, {90, 30, 200}, 2, 3},
      {"gray.jpg", true, ie8g, {77}, 1, 1},
      {"gray.jpg", false, ie24RGB, {77, 77, 77}, 1, 1},
      // Adobe files store ink inverted; ieCMYK keeps that (255 = no ink).
      {"cmyk.jpg", true, ieCMYK, {255, 0, 255, 255}, 3, 4},
      {"cmyk.jpg", false, ie24RGB, {255, 0, 255}, 3, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + (c.Native ? " native" : ""));
    // Stops the test here if the Python step of the suite's setup did not produce the file.
    ASSERT_TRUE(fs::exists(Tmp(c.File)));
    TFileStream s(Tmp(c.File).string(), fmOpenRead);
    Decoded d;
    Decode(d, s, {.Native = c.Native});
    ASSERT_FALSE(d.Aborting.load());
    EXPECT_EQ(d.Bitmap->GetPixelFormat(), c.Format);
    EXPECT_EQ(d.Params->JpegColorSpace, c.JpegColorSpace);
    EXPECT_EQ(d.Params->SamplesPerPixel, c.Samples);
    // The four corners stand for the whole picture: first and last row, and in each the first and
    // last pixel.
    for (int32_t y : {0, 23}) {
      const auto* row = static_cast<const uint8_t*>(d.Bitmap->GetScanline(y));
      // The count of expected bytes doubles as the pixel size, so column 39 starts at byte 117 for
      // three-byte pixels and at 156 for CMYK.
      const size_t stride = c.Pixel.size();
      for (size_t i = 0; i < stride; ++i) {
        // JPEG is lossy even on a solid colour, so a few steps of rounding are allowed for.
        EXPECT_NEAR(row[i], c.Pixel[i], 3) << "byte " << i;
        EXPECT_NEAR(row[39 * stride + i], c.Pixel[i], 3) << "byte " << i;
      }
    }
  }
}

// TIFF pages store CMYK with ink as plain values; InvertCMYK turns them into
// the inverted layout first. Magenta stored that way reads as full cyan,
// yellow and black ink: black.
TEST_F(JpegDecode, InvertCmykBeforeConversion) {
  TFileStream s(Tmp("cmyk.jpg").string(), fmOpenRead);
  Decoded d;
  TIEProgressRecord progress;
  progress.Aborting = &d.Aborting;
  // Calls the reader directly, since the Decode helper has no way to pass InvertCMYK.
  ReadJpegStream(s, *d.Bitmap, *d.Params, progress, {.LoadMetadata = false, .InvertCMYK = true});
  ASSERT_FALSE(d.Aborting.load());
  const auto* row = static_cast<const uint8_t*>(d.Bitmap->GetScanline(5));
  // Without the inversion the same file gives 255, 0, 255, as ColourModels shows, so bytes 0 and 2
  // prove that the option took effect. Byte 1 is 0 either way.
  for (int i = 0; i < 3; ++i) EXPECT_LE(row[i], 3) << i;
}

TEST_F(JpegDecode, MaxLinesAndProgress) {
  REQUIRE_SHARED_TESTDATA();
  const auto jpeg = FileBytes(Real("testorig.jpg"));
  {
    Decoded d;
    DecodeBytes(d, jpeg, {.MaxLines = 10});
    // Stopping at the requested line is a normal end: no abort, and no warning for the data left
    // unread.
    EXPECT_EQ(d.Rows, 10);
    EXPECT_FALSE(d.Aborting.load());
    EXPECT_EQ(d.Params->JpegWarningCount, 0);
  }
  std::vector<int32_t> reports;
  TBytesStream s(jpeg);
  Decoded d;
  TIEProgressRecord progress;
  progress.Aborting = &d.Aborting;
  progress.fOnProgress = [&](TObject*, int32_t per) { reports.push_back(per); };
  ReadJpegStream(s, *d.Bitmap, *d.Params, progress);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 100);
  // Strictly increasing, so a percentage is not reported twice, although 149 rows share at most
  // 100 values.
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
  // The record's counter ends at the number of rows, not at a percentage.
  EXPECT_EQ(progress.val, 149);

  // A flag raised by the progress handler (another thread's abort) stops within a row.
  TBytesStream s2(jpeg);
  Decoded d2;
  TIEProgressRecord stop;
  stop.Aborting = &d2.Aborting;
  // Called from inside ReadJpegStream and raising the very flag the reader watches. After row 14
  // the report is 1400 / 149 = 9, still too low; after row 15 it is 1500 / 149 = 10, so the read
  // ends with 15 rows.
  stop.fOnProgress = [&](TObject*, int32_t per) {
    if (per >= 10) d2.Aborting.store(true);
  };
  const int32_t rows =
      ReadJpegStream(s2, *d2.Bitmap, *d2.Params, stop);
  EXPECT_TRUE(d2.Aborting.load());
  EXPECT_EQ(rows, 15);  // Trunc(15 * 100 / 149) is the first report of 10 or more
}

// A bitmap is allocated for overwrite: whatever a decode does not reach must
// not show the pixels the storage held before (here the same picture decoded
// in full, or its freed storage taken up again), but white, and row padding
// must be defined in every row. 701 pixels of 3 bytes leave a byte of padding,
// and 520 rows make the platform's storage large enough to be reused.
// Large pictures decode in two parts at once, the lower rows on a helper
// thread. Forced here for small pictures: every sampling, restart markers,
// stored RGB, decode-time scaling and a progressive file (which stays whole)
// give djpeg's pixels and clear each row's padding.
class JpegSplitDecode : public JpegDecode {
protected:
  // At a threshold of one pixel each picture here is large enough to be considered for the split.
  void SetUp() override { IESetJpegSplitMinPixels(1); }
  // The threshold is shared by the whole process; left at 1, it would carry over into the suites
  // that run later.
  void TearDown() override { IESetJpegSplitMinPixels(kJpegSplitMinPixelsDefault); }
};

TEST_F(JpegSplitDecode, GivesDjpegsPixelsForEveryLayoutAndScale) {
  // Odd sizes such as 1001 x 733 leave partly filled blocks at the right and lower edges, and at
  // half scale become 501 x 367. The sampling, restart and colour options change how the coded
  // data is laid out, which is what a decode starting in the middle has to cope with.
  const struct {
    const char* Name;
    int32_t W, H;
    std::vector<std::string> Encode;
    int32_t Scale;  // JpegScale: 1 whole, 2 half, 4 eighth
  } cases[] = {
      {"4:2:0, odd size", 1001, 733, {"-quality", "90"}, 1},
      {"4:2:2", 1001, 733, {"-sample", "2x1"}, 1},
      {"4:4:4", 640, 481, {"-sample", "1x1"}, 1},
      {"a restart marker every row of blocks", 800, 600, {"-restart", "1"}, 1},
      {"stored RGB", 640, 480, {"-rgb"}, 1},
      {"scaled to a half", 1001, 733, {}, 2},
      {"scaled to an eighth", 1001, 733, {}, 4},
      {"progressive", 800, 600, {"-progressive"}, 1},
      {"32 rows", 300, 32, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string bytes = testsupport::Cjpeg(Pattern(c.W, c.H), c.Encode);
    ASSERT_FALSE(bytes.empty()) << "cjpeg is missing";
    // Covers just the codes in this table: 1 and 2 equal their denominators and 4 means 8. A case
    // with code 3, a quarter, would need a mapping of its own.
    const int32_t denominator = c.Scale == 4 ? 8 : c.Scale;
    const Raster ref = testsupport::DjpegBytes(bytes, {"-scale", "1/" + std::to_string(denominator)});
    ASSERT_FALSE(ref.Empty());
    Decoded d;
    DecodeBytes(d, Bytes(bytes), {.Scale = c.Scale});
    EXPECT_FALSE(d.Aborting.load());
    EXPECT_EQ(d.Rows, ref.height);
    // Joining the two parts must not leave a trace in the warning count of a sound file.
    EXPECT_EQ(d.Params->JpegWarningCount, 0);
    ExpectEqualsDjpeg(*d.Bitmap, ref);
    const size_t pixelBytes = size_t(ref.width) * 3, rowLen = size_t(d.Bitmap->GetRowLen());
    for (int32_t y = 0; y < ref.height; ++y) {
      const auto* row = static_cast<const uint8_t*>(d.Bitmap->GetScanline(y));
      // Counts the zero bytes behind the last pixel and expects the whole padding to be zero.
      // Where the pixels fill the row exactly, the range is empty and 0 equals 0.
      ASSERT_EQ(std::count(row + pixelBytes, row + rowLen, uint8_t(0)), std::ptrdiff_t(rowLen - pixelBytes))
          << "padding of row " << y;
    }
  }
}

// A file damaged in either part, or a decode aborted while both parts run,
// ends as it ends without the split: the same rows, pixels, warnings and
// abort.
TEST_F(JpegSplitDecode, DamageOrAnAbortEndsAsWithoutTheSplit) {
  const std::string bytes = testsupport::Cjpeg(Pattern(901, 677), {"-quality", "90"});
  ASSERT_FALSE(bytes.empty()) << "cjpeg is missing";
  const std::vector<uint8_t> good = Bytes(bytes);
  // The entropy-coded data: after the last header segment, before the end marker.
  const size_t sos = bytes.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  // The length after the scan marker is big-endian and counts its own two bytes but not the
  // marker, so sos + 2 + length is the first coded byte. A length of 12 puts it at sos + 14. The
  // end drops the two-byte end-of-image marker.
  const size_t data = sos + 2 + ((size_t(good[sos + 2]) << 8) | good[sos + 3]), end = good.size() - 2;
  // Turns a fraction into an offset within the coded data alone, so a case cannot damage the
  // header by accident.
  const auto at = [&](double f) { return data + size_t(double(end - data) * f); };
  // Keeps the header and the first part of the coded data; the end marker is lost along with the
  // rest.
  const auto cut = [&](double f) { return std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(at(f))); };
  // Overwrites 64 bytes in place and keeps the file's length. The values depend only on the
  // position, so both decodes of a case meet the same damage. The fraction must leave at least 64
  // bytes of data behind it.
  const auto garbage = [&](double f) {
    std::vector<uint8_t> v = good;
    for (size_t i = at(f); i < at(f) + 64; ++i) v[i] = uint8_t(0x5A ^ (i * 37));
    return v;
  };
  const struct {
    const char* Name;
    std::vector<uint8_t> Jpeg;
    int32_t AbortAt;  // percent, or -1
  } cases[] = {
      {"cut in the upper part", cut(0.3), -1},
      {"cut in the lower part", cut(0.9), -1},
      {"garbage in the upper part", garbage(0.2), -1},
      {"garbage in the lower part", garbage(0.85), -1},
      {"aborted in the upper part", good, 40},
  };
  // Runs one decode with the given split threshold, wiring the abort handler only when abortAt is
  // not negative.
  const auto decode = [](const std::vector<uint8_t>& jpeg, int32_t abortAt, int64_t splitFrom, Decoded& d) {
    IESetJpegSplitMinPixels(splitFrom);
    TBytesStream s(jpeg);
    TIEProgressRecord progress;
    progress.Aborting = &d.Aborting;
    if (abortAt >= 0)
      progress.fOnProgress = [&d, abortAt](TObject*, int32_t per) {
        if (per >= abortAt) d.Aborting.store(true);
      };
    d.Rows = ReadJpegStream(s, *d.Bitmap, *d.Params, progress, {.LoadMetadata = false});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Decoded whole, split;
    // Threshold 0 turns the split off and gives the reference; threshold 1 forces it. Each decode
    // has its own Decoded, so no flag, warning or pixel carries over from one to the other.
    decode(c.Jpeg, c.AbortAt, 0, whole);
    decode(c.Jpeg, c.AbortAt, 1, split);
    EXPECT_EQ(split.Rows, whole.Rows);
    EXPECT_EQ(split.Aborting.load(), whole.Aborting.load());
    // The lower part may meet its damage on another thread, yet count, first code and last code
    // have to come out as if the rows had been read in order.
    EXPECT_EQ(split.Params->JpegWarningCount, whole.Params->JpegWarningCount);
    EXPECT_EQ(split.Params->JpegFirstWarningCode, whole.Params->JpegFirstWarningCode);
    EXPECT_EQ(split.Params->JpegLastWarningCode, whole.Params->JpegLastWarningCode);
    ASSERT_EQ(split.Bitmap->GetWidth(), whole.Bitmap->GetWidth());
    ASSERT_EQ(split.Bitmap->GetHeight(), whole.Bitmap->GetHeight());
    const Raster a = testsupport::RasterOfBitmap(*split.Bitmap), b = testsupport::RasterOfBitmap(*whole.Bitmap);
    EXPECT_TRUE(a.pixels == b.pixels) << "pixels differ";
  }
}

TEST_F(JpegDecode, RowsADecodeDoesNotReachAreWhite) {
  const std::string bytes = testsupport::Cjpeg(Pattern(701, 520), {"-quality", "90"});
  ASSERT_FALSE(bytes.empty()) << "cjpeg is missing";
  const std::vector<uint8_t> jpeg(bytes.begin(), bytes.end());
  const size_t pixelBytes = 701 * 3;
  // One decode into a bitmap the caller provides. -1 for maxLines means no limit and -1 for
  // abortAt no abort; the flag belongs to the caller, so it can outlive the call.
  const auto decode = [&](TIEBitmap& bitmap, int32_t maxLines, int32_t abortAt, std::atomic<bool>& aborting) {
    TBytesStream s(jpeg);
    TIOParamsVals params;
    TIEProgressRecord progress;
    progress.Aborting = &aborting;
    if (abortAt >= 0)
      progress.fOnProgress = [&](TObject*, int32_t per) {
        if (per >= abortAt) aborting.store(true);
      };
    return ReadJpegStream(s, bitmap, params, progress, {.LoadMetadata = false, .MaxLines = maxLines});
  };
  // Crosses the two ways to stop early with the places the old pixels could come from: the same
  // bitmap used again, or platform storage just given back.
  const struct {
    const char* Name;
    TIELocation Location;
    bool SameBitmap;  // else a new one after a full decode's bitmap was freed
    int32_t MaxLines, AbortAt;
  } cases[] = {
      {"memory, fewer lines asked for", ieMemory, true, 10, -1},
      {"memory, aborted", ieMemory, true, -1, 10},
      {"platform bitmap, fewer lines asked for", ieTBitmap, true, 10, -1},
      {"platform bitmap, aborted", ieTBitmap, true, -1, 10},
      {"new platform bitmap, fewer lines asked for", ieTBitmap, false, 10, -1},
      {"new platform bitmap, aborted", ieTBitmap, false, -1, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto full = std::make_unique<TIEBitmap>();
    full->SetLocation(c.Location);
    std::atomic<bool> fullAborting{false};
    // The full decode comes first to fill the storage with real pixels. Without it, rows left
    // untouched by the second decode might look right by chance.
    ASSERT_EQ(decode(*full, -1, -1, fullAborting), 520);
    // Copied out before the bitmap is reused or freed, since the next decode overwrites those
    // pixels.
    const Raster whole = testsupport::RasterOfBitmap(*full);
    std::unique_ptr<TIEBitmap> part;
    if (c.SameBitmap) {
      part = std::move(full);
    } else {
      // Freed before the new bitmap is made, so that the allocator can hand the same storage out
      // again.
      full.reset();
      part = std::make_unique<TIEBitmap>();
      part->SetLocation(c.Location);
    }
    std::atomic<bool> aborting{false};
    const int32_t rows = decode(*part, c.MaxLines, c.AbortAt, aborting);
    // Together with the next check this makes sure there are both decoded rows and unreached rows
    // to look at.
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, 520);
    ASSERT_EQ(part->GetWidth(), 701);
    ASSERT_EQ(part->GetHeight(), 520);
    // 701 * 3 = 2103 bytes of pixels in a row of 2104. The single spare byte is the one read as
    // row[pixelBytes] below.
    ASSERT_EQ(size_t(part->GetRowLen()), pixelBytes + 1);
    const Raster got = testsupport::RasterOfBitmap(*part);
    for (int32_t y = 0; y < 520; ++y) {
      const auto* row = static_cast<const uint8_t*>(part->GetScanline(y));
      ASSERT_EQ(row[pixelBytes], 0) << "padding of row " << y;
      if (y < rows) {
        ASSERT_EQ(std::memcmp(got.At(0, y), whole.At(0, y), pixelBytes), 0) << "decoded row " << y;
      } else {
        ASSERT_EQ(std::count(row, row + pixelBytes, uint8_t(0xFF)), std::ptrdiff_t(pixelBytes)) << "row " << y;
      }
    }
  }
}

TEST_F(JpegDecode, ExifThumbnailMode) {
  REQUIRE_SHARED_TESTDATA();
  const fs::path mpo = Real("Panasonic-DMC-GX8.mpo");
  // The reference is the thumbnail itself, taken out by exiftool and decoded by djpeg.
  const Raster ref = testsupport::DjpegBytes(RunOutput("exiftool -b -ThumbnailImage " + Quote(mpo)));
  ASSERT_FALSE(ref.Empty());
  {  // No thumbnail: the picture itself, at the size asked for.
    TFileStream s(Real("testorig.jpg").string(), fmOpenRead);
    Decoded d;
    d.Params->SetLoadThumbnail(true);
    // Half size is chosen, as 227 / 100 is 2.27 and 149 / 70 is 2.13. Rounded up, that makes 114 x
    // 75, the values checked below.
    Decode(d, s, {.Width = 100, .Height = 70, .Scale = 0});
    EXPECT_FALSE(d.Aborting.load());
    EXPECT_EQ(d.Rows, 75);
    EXPECT_EQ(d.Bitmap->GetWidth(), 114);
  }
  {
    TFileStream s(mpo.string(), fmOpenRead);
    Decoded probe;
    // A header-only read fills in the EXIF thumbnail if the reader can decode it, which decides
    // whether the rest of the test has anything to check.
    Decode(probe, s, {.HeaderOnly = true});
    if (!probe.Params->ExifThumbnail || probe.Params->ExifThumbnail->IsEmpty())
      GTEST_SKIP() << "the EXIF reader does not decode JPEG thumbnails yet";
  }
  {
    TFileStream s(mpo.string(), fmOpenRead);
    Decoded d;
    d.Params->SetLoadThumbnail(true);
    Decode(d, s);
    // No rows and no abort together mean that the bitmap holds the thumbnail. A caller must not
    // take the 0 for an empty result.
    EXPECT_EQ(d.Rows, 0);
    EXPECT_FALSE(d.Aborting.load());
    EXPECT_TRUE(d.Params->JpegLoadExifThumbnail);
    ExpectEqualsDjpeg(*d.Bitmap, ref);
  }
}

// The second picture of a stereo file is read from the middle of its stream,
// also when the thumbnail pass has to go back for the full picture.
TEST_F(JpegDecode, PictureInsideALongerStream) {
  REQUIRE_SHARED_TESTDATA();
  const fs::path mpo = Real("Panasonic-DMC-GX8.mpo");
  const std::string starts = RunOutput("exiftool -a -n -s -s -s -MPImageStart " + Quote(mpo));
  // exiftool prints one start offset per line, and the second line belongs to the second picture.
  // Text that is no number becomes 0, which the next check rejects.
  const int64_t second = std::atoll(starts.substr(starts.find('\n') + 1).c_str());
  ASSERT_GT(second, 0);
  const auto file = FileBytes(mpo);
  // The reference is the same picture cut out into a stream of its own, starting at offset 0.
  const std::vector<uint8_t> alone(file.begin() + second, file.end());
  Decoded ref;
  DecodeBytes(ref, alone, {.Scale = 4});
  ASSERT_FALSE(ref.Aborting.load());
  for (bool thumbnailFirst : {false, true}) {
    SCOPED_TRACE(thumbnailFirst);
    TBytesStream s(file);
    // The reader has to take the current position as the start of the picture; going back to
    // offset 0 would decode the first picture of the file instead.
    s.SetPosition(second);
    Decoded d;
    if (thumbnailFirst) {
      d.Params->SetLoadThumbnail(true);
      d.Params->JpegMarkers.Clear();
    }
    Decode(d, s, {.Scale = 4});
    EXPECT_FALSE(d.Aborting.load());
    // 0 rows without an abort is the sign of a delivered thumbnail, which is allowed only in the
    // round that asked for one. There are no full-size rows to compare then, so the round ends
    // here.
    if (d.Rows == 0) {  // the picture had a thumbnail of its own
      EXPECT_TRUE(thumbnailFirst);
      EXPECT_LE(d.Bitmap->GetWidth(), 160);
      continue;
    }
    ASSERT_EQ(d.Rows, ref.Rows);
    ASSERT_EQ(d.Bitmap->GetWidth(), ref.Bitmap->GetWidth());
    // A sample of the rows is enough to catch a wrong picture or an offset. The comparison covers
    // the whole row, padding included, so the padding must be defined as well.
    for (int32_t y = 0; y < d.Rows; y += 37)
      EXPECT_EQ(std::memcmp(d.Bitmap->GetScanline(y), ref.Bitmap->GetScanline(y), size_t(d.Bitmap->GetRowLen())), 0);
  }
}

// ---------------------------------------------------------------------------
// Markers and metadata

std::vector<uint8_t> Segment(uint8_t marker, const std::vector<uint8_t>& payload) {
  // The length field is big-endian and includes its own two bytes but not the marker: the six
  // bytes of "SECOND" give 00 08. It has 16 bits, so the payload can hold at most 65533 bytes.
  std::vector<uint8_t> s = {0xFF, marker, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)};
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

// The JPEG with segments inserted right after its first segment (the JFIF APP0).
std::vector<uint8_t> InsertAfterApp0(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segments) {
  // The start marker and the first segment's marker take 4 bytes, and the length at bytes 4 and 5
  // counts itself. The usual JFIF length of 16 puts the end at 4 + 16 = 20.
  const size_t app0End = 4 + ((size_t(jpeg[4]) << 8) | jpeg[5]);
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(app0End));
  out.insert(out.end(), segments.begin(), segments.end());
  out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(app0End), jpeg.end());
  return out;
}

TEST_F(JpegDecode, SavedMarkersSkipOnlyTheFirstApp0) {
  REQUIRE_SHARED_TESTDATA();
  const auto jpeg = FileBytes(Real("testorig.jpg"));
  std::vector<uint8_t> extra = Segment(0xE0, Bytes("SECOND"));
  const auto com = Segment(0xFE, Bytes("a comment"));
  extra.insert(extra.end(), com.begin(), com.end());
  Decoded d;
  // Reading the header alone is enough to collect the markers.
  DecodeBytes(d, InsertAfterApp0(jpeg, extra), {.HeaderOnly = true});
  const TIEMarkerList& m = d.Params->JpegMarkers;
  // The file's own JFIF segment is left out, while the second APP0 and the comment are kept in
  // file order.
  ASSERT_EQ(m.GetCount(), 2);
  EXPECT_EQ(m.GetMarkerType(0), 0xE0);
  // The stored data is the bare payload, without marker and length bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.GetMarkerData(0)), size_t(m.GetMarkerLength(0))), "SECOND");
  EXPECT_EQ(m.GetMarkerType(1), 0xFE);
}

TEST_F(JpegDecode, ResolutionFromJfifAndExif) {
  REQUIRE_SHARED_TESTDATA();
  const struct {
    const char* Name;
    const char* ExiftoolArgs;  // empty: the file as it is (JFIF aspect ratio 1:1)
    // Densities per centimetre are multiplied by 2.54 and cut to a whole number: 118 * 2.54 =
    // 299.72 gives 299, not 300.
    int32_t Dpi;
  } cases[] = {
      {"aspect", "", 1},
      {"jfif72", "-JFIF:ResolutionUnit=inches -JFIF:XResolution=72 -JFIF:YResolution=72", 72},
      {"jfif118cm", "-JFIF:ResolutionUnit=cm -JFIF:XResolution=118 -JFIF:YResolution=118", 299},
      {"exif300", "-EXIF:ResolutionUnit=inches -EXIF:XResolution=300 -EXIF:YResolution=300", 300},
      {"exif118cm", "-EXIF:ResolutionUnit=cm -EXIF:XResolution=118 -EXIF:YResolution=118", 299},
      // A real JFIF density wins over the EXIF one.
      {"both", "-JFIF:ResolutionUnit=inches -JFIF:XResolution=96 -JFIF:YResolution=96 "
               "-EXIF:ResolutionUnit=inches -EXIF:XResolution=300 -EXIF:YResolution=300", 96},
  };
  std::vector<exiftool::Job> edits;
  for (const auto& c : cases) {
    const fs::path f = Tmp(std::string(c.Name) + ".jpg");
    fs::copy_file(Real("testorig.jpg"), f, fs::copy_options::overwrite_existing);
    // The copy takes over the permissions of the shared file, which may be read-only, and exiftool
    // has to rewrite it.
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
    // A case without arguments adds no job, so the results of RunEach do not line up with the
    // cases. The loop below therefore looks at the outputs alone.
    if (!*c.ExiftoolArgs) continue;
    // Arguments are split at white space, so a value in the table cannot contain a space.
    std::istringstream words(c.ExiftoolArgs);
    exiftool::Job edit{{"-overwrite_original"}, f};
    for (std::string w; words >> w;) edit.args.push_back(w);
    edits.push_back(edit);
  }
  for (const std::string& out : exiftool::RunEach(edits))
    ASSERT_NE(out.find("1 image files updated"), std::string::npos) << out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path f = Tmp(std::string(c.Name) + ".jpg");
    TFileStream s(f.string(), fmOpenRead);
    Decoded d;
    Decode(d, s, {.HeaderOnly = true});
    EXPECT_EQ(d.Params->DpiX(), c.Dpi);
    EXPECT_EQ(d.Params->DpiY(), c.Dpi);
  }
}

TEST_F(JpegDecode, IsoSpeedEqualsExiftool) {
  REQUIRE_SHARED_TESTDATA();
  const char* names[] = {"FujiFilm.jpg", "Panasonic-DMC-GX8.mpo"};
  std::vector<exiftool::Job> jobs;
  for (const char* name : names) jobs.push_back({{"-s", "-s", "-s", "-ISO"}, Real(name)});
  // The answers come back in the order of the jobs, which lets names[i] and iso[i] be paired by
  // index.
  const std::vector<std::string> iso = exiftool::RunEach(jobs);
  for (size_t i = 0; i < std::size(names); ++i) {
    const char* name = names[i];
    SCOPED_TRACE(name);
    const int expected = std::atoi(iso[i].c_str());
    // atoi turns a missing tag or an error text into 0, which must not pass as an expected value.
    ASSERT_GT(expected, 0);
    TFileStream s(Real(name).string(), fmOpenRead);
    Decoded d;
    Decode(d, s, {.HeaderOnly = true});
    EXPECT_TRUE(d.Params->HasExif);
    EXPECT_EQ(d.Params->GetExifISOSpeedRatings(0), expected);
  }
}

TEST_F(JpegDecode, IptcXmpAndOrientationFromExiftoolFixture) {
  REQUIRE_SHARED_TESTDATA();
  const fs::path f = Tmp("meta.jpg");
  fs::copy_file(Real("testorig.jpg"), f, fs::copy_options::overwrite_existing);
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
  // With -n exiftool takes the orientation as the number 6 and not as one of its descriptions.
  RunTool("exiftool -overwrite_original -IPTC:Keywords=stereo -IPTC:City=Lyon -XMP-dc:Title=Duplex "
          "-EXIF:Orientation=6 -n " + Quote(f));
  for (bool upright : {false, true}) {
    SCOPED_TRACE(upright);
    TFileStream s(f.string(), fmOpenRead);
    Decoded d;
    // Set before the decode, as the turn happens during the read.
    d.Params->JpegApplyExifOrientation = upright;
    Decode(d, s);
    ASSERT_FALSE(d.Aborting.load());
    // Orientation 6: the stored rows are turned a quarter clockwise to stand upright.
    EXPECT_EQ(d.Bitmap->GetWidth(), upright ? 149 : 227);
    // Once the pixels have been turned the orientation reads 1; if it still said 6, a viewer would
    // turn the picture a second time.
    EXPECT_EQ(d.Params->ExifOrientation(), upright ? 1 : 6);
    std::vector<std::string> iptc;
    // Gathers the text items of record 2. Data set 0 holds the record's version and is no text.
    // Items are built from pointer and length, without relying on a terminating zero.
    for (int32_t i = 0; i < d.Params->IPTCInfoList.GetCount(); ++i)
      if (d.Params->IPTCInfoList.GetRecordNumber(i) == 2 && d.Params->IPTCInfoList.GetDataSet(i) != 0)
        iptc.emplace_back(reinterpret_cast<const char*>(d.Params->IPTCInfoList.GetItemData(i)),
                          size_t(d.Params->IPTCInfoList.GetItemLength(i)));
    EXPECT_NE(std::find(iptc.begin(), iptc.end(), "stereo"), iptc.end());
    EXPECT_NE(std::find(iptc.begin(), iptc.end(), "Lyon"), iptc.end());
    EXPECT_NE(d.Params->XMPPacket.find("Duplex"), std::string::npos);
  }
}

// ---------------------------------------------------------------------------
// ICC profiles

std::vector<uint8_t> IccChunk(int seq, int count, const std::vector<uint8_t>& data) {
  // The explicit 12 takes in the terminating zero, which is part of the identifier. With sequence
  // number and count the chunk header comes to 14 bytes in front of the profile data.
  std::vector<uint8_t> p = Bytes(std::string("ICC_PROFILE", 12));
  p.push_back(uint8_t(seq));
  p.push_back(uint8_t(count));
  p.insert(p.end(), data.begin(), data.end());
  return Segment(0xE2, p);
}

std::vector<uint8_t> Part(const std::vector<uint8_t>& v, size_t from, size_t to) {
  return {v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to)};
}

class JpegIcc : public JpegDecode {
protected:
  void SetUp() override {
    REQUIRE_SHARED_TESTDATA();
    const fs::path icc = Tmp("srgb.icc");
    // The folder lasts for the whole suite, so the first test makes the profile and the later ones
    // find it.
    if (!fs::exists(icc))
      RunTool("/usr/bin/python3 -c " +
              testsupport::ShellQuote("import sys\nfrom PIL import ImageCms\nopen(sys.argv[1], 'wb').write("
                                      "ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes())\n") +
              " " + Quote(icc));
    profile_ = FileBytes(icc);
    jpeg_ = FileBytes(Real("testorig.jpg"));
    // A failed RunTool does not stop SetUp, so this check catches an empty profile. The size also
    // leaves each of the three chunks a real share.
    ASSERT_GT(profile_.size(), 300u);
  }
  // The profile in three chunks, written in the given order of sequence numbers.
  std::vector<uint8_t> WithChunks(std::initializer_list<int> order) const {
    // Integer thirds with the remainder in the last chunk: 700 bytes split into 233, 233 and 234.
    // Each part keeps its own sequence number whatever the order, so order changes only the place
    // in the file. Numbers must lie between 1 and 3, as they index parts.
    const size_t n = profile_.size(), a = n / 3, b = 2 * n / 3;
    const std::vector<uint8_t> parts[3] = {Part(profile_, 0, a), Part(profile_, a, b), Part(profile_, b, n)};
    std::vector<uint8_t> segs;
    for (int seq : order) {
      const auto c = IccChunk(seq, 3, parts[seq - 1]);
      segs.insert(segs.end(), c.begin(), c.end());
    }
    return InsertAfterApp0(jpeg_, segs);
  }
  std::vector<uint8_t> profile_, jpeg_;
};

TEST_F(JpegIcc, ChunksOutOfOrderAssembleLikeExiftool) {
  // Chunk 2 stands first in the file, so joining the chunks in file order would give a scrambled
  // profile.
  const auto bytes = WithChunks({2, 1, 3});
  const fs::path f = Tmp("icc3.jpg");
  testsupport::WriteFileBytes(f, std::string(bytes.begin(), bytes.end()));
  const std::string fromExiftool = RunOutput("exiftool -icc_profile -b " + Quote(f));
  ASSERT_EQ(fromExiftool.size(), profile_.size());

  TBytesStream s(bytes);
  TIOParamsVals params;
  ReadJpegICCProfile(s, params);
  // The profile reader puts the stream back, so a decode can follow from the same place.
  EXPECT_EQ(s.Position(), 0);
  ASSERT_NE(params.InputICCProfile(), nullptr);
  const TIEICC& icc = *params.InputICCProfile();
  ASSERT_EQ(size_t(icc.RawLength()), fromExiftool.size());
  EXPECT_EQ(std::memcmp(icc.Raw(), fromExiftool.data(), fromExiftool.size()), 0);
  EXPECT_TRUE(icc.IsValid());
}

TEST_F(JpegIcc, MalformedChunksSkipTheProfile) {
  const size_t n = profile_.size();
  const auto whole = Part(profile_, 0, n);
  // Each case breaks one rule: numbers run from 1 to the count, the count is the same in each
  // chunk, each number appears once, and none is missing. The 13-byte segment ends before its
  // count byte, and the header-only chunk carries no profile data at all.
  const struct {
    const char* Name;
    std::vector<uint8_t> Segments;
  } cases[] = {
      {"sequence 0", IccChunk(0, 1, whole)},
      {"sequence beyond count", IccChunk(3, 2, whole)},
      {"count changes", [&] {
         auto a = IccChunk(1, 2, Part(profile_, 0, n / 2));
         auto b = IccChunk(2, 3, Part(profile_, n / 2, n));
         a.insert(a.end(), b.begin(), b.end());
         return a;
       }()},
      {"repeated chunk", [&] {
         auto a = IccChunk(1, 2, whole);
         auto b = IccChunk(1, 2, whole);
         a.insert(a.end(), b.begin(), b.end());
         return a;
       }()},
      {"missing chunk", IccChunk(1, 2, whole)},
      {"shorter than its header", Segment(0xE2, Bytes(std::string("ICC_PROFILE\0\1", 13)))},
      {"header only", IccChunk(1, 1, {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto bytes = InsertAfterApp0(jpeg_, c.Segments);
    TBytesStream s(bytes);
    TIOParamsVals params;
    ReadJpegICCProfile(s, params);
    // A broken set gives no profile at all, rather than the pieces that could be read.
    EXPECT_EQ(params.InputICCProfile(), nullptr);
    // The image itself still decodes.
    Decoded d;
    DecodeBytes(d, bytes);
    EXPECT_FALSE(d.Aborting.load());
    EXPECT_EQ(d.Rows, 149);
  }
}

TEST(JpegIccWalk, SegmentLengthsAreCheckedAgainstTheEnd) {
  const std::vector<uint8_t> soi = {0xFF, 0xD8};
  // 14 bytes of chunk header and 13 of data make a payload of 27, so the length field says 29 and
  // the segment takes 31 bytes.
  const std::vector<uint8_t> chunk = IccChunk(1, 1, Bytes("profile bytes"));
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // In the last two cases a good chunk follows the bad length and must still not be found: the
  // walk ends at a length it cannot follow and does not hunt for the next marker.
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
    bool Found;
  } cases[] = {
      {"a whole chunk", join({soi, chunk, {0xFF, 0xD9}}), true},
      {"the chunk's length runs past the end", join({soi, Part(chunk, 0, chunk.size() - 1)}), false},
      {"the length field is cut in half", join({soi, {0xFF, 0xE2, 0x00}}), false},
      {"a length below its own two bytes", join({soi, {0xFF, 0xE2, 0x00, 0x01}, chunk}), false},
      {"a skipped segment runs past the end", join({soi, {0xFF, 0xE1, 0xFF, 0xFF}, chunk}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytesStream s(c.File);
    s.SetPosition(0);
    TIOParamsVals params;
    ReadJpegICCProfile(s, params);
    EXPECT_EQ(s.Position(), 0);
    if (!c.Found) {
      EXPECT_EQ(params.InputICCProfile(), nullptr);
      continue;
    }
    ASSERT_NE(params.InputICCProfile(), nullptr);
    const TIEICC& icc = *params.InputICCProfile();
    // The 13 bytes are plain text and no real profile, yet they are handed over unchanged; this
    // walk checks the framing of the segments, not what they contain.
    ASSERT_EQ(icc.RawLength(), 13);
    EXPECT_EQ(std::memcmp(icc.Raw(), "profile bytes", 13), 0);
  }
}

TEST_F(JpegIcc, AppliedProfileDropsApp2WithColourManagement) {
  const bool saved = IEColorManagement;
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed);
    IEColorManagement = managed;
    Decoded d;
    DecodeBytes(d, WithChunks({1, 2, 3}));
    ASSERT_FALSE(d.Aborting.load());
    ASSERT_NE(d.Params->InputICCProfile(), nullptr);
    EXPECT_EQ(d.Params->InputICCProfile()->Applied, managed);
    // Once applied, the profile no longer describes the converted pixels, so its APP2 segments
    // leave the marker list. Without colour management the pixels are untouched and the segments
    // stay.
    EXPECT_EQ(d.Params->JpegMarkers.IndexOf(0xE2) >= 0, !managed);
  }
  IEColorManagement = saved;
}

// ---------------------------------------------------------------------------
// Bad input

TEST_F(JpegDecode, MalformedInput) {
  REQUIRE_SHARED_TESTDATA();
  const auto jpeg = FileBytes(Real("testorig.jpg"));
  auto patched = [&](size_t at, std::vector<uint8_t> with) {
    auto b = jpeg;
    std::copy(with.begin(), with.end(), b.begin() + std::ptrdiff_t(at));
    return b;
  };
  // Offset of the frame header's height field.
  size_t sof = 2;
  while (!(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
  // sof points at the FF of the frame marker. Two marker bytes and two length bytes follow from
  // there, so the sample precision is at sof + 4 and the height at sof + 5 and sof + 6.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Aborting;
    int32_t Rows;
    bool Warnings;
  } cases[] = {
      {"empty", {}, true, 0, false},
      {"not a JPEG", Bytes("GIF89a this is not a JPEG at all"), true, 0, false},
      {"start of image only", {0xFF, 0xD8, 0xFF}, true, 0, false},
      {"cut inside the header", Part(jpeg, 0, 300), true, 0, true},
      {"cut inside the data", Part(jpeg, 0, jpeg.size() / 2), false, 149, true},
      {"zero height", patched(sof + 5, {0, 0}), true, 0, false},
      {"12-bit samples", patched(sof + 4, {12}), true, 0, false},
      {"two start-of-image markers", patched(2, {0xFF, 0xD8}), true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Decoded d;
    DecodeBytes(d, c.Bytes);
    EXPECT_EQ(d.Aborting.load(), c.Aborting);
    // The file cut in its data still reports the full 149 rows: libjpeg makes up what is missing
    // and warns, so only the warning count tells such a picture from a whole one.
    EXPECT_EQ(d.Rows, c.Rows);
    EXPECT_EQ(d.Params->JpegWarningCount > 0, c.Warnings);
    if (c.Warnings && !c.Aborting) {
      // Which of the two the library reports depends on where the data stops.
      const std::string last = JpegMessageText(d.Params->JpegLastWarningCode);
      EXPECT_TRUE(last == "Premature end of JPEG file" || last == "Corrupt JPEG data: premature end of data segment")
          << last;
    }
  }
}

// A header alone never buys memory: past the pixel limit the data after the
// header must hold at least one byte per 512 pixels (a Huffman-coded block of
// 64 pixels costs at least a bit), or the read fails before anything is made.
TEST_F(JpegDecode, PicturesPastThePixelLimitNeedDataThatCanFillThem) {
  REQUIRE_SHARED_TESTDATA();
  const auto jpeg = FileBytes(Real("testorig.jpg"));  // 227 x 149: 33,823 pixels
  size_t sof = 0, scan = 0;
  // Walks from segment to segment instead of searching for byte pairs, so marker-like bytes inside
  // a payload are not mistaken for one. It ends once the scan header is found; scan is then the
  // offset of the first coded byte.
  for (size_t i = 2; i + 4 <= jpeg.size() && !scan;) {
    ASSERT_EQ(jpeg[i], 0xFF);
    const size_t length = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
    if (jpeg[i + 1] == 0xC0) sof = i;
    if (jpeg[i + 1] == 0xDA) scan = i + 2 + length;
    i += 2 + length;
  }
  ASSERT_GT(sof, 0u);
  ASSERT_GT(scan, sof);
  auto huge = Part(jpeg, 0, scan + 200);
  for (size_t k : {5, 7}) {  // height, then width: 65,500 each
    huge[sof + k] = 0xFF;
    huge[sof + k + 1] = 0xDC;
  }
  // The picture needs 33,823 / 512, a little over 66 bytes. So 100 bytes pass and 60 fail under
  // the lowered limit, while a limit of 40,000 is not exceeded and the same 60 bytes are accepted.
  // The huge frame would need over 8 million bytes and has 200.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int64_t Limit;
    bool Aborting;
    int32_t Rows;
  } cases[] = {
      {"65,500 x 65,500 with 200 bytes of data", huge, win::kDefaultImagePixelLimit, true, 0},
      {"the whole picture past a lowered limit", jpeg, 1000, false, 149},
      {"cut to 100 bytes of data past a lowered limit", Part(jpeg, 0, scan + 100), 1000, false, 149},
      {"cut to 60 bytes of data past a lowered limit", Part(jpeg, 0, scan + 60), 1000, true, 0},
      {"cut to 60 bytes of data within the limit", Part(jpeg, 0, scan + 60), 40000, false, 149},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Scoped to one pass of the loop, so a lowered limit does not reach the next case.
    win::ScopedImagePixelLimit limit(c.Limit);
    Decoded d;
    DecodeBytes(d, c.Bytes);
    EXPECT_EQ(d.Aborting.load(), c.Aborting);
    EXPECT_EQ(d.Rows, c.Rows);
    // For refused files this shows that no bitmap was made; for the others the height is the full
    // 149 however little data there was.
    EXPECT_EQ(d.Bitmap->GetHeight(), c.Rows);
  }
}

// The picture with its frame header stating another size, and the offset of
// its scan's coded data.
std::vector<uint8_t> Claiming(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height, size_t* data = nullptr) {
  // Follows the segment lengths up to the scan header and rewrites height and width, both
  // big-endian, in a baseline or progressive frame. The coded data stays as it was, so the file
  // then claims a size its data does not match. The loop bound keeps i + 8 inside the file.
  for (size_t i = 2; i + 9 < jpeg.size() && jpeg[i] == 0xFF;) {
    const size_t length = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
    if (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2) {
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
    }
    if (jpeg[i + 1] == 0xDA) {
      if (data) *data = i + 2 + length;
      return jpeg;
    }
    i += 2 + length;
  }
  ADD_FAILURE() << "no scan";
  return jpeg;
}

// A header alone buys no big picture, even within the process's pixel limit:
// past 2048 x 2048 pixels the coded data before the end-of-image marker must
// hold a byte per 512 pixels. What follows the marker counts for nothing,
// however long. The read fails before the bitmap is made or a row decoded.
TEST_F(JpegDecode, AHeaderAloneBuysNoBigPicture) {
  const auto small = Bytes(testsupport::Cjpeg(Pattern(16, 16), {"-quality", "90"}));
  // Keeps the cases meaningful: the smallest claim below needs 8,196 bytes of data, and the entire
  // file must be well short of that.
  ASSERT_LT(small.size(), 1000u);
  const auto mid = Bytes(testsupport::Cjpeg(Pattern(320, 240), {"-quality", "90"}));
  size_t midData = 0;
  // Called for the data offset only: it states the size the picture already has, and the returned
  // copy is dropped.
  Claiming(mid, 320, 240, &midData);
  ASSERT_GT(midData, 0u);
  // 60 bytes of data pay for 30,720 of the 76,800 pixels.
  auto midCut = Part(mid, 0, midData + 60);
  // Puts an end marker behind the shortened data, so that the zeros added later lie after the end
  // of the image.
  midCut.insert(midCut.end(), {0xFF, 0xD9});
  // Enough bytes to pay for 16384 x 8192 pixels, were they counted.
  const std::vector<uint8_t> zeros(300 << 10, 0);
  // 16384 x 8192 is 134,217,728 pixels, which asks for 262,144 bytes; the padding has 307,200. If
  // bytes after the end marker counted, the claim would pass.
  auto padded = [&](std::vector<uint8_t> v) {
    v.insert(v.end(), zeros.begin(), zeros.end());
    return v;
  };
  // 2049 x 2048 is the first width past the 2048 x 2048 mark, 4,196,352 pixels against 4,194,304.
  // The last case is small, so it is the lowered limit that brings the rule into force there: 60
  // bytes are offered where 150 are needed.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int64_t Limit;
  } cases[] = {
      {"16384 x 8192 from a few hundred bytes", Claiming(small, 16384, 8192), win::kDefaultImagePixelLimit},
      {"16384 x 8192 with zeros after the end marker", padded(Claiming(small, 16384, 8192)),
       win::kDefaultImagePixelLimit},
      {"2049 x 2048 from a few hundred bytes", Claiming(small, 2049, 2048), win::kDefaultImagePixelLimit},
      {"60 bytes of data, zeros after the end marker, past a lowered limit", padded(midCut), 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    win::ScopedImagePixelLimit limit(c.Limit);
    Decoded d;
    DecodeBytes(d, c.Bytes);
    EXPECT_TRUE(d.Aborting.load());
    EXPECT_EQ(d.Rows, 0);
    EXPECT_EQ(d.Bitmap->GetWidth(), 0);
    EXPECT_EQ(d.Bitmap->GetHeight(), 0);
  }
  // The control: a picture past 2048 x 2048 whose data pays for it, in
  // progressive scans with tables between them, zeros after its end.
  Decoded d;
  // 2100 x 2100 needs about 8,614 bytes of coded data. In a progressive file these are spread over
  // several scans, so counting just the first scan, or stopping at the tables after it, could turn
  // a sound picture away.
  DecodeBytes(d, padded(Bytes(testsupport::Cjpeg(Pattern(2100, 2100), {"-progressive"}))));
  EXPECT_FALSE(d.Aborting.load());
  EXPECT_EQ(d.Rows, 2100);
}

// TIFF pages keep their quantization and Huffman tables apart from each
// strip: the tables stream is read first, then the abbreviated image.
TEST_F(JpegDecode, TablesFromASeparateStream) {
  REQUIRE_SHARED_TESTDATA();
  const auto jpeg = FileBytes(Real("testorig.jpg"));
  std::vector<uint8_t> tables = {0xFF, 0xD8}, image = {0xFF, 0xD8};
  size_t at = 2;
  // Sorts the header segments: quantization tables (DB) and Huffman tables (C4) go to one stream,
  // the rest to the other. It stops at the scan header, because what follows is coded data without
  // segment lengths.
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    const size_t end = at + 2 + ((size_t(jpeg[at + 2]) << 8) | jpeg[at + 3]);
    auto& to = jpeg[at + 1] == 0xDB || jpeg[at + 1] == 0xC4 ? tables : image;
    to.insert(to.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.begin() + std::ptrdiff_t(end));
    at = end;
  }
  // Makes sure the tables were really found and moved; otherwise the image would still carry them
  // and the test would prove nothing.
  ASSERT_GT(tables.size(), 100u);
  tables.insert(tables.end(), {0xFF, 0xD9});
  // The scan header and everything after it, end marker included, belong to the image.
  image.insert(image.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.end());

  Decoded whole;
  DecodeBytes(whole, jpeg);
  {  // Without its tables the image cannot be decoded.
    // Shows that the image depends on the other stream, so the success below cannot come from
    // tables left in it.
    Decoded d;
    DecodeBytes(d, image);
    EXPECT_TRUE(d.Aborting.load());
  }
  TBytesStream tableStream(tables), imageStream(image);
  Decoded d;
  TIEProgressRecord progress;
  progress.Aborting = &d.Aborting;
  d.Rows = ReadJpegStream(imageStream, *d.Bitmap, *d.Params, progress,
                          {.TablesStream = &tableStream, .LoadMetadata = false});
  ASSERT_FALSE(d.Aborting.load());
  ASSERT_EQ(d.Rows, 149);
  // The pixels of each row; the padding after them is no part of the picture.
  const size_t pixelBytes = size_t(d.Bitmap->GetWidth()) * 3;
  for (int32_t y = 0; y < 149; ++y)
    ASSERT_EQ(std::memcmp(d.Bitmap->GetScanline(y), whole.Bitmap->GetScanline(y), pixelBytes), 0) << y;
}

TEST_F(JpegDecode, BadTablesStreamRaises) {
  REQUIRE_SHARED_TESTDATA();
  TBytesStream tables(Bytes("no tables here"));
  TFileStream s(Real("testorig.jpg").string(), fmOpenRead);
  Decoded d;
  TIEProgressRecord progress;
  progress.Aborting = &d.Aborting;
  // A bad tables stream raises an exception, unlike a bad picture, which MalformedInput shows
  // ending quietly with the flag up and 0 rows. A caller passing a tables stream has to handle
  // both.
  try {
    ReadJpegStream(s, *d.Bitmap, *d.Params, progress, {.TablesStream = &tables, .LoadMetadata = false});
    ADD_FAILURE() << "no exception";
  } catch (const EIEJpegException& e) {
    EXPECT_EQ(e.Message(), "Not a JPEG file: starts with 0x6e 0x6f");  // "no"
  }
  // The flag is raised as well as the exception thrown, so code that watches only the flag learns
  // of the failure too.
  EXPECT_TRUE(d.Aborting.load());
}

// The reader's warnings and errors in libjpeg's own words, numbers and all,
// as djpeg prints them: warnings into the parameters (the first, the last,
// and the first that stands for damage, which a note of bytes skipped is
// not), errors into the reason the load failed. The codes stay our message
// numbers.
TEST_F(JpegDecode, WarningsAndErrorsSayLibjpegsWordsWithTheirNumbers) {
  REQUIRE_SHARED_TESTDATA();
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg/cjpeg are not installed";
  const auto jpeg = FileBytes(Real("testorig.jpg"));
  // Finds the first place the marker's two bytes occur. The search has no bound, so the marker
  // must be present in the file.
  auto at = [&](uint8_t marker) {
    size_t i = 2;
    while (!(jpeg[i] == 0xFF && jpeg[i + 1] == marker)) ++i;
    return i;
  };
  auto inserted = [&](size_t where, std::vector<uint8_t> bytes) {
    auto b = jpeg;
    b.insert(b.begin() + std::ptrdiff_t(where), bytes.begin(), bytes.end());
    return b;
  };
  auto patched = [&](size_t where, uint8_t value) {
    auto b = jpeg;
    b[where] = value;
    return b;
  };
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Fails;
    const char* Says;  // djpeg's words, to be sure the case is what it claims
  } cases[] = {
      {"a byte before the scan", inserted(at(0xDA), {0}), false,
       "Corrupt JPEG data: 1 extraneous bytes before marker 0xda"},
      {"three bytes before the frame", inserted(at(0xC0), {'a', 'b', 'c'}), false,
       "Corrupt JPEG data: 3 extraneous bytes before marker 0xc0"},
      {"a lossless frame", patched(at(0xC0) + 1, 0xC3), true, "Unsupported JPEG process: SOF type 0xc3"},
      {"12-bit samples", patched(at(0xC0) + 4, 12), true, "Unsupported JPEG data precision 12"},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = dir.Write("case.jpg", std::string(c.Bytes.begin(), c.Bytes.end()));
    int status = 0;
    // djpeg writes its messages to stderr, hence the redirection, while the pixels go to
    // /dev/null.
    const std::string said = testsupport::RunCommand("djpeg -outfile /dev/null " + Quote(file) + " 2>&1", &status);
    ASSERT_EQ(said, std::string(c.Says) + "\n");
    Decoded d;
    TBytesStream s(c.Bytes);
    TIEProgressRecord progress;
    progress.Aborting = &d.Aborting;
    std::string reason;
    // The text arrives as a view, so it is copied into a string that outlives the call.
    progress.fOnAbortReason = [&](std::string_view why, const TIEFailure&) { reason = std::string(why); };
    ReadJpegStream(s, *d.Bitmap, *d.Params, progress, {.LoadMetadata = false});
    const TIOParamsVals& p = *d.Params;
    EXPECT_EQ(d.Aborting.load(), c.Fails);
    if (c.Fails) {
      // The reason is djpeg's sentence behind the prefix "JPEG: ".
      EXPECT_EQ(reason, "JPEG: " + std::string(c.Says));
      continue;
    }
    EXPECT_EQ(reason, "");
    EXPECT_EQ(p.JpegWarningCount, 1);
    EXPECT_EQ(p.JpegFirstWarningText, c.Says);
    EXPECT_EQ(p.JpegLastWarningText, c.Says);
    // The parameters hold this code base's message number, so libjpeg's constant goes through
    // JpegMessageIndex before the comparison.
    EXPECT_EQ(p.JpegFirstWarningCode, JpegMessageIndex(JWRN_EXTRANEOUS_DATA));
    EXPECT_EQ(p.JpegDamageWarningCount, 0);
    EXPECT_EQ(p.JpegFirstDamageText, "");
    // The next decode starts clean.
    TBytesStream sound(jpeg);
    // Decodes the sound file with the same Params, so a count or text left over from the first
    // read would show. p refers to those Params and sees the new values.
    Decode(d, sound, {.Meta = false});
    EXPECT_EQ(p.JpegWarningCount, 0);
    EXPECT_EQ(p.JpegFirstWarningText, "");
    EXPECT_EQ(p.JpegLastWarningText, "");
  }
}

TEST(JpegErrorManager, MessagesAndTheScanlineShortfall) {
  // Looked up by number alone, a message has no values to fill in and shows a question mark in
  // their place. Numbers outside the table, here -1 and 124, give "Corrupted".
  const struct {
    int32_t Code;
    const char* Text;
  } texts[] = {{0, "Bogus message code ?"}, {53, "Not a JPEG file: starts with ?"},
               {67, "Application transferred too few scanlines"}, {73, ""},
               {123, "Application transferred too many scanlines"}, {124, "Corrupted"}, {-1, "Corrupted"}};
  for (const auto& t : texts) EXPECT_EQ(JpegMessageText(t.Code), t.Text) << t.Code;
  EXPECT_EQ(JpegMessageIndex(JERR_NO_SOI), 53);
  EXPECT_EQ(JpegMessageIndex(JWRN_JPEG_EOF), 120);

  std::atomic<bool> aborting{false};
  TIEJpegErrorMgr err;
  JpegInitErrorMgr(err, &aborting);
  // No decompressor is created: the handlers find their manager through the err pointer, so a
  // zeroed struct with that one field set is enough.
  jpeg_decompress_struct ci{};
  ci.err = &err.pub;
  err.pub.msg_code = JERR_TOO_LITTLE_DATA;
  // Too few scanlines is an error that does not jump: the flag goes up and control comes back
  // here. JERR_IMAGE_TOO_BIG, raised in the next test, leaves its function instead.
  JpegErrorExit(reinterpret_cast<j_common_ptr>(&ci));  // returns
  EXPECT_TRUE(aborting.load());

  err.pub.msg_code = JWRN_HIT_MARKER;
  JpegEmitMessage(reinterpret_cast<j_common_ptr>(&ci), 1);  // a trace: not counted
  // libjpeg passes -1 for a warning and 0 or more for a trace message, so these two calls make up
  // the count of 2.
  JpegEmitMessage(reinterpret_cast<j_common_ptr>(&ci), -1);
  JpegEmitMessage(reinterpret_cast<j_common_ptr>(&ci), -1);
  EXPECT_EQ(err.pub.num_warnings, 2);
  JpegResetErrorMgr(reinterpret_cast<j_common_ptr>(&ci));
  EXPECT_EQ(err.pub.num_warnings, 0);
}

// Warnings raised as the library raises them (code and numbers in the record,
// then the call): each text is written with the numbers it had at that
// moment, which the next message overwrites. Notes that make nothing up
// (bytes skipped, a JFIF version) do not count as damage.
TEST(JpegErrorManager, KeepsTheLibrarysTextsWithTheNumbersOfTheirMoment) {
  TIEJpegErrorMgr err;
  JpegInitErrorMgr(err, nullptr);
  jpeg_decompress_struct ci{};
  ci.err = &err.pub;
  auto common = reinterpret_cast<j_common_ptr>(&ci);
  // Fills code and numbers in before the call, since the handler reads them from the record.
  // Messages with fewer values ignore the spare ones.
  auto warn = [&](int code, int p1, int p2) {
    err.pub.msg_code = code;
    err.pub.msg_parm.i[0] = p1;
    err.pub.msg_parm.i[1] = p2;
    err.pub.emit_message(common, -1);
  };
  const struct {
    int Code, P1, P2;
    const char* Text;
    // A running total, not a mark for the row: the last row is a note of skipped bytes and leaves
    // it at 2.
    long Damage;  // warnings of damage so far
  } warnings[] = {
      {JWRN_EXTRANEOUS_DATA, 2, 0xD9, "Corrupt JPEG data: 2 extraneous bytes before marker 0xd9", 0},
      {JWRN_JFIF_MAJOR, 2, 1, "Warning: unknown JFIF revision number 2.01", 0},
      {JWRN_MUST_RESYNC, 0xD3, 5, "Corrupt JPEG data: found marker 0xd3 instead of RST5", 1},
      {JWRN_HUFF_BAD_CODE, 0, 0, "Corrupt JPEG data: bad Huffman code", 2},
      {JWRN_EXTRANEOUS_DATA, 17, 0xD0, "Corrupt JPEG data: 17 extraneous bytes before marker 0xd0", 2},
  };
  for (const auto& w : warnings) {
    SCOPED_TRACE(w.Text);
    warn(w.Code, w.P1, w.P2);
    EXPECT_EQ(JpegKeptText(err.LastWarningText, err.LastWarningCode), w.Text);
    EXPECT_EQ(err.LastWarningCode, w.Code);
    EXPECT_EQ(err.DamageWarnings, w.Damage);
  }
  // All five are counted as warnings, although only two of them stand for damage.
  EXPECT_EQ(err.pub.num_warnings, long(std::size(warnings)));
  EXPECT_EQ(JpegKeptText(err.FirstWarningText, err.FirstWarningCode), warnings[0].Text);
  // The first damage is the third message, so it is kept apart from the first warning, which was a
  // harmless note.
  EXPECT_EQ(err.FirstDamageCode, JWRN_MUST_RESYNC);
  EXPECT_EQ(JpegKeptText(err.FirstDamageText, err.FirstDamageCode), warnings[2].Text);

  // An error, left through the jump as the library leaves: its text too.
  struct TRaise {
    j_common_ptr C;
  } raise{common};
  // The callback captures nothing and gets its data through the context pointer. error_exit does
  // not return to it but jumps back into the guard, which then reports false. A jump skips
  // destructors, so the callback holds nothing that needs one.
  EXPECT_FALSE(JpegGuardedCall(
      err,
      [](void* context) {
        j_common_ptr c = static_cast<TRaise*>(context)->C;
        c->err->msg_code = JERR_IMAGE_TOO_BIG;
        c->err->msg_parm.i[0] = 65500;
        c->err->error_exit(c);
      },
      &raise));
  EXPECT_EQ(err.FailCode, JERR_IMAGE_TOO_BIG);
  EXPECT_EQ(JpegFailText(err), "Maximum supported image dimension is 65500 pixels");

  // A new image starts without the last one's warnings.
  JpegResetErrorMgr(common);
  EXPECT_EQ(err.pub.num_warnings, 0);
  EXPECT_EQ(err.DamageWarnings, 0);
  EXPECT_EQ(std::string(err.FirstWarningText), "");
  EXPECT_EQ(std::string(err.LastWarningText), "");
  EXPECT_EQ(std::string(err.FirstDamageText), "");
}

}  // namespace
