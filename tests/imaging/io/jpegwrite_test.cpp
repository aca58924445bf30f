// JPEG encoding checked against independent tools: djpeg decodes what we
// write, cjpeg's tables are the reference for the quality scaling, exiftool
// reads the headers back. The raw-decoder bridge is checked against djpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/io/jpegbridge.h"
#include "imaging/io/jpegfilt.h"
#include "platform/classes/streams.h"
#include "tests/imaging/io/jpegsegments.h"
#include "tests/support/exiftool.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::Raster;

namespace {

// Red ramps from 0 to 255 across the picture and green down it, while blue is a smooth wave
// between 28 and 228, so no value wraps in a byte. At w = 40, x = 1 gives red 6 and x = 39 gives
// 255. Both sides must be at least 2, since the ramps divide by w - 1 and h - 1.
Raster Pattern(int32_t w, int32_t h) {
  Raster r{w, h, 3, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = r.At(x, y);
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = uint8_t(y * 255 / (h - 1));
      p[2] = uint8_t(128 + 100 * std::sin(x * 0.3) * std::cos(y * 0.2));
    }
  return r;
}

// What one run of the writer left behind. Bytes stays empty when the caller passed its own stream,
// so such a test looks at that stream instead.
struct Encoded {
  std::string Bytes;
  bool Aborting = false;
};

// Runs the writer with a fresh stop flag that starts false, so a true Aborting can only have been
// raised during this call. An exception from the writer passes straight through and the flag is
// lost with it; tests that need both the exception and the flag set up their own progress record.
Encoded Encode(TIEBitmap& bitmap, TIOParamsVals& params, TStream* into = nullptr) {
  TMemoryStream memory;
  TStream& stream = into ? *into : memory;
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  WriteJpegStream(stream, bitmap, params, progress);
  Encoded e;
  e.Aborting = aborting.load();
  if (!into) e.Bytes.assign(static_cast<const char*>(memory.Memory()), size_t(memory.Size()));
  return e;
}

// Peak signal-to-noise ratio in decibels over all samples of all channels. The loop runs over a's
// samples, so b must hold at least as many; check the sizes first. Equal pictures give a mean
// square error of 0 and so infinity, which still passes a "greater than" check.
double Psnr(const Raster& a, const Raster& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = double(a.pixels[i]) - double(b.pixels[i]);
    sum += d * d;
  }
  const double mse = sum / double(a.pixels.size());
  return 10 * std::log10(255.0 * 255.0 / mse);
}

// Two separators in a row give an empty field, but an empty field at the very end of the line is
// dropped: "a\t" gives one field, not two.
std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, sep);) out.push_back(field);
  return out;
}

