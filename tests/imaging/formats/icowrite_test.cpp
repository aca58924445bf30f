// The icon writer: the directory and image sizes recomputed here from the
// kinds, transparency as palette entry 0 and AND bits, files read back by
// Pillow and ImageMagick at every size, and an abort before the last image.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/icofilt.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace {

using pixeltest::Bytes;

// The shift binds before the OR, so bytes 28 00 give 40. Nothing checks bounds: the caller must
// know that at + 1 lies inside the file.
uint32_t LE16(const Bytes& b, size_t at) { return uint32_t(b[at] | b[at + 1] << 8); }
uint32_t LE32(const Bytes& b, size_t at) { return LE16(b, at) | LE16(b, at + 2) << 16; }

// Indexed as (y / 24) * 2 + x / 24, so x = 30, y = 5 takes entry 1, the top-right quadrant. None
// of the colours is black, which palette entry 0 is expected to hold.
const TRGB kColours[4] = {TRGB{200, 40, 10}, TRGB{20, 180, 60}, TRGB{90, 90, 250}, TRGB{255, 255, 255}};

// Four solid quadrants of 48 x 48, the top-left one transparent.
void Quadrants(TIEBitmap& b, bool alpha) {
  b.Allocate(48, 48, ie24RGB);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 48; ++x) b.SetPixel24(x, y, kColours[(y / 24) * 2 + x / 24]);
  if (!alpha) return;
  TIEBitmap* a = b.GetAlphaChannel();
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 48; ++x) a->SetPixelByte(x, y, x < 24 && y < 24 ? 0 : 255);
  a->SetFullyOpaque(false);
}

// Runs the writer into memory and returns the bytes. sizes and bits are parallel lists, one entry
// per image. With abortAfter at -1 the progress handler never aborts, since its count starts at 1;
// a positive value raises the flag on that progress call.
Bytes Write(TIEBitmap& b, const std::vector<TIOIconSize>& sizes, const std::vector<int32_t>& bits,
            TIOParamsVals& params, bool* aborted = nullptr, int32_t abortAfter = -1) {
  TMemoryStream s;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  int32_t images = 0;
  progress.OnProgress = [&](TObject*, int32_t) {
    if (++images == abortAfter) aborting = true;
  };
  WriteICOStream(s, b, params, progress, sizes, bits);
  // The writer can raise this flag itself through progress.Aborting, so it also reports a refusal
  // when abortAfter is unset.
  if (aborted) *aborted = aborting;
  return pixeltest::BytesOf(s);
}

TEST(ICOWrite, DirectoryFieldsOffsetsAndSizesByKind) {
  TIEBitmap source;
  Quadrants(source, true);
  TIOParamsVals params;
  params.SetDpiX(96);
  params.SetDpiY(96);
  const std::vector<TIOIconSize> sizes = {{16, 16}, {32, 32}, {48, 48}, {20, 10}};
  const std::vector<int32_t> bits = {4, 8, 32, 0};  // 0: from 8 x 3 samples, 24 bits
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  const Bytes file = Write(source, sizes, bits, params);
  // Stops the test here if the directory is incomplete, because the reads below index into it
  // unchecked.
  ASSERT_GE(file.size(), 6u + 16 * 4);
  EXPECT_EQ(LE16(file, 0), 0u);
  EXPECT_EQ(LE16(file, 2), 1u);
  EXPECT_EQ(LE16(file, 4), 4u);
  struct Want {
    // The colour count is one byte, which cannot hold 256, so 255 is expected for 8 bits. Palette
    // kinds are expected to leave planes and bit count at 0.
    int32_t bits, colours, planes, bitCount;
  } const want[] = {{4, 16, 0, 0}, {8, 255, 0, 0}, {32, 0, 1, 32}, {24, 0, 1, 24}};
  size_t total = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(i);
    const size_t e = 6 + 16 * i;
    const int32_t w = sizes[i].Width, h = sizes[i].Height, b = want[i].bits;
    EXPECT_EQ(file[e], w);
    EXPECT_EQ(file[e + 1], h);
    EXPECT_EQ(file[e + 2], want[i].colours);
    EXPECT_EQ(LE16(file, e + 4), uint32_t(want[i].planes));
    EXPECT_EQ(LE16(file, e + 6), uint32_t(want[i].bitCount));
    // Four bytes for each of 2^b entries: 64 at 4 bits, 1024 at 8, none above.
    const size_t palette = b <= 8 ? size_t(4) << b : 0;
    // Header, palette, colour rows and AND rows, each row padded to 32 bits. For 20 x 10 at 24
    // bits a colour row takes 60 bytes and an AND row 4, so 40 + 0 + 600 + 40 = 680.
    const size_t bytes = 40 + palette + size_t(h) * ((w * b + 31) / 32 * 4) + size_t(h) * ((w + 31) / 32 * 4);
    EXPECT_EQ(LE32(file, e + 8), bytes);
    const size_t at = LE32(file, e + 12);
    ASSERT_LE(at + 40, file.size());
    EXPECT_EQ(LE32(file, at), 40u);  // an info header
    EXPECT_EQ(LE32(file, at + 4), uint32_t(w));
    // The header's height counts the colour rows and the AND rows together, hence twice the
    // image's.
    EXPECT_EQ(LE32(file, at + 8), uint32_t(2 * h));
    EXPECT_EQ(LE16(file, at + 14), uint32_t(b));
    // Pixels per metre: 96 / 0.0254 is 3779.5, rounded up.
    EXPECT_EQ(LE32(file, at + 24), 3780u);  // 96 dpi
    total += bytes;
  }
  // The images must fill everything behind the directory, with no gap or trailing bytes.
  EXPECT_EQ(total, file.size() - 6 - 16 * sizes.size());
  // The caller's bitmap is as it was.
  EXPECT_EQ(source.GetWidth(), 48);
  EXPECT_EQ(source.GetPixelFormat(), ie24RGB);
}

