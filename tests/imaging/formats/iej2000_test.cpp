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
#include "imaging/io/ioparams.h"
#include "imaging/io/iestreamload.h"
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

bool HaveOpj() {
  return testsupport::HaveTool("opj_compress") && testsupport::HaveTool("opj_decompress") &&
         testsupport::HaveTool("opj_dump");
}
#define REQUIRE_OPJ() \
  if (!HaveOpj()) GTEST_SKIP() << "libopenjp2-tools is not installed"

// A PGM (1 channel) or PPM (3) of the samples, 16-bit when maxval > 255.
std::string Pnm(int32_t w, int32_t h, int32_t channels, int32_t maxval, const std::vector<int32_t>& samples) {
  std::string s = (channels == 1 ? "P5\n" : "P6\n") + std::to_string(w) + " " + std::to_string(h) + "\n" +
                  std::to_string(maxval) + "\n";
  for (int32_t v : samples) {
    if (maxval > 255) s += char(v >> 8);
    s += char(v);
  }
  return s;
}

// Samples that differ from pixel to pixel and channel to channel.
std::vector<int32_t> Pattern(int32_t count, int32_t maxval) {
  std::vector<int32_t> v(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) v[size_t(i)] = int32_t((int64_t(i) * 7919 + 13) % (maxval + 1));
  return v;
}

Bytes Compress(const testsupport::TempDir& dir, const std::string& input, const std::string& output,
               const std::string& args) {
  const std::string cmd = "opj_compress -i " + ShellQuote((dir / input).string()) + " -o " +
                          ShellQuote((dir / output).string()) + " " + args + " >/dev/null 2>&1";
  EXPECT_TRUE(testsupport::RunSucceeds(cmd)) << cmd;
  const std::string s = testsupport::ReadFileBytes(dir / output);
  return Bytes(s.begin(), s.end());
}

// A grey code stream (or JP2, by the name) of the pattern, 2 resolution levels.
Bytes GreyFile(const testsupport::TempDir& dir, int32_t w, int32_t h, int32_t maxval, const std::string& name) {
  testsupport::WriteFileBytes(dir / "in.pgm", Pnm(w, h, 1, maxval, Pattern(w * h, maxval)));
  return Compress(dir, "in.pgm", name, "-n 2");
}

struct Component {
  int32_t w = 0, h = 0, prec = 0;
  bool isSigned = false;
  std::vector<int64_t> samples;
};

// opj_decompress's samples of every component, from its PGX files.
std::vector<Component> Decompress(const testsupport::TempDir& dir, const std::string& file) {
  const std::string base = (dir / "out").string();
  for (const auto& e : fs::directory_iterator(dir.Path()))
    if (e.path().extension() == ".pgx") fs::remove(e.path());
  EXPECT_TRUE(testsupport::RunSucceeds("opj_decompress -i " + ShellQuote((dir / file).string()) + " -o " +
                                       ShellQuote(base + ".pgx") + " >/dev/null 2>&1"));
  std::vector<Component> comps;
  for (int32_t i = 0;; ++i) {
    fs::path p = base + "_" + std::to_string(i) + ".pgx";
    if (!fs::exists(p)) p = i == 0 ? fs::path(base + ".pgx") : p;
    if (!fs::exists(p)) break;
    const std::string s = testsupport::ReadFileBytes(p);
    const size_t eol = s.find('\n');
    std::istringstream head(s.substr(0, eol));
    std::string pg, order, sign;
    Component c;
    head >> pg >> order >> sign >> c.prec >> c.w >> c.h;
    if (sign != "+" && sign != "-") {  // "+8" written as one word
      std::istringstream again(s.substr(0, eol));
      again >> pg >> order >> sign >> c.w >> c.h;
      c.prec = std::stoi(sign.substr(1));
    }
    c.isSigned = sign[0] == '-';
    const int32_t bytes = c.prec > 16 ? 4 : c.prec > 8 ? 2 : 1;
    const bool big = order == "ML";
    for (int64_t k = 0; k < int64_t(c.w) * c.h; ++k) {
      int64_t v = 0;
      for (int32_t b = 0; b < bytes; ++b) {
        const uint8_t byte = uint8_t(s[eol + 1 + size_t(k * bytes + (big ? b : bytes - 1 - b))]);
        v = v << 8 | byte;
      }
      c.samples.push_back(v);
    }
    comps.push_back(c);
    if (p == fs::path(base + ".pgx")) break;
  }
  return comps;
}

// A sample's top 8 bits, as the reader must reduce it.
uint8_t Top8(int64_t v, int32_t prec) { return uint8_t((uint64_t(uint32_t(v)) << (32 - prec)) >> 24); }
// Sample i of a component as opj_decompress writes it to a PNM file, reduced
// to 8 bits: a signed one lifted by half its range.
uint8_t Shown(const Component& c, size_t i) {
  return Top8(c.samples[i] + (c.isSigned ? int64_t(1) << (c.prec - 1) : 0), c.prec);
}

// The samples of a PGM file (8 or 16 bits, comments allowed in its header).
Component ReadPgm(const fs::path& path) {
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
  EXPECT_EQ(s.substr(0, 2), "P5") << path;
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
      const Component pgm = ReadPgm(dir / (c.comps == 1 ? "out.pgm" : "out_" + std::to_string(k) + ".pgm"));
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

// A header whose tiles the bytes after it cannot hold (each needs a tile-part,
// SOT segment and SOD marker, of 14 bytes, and a packet of a byte at least for
// every component it covers), or whose component transform OpenJPEG would copy
// into each of many tiles, is refused before OpenJPEG sets up any tile. The
// first rows are fuzz findings that cost seconds and hundreds of megabytes.
TEST(J2000Read, TilesTheBytesCannotHoldAreRefused) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  const Bytes j2k = GreyFile(dir, 64, 64, 255, "in.j2k");
  const Bytes jp2 = GreyFile(dir, 64, 64, 255, "in.jp2");
  const uint8_t socSiz[] = {0xFF, 0x4F, 0xFF, 0x51};
  const size_t jp2Soc = size_t(std::search(jp2.begin(), jp2.end(), std::begin(socSiz), std::end(socSiz)) - jp2.begin());
  ASSERT_LT(jp2Soc, jp2.size());
  // SIZ from SOC: Xsiz at 8, Ysiz at 12, XTsiz at 24, YTsiz at 28; the segment ends at 4 + Lsiz.
  auto put32 = [](Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
  };
  auto tiled = [&](Bytes b, size_t soc, uint32_t w, uint32_t h) {
    put32(b, soc + 24, w);
    put32(b, soc + 28, h);
    return b;
  };
  auto afterSiz = [&](Bytes b, const Bytes& segment) {
    b.insert(b.begin() + long(4 + (b[4] << 8 | b[5])), segment.begin(), segment.end());
    return b;
  };
  // An MCT segment (Zmct 0, Imct: index 1 of 32-bit floats, Ymct 0) of 40,000 bytes.
  Bytes mct = {0xFF, 0x74, 40000 >> 8, 40000 & 0xFF, 0, 0, 0x08, 0x01, 0, 0};
  mct.resize(40002, 0);
  // The same inside a marker OpenJPEG does not know, which it searches for known ones.
  Bytes hidden = {0xFF, 0x30, 40004 >> 8, 40004 & 0xFF};
  hidden.insert(hidden.end(), mct.begin(), mct.end());
  auto sized = [&](uint32_t w, uint32_t h) {
    Bytes b = tiled(j2k, 0, 1, 1);
    put32(b, 8, w);
    put32(b, 12, h);
    return b;
  };
  auto finding = [](const char* name) {
    const std::string b =
        testsupport::ReadFileBytes(testsupport::DataDir().parent_path().parent_path() / "fuzz/findings/j2000" / name);
    return Bytes(b.begin(), b.end());
  };
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"42746 tiles in 146 bytes", finding("tiles-past-the-bytes-1.j2k"),
       "JPEG 2000: 42746 tiles need at least 683936 bytes; 98 follow"},
      {"49153 tiles in 334 bytes", finding("tiles-past-the-bytes-2.j2k"),
       "JPEG 2000: 49153 tiles need at least 786448 bytes; 286 follow"},
      {"a code stream cut into a tile a pixel", tiled(j2k, 0, 1, 1), "JPEG 2000: 4096 tiles need at least 61440 bytes"},
      {"a JP2 cut into a tile a pixel", tiled(jp2, jp2Soc, 1, 1), "JPEG 2000: 4096 tiles need at least 61440 bytes"},
      {"65536 tiles", sized(256, 256), "JPEG 2000: 65536 tiles; a code stream numbers at most 65535"},
      {"(2^32 - 1)^2 tiles", sized(0xFFFFFFFF, 0xFFFFFFFF), " tiles; a code stream numbers at most 65535"},
      {"a transform for 2048 tiles", afterSiz(tiled(j2k, 0, 1, 2), mct),
       "JPEG 2000: 2048 tiles would each hold a copy of 40064 bytes of the main header's transform records"},
      {"a transform inside an unknown marker", afterSiz(tiled(j2k, 0, 1, 2), hidden),
       "JPEG 2000: 2048 tiles would each hold a copy of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(c.bytes, bitmap, params, true);
    EXPECT_FALSE(r.threw);
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(params.Width, 0);
  }
  // The transform in a picture of one tile is copied once, and the picture loads as without it.
  TIEBitmap plain, withTransform;
  TIOParamsVals params;
  ASSERT_FALSE(Load(j2k, plain, params).aborted);
  const Outcome r = Load(afterSiz(j2k, mct), withTransform, params);
  ASSERT_FALSE(r.aborted) << r.message;
  EXPECT_EQ(RGBOf(withTransform), RGBOf(plain));
  // A marker OpenJPEG does not know, just before the first of 1024 tiles:
  // OpenJPEG passes over it to the tile, and the picture loads as without it.
  testsupport::WriteFileBytes(dir / "many.pgm", Pnm(256, 256, 1, 255, Pattern(256 * 256, 255)));
  const Bytes many = Compress(dir, "many.pgm", "many.j2k", "-t 8,8 -n 1");
  const uint8_t sot[] = {0xFF, 0x90};
  Bytes unknown = many;
  const auto firstTile = std::search(unknown.begin(), unknown.end(), std::begin(sot), std::end(sot));
  ASSERT_NE(firstTile, unknown.end());
  const uint8_t segment[] = {0xFF, 0x76, 0x00, 0x04, 0x00, 0x00};
  unknown.insert(firstTile, std::begin(segment), std::end(segment));
  TIEBitmap manyPlain, manyUnknown;
  ASSERT_FALSE(Load(many, manyPlain, params).aborted);
  const Outcome u = Load(unknown, manyUnknown, params);
  ASSERT_FALSE(u.aborted) << u.message;
  EXPECT_EQ(RGBOf(manyUnknown), RGBOf(manyPlain));
}

