// The BMP reader against Pillow's decoding of files that ImageMagick and
// Pillow write, and against hand-built headers, run-length streams and broken
// files.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/bmpfilt.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "tests/support/streamtestutil.h"
#include "tests/imaging/formats/writertest.h"
#include "tests/support/testsupport.h"

namespace {

struct Read {
  std::unique_ptr<TIEBitmap> bitmap = std::make_unique<TIEBitmap>();
  std::unique_ptr<TIEMask> mask;
  TIOParamsVals params;
  bool aborted = false;
};

std::unique_ptr<Read> ReadBytes(const std::string& bytes, bool native = false, bool ignoreAlpha = false,
                                bool preview = false) {
  auto r = std::make_unique<Read>();
  r->params.NativePixelFormat = native;
  TMemoryStream s;
  imgtest::Fill(s, bytes);
  TIECodecProgress progress;
  progress.Aborting = &r->aborted;
  ReadBMPStream(s, *r->bitmap, 0, r->params, progress, preview, false, r->mask, ignoreAlpha);
  return r;
}

TRGB Pixel(TIEBitmap& b, int32_t x, int32_t y) {
  if (b.GetPixelFormat() == ie1g)
    return static_cast<uint8_t*>(b.GetScanline(y))[x / 8] & (0x80 >> x % 8) ? TRGB{255, 255, 255} : TRGB{};
  if (b.GetPixelFormat() == ie8p) return b.GetPaletteColor(static_cast<uint8_t*>(b.GetScanline(y))[x]);
  return static_cast<TRGB*>(b.GetScanline(y))[x];
}

// ---- files from ImageMagick and Pillow ------------------------------------

// Writes the test picture (13 x 11, odd sizes for partial bytes) and one
// RGBA twin with varied alpha, then the files named in the arguments.
const char* const kMakeSource = R"PY(
from PIL import Image
import sys
d = sys.argv[1]
im = Image.new("RGB", (13, 11))
for y in range(11):
    for x in range(13):
        im.putpixel((x, y), ((x * 40) % 256, (y * 60) % 256, ((x + y) % 3) * 100))
im.save(d + "/src.png")
im.convert("P").save(d + "/pil8.bmp")
im.convert("1").save(d + "/pil1.bmp")
a = im.convert("RGBA")
for y in range(11):
    for x in range(13):
        r, g, b, _ = a.getpixel((x, y))
        a.putpixel((x, y), (r, g, b, (x * 20 + y) % 256))
a.save(d + "/pil32.bmp")
)PY";