TEST(ICOWrite, PaletteKindsKeepEntryZeroForTransparency) {
  TIEBitmap source;
  Quadrants(source, true);
  TIOParamsVals params;
  const Bytes file = Write(source, {{16, 16}, {16, 16}}, {4, 8}, params);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const int32_t bits = i == 0 ? 4 : 8;
    const size_t at = LE32(file, 6 + 16 * size_t(i) + 12);
    EXPECT_EQ(LE32(file, at + 40), 0u);  // entry 0 black
    const size_t rows = at + 40 + (size_t(4) << bits);
    const size_t xorLen = size_t((16 * bits + 31) / 32 * 4);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        // Rows are stored bottom-up, so y = 0 is the sixteenth row in the file.
        const uint8_t* row = &file[rows + size_t(15 - y) * xorLen];
        // At 4 bits the left pixel of a pair is the high half of the byte: x = 4 reads row[2] >>
        // 4, x = 5 reads row[2] & 15.
        const int32_t index = bits == 8 ? row[x] : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
        const bool transparent = x < 8 && y < 8;
        // Checked both ways: an opaque pixel that used entry 0 fails as well.
        EXPECT_EQ(index == 0, transparent) << x << "," << y;
        // The AND rows follow all 16 colour rows. Each holds 16 bits padded to 4 bytes, with the
        // leftmost pixel in the top bit.
        const uint8_t andByte = file[rows + 16 * xorLen + size_t(15 - y) * 4 + size_t(x / 8)];
        EXPECT_EQ((andByte & (0x80 >> (x % 8))) != 0, transparent);
      }
  }
}

TEST(ICOWrite, ReadBackByPillowImageMagickAndOurReaderAtEverySize) {
  if (!pixeltest::HavePillow() || !testsupport::HaveTool("identify")) GTEST_SKIP() << "Pillow or ImageMagick missing";
  TIEBitmap source;
  Quadrants(source, true);
  TIOParamsVals params;
  const std::vector<TIOIconSize> sizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}};
  const std::vector<int32_t> bits = {4, 8, 24, 32};
  const Bytes file = Write(source, sizes, bits, params);
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "a.ico", std::string(file.begin(), file.end()));
  const std::string identify =
      testsupport::RunCommand("identify -format '%wx%h\\n' " + testsupport::ShellQuote((dir / "a.ico").string()));
  EXPECT_EQ(identify, "16x16\n24x24\n32x32\n48x48\n");
  // Prints RGBA for each pixel, row by row. Pillow picks the image by its size, so the sizes in
  // the list must differ from one another.
  const char* const oracle = R"PY(
