// TIFF pages loaded through the load-and-save component, pixel by pixel
// against an independent truth: Pillow's decoding of the same file (libtiff
// underneath; JPEG pages through the same libjpeg-turbo), or, where the
// reader's colours are its own (CMYK, CIE L*a*b*, YCbCr, premultiplied
// alpha), the reader's conversion formulas evaluated here on the file's raw
// samples. The fixtures and how they were made: tests/data/make_tiff_fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iecmyk.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/rtl/scopeexit.h"
#include "tests/support/imaging/file_buffer_io.h"
#include "tests/support/imaging/lab_formula.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

fs::path Fixture(const std::string& name) { return testsupport::DataDir() / "tiff" / name; }

// How a row's expected picture is made.
enum class Truth {
  Pillow,            // Pillow's colours and alpha
  Cmyk,              // ink samples, stored inverted, through the plain CMYK formula
  CmykAlpha,         // the same from the strip's five samples, the fifth as alpha
  Lab,               // CIE L*a*b* samples through the Lab-to-sRGB formula
  YCbCr21,           // Y0 Y1 Cb Cr groups of the strip through the YCbCr formula
  PillowVisible,     // Pillow's colours and alpha, colours only where alpha is not 0 (see Expected)
  Premultiplied,     // colour (grey or RGB), associated alpha, maybe more samples: colours divided by alpha
  Djpeg,             // the JPEG stream beside the file (name.jpg) as djpeg decodes it
  Grey16Middle,      // 16-bit grey whose Software tag asks for bits 4 to 11 of each value
};

struct Expected {
  int32_t width = 0, height = 0;
  bool alpha = false;
  // Under alpha 0 a colour cannot be seen, and premultiplied data does not say
  // it: Pillow gives black there, ImageMagick the colour divided by 1/255.
  bool colourUnderZeroAlpha = true;
  std::vector<uint8_t> rgba;  // R G B A per pixel, rows top first
};

uint8_t Clamp(double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); }

// The stored CMYK pixel (inverted inks) to R G B by the plain formula.
void CmykToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t* rgb) {
  const int sc = 255 - c, sm = 255 - m, sy = 255 - y, sk = 255 - k;
  rgb[0] = uint8_t(sc * sk / 255);
  rgb[1] = uint8_t(sm * sk / 255);
  rgb[2] = uint8_t(sy * sk / 255);
}

void YCbCrToRgb(int y, int cb, int cr, uint8_t* rgb) {
  rgb[0] = Clamp(std::trunc(y + 1.402 * (cr - 128)));
  rgb[1] = Clamp(std::trunc(y - 0.34414 * (cb - 128) - 0.71414 * (cr - 128)));
  rgb[2] = Clamp(std::trunc(y + 1.772 * (cb - 128)));
}

