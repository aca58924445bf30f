// The TIFF writer's pages with pixels, against independent readers: the tags
// as tiffdump prints them, the pixels as Pillow decodes them (JPEG strips as
// djpeg decodes them), tiffcp copying each file without a word, and our own
// reader giving back the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ieencoders.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieannot.h"
#include "imaging/metadata/ieicc.h"
#include "platform/classes/streams.h"
#include "tests/support/exiftool.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Writes synthetic bitmaps as TIFF pages into memory streams and lets other programs judge them:
// tiffdump for tags, tiffinfo and tiffcp for soundness, Pillow and djpeg for pixels, exiftool for
// metadata. Source draws the picture, SetParams turns a table row into writer parameters, Write
// runs the writer and ReadBack the reader, and Rgba brings both bitmaps to one form for
// comparison. Later tests cover strips, insertion, the 4 GiB limit, failed writes, aborts and Exif
// injection. A stream has to be repositioned between writing and reading. The width of 37 leaves
// one-bit rows ending inside a byte.
constexpr int32_t kW = 37, kH = 23;

// Sources whose every pixel differs from its neighbours somewhere, with runs
// long enough for PackBits to replicate.
std::unique_ptr<TIEBitmap> Source(TIEPixelFormat format, int32_t kind) {
  // Allocates a kW x kH bitmap and fills it by pixel format; kind matters only in the 24-bit
  // branch and for the alpha channel at the end. The table rows and the libtiff sweep name their
  // pictures by these kind numbers, so changing one changes what those cases prove.
  auto b = std::make_unique<TIEBitmap>();
  b->Allocate(kW, kH, format);
  for (int32_t y = 0; y < kH; ++y) {
    auto* row = static_cast<uint8_t*>(b->GetScanline(y));
    for (int32_t x = 0; x < kW; ++x) {
      // The first ten pixels of a row share the value 40, which gives a run. After them the value
      // climbs by 7 a pixel and 3 a row and wraps at 256: x = 36, y = 22 gives 318, stored as 62.
      const uint8_t v = uint8_t(x < 10 ? 40 : x * 7 + y * 3);
      switch (format) {
        case ie1g:
          // Bits go from the high end of each byte, so pixel 0 is 0x80. Clear bits are written as
          // well as set ones, so the picture does not depend on what the buffer held.
          if ((x / 3 + y) % 3 == 0) row[x / 8] |= uint8_t(0x80 >> (x % 8));
          else row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
          break;
        // Multiplying by 257 puts v in both bytes, and adding x makes them differ: v = 40 at x = 1
        // gives 0x2829. A reader that swapped or dropped a byte would therefore show.
        case ie16g: reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v * 257 + x); break;
        case ieRGB48:
          for (int c = 0; c < 3; ++c) reinterpret_cast<uint16_t*>(row)[3 * x + c] = uint16_t((v + 50 * c) * 251 + y);
          break;
        case ieCMYK:
          for (int c = 0; c < 4; ++c) row[4 * x + c] = uint8_t(v + 60 * c);
          break;
        default: {
          // Kind 2 has four reds by four greens, sixteen colours in all, which is as many as a
          // 4-bit palette holds; a seventeenth would break the lossless 4-bit row. Kinds 3 and 5
          // have two colours and kind 6 has one, for the one-bit cases.
          TRGB& p = reinterpret_cast<TRGB*>(row)[x];
          if (kind == 1) p = {v, v, v};                                               // grey
          else if (kind == 2) p = {uint8_t(x / 10 * 20), uint8_t(y / 6 * 60), 200};  // 4 x 4 colours
          else if (kind == 3) p = (x / 3 + y) % 3 == 0 ? TRGB{250, 240, 230} : TRGB{10, 20, 30};  // two colours
          else if (kind == 5) p = (x / 3 + y) % 3 == 0 ? TRGB{255, 255, 255} : TRGB{0, 0, 0};  // black and white
          else if (kind == 6) p = {40, 90, 200};                                              // one colour
          else if (kind == 7) p = {v, v, v};                                                  // grey, with alpha
          else p = {uint8_t(y * 9), uint8_t(x < 10 ? 100 : x * 5), v};
        }
      }
    }
  }
  // Alpha falls from 255 at the left edge to 255 - 36 * 3 = 147 at the right, so no pixel is fully
  // transparent. The other kinds do not ask for the channel here, and Rgba then reports 255 for
  // them.
  if (kind == 4 || kind == 7) {  // a partly transparent alpha channel
    TIEBitmap& a = *b->GetAlphaChannel();
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) static_cast<uint8_t*>(a.GetScanline(y))[x] = uint8_t(255 - x * 3);
  }
  return b;
}

// One case of the table. The fields up to photometric say what to draw and what to ask of the
// writer; the Tag fields say what the file must then hold. The two sides differ where the writer
// chooses another layout: G4 asked for an RGB picture is expected as compression 1, uncompressed.
struct Row {
  const char* name;
  TIEPixelFormat format;
  int32_t kind;  // Source's picture
  int32_t bits, samples;
  uint8_t compression, photometric;
  // What tiffdump must print for the page.
  uint32_t compressionTag, photometricTag, samplesTag;
  // One entry per stored sample, alpha included, so its length has to agree with samplesTag.
  std::vector<uint32_t> bitsTag;
  bool predictor;
  bool lossless;  // our reader gives the source back
  uint16_t fillOrder = 1;  // CCITT pages only
};

