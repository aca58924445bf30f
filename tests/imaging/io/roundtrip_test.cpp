// Every format the registry can write, through the load-and-save component
// and back, over every pixel layout a picture can have when the program saves
// it: bilevel, two colours of a palette at one bit, 16 colours (as 24-bit and
// as a 4-bit palette), an 8-bit palette with and without graded alpha per
// entry, grey with and without alpha, a photograph-like 24-bit picture, one
// with an alpha channel, and 16-bit RGB and grey (37 x 23 so that odd widths
// and row padding come up). Each is saved to a stream and to a file,
// recognised, read as parameters and loaded again; the same files go to an
// independent decoder per format and are compared with what was given, less
// only what the format's row says it cannot hold; truncated copies of them
// must fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

using testsupport::ShellQuote;

namespace {

constexpr int32_t kWidth = 37;
constexpr int32_t kHeight = 23;
constexpr int32_t kDpiX = 150;
constexpr int32_t kDpiY = 120;

enum Source {
  kBilevel,        // ie1g
  kSixteen,        // ie24RGB of 16 colours
  kGrey,           // ie8g
  kPhoto,          // ie24RGB
  kAlpha,          // ie24RGB with alpha
  kBicolour,       // ie8p of two colours, neither black nor white, at one bit
  kPalette4,       // ie8p of 16 colours at four bits
  kPalette8,       // ie8p of 240 colours
  kPalette8Alpha,  // the same, each entry with an alpha of its own
  kGreyAlpha,      // ie8g with alpha
  kRGB48,          // ieRGB48
  kGrey16,         // ie16g
  kSourceCount
};
const char* const kSourceNames[kSourceCount] = {"bilevel",  "16colours",     "grey",      "photo",
                                                "alpha",    "bicolour",      "palette4",  "palette8",
                                                "palette8alpha", "greyalpha", "rgb48",    "grey16"};

bool HasAlpha(Source s) { return s == kAlpha || s == kPalette8Alpha || s == kGreyAlpha; }
bool IsDeep(Source s) { return s == kRGB48 || s == kGrey16; }

// The sixteen colours of the palette picture: none of them grey, so that a
// writer that drops to grey shows.
constexpr std::array<TRGB, 16> kSixteenColours = {{{0, 0, 0},       {255, 255, 255}, {0, 0, 200},   {0, 180, 0},
                                            {190, 0, 0},     {0, 255, 255},   {255, 0, 255}, {255, 255, 0},
                                            {40, 90, 160},   {160, 40, 90},   {90, 160, 40}, {10, 20, 30},
                                            {200, 100, 50},  {50, 200, 100},  {100, 50, 200}, {128, 64, 32}}};

// The two colours of the one-bit palette picture: a writer that takes one bit
// for black and white shows.
constexpr std::array<TRGB, 2> kPairColours = {{{160, 60, 30}, {20, 170, 250}}};

// The 8-bit palette: 240 colours, all different (the red steps are odd) and
// none grey; each entry's alpha steps through clear, three grades and opaque.
constexpr int32_t kPaletteColours = 240;
TRGB PaletteColour(int32_t i) {
  TRGB c{uint8_t((i * 151 + 7) & 0xFF), uint8_t((i * 29 + 101) & 0xFF), uint8_t((i * 67 + 13) & 0xFF)};
  if (c.r == c.g && c.g == c.b) c.b ^= 0x40;
  return c;
}
constexpr std::array<uint8_t, 6> kEntryAlpha = {0, 40, 128, 200, 255, 255};

// A 16-bit sample whose high byte is the 8-bit value v (truncated or rounded
// from 257 steps alike) and whose low byte differs from it, so that a writer
// that keeps only 8 bits shows.
uint16_t Deep(uint8_t v, int32_t x, int32_t y) {
  const int32_t d = 1 + (x * 5 + y * 3) % 50;
  return uint16_t(v * 257 + (v + d > 255 ? -d : d));
}

bool PatternBit(int32_t x, int32_t y) { return (x * 3 + y * 5) % 7 < 3 || x == 0 || y == kHeight - 1; }
uint8_t GreyLevel(int32_t x, int32_t y) { return uint8_t((x * 7 + y * 11) & 0xFF); }
TRGB PhotoColour(int32_t x, int32_t y) {
  return TRGB{uint8_t((x * y * 3 + x * x) & 0xFF), uint8_t(y * 255 / (kHeight - 1)), uint8_t(x * 255 / (kWidth - 1))};
}
uint8_t AlphaLevel(int32_t x, int32_t y) {
  // Fully clear, fully opaque and the steps between.
  return x < 4 ? 0 : x > 32 ? 255 : uint8_t((x * 9 + y * 3) & 0xFF);
}
int32_t SixteenIndex(int32_t x, int32_t y) { return (x / 3 + (y / 2) * 5) % 16; }
int32_t PaletteIndex(int32_t x, int32_t y) { return (x * 7 + y * 37) % kPaletteColours; }

TIEPixelFormat FormatOf(Source s) {
  switch (s) {
    case kBilevel: return ie1g;
    case kGrey:
    case kGreyAlpha: return ie8g;
    case kBicolour:
    case kPalette4:
    case kPalette8:
    case kPalette8Alpha: return ie8p;
    case kRGB48: return ieRGB48;
    case kGrey16: return ie16g;
    default: return ie24RGB;
  }
}

std::unique_ptr<TIEBitmap> MakeSource(Source s) {
  auto b = TIEBitmap::CreateSized(kWidth, kHeight, FormatOf(s));
  if (s == kBicolour)
    for (int32_t i = 0; i < 2; ++i) b->SetPaletteColor(i, kPairColours[size_t(i)]);
  if (s == kPalette4)
    for (int32_t i = 0; i < 16; ++i) b->SetPaletteColor(i, kSixteenColours[size_t(i)]);
  if (s == kPalette8 || s == kPalette8Alpha)
    for (int32_t i = 0; i < kPaletteColours; ++i) b->SetPaletteColor(i, PaletteColour(i));
  for (int32_t y = 0; y < kHeight; ++y) {
    auto* row = static_cast<uint8_t*>(b->GetScanline(y));
    for (int32_t x = 0; x < kWidth; ++x) {
      switch (s) {
        case kBilevel:
          if (PatternBit(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
          else row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
          break;
        case kBicolour: row[x] = PatternBit(x, y) ? 1 : 0; break;
        case kSixteen: b->SetPixel24(x, y, kSixteenColours[size_t(SixteenIndex(x, y))]); break;
        case kPalette4: row[x] = uint8_t(SixteenIndex(x, y)); break;
        case kPalette8:
        case kPalette8Alpha: row[x] = uint8_t(PaletteIndex(x, y)); break;
        case kGrey:
        case kGreyAlpha: row[x] = GreyLevel(x, y); break;
        case kPhoto:
        case kAlpha: b->SetPixel24(x, y, PhotoColour(x, y)); break;
        case kRGB48: {
          const TRGB c = PhotoColour(x, y);
          auto* words = reinterpret_cast<uint16_t*>(row) + 3 * x;
          words[0] = Deep(c.r, x, y);
          words[1] = Deep(c.g, x, y);
          words[2] = Deep(c.b, x, y);
          break;
        }
        case kGrey16: reinterpret_cast<uint16_t*>(row)[x] = Deep(GreyLevel(x, y), x, y); break;
        default: break;
      }
    }
  }
  if (HasAlpha(s)) {
    TIEBitmap* a = b->GetAlphaChannel();
    for (int32_t y = 0; y < kHeight; ++y) {
      auto* row = static_cast<uint8_t*>(a->GetScanline(y));
      for (int32_t x = 0; x < kWidth; ++x)
        row[x] = s == kPalette8Alpha ? kEntryAlpha[size_t(PaletteIndex(x, y)) % kEntryAlpha.size()]
                                     : AlphaLevel(x, y);
    }
    a->SetFullyOpaque(false);
  }
  return b;
}

// A 16-bit source's samples as the file should hold them: grey one word a
// pixel, RGB three, rows top first.
std::vector<uint16_t> DeepSamples(Source s) {
  std::vector<uint16_t> v;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      if (s == kGrey16) {
        v.push_back(Deep(GreyLevel(x, y), x, y));
      } else {
        const TRGB c = PhotoColour(x, y);
        v.insert(v.end(), {Deep(c.r, x, y), Deep(c.g, x, y), Deep(c.b, x, y)});
      }
    }
  return v;
}

// A picture as red, green, blue, alpha bytes, rows top first.
struct Rgba {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> px;
};

Rgba RgbaOf(TIEBitmap& b) {
  Rgba r;
  r.width = b.GetWidth();
  r.height = b.GetHeight();
  TIEBitmap rgb;
  rgb.Assign(&b);
  if (rgb.GetPixelFormat() != ie24RGB) rgb.SetPixelFormat(ie24RGB);
  TIEBitmap* alpha = b.HasAlphaChannel() ? b.GetAlphaChannel() : nullptr;
  for (int32_t y = 0; y < r.height; ++y)
    for (int32_t x = 0; x < r.width; ++x) {
      const TRGB c = rgb.GetPixel24(x, y);
      r.px.insert(r.px.end(), {c.r, c.g, c.b,
                               alpha ? static_cast<const uint8_t*>(alpha->GetScanline(y))[x] : uint8_t(255)});
    }
  return r;
}

int32_t ColourCount(const Rgba& p) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i < p.px.size(); i += 4)
    colours.insert(uint32_t(p.px[i]) << 16 | uint32_t(p.px[i + 1]) << 8 | p.px[i + 2]);
  return int32_t(colours.size());
}