// A stream that takes at most limit bytes in all.
class TShortStream : public TMemoryStream {
public:
  // The limit counts the stream's total size, not the bytes of one call. With a limit of 1000 and
  // 900 bytes held, a write of 4096 stores 100 and returns 100, and each later write returns 0.
  explicit TShortStream(int64_t limit) : limit_(limit) {}
  int32_t Write(const void* buffer, int32_t count) override {
    const int32_t n = int32_t(std::min<int64_t>(count, std::max<int64_t>(0, limit_ - Size())));
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

private:
  int64_t limit_;
};

// Works in two passes: the first encodes each case, has djpeg decode it and queues an exiftool
// job, and the second compares exiftool's answers. Jobs, answers and cases share one index, so a
// case must never be skipped in the first pass.
TEST(JpegWrite, ColourSpaceChromaProgressiveAndResolutionAsExiftoolReadsThem) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg/cjpeg are not installed";
  REQUIRE_EXIFTOOL();
  struct Case {
    uint8_t space;
    uint8_t chroma;
    bool progressive;
    int32_t dpi;
    // What exiftool -n must read: JFIF X resolution ("-" without JFIF),
    // sampling of three-component files, encoding process, components, Adobe transform.
    const char* jfifX;
    // Horizontal then vertical factor of the first component. The table expects "2 1" for chroma
    // setting 0, "2 2" for 1 and "1 1" for 2, and "-" for files of one or four components.
    const char* sampling;
    // "0" is baseline and "2" is progressive, following the progressive field of the same row.
    const char* process;
    const char* components;
    // "-" means that no Adobe segment was written. "0" marks components stored without a colour
    // transform, "2" marks YCCK.
    const char* transform;
  };
  // Some rows set a chroma value that must have no effect: grey has no chroma, and RGB stays at "1
  // 1" with settings 0 and 1 too.
  const Case cases[] = {
      {2, 0, false, 72, "72", "2 1", "0", "3", "-"},
      {2, 1, true, 0, "300", "2 2", "2", "3", "-"},  // no resolution: the library default
      {2, 2, false, 96, "96", "1 1", "0", "3", "-"},
      {1, 1, false, 150, "150", "-", "0", "1", "-"},
      {1, 0, true, 600, "600", "-", "2", "1", "-"},
      {0, 1, false, 72, "-", "1 1", "0", "3", "0"},  // RGB: no JFIF, every component 1 x 1
      {0, 0, true, 72, "-", "1 1", "2", "3", "0"},
      {3, 1, false, 200, "200", "-", "0", "4", "0"},  // CMYK: JFIF and Adobe both
      {4, 1, true, 200, "-", "-", "2", "4", "2"},     // YCCK: Adobe only
      {9, 2, false, 72, "-", "1 1", "0", "3", "0"},   // any other value is RGB
  };
  // A width of 40 is not a multiple of 16, the block width when chroma is halved, so the size
  // check below also shows that the padding is not counted as picture.
  const Raster source = Pattern(40, 32);
  testsupport::TempDir dir;
  std::vector<exiftool::Job> jobs;
  // The order of the tags is the order of the fields f[0] to f[4] below. -T prints them on one
  // line split by tabs, with "-" for a missing tag, so no field is empty and Split finds all five;
  // -n gives numbers in place of words.
  const std::vector<std::string> tags = {"-n", "-T", "-JFIF:XResolution", "-YCbCrSubSampling", "-EncodingProcess",
                                         "-ColorComponents", "-APP14:ColorTransform"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::unique_ptr<TIEBitmap> bitmap = testsupport::BitmapOfRaster(source);
    TIOParamsVals params;
    params.JpegColorSpace = c.space;
    params.JpegChromaSampling = c.chroma;
    params.JpegProgressive = c.progressive;
    params.SetDpiX(c.dpi);
    params.SetDpiY(c.dpi);
    params.JpegQuality = 90;
    const Encoded e = Encode(*bitmap, params);
    ASSERT_FALSE(e.Aborting) << "case " << i;
    const fs::path file = dir / ("c" + std::to_string(i) + ".jpg");
    testsupport::WriteFileBytes(file, e.Bytes);
    // Only the size is compared here, because the cases decode to different numbers of channels.
    const Raster decoded = testsupport::DjpegBytes(e.Bytes);
    ASSERT_FALSE(decoded.Empty()) << "djpeg refused case " << i;
    EXPECT_EQ(decoded.width, 40);
    EXPECT_EQ(decoded.height, 32);
    jobs.push_back({tags, file});
  }
  const std::vector<std::string> out = exiftool::RunEach(jobs);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The line end has to go first, or it would stick to the last field and "0" would not match.
    std::string line = out[i];
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const std::vector<std::string> f = Split(line, '\t');
    ASSERT_EQ(f.size(), 5u) << "case " << i << ": " << line;
    EXPECT_EQ(f[0], c.jfifX) << "case " << i;
    EXPECT_EQ(f[1], c.sampling) << "case " << i;
    EXPECT_EQ(f[2], c.process) << "case " << i;
    EXPECT_EQ(f[3], c.components) << "case " << i;
    EXPECT_EQ(f[4], c.transform) << "case " << i;
  }
}

// Forcing baseline limits table entries to 255, which matters at quality 5: libjpeg scales its
// base tables by 5000 / 5 = 1000 percent, so a base entry of 99 becomes 990 and is cut to 255.
// Without -baseline, cjpeg would keep the larger entry and the tables would differ. At quality 100
// the scale is 0 and every entry is raised to 1.
TEST(JpegWrite, QuantisationTablesEqualCjpegsAtTheSameQualityWithBaselineForced) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg/cjpeg are not installed";
  const Raster source = Pattern(16, 16);
  for (int quality : {5, 30, 75, 95, 100}) {
    std::unique_ptr<TIEBitmap> bitmap = testsupport::BitmapOfRaster(source);
    TIOParamsVals params;
    params.JpegQuality = quality;
    const std::string ours = Encode(*bitmap, params).Bytes;
    const std::string theirs = testsupport::Cjpeg(source, {"-quality", std::to_string(quality), "-baseline"});
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(jpegtest::QuantTables(ours), jpegtest::QuantTables(theirs)) << "quality " << quality;
  }
}