// GoogleTest finds this overload through the argument's type and uses it to print a parameter, so
// a failing case shows its name instead of the raw bytes of the struct.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// The samples column counts what is asked for and samplesTag what is stored: rgba_none asks for 3
// and expects 4, because the bitmap's alpha is added. A predictor is expected only for rgb_lzw;
// LZW on grey, on CMYK or beside alpha goes without one. Rows that are reduced to four bits,
// converted to another colour model or compressed as JPEG are marked as not lossless.
const Row kRows[] = {
    {"rgb_none", ie24RGB, 0, 8, 3, itcNone, itpRGB, 1, 2, 3, {8, 8, 8}, false, true},
    {"rgb_lzw", ie24RGB, 0, 8, 3, itcLZW, itpRGB, 5, 2, 3, {8, 8, 8}, true, true},
    {"rgb_packbits", ie24RGB, 0, 8, 3, itcPackBits, itpRGB, 32773, 2, 3, {8, 8, 8}, false, true},
    {"rgb_zip", ie24RGB, 0, 8, 3, itcZIP, itpRGB, 32946, 2, 3, {8, 8, 8}, false, true},
    {"rgb_deflate", ie24RGB, 0, 8, 3, itcDeflate, itpRGB, 32946, 2, 3, {8, 8, 8}, false, true},
    {"rgba_none", ie24RGB, 4, 8, 3, itcNone, itpRGB, 1, 2, 4, {8, 8, 8, 8}, false, true},
    {"rgba_lzw", ie24RGB, 4, 8, 3, itcLZW, itpRGB, 5, 2, 4, {8, 8, 8, 8}, false, true},
    {"grey8_lzw", ie24RGB, 1, 8, 1, itcLZW, itpBlackIsZero, 5, 1, 1, {8}, false, true},
    {"grey8_deflate", ie24RGB, 1, 8, 1, itcDeflate, itpBlackIsZero, 1, 1, 1, {8}, false, true},
    {"grey8_zip", ie24RGB, 1, 8, 1, itcZIP, itpBlackIsZero, 32946, 1, 1, {8}, false, true},
    {"grey4_none", ie24RGB, 1, 4, 1, itcNone, itpBlackIsZero, 1, 1, 1, {4}, false, false},
    {"palette4_none", ie24RGB, 2, 4, 1, itcNone, itpRGBPalette, 1, 3, 1, {4}, false, true},
    {"palette8_packbits", ie24RGB, 2, 8, 1, itcPackBits, itpRGBPalette, 32773, 3, 1, {8}, false, true},
    // One bit a pixel keeps a picture's two colours: a palette of two.
    {"twocolours_palette", ie24RGB, 3, 1, 1, itcNone, itpRGB, 1, 3, 1, {1}, false, true},
    {"twocolours_g4_is_an_uncompressed_palette", ie24RGB, 3, 1, 1, itcG4Fax, itpRGBPalette, 1, 3, 1, {1}, false, true},
    {"onecolour_packbits_palette", ie24RGB, 6, 1, 1, itcPackBits, itpRGB, 32773, 3, 1, {1}, false, true},
    // Black and white asked as a palette or in inks is a bilevel page.
    {"blackwhite_asked_palette", ie24RGB, 5, 1, 1, itcNone, itpRGBPalette, 1, 1, 1, {1}, false, true},
    {"bilevel_asked_palette", ie1g, 0, 1, 1, itcNone, itpRGBPalette, 1, 1, 1, {1}, false, true},
    {"bilevel_asked_cmyk", ie1g, 0, 1, 1, itcLZW, itpCMYK, 5, 1, 1, {1}, false, true},
    {"bilevel_asked_lab", ie1g, 0, 1, 1, itcNone, itpCIELab, 1, 1, 1, {1}, false, true},
    // Alpha is kept: beside grey as asked, and under deflate too.
    {"greyalpha_none", ie24RGB, 7, 8, 2, itcNone, itpBlackIsZero, 1, 1, 2, {8, 8}, false, true},
    {"greyalpha_lzw", ie24RGB, 7, 8, 2, itcLZW, itpBlackIsZero, 5, 1, 2, {8, 8}, false, true},
    {"greyalpha_zip", ie24RGB, 7, 8, 2, itcZIP, itpBlackIsZero, 32946, 1, 2, {8, 8}, false, true},
    {"rgba_deflate", ie24RGB, 4, 8, 3, itcDeflate, itpRGB, 32946, 2, 4, {8, 8, 8, 8}, false, true},
    {"bilevel_none", ie1g, 0, 1, 1, itcNone, itpBlackIsZero, 1, 1, 1, {1}, false, true},
    {"bilevel_packbits", ie1g, 0, 1, 1, itcPackBits, itpBlackIsZero, 32773, 1, 1, {1}, false, true},
    {"bilevel_lzw", ie1g, 0, 1, 1, itcLZW, itpBlackIsZero, 5, 1, 1, {1}, false, true},
    {"bilevel_ccitt1d", ie1g, 0, 1, 1, itcCCITT1D, itpBlackIsZero, 2, 0, 1, {1}, false, true},
    {"bilevel_g3_1d", ie1g, 0, 1, 1, itcG3Fax1D, itpBlackIsZero, 3, 0, 1, {1}, false, true},
    {"bilevel_g3_2d", ie1g, 0, 1, 1, itcG3Fax2D, itpBlackIsZero, 3, 0, 1, {1}, false, true},
    {"bilevel_g4", ie1g, 0, 1, 1, itcG4Fax, itpBlackIsZero, 4, 0, 1, {1}, false, true},
    {"bilevel_g3_2d_lsb_first", ie1g, 0, 1, 1, itcG3Fax2D, itpBlackIsZero, 3, 0, 1, {1}, false, true, 2},
    {"bilevel_g4_lsb_first", ie1g, 0, 1, 1, itcG4Fax, itpBlackIsZero, 4, 0, 1, {1}, false, true, 2},
    {"ccitt_on_rgb_is_none", ie24RGB, 0, 8, 3, itcG4Fax, itpRGB, 1, 2, 3, {8, 8, 8}, false, true},
    {"grey16", ie16g, 0, 16, 1, itcNone, itpBlackIsZero, 1, 1, 1, {16}, false, true},
    {"rgb48_zip", ieRGB48, 0, 16, 3, itcZIP, itpRGB, 32946, 2, 3, {16, 16, 16}, false, true},
    {"cmyk_lzw", ieCMYK, 0, 8, 4, itcLZW, itpCMYK, 5, 5, 4, {8, 8, 8, 8}, false, true},
    {"rgb_as_cmyk", ie24RGB, 0, 8, 4, itcNone, itpCMYK, 1, 5, 4, {8, 8, 8, 8}, false, false},
    {"rgb_as_lab", ie24RGB, 0, 8, 3, itcNone, itpCIELab, 1, 8, 3, {8, 8, 8}, false, false},
    {"rgb_jpeg", ie24RGB, 0, 8, 3, itcJPEG, itpRGB, 7, 6, 3, {8, 8, 8}, false, false},
};

std::string Dump(const fs::path& file) { return testsupport::RunCommand("tiffdump " + testsupport::ShellQuote(file.string())); }

// The value list tiffdump prints for a tag ("" when absent): "1<5>" gives "5".
std::string TagValues(const std::string& dump, uint16_t tag) {
  // The parentheses and spaces keep a short tag number from matching inside a longer one. Tags
  // that tiffdump has no name for are printed as "33723 (0x83bb)", which this key does not match,
  // so tests of those search the dump themselves.
  const std::string key = " (" + std::to_string(tag) + ") ";
  const size_t at = dump.find(key);
  if (at == std::string::npos) return "";
  const size_t open = dump.find('<', at), close = dump.find('>', at);
  return dump.substr(open + 1, close - open - 1);
}