bool BlackAndWhite(const Rgba& p) {
  for (size_t i = 0; i < p.px.size(); i += 4)
    if (!(p.px[i] == p.px[i + 1] && p.px[i + 1] == p.px[i + 2] && (p.px[i] == 0 || p.px[i] == 255))) return false;
  return true;
}

// What a format keeps of a picture's alpha channel.
enum AlphaKept : uint8_t {
  kAlphaDropped,
  kAlphaRead,  // written and read back
  kAlphaMask,  // a transparent colour: clear pixels clear, opaque ones opaque
};

// The largest difference of one sample between two pictures, and where it
// lies. Alpha dropped: the alpha bytes are not compared. Alpha read: where
// both alphas are 0 the colour is not compared. Alpha as a mask: a pixel not
// fully opaque in want must be clear in got, whatever its colour, and an
// opaque one opaque with its colour.
struct Difference {
  int32_t worst = 0;
  std::string where;
};

Difference Compare(const Rgba& want, const Rgba& got, AlphaKept kept) {
  Difference d;
  if (want.width != got.width || want.height != got.height || want.px.size() != got.px.size()) {
    d.worst = 256;
    d.where = "sizes " + std::to_string(want.width) + "x" + std::to_string(want.height) + " and " +
              std::to_string(got.width) + "x" + std::to_string(got.height) + " (" + std::to_string(got.px.size()) +
              " bytes)";
    return d;
  }
  const bool alpha = kept != kAlphaDropped;
  for (size_t i = 0; i < want.px.size(); i += 4) {
    if (kept == kAlphaRead && want.px[i + 3] == 0 && got.px[i + 3] == 0) continue;
    const bool clear = kept == kAlphaMask && want.px[i + 3] != 255;
    for (size_t c = clear ? 3 : 0; c < (alpha ? 4u : 3u); ++c) {
      const int32_t expected = clear ? 0 : want.px[i + c];
      const int32_t diff = std::abs(expected - got.px[i + c]);
      if (diff <= d.worst) continue;
      d.worst = diff;
      const size_t at = i / 4;
      d.where = "x " + std::to_string(at % size_t(want.width)) + " y " + std::to_string(at / size_t(want.width)) +
                " sample " + std::to_string(c) + ": " + std::to_string(expected) + " and " +
                std::to_string(got.px[i + c]);
    }
  }
  return d;
}