// The expected picture of a fixture; a failure is recorded and the result is empty.
Expected Expect(const std::string& file, Truth truth, const testsupport::PilPicture& pil) {
  Expected e;
  e.width = pil.width;
  e.height = pil.height;
  if (truth == Truth::Pillow || truth == Truth::PillowVisible) {
    e.rgba = pil.rgba;
    e.alpha = pil.mode.find('A') != std::string::npos;
    e.colourUnderZeroAlpha = truth == Truth::Pillow;
    return e;
  }
  if (truth == Truth::Djpeg) {
    const testsupport::Raster r = testsupport::DjpegFile(Fixture(fs::path(file).replace_extension(".jpg").string()));
    if (r.Empty() || r.channels != 3) {
      ADD_FAILURE() << "djpeg could not decode the JPEG beside " << file;
      return {};
    }
    e.width = r.width;
    e.height = r.height;
    for (size_t i = 0; i < r.pixels.size(); i += 3) e.rgba.insert(e.rgba.end(), {r.pixels[i], r.pixels[i + 1], r.pixels[i + 2], 255});
    return e;
  }
  const bool fromStrips = truth == Truth::CmykAlpha || truth == Truth::YCbCr21 || truth == Truth::Premultiplied;
  std::vector<uint8_t> s = pil.samples;
  if (fromStrips) {
    // Pillow decodes some of these not at all; its directory reader gives the samples.
    testsupport::PilStrips strips = testsupport::PilStripBytes(Fixture(file));
    e.width = strips.width;
    e.height = strips.height;
    s = std::move(strips.bytes);
  }
  const size_t pixels = size_t(e.width) * size_t(e.height);
  e.rgba.assign(pixels * 4, 255);
  auto need = [&](size_t bytes) {
    if (s.size() >= bytes) return true;
    ADD_FAILURE() << file << ": " << s.size() << " sample bytes, " << bytes << " needed";
    return false;
  };
  switch (truth) {
    case Truth::Cmyk:
      if (pil.mode != "CMYK" || !need(pixels * 4)) return {};
      for (size_t i = 0; i < pixels; ++i) CmykToRgb(s[4 * i], s[4 * i + 1], s[4 * i + 2], s[4 * i + 3], &e.rgba[4 * i]);
      break;
    case Truth::CmykAlpha:
      if (!need(pixels * 5)) return {};
      e.alpha = true;
      for (size_t i = 0; i < pixels; ++i) {
        CmykToRgb(s[5 * i], s[5 * i + 1], s[5 * i + 2], s[5 * i + 3], &e.rgba[4 * i]);
        e.rgba[4 * i + 3] = s[5 * i + 4];
      }
      break;
    case Truth::Lab:
      if (pil.mode != "LAB" || !need(pixels * 3)) return {};
      // Pillow hands out a* and b* as the file holds them, signed.
      for (size_t i = 0; i < pixels; ++i)
        labformula::Rgb(s[3 * i], int8_t(s[3 * i + 1]), int8_t(s[3 * i + 2]), &e.rgba[4 * i]);
      break;
    case Truth::YCbCr21: {
      const size_t groups = size_t(e.width + 1) / 2;
      if (!need(groups * 4 * size_t(e.height))) return {};
      for (int32_t y = 0; y < e.height; ++y)
        for (int32_t x = 0; x < e.width; ++x) {
          const uint8_t* g = &s[(size_t(y) * groups + size_t(x / 2)) * 4];
          YCbCrToRgb(g[x % 2], g[2], g[3], &e.rgba[(size_t(y) * size_t(e.width) + size_t(x)) * 4]);
        }
      break;
    }
    case Truth::Grey16Middle:
      if (pil.mode != "I;16" || !need(pixels * 2)) return {};
      for (size_t i = 0; i < pixels; ++i) {
        const uint8_t v = uint8_t(((s[2 * i] | (s[2 * i + 1] << 8)) >> 4) & 0xFF);
        e.rgba[4 * i] = e.rgba[4 * i + 1] = e.rgba[4 * i + 2] = v;
      }
      break;
    case Truth::Premultiplied: {
      // Grey and alpha, or red, green, blue, alpha and more samples.
      const size_t spp = pixels ? s.size() / pixels : 0;
      const size_t colours = spp == 2 ? 1 : 3;
      if (spp < 2 || !need(pixels * spp)) return {};
      e.alpha = true;
      for (size_t i = 0; i < pixels; ++i) {
        const int a = s[spp * i + colours];
        // colour / max(1/255, alpha/255), cut to an integer and to 255: c * 255 / a.
        for (size_t c = 0; c < 3; ++c)
          e.rgba[4 * i + c] = uint8_t(std::min(255, s[spp * i + (colours == 1 ? 0 : c)] * 255 / std::max(a, 1)));
        e.rgba[4 * i + 3] = uint8_t(a);
      }
      break;
    }
    default: break;
  }
  return e;
}

// R G B of a loaded pixel, in any format a TIFF load gives: the native
// formats as the image buffer defines them (grey, the high byte of 16-bit
// values, the palette entry, stored CMYK through the plain formula).
bool PixelOf(TIEBitmap& b, int32_t x, int32_t y, uint8_t* rgb) {
  const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
  switch (b.GetPixelFormat()) {
    case ie1g: rgb[0] = rgb[1] = rgb[2] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0; return true;
    case ie8g: rgb[0] = rgb[1] = rgb[2] = row[x]; return true;
    case ie16g: rgb[0] = rgb[1] = rgb[2] = uint8_t(reinterpret_cast<const uint16_t*>(row)[x] >> 8); return true;
    case ie8p: {
      const TRGB c = b.GetPaletteColor(row[x]);
      rgb[0] = c.r;
      rgb[1] = c.g;
      rgb[2] = c.b;
      return true;
    }
    case ie24RGB:
      rgb[0] = row[3 * x + 2];
      rgb[1] = row[3 * x + 1];
      rgb[2] = row[3 * x];
      return true;
    case ieRGB48: {
      const auto* w = reinterpret_cast<const uint16_t*>(row) + 3 * x;
      for (int c = 0; c < 3; ++c) rgb[c] = uint8_t(w[c] >> 8);
      return true;
    }
    case ieCMYK: {
      // Stored inverted: 255 - stored is the ink.
      const uint8_t* k = row + 4 * x;
      CmykToRgb(uint8_t(255 - k[0]), uint8_t(255 - k[1]), uint8_t(255 - k[2]), uint8_t(255 - k[3]), rgb);
      return true;
    }
    default: return false;
  }
}

