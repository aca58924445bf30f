// The BMP reader against Pillow's decoding of files that ImageMagick and
// Pillow write, and against hand-built headers, run-length streams and broken
// files.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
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
#include "tests/imaging/formats/bmptest.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/imaging/formats/writertest.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace {

using bmptest::Bmp;
using bmptest::Put16;
using bmptest::Put32;

// Holds everything one ReadBMPStream call writes to. std::atomic can be neither copied nor moved,
// so a Read can't be either, and the helpers pass it round by unique_ptr. The mask stays null
// unless the reader makes one, and the tests use that to tell whether the file had alpha worth
// keeping.
struct Read {
  std::unique_ptr<TIEBitmap> bitmap = std::make_unique<TIEBitmap>();
  std::unique_ptr<TIEMask> mask;
  TIOParamsVals params;
  std::atomic<bool> aborted{false};
};

// Runs the reader over an in-memory file with the reason for a failure left out: the progress
// object dies on return, so only the aborted flag reaches the caller. A test that needs the
// message calls ReadBMPStream itself.
std::unique_ptr<Read> ReadBytes(const std::string& bytes, bool native = false, bool ignoreAlpha = false,
                                bool preview = false) {
  auto r = std::make_unique<Read>();
  r->params.NativePixelFormat = native;
  TMemoryStream s;
  imgtest::Fill(s, bytes);
  TIECodecProgress progress;
  // The flag lives in the heap object, not in this frame, so its address holds for the whole read
  // and the caller can still look at it afterwards.
  progress.Aborting = &r->aborted;
  ReadBMPStream(s, *r->bitmap, 0, r->params, progress, preview, false, r->mask, ignoreAlpha);
  return r;
}

