/*
 * Tests the conversions between TIEBitmap and packed DIBs, which hold a 40-byte header, an
 * optional colour table or masks, and rows padded to four bytes. Source bytes are either assembled
 * by hand with DibHeader and Quad or exported with _CopyBitmaptoDIBEx. Import passes them to
 * DIBToIEBitmap, which returns the DIB's bit count, or 0 when it refuses the block. Results are
 * compared with Pattern images, with formulas worked out here, or with what Pillow decodes. The
 * last tests draw a DIB into a TIEDibbitmap, apply gamma to a block in place and swap 48-bit
 * channels.
 */
#include "imaging/core/iedib.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iedebuglog.h"
#include "imaging/core/iedibbitmap.h"
#include "imaging/core/ieprocutils.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace {

// Little-endian bytes, as a DIB stores them. Going through uint32_t keeps the shifts defined for
// negative values: -2 becomes FE FF FF FF.
std::string I32(int32_t v) {
  const uint32_t u = uint32_t(v);
  return {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}
// The inverse of I32. The top byte is widened to unsigned before the shift, since 0x80 or more
// moved into bit 31 would overflow an int.
int32_t At32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// A BITMAPINFOHEADER; fourcc-coded compressions pass the code as `compression`.
std::string DibHeader(int32_t width, int32_t height, int32_t bits, uint32_t compression = 0, uint32_t colorsUsed = 0) {
  // Planes is 1; the image size, both resolutions and the count of important colours are 0. The
  // explicit length 2 keeps the zero byte that a plain C string would end at.
  return I32(40) + I32(width) + I32(height) + std::string("\x01\x00", 2) + std::string{char(bits), 0} +
         I32(int32_t(compression)) + I32(0) + I32(0) + I32(0) + I32(int32_t(colorsUsed)) + I32(0);
}
// Takes red first but stores blue, green, red and a zero reserved byte, the order of a colour
// table entry.
std::string Quad(uint8_t r, uint8_t g, uint8_t b) { return {char(b), char(g), char(r), 0}; }
// The first character goes into the lowest byte, so I32 writes the code into the header in reading
// order.
uint32_t FourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) | uint8_t(s[1]) << 8 | uint8_t(s[2]) << 16 | uint32_t(uint8_t(s[3])) << 24;
}

// The block's bytes, from its movable handle; the handle is freed.
std::string Take(win::HGLOBAL h) {
  // The block owns the handle and frees it on return, after the bytes have been copied out. A
  // handle without data gives an empty string, which the callers' size checks then catch.
  TIEGlobalBlock block(h);
  TIEGlobalLock lock(block.Get());
  if (!lock.Data()) return {};
  return std::string(reinterpret_cast<const char*>(lock.Data()), size_t(lock.Size()));
}

// Imports from an exact-size heap copy, so that a read past the block is caught.
int32_t Import(const std::string& dib, TIEBitmap& bitmap) {
  auto copy = std::make_unique<uint8_t[]>(dib.size() + 1);
  std::memcpy(copy.get(), dib.data(), dib.size());
  return DIBToIEBitmap(copy.get(), int64_t(dib.size()), bitmap);
}

// A BMP file: the 14-byte file header in front of the packed DIB.
std::string BmpFile(const std::string& dib) {
  // Reads the bit count at offset 14 and the colours used at offset 32 to find where the rows
  // start. A used count of 0 means a full table: 1 bit gives 2 entries and an offset of 62, while
  // 4 bits with 5 colours used gives 74. Bit-field masks are not counted, so the DIB must be plain
  // BI_RGB.
  const int32_t bits = uint8_t(dib[14]);
  const uint32_t used = uint32_t(At32(reinterpret_cast<const uint8_t*>(dib.data()) + 32));
  const int32_t table = bits <= 8 ? 4 * int32_t(used ? used : 1u << bits) : 0;
  return std::string("BM") + I32(int32_t(14 + dib.size())) + I32(0) + I32(14 + 40 + table) + dib;
}

// Reads a pixel as a colour whatever the format, so that one comparison serves them all. In ie1g
// the leftmost pixel is the highest bit and a set bit is white: x = 10 tests 0x20 in byte 1. ie8p
// goes through the palette.
TRGB Pixel(TIEBitmap& b, int32_t x, int32_t y) {
  switch (b.GetPixelFormat()) {
    case ie1g:
      return (static_cast<uint8_t*>(b.GetScanline(y))[x >> 3] & (0x80 >> (x & 7))) ? TRGB{255, 255, 255} : TRGB{};
    case ie8g: {
      const uint8_t v = b.GetPixelByte(x, y);
      return TRGB{v, v, v};
    }
    case ie8p:
      return b.GetPaletteColor(b.GetPixelByte(x, y));
    default:
      return b.GetPixel24(x, y);
  }
}

