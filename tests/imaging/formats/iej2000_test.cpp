// The JPEG 2000 reader and writer against OpenJPEG's own tools: fixtures made
// by opj_compress from PGM and PPM files written here, expected samples from
// opj_decompress (one PGX file per component, so that steps stay visible),
// and the files we write checked by opj_decompress and opj_dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieinit.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/j2ktest.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/imaging/formats/stoptest.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

namespace {

using namespace pixeltest;
using namespace j2ktest;
using testsupport::ShellQuote;
namespace fs = std::filesystem;

// A sample's top 8 bits, as the reader must reduce it.
uint8_t Top8(int64_t v, int32_t prec) { return uint8_t((uint64_t(uint32_t(v)) << (32 - prec)) >> 24); }
// Sample i of a component as opj_decompress writes it to a PNM file, reduced
// to 8 bits: a signed one lifted by half its range.
uint8_t Shown(const Component& c, size_t i) {
  return Top8(c.samples[i] + (c.isSigned ? int64_t(1) << (c.prec - 1) : 0), c.prec);
}

// The samples of a PGM or PPM file (8 or 16 bits, comments allowed in its
// header), a PPM's channel after channel of each pixel.
Component ReadPnm(const fs::path& path) {
  const std::string s = testsupport::ReadFileBytes(path);
  size_t at = 0;
  std::vector<int64_t> fields;
  while (fields.size() < 4 && at < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[at]))) {
      ++at;
    } else if (s[at] == '#') {
      at = s.find('\n', at);
    } else {
      const size_t end = s.find_first_of(" \t\r\n", at);
      fields.push_back(fields.empty() ? 0 : std::stoll(s.substr(at, end - at)));
      at = end;
    }
  }
  Component c;
  EXPECT_TRUE(s.substr(0, 2) == "P5" || s.substr(0, 2) == "P6") << path;
  c.w = int32_t(fields[1]);
  c.h = int32_t(fields[2]);
  const int32_t bytes = fields[3] > 255 ? 2 : 1;
  for (size_t k = at + 1; k + size_t(bytes) <= s.size(); k += size_t(bytes))
    c.samples.push_back(bytes == 2 ? uint8_t(s[k]) << 8 | uint8_t(s[k + 1]) : uint8_t(s[k]));
  return c;
}

// ---- reading ----------------------------------------------------------------------

struct ReadCase {
  const char* name;
  int32_t channels, maxval, w, h;
  const char* ext;
  const char* args;                      // -n resolutions; -s d,d makes components with steps, -t w,h tiles
  int32_t bits, samplesPerPixel, width;  // expected parameters
};

TEST(J2000Read, PixelsMatchOpjDecompressReducedToEightBits) {
  REQUIRE_OPJ();
  const ReadCase cases[] = {
      {"grey", 1, 255, 13, 9, "jp2", "-n 2", 8, 1, 13},
      {"rgb", 3, 255, 11, 7, "j2k", "-n 2", 8, 3, 11},
      {"rgb JP2", 3, 255, 9, 6, "jp2", "-n 2", 8, 3, 9},
      {"12-bit grey", 1, 4095, 10, 8, "j2k", "-n 2", 12, 1, 10},
      {"grey, horizontal step 2", 1, 255, 6, 4, "j2k", "-n 2 -s 2,1", 8, 1, 11},
      {"rgb, vertical step 2", 3, 255, 5, 4, "jp2", "-n 2 -s 1,2", 8, 3, 5},
      // Many tiles: each must stay within what the header check allows.
      {"rgb JP2 in 1024 tiles of 16 x 16", 3, 255, 512, 512, "jp2", "-n 3 -t 16,16", 8, 3, 512},
      {"grey, a tile for every pixel", 1, 255, 48, 40, "j2k", "-n 1 -t 1,1", 8, 1, 48},
      {"rgb in tiles of 3 x 5, cut at the edges", 3, 255, 33, 17, "j2k", "-n 2 -t 3,5", 8, 3, 33},
      {"12-bit grey in tiles of 8 x 8", 1, 4095, 40, 30, "jp2", "-n 3 -t 8,8", 12, 1, 40},
  };
  testsupport::TempDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = c.channels == 1 ? "in.pgm" : "in.ppm";
    testsupport::WriteFileBytes(dir / in, Pnm(c.w, c.h, c.channels, c.maxval, Pattern(c.w * c.h * c.channels, c.maxval)));
    const std::string file = std::string("in.") + c.ext;
    const Bytes bytes = Compress(dir, in, file, c.args);
    const std::vector<Component> comps = Decompress(dir, file);
    ASSERT_EQ(int32_t(comps.size()), c.channels);

    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(bytes, bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw);
    EXPECT_EQ(params.BitsPerSample, c.bits);
    EXPECT_EQ(params.SamplesPerPixel, c.samplesPerPixel);
    EXPECT_EQ(params.Width, c.width);
    ASSERT_EQ(bitmap.GetWidth(), params.Width);
    ASSERT_EQ(bitmap.GetHeight(), params.Height);
    ASSERT_EQ(bitmap.GetPixelFormat(), ie24RGB);
    // Image column x, row y read the component sample (x div dx, y div dy).
    const int32_t dx = (bitmap.GetWidth() + comps[0].w - 1) / comps[0].w;
    const int32_t dy = (bitmap.GetHeight() + comps[0].h - 1) / comps[0].h;
    std::string expected;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
      for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
        for (int32_t ch = 0; ch < 3; ++ch) {
          const Component& comp = comps[size_t(c.channels == 1 ? 0 : ch)];
          expected += char(Top8(comp.samples[size_t((y / dy) * comp.w + x / dx)], comp.prec));
        }
    EXPECT_EQ(RGBOf(bitmap), expected);
  }
}

// Signed components, coded by opj_compress from raw samples written here
// that span their whole range, load as opj_decompress writes them to PNM
// files (one PGM a component): each sample lifted by half its range, 2^(prec
// - 1), then reduced to 8 bits; through the whole picture and tile by tile,
// in 1 and 2 bytes a sample as OpenJPEG hands tiles over.
TEST(J2000Read, SignedComponentsLoadAsOpjDecompressWritesThem) {
  REQUIRE_OPJ();
  const struct {
    const char* name;
    int32_t comps, prec;
    const char* file;
    const char* args;
  } cases[] = {
      {"grey, 4 bits", 1, 4, "s4.j2k", "-n 2"},
      {"grey, 4 bits, in tiles", 1, 4, "s4t.jp2", "-n 2 -t 8,8"},
      {"grey, 12 bits, in tiles", 1, 12, "s12t.j2k", "-n 2 -t 8,8"},
      {"grey, 16 bits", 1, 16, "s16.jp2", "-n 3"},
      {"grey, 16 bits, in tiles", 1, 16, "s16t.j2k", "-n 2 -t 16,8"},
      {"RGB, 8 bits, in tiles", 3, 8, "c8t.jp2", "-n 2 -t 8,8"},
      {"RGB, 12 bits", 3, 12, "c12.j2k", "-n 2"},
  };
  const int32_t w = 21, h = 13;
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // From the lowest value to the highest in steps that meet every bit.
    const int64_t half = int64_t(1) << (c.prec - 1);
    const int32_t bytes = c.prec > 8 ? 2 : 1;
    std::string raw;
    for (int32_t k = 0; k < c.comps; ++k)
      for (int64_t i = 0; i < w * h; ++i) {
        const int64_t v = i == 0 ? -half : i == 1 ? half - 1 : (i * 2654435761 + k * 977) % (2 * half) - half;
        for (int32_t b = bytes - 1; b >= 0; --b) raw += char(uint64_t(v) >> (8 * b));
      }
    testsupport::WriteFileBytes(dir / "in.raw", raw);
    const std::string format = " -F " + std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(c.comps) +
                               "," + std::to_string(c.prec) + ",s";
    const Bytes file = Compress(dir, "in.raw", c.file, c.args + format);
    for (const auto& e : fs::directory_iterator(dir.Path()))
      if (e.path().extension() == ".pgm") fs::remove(e.path());
    ASSERT_TRUE(testsupport::RunSucceeds("opj_decompress -i " + ShellQuote((dir / c.file).string()) + " -o " +
                                         ShellQuote((dir / (c.comps == 1 ? "out.pgm" : "out.ppm")).string()) +
                                         " -split-pnm >/dev/null 2>&1"));
    std::string expected(size_t(w * h * 3), '\0');
    for (int32_t k = 0; k < c.comps; ++k) {
      const Component pgm = ReadPnm(dir / (c.comps == 1 ? "out.pgm" : "out_" + std::to_string(k) + ".pgm"));
      ASSERT_EQ(pgm.samples.size(), size_t(w * h));
      // The lowest value writes 0, the highest the largest.
      EXPECT_EQ(pgm.samples[0], 0);
      EXPECT_EQ(pgm.samples[1], 2 * half - 1);
      for (size_t i = 0; i < pgm.samples.size(); ++i)
        for (int32_t ch = 0; ch < 3; ++ch)
          if (c.comps == 1 || ch == k) expected[i * 3 + size_t(ch)] = char(Top8(pgm.samples[i], c.prec));
    }
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(file, bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw) << r.message;
    EXPECT_EQ(params.BitsPerSample, c.prec);
    EXPECT_EQ(RGBOf(bitmap), expected);
  }
}