// Joins with single spaces, as tiffdump separates values, so {8, 8, 8} gives "8 8 8" and can be
// compared with TagValues directly.
std::string Joined(const std::vector<uint32_t>& v) {
  std::string s;
  for (uint32_t x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
  return s;
}

// Writes a new one-page TIFF at the stream's position. An abort comes back as -1, whatever count
// the writer returned, so callers can check success and refusal with one number.
int32_t Write(TStream& out, TIEBitmap& bitmap, TIOParamsVals& p) {
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  // The progress record only points at the flag; the writer sets it through that pointer, and it
  // has to outlive the call.
  progress.Aborting = &aborting;
  const int32_t pages = WriteTIFFStream(out, false, &bitmap, p, progress);
  return aborting ? -1 : pages;
}

// Copies the asked-for half of a row into the parameters. The expected tags are not used here, so
// the writer gets no hint of them.
void SetParams(TIOParamsVals& p, const Row& r) {
  p.BitsPerSample = r.bits;
  p.SamplesPerPixel = r.samples;
  p.TIFFCompression = r.compression;
  p.TIFFPhotometric = r.photometric;
  p.TIFFFillOrder = r.fillOrder;
  p.SetDpiX(72);
  p.SetDpiY(72);
}

// The source's R G B A as a reader should give them back.
std::vector<uint8_t> Rgba(TIEBitmap& b) {
  // Flattens a bitmap to four bytes a pixel, row by row without padding, the layout in which
  // Pillow's rgba is compared. Working from pixels and not from raw rows lets a palette or bilevel
  // page be compared with the bitmap it came from.
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.GetHeight(); ++y)
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      TRGB c = b.GetPixelFormat() == ie24RGB ? static_cast<TRGB*>(b.GetScanline(y))[x] : b.GetPixel24(x, y);
      // One-bit pixels are taken from the row's bits directly, a set bit being white, which
      // replaces the colour fetched just above.
      if (b.GetPixelFormat() == ie1g) {
        const uint8_t v = (static_cast<uint8_t*>(b.GetScanline(y))[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
        c = {v, v, v};
      }
      const uint8_t a = b.HasAlphaChannel() ? static_cast<uint8_t*>(b.GetAlphaChannel()->GetScanline(y))[x] : 255;
      out.insert(out.end(), {c.r, c.g, c.b, a});
    }
  return out;
}

// Reads the page params.TIFFImageIndex of the TIFF at the stream's position with our reader; false when it aborted.
bool ReadBack(TStream& s, TIEBitmap& bitmap, TIOParamsVals& params, bool translateBase = true) {
  // The reader reports failure through the abort flag, so that flag, inverted, is the result. The
  // page count it hands back is stored in params, where the insertion test looks for it.
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  int32_t pages = 0;
  TIEMask* mask = nullptr;
  ReadTIFFStream(&bitmap, s, pages, params, progress, false, mask, translateBase, true, false, false);
  // The mask that comes back through the reference belongs to the caller, so it is taken over and
  // freed here. Callers therefore see no alpha from the file, and the table test compares colours
  // only.
  std::unique_ptr<TIEMask> owner(mask);
  params.SetImageCount(pages);
  return !aborting;
}

// The number of values tiffdump gives a tag ("Tag (n) TYPE (t) count<...>").
std::string TagCount(const std::string& dump, uint16_t tag) {
  const std::string key = " (" + std::to_string(tag) + ") ";
  const size_t at = dump.find(key);
  if (at == std::string::npos) return "";
  // The first parenthesis after the key opens the type code; the count starts after the one that
  // closes it. In " (273) LONG (4) 5<" the search lands behind "(4) " and returns "5".
  const size_t typeEnd = dump.find(") ", dump.find('(', at + key.size())) + 2;
  return dump.substr(typeEnd, dump.find('<', typeEnd) - typeEnd);
}

// What libtiff says reading every directory and strip of the file (tiffinfo
// -D): its errors and warnings, and a failed exit; empty for a sound file.
std::string LibtiffComplaints(const fs::path& file) {
  int status = 0;
  // The order of the redirections matters: stderr first joins the captured output and only then is
  // stdout discarded. The other way round both would be lost and each file would pass.
  const std::string said = testsupport::RunCommand(
      "tiffinfo -D " + testsupport::ShellQuote(file.string()) + " 2>&1 >/dev/null", &status);
  return status == 0 ? said : "exit status " + std::to_string(status) + ": " + said;
}

// Carries one Row as its parameter and needs no set-up; the suite is instantiated from kRows at
// the end of the file.
class TIFFWriteTable : public ::testing::TestWithParam<Row> {};

// Takes one row through the writer, then checks the tags, a copy by tiffcp, a full read by
// libtiff, Pillow's pixels and last our own reader. The JPEG row leaves before the exact pixel
// comparisons.
TEST_P(TIFFWriteTable, TagsPixelsAndCopy) {
  if (!testsupport::HaveTool("tiffdump") || !testsupport::HavePil()) GTEST_SKIP() << "libtiff-tools or Pillow missing";
  const Row& r = GetParam();
  auto source = Source(r.format, r.kind);
  TIOParamsVals p;
  SetParams(p, r);
  TMemoryStream out;
  ASSERT_EQ(Write(out, *source, p), 1);
  testsupport::TempDir dir;
  const fs::path file = dir / "page.tif";
  testsupport::WriteFileBytes(file, std::string(static_cast<const char*>(out.Memory()), size_t(out.Size())));

  const std::string dump = Dump(file);
  EXPECT_EQ(TagValues(dump, 259), std::to_string(r.compressionTag)) << dump;
  EXPECT_EQ(TagValues(dump, 262), std::to_string(r.photometricTag)) << dump;
  EXPECT_EQ(TagValues(dump, 277), std::to_string(r.samplesTag)) << dump;
  EXPECT_EQ(TagValues(dump, 258), Joined(r.bitsTag)) << dump;
  // Value 2 of tag 317 is horizontal differencing. Without a predictor the tag has to be absent,
  // which TagValues gives as an empty string.
  EXPECT_EQ(TagValues(dump, 317), r.predictor ? "2" : "") << dump;
  const bool alpha = r.kind == 4 || r.kind == 7;
  // Only kinds 4 and 7 carry alpha, and ExtraSamples has to say 2, unassociated alpha: the colours
  // are stored without being multiplied by it.
  EXPECT_EQ(TagValues(dump, 338), alpha ? "2" : "") << dump;
  // A palette page's colour map: one entry per sample value.
  EXPECT_EQ(TagCount(dump, 320), r.photometricTag == 3 ? std::to_string(3 << r.bitsTag[0]) : "") << dump;
  // Compressions 2, 3 and 4 are the CCITT ones. Their pages have to state the fill order, even
  // when it is the default 1, and other pages leave the tag out.
  const bool ccitt = r.compressionTag >= 2 && r.compressionTag <= 4;
  EXPECT_EQ(TagValues(dump, 266), ccitt ? std::to_string(r.fillOrder) : "") << dump;

  std::string copyLog = testsupport::RunCommand("tiffcp " + testsupport::ShellQuote(file.string()) + " " +
                                                testsupport::ShellQuote((dir / "copy.tif").string()) + " 2>&1");
  // tiffcp's own copy keeps compression 32946, which it names legacy when writing it.
  const std::string legacy = "TIFFWriteDirectorySec: Warning, Creating TIFF with legacy Deflate codec identifier, "
                             "COMPRESSION_ADOBE_DEFLATE is more widely supported.\n";
  // The known warning is removed once and only from the front, so a further message after it still
  // fails the check below.
  if (copyLog.starts_with(legacy)) copyLog.erase(0, legacy.size());
  EXPECT_EQ(copyLog, "");
  EXPECT_EQ(LibtiffComplaints(file), "");

  const auto pil = testsupport::PilDecodeFiles({file});
  ASSERT_EQ(pil.size(), 1u);
  ASSERT_TRUE(pil[0].ok) << pil[0].error;
  ASSERT_EQ(pil[0].width, kW);
  ASSERT_EQ(pil[0].height, kH);

  // Our reader.
  TIEBitmap back;
  TIOParamsVals rp;
  out.SetPosition(0);
  ASSERT_TRUE(ReadBack(out, back, rp));
  ASSERT_EQ(back.GetWidth(), kW);

  // JPEG changes the pixels, so the source is no yardstick here. The strip is decoded by djpeg as
  // a JPEG of its own and has to agree with Pillow to within 1 a channel, which leaves room for
  // rounding.
  if (r.compressionTag == 7) {
    const auto strip = testsupport::PilStripBytes(file);
    const auto djpeg = testsupport::DjpegBytes(std::string(strip.bytes.begin(), strip.bytes.end()));
    ASSERT_EQ(djpeg.width, kW);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(pil[0].Rgba(x, y)[c], djpeg.At(x, y)[c], 1) << x << "," << y;
    return;
  }
  std::vector<uint8_t> expected = Rgba(*source);
  // This branch has to stay ahead of the one for photometric 5: a page from a CMYK bitmap also
  // carries that tag, and would otherwise have its mode checked but not its ink values.
  if (r.format == ieCMYK) {
    // Pillow gives the ink values themselves; ieCMYK stores them inverted.
    std::vector<uint8_t> inks;
    for (int32_t y = 0; y < kH; ++y) {
      const auto* row = static_cast<const uint8_t*>(source->GetScanline(y));
      for (int32_t x = 0; x < 4 * kW; ++x) inks.push_back(uint8_t(~row[x]));
    }
    EXPECT_EQ(pil[0].samples, inks);
  } else if (r.photometricTag == 5 || r.photometricTag == 8) {
    // The colours of these pages were converted from RGB, so only the colour model that Pillow
    // recognises is checked, not the values.
    EXPECT_EQ(pil[0].mode, r.photometricTag == 5 ? "CMYK" : "LAB");
  } else if (r.kind == 4) {
    // ExtraSamples 1: Pillow's raw samples are the stored R G B A.
    EXPECT_EQ(pil[0].samples, expected);
  } else if (r.kind == 7) {
    EXPECT_EQ(pil[0].mode, "LA");
    EXPECT_EQ(pil[0].rgba, expected);
  } else if (r.format == ie16g || r.format == ieRGB48) {
    // The expected samples are laid out low byte first: 0x2829 becomes 0x29, 0x28. For 48-bit RGB
    // the row holds three values a pixel, hence 3 * kW.
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < kH; ++y) {
      const auto* v = static_cast<const uint16_t*>(source->GetScanline(y));
      for (int32_t i = 0; i < (r.format == ie16g ? kW : 3 * kW); ++i)
        raw.insert(raw.end(), {uint8_t(v[i]), uint8_t(v[i] >> 8)});
    }
    if (r.format == ie16g) EXPECT_EQ(pil[0].samples, raw);
    else EXPECT_EQ(pil[0].mode, "RGB");  // Pillow reads 48-bit RGB at 8 bits
  } else if (r.bits == 4 && r.photometricTag == 1) {
    // Four-bit grey: the high nibble, which Pillow spreads over 0..255.
    for (size_t i = 0; i < expected.size(); ++i)
      if (i % 4 != 3) expected[i] = uint8_t((expected[i] >> 4) * 17);
    // A grey of 40 is 0x28, keeps the nibble 2 and is expected as 2 * 17 = 34. Each fourth byte is
    // alpha and was left at 255.
    EXPECT_EQ(pil[0].rgba, expected);
  } else {
    EXPECT_EQ(pil[0].rgba, expected);
  }

  if (r.lossless) {
    ASSERT_EQ(back.GetHeight(), kH);
    // Formats with 16-bit or ink samples are compared as raw rows, since Rgba would bring them
    // down to 8 bits and hide a loss. Everything else goes through Rgba.
    if (r.format == ie16g || r.format == ieRGB48 || r.format == ieCMYK) {
      if (back.GetPixelFormat() != r.format) {
        // The reader brought the page to 8 bits a channel: Pillow's colours, to rounding.
        if (pil[0].rgba.empty()) return;
        const std::vector<uint8_t> got = Rgba(back);
        ASSERT_EQ(got.size(), pil[0].rgba.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], pil[0].rgba[i], 1) << i;
        return;
      }
      // Only the bytes that hold pixels count. With an odd width, an ie16g row has 37 * 2 = 74
      // bytes of pixels, and the two bytes of padding after them are left out.
      for (int32_t y = 0; y < kH; ++y)
        EXPECT_EQ(std::memcmp(back.GetScanline(y), source->GetScanline(y), size_t(source->GetRowLen()) -
                                                                               (r.format == ie16g ? 2 * (kW % 2) : 0)),
                  0)
            << "row " << y;
    } else {
      std::vector<uint8_t> got = Rgba(back);
      std::vector<uint8_t> want = Rgba(*source);
      // ReadBack drops the mask, so alpha cannot match for the sources that have it. Both sides
      // get 255 there and the comparison covers R, G and B alone.
      for (size_t i = 3; i < got.size(); i += 4) got[i] = want[i] = 255;
      EXPECT_EQ(got, want);
    }
  }
}