// A 13 x 5 image whose pixels all differ in the format's terms.
std::unique_ptr<TIEBitmap> Pattern(TIEPixelFormat format) {
  // A width of 13 leaves spare room in the rows: 3 unused bits at 1 bit per pixel, and 39 bytes
  // padded to 40 at 24 bits.
  auto b = TIEBitmap::CreateSized(13, 5, format);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 13; ++x) {
      // The value wraps at 256, as at (12, 4), where 368 becomes 112, yet no two of the 65
      // positions share one.
      const uint8_t v = uint8_t(x * 17 + y * 41);
      switch (format) {
        case ie1g:
          // Only sets bits, so it needs the new image to start black.
          if ((x + y) % 3 == 0) static_cast<uint8_t*>(b->GetScanline(y))[x >> 3] |= uint8_t(0x80 >> (x & 7));
          break;
        case ie8g:
        case ie8p:
          b->SetPixelByte(x, y, v);
          break;
        case ie24RGB:
          b->SetPixel24(x, y, TRGB{v, uint8_t(255 - v), uint8_t(x * 9)});
          break;
        default:  // ieCMYK: only black ink, so the 24-bit copy is exact gray
          std::memcpy(static_cast<uint8_t*>(b->GetScanline(y)) + 4 * x, std::string{char(255), char(255), char(255), char(v)}.data(), 4);
          break;
      }
    }
  // Blue is i, green i / 2 and red 255 - i. The export test works out the same entries for ie8p,
  // so the two must change together.
  if (format == ie8p)
    for (int32_t i = 0; i < 256; ++i) b->SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)});
  return b;
}

}  // namespace

// ---- export -----------------------------------------------------------------------------------------

TEST(CopyBitmapToDIB, HeaderTableAndRowsForEveryFormatAndRectangle) {
  // The bit count and table size expected in the block, not those of the image: ieCMYK is exported
  // as 24 bits without a table.
  struct Format {
    TIEPixelFormat format;
    int32_t bits;
    int32_t tableEntries;
  } formats[] = {{ie1g, 1, 2}, {ie8g, 8, 256}, {ie8p, 8, 256}, {ie24RGB, 24, 0}, {ieCMYK, 24, 0}};
  // The right and bottom edges are exclusive, and 0 there stands for the image's own edge. So 3,
  // 1, 10, 4 gives 7 x 3 pixels, and 5, 2, 0, 0 gives 8 x 3.
  struct Rect {
    const char* name;
    int32_t x1, y1, x2, y2;
    int32_t left, top, w, h;  // what the block holds
  } rects[] = {
      {"whole image by zeros", 0, 0, 0, 0, 0, 0, 13, 5},
      {"inner rectangle", 3, 1, 10, 4, 3, 1, 7, 3},
      {"zero right and bottom from an inner corner", 5, 2, 0, 0, 5, 2, 8, 3},
      {"partly outside: clipped", -4, -2, 40, 3, 0, 0, 13, 3},
      {"last column only", 12, 0, 13, 5, 12, 0, 1, 5},
  };
  for (const Format& f : formats)
    for (const Rect& r : rects) {
      SCOPED_TRACE(std::string(r.name) + ", format " + std::to_string(int(f.format)));
      auto image = Pattern(f.format);
      // The expected colours come from a copy, so the image itself reaches the export in its own
      // format. For ieCMYK the copy is converted first, since the block holds 24-bit pixels.
      std::unique_ptr<TIEBitmap> truth = TIEBitmap::CreateCopy(image.get());
      if (f.format == ieCMYK) truth->ConvertToFormat(ie24RGB);
      const std::string dib = Take(_CopyBitmaptoDIBEx(*image, r.x1, r.y1, r.x2, r.y2, 96, 300));
      // Rounds up to whole 32-bit words: 13 pixels of 24 bits are 312 bits, hence 10 words or 40
      // bytes; at 1 bit they take 4 bytes.
      const int64_t rowBytes = (int64_t(r.w) * f.bits + 31) / 32 * 4;
      const size_t pixels = 40 + size_t(f.tableEntries) * 4;
      // At least this size, as the block may be larger than its contents. Checked before the reads
      // below, which would otherwise run past the string.
      ASSERT_GE(dib.size(), pixels + size_t(rowBytes) * r.h);
      const auto* p = reinterpret_cast<const uint8_t*>(dib.data());
      EXPECT_EQ(At32(p), 40);
      EXPECT_EQ(At32(p + 4), r.w);
      EXPECT_EQ(At32(p + 8), r.h);  // positive: bottom-up
      EXPECT_EQ(p[12] | p[13] << 8, 1);
      EXPECT_EQ(p[14] | p[15] << 8, f.bits);
      EXPECT_EQ(At32(p + 16), 0);                                  // BI_RGB
      EXPECT_EQ(At32(p + 20), 0);                                  // image size left 0
      // 96 * 39.3700787 is 3779.53, so rounding instead of truncating would give 3780. The value
      // for 300 dpi, 11811.02, is the same either way.
      EXPECT_EQ(At32(p + 24), int32_t(std::trunc(96 * 39.3700787)));  // 3779, truncated
      EXPECT_EQ(At32(p + 28), 11811);                              // 300 dpi
      // 0 colours used means the full table for the depth, so the 256 entries must be present
      // although the header does not count them.
      EXPECT_EQ(At32(p + 32), 0);
      for (int32_t i = 0; i < f.tableEntries; ++i) {
        TRGB c{};
        uint8_t reserved = 0;
        // The white entry of the 1-bit table carries 255 in its reserved byte as well; the other
        // tables have 0 there.
        if (f.format == ie1g) {
          c = i ? TRGB{255, 255, 255} : TRGB{};
          reserved = i ? 255 : 0;
        } else if (f.format == ie8g) {
          c = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
        } else {
          c = TRGB{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)};
        }
        ASSERT_EQ(std::string(dib, 40 + 4 * size_t(i), 4), (std::string{char(c.b), char(c.g), char(c.r), char(reserved)})) << i;
      }
      for (int32_t y = 0; y < r.h; ++y) {
        // Rows are stored bottom-up, so with three rows image row 0 lies two rows past the start
        // of the pixels.
        const uint8_t* row = p + pixels + rowBytes * (r.h - 1 - y);
        for (int32_t x = 0; x < r.w; ++x) {
          const TRGB want = Pixel(*truth, r.left + x, r.top + y);
          if (f.bits == 1) {
            // Rectangles starting at column 3 or 5 do not begin on a byte boundary, so the export
            // has to shift bits: pixel 0 of the inner rectangle is bit 3 of the source byte,
            // counted from the left.
            ASSERT_EQ((row[x >> 3] >> (7 - (x & 7))) & 1, want.r ? 1 : 0) << x << "," << y;
          } else if (f.bits == 8) {
            // Compares the stored bytes and not colours: palette indexes must come through
            // unchanged, next to the table checked above.
            ASSERT_EQ(row[x], image->GetPixelByte(r.left + x, r.top + y)) << x << "," << y;
          } else {
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(row) + 3 * x, 3),
                      (std::string{char(want.b), char(want.g), char(want.r)}))
                << x << "," << y;
          }
        }
        // Bits past the width and the padding are zero.
        const int64_t used = (int64_t(r.w) * f.bits + 7) / 8;
        // 13 % 8 is 5, so 0xFF >> 5 is 0x07: the three low bits of the last byte lie past the
        // width.
        if (f.bits == 1 && r.w % 8) ASSERT_EQ(row[used - 1] & (0xFF >> (r.w % 8)), 0) << y;
        for (int64_t i = used; i < rowBytes; ++i) ASSERT_EQ(row[i], 0) << y;
      }
    }
}