// An image origin of 1 with a step of 2: the component's first sample lies
// at reference column 2, so image column 0 (reference column 1) is not
// covered and reads 0; column x > 0 reads sample (x - 1) div 2.
TEST(J2000Read, ColumnsAComponentDoesNotCoverReadZero) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "in.pgm", Pnm(6, 4, 1, 255, Pattern(24, 255)));
  const Bytes bytes = Compress(dir, "in.pgm", "in.j2k", "-n 2 -s 2,1 -d 1,0");
  const std::vector<Component> comps = Decompress(dir, "in.j2k");
  ASSERT_EQ(comps.size(), 1u);
  TIEBitmap bitmap;
  TIOParamsVals params;
  ASSERT_FALSE(Load(bytes, bitmap, params).aborted);
  ASSERT_EQ(bitmap.GetWidth(), 11);
  std::string expected;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 11; ++x)
      expected += std::string(3, char(x == 0 ? 0 : comps[0].samples[size_t(y * comps[0].w + (x - 1) / 2)]));
  EXPECT_EQ(RGBOf(bitmap), expected);
}

TEST(J2000Read, PreviewFillsTheParametersAndLeavesTheBitmap) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  const Bytes bytes = GreyFile(dir, 12, 5, 4095, "in.j2k");
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = Load(bytes, bitmap, params, true);
  ASSERT_FALSE(r.aborted || r.threw);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(params.Width, 12);
  EXPECT_EQ(params.Height, 5);
  EXPECT_EQ(params.FullWidth, 12);
  EXPECT_EQ(params.BitsPerSample, 12);
  EXPECT_EQ(params.SamplesPerPixel, 1);
  EXPECT_EQ(params.DpiX(), IEDefaultDpiX);
  EXPECT_EQ(params.ImageCount(), 1);
}

// A grey image whose second component is marked as opacity (made by
// opj_compress from a grey-and-alpha PNG written by Pillow) loads as grey.
TEST(J2000Read, GreyWithAlphaLoadsAsGrey) {
  REQUIRE_OPJ();
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::RunSucceeds(
      "/usr/bin/python3 -c \"from PIL import Image\nim=Image.new('LA',(8,6))\n"
      "im.putdata([((i*29)%256,(i*7)%256) for i in range(48)])\nim.save('" +
      (dir / "la.png").string() + "')\""));
  const Bytes bytes = Compress(dir, "la.png", "la.jp2", "-n 2");
  const std::vector<Component> comps = Decompress(dir, "la.jp2");
  ASSERT_EQ(comps.size(), 2u);
  TIEBitmap bitmap;
  TIOParamsVals params;
  ASSERT_FALSE(Load(bytes, bitmap, params).aborted);
  EXPECT_EQ(params.SamplesPerPixel, 1);
  std::string expected;
  for (int64_t v : comps[0].samples) expected += std::string(3, char(v));
  EXPECT_EQ(RGBOf(bitmap), expected);
}

// sYCC: an RGB JP2 without colour transform whose colour box is relabelled
// from sRGB (16) to sYCC (18); expected values from the conversion tables'
// formula evaluated here.
TEST(J2000Read, YCbCrConvertsThroughTheTables) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  const std::vector<int32_t> ycc = {128, 128, 128, 200, 90, 170, 30, 250, 10, 255, 0, 255};
  testsupport::WriteFileBytes(dir / "in.ppm", Pnm(2, 2, 3, 255, ycc));
  Bytes bytes = Compress(dir, "in.ppm", "in.jp2", "-n 1 -mct 0");
  const uint8_t colr[] = {'c', 'o', 'l', 'r', 1, 0, 0, 0, 0, 0, 16};
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(colr), std::end(colr));
  ASSERT_NE(at, bytes.end());
  at[10] = 18;
  TIEBitmap bitmap;
  TIOParamsVals params;
  ASSERT_FALSE(Load(bytes, bitmap, params).aborted);
  auto round = [](double v) { return int32_t(std::nearbyint(v)); };
  const float crr = 2 - 2 * 0.299f, cbb = 2 - 2 * 0.114f;
  const float crg = 0.299f * crr / 0.587f, cbg = 0.114f * cbb / 0.587f;
  std::string expected;
  for (size_t i = 0; i < ycc.size(); i += 3) {
    const int32_t y = ycc[i], cb = ycc[i + 1] - 128, cr = ycc[i + 2] - 128;
    auto clamp = [](int32_t v) { return char(std::clamp(v, 0, 255)); };
    expected += clamp(y + round(double(crr) * cr));
    expected += clamp(y - round(double(cbg) * cb) - round(double(crg) * cr));
    expected += clamp(y + round(double(cbb) * cb));
  }
  EXPECT_EQ(RGBOf(bitmap).substr(0, 3), std::string(3, char(128)));
  EXPECT_EQ(RGBOf(bitmap), expected);
}

