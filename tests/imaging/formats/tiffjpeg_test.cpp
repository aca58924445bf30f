// TIFF pages whose strips or tiles are JPEG data (new style, with and
// without shared tables, and old style) and EXIF thumbnails, decoded
// through ReadTIFFStream and checked against djpeg and exiftool; pages of
// every photometric that takes JPEG data, made by ImageMagick, tiffcp and
// cjpeg, checked against libtiff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieexif.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/imaging/formats/tiffpages.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

using testsupport::Raster;
using namespace tiffpages;

namespace {

Raster Picture(int w, int h) {
  Raster r{w, h, 3, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      r.pixels.insert(r.pixels.end(), {uint8_t(x * 9), uint8_t(y * 13), uint8_t(200 - x * 3)});
  return r;
}

void ExpectRaster(TIEBitmap& b, const Raster& want, int x0 = 0, int y0 = 0) {
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      const uint8_t* px = want.At(x, y);
      ASSERT_EQ(Pixel(b, x0 + x, y0 + y), Rgb(px[0], px[1], px[2])) << "pixel " << x << "," << y;
    }
}

// Splits a JPEG into its tables (SOI, DQT, DHT, EOI) and the rest without them.
void SplitTables(const std::string& jpeg, std::string& tables, std::string& image) {
  tables = "\xFF\xD8";
  image = "\xFF\xD8";
  size_t pos = 2;
  while (pos + 4 <= jpeg.size()) {
    const uint8_t code = uint8_t(jpeg[pos + 1]);
    if (code == 0xDA) break;
    const size_t len = (size_t(uint8_t(jpeg[pos + 2])) << 8) | uint8_t(jpeg[pos + 3]);
    (code == 0xDB || code == 0xC4 ? tables : image) += jpeg.substr(pos, len + 2);
    pos += len + 2;
  }
  image += jpeg.substr(pos);
  tables += "\xFF\xD9";
}

TEST(TiffDecode, JpegStripsAndTilesMatchDjpeg) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  // Two strips of 16 rows, with and without shared tables.
  const int w = 24, h = 32;
  std::vector<std::string> jpegs;
  std::vector<Raster> truth;
  for (int s = 0; s < 2; ++s) {
    Raster part = Picture(w, 16);
    for (size_t i = 0; i < part.pixels.size(); i += 3) part.pixels[i + 1] = uint8_t(part.pixels[i + 1] + s * 100);
    jpegs.push_back(testsupport::Cjpeg(part, {"-quality", "90"}));
    truth.push_back(testsupport::DjpegBytes(jpegs.back()));
  }
  for (bool withTables : {false, true}) {
    SCOPED_TRACE(withTables ? "JPEGTables" : "whole JPEGs");
    Page p;
    p.w = w;
    p.h = h;
    p.spp = 3;
    p.photometric = 6;
    p.compression = 7;
    p.rowsPerStrip = 16;
    if (withTables) {
      std::string tables, image0, image1;
      SplitTables(jpegs[0], tables, image0);
      std::string unusedTables;
      SplitTables(jpegs[1], unusedTables, image1);
      ASSERT_EQ(tables, unusedTables) << "cjpeg writes the same tables at the same quality";
      p.strips = {image0, image1};
      p.extra = {Builder(false).Bytes(347, 7, tables)};
    } else {
      p.strips = jpegs;
    }
    Loaded r = Load(Build(p));
    EXPECT_FALSE(r.aborted);
    ASSERT_EQ(r.bitmap->GetWidth(), w);
    ASSERT_EQ(r.bitmap->GetHeight(), h);
    ExpectRaster(*r.bitmap, truth[0], 0, 0);
    ExpectRaster(*r.bitmap, truth[1], 0, 16);
  }