// Writes the page to a file; tiffdump's text of it.
std::string DumpOf(TMemoryStream& out, testsupport::TempDir& dir) {
  // Uses one fixed file name, so a second call with the same directory replaces the page of the
  // first; callers that need the file afterwards open page.tif.
  const fs::path file = dir / "page.tif";
  testsupport::WriteFileBytes(file, std::string(static_cast<const char*>(out.Memory()), size_t(out.Size())));
  return Dump(file);
}

// Every page the writer makes, whatever the parameters ask, is one libtiff
// reads whole without a complaint: each kind of source under each colour
// model, depth and compression the parameters can name. Files that come out
// the same are read once.
TEST(TIFFWrite, EveryPageItMakesIsOneLibtiffReads) {
  // Runs 13 sources through 7 colour models, 10 depths and 6 compressions, 5460 combinations in
  // all. Many contradict their source, such as 12 bits for a bilevel picture; the writer still has
  // to produce a sound page for them and not refuse.
  if (!testsupport::HaveTool("tiffinfo")) GTEST_SKIP() << "libtiff-tools missing";
  const struct {
    const char* name;
    TIEPixelFormat format;
    int32_t kind;
    TIEPixelFormat then = ie24RGB;  // converted to this after
  } sources[] = {
      {"bilevel", ie1g, 0},         {"rgb", ie24RGB, 0},        {"grey", ie24RGB, 1},
      {"16colours", ie24RGB, 2},    {"twocolours", ie24RGB, 3}, {"rgba", ie24RGB, 4},
      {"blackwhite", ie24RGB, 5},   {"greyalpha", ie24RGB, 7},  {"grey8g", ie24RGB, 1, ie8g},
      {"palette8p", ie24RGB, 2, ie8p}, {"grey16", ie16g, 0},    {"rgb48", ieRGB48, 0},
      {"cmyk", ieCMYK, 0},
  };
  const uint8_t photometrics[] = {itpWhiteIsZero, itpBlackIsZero, itpRGB, itpRGBPalette,
                                  itpCMYK,        itpYCbCr,       itpCIELab};
  const std::pair<int32_t, int32_t> depths[] = {{1, 1}, {2, 1}, {4, 1}, {8, 1}, {12, 1},
                                                {16, 1}, {8, 2}, {8, 3}, {8, 4}, {16, 3}};
  const uint8_t compressions[] = {itcNone, itcG4Fax, itcLZW, itcOldJPEG, itcJPEG, itcZIP};
  testsupport::TempDir dir;
  std::set<std::string> written;
  int32_t files = 0;
  for (const auto& src : sources) {
    auto bitmap = Source(src.format, src.kind);
    // Source does not draw ie8g or ie8p itself, so those pictures are drawn in 24 bits and
    // converted. The default ie24RGB stands for no conversion.
    if (src.then != ie24RGB) bitmap->SetPixelFormat(src.then);
    for (uint8_t photometric : photometrics)
      for (const auto& [bits, samples] : depths)
        for (uint8_t compression : compressions) {
          TIOParamsVals p;
          p.BitsPerSample = bits;
          p.SamplesPerPixel = samples;
          p.TIFFPhotometric = photometric;
          p.TIFFCompression = compression;
          TMemoryStream out;
          const std::string name = std::string(src.name) + "_p" + std::to_string(photometric) + "_" +
                                   std::to_string(bits) + "x" + std::to_string(samples) + "_c" +
                                   std::to_string(compression);
          ASSERT_EQ(Write(out, *bitmap, p), 1) << name;
          std::string bytes(static_cast<const char*>(out.Memory()), size_t(out.Size()));
          // The whole file is the key, so combinations that end in the same bytes cost one
          // tiffinfo run. A complaint then names the first combination that produced the file,
          // though later ones share it.
          if (!written.insert(bytes).second) continue;
          testsupport::WriteFileBytes(dir / (name + ".tif"), bytes);
          ++files;
        }
  }
  // libtiff warns of every old-style JPEG page, whatever it holds.
  const std::string complaints = testsupport::RunCommand(
      "cd " + testsupport::ShellQuote(dir.Path().string()) +
      " && for f in *.tif; do tiffinfo -D \"$f\" >/dev/null 2>said; code=$?;"
      " said=$(grep -v 'OJPEGSetupDecode: Warning, Deprecated and troublesome old-style JPEG' said);"
      " if [ -n \"$said\" ] || [ $code -ne 0 ]; then echo \"$f (exit $code): $said\"; fi; done");
  // The shell loop saves tiffinfo's exit code before grep can overwrite it, then drops the one
  // expected warning. Any other text, or a non-zero code, is echoed with the file's name, so an
  // empty result means that the files passed.
  EXPECT_EQ(complaints, "") << files << " distinct files";
}

// A stream whose bytes start far into it: positions below base hold nothing,
// so that a TIFF can be written just short of 4 GiB without the gigabytes.
class TFarStream : public TStream {
public:
  // The base is fixed for the stream's life and takes no memory; only what lies from base onwards
  // is kept in near_.
  explicit TFarStream(int64_t base) : base_(base) {}
  int32_t Read(void* buffer, int32_t count) override { return near_.Read(buffer, count); }
  int32_t Write(const void* buffer, int32_t count) override { return near_.Write(buffer, count); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    // Works out the target as a position in the whole stream, so the current position and the end
    // have base_ added. SetPosition and the writer thus deal in the large numbers that a real file
    // would give.
    const int64_t to = origin == soBeginning ? offset : origin == soCurrent ? base_ + near_.Position() + offset
                                                                            : base_ + near_.Size() + offset;
    // A target below base is moved up to it, so the returned position can be larger than the one
    // asked for: with base 1000, seeking to 10 returns 1000. The tests therefore start their TIFFs
    // at base itself.
    return base_ + near_.Seek(std::max<int64_t>(to - base_, 0), soBeginning);
  }
  int64_t Size() override { return base_ + near_.Size(); }
  // Takes a size counted from zero, as Size reports it, so that a caller can cut the stream back
  // to a size it noted earlier.
  void SetSize(int64_t size) override { near_.SetSize(std::max<int64_t>(size - base_, 0)); }

private:
  int64_t base_;
  TMemoryStream near_;
};