// Covers a rectangle of no width, one to the right of the image, one above it, one with its edges
// reversed and an image without pixels. A reversed rectangle is not turned round, and a negative
// bottom edge does not stand for the image's edge as 0 does.
TEST(CopyBitmapToDIB, EmptyOrOutsideRectanglesGiveNoBlock) {
  auto image = Pattern(ie24RGB);
  EXPECT_EQ(_CopyBitmaptoDIBEx(*image, 5, 1, 5, 3, 96, 96), nullptr);
  EXPECT_EQ(_CopyBitmaptoDIBEx(*image, 20, 0, 30, 5, 96, 96), nullptr);
  EXPECT_EQ(_CopyBitmaptoDIBEx(*image, 0, -9, 5, -1, 96, 96), nullptr);
  EXPECT_EQ(_CopyBitmaptoDIBEx(*image, 7, 0, 3, 5, 96, 96), nullptr);
  TIEBitmap empty;
  EXPECT_EQ(_CopyBitmaptoDIBEx(empty, 0, 0, 0, 0, 96, 96), nullptr);
}

// The 14-byte file header in front makes the block a BMP file, which Pillow
// must decode to the source's pixels.
TEST(CopyBitmapToDIB, PillowReadsTheSourcePixels) {
  if (!testsupport::HavePil()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  testsupport::TempDir dir;
  const TIEPixelFormat formats[] = {ie1g, ie8g, ie8p, ie24RGB};
  std::vector<std::filesystem::path> files;
  std::vector<std::unique_ptr<TIEBitmap>> images;
  for (TIEPixelFormat f : formats) {
    images.push_back(Pattern(f));
    files.push_back(dir / ("f" + std::to_string(int(f)) + ".bmp"));
    // Starting at column 2 and row 1 leaves 11 x 4 pixels, and makes the 1-bit export shift its
    // rows.
    testsupport::WriteFileBytes(files.back(), BmpFile(Take(_CopyBitmaptoDIBEx(*images.back(), 2, 1, 0, 0, 200, 200))));
  }
  const std::vector<testsupport::PilPicture> pics = testsupport::PilDecodeFiles(files);
  for (size_t i = 0; i < pics.size(); ++i) {
    SCOPED_TRACE(files[i].filename().string());
    ASSERT_TRUE(pics[i].ok) << pics[i].error;
    ASSERT_EQ(pics[i].width, 11);
    ASSERT_EQ(pics[i].height, 4);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 11; ++x) {
        // Adds the rectangle's corner back, since the picture's pixel (0, 0) is the source's (2,
        // 1).
        const TRGB want = Pixel(*images[i], x + 2, y + 1);
        const uint8_t* got = pics[i].Rgba(x, y);
        ASSERT_EQ((std::vector<int>{got[0], got[1], got[2]}), (std::vector<int>{want.r, want.g, want.b})) << x << "," << y;
      }
  }
}