// Pixels whose alpha is 0 or 255 in want and not the same in got.
int32_t MaskMismatches(const Rgba& want, const Rgba& got) {
  if (want.px.size() != got.px.size()) return -1;
  int32_t n = 0;
  for (size_t i = 3; i < want.px.size(); i += 4)
    if ((want.px[i] == 0 || want.px[i] == 255) && want.px[i] != got.px[i]) ++n;
  return n;
}

#define EXPECT_PIXELS(want, got, alpha, tolerance, who)                                                 \
  do {                                                                                                 \
    const Difference d_ = Compare(want, got, alpha);                                                   \
    EXPECT_LE(d_.worst, tolerance) << who << ": worst at " << d_.where;                                \
  } while (0)

// The independent programs that must accept a written file.
enum Tool : uint32_t {
  kPillow = 1,      // decodes; its pixels are compared
  kMagick = 2,      // ImageMagick's convert; its pixels are compared
  kNetpbm = 4,      // pamfile
  kWbmptopbm = 8,   // netpbm's WBMP reader
  kTiffinfo = 16,
  kDjpeg = 32,
  kPngcheck = 64,
  kOpj = 128,       // opj_decompress
  kQpdf = 256,
  kPdftoppm = 512,
  kGhostscript = 1024,
  kJxr = 2048,      // JxrDecApp
  kPdfimages = 4096,  // takes the PDF's image out as PNG, for Pillow
};

// Colours a format can hold for each source, in the order of Source; 0 for
// true colour. A picture with more is compared with the independent decoder's
// reading of the same file instead of with its source; so is any picture but
// a black and white one in a format that holds only black and white.
using Colours = std::array<int32_t, kSourceCount>;
constexpr Colours kTrueColour = {};
constexpr int32_t kBlackAndWhite = -1;
constexpr Colours kOnlyBlackAndWhite = {kBlackAndWhite, kBlackAndWhite, kBlackAndWhite, kBlackAndWhite,
                                        kBlackAndWhite, kBlackAndWhite, kBlackAndWhite, kBlackAndWhite,
                                        kBlackAndWhite, kBlackAndWhite, kBlackAndWhite, kBlackAndWhite};
constexpr Colours kPaletteOf256 = {256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256};

constexpr uint32_t Bit(Source s) { return 1u << s; }
constexpr uint32_t kBothDeep = Bit(kRGB48) | Bit(kGrey16);
constexpr uint32_t kPaletteSources = Bit(kBicolour) | Bit(kPalette4) | Bit(kPalette8);

// What a format keeps of a source picture.
struct Row {
  int32_t id;
  const char* extension;
  // False when the component has no reader (the format is written only).
  bool readable;
  // Greatest sample difference allowed after a lossy save; 0 lossless.
  int32_t tolerance;
  Colours colours;
  // What it keeps of the alpha of the RGB picture, of the palette picture
  // whose entries each have their own alpha, and of the grey picture.
  AlphaKept alpha;
  AlphaKept paletteAlpha;
  AlphaKept greyAlpha;
  // The 16-bit pictures whose samples are written as 16 bits (Bit(kRGB48),
  // Bit(kGrey16)); the others are written as 8, their high bytes.
  uint32_t deep;
  // The pictures written as a palette file (Pillow opens them as "P").
  uint32_t palettes = 0;
  bool keepsDpi;
  uint32_t tools;
  // The record's settings for writing the source.
  std::function<void(TIOParamsVals&, Source)> setup;
};

AlphaKept AlphaOf(const Row& row, Source s) {
  switch (s) {
    case kAlpha: return row.alpha;
    case kPalette8Alpha: return row.paletteAlpha;
    case kGreyAlpha: return row.greyAlpha;
    default: return kAlphaDropped;
  }
}

// The depth asked for, as the parameters of a loaded picture of the layout
// would say: bilevel and two colours 1 bit; the 16-colour pictures 4 bits of
// palette where the format has one; palettes one 8-bit sample where the format
// has them, else RGB; grey one sample, two with alpha where kept; alpha four
// where kept; 16 bits for the 16-bit pictures.
void Depth(TIOParamsVals& p, Source s, bool palette, bool alpha) {
  switch (s) {
    case kBilevel:
    case kBicolour: p.BitsPerSample = 1; break;
    case kSixteen:
    case kPalette4: p.BitsPerSample = palette ? 4 : 8; break;
    case kRGB48:
    case kGrey16: p.BitsPerSample = 16; break;
    default: p.BitsPerSample = 8; break;
  }
  switch (s) {
    case kBilevel:
    case kBicolour:
    case kGrey:
    case kGrey16: p.SamplesPerPixel = 1; break;
    case kSixteen:
    case kPalette4:
    case kPalette8: p.SamplesPerPixel = palette ? 1 : 3; break;
    case kPalette8Alpha: p.SamplesPerPixel = palette ? 1 : alpha ? 4 : 3; break;
    case kGreyAlpha: p.SamplesPerPixel = alpha ? 2 : 1; break;
    case kAlpha: p.SamplesPerPixel = alpha ? 4 : 3; break;
    default: p.SamplesPerPixel = 3; break;
  }
}

