// The PNG writer against pngcheck's reading of the chunks and Pillow's
// decoding of the pixels and the ancillary chunks.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <tuple>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pngfilt.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/vcl/graphics.h"
#include "tests/support/streamtestutil.h"
#include "tests/imaging/formats/writertest.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int32_t kW = 13, kH = 11;  // odd sizes: partial bytes and partial Adam7 blocks

enum TContent { ctColour, ctGrey, ctTwo, ctPalette, ctOne, ctBlackWhite };

TRGB ColourAt(TContent c, int32_t x, int32_t y) {
  switch (c) {
    case ctGrey: {
      const uint8_t v = uint8_t(x * 17 + y * 3);
      return TRGB{v, v, v};
    }
    case ctTwo: return (x + y) % 3 == 0 ? TRGB{200, 30, 10} : TRGB{5, 6, 7};
    case ctOne: return TRGB{200, 30, 10};
    case ctBlackWhite: return (x + y) % 3 == 0 ? TRGB{255, 255, 255} : TRGB{0, 0, 0};
    default: return TRGB{uint8_t(x * 19), uint8_t(y * 23), uint8_t((x * y) % 7 * 30)};
  }
}

// A bitmap of the content in the format, with fewer than 256 colours so that
// every palette road is lossless.
std::unique_ptr<TIEBitmap> MakeSource(TIEPixelFormat format, TContent content) {
  auto b = std::make_unique<TIEBitmap>();
  if (format == ie8p) {
    b->Allocate(kW, kH, ie8p);
    for (int32_t i = 0; i < 256; ++i) b->SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) static_cast<uint8_t*>(b->GetScanline(y))[x] = uint8_t((x * 5 + y * 9) % 40);
    return b;
  }
  b->Allocate(kW, kH, ie24RGB);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) static_cast<TRGB*>(b->GetScanline(y))[x] = ColourAt(content, x, y);
  if (format != ie24RGB) b->SetPixelFormat(format);
  return b;
}

uint8_t AlphaAt(int32_t x, int32_t y) { return (x + y) % 4 == 0 ? 0 : (x + y) % 4 == 1 ? 128 : 255; }

std::unique_ptr<TIEMask> MakeMask() {
  auto m = std::make_unique<TIEMask>();
  m->AllocateBits(kW, kH, 8);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) m->GetScanline(y)[x] = AlphaAt(x, y);
  m->SetFull(false);
  return m;
}

std::string Write(TIEBitmap& bitmap, TIOParamsVals& params, TIEMask* mask) {
  TMemoryStream out;
  TIECodecProgress progress;
  WritePNGStream(out, bitmap, params, mask, progress);
  out.SetPosition(0);
  return imgtest::ReadAll(out);
}

// pngcheck -v: "13 x 11 image, 8-bit palette, interlaced", "256 palette
// entries", "chunk tRNS at offset ..., length 1".
struct Checked {
  std::string type;
  int depth = 0;
  int paletteEntries = 0;
  int trnsLength = -1;
  bool interlaced = false;
  std::string background;  // the line pngcheck prints under the bKGD chunk
};

Checked RunPngcheck(const std::string& bytes) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "a.png", bytes);
  int status = 0;
  const std::string out = testsupport::RunCommand("pngcheck -v " + testsupport::ShellQuote((dir / "a.png").string()), &status);
  EXPECT_EQ(status, 0) << out;
  Checked c;
  std::smatch m;
  if (std::regex_search(out, m, std::regex(R"(image, (\d+)-bit ([A-Za-z+ ]+?)(, (non-)?interlaced))"))) {
    c.depth = std::stoi(m[1]);
    c.type = m[2];
    c.interlaced = !m[4].matched;
  }
  if (std::regex_search(out, m, std::regex(R"((\d+) palette entries)"))) c.paletteEntries = std::stoi(m[1]);
  if (std::regex_search(out, m, std::regex(R"(chunk tRNS at offset 0x[0-9a-f]+, length (\d+))")))
    c.trnsLength = std::stoi(m[1]);
  if (std::regex_search(out, m, std::regex(R"(chunk bKGD[^\n]*\n\s*([^\n]*))"))) c.background = m[1];
  return c;
}

