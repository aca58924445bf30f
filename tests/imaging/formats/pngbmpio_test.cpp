// PNG and BMP through the I/O component: SaveToFile picks the writer by the
// extension, LoadFromFile the reader, and the alpha channel travels both ways;
// a file loaded and saved again as BMP and as PNG keeps its pixels.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "tests/imaging/formats/bmptest.h"
#include "tests/imaging/formats/writertest.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ShellQuote;

TRGB ColourAt(int32_t x, int32_t y) {
  const int i = (x * 3 + y * 5) % 30;
  return TRGB{uint8_t(i * 7), uint8_t(255 - i * 3), uint8_t(i * 8)};
}

TEST(PngBmpComponent, SaveToFileAndLoadFromFileByExtension) {
  struct Case {
    const char* name;
    int32_t spp;
    uint8_t compression;
    bool alpha;  // kept through the file
  };
  const Case cases[] = {
      {"a.png", 3, 0, true},
      {"a.bmp", 3, 0, true},
      {"a.dib", 3, 0, false},
      {"a.rle", 1, 1, false},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap source;
    source.Allocate(17, 9, ie24RGB);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 17; ++x) {
        source.SetPixel24(x, y, ColourAt(x, y));
        if (c.alpha) source.SetAlphaValue(x, y, uint8_t(x * 15));
      }
    auto out = TVovidErIO::CreateFromBitmap(&source);
    out->Params().SamplesPerPixel = c.spp;
    out->Params().BMPCompression = c.compression;
    out->Params().BMPAlphaOption = c.alpha;
    const std::string path = (dir / c.name).string();
    out->SaveToFile(path);
    ASSERT_FALSE(out->Aborting());

    TIEBitmap loaded;
    auto in = TVovidErIO::CreateFromBitmap(&loaded);
    in->Params().BMPAlphaOption = c.alpha;
    in->LoadFromFile(path);
    ASSERT_FALSE(in->Aborting());
    ASSERT_EQ(loaded.GetWidth(), 17);
    ASSERT_EQ(loaded.GetHeight(), 9);
    EXPECT_EQ(loaded.HasAlphaChannel(), c.alpha);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 17; ++x) {
        ASSERT_EQ(loaded.GetPixel24(x, y), ColourAt(x, y)) << x << "," << y;
        if (c.alpha) ASSERT_EQ(loaded.GetAlpha(x, y), uint8_t(x * 15)) << x << "," << y;
      }
  }
}

// Red, green, blue, alpha.
using Rgba = std::array<int, 4>;

// The rows of a bitmap file, bottom row first, from pixel(x, y) (y counted
// from the top) packed at bits a pixel.
std::string BmpRows(int32_t w, int32_t h, int32_t bits, const std::function<uint32_t(int32_t, int32_t)>& pixel) {
  const size_t rowLen = size_t(w * bits + 31) / 32 * 4;
  std::string rows;
  for (int32_t y = h - 1; y >= 0; --y) {
    std::string row(rowLen, '\0');
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = pixel(x, y);
      if (bits == 1) {
        if (v) row[size_t(x / 8)] = char(row[size_t(x / 8)] | 0x80 >> x % 8);
      } else {
        for (int32_t b = 0; b < bits / 8; ++b) row[size_t(x * bits / 8 + b)] = char(v >> 8 * b);
      }
    }
    rows += row;
  }
  return rows;
}

// 16 bits with four 4-bit channels: a colour of its own at each pixel (of
// 37 x 23) and every alpha level.
uint32_t Argb4444(int32_t x, int32_t y) {
  return uint32_t((x * 3 + y * 5) & 15) << 12 | uint32_t(x & 15) << 8 | uint32_t(y & 15) << 4 |
         uint32_t((x / 16 * 5 + y / 16 * 3 + x * y) & 15);
}
// Its pixel as the reader scales 4 bits to 8 (v x 255 / 15), with alpha or opaque.
Rgba Nibbles(int32_t x, int32_t y, bool alpha) {
  const auto level = [&](int shift) { return int(Argb4444(x, y) >> shift & 15) * 17; };
  return Rgba{level(8), level(4), level(0), alpha ? level(12) : 255};
}

using Picture = std::function<Rgba(int32_t, int32_t)>;

// Where got first differs from want over w x h pixels; empty when nowhere.
std::string FirstDifference(int32_t w, int32_t h, const Picture& got, const Picture& want) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const Rgba g = got(x, y), e = want(x, y);
      if (g == e) continue;
      std::ostringstream s;
      s << x << "," << y << ": " << g[0] << " " << g[1] << " " << g[2] << " " << g[3] << " for " << e[0] << " " << e[1]
        << " " << e[2] << " " << e[3];
      return s.str();
    }
  return "";
}

// A file's pixels as ImageMagick decodes them: red, green, blue, alpha bytes,
// rows top first. It reads the alpha of a 32-bit bitmap file, which Pillow
// leaves out.
// On one thread: ImageMagick 6.9.11 run on two gives a pixel of a 1-bit BMP
// alpha 0 with -alpha on, and its own thread limit does not reach the
// OpenMP team that does it.
std::string RgbaWithImageMagick(const std::string& path) {
  return testsupport::RunCommand("OMP_NUM_THREADS=1 /usr/bin/convert -limit thread 1 " + ShellQuote(path) +
                                 " -depth 8 -alpha on rgba:-");
}