// A code stream of 8-bit samples, w x h in tiles of tw x th and one
// resolution level, whose tile-parts hold one packet header per component
// saying that nothing is included: a flat picture, which loads as such. The
// main header carries MCT segments of the given lengths (Lmct).
Bytes FlatCodeStream(uint32_t w, uint32_t h, uint32_t tw, uint32_t th, uint16_t comps,
                     const std::vector<uint16_t>& transforms = {}) {
  Bytes b = {0xFF, 0x4F};
  auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
  auto u32 = [&](uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  };
  u16(0xFF51);
  u16(38 + 3 * comps);
  u16(0);  // Rsiz
  for (uint32_t v : {w, h, 0u, 0u, tw, th, 0u, 0u}) u32(v);
  u16(comps);
  for (uint16_t c = 0; c < comps; ++c) b.insert(b.end(), {7, 1, 1});
  // COD: one layer, no decomposition, code-blocks of 64 x 64, reversible; QCD: one sub-band.
  b.insert(b.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 0, 4, 4, 0, 1});
  b.insert(b.end(), {0xFF, 0x5C, 0, 4, 0x40, 0x48});
  for (size_t i = 0; i < transforms.size(); ++i) {
    // Zmct 0, Imct: a matrix of 16-bit integers of index i + 1, Ymct 0; then the matrix.
    for (uint32_t v : {0xFF74u, uint32_t(transforms[i]), 0u, 0x100u + uint32_t(i) + 1, 0u}) u16(v);
    b.resize(b.size() + transforms[i] - 8, 0);
  }
  const uint32_t tiles = ((w + tw - 1) / tw) * ((h + th - 1) / th);
  for (uint32_t t = 0; t < tiles; ++t) {
    // SOT: the tile's index, Psot, TPsot 0, TNsot 1; SOD; the packet headers.
    for (uint32_t v : {0xFF90u, 10u, t}) u16(v);
    u32(14 + comps);
    for (uint32_t v : {1u, 0xFF93u}) u16(v);
    b.resize(b.size() + comps, 0);
  }
  u16(0xFFD9);
  return b;
}

// The bytes inserted right after SOC, in a code stream or in a JP2's code
// stream box (whose length grows with them).
Bytes AfterSOC(Bytes b, const Bytes& what) {
  const uint8_t soc[] = {0xFF, 0x4F, 0xFF, 0x51};
  const size_t at = size_t(std::search(b.begin(), b.end(), std::begin(soc), std::end(soc)) - b.begin());
  if (at >= 8 && std::equal(b.begin() + long(at) - 4, b.begin() + long(at), "jp2c")) {
    uint32_t length = 0;
    for (size_t k = at - 8; k < at - 4; ++k) length = length << 8 | b[k];
    length += uint32_t(what.size());
    for (int k = 0; k < 4; ++k) b[at - 8 + size_t(k)] = uint8_t(length >> (24 - 8 * k));
  }
  b.insert(b.begin() + long(at) + 2, what.begin(), what.end());
  return b;
}

// What the main header makes OpenJPEG set up before the first tile is
// weighed, wherever the header's SIZ would be found, and refused beyond its
// budgets; the limits are what OpenJPEG 2.5 was measured to take: 8896 bytes
// a tile and 1088 more for each component, 64 for each tile-part a tile
// declares, and the copies of the main header's transform records (each
// segment and 64 bytes) in every tile; for the one tile decoded at a time,
// 400 bytes a code-block, 192 a precinct, and 2 a packet of its record (of
// layers + 1). The copies may take 4 MiB together; the whole set-up 8 times
// what the picture needs (4 bytes a sample, 3 a pixel of the bitmap) and 32
// MiB more.
TEST(J2000Read, TileSetUpIsWeighedBeforeOpenJPEGReadsTheHeader) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  const Bytes j2k = GreyFile(dir, 64, 64, 255, "in.j2k");
  const Bytes jp2 = GreyFile(dir, 64, 64, 255, "in.jp2");
  const Bytes ff30 = {0xFF, 0x30}, ff30AndBytes = {0xFF, 0x30, 0x00, 0x04, 0xAB, 0xCD};
  auto finding = [](const char* name) {
    const std::string b =
        testsupport::ReadFileBytes(testsupport::DataDir().parent_path().parent_path() / "fuzz/findings/j2000" / name);
    return Bytes(b.begin(), b.end());
  };
  // The widest picture of one row in tiles of a pixel that the set-up allows,
  // from tiles x (8896 + 1088 c + 64) + c (400 + 192 + 2 x 2) <= 8 x w x (3 + 4 c) + 32 MiB.
  auto widest = [](uint32_t comps) {
    const int64_t c = comps;
    return uint32_t(((int64_t(32) << 20) - c * 596) / (8896 + 1088 * c + 64 - 8 * (3 + 4 * c)));
  };
  const uint32_t w1 = widest(1), w4 = widest(4);
  const std::string past1 = std::to_string(w1 + 1) + " tiles take " + std::to_string((w1 + 1) * 10048 + 596) +
                            " bytes to set up; a picture of " + std::to_string(w1 + 1) +
                            " pixels and 1 components allows " + std::to_string(8 * 7 * (w1 + 1) + (32 << 20));
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;  // null: the picture loads
  } cases[] = {
      // OpenJPEG passes over markers it does not know between SOC and SIZ;
      // the reader takes only code streams that begin with SOC and SIZ.
      {"a code stream with a marker before SIZ", AfterSOC(j2k, ff30), "neither a JP2 signature nor a code stream"},
      {"a JP2 with a marker before SIZ", AfterSOC(jp2, ff30), "the code stream's second marker is FF30, not SIZ"},
      {"a JP2 with a marker and bytes before SIZ", AfterSOC(jp2, ff30AndBytes), "second marker is FF30, not SIZ"},
      {"65535 tiles of 4 components in 307 bytes", finding("siz-after-unknown-marker-1.jp2"),
       "second marker is FF30, not SIZ"},
      {"a 32 KB transform for 65535 tiles", finding("siz-after-unknown-marker-2.jp2"),
       "second marker is FF30, not SIZ"},
      {"the JP2 as it was", jp2, nullptr},
      // Transform records: 64 tiles may each copy 65536 bytes.
      {"two 32 KB transforms in 1000 tiles", finding("transform-copies-abort-under-memory-limit.j2k"),
       "1000 tiles would each hold a copy of 65144 bytes of the main header's transform records: 65144000 bytes, at "
       "most 4194304"},
      {"a transform to the limit", FlatCodeStream(64, 1, 1, 1, 1, {65472}), nullptr},
      {"a transform a byte past the limit", FlatCodeStream(64, 1, 1, 1, 1, {65473}),
       "64 tiles would each hold a copy of 65537 bytes"},
      {"two transforms to the limit", FlatCodeStream(64, 1, 1, 1, 1, {32704, 32704}), nullptr},
      {"two transforms a byte past the limit", FlatCodeStream(64, 1, 1, 1, 1, {32704, 32705}),
       "64 tiles would each hold a copy of 65537 bytes"},
      // The tiles' bookkeeping against the picture.
      {"the most tiles of one component", FlatCodeStream(w1, 1, 1, 1, 1), nullptr},
      {"a tile more", FlatCodeStream(w1 + 1, 1, 1, 1, 1), past1.c_str()},
      {"the most tiles of four components", FlatCodeStream(w4, 1, 1, 1, 4), nullptr},
      {"a tile of four components more", FlatCodeStream(w4 + 1, 1, 1, 1, 4), " tiles take "},
      {"255 x 257 pixels in 65535 tiles", FlatCodeStream(255, 257, 1, 1, 4),
       "65535 tiles take 872404304 bytes to set up; a picture of 65535 pixels and 4 components allows 43515752"},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, c.message);
}