int32_t IcoBitCount(Source s) {
  switch (s) {
    case kBilevel:
    case kBicolour: return 1;
    case kSixteen:
    case kPalette4: return 4;
    case kGrey:
    case kPalette8:
    case kPalette8Alpha: return 8;
    case kAlpha:
    case kGreyAlpha: return 32;
    default: return 24;
  }
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {.id = ioTIFF, .extension = ".tif", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaRead, .paletteAlpha = kAlphaRead, .greyAlpha = kAlphaRead, .deep = kBothDeep,
       .palettes = kPaletteSources, .keepsDpi = true, .tools = kPillow | kTiffinfo,
       .setup =
           [](TIOParamsVals& p, Source s) {
             Depth(p, s, true, true);
             p.TIFFCompression = 0;  // none
           }},
      {.id = ioTIFF, .extension = ".tiff", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaRead, .paletteAlpha = kAlphaRead, .greyAlpha = kAlphaRead, .deep = kBothDeep,
       .palettes = kPaletteSources, .keepsDpi = true, .tools = kPillow | kTiffinfo | kMagick,
       .setup =
           [](TIOParamsVals& p, Source s) {
             Depth(p, s, true, true);
             p.TIFFCompression = 5;  // LZW
           }},
      // One transparent index: graded alpha is clear or opaque.
      {.id = ioGIF, .extension = ".gif", .readable = true, .tolerance = 0, .colours = kPaletteOf256,
       .alpha = kAlphaMask, .paletteAlpha = kAlphaMask, .greyAlpha = kAlphaMask, .deep = 0,
       .palettes = kPaletteSources | Bit(kPalette8Alpha), .keepsDpi = false,
       .tools = kPillow | kMagick, .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, true, false); }},
      // Quality 95 without chroma subsampling: the 16-colour picture's edges
      // stay within the tolerance.
      {.id = ioJPEG, .extension = ".jpg", .readable = true, .tolerance = 32, .colours = kTrueColour,
       .alpha = kAlphaDropped, .paletteAlpha = kAlphaDropped, .greyAlpha = kAlphaDropped, .deep = 0,
       .keepsDpi = true, .tools = kPillow | kDjpeg,
       .setup =
           [](TIOParamsVals& p, Source s) {
             Depth(p, s, false, false);
             p.JpegQuality = 95;
             p.JpegChromaSampling = 2;
           }},
      {.id = ioPCX, .extension = ".pcx", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaDropped, .paletteAlpha = kAlphaDropped, .greyAlpha = kAlphaDropped, .deep = 0,
       .palettes = kPaletteSources, .keepsDpi = true, .tools = kPillow | kMagick,
       .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, true, false); }},
      // BMPAlphaOption is off: a 32-bit file's fourth bytes are 255.
      {.id = ioBMP, .extension = ".bmp", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaDropped, .paletteAlpha = kAlphaDropped, .greyAlpha = kAlphaDropped, .deep = 0,
       .palettes = kPaletteSources, .keepsDpi = true, .tools = kPillow | kMagick,
       .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, true, false); }},
      // A palette icon keeps entry 0 for transparent pixels: 15 colours at 4
      // bits, 255 at 8; its AND mask clears what is not opaque.
      {.id = ioICO, .extension = ".ico", .readable = true, .tolerance = 0,
       .colours = {2, 15, 255, 0, 0, 2, 15, 255, 255, 0, 0, 0}, .alpha = kAlphaRead, .paletteAlpha = kAlphaMask,
       .greyAlpha = kAlphaRead, .deep = 0, .keepsDpi = true, .tools = kPillow,
       .setup =
           [](TIOParamsVals& p, Source s) {
             Depth(p, s, true, true);
             p.ICOSizes = {};
             p.ICOSizes[0] = {kWidth, kHeight};
             p.ICOBitCount = {};
             p.ICOBitCount[0] = IcoBitCount(s);
           }},
      {.id = ioPNG, .extension = ".png", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaRead, .paletteAlpha = kAlphaRead, .greyAlpha = kAlphaRead, .deep = kBothDeep,
       .palettes = kPaletteSources | Bit(kPalette8Alpha), .keepsDpi = true,
       .tools = kPillow | kPngcheck | kMagick, .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, true, true); }},
      {.id = ioTGA, .extension = ".tga", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaRead, .paletteAlpha = kAlphaRead, .greyAlpha = kAlphaRead, .deep = 0,
       .keepsDpi = false, .tools = kPillow | kMagick,
       .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, false, true); }},
      // A file keeps 16-bit RGB, a stream only its high bytes (see
      // SameInFileAndStream).
      {.id = ioPXM, .extension = ".pbm", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaDropped, .paletteAlpha = kAlphaDropped, .greyAlpha = kAlphaDropped, .deep = Bit(kRGB48),
       .keepsDpi = false, .tools = kPillow | kNetpbm,
       .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, false, false); }},
      {.id = ioWBMP, .extension = ".wbmp", .readable = true, .tolerance = 0, .colours = kOnlyBlackAndWhite,
       .alpha = kAlphaDropped, .paletteAlpha = kAlphaDropped, .greyAlpha = kAlphaDropped, .deep = 0,
       .keepsDpi = false, .tools = kMagick | kWbmptopbm,
       .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, false, false); }},
      {.id = ioJP2, .extension = ".jp2", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaRead, .paletteAlpha = kAlphaRead, .greyAlpha = kAlphaRead, .deep = 0, .keepsDpi = false,
       .tools = kPillow | kOpj,
       .setup =
           [](TIOParamsVals& p, Source s) {
             Depth(p, s, false, false);
             p.J2000Rate = 1;  // lossless
             p.J2000ColorSpace = s == kBilevel || s == kGrey || s == kGreyAlpha || s == kGrey16 ? 0 : 1;
           }},
      // Lossy at half the size, except the one-bit pictures: one bit a sample
      // has nothing to lose but whole pixels.
      {.id = ioJ2K, .extension = ".j2k", .readable = true, .tolerance = 48, .colours = kTrueColour,
       .alpha = kAlphaRead, .paletteAlpha = kAlphaRead, .greyAlpha = kAlphaRead, .deep = 0, .keepsDpi = false,
       .tools = kPillow | kOpj,
       .setup =
           [](TIOParamsVals& p, Source s) {
             Depth(p, s, false, false);
             p.J2000Rate = s == kBilevel ? 1 : 0.5;
             p.J2000ColorSpace = s == kBilevel || s == kGrey || s == kGreyAlpha || s == kGrey16 ? 0 : 1;
           }},
      {.id = ioPS, .extension = ".ps", .readable = false, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaDropped, .paletteAlpha = kAlphaDropped, .greyAlpha = kAlphaDropped, .deep = 0,
       .keepsDpi = false, .tools = kGhostscript,
       .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, false, false); }},
      {.id = ioPDF, .extension = ".pdf", .readable = false, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaDropped, .paletteAlpha = kAlphaDropped, .greyAlpha = kAlphaDropped, .deep = 0,
       .keepsDpi = false, .tools = kQpdf | kPdftoppm | kPdfimages,
       .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, false, false); }},
      {.id = ioDCX, .extension = ".dcx", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaDropped, .paletteAlpha = kAlphaDropped, .greyAlpha = kAlphaDropped, .deep = 0,
       .palettes = kPaletteSources, .keepsDpi = true, .tools = kPillow | kMagick,
       .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, true, false); }},
      // Without a layer view the document is its merged image alone, its
      // alpha the channel after the colours.
      {.id = ioPSD, .extension = ".psd", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaRead, .paletteAlpha = kAlphaRead, .greyAlpha = kAlphaRead, .deep = kBothDeep,
       .palettes = kPaletteSources, .keepsDpi = true,
       .tools = kPillow | kMagick, .setup = [](TIOParamsVals& p, Source s) { Depth(p, s, false, true); }},
      // Listed only where the HD Photo helper is installed.
      {.id = ioHDP, .extension = ".wdp", .readable = true, .tolerance = 0, .colours = kTrueColour,
       .alpha = kAlphaDropped, .paletteAlpha = kAlphaDropped, .greyAlpha = kAlphaDropped, .deep = 0,
       .keepsDpi = true, .tools = kJxr,
       .setup =
           [](TIOParamsVals& p, Source s) {
             Depth(p, s, false, false);
             p.HDPLossless = true;
           }},
  };
  return rows;
}