// Per file: the dpi, background and text pairs from Pillow's info, then per
// pixel "r g b a" of the RGBA conversion.
const char* const kPillowSource = R"PY(
import io
from PIL import Image
def run(data, arg):
    im = Image.open(io.BytesIO(data))
    im.load()
    info = im.info
    text = im.text
    if im.mode.startswith("I"):
        im = im.convert("I").point(lambda v: v / 256).convert("L")
    dpi = info.get("dpi", (0, 0))
    out = ["%d %d" % (round(dpi[0]), round(dpi[1])), ";".join("%s=%s" % (k, v) for k, v in text.items())]
    for p in im.convert("RGBA").getdata():
        out.append("%d %d %d %d" % p)
    return "\n".join(out)
)PY";

struct Decoded {
  std::string dpi, texts;
  std::vector<std::array<int, 4>> pixels;
};

std::vector<Decoded> DecodeWithPillow(const std::vector<std::string>& files) {
  std::vector<imgtest::PythonJob> jobs;
  for (const auto& f : files) jobs.push_back({f, ""});
  std::vector<Decoded> out;
  for (const std::string& text : imgtest::RunPythonEach(kPillowSource, jobs, "/usr/bin/python3")) {
    Decoded d;
    std::istringstream in(text);
    std::getline(in, d.dpi);
    std::getline(in, d.texts);
    for (std::array<int, 4> p; in >> p[0] >> p[1] >> p[2] >> p[3];) d.pixels.push_back(p);
    out.push_back(d);
  }
  return out;
}

// paletteEntries and trnsLength of a palette that holds each (colour, alpha)
// pair of the picture as an entry of its own, and the background after them
// when no opaque entry has its colour.
constexpr int kEveryPair = -2;

struct Case {
  const char* name;
  int32_t spp, bps;  // depth below: pngcheck's bits per pixel
  TIEPixelFormat format;
  TContent content;
  bool mask, interlaced;
  // Expected.
  const char* type;
  int depth, paletteEntries, trnsLength, bpsAfter;
  // pngcheck's line for bKGD; empty: none (the background is in no exact
  // palette); null: not checked.
  const char* background;
};

// The colour of the source's pixel (x, y).
TRGB SourceColour(TIEBitmap& src, int32_t x, int32_t y) {
  TIEBitmap rgb;
  rgb.Assign(&src);
  if (rgb.GetPixelFormat() != ie24RGB) rgb.SetPixelFormat(ie24RGB);
  return rgb.GetPixel24(x, y);
}

// The entries and the tRNS length of a palette of every (colour, alpha) pair
// of the source under the mask, with the background added when no opaque
// entry holds it.
std::pair<int, int> EveryPair(TIEBitmap& src, const TRGB& background) {
  std::set<std::tuple<int, int, int, int>> pairs;
  int clear = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const TRGB c = SourceColour(src, x, y);
      if (pairs.insert({c.r, c.g, c.b, AlphaAt(x, y)}).second && AlphaAt(x, y) != 255) ++clear;
    }
  const bool held = pairs.count({background.r, background.g, background.b, 255}) > 0;
  return {int(pairs.size()) + (held ? 0 : 1), clear};
}