// Three components of the steps given, as camera and video data are coded (Y
// whole, Cb and Cr subsampled) and as opj_compress takes any others: its
// streams of raw samples (-F) written here, without loss. opj_decompress
// takes three components whose first is whole and whose second is
// subsampled across as sYCC, in a code stream or in a JP2 that says sRGB;
// it converts sYCC of 4:2:0 and 4:2:2 only, and 4:4:4 where a JP2 says
// sYCC, and writes the rest as stored. Its picture, each component widened
// to the picture's size (-upsample), is the truth; Pillow agrees where it
// converts too, but for sides of odd length. A colour box that says grey
// keeps the picture as it was read before: Y alone.
TEST(J2000Read, SubsampledComponentsReadAsOpjDecompressShowsThem) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  const bool pillow = HavePillow();
  enum Shown { kConverted, kStored, kLuma };
  const struct {
    const char* name;
    int32_t w, h;
    const char* steps;
    const char* ext;  // and opj_compress's further options
    int32_t space;    // the colour box's space put in place of opj_compress's; 0 kept
    Shown shown;
    bool pillow;
  } cases[] = {
      {"4:2:0 code stream", 64, 48, "1x1:2x2:2x2", "j2k", 0, kConverted, true},
      {"4:2:2 code stream", 64, 48, "1x1:2x1:2x1", "j2k", 0, kConverted, true},
      {"4:2:0 code stream, of tiles", 96, 64, "1x1:2x2:2x2", "j2k -t 32,32", 0, kConverted, true},
      {"4:2:0 code stream of odd sides", 37, 23, "1x1:2x2:2x2", "j2k", 0, kConverted, false},
      {"4:2:2 JP2 of odd sides", 37, 23, "1x1:2x1:2x1", "jp2", 0, kConverted, false},
      {"4:2:0 JP2", 64, 48, "1x1:2x2:2x2", "jp2", 0, kConverted, true},
      {"4:2:2 JP2", 48, 32, "1x1:2x1:2x1", "jp2", 0, kConverted, true},
      {"4:2:0 JP2 that says sRGB", 64, 48, "1x1:2x2:2x2", "jp2", 16, kConverted, true},
      {"4:4:4 JP2 that says sYCC", 48, 32, "1x1:1x1:1x1", "jp2", 18, kConverted, false},
      {"4:4:4 code stream", 48, 32, "1x1:1x1:1x1", "j2k", 0, kStored, true},
      {"4:4:0 code stream", 64, 48, "1x1:1x2:1x2", "j2k", 0, kStored, false},
      {"4:4:0 code stream of odd sides", 37, 23, "1x1:1x2:1x2", "j2k", 0, kStored, false},
      {"4:4:0 JP2 that says sYCC", 64, 48, "1x1:1x2:1x2", "jp2", 18, kStored, false},
      {"4:1:1 code stream", 64, 48, "1x1:4x1:4x1", "j2k", 0, kStored, false},
      {"chroma of 4 x 4", 64, 48, "1x1:4x4:4x4", "j2k", 0, kStored, false},
      {"chroma of 3 x 3 in a JP2 that says sYCC", 48, 36, "1x1:3x3:3x3", "jp2", 18, kStored, false},
      {"Cb of 3 x 3, Cr of 2 x 2", 48, 36, "1x1:3x3:2x2", "j2k", 0, kStored, false},
      {"Cb of 2 x 2, Cr whole", 64, 48, "1x1:2x2:1x1", "j2k", 0, kStored, false},
      {"every component 2 x 2 in a JP2 that says sYCC", 64, 48, "2x2:2x2:2x2", "jp2", 18, kStored, true},
      {"4:2:0 JP2 that says grey", 64, 48, "1x1:2x2:2x2", "jp2", 17, kLuma, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t steps[3][2] = {};
    ASSERT_EQ(std::sscanf(c.steps, "%dx%d:%dx%d:%dx%d", &steps[0][0], &steps[0][1], &steps[1][0], &steps[1][1],
                          &steps[2][0], &steps[2][1]),
              6);
    // opj_compress reads a plane of w x h / (dx dy) samples: exact only
    // where the steps divide the sides.
    bool exact = true;
    std::string raw;
    std::vector<std::pair<size_t, int32_t>> planes;  // where each starts, and its width
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t dx = steps[k][0], dy = steps[k][1], cw = (c.w + dx - 1) / dx, ch = (c.h + dy - 1) / dy;
      exact = exact && c.w % dx == 0 && c.h % dy == 0;
      planes.emplace_back(raw.size(), cw);
      for (int32_t y = 0; y < ch; ++y)
        for (int32_t x = 0; x < cw; ++x)
          raw += char(k == 0   ? (x * 7 + y * 13) % 256
                      : k == 1 ? (x * 29 + y * 3 + 60) % 256
                               : (x * 11 + y * 17 + 100) % 256);
    }
    testsupport::WriteFileBytes(dir / "in.raw", raw);
    const std::string ext(c.ext, std::strcspn(c.ext, " ")), file = "ycc." + ext;
    const std::string args =
        "-n 3 -F " + std::to_string(c.w) + "," + std::to_string(c.h) + ",3,8,u@" + c.steps + (c.ext + ext.size());
    Bytes bytes = Compress(dir, "in.raw", file, args);
    ASSERT_FALSE(bytes.empty());
    if (c.space) {
      const uint8_t colr[] = {'c', 'o', 'l', 'r', 1, 0, 0};
      auto at = std::search(bytes.begin(), bytes.end(), std::begin(colr), std::end(colr));
      ASSERT_NE(at, bytes.end());
      at[10] = uint8_t(c.space);
      testsupport::WriteFileBytes(dir / file, std::string(bytes.begin(), bytes.end()));
    }
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(bytes, bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw) << r.message;
    ASSERT_EQ(bitmap.GetWidth(), c.w);
    ASSERT_EQ(bitmap.GetHeight(), c.h);
    EXPECT_EQ(params.SamplesPerPixel, c.shown == kLuma ? 1 : 3);
    const std::string got = RGBOf(bitmap);
    if (c.shown == kLuma) {
      std::string luma;
      for (int32_t i = 0; i < c.w * c.h; ++i) luma += std::string(3, raw[size_t(i)]);
      EXPECT_EQ(got, luma);
      continue;
    }
    if (exact) {
      std::string stored;
      for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x)
          for (size_t k = 0; k < 3; ++k)
            stored += raw[planes[k].first + size_t((y / steps[k][1]) * planes[k].second + x / steps[k][0])];
      if (c.shown == kStored)
        EXPECT_EQ(got, stored);
      else
        EXPECT_NE(got, stored);
    }
    auto expectNear = [&](const std::string& want, const char* who) {
      ASSERT_EQ(want.size(), got.size()) << who;
      int32_t worst = 0;
      for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(uint8_t(got[i]) - uint8_t(want[i])));
      EXPECT_LE(worst, 2) << who;
    };
    ASSERT_TRUE(testsupport::RunSucceeds("opj_decompress -upsample -i " + ShellQuote((dir / file).string()) + " -o " +
                                         ShellQuote((dir / "ycc.ppm").string()) + " >/dev/null 2>&1"));
    const Component ppm = ReadPnm(dir / "ycc.ppm");
    ASSERT_EQ(ppm.w, c.w);
    ASSERT_EQ(ppm.h, c.h);
    expectNear(std::string(ppm.samples.begin(), ppm.samples.end()), "opj_decompress");
    if (pillow && c.pillow) {
      const std::vector<testsupport::PilPicture> pil = testsupport::PilDecodeFiles({dir / file});
      ASSERT_EQ(pil.size(), 1u);
      ASSERT_TRUE(pil[0].ok) << pil[0].error;
      std::string rgb;
      for (size_t i = 0; i < pil[0].rgba.size(); i += 4) rgb.append(reinterpret_cast<const char*>(&pil[0].rgba[i]), 3);
      expectNear(rgb, "Pillow");
    }
  }
}

// What a read reports and how it ends when the caller's flag is raised: at
// the first event at or past `at` percent from the progress event, or, with
// `other` set, from another thread while the event waits for it (as
// WaitThreads with abort does). Without `at`, the flag stays down.
struct Stopped {
  std::vector<int32_t> events;
  int32_t raisedAt = -1;  // the event that raised it
  bool aborted = false, pictureMade = false;
  std::string message;
};

Stopped ReadStoppedAt(const Bytes& bytes, int32_t at, bool other = false) {
  TBytesStream stream(bytes);
  TIEBitmap bitmap;
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  Stopped r;
  std::mutex lock;
  std::condition_variable changed;
  bool waiting = false;
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  progress.OnProgress = [&](TObject*, int32_t percent) {
    r.events.push_back(percent);
    if (at < 0 || percent < at || r.raisedAt >= 0) return;
    r.raisedAt = percent;
    if (!other) {
      aborting = true;
      return;
    }
    std::unique_lock<std::mutex> held(lock);
    waiting = true;
    changed.notify_all();
    changed.wait(held, [&] { return aborting.load(); });
  };
  std::thread reader([&] { ReadJ2000Stream(stream, bitmap, params, false, progress); });
  if (other && at >= 0) {
    std::unique_lock<std::mutex> held(lock);
    // The read may end before it reaches the event.
    changed.wait_for(held, std::chrono::seconds(60), [&] { return waiting; });
    aborting = true;
    changed.notify_all();
  }
  reader.join();
  r.aborted = aborting;
  r.pictureMade = !bitmap.IsEmpty();
  r.message = progress.AbortMessage();
  return r;
}

// The caller's flag stops a read between two tiles, or between two rows of
// the picture made after them: no tile is decoded after the one that raised
// it (each tile reports progress: the tiles take nine tenths of it by their
// share of the picture, the rows the last tenth). The stop is the caller's:
// the read gives no reason of its own.
TEST(J2000Read, TheCallersFlagStopsTheReadBetweenTilesAndRows) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "in.ppm", Pnm(256, 200, 3, 255, Pattern(256 * 200 * 3, 255)));
  const Bytes tiles = Compress(dir, "in.ppm", "tiles.j2k", "-n 2 -t 32,40");  // 8 x 5 tiles
  const Bytes one = Compress(dir, "in.ppm", "one.jp2", "-n 2");

  const Stopped whole = ReadStoppedAt(tiles, -1);
  EXPECT_FALSE(whole.aborted);
  EXPECT_TRUE(whole.pictureMade);
  ASSERT_FALSE(whole.events.empty());
  EXPECT_EQ(whole.events.back(), 100);
  // Forty tiles of 2.25 % each, then 200 rows of 0.05 %.
  EXPECT_GE(std::count_if(whole.events.begin(), whole.events.end(), [](int32_t p) { return p <= 90; }), 40);
  EXPECT_TRUE(std::is_sorted(whole.events.begin(), whole.events.end()));

  const struct {
    const char* name;
    const Bytes& bytes;
    int32_t at;
    bool other, rowsStarted;
  } cases[] = {
      {"at 10 %, among the tiles", tiles, 10, false, false},
      {"at 10 %, from another thread", tiles, 10, true, false},
      {"at the first tile", tiles, 0, false, false},
      {"among the rows", tiles, 95, false, true},
      {"among the rows, from another thread", tiles, 95, true, true},
      {"after a picture's one tile", one, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Stopped r = ReadStoppedAt(c.bytes, c.at, c.other);
    ASSERT_GE(r.raisedAt, 0);
    EXPECT_EQ(r.events.back(), r.raisedAt);  // nothing decoded or made after it
    EXPECT_EQ(r.pictureMade, c.rowsStarted);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.message, "");
  }
}