// Pictures an independent decoder cannot judge, and why.
struct ToolGap {
  int32_t id;
  Tool tool;
  Source source;
};
const ToolGap kToolGaps[] = {
    {ioPCX, kPillow, kSixteen},  // Pillow reads no 4-bit single-plane PCX
    {ioDCX, kPillow, kSixteen},
    {ioPCX, kPillow, kPalette4},
    {ioDCX, kPillow, kPalette4},
    {ioPCX, kMagick, kBilevel},  // ImageMagick shows 1-bit PCX with black and white swapped
    {ioDCX, kMagick, kBilevel},
    // Pillow takes a DCX page's single-plane 8-bit rows from the file's offset 128.
    {ioDCX, kPillow, kGrey},
    {ioDCX, kPillow, kGreyAlpha},
    {ioDCX, kPillow, kBicolour},
    {ioDCX, kPillow, kPalette8},
    {ioDCX, kPillow, kPalette8Alpha},
    {ioTGA, kMagick, kBilevel},  // ImageMagick reads no 1-bit Targa
    {ioJP2, kPillow, kBilevel},  // Pillow shows 1-bit JPEG 2000 samples as 0 and 128
    {ioJ2K, kPillow, kBilevel},
    // Pillow 9.4 reads 16-bit colour JPEG 2000 samples of 65535 as 0
    // (OpenJPEG's own decoder gives them back whole).
    {ioJP2, kPillow, kRGB48},
    {ioJ2K, kPillow, kRGB48},
    {ioPSD, kPillow, kBilevel},  // Pillow takes a Photoshop bitmap's 1 as white, not black
    // Pillow opens no 16-bit Photoshop document.
    {ioPSD, kPillow, kRGB48},
    {ioPSD, kPillow, kGrey16},
    // Without layers ImageMagick takes an RGB or grey document's channel after
    // the colours for a spare channel, not transparency, as Photoshop does;
    // Pillow drops it from a grey one.
    {ioPSD, kMagick, kAlpha},
    {ioPSD, kMagick, kPalette8Alpha},
    {ioPSD, kMagick, kGreyAlpha},
    {ioPSD, kPillow, kGreyAlpha},
    // ImageMagick 6.9 reads no indexed document, not even its own.
    {ioPSD, kMagick, kBicolour},
    {ioPSD, kMagick, kPalette4},
    {ioPSD, kMagick, kPalette8},
};

bool Judges(const Row& row, Tool tool, Source source) {
  if (!(row.tools & tool)) return false;
  for (const ToolGap& gap : kToolGaps)
    if (gap.id == row.id && gap.tool == tool && gap.source == source) return false;
  return true;
}

// Formats the registry lists as written that the component itself does not
// write: raw pixels have no writer in the codec table, and objects and layers
// are written by the vector and layer views (their own tests cover them).
const std::set<int32_t> kWrittenElsewhere = {ioBMPRAW, ioIEV, ioLYR, ioALL};

// Formats without a signature that the sniffer could test: read by id only.
const std::set<int32_t> kNotRecognised = {ioWBMP};

// The load of a written stream: by its content, or by id where the content
// cannot tell.
void LoadBack(TVovidErIO& io, TStream& stream, int32_t id) {
  if (kNotRecognised.count(id))
    io.LoadFromStreamFormat(stream, id);
  else
    io.LoadFromStream(stream);
}

// One saved picture.
struct Written {
  const Row* row;
  Source source;
  std::string name;
  std::string path;
  std::string streamBytes;
  bool saveAborted = false;
  std::string raised;  // what a save threw
};

std::string Label(const Row& row, Source s) {
  return std::string(row.extension + 1) + "-" + std::to_string(row.id) + "-" + kSourceNames[s];
}

class RoundTrip : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir;
    written_ = new std::vector<Written>;
    for (const Row& row : Rows())
      for (int s = 0; s < kSourceCount && IEFileFormatFindById(row.id); ++s) {
        Written w;
        w.row = &row;
        w.source = Source(s);
        w.name = Label(row, w.source);
        w.path = (*dir_ / (w.name + row.extension)).string();
        {
          auto source = MakeSource(w.source);
          auto io = TVovidErIO::CreateFromBitmap(source.get());
          io->Params().SetDpiX(kDpiX);
          io->Params().SetDpiY(kDpiY);
          row.setup(io->Params(), w.source);
          TMemoryStream stream;
          try {
            io->SaveToStream(stream, row.id);
            w.saveAborted = io->Aborting();
          } catch (const std::exception& e) {
            w.raised = e.what();
            w.saveAborted = true;
          }
          w.streamBytes.assign(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
        }
        {
          auto source = MakeSource(w.source);
          auto io = TVovidErIO::CreateFromBitmap(source.get());
          io->Params().SetDpiX(kDpiX);
          io->Params().SetDpiY(kDpiY);
          row.setup(io->Params(), w.source);
          try {
            io->SaveToFile(w.path);
            w.saveAborted = w.saveAborted || io->Aborting();
          } catch (const std::exception& e) {
            w.raised = e.what();
            w.saveAborted = true;
          }
        }
        written_->push_back(std::move(w));
      }
  }
  static void TearDownTestSuite() {
    delete written_;
    delete dir_;
    written_ = nullptr;
    dir_ = nullptr;
  }

  static testsupport::TempDir* dir_;
  static std::vector<Written>* written_;
};