// Classic TIFF offsets are 32 bits: a file, or a page added to one, that
// would end past 4 GiB is refused with the abort flag and a reason, and a
// TIFF the page was to be added to keeps its bytes.
TEST(TIFFWrite, WhatPassesFourGiBIsRefused) {
  // The large page has 150 * 150 * 3 = 67,500 bytes of random pixels against 40,000 or so left
  // before the limit, so it has to cross it. The small page takes 300 bytes of pixels and fits.
  const int64_t fourGiB = int64_t(1) << 32;
  auto large = testsupport::Random24(150, 150, 3);  // 67,500 bytes of pixels
  auto small = testsupport::Random24(10, 10, 4);
  const struct {
    const char* name;
    int64_t start;
    bool insert;
  } cases[] = {
      {"a new file 40,000 bytes short of 4 GiB", fourGiB - 40000, false},
      {"a page added to a file that ends 40,000 bytes short of it", fourGiB - 41000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFarStream s(c.start);
    s.SetPosition(c.start);
    TIOParamsVals p;
    int64_t before = c.start;
    if (c.insert) {
      ASSERT_EQ(Write(s, *small, p), 1);
      before = s.Size();
      // Shows that the small TIFF took less than 1000 of the 41,000 bytes, so it lies wholly below
      // the limit and the refusal that follows is due to the added page.
      ASSERT_LT(before, fourGiB - 40000);
      s.SetPosition(c.start);
    }
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    // The page count is 0 on refusal. The writer is called directly here because Write would hide
    // that count, and the reason held in the progress record, behind its -1.
    EXPECT_EQ(WriteTIFFStream(s, c.insert, large.get(), p, progress), 0);
    EXPECT_TRUE(aborting);
    EXPECT_NE(progress.AbortMessage().find("4 GiB"), std::string::npos) << progress.AbortMessage();
    // A refused insertion may leave no trace, since the TIFF was already complete; for a new file
    // the size is not checked.
    if (c.insert) EXPECT_EQ(s.Size(), before);
  }
}

TEST(TIFFWrite, StripsOf512KiBAtMostTheLastTakingTheRest) {
  if (!testsupport::HaveTool("tiffdump")) GTEST_SKIP() << "libtiff-tools missing";
  // A row is 1000 * 3 = 3000 bytes. With 1000 rows the page divides evenly into five strips of 200
  // rows, 600,000 bytes each; the row added by 1001 goes into a sixth strip of 3000 bytes, and
  // RowsPerStrip stays 200.
  for (const auto& [height, strips, rows] : {std::tuple{1000, "5", "200"}, std::tuple{1001, "6", "200"}}) {
    TIEBitmap b;
    b.Allocate(1000, height, ie24RGB);
    TIOParamsVals p;
    p.TIFFCompression = itcNone;
    TMemoryStream out;
    ASSERT_EQ(Write(out, b, p), 1);
    testsupport::TempDir dir;
    const std::string dump = DumpOf(out, dir);
    EXPECT_EQ(TagCount(dump, 273), strips) << height;
    EXPECT_EQ(TagValues(dump, 278), rows) << height;
    if (height == 1001) EXPECT_NE(dump.find("<600000 600000 600000 600000 600000 3000>"), std::string::npos);
  }
}

TEST(TIFFWrite, FourBitPaletteWrites48ShortsOfMultiplesOf257) {
  if (!testsupport::HaveTool("tiffdump")) GTEST_SKIP() << "libtiff-tools missing";
  auto source = Source(ie24RGB, 2);
  TIOParamsVals p;
  // Four bits give 16 palette entries, and the map holds 16 shorts for each of red, green and
  // blue, 48 together.
  p.BitsPerSample = 4;
  p.SamplesPerPixel = 1;
  p.TIFFPhotometric = itpRGBPalette;
  TMemoryStream out;
  ASSERT_EQ(Write(out, *source, p), 1);
  testsupport::TempDir dir;
  const std::string dump = DumpOf(out, dir);
  EXPECT_EQ(TagCount(dump, 320), "48") << dump;
  std::istringstream values(TagValues(dump, 320));
  int32_t n = 0;  // tiffdump prints the first 24
  // An 8-bit channel value c is stored as c * 257, which repeats it in both bytes: 20 becomes
  // 5140, or 0x1414. Reading stops at the first text that is no number, and the check on n keeps
  // an empty list from passing.
  for (uint32_t v; values >> v; ++n) EXPECT_EQ(v % 257, 0u) << v;
  EXPECT_GT(n, 0);
}

TEST(TIFFWrite, AsciiInlineUpToFourCharactersElseOutOfLineWithItsNul) {
  if (!testsupport::HaveTool("tiffdump")) GTEST_SKIP() << "libtiff-tools missing";
  auto source = Source(ie24RGB, 0);
  TIOParamsVals p;
  // The three letters are counted as 3, without a NUL, and sit in the entry itself. The five
  // letters of the page name need a place outside it and are counted as 6 with their NUL, which
  // tiffdump shows as a backslash and a zero.
  p.TIFFDocumentName = "abc";
  p.TIFFPageName = "abcde";
  TMemoryStream out;
  ASSERT_EQ(Write(out, *source, p), 1);
  testsupport::TempDir dir;
  const std::string dump = DumpOf(out, dir);
  EXPECT_EQ(TagCount(dump, 269), "3");
  EXPECT_EQ(TagValues(dump, 269), "abc");
  EXPECT_EQ(TagCount(dump, 285), "6");
  EXPECT_EQ(TagValues(dump, 285), "abcde\\0");
}

TEST(TIFFWrite, OffsetsCountFromStreamPositionZero) {
  auto source = Source(ie24RGB, 0);
  TIOParamsVals p;
  p.TIFFCompression = itcPackBits;
  TMemoryStream out;
  const std::string lead(100, 'x');
  // Puts 100 foreign bytes ahead of the TIFF, so that offsets counted from the stream's start and
  // offsets counted from the header differ by 100 and cannot be confused.
  out.WriteBuffer(lead.data(), 100);
  ASSERT_EQ(Write(out, *source, p), 1);
  const auto* bytes = static_cast<const uint8_t*>(out.Memory());
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 100, 4), std::string("II*\0", 4));
  // Our reader without translating the base finds the page where the file says.
  TIEBitmap back;
  TIOParamsVals rp;
  out.SetPosition(100);
  // Passing false makes the reader take offsets as positions in the stream. The header is still
  // read from position 100, where the stream was left.
  ASSERT_TRUE(ReadBack(out, back, rp, false));
  EXPECT_EQ(Rgba(back), Rgba(*source));
  // Translating the base instead would read past what the offsets mean.
  const uint32_t ifd = uint32_t(bytes[104]) | uint32_t(bytes[105]) << 8 | uint32_t(bytes[106]) << 16;
  // Bytes 104 to 107 hold the offset of the first IFD; the low three are enough for a stream this
  // small. Counted from the stream's start, it has to lie past the 100 leading bytes and the 8 of
  // the header.
  EXPECT_GT(ifd, 100u + 8u);
  EXPECT_LT(ifd, uint32_t(out.Size()));
}

// A stream that takes only its first limit bytes.
class TShortStream : public TMemoryStream {
public:
  // The limit counts from position 0 and does not move, so rewriting bytes below it still succeeds
  // after the stream is full.
  explicit TShortStream(int64_t limit) : limit_(limit) {}
  int32_t Write(const void* buffer, int32_t count) override {
    // Past the limit there is no room rather than a negative amount. A write that crosses the
    // limit stores what fits and returns that smaller count, as a full disk would: with limit 600
    // at position 590, a write of 50 returns 10.
    const int64_t room = std::max<int64_t>(limit_ - Position(), 0);
    return TMemoryStream::Write(buffer, int32_t(std::min<int64_t>(count, room)));
  }

private:
  int64_t limit_;
};