TEST(PngWriter, EveryRoadAsPngcheckAndPillowSeeIt) {
  if (!testsupport::HaveTool("pngcheck")) GTEST_SKIP() << "pngcheck missing (scripts/setup installs it)";
  // Background red 10, green 20, blue 30: grey level 18 with the library's
  // weights, 0x1212 at 16 bits, 0 at 1 bit.
  const std::vector<Case> cases = {
      {"rgb", 3, 8, ie24RGB, ctColour, false, false, "RGB", 24, 0, -1, 8, "red = 0x000a, green = 0x0014, blue = 0x001e"},
      {"rgba-interlaced", 3, 8, ie24RGB, ctColour, true, true, "RGB+alpha", 32, 0, -1, 8, "red = 0x000a, green = 0x0014, blue = 0x001e"},
      {"bilevel-as-rgb", 3, 8, ie1g, ctTwo, false, false, "RGB", 24, 0, -1, 8, "red = 0x000a, green = 0x0014, blue = 0x001e"},
      {"palette", 1, 8, ie24RGB, ctColour, false, false, "palette", 8, 256, -1, 8, ""},
      {"palette-from-4", 1, 4, ie24RGB, ctColour, false, true, "palette", 8, 256, -1, 8, ""},
      {"palette-8p", 1, 8, ie8p, ctPalette, false, false, "palette", 8, 256, -1, 8, nullptr},
      // Alpha beside a palette: every (colour, alpha) pair an entry of its own, tRNS grading them.
      {"palette-masked", 1, 8, ie24RGB, ctColour, true, false, "palette", 8, kEveryPair, kEveryPair, 8, nullptr},
      {"palette-masked-8p", 1, 8, ie8p, ctPalette, true, true, "palette", 8, kEveryPair, kEveryPair, 8, nullptr},
      {"grey-8g-masked", 1, 8, ie8g, ctGrey, true, false, "palette", 8, kEveryPair, kEveryPair, 8, nullptr},
      {"two-colours-1bit-masked", 1, 1, ie24RGB, ctTwo, true, false, "palette", 8, kEveryPair, kEveryPair, 1,
       nullptr},
      {"grey-from-rgb", 1, 8, ie24RGB, ctGrey, false, false, "grayscale", 8, 0, -1, 8, "gray = 0x0012"},
      {"grey-8g", 1, 8, ie8g, ctGrey, false, true, "grayscale", 8, 0, -1, 8, "gray = 0x0012"},
      {"grey-16g", 1, 16, ie16g, ctGrey, false, false, "grayscale", 16, 0, -1, 16, "gray = 0x1212"},
      {"bilevel", 1, 1, ie24RGB, ctBlackWhite, false, false, "grayscale", 1, 0, -1, 1, "gray = 0x0000"},
      // One bit a pixel keeps a picture's own two colours (or one) as a palette of two.
      {"two-colours-1bit", 1, 1, ie24RGB, ctTwo, false, false, "palette", 1, 2, -1, 1, ""},
      {"one-colour-1bit", 1, 1, ie24RGB, ctOne, false, true, "palette", 1, 2, -1, 1, ""},
      {"rgb-at-1-bit", 3, 1, ie24RGB, ctColour, false, false, "RGB", 24, 0, -1, 1, "red = 0x000a, green = 0x0014, blue = 0x001e"},
      {"bilevel-from-2", 1, 2, ie24RGB, ctTwo, false, false, "palette", 8, 256, -1, 8, ""},
  };
  std::vector<std::string> files;
  std::vector<std::unique_ptr<TIEBitmap>> sources;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sources.push_back(MakeSource(c.format, c.content));
    TIOParamsVals params;
    params.SamplesPerPixel = c.spp;
    params.BitsPerSample = c.bps;
    params.PNGInterlaced = c.interlaced;
    params.SetDpiX(150);
    params.SetDpiY(72);
    params.PNGBackground = TRGB{30, 20, 10};
    params.PNGTextKeys->Add("Title");
    params.PNGTextValues->Add("Gr\xc3\xbc\xc3\x9f" "e");
    params.PNGTextKeys->Add("Orphan");  // no value: not written
    std::unique_ptr<TIEMask> mask = c.mask ? MakeMask() : nullptr;
    files.push_back(Write(*sources.back(), params, mask.get()));
    EXPECT_EQ(params.BitsPerSample, c.bpsAfter);
    const Checked k = RunPngcheck(files.back());
    EXPECT_EQ(k.type, c.type);
    EXPECT_EQ(k.depth, c.depth);
    if (c.paletteEntries == kEveryPair) {
      const auto [entries, clear] = EveryPair(*sources.back(), params.PNGBackground);
      EXPECT_EQ(k.paletteEntries, entries);
      EXPECT_EQ(k.trnsLength, clear);
    } else {
      EXPECT_EQ(k.paletteEntries, c.paletteEntries);
      EXPECT_EQ(k.trnsLength, c.trnsLength);
    }
    EXPECT_EQ(k.interlaced, c.interlaced);
    if (c.background) EXPECT_EQ(k.background, c.background);
  }
  const std::vector<Decoded> decoded = DecodeWithPillow(files);
  ASSERT_EQ(decoded.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Decoded& d = decoded[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.dpi, "150 72");
    EXPECT_EQ(d.texts, "Title=Gr\xc3\xbc\xc3\x9f" "e");
    ASSERT_EQ(d.pixels.size(), size_t(kW * kH));
    TIEBitmap& src = *sources[i];
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t x = 0; x < kW; ++x) {
        const auto& p = d.pixels[size_t(y * kW + x)];
        TRGB want{};
        if (c.format == ie8p)
          want = src.GetPaletteColor(static_cast<uint8_t*>(src.GetScanline(y))[x]);
        else if (c.format == ie8g || c.format == ie16g)
          want = ColourAt(ctGrey, x, y);
        else if (c.format == ie1g)
          want = static_cast<uint8_t*>(src.GetScanline(y))[x / 8] & (0x80 >> x % 8) ? TRGB{255, 255, 255} : TRGB{};
        else
          want = ColourAt(c.content, x, y);
        const int alpha = c.mask ? AlphaAt(x, y) : 255;
        ASSERT_EQ(p[3], alpha) << x << "," << y;
        if (alpha == 0 && c.spp == 1) continue;  // the background entry
        ASSERT_EQ(p[0], want.r) << x << "," << y;
        ASSERT_EQ(p[1], want.g) << x << "," << y;
        ASSERT_EQ(p[2], want.b) << x << "," << y;
      }
    }
  }
}

