// The camera-raw reader against LibRaw's own tools (raw-identify, dcraw_emu)
// on files written here: a tiny DNG made with the TIFF builder (an RGB
// thumbnail as IFD 0, a 16-bit RGGB filter-array image as its sub-IFD) and
// a hand-built Canon CIFF heap; the straightening against its mapping
// evaluated here.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/ieraw.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/dcrawemu.h"
#include "tests/imaging/formats/dngtest.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/testsupport.h"

namespace {

using namespace pixeltest;
using dngtest::Dng;
using testsupport::ShellQuote;

// ---- fixtures ----------------------------------------------------------------------

// A JPEG of a w x h gradient made by cjpeg.
std::string Jpeg(const testsupport::TempDir& dir, int32_t w, int32_t h) {
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int32_t i = 0; i < w * h; ++i) ppm += {char(i * 5), char(100), char(255 - i)};
  testsupport::WriteFileBytes(dir / "j.ppm", ppm);
  int status = 0;
  return testsupport::RunCommand("cjpeg -quality 90 " + ShellQuote((dir / "j.ppm").string()), &status);
}

// Canon CIFF, little-endian: a 26-byte header, then heaps whose last four
// bytes hold the offset of their record table (from the heap's start).
struct CiffRecord {
  uint16_t tag;
  std::string data;     // out of line; for storage type 1 the record's 8 bytes
  std::string subHeap;  // a sub-heap's bytes instead of data
};

std::string LE16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string LE32(uint32_t v) { return LE16(v & 0xFFFF) + LE16(v >> 16); }

std::string CiffHeap(const std::vector<CiffRecord>& records, uint32_t countOverride = 0) {
  std::string body, table;
  for (const CiffRecord& r : records) {
    if (r.tag >> 14 == 1) {
      std::string d = r.data;
      d.resize(8, '\0');
      table += LE16(r.tag) + d;
      continue;
    }
    const std::string& d = r.subHeap.empty() ? r.data : r.subHeap;
    table += LE16(r.tag) + LE32(uint32_t(d.size())) + LE32(uint32_t(body.size()));
    body += d;
  }
  const uint32_t tableAt = uint32_t(body.size());
  return body + LE16(countOverride ? countOverride : uint32_t(records.size())) + table + LE32(tableAt);
}

std::string Ciff(const std::string& heap) {
  return "II" + LE32(26) + "HEAPCCDR" + LE32(0x00010002) + std::string(8, '\0') + heap;
}

std::vector<uint16_t> kShotInfo = {18, 0, 160, 250, 6, 7, 8, 9};
std::vector<uint16_t> kSettings = {92, 2, 0, 4, 0, 1};

std::string Words(const std::vector<uint16_t>& v) {
  std::string s;
  for (uint16_t w : v) s += LE16(w);
  return s;
}

// Texts, sizes, sensor size (so that LibRaw identifies it), the two arrays
// and two JPEGs, the texts and arrays in a sub-heap.
std::string CanonCiff(const std::string& bigJpeg, const std::string& smallJpeg) {
  const std::string sub = CiffHeap({
      {0x0805, std::string("A test picture") + '\0', ""},
      {0x080A, std::string("Canon\0Canon PowerShot G2\0", 25), ""},
      {0x080B, std::string("Firmware 1.0") + '\0', ""},
      {0x1810, LE32(64) + LE32(48) + LE32(0x3F800000) + LE32(0), ""},
      {0x1031, LE16(0) + LE16(64) + LE16(48) + std::string(28, '\0'), ""},
      {0x102A, Words(kShotInfo), ""},
      {0x102D, Words(kSettings), ""},
  });
  return Ciff(CiffHeap({{0x2007, bigJpeg, ""}, {0x300A, "", sub}, {0x2008, smallJpeg, ""}}));
}

Outcome Load(const std::string& bytes, TIEBitmap& bitmap, TIOParamsVals& params, bool preview = false) {
  return RunReader(Bytes(bytes.begin(), bytes.end()),
                   [&](TStream& s, TIECodecProgress& p) { ReadCameraRawStream(s, bitmap, params, preview, p); });
}

// ---- the CIFF walk -------------------------------------------------------------------

