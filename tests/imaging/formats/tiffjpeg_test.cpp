// TIFF pages whose strips or tiles are JPEG data (new style, with and
// without shared tables, and old style) and EXIF thumbnails, decoded
// through ReadTIFFStream and checked against djpeg and exiftool.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