TEST(CopyBitmapToDIB, WritesItsStepsToTheDebugLog) {
  testsupport::TempDir dir;
  const std::string log = (dir / "log.txt").string();
  IESetDebugLogFileName(log);
  auto cmyk = Pattern(ieCMYK);
  TIEGlobalBlock block(_CopyBitmaptoDIBEx(*cmyk, 0, 0, 2, 3, 96, 96));
  // Switched off before the first assertion, so a failure here cannot leave the log on for later
  // tests.
  IESetDebugLogFileName("");
  ASSERT_NE(block.Get(), nullptr);
  const std::string text = testsupport::ReadFileBytes(log);
  // 2 x 3 at 24 bits: rows of 8 bytes, no table, 44 more.
  const char* const expected[] = {
      ": _CopyBitmaptoDIBEx: begin\n",
      ": _CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit and recurse\n",
      ": _CopyBitmaptoDIBEx: begin\n",
      ": _CopyBitmaptoDIBEx: allocate 68 bytes\n",
      ": _CopyBitmaptoDIBEx: ie24RGB\n",
  };
  // Each search starts behind the previous match, so the lines must appear in this order and the
  // second "begin" must be a line of its own. It comes from the recursion on the 24-bit copy.
  size_t at = 0;
  for (const char* line : expected) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
    at = found + 1;
  }
}

// ---- import -----------------------------------------------------------------------------------------

// Pillow writes the BMP files (its own depths: 1, 8, 24 and 32 bits) and
// decodes them; the library reads the same bytes without the file header.
TEST(DIBToIEBitmap, ReadsWhatPillowWritesAsPillowDecodesIt) {
  if (!testsupport::HavePil()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  // Returns the DIB's length in four bytes, then the DIB, then the RGB bytes Pillow decodes from
  // the finished file, top row first. A width of 11 leaves padding to skip at 1, 8 and 24 bits.
  const std::string source = R"PY(
import io
from PIL import Image
def run(data, mode):
    w, h = 11, 6
    im = Image.new("RGBA", (w, h))
    im.putdata([((x * 23) % 256, (y * 40 + x) % 256, (x * y * 7) % 256, 255) for y in range(h) for x in range(w)])
    if mode == "1":
        im = im.convert("L").point(lambda v: 255 if v > 100 else 0).convert("1", dither=Image.Dither.NONE)
    elif mode == "P":
        im = im.convert("RGB").quantize(colors=40)
    elif mode != "RGBA":
        im = im.convert(mode)
    out = io.BytesIO()
    im.save(out, "BMP")
    dib = out.getvalue()[14:]
    decoded = Image.open(io.BytesIO(out.getvalue())).convert("RGB").tobytes()
    return len(dib).to_bytes(4, "little") + dib + decoded
)PY";
  const char* const modes[] = {"1", "L", "P", "RGB", "RGBA"};
  // Grey and palette pictures are both stored with 8 bits per pixel, so both take the colour table
  // path.
  const int32_t bits[] = {1, 8, 8, 24, 32};
  std::vector<imgtest::PythonJob> jobs;
  for (const char* m : modes) jobs.push_back({"", m});
  const std::vector<std::string> out = imgtest::RunPythonEach(source, jobs, "/usr/bin/python3");
  for (size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(modes[i]);
    ASSERT_GE(out[i].size(), 4u);
    const size_t n = size_t(At32(reinterpret_cast<const uint8_t*>(out[i].data())));
    const std::string dib = out[i].substr(4, n), rgb = out[i].substr(4 + n);
    TIEBitmap b;
    ASSERT_EQ(Import(dib, b), bits[i]);
    // Only a 1-bit DIB keeps its depth in the image. The others become 24-bit, with 8-bit indexes
    // resolved through the table, while the return value still names the depth of the DIB.
    ASSERT_EQ(b.GetPixelFormat(), bits[i] == 1 ? ie1g : ie24RGB);
    ASSERT_EQ(b.GetWidth(), 11);
    ASSERT_EQ(b.GetHeight(), 6);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 11; ++x) {
        const TRGB got = Pixel(b, x, y);
        const size_t k = (size_t(y) * 11 + size_t(x)) * 3;
        ASSERT_EQ((std::vector<int>{got.r, got.g, got.b}),
                  (std::vector<int>{uint8_t(rgb[k]), uint8_t(rgb[k + 1]), uint8_t(rgb[k + 2])}))
            << x << "," << y;
      }
  }
}