// Chroma is kept at full size, so the loss comes from quantisation and rounding alone. 38 dB
// allows a mean square error of about 10.3, or some 3 levels a sample; swapped channels or a wrong
// colour transform would fall far below it.
TEST(JpegWrite, Quality95StaysCloseToTheSource) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg/cjpeg are not installed";
  const Raster source = Pattern(64, 48);
  for (uint8_t space : {0, 2}) {
    std::unique_ptr<TIEBitmap> bitmap = testsupport::BitmapOfRaster(source);
    TIOParamsVals params;
    params.JpegQuality = 95;
    params.JpegColorSpace = space;
    params.JpegChromaSampling = 2;
    const Raster decoded = testsupport::DjpegBytes(Encode(*bitmap, params).Bytes);
    ASSERT_EQ(decoded.pixels.size(), source.pixels.size());
    EXPECT_GT(Psnr(source, decoded), 38.0) << "colour space " << int(space);
  }
}

// The markers are added out of order on purpose. Exif must come out before XMP although both are
// 0xE1 and XMP was added first, and ICC chunk 1 before chunk 2, so sorting by code alone would not
// pass.
TEST(JpegWrite, MarkersSortedWithApp14LeftOut) {
  const Raster source = Pattern(16, 16);
  std::unique_ptr<TIEBitmap> bitmap = testsupport::BitmapOfRaster(source);
  TIOParamsVals params;
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x/>";
  // The length is given because the text holds zero bytes, at the first of which a plain literal
  // would be cut.
  const std::string exif = std::string("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20);
  // A 12-byte signature with its closing zero, then the chunk's number counted from 1, then the
  // number of chunks, here 2.
  auto chunk = [](int seq) { return std::string("ICC_PROFILE\0", 12) + char(seq) + char(2) + "data"; };
  params.JpegMarkers.AddMarker(0xFE, "note", 4);
  params.JpegMarkers.AddMarker(0xE1, xmp.data(), int32_t(xmp.size()));
  params.JpegMarkers.AddMarker(0xEE, "Adobe\0\0\0\0\0\0\0", 12);
  params.JpegMarkers.AddMarker(0xE2, chunk(2).data(), int32_t(chunk(2).size()));
  params.JpegMarkers.AddMarker(0xE1, exif.data(), int32_t(exif.size()));
  params.JpegMarkers.AddMarker(0xE2, chunk(1).data(), int32_t(chunk(1).size()));
  const std::vector<jpegtest::Segment> segments = jpegtest::Segments(Encode(*bitmap, params).Bytes);
  std::vector<std::string> payloads;
  std::vector<int> codes;
  for (const auto& s : segments)
    if ((s.Code >= 0xE1 && s.Code <= 0xEF) || s.Code == 0xFE) {
      // 0xEE lies inside the range that is collected, so an Adobe segment that got through would
      // show up as a sixth entry. 0xE0 is left out, as the library writes that one itself.
      codes.push_back(s.Code);
      payloads.push_back(s.Payload());
    }
  EXPECT_EQ(codes, (std::vector<int>{0xE1, 0xE1, 0xE2, 0xE2, 0xFE}));
  ASSERT_EQ(payloads.size(), 5u);
  EXPECT_EQ(payloads[0], exif);
  EXPECT_EQ(payloads[1], xmp);
  EXPECT_EQ(payloads[2], chunk(1));
  EXPECT_EQ(payloads[3], chunk(2));
  EXPECT_EQ(payloads[4], "note");
  EXPECT_EQ(segments[1].Code, 0xE0) << "the library's JFIF header comes first";
}

TEST(JpegWrite, BadInputAbortsOrRaisesAndWritesNothingUsable) {
  std::unique_ptr<TIEBitmap> empty = std::make_unique<TIEBitmap>();
  TIOParamsVals params;
  Encoded e = Encode(*empty, params);
  EXPECT_TRUE(e.Aborting);
  EXPECT_TRUE(e.Bytes.empty());

  // A marker no segment can hold is refused before a byte is written.
  std::unique_ptr<TIEBitmap> bitmap = testsupport::BitmapOfRaster(Pattern(16, 16));
  TIOParamsVals big;
  // One byte too many: a segment's 16-bit length counts its own two bytes, which leaves 65535 - 2
  // = 65533 for the payload.
  const std::vector<uint8_t> payload(65534, 7);
  big.JpegMarkers.AddMarker(0xE1, payload.data(), int32_t(payload.size()));
  TMemoryStream out;
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  // Caught by hand so that the message can be compared as well as the type. The flag must be
  // raised even though the call ends in an exception.
  try {
    WriteJpegStream(out, *bitmap, big, progress);
    ADD_FAILURE() << "an oversized marker was written";
  } catch (const EIEJpegException& x) {
    EXPECT_STREQ(x.what(), "Bogus marker length");
  }
  EXPECT_TRUE(aborting.load());
  EXPECT_EQ(out.Size(), 0);

  // A library error: wider than a JPEG can be.
  std::unique_ptr<TIEBitmap> wide = TIEBitmap::CreateSized(65536, 1, ie24RGB);
  // The oversized marker left the flag raised, so it is lowered again, or the check after this
  // write would prove nothing.
  aborting = false;
  try {
    WriteJpegStream(out, *wide, params, progress);
    ADD_FAILURE() << "a picture wider than JPEG allows was written";
  } catch (const EIEJpegException& x) {
    EXPECT_STREQ(x.what(), "Maximum supported image dimension is 65500 pixels");
  }
  EXPECT_TRUE(aborting.load());

  // A stream that takes fewer bytes than given stops the rows.
  std::unique_ptr<TIEBitmap> large = testsupport::BitmapOfRaster(Pattern(400, 300));
  TShortStream shortStream(1000);
  // The size must come to exactly 1000, which shows that the part of the last write that fitted
  // was kept and nothing was added after it.
  e = Encode(*large, params, &shortStream);
  EXPECT_TRUE(e.Aborting);
  EXPECT_EQ(shortStream.Size(), 1000);
}

TEST(JpegWrite, OtherPixelFormatsAreEncodedFromA24BitCopy) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg/cjpeg are not installed";
  std::unique_ptr<TIEBitmap> gray = TIEBitmap::CreateSized(24, 8, ie8g);
  for (int32_t y = 0; y < 8; ++y) {
    auto* row = static_cast<uint8_t*>(gray->GetScanline(y));
    for (int32_t x = 0; x < 24; ++x) row[x] = uint8_t(x * 10);
  }
  TIOParamsVals params;
  params.JpegQuality = 100;
  int32_t last = -1, reports = 0;
  // Set up here rather than through Encode, which takes no progress callback.
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  // Reports must rise strictly, from a start of -1 so that a first report of 0 would pass too.
  // Eight rows must give eight reports, the last of them 100.
  progress.fOnProgress = [&](TObject*, int32_t per) {
    EXPECT_GT(per, last);
    last = per;
    ++reports;
  };
  TMemoryStream out;
  WriteJpegStream(out, *gray, params, progress);
  EXPECT_EQ(gray->GetPixelFormat(), ie8g) << "the caller's bitmap is left as it is";
  EXPECT_EQ(last, 100);
  EXPECT_EQ(reports, 8);
  const Raster decoded =
      testsupport::DjpegBytes(std::string(static_cast<const char*>(out.Memory()), size_t(out.Size())));
  ASSERT_EQ(decoded.width, 24);
  // Index 1 is the green sample of a decoded RGB pixel; grey input makes all three channels nearly
  // equal, so one stands for them all.
  for (int32_t x = 0; x < 24; ++x) EXPECT_NEAR(decoded.At(x, 4)[1], x * 10, 3) << x;
}

