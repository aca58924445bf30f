// TIFF pages whose headers promise more than their data can give: refused
// with the abort flag before any pixel buffer is made, or read with work
// bounded by the data. The pages are built byte by byte (tiffbuilder.h); two
// files were found by the TIFF fuzz target.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iepixels.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiflzw.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

using tiffbuild::Builder;
using tiffbuild::Entry;
using tiffbuild::StreamOf;
namespace fs = std::filesystem;

namespace {

struct Outcome {
  bool aborted = false;
  std::string message;  // the reader's reason for aborting
  TIEFailure failure;   // and the kind of failure it said it was
  int32_t width = 0, height = 0;  // of the bitmap afterwards; 0 x 0 when nothing was allocated
  std::unique_ptr<TIEBitmap> bitmap = std::make_unique<TIEBitmap>();
};

Outcome Read(const std::string& bytes, const std::function<void(TIOParamsVals&)>& setup = {},
             bool exifThumb = false) {
  auto s = StreamOf(bytes);
  TIOParamsVals params;
  params.NativePixelFormat = true;
  if (setup) setup(params);
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  int32_t pages = 0;
  TIEMask* mask = nullptr;
  Outcome r;
  ReadTIFFStream(r.bitmap.get(), *s, pages, params, progress, false, mask, false, false, exifThumb, false);
  const std::unique_ptr<TIEMask> owned(mask);
  r.aborted = aborting;
  r.message = progress.AbortMessage();
  r.failure = progress.Failure();
  r.width = r.bitmap->GetWidth();
  r.height = r.bitmap->GetHeight();
  return r;
}

// One page of one strip: the size, the tags that say how its samples are
// stored, and the strip's bytes after the header.
std::string OneStrip(uint32_t width, uint32_t height, uint32_t compression, const std::string& data,
                     std::vector<uint32_t> bitsAndSamples = {1, 1}, uint32_t photometric = 0,
                     const std::vector<Entry>& extra = {}) {
  Builder b(false);
  const uint32_t at = b.Append(data);
  std::vector<Entry> e = {b.Long(256, {width}),
                          b.Long(257, {height}),
                          b.Short(258, {bitsAndSamples[0]}),
                          b.Short(259, {compression}),
                          b.Short(262, {photometric}),
                          b.Long(273, {at}),
                          b.Long(277, {bitsAndSamples[1]}),
                          b.Long(279, {uint32_t(data.size())})};
  e.insert(e.end(), extra.begin(), extra.end());
  b.SetFirstIFD(b.AddIFD(e));
  return b.Bytes();
}

std::string Lzw(const std::string& raw) {
  TMemoryStream out;
  void* state = nullptr;
  TIFFLZWEncode(reinterpret_cast<const uint8_t*>(raw.data()), int32_t(raw.size()), out, state);
  TIFFLZWEncode(nullptr, 0, out, state);
  return tiffbuild::BytesOf(out);
}

std::string GoodPage() { return OneStrip(4, 3, 1, std::string(12, 'x'), {8, 1}, 1); }

// The good page with its first-IFD offset replaced.
std::string WithFirstIFD(uint32_t offset) {
  Builder b(false);
  b.Patch(0, GoodPage());
  b.Patch(4, b.U32(offset));
  return b.Bytes();
}

// The good page followed by an IFD of no entries, which the header names first.
std::string EmptyFirstIFD() {
  Builder b(false);
  b.Patch(0, GoodPage());
  b.SetFirstIFD(b.Append(std::string(6, '\0')));
  return b.Bytes();
}

enum class Expect { Refused, Loaded, Absent };

TEST(TiffBounds, MalformedAndBombPagesAreRefusedOrLoaded) {
  const std::string white(3, '\xFF');  // Group 4: 24 rows that repeat the (white) row above
  const struct {
    const char* name;
    std::string bytes;
    Expect expect;
    int32_t width = 0, height = 0;
    std::function<void(TIOParamsVals&)> setup = {};
  } cases[] = {
      // Fax codes may repeat a whole row in one bit, but past the pixel
      // limit a bit stands for at most 8,192 pixels of it.
      {"G4, 50,000,000 x 24 from 3 bytes", OneStrip(50'000'000, 24, 4, white), Expect::Refused},
      {"G4, 5,800,000 x 200 from 25 bytes", OneStrip(5'800'000, 200, 4, std::string(25, '\xFF')), Expect::Refused},
      {"G3, 200,000 x 1,000 from 100 bytes", OneStrip(200'000, 1000, 3, std::string(100, '\x80')), Expect::Refused},
      {"G4 within the pixel limit: the header is believed", OneStrip(1728, 2200, 4, white), Expect::Loaded, 1728,
       2200},
      // 65,535 four-bit samples a pixel: 1.2 MB rows, 1.9 GB of samples from 600 bytes of LZW.
      {"LZW, samples past what the data can give", OneStrip(37, 1559, 5, Lzw(std::string(2000, 'a')), {4, 65535}, 2),
       Expect::Refused},
      {"unknown compression", OneStrip(8, 8, 34712, std::string(64, 'x'), {8, 1}, 1), Expect::Refused},
      {"LZMA compression", OneStrip(8, 8, 34925, std::string(64, 'x'), {8, 1}, 1), Expect::Refused},
      {"WebP compression", OneStrip(8, 8, 50001, std::string(64, 'x'), {8, 1}, 1), Expect::Refused},
      {"first IFD past the end", WithFirstIFD(100000), Expect::Refused},
      {"first IFD of no entries", EmptyFirstIFD(), Expect::Refused},
      {"the good page read", GoodPage(), Expect::Loaded, 4, 3},
      {"first IFD offset 0: no pages, nothing to refuse", WithFirstIFD(0), Expect::Absent},
      {"a page past the chain's end", GoodPage(), Expect::Absent, 0, 0,
       [](TIOParamsVals& p) { p.TIFFImageIndex = 1; }},
      // A layout without a converter: nothing to show, nothing decoded.
      {"16,777,216 samples a pixel, one byte of PackBits", OneStrip(1, 23, 32773, "\x01", {4, 1u << 24}, 0),
       Expect::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = Read(c.bytes, c.setup);
    EXPECT_EQ(r.aborted, c.expect == Expect::Refused);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
  }
}

// The library's LZW decoder, counting the rows asked of it.
int gLzwRows = 0;
TTIFFLZWDecodeProc gRealLzw = nullptr;
uint8_t* CountingLzw(const uint8_t* data, int32_t size, int32_t rowBytes, void*& state, int32_t fillOrder) {
  if (data && state) ++gLzwRows;
  return gRealLzw(data, size, rowBytes, state, fillOrder);
}

struct CountLzwRows {
  CountLzwRows() {
    gRealLzw = IEDefTIFFLZWDecompress;
    IEDefTIFFLZWDecompress = CountingLzw;
    gLzwRows = 0;
  }
  ~CountLzwRows() { IEDefTIFFLZWDecompress = gRealLzw; }
};

TEST(TiffBounds, RowsPastWhatTheDataCanGiveAreNotDecoded) {
  // 20,000-byte rows from about 25 bytes of LZW, which cannot fill even the
  // first: the page is refused there, without asking the decoder for more.
  const std::string firstRow = "0123456789abcdefghij";
  const std::string page = OneStrip(20000, 200, 5, Lzw(firstRow), {8, 1}, 1);
  {
    CountLzwRows count;
    const Outcome r = Read(page);
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find("strip 1 of 1: the LZW data do not decode"), std::string::npos) << r.message;
    EXPECT_EQ(gLzwRows, 0) << "rows asked after the first";
  }
  // Samples that no converter shows are not decoded at all.
  CountLzwRows count;
  const Outcome r = Read(OneStrip(8, 8, 5, Lzw(std::string(96, 'a')), {4, 3}, 2));
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(gLzwRows, 0);
}

TEST(TiffBounds, OldStyleJpegThumbnailWithoutSizeTagsIsHeldToTheLimit) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  // The whole JPEG named by JPEGInterchangeFormat, no size tags: its own header gives the size.
  for (const int32_t width : {kTIFFThumbnailLimit, kTIFFThumbnailLimit + 1}) {
    SCOPED_TRACE(width);
    testsupport::Raster picture{width, 8, 3, std::vector<uint8_t>(size_t(width) * 8 * 3, 90)};
    const std::string jpeg = testsupport::Cjpeg(picture);
    Builder b(false);
    const uint32_t at = b.Append(jpeg);
    b.SetFirstIFD(b.AddIFD({b.Short(259, {6}), b.Short(262, {6}), b.Long(513, {at}),
                            b.Long(514, {uint32_t(jpeg.size())})}));
    const Outcome r = Read(b.Bytes(), {}, true);
    const bool fits = width <= kTIFFThumbnailLimit;
    EXPECT_EQ(r.aborted, !fits);
    EXPECT_EQ(r.width, fits ? width : 0);
  }
}

TEST(TiffBounds, FuzzFindingsAreRefusedOrReadThroughTheLoader) {
  const struct {
    const char* file;
    bool refused;
    int32_t width, height;
  } cases[] = {
      // LZW, 65,535 four-bit samples a pixel over 37 x 1,559 pixels from 648 bytes.
      {"tiff-hang-656.tif", true, 0, 0},
      // PackBits, 16,777,985 four-bit samples a pixel, 1 x 23, one byte of data: no converter shows them.
      {"tiff-slow-2843.tif", true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TIEBitmap bitmap;
    auto io = TVovidErIO::CreateFromBitmap(&bitmap);
    io->LoadFromFile((testsupport::DataDir() / c.file).string());
    EXPECT_EQ(io->Aborting(), c.refused);
    if (!c.refused) {
      EXPECT_EQ(bitmap.GetWidth(), c.width);
      EXPECT_EQ(bitmap.GetHeight(), c.height);
    }
  }
}

// Well-formed pages (libtiff's tiffinfo reads each whole) whose samples no
// converter shows: nothing would be decoded into the picture, so the read
// fails, says what the page holds, and leaves no picture behind.
TEST(TiffBounds, PagesThatNothingDecodesIntoFailAndSayWhy) {
  if (!testsupport::HaveTool("tiffinfo")) GTEST_SKIP() << "libtiff-tools missing";
  const Builder b(false);
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
    // What kind of failure the reader says it is: samples deeper than it
    // takes, with their bits, or a layout it does not take.
    TIEFailureKind kind;
    const char* subject = "";
  } cases[] = {
      {"RGB, three 32-bit samples", OneStrip(4, 3, 1, std::string(4 * 3 * 12, '\x40'), {32, 3}, 2),
       "3 sample(s) of 32 bits with PhotometricInterpretation 2", iefSampleDepth, "32"},
      {"grey of 24 bits", OneStrip(4, 3, 1, std::string(4 * 3 * 3, '\x40'), {24, 1}, 1),
       "1 sample(s) of 24 bits with PhotometricInterpretation 1", iefSampleDepth, "24"},
      {"YCbCr subsampled 2 x 2", OneStrip(4, 2, 1, std::string(12, '\x80'), {8, 3}, 6, {b.Short(530, {2, 2})}),
       "subsampled 2 x 2", iefSampleLayout},
      {"CMYK, four 4-bit inks", OneStrip(4, 3, 1, std::string(4 * 3 * 2, '\x12'), {4, 4}, 5),
       "4 sample(s) of 4 bits with PhotometricInterpretation 5", iefSampleLayout},
      {"grey and alpha of 16 bits", OneStrip(4, 3, 1, std::string(4 * 3 * 4, '\x7F'), {16, 2}, 1, {b.Short(338, {2})}),
       "2 sample(s) of 16 bits with PhotometricInterpretation 1", iefSampleLayout},
      {"palette of 16 bits",
       OneStrip(2, 2, 1, std::string(8, '\0'), {16, 1}, 3, {b.Short(320, std::vector<uint32_t>(3 * 65536, 0x8000))}),
       "1 sample(s) of 16 bits with PhotometricInterpretation 3", iefSampleLayout},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "page.tif";
    testsupport::WriteFileBytes(file, c.bytes);
    int status = 0;
    const std::string libtiff =
        testsupport::RunCommand("tiffinfo -D " + testsupport::ShellQuote(file.string()) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << libtiff;
    const Outcome r = Read(c.bytes);
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("not supported"), std::string::npos) << r.message;
    EXPECT_EQ(r.failure.Kind, c.kind);
    EXPECT_EQ(r.failure.Subject, c.subject);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
  }
}

// What libtiff writes and this reader does not read fails saying what it
// is: a BigTIFF file (tiffcp -8), a page of separate planes in tiles
// (tiffcp -p separate -t), compressions it does not decode (tiffcp -c lzma,
// zstd, webp), of a picture that loads as libtiff first wrote it. Its
// damaged copy (LZW codes made nonsense) fails as damaged.
TEST(TiffBounds, BigTiffAndTiledSeparatePlanesFailSayingSo) {
  if (!testsupport::HaveTool("tiffcp")) GTEST_SKIP() << "libtiff-tools missing";
  std::string rgb;
  for (int i = 0; i < 16 * 8 * 3; ++i) rgb += char(i * 7);
  testsupport::TempDir dir;
  const fs::path classic = dir / "classic.tif";
  testsupport::WriteFileBytes(classic, OneStrip(16, 8, 1, rgb, {8, 3}, 2));
  ASSERT_FALSE(Read(testsupport::ReadFileBytes(classic)).aborted);
  const struct {
    const char* options;
    const char* says;
    TIEFailureKind kind;
    const char* subject = "";
    bool damage = false;  // the LZW codes after the strip's first four bytes made nonsense
  } cases[] = {
      {"-8", "TIFF: BigTIFF files (version 43, with 64-bit offsets) are not read", iefBigTIFF},
      {"-8 -t", "TIFF: BigTIFF files (version 43, with 64-bit offsets) are not read", iefBigTIFF},
      {"-p separate -t", "TIFF page of separate planes in tiles: not supported", iefPlanesInTiles},
      {"-c lzma", "TIFF: compression 34925 (LZMA) is not read", iefCompression, "LZMA"},
      {"-c zstd", "TIFF: compression 50000 (Zstandard) is not read", iefCompression, "Zstandard"},
      {"-c webp", "TIFF: compression 50001 (WebP) is not read", iefCompression, "WebP"},
      {"-c lzw", "TIFF: strip 1 of 1: the LZW data do not decode", iefDamaged, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path made = dir / "made.tif";
    ASSERT_TRUE(testsupport::RunSucceeds(std::string("tiffcp ") + c.options + " " +
                                         testsupport::ShellQuote(classic.string()) + " " +
                                         testsupport::ShellQuote(made.string())));
    std::string bytes = testsupport::ReadFileBytes(made);
    // libtiff writes the strip first, at byte 8.
    if (c.damage)
      for (size_t i = 12; i < 40 && i < bytes.size(); ++i) bytes[i] = char(0xFF);
    const Outcome r = Read(bytes);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.message.rfind(c.says, 0), 0u) << r.message;
    EXPECT_EQ(r.failure.Kind, c.kind);
    EXPECT_EQ(r.failure.Subject, c.subject);
    if (!c.damage) {
      EXPECT_EQ(r.message, c.says);
      // A page of a kind not read is refused before anything is made of it.
      EXPECT_EQ(r.width, 0);
    }
  }
  // Floating-point samples (as Pillow writes a picture of mode F) and
  // complex ones, which read as integers would be noise; libtiff's RGBA
  // reading refuses them too. A colour page lists the format once a sample
  // (as ImageMagick writes it), which three samples put out of line.
  const struct {
    uint32_t format;
    uint32_t bits;
    uint32_t samples;
    const char* message;
    TIEFailureKind kind;
  } numbers[] = {
      {3, 16, 1, "TIFF: floating-point samples are not read", iefFloatSamples},
      {3, 32, 1, "TIFF: floating-point samples are not read", iefFloatSamples},
      {3, 32, 3, "TIFF: floating-point samples are not read", iefFloatSamples},
      {5, 16, 1, "TIFF: complex samples are not read", iefComplexSamples},
      {6, 32, 3, "TIFF: complex samples are not read", iefComplexSamples},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE("SampleFormat " + std::to_string(n.format) + ", " + std::to_string(n.samples) + " samples of " +
                 std::to_string(n.bits) + " bits");
    const Outcome r =
        Read(OneStrip(4, 3, 1, std::string(4 * 3 * n.samples * n.bits / 8, '\x3c'), {n.bits, n.samples},
                      n.samples == 3 ? 2 : 1, {Builder(false).Short(339, std::vector<uint32_t>(n.samples, n.format))}));
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.message, n.message);
    EXPECT_EQ(r.failure.Kind, n.kind);
    EXPECT_EQ(r.width, 0);
  }
}

// One sample a pixel stored as separate planes is the same bytes as stored
// chunky: such pages show what libtiff shows (tiff2rgba's RGB copy, as
// Pillow decodes it; Pillow itself takes planar 4-bit samples for bytes).
TEST(TiffBounds, OneSampleInSeparatePlanesIsThePicture) {
  if (!testsupport::HavePil() || !testsupport::HaveTool("tiff2rgba")) GTEST_SKIP() << "Pillow or libtiff-tools missing";
  const Builder b(false);
  std::string nibbles;
  for (int i = 0; i < 6 * 4 / 2; ++i) nibbles += char(((i * 3) & 15) << 4 | ((i * 5 + 1) & 15));
  std::string bits;
  for (int i = 0; i < 4; ++i) bits += char(0xA5 ^ (i * 0x11));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"4-bit grey", OneStrip(6, 4, 1, nibbles, {4, 1}, 1, {b.Short(284, {2})})},
      {"4-bit palette", OneStrip(6, 4, 1, nibbles, {4, 1}, 3, {b.Short(284, {2}), b.Short(320, [] {
                                   std::vector<uint32_t> map;
                                   for (uint32_t c = 0; c < 3; ++c)
                                     for (uint32_t i = 0; i < 16; ++i) map.push_back(257 * ((i * 16 + c * 77) & 255));
                                   return map;
                                 }())})},
      {"bilevel", OneStrip(7, 4, 1, bits, {1, 1}, 1, {b.Short(284, {2})})},
  };
  testsupport::TempDir dir;
  std::vector<fs::path> files;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const fs::path page = dir / ("page" + std::to_string(i) + ".tif");
    testsupport::WriteFileBytes(page, cases[i].bytes);
    files.push_back(dir / ("rgb" + std::to_string(i) + ".tif"));
    int status = 0;
    const std::string said = testsupport::RunCommand("tiff2rgba -n " + testsupport::ShellQuote(page.string()) + " " +
                                                         testsupport::ShellQuote(files.back().string()) + " 2>&1",
                                                     &status);
    ASSERT_EQ(status, 0) << said;
  }
  const auto pil = testsupport::PilDecodeFiles(files);
  ASSERT_EQ(pil.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(pil[i].ok) << pil[i].error;
    const Outcome r = Read(cases[i].bytes);
    ASSERT_FALSE(r.aborted) << r.message;
    ASSERT_EQ(r.width, pil[i].width);
    ASSERT_EQ(r.height, pil[i].height);
    for (int32_t y = 0; y < r.height; ++y)
      for (int32_t x = 0; x < r.width; ++x) {
        const TRGB c = IEGetPixelRGB(*r.bitmap, x, y);
        const uint8_t* want = pil[i].Rgba(x, y);
        EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{want[0], want[1], want[2]}))
            << x << "," << y;
      }
  }
}

}  // namespace
