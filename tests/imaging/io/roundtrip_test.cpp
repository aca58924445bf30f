// Every format the registry can write, through the load-and-save component
// and back: five small source pictures (bilevel, 16 colours, grey, a
// photograph-like 24-bit picture and one with an alpha channel, 37 x 23 so that
// odd widths and row padding come up) are saved to a stream and to a file,
// recognised, read as parameters and loaded again; the same files go to an
// independent decoder per format, and truncated copies of them must fail
// cleanly.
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

enum Source { kBilevel, kSixteen, kGrey, kPhoto, kAlpha, kSourceCount };
const char* const kSourceNames[kSourceCount] = {"bilevel", "16colours", "grey", "photo", "alpha"};

// The sixteen colours of the palette picture: none of them grey, so that a
// writer that drops to grey shows.
constexpr std::array<TRGB, 16> kSixteenColours = {{{0, 0, 0},       {255, 255, 255}, {0, 0, 200},   {0, 180, 0},
                                            {190, 0, 0},     {0, 255, 255},   {255, 0, 255}, {255, 255, 0},
                                            {40, 90, 160},   {160, 40, 90},   {90, 160, 40}, {10, 20, 30},
                                            {200, 100, 50},  {50, 200, 100},  {100, 50, 200}, {128, 64, 32}}};