TEST(CIFFWalk, ReadsTextsSizesMakerNotesAndTheSmallestJpeg) {
  if (!testsupport::HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
  testsupport::TempDir dir;
  const std::string big = Jpeg(dir, 40, 32), small = Jpeg(dir, 16, 8);
  const std::string file = CanonCiff(big, small);
  TIOParamsVals params;
  TBytesStream s(Bytes(file.begin(), file.end()));
  ASSERT_TRUE(IEReadCIFFMetadata(s, params));
  EXPECT_EQ(params.ExifImageDescription, "A test picture");
  EXPECT_EQ(params.ExifMake, "Canon");
  EXPECT_EQ(params.ExifModel, "Canon PowerShot G2");
  EXPECT_EQ(params.ExifSoftware, "Firmware 1.0");
  EXPECT_EQ(params.ExifImageWidth(), 64);
  EXPECT_EQ(params.ExifImageHeight(), 48);
  ASSERT_TRUE(params.ExifThumbnail);
  EXPECT_EQ(params.ExifThumbnail->GetWidth(), 16);
  EXPECT_EQ(params.ExifThumbnail->GetHeight(), 8);
  // The maker note: entries 1 and 4 holding the arrays.
  const TTIFFDirectory& ifd = params.ExifMakerNote.IFD();
  ASSERT_EQ(ifd.Entries.size(), 2u);
  EXPECT_EQ(ifd.Entries[0].Tag, 1);
  EXPECT_EQ(ifd.Entries[1].Tag, 4);
  EXPECT_EQ(ifd.Entries[0].Count, kSettings.size());
  EXPECT_EQ(ifd.Entries[1].Count, kShotInfo.size());
  const auto* data = static_cast<const uint8_t*>(params.ExifMakerNote.TagStream().Memory());
  const uint32_t at = ifd.Entries[1].Value;
  for (size_t i = 0; i < kShotInfo.size(); ++i)
    EXPECT_EQ(data[at + 2 * i] | data[at + 2 * i + 1] << 8, kShotInfo[i]) << i;
}

// A damaged heap ends the walk without a crash, a hang or a read outside the
// file, and what was read before stays.
TEST(CIFFWalk, DamagedHeapsEndTheWalk) {
  const std::string make = std::string("Canon\0Model\0", 12);
  // A heap whose 200 records each name the heap itself as a sub-heap.
  std::string loop;
  {
    std::string table;
    for (int i = 0; i < 200; ++i) table += LE16(0x300A) + LE32(0) + LE32(0);
    const std::string heap = LE16(200) + table + LE32(0);
    loop = Ciff(heap);
    // Each record: the whole heap (size = length), offset 0.
    for (int i = 0; i < 200; ++i) {
      const size_t rec = 26 + 2 + 10 * size_t(i);
      const std::string size = LE32(uint32_t(heap.size()));
      loop.replace(rec + 2, 4, size);
    }
  }
  // Nested sub-heaps, each slightly smaller than its parent, 100 deep.
  std::string deep = CiffHeap({{0x080A, make, ""}});
  for (int i = 0; i < 100; ++i) deep = CiffHeap({{0x300A, "", deep}, {0x080A, make, ""}});
  struct Case {
    const char* name;
    std::string bytes;
    const char* model;
  } cases[] = {
      {"65535 records, two present", Ciff(CiffHeap({{0x080A, make, ""}, {0x0805, "x", ""}}, 65535)), "Model"},
      {"sub-heaps naming their own heap", loop, ""},
      {"sub-heaps 100 deep", Ciff(deep), "Model"},
      {"text without terminator", Ciff(CiffHeap({{0x080A, "CanonModel", ""}})), ""},
      {"record past the end",
       Ciff(CiffHeap({{0x080A, make, ""}}).substr(0, 8) + LE16(1) + LE16(0x0805) + LE32(1000000) + LE32(0) + LE32(8)),
       ""},
      {"table offset past the end", Ciff(LE32(0x7FFFFFF0)), ""},
      {"header length past the end", "II" + LE32(0xFFFFFF00) + "HEAPCCDR" + std::string(20, '\0'), ""},
      {"in-record text", Ciff(CiffHeap({{0x480A, std::string("Ab\0Cdefg", 8), ""}})), "Cdefg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParamsVals params;
    TBytesStream s(Bytes(c.bytes.begin(), c.bytes.end()));
    EXPECT_TRUE(IEReadCIFFMetadata(s, params));
    EXPECT_EQ(params.ExifModel, c.model);
    EXPECT_LE(params.ExifMake.size(), 10u);
  }
}

// ---- identification -----------------------------------------------------------------

TEST(CameraRawSniff, LibRawIdentifiesDngAndCiffButNotPlainTiff) {
  if (!testsupport::HaveTool("tiffcp") || !testsupport::HaveTool("cjpeg"))
    GTEST_SKIP() << "libtiff-tools or cjpeg missing";
  testsupport::TempDir dir;
  // A plain RGB TIFF made by tiffcp from one we write.
  tiffbuild::Builder b(false);
  const uint32_t at = b.Append(std::string(4 * 4 * 3, '\x60'));
  b.SetFirstIFD(
      b.AddIFD({b.Long(256, {4}), b.Long(257, {4}), b.Short(258, {8, 8, 8}), b.Short(259, {1}), b.Short(262, {2}),
                b.Long(273, {at}), b.Short(277, {3}), b.Long(278, {4}), b.Long(279, {48})}));
  testsupport::WriteFileBytes(dir / "in.tif", b.Bytes());
  ASSERT_TRUE(testsupport::RunSucceeds("tiffcp -c lzw " + ShellQuote((dir / "in.tif").string()) + " " +
                                       ShellQuote((dir / "plain.tif").string())));
  const std::string plain = testsupport::ReadFileBytes(dir / "plain.tif");
  struct Case {
    const char* name;
    std::string bytes;
    bool raw;
  } cases[] = {
      {"DNG", Dng(32, 24, 8), true},
      {"CIFF", CanonCiff(Jpeg(dir, 16, 16), Jpeg(dir, 8, 8)), true},
      {"plain TIFF", plain, false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBytesStream s(Bytes(c.bytes.begin(), c.bytes.end()));
    s.SetPosition(0);
    EXPECT_EQ(IsCameraRawStream(s), c.raw);
    EXPECT_EQ(s.Position(), 0);
  }
}

// raw-identify's sizes: the output is LibRaw's size less the trimmed border.
TEST(CameraRawRead, SizesAgreeWithRawIdentify) {
  if (!dcrawemu::Available()) GTEST_SKIP() << "libraw-bin is not installed";
  testsupport::TempDir dir;
  const std::string dng = Dng(40, 30, 10);
  testsupport::WriteFileBytes(dir / "a.dng", dng);
  int status = 0;
  const std::string out = testsupport::RunCommand("raw-identify -v " + ShellQuote((dir / "a.dng").string()), &status);
  const size_t at = out.find("Output size: ");
  ASSERT_NE(at, std::string::npos) << out;
  int32_t w = 0, h = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "Output size: %d x %d", &w, &h), 2) << out;
  TIEBitmap bitmap;
  TIOParamsVals params;
  ASSERT_FALSE(Load(dng, bitmap, params, true).aborted);
  EXPECT_EQ(params.Width, w - 2);
  EXPECT_EQ(params.Height, h - 2);
  EXPECT_EQ(params.RawCameraName, "Duplexion Test Sensor");
  EXPECT_EQ(params.DpiX(), 300);
  ASSERT_FALSE(Load(dng, bitmap, params).aborted);
  EXPECT_EQ(bitmap.GetWidth(), w - 2);
  EXPECT_EQ(bitmap.GetHeight(), h - 2);
}

TEST(CameraRawRead, OutputFormatFollowsNativePixelFormatAndHalfSizeHalves) {
  const std::string dng = Dng(40, 30);
  struct Case {
    bool native, half;
    TIEPixelFormat format;
    int32_t bits, width, height;
  } cases[] = {
      {false, false, ie24RGB, 8, 38, 28}, {true, false, ieRGB48, 16, 38, 28}, {false, true, ie24RGB, 8, 20, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.native) + std::to_string(c.half));
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = c.native;
    params.RawDecodeHalfSize = c.half;
    const Outcome r = Load(dng, bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw);
    EXPECT_EQ(bitmap.GetPixelFormat(), c.format);
    EXPECT_EQ(params.BitsPerSample, c.bits);
    EXPECT_EQ(params.SamplesPerPixel, 3);
    EXPECT_EQ(bitmap.GetWidth(), c.width);
    EXPECT_EQ(bitmap.GetHeight(), c.height);
  }
}