testsupport::TempDir* RoundTrip::dir_ = nullptr;
std::vector<Written>* RoundTrip::written_ = nullptr;

TEST_F(RoundTrip, EveryRegisteredWriterHasRows) {
  std::set<int32_t> judged;
  for (const Row& row : Rows()) judged.insert(row.id);
  ASSERT_GT(IEFileFormatCount(), 0);
  for (int32_t i = 0; i < IEFileFormatCount(); ++i) {
    const TIEFileFormatInfo& entry = *IEFileFormatAt(i);
    if (!entry.CanWrite()) continue;
    EXPECT_TRUE(judged.count(entry.FileType) || kWrittenElsewhere.count(entry.FileType))
        << entry.FormatName << " (" << entry.FileType << ") is written but the round trip has no row for it";
  }
}

TEST_F(RoundTrip, WrittenElsewhereIsRefusedByTheComponent) {
  for (int32_t id : kWrittenElsewhere) {
    SCOPED_TRACE(id);
    auto source = MakeSource(kPhoto);
    auto io = TVovidErIO::CreateFromBitmap(source.get());
    int finishes = 0;
    io->OnFinishWork = [&](TObject*) { ++finishes; };
    TMemoryStream stream;
    io->SaveToStream(stream, id);
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(finishes, 1);
  }
}

// The component's own reading of a written picture; empty when it failed.
Rgba LoadedBack(const Written& w) {
  TMemoryStream stream;
  stream.WriteBuffer(w.streamBytes.data(), int64_t(w.streamBytes.size()));
  stream.SetPosition(0);
  TIEBitmap loaded;
  auto io = TVovidErIO::CreateFromBitmap(&loaded);
  LoadBack(*io, stream, w.row->id);
  return io->Aborting() ? Rgba{} : RgbaOf(loaded);
}

// PostScript and PDF carry the time of writing to the second: a file and a
// stream written across a second's turn differ there and nowhere else.
std::string WithoutCreationDate(std::string bytes) {
  const size_t at = bytes.find("CreationDate");
  if (at == std::string::npos) return bytes;
  const size_t end = bytes.find_first_of(")\n", at);
  bytes.erase(at, end == std::string::npos ? std::string::npos : end - at);
  return bytes;
}

// The component keeps 16-bit RGB for a PNM file only: a stream gets the
// picture converted to 24 bits first.
bool SameInFileAndStream(const Row& row, Source s) { return !(row.id == ioPXM && s == kRGB48); }

bool Fits(const Row& row, Source s) {
  const auto source = MakeSource(s);
  if (row.colours[s] == kBlackAndWhite) return BlackAndWhite(RgbaOf(*source));
  return row.colours[s] == 0 || ColourCount(RgbaOf(*source)) <= row.colours[s];
}

// 16-bit samples are compared by their high bytes: a reader may round them
// to 8 bits rather than cut them.
int32_t Tolerance(const Row& row, Source s) { return row.tolerance + (IsDeep(s) ? 1 : 0); }

TEST_F(RoundTrip, SavedRecognisedAndLoadedBack) {
  for (const Written& w : *written_) {
    SCOPED_TRACE(w.name);
    const Row& row = *w.row;
    EXPECT_EQ(w.raised, "") << "the save raised";
    EXPECT_FALSE(w.saveAborted);
    if (w.saveAborted || w.streamBytes.empty()) {
      ADD_FAILURE() << "nothing written";
      continue;
    }
    // The stream and the file hold the same picture.
    if (SameInFileAndStream(row, w.source))
      EXPECT_TRUE(WithoutCreationDate(testsupport::ReadFileBytes(w.path)) == WithoutCreationDate(w.streamBytes))
          << "file and stream differ";

    TMemoryStream stream;
    stream.WriteBuffer(w.streamBytes.data(), int64_t(w.streamBytes.size()));
    stream.SetPosition(0);
    const int32_t expectedId = row.readable && !kNotRecognised.count(row.id) ? row.id : 0;
    EXPECT_EQ(IEDetectStreamFormat(stream), expectedId);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(IEDetectFileFormat(w.path, true), expectedId);
    if (!row.readable) continue;

    TIEBitmap paramsTarget;
    auto paramsIO = TVovidErIO::CreateFromBitmap(&paramsTarget);
    paramsIO->ParamsFromStreamFormat(stream, row.id);
    EXPECT_EQ(paramsIO->Params().FileType, row.id);
    EXPECT_EQ(paramsIO->Params().Width, kWidth);
    EXPECT_EQ(paramsIO->Params().Height, kHeight);
    // HD Photo's reader always decodes, into the target too.
    if (row.id != ioHDP) EXPECT_EQ(paramsTarget.GetWidth(), 0) << "a parameters-only read touched the target";

    stream.SetPosition(0);
    TIEBitmap loaded;
    auto io = TVovidErIO::CreateFromBitmap(&loaded);
    LoadBack(*io, stream, row.id);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().FileType, row.id);
    if (loaded.GetWidth() != kWidth || loaded.GetHeight() != kHeight) {
      ADD_FAILURE() << "loaded " << loaded.GetWidth() << "x" << loaded.GetHeight();
      continue;
    }
    EXPECT_EQ(io->Params().DpiX(), row.keepsDpi ? kDpiX : 300);
    EXPECT_EQ(io->Params().DpiY(), row.keepsDpi ? kDpiY : 300);
    const AlphaKept kept = AlphaOf(row, w.source);
    const bool alpha = kept == kAlphaRead;
    const auto source = MakeSource(w.source);
    if (AlphaOf(row, w.source) == kAlphaMask) {
      EXPECT_TRUE(loaded.HasAlphaChannel());
      EXPECT_EQ(MaskMismatches(RgbaOf(*source), RgbaOf(loaded)), 0);
    } else {
      EXPECT_EQ(loaded.HasAlphaChannel(), alpha);
    }
    if (row.colours[w.source] == kBlackAndWhite && w.source == kBicolour) {
      // Two colours that black and white must stand for: each one of them.
      const Rgba want = RgbaOf(*source), got = RgbaOf(loaded);
      std::map<uint32_t, std::set<uint32_t>> became;
      for (size_t i = 0; i + 2 < want.px.size() && want.px.size() == got.px.size(); i += 4)
        became[uint32_t(want.px[i]) << 16 | uint32_t(want.px[i + 1]) << 8 | want.px[i + 2]].insert(
            uint32_t(got.px[i]) << 16 | uint32_t(got.px[i + 1]) << 8 | got.px[i + 2]);
      EXPECT_EQ(became.size(), 2u);
      if (became.size() == 2) {
        EXPECT_EQ(became.begin()->second.size(), 1u);
        EXPECT_EQ(became.rbegin()->second.size(), 1u);
        EXPECT_NE(*became.begin()->second.begin(), *became.rbegin()->second.begin()) << "the two colours merged";
      }
    }
    if (!Fits(row, w.source)) continue;  // judged against the independent decoder
    EXPECT_PIXELS(RgbaOf(*source), RgbaOf(loaded), kept, Tolerance(row, w.source), "our reader");
  }
}