std::unique_ptr<TIEBitmap> MakeSource(Source s) {
  const TIEPixelFormat format = s == kBilevel ? ie1g : s == kGrey ? ie8g : ie24RGB;
  auto b = TIEBitmap::CreateSized(kWidth, kHeight, format);
  for (int32_t y = 0; y < kHeight; ++y) {
    auto* row = static_cast<uint8_t*>(b->GetScanline(y));
    for (int32_t x = 0; x < kWidth; ++x) {
      switch (s) {
        case kBilevel:
          if ((x * 3 + y * 5) % 7 < 3 || x == 0 || y == kHeight - 1) row[x / 8] |= uint8_t(0x80 >> (x % 8));
          else row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
          break;
        case kSixteen: b->SetPixel24(x, y, kSixteenColours[size_t((x / 3 + (y / 2) * 5) % 16)]); break;
        case kGrey: row[x] = uint8_t((x * 7 + y * 11) & 0xFF); break;
        case kPhoto:
        case kAlpha:
          b->SetPixel24(x, y, TRGB{uint8_t((x * y * 3 + x * x) & 0xFF), uint8_t(y * 255 / (kHeight - 1)),
                                   uint8_t(x * 255 / (kWidth - 1))});
          break;
        default: break;
      }
    }
  }
  if (s == kAlpha) {
    TIEBitmap* a = b->GetAlphaChannel();
    for (int32_t y = 0; y < kHeight; ++y) {
      auto* row = static_cast<uint8_t*>(a->GetScanline(y));
      // Fully clear, fully opaque and the steps between.
      for (int32_t x = 0; x < kWidth; ++x) row[x] = x < 4 ? 0 : x > 32 ? 255 : uint8_t((x * 9 + y * 3) & 0xFF);
    }
    a->SetFullyOpaque(false);
  }
  return b;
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

// The largest difference of one sample between two pictures, and where it
// lies. With alpha unset the alpha bytes are not compared; where both alphas
// are 0 the colour is not compared either.
struct Difference {
  int32_t worst = 0;
  std::string where;
};

Difference Compare(const Rgba& want, const Rgba& got, bool alpha) {
  Difference d;
  if (want.width != got.width || want.height != got.height || want.px.size() != got.px.size()) {
    d.worst = 256;
    d.where = "sizes " + std::to_string(want.width) + "x" + std::to_string(want.height) + " and " +
              std::to_string(got.width) + "x" + std::to_string(got.height) + " (" + std::to_string(got.px.size()) +
              " bytes)";
    return d;
  }
  for (size_t i = 0; i < want.px.size(); i += 4) {
    if (alpha && want.px[i + 3] == 0 && got.px[i + 3] == 0) continue;
    for (size_t c = 0; c < (alpha ? 4u : 3u); ++c) {
      const int32_t diff = std::abs(want.px[i + c] - got.px[i + c]);
      if (diff <= d.worst) continue;
      d.worst = diff;
      const size_t at = i / 4;
      d.where = "x " + std::to_string(at % size_t(want.width)) + " y " + std::to_string(at / size_t(want.width)) +
                " sample " + std::to_string(c) + ": " + std::to_string(want.px[i + c]) + " and " +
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

// What a format keeps of the alpha source's alpha channel.
enum AlphaKept : uint8_t {
  kAlphaDropped,
  kAlphaRead,  // written and read back
  kAlphaMask,  // a transparent colour: clear pixels clear, opaque ones opaque
};

// Colours a format can hold for each source, in the order of Source; 0 for
// true colour. A picture with more is compared with the independent decoder's
// reading of the same file instead of with its source.
using Colours = std::array<int32_t, kSourceCount>;
constexpr Colours kTrueColour = {0, 0, 0, 0, 0};

// What a format keeps of a source picture.
struct Row {
  int32_t id;
  const char* extension;
  // False when the component has no reader (the format is written only).
  bool readable;
  // Greatest sample difference allowed after a lossy save; 0 lossless.
  int32_t tolerance;
  Colours colours;
  AlphaKept alpha;
  bool keepsDpi;
  uint32_t tools;
  // The record's settings for writing the source.
  std::function<void(TIOParamsVals&, Source)> setup;
};

// The depth asked for: bilevel 1 bit, the 16-colour picture 4 bits of palette
// where the format has one, grey one sample, alpha four where kept.
void Depth(TIOParamsVals& p, Source s, bool palette, bool alpha) {
  p.BitsPerSample = s == kBilevel ? 1 : s == kSixteen && palette ? 4 : 8;
  p.SamplesPerPixel = s == kBilevel || s == kGrey || (s == kSixteen && palette) ? 1 : s == kAlpha && alpha ? 4 : 3;
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {ioTIFF, ".tif", true, 0, kTrueColour, kAlphaRead, true, kPillow | kTiffinfo,
       [](TIOParamsVals& p, Source s) {
         Depth(p, s, true, true);
         p.TIFFCompression = 0;  // none
       }},
      {ioTIFF, ".tiff", true, 0, kTrueColour, kAlphaRead, true, kPillow | kTiffinfo | kMagick,
       [](TIOParamsVals& p, Source s) {
         Depth(p, s, true, true);
         p.TIFFCompression = 5;  // LZW
       }},
      {ioGIF, ".gif", true, 0, {256, 256, 256, 256, 256}, kAlphaMask, false, kPillow | kMagick,
       [](TIOParamsVals& p, Source s) { Depth(p, s, true, false); }},
      // Quality 95 without chroma subsampling: the 16-colour picture's edges
      // stay within the tolerance.
      {ioJPEG, ".jpg", true, 32, kTrueColour, kAlphaDropped, true, kPillow | kDjpeg,
       [](TIOParamsVals& p, Source s) {
         Depth(p, s, false, false);
         p.JpegQuality = 95;
         p.JpegChromaSampling = 2;
       }},
      {ioPCX, ".pcx", true, 0, kTrueColour, kAlphaDropped, true, kPillow | kMagick,
       [](TIOParamsVals& p, Source s) { Depth(p, s, true, false); }},
      {ioBMP, ".bmp", true, 0, kTrueColour, kAlphaDropped, true, kPillow | kMagick,
       [](TIOParamsVals& p, Source s) { Depth(p, s, true, false); }},
      // A palette icon keeps entry 0 for transparent pixels: 15 colours at 4
      // bits, 255 at 8.
      {ioICO, ".ico", true, 0, {2, 15, 255, 0, 0}, kAlphaRead, true, kPillow,
       [](TIOParamsVals& p, Source s) {
         Depth(p, s, true, true);
         p.ICOSizes = {};
         p.ICOSizes[0] = {kWidth, kHeight};
         p.ICOBitCount = {};
         p.ICOBitCount[0] = s == kBilevel ? 1 : s == kSixteen ? 4 : s == kGrey ? 8 : s == kAlpha ? 32 : 24;
       }},
      {ioPNG, ".png", true, 0, kTrueColour, kAlphaRead, true, kPillow | kPngcheck,
       [](TIOParamsVals& p, Source s) { Depth(p, s, true, true); }},
      {ioTGA, ".tga", true, 0, kTrueColour, kAlphaRead, false, kPillow | kMagick,
       [](TIOParamsVals& p, Source s) { Depth(p, s, false, true); }},
      {ioPXM, ".pbm", true, 0, kTrueColour, kAlphaDropped, false, kPillow | kNetpbm,
       [](TIOParamsVals& p, Source s) { Depth(p, s, false, false); }},
      {ioWBMP, ".wbmp", true, 0, {2, 2, 2, 2, 2}, kAlphaDropped, false, kMagick | kWbmptopbm,
       [](TIOParamsVals& p, Source s) { Depth(p, s, false, false); }},
      {ioJP2, ".jp2", true, 0, kTrueColour, kAlphaRead, false, kPillow | kOpj,
       [](TIOParamsVals& p, Source s) {
         Depth(p, s, false, false);
         p.J2000Rate = 1;  // lossless
         p.J2000ColorSpace = s == kBilevel || s == kGrey ? 0 : 1;
       }},
      // Lossy at half the size, except the bilevel picture: one bit a sample
      // has nothing to lose but whole pixels.
      {ioJ2K, ".j2k", true, 48, kTrueColour, kAlphaRead, false, kPillow | kOpj,
       [](TIOParamsVals& p, Source s) {
         Depth(p, s, false, false);
         p.J2000Rate = s == kBilevel ? 1 : 0.5;
         p.J2000ColorSpace = s == kBilevel || s == kGrey ? 0 : 1;
       }},
      {ioPS, ".ps", false, 0, kTrueColour, kAlphaDropped, false, kGhostscript,
       [](TIOParamsVals& p, Source s) { Depth(p, s, false, false); }},
      {ioPDF, ".pdf", false, 0, kTrueColour, kAlphaDropped, false, kQpdf | kPdftoppm | kPdfimages,
       [](TIOParamsVals& p, Source s) { Depth(p, s, false, false); }},
      {ioDCX, ".dcx", true, 0, kTrueColour, kAlphaDropped, true, kPillow | kMagick,
       [](TIOParamsVals& p, Source s) { Depth(p, s, true, false); }},
      // Without a layer view the document is its merged image alone, its
      // alpha the channel after the colours.
      {ioPSD, ".psd", true, 0, kTrueColour, kAlphaRead, true, kPillow | kMagick,
       [](TIOParamsVals& p, Source s) { Depth(p, s, false, true); }},
      // Listed only where the HD Photo helper is installed.
      {ioHDP, ".wdp", true, 0, kTrueColour, kAlphaDropped, true, kJxr,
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
    {ioPCX, kMagick, kBilevel},  // ImageMagick shows 1-bit PCX with black and white swapped
    {ioDCX, kMagick, kBilevel},
    {ioDCX, kPillow, kGrey},     // Pillow takes a grey DCX page's rows from the file's offset 128
    {ioTGA, kMagick, kBilevel},  // ImageMagick reads no 1-bit Targa
    {ioJP2, kPillow, kBilevel},  // Pillow shows 1-bit JPEG 2000 samples as 0 and 128
    {ioJ2K, kPillow, kBilevel},
    {ioPSD, kPillow, kBilevel},  // Pillow takes a Photoshop bitmap's 1 as white, not black
    // Without layers ImageMagick takes an RGB document's fourth channel for a
    // spare channel, not transparency, as Photoshop does.
    {ioPSD, kMagick, kAlpha},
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
          io->SaveToStream(stream, row.id);
          w.saveAborted = io->Aborting();
          w.streamBytes.assign(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
        }
        {
          auto source = MakeSource(w.source);
          auto io = TVovidErIO::CreateFromBitmap(source.get());
          io->Params().SetDpiX(kDpiX);
          io->Params().SetDpiY(kDpiY);
          row.setup(io->Params(), w.source);
          io->SaveToFile(w.path);
          w.saveAborted = w.saveAborted || io->Aborting();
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

bool Fits(const Row& row, Source s) {
  const auto source = MakeSource(s);
  return row.colours[s] == 0 || ColourCount(RgbaOf(*source)) <= row.colours[s];
}

TEST_F(RoundTrip, SavedRecognisedAndLoadedBack) {
  for (const Written& w : *written_) {
    SCOPED_TRACE(w.name);
    const Row& row = *w.row;
    EXPECT_FALSE(w.saveAborted);
    if (w.saveAborted || w.streamBytes.empty()) {
      ADD_FAILURE() << "nothing written";
      continue;
    }
    // The stream and the file hold the same picture.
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
    const bool alpha = w.source == kAlpha && row.alpha == kAlphaRead;
    const auto source = MakeSource(w.source);
    if (w.source == kAlpha && row.alpha == kAlphaMask) {
      EXPECT_TRUE(loaded.HasAlphaChannel());
      EXPECT_EQ(MaskMismatches(RgbaOf(*source), RgbaOf(loaded)), 0);
    } else {
      EXPECT_EQ(loaded.HasAlphaChannel(), alpha);
    }
    if (!Fits(row, w.source)) continue;  // judged against the independent decoder
    EXPECT_PIXELS(RgbaOf(*source), RgbaOf(loaded), alpha, row.tolerance, "our reader");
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
    SCOPED_TRACE(w.name);
    const Row& row = *w.row;
    const bool fits = Fits(row, w.source);
    const bool alpha = w.source == kAlpha && row.alpha == kAlphaRead;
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
        EXPECT_PIXELS(fits ? RgbaOf(*source) : LoadedBack(w), got, alpha, row.tolerance,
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
    const Rgba got{pil.width, pil.height, pil.rgba};
    const auto source = MakeSource(w.source);
    const bool alpha = w.source == kAlpha && w.row->alpha == kAlphaRead;
    if (Fits(*w.row, w.source))
      EXPECT_PIXELS(RgbaOf(*source), got, alpha, w.row->tolerance, "Pillow (mode " << pil.mode << ")");
    else
      EXPECT_PIXELS(LoadedBack(w), got, false, 0, "Pillow against our reader (mode " << pil.mode << ")");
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