// Layouts Pillow does not write: a 4-bit DIB (odd width, so the last pixel is
// a high nibble; a five-entry table) made here and decoded by Pillow, and a
// top-down 24-bit one.
TEST(DIBToIEBitmap, FourBitAndTopDownAgainstPillow) {
  if (!testsupport::HavePil()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  // With five colours used the rows start at 40 + 20 = 60 bytes; a reader that assumed all 16
  // entries would look for them at 104.
  const std::string table = Quad(10, 20, 30) + Quad(200, 0, 0) + Quad(0, 200, 0) + Quad(0, 0, 200) + Quad(255, 255, 255);
  // 3 x 2; stored bottom-up: bottom row (3, 4, 1), top row (0, 1, 2).
  const std::string four = DibHeader(3, 2, 4, 0, 5) + table + std::string("\x34\x10\0\0", 4) + std::string("\x01\x20\0\0", 4);
  // A negative height means the first stored row is the top one. Each row is 6 bytes of pixels in
  // blue, green, red order plus 2 of padding.
  std::string topDown = DibHeader(2, -2, 24);
  topDown += std::string("\x01\x02\x03\x04\x05\x06\0\0", 8) + std::string("\x07\x08\x09\x0A\x0B\x0C\0\0", 8);
  testsupport::TempDir dir;
  const std::vector<std::filesystem::path> files = {dir / "four.bmp", dir / "topdown.bmp"};
  testsupport::WriteFileBytes(files[0], BmpFile(four));
  testsupport::WriteFileBytes(files[1], BmpFile(topDown));
  const std::vector<testsupport::PilPicture> pics = testsupport::PilDecodeFiles(files);
  const std::string dibs[] = {four, topDown};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(files[i].filename().string());
    ASSERT_TRUE(pics[i].ok) << pics[i].error;
    TIEBitmap b;
    ASSERT_EQ(Import(dibs[i], b), i ? 24 : 4);
    ASSERT_EQ(b.GetWidth(), pics[i].width);
    ASSERT_EQ(b.GetHeight(), pics[i].height);
    for (int32_t y = 0; y < b.GetHeight(); ++y)
      for (int32_t x = 0; x < b.GetWidth(); ++x) {
        const TRGB got = b.GetPixel24(x, y);
        const uint8_t* want = pics[i].Rgba(x, y);
        EXPECT_EQ((std::vector<int>{got.r, got.g, got.b}), (std::vector<int>{want[0], want[1], want[2]})) << x << "," << y;
      }
  }
}

TEST(DIBToIEBitmap, BitFieldsBy565MasksAndFiveFiveFiveByDefault) {
  // Pure red, green and blue at full intensity, and one mixed value: the
  // formula's shifts give 31 -> 248 and 63 -> 252.
  const uint16_t words[] = {0xF800, 0x07E0, 0x001F, 0x8A52};
  std::string rows;
  // Each 16-bit pixel is stored low byte first.
  for (uint16_t w : words) rows += std::string{char(w & 0xFF), char(w >> 8)};
  const std::string masks = I32(0xF800) + I32(0x07E0) + I32(0x001F);
  TIEBitmap b;
  // The three masks take 12 bytes between header and rows, in the order red, green, blue. Rows
  // read from right behind the header would give the masks as pixels.
  ASSERT_EQ(Import(DibHeader(4, 1, 16, 3) + masks + rows, b), 16);
  for (int32_t x = 0; x < 4; ++x) {
    const uint32_t v = words[x];
    // The fields are shifted up without filling the low bits. 0x8A52 gives blue 0x12 << 3 = 144,
    // green 0x240 >> 3 = 72 and red 0x88 = 136.
    const TRGB want{uint8_t((v & 0x1F) << 3), uint8_t((v & 0x7E0) >> 3), uint8_t((v & 0xF800) >> 8)};
    EXPECT_EQ(b.GetPixel24(x, 0), want) << x;
  }
  // BI_RGB at 16 bits is 5-5-5: 0x7C00 is full red.
  TIEBitmap c;
  // The second pixel is 0x03E0, the five green bits, which also give 31 << 3 = 248.
  ASSERT_EQ(Import(DibHeader(2, 1, 16) + std::string("\x00\x7C\xE0\x03", 4), c), 16);
  EXPECT_EQ(c.GetPixel24(0, 0), (TRGB{0, 0, 248}));
  EXPECT_EQ(c.GetPixel24(1, 0), (TRGB{0, 248, 0}));
  // 32 bits with bit fields: the masks are skipped, bytes read blue, green, red.
  TIEBitmap d;
  ASSERT_EQ(Import(DibHeader(1, 1, 32, 3) + masks + std::string("\x01\x02\x03\x04", 4), d), 32);
  EXPECT_EQ(d.GetPixel24(0, 0), (TRGB{1, 2, 3}));
}