// Signatures as a table: the JP2 and the code stream of the same picture,
// each against both tests, and cut-down prefixes; the position always stays.
TEST(J2000Sniff, SignatureTestsTellJP2FromCodeStream) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  const Bytes jp2 = GreyFile(dir, 8, 8, 255, "in.jp2");
  const Bytes j2k = GreyFile(dir, 8, 8, 255, "in.j2k");
  struct Case {
    const char* name;
    Bytes bytes;
    bool isJP2, isJ2K;
  } cases[] = {
      {"JP2", jp2, true, false},
      {"code stream", j2k, false, true},
      {"JP2 cut to 11 bytes", Bytes(jp2.begin(), jp2.begin() + 11), false, false},
      {"code stream cut to 3 bytes", Bytes(j2k.begin(), j2k.begin() + 3), false, false},
      {"SOC without SIZ", Bytes{0xFF, 0x4F, 0xFF, 0x52, 0, 0}, false, false},
      {"empty", Bytes{}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes padded = {'x', 'y', 'z'};
    padded.insert(padded.end(), c.bytes.begin(), c.bytes.end());
    TBytesStream s(padded);
    s.SetPosition(3);
    EXPECT_EQ(IsJP2Stream(s), c.isJP2);
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(IsJ2KStream(s), c.isJ2K);
    EXPECT_EQ(s.Position(), 3);
    if (c.isJP2 || c.isJ2K) {
      EXPECT_EQ(IEDetectStreamFormat(s), c.isJP2 ? int32_t(ioJP2) : int32_t(ioJ2K));
    }
  }
}

// High-throughput files go by the names OpenJPEG's tools read them by: .jph,
// the JP2 family's file of brand "jph ", and .jhc, a bare code stream; by
// name and, under another name, by content, as .jp2 and .j2c do. Each loads
// as opj_decompress decodes it under that name (a flat picture: its one
// high-throughput code-block is in no packet).
TEST(J2000Names, HighThroughputFilesLoadByTheirNames) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  OneTile tile;
  tile.w = 24, tile.h = 16;
  tile.styles = {0x40};
  const Bytes stream = tile.Make({0});
  const Bytes jph = JP2Around(stream, 24, 16, 1, 17, {}, {}, "jph ");
  const struct {
    const char* name;
    const Bytes& bytes;
    int32_t type;
  } cases[] = {
      {"flat.jph", jph, ioJP2},    {"FLAT.JPH", jph, ioJP2},       {"flat.jhc", stream, ioJ2K},
      {"FLAT.JHC", stream, ioJ2K}, {"jph-inside.bin", jph, ioJP2}, {"jhc-inside.bin", stream, ioJ2K},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / c.name;
    testsupport::WriteFileBytes(path, std::string(c.bytes.begin(), c.bytes.end()));
    const bool byName = path.extension() != ".bin";
    EXPECT_EQ(IEFileTypeOfExt(path.extension().string()), byName ? c.type : 0);
    EXPECT_EQ(IEDetectFileFormat(path.string(), byName), c.type);
    TIEBitmap bitmap;
    auto io = TVovidErIO::CreateFromBitmap(&bitmap);
    if (byName)
      io->LoadFromFile(path.string());
    else
      io->LoadFromFileAuto(path.string());
    ASSERT_FALSE(io->Aborting()) << io->AbortMessage();
    EXPECT_EQ(io->Params().FileType, c.type);
    if (!byName) continue;
    const std::vector<Component> opj = Decompress(dir, c.name);
    ASSERT_EQ(opj.size(), 1u);
    ASSERT_EQ(bitmap.GetWidth(), opj[0].w);
    ASSERT_EQ(bitmap.GetHeight(), opj[0].h);
    std::string expected;
    for (const int64_t v : opj[0].samples) expected += std::string(3, char(v));
    EXPECT_EQ(RGBOf(bitmap), expected);
  }
}

// Bad input ends in the abort flag: no exception, no crash, no huge allocation.
TEST(J2000Read, BadInputAborts) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "in.ppm", Pnm(16, 16, 3, 255, Pattern(768, 255)));
  const Bytes jp2 = Compress(dir, "in.ppm", "in.jp2", "-n 2");
  const Bytes j2k = Compress(dir, "in.ppm", "in.j2k", "-n 2");
  // 16 components of 8 bits from a raw file.
  testsupport::WriteFileBytes(dir / "many.raw", std::string(16 * 8 * 8, '\x40'));
  const Bytes many = Compress(dir, "many.raw", "many.j2k", "-n 2 -F 8,8,16,8,u");
  ASSERT_FALSE(many.empty());
  // SIZ: marker, length, Rsiz, then Xsiz at 8, Ysiz at 12, ..., Csiz at 40, Ssiz at 42.
  auto patched = [&](size_t at, std::vector<uint8_t> with) {
    Bytes b = j2k;
    std::copy(with.begin(), with.end(), b.begin() + long(at));
    return b;
  };
  std::vector<std::pair<std::string, Bytes>> cases = {
      {"code stream after SIZ", Bytes(j2k.begin(), j2k.begin() + 50)},
      {"code stream at half", Bytes(j2k.begin(), j2k.begin() + long(j2k.size() / 2))},
      {"code stream without EOC and last bytes", Bytes(j2k.begin(), j2k.end() - 8)},
      {"JP2 inside the header box", Bytes(jp2.begin(), jp2.begin() + 60)},
      {"JP2 at half", Bytes(jp2.begin(), jp2.begin() + long(jp2.size() / 2))},
      {"precision 38", patched(42, {37, 1, 1, 37, 1, 1, 37, 1, 1})},
      {"precision 128, signed", patched(42, {0xFF, 1, 1, 0xFF, 1, 1, 0xFF, 1, 1})},
      {"width 2^31", patched(8, {0x80, 0, 0, 0})},
      {"width and height 2^31 - 1", patched(8, {0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF})},
      {"step 0", patched(43, {0})},
      {"16 components", many},
      {"random bytes after SIZ", [&] {
         Bytes b(j2k.begin(), j2k.begin() + 4);
         for (int i = 0; i < 300; ++i) b.push_back(uint8_t(i * 73 + 11));
         return b;
       }()},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(bytes, bitmap, params);
    EXPECT_FALSE(r.threw);
    EXPECT_TRUE(r.aborted);
  }
}