TEST(TIFFWrite, AFailedWriteLeavesNoIFDAndSetsTheAbortFlag) {
  // The raw pixels are 37 * 23 * 3 = 2553 bytes and, being random, stay above 600 under each of
  // the compressions tried, so the failure falls among the pixel data.
  auto source = testsupport::Random24(37, 23, 5);  // compresses to more than the stream takes
  for (uint8_t compression : {itcNone, itcLZW, itcPackBits, itcZIP}) {
    TIOParamsVals p;
    p.TIFFCompression = compression;
    TShortStream out(600);
    EXPECT_EQ(Write(out, *source, p), -1) << int(compression);
    const auto* bytes = static_cast<const uint8_t*>(out.Memory());
    ASSERT_GE(out.Size(), 8);
    // Eight bytes are held for the header but are still zero, so a file cut short does not pass
    // for a TIFF. The writer has to fill them after the page is complete for this to hold.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), std::string(4, '\0')) << "no header";
  }
}

TEST(TIFFWrite, FormatsWithoutALayoutAreWrittenAsRGBAndEmptyBitmapsRefused) {
  TIEBitmap f;
  f.Allocate(5, 4, ie32f);
  // The floats run from 0 to 1 across a row in steps of a quarter, so the first pixel has to come
  // back as 0 and the last as 255.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) static_cast<float*>(f.GetScanline(y))[x] = float(x) / 4;
  TIOParamsVals p;
  TMemoryStream out;
  ASSERT_EQ(Write(out, f, p), 1);
  TIEBitmap back;
  TIOParamsVals rp;
  out.SetPosition(0);
  ASSERT_TRUE(ReadBack(out, back, rp));
  ASSERT_EQ(back.GetWidth(), 5);
  EXPECT_EQ(back.GetPixel24(0, 0).r, 0);
  EXPECT_EQ(back.GetPixel24(4, 0).r, 255);

  TIEBitmap empty;
  // A width of zero with a height that is not zero still counts as empty, and the writer aborts.
  empty.Allocate(0, 3, ie24RGB);
  TMemoryStream none;
  EXPECT_EQ(Write(none, empty, p), -1);
}

// A TIFF of pages of widths 10, 11, ... made by the writer itself.
void AppendPage(TMemoryStream& tiff, int32_t width, int32_t index, uint8_t compression, int32_t expectPages) {
  // The width doubles as the random seed, so a test that knows a page's width can draw the same
  // pixels again to compare them.
  auto page = testsupport::Random24(width, 3, uint32_t(width));
  TIOParamsVals p;
  p.TIFFCompression = compression;
  p.SetImageIndex(index);
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  tiff.SetPosition(0);
  // An empty stream gets a new file and any other gets an insertion, so the same call starts a
  // TIFF and extends it. The result is the page count of the whole file, not of this call.
  EXPECT_EQ(WriteTIFFStream(tiff, tiff.Size() > 0, page.get(), p, progress), expectPages);
  EXPECT_FALSE(aborting);
}

// The page widths in chain order as tiffinfo lists them.
std::string Widths(TMemoryStream& tiff, testsupport::TempDir& dir) {
  const fs::path file = dir / "pages.tif";
  testsupport::WriteFileBytes(file, std::string(static_cast<const char*>(tiff.Memory()), size_t(tiff.Size())));
  std::istringstream info(testsupport::RunCommand("tiffinfo " + testsupport::ShellQuote(file.string()) + " 2>&1"));
  std::string widths;
  // tiffinfo follows the chain of IFDs, so the widths come out in page order, wherever the pages
  // lie in the file. The label is 13 characters long, and stoi stops at the blank after the
  // number.
  for (std::string line; std::getline(info, line);)
    if (const size_t at = line.find("Image Width: "); at != std::string::npos)
      widths += (widths.empty() ? "" : " ") + std::to_string(std::stoi(line.substr(at + 13)));
  return widths;
}

TEST(TIFFWrite, InsertedPagesTakeTheirIndexOrGoLastWithEveryCompression) {
  if (!testsupport::HaveTool("tiffinfo")) GTEST_SKIP() << "libtiff-tools missing";
  for (uint8_t compression : {itcNone, itcLZW, itcPackBits, itcZIP, itcJPEG}) {
    TMemoryStream tiff;
    // The widths develop as 10, then 10 11, then 12 10 11, then 12 10 11 13. Together the calls
    // cover a new file, an insertion at the end, one ahead of the first page, and an index beyond
    // the chain.
    AppendPage(tiff, 10, 0, compression, 1);
    AppendPage(tiff, 11, 1, compression, 2);
    AppendPage(tiff, 12, 0, compression, 3);  // first
    AppendPage(tiff, 13, 5, compression, 4);  // past the chain: last
    testsupport::TempDir dir;
    EXPECT_EQ(Widths(tiff, dir), "12 10 11 13") << int(compression);
    // Every page's pixels as our reader sees them.
    for (int32_t index = 0; index < 4; ++index) {
      TIEBitmap back;
      TIOParamsVals rp;
      rp.SetImageIndex(index);
      tiff.SetPosition(0);
      ASSERT_TRUE(ReadBack(tiff, back, rp));
      EXPECT_EQ(rp.ImageCount(), 4);
      // Follows from the order above: pages 1 and 2 are the ones of widths 10 and 11, so 9 + index
      // gives them.
      const int32_t width = index == 0 ? 12 : index == 3 ? 13 : 9 + index;
      ASSERT_EQ(back.GetWidth(), width);
      // JPEG pages are compared by width and count alone, since their pixels do not survive
      // exactly.
      if (compression != itcJPEG) EXPECT_EQ(Rgba(back), Rgba(*testsupport::Random24(width, 3, uint32_t(width))));
    }
  }
}

TEST(TIFFWrite, InsertionRefusesChainsThatLoopOrLeaveTheStream) {
  auto page = testsupport::Random24(4, 2, 1);
  const std::string loop("II*\0\x08\0\0\0\0\0\x08\0\0\0", 14);       // IFD 0 links to itself
  const std::string outside("II*\0\x08\0\0\0\0\0\x00\x10\0\0", 14);  // next IFD far past the end
  const std::string bigEndian("MM\0*\0\0\0\x08\0\0\0\0\0\0", 14);
  for (const std::string& bytes : {loop, outside, bigEndian}) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(0);
    TIOParamsVals p;
    // Index 3 lies beyond the one IFD in each stream, so the writer has to follow the links: the
    // first would keep it going round for ever, the second leads to offset 4096 of a 14-byte
    // stream. The big-endian file has a well-formed empty IFD and is refused for its byte order.
    p.SetImageIndex(3);
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    EXPECT_EQ(WriteTIFFStream(s, true, page.get(), p, progress), 0);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(s.Size(), int64_t(bytes.size())) << "nothing appended";
  }
}

// Globals, because the lambdas given to the parameters capture nothing. The test sets each to zero
// right before the run that it counts.
int gRecordEncodes = 0, gRecordDecodes = 0;

