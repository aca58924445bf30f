// Icon and cursor reading: files by Pillow and ImageMagick against Pillow's
// own decoding, the directory and size rules, transparency by depth, and
// directories and images that do not hold what they claim.
#include "imaging/formats/icofilt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "tests/imaging/formats/icotest.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace {

using icotest::Bytes;
using icotest::Dib;
using icotest::Directory;
using icotest::EntryOf;

// Checks the icon and cursor readers by handing them files held in memory and comparing what comes
// back. Most inputs are built byte by byte with icotest, the rest are fixtures; ReadIcon runs one
// reader and returns bitmap, mask and outcome together in a Read. The parameters travel both ways:
// a test sets image index, background or pixel format before the call and finds sizes, depths and
// hot spot in the same object afterwards. Pillow, where installed, judges pixels through
// ExpectPillowPixels; other tests carry their own expected values, and the content tests call the
// two probes directly.
struct Read {
  TIEBitmap bitmap;
  std::unique_ptr<TIEMask> mask;
  pixeltest::Outcome outcome;
};

// Reads the bytes as an icon (or cursor) with the parameters given.
std::unique_ptr<Read> ReadIcon(const Bytes& bytes, TIOParamsVals& params, bool cursor = false, bool preview = false) {
  auto r = std::make_unique<Read>();
  // params is passed on by reference, so whatever the reader stores there reaches the caller. An
  // abort or an exception is recorded in the outcome instead of leaving this function, which lets
  // tests assert on failures too.
  r->outcome = pixeltest::RunReader(bytes, [&](TStream& s, TIECodecProgress& p) {
    (cursor ? ReadCURStream : ReadICOStream)(s, r->bitmap, params, preview, p, r->mask, false);
  });
  return r;
}

// Transparency can arrive in three forms, asked for in this order: the bitmap's alpha channel, the
// separate mask, and with neither of them the pixel counts as opaque. Callers can compare alpha
// without knowing which form the reader chose.
uint8_t AlphaAt(Read& r, int32_t x, int32_t y) {
  if (r.bitmap.HasAlphaChannel()) return r.bitmap.GetAlpha(x, y);
  return r.mask ? uint8_t(r.mask->GetPixel(x, y)) : 255;
}

// The 16-colour palette the built images use.
std::vector<TRGB> Palette16() {
  // The channels still fit a byte at i = 15 (240, 105, 105) and no two entries are equal, so a
  // wrong index shows up as a wrong colour. Entry 7 is {112, 185, 49}.
  std::vector<TRGB> p;
  for (int i = 0; i < 16; ++i) p.push_back(TRGB{uint8_t(i * 16), uint8_t(255 - i * 10), uint8_t(i * 7)});
  return p;
}

// ---- against Pillow ----

// Pillow's reading of the icon entry of our bitmap's size (or of the cursor)
// against our pixels and alpha; colours count only where Pillow's alpha is not 0.
void ExpectPillowPixels(const Bytes& bytes, Read& r, bool cursor) {
  // The script answers with width and height, then four numbers per pixel, row by row from the
  // top, which is the order the loops below read them in. An icon is fetched by size and not by
  // index, so sizes should be unique within a file.
  const char* const oracle = R"PY(
import io
from PIL import Image, IcoImagePlugin
def run(data, arg):
    a = arg.split()
    if a[0] == "ico":
        im = IcoImagePlugin.IcoFile(io.BytesIO(data)).getimage((int(a[1]), int(a[2])))
    else:
        im = Image.open(io.BytesIO(data))
    im = im.convert("RGBA")
    return "%d %d " % im.size + " ".join("%d %d %d %d" % p for p in im.getdata())
)PY";
  const int32_t w = r.bitmap.GetWidth(), h = r.bitmap.GetHeight();
  const std::string arg = cursor ? "cur" : "ico " + std::to_string(w) + " " + std::to_string(h);
  std::istringstream in(imgtest::RunPythonEach(oracle, {{std::string(bytes.begin(), bytes.end()), arg}},
                                               "/usr/bin/python3")[0]);
  // Starting from 0 makes an empty answer fail the size checks below.
  int32_t pw = 0, ph = 0;
  in >> pw >> ph;
  // A failing ASSERT here leaves only this helper; the calling test carries on.
  ASSERT_EQ(w, pw);
  ASSERT_EQ(h, ph);
  int32_t bad = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int pr, pg, pb, pa;
      in >> pr >> pg >> pb >> pa;
      const TRGB got = r.bitmap.GetPixel24(x, y);
      // Under alpha 0 our bitmap may hold the background colour that the reader painted in, which
      // Pillow knows nothing about. Alpha itself has to agree exactly.
      const bool same = AlphaAt(r, x, y) == pa && (pa == 0 || (got.r == pr && got.g == pg && got.b == pb));
      // bad counts each mismatch, but only the first three are reported one by one; the total is
      // checked after the loops.
      if (!same && bad++ < 3) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(bad, 0);
}