// LibRaw's linear 16-bit output for the same file and options, put through
// the white point and table evaluated by the oracle, trimmed by one pixel.
TEST(CameraRawRead, PixelsMatchDcrawEmuWithTheWhitePointAndGammaApplied) {
  if (!dcrawemu::Available()) GTEST_SKIP() << "libraw-bin is not installed";
  testsupport::TempDir dir;
  const std::string dng = Dng(32, 24);  // LibRaw takes nothing under 22 pixels
  const dcrawemu::Picture expected = dcrawemu::Expected(dir, "p.dng", dng);
  ASSERT_TRUE(expected.failure.empty()) << expected.failure;
  TIEBitmap bitmap;
  TIOParamsVals params;
  ASSERT_FALSE(Load(dng, bitmap, params).aborted);
  ASSERT_EQ(bitmap.GetWidth(), expected.width - 2);
  ASSERT_EQ(bitmap.GetHeight(), expected.height - 2);
  for (int32_t y = 1; y < expected.height - 1; ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y - 1));
    for (int32_t x = 1; x < expected.width - 1; ++x)
      for (int32_t c = 0; c < 3; ++c)
        ASSERT_EQ(row[3 * (x - 1) + 2 - c], expected.At(x, y)[c]) << x << "," << y << " channel " << c;
  }
}