TEST(TIFFWrite, TheRecordsLZWProceduresComeFirstInBothDirections) {
  auto source = testsupport::Random24(9, 5, 2);
  TIOParamsVals p;
  p.TIFFCompression = itcLZW;
  // Counts the call and passes it on to the default coder, so the page stays a valid LZW page and
  // the count alone shows whose procedure was used.
  p.TIFFLZWCompress = [](const uint8_t* data, int32_t count, TStream& s, void*& state) {
    ++gRecordEncodes;
    IEDefTIFFLZWCompress(data, count, s, state);
  };
  TMemoryStream out;
  gRecordEncodes = 0;
  ASSERT_EQ(Write(out, *source, p), 1);
  EXPECT_GT(gRecordEncodes, 0);

  TIOParamsVals rp;
  // The same arrangement for reading, set in the reader's own parameters. The unchanged pixels
  // below show that the state passes through the wrapper intact.
  rp.TIFFLZWDecompress = [](const uint8_t* data, int32_t size, int32_t rowBytes, void*& state, int32_t fill) {
    ++gRecordDecodes;
    return IEDefTIFFLZWDecompress(data, size, rowBytes, state, fill);
  };
  TIEBitmap back;
  out.SetPosition(0);
  gRecordDecodes = 0;
  ASSERT_TRUE(ReadBack(out, back, rp));
  EXPECT_GT(gRecordDecodes, 0);
  EXPECT_EQ(Rgba(back), Rgba(*source));

  // Without any procedure the page is written uncompressed.
  p.TIFFLZWCompress = nullptr;
  // The default coder is a global variable shared by the whole process. It is put back right after
  // the write and ahead of the assertion, because a failed ASSERT returns from the test and would
  // leave later tests without LZW.
  const TTIFFLZWCompressProc installed = IEDefTIFFLZWCompress;
  IEDefTIFFLZWCompress = nullptr;
  TMemoryStream plain;
  const int32_t written = Write(plain, *source, p);
  IEDefTIFFLZWCompress = installed;
  ASSERT_EQ(written, 1);
  plain.SetPosition(0);
  TIEBitmap again;
  TIOParamsVals ap;
  ASSERT_TRUE(ReadBack(plain, again, ap));
  // The reader replaces the compression in its parameters by the one it found in the page, which
  // shows that no LZW tag was written over uncompressed data.
  EXPECT_EQ(ap.TIFFCompression, itcNone);
}

TEST(TIFFWrite, ExifAndGpsOfAPageAsExiftoolReadsThem) {
  REQUIRE_EXIFTOOL();
  auto source = Source(ie24RGB, 0);
  const struct {
    AnsiString code;
    const char* comment;  // as exiftool gives it; "" when left out
  } codes[] = {{AnsiString("UNICODE\0", 8), "Grüße"}, {AnsiString("ASCII\0\0\0", 8), "plain"},
               {AnsiString("JIS\0\0\0\0\0", 8), ""}};
  testsupport::TempDir dir;
  std::vector<exiftool::Job> jobs;
  for (size_t i = 0; i < std::size(codes); ++i) {
    TIOParamsVals p;
    p.HasExif = true;
    p.ExifMake = "Duplexion";
    p.ExifArtist = "A. Person";
    // The value is set through its setter, and 33437, the Exif number of FNumber, is entered in
    // the tag list beside it.
    p.SetExifFNumber(5.6);
    p.ExifTags.push_back(33437);
    // The character code is an 8-byte field filled up with NULs, so the strings in the table carry
    // their length. UNICODE and ASCII comments have to come back as text; under the JIS code the
    // comment is expected to be missing.
    p.ExifUserCommentCode = codes[i].code;
    p.ExifUserComment = i == 0 ? "Grüße" : "plain";
    p.ExifGPSVersionID = "2.2.0.0";
    p.ExifGPSLongitudeRef = "E";
    // Degrees, minutes and seconds: 8 + 15 / 60 gives the 8.25 expected below, positive because
    // the reference is E.
    p.ExifGPSLongitude = {8, 15, 0};
    TMemoryStream out;
    ASSERT_EQ(Write(out, *source, p), 1);
    const fs::path file = dir / ("exif" + std::to_string(i) + ".tif");
    testsupport::WriteFileBytes(file, std::string(static_cast<const char*>(out.Memory()), size_t(out.Size())));
    jobs.push_back({{"-n", "-s", "-Make", "-Artist", "-FNumber", "-UserComment", "-GPSLongitude", "-Warning"}, file});
  }
  const auto outputs = exiftool::RunEach(jobs);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const auto tool = exiftool::Fields(outputs[i]);
    // A missing field reads as an empty string, so the same comparison serves for tags that must
    // be absent, Warning among them.
    auto get = [&](const char* name) { return tool.count(name) ? tool.at(name) : std::string(); };
    EXPECT_EQ(get("Warning"), "") << i;
    EXPECT_EQ(get("Make"), "Duplexion") << i;
    EXPECT_EQ(get("Artist"), "A. Person") << i;
    EXPECT_EQ(get("FNumber"), "5.6") << i;
    EXPECT_EQ(get("GPSLongitude"), "8.25") << i;
    EXPECT_EQ(get("UserComment"), codes[i].comment) << i;
  }
}

TEST(TIFFWrite, IptcAndXmpOfAPageAsExiftoolReadsThem) {
  REQUIRE_EXIFTOOL();
  auto source = Source(ie24RGB, 0);
  TIOParamsVals p;
  p.XMPPacket =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'><xmp:Label>stereo</xmp:Label>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";
  const std::string caption = "left and right";  // 2:120, an odd length so that the LONG count rounds up
  // In the IPTC format a short data set has a 5-byte header, so this one takes 5 + 14 = 19 bytes
  // and the record version 5 + 2 = 7. Their 26 bytes do not fill 7 LONGs of 4 bytes, and the last
  // two bytes are padding.
  p.IPTCInfoList.AddBufferItem(2, 120, int32_t(caption.size()), caption.data());
  TMemoryStream out;
  ASSERT_EQ(Write(out, *source, p), 1);
  testsupport::TempDir dir;
  const std::string dump = DumpOf(out, dir);
  // The IPTC block (26 bytes with its record version) as 7 LONGs, the last one padded.
  EXPECT_NE(dump.find("33723 (0x83bb) LONG (4) 7<"), std::string::npos) << dump;
  const auto tool = exiftool::Fields(exiftool::Run({"-s", "-XMP:Label", "-IPTC:Caption-Abstract", "-Warning"}, dir / "page.tif"));
  // As above, an absent field gives an empty string, which is what the Warning check relies on.
  auto get = [&](const char* name) { return tool.count(name) ? tool.at(name) : std::string(); };
  EXPECT_EQ(get("Label"), "stereo");
  EXPECT_EQ(get("Caption-Abstract"), caption);
  EXPECT_EQ(get("Warning"), "");
}

TEST(TIFFWrite, ProgressBeforeEachRowAndAnAbortStopsAtThatRow) {
  auto source = Source(ie24RGB, 0);
  // The three compressions stand for different ways through the writer: plain rows, LZW rows, and
  // G4, which for an RGB picture is written uncompressed.
  for (uint8_t compression : {itcNone, itcLZW, itcG4Fax}) {
    std::vector<int32_t> seen;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    progress.OnProgress = [&](TObject*, int32_t percent) { seen.push_back(percent); };
    TIOParamsVals p;
    p.TIFFCompression = compression;
    TMemoryStream out;
    EXPECT_EQ(WriteTIFFStream(out, false, source.get(), p, progress), 1);
    std::vector<int32_t> want;
    // Progress is reported ahead of a row and rounded down: for 23 rows that is 0, 4, 8, 13 and so
    // on up to 95. A report of 100 at the end would fail the comparison, as would one left out.
    for (int32_t y = 0; y < kH; ++y) want.push_back(y * 100 / kH);
    EXPECT_EQ(seen, want) << int(compression);

    // Aborted from the progress of row 5: no row after it is begun, and no
    // header is written.
    seen.clear();
    progress.OnProgress = [&](TObject*, int32_t percent) {
      seen.push_back(percent);
      // The sixth call belongs to row 5, since rows count from 0. The flag is set from inside the
      // callback, as a user's cancel would be, and the count of six below shows that the writer
      // looks at it before the next row.
      if (seen.size() == 6) aborting = true;
    };
    aborting = false;
    TMemoryStream cut;
    WriteTIFFStream(cut, false, source.get(), p, progress);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(seen.size(), 6u);
    ASSERT_GE(cut.Size(), 8);
    // As after a failed write, the header's place stays zero, so an aborted page cannot be opened
    // as a TIFF.
    EXPECT_EQ(std::string(static_cast<const char*>(cut.Memory()), 4), std::string(4, '\0')) << int(compression);
  }
}