TEST(DIBToIEBitmap, EightBitIndexPastTheTableIsBlack) {
  TIEBitmap b;
  // The rows hold indexes 1, 0 and 5 for a table of two entries. Without a bounds check, entry 5
  // would be read from bytes 60 to 63 of a 52-byte block.
  ASSERT_EQ(Import(DibHeader(3, 1, 8, 0, 2) + Quad(9, 9, 9) + Quad(200, 100, 50) + std::string("\x01\x00\x05\x00", 4), b), 8);
  EXPECT_EQ(b.GetPixel24(0, 0), (TRGB{50, 100, 200}));
  EXPECT_EQ(b.GetPixel24(1, 0), (TRGB{9, 9, 9}));
  EXPECT_EQ(b.GetPixel24(2, 0), (TRGB{0, 0, 0}));
}

TEST(DIBToIEBitmap, OneBitKeepsWhiteAsOne) {
  // Left half 0, right half 1. An ie1g image has no colour table to say which bit is white, so
  // when entry 0 is the white one the import has to invert the bits, turning 0x0F into 0xF0.
  const std::string rows = std::string("\x0F\0\0\0", 4);
  TIEBitmap blackFirst, whiteFirst;
  ASSERT_EQ(Import(DibHeader(8, 1, 1) + Quad(0, 0, 0) + Quad(255, 255, 255) + rows, blackFirst), 1);
  ASSERT_EQ(Import(DibHeader(8, 1, 1) + Quad(255, 255, 255) + Quad(0, 0, 0) + rows, whiteFirst), 1);
  EXPECT_EQ(*static_cast<uint8_t*>(blackFirst.GetScanline(0)), 0x0F);
  EXPECT_EQ(*static_cast<uint8_t*>(whiteFirst.GetScanline(0)), 0xF0);
}

namespace {

// The YUV formula evaluated here: y = (Y - 16) * 1.164, u = U - 128, v = V - 128.
TRGB Yuv(int y, int u, int v) {
  // Rounds and clamps each channel to 0..255. Y 16, U 90, V 240 gives red 178.75, which becomes
  // 179, while blue at -76.7 and green at -76.2 become 0.
  const double yy = (y - 16) * 1.164, uu = u - 128, vv = v - 128;
  auto c = [](double x) { return uint8_t(std::clamp(std::nearbyint(x), 0.0, 255.0)); };
  return TRGB{c(yy + 2.018 * uu), c(yy - 0.813 * vv - 0.391 * uu), c(yy + 1.596 * vv)};
}

}  // namespace

TEST(DIBToIEBitmap, YUY2AndI420FromKnownSamples) {
  // YUY2, 4 x 2: Y0 U Y1 V per two pixels. Positive height: the first data row is the top row.
  const int ys[2][4] = {{16, 235, 81, 145}, {41, 170, 210, 60}};
  // Two neighbouring pixels share one U and one V, which is why the expected colours below use x /
  // 2.
  const int us[2][2] = {{90, 200}, {128, 54}}, vs[2][2] = {{240, 110}, {34, 128}};
  std::string yuy2;
  for (int r = 0; r < 2; ++r)
    for (int g = 0; g < 2; ++g)
      yuy2 += std::string{char(ys[r][2 * g]), char(us[r][g]), char(ys[r][2 * g + 1]), char(vs[r][g])};
  for (int32_t sign : {1, -1}) {
    TIEBitmap b;
    ASSERT_EQ(Import(DibHeader(4, 2 * sign, 16, FourCC("YUY2")) + yuy2, b), 16);
    ASSERT_EQ(b.GetHeight(), 2);
    for (int r = 0; r < 2; ++r)
      for (int x = 0; x < 4; ++x) {
        // With a negative height the first data row lands at the bottom, the reverse of the rule
        // for RGB rows.
        const int row = sign > 0 ? r : 1 - r;
        EXPECT_EQ(b.GetPixel24(x, row), Yuv(ys[r][x], us[r][x / 2], vs[r][x / 2])) << sign << ": " << x << "," << r;
      }
  }
  // I420, 4 x 2: the Y plane, then U and V planes of 2 x 1.
  std::string i420;
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 4; ++x) i420 += char(ys[r][x]);
  // One U and one V serve a 2 x 2 square, so both image rows use us[0] and vs[0]. The data is 8 +
  // 2 + 2 = 12 bytes, which is 12 bits a pixel.
  i420 += std::string{char(us[0][0]), char(us[0][1]), char(vs[0][0]), char(vs[0][1])};
  TIEBitmap p;
  ASSERT_EQ(Import(DibHeader(4, 2, 12, FourCC("I420")) + i420, p), 12);
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.GetPixel24(x, r), Yuv(ys[r][x], us[0][x / 2], vs[0][x / 2])) << x << "," << r;
}