// ---- the raw-decoder bridge ----

struct TBridgeRun {
  Raster Picture;
  std::string Error;
};

// Global because the fill routine is a plain function that gets only the decompressor. The bridge
// is handed a pointer into this string, so leave it unchanged while a decode runs.
std::string gMemoryInput;

// Offers the whole file at once, and returns 1 to tell libjpeg that data is there. A second call
// would start again at the first byte, so the file must be complete.
int FillFromMemory(jpeg_decompress_struct* d) {
  JpegBridgeSetInput(d, reinterpret_cast<const uint8_t*>(gMemoryInput.data()), gMemoryInput.size());
  return 1;
}

// The steps follow libjpeg's order: the error manager is attached before the decompressor is
// created, since creation can already raise, and the output size is read only after the start,
// which settles it. stream may be null when replaceFill is true. On a library error the text goes
// to Error and the clean-up below still runs.
TBridgeRun DecodeThroughBridge(TStream* stream, bool replaceFill) {
  TBridgeRun run;
  jpeg_decompress_struct* d = JpegBridgeAllocDecompressor();
  TIEJpegErrorMgr* err = JpegBridgeAttachErrorMgr(d);
  try {
    JpegBridgeCreate(d);
    JpegBridgeSetStream(d, stream);
    if (replaceFill) JpegBridgeSetFillRoutine(d, FillFromMemory);
    JpegBridgeReadHeader(d, true);
    JpegBridgeStart(d);
    const uint32_t w = JpegBridgeOutputWidth(d), h = JpegBridgeOutputHeight(d);
    const int32_t n = JpegBridgeOutputComponents(d);
    run.Picture = {int32_t(w), int32_t(h), n, std::vector<uint8_t>(size_t(w) * h * size_t(n))};
    // The row comes from libjpeg's per-image pool and is released with it, so nothing frees it
    // here.
    uint8_t** rows = JpegBridgeAllocRows(d, 1 /* JPOOL_IMAGE */, w * uint32_t(n), 1);
    while (JpegBridgeOutputScanline(d) < h) {
      // Taken before the read, which moves the scanline counter on; afterwards it would name the
      // next row.
      const uint32_t y = JpegBridgeOutputScanline(d);
      // Without this way out, a read that yields no row would leave the counter still and the loop
      // would never end.
      if (JpegBridgeReadScanlines(d, rows, 1) != 1) break;
      std::memcpy(&run.Picture.pixels[size_t(y) * w * size_t(n)], rows[0], size_t(w) * size_t(n));
    }
    JpegBridgeFinish(d);
  } catch (const EIEJpegException& x) {
    run.Error = x.what();
  }
  // Destroying needs the struct and may still use the error manager, so both are freed only
  // afterwards.
  JpegBridgeDestroy(d);
  JpegBridgeFreeErrorMgr(err);
  JpegBridgeFreeDecompressor(d);
  return run;
}