TEST(CameraRawRead, EmbeddedPreviewModeReturnsThePreviewAndKeepsTheOption) {
  TIEBitmap bitmap;
  TIOParamsVals params;
  params.SetRawUseEmbeddedPreview(true);
  ASSERT_FALSE(Load(Dng(40, 30, 20), bitmap, params).aborted);
  EXPECT_TRUE(params.RawUseEmbeddedPreview());
  EXPECT_EQ(bitmap.GetWidth(), 20);
  EXPECT_EQ(bitmap.GetHeight(), 15);
  EXPECT_EQ(RGBOf(bitmap).substr(0, 6), std::string({char(120), char(0), char(20), char(127), char(9), char(23)}));
  // Without an embedded preview the file is decoded.
  TIEBitmap full;
  TIOParamsVals fullParams;
  fullParams.SetRawUseEmbeddedPreview(true);
  ASSERT_FALSE(Load(Dng(40, 30), full, fullParams).aborted);
  EXPECT_TRUE(fullParams.RawUseEmbeddedPreview());
  EXPECT_EQ(full.GetWidth(), 38);
}

// The open point decided: the resolution of the TIFF tags is kept; the
// library's default stands only where there is none.
TEST(CameraRawRead, ResolutionComesFromTheTiffTags) {
  struct Case {
    uint32_t dpi, unit;
    int32_t expected;
  } cases[] = {{240, 2, 240}, {100, 3, 254}, {0, 2, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    TIEBitmap bitmap;
    TIOParamsVals params;
    ASSERT_FALSE(Load(Dng(32, 24, 8, c.dpi, c.unit), bitmap, params, true).aborted);
    EXPECT_EQ(params.DpiX(), c.expected);
    EXPECT_EQ(params.DpiY(), c.expected);
  }
}

// Matching the preview's colours pulls each channel's mean towards the thumbnail's.
TEST(CameraRawRead, MatchPreviewColorsFollowsTheThumbnail) {
  auto means = [](TIEBitmap& b) {
    std::array<double, 3> m{0, 0, 0};
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
      const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
      for (int32_t x = 0; x < b.GetWidth(); ++x)
        for (int32_t c = 0; c < 3; ++c) m[size_t(c)] += row[3 * x + c];
    }
    for (double& v : m) v /= double(b.GetWidth()) * b.GetHeight();
    return m;
  };
  const std::string dng = Dng(40, 30, 20);
  TIEBitmap plain, matched;
  TIOParamsVals plainParams, matchedParams;
  matchedParams.RawMatchPreviewColors = true;
  ASSERT_FALSE(Load(dng, plain, plainParams).aborted);
  ASSERT_FALSE(Load(dng, matched, matchedParams).aborted);
  ASSERT_TRUE(matchedParams.ExifThumbnail && !matchedParams.ExifThumbnail->IsEmpty());
  const auto a = means(plain), b = means(matched), t = means(*matchedParams.ExifThumbnail);
  for (size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_LT(std::abs(b[c] - t[c]), std::abs(a[c] - t[c]));
    EXPECT_NEAR(b[c], t[c], 12);
  }
}