// "" when the bitmap (and its alpha channel) hold the expected picture;
// otherwise the number of differing pixels and the first few.
std::string Compare(TIEBitmap& bitmap, const Expected& e) {
  if (bitmap.GetWidth() != e.width || bitmap.GetHeight() != e.height)
    return "size " + std::to_string(bitmap.GetWidth()) + "x" + std::to_string(bitmap.GetHeight()) + ", expected " +
           std::to_string(e.width) + "x" + std::to_string(e.height);
  if (bitmap.HasAlphaChannel() != e.alpha)
    return e.alpha ? "no alpha channel, expected one" : "an alpha channel, expected none";
  std::string report;
  int wrong = 0;
  for (int32_t y = 0; y < e.height; ++y)
    for (int32_t x = 0; x < e.width; ++x) {
      uint8_t got[4];
      if (!PixelOf(bitmap, x, y, got)) return "pixel format " + std::to_string(int(bitmap.GetPixelFormat()));
      got[3] = e.alpha ? bitmap.GetAlphaChannel()->GetAlpha(x, y) : 255;
      const uint8_t* want = &e.rgba[(size_t(y) * size_t(e.width) + size_t(x)) * 4];
      if (std::memcmp(got, want, 4) == 0) continue;
      if (!e.colourUnderZeroAlpha && want[3] == 0 && got[3] == 0) continue;
      if (++wrong <= 4) {
        char line[128];
        std::snprintf(line, sizeof line, " (%d,%d) got %d %d %d %d, expected %d %d %d %d;", x, y, got[0], got[1],
                      got[2], got[3], want[0], want[1], want[2], want[3]);
        report += line;
      }
    }
  return wrong ? std::to_string(wrong) + " pixels differ:" + report : "";
}

// The pixel format a page gets, by its photometric interpretation, samples and
// bits as its tags say: the first match of the reader's table.
TIEPixelFormat FormatOf(const testsupport::PilPicture& page, bool native) {
  const int P = page.photometric, S = page.samplesPerPixel, B = page.bitsPerSample;
  const bool grey = P == 0 || P == 1;
  if (B == 1 && S == 1 && P != 3) return ie1g;
  if (!native) return ie24RGB;
  if (B == 8 && S == 1 && P == 3) return ie8p;
  if (B == 8 && S == 1 && grey) return ie8g;
  if ((B == 16 || B == 12) && S == 1 && grey) return ie16g;
  if ((B == 8 && S > 3 && P == 5) || (B == 16 && S == 4 && P == 5)) return ieCMYK;
  if (B == 16 && S == 3 && P == 2) return ieRGB48;
  return ie24RGB;
}

// Plain formulas for CMYK whatever profile a test before this one handed over.
class FormulaCmyk {
public:
  FormulaCmyk() : saved_(IECMYKProfileEnabled) { IECMYKProfileEnabled = false; }
  ~FormulaCmyk() { IECMYKProfileEnabled = saved_; }

private:
  bool saved_;
};

struct Row {
  const char* file;
  Truth truth;
  // The file Pillow decodes for the truth when not the row's own: for pages
  // patched into shapes Pillow does not read, the page they were patched from.
  const char* truthFile = nullptr;
};