// Pictures of 2000 x 2000 in thousands of tiles, as opj_compress makes them,
// of 1 to 4 components, with and without its colour transform, load as
// opj_decompress reads them: the weighing leaves real pictures alone.
// A code stream of 8-bit samples, reversible, whose tile-parts hold `data`
// bytes of packet headers that include nothing: a flat picture when there is
// one for each packet. Packed packet headers (PPT segments of the first
// tile-part, which OpenJPEG then reads the headers from) make the bytes that
// can code samples, tile data and packed headers, `coding` when that is more.
struct CodeStream {
  uint32_t w = 16, h = 16, tw = 0, th = 0;  // no tile size: one tile
  uint16_t comps = 1, layers = 1;
  uint8_t levels = 0, codeBlock = 6;  // decomposition levels; the code-blocks' sides are 2^codeBlock
  int32_t precinct = -1;              // every level's precincts 2^precinct wide and high; -1: none given
  Bytes levelPrecincts;               // else PPx | PPy << 4 of each resolution level, the lowest first
  uint8_t order = 0;                  // progression order: LRCP 0, RLCP, RPCL, PCRL, CPRL 4
  uint32_t data = 1;
  uint8_t tileParts = 1;  // TNsot of every tile-part
  Bytes tileHeader;       // segments in every tile-part header
  Bytes mainHeader;       // bytes at the end of the main header
  size_t coding = 0;
  bool ppm = false;  // the packed headers in PPM segments of the main header instead, for one tile
  uint8_t fill = 0;  // every byte of the tile data and the packed headers

  CodeStream& Picture(uint32_t width, uint32_t height) {
    w = width, h = height;
    return *this;
  }
  CodeStream& Tiles(uint32_t width, uint32_t height) {
    tw = width, th = height;
    return *this;
  }
#define DX_FIELD(Name, field)           \
  CodeStream& Name(decltype(field) v) { \
    field = v;                          \
    return *this;                       \
  }
  DX_FIELD(Comps, comps)
  DX_FIELD(Layers, layers)
  DX_FIELD(Levels, levels)
  DX_FIELD(CodeBlock, codeBlock)
  DX_FIELD(Precinct, precinct)
  DX_FIELD(LevelPrecincts, levelPrecincts)
  DX_FIELD(Order, order)
  DX_FIELD(Data, data)
  DX_FIELD(TileParts, tileParts)
  DX_FIELD(TileHeader, tileHeader)
  DX_FIELD(MainHeader, mainHeader)
  DX_FIELD(Ppm, ppm)
  DX_FIELD(Fill, fill)
#undef DX_FIELD

  Bytes Make() const {
    Bytes b = {0xFF, 0x4F};
    auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto u32 = [&](uint32_t v) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    };
    const uint32_t tileW = tw ? tw : w, tileH = th ? th : h;
    u16(0xFF51);
    u16(38 + 3 * comps);
    u16(0);
    for (uint32_t v : {w, h, 0u, 0u, tileW, tileH, 0u, 0u}) u32(v);
    u16(comps);
    for (uint16_t c = 0; c < comps; ++c) b.insert(b.end(), {7, 1, 1});
    const Bytes cod = Coding();
    b.insert(b.end(), cod.begin(), cod.end());
    // QCD: no quantisation, an exponent for each sub-band.
    u16(0xFF5C);
    u16(3 + 3 * levels + 1);
    b.push_back(0x40);
    b.resize(b.size() + 3 * levels + 1, 0x48);
    b.insert(b.end(), mainHeader.begin(), mainHeader.end());
    const uint32_t tiles = (w + tileW - 1) / tileW * ((h + tileH - 1) / tileH);
    // PPT segments of 1 to 65533 bytes each past Lppt, Zppt counting them;
    // or one PPM segment of the tile-part's Nppm and its headers.
    Bytes packed;
    for (size_t pad = coding > size_t(tiles) * data ? coding - size_t(tiles) * data : 0; pad > 0;) {
      if (ppm) {
        const uint32_t n = uint32_t(pad - 5);
        b.insert(b.end(), {0xFF, 0x60, uint8_t((pad + 2) >> 8), uint8_t(pad + 2), 0, uint8_t(n >> 24), uint8_t(n >> 16),
                           uint8_t(n >> 8), uint8_t(n)});
        b.resize(b.size() + n, fill);
        break;
      }
      const size_t segment = std::min<size_t>(pad, 65533);
      packed.insert(packed.end(),
                    {0xFF, 0x61, uint8_t((segment + 2) >> 8), uint8_t(segment + 2), uint8_t(packed.size() / 65537)});
      packed.resize(packed.size() + segment - 1, fill);
      pad -= segment;
    }
    for (uint32_t t = 0; t < tiles; ++t) {
      const size_t own = t == 0 ? packed.size() : 0;
      for (uint32_t v : {0xFF90u, 10u, t}) u16(v);
      u32(uint32_t(14 + tileHeader.size() + own + data));
      b.insert(b.end(), {0, tileParts});
      b.insert(b.end(), tileHeader.begin(), tileHeader.end());
      b.insert(b.end(), packed.begin(), packed.begin() + long(own));
      u16(0xFF93);
      b.resize(b.size() + data, fill);
    }
    u16(0xFFD9);
    return b;
  }
  // A COD segment of these fields.
  Bytes Coding() const {
    Bytes b = Coding(layers, levels, codeBlock, levelPrecincts.empty() ? precinct : -1);
    b[5] = order;
    if (!levelPrecincts.empty()) {
      b[3] = uint8_t(12 + levelPrecincts.size());
      b[4] |= 1;
      b.insert(b.end(), levelPrecincts.begin(), levelPrecincts.end());
    }
    return b;
  }
  static Bytes Coding(uint16_t layers, uint8_t levels, uint8_t codeBlock, int32_t precinct) {
    Bytes b = {0xFF,
               0x52,
               0,
               uint8_t(12 + (precinct >= 0 ? levels + 1 : 0)),
               uint8_t(precinct >= 0 ? 1 : 0),
               0,
               uint8_t(layers >> 8),
               uint8_t(layers),
               0,
               levels,
               uint8_t(codeBlock - 2),
               uint8_t(codeBlock - 2),
               0,
               1};
    if (precinct >= 0) b.resize(b.size() + levels + 1u, uint8_t(precinct * 0x11));
    return b;
  }
};