// A palette picture's bKGD names the index of the background colour; with the
// transparent entry 0 in front, that entry is the background itself.
TEST(PngWriter, PaletteBackgroundIndexNamesTheColour) {
  const char* const source = R"PY(
import io
from PIL import Image
def run(data, arg):
    im = Image.open(io.BytesIO(data))
    i = int(arg)
    return "%d %d %d" % tuple(im.getpalette()[3 * i:3 * i + 3])
)PY";
  auto bitmap = MakeSource(ie24RGB, ctColour);
  const TRGB bg = ColourAt(ctColour, 4, 5);
  TIOParamsVals params;
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 8;
  params.PNGBackground = bg;
  const std::string plain = Write(*bitmap, params, nullptr);
  auto mask = MakeMask();
  params.PNGBackground = TRGB{1, 2, 3};  // in no palette: entry 0 holds it
  const std::string masked = Write(*bitmap, params, mask.get());
  if (!testsupport::HaveTool("pngcheck")) GTEST_SKIP() << "pngcheck missing (scripts/setup installs it)";
  std::vector<imgtest::PythonJob> jobs;
  for (const std::string& file : {plain, masked}) {
    std::smatch m;
    const std::string line = RunPngcheck(file).background;
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(index = (\d+))"))) << line;
    jobs.push_back({file, m[1]});
  }
  const auto out = imgtest::RunPythonEach(source, jobs, "/usr/bin/python3");
  EXPECT_EQ(out[0], std::to_string(bg.r) + " " + std::to_string(bg.g) + " " + std::to_string(bg.b));
  EXPECT_EQ(out[1], "3 2 1");
}

// A 16-bit palette header is a libpng error: the writer raises its text, and
// the sanitizer run shows that nothing leaks on that path.
TEST(PngWriter, LibraryErrorRaisesInvalidGraphic) {
  auto bitmap = MakeSource(ie24RGB, ctColour);
  TIOParamsVals params;
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 16;
  TMemoryStream out;
  TIECodecProgress progress;
  try {
    WritePNGStream(out, *bitmap, params, nullptr, progress);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Error on creating PNG");
  }
}

// A stream that stops taking bytes sets the abort flag; the rows stop and the
// file has no end chunk.
TEST(PngWriter, ShortWriteAbortsWithoutEndChunk) {
  auto bitmap = std::make_unique<TIEBitmap>();
  bitmap->Allocate(300, 300, ie24RGB);
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 300; ++x)
      static_cast<TRGB*>(bitmap->GetScanline(y))[x] = TRGB{uint8_t(x * y), uint8_t(x ^ y), uint8_t(x + y * 3)};
  TIOParamsVals params;
  params.SamplesPerPixel = 3;
  params.PNGCompression = 0;
  writertest::TShortStream out(4000);
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  int events = 0;
  progress.OnProgress = [&](TObject*, int32_t) { ++events; };
  WritePNGStream(out, *bitmap, params, nullptr, progress);
  EXPECT_TRUE(aborting);
  EXPECT_LT(events, 300);
  out.SetPosition(0);
  const std::string bytes = imgtest::ReadAll(out);
  EXPECT_EQ(bytes.find("IEND"), std::string::npos);
}

// Progress is fired for every row of every pass, repeated percentages too.
TEST(PngWriter, ProgressForEveryRowOfEveryPass) {
  auto bitmap = MakeSource(ie24RGB, ctColour);
  TIOParamsVals params;
  params.SamplesPerPixel = 3;
  params.PNGInterlaced = true;
  TMemoryStream out;
  TIECodecProgress progress;
  std::vector<int32_t> seen;
  progress.OnProgress = [&](TObject*, int32_t p) { seen.push_back(p); };
  WritePNGStream(out, *bitmap, params, nullptr, progress);
  ASSERT_EQ(seen.size(), size_t(kH * 7));
  EXPECT_EQ(seen.back(), 100);
}

}  // namespace