// A picture of smooth samples, so that the files stay small, made by
// opj_compress with the arguments, loads as opj_decompress reads it: grey,
// or RGB (stored blue, green, red), and the component past the colours as
// opacity. The input is a PGM or PPM, or for 2 and 4 components a raw file
// (a plane after the other).
void ExpectLoadsAsOpjDecompressReadsIt(const testsupport::TempDir& dir, int32_t n, int32_t comps,
                                       const std::string& name, const std::string& args) {
  SCOPED_TRACE(name + " " + args);
  const bool raw = comps % 2 == 0;
  const std::string size = std::to_string(n) + " " + std::to_string(n);
  std::string samples = raw ? "" : std::string(comps == 1 ? "P5" : "P6") + "\n" + size + "\n255\n";
  const size_t head = samples.size();
  samples.resize(head + size_t(n) * size_t(n) * size_t(comps));
  for (int32_t k = 0; k < comps; ++k)
    for (int32_t y = 0; y < n; ++y)
      for (int32_t x = 0; x < n; ++x) {
        const size_t i = size_t(y) * size_t(n) + size_t(x);
        samples[head + (raw ? size_t(k) * size_t(n) * size_t(n) + i : i * size_t(comps) + size_t(k))] =
            char(x / 3 + y / 5 + k * 60 + ((x * y) >> 12));
      }
  const std::string input = raw ? "in.raw" : comps == 1 ? "in.pgm" : "in.ppm";
  const std::string format =
      raw ? " -F " + std::to_string(n) + "," + std::to_string(n) + "," + std::to_string(comps) + ",8,u" : "";
  testsupport::WriteFileBytes(dir / input, samples);
  const Bytes bytes = Compress(dir, input, name, args + format);
  const std::vector<Component> decoded = Decompress(dir, name);
  ASSERT_EQ(int32_t(decoded.size()), comps);
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = Load(bytes, bitmap, params);
  ASSERT_FALSE(r.aborted || r.threw) << r.message;
  ASSERT_EQ(bitmap.GetWidth(), n);
  ASSERT_EQ(bitmap.GetHeight(), n);
  const int32_t colours = comps <= 2 ? 1 : 3;
  const bool opacity = comps > colours;
  ASSERT_EQ(bitmap.HasAlphaChannel(), opacity);
  int64_t wrong = 0;
  for (int32_t y = 0; y < n; ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
    const auto* a = opacity ? static_cast<const uint8_t*>(bitmap.GetAlphaChannel()->GetScanline(y)) : nullptr;
    for (int32_t x = 0; x < n; ++x) {
      const size_t i = size_t(y) * size_t(n) + size_t(x);
      for (int32_t ch = 0; ch < 3; ++ch)
        wrong += row[3 * x + 2 - ch] != decoded[size_t(colours == 1 ? 0 : ch)].samples[i];
      if (a) wrong += a[x] != decoded[size_t(colours)].samples[i];
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(J2000ManyTiles, PicturesLoadAsOpjDecompressReadsThem) {
  REQUIRE_OPJ();
  const struct {
    int32_t tile, comps;
    const char* ext;
    const char* mct;
  } cases[] = {
      {16, 1, "j2k", ""}, {16, 2, "jp2", ""}, {16, 3, "jp2", "-mct 1"}, {16, 4, "j2k", "-mct 0"},
      {32, 1, "jp2", ""}, {32, 2, "j2k", ""}, {32, 3, "j2k", "-mct 0"}, {32, 4, "jp2", "-mct 1"},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.comps) + "-in-" + std::to_string(c.tile) + "." + c.ext;
    std::string args = "-n 5 -t ";
    args.append(std::to_string(c.tile)).append(",").append(std::to_string(c.tile)).append(" ").append(c.mct);
    ExpectLoadsAsOpjDecompressReadsIt(dir, 2000, c.comps, name, args);
  }
}

// Pictures of 1000 x 1000 and 2000 x 2000 in code-blocks of every size
// opj_compress makes from 4 x 4 to 32 x 32 (64 x 64 is its own), coded
// without loss and with it, and in the precinct and layer layouts that cost
// OpenJPEG most to set up, of 1 to 4 components, load as opj_decompress
// reads them: the weighing of a tile's decoding, and of the coding passes
// its packet headers declare, leaves real pictures alone.
TEST(J2000Layouts, PicturesLoadAsOpjDecompressReadsThem) {
  REQUIRE_OPJ();
  std::string rates = "-r ";
  for (int32_t k = 0; k < 20; ++k) rates += std::to_string(400 - 20 * k) + (k < 19 ? "," : "");
  std::string precincts = "-c ";
  for (int32_t k = 0; k < 6; ++k) precincts += std::string(k ? "," : "") + "[16,16]";
  const struct {
    int32_t side, comps;
    const char* name;
    std::string args;
  } cases[] = {
      {2000, 1, "code-blocks-4.j2k", "-b 4,4"},
      {2000, 4, "code-blocks-4.jp2", "-b 4,4"},
      {1000, 3, "code-blocks-4-lossy.jp2", "-b 4,4 -r 100"},
      {1000, 3, "code-blocks-8.j2k", "-b 8,8"},
      {1000, 1, "code-blocks-8-lossy.j2k", "-b 8,8 -r 200"},
      {1000, 2, "code-blocks-4x64.jp2", "-b 4,64"},
      {1000, 3, "code-blocks-16.jp2", "-b 16,16 -r 50"},
      {1000, 1, "code-blocks-32.j2k", "-b 32,32"},
      {2000, 3, "precincts-16.j2k", precincts},
      {2000, 1, "precincts-8-code-blocks-4.jp2", "-b 4,4 -c [8,8],[8,8],[8,8],[8,8],[8,8],[8,8]"},
      {2000, 1, "layers-20.jp2", rates},
      {2000, 4, "layers-20.j2k", rates},
      // Rates from 2 to 1000, layers, and the code-block styles whose
      // codeword segments end after every pass or by turns (bypass), which
      // the packet headers' lengths follow.
      {1000, 1, "code-blocks-4-rate-1000.j2k", "-b 4,4 -r 1000"},
      {1000, 3, "code-blocks-64x4-rate-2.j2k", "-b 64,4 -r 2"},
      {1000, 3, "rate-1000.jp2", "-r 1000"},
      {1000, 1, "code-blocks-8-layers.j2k", "-b 8,8 -r 100,20,5"},
      {1000, 3, "layers-precincts.jp2", "-r 100,20,5 -c [64,64],[64,64],[32,32]"},
      {1000, 4, "bypass-terminated.j2k", "-M 5 -r 10"},
      {1000, 2, "every-style-code-blocks-8.jp2", "-M 63 -b 8,8"},
      {1000, 1, "bypass-layers.j2k", "-M 1 -r 50,10,2"},
      {1000, 3, "sop-eph-rpcl.j2k", "-SOP -EPH -p RPCL -c [32,32],[32,32] -r 50,10"},
      {1000, 1, "progression-changes.j2k", "-POC T0=0,0,1,3,1,CPRL/T0=0,0,1,6,1,CPRL -r 20,5"},
      {1000, 3, "tiles-layers.j2k", "-t 256,256 -r 200,50 -p PCRL"},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) ExpectLoadsAsOpjDecompressReadsIt(dir, c.side, c.comps, c.name, c.args);
}

// Pictures of 2000 x 2000 in 1 to 8 resolution levels, the most
// opj_compress allows for them, of 1 to 4 components, load as opj_decompress
// reads them.
TEST(J2000Resolutions, PicturesLoadAsOpjDecompressReadsThem) {
  REQUIRE_OPJ();
  const struct {
    int32_t comps;
    const char* name;
    std::string args;
  } cases[] = {
      {1, "resolutions-1.j2k", "-n 1"}, {4, "resolutions-2.jp2", "-n 2"},
      {3, "resolutions-3.j2k", "-n 3"}, {2, "resolutions-4.jp2", "-n 4"},
      {1, "resolutions-5.jp2", "-n 5"}, {4, "resolutions-7.j2k", "-n 7"},
      {3, "resolutions-8.jp2", "-n 8"}, {1, "resolutions-8-code-blocks-4.j2k", "-n 8 -b 4,4"},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) ExpectLoadsAsOpjDecompressReadsIt(dir, 2000, c.comps, c.name, c.args);
}

// Pictures in the position-led progression orders, with precincts of a few
// samples and with progression order changes, as opj_compress makes them,
// load as opj_decompress reads them: the weighing of the packet walk leaves
// them alone, and a tile that the changes leave at a lower resolution is
// placed as OpenJPEG places it.
TEST(J2000Layouts, ProgressionOrdersLoadAsOpjDecompressReadsThem) {
  REQUIRE_OPJ();
  std::string precincts = "-c ";
  for (int32_t k = 0; k < 6; ++k) precincts += std::string(k ? "," : "") + "[16,16]";
  const struct {
    int32_t comps;
    const char* name;
    std::string args;
  } cases[] = {
      {1, "rpcl.j2k", "-p RPCL " + precincts},
      {3, "pcrl.jp2", "-p PCRL " + precincts},
      {4, "cprl.j2k", "-p CPRL " + precincts},
      {3, "changes.jp2", "-p RPCL " + precincts + " -POC T1=0,0,1,3,3,RPCL/T1=0,0,1,6,3,PCRL/T1=0,0,1,6,3,CPRL"},
      {4, "changes.j2k", "-p LRCP -POC T1=0,0,1,6,2,RLCP/T1=0,0,1,6,4,CPRL"},
      // One tile's changes leave its upper levels out: OpenJPEG decodes it at its lowest.
      {3, "tile-without-its-upper-levels.j2k", "-t 80,80 -n 4 -POC T5=0,0,1,1,3,CPRL"},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) ExpectLoadsAsOpjDecompressReadsIt(dir, 600, c.comps, c.name, c.args);
}

// A blank page of A4 at 300 dpi codes in a few hundred bytes: its samples
// are no work without bytes behind them, as a header's claims would be.
TEST(J2000Layouts, BlankPageLoads) {
  REQUIRE_OPJ();
  const int32_t w = 2480, h = 3508;
  std::string pgm = "P5\n2480 3508\n255\n";
  pgm.append(size_t(w) * size_t(h), char(250));
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "page.pgm", pgm);
  const Bytes bytes = Compress(dir, "page.pgm", "page.j2k", "");
  ASSERT_LT(bytes.size(), size_t(1000));
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = Load(bytes, bitmap, params);
  ASSERT_FALSE(r.aborted || r.threw) << r.message;
  ASSERT_EQ(bitmap.GetWidth(), w);
  ASSERT_EQ(bitmap.GetHeight(), h);
  for (int32_t y : {0, h / 2, h - 1}) {
    const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
    for (int32_t x : {0, w / 2, w - 1}) EXPECT_EQ(row[size_t(x) * 3], 250) << x << ", " << y;
  }
}

// A picture of 8000 x 6000 coded without loss loads with every sample as it was.
TEST(J2000Layouts, LargePictureLoads) {
  REQUIRE_OPJ();
  const int32_t w = 8000, h = 6000;
  std::string pgm = "P5\n8000 6000\n255\n";
  const size_t head = pgm.size();
  pgm.resize(head + size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      pgm[head + size_t(y) * size_t(w) + size_t(x)] = char(x / 7 + y / 11 + ((x ^ y) & 15));
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "large.pgm", pgm);
  const Bytes bytes = Compress(dir, "large.pgm", "large.j2k", "");
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = Load(bytes, bitmap, params);
  ASSERT_FALSE(r.aborted || r.threw) << r.message;
  ASSERT_EQ(bitmap.GetWidth(), w);
  ASSERT_EQ(bitmap.GetHeight(), h);
  int64_t wrong = 0;
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
    const auto* in = reinterpret_cast<const uint8_t*>(pgm.data() + head + size_t(y) * size_t(w));
    for (int32_t x = 0; x < w; ++x) wrong += row[3 * x] != in[x] || row[3 * x + 1] != in[x] || row[3 * x + 2] != in[x];
  }
  EXPECT_EQ(wrong, 0);
}