// What OpenJPEG sets up and walks through when a tile's decoding starts is
// weighed from the main header and the tile's own COD and COC before any of
// it: each packet takes a byte at least, in the tile data or in packed
// headers; each tile-part a tile declares 14 bytes (its SOT segment and SOD
// marker); and the work of the samples past 2^26, of precincts and
// code-blocks at 64 samples' worth each (96 below 16 x 16), and of the
// packet iterator's walk at an eighth of a sample a step, past 2^23 samples'
// worth needs a byte of tile data or packed packet headers for every 4096.
// The rows sit at each limit and one step past it.
TEST(J2000Read, TileDecodingIsWeighedBeforeOpenJPEGStarts) {
  REQUIRE_OPJ();
  // The fewest bytes that carry the work of a 1-layer picture of 4 x 4
  // code-blocks, without levels or precincts, of fewer than 2^26 samples:
  // (96 code-blocks + 64 precincts (one a component) + (a walk of a step a
  // packet) / 8 - 2^23) / 4096, rounded up.
  auto carrying = [](CodeStream c) {
    const int64_t blocks = int64_t(c.comps) * ((c.w + 3) / 4) * ((c.h + 3) / 4);
    const int64_t work = 96 * blocks + 64 * c.comps + (c.comps + 7) / 8;
    c.coding = size_t((work - (int64_t(1) << 23) + 4095) / 4096);
    return c;
  };
  auto smaller = [](CodeStream c) {
    --c.coding;
    return c;
  };
  CodeStream blocks1 = CodeStream().Picture(2048, 2048).CodeBlock(2);
  CodeStream blocks4 = CodeStream().Picture(1024, 1024).Comps(4).CodeBlock(2).Data(4);
  // A tile's own COC: the last of four components decomposed five times.
  const Bytes coc = {0xFF, 0x53, 0, 9, 3, 0, 5, 4, 4, 0, 1};
  const struct {
    const char* name;
    CodeStream stream;
    const char* message;  // null: the picture loads
  } cases[] = {
      {"100 layers in 100 bytes", CodeStream().Layers(100).Data(100), nullptr},
      {"101 layers in 100 bytes", CodeStream().Layers(101).Data(100), "101 packets in 100 bytes of tile data and 0 of"},
      {"25 layers of 4 components", CodeStream().Comps(4).Layers(25).Data(100), nullptr},
      {"26 layers of 4 components", CodeStream().Comps(4).Layers(26).Data(100), "104 packets in 100 bytes"},
      {"6 resolution levels in 6 bytes", CodeStream().Picture(64, 64).Levels(5).Data(6), nullptr},
      {"7 resolution levels in 6 bytes", CodeStream().Picture(64, 64).Levels(6).Data(6), "7 packets in 6 bytes"},
      {"7 levels of 4 components in 28 bytes", CodeStream().Picture(64, 64).Comps(4).Levels(6).Data(28), nullptr},
      {"7 levels of 4 components in 27 bytes", CodeStream().Picture(64, 64).Comps(4).Levels(6).Data(27),
       "28 packets in 27 bytes"},
      {"16 precincts in 16 bytes", CodeStream().Picture(64, 64).Precinct(4).Data(16), nullptr},
      {"64 precincts in 16 bytes", CodeStream().Picture(64, 64).Precinct(3).Data(16), "64 packets in 16 bytes"},
      {"4 x 16 precincts in 64 bytes", CodeStream().Picture(64, 64).Comps(4).Precinct(4).Data(64), nullptr},
      {"4 x 16 precincts in 63 bytes", CodeStream().Picture(64, 64).Comps(4).Precinct(4).Data(63),
       "64 packets in 63 bytes"},
      {"a tile's own COD of 101 layers", CodeStream().Data(100).TileHeader(CodeStream::Coding(101, 0, 6, -1)),
       "101 packets in 100 bytes"},
      // OpenJPEG looks for the next marker it knows after one it does not,
      // and finds the first tile-part.
      {"101 layers after a marker OpenJPEG does not know",
       CodeStream().Layers(101).Data(100).MainHeader({0xFF, 0x30, 0x00, 0x04, 0x00, 0x00}), "101 packets in 100 bytes"},
      {"a tile's own COC", CodeStream().Comps(4).Data(9).TileHeader(coc), nullptr},
      {"a tile's own COC, a byte short", CodeStream().Comps(4).Data(8).TileHeader(coc), "9 packets in 8 bytes"},
      // Those bytes pass this weighing; being empty packets, they pay for
      // nothing once the packet headers are read.
      {"4 x 4 code-blocks in the bytes that carry them", carrying(blocks1),
       " from 0 bytes of packets that include a code-block"},
      {"4 x 4 code-blocks in a byte less", smaller(carrying(blocks1)),
       "4194304 samples, 262144 code-blocks, 1 precincts and "},
      {"4 x 4 code-blocks of 4 components", carrying(blocks4), " from 0 bytes of packets that include a code-block"},
      {"4 x 4 code-blocks of 4 components in a byte less", smaller(carrying(blocks4)),
       "4194304 samples, 262144 code-blocks, 4 precincts and 4 steps of the packet walk from "},
      // Level 1 has code-blocks of 2 x 2 in precincts of 4 x 4: 851,968 of
      // each in a tile of 4 Mpixels, which the bytes carry.
      {"code-blocks of 2 x 2 past the memory", CodeStream().Picture(2048, 2048).Levels(1).Precinct(2).Data(327680),
       "1 tiles take 506472256 bytes to set up; a picture of 4194304 pixels and 1 components allows 268435456"},
      {"3 tile-parts in the bytes of 3", CodeStream().Layers(26).Data(26).TileParts(3), nullptr},
      {"4 tile-parts in the bytes of 3", CodeStream().Layers(26).Data(26).TileParts(4),
       "4 tile-parts need at least 56 bytes; 42 follow the main header"},
      {"1000 tiles of 255 tile-parts", CodeStream().Picture(1000, 1).Tiles(1, 1).TileParts(255),
       "255000 tile-parts need at least 3570000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(c.stream.Make(), bitmap, params);
    EXPECT_FALSE(r.threw);
    if (!c.message) {
      EXPECT_FALSE(r.aborted) << r.message;
      EXPECT_EQ(bitmap.GetWidth(), int32_t(c.stream.w));
      continue;
    }
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(params.Width, 0);
  }
}

// Only tile data and packed packet headers can code samples, and only they
// pay for work: 2048 x 2048 in code-blocks of 4 x 4 needs 4,097 of them
// ((96 x 262,144 code-blocks + 64 + 1 - 2^23) / 4096 rounded up). 60 to 70 KB of
// comments, of a segment OpenJPEG passes over, of bytes after the code
// stream or of a JP2 box buy none of it; a review's stream of 8192 x 8192
// with a 70,000-byte comment cost 10 to 22 s and 1.9 GB.
TEST(J2000Read, BytesThatCodeNothingBuyNoWork) {
  const CodeStream blocks = CodeStream().Picture(2048, 2048).CodeBlock(2);
  const Bytes comment = Segment(0xFF64, Bytes(60000, ' '));
  auto packed = [&](size_t coding) {
    CodeStream c = blocks;
    c.coding = coding;
    return c.Make();
  };
  auto withTail = [](Bytes b, const Bytes& tail) {
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;  // null: the picture loads
  } cases[] = {
      {"a byte of tile data", blocks.Make(), " from 1 bytes of tile data and packet headers"},
      {"carried by packed headers, were they not empty packets", packed(4097),
       " from 0 bytes of packets that include a code-block"},
      {"a byte short", packed(4096), " from 4096 bytes of tile data and packet headers"},
      {"comments in the main header",
       CodeStream(blocks).MainHeader(withTail(comment, Segment(0xFF64, Bytes(10000, ' ')))).Make(),
       " from 1 bytes of tile data and packet headers"},
      {"a segment OpenJPEG passes over", CodeStream(blocks).MainHeader(Segment(0xFF6F, Bytes(65000, 0))).Make(),
       " from 1 bytes of tile data and packet headers"},
      {"a comment in the tile-part header", CodeStream(blocks).TileHeader(comment).Make(),
       " from 1 bytes of tile data and packet headers"},
      {"bytes after the code stream", withTail(blocks.Make(), Bytes(70000, 0)),
       " from 1 bytes of tile data and packet headers"},
      {"a JP2 with a box after the code stream",
       withTail(JP2Around(blocks.Make(), 2048, 2048, 1, 17, {}), Box("xml ", Bytes(70000, ' '))),
       " from 1 bytes of tile data and packet headers"},
      {"the review's stream in a JP2",
       JP2Around(CodeStream()
                     .Picture(8192, 8192)
                     .Levels(5)
                     .CodeBlock(2)
                     .Data(6)
                     .MainHeader(withTail(comment, comment))
                     .Make(),
                 8192, 8192, 1, 17, {}),
       "4194304 code-blocks, 16 precincts and 6 steps of the packet walk from 6 bytes of tile data"},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, c.message, 2048);
}

// A code stream of one tile and one packet (no decomposition levels, one
// layer) in which every code-block of its component is included with
// `passes` coding passes over `bytes` bytes, all of them in one codeword
// segment; the quantisation gives 2 guard bits and exponent 29, 30
// bit-planes. Its packet header goes in the tile data, or in a PPM or PPT
// segment.
Bytes PassesStream(uint32_t w, uint32_t h, uint8_t codeBlock, uint32_t passes, uint32_t bytes,
                   const char* headers = "tile data") {
  const uint32_t nx = (w + (1u << codeBlock) - 1) >> codeBlock, ny = (h + (1u << codeBlock) - 1) >> codeBlock;
  HeaderBits bits;
  bits.Bit(1);
  // Both tag trees give every leaf 0: each node says so (a 1) the first
  // time a path reaches it.
  uint32_t levels = 1;
  for (uint32_t lw = nx, lh = ny; lw > 1 || lh > 1; lw = (lw + 1) / 2, lh = (lh + 1) / 2) ++levels;
  std::vector<std::vector<bool>> seen(levels);
  const int32_t lengthBits = std::max<int32_t>(32 - __builtin_clz(bytes), 3 + int32_t(31 - __builtin_clz(passes)));
  for (uint32_t y = 0; y < ny; ++y)
    for (uint32_t x = 0; x < nx; ++x) {
      for (int tree = 0; tree < 2; ++tree)
        for (uint32_t k = levels; k-- > 0;) {
          const uint32_t width = ((nx - 1) >> k) + 1, at = (y >> k) * width + (x >> k);
          std::vector<bool>& s = seen[k];
          if (s.size() < 2 * width * (((ny - 1) >> k) + 1)) s.resize(2 * width * (((ny - 1) >> k) + 1));
          if (!s[tree * s.size() / 2 + at]) bits.Bit(1);
          s[tree * s.size() / 2 + at] = true;
        }
      if (passes == 1)
        bits.Bit(0);
      else if (passes == 2)
        bits.Bits(2, 2);
      else if (passes <= 5)
        bits.Bits(0xC | (passes - 3), 4);
      else if (passes <= 36)
        bits.Bits(0x1E0 | (passes - 6), 9);
      else
        bits.Bits(0xFF80 | (passes - 37), 16);
      const int32_t more = lengthBits - 3 - int32_t(31 - __builtin_clz(passes));
      for (int32_t i = 0; i < more; ++i) bits.Bit(1);
      bits.Bit(0);
      bits.Bits(bytes, lengthBits);
    }
  const Bytes header = bits.Done();
  Bytes data(size_t(nx) * ny * bytes, 0x55);
  Bytes main = {0xFF, 0x4F}, tilePart;
  auto add = [](Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); };
  auto be = [](uint64_t v, int n) {
    Bytes b;
    while (n-- > 0) b.push_back(uint8_t(v >> (8 * n)));
    return b;
  };
  Bytes siz = be(0, 2);
  for (uint32_t v : {w, h, 0u, 0u, w, h, 0u, 0u}) add(siz, be(v, 4));
  add(siz, {0, 1, 7, 1, 1});
  add(main, Segment(0xFF51, siz));
  add(main, Segment(0xFF52, {0, 0, 0, 1, 0, 0, uint8_t(codeBlock - 2), uint8_t(codeBlock - 2), 0, 0}));
  add(main, Segment(0xFF5C, {2 << 5, 29 << 3}));
  const std::string where = headers;
  if (where == "PPM") {
    Bytes body = {0};
    add(body, be(header.size(), 4));
    add(body, header);
    add(main, Segment(0xFF60, body));
  } else if (where == "PPT") {
    Bytes body = {0};
    add(body, header);
    add(tilePart, Segment(0xFF61, body));
  } else {
    data.insert(data.begin(), header.begin(), header.end());
  }
  add(tilePart, {0xFF, 0x93});
  add(tilePart, data);
  // SOT: tile 0, Psot, tile-part 0 of 1.
  Bytes sot = be(0, 2);
  add(sot, be(12 + tilePart.size(), 4));
  add(sot, {0, 1});
  add(main, Segment(0xFF90, sot));
  add(main, tilePart);
  add(main, {0xFF, 0xD9});
  return main;
}