struct PillowCase {
  const char* file;
  int32_t index;
  bool cursor;
};

TEST(ICORead, FixturesMatchPillowPixelForPixel) {
  if (!pixeltest::HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  const PillowCase cases[] = {
      {"ico/im_32bit_3sizes.ico", 0, false}, {"ico/im_32bit_3sizes.ico", 1, false},
      {"ico/im_32bit_3sizes.ico", 2, false}, {"ico/im_4bit_16.ico", 0, false},
      {"ico/im_8bit_20x12.ico", 0, false},   {"ico/pil_png_16_32_256.ico", 0, false},
      {"ico/pil_png_16_32_256.ico", 1, false}, {"ico/pil_png_16_32_256.ico", 2, false},
      {"ico/im_cursor_32.cur", 0, true},
  };
  for (const PillowCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.index));
    const Bytes bytes = pixeltest::Fixture(c.file);
    TIOParamsVals params;
    params.ICOImageIndex = c.index;
    auto r = ReadIcon(bytes, params, c.cursor);
    ASSERT_FALSE(r->outcome.aborted);
    ASSERT_FALSE(r->outcome.threw);
    // Pillow is asked for the entry of the size we read, so this compares pixels. Which entry an
    // index selects is checked by the directory tests below.
    ExpectPillowPixels(bytes, *r, c.cursor);
  }
}

// ---- the directory ----

TEST(ICORead, DirectoryListsEveryEntryAndPngEntriesReadThroughThePngReader) {
  TIOParamsVals params;
  params.ICOImageIndex = 2;
  auto r = ReadIcon(pixeltest::Fixture("ico/pil_png_16_32_256.ico"), params);
  ASSERT_FALSE(r->outcome.aborted);
  EXPECT_EQ(r->bitmap.GetWidth(), 256);
  EXPECT_EQ(params.ImageCount(), 3);
  EXPECT_EQ(params.ICOSizes[0], (TIOIconSize{16, 16}));
  EXPECT_EQ(params.ICOSizes[1], (TIOIconSize{32, 32}));
  // Its directory bytes are 0: 256.
  EXPECT_EQ(params.ICOSizes[2], (TIOIconSize{256, 256}));
  // The slot after the last entry holds 0 x 0, so the listed sizes end there.
  EXPECT_EQ(params.ICOSizes[3], (TIOIconSize{0, 0}));
  EXPECT_EQ(params.ICOBitCount[0], 32);
  EXPECT_EQ(params.ICOBitCount[2], 32);
  // Row 0 of the PNG is yellow at half alpha.
  EXPECT_EQ(r->bitmap.GetPixel24(5, 0), (TRGB{0, 255, 255}));
  EXPECT_EQ(r->bitmap.GetAlpha(5, 0), 128);
}