// Brings the three pixel formats these tests meet to one colour, so that expectations don't depend
// on how the reader stored the picture. A format other than ie1g and ie8p is taken to have rows of
// TRGB. In ie1g the leftmost pixel is the high bit and a set bit is white: x = 10 reads byte 1
// with mask 0x80 >> 2 = 0x20.
TRGB Pixel(TIEBitmap& b, int32_t x, int32_t y) {
  if (b.GetPixelFormat() == ie1g)
    return static_cast<uint8_t*>(b.GetScanline(y))[x / 8] & (0x80 >> x % 8) ? TRGB{255, 255, 255} : TRGB{};
  // The row holds indices here, so the colour comes from the bitmap's own palette, not from
  // params.ColorMap.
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


// The Python script must run first, since it writes src.png, from which convert makes the other
// files. All files are then decoded by Pillow in one call and compared pixel by pixel with our
// reader.
TEST(BmpReader, ToolFilesDecodeAsPillowDoes) {
  if (!testsupport::HaveTool("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "make.py", kMakeSource);
  ASSERT_TRUE(testsupport::RunSucceeds("/usr/bin/python3 " + testsupport::ShellQuote((dir / "make.py").string()) +
                                       " " + testsupport::ShellQuote(dir.Path().string())));
  struct File {
    const char* name;
    const char* convertArgs;  // null: written by Pillow
    // The values expected in BMPVersion and BitsPerSample. The second counts bits of one sample,
    // not of a pixel: the 5-6-5 file has 16 bits a pixel and is expected to give 5, and the 32-bit
    // file gives 8.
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
    // The arguments end with the output format, such as BMP3:, and the quoted path follows without
    // a space, because convert takes the prefix and the path as one word.
    if (f.convertArgs)
      ASSERT_TRUE(testsupport::RunSucceeds("/usr/bin/convert " + testsupport::ShellQuote((dir / "src.png").string()) +
                                           " " + f.convertArgs + testsupport::ShellQuote((dir / f.name).string())));
    // Outside the if, so it runs for Pillow's files too. The order of bytes, and so of truth, has
    // to follow files, because the loop below pairs them by index.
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
        // Only the three colours are taken from Pillow's answer; its alpha is not compared here.
        const int rr = truth[i].pixels[size_t(y * w + x)][0], gg = truth[i].pixels[size_t(y * w + x)][1],
                  bb = truth[i].pixels[size_t(y * w + x)][2];
        const TRGB p = Pixel(*r->bitmap, x, y);
        ASSERT_EQ((std::array<int, 3>{p.r, p.g, p.b}), (std::array<int, 3>{rr, gg, bb})) << x << "," << y;
        // Pillow leaves out the fourth byte of a plain 32-bit file: the
        // alpha is the one written, (x * 20 + y) % 256.
        if (std::string(files[i].name) == "pil32.bmp") {
          // The alphas run from 0 at (0, 0) to 12 x 20 + 10 = 250 at (12, 10), so the modulo never
          // wraps and the picture is neither fully clear nor fully opaque, two cases in which the
          // reader makes no mask.
          ASSERT_TRUE(r->mask);
          ASSERT_EQ(r->mask->GetScanline(y)[x], (x * 20 + y) % 256) << x << "," << y;
        }
      }
    if (std::string(files[i].name) != "pil32.bmp") EXPECT_FALSE(r->mask);
  }
}

// ---- hand-built files -----------------------------------------------------

TEST(BmpReader, HeaderVariantsTopDownAndMasks) {
  // 3 x 2, 16 bits: pixel values chosen so each channel's top bits differ.
  const auto rows16 = [](uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f) {
    // Three 16-bit pixels take 6 bytes and a BMP row is padded to a multiple of 4, hence the zero
    // word after each row. The first three arguments are the first row in the file, which is the
    // bottom row of the picture unless the height is negative.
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
  // The bytes of a pixel are blue, green, red, and TRGB lists its values in the same order: pure
  // red 0x7C00 is expected below as TRGB{0, 0, 255}. Each row has 9 bytes of pixels and 3 of
  // padding.
  for (int i = 0; i < 2; ++i) {
    for (int x = 0; x < 3; ++x) rows24 += std::string{char(10 * x + i), char(100 + x), char(200 + i)};
    rows24 += std::string(3, '\0');
  }
  // The a colours are the row stored first and the b colours the row stored second; the digit is
  // the column. Pixel x = 2 of the second row is 10 x 2 + 1 = 21, 102, 201, which is b2.
  const TRGB a0{0, 100, 200}, a1{10, 101, 200}, a2{20, 102, 200}, b0{1, 100, 201}, b1{11, 101, 201},
      b2{21, 102, 201};
  std::vector<Case> cases;
  // The same pixels behind six header sizes have to give the same picture, and only the reported
  // version changes: 12 gives 2, 40 gives 1, 64 gives 3 and the rest give 0. The height is
  // positive, so the b row comes out on top.
  for (uint32_t hs : {12u, 40u, 64u, 108u, 124u, 56u}) {
    Bmp b;
    b.headerSize = hs;
    b.pixels = rows24;
    cases.push_back({"24 bits", b, hs == 12 ? 2 : hs == 40 ? 1 : hs == 64 ? 3 : 0, {b0, b1, b2, a0, a1, a2}});
  }
  {
    Bmp b;
    // A negative height means the first stored row is the top one, so the a row now leads. The
    // bitmap's height must still be the positive 2.
    b.height = -2;
    b.pixels = rows24;
    cases.push_back({"top-down", b, 1, {a0, a1, a2, b0, b1, b2}});
  }
  {
    // 5-5-5 without masks: each channel v x 255 / 31, so 31 -> 255 and 16 -> 131.
    Bmp b;
    b.bits = 16;
    b.pixels = rows16(0x7C00, 0x03E0, 0x001F, 0x4210, 0x0000, 0x7FFF);
    cases.push_back({"555", b, 1,
                     {TRGB{131, 131, 131}, TRGB{}, TRGB{255, 255, 255}, TRGB{0, 0, 255}, TRGB{0, 255, 0},
                      TRGB{255, 0, 0}}});
  }
  for (uint32_t hs : {40u, 108u}) {
    // 5-6-5: green keeps 6 bits (0x07E0 -> 255, 0x0020 -> 1 x 255 / 63 = 4).
    Bmp b;
    b.headerSize = hs;
    b.bits = 16;
    b.compression = 3;
    b.masks = {0xF800, 0x07E0, 0x001F, 0};
    // A 40-byte header has no room for the masks, so they follow it; the 108-byte header has
    // fields for them. Both layouts must decode alike.
    b.masksAfterHeader = hs == 40;
    b.pixels = rows16(0xF800, 0x07E0, 0x001F, 0x0020, 0x0000, 0xFFFF);
    cases.push_back({"565", b, hs == 40 ? 1 : 0,
                     {TRGB{0, 4, 0}, TRGB{}, TRGB{255, 255, 255}, TRGB{0, 0, 255}, TRGB{0, 255, 0},
                      TRGB{255, 0, 0}}});
  }
  {
    // 8 bits, colours-used 3, an index past the palette reads entry 0.
    Bmp b;
    b.bits = 8;
    b.colorsUsed = 3;
    b.palette = {TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{7, 8, 9}};
    // The fourth byte of each row is padding. The second stored row 2, 9, 1 is the top of the
    // picture, so index 9, past the three entries, is expected at x = 1 as the colour 1, 2, 3 of
    // entry 0.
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
    // The high nibble is the left pixel: 0x12 0x30 gives 1, 2, 3 and an unused 0, then two bytes
    // of padding. The second row 0xF0 0xE0 gives 15, 0, 14 and is the top row.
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
    // The expected colours run row by row from the top: i = 4 is column 1 of row 1.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel(*r->bitmap, i % 3, i / 3), c.want[size_t(i)]) << i;
    // The 12-byte header carries no resolution, so there is nothing to check for it.
    if (c.bmp.headerSize != 12) EXPECT_EQ(r->params.DpiX(), 96);
  }
}

// Covers the two ways of calling the reader that don't give an expanded picture: native format,
// which keeps palette indices, and preview, which fills the parameters and leaves the bitmap at
// width 0.
TEST(BmpReader, NativeAndParametersOnly) {
  Bmp b;
  b.bits = 8;
  b.palette = {TRGB{1, 2, 3}, TRGB{4, 5, 6}};
  b.colorsUsed = 2;
  b.pixels = std::string{0, 1, 1, 0, 1, 0, 0, 0};
  auto r = ReadBytes(b.Bytes(), true);
  ASSERT_EQ(r->bitmap->GetPixelFormat(), ie8p);
  // The bitmap's palette has the full 256 entries an 8-bit index can reach, while params.ColorMap
  // keeps only the 2 colours the file declares.
  EXPECT_EQ(r->bitmap->QuantizerColorCount(), 256);
  // The top row is the second one stored, 1, 0, 0 and a padding byte, so its first index is 1.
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
  // With these constants the braces give a string of exactly the listed bytes, zeros included. In
  // the first case 2,1 is a run of two 1s, 0,3 announces three literal indices 2,3,1 with a byte
  // to make them even, 0,0 ends the line, 5,4 fills the next row and 0,1 ends the picture. In the
  // delta case 0,2,2,1 moves from x = 1 to x = 3 and one row up. A run longer than the row is cut
  // at its edge and does not wrap: of nine 1s, five are kept.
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
    // Compression 1 is the 8-bit run-length code and 2 the 4-bit one. In the 4-bit code a run
    // alternates two indices, so 5, 0x12 gives 12121.
    b.compression = c.bits == 8 ? 1 : 2;
    // Entry i is the grey i, so the green value of a decoded pixel is its index. That lets one
    // comparison serve both the native and the expanded read.
    for (int i = 0; i < (c.bits == 8 ? 256 : 16); ++i) b.palette.push_back(TRGB{uint8_t(i), uint8_t(i), uint8_t(i)});
    b.pixels = c.codes;
    // Each stream is read both ways, because the codes have to land on the same pixels whether
    // indices or colours are stored.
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

// Black and white stay bits (a white-then-black palette inverted so that
// white stays white); any other two colours are kept as colours.
TEST(BmpReader, OneBitWhiteThenBlackIsInverted) {
  // The bitmap's format is the point here: ie1g has no room for colours other than black and
  // white, so white with a dark blue has to come out as ie24RGB.
  struct Case {
    std::vector<TRGB> palette;
    TIEPixelFormat format;
  };
  const std::vector<Case> cases = {
      {{TRGB{255, 255, 255}, TRGB{0, 0, 0}}, ie1g},
      {{TRGB{0, 0, 0}, TRGB{255, 255, 255}}, ie1g},
      {{TRGB{255, 255, 255}, TRGB{0, 0, 200}}, ie24RGB},
  };
  for (const Case& c : cases) {
    Bmp b;
    b.width = 2;
    b.height = 1;
    b.bits = 1;
    b.palette = c.palette;
    b.pixels = std::string{char(0x40), 0, 0, 0};  // pixel 0: index 0, pixel 1: index 1
    auto r = ReadBytes(b.Bytes());
    ASSERT_EQ(r->bitmap->GetPixelFormat(), c.format);
    // Pixel takes a set ie1g bit as white. With white as entry 0 the stored bits 0, 1 therefore
    // have to become 1, 0 in the bitmap for both checks to hold.
    EXPECT_EQ(Pixel(*r->bitmap, 0, 0), c.palette[0]);
    EXPECT_EQ(Pixel(*r->bitmap, 1, 0), c.palette[1]);
  }
}

TEST(BmpReader, ThirtyTwoBitAlpha) {
  // One pixel a row at 4 bytes needs no padding. The alphas are given in file order, so their
  // place in the picture depends on the sign of the height.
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
  // A fourth byte that is 0 everywhere or 255 everywhere counts as no alpha and gives no mask,
  // while a mix of just those two values does give one. With ignoreAlpha set, varied values give
  // none either.
  EXPECT_FALSE(ReadBytes(file({0, 0}, 2))->mask);
  EXPECT_FALSE(ReadBytes(file({255, 255}, 2))->mask);
  EXPECT_TRUE(ReadBytes(file({0, 255}, 2))->mask);
  EXPECT_FALSE(ReadBytes(file({10, 200}, 2), false, true)->mask);
}

// ---- against independent readers ------------------------------------------

// A picture as an independent reader gives it, read from a PAM file: rows top
// first, red, green, blue, alpha (255 where the reader gives no alpha).
struct Truth {
  // A width of 0 stands for a file that could not be decoded; the comparing test checks for it
  // before it looks at the samples.
  int32_t width = 0, height = 0;
  bool hasAlpha = false;
  std::vector<uint8_t> rgba;
};

// Reads the header word by word and widens the samples to four a pixel. Anything unexpected, be it
// another signature, a maximum other than 255, a depth outside 1 to 4 or too few bytes, gives the
// empty Truth.
Truth ParsePam(const std::string& pam) {
  Truth t;
  std::istringstream in(pam);
  std::string word;
  int32_t depth = 0, maxval = 0;
  if (!(in >> word) || word != "P7") return t;
  // Words that match no branch, such as TUPLTYPE and its value, are read and dropped, so the
  // fields may come in a different order.
  while (in >> word && word != "ENDHDR") {
    if (word == "WIDTH") in >> t.width;
    else if (word == "HEIGHT") in >> t.height;
    else if (word == "DEPTH") in >> depth;
    else if (word == "MAXVAL") in >> maxval;
  }
  // The >> operator stops before this newline; left in place it would become the first sample and
  // shift all the others by one byte.
  in.get();  // the newline after ENDHDR
  // A negative size counts as 0, since converting it to size_t would ask for an enormous string.
  const size_t n = size_t(std::max(t.width, 0)) * size_t(std::max(t.height, 0));
  std::string data(n * size_t(std::max(depth, 0)), '\0');
  if (maxval != 255 || depth < 1 || depth > 4 || !in.read(data.data(), std::streamsize(data.size()))) return Truth{};
  t.hasAlpha = depth == 2 || depth == 4;
  for (size_t i = 0; i < n; ++i) {
    const auto* v = reinterpret_cast<const uint8_t*>(data.data()) + i * size_t(depth);
    const bool grey = depth <= 2;
    // Depths 1 and 2 are grey, 3 and 4 are colour, and an even depth has alpha last. A depth 2
    // pixel 90, 128 becomes 90, 90, 90, 128.
    t.rgba.insert(t.rgba.end(), {v[0], grey ? v[0] : v[1], grey ? v[0] : v[2], t.hasAlpha ? v[depth - 1] : uint8_t(255)});
  }
  return t;
}

enum Oracle { kPillow, kMagick, kNetpbm };

// Converts to RGBA only when Pillow finds alpha or transparency in the file. Converting always
// would give depth 4 for every picture, and hasAlpha would no longer say anything.
const char* const kPillowToPam = R"PY(
import io
from PIL import Image
def run(data, arg):
    im = Image.open(io.BytesIO(data))
    alpha = im.mode in ("RGBA", "LA", "PA") or "transparency" in im.info
    im = im.convert("RGBA" if alpha else "RGB")
    head = "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nENDHDR\n" % (im.width, im.height, 4 if alpha else 3)
    return head.encode() + im.tobytes()
)PY";

// Pillow gets the bytes through the script; the other two read in.bmp, written anew for each
// picture. If a program fails, its output doesn't parse and the Truth has width 0. The option
// -depth 8 gives the maximum of 255 that ParsePam insists on, and pamtopam turns the PNM from
// bmptopnm into the P7 form.
Truth DecodeWith(Oracle oracle, const std::string& bytes, const testsupport::TempDir& dir) {
  if (oracle == kPillow) return ParsePam(imgtest::RunPythonEach(kPillowToPam, {{bytes, ""}}, "/usr/bin/python3")[0]);
  const std::string file = testsupport::ShellQuote(dir.Write("in.bmp", bytes).string());
  return ParsePam(testsupport::RunCommand(oracle == kMagick ? "/usr/bin/convert " + file + " -depth 8 pam:- 2>/dev/null"
                                                            : "bmptopnm " + file + " 2>/dev/null | pamtopam"));
}

// Ours in the same form; the alpha of the mask, or of the alpha channel that
// an embedded PNG brings.
Truth Ours(Read& r) {
  Truth t;
  t.width = r.bitmap->GetWidth();
  t.height = r.bitmap->GetHeight();
  t.hasAlpha = r.mask || r.bitmap->HasAlphaChannel();
  for (int32_t y = 0; y < t.height; ++y)
    for (int32_t x = 0; x < t.width; ++x) {
      const TRGB p = Pixel(*r.bitmap, x, y);
      // The mask goes before the bitmap's own alpha channel. With neither, 255 is used, the same
      // filler as in ParsePam, so opaque pictures compare equal.
      const uint8_t a = r.mask ? r.mask->GetScanline(y)[x] : r.bitmap->HasAlphaChannel() ? r.bitmap->GetAlpha(x, y) : 255;
      t.rgba.insert(t.rgba.end(), {p.r, p.g, p.b, a});
    }
  return t;
}

// Pictures made by Pillow for the embedded-stream rows: 5 x 3, as PNG with
// varied alpha and as JPEG.
const char* const kMakeEmbedded = R"PY(
import io
from PIL import Image
def run(data, arg):
    im = Image.new("RGBA", (5, 3))
    im.putdata([(x * 50, y * 100, (x + y) * 30, 255 - x * 40 - y * 7) for y in range(3) for x in range(5)])
    out = io.BytesIO()
    if arg == "png":
        im.save(out, "PNG")
    else:
        im.convert("RGB").save(out, "JPEG", quality=95)
    return out.getvalue()
)PY";

// An odd width leaves a row 2 bytes short of a multiple of 4, so one zero word is added: width 3
// gives 6 + 2 bytes, width 32 needs none. The number of values must be a multiple of the width, or
// the last row goes without its padding.
std::string Rows16(const std::vector<uint32_t>& values, int32_t width) {
  std::string s;
  for (size_t i = 0; i < values.size(); ++i) {
    Put16(s, values[i]);
    if ((i + 1) % size_t(width) == 0 && width % 2) Put16(s, 0);
  }
  return s;
}

// Rows of 32-bit pixels are already multiples of 4 bytes, so the width doesn't matter.
std::string Rows32(const std::vector<uint32_t>& values) {
  std::string s;
  for (uint32_t v : values) Put32(s, v);
  return s;
}

// Colours and alpha as the file's palette, bit fields and embedded streams
// say, compared with Pillow, ImageMagick or netpbm decoding the same file.
TEST(BmpReader, ColoursAsIndependentReadersGiveThem) {
  if (!pixeltest::HavePillow() || !testsupport::HaveTool("/usr/bin/convert") || !testsupport::HaveTool("bmptopnm"))
    GTEST_SKIP() << "Pillow, ImageMagick or netpbm missing";
  testsupport::TempDir dir;
  // Entry 0 is the PNG and entry 1 the JPEG; the two embedded-stream rows below rely on that
  // order.
  const auto embedded = imgtest::RunPythonEach(kMakeEmbedded, {{"", "png"}, {"", "jpeg"}}, "/usr/bin/python3");
  struct Row {
    const char* name;
    Bmp bmp;
    Oracle oracle;
    int32_t bits, samples;  // the parameters that describe the pixels
    // With -1 the palette size is not checked.
    int32_t paletteEntries = -1;
    std::string oracleFile = {};  // the bytes the oracle reads, when not the file itself
    int32_t topBits = 8;          // bits of each sample that must agree
    bool oracleAlpha = true;      // the oracle's alpha (or its absence) is the truth
  };
  std::vector<Row> rows;
  // Starts from the default Bmp and applies the changes, so each row states only what differs from
  // a plain file.
  const auto make = [](auto change) {
    Bmp b;
    change(b);
    return b;
  };
  // 0xB0 is 10110 for the five pixels and 0x40 is 01000; the remaining bits and three bytes are
  // padding. The first entry is blue because TRGB lists blue first.
  rows.push_back({"1 bit, blue and green", make([](Bmp& b) {
                    b.width = 5;
                    b.bits = 1;
                    b.palette = {TRGB{255, 0, 0}, TRGB{0, 255, 0}};
                    b.pixels = std::string{char(0xB0), 0, 0, 0, char(0x40), 0, 0, 0};
                  }),
                  kPillow, 1, 1, 2});
  // One bit can reach only two entries, yet ColorMap has to report all 16 that the file declares.
  rows.push_back({"1 bit, white then black in a table of 16", make([](Bmp& b) {
                    b.width = 5;
                    b.bits = 1;
                    b.colorsUsed = 16;
                    b.palette = {TRGB{255, 255, 255}, TRGB{0, 0, 0}};
                    for (int i = 2; i < 16; ++i) b.palette.push_back(TRGB{uint8_t(i), 9, 9});
                    b.pixels = std::string{char(0xB0), 0, 0, 0, char(0x40), 0, 0, 0};
                  }),
                  kPillow, 1, 1, 16});
  rows.push_back({"16 bits 5-5-5, every level", make([](Bmp& b) {
                    std::vector<uint32_t> v;
                    // Red climbs, green falls, and blue takes every level too because 7 and 32
                    // share no factor. For i = 5 the levels are red 5, green 26 and blue 35 % 32 =
                    // 3.
                    for (uint32_t i = 0; i < 32; ++i) v.push_back(i << 10 | (31 - i) << 5 | (i * 7) % 32);
                    b.width = 32;
                    b.height = 1;
                    b.bits = 16;
                    b.pixels = Rows16(v, 32);
                  }),
                  kPillow, 5, 3});
  rows.push_back({"16 bits 5-6-5 after a 40-byte header, every green level", make([](Bmp& b) {
                    std::vector<uint32_t> v;
                    // Green takes all 64 levels while red and blue go through their 32 twice: i =
                    // 40 gives red 8, green 40, blue 23.
                    for (uint32_t i = 0; i < 64; ++i) v.push_back((i % 32) << 11 | i << 5 | (63 - i) % 32);
                    b.width = 64;
                    b.height = 1;
                    b.bits = 16;
                    b.compression = 3;
                    b.masks = {0xF800, 0x07E0, 0x001F, 0};
                    b.masksAfterHeader = true;
                    b.pixels = Rows16(v, 64);
                  }),
                  kPillow, 5, 3});
  // Pixels of 16 bits don't index the table, but its two entries lie before them and still have to
  // be reported in ColorMap.
  rows.push_back({"16 bits, masks after a 40-byte header, then a colour table", make([](Bmp& b) {
                    b.bits = 16;
                    b.compression = 3;
                    b.colorsUsed = 2;
                    b.palette = {TRGB{1, 2, 3}, TRGB{4, 5, 6}};
                    b.masks = {0xF800, 0x07E0, 0x001F, 0};
                    b.masksAfterHeader = true;
                    b.pixels = Rows16({0xF800, 0x07E0, 0x001F, 0x1234, 0xFFFF, 0x8410}, 3);
                  }),
                  kPillow, 5, 3, 2});
  // The fourth bytes vary, which in a plain 32-bit file would make a mask. Here the alpha mask is
  // 0, so they are to be ignored and three samples reported.
  rows.push_back({"32 bits, masks after a 40-byte header, the fourth byte unused", make([](Bmp& b) {
                    b.bits = 32;
                    b.compression = 3;
                    b.masks = {0xFF0000, 0xFF00, 0xFF, 0};
                    b.masksAfterHeader = true;
                    b.pixels = Rows32({0x0A112233, 0xC8445566, 0x00778899, 0xFFAABBCC, 0x10DDEEFF, 0x80010203});
                  }),
                  kPillow, 8, 3});
  // The masks are listed red, green, blue, alpha. 0x0A112233 is therefore red 0x33, green 0x22,
  // blue 0x11 and alpha 0x0A.
  rows.push_back({"32 bits, 108-byte header, red in the low byte, with alpha", make([](Bmp& b) {
                    b.headerSize = 108;
                    b.bits = 32;
                    b.compression = 3;
                    b.masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
                    b.pixels = Rows32({0x0A112233, 0xC8445566, 0x00778899, 0xFFAABBCC, 0x10DDEEFF, 0x80010203});
                  }),
                  kPillow, 8, 4});
  // Here 0x0A112233 is red 0x0A, green 0x11 and blue 0x22, and the low byte 0x33 belongs to no
  // channel.
  rows.push_back({"32 bits, 124-byte header, red in the high byte, no alpha", make([](Bmp& b) {
                    b.headerSize = 124;
                    b.bits = 32;
                    b.compression = 3;
                    b.masks = {0xFF000000, 0xFF0000, 0xFF00, 0};
                    b.pixels = Rows32({0x0A112233, 0xC8445566, 0x00778899, 0xFFAABBCC, 0x10DDEEFF, 0x80010203});
                  }),
                  kPillow, 8, 3});
  rows.push_back({"32 bits, 56-byte header with its alpha mask", make([](Bmp& b) {
                    b.headerSize = 56;
                    b.bits = 32;
                    b.compression = 3;
                    b.masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
                    b.pixels = Rows32({0x0A112233, 0xC8445566, 0x00778899, 0xFFAABBCC, 0x10DDEEFF, 0x80010203});
                  }),
                  kMagick, 8, 4});
  {
    // Alpha bit fields (compression 6) after a 40-byte header; Pillow reads
    // the same pixels and masks given as compression 3 in a 108-byte header.
    Bmp b;
    b.bits = 32;
    b.compression = 6;
    b.masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    b.masksAfterHeader = true;
    b.pixels = Rows32({0x0A112233, 0xC8445566, 0x00778899, 0xFFAABBCC, 0x10DDEEFF, 0x80010203});
    // Copied before the header is changed, so the pixels and masks of the two files are the same.
    Bmp twin = b;
    twin.compression = 3;
    twin.headerSize = 108;
    twin.masksAfterHeader = false;
    rows.push_back({"32 bits, alpha bit fields after a 40-byte header", b, kPillow, 8, 4, -1, twin.Bytes()});
  }
  {
    // 4-4-4-4: netpbm scales the colours (and gives no alpha); ImageMagick
    // gives the alpha, but each 4-bit value v as 16 v, so only the high
    // nibble can agree with it.
    std::vector<uint32_t> v;
    // Each nibble takes all 16 values, as 5 and 3 share no factor with 16. For i = 3 the pixel is
    // 0xC3F9: alpha 12, red 3, green 15, blue 9.
    for (uint32_t i = 0; i < 16; ++i) v.push_back((15 - i) << 12 | i << 8 | (i * 5) % 16 << 4 | (i * 3) % 16);
    Bmp b = make([&](Bmp& f) {
      f.headerSize = 108;
      f.width = 16;
      f.height = 1;
      f.bits = 16;
      f.compression = 3;
      f.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
      f.pixels = Rows16(v, 16);
    });
    rows.push_back({"16 bits 4-4-4-4, the colours", b, kNetpbm, 4, 4, -1, "", 8, false});
    // Only the top 4 bits are compared: alpha 12 is 192 by ImageMagick's rule and 204 when scaled
    // by 255 / 15, and both give 12 after a shift by 4.
    rows.push_back({"16 bits 4-4-4-4, the alpha", b, kMagick, 4, 4, -1, "", 4});
  }
  // The leftmost pixel sits in the top two bits: 0x1B is 0, 1, 2, 3 and 0xE4 is 3, 2, 1 with one
  // unused pair, as the width is 7.
  rows.push_back({"2 bits", make([](Bmp& b) {
                    b.width = 7;
                    b.bits = 2;
                    b.palette = {TRGB{255, 0, 0}, TRGB{0, 255, 0}, TRGB{0, 0, 255}, TRGB{200, 100, 50}};
                    b.pixels = std::string{char(0x1B), char(0xE4), 0, 0, char(0x93), char(0x6C), 0, 0};
                  }),
                  kNetpbm, 2, 1, 4});
  // The oracle gets the bare PNG instead of the BMP around it. The header's bit count is 0, so the
  // 8 bits and 4 samples have to come from the stream.
  rows.push_back({"a PNG stream for the pixels (compression 5)", make([&](Bmp& b) {
                    b.width = 5;
                    b.height = 3;
                    b.bits = 0;
                    b.compression = 5;
                    b.pixels = embedded[0];
                  }),
                  kPillow, 8, 4, -1, embedded[0]});
  // All 8 bits are compared, so the JPEG has to decode to exactly the values Pillow gets.
  rows.push_back({"a JPEG stream for the pixels (compression 4)", make([&](Bmp& b) {
                    b.width = 5;
                    b.height = 3;
                    b.bits = 0;
                    b.compression = 4;
                    b.pixels = embedded[1];
                  }),
                  kPillow, 8, 3, -1, embedded[1]});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string bytes = row.bmp.Bytes();
    const Truth truth = DecodeWith(row.oracle, row.oracleFile.empty() ? bytes : row.oracleFile, dir);
    // Keeps a picture the oracle could not read from being blamed on our reader.
    ASSERT_GT(truth.width, 0) << "the independent reader did not decode the file";
    auto r = ReadBytes(bytes);
    ASSERT_FALSE(r->aborted);
    const Truth ours = Ours(*r);
    ASSERT_EQ(ours.width, truth.width);
    ASSERT_EQ(ours.height, truth.height);
    // Shifts away the low bits that need not agree: 8 top bits drop nothing, 4 drop the low
    // nibble.
    const int32_t drop = 8 - row.topBits;
    for (size_t i = 0; i < truth.rgba.size(); ++i) {
      // Every fourth sample is the alpha, left out where the oracle doesn't report it.
      if (i % 4 == 3 && !row.oracleAlpha) continue;
      EXPECT_EQ(ours.rgba[i] >> drop, truth.rgba[i] >> drop)
          << "pixel " << i / 4 % size_t(truth.width) << "," << i / 4 / size_t(truth.width) << " sample " << i % 4;
    }
    if (row.oracleAlpha) EXPECT_EQ(ours.hasAlpha, truth.hasAlpha);
    EXPECT_EQ(r->params.BitsPerSample, row.bits);
    EXPECT_EQ(r->params.SamplesPerPixel, row.samples);
    if (row.paletteEntries >= 0) EXPECT_EQ(int32_t(r->params.ColorMap.size()), row.paletteEntries);
    // A parameters-only read describes the picture the same way.
    auto preview = ReadBytes(bytes, false, true, true);
    // This read also has ignoreAlpha set, and the sample count still has to include the alpha
    // channel.
    EXPECT_FALSE(preview->aborted);
    EXPECT_EQ(preview->params.Width, truth.width);
    EXPECT_EQ(preview->params.BitsPerSample, row.bits);
    EXPECT_EQ(preview->params.SamplesPerPixel, row.samples);
  }
}

// A load that decodes nothing fails with a reason, instead of a blank picture.
TEST(BmpReader, LoadsThatDecodeNothingFail) {
  struct Row {
    const char* name;
    uint16_t bits;
    uint32_t compression;
    std::string pixels;
    const char* reason;  // words of the message
  };
  const std::string rows24(24, 'x');
  // The short PNG is given with its length, 18, because it contains zero bytes that would
  // otherwise end the string. It has the 8-byte signature, the chunk length and name, and 2 of the
  // 13 bytes of IHDR.
  const std::vector<Row> rows = {
      {"bit count 300", 300, 0, rows24, "bit count 300"},
      {"bit count 0 without a stream", 0, 0, rows24, "bit count 0"},
      {"bit count 64", 64, 0, rows24, "bit count 64"},
      {"1 bit with RLE8", 1, 1, rows24, "compression 1"},
      {"8 bits with RLE4", 8, 2, rows24, "compression 2"},
      {"16 bits with compression 1", 16, 1, rows24, "compression 1"},
      {"compression 7", 24, 7, rows24, "compression 7"},
      {"compression 4 that holds no JPEG", 0, 4, rows24, "JPEG"},
      {"compression 5 that holds no PNG", 0, 5, rows24, "PNG"},
      {"compression 5, a PNG cut short", 0, 5, std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18), "PNG"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bmp b;
    b.bits = row.bits;
    b.compression = row.compression;
    b.pixels = row.pixels;
    // The preview has to fail as well, so these faults must be noticed without relying on the
    // pixels being decoded.
    for (bool preview : {false, true}) {
      // Repeats the steps of ReadBytes because progress has to stay alive here: the abort message
      // is read from it after the call.
      auto r = std::make_unique<Read>();
      TMemoryStream s;
      imgtest::Fill(s, b.Bytes());
      TIECodecProgress progress;
      progress.Aborting = &r->aborted;
      ReadBMPStream(s, *r->bitmap, 0, r->params, progress, preview, false, r->mask, false);
      EXPECT_TRUE(r->aborted) << "preview " << preview;
      EXPECT_NE(progress.AbortMessage().find(row.reason), std::string::npos) << progress.AbortMessage();
    }
  }
}

// Broken files end in the abort flag or unfilled rows; never a crash, a read
// outside the data or an allocation the data cannot back.
TEST(BmpReader, BadInputAbortsOrLeavesRowsUnfilled) {
  struct Case {
    const char* name;
    std::string bytes;
    bool aborts;
  };
  // Makes a 4 x 3 picture of 24 bits, 12 bytes a row and 36 in all, and then lets the case spoil
  // one thing.
  const auto with = [](auto change) {
    Bmp b;
    b.width = 4;
    b.height = 3;
    b.pixels = std::string(36, 'x');
    change(b);
    return b.Bytes();
  };
  const std::string good = with([](Bmp&) {});
  // The headers take 14 + 40 bytes, so cuts at 10 and 30 fall inside them and abort, while a cut
  // at 60 leaves 6 bytes of pixels and must not. INT32_MIN has no positive counterpart in 32 bits,
  // so it can't simply be negated like other top-down heights.
  std::vector<Case> cases = {
      {"empty", "", true},
      {"not BM", "XM" + good.substr(2), true},
      {"file header cut", good.substr(0, 10), true},
      {"info header cut", good.substr(0, 30), true},
      {"rows cut", good.substr(0, 60), false},
      {"width 0", with([](Bmp& b) { b.width = 0; }), true},
      {"negative width", with([](Bmp& b) { b.width = -4; }), true},
      {"huge width", with([](Bmp& b) { b.width = 0x7FFFFFFF; }), true},
      {"huge height", with([](Bmp& b) { b.height = 0x7FFFFFFF; }), true},
      {"lowest height", with([](Bmp& b) { b.height = INT32_MIN; }), true},
      {"colours used above 256", with([](Bmp& b) { b.colorsUsed = 100000; b.bits = 8; }), false},
      {"bit count 0", with([](Bmp& b) { b.bits = 0; }), true},
      {"bit count 2", with([](Bmp& b) { b.bits = 2; }), false},
      {"bit count 64", with([](Bmp& b) { b.bits = 64; }), true},
      {"bit fields with 24 bits", with([](Bmp& b) { b.compression = 3; b.masksAfterHeader = true; }), false},
      {"16 bits, compression 5 without a PNG", with([](Bmp& b) { b.bits = 16; b.compression = 5; }), true},
      {"rle8 without end", with([](Bmp& b) { b.bits = 8; b.compression = 1; b.pixels = std::string{3, 1, 0}; }),
       false},
  };
  // Bytes 10 to 13 hold the offset of the pixels, low byte first. Changing the lower two makes it
  // 0xFFF0 = 65520, far beyond the 90 bytes of the file, and that aborts, unlike rows that are
  // merely cut short.
  std::string offsetPastEnd = good;
  offsetPastEnd[10] = char(0xF0);
  offsetPastEnd[11] = char(0xFF);
  cases.push_back({"offset past the end", offsetPastEnd, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ReadBytes(c.bytes);
    // Where no abort is expected, the check is that the reader returns normally; the pixels are
    // not looked at.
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
    // Width 0 shows that the bitmap was never sized, so the refusal came before the pixels were
    // set up.
    EXPECT_EQ(r->bitmap->GetWidth(), 0);
  }
}

}  // namespace