// The independent decoders, each run once per written file (Pillow once for
// all of them). Where they give pixels, these are compared with the source,
// or with the component's own reading where the source does not fit the
// format's palette.
TEST_F(RoundTrip, IndependentDecodersAcceptTheFiles) {
  struct Check {
    Tool tool;
    const char* program;
    const char* command;  // %s: the file
    const char* decoded;  // the file it decodes to, for Pillow; null for none
  };
  const Check checks[] = {
      {kNetpbm, "pamfile", "pamfile %s", nullptr},
      {kWbmptopbm, "wbmptopbm", "wbmptopbm %s", nullptr},
      {kTiffinfo, "tiffinfo", "tiffinfo -D %s", nullptr},
      {kDjpeg, "djpeg", "djpeg -outfile /dev/null %s", nullptr},
      {kPngcheck, "pngcheck", "pngcheck %s", nullptr},
      {kOpj, "opj_decompress", "opj_decompress -i %s -o %s.out.tif", nullptr},
      {kQpdf, "qpdf", "qpdf --check %s", nullptr},
      {kPdftoppm, "pdftoppm", "pdftoppm -r 72 %s %s.page", nullptr},
      {kGhostscript, "gs", "gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=ppmraw -sOutputFile=/dev/null %s", nullptr},
      // JxrDecApp writes no PNM of a bilevel picture; its TIFF goes to Pillow.
      {kJxr, "JxrDecApp", "JxrDecApp -i %s -o %s.out.tif", ".out.tif"},
      {kPdfimages, "pdfimages", "pdfimages -png %s %s.image", ".image-000.png"},
  };
  struct PillowJob {
    const Written* written;
    std::string path;
    const char* by;
  };
  std::vector<PillowJob> pillowJobs;
  for (const Written& w : *written_) {
    if (w.saveAborted) continue;  // the first test tells
    SCOPED_TRACE(w.name);
    const Row& row = *w.row;
    const bool fits = Fits(row, w.source);
    const AlphaKept kept = AlphaOf(row, w.source);
    for (const Check& c : checks) {
      if (!Judges(row, c.tool, w.source)) continue;
      ASSERT_TRUE(testsupport::HaveTool(c.program)) << c.program << " missing (scripts/setup installs it)";
      std::string command = c.command;
      for (size_t at; (at = command.find("%s")) != std::string::npos;) command.replace(at, 2, ShellQuote(w.path));
      int status = -1;
      const std::string out = testsupport::RunCommand(command + " 2>&1", &status);
      EXPECT_EQ(status, 0) << c.program << " refused the file:\n" << out;
      if (status == 0 && c.decoded) pillowJobs.push_back({&w, w.path + c.decoded, c.program});
    }
    if (Judges(row, kMagick, w.source)) {
      ASSERT_TRUE(std::filesystem::exists("/usr/bin/convert")) << "ImageMagick missing (scripts/setup installs it)";
      const std::string out = w.path + ".rgba";
      // ImageMagick knows WBMP only by its prefix.
      const std::string in = (row.id == ioWBMP ? "wbmp:" : "") + w.path + "[0]";
      int status = -1;
      const std::string said = testsupport::RunCommand(
          "/usr/bin/convert " + ShellQuote(in) + " -alpha on -depth 8 " + ShellQuote("rgba:" + out) + " 2>&1",
          &status);
      EXPECT_EQ(status, 0) << "ImageMagick refused the file:\n" << said;
      if (status == 0) {
        const std::string bytes = testsupport::ReadFileBytes(out);
        const Rgba got{kWidth, kHeight, std::vector<uint8_t>(bytes.begin(), bytes.end())};
        const auto source = MakeSource(w.source);
        EXPECT_PIXELS(fits ? RgbaOf(*source) : LoadedBack(w), got, kept, Tolerance(row, w.source),
                      "ImageMagick");
      }
    }
    if (Judges(row, kPillow, w.source)) pillowJobs.push_back({&w, w.path, "Pillow"});
  }
  ASSERT_TRUE(testsupport::HavePil()) << "Pillow missing (scripts/setup installs python3-pil)";
  std::vector<std::filesystem::path> files;
  for (const PillowJob& job : pillowJobs) files.push_back(job.path);
  const std::vector<testsupport::PilPicture> decoded = testsupport::PilDecodeFiles(files);
  ASSERT_EQ(decoded.size(), pillowJobs.size());
  for (size_t i = 0; i < decoded.size(); ++i) {
    const Written& w = *pillowJobs[i].written;
    SCOPED_TRACE(w.name + " through " + pillowJobs[i].by);
    const testsupport::PilPicture& pil = decoded[i];
    if (!pil.ok) {
      ADD_FAILURE() << "Pillow refused the file: " << pil.error;
      continue;
    }
    if (std::string(pillowJobs[i].by) == "Pillow" && (w.row->palettes & Bit(w.source)))
      EXPECT_EQ(pil.mode, "P") << "a palette picture not written as one";
    const Rgba got{pil.width, pil.height, pil.rgba};
    const auto source = MakeSource(w.source);
    if (Fits(*w.row, w.source))
      EXPECT_PIXELS(RgbaOf(*source), got, AlphaOf(*w.row, w.source), Tolerance(*w.row, w.source),
                    "Pillow (mode " << pil.mode << ")");
    else
      EXPECT_PIXELS(LoadedBack(w), got, kAlphaDropped, 0, "Pillow against our reader (mode " << pil.mode << ")");
  }
}