// OpenJPEG runs every coding pass a packet header declares over every
// sample of its code-block, however few bytes the code-block holds: 88
// passes of code-blocks of 64 x 64 over a byte each took a review's 8192 x
// 8192 stream 20 to 25 s. The passes declared are read from the packet
// headers, wherever they are kept, and weighed at a sixth of a sample each
// with the rest of the tile's work; only bytes of packets that include a
// code-block pay for it, 4096 samples' worth each past 2^23.
TEST(J2000Read, CodingPassesArePaidByTheBytesThatCarryThem) {
  REQUIRE_OPJ();
  const char* const refused = " samples in the coding passes the packet headers declare and ";
  auto jp2 = [](const Bytes& b) { return JP2Around(b, 2048, 2048, 1, 17, {}); };
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;  // null: the picture loads
  } cases[] = {
      {"88 passes over a byte", PassesStream(2048, 2048, 6, 88, 1), refused},
      {"88 passes over a byte, headers in a PPM", PassesStream(2048, 2048, 6, 88, 1, "PPM"), refused},
      {"88 passes over a byte, headers in a PPT", PassesStream(2048, 2048, 6, 88, 1, "PPT"), refused},
      {"88 passes over a byte in a JP2", jp2(PassesStream(2048, 2048, 6, 88, 1)), refused},
      {"a pass over a byte", PassesStream(2048, 2048, 6, 1, 1), nullptr},
      {"a pass over a byte, headers in a PPM", PassesStream(2048, 2048, 6, 1, 1, "PPM"), nullptr},
      {"88 passes over a byte of a smaller picture", PassesStream(1024, 1024, 6, 88, 1), refused},
      {"88 passes over 8 bytes", PassesStream(1024, 1024, 6, 88, 8), nullptr},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, c.message);
}

// Tile data and packed packet headers whose packets include no code-block
// code nothing, and pay for nothing: OpenJPEG sets every code-block up
// (about 400 bytes each) whatever comes, and 100 KB of zeros paid for an
// 8192 x 8192 tile of code-blocks of 4 x 4 (14 to 22 s, 1.87 GB). Zeros are
// empty packets, and so are bytes of 0x80, a packet marked present that
// includes nothing; either way only the first packet is there, and the
// bytes after it are no packet's.
TEST(J2000Read, PacketsThatIncludeNothingPayForNothing) {
  const char* const refused = " from 0 bytes of packets that include a code-block";
  auto with = [](CodeStream c, size_t coding) {
    c.coding = coding;
    return c;
  };
  const CodeStream blocks4 = CodeStream().Picture(2048, 2048).CodeBlock(2);
  const CodeStream blocks8 = CodeStream().Picture(4096, 4096).CodeBlock(3);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"100 KB of zero tile data, 4 x 4", CodeStream(blocks4).Data(100000).Make()},
      {"100 KB of 0x80, 4 x 4", CodeStream(blocks4).Data(100000).Fill(0x80).Make()},
      {"60 KB of zero PPT, 4 x 4", with(blocks4, 60000).Make()},
      {"60 KB of zero PPM, 4 x 4", with(blocks4, 60000).Ppm(true).Make()},
      {"60 KB of 0x80 PPM, 4 x 4", with(blocks4, 60000).Ppm(true).Fill(0x80).Make()},
      {"30 KB of zero tile data, 8 x 8", CodeStream(blocks8).Data(30000).Make()},
      {"30 KB of zero PPT, 8 x 8", with(blocks8, 30000).Make()},
      {"100 KB of zero tile data, 4 x 4, in a JP2",
       JP2Around(CodeStream(blocks4).Data(100000).Make(), 2048, 2048, 1, 17, {})},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, refused);
}