// OpenJPEG's own complaints about a file, as opj_decompress prints them
// ("[ERROR] " lines, without the tool's own "ERROR -> opj_decompress" ones).
std::vector<std::string> OpjErrors(const testsupport::TempDir& dir, const std::string& file) {
  const std::string out = testsupport::RunCommand("opj_decompress -i " + ShellQuote((dir / file).string()) + " -o " +
                                                  ShellQuote((dir / "errors.ppm").string()) + " 2>&1");
  std::vector<std::string> errors;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.rfind("[ERROR] ", 0) == 0) errors.push_back(line.substr(8));
  }
  return errors;
}

// Streams that OpenJPEG refuses: the read fails and passes OpenJPEG's words on.
TEST(J2000Read, OpenJPEGErrorsAbortWithItsText) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "in.ppm", Pnm(16, 16, 3, 255, Pattern(768, 255)));
  const Bytes jp2 = Compress(dir, "in.ppm", "in.jp2", "-n 2");
  const Bytes j2k = Compress(dir, "in.ppm", "in.j2k", "-n 2");
  const uint8_t sotMarker[] = {0xFF, 0x90};
  const auto sot = std::search(j2k.begin(), j2k.end(), std::begin(sotMarker), std::end(sotMarker));
  ASSERT_NE(sot, j2k.end());
  const size_t psot = size_t(sot - j2k.begin()) + 6;
  auto withPsot = [&](uint32_t length, size_t keep) {
    Bytes b(j2k.begin(), j2k.begin() + long(keep));
    for (int k = 0; k < 4; ++k) b[psot + size_t(k)] = uint8_t(length >> (24 - 8 * k));
    return b;
  };
  const struct {
    const char* name;
    const char* ext;
    Bytes bytes;
  } cases[] = {
      {"code stream cut in its tile data", "j2k", Bytes(j2k.begin(), j2k.begin() + long(j2k.size() / 2))},
      {"code stream without its last 8 bytes", "j2k", Bytes(j2k.begin(), j2k.end() - 8)},
      {"JP2 cut in its code stream", "jp2", Bytes(jp2.begin(), jp2.begin() + long(jp2.size() / 2))},
      {"JP2 with its code stream before its header box", "jp2",
       [&] {
         // Signature and file type boxes, then the code stream's box, then the header's.
         const size_t header = 32, stream = header + (size_t(jp2[header + 2]) << 8 | jp2[header + 3]);
         Bytes b(jp2.begin(), jp2.begin() + long(header));
         b.insert(b.end(), jp2.begin() + long(stream), jp2.end());
         b.insert(b.end(), jp2.begin() + long(header), jp2.begin() + long(stream));
         return b;
       }()},
      {"tile-part to the end, cut in a code-block", "j2k", withPsot(0, psot + 40)},
      {"tile-part longer than the stream", "j2k", withPsot(0x7FFFFFF0, j2k.size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string("bad.") + c.ext;
    testsupport::WriteFileBytes(dir / file, std::string(c.bytes.begin(), c.bytes.end()));
    const std::vector<std::string> errors = OpjErrors(dir, file);
    ASSERT_FALSE(errors.empty());
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(c.bytes, bitmap, params);
    EXPECT_FALSE(r.threw);
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find(errors[0]), std::string::npos) << r.message << " / " << testing::PrintToString(errors);
  }
}

// Tile data that OpenJPEG reads without a word but from which no code-block
// reaches the picture: it would come out flat at the wavelet's zero level
// (what opj_decompress shows). The read fails instead.
TEST(J2000Read, TileDataNoCodeBlockCameFromFails) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "in.ppm", Pnm(16, 16, 3, 255, Pattern(768, 255)));
  const Bytes j2k = Compress(dir, "in.ppm", "in.j2k", "-n 2");
  const Bytes jp2 = Compress(dir, "in.ppm", "in.jp2", "-n 2");
  // From SOD to EOC.
  auto data = [](const Bytes& b) {
    const uint8_t sod[] = {0xFF, 0x93};
    const auto at = std::search(b.begin(), b.end(), std::begin(sod), std::end(sod));
    return std::pair<size_t, size_t>(size_t(at - b.begin()) + 2, b.size() - 2);
  };
  auto zeroed = [&](Bytes b) {
    const auto [from, to] = data(b);
    std::fill(b.begin() + long(from), b.begin() + long(to), 0);
    return b;
  };
  // The tile-part cut to its first packet header, its length mended.
  Bytes cut = j2k;
  {
    const auto [from, to] = data(cut);
    cut.erase(cut.begin() + long(from) + 1, cut.begin() + long(to));
    const uint8_t sotMarker[] = {0xFF, 0x90};
    const size_t sot = size_t(std::search(cut.begin(), cut.end(), std::begin(sotMarker), std::end(sotMarker)) - cut.begin());
    const uint32_t length = uint32_t(from + 1 - sot);
    for (int k = 0; k < 4; ++k) cut[sot + 6 + size_t(k)] = uint8_t(length >> (24 - 8 * k));
    cut[from] = 0;
  }
  const struct {
    const char* name;
    const char* ext;
    Bytes bytes;
  } cases[] = {
      {"code stream, tile data zeroed", "j2k", zeroed(j2k)},
      {"JP2, tile data zeroed", "jp2", zeroed(jp2)},
      {"tile-part cut to one empty packet", "j2k", cut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string("flat.") + c.ext;
    testsupport::WriteFileBytes(dir / file, std::string(c.bytes.begin(), c.bytes.end()));
    const std::vector<Component> comps = Decompress(dir, file);
    ASSERT_EQ(comps.size(), 3u);
    for (const Component& comp : comps)
      EXPECT_EQ(std::count(comp.samples.begin(), comp.samples.end(), 128), int64_t(comp.samples.size()));
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(c.bytes, bitmap, params);
    EXPECT_FALSE(r.threw);
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find("JPEG 2000: "), std::string::npos) << r.message;
  }
}