// compression x photometric x samples x bits x strips/tiles/planes x fill order x predictor x byte order.
const Row kRows[] = {
    // RGB, 8 bits
    {"rgb8.tif", Truth::Pillow},
    {"rgb8_lzw.tif", Truth::Pillow},
    {"rgb8_lzw_pred.tif", Truth::Pillow},
    {"rgb8_zip.tif", Truth::Pillow},
    {"rgb8_zip_pred.tif", Truth::Pillow},
    {"rgb8_packbits.tif", Truth::Pillow},
    {"rgb8_strips5.tif", Truth::Pillow},
    {"rgb8_strips5_lzw.tif", Truth::Pillow},
    {"rgb8_tiles.tif", Truth::Pillow},
    {"rgb8_tiles_lzw_pred.tif", Truth::Pillow},
    {"rgb8_tiles_zip.tif", Truth::Pillow},
    {"rgb8_planar.tif", Truth::Pillow},
    {"rgb8_planar_lzw_pred.tif", Truth::Pillow},
    {"rgb8_planar_strips5_packbits.tif", Truth::Pillow},
    {"rgb8_be.tif", Truth::Pillow},
    {"rgb8_be_lzw_pred.tif", Truth::Pillow},
    // JPEG with tables: RGB and YCbCr data, strips, one strip, tiles
    {"rgb8_jpeg_rgb.tif", Truth::Pillow},
    {"rgb8_jpeg_ycbcr.tif", Truth::Pillow},
    {"rgb8_jpeg_single.tif", Truth::Pillow},
    {"rgb8_jpeg_tiles.tif", Truth::Pillow},
    {"grey8_jpeg.tif", Truth::Pillow},
    // old-style JPEG: interchange format and a strip at its scan
    {"oldjpeg.tif", Truth::Djpeg},
    // RGB with alpha
    {"rgba8.tif", Truth::Pillow},
    {"rgba8_lzw_pred.tif", Truth::Pillow},
    {"rgba8_tiles_zip.tif", Truth::Pillow},
    {"rgba8_planar.tif", Truth::Pillow, "rgba8.tif"},
    // associated alpha: colours divided by alpha
    {"rgba8_assoc.tif", Truth::PillowVisible},
    {"rgb_premul_extra5.tif", Truth::Premultiplied},
    {"greya8_assoc.tif", Truth::Premultiplied, "greya8.tif"},
    // RGB, 16 bits: the high byte
    {"rgb16.tif", Truth::Pillow},
    {"rgb16_be.tif", Truth::Pillow},
    {"rgb16_lzw_pred.tif", Truth::Pillow},
    {"rgb16_planar_lzw_pred.tif", Truth::Pillow, "rgb16.tif"},
    // grey, min-is-black and min-is-white, 2 to 16 bits
    {"grey8.tif", Truth::Pillow},
    {"grey8_lzw_pred.tif", Truth::Pillow},
    {"grey8_zip_pred.tif", Truth::Pillow},
    {"grey8_packbits.tif", Truth::Pillow},
    {"grey8_tiles.tif", Truth::Pillow},
    {"grey8_miniswhite.tif", Truth::Pillow},
    {"grey4.tif", Truth::Pillow},
    {"grey4_packbits.tif", Truth::Pillow},
    {"grey4_miniswhite.tif", Truth::Pillow},
    {"grey2.tif", Truth::Pillow},
    {"grey16.tif", Truth::Pillow},
    {"grey16_be.tif", Truth::Pillow},
    {"grey16_lzw_pred.tif", Truth::Pillow},
    {"grey16_be_zip_pred.tif", Truth::Pillow},
    {"greya8.tif", Truth::Pillow},
    {"greya8_lzw.tif", Truth::Pillow},
    {"greya8_planar.tif", Truth::Pillow, "greya8.tif"},
    // bilevel: every compression, both fill orders, both polarities, tiles
    {"bilevel.tif", Truth::Pillow},
    {"bilevel_fill2.tif", Truth::Pillow},
    {"bilevel_miniswhite.tif", Truth::Pillow},
    {"bilevel_packbits.tif", Truth::Pillow},
    {"bilevel_lzw.tif", Truth::Pillow},
    {"bilevel_mh.tif", Truth::Pillow},
    {"bilevel_mh_fill2.tif", Truth::Pillow},
    {"bilevel_g3.tif", Truth::Pillow},
    {"bilevel_g3_fill.tif", Truth::Pillow},
    {"bilevel_g3_2d.tif", Truth::Pillow},
    {"bilevel_g3_2d_fill2.tif", Truth::Pillow},
    {"bilevel_g4.tif", Truth::Pillow},
    {"bilevel_g4_fill2.tif", Truth::Pillow},
    {"bilevel_g4_tiles.tif", Truth::Pillow},
    {"bilevel_miniswhite_g4.tif", Truth::Pillow},
    // palette, 4 and 8 bits, with alpha
    {"palette8.tif", Truth::Pillow},
    {"palette8_lzw.tif", Truth::Pillow},
    {"palette8_tiles_packbits.tif", Truth::Pillow},
    {"palette4.tif", Truth::Pillow},
    {"palette4_lzw.tif", Truth::Pillow},
    {"palettea8.tif", Truth::Pillow},
    // CMYK, 8 and 16 bits, planar, tiles, alpha
    {"cmyk8.tif", Truth::Cmyk},
    {"cmyk8_lzw_pred.tif", Truth::Cmyk},
    {"cmyk8_planar.tif", Truth::Cmyk},
    {"cmyk8_tiles.tif", Truth::Cmyk},
    // JPEG: plain inks, and inverted ones under Adobe's segment (Pillow reads the stream alone)
    {"cmyk8_jpeg.tif", Truth::Cmyk},
    {"cmyk8_jpeg_adobe.tif", Truth::Cmyk, "cmyk8_jpeg_adobe.jpg"},
    {"cmyk16.tif", Truth::Cmyk},
    {"cmyk16_planar.tif", Truth::Cmyk, "cmyk16.tif"},
    {"cmyka8.tif", Truth::CmykAlpha},
    // CIE L*a*b* and YCbCr
    {"lab8.tif", Truth::Lab},
    {"lab8_lzw.tif", Truth::Lab},
    {"lab8_planar.tif", Truth::Lab, "lab8.tif"},
    {"ycbcr_h2v1.tif", Truth::YCbCr21},
    // edge cases: a strip byte count of 0 reads to the end of the stream; one
    // too small still gives RowsPerStrip full uncompressed rows; a 16-bit page
    // whose Software tag begins "Look@Molli v1.1" (and goes on) shows bits 4 to 11
    {"rgb8_count0.tif", Truth::Pillow, "rgb8.tif"},
    {"rgb8_count100.tif", Truth::Pillow, "rgb8.tif"},
    {"grey16_lookmolli.tif", Truth::Grey16Middle},
};