// A picture of 255 x 257 tiles: OpenJPEG sets every tile up in the one call
// that reads the header, out of the flag's reach, after the weighing has
// walked their tile-parts and weighed each tile. The flag, raised from
// another thread while the walk reads the tile-parts (a tenth or nine
// tenths of the way), stops the read within a tile-part: OpenJPEG never
// starts, and the read gives no reason of its own.
TEST(J2000Read, TheCallersFlagStopsTheSetUpOfManyTiles) {
  const Bytes bytes = CodeStream().Picture(8160, 8224).Tiles(32, 32).Make();
  for (const int64_t tenths : {1, 9}) {
    SCOPED_TRACE(tenths);
    stoptest::TWatchedStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    std::atomic<bool> aborting{false};
    stream.Flag = &aborting;
    stream.Mark = int64_t(bytes.size()) * tenths / 10;
    stream.Raise = [&] { std::thread([&] { aborting = true; }).join(); };
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    TIEBitmap bitmap;
    TIOParamsVals params;
    ReadJ2000Stream(stream, bitmap, params, false, progress);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(stream.Mark, -1);  // raised
    EXPECT_EQ(progress.AbortMessage(), "");
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(params.Width, 0);
    // The rest of the tile-part's header at most: a tile-part is 15 bytes.
    EXPECT_LE(stream.After, 15);
  }
}

// A POC segment of `count` progression order changes, each over resolution
// levels 0 to levels - 1, components 0 to comps - 1 and the first layer, in
// the order.
Bytes ProgressionChanges(size_t count, uint8_t levels, uint8_t comps, uint8_t order) {
  Bytes b = {0xFF, 0x5F, uint8_t((2 + 7 * count) >> 8), uint8_t(2 + 7 * count)};
  for (size_t i = 0; i < count; ++i) b.insert(b.end(), {0, 0, 0, 1, levels, comps, order});
  return b;
}

// A COC segment: component comp decomposed levels times, in code-blocks of
// 2^xcb x 2^ycb, with the precincts of each resolution level.
Bytes ComponentCoding(uint8_t comp, uint8_t levels, uint8_t xcb, uint8_t ycb, const Bytes& precincts) {
  Bytes b = {0xFF, 0x53, 0, uint8_t(9 + precincts.size()), comp, 1, levels, uint8_t(xcb - 2), uint8_t(ycb - 2), 0, 1};
  b.insert(b.end(), precincts.begin(), precincts.end());
  return b;
}

const char* const kOrders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};

// OpenJPEG's packet iterator walks, for each progression order change (POC)
// or else once: in the position-led orders (RPCL, PCRL, CPRL) over the
// tile's positions at the smallest precinct step, for every resolution level
// and component; in the others over the packets. The walk is weighed with
// the rest of the work before OpenJPEG starts, eight steps as a sample. The
// pictures: 8192 x 8192 in two resolution levels, whose precincts are 1
// sample high in the lower level (2 on the reference grid) and 2 wide in the
// upper, 2^15 the other way, with code-blocks of 64 x 64 cut by them; so per
// component N^2 / 64 code-blocks (N / 2 x N / 2 bands in blocks of 64 x 1
// below, 1 x 64 above), 2N precincts counted in each band (N / 2 below, N / 2
// in each band above), N packets of a byte each, and a walk of (N / 2)^2
// positions at both levels, or of the N packets. The work (samples past
// 2^26, 96 each code-block (of 64 samples: smaller than 16 x 16), 64 each
// precinct, the walk / 8) past 2^23 needs a byte
// of tile data or packed headers for every 4096: each stream is padded to
// those bytes by packed headers, and is read at them (its header: the
// decoding is not what is weighed) and refused a byte short.
TEST(J2000Read, PacketWalkIsWeighedWithTheRest) {
  const int64_t n = 8192;
  for (uint8_t order = 0; order < 5; ++order)
    for (uint16_t comps : {1, 4})
      for (size_t changes : {0, 31}) {
        SCOPED_TRACE(std::string(kOrders[order]) + ", " + std::to_string(comps) + " components, " +
                     std::to_string(changes) + " changes");
        CodeStream c = CodeStream()
                           .Picture(uint32_t(n), uint32_t(n))
                           .Comps(comps)
                           .Levels(1)
                           .LevelPrecincts({0x0F, 0xF1})
                           .Order(order)
                           .Data(uint32_t(n * comps));
        if (changes > 0) c.MainHeader(ProgressionChanges(changes, 2, uint8_t(comps), order));
        const int64_t walk = int64_t(std::max<size_t>(changes, 1)) * comps * (order >= 2 ? (n / 2) * (n / 2) * 2 : n);
        const int64_t work = std::max<int64_t>(comps * n * n - (int64_t(1) << 26), 0) +
                             comps * (96 * n * n / 64 + 64 * 2 * n) + (walk + 7) / 8;
        c.coding = size_t((work - (int64_t(1) << 23) + 4095) / 4096);
        const Bytes fits = c.Make();
        --c.coding;
        TIEBitmap bitmap;
        TIOParamsVals params;
        // The bytes carry the walk; being empty packets, they then pay for
        // nothing of what the walk's tile sets up.
        const Outcome read = Load(fits, bitmap, params, true);
        EXPECT_EQ(read.message.find(" steps of the packet walk"), std::string::npos) << read.message;
        EXPECT_NE(read.message.find(" from 0 bytes of packets that include a code-block"), std::string::npos)
            << read.message;
        const Outcome refused = Load(c.Make(), bitmap, params, true);
        EXPECT_TRUE(refused.aborted);
        EXPECT_NE(refused.message.find(std::to_string(walk) + " steps of the packet walk from " +
                                       std::to_string(c.coding) + " bytes of tile data and packet headers"),
                  std::string::npos)
            << refused.message;
      }
}

// A review's streams: 4096 x 4096 in 33 resolution levels, the top ones'
// precincts 2 samples wide in one component and 2 high in another, and a
// byte for every packet; with 31 progression order changes OpenJPEG walked
// for 33 s (64 s for 4 components). The walk is refused before it starts,
// named with its steps: (2048 x 2048 positions) x 33 levels x components, for
// each change. Led by layers, the same streams walk over their few packets
// only, and are read.
TEST(J2000Read, PositionWalksOfFewBytesAreRefused) {
  const uint8_t levels = 32;
  Bytes wide(levels + 1, 0xFF), high(levels + 1, 0xFF);
  wide.back() = 0xF1;  // PPx 1, PPy 15
  high.back() = 0x1F;
  auto stream = [&](uint8_t order, uint16_t comps, size_t changes) {
    Bytes header;
    for (uint16_t k = 0; k < comps; ++k) {
      const uint8_t comp = uint8_t(k);
      const Bytes coc =
          k % 2 == 0 ? ComponentCoding(comp, levels, 2, 10, wide) : ComponentCoding(comp, levels, 10, 2, high);
      header.insert(header.end(), coc.begin(), coc.end());
    }
    if (changes > 0) {
      const Bytes poc = ProgressionChanges(changes, levels + 1, uint8_t(comps), order);
      header.insert(header.end(), poc.begin(), poc.end());
    }
    // Each component: 2048 precincts at the top level and one at each of the 32 others.
    return CodeStream()
        .Picture(4096, 4096)
        .Comps(comps)
        .Levels(levels)
        .Precinct(15)
        .Order(order)
        .MainHeader(header)
        .Data(uint32_t(2080 * comps))
        .Make();
  };
  const struct {
    uint8_t order;
    uint16_t comps;
    size_t changes;
  } cases[] = {{2, 2, 31}, {3, 2, 31}, {2, 4, 31}, {2, 2, 0}, {3, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kOrders[c.order]) + ", " + std::to_string(c.comps) + " components, " +
                 std::to_string(c.changes) + " changes");
    const Bytes bytes = stream(c.order, c.comps, c.changes);
    EXPECT_LT(bytes.size(), 10000u);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(bytes, bitmap, params);
    EXPECT_TRUE(r.aborted);
    const int64_t walk = int64_t(std::max<size_t>(c.changes, 1)) * 2048 * 2048 * 33 * c.comps;
    EXPECT_NE(r.message.find(std::to_string(walk) + " steps of the packet walk"), std::string::npos) << r.message;
    EXPECT_EQ(params.Width, 0);
    const Outcome layers = Load(stream(0, c.comps, c.changes), bitmap, params, true);
    EXPECT_FALSE(layers.aborted) << layers.message;
  }
}