// A side of 256 is stored as 0 in its directory byte. The cases make sure such an entry is neither
// skipped nor misplaced, be it PNG or device-independent, first or between others. The sizes
// within each file differ, so Pillow finds the same picture by size.
TEST(ICORead, EntriesOf256AreChosenByIndexAndListedLikeAnyOther) {
  if (!pixeltest::HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  const Dib small{.width = 16, .height = 16, .bits = 24, .value = [](int32_t x, int32_t) { return uint32_t(x) * 9; }};
  const Dib other{.width = 32, .height = 32, .bits = 24, .value = [](int32_t, int32_t y) { return uint32_t(y) << 8; }};
  struct Case {
    const char* name;
    std::vector<icotest::Entry> entries;
    int32_t index;
    std::vector<int32_t> sides, bitCounts;  // ICOSizes (square) and ICOBitCount as listed
  } const cases[] = {
      {"PNG 256 first", {icotest::Png256Entry(), EntryOf(small)}, 0, {256, 16}, {32, 24}},
      {"32-bit 256 first", {icotest::Dib256Entry(32), EntryOf(small)}, 0, {256, 16}, {32, 24}},
      {"8-bit 256 between", {EntryOf(small), icotest::Dib256Entry(8), EntryOf(other)}, 1, {16, 256, 32}, {24, 8, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = Directory(1, c.entries);
    TIOParamsVals params;
    params.ICOImageIndex = c.index;
    auto r = ReadIcon(file, params);
    ASSERT_FALSE(r->outcome.aborted) << r->outcome.message;
    ASSERT_EQ(r->bitmap.GetWidth(), 256);
    ASSERT_EQ(r->bitmap.GetHeight(), 256);
    ExpectPillowPixels(file, *r, false);
    for (size_t i = 0; i < c.sides.size(); ++i) {
      EXPECT_EQ(params.ICOSizes[i], (TIOIconSize{c.sides[i], c.sides[i]})) << i;
      EXPECT_EQ(params.ICOBitCount[i], c.bitCounts[i]) << i;
    }
  }
}

TEST(ICORead, ADirectoryWithoutTheImageAsked) {
  const Dib d{.width = 4, .height = 4, .bits = 24};
  Bytes emptyIcon = Directory(1, {EntryOf(d)});
  // Offset 4 is the directory's count word. The entry and its image stay in the file, so the count
  // alone is what makes the reader refuse.
  icotest::Set16(emptyIcon, 4, 0);
  Bytes emptyCursor = emptyIcon;
  emptyCursor[2] = 2;
  struct Case {
    const char* name;
    Bytes bytes;
    bool cursor;
    int32_t index;
    const char* reason;
  } const cases[] = {
      {"icon count 0", emptyIcon, false, 0, "lists no image"},
      {"icon index 2 of 2", Directory(1, {EntryOf(d), EntryOf(d)}), false, 2, "image 2 is not in the directory of 2"},
      {"icon index -1", Directory(1, {EntryOf(d)}), false, -1, "image -1 is not in the directory of 1"},
      {"cursor count 0", emptyCursor, true, 0, "lists no image"},
      {"cursor index 1 of 1", Directory(2, {EntryOf(d)}), true, 1, "image 1 is not in the directory of 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParamsVals params;
    // One index goes into both fields so that the same loop serves both readers. Indexes start at
    // 0, so with two entries 2 is the first one out of range.
    params.ICOImageIndex = params.CURImageIndex = c.index;
    auto r = ReadIcon(c.bytes, params, c.cursor);
    EXPECT_TRUE(r->outcome.aborted);
    EXPECT_FALSE(r->outcome.threw);
    EXPECT_NE(r->outcome.message.find(c.reason), std::string::npos) << r->outcome.message;
    EXPECT_TRUE(r->bitmap.IsEmpty());
  }
  // Pillow finds no picture in an empty directory either.
  if (pixeltest::HavePillow()) {
    const char* const oracle = R"PY(
import io
from PIL import Image
def run(data, arg):
    try:
        Image.open(io.BytesIO(data)).load()
        return "opened"
    except Exception:
        return "refused"
)PY";
    EXPECT_EQ(imgtest::RunPythonEach(oracle, {{std::string(emptyIcon.begin(), emptyIcon.end()), ""}},
                                     "/usr/bin/python3")[0],
              "refused");
  }
}

// The directory and the info header can disagree about the size. The header wins, 48 x 48 over the
// directory's 32 x 32, unless it is out of range: 5000 x 20 leaves 32 x 32 in the parameters.
TEST(ICORead, SizeLieIsCorrectedFromTheInfoHeaderBelow2048) {
  struct Case {
    int32_t infoWidth, infoHeight;  // the header's, height not doubled
    int32_t width, height;          // as read
  } const cases[] = {
      {48, 48, 48, 48},    // the directory says 32 x 32
      {32, 32, 32, 32},    // no lie
      {5000, 20, 32, 32},  // a header past 2048 is not believed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.infoWidth);
    // The pixels are built at most 48 wide; only the header field patched below claims 5000, which
    // keeps the file small.
    const Dib d{.width = std::min(c.infoWidth, 48), .height = c.infoHeight, .bits = 24,
                .value = [](int32_t x, int32_t) { return uint32_t(x) * 3; }};
    icotest::Entry e = EntryOf(d);
    // Offset 4 of the image is the info header's width. The height behind it was already written
    // doubled by Build, 96 for 48.
    icotest::Set32(e.data, 4, uint32_t(c.infoWidth));
    e.width = e.height = 32;
    TIOParamsVals params;
    auto r = ReadIcon(Directory(1, {e}), params);
    EXPECT_EQ(params.Width, c.width);
    EXPECT_EQ(params.Height, c.height);
    // For the 5000 case the rows in the file do not fit the 32 x 32 taken, so only its parameters
    // are checked.
    if (c.infoWidth <= 48) {
      EXPECT_FALSE(r->outcome.aborted);
      EXPECT_EQ(r->bitmap.GetWidth(), c.width);
      EXPECT_EQ(r->bitmap.GetPixel24(10, 0), (TRGB{30, 0, 0}));
    }
  }
}

// ---- depths and transparency ----

TEST(ICORead, OneBitMaskedPixelsFollowTheBackground) {
  // Row 0: XOR 0 and 1 under the mask (transparent and inverting), then 0 and 1 opaque.
  Dib d{.width = 4, .height = 1, .bits = 1, .palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}},
        .value = [](int32_t x, int32_t) { return uint32_t(x % 2); },
        .masked = [](int32_t x, int32_t) { return x < 2; }};
  // The four pixels should come out as background, inverted background, 0 and 1. A white
  // background counts as 1 and gives 1, 0, 0, 1; red counts as 0 and gives 0, 1, 0, 1.
  struct Case {
    TRGB background;
    const char* bits;  // as read, 1 white
  } const cases[] = {{TRGB{255, 255, 255}, "1001"}, {TRGB{0, 0, 255}, "0101"}};
  for (const Case& c : cases) {
    TIOParamsVals params;
    params.ICOBackground = c.background;
    auto r = ReadIcon(Directory(1, {EntryOf(d)}), params);
    ASSERT_EQ(r->bitmap.GetPixelFormat(), ie1g);
    const uint8_t row = *static_cast<uint8_t*>(r->bitmap.GetScanline(0));
    std::string got;
    // The highest bit is the leftmost pixel, so "1001" means a row byte whose upper half is 9.
    for (int x = 0; x < 4; ++x) got += (row & (0x80 >> x)) ? '1' : '0';
    EXPECT_EQ(got, c.bits);
    ASSERT_TRUE(r->mask);
    EXPECT_EQ(r->mask->GetPixel(0, 0), 0u);
    EXPECT_EQ(r->mask->GetPixel(3, 0), 255u);
  }
}

TEST(ICORead, PaletteMaskedPixelsTakeTheBackgroundAndAlphaZero) {
  for (int bits : {4, 8}) {
    SCOPED_TRACE(bits);
    Dib d{.width = 5, .height = 3, .bits = bits, .palette = Palette16(),
          .value = [](int32_t x, int32_t y) { return uint32_t(x + y * 5) % 16; },
          .masked = [](int32_t x, int32_t y) { return x == y; }};
    // Build writes just the palette it is given, and the rows follow at once. Padding the 16
    // colours to 256 entries puts the rows where a reader of 8-bit images looks for them.
    if (bits == 8) d.palette.resize(256);
    TIOParamsVals params;
    params.ICOBackground = TRGB{0, 0, 255};  // red
    auto r = ReadIcon(Directory(1, {EntryOf(d)}), params);
    ASSERT_FALSE(r->outcome.aborted);
    ASSERT_EQ(r->bitmap.GetPixelFormat(), ie24RGB);
    ASSERT_TRUE(r->mask);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        // The masked pixels are the diagonal (0, 0), (1, 1) and (2, 2). At (1, 1) the index is 1 +
        // 1 * 5 = 6, yet the background must show instead of entry 6.
        const TRGB want = x == y ? TRGB{0, 0, 255} : Palette16()[size_t((x + y * 5) % 16)];
        EXPECT_EQ(r->bitmap.GetPixel24(x, y), want) << x << "," << y;
        EXPECT_EQ(r->mask->GetPixel(x, y), x == y ? 0u : 255u);
      }
    // A cursor's transparent pixels take CURBackground instead.
    TIOParamsVals cursor;
    cursor.CURBackground = TRGB{0, 255, 0};
    auto c = ReadIcon(Directory(2, {EntryOf(d)}), cursor, true);
    EXPECT_EQ(c->bitmap.GetPixel24(1, 1), (TRGB{0, 255, 0}));
    // This pixel lies off the diagonal and keeps its palette colour: 2 + 1 * 5 = 7.
    EXPECT_EQ(c->bitmap.GetPixel24(2, 1), Palette16()[7]);
    // NativePixelFormat keeps the indexes and the palette.
    TIOParamsVals native;
    native.NativePixelFormat = true;
    auto n = ReadIcon(Directory(1, {EntryOf(d)}), native);
    // 4-bit images are widened to 8-bit indexes too, so the same expectation holds for both
    // depths.
    ASSERT_EQ(n->bitmap.GetPixelFormat(), ie8p);
    EXPECT_EQ(n->bitmap.GetPixelByte(4, 2), (4 + 10) % 16);
    EXPECT_EQ(n->bitmap.GetPaletteColor(3), Palette16()[3]);
  }
}