TEST(TiffPixels, EveryLayoutLoadsAsTheIndependentTruthHasIt) {
  if (!testsupport::HavePil()) GTEST_SKIP() << "python3-pil is not installed";
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg is not installed";
  std::vector<fs::path> files;
  for (const Row& r : kRows) files.push_back(Fixture(r.truthFile ? r.truthFile : r.file));
  const std::vector<testsupport::PilPicture> pil = testsupport::PilDecodeFiles(files);
  ASSERT_EQ(pil.size(), files.size());
  FormulaCmyk formulas;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const Row& r = kRows[i];
    SCOPED_TRACE(r.file);
    const bool pillowOpens = r.truth != Truth::CmykAlpha && r.truth != Truth::YCbCr21;
    if (pillowOpens) ASSERT_TRUE(pil[i].ok) << pil[i].error;
    const Expected e = Expect(r.file, r.truth, pil[i]);
    ASSERT_FALSE(e.rgba.empty());

    // Native pixel formats keep grey, palette, CMYK and 16-bit pages in
    // formats of their own; they must look the same.
    for (bool native : {false, true}) {
      if (native && r.truth == Truth::Grey16Middle) continue;  // ie16g keeps the whole value
      SCOPED_TRACE(native ? "native pixel formats" : "24-bit");
      TIEBitmap bitmap;
      auto io = TVovidErIO::CreateFromBitmap(&bitmap);
      io->Params().NativePixelFormat = native;
      io->LoadFromFile(Fixture(r.file).string());
      EXPECT_FALSE(io->Aborting());
      EXPECT_EQ(io->Params().FileType, ioTIFF);
      EXPECT_EQ(Compare(bitmap, e), "");
      if (pil[i].ok && pil[i].photometric >= 0)
        EXPECT_EQ(int(bitmap.GetPixelFormat()), int(FormatOf(pil[i], native))) << pil[i].photometric << " "
                                                                              << pil[i].samplesPerPixel << " "
                                                                              << pil[i].bitsPerSample;
    }
  }
}