// Decodes the same file twice, once through the stream and once with no stream at all, so that in
// the second run the pixels can only have come through FillFromMemory.
TEST(JpegBridge, DecodesTestorigToDjpegsPixels) {
  REQUIRE_SHARED_TESTDATA();
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg/cjpeg are not installed";
  const fs::path file = testsupport::SharedDataDir() / "real/testorig.jpg";
  const Raster reference = testsupport::DjpegFile(file);
  ASSERT_FALSE(reference.Empty());
  gMemoryInput = testsupport::ReadFileBytes(file);
  TMemoryStream stream;
  stream.WriteBuffer(gMemoryInput.data(), int64_t(gMemoryInput.size()));
  // Writing left the position at the end, where the decoder would find no data.
  stream.SetPosition(0);
  for (bool replaceFill : {false, true}) {
    const TBridgeRun run = DecodeThroughBridge(replaceFill ? nullptr : &stream, replaceFill);
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(run.Picture.width, reference.width);
    EXPECT_EQ(run.Picture.height, reference.height);
    // Compared inside EXPECT_TRUE so that a mismatch does not print whole pixel arrays.
    EXPECT_TRUE(run.Picture.pixels == reference.pixels) << "replaced fill routine: " << replaceFill;
  }
}

// The header read fails on the first two bytes, before any picture is allocated, so this also
// takes DecodeThroughBridge through its clean-up after an error.
TEST(JpegBridge, LibraryErrorsRaise) {
  TMemoryStream stream;
  stream.WriteBuffer("not a jpeg at all", 17);
  stream.SetPosition(0);
  EXPECT_EQ(DecodeThroughBridge(&stream, false).Error, "Not a JPEG file: starts with 0x6e 0x6f");  // "no"
}

}  // namespace