// Pictures that really are one flat value code to nothing but empty packets:
// the check above must not take them for damage.
TEST(J2000Read, TrulyFlatPicturesRead) {
  REQUIRE_OPJ();
  const struct {
    const char* name;
    int32_t channels, maxval, value;
    const char* ext;
    const char* args;
  } cases[] = {
      {"mid-grey 8-bit", 1, 255, 128, "j2k", "-n 2"},
      {"mid-grey RGB in JP2", 3, 255, 128, "jp2", "-n 3"},
      {"12-bit mid-grey", 1, 4095, 2048, "j2k", "-n 2"},
      {"tiles, SOP and EPH", 3, 255, 128, "j2k", "-n 2 -t 8,8 -SOP -EPH"},
      {"three layers", 1, 255, 128, "j2k", "-n 2 -r 40,20,10"},
      {"precincts", 3, 255, 128, "jp2", "-n 3 -c [16,16],[16,16],[16,16]"},
      {"black", 1, 255, 0, "j2k", "-n 2"},
      {"irreversible wavelet", 3, 255, 128, "j2k", "-n 2 -I"},
      {"lossy rate", 1, 255, 128, "jp2", "-n 2 -r 30"},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = c.channels == 1 ? "in.pgm" : "in.ppm";
    testsupport::WriteFileBytes(dir / in, Pnm(19, 13, c.channels, c.maxval,
                                              std::vector<int32_t>(size_t(19 * 13 * c.channels), c.value)));
    const std::string file = std::string("flat.") + c.ext;
    const Bytes bytes = Compress(dir, in, file, c.args);
    const std::vector<Component> comps = Decompress(dir, file);
    ASSERT_EQ(int32_t(comps.size()), c.channels);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(bytes, bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw) << r.message;
    ASSERT_EQ(bitmap.GetWidth(), 19);
    std::string expected;
    for (int32_t i = 0; i < 19 * 13; ++i)
      for (int32_t ch = 0; ch < 3; ++ch)
        expected += char(Top8(comps[size_t(c.channels == 1 ? 0 : ch)].samples[size_t(i)], comps[0].prec));
    EXPECT_EQ(RGBOf(bitmap), expected);
  }
}

// Opacity, from the channel definition box of a JP2 or as the one component
// past the colours of a code stream, becomes the alpha channel, as Pillow
// reads it. The fixtures: opj_compress from PNGs that Pillow writes.
TEST(J2000Read, OpacityComponentIsTheAlphaChannel) {
  REQUIRE_OPJ();
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::RunSucceeds(
      "/usr/bin/python3 -c \"from PIL import Image\n"
      "im=Image.new('RGBA',(9,7))\nim.putdata([((i*29)%256,(i*7)%256,(i*13)%256,(i*41)%256) for i in range(63)])\n"
      "im.save('" + (dir / "rgba.png").string() + "')\nim.convert('LA').save('" + (dir / "la.png").string() + "')\""));
  for (const char* name : {"rgba.jp2", "rgba.j2k", "la.jp2", "la.j2k"}) {
    SCOPED_TRACE(name);
    const std::string png = std::string(name).substr(0, std::string(name).find('.')) + ".png";
    const Bytes bytes = Compress(dir, png, name, "-n 2");
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(bytes, bitmap, params);
    ASSERT_FALSE(r.aborted) << r.message;
    ExpectPillowsPicture(dir / name, bitmap);
  }
}

// ---- colour-mapped JP2 -------------------------------------------------------------

// A palette box (pclr) of the rows, each column of the given Bi (its bits
// less one) in whole bytes; a component mapping box (cmap) that takes
// palette column k through component 0 for channel k; and channel
// definitions (cdef) of channel, type and association.
Bytes PaletteBoxes(const Bytes& bits, const std::vector<std::vector<uint32_t>>& rows, const Bytes& columns) {
  Bytes pclr, cmap;
  PutBigEndian(pclr, rows.size(), 2);
  pclr.push_back(uint8_t(bits.size()));
  pclr.insert(pclr.end(), bits.begin(), bits.end());
  for (const std::vector<uint32_t>& row : rows)
    for (size_t k = 0; k < bits.size(); ++k) PutBigEndian(pclr, row[k], ((bits[k] & 0x7F) + 8) / 8);
  for (uint8_t column : columns) cmap.insert(cmap.end(), {0, 0, 1, column});
  Bytes b = Box("pclr", pclr);
  const Bytes mapping = Box("cmap", cmap);
  b.insert(b.end(), mapping.begin(), mapping.end());
  return b;
}

Bytes ChannelDefinitions(const std::vector<std::array<uint16_t, 3>>& channels) {
  Bytes b;
  PutBigEndian(b, channels.size(), 2);
  for (const auto& c : channels)
    for (uint16_t v : c) PutBigEndian(b, v, 2);
  return Box("cdef", b);
}

