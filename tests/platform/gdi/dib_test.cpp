// Bitmaps and DIBs: row layout, orientation, format conversion, colour tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/support/surface_png.h"

using namespace win;
using testsupport::TestCanvas;

namespace {

// Makes a DIB section that the caller must delete, and stores the address of its pixels in bits. A
// positive h gives a bottom-up bitmap. The table must fit bmiColors, as the copy does not check;
// an empty one leaves biClrUsed at 0.
HBITMAP MakeDib(int w, int h, int bpp, void** bits, const std::vector<RGBQUAD>& table = {}) {
  BITMAPINFO256 bi{};
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biBitCount = WORD(bpp);
  bi.bmiHeader.biClrUsed = DWORD(table.size());
  std::copy(table.begin(), table.end(), bi.bmiColors);
  return CreateDIBSection(nullptr, bi.get(), DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

TEST(Dib, RowsArePaddedToFourBytes) {
  for (int bpp : {1, 4, 8, 16, 24, 32})
    for (int w = 1; w <= 33; ++w) {
      void* bits = nullptr;
      HBITMAP b = MakeDib(w, 3, bpp, &bits);
      ASSERT_NE(b, nullptr);
      DIBSECTION ds{};
      ASSERT_EQ(GetObject(b, sizeof ds, &ds), int(sizeof ds));
      // The bits of a row are rounded up to whole 32-bit units. One pixel at 24 bits gives (24 +
      // 31) / 32 * 4 = 4 bytes. At 1 bit, width 32 still fits in 4 bytes and width 33 needs 8,
      // which is why the loop runs to 33.
      int want = (w * bpp + 31) / 32 * 4;
      EXPECT_EQ(ds.dsBm.bmWidthBytes, want) << bpp << " bpp, width " << w;
      EXPECT_EQ(ds.dsBmih.biSizeImage, DWORD(want * 3));
      EXPECT_EQ(ds.dsBm.bmBits, bits);
      EXPECT_EQ(ds.dsBm.bmBitsPixel, bpp);
      BITMAP bm{};
      // The size passed chooses the structure: a DIB section answers both to the full DIBSECTION
      // and to the plain BITMAP.
      EXPECT_EQ(GetObject(b, sizeof bm, &bm), int(sizeof bm));
      EXPECT_EQ(bm.bmWidth, w);
      DeleteObject(b);
    }
  // Device bitmaps pad their rows to two bytes.
  HBITMAP ddb = CreateBitmap(9, 2, 1, 1, nullptr);
  BITMAP bm{};
  GetObject(ddb, sizeof bm, &bm);
  // Nine pixels of 1 bit need 2 bytes, where a DIB row would take 4. The pixels of a device bitmap
  // are not exposed, so bmBits is null.
  EXPECT_EQ(bm.bmWidthBytes, 2);
  EXPECT_EQ(bm.bmBits, nullptr);
  DeleteObject(ddb);
}

TEST(Dib, BottomUpStoresTheBottomRowFirstTopDownTheTopRow) {
  for (int sign : {1, -1}) {
    BITMAPINFO256 bi{};
    bi.bmiHeader.biWidth = 2;
    // The sign of the height sets the row order: positive stores the bottom row first, negative
    // the top row.
    bi.bmiHeader.biHeight = 3 * sign;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, bi.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    auto* px = static_cast<uint32_t*>(bits);
    // Picture row 0 is the third stored row when bottom-up, which is index 2 rows * 2 pixels = 4,
    // and index 0 when top-down. The stored value has red in its high byte, the reverse of a
    // COLORREF.
    EXPECT_EQ(px[sign > 0 ? 2 * 2 : 0], 0x010203u) << sign;
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
  }
}

TEST(Dib, SetDIBitsAndGetDIBitsRoundTripEveryFormat) {
  // A 5 x 3 picture in 16 colours so that every format can hold it exactly.
  const std::vector<RGBQUAD> table = {{0, 0, 0, 0},     {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
                                      {128, 0, 0, 0},   {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
                                      {128, 128, 128, 0}, {0, 0, 255, 0}, {0, 255, 0, 0},   {0, 255, 255, 0},
                                      {255, 0, 0, 0},   {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
  // Steps through the table so that neighbours differ: pixel (4, 2) takes entry (12 + 10) % 16 =
  // 6.
  auto colourAt = [&](int x, int y) { return table[size_t((x * 3 + y * 5) % 16)]; };
  TestCanvas ref(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      RGBQUAD q = colourAt(x, y);
      ref.At(x, y) = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    }
  for (int bpp : {4, 8, 24, 32}) {
    BITMAPINFO256 bi{};
    bi.bmiHeader.biWidth = 5;
    bi.bmiHeader.biHeight = 3;
    bi.bmiHeader.biBitCount = WORD(bpp);
    // Formats of up to 8 bits store indexes, so they need the table. The same header serves both
    // calls below, so the indexes written by the first mean the same colours to the second.
    if (bpp <= 8) {
      bi.bmiHeader.biClrUsed = 16;
      std::copy(table.begin(), table.end(), bi.bmiColors);
    }
    // Three rows with their padding: at 24 bits a row has 15 bytes of pixels in 16. The 0xEE
    // filler makes bytes that were not written stand out.
    std::vector<uint8_t> bits(size_t(DibRowBytes(5, bpp)) * 3, 0xEE);
    ASSERT_EQ(GetDIBits(ref.Dc(), ref.Bitmap(), 0, 3, bits.data(), bi.get(), DIB_RGB_COLORS), 3) << bpp;
    // Bottom-up: the first stored row is picture row 2.
    if (bpp == 24) {
      // The pixel at (0, 2) uses entry 10, pure green, so the first three bytes are 0, 255, 0 in
      // the order blue, green, red.
      RGBQUAD q = colourAt(0, 2);
      EXPECT_EQ(bits[0], q.rgbBlue);
      EXPECT_EQ(bits[1], q.rgbGreen);
      EXPECT_EQ(bits[2], q.rgbRed);
    }
    TestCanvas back(5, 3, 0);
    ASSERT_EQ(SetDIBits(back.Dc(), back.Bitmap(), 0, 3, bits.data(), bi.get(), DIB_RGB_COLORS), 3) << bpp;
    // Comparing through a second canvas checks both directions at once, since an error in reading
    // or in writing shows up as a changed pixel.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(back.Rgb(x, y), ref.Rgb(x, y)) << bpp << " bpp at " << x << "," << y;
  }
}

TEST(Dib, SixteenBitFormatsUnpackTheirChannels) {
  // Plain 16-bit pixels hold 5 bits for each channel with the top bit unused, while BI_BITFIELDS
  // takes its channels from the masks. Scaling rounds to nearest: 16 * 255 / 31 = 131.6 gives 132,
  // and 1 * 255 / 63 = 4.05 gives 4.
  struct Case {
    DWORD compression;
    uint32_t masks[3];
    uint16_t pixel;
    COLORREF want;
  } cases[] = {
      {BI_RGB, {0, 0, 0}, 0x7FFF, RGB(255, 255, 255)},
      {BI_RGB, {0, 0, 0}, 0x7C00, RGB(255, 0, 0)},
      {BI_RGB, {0, 0, 0}, 0x0010, RGB(0, 0, 132)},  // 16 of 31 scaled to 0..255
      {BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0xFFFF, RGB(255, 255, 255)},
      {BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0x07E0, RGB(0, 255, 0)},
      {BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0x0020, RGB(0, 4, 0)},  // 1 of 63
  };
  for (const Case& k : cases) {
    BITMAPINFO256 bi{};
    bi.bmiHeader.biWidth = 1;
    bi.bmiHeader.biHeight = 1;
    bi.bmiHeader.biBitCount = 16;
    bi.bmiHeader.biCompression = k.compression;
    // The three masks stand where a colour table would begin, 12 bytes straight after the header.
    // For BI_RGB they are zeros.
    std::memcpy(bi.bmiColors, k.masks, 12);
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, bi.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(b, nullptr);
    // The raw pixel goes straight into the bitmap memory, so GetPixel tests only the unpacking and
    // no packing code.
    std::memcpy(bits, &k.pixel, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    EXPECT_EQ(GetPixel(dc, 0, 0), k.want) << std::hex << k.pixel;
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
  }
}

TEST(Dib, PaletteBitmapsDrawThroughTheirColourTable) {
  void* bits = nullptr;
  // Table entries are written blue first, so entry 1 is red and entry 2 is blue.
  HBITMAP b = MakeDib(4, 1, 8, &bits, {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}});
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  RECT r{1, 0, 3, 1};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 250));  // nearest entry: 2
  FillRect(dc, &r, blue);
  auto* p = static_cast<uint8_t*>(bits);
  // The fill covers x 1 and 2, so the first byte keeps index 0. The other two hold the index of
  // the nearest colour, as 250 is not in the table.
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 2);
  RGBQUAD t[4];
  // Four entries are asked for but the table has three, so only three are returned and the last
  // element of t is not to be read.
  EXPECT_EQ(GetDIBColorTable(dc, 0, 4, t), 3u);
  EXPECT_EQ(t[1], (RGBQUAD{0, 0, 255, 0}));
  RGBQUAD green{0, 255, 0, 0};
  EXPECT_EQ(SetDIBColorTable(dc, 2, 1, &green), 1u);
  // Only the table entry changed. The pixel still holds index 2, which now means green.
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
  SelectObject(dc, old);
  DeleteObject(blue);
  DeleteObject(b);
  DeleteDC(dc);
}

TEST(Dib, CompatibleBitmapTakesTheFormatOfTheDc) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAP bm{};
  // A fresh memory DC holds a 1 x 1 monochrome bitmap, so its compatible bitmaps are monochrome.
  HBITMAP mono = CreateCompatibleBitmap(mem, 8, 8);
  GetObject(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HBITMAP colour = CreateCompatibleBitmap(screen, 8, 8);
  GetObject(colour, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  void* bits = nullptr;
  HBITMAP dib = MakeDib(2, 2, 24, &bits);
  HGDIOBJ old = SelectObject(mem, dib);
  // With a DIB section selected, the compatible bitmap is a DIB section of the same depth too. The
  // full DIBSECTION size from GetObject shows this.
  HBITMAP twin = CreateCompatibleBitmap(mem, 3, 3);
  DIBSECTION ds{};
  EXPECT_EQ(GetObject(twin, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
  // The DIB must leave the DC before the loop, or its DeleteObject would be refused.
  SelectObject(mem, old);
  for (HBITMAP h : {mono, colour, dib, twin}) DeleteObject(h);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// The pixels of a bitmap past 2 GiB are addressed to their last row; what a
// DIB header cannot state (4 GiB) is refused however far the limit is
// raised, and a lowered limit refuses a bitmap one byte past it.
TEST(Dib, TheMostBytesABitmapTakesIsTheLimitsUpTo4GiB) {
  {
    // 26,755 rows of 80,268 bytes: 2,147,570,340 bytes, past 2^31.
    constexpr int kSide = 26755;
    void* bits = nullptr;
    HBITMAP b = MakeDib(kSide, kSide, 24, &bits);
    ASSERT_NE(b, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(b, sizeof ds, &ds), int(sizeof ds));
    // The size exceeds INT32_MAX, so it is compared as an unsigned DWORD, which holds values up to
    // 4 GiB - 1.
    EXPECT_EQ(ds.dsBmih.biSizeImage, DWORD(80268) * DWORD(kSide));
    // The top row (stored last) through a device context: its last pixel.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    EXPECT_EQ(SetPixel(dc, kSide - 1, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    // The bitmap is bottom-up, so the top row follows 26,754 others, at byte 2,147,490,072. That
    // is past INT32_MAX, hence the size_t arithmetic. The pixel's bytes are blue, green, red.
    const uint8_t* last = static_cast<const uint8_t*>(bits) + size_t(80268) * (kSide - 1) + size_t(kSide - 1) * 3;
    EXPECT_EQ(last[0], 3);
    EXPECT_EQ(last[2], 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b);
  }
  // The limit is global to the process. Nothing between here and the end leaves the function
  // early, so the saved value is put back even when a check fails.
  const int64_t saved = MaxBitmapBytes();
  SetMaxBitmapBytes(INT64_MAX);
  void* bits = nullptr;
  // 65,536 * 4 bytes * 16,384 rows is exactly 2^32, one more than the 32-bit biSizeImage can hold,
  // so raising the limit does not help.
  EXPECT_EQ(MakeDib(65536, 16384, 32, &bits), nullptr) << "4 GiB";
  // 100 rows of 300 bytes.
  SetMaxBitmapBytes(30000);
  const struct {
    int w, h;
    // The first case uses exactly 30,000 bytes and is allowed. One more row makes 30,300. One more
    // column makes rows of 303 bytes, padded to 304, so 30,400 in all.
    bool made;
  } cases[] = {{100, 100, true}, {100, 101, false}, {101, 100, false}};
  for (const auto& k : cases) {
    HBITMAP b = MakeDib(k.w, k.h, 24, &bits);
    EXPECT_EQ(b != nullptr, k.made) << k.w << " x " << k.h;
    // For the refused sizes b is null, and DeleteObject just returns FALSE.
    DeleteObject(b);
  }
  SetMaxBitmapBytes(saved);
}

TEST(Dib, BadFormatsAndSizesAreRefused) {
  // Besides zero sizes, a negative width and bad formats, these cases strain the arithmetic. A
  // width of 2^30 at 32 bits is a row of 2^35 bits. INT32_MAX at 1 bit overflows an int once 31 is
  // added for rounding; its rows take 2^28 bytes, and 16 of them make 4 GiB. The negative height
  // there is legal by itself and means top-down.
  struct Case {
    LONG w, h;
    WORD bpp;
    DWORD compression;
  } cases[] = {{0, 4, 32, BI_RGB}, {4, 0, 32, BI_RGB}, {-4, 4, 32, BI_RGB}, {4, 4, 7, BI_RGB},
               {4, 4, 8, BI_RLE8}, {4, 4, 24, BI_BITFIELDS}, {1 << 20, 1 << 20, 32, BI_RGB}, {1 << 30, 1, 32, BI_RGB},
               {INT32_MAX, -16, 1, BI_RGB}};
  for (const Case& k : cases) {
    BITMAPINFO256 bi{};
    bi.bmiHeader.biWidth = k.w;
    bi.bmiHeader.biHeight = k.h;
    bi.bmiHeader.biBitCount = k.bpp;
    bi.bmiHeader.biCompression = k.compression;
    // Starts as a non-null value, so the check below proves that a failed call sets the pointer to
    // null.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, bi.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << k.w << "x" << k.h;
    EXPECT_EQ(bits, nullptr);
  }
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(CreateBitmap(-1, 4, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 7, nullptr), nullptr);
  // As on the platform, a zero size gives the shared 1 x 1 monochrome bitmap.
  HBITMAP z = CreateBitmap(0, 4, 1, 32, nullptr);
  BITMAP bm{};
  ASSERT_NE(z, nullptr);
  GetObject(z, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // Deleting the shared bitmap reports success but leaves it valid, just as with stock objects.
  EXPECT_TRUE(DeleteObject(z));
  EXPECT_TRUE(IsValidGdiObject(z, OBJ_BITMAP));
}

// Storage of a freed large bitmap may serve the next one of its size: that
// one still starts all zero, whatever the freed one held.
TEST(Dib, ANewLargeBitmapStartsClearedAfterOneOfItsSizeWasFreed) {
  for (const int bpp : {24, 32}) {
    void* bits = nullptr;
    HBITMAP first = MakeDib(1031, 517, bpp, &bits);  // over a megabyte
    ASSERT_NE(first, nullptr);
    // Row bytes times rows, padding included: 3,096 * 517 = 1,600,632 at 24 bits and 4,124 * 517 =
    // 2,132,108 at 32.
    const size_t bytes = size_t((1031 * bpp + 31) / 32 * 4) * 517;
    std::memset(bits, 0xAB, bytes);
    // The first bitmap must really be gone before the second is made, otherwise its storage could
    // not be used again and the check would prove nothing.
    ASSERT_TRUE(DeleteObject(first));
    void* again = nullptr;
    HBITMAP second = MakeDib(1031, 517, bpp, &again);
    ASSERT_NE(second, nullptr);
    const auto* p = static_cast<const uint8_t*>(again);
    // The whole block is checked, row padding too. Whether both bitmaps got the same address does
    // not matter.
    EXPECT_TRUE(std::all_of(p, p + bytes, [](uint8_t v) { return v == 0; })) << bpp << " bits";
    DeleteObject(second);
  }
}

// Bitmaps of a megabyte or more are mapped whole, on a huge-page boundary so
// that the system can back them with huge pages. Each starts all zero, holds
// every byte it was made for (the last row included), and freeing them in
// any order, past what the freed-storage pool keeps, touches no other.
TEST(Dib, LargeBitmapsAreWholeZeroAndIndependentWhateverTheOrderOfFreeing) {
  struct Made {
    HBITMAP handle;
    uint8_t* bits;
    size_t bytes;
    uint8_t fill;
  };
  // Two sizes appear twice, so equal blocks are alive together. The first, 4,100 * 1,024 =
  // 4,198,400 bytes, lies just past 4 MiB, and the last, 1,440,000 bytes, just past a megabyte.
  const struct {
    int w, h, bpp;
  } sizes[] = {{1366, 1024, 24}, {3000, 2000, 32}, {1500, 1500, 24}, {2049, 1023, 24}, {1366, 1024, 24},
               {3000, 2000, 32}, {4096, 2731, 24}, {800, 600, 24}};
  // The second round makes the same sizes after all the first ones were filled and freed, so
  // storage that is used again must come back cleared.
  for (int round = 0; round < 2; ++round) {
    std::vector<Made> made;
    for (const auto& k : sizes) {
      void* bits = nullptr;
      HBITMAP b = MakeDib(k.w, k.h, k.bpp, &bits);
      ASSERT_NE(b, nullptr) << k.w << "x" << k.h;
      const size_t bytes = size_t((k.w * k.bpp + 31) / 32 * 4) * size_t(k.h);
      auto* p = static_cast<uint8_t*>(bits);
      // The boundary is 2 << 20 bytes, which is 2 MiB.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (uintptr_t(2) << 20), 0u) << k.w << "x" << k.h;
      EXPECT_TRUE(std::all_of(p, p + bytes, [](uint8_t v) { return v == 0; })) << k.w << "x" << k.h;
      // The eight bitmaps get 0x11 to 0x88, all different and none zero, so a byte shows which
      // bitmap wrote it.
      const auto fill = uint8_t(0x11 * (made.size() + 1));
      std::memset(p, fill, bytes);
      made.push_back({b, p, bytes, fill});
    }
    // Every other one first, then the rest backwards.
    std::vector<size_t> order;
    for (size_t i = 0; i < made.size(); i += 2) order.push_back(i);
    // Starts at the last odd index and steps down: 7, 5, 3, 1 for eight bitmaps. The next
    // subtraction wraps the unsigned index to a huge value, which fails i < made.size() and ends
    // the loop.
    for (size_t i = made.size() - 1 - (made.size() % 2 == 0 ? 0 : 1); i < made.size(); i -= 2) order.push_back(i);
    ASSERT_EQ(order.size(), made.size());
    for (size_t n = 0; n < order.size(); ++n) {
      // From position n on, nothing has been freed yet, so each of these must still hold its own
      // value in its first, middle and last byte.
      for (size_t m = n; m < order.size(); ++m) {
        const Made& alive = made[order[m]];
        EXPECT_TRUE(alive.bits[0] == alive.fill && alive.bits[alive.bytes - 1] == alive.fill &&
                    alive.bits[alive.bytes / 2] == alive.fill)
            << "bitmap " << order[m] << " changed when another was freed";
      }
      ASSERT_TRUE(DeleteObject(made[order[n]].handle));
    }
  }
}

// Solid fills of a 24-bit bitmap, clipped: each covered pixel gets the
// brush's blue, green and red bytes (or the raster operation's black or
// white), the rest of every row keeps its bytes.
TEST(Dib, SolidFillsOfA24BitBitmapWriteWholePixelsInsideTheClip) {
  struct Case {
    COLORREF colour;  // 0x00BBGGRR
    DWORD rop;        // for PatBlt; 0: FillRect with the brush
  };
  // The colour (10, 200, 77) has three different bytes, so swapped channels would show. BLACKNESS
  // and WHITENESS must ignore it.
  const Case cases[] = {{RGB(255, 255, 255), 0}, {RGB(10, 200, 77), 0}, {RGB(10, 200, 77), BLACKNESS},
                        {RGB(10, 200, 77), WHITENESS}, {RGB(1, 2, 3), PATCOPY}};
  for (const Case& c : cases) {
    void* bits = nullptr;
    HBITMAP b = MakeDib(13, 7, 24, &bits);
    ASSERT_NE(b, nullptr);
    // Thirteen pixels take 39 bytes, padded to 40, so each row ends in one byte that belongs to no
    // pixel.
    const int stride = (13 * 3 + 3) / 4 * 4;
    std::memset(bits, 0x5A, size_t(stride) * 7);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    HRGN clip = CreateRectRgn(2, 1, 11, 6);
    SelectClipRgn(dc, clip);
    HBRUSH brush = CreateSolidBrush(c.colour);
    // Cut by the clip, this leaves x 2..8 and y 1..5. The clip sets the left, top and bottom edges
    // and the rectangle sets the right one, so both limits are tested.
    RECT r{0, 0, 9, 7};
    if (c.rop == 0) {
      FillRect(dc, &r, brush);
    } else {
      // PatBlt paints with the selected brush, whereas FillRect takes it as an argument. The old
      // brush is selected back so that this one can be deleted.
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      PatBlt(dc, 0, 0, 9, 7, c.rop);
      SelectObject(dc, oldBrush);
    }
    SelectObject(dc, old);
    // The DC can go before the pixels are read, since the bits belong to the bitmap, which is
    // deleted last.
    DeleteDC(dc);
    DeleteObject(brush);
    DeleteObject(clip);
    // The expected bytes are in memory order: blue, green, red.
    const uint8_t want[3] = {c.rop == BLACKNESS ? uint8_t(0) : c.rop == WHITENESS ? uint8_t(255) : GetBValue(c.colour),
                             c.rop == BLACKNESS ? uint8_t(0) : c.rop == WHITENESS ? uint8_t(255) : GetGValue(c.colour),
                             c.rop == BLACKNESS ? uint8_t(0) : c.rop == WHITENESS ? uint8_t(255) : GetRValue(c.colour)};
    const auto* p = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < 7; ++y) {
      const uint8_t* row = p + size_t(6 - y) * size_t(stride);  // bottom-up
      for (int x = 0; x < 13; ++x)
        for (int k = 0; k < 3; ++k) {
          const bool inside = x >= 2 && x < 9 && y >= 1 && y < 6;
          ASSERT_EQ(int(row[x * 3 + k]), inside ? int(want[k]) : 0x5A)
              << "colour " << std::hex << c.colour << " rop " << c.rop << std::dec << " at (" << x << ", " << y << ")";
        }
      // A fill that writes whole words could run over the end of the row, so the padding byte must
      // still hold the background value.
      for (int k = 13 * 3; k < stride; ++k) ASSERT_EQ(int(row[k]), 0x5A) << "padding of row " << y;
    }
    DeleteObject(b);
  }
}