// Files as other programs write them, loaded and saved again with the
// parameters the load left, as BMP and as PNG: the saved files hold the
// pixels the load gave, at a depth that keeps them, as ImageMagick reads the
// BMP files and Pillow the PNG files.
TEST(PngBmpComponent, LoadedFilesSaveBackWithEveryColour) {
  if (!testsupport::HaveTool("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
  constexpr int32_t w = 37, h = 23;
  const TRGB black{}, white{255, 255, 255}, blue{255, 0, 0};
  struct Case {
    const char* name;
    bmptest::Bmp file;
    bool alpha;  // BMPAlphaOption, for loading and saving
    Picture want;
    int bmpBits;                  // the saved BMP's bit count
    int pngDepth, pngColourType;  // the saved PNG's header
  };
  const auto oneBit = [&](std::vector<TRGB> palette, uint32_t bit) {
    bmptest::Bmp b;
    b.width = w;
    b.height = h;
    b.bits = 1;
    b.palette = palette;
    b.colorsUsed = uint32_t(palette.size());
    b.pixels = BmpRows(w, h, 1, [bit](int32_t, int32_t) { return bit; });
    return b;
  };
  bmptest::Bmp argb;
  argb.headerSize = 108;
  argb.width = w;
  argb.height = h;
  argb.bits = 16;
  argb.compression = 3;
  argb.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
  argb.pixels = BmpRows(w, h, 16, Argb4444);
  const auto allOf = [](TRGB c) { return [c](int32_t, int32_t) { return Rgba{c.r, c.g, c.b, 255}; }; };
  const std::vector<Case> cases = {
      {"1 bit black, blue: all black", oneBit({black, blue}, 0), false, allOf(black), 1, 1, 3},
      {"1 bit white, black: all black", oneBit({white, black}, 1), false, allOf(black), 1, 1, 0},
      {"1 bit, one entry blue", oneBit({blue}, 0), false, allOf(blue), 1, 1, 3},
      {"1 bit black, blue: all blue", oneBit({black, blue}, 1), false, allOf(blue), 1, 1, 3},
      {"16 bits 4-4-4-4 with alpha", argb, true, [](int32_t x, int32_t y) { return Nibbles(x, y, true); }, 32, 8, 6},
      {"16 bits 4-4-4-4, alpha not handled", argb, false, [](int32_t x, int32_t y) { return Nibbles(x, y, false); }, 24,
       8, 2},
  };
  testsupport::TempDir dir;
  std::vector<std::string> pngs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = (dir / "source.bmp").string();
    testsupport::WriteFileBytes(source, c.file.Bytes());
    TIEBitmap bitmap;
    auto io = TVovidErIO::CreateFromBitmap(&bitmap);
    io->Params().BMPAlphaOption = c.alpha;
    io->LoadFromFile(source);
    ASSERT_FALSE(io->Aborting());
    ASSERT_EQ(bitmap.GetWidth(), w);
    ASSERT_EQ(bitmap.GetHeight(), h);
    TIEBitmap rgb;
    rgb.Assign(&bitmap);
    rgb.SetPixelFormat(ie24RGB);
    const Picture loaded = [&](int32_t x, int32_t y) {
      const TRGB p = rgb.GetPixel24(x, y);
      return Rgba{p.r, p.g, p.b, bitmap.HasAlphaChannel() ? bitmap.GetAlpha(x, y) : 255};
    };
    EXPECT_EQ(FirstDifference(w, h, loaded, c.want), "") << "loaded";
    const std::string bmpPath = (dir / "a.bmp").string(), pngPath = (dir / "a.png").string();
    io->SaveToFile(bmpPath);
    ASSERT_FALSE(io->Aborting());
    io->SaveToFile(pngPath);
    ASSERT_FALSE(io->Aborting());
    const std::string bmp = testsupport::ReadFileBytes(bmpPath);
    pngs.push_back(testsupport::ReadFileBytes(pngPath));
    ASSERT_GT(bmp.size(), 30u);
    ASSERT_GT(pngs.back().size(), 26u);
    EXPECT_EQ(uint8_t(bmp[28]), c.bmpBits);
    EXPECT_EQ(uint8_t(pngs.back()[24]), c.pngDepth);
    EXPECT_EQ(uint8_t(pngs.back()[25]), c.pngColourType);
    const std::string shown = RgbaWithImageMagick(bmpPath);
    ASSERT_EQ(shown.size(), size_t(w * h * 4));
    const Picture fromBmp = [&](int32_t x, int32_t y) {
      const auto* p = reinterpret_cast<const uint8_t*>(shown.data()) + 4 * (y * w + x);
      return Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(FirstDifference(w, h, fromBmp, c.want), "") << "saved as BMP";
  }
  const std::vector<writertest::Decoded> truth = writertest::DecodeRGBAWithPillow(pngs);
  ASSERT_EQ(truth.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_EQ(truth[i].width, w);
    ASSERT_EQ(truth[i].height, h);
    ASSERT_EQ(truth[i].pixels.size(), size_t(w * h));
    const Picture fromPng = [&](int32_t x, int32_t y) { return truth[i].pixels[size_t(y * w + x)]; };
    EXPECT_EQ(FirstDifference(w, h, fromPng, cases[i].want), "") << "saved as PNG";
  }
}

}  // namespace