  // One 16 x 16 tile on a 10 x 12 page: the visible part of the tile.
  const std::string tile = testsupport::Cjpeg(Picture(16, 16));
  Raster tileTruth = testsupport::DjpegBytes(tile);
  Page t;
  t.w = 10;
  t.h = 12;
  t.spp = 3;
  t.photometric = 6;
  t.compression = 7;
  t.tileW = 16;
  t.tileL = 16;
  t.strips = {tile};
  Loaded r = Load(Build(t));
  EXPECT_FALSE(r.aborted);
  ASSERT_EQ(r.bitmap->GetWidth(), 10);
  Raster visible{10, 12, 3, {}};
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 10; ++x)
      visible.pixels.insert(visible.pixels.end(), tileTruth.At(x, y), tileTruth.At(x, y) + 3);
  ExpectRaster(*r.bitmap, visible);
}

TEST(TiffDecode, RgbJpegWithTablesIsTakenWithoutColourTransform) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  // cjpeg -rgb stores red, green and blue as they are.
  const std::string jpeg = testsupport::Cjpeg(Picture(16, 8), {"-rgb", "-quality", "95"});
  const Raster truth = testsupport::DjpegBytes(jpeg);
  std::string tables, image;
  SplitTables(jpeg, tables, image);
  Page p;
  p.w = 16;
  p.h = 8;
  p.spp = 3;
  p.photometric = 2;
  p.compression = 7;
  p.strips = {image};
  p.extra = {Builder(false).Bytes(347, 7, tables)};
  Loaded r = Load(Build(p));
  EXPECT_FALSE(r.aborted);
  ExpectRaster(*r.bitmap, truth);
}

TEST(TiffDecode, OldStyleJpegPages) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  const std::string jpeg = testsupport::Cjpeg(Picture(20, 12));
  const Raster truth = testsupport::DjpegBytes(jpeg);
  // The whole JPEG named by JPEGInterchangeFormat, without strip byte counts and without size tags.
  Builder b(false);
  const uint32_t at = b.Append(jpeg);
  b.SetFirstIFD(
      b.AddIFD({b.Short(259, {6}), b.Short(262, {6}), b.Long(513, {at}), b.Long(514, {uint32_t(jpeg.size())})}));
  auto s = StreamOf(b.Bytes());
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  int32_t pages = 0;
  TIEMask* mask = nullptr;
  TIEBitmap bitmap;
  ReadTIFFStream(&bitmap, *s, pages, params, progress, false, mask, false, false, true, false);
  EXPECT_FALSE(aborting);
  ASSERT_EQ(bitmap.GetWidth(), 20);
  ExpectRaster(bitmap, truth);
  EXPECT_EQ(params.TIFFCompression, itcOldJPEG);

  // The writer's old-style page (headers at JPEGInterchangeFormat, the scan as the strip) reads back.
  TMemoryStream tiff;
  TIOParamsVals meta;
  TIECodecProgress wp;
  WriteTIFFStream(tiff, false, nullptr, meta, wp);
  TIOParamsVals thumb;
  thumb.SetImageIndex(1);
  thumb.TIFFCompression = itcOldJPEG;
  tiff.SetPosition(0);
  auto picture = testsupport::BitmapOfRaster(Picture(32, 24));
  ASSERT_EQ(WriteTIFFStream(tiff, true, picture.get(), thumb, wp), 2);
  Loaded r = Load(tiffbuild::BytesOf(tiff), [](TIOParamsVals& v) { v.TIFFImageIndex = 1; });
  EXPECT_FALSE(r.aborted);
  ASSERT_EQ(r.bitmap->GetWidth(), 32);
  ASSERT_EQ(r.bitmap->GetHeight(), 24);
  // The page's JPEG, as djpeg decodes it.
  const std::string written = tiffbuild::BytesOf(tiff);
  const size_t soi = written.find("\xFF\xD8\xFF");
  ASSERT_NE(soi, std::string::npos);
  const size_t eoi = written.find("\xFF\xD9", soi);
  ASSERT_NE(eoi, std::string::npos);
  ExpectRaster(*r.bitmap, testsupport::DjpegBytes(written.substr(soi, eoi + 2 - soi)));
}