import io
from PIL import IcoImagePlugin
def run(data, arg):
    w = int(arg)
    im = IcoImagePlugin.IcoFile(io.BytesIO(data)).getimage((w, w)).convert("RGBA")
    return " ".join("%d %d %d %d" % p for p in im.getdata())
)PY";
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int32_t w = sizes[i].Width;
    SCOPED_TRACE(w);
    std::istringstream in(imgtest::RunPythonEach(oracle, {{std::string(file.begin(), file.end()), std::to_string(w)}},
                                                 "/usr/bin/python3")[0]);
    TIOParamsVals rp;
    // Our reader picks by position instead, so this index must follow the order of sizes.
    rp.ICOImageIndex = int32_t(i);
    TIEBitmap back;
    std::unique_ptr<TIEMask> mask;
    TBytesStream s(file);
    TIECodecProgress progress;
    ReadICOStream(s, back, rp, false, progress, mask, false);
    ASSERT_EQ(back.GetWidth(), w);
    int32_t bad = 0;
    for (int32_t y = 0; y < w; ++y)
      for (int32_t x = 0; x < w; ++x) {
        int r, g, b, a;
        in >> r >> g >> b >> a;
        const uint8_t ours = mask ? uint8_t(mask->GetPixel(x, y)) : 255;
        const TRGB p = back.GetPixel24(x, y);
        // Colour is compared only where alpha is not 0. bad counts mismatches alone, and only the
        // first three are reported one by one.
        if ((ours != a || (a && (p.r != r || p.g != g || p.b != b))) && bad++ < 3) ADD_FAILURE() << x << "," << y;
      }
    EXPECT_EQ(bad, 0);
    // Inside each quadrant the colour survives resampling and quantizing.
    const TRGB p = back.GetPixel24(w - 2, w - 2);
    EXPECT_EQ(p, kColours[3]);
    EXPECT_EQ(back.GetPixel24(w / 4 * 3, 1), kColours[1]);
    // A missing mask counts as opaque and fails here.
    EXPECT_EQ(mask ? mask->GetPixel(1, 1) : 255u, 0u);
  }
}

TEST(ICOWrite, OneBitKindFromTwoColoursAndFromAOneBitBitmap) {
  TIEBitmap two;
  two.Allocate(8, 8, ie24RGB);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) two.SetPixel24(x, y, x < 4 ? TRGB{0, 0, 200} : TRGB{250, 250, 250});
  TIEBitmap bits;
  bits.Allocate(8, 8, ie1g);
  bits.Fill(0);
  // Left four pixels 0, right four 1: the same picture as the two-colour bitmap.
  for (int32_t y = 0; y < 8; ++y) static_cast<uint8_t*>(bits.GetScanline(y))[0] = 0x0F;
  for (TIEBitmap* b : {&two, &bits}) {
    TIOParamsVals params;
    const Bytes file = Write(*b, {{8, 8}, {8, 8}}, {1, 24}, params);
    // 1 bit: dark left half 0, light right half 1.
    const size_t at = LE32(file, 6 + 12);
    EXPECT_EQ(LE16(file, at + 14), 1u);
    // Behind the header and two palette entries of 4 bytes. The rows are all alike, so their
    // bottom-up order does not matter.
    EXPECT_EQ(file[at + 40 + 8], 0x0F);
    // 24 bits from the same picture: a colour copy.
    const size_t at24 = LE32(file, 6 + 16 + 12);
    EXPECT_EQ(LE16(file, at24 + 14), 24u);
    // Blue byte of the last pixel in the first stored row; 24-bit images have no palette to skip.
    EXPECT_EQ(file[at24 + 40 + 3 * 7], b == &bits ? 255 : 250);
    EXPECT_EQ(b->GetWidth(), 8);
  }
}

TEST(ICOWrite, AbortBeforeTheLastImageWritesNoDirectory) {
  TIEBitmap source;
  Quadrants(source, false);
  TIOParamsVals params;
  bool aborted = false;
  const Bytes file = Write(source, {{16, 16}, {32, 32}, {48, 48}}, {24, 24, 24}, params, &aborted, 1);
  EXPECT_TRUE(aborted);
  ASSERT_GE(file.size(), 6u + 48);
  // Three entries of 16 bytes: their space is in the file but stays zero.
  for (size_t i = 6; i < 6 + 48; ++i) EXPECT_EQ(file[i], 0) << i;
  // Sizes a directory cannot hold are refused.
  bool refused = false;
  // A width of 300 does not fit the entry's single byte. Nothing may be written, and the flag must
  // come from the writer, as no abort is requested here.
  EXPECT_TRUE(Write(source, {{300, 300}}, {24}, params, &refused).empty());
  EXPECT_TRUE(refused);
}

}  // namespace