TEST(DIBToIEBitmap, BadBlocksGiveZeroAndLeaveTheImage) {
  const std::string rows24(24, '\0');
  // Some cases aim at arithmetic: 2^31 colours times 4 wraps to 0 in 32 bits, -2^31 cannot be
  // negated, and the huge size overflows 64 bits. The case with 257 colours carries all its data,
  // 1028 bytes of table and a 4-byte row, so only the count can be the reason to refuse it.
  struct Case {
    const char* name;
    std::string dib;
  } cases[] = {
      {"shorter than a header", DibHeader(1, 1, 24).substr(0, 39)},
      {"header size below 40", DibHeader(1, 1, 24).replace(0, 4, I32(12)) + std::string(4, '\0')},
      {"header size past the block", DibHeader(1, 1, 24).replace(0, 4, I32(400)) + std::string(4, '\0')},
      {"zero width", DibHeader(0, 1, 24) + std::string(4, '\0')},
      {"negative width", DibHeader(-3, 1, 24) + std::string(12, '\0')},
      {"zero height", DibHeader(1, 0, 24) + std::string(4, '\0')},
      {"height -2^31", DibHeader(1, INT32_MIN, 24) + std::string(4, '\0')},
      {"bit count 0", DibHeader(1, 1, 0) + std::string(4, '\0')},
      {"bit count 2", DibHeader(1, 1, 2) + std::string(16, '\0')},
      {"bit count 64", DibHeader(1, 1, 64) + std::string(8, '\0')},
      {"2^31 colours used", DibHeader(1, 1, 8, 0, 0x80000000u) + std::string(1028, '\0')},
      {"257 colours used", DibHeader(1, 1, 8, 0, 257) + std::string(1032, '\0')},
      {"colour table past the block", DibHeader(1, 1, 8) + std::string(100, '\0')},
      {"rows past the block", DibHeader(3, 2, 24) + std::string(16, '\0')},
      {"bit-field masks past the block", DibHeader(1, 1, 16, 3) + std::string(8, '\0')},
      {"24 bits with bit fields", DibHeader(2, 2, 24, 3) + std::string(12, '\0') + rows24},
      {"32 bits run-length", DibHeader(1, 1, 32, 1) + std::string(4, '\0')},
      {"unknown four-character code", DibHeader(2, 2, 16, FourCC("ABCD")) + std::string(8, '\0')},
      {"YUY2 rows past the block", DibHeader(4, 4, 16, FourCC("YUY2")) + std::string(16, '\0')},
      {"YUV code with bit count 0", DibHeader(4, 4, 0, FourCC("YUY2")) + std::string(64, '\0')},
      {"huge size", DibHeader(0x7FFFFFFF, 0x7FFFFFFF, 32) + std::string(64, '\0')},
  };
  for (const Case& c : cases) {
    // Starts from a filled image so that a block refused too late, after the image was resized or
    // cleared, shows up.
    auto b = TIEBitmap::CreateSized(3, 3, ie8g);
    b->Fill(77);
    EXPECT_EQ(Import(c.dib, *b), 0) << c.name;
    EXPECT_EQ(b->GetPixelFormat(), ie8g) << c.name;
    EXPECT_EQ(b->GetWidth(), 3) << c.name;
    EXPECT_EQ(b->GetPixelByte(1, 1), 77) << c.name;
  }
  TIEBitmap b;
  EXPECT_EQ(DIBToIEBitmap(static_cast<win::HGLOBAL>(nullptr), b), 0);
  EXPECT_EQ(DIBToIEBitmap(nullptr, 100, b), 0);
}

TEST(DIBToIEBitmap, SeparateRowsAndMovableBlocks) {
  // The rows handed in replace those after the header, and are checked alike.
  const std::string header = DibHeader(2, 1, 24);
  const std::string rows = std::string("\x01\x02\x03\x04\x05\x06\0\0", 8);
  TIEBitmap b;
  ASSERT_EQ(DIBToIEBitmap(header.data(), int64_t(header.size()), b, rows.data(), int64_t(rows.size())), 24);
  EXPECT_EQ(b.GetPixel24(1, 0), (TRGB{4, 5, 6}));
  // 5 bytes are fewer than the 8 that one padded row needs, so the separate rows are refused as
  // well.
  EXPECT_EQ(DIBToIEBitmap(header.data(), int64_t(header.size()), b, rows.data(), 5), 0);
  // A movable block round trip: export, import, same pixels.
  auto image = Pattern(ie24RGB);
  TIEGlobalBlock block(_CopyBitmaptoDIBEx(*image, 0, 0, 0, 0, 96, 96));
  TIEBitmap back;
  ASSERT_EQ(DIBToIEBitmap(block.Get(), back), 24);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 13; ++x) ASSERT_EQ(back.GetPixel24(x, y), image->GetPixel24(x, y)) << x << "," << y;
}

// ---- drawing into a DIB bitmap ------------------------------------------------------------------------