// A one-component code stream of palette indexes (a JP2 whose palette box
// and component mapping say which colour each stands for) reads as the
// palette's colours, as opj_decompress applies it: RGB, grey for a grey
// palette, opacity where the channel definitions give it. Indexes past the
// palette's end take its last row, signed ones below 0 its first; a column
// of signed values is lifted by half its range, as any signed sample. Boxes
// that belong in the header box but follow it are read as OpenJPEG reads
// them, as if they stood in it; tiles that leave resolution levels out are
// decoded whole and mapped after. What is not read says why: a palette into
// CMYK or e-sYCC, more than four columns, and mappings that name what is not
// there or that OpenJPEG reads otherwise than they say.
TEST(J2000Read, ColourMappedJP2ReadsAsOpjDecompressReadsIt) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  const int32_t w = 37, h = 23;
  std::vector<int32_t> indexes;
  std::string signedIndexes;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      indexes.push_back((x / 3 + y / 2) % 20);
      signedIndexes += char((x / 3 + y / 2) % 20 - 5);
    }
  testsupport::WriteFileBytes(dir / "index.pgm", Pnm(w, h, 1, 255, indexes));
  testsupport::WriteFileBytes(dir / "index.raw", signedIndexes);
  const Bytes single = Compress(dir, "index.pgm", "index.j2k", "-n 2");
  const Bytes tiled = Compress(dir, "index.pgm", "tiled.j2k", "-n 2 -t 16,16");
  const Bytes signedSingle = Compress(dir, "index.raw", "signed.j2k", "-n 2 -F 37,23,1,8,s");
  // Its second tile's packets stop at the lowest resolution level.
  const Bytes levelsOut = Compress(dir, "index.pgm", "levels.j2k", "-n 2 -t 16,16 -POC T1=0,0,1,1,1,CPRL");
  std::vector<std::vector<uint32_t>> rows, wide, halves;
  for (uint32_t i = 0; i < 20; ++i) {
    rows.push_back({i * 13, 255 - i * 11, i * i % 256, 255 - i * 7});
    wide.push_back({i * 3000 + 17, 65535 - i * 2500, i * 99, 0});
    halves.push_back({i * 6, 255 - i * 11, 127 - i * 5});
  }
  const std::vector<std::vector<uint32_t>> shorter(rows.begin(), rows.begin() + 8);
  const Bytes rgb = {7, 7, 7}, columns = {0, 1, 2};
  // The palette box alone, and the component mapping box after it (8 + 4 bytes a channel).
  const Bytes both = PaletteBoxes(rgb, rows, columns);
  const Bytes pclr(both.begin(), both.end() - 20), cmap(both.end() - 20, both.end());
  Bytes rgba = PaletteBoxes({7, 7, 7, 7}, rows, {0, 1, 2, 3});
  const Bytes opacity = ChannelDefinitions({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}});
  rgba.insert(rgba.end(), opacity.begin(), opacity.end());
  const struct {
    const char* name;
    const Bytes& codeStream;
    uint32_t space;
    Bytes boxes, after;
    int32_t samples;
    bool alpha;
  } cases[] = {
      {"an RGB palette", single, 16, PaletteBoxes(rgb, rows, columns), {}, 3, false},
      {"an RGB palette, in tiles", tiled, 16, PaletteBoxes(rgb, rows, columns), {}, 3, false},
      {"a grey palette", single, 17, PaletteBoxes({7}, rows, {0}), {}, 1, false},
      {"a palette of 16 bits", single, 16, PaletteBoxes({15, 15, 15}, wide, columns), {}, 3, false},
      {"a palette shorter than its indexes", tiled, 16, PaletteBoxes(rgb, shorter, columns), {}, 3, false},
      {"an RGBA palette", tiled, 16, rgba, {}, 3, true},
      {"signed indexes", signedSingle, 16, PaletteBoxes(rgb, rows, columns), {}, 3, false},
      {"columns of signed values", tiled, 16, PaletteBoxes({0x87, 7, 0x87}, halves, columns), {}, 3, false},
      {"the mapping after the header box", single, 16, pclr, cmap, 3, false},
      {"palette and mapping after the header box", tiled, 16, {}, both, 3, false},
      {"channel definitions after the header box", single, 16, both,
       ChannelDefinitions({{0, 0, 3}, {1, 0, 1}, {2, 0, 2}}), 3, false},
      {"tiles that leave levels out", levelsOut, 16, both, {}, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = JP2Around(c.codeStream, w, h, 1, c.space, c.boxes, c.after);
    testsupport::WriteFileBytes(dir / "mapped.jp2", std::string(bytes.begin(), bytes.end()));
    const std::vector<Component> comps = Decompress(dir, "mapped.jp2");
    ASSERT_EQ(comps.size(), c.boxes == PaletteBoxes({7}, rows, {0}) ? 1u : c.alpha ? 4u : 3u);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome header = Load(bytes, bitmap, params, true);
    ASSERT_FALSE(header.aborted) << header.message;
    EXPECT_EQ(params.SamplesPerPixel, c.samples);
    EXPECT_EQ(params.BitsPerSample, comps[0].prec);
    const Outcome r = Load(bytes, bitmap, params);
    ASSERT_FALSE(r.aborted) << r.message;
    std::string expected, alpha;
    for (size_t i = 0; i < size_t(w * h); ++i) {
      for (int32_t ch = 0; ch < 3; ++ch) {
        expected += char(Shown(comps[size_t(c.samples == 1 ? 0 : ch)], i));
      }
      if (c.alpha) alpha += char(Shown(comps[3], i));
    }
    EXPECT_EQ(RGBOf(bitmap), expected);
    EXPECT_EQ(AlphaOf(bitmap), alpha);
  }

  // Channels that map the palette's columns in another order, which
  // OpenJPEG does not apply, read as the mapping says: here as the palette
  // in order.
  std::vector<std::vector<uint32_t>> turned;
  for (const auto& row : rows) turned.push_back({row[1], row[2], row[0]});
  TIEBitmap inOrder, mapped;
  TIOParamsVals params;
  ASSERT_FALSE(Load(JP2Around(single, w, h, 1, 16, PaletteBoxes(rgb, rows, columns)), inOrder, params).aborted);
  const Outcome r = Load(JP2Around(single, w, h, 1, 16, PaletteBoxes(rgb, turned, {2, 0, 1})), mapped, params);
  ASSERT_FALSE(r.aborted) << r.message;
  EXPECT_EQ(RGBOf(mapped), RGBOf(inOrder));

  // The palette boxes with one byte of the component mapping changed.
  const auto mappingWith = [&](size_t fromEnd, uint8_t value) {
    Bytes b = PaletteBoxes(rgb, rows, columns);
    b[b.size() - fromEnd] = value;
    return b;
  };
  const struct {
    const char* name;
    uint32_t space;
    Bytes boxes;
    const char* message;
  } refused[] = {
      {"a palette into CMYK", 12, PaletteBoxes({7, 7, 7, 7}, rows, {0, 1, 2, 3}), "the CMYK colour space is not read"},
      {"a palette into e-sYCC", 24, PaletteBoxes(rgb, rows, columns), "the e-sYCC colour space is not read"},
      {"five columns", 16,
       PaletteBoxes({7, 7, 7, 7, 7}, std::vector<std::vector<uint32_t>>(4, {1, 2, 3, 4, 5}), {0, 1, 2, 3, 4}),
       "5 components; 1 to 4 are read"},
      {"a mapping through a component the stream lacks", 16, mappingWith(11, 1),  // the first channel's CMP
       "the component mapping names component 1 of 1"},
      {"a channel that takes the component as it is", 16, mappingWith(2, 0),  // the last channel's MTYP
       "a component mapping that takes a component as it is is not read"},
      {"a column mapped twice", 16, PaletteBoxes(rgb, rows, {0, 1, 1}), "names palette column 1 twice"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(JP2Around(single, w, h, 1, c.space, c.boxes), bitmap, params, true);
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
  }
}

// A stream of fewer than three components whose coding style (COD) sets the
// multiple component transform, in the main header or in a tile-part's,
// loads as opj_decompress shows it: OpenJPEG says it leaves out the
// transform, which needs three, and decodes the rest.
TEST(J2000Read, ComponentTransformOfFewerThanThreeComponentsIsLeftOut) {
  REQUIRE_OPJ();
  const int32_t w = 21, h = 13;
  const struct {
    const char* name;
    int32_t comps;
    const char* file;
    const char* args;
    bool inTilePart;  // the COD, flag set, is copied into the first tile-part's header
  } cases[] = {
      {"grey", 1, "mct.j2k", "-n 2", false},
      {"grey and alpha", 2, "mct.jp2", "-n 2", false},
      {"grey, the flag in a tile-part header", 1, "mct-tile.j2k", "-n 2 -t 8,8", true},
  };
  testsupport::TempDir dir;
  std::string raw;
  for (int32_t i = 0; i < w * h * 2; ++i) raw += char(i * 37 % 251);
  testsupport::WriteFileBytes(dir / "in.raw", raw);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string format =
        " -F " + std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(c.comps) + ",8,u";
    Bytes bytes = Compress(dir, "in.raw", c.file, c.args + format);
    TIEBitmap plain;
    TIOParamsVals params;
    ASSERT_FALSE(Load(bytes, plain, params).aborted);
    // SOC, SIZ, then the main header's COD: marker, Lcod, Scod, order, layers, the flag.
    const uint8_t start[] = {0xFF, 0x4F, 0xFF, 0x51};
    const size_t soc = size_t(std::search(bytes.begin(), bytes.end(), start, start + 4) - bytes.begin());
    const size_t cod = soc + 4 + size_t(bytes[soc + 4] << 8 | bytes[soc + 5]);
    ASSERT_EQ(bytes[cod + 1], 0x52);
    const size_t length = 2 + size_t(bytes[cod + 2] << 8 | bytes[cod + 3]);
    if (c.inTilePart) {
      Bytes segment(bytes.begin() + long(cod), bytes.begin() + long(cod + length));
      segment[8] = 1;
      const uint8_t sot[] = {0xFF, 0x90};
      const size_t part = size_t(std::search(bytes.begin() + long(cod), bytes.end(), sot, sot + 2) - bytes.begin());
      bytes.insert(bytes.begin() + long(part + 12), segment.begin(), segment.end());
      const uint32_t psot =
          uint32_t(bytes[part + 6]) << 24 | bytes[part + 7] << 16 | bytes[part + 8] << 8 | bytes[part + 9];
      for (int32_t b = 0; b < 4; ++b) bytes[part + 6 + size_t(b)] = uint8_t((psot + length) >> (24 - 8 * b));
    } else {
      bytes[cod + 8] = 1;
    }
    testsupport::WriteFileBytes(dir / c.file, std::string(bytes.begin(), bytes.end()));
    ASSERT_FALSE(OpjErrors(dir, c.file).empty());
    const std::vector<Component> comps = Decompress(dir, c.file);
    ASSERT_EQ(int32_t(comps.size()), c.comps);
    std::string expected, alpha;
    for (size_t i = 0; i < size_t(w * h); ++i) {
      expected.append(3, char(Shown(comps[0], i)));
      if (c.comps == 2) alpha += char(Shown(comps[1], i));
    }
    TIEBitmap bitmap;
    const Outcome r = Load(bytes, bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw) << r.message;
    EXPECT_EQ(RGBOf(bitmap), expected);
    EXPECT_EQ(AlphaOf(bitmap), alpha);
    EXPECT_EQ(RGBOf(bitmap), RGBOf(plain));
  }
}

// ---- start-up ---------------------------------------------------------------------------

// The unit's routines run in the fourth place of the start-up and the eighth
// of the shut-down; the tables exist only in between.
TEST(J2000Unit, RoutinesRunInTheirPlacesOfTheStartUp) {
  ASSERT_EQ(IEInitializeCount(), 1);
  std::vector<std::string> calls;
  std::vector<int32_t> crAfterEach;
  IESetLibraryTrace([&](std::string_view n) {
    calls.emplace_back(n);
    crAfterEach.push_back(IEJ2000YCbCrTables().CrR[255]);
  });
  IEFinalize();
  const std::vector<std::string> finis = calls;
  const std::vector<int32_t> crDown = crAfterEach;
  calls.clear();
  crAfterEach.clear();
  IEInitialize();
  IESetLibraryTrace({});
  ASSERT_GE(finis.size(), 9u);
  EXPECT_EQ(finis[7], "IEJ2000Finalize");
  EXPECT_EQ(crDown[7], 178);  // still there when its routine is called
  EXPECT_EQ(crDown[8], 0);    // gone before the next one
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[3], "IEJ2000Initialize");
  EXPECT_EQ(crAfterEach[3], 0);
  EXPECT_EQ(crAfterEach[4], 178);  // Round(1.402 x 127)
}

}  // namespace