// Pages read into a bitmap whose pixels go to the temporary file (its memory
// threshold 0) behind a cache of a few blocks of 4 rows: each byte of the
// buffer goes to the file about once, the rows of a band of tiles included,
// and the pixels are those of the page read into memory.
TEST(TiffPixels, APageInTheTemporaryFileIsWrittenOnceWithThePixelsOfOneInMemory) {
  testsupport::TempDir tmp;
  ScopedEnv env;
  env.Set("TMPDIR", tmp.Path().string());
  // Blocks of one group of 4 rows of these 37-pixel pages, 4 of them in the
  // cache: the 16 rows of a band of tiles.
  const TValueScope<int64_t> cache(IEFileCacheBytes, 4 * 4 * 112);
  for (const char* file : {"rgb8_strips5.tif", "rgb8_tiles_zip.tif", "rgb8_tiles_lzw_pred.tif", "grey8_tiles.tif",
                           "rgba8_tiles_zip.tif", "palette8_tiles_packbits.tif", "bilevel_g4_tiles.tif"}) {
    SCOPED_TRACE(file);
    TIEBitmap inMemory, inFile;
    auto memoryIO = TVovidErIO::CreateFromBitmap(&inMemory);
    memoryIO->LoadFromFile(Fixture(file).string());
    ASSERT_FALSE(memoryIO->Aborting());
    inFile.SetMemoryThreshold(0);
    testsupport::FileBufferTraffic traffic;
    auto fileIO = TVovidErIO::CreateFromBitmap(&inFile);
    fileIO->LoadFromFile(Fixture(file).string());
    ASSERT_FALSE(fileIO->Aborting());
    ASSERT_EQ(inFile.Location(), ieFile);
    const int64_t buffer = int64_t(inFile.GetRowLen()) * inFile.GetHeight();
    EXPECT_LE(traffic.Written(), buffer * 13 / 10) << "of a buffer of " << buffer;
    ASSERT_EQ(inFile.GetPixelFormat(), inMemory.GetPixelFormat());
    ASSERT_EQ(inFile.GetWidth(), inMemory.GetWidth());
    ASSERT_EQ(inFile.GetHeight(), inMemory.GetHeight());
    const size_t bytes = size_t((int64_t(inFile.GetWidth()) * inFile.GetBitCount() + 7) / 8);
    for (int32_t y = 0; y < inFile.GetHeight(); ++y) {
      const std::vector<uint8_t> row(static_cast<const uint8_t*>(inMemory.GetScanline(y)),
                                     static_cast<const uint8_t*>(inMemory.GetScanline(y)) + bytes);
      ASSERT_EQ(std::memcmp(inFile.GetScanline(y), row.data(), bytes), 0) << "row " << y;
    }
    ASSERT_EQ(inFile.HasAlphaChannel(), inMemory.HasAlphaChannel());
    if (inMemory.HasAlphaChannel())
      for (int32_t y = 0; y < inFile.GetHeight(); ++y)
        for (int32_t x = 0; x < inFile.GetWidth(); ++x)
          ASSERT_EQ(inFile.GetAlphaChannel()->GetPixelByte(x, y), inMemory.GetAlphaChannel()->GetPixelByte(x, y));
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
}

// A disk that fills up while a page goes to the temporary file: the load
// fails with the write's error (the component raises what stopped it),
// says so, and leaves nothing in the temporary folder.
TEST(TiffPixels, APageWhoseTemporaryFileCannotBeWrittenFailsTheLoad) {
  testsupport::TempDir tmp;
  ScopedEnv env;
  env.Set("TMPDIR", tmp.Path().string());
  const TValueScope<int64_t> cache(IEFileCacheBytes, 4 * 4 * 112);
  for (const char* file : {"rgb8_strips5.tif", "rgb8_tiles_zip.tif"}) {
    SCOPED_TRACE(file);
    TIEBitmap inFile;
    inFile.SetMemoryThreshold(0);
    testsupport::FileBufferTraffic traffic;
    traffic.SetDiskFull(true);
    auto io = TVovidErIO::CreateFromBitmap(&inFile);
    EXPECT_THROW(io->LoadFromFile(Fixture(file).string()), EWriteError);
    EXPECT_TRUE(io->Aborting());
    EXPECT_FALSE(io->AbortMessage().empty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
}

}  // namespace