// A CIFF file through the reader: its texts and the smallest JPEG, which the
// preview mode returns; without JPEGs the thumbnail stays empty.
TEST(CameraRawRead, CiffMetadataAndPreviewThroughTheReader) {
  if (!testsupport::HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
  testsupport::TempDir dir;
  const std::string file = CanonCiff(Jpeg(dir, 40, 32), Jpeg(dir, 16, 8));
  TIEBitmap bitmap;
  TIOParamsVals params;
  ASSERT_FALSE(Load(file, bitmap, params, true).aborted);
  EXPECT_EQ(params.ExifModel, "Canon PowerShot G2");
  EXPECT_EQ(params.Width, 62);
  ASSERT_TRUE(params.ExifThumbnail);
  EXPECT_EQ(params.ExifThumbnail->GetWidth(), 16);
  TIEBitmap preview;
  TIOParamsVals previewParams;
  previewParams.SetRawUseEmbeddedPreview(true);
  ASSERT_FALSE(Load(file, preview, previewParams).aborted);
  EXPECT_EQ(preview.GetWidth(), 16);
  EXPECT_EQ(preview.GetHeight(), 8);
  EXPECT_TRUE(previewParams.RawUseEmbeddedPreview());
  TIOParamsVals bare;
  const std::string noJpeg = Ciff(CiffHeap({{0x080A, std::string("Canon\0X\0", 8), ""}}));
  TBytesStream t(Bytes(noJpeg.begin(), noJpeg.end()));
  ASSERT_TRUE(IEReadCIFFMetadata(t, bare));
  EXPECT_TRUE(!bare.ExifThumbnail || bare.ExifThumbnail->IsEmpty());
}

// Bad input ends in the abort flag: never an exception out of the reader.
// The DNG is cut at each of its directories and every 97 bytes; a cut file
// either aborts or decodes to a picture of the header's size.
TEST(CameraRawRead, BadInputAborts) {
  const std::string dng = Dng(40, 30, 10);
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"not raw", std::string(300, 'x')},
      {"plain header", std::string("II*\0\10\0\0\0", 8)},
  };
  std::vector<size_t> cuts;
  const size_t ifd0 = uint8_t(dng[4]) | uint8_t(dng[5]) << 8;
  cuts.push_back(ifd0);
  cuts.push_back(ifd0 + 2);
  for (size_t e = ifd0 + 2; e + 12 <= dng.size(); e += 12)
    if (uint8_t(dng[e]) == 0x4A && uint8_t(dng[e + 1]) == 0x01) {  // tag 330: the raw image's directory
      const size_t sub = uint8_t(dng[e + 8]) | uint8_t(dng[e + 9]) << 8;
      cuts.push_back(sub);
      cuts.push_back(sub + 2 + 12 * 5);
      break;
    }
  for (size_t cut = 8; cut < dng.size(); cut += 97) cuts.push_back(cut);
  for (size_t cut : cuts) cases.emplace_back("cut at " + std::to_string(cut), dng.substr(0, cut));
  ASSERT_GE(cases.size(), 10u);
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(bytes, bitmap, params);
    EXPECT_FALSE(r.threw);
    if (name.rfind("cut", 0) != 0) {
      EXPECT_TRUE(r.aborted);
    }
    if (!r.aborted) {
      EXPECT_EQ(bitmap.GetWidth(), 38);
    }
  }
}