TEST(DrawDIBToDibBitmap, DrawsTheWholeDIBAtItsSize) {
  const std::string table = Quad(0, 0, 0) + Quad(250, 10, 20);
  // 3 x 2 8-bit, bottom row (1, 0, 1), top row (0, 1, 0).
  const std::string dib = DibHeader(3, 2, 8, 0, 2) + table + std::string("\x01\x00\x01\0", 4) + std::string("\x00\x01\x00\0", 4);
  TIEDibbitmap target;
  // Returns the depth of the DIB, 8, although the target is allocated with 24 bits.
  ASSERT_EQ(DrawDIBToDibBitmap(dib.data(), int64_t(dib.size()), target), 8);
  ASSERT_EQ(target.GetWidth(), 3);
  ASSERT_EQ(target.GetHeight(), 2);
  ASSERT_EQ(target.GetBitCount(), 24);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      const auto* p = static_cast<const uint8_t*>(target.GetScanline(y)) + 3 * x;
      // The two stored rows form a chequerboard. Swapping them would invert it, so a wrong row
      // order cannot pass.
      const bool set = (x + y) % 2 == 1;
      EXPECT_EQ((std::vector<int>{p[2], p[1], p[0]}), set ? (std::vector<int>{250, 10, 20}) : (std::vector<int>{0, 0, 0}))
          << x << "," << y;
    }
  // A 1-bit DIB gives a 1-bit target; a block short of its rows draws nothing.
  const std::string mono = DibHeader(8, 1, 1) + Quad(0, 0, 0) + Quad(255, 255, 255) + std::string("\xA5\0\0\0", 4);
  TIEDibbitmap bilevel;
  ASSERT_EQ(DrawDIBToDibBitmap(mono.data(), int64_t(mono.size()), bilevel), 1);
  EXPECT_EQ(bilevel.GetBitCount(), 1);
  EXPECT_EQ(*static_cast<const uint8_t*>(bilevel.GetScanline(0)), 0xA5);
  // The missing byte is only padding, but the last row must still be there at its full padded
  // length.
  EXPECT_EQ(DrawDIBToDibBitmap(mono.data(), int64_t(mono.size()) - 1, bilevel), 0);
}

// ---- gamma --------------------------------------------------------------------------------------------

TEST(GammaCorrectDIB, TwentyFourBitRowsGoThroughTheTable) {
  // The table from the formula: round((i / 255)^(1 / gamma) * 255), ties to even.
  for (double gamma : {0.5, 1.0, 2.0, 2.2}) {
    const std::vector<uint8_t> t = IEGammaTable(gamma);
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(t[size_t(i)], uint8_t(std::clamp(std::nearbyint(std::pow(i / 255.0, 1 / gamma) * 255), 0.0, 255.0)))
          << gamma << ": " << i;
  }
  // A fixed value beside the formula: 64 / 255 is 0.251, its root 0.501, and times 255 that is
  // 127.75, rounded to 128.
  EXPECT_EQ(IEGammaTable(2.0)[64], 128);
  auto image = TIEBitmap::CreateSized(3, 2, ie24RGB);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) image->SetPixel24(x, y, TRGB{uint8_t(64 + x), uint8_t(10 * y), 200});
  TIEGlobalBlock block(_CopyBitmaptoDIBEx(*image, 0, 0, 0, 0, 96, 96));
  // Changes the block's rows in place. The image it was exported from stays as it was and supplies
  // the expected values below.
  GammaCorrectDIB(block.Get(), 2.0);
  TIEBitmap back;
  ASSERT_EQ(DIBToIEBitmap(block.Get(), back), 24);
  const std::vector<uint8_t> t = IEGammaTable(2.0);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      const TRGB c = image->GetPixel24(x, y);
      EXPECT_EQ(back.GetPixel24(x, y), (TRGB{t[c.b], t[c.g], t[c.r]})) << x << "," << y;
    }
  // Gamma 1 changes nothing; an 8-bit DIB is left alone.
  TIEGlobalBlock same(_CopyBitmaptoDIBEx(*image, 0, 0, 0, 0, 96, 96));
  // Exported a second time because Take frees the handle it reads, and `same` is still needed for
  // the gamma call.
  const std::string before = Take(_CopyBitmaptoDIBEx(*image, 0, 0, 0, 0, 96, 96));
  GammaCorrectDIB(same.Get(), 1.0);
  // Release gives up ownership, since Take frees the handle itself; passing Get() would free it
  // twice.
  EXPECT_EQ(Take(same.Release()), before);
  auto gray = Pattern(ie8g);
  TIEGlobalBlock grayBlock(_CopyBitmaptoDIBEx(*gray, 0, 0, 0, 0, 96, 96));
  const std::string grayBefore = Take(_CopyBitmaptoDIBEx(*gray, 0, 0, 0, 0, 96, 96));
  GammaCorrectDIB(grayBlock.Get(), 2.0);
  EXPECT_EQ(Take(grayBlock.Release()), grayBefore);
}

TEST(SwapRBRow48, ExchangesFirstAndThirdWord) {
  uint16_t row[6] = {1, 2, 3, 0x1234, 0x5678, 0x9ABC};
  // The count is in pixels of three words. Whole words change places and the bytes inside them
  // keep their order; the second pixel proves the step from one to the next.
  SwapRBRow48(row, 2);
  EXPECT_EQ((std::vector<uint16_t>(row, row + 6)), (std::vector<uint16_t>{3, 2, 1, 0x9ABC, 0x5678, 0x1234}));
}