TEST(ICORead, PaletteIndexBeyondThePaletteGivesEntryZero) {
  // A cursor whose colour count says 4 entries, with index 9 in its pixels.
  Dib d{.width = 2, .height = 1, .bits = 4, .palette = {TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{7, 8, 9}, TRGB{0, 0, 0}},
        .value = [](int32_t x, int32_t) { return x == 0 ? 9u : 1u; }};
  icotest::Entry e = EntryOf(d);
  // EntryOf puts 16 here for 4 bits, but the file holds only 4 palette entries. The count has to
  // say so, or the rows would be looked for 48 bytes too far on.
  e.colors = 4;
  TIOParamsVals params;
  auto r = ReadIcon(Directory(2, {e}), params, true);
  ASSERT_FALSE(r->outcome.aborted);
  EXPECT_EQ(r->bitmap.GetPixel24(0, 0), (TRGB{1, 2, 3}));
  EXPECT_EQ(r->bitmap.GetPixel24(1, 0), (TRGB{4, 5, 6}));
}

TEST(ICORead, AlphaOfThirtyTwoAndTwentyFourBits) {
  // Red is x * 40, green y * 60 and blue 7, and TRGB lists blue first, so pixel (2, 1) must read
  // {7, 60, 80}.
  const auto colour = [](int32_t x, int32_t y) { return uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 7u; };
  const auto andMask = [](int32_t x, int32_t) { return x == 1; };
  // Column x = 1 is the masked one. Real alpha overrides the AND mask, so 0x80 stays 0x80 there.
  // When the alpha bytes are all 0 the AND mask decides instead, giving 0 and 255, and a mask that
  // is cut short is dropped as a whole, leaving the image opaque.
  struct Case {
    const char* name;
    int bits;
    uint32_t alphaByte;  // 32 bits: the fourth byte of every pixel
    int32_t andRows;     // -1 all
    bool hasMask;
    uint8_t alphaMasked, alphaOther;  // at x = 1 and x = 0
  } const cases[] = {
      {"32 real alpha", 32, 0x80, -1, true, 0x80, 0x80},
      {"32 alpha all 0 takes the AND mask", 32, 0, -1, true, 0, 255},
      {"32 alpha all 0, cut AND mask: opaque", 32, 0, 1, false, 255, 255},
      {"24 with AND mask", 24, 0, -1, true, 0, 255},
      {"24 ending after the XOR rows", 24, 0, 0, false, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dib d{.width = 3, .height = 2, .bits = c.bits,
          .value = [&](int32_t x, int32_t y) { return colour(x, y) | c.alphaByte << 24; },
          .masked = andMask, .andRows = c.andRows};
    TIOParamsVals params;
    auto r = ReadIcon(Directory(1, {EntryOf(d)}), params);
    ASSERT_FALSE(r->outcome.aborted);
    EXPECT_EQ(r->bitmap.GetPixel24(2, 1), (TRGB{7, 60, 80}));
    EXPECT_EQ(bool(r->mask), c.hasMask);
    EXPECT_EQ(AlphaAt(*r, 1, 0), c.alphaMasked);
    EXPECT_EQ(AlphaAt(*r, 0, 1), c.alphaOther);
  }
}

TEST(CURRead, ZeroSizeIsTwoFiftySixAndTheMaskAlwaysComesBack) {
  Dib d{.width = 256, .height = 256, .bits = 24, .value = [](int32_t x, int32_t y) { return uint32_t(x ^ y); }};
  icotest::Entry e = EntryOf(d);
  // A size byte cannot hold 256, so 0 stands for it; EntryOf's narrowing to uint8_t gives the same
  // value.
  e.width = e.height = 0;
  e.planes = 11;    // hot spot x
  e.bitCount = 13;  // hot spot y
  TIOParamsVals params;
  auto r = ReadIcon(Directory(2, {e}), params, true);
  ASSERT_FALSE(r->outcome.aborted);
  EXPECT_EQ(r->bitmap.GetWidth(), 256);
  EXPECT_EQ(r->bitmap.GetHeight(), 256);
  EXPECT_EQ(params.CURXHotSpot, 11);
  EXPECT_EQ(params.CURYHotSpot, 13);
  // The directory words of a cursor hold the hot spot, so the depth has to come from the image. It
  // is reported as one sample of 24 bits, unlike the 32-bit icon in the preview test, which gives
  // four samples of 8.
  EXPECT_EQ(params.BitsPerSample, 24);
  EXPECT_EQ(params.SamplesPerPixel, 1);
  // Fully opaque, and still handed back; an icon of the same image is not.
  ASSERT_TRUE(r->mask);
  EXPECT_TRUE(r->mask->Full());
  TIOParamsVals iconParams;
  EXPECT_FALSE(ReadIcon(Directory(1, {EntryOf(d)}), iconParams)->mask);
}

// Resource data has no directory: the image starts at byte 0 and its size can come only from the
// info header, whose height field holds 6 for these 3 rows.
TEST(ICORead, ResourceLayoutReadsOneBareImage) {
  Dib d{.width = 7, .height = 3, .bits = 24, .value = [](int32_t x, int32_t) { return uint32_t(x) * 0x10u; }};
  TIOParamsVals params;
  params.IconResourceData = true;
  auto r = ReadIcon(d.Build(), params);
  ASSERT_FALSE(r->outcome.aborted);
  EXPECT_EQ(r->bitmap.GetWidth(), 7);
  EXPECT_EQ(params.ICOSizes[0], (TIOIconSize{7, 3}));
  // A cursor resource starts with its hot spot.
  Bytes cursor = {2, 0, 1, 0};
  const Bytes image = d.Build();
  // The four bytes are two little-endian words, x = 2 and y = 1, so the info header follows at
  // offset 4.
  cursor.insert(cursor.end(), image.begin(), image.end());
  TIOParamsVals cp;
  cp.IconResourceData = true;
  auto c = ReadIcon(cursor, cp, true);
  ASSERT_FALSE(c->outcome.aborted);
  EXPECT_EQ(cp.CURXHotSpot, 2);
  EXPECT_EQ(cp.CURYHotSpot, 1);
  EXPECT_EQ(c->bitmap.GetHeight(), 3);
}

TEST(ICORead, BitmapFileIsHandedToTheBmpReader) {
  const Bytes bmp = pixeltest::Fixture("bmp_palette4_5x4.bmp");
  TIOParamsVals params;
  auto r = ReadIcon(bmp, params);
  ASSERT_FALSE(r->outcome.aborted);
  EXPECT_EQ(r->bitmap.GetWidth(), 5);
  // The full height of 4 also shows that it was not halved, as an icon's doubled height would be.
  EXPECT_EQ(r->bitmap.GetHeight(), 4);
}

// The same 16-bit file fails in two ways: with an exception when NativePixelFormat is set, and
// with an abort otherwise. A caller that asks for native pixels has to be ready for the exception.
TEST(ICORead, NativeFormatRaisesForOddDepthsAndOthersAbort) {
  Dib d{.width = 2, .height = 2, .bits = 16};
  TIOParamsVals native;
  native.NativePixelFormat = true;
  EXPECT_TRUE(ReadIcon(Directory(1, {EntryOf(d)}), native)->outcome.threw);
  TIOParamsVals plain;
  auto r = ReadIcon(Directory(1, {EntryOf(d)}), plain);
  EXPECT_TRUE(r->outcome.aborted);
  EXPECT_FALSE(r->outcome.threw);
}

TEST(ICORead, PreviewFillsTheParametersOnly) {
  TIOParamsVals params;
  // Entry 1 is 32 pixels wide, so the width checked below shows that a preview follows the index
  // too.
  params.ICOImageIndex = 1;
  auto r = ReadIcon(pixeltest::Fixture("ico/im_32bit_3sizes.ico"), params, false, true);
  EXPECT_FALSE(r->outcome.aborted);
  EXPECT_TRUE(r->bitmap.IsEmpty());
  EXPECT_EQ(params.Width, 32);
  EXPECT_EQ(params.BitsPerSample, 8);
  EXPECT_EQ(params.SamplesPerPixel, 4);
}

// ---- content tests ----

TEST(ICOContent, TestsCheckEveryEntry) {
  // Each image takes 64 bytes (40 header, 16 XOR, 8 AND), so the intact file has 6 + 32 + 128 =
  // 166. Each copy below changes one field.
  Dib d{.width = 2, .height = 2, .bits = 24};
  const Bytes icon = Directory(1, {EntryOf(d), EntryOf(d)});
  struct Case {
    const char* name;
    Bytes bytes;
    bool ico, cur;
  };
  Bytes cursor = icon;
  cursor[2] = 2;
  Bytes reserved = icon;
  // Byte 3 of an entry is reserved. Changing it in the second entry shows that the probe does not
  // stop after the first.
  reserved[6 + 16 + 3] = 1;  // second entry
  Bytes inside = icon;
  icotest::Set32(inside, 6 + 16 + 12, 6 + 16);  // second entry's data inside the directory
  Bytes empty = icon;
  empty[4] = 0;
  Bytes noData = icon;
  icotest::Set32(noData, 6 + 8, 0);
  Bytes many = icon;
  // A directory of 65535 entries would need over a megabyte. The probe refuses the file, while the
  // reader still takes entry 0 from one like it, as the bad input test shows.
  icotest::Set16(many, 4, 65535);
  const Case cases[] = {
      {"icon", icon, true, false},
      {"cursor", cursor, false, true},
      {"22 bytes", Bytes(icon.begin(), icon.begin() + 22), false, false},
      {"reserved byte set", reserved, false, false},
      {"offset inside the directory", inside, false, false},
      {"count 0", empty, false, false},
      {"data size 0", noData, false, false},
      {"count 65535, directory cut", many, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBytesStream s(c.bytes);
    EXPECT_EQ(IsICOStream(s), c.ico);
    // A probe has to put the position back, because the next probe on the same stream starts from
    // there.
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(IsCURStream(s), c.cur);
    EXPECT_EQ(s.Position(), 0);
  }
}

// ---- bad input ----

TEST(ICORead, BrokenFilesAbortOrStopWithoutReadingOutside) {
  // A 22-byte directory, 40 bytes of header, 1024 of palette, 64 of XOR rows and 32 of AND rows
  // make 1182 bytes; the cuts below are measured against this.
  Dib d{.width = 8, .height = 8, .bits = 8, .palette = std::vector<TRGB>(256, TRGB{9, 9, 9})};
  const Bytes good = Directory(1, {EntryOf(d)});
  struct Case {
    const char* name;
    Bytes bytes;
    bool aborted;
  };
  Bytes offsetOut = good;
  // 6 + 12 is the data offset of entry 0. The value lies far past the end but is still positive as
  // a signed 32-bit number.
  icotest::Set32(offsetOut, 6 + 12, 0x7FFFFFF0);
  Bytes overlap = good;
  icotest::Set32(overlap, 6 + 12, 0);  // the image's data is the directory itself
  Bytes many = good;
  icotest::Set16(many, 4, 65535);
  Bytes zero = good;
  icotest::Set16(zero, 4, 0);
  Bytes cut = good;
  // This drops the 32 AND bytes and 30 of the 64 XOR bytes. What is left is 34 bytes: four rows of
  // 8 and two bytes of a fifth.
  cut.resize(good.size() - 8 * 4 - 30);  // the XOR rows end early
  Bytes tiny = good;
  // 100 bytes hold 25 of the 256 palette entries.
  tiny.resize(6 + 16 + 40 + 100);  // inside the palette
  Bytes huge = good;
  icotest::Set32(huge, 6 + 16 + 4, 1500);
  // The header stores the height doubled, so 3000 stands for 1500 rows.
  icotest::Set32(huge, 6 + 16 + 8, 3000);
  huge[6] = huge[7] = 0;  // the directory's bytes say 256: the header decides
  Bytes negative = good;
  icotest::Set32(negative, 6 + 16 + 8, uint32_t(-16));
  negative[7] = 0;
  const Case cases[] = {
      {"offset outside the file", offsetOut, true},
      {"offset 0: data overlapping the directory", overlap, true},
      {"count 65535: entry 0 is still there", many, false},
      {"count 0", zero, true},
      {"XOR rows cut", cut, true},
      {"cut inside the palette", tiny, true},
      {"negative info height", negative, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParamsVals params;
    auto r = ReadIcon(c.bytes, params);
    EXPECT_EQ(r->outcome.aborted, c.aborted);
    EXPECT_FALSE(r->outcome.threw);
  }
  // 1500 x 1500 from 8 x 8 bytes of rows: rows stop where the data does.
  TIOParamsVals params;
  auto r = ReadIcon(huge, params);
  // A row needs 1500 bytes and only 96 are left after the palette, so not even one is complete.
  // The bitmap has its full width all the same, so a caller can find an allocated bitmap after an
  // abort.
  EXPECT_TRUE(r->outcome.aborted);
  EXPECT_EQ(r->bitmap.GetWidth(), 1500);
}

}  // namespace