TEST(TIFFWrite, AnnotationsAndAProfileNotYetAppliedGoWithThePage) {
  if (!testsupport::HaveTool("tiffdump")) GTEST_SKIP() << "libtiff-tools missing";
  REQUIRE_EXIFTOOL();
  const std::string profile = testsupport::ReadFileBytes(testsupport::DataFile("gamma22_v2.icc"));
  auto source = Source(ie24RGB, 0);
  testsupport::TempDir dir;
  // Runs the same page twice, with only the profile's Applied flag changed. The annotations have
  // to be written both times, the profile only while it is not applied.
  for (bool applied : {false, true}) {
    TIOParamsVals p;
    TIEImagingObject& mark = p.GetImagingAnnot()->AddObject();
    mark.Attributes[0] = 3;
    mark.Points = {{1, 2}, {30, 20}};
    p.GetInputICCProfile()->LoadFromBuffer(profile.data(), int32_t(profile.size()));
    p.GetInputICCProfile()->Applied = applied;
    TMemoryStream out;
    ASSERT_EQ(Write(out, *source, p), 1);
    const std::string dump = DumpOf(out, dir);
    // The expected bytes come from the annotation object itself, so the tag's length and, later,
    // the reader's copy are compared with the same serialised form.
    const std::vector<uint8_t> annot = p.ImagingAnnot()->SaveToBuffer();
    EXPECT_NE(dump.find("32932 (0x80a4) BYTE (1) " + std::to_string(annot.size()) + "<"), std::string::npos) << dump;
    // With Applied set, tag 34675 has to be missing altogether, and not merely empty; without it,
    // the count is the full size of the profile file.
    EXPECT_EQ(TagCount(dump, 34675), applied ? "" : std::to_string(profile.size())) << dump;
    const auto tool = exiftool::Fields(exiftool::Run({"-s", "-ProfileDescription", "-Warning"}, dir / "page.tif"));
    EXPECT_EQ(tool.count("ProfileDescription") ? tool.at("ProfileDescription") : "",
              applied ? "" : "Duplexion gamma 2.2 RGB");
    EXPECT_EQ(tool.count("Warning"), 0u);

    // Our reader takes both back as they were.
    TIEBitmap back;
    TIOParamsVals rp;
    out.SetPosition(0);
    ASSERT_TRUE(ReadBack(out, back, rp));
    // Asserted before use, because the next line would follow a null pointer if the reader had
    // found no annotation.
    ASSERT_NE(rp.ImagingAnnot(), nullptr);
    EXPECT_EQ(rp.ImagingAnnot()->SaveToBuffer(), annot);
    // The profile is compared byte for byte and only where it was written; the reader has to keep
    // the raw data and not a re-encoded form.
    if (!applied) {
      ASSERT_NE(rp.InputICCProfile(), nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rp.InputICCProfile()->Raw()),
                            size_t(rp.InputICCProfile()->RawLength())),
                profile);
    }
  }
}

// tiffdump's entry lines of a file, without the directory offsets line.
std::vector<std::string> EntryLines(const fs::path& file) {
  // Keeps the lines that look like tag entries and drops those naming a directory, since these
  // print offsets that change when the file is rewritten. The order of the lines is kept, though
  // the caller searches them one by one.
  std::istringstream in(Dump(file));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.find(") ") != std::string::npos && line.find("Directory") == std::string::npos) lines.push_back(line);
  return lines;
}

TEST(TIFFInject, ExifTagsGoIntoATiffcpFileAndEverythingElseStays) {
  if (!testsupport::HaveTool("tiffcp") || !testsupport::HaveTool("exiftool")) GTEST_SKIP() << "tools missing";
  testsupport::TempDir dir;
  auto source = Source(ie24RGB, 0);
  TIOParamsVals wp;
  wp.TIFFDocumentName = "kept";
  TMemoryStream out;
  ASSERT_EQ(Write(out, *source, wp), 1);
  testsupport::WriteFileBytes(dir / "ours.tif", std::string(static_cast<const char*>(out.Memory()), size_t(out.Size())));
  // tiffcp writes the base file anew, so the injection is tried on a TIFF laid out by another
  // program and not on one of our own.
  ASSERT_TRUE(testsupport::RunSucceeds("tiffcp -c none " + testsupport::ShellQuote((dir / "ours.tif").string()) + " " +
                                       testsupport::ShellQuote((dir / "base.tif").string())));
  const std::vector<std::string> before = EntryLines(dir / "base.tif");

  TIOParamsVals p;
  p.HasExif = true;
  p.ExifMake = "Duplexion";
  p.ExifModel = "Stereo Two";
  p.ExifDateTime = "2026:12:12 10:11:12";
  // 1 / 250 of a second comes back from exiftool as 0.004, and the latitude below as 47 + 30 / 60
  // = 47.5. 33434 is the Exif number of ExposureTime.
  p.SetExifExposureTime(1.0 / 250);
  p.ExifTags.push_back(33434);
  p.ExifGPSVersionID = "2.2.0.0";
  p.ExifGPSLatitudeRef = "N";
  p.ExifGPSLatitude = {47, 30, 0};
  // Without streams the two file names are used; the 0 names the page that receives the tags. The
  // source and destination differ here, so base.tif stays available for the comparison.
  ASSERT_TRUE(InjectTIFFExifTags(nullptr, nullptr, (dir / "base.tif").string(), (dir / "exif.tif").string(), 0, p));

  const auto tool = exiftool::Fields(
      exiftool::Run({"-n", "-s", "-Make", "-Model", "-ModifyDate", "-ExposureTime", "-GPSLatitude", "-Warning"},
                    dir / "exif.tif"));
  EXPECT_EQ(tool.count("Warning"), 0u);
  EXPECT_EQ(tool.count("Make") ? tool.at("Make") : "", "Duplexion");
  EXPECT_EQ(tool.count("Model") ? tool.at("Model") : "", "Stereo Two");
  EXPECT_EQ(tool.count("ModifyDate") ? tool.at("ModifyDate") : "", "2026:12:12 10:11:12");
  EXPECT_EQ(tool.count("ExposureTime") ? tool.at("ExposureTime") : "", "0.004");
  EXPECT_EQ(tool.count("GPSLatitude") ? tool.at("GPSLatitude") : "", "47.5");

  // Every tag that was there stays as it was; the strips move, their bytes do not.
  const std::vector<std::string> after = EntryLines(dir / "exif.tif");
  for (const std::string& line : before) {
    // The new tags can push the pixel data to another place, so this entry alone may change; the
    // strip bytes themselves are compared after the loop.
    if (line.starts_with("StripOffsets")) continue;
    EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
  }
  EXPECT_EQ(testsupport::PilStripBytes(dir / "exif.tif").bytes, testsupport::PilStripBytes(dir / "base.tif").bytes);

  // The same through one stream, in place; a missing page is refused with nothing written.
  TMemoryStream s;
  const std::string base = testsupport::ReadFileBytes(dir / "base.tif");
  s.WriteBuffer(base.data(), int64_t(base.size()));
  s.SetPosition(0);
  // Page 1 does not exist in a file of one page. As source and destination are the same stream, a
  // refusal that came after the first write would already have damaged it, which the comparison of
  // all bytes would show.
  EXPECT_FALSE(InjectTIFFExifTags(&s, &s, "", "", 1, p));
  EXPECT_EQ(std::string(static_cast<const char*>(s.Memory()), size_t(s.Size())), base);
  // Rewinds before each use, because a call leaves the position wherever it stopped and the TIFF
  // is looked for at the current one.
  s.SetPosition(0);
  ASSERT_TRUE(InjectTIFFExifTags(&s, &s, "", "", 0, p));
  s.SetPosition(0);
  TIETIFFHandler back;
  ASSERT_TRUE(back.LoadFromStream(s));
  // Make (271) and the pointer to the Exif IFD (34665) have arrived, and StripOffsets (273) is
  // still there, so the page kept its pixels beside the new tags.
  EXPECT_GE(back.GetTagIndex(0, 271), 0);
  EXPECT_GE(back.GetTagIndex(0, 34665), 0);
  EXPECT_GE(back.GetTagIndex(0, 273), 0);
}

// Runs TagsPixelsAndCopy once for each entry of kRows and names the cases after the entries.
// GoogleTest accepts only letters, digits and underscores here and wants the names to be unique,
// so a new row has to follow both rules.
INSTANTIATE_TEST_SUITE_P(Pages, TIFFWriteTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