// The finds of a review, kept as found: headers that claimed seconds and
// gigabytes of OpenJPEG's set-up are refused before it starts.
TEST(J2000Read, HeadersThatClaimWhatTheirBytesCannotCarryAreRefused) {
  const fs::path findings = testsupport::DataDir().parent_path().parent_path() / "fuzz/findings/j2000";
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"claims-16384x8192-small-codeblocks.j2k", "JPEG 2000: 6 packets in 1 bytes of tile data"},
      {"100-tiles-65535-layers.j2k", " packets in 400 bytes of tile data"},
      // A damaged marker after QCD: OpenJPEG looks for one it knows and
      // takes up at a tile-part far on.
      {"layers-past-a-damaged-main-header-1.j2k", "46398780 packets in 136 bytes of tile data"},
      {"layers-past-a-damaged-main-header-2.j2k", " packets in 100 tiles; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string b = testsupport::ReadFileBytes(findings / c.file);
    ASSERT_FALSE(b.empty());
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(Bytes(b.begin(), b.end()), bitmap, params);
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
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

// The alpha channel's bytes, row after row.
std::string AlphaOf(TIEBitmap& b) {
  if (!b.HasAlphaChannel()) return "";
  TIEBitmap& a = *b.GetAlphaChannel();
  std::string out;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    out.append(static_cast<const char*>(a.GetScanline(y)), size_t(a.GetWidth()));
  return out;
}

// Pillow's RGB and alpha of a file, as our reader must give them.
void ExpectPillowsPicture(const fs::path& file, TIEBitmap& bitmap) {
  const auto pictures = testsupport::PilDecodeFiles({file});
  ASSERT_EQ(pictures.size(), 1u);
  const testsupport::PilPicture& pil = pictures[0];
  ASSERT_TRUE(pil.ok) << pil.error;
  EXPECT_TRUE(pil.mode == "RGBA" || pil.mode == "LA") << pil.mode;
  ASSERT_EQ(bitmap.GetWidth(), pil.width);
  ASSERT_EQ(bitmap.GetHeight(), pil.height);
  std::string rgb, alpha;
  for (size_t i = 0; i < pil.rgba.size(); i += 4) {
    rgb.append(reinterpret_cast<const char*>(&pil.rgba[i]), 3);
    alpha += char(pil.rgba[i + 3]);
  }
  EXPECT_EQ(RGBOf(bitmap), rgb);
  EXPECT_EQ(AlphaOf(bitmap), alpha);
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  EXPECT_FALSE(bitmap.GetAlphaChannel()->FullyOpaque());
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

// ---- writing ------------------------------------------------------------------------

// A picture whose pixels all differ, in ie24RGB.
void Picture(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < 3 * w; ++x) row[x] = uint8_t((y * 3 * w + x) * 37 + 5);
  }
}

Bytes Write(TIEBitmap& bitmap, TIOParamsVals& params, int32_t format, bool* aborted = nullptr) {
  TMemoryStream out;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WriteJ2000Stream(out, bitmap, params, format, progress);
  if (aborted) *aborted = aborting;
  return BytesOf(out);
}

// "key=value" lines of opj_dump, the first occurrence of each key.
std::map<std::string, std::string> Dump(const testsupport::TempDir& dir, const std::string& file) {
  bool ok = false;
  int status = 0;
  const std::string out =
      testsupport::RunCommand("opj_dump -i " + ShellQuote((dir / file).string()) + " 2>/dev/null", &status);
  ok = status == 0;
  EXPECT_TRUE(ok);
  std::map<std::string, std::string> keys;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      if (!word.empty() && word.back() == ',') word.pop_back();
      const size_t eq = word.find('=');
      if (eq != std::string::npos) keys.emplace(word.substr(0, eq), word.substr(eq + 1));
    }
  }
  return keys;
}

TEST(J2000Write, LosslessFilesDecodeExactlyWithTheChosenLayout) {
  REQUIRE_OPJ();
  struct Case {
    const char* name;
    int32_t format;
    uint8_t colorSpace, order;
    int32_t bits;
  } cases[] = {
      {"JP2 RGB LRCP", 0, 1, 0, 8},  {"code stream RGB RLCP", 1, 1, 1, 8}, {"JP2 grey RLCP", 0, 0, 1, 8},
      {"code stream grey LRCP", 1, 0, 0, 8}, {"JP2 YCbCr as RGB", 0, 2, 0, 8}, {"code stream RGB 12 bits", 1, 1, 0, 12},
  };
  testsupport::TempDir dir;
  TIEBitmap bitmap;
  Picture(bitmap, 19, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParamsVals params;
    params.J2000ColorSpace = c.colorSpace;
    params.J2000ProgressionOrder = c.order;
    params.BitsPerSample = c.bits;
    bool aborted = true;
    const Bytes bytes = Write(bitmap, params, c.format, &aborted);
    ASSERT_FALSE(aborted);
    const std::string file = c.format == 0 ? "w.jp2" : "w.j2k";
    testsupport::WriteFileBytes(dir / file, std::string(bytes.begin(), bytes.end()));
    auto dump = Dump(dir, file);
    const bool grey = c.colorSpace == 0;
    EXPECT_EQ(dump["numcomps"], grey ? "1" : "3");
    EXPECT_EQ(dump["prec"], std::to_string(c.bits));
    EXPECT_EQ(std::stoi(dump["prg"], nullptr, 0), c.order);  // printed as 0 or 0x1
    EXPECT_EQ(dump["qmfbid"], "1");  // the reversible wavelet
    const std::vector<Component> comps = Decompress(dir, file);
    ASSERT_EQ(comps.size(), grey ? 1u : 3u);
    const double maxval = double((1 << c.bits) - 1);
    for (int32_t y = 0; y < 11; ++y) {
      const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
      for (int32_t x = 0; x < 19; ++x) {
        const uint8_t r = row[3 * x + 2], g = row[3 * x + 1], b = row[3 * x];
        const size_t at = size_t(y * 19 + x);
        if (grey) {
          const int32_t lum = (r * 21 + g * 71 + b * 8) / 100;
          ASSERT_EQ(comps[0].samples[at], int64_t(std::trunc(lum / 255.0 * maxval))) << x << "," << y;
        } else {
          ASSERT_EQ(comps[0].samples[at], int64_t(std::trunc(r / 255.0 * maxval)));
          ASSERT_EQ(comps[1].samples[at], int64_t(std::trunc(g / 255.0 * maxval)));
          ASSERT_EQ(comps[2].samples[at], int64_t(std::trunc(b / 255.0 * maxval)));
        }
      }
    }
  }
}

TEST(J2000Write, BilevelIsOneBitComponentAndReadsBackAsBilevel) {
  REQUIRE_OPJ();
  TIEBitmap bitmap;
  bitmap.Allocate(21, 9, ie1g);
  for (int32_t y = 0; y < 9; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t k = 0; k < 3; ++k) row[k] = uint8_t(y * 53 + k * 101 + 7);
  }
  TIOParamsVals params;
  const Bytes bytes = Write(bitmap, params, 0);
  EXPECT_EQ(params.BitsPerSample, 1);
  EXPECT_EQ(params.J2000ColorSpace, 0);
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "b.jp2", std::string(bytes.begin(), bytes.end()));
  auto dump = Dump(dir, "b.jp2");
  EXPECT_EQ(dump["numcomps"], "1");
  EXPECT_EQ(dump["prec"], "1");
  TIEBitmap back;
  TIOParamsVals readParams;
  ASSERT_FALSE(Load(bytes, back, readParams).aborted);
  ASSERT_EQ(back.GetPixelFormat(), ie1g);
  EXPECT_EQ(RGBOf(back), RGBOf(bitmap));
}