TEST(BmpReader, ToolFilesDecodeAsPillowDoes) {
  if (!testsupport::HaveTool("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "make.py", kMakeSource);
  ASSERT_TRUE(testsupport::RunSucceeds("/usr/bin/python3 " + testsupport::ShellQuote((dir / "make.py").string()) +
                                       " " + testsupport::ShellQuote(dir.Path().string())));
  struct File {
    const char* name;
    const char* convertArgs;  // null: written by Pillow
    int version, bits;
  };
  const std::vector<File> files = {
      {"pil1.bmp", nullptr, 1, 1},
      {"pil8.bmp", nullptr, 1, 8},
      {"pil32.bmp", nullptr, 1, 8},
      {"os2.bmp", "BMP2:", 2, 8},
      {"p1.bmp", "-colors 2 -compress none BMP3:", 1, 1},
      {"p4.bmp", "-colors 16 -compress none BMP3:", 1, 4},
      {"rle8.bmp", "-type palette BMP3:", 1, 8},
      {"v5.bmp", "BMP:", 0, 8},
      {"565.bmp", "-define bmp:subtype=RGB565 BMP:", 0, 5},
  };
  std::vector<std::string> bytes;
  for (const File& f : files) {
    if (f.convertArgs)
      ASSERT_TRUE(testsupport::RunSucceeds("/usr/bin/convert " + testsupport::ShellQuote((dir / "src.png").string()) +
                                           " " + f.convertArgs + testsupport::ShellQuote((dir / f.name).string())));
    bytes.push_back(testsupport::ReadFileBytes(dir / f.name));
  }
  const auto truth = writertest::DecodeRGBAWithPillow(bytes);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    auto r = ReadBytes(bytes[i]);
    ASSERT_FALSE(r->aborted);
    EXPECT_EQ(r->params.BMPVersion, files[i].version);
    EXPECT_EQ(r->params.BitsPerSample, files[i].bits);
    const int w = truth[i].width, h = truth[i].height;
    ASSERT_EQ(r->bitmap->GetWidth(), w);
    ASSERT_EQ(r->bitmap->GetHeight(), h);
    ASSERT_EQ(truth[i].pixels.size(), size_t(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int rr = truth[i].pixels[size_t(y * w + x)][0], gg = truth[i].pixels[size_t(y * w + x)][1],
            bb = truth[i].pixels[size_t(y * w + x)][2];
        const TRGB p = Pixel(*r->bitmap, x, y);
        if (files[i].bits == 1) {
          // ie1g holds the bits, not the palette: white for entry 1, except
          // that a white-then-black palette is inverted so white stays white.
          const auto& map = r->params.ColorMap;
          ASSERT_EQ(map.size(), 2u);
          const TRGB file{uint8_t(bb), uint8_t(gg), uint8_t(rr)};
          const bool whiteFirst = map[0] == TRGB{255, 255, 255} && map[1] == TRGB{};
          const bool white = whiteFirst ? file == map[0] : file == map[1];
          ASSERT_EQ(p.r, white ? 255 : 0) << x << "," << y;
          continue;
        }
        if (files[i].bits == 5) {
          // 16-bit channels are shifted up, not replicated as Pillow does:
          // the top 5, 6 and 5 bits agree.
          rr &= 0xF8;
          gg &= 0xFC;
          bb &= 0xF8;
        }
        ASSERT_EQ((std::array<int, 3>{p.r, p.g, p.b}), (std::array<int, 3>{rr, gg, bb})) << x << "," << y;
        // Pillow leaves out the fourth byte of a plain 32-bit file: the
        // alpha is the one written, (x * 20 + y) % 256.
        if (std::string(files[i].name) == "pil32.bmp") {
          ASSERT_TRUE(r->mask);
          ASSERT_EQ(r->mask->GetScanline(y)[x], (x * 20 + y) % 256) << x << "," << y;
        }
      }
    if (std::string(files[i].name) != "pil32.bmp") EXPECT_FALSE(r->mask);
  }
}

// ---- hand-built files -----------------------------------------------------

void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8 & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

struct Bmp {
  uint32_t headerSize = 40;
  int32_t width = 3, height = 2;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<TRGB> palette;
  std::array<uint32_t, 3> masks{};  // in the header (52 bytes and more) or after the palette
  bool masksAfterPalette = false;
  std::string pixels;
  bool offsetZero = false;

  std::string Bytes() const {
    std::string info;
    Put32(info, headerSize);
    if (headerSize == 12) {
      Put16(info, uint16_t(width));
      Put16(info, uint16_t(height));
      Put16(info, 1);
      Put16(info, bits);
    } else {
      Put32(info, uint32_t(width));
      Put32(info, uint32_t(height));
      Put16(info, 1);
      Put16(info, bits);
      Put32(info, compression);
      Put32(info, uint32_t(pixels.size()));
      Put32(info, 3780);  // 96 dpi
      Put32(info, 3780);
      Put32(info, colorsUsed);
      Put32(info, 0);
      if (headerSize >= 52)
        for (uint32_t m : masks) Put32(info, m);
      info.resize(headerSize, '\0');
    }
    for (const TRGB& c : palette) {
      info += char(c.b);
      info += char(c.g);
      info += char(c.r);
      if (headerSize != 12) info += '\0';
    }
    if (masksAfterPalette)
      for (uint32_t m : masks) Put32(info, m);
    std::string file = "BM";
    Put32(file, uint32_t(14 + info.size() + pixels.size()));
    Put32(file, 0);
    Put32(file, offsetZero ? 0 : uint32_t(14 + info.size()));
    return file + info + pixels;
  }
};

TEST(BmpReader, HeaderVariantsTopDownAndMasks) {
  // 3 x 2, 16 bits: pixel values chosen so each channel's top bits differ.
  const auto rows16 = [](uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f) {
    std::string s;
    for (uint16_t v : {a, b, c}) Put16(s, v);
    Put16(s, 0);
    for (uint16_t v : {d, e, f}) Put16(s, v);
    Put16(s, 0);
    return s;
  };
  struct Case {
    const char* name;
    Bmp bmp;
    int version;
    std::array<TRGB, 6> want;  // rows top first
  };
  std::string rows24;
  for (int i = 0; i < 2; ++i) {
    for (int x = 0; x < 3; ++x) rows24 += std::string{char(10 * x + i), char(100 + x), char(200 + i)};
    rows24 += std::string(3, '\0');
  }
  const TRGB a0{0, 100, 200}, a1{10, 101, 200}, a2{20, 102, 200}, b0{1, 100, 201}, b1{11, 101, 201},
      b2{21, 102, 201};
  std::vector<Case> cases;
  for (uint32_t hs : {12u, 40u, 64u, 108u, 124u, 56u}) {
    Bmp b;
    b.headerSize = hs;
    b.pixels = rows24;
    cases.push_back({"24 bits", b, hs == 12 ? 2 : hs == 40 ? 1 : hs == 64 ? 3 : 0, {b0, b1, b2, a0, a1, a2}});
  }
  {
    Bmp b;
    b.height = -2;
    b.pixels = rows24;
    cases.push_back({"top-down", b, 1, {a0, a1, a2, b0, b1, b2}});
  }
  {
    // 5-5-5 without masks: 0x7C00 red 31 -> 248.
    Bmp b;
    b.bits = 16;
    b.pixels = rows16(0x7C00, 0x03E0, 0x001F, 0x4210, 0x0000, 0x7FFF);
    cases.push_back({"555", b, 1,
                     {TRGB{128, 128, 128}, TRGB{}, TRGB{248, 248, 248}, TRGB{0, 0, 248}, TRGB{0, 248, 0},
                      TRGB{248, 0, 0}}});
  }
  for (uint32_t hs : {40u, 108u}) {
    // 5-6-5: green keeps 6 bits (0x07E0 -> 252, 0x0020 -> 4).
    Bmp b;
    b.headerSize = hs;
    b.bits = 16;
    b.compression = 3;
    b.masks = {0xF800, 0x07E0, 0x001F};
    b.masksAfterPalette = hs == 40;
    b.pixels = rows16(0xF800, 0x07E0, 0x001F, 0x0020, 0x0000, 0xFFFF);
    cases.push_back({"565", b, hs == 40 ? 1 : 0,
                     {TRGB{0, 4, 0}, TRGB{}, TRGB{248, 252, 248}, TRGB{0, 0, 248}, TRGB{0, 252, 0},
                      TRGB{248, 0, 0}}});
  }
  {
    // 8 bits, colours-used 3, an index past the palette reads entry 0.
    Bmp b;
    b.bits = 8;
    b.colorsUsed = 3;
    b.palette = {TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{7, 8, 9}};
    b.pixels = std::string{0, 1, 2, 0, 2, 9, 1, 0};
    cases.push_back({"8 bits", b, 1, {TRGB{7, 8, 9}, TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{1, 2, 3}, TRGB{4, 5, 6},
                                      TRGB{7, 8, 9}}});
  }
  {
    // 4 bits, offset 0: pixels straight after the palette.
    Bmp b;
    b.bits = 4;
    b.offsetZero = true;
    for (int i = 0; i < 16; ++i) b.palette.push_back(TRGB{uint8_t(i), uint8_t(i * 2), uint8_t(i * 3)});
    b.pixels = std::string{char(0x12), char(0x30), 0, 0, char(0xF0), char(0xE0), 0, 0};
    const auto p = [](int i) { return TRGB{uint8_t(i), uint8_t(i * 2), uint8_t(i * 3)}; };
    cases.push_back({"4 bits", b, 1, {p(15), p(0), p(14), p(1), p(2), p(3)}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " header " + std::to_string(c.bmp.headerSize));
    auto r = ReadBytes(c.bmp.Bytes());
    ASSERT_FALSE(r->aborted);
    EXPECT_EQ(r->params.BMPVersion, c.version);
    ASSERT_EQ(r->bitmap->GetWidth(), 3);
    ASSERT_EQ(r->bitmap->GetHeight(), 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel(*r->bitmap, i % 3, i / 3), c.want[size_t(i)]) << i;
    if (c.bmp.headerSize != 12) EXPECT_EQ(r->params.DpiX(), 96);
  }
}

TEST(BmpReader, NativeAndParametersOnly) {
  Bmp b;
  b.bits = 8;
  b.palette = {TRGB{1, 2, 3}, TRGB{4, 5, 6}};
  b.colorsUsed = 2;
  b.pixels = std::string{0, 1, 1, 0, 1, 0, 0, 0};
  auto r = ReadBytes(b.Bytes(), true);
  ASSERT_EQ(r->bitmap->GetPixelFormat(), ie8p);
  EXPECT_EQ(r->bitmap->QuantizerColorCount(), 256);
  EXPECT_EQ(static_cast<uint8_t*>(r->bitmap->GetScanline(0))[0], 1);
  EXPECT_EQ(r->params.ColorMap.size(), 2u);
  auto p = ReadBytes(b.Bytes(), false, true, true);
  EXPECT_FALSE(p->aborted);
  EXPECT_EQ(p->bitmap->GetWidth(), 0);
  EXPECT_EQ(p->params.Width, 3);
  EXPECT_EQ(p->params.ColorMap.size(), 2u);
}

// RLE: runs, absolute runs with padding, deltas, end of line and of bitmap.
TEST(BmpReader, RunLengthCodes) {
  struct Case {
    const char* name;
    uint16_t bits;
    std::string codes;
    int32_t height;
    std::vector<std::string> want;  // rows top first, one index digit a pixel, '.' untouched
  };
  const std::vector<Case> cases = {
      {"rle8 run and absolute", 8, std::string{2, 1, 0, 3, 2, 3, 1, 0, 0, 0, 5, 4, 0, 1}, 2, {"44444", "11231"}},
      {"rle8 delta", 8, std::string{1, 1, 0, 2, 2, 1, 1, 3, 0, 1}, 2, {"...3.", "1...."}},
      {"rle8 early end", 8, std::string{5, 2, 0, 0, 0, 1}, 3, {".....", ".....", "22222"}},
      {"rle8 no end code", 8, std::string{3, 1}, 2, {".....", "111.."}},
      {"rle8 past the width", 8, std::string{9, 1, 0, 0, 1, 2}, 2, {"2....", "11111"}},
      {"rle8 delta out of the picture", 8, std::string{0, 2, 0, 9, 1, 1, 0, 0}, 2, {".....", "....."}},
      {"rle4 runs", 4, std::string{5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0}, 2, {"34567", "12121"}},
      {"rle8 top-down", 8, std::string{2, 3, 0, 0, 1, 4, 0, 1}, -2, {"33...", "4...."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bmp b;
    b.width = 5;
    b.height = c.height;
    b.bits = c.bits;
    b.compression = c.bits == 8 ? 1 : 2;
    for (int i = 0; i < (c.bits == 8 ? 256 : 16); ++i) b.palette.push_back(TRGB{uint8_t(i), uint8_t(i), uint8_t(i)});
    b.pixels = c.codes;
    for (bool native : {false, true}) {
      auto r = ReadBytes(b.Bytes(), native);
      EXPECT_FALSE(r->aborted);
      ASSERT_EQ(r->bitmap->GetHeight(), int32_t(c.want.size()));
      for (size_t y = 0; y < c.want.size(); ++y)
        for (size_t x = 0; x < 5; ++x) {
          const char w = c.want[y][x];
          const int index = w == '.' ? 0 : w - '0';  // untouched pixels stay black
          EXPECT_EQ(Pixel(*r->bitmap, int32_t(x), int32_t(y)).g, index) << native << " " << x << "," << y;
        }
    }
  }
}

TEST(BmpReader, OneBitWhiteThenBlackIsInverted) {
  struct Case {
    std::vector<TRGB> palette;
    bool white0;  // pixel 0 (bit 0) reads white
  };
  const std::vector<Case> cases = {
      {{TRGB{255, 255, 255}, TRGB{0, 0, 0}}, true},
      {{TRGB{0, 0, 0}, TRGB{255, 255, 255}}, false},
      {{TRGB{255, 255, 255}, TRGB{0, 0, 200}}, false},
  };
  for (const Case& c : cases) {
    Bmp b;
    b.width = 2;
    b.height = 1;
    b.bits = 1;
    b.palette = c.palette;
    b.pixels = std::string{char(0x40), 0, 0, 0};  // pixel 0: index 0, pixel 1: index 1
    auto r = ReadBytes(b.Bytes());
    ASSERT_EQ(r->bitmap->GetPixelFormat(), ie1g);
    EXPECT_EQ(Pixel(*r->bitmap, 0, 0).r, c.white0 ? 255 : 0);
    EXPECT_EQ(Pixel(*r->bitmap, 1, 0).r, c.white0 ? 0 : 255);
  }
}

TEST(BmpReader, ThirtyTwoBitAlpha) {
  const auto file = [](std::array<uint8_t, 2> alphas, int32_t height) {
    Bmp b;
    b.width = 1;
    b.height = height;
    b.bits = 32;
    b.pixels = std::string{1, 2, 3, char(alphas[0]), 4, 5, 6, char(alphas[1])};
    return b.Bytes();
  };
  // Stored first is the top row of a top-down file.
  auto r = ReadBytes(file({10, 200}, -2));
  ASSERT_TRUE(r->mask);
  EXPECT_EQ(r->mask->GetScanline(0)[0], 10);
  EXPECT_EQ(r->mask->GetScanline(1)[0], 200);
  EXPECT_EQ(Pixel(*r->bitmap, 0, 0), (TRGB{1, 2, 3}));
  EXPECT_FALSE(ReadBytes(file({0, 0}, 2))->mask);
  EXPECT_FALSE(ReadBytes(file({255, 255}, 2))->mask);
  EXPECT_TRUE(ReadBytes(file({0, 255}, 2))->mask);
  EXPECT_FALSE(ReadBytes(file({10, 200}, 2), false, true)->mask);
}

// Broken files end in the abort flag or unfilled rows; never a crash, a read
// outside the data or an allocation the data cannot back.
TEST(BmpReader, BadInputAbortsOrLeavesRowsUnfilled) {
  struct Case {
    const char* name;
    std::string bytes;
    bool aborts;
  };
  const auto with = [](auto change) {
    Bmp b;
    b.width = 4;
    b.height = 3;
    b.pixels = std::string(36, 'x');
    change(b);
    return b.Bytes();
  };
  const std::string good = with([](Bmp&) {});
  std::vector<Case> cases = {
      {"empty", "", true},
      {"not BM", "XM" + good.substr(2), true},
      {"file header cut", good.substr(0, 10), true},
      {"info header cut", good.substr(0, 30), true},
      {"rows cut", good.substr(0, 60), false},
      {"width 0", with([](Bmp& b) { b.width = 0; }), false},
      {"negative width", with([](Bmp& b) { b.width = -4; }), true},
      {"huge width", with([](Bmp& b) { b.width = 0x7FFFFFFF; }), true},
      {"huge height", with([](Bmp& b) { b.height = 0x7FFFFFFF; }), true},
      {"lowest height", with([](Bmp& b) { b.height = INT32_MIN; }), true},
      {"colours used above 256", with([](Bmp& b) { b.colorsUsed = 100000; b.bits = 8; }), false},
      {"bit count 0", with([](Bmp& b) { b.bits = 0; }), false},
      {"bit count 2", with([](Bmp& b) { b.bits = 2; }), false},
      {"bit count 64", with([](Bmp& b) { b.bits = 64; }), false},
      {"bit fields with 24 bits", with([](Bmp& b) { b.compression = 3; b.masksAfterPalette = true; }), false},
      {"16 bits, compression 5", with([](Bmp& b) { b.bits = 16; b.compression = 5; }), false},
      {"rle8 without end", with([](Bmp& b) { b.bits = 8; b.compression = 1; b.pixels = std::string{3, 1, 0}; }),
       false},
  };
  std::string offsetPastEnd = good;
  offsetPastEnd[10] = char(0xF0);
  offsetPastEnd[11] = char(0xFF);
  cases.push_back({"offset past the end", offsetPastEnd, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ReadBytes(c.bytes);
    EXPECT_EQ(r->aborted, c.aborts);
  }
}

// Files claiming tens of gigapixels in a few hundred bytes are refused before
// any pixel memory.
TEST(BmpReader, MalformedFilesAreRefusedByTheGate) {
  for (const char* name : {"rle4-35365x10500.bmp", "rle4-65536x8192.bmp", "rle8-65536x4096.bmp"}) {
    SCOPED_TRACE(name);
    auto r = ReadBytes(testsupport::ReadFileBytes(testsupport::SharedDataDir() / "malformed" / name));
    EXPECT_TRUE(r->aborted);
    EXPECT_EQ(r->bitmap->GetWidth(), 0);
  }
}

}  // namespace