// 16-bit samples where the format's row says it holds them, as ImageMagick
// reads them at 16 bits: every sample's low byte too.
TEST_F(RoundTrip, SixteenBitSamplesKept) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/convert")) << "ImageMagick missing (scripts/setup installs it)";
  for (const Written& w : *written_) {
    if (!(w.row->deep & Bit(w.source)) || w.saveAborted) continue;
    SCOPED_TRACE(w.name);
    const std::string out = std::string(w.source == kGrey16 ? "gray:" : "rgb:") + w.path + ".deep";
    int status = -1;
    const std::string said = testsupport::RunCommand("/usr/bin/convert " + ShellQuote(w.path + "[0]") +
                                                         " -depth 16 -endian LSB " + ShellQuote(out) + " 2>&1",
                                                     &status);
    EXPECT_EQ(status, 0) << "ImageMagick refused the file:\n" << said;
    if (status != 0) continue;
    const std::string bytes = testsupport::ReadFileBytes(w.path + ".deep");
    const std::vector<uint16_t> want = DeepSamples(w.source);
    ASSERT_EQ(bytes.size(), want.size() * 2);
    for (size_t i = 0; i < want.size(); ++i) {
      const uint16_t got = uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
      if (got == want[i]) continue;
      ADD_FAILURE() << "sample " << i << " of " << want.size() << ": " << want[i] << " written as " << got;
      break;
    }
  }
}

// A cut inside the header, one in the middle of the data and one a byte
// short, read by content and by id: each read ends with the abort flag or a
// picture of the written size, never an exception (the sanitizers see
// crashes and leaks); a parameters-only read leaves the target alone.
TEST_F(RoundTrip, TruncatedCopiesFailCleanly) {
  for (const Written& w : *written_) {
    if (!w.row->readable || w.streamBytes.size() < 2) continue;
    const size_t size = w.streamBytes.size();
    for (size_t cut : {std::min<size_t>(size - 1, 9), size / 2, size - 1}) {
      SCOPED_TRACE(w.name + " cut at " + std::to_string(cut) + " of " + std::to_string(size));
      TMemoryStream stream;
      stream.WriteBuffer(w.streamBytes.data(), int64_t(cut));
      for (bool byContent : {true, false}) {
        stream.SetPosition(0);
        TIEBitmap target;
        auto io = TVovidErIO::CreateFromBitmap(&target);
        if (byContent)
          EXPECT_NO_THROW(LoadBack(*io, stream, w.row->id));
        else
          EXPECT_NO_THROW(io->LoadFromStreamFormat(stream, w.row->id));
        if (!io->Aborting()) {
          EXPECT_EQ(target.GetWidth(), kWidth) << (byContent ? "by content" : "by id");
          EXPECT_EQ(target.GetHeight(), kHeight) << (byContent ? "by content" : "by id");
        }
      }
      stream.SetPosition(0);
      TIEBitmap untouched;
      auto paramsIO = TVovidErIO::CreateFromBitmap(&untouched);
      EXPECT_NO_THROW(paramsIO->ParamsFromStreamFormat(stream, w.row->id));
      if (w.row->id != ioHDP) EXPECT_EQ(untouched.GetWidth(), 0);
      if (paramsIO->Params().FileType != 0) {
        EXPECT_EQ(paramsIO->Params().Width, kWidth);
        EXPECT_EQ(paramsIO->Params().Height, kHeight);
      }
    }
  }
}

}  // namespace
// Layouts a writer has no place for: the save is refused with the abort
// flag, raises nothing, and a file already at the path keeps its bytes.
TEST_F(RoundTrip, LayoutsAWriterCannotHoldAreRefused) {
  struct Refusal {
    int32_t id;
    const char* extension;
    const char* what;
    TIEPixelFormat format;
    std::function<void(TIOParamsVals&)> setup;
  };
  const Refusal refusals[] = {
      {ioPNG, ".png", "colours as one sample of 16 bits (a 16-bit palette)", ie24RGB,
       [](TIOParamsVals& p) {
         p.SamplesPerPixel = 1;
         p.BitsPerSample = 16;
       }},
      {ioPSD, ".psd", "floating-point grey", ie32f, [](TIOParamsVals&) {}},
      {ioJP2, ".jp2", "32 bits a sample", ie24RGB,
       [](TIOParamsVals& p) {
         p.SamplesPerPixel = 3;
         p.BitsPerSample = 32;
       }},
      {ioJ2K, ".j2k", "an unknown colour space", ie24RGB, [](TIOParamsVals& p) { p.J2000ColorSpace = 3; }},
      {ioICO, ".ico", "an icon larger than 256", ie24RGB, [](TIOParamsVals& p) { p.ICOSizes[0] = {300, 300}; }},
  };
  const std::string earlier = "an earlier picture's bytes";
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(std::string(r.extension) + ": " + r.what);
    auto source = MakeSource(kPhoto);
    source->SetPixelFormat(r.format);
    auto io = TVovidErIO::CreateFromBitmap(source.get());
    r.setup(io->Params());
    const std::string path = (*dir_ / (std::string("refused") + r.extension)).string();
    testsupport::WriteFileBytes(path, earlier);
    EXPECT_NO_THROW(io->SaveToFile(path));
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(testsupport::ReadFileBytes(path), earlier);
    TMemoryStream stream;
    EXPECT_NO_THROW(io->SaveToStream(stream, r.id));
    EXPECT_TRUE(io->Aborting());
  }
}