// One bit a sample of noise overruns the output buffer OpenJPEG sizes for
// compressible samples; such a picture is written at 8 bits, black and
// white. Line art keeps its one bit. Both read back as written, in
// opj_decompress and here.
TEST(J2000Write, BilevelOfAnyContentIsWritten) {
  REQUIRE_OPJ();
  const struct {
    const char* name;
    int32_t side;
    bool noise;
    int32_t bits;  // as written
  } cases[] = {
      {"256 x 256 of noise", 256, true, 8},
      {"1024 x 1024 of noise", 1024, true, 8},
      {"64 x 64 of noise", 64, true, 1},
      {"256 x 256 of line art", 256, false, 1},
  };
  testsupport::TempDir dir;
  std::mt19937 random(12345);
  for (const auto& c : cases) {
    TIEBitmap bitmap;
    bitmap.Allocate(c.side, c.side, ie1g);
    for (int32_t y = 0; y < c.side; ++y) {
      auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
      for (int32_t x = 0; x < c.side; ++x) {
        const bool on = c.noise ? (random() & 1) != 0 : x % 32 == 0 || y % 16 == 0 || x == y;
        if (on)
          row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else
          row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
      }
    }
    for (int32_t format : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (format == 0 ? " as JP2" : " as a code stream"));
      TIOParamsVals params;
      bool aborted = true;
      const Bytes bytes = Write(bitmap, params, format, &aborted);
      ASSERT_FALSE(aborted);
      EXPECT_EQ(params.BitsPerSample, c.bits);
      const std::string file = format == 0 ? "b.jp2" : "b.j2k";
      testsupport::WriteFileBytes(dir / file, std::string(bytes.begin(), bytes.end()));
      const std::vector<Component> comps = Decompress(dir, file);
      ASSERT_EQ(comps.size(), 1u);
      EXPECT_EQ(comps[0].prec, c.bits);
      const int64_t white = (int64_t(1) << c.bits) - 1;
      int64_t wrong = 0;
      for (int32_t y = 0; y < c.side; ++y) {
        const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
        for (int32_t x = 0; x < c.side; ++x)
          wrong += comps[0].samples[size_t(y) * size_t(c.side) + size_t(x)] !=
                   ((row[x >> 3] >> (7 - (x & 7))) & 1 ? white : 0);
      }
      EXPECT_EQ(wrong, 0);
      TIEBitmap back;
      TIOParamsVals readParams;
      ASSERT_FALSE(Load(bytes, back, readParams).aborted);
      EXPECT_EQ(back.GetPixelFormat(), c.bits == 1 ? ie1g : ie24RGB);
      EXPECT_EQ(RGBOf(back), RGBOf(bitmap));
    }
  }
}

// A write that fails says why in the progress record's message.
TEST(J2000Write, FailureSaysWhy) {
  TIEBitmap grey;
  grey.Allocate(4, 4, ie8g);
  TIEBitmap empty;
  TIEBitmap rgb;
  Picture(rgb, 4, 4);
  TIOParamsVals deep;
  deep.BitsPerSample = 17;
  TIOParamsVals plain;
  const struct {
    const char* name;
    TIEBitmap& bitmap;
    TIOParamsVals& params;
    const char* message;
  } cases[] = {
      {"8-bit grey", grey, plain, "JPEG 2000: only 24-bit and bilevel pictures are written"},
      {"no picture", empty, plain, "JPEG 2000: the picture is empty"},
      {"17 bits", rgb, deep, "JPEG 2000: 17 bits a sample; 1 to 16 are written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream out;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    WriteJ2000Stream(out, c.bitmap, c.params, 0, progress);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(progress.AbortMessage(), c.message);
    EXPECT_EQ(out.Size(), 0);
  }
}

// The caller's flag stops a write between two rows of the picture handed to
// OpenJPEG, which then writes nothing.
TEST(J2000Write, TheCallersFlagStopsTheWriteBetweenRows) {
  TIEBitmap bitmap;
  Picture(bitmap, 64, 200);
  for (int32_t format : {0, 1}) {
    SCOPED_TRACE(format);
    TMemoryStream out;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    std::vector<int32_t> events;
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    progress.OnProgress = [&](TObject*, int32_t percent) {
      events.push_back(percent);
      if (percent >= 10) aborting = true;
    };
    WriteJ2000Stream(out, bitmap, params, format, progress);
    EXPECT_EQ(events.back(), 10);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(progress.AbortMessage(), "");
    EXPECT_EQ(out.Size(), 0);
  }
}

TEST(J2000Write, AlphaIsAFourthComponentAndReadsBackAsRGB) {
  REQUIRE_OPJ();
  TIEBitmap bitmap;
  Picture(bitmap, 9, 7);
  TIEBitmap* alpha = bitmap.GetAlphaChannel();
  for (int32_t y = 0; y < 7; ++y) std::memset(alpha->GetScanline(y), 40 * y, 9);
  alpha->SetFullyOpaque(false);
  TIOParamsVals params;
  const Bytes bytes = Write(bitmap, params, 0);
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "a.jp2", std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(Dump(dir, "a.jp2")["numcomps"], "4");
  const std::vector<Component> comps = Decompress(dir, "a.jp2");
  ASSERT_EQ(comps.size(), 4u);
  EXPECT_EQ(comps[3].samples[9 * 6], 240);
  TIEBitmap back;
  TIOParamsVals readParams;
  ASSERT_FALSE(Load(bytes, back, readParams).aborted);
  EXPECT_EQ(readParams.SamplesPerPixel, 3);
  EXPECT_EQ(RGBOf(back), RGBOf(bitmap));
}

// A picture with alpha is written with an opacity component that reads back
// as alpha through Pillow, opj_decompress and our reader: RGBA, or grey and
// alpha (a grey picture, so that its luminance is its value).
TEST(J2000Write, AlphaReadsBackEverywhere) {
  REQUIRE_OPJ();
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  const struct {
    const char* name;
    int32_t format;
    uint8_t colorSpace;
  } cases[] = {{"JP2 RGBA", 0, 1}, {"code stream RGBA", 1, 1}, {"JP2 grey and alpha", 0, 0}, {"code stream grey and alpha", 1, 0}};
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap bitmap;
    Picture(bitmap, 9, 7);
    if (c.colorSpace == 0)
      for (int32_t y = 0; y < 7; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
        for (int32_t x = 0; x < 9; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2];
      }
    TIEBitmap* alpha = bitmap.GetAlphaChannel();
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 9; ++x) static_cast<uint8_t*>(alpha->GetScanline(y))[x] = uint8_t(y * 40 + x * 3);
    alpha->SetFullyOpaque(false);
    TIOParamsVals params;
    params.J2000ColorSpace = c.colorSpace;
    bool aborted = true;
    const Bytes bytes = Write(bitmap, params, c.format, &aborted);
    ASSERT_FALSE(aborted);
    const std::string file = c.format == 0 ? "a.jp2" : "a.j2k";
    testsupport::WriteFileBytes(dir / file, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(Dump(dir, file)["numcomps"], c.colorSpace == 0 ? "2" : "4");
    ExpectPillowsPicture(dir / file, bitmap);
    // opj_decompress's PNG carries the same alpha.
    ASSERT_TRUE(testsupport::RunSucceeds("opj_decompress -i " + ShellQuote((dir / file).string()) + " -o " +
                                         ShellQuote((dir / "a.png").string()) + " >/dev/null 2>&1"));
    ExpectPillowsPicture(dir / "a.png", bitmap);
    TIEBitmap back;
    TIOParamsVals readParams;
    ASSERT_FALSE(Load(bytes, back, readParams).aborted);
    EXPECT_EQ(RGBOf(back), RGBOf(bitmap));
    EXPECT_EQ(AlphaOf(back), AlphaOf(bitmap));
  }
}

TEST(J2000Write, LossyRateShrinksTheFile) {
  REQUIRE_OPJ();
  TIEBitmap bitmap;
  Picture(bitmap, 64, 64);
  TIOParamsVals params;
  const size_t lossless = Write(bitmap, params, 1).size();
  params.J2000Rate = 0.05;
  const Bytes lossy = Write(bitmap, params, 1);
  EXPECT_LT(lossy.size(), lossless / 4);
  // 1/20 of 64 x 64 x 3 bytes, with room for the headers.
  EXPECT_LT(lossy.size(), 64u * 64 * 3 / 20 + 400);
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "l.j2k", std::string(lossy.begin(), lossy.end()));
  EXPECT_EQ(Dump(dir, "l.j2k")["qmfbid"], "0");  // the irreversible wavelet
}

TEST(J2000Write, OptionTextUsesAPointInEveryLocale) {
  struct Case {
    double rate;
    uint8_t order;
    const char* text;
  } cases[] = {{0.5, 1, "rate=0.5 prg=rlcp"}, {1.0, 0, "rate=1 prg=lrcp"}, {0.25, 7, "rate=0.25"}};
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(name);
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, name)) GTEST_SKIP() << name << " is not installed (locales-all)";
    std::locale::global(std::locale(name));
    EXPECT_EQ(std::string(1, *std::localeconv()->decimal_point), std::string(name) == "C" ? "." : ",");
    for (const Case& c : cases) EXPECT_EQ(J2000OptionText(c.rate, c.order), c.text);
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, old.c_str());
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