// A raw directory that claims 60000 x 40000 pixels over a few kilobytes is
// refused before LibRaw allocates its buffers.
TEST(CameraRawRead, ClaimedSizesPassTheAllocationGate) {
  std::string dng = Dng(40, 30, 10);
  auto patch = [&](uint16_t tag, uint32_t from, uint32_t to) {
    const std::string entry = LE16(tag) + LE16(4) + LE32(1) + LE32(from);
    const size_t at = dng.find(entry);
    ASSERT_NE(at, std::string::npos);
    dng.replace(at + 8, 4, LE32(to));
  };
  patch(256, 40, 60000);
  patch(257, 30, 40000);
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = Load(dng, bitmap, params);
  EXPECT_FALSE(r.threw);
  EXPECT_TRUE(r.aborted);
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(CameraRawRead, ProgressReportsTheStages) {
  TIEBitmap bitmap;
  TIOParamsVals params;
  std::vector<int32_t> events;
  const std::string dng = Dng(32, 24);
  TBytesStream s(Bytes(dng.begin(), dng.end()));
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  progress.OnProgress = [&](TObject*, int32_t percent) { events.push_back(percent); };
  ReadCameraRawStream(s, bitmap, params, false, progress);
  EXPECT_FALSE(aborting);
  EXPECT_EQ(events, (std::vector<int32_t>{70, 85, 90, 100}));
}

// ---- straightening --------------------------------------------------------------------

// The mapping as the reader's documentation gives it, evaluated here on a
// synthetic picture whose row 0 is black outside columns 3 to 9.
TEST(Fuji45, StraighteningFollowsTheMapping) {
  const int32_t W = 14, H = 9;
  TIEBitmap b;
  b.Allocate(W, H, ie24RGB);
  auto value = [](int32_t x, int32_t y, int32_t k) { return uint8_t(1 + (x * 17 + y * 29 + k * 7) % 250); };
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < W; ++x)
      for (int32_t k = 0; k < 3; ++k) row[3 * x + k] = (y == 0 && (x < 3 || x > 9)) ? 0 : value(x, y, k);
  }
  const int32_t f = 3, l = 10, gw = l - 1, nw = 2 * gw, nh = 2 * W - 2 * f - 4;
  std::vector<int32_t> grid(size_t(gw * nh * 3), 0);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const int32_t r = y + x - l + 6, c = (x + l - 1 - y - 1) / 2;
      if (r >= 0 && r < nh && c >= 0 && c < gw)
        for (int32_t k = 0; k < 3; ++k) {
          const uint8_t v = (y == 0 && (x < 3 || x > 9)) ? 0 : value(x, y, k);
          grid[size_t((r * gw + c) * 3 + k)] = v;
        }
    }
  auto g = [&](int32_t r, int32_t c, int32_t k) { return grid[size_t((r * gw + c / 2) * 3 + k)]; };
  ASSERT_TRUE(IEStraightenFuji45(b));
  ASSERT_EQ(b.GetWidth(), nw);
  ASSERT_EQ(b.GetHeight(), nh);
  for (int32_t r = 0; r < nh; ++r) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(r));
    for (int32_t c = 0; c < nw; ++c)
      for (int32_t k = 0; k < 3; ++k) {
        const bool direct = (r + c) % 2 == 0 || r == 0 || r == nh - 1 || c == 0 || c == nw - 1;
        const int32_t expected =
            direct ? g(r, c, k) : (g(r - 1, c, k) + g(r + 1, c, k) + g(r, c - 1, k) + g(r, c + 1, k)) >> 2;
        ASSERT_EQ(row[3 * c + k], expected) << r << "," << c;
      }
  }
}

TEST(Fuji45, RowZeroAllBlackIsRefusedAndLeavesTheBitmap) {
  TIEBitmap b;
  b.Allocate(8, 6, ie24RGB);
  for (int32_t y = 0; y < 6; ++y) std::memset(b.GetScanline(y), y == 0 ? 0 : 90, 24);
  EXPECT_FALSE(IEStraightenFuji45(b));
  EXPECT_EQ(b.GetWidth(), 8);
  EXPECT_EQ(b.GetHeight(), 6);
  // One lit pixel in column 2: 2 (l - 1) wide, 2 W - 2 f - 4 high.
  static_cast<uint8_t*>(b.GetScanline(0))[3 * 2] = 1;
  ASSERT_TRUE(IEStraightenFuji45(b));
  EXPECT_EQ(b.GetWidth(), 4);
  EXPECT_EQ(b.GetHeight(), 8);
}

}  // namespace