TEST(TiffDecode, ExifThumbnailsOfRealFilesMatchExiftoolAndDjpeg) {
  REQUIRE_SHARED_TESTDATA();
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  if (!testsupport::HaveTool("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  namespace fs = std::filesystem;
  const fs::path dir = testsupport::SharedDataDir() / "real";
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const fs::path file = entry.path();
    bool ok = false;
    const std::string thumb =
        tiffbuild::RunCommand("exiftool -b -ThumbnailImage " + testsupport::ShellQuote(file.string()), ok);
    if (!ok || thumb.size() < 4 || uint8_t(thumb[0]) != 0xFF) continue;
    const std::string orientation =
        tiffbuild::RunCommand("exiftool -n -s3 -IFD0:Orientation " + testsupport::ShellQuote(file.string()), ok);
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = testsupport::ReadFileBytes(file);
    const std::string app1 = tiffbuild::JpegApp1(bytes, std::string("Exif\0", 5));
    ASSERT_FALSE(app1.empty());
    TIOParamsVals params;
    IELoadEXIFFromAPP1(reinterpret_cast<const uint8_t*>(app1.data()), int32_t(app1.size()), params);
    ASSERT_TRUE(params.ExifThumbnail);
    ASSERT_FALSE(params.ExifThumbnail->IsEmpty());
    const Raster truth = testsupport::DjpegBytes(thumb);
    if (orientation.empty() || orientation[0] == '1') {
      ASSERT_EQ(params.ExifThumbnail->GetWidth(), truth.width);
      ASSERT_EQ(params.ExifThumbnail->GetHeight(), truth.height);
      ExpectRaster(*params.ExifThumbnail, truth);
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no real file with an EXIF thumbnail";
}

// ---- every photometric with JPEG data, against libtiff

namespace fs = std::filesystem;

// ImageMagick's own program: /usr/local/bin may hold a stand-in of that name.
const char* const kMagick = "/usr/bin/convert";

bool HaveLibtiffTools() {
  return testsupport::HaveJpegTools() && testsupport::HaveTool(kMagick) && testsupport::HaveTool("tiffcp") &&
         testsupport::HaveTool("tiffset") && testsupport::HaveTool("tiff2rgba");
}

std::string Q(const fs::path& p) { return testsupport::ShellQuote(p.string()); }

// Runs a command line; what it said, and whether it succeeded.
bool RunTool(const std::string& command, std::string* said = nullptr) {
  int status = 0;
  const std::string out = testsupport::RunCommand(command + " 2>&1", &status);
  if (said) *said = out;
  return status == 0;
}

constexpr int kPageW = 44, kPageH = 40;

// Six hues in bands across, turning grey down the page: colours that a
// conversion misapplied (Lab taken for YCbCr, inks inverted) moves far.
Raster Hues() {
  static const uint8_t hue[6][3] = {{230, 30, 20},  {220, 210, 40}, {30, 190, 50},
                                    {40, 200, 210}, {20, 60, 200},  {200, 40, 190}};
  Raster r{kPageW, kPageH, 3, {}};
  for (int y = 0; y < kPageH; ++y)
    for (int x = 0; x < kPageW; ++x)
      for (int c = 0; c < 3; ++c) {
        const int t = y * 255 / (kPageH - 1);
        r.pixels.push_back(uint8_t((hue[x * 6 / kPageW][c] * (255 - t) + 128 * t) / 255));
      }
  return r;
}

// L*, a* and b* bytes as a CIELab page stores them, in a PPM's three
// channels for cjpeg -rgb, which stores them as they are: ramps of each.
Raster LabBytes() {
  Raster r{kPageW, kPageH, 3, {}};
  for (int y = 0; y < kPageH; ++y)
    for (int x = 0; x < kPageW; ++x)
      r.pixels.insert(r.pixels.end(), {uint8_t(60 + y * 4), uint8_t(int8_t(x * 4 - 80)), uint8_t(int8_t(70 - y * 3))});
  return r;
}

// ImageMagick's page of the hues, with the options given.
std::string MagickPage(const testsupport::TempDir& dir, const std::string& options) {
  const fs::path in = dir.Write("hues.ppm", testsupport::EncodePnm(Hues())), out = dir / "magick.tif";
  std::string said;
  EXPECT_TRUE(RunTool(std::string(kMagick) + " " + Q(in) + " " + options + " " + Q(out), &said)) << said;
  return testsupport::ReadFileBytes(out);
}

// tiffcp's JPEG page of ImageMagick's uncompressed one (made with options).
std::string TiffcpPage(const testsupport::TempDir& dir, const std::string& options, const std::string& tiffcp) {
  const fs::path plain = dir.Write("plain.tif", MagickPage(dir, options + " -depth 8 -compress none")),
                 out = dir / "tiffcp.tif";
  std::string said;
  EXPECT_TRUE(RunTool("tiffcp " + tiffcp + " " + Q(plain) + " " + Q(out), &said)) << said;
  return testsupport::ReadFileBytes(out);
}

// A page of one strip of JPEG data, with extra tags.
std::string OneJpegStrip(int photometric, int compression, const std::string& jpeg, std::vector<Entry> extra = {}) {
  Page p;
  p.w = kPageW;
  p.h = kPageH;
  p.spp = 3;
  p.photometric = photometric;
  p.compression = compression;
  p.strips = {jpeg};
  p.extra = std::move(extra);
  return Build(p);
}

// An old-style CIELab page whose JPEGInterchangeFormat names `interchange`
// and whose one strip holds `scans`; without scans the page gives no byte
// counts and its strip is the interchange data, read as one stream.
std::string OldStyleLabPage(const std::string& interchange, const std::string& scans = {}) {
  Builder b(false);
  const uint32_t at = b.Append(interchange);
  const uint32_t strip = scans.empty() ? at : b.Append(scans);
  std::vector<Entry> e = {b.Long(256, {uint32_t(kPageW)}),
                          b.Long(257, {uint32_t(kPageH)}),
                          b.Short(258, {8, 8, 8}),
                          b.Short(259, {6}),
                          b.Short(262, {8}),
                          b.Long(273, {strip}),
                          b.Short(277, {3}),
                          b.Long(278, {uint32_t(kPageH)})};
  if (!scans.empty()) e.push_back(b.Long(279, {uint32_t(scans.size())}));
  e.push_back(b.Long(513, {at}));
  e.push_back(b.Long(514, {uint32_t(interchange.size())}));
  b.SetFirstIFD(b.AddIFD(e));
  return b.Bytes();
}

// libtiff's colours of the page: tiff2rgba's, read back by ImageMagick as
// red, green, blue bytes. Empty where libtiff refuses the page.
std::string Tiff2Rgba(const testsupport::TempDir& dir, const fs::path& page) {
  const fs::path rgba = dir / "rgba.tif", rgb = dir / "rgba.rgb";
  if (!RunTool("tiff2rgba -n -c none " + Q(page) + " " + Q(rgba))) return {};
  std::string said;
  EXPECT_TRUE(RunTool(std::string(kMagick) + " " + Q(rgba) + " -depth 8 rgb:" + Q(rgb), &said)) << said;
  return testsupport::ReadFileBytes(rgb);
}

struct JpegPage {
  const char* name;
  std::function<std::string(const testsupport::TempDir&)> make;
  bool lab = false;
};

// Each photometric that takes JPEG data, against libtiff. libtiff converts
// CIELab for a display of its own (a pure 2.4 gamma, its own handling of
// colours past the gamut), up to 5 levels from the reader's formula on greys
// and more near a channel's ends: CIELab pages are held to libtiff's decoding
// of their samples instead (tiffcp's uncompressed copy, the samples as they
// come out, marked CIELab again), converted by the reader's Lab conversion,
// whose formula other tests check.
TEST(TiffJpeg, EveryPhotometricWithJpegDataShowsWhatLibtiffShows) {
  if (!HaveLibtiffTools()) GTEST_SKIP() << "ImageMagick, libtiff-tools or cjpeg are missing (scripts/setup)";
  const Builder b(false);
  const JpegPage pages[] = {
      {"grey, ImageMagick", [](auto& d) { return MagickPage(d, "-colorspace gray -depth 8 -compress jpeg"); }},
      {"RGB with JPEGTables, ImageMagick", [](auto& d) { return MagickPage(d, "-depth 8 -compress jpeg"); }},
      {"RGB tiles, tiffcp", [](auto& d) { return TiffcpPage(d, "", "-c jpeg:r -t -w 16 -l 16"); }},
      {"YCbCr 2 x 2 strips, tiffcp", [](auto& d) { return TiffcpPage(d, "", "-c jpeg -r 16"); }},
      {"YCbCr 2 x 2 tiles, tiffcp", [](auto& d) { return TiffcpPage(d, "", "-c jpeg -t -w 16 -l 16"); }},
      {"YCbCr 1 x 1, cjpeg",
       [&](auto&) {
         return OneJpegStrip(6, 7, testsupport::Cjpeg(Hues(), {"-sample", "1x1"}), {b.Short(530, {1, 1})});
       }},
      {"separated CMYK, ImageMagick",
       [](auto& d) { return MagickPage(d, "-colorspace cmyk -depth 8 -compress jpeg"); }},
      {"CIELab strip with JPEGTables, ImageMagick",
       [](auto& d) { return MagickPage(d, "-colorspace Lab -depth 8 -compress jpeg"); }, true},
      {"CIELab strips, tiffcp", [](auto& d) { return TiffcpPage(d, "-colorspace Lab", "-c jpeg -r 16"); }, true},
      {"CIELab tiles, tiffcp", [](auto& d) { return TiffcpPage(d, "-colorspace Lab", "-c jpeg -t -w 16 -l 16"); },
       true},
      {"CIELab samples in RGB components, cjpeg",
       [](auto&) { return OneJpegStrip(8, 7, testsupport::Cjpeg(LabBytes(), {"-rgb"})); }, true},
      {"CIELab abbreviated, JPEGTables, cjpeg",
       [&](auto&) {
         std::string tables, image;
         SplitTables(testsupport::Cjpeg(LabBytes(), {"-rgb"}), tables, image);
         return OneJpegStrip(8, 7, image, {b.Bytes(347, 7, tables)});
       },
       true},
      {"CIELab old-style strip, cjpeg",
       [](auto&) { return OneJpegStrip(8, 6, testsupport::Cjpeg(LabBytes(), {"-rgb"})); }, true},
  };
  for (const JpegPage& page : pages) {
    SCOPED_TRACE(page.name);
    testsupport::TempDir dir;
    const std::string bytes = page.make(dir);
    ASSERT_FALSE(bytes.empty());
    const fs::path file = dir.Write("page.tif", bytes);
    Loaded ours = Load(bytes);
    ASSERT_FALSE(ours.aborted) << ours.message;
    ASSERT_EQ(ours.bitmap->GetWidth(), kPageW);
    ASSERT_EQ(ours.bitmap->GetHeight(), kPageH);
    std::function<TRGB(int, int)> libtiff;
    std::string rgb;
    Loaded samples;
    if (page.lab) {
      const fs::path copy = dir / "samples.tif";
      std::string said;
      ASSERT_TRUE(RunTool("tiffcp -c none " + Q(file) + " " + Q(copy) + " && tiffset -s 262 8 " + Q(copy), &said))
          << said;
      samples = Load(testsupport::ReadFileBytes(copy));
      ASSERT_FALSE(samples.aborted) << samples.message;
      ASSERT_EQ(samples.bitmap->GetWidth(), kPageW);
      libtiff = [&](int x, int y) { return Pixel(*samples.bitmap, x, y); };
    } else {
      rgb = Tiff2Rgba(dir, file);
      ASSERT_EQ(rgb.size(), size_t(kPageW) * kPageH * 3) << "libtiff does not read the page";
      libtiff = [&](int x, int y) {
        const size_t at = (size_t(y) * kPageW + size_t(x)) * 3;
        return Rgb(uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2]));
      };
    }
    int wrong = 0;
    for (int y = 0; y < kPageH; ++y)
      for (int x = 0; x < kPageW; ++x) {
        const TRGB got = Pixel(*ours.bitmap, x, y), want = libtiff(x, y);
        const int off = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
        if (off > 2 && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << Describe(got) << ", libtiff " << Describe(want);
      }
  }
}

// CIELab JPEG data that libtiff does not read are refused, saying why, in
// new-style and old-style pages alike (old-style data in a strip, after
// interchange data, or read as one stream); data cut short fail as damage,
// in the words damage has.
TEST(TiffJpeg, CIELabJpegDataLibtiffDoesNotReadAreRefusedWithTheReason) {
  if (!HaveLibtiffTools()) GTEST_SKIP() << "ImageMagick, libtiff-tools or cjpeg are missing (scripts/setup)";
  const std::string whole = testsupport::Cjpeg(LabBytes(), {"-rgb"});
  const std::string subsampled = testsupport::Cjpeg(LabBytes(), {"-rgb", "-sample", "2x2,1x1,1x1"});
  const size_t scans = subsampled.find("\xFF\xDA");
  ASSERT_NE(scans, std::string::npos);
  const Raster grey{kPageW, kPageH, 1, std::vector<uint8_t>(size_t(kPageW) * kPageH, 90)};
  const std::string oneComponent = testsupport::Cjpeg(grey, {"-grayscale"});
  const struct {
    const char* name;
    std::function<std::string(const testsupport::TempDir&)> make;
    std::string message;  // the whole message, or its start where it ends in "..."
    TIEFailureKind kind;
    bool libtiffReads;
  } cases[] = {
      {"subsampled 2 x 2", [&](auto&) { return OneJpegStrip(8, 7, subsampled); },
       "TIFF: strip 1 of 1: the JPEG data of a CIELab page are subsampled (2 x 2, 1 x 1, 1 x 1)", iefSampleLayout,
       false},
      {"old-style strip, subsampled 2 x 2", [&](auto&) { return OneJpegStrip(8, 6, subsampled); },
       "TIFF: strip 1 of 1: the JPEG data of a CIELab page are subsampled (2 x 2, 1 x 1, 1 x 1)", iefSampleLayout,
       false},
      {"old-style strip after interchange data, subsampled 2 x 2",
       [&](auto&) { return OldStyleLabPage(subsampled.substr(0, scans), subsampled.substr(scans)); },
       "TIFF: strip 1 of 1: the JPEG data of a CIELab page are subsampled (2 x 2, 1 x 1, 1 x 1)", iefSampleLayout,
       false},
      {"old-style data as one stream, subsampled 2 x 2", [&](auto&) { return OldStyleLabPage(subsampled); },
       "TIFF: the JPEG data of a CIELab page are subsampled (2 x 2, 1 x 1, 1 x 1)", iefSampleLayout, false},
      {"a fourth sample, alpha, ImageMagick",
       [](auto& d) {
         return MagickPage(d,
                           "-alpha set -channel A -evaluate set 60% +channel -colorspace Lab -depth 8 -compress jpeg");
       },
       "TIFF page of 4 sample(s) of 8 bits with PhotometricInterpretation 8: this sample layout is not supported",
       iefSampleLayout, false},
      {"one component for three samples", [&](auto&) { return OneJpegStrip(8, 7, oneComponent); },
       "TIFF: strip 1 of 1: the JPEG data hold 1 component(s) for the 3 samples of a CIELab page", iefSampleLayout,
       false},
      {"old-style strip, one component for three samples", [&](auto&) { return OneJpegStrip(8, 6, oneComponent); },
       "TIFF: strip 1 of 1: the JPEG data hold 1 component(s) for the 3 samples of a CIELab page", iefSampleLayout,
       false},
      {"cut short", [&](auto&) { return OneJpegStrip(8, 7, whole.substr(0, whole.size() * 2 / 3)); },
       "TIFF: strip 1 of 1: the JPEG data ...", iefDamaged, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string bytes = c.make(dir);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(!Tiff2Rgba(dir, dir.Write("page.tif", bytes)).empty(), c.libtiffReads);
    const Loaded r = Load(bytes);
    EXPECT_TRUE(r.aborted);
    const bool prefix = c.message.size() > 3 && c.message.compare(c.message.size() - 3, 3, "...") == 0;
    if (prefix)
      EXPECT_EQ(r.message.substr(0, c.message.size() - 3), c.message.substr(0, c.message.size() - 3)) << r.message;
    else
      EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.failure.Kind, c.kind);
  }
}

}  // namespace
