/*
 * Exercises a bitmap buffer whose rows can live in memory, in a temporary file or in a platform
 * bitmap, and checks which pixels, alpha, palette entries and flags survive a change of size,
 * format or location. The fixture points temporary files at a private folder and restores the
 * global threshold, which tests set before creating buffers to steer them into a file or into
 * memory. Most pixel checks write a position-dependent pattern, run one operation and count the
 * rows that no longer match. The folder's entry count then shows whether a temporary file was left
 * behind.
 */
#include "imaging/core/iebitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "imaging/core/ieglobals.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/graphics.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Temporary files go to a fresh folder, and the library-wide threshold is put back afterwards.
class BitmapTest : public ::testing::Test {
protected:
  // The folder has to be redirected before a test allocates, or file-located rows would land
  // outside dir_ and escape the count in FilesInFolder.
  void SetUp() override {
    env_.Set("TMPDIR", dir_.Path().string());
    savedThreshold_ = IEDefaultMemoryThreshold;
  }
  void TearDown() override {
    IEDefaultMemoryThreshold = savedThreshold_;
  }
  // Walks the directory from its first entry to the default-constructed end iterator. A file that
  // is open but already unlinked has no entry, so it is not counted.
  size_t FilesInFolder() const { return size_t(std::distance(fs::directory_iterator(dir_.Path()), {})); }

  // Declared before env_ and so destroyed after it: the folder object still exists while the
  // environment guard is being torn down.
  testsupport::TempDir dir_;
  ScopedEnv env_;
  int64_t savedThreshold_ = -1;
};

// The sum wraps to 8 bits and mixes column, row and seed, so shifted rows, swapped rows or stale
// content show up. For x 2, y 1, seed 1 it gives 62 + 17 + 101 + 3 = 183.
uint8_t PatternByte(int32_t x, int32_t y, uint32_t seed) { return uint8_t(x * 31 + y * 17 + seed * 101 + (x ^ y)); }

// Writes a pattern into the first n bytes of every row.
void FillPattern(TIEBitmap& b, uint32_t seed, int32_t n = -1) {
  // A negative count means the whole row including its padding. Tests pass an explicit count where
  // padding is not expected to survive.
  if (n < 0) n = b.GetRowLen();
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    // A fatal assertion in a helper returns from the helper alone, so the calling test carries on
    // after it.
    ASSERT_NE(row, nullptr);
    for (int32_t x = 0; x < n; ++x) row[x] = PatternByte(x, y, seed);
  }
}

// Counts the rows whose first n bytes differ from the pattern.
int32_t RowsDifferingFromPattern(TIEBitmap& b, uint32_t seed, int32_t n, int32_t rows = -1) {
  if (rows < 0) rows = b.GetHeight();
  int32_t bad = 0;
  for (int32_t y = 0; y < rows; ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    // A missing row gives -1 rather than a count, so it cannot pass for the 0 that callers expect.
    if (!row) return -1;
    for (int32_t x = 0; x < n; ++x)
      if (row[x] != PatternByte(x, y, seed)) {
        ++bad;
        // One differing byte is enough to count the row, so the result is a number of rows and not
        // of bytes.
        break;
      }
  }
  return bad;
}

// Copies exactly n bytes, zeros included, so the result stays usable after another row is
// requested. The row must exist and hold at least n bytes.
std::string Row(TIEBitmap& b, int32_t y, int32_t n) { return std::string(static_cast<const char*>(b.GetScanline(y)), size_t(n)); }

TEST_F(BitmapTest, ANewBufferIsInFileUntilTheThresholdDecides) {
  TIEBitmap b;
  EXPECT_EQ(b.Location(), ieFile);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_TRUE(b.NeedsAllocation());
  ASSERT_TRUE(b.Allocate(100, 100, ie24RGB));
  EXPECT_EQ(b.Location(), ieMemory);
  EXPECT_FALSE(b.NeedsAllocation());
  EXPECT_EQ(b.GetBitCount(), 24);
  EXPECT_EQ(b.GetChannelCount(), 3);
  // Pixels start on a 64-byte boundary; rows lie bottom-up, one row length apart.
  const auto* top = static_cast<uint8_t*>(b.GetScanline(0));
  const auto* next = static_cast<uint8_t*>(b.GetScanline(1));
  const auto* bottom = static_cast<uint8_t*>(b.GetScanline(99));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bottom) % 64, 0u);
  // 100 pixels of 3 bytes make 300, already a multiple of 4, so there is no padding. Row 0 has the
  // highest address, which makes the difference positive.
  EXPECT_EQ(top - next, 300);
  EXPECT_EQ(top - bottom, 300 * 99);
  EXPECT_EQ(b.GetScanline(100), nullptr);
  EXPECT_EQ(b.GetScanline(-1), nullptr);
}

TEST_F(BitmapTest, DefaultThresholdIsPhysicalMemoryOverOnePointThree) {
  // With -1 in the global the buffer works out a threshold from physical memory; the value 12345
  // below is taken as it stands.
  IEDefaultMemoryThreshold = -1;
  const double total = double(TotalPhysicalMemory());
  EXPECT_EQ(TIEBitmap().MemoryThreshold(), int64_t(total / 1.3));
  IEDefaultMemoryThreshold = 12345;
  EXPECT_EQ(TIEBitmap().MemoryThreshold(), 12345);
}

TEST_F(BitmapTest, RowLengthsFollowFormatWidthAndAlignment) {
  // Alignment and bits are counted in bits, rowLen in bytes.
  struct Case {
    TIEPixelFormat format;
    int32_t width, alignment, rowLen, bits;
  };
  // The row's bits are rounded up to the alignment and then divided by 8. Three ieRGB48 pixels
  // take 144 bits, rounded to 160, so 20 bytes; 33 ie1g pixels rounded to 16 bits take 48, so 6
  // bytes.
  const Case cases[] = {
      {ie1g, 1, 32, 4, 1},       {ie24RGB, 3, 32, 12, 24}, {ie8g, 10, 8, 10, 8},     {ie8p, 5, 32, 8, 8},
      {ie16g, 3, 32, 8, 16},     {ie32f, 3, 32, 12, 32},   {ieCMYK, 2, 32, 8, 32},   {ieRGB48, 3, 32, 20, 48},
      {ieCIELab, 3, 8, 9, 24},   {ie32RGB, 1, 32, 4, 32},  {ie1g, 33, 16, 6, 1},
  };
  for (const Case& c : cases) {
    TIEBitmap b;
    // Set ahead of Allocate, so the rows are laid out with this alignment from the start.
    b.SetRowAlignment(c.alignment);
    ASSERT_TRUE(b.Allocate(c.width, 7, c.format)) << IEPixelFormatInfo(c.format).Name;
    EXPECT_EQ(b.GetRowLen(), c.rowLen) << IEPixelFormatInfo(c.format).Name << " width " << c.width;
    EXPECT_EQ(b.GetBitCount(), c.bits);
    EXPECT_EQ(b.RowAlignment(), c.alignment);
    EXPECT_EQ(b.GetPaletteLen(), c.format == ie8p ? 256 : 0);
  }
}

TEST_F(BitmapTest, RefusesSizesThatCannotBeHeld) {
  struct Case {
    int32_t width, height;
    TIEPixelFormat format;
    const char* why;
  };
  // The sizes hit different limits. One row of 2147483647 ieRGB48 pixels needs 12884901882 bytes,
  // too many for a 32-bit row length, whereas the ie8g case has a valid row length and a total
  // near 2^58 bytes that fits 64 bits but no storage.
  const Case cases[] = {
      {INT32_MAX, INT32_MAX, ieRGB48, "bytes past 64 bits"},
      {INT32_MAX, 1, ieRGB48, "one row past 31 bits"},
      {536870911, 536870911, ie8g, "more than memory or any disk holds"},
      {0, 10, ie24RGB, "no width"},
      {10, 0, ie24RGB, "no height"},
      {-3, 10, ie24RGB, "negative width"},
      {10, 10, ieNoFormat, "no format"},
      {10, 10, TIEPixelFormat(11), "unknown format"},
  };
  for (const Case& c : cases) {
    TIEBitmap b;
    // A good image is in place first, so the checks below show that a refused size drops the old
    // pixels and does not keep them.
    ASSERT_TRUE(b.Allocate(8, 8, ie8g));
    EXPECT_FALSE(b.Allocate(c.width, c.height, c.format)) << c.why;
    EXPECT_TRUE(b.IsEmpty()) << c.why;
    EXPECT_EQ(b.GetWidth(), 0) << c.why;
    EXPECT_EQ(b.GetHeight(), 0) << c.why;
    EXPECT_EQ(b.GetScanline(0), nullptr) << c.why;
  }
  // The huge ie8g request must not leave a partly made temporary file behind either.
  EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(BitmapTest, AboveTheThresholdRowsLiveInATemporaryFile) {
  IEDefaultMemoryThreshold = 1000;
  {
    // The inner block destroys the buffer before the folder is counted a second time.
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(100, 100, ie24RGB));  // row length 300, 30000 bytes
    EXPECT_EQ(b.Location(), ieFile);
    EXPECT_EQ(FilesInFolder(), 0u);  // the file has no name left in the folder

    auto* row0 = static_cast<uint8_t*>(b.GetScanline(0));
    // Values wrap at 256, so bytes 256 to 299 repeat 0 to 43; the comparison below applies the
    // same cast.
    for (int i = 0; i < 300; ++i) row0[i] = uint8_t(i);
    const auto* row1 = static_cast<uint8_t*>(b.GetScanline(1));  // writes row 0 back
    // A row that has not been written yet reads as zero from the file.
    EXPECT_EQ(row1[0], 0);
    const auto* again = static_cast<uint8_t*>(b.GetScanline(0));
    for (int i = 0; i < 300; ++i) ASSERT_EQ(again[i], uint8_t(i)) << i;

    // Read-only access: changes stay in the view.
    b.SetAccess(iedRead);
    static_cast<uint8_t*>(b.GetScanline(5))[0] = 0xEE;
    // Asking for another row gives up the view of row 5, so the next request has to fetch it from
    // the file, where the 0xEE never arrived.
    b.GetScanline(6);
    EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(5))[0], 0);
    // Write access must be back before the pattern is filled in, or those rows would stay in the
    // view as well.
    b.SetAccess(iedRead | iedWrite);

    FillPattern(b, 3);
    EXPECT_EQ(RowsDifferingFromPattern(b, 3, 300), 0);
  }
  EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(BitmapTest, LockedRowsStayValidTogether) {
  IEDefaultMemoryThreshold = 1000;
  TIEBitmap b;
  // Rows of 50 bytes are padded to 52, and 40 of them make 2080 bytes, above the threshold of
  // 1000.
  ASSERT_TRUE(b.Allocate(50, 40, ie8g));
  ASSERT_EQ(b.Location(), ieFile);
  auto* a = static_cast<uint8_t*>(b.LockScanline(3));
  auto* c = static_cast<uint8_t*>(b.LockScanline(7));
  // Written after row 7 was locked, so the first pointer has to survive the second lock. With
  // plain GetScanline a pointer into a file-located buffer is good until the next row is
  // requested.
  std::memset(a, 0x33, 50);
  b.GetScanline(10);  // does not disturb the locked rows
  std::memset(c, 0x77, 50);
  b.UnlockScanline(3);
  b.UnlockScanline(7);
  b.UnlockScanline(9);  // never locked: ignored
  // Read back after unlocking, so this covers that the locked rows' changes reached the file.
  EXPECT_EQ(Row(b, 3, 50), std::string(50, '\x33'));
  EXPECT_EQ(Row(b, 7, 50), std::string(50, '\x77'));
}

TEST_F(BitmapTest, AllocateReallocatesOnlyWhenTheStorageWasInvalidated) {
  // 100 x 100 gray pixels take 10000 bytes, so the threshold keeps the channel in a file at
  // creation and when it is allocated again.
  IEDefaultMemoryThreshold = 1000;
  // A file-located alpha channel: its fully-opaque flag shows whether storage was made anew.
  auto alpha = TIEBitmap::CreateAlphaChannel(100, 100, ieFile);
  ASSERT_EQ(alpha->Location(), ieFile);
  ASSERT_TRUE(alpha->FullyOpaque());
  ASSERT_TRUE(alpha->Allocate(100, 100, ie8g));
  EXPECT_TRUE(alpha->FullyOpaque());  // same size and format: nothing happened
  alpha->SetRowAlignment(8);           // in a file only the flag changes
  // The old alignment of 32 still describes the stored rows. The request merely marks the storage
  // as stale, which makes the next Allocate with the same size and format do real work.
  EXPECT_TRUE(alpha->NeedsAllocation());
  EXPECT_EQ(alpha->RowAlignment(), 32);
  ASSERT_TRUE(alpha->Allocate(100, 100, ie8g));
  // New storage from Allocate does not carry the opaque flag that CreateAlphaChannel set, so its
  // loss proves the reallocation.
  EXPECT_FALSE(alpha->FullyOpaque());
}

TEST_F(BitmapTest, FreeImageKeepsTheFormat) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 10, ie8p));
  b.GetAlphaChannel();
  b.FreeImage(true);
  EXPECT_TRUE(b.IsEmpty());
  // The format outlives pixels, palette and alpha channel, so an empty ie8p buffer with a palette
  // length of 0 is a valid state.
  EXPECT_EQ(b.GetPixelFormat(), ie8p);
  EXPECT_EQ(b.GetPaletteLen(), 0);
  EXPECT_FALSE(b.HasAlphaChannel());
}

TEST_F(BitmapTest, AlphaChannelIsOpaqueGrayOfTheSameSize) {
  auto alpha = TIEBitmap::CreateAlphaChannel(7, 5, ieTBitmap);
  // The platform location was asked for, but an alpha channel made that way keeps its rows in
  // memory.
  EXPECT_EQ(alpha->Location(), ieMemory);
  EXPECT_EQ(alpha->GetPixelFormat(), ie8g);
  EXPECT_TRUE(alpha->IsAlphaChannel());
  EXPECT_TRUE(alpha->FullyOpaque());
  for (int32_t y = 0; y < 5; ++y) EXPECT_EQ(Row(*alpha, y, 7), std::string(7, '\xFF'));
  // An alpha channel has no alpha channel of its own, so the request gives null here and creates
  // nothing.
  EXPECT_EQ(alpha->GetAlphaChannel(), nullptr);

  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(7, 5, ie24RGB));
  EXPECT_FALSE(b.HasAlphaChannel());
  // Asking for the channel creates it on first use at the buffer's size, while HasAlphaChannel
  // just looks. Code that wants to avoid creating one has to call HasAlphaChannel first.
  TIEBitmap* a = b.GetAlphaChannel();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(a->GetWidth(), 7);
  EXPECT_EQ(a->GetHeight(), 5);
  EXPECT_EQ(b.GetAlphaChannel(), a);

  // Attaching hands the previous channel back to the caller.
  std::unique_ptr<TIEBitmap> previous = b.AttachAlphaChannel(std::move(alpha));
  // The raw pointer stays valid here because previous now owns that object; it dangles once
  // previous is gone.
  EXPECT_EQ(previous.get(), a);
  EXPECT_NE(b.GetAlphaChannel(), a);
  EXPECT_TRUE(b.GetAlphaChannel()->IsAlphaChannel());
}

TEST_F(BitmapTest, RemoveAlphaChannelMergesTowardsTheBackground) {
  // Pixels (blue, green, red) above, below and at the background's values.
  const uint8_t pixels[4][3] = {{0, 128, 255}, {200, 10, 99}, {255, 255, 255}, {13, 14, 15}};
  const TColor background = RGBColor(100, 50, 200);  // red 100, green 50, blue 200
  // RGBColor takes red first while rows hold blue first, so the background is restated in row
  // order for indexing by channel.
  const int32_t bg[3] = {200, 50, 100};              // as blue, green, red
  for (int32_t a : {0, 255, 128, 1}) {
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(4, 2, ie24RGB));
    // Four pixels of 3 bytes fill the 12-byte row exactly, so the copy touches no padding.
    for (int32_t y = 0; y < 2; ++y) std::memcpy(b.GetScanline(y), pixels, 12);
    TIEBitmap* alpha = b.GetAlphaChannel();
    for (int32_t y = 0; y < 2; ++y) std::memset(alpha->GetScanline(y), a, 4);
    b.RemoveAlphaChannel(true, background);
    EXPECT_FALSE(b.HasAlphaChannel());
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(1));
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c) {
        // The weight is alpha/256 and the step is rounded down, not towards zero. Blue 0 over
        // background 200 gives 100 at alpha 128, and at alpha 1 the step of -0.78 becomes -1,
        // giving 199. Even alpha 255 falls short of the pixel: blue 255 over 200 gives 200 + 54 =
        // 254.
        const int32_t expected = bg[c] + int32_t(std::floor((pixels[x][c] - bg[c]) * a / 256.0));
        EXPECT_EQ(row[x * 3 + c], expected) << "alpha " << a << " pixel " << x << " channel " << c;
      }
  }
  // Without merge the pixels stay.
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 1, ie24RGB));
  std::memcpy(b.GetScanline(0), pixels, 12);
  // Alpha 0 would turn the pixels into pure background if they were merged, so unchanged bytes
  // prove that no merge took place.
  std::memset(b.GetAlphaChannel()->GetScanline(0), 0, 4);
  b.RemoveAlphaChannel(false, background);
  EXPECT_EQ(std::memcmp(b.GetScanline(0), pixels, 12), 0);
  EXPECT_FALSE(b.HasAlphaChannel());
}

TEST_F(BitmapTest, AssignCopiesPixelsAlphaPaletteAndFlags) {
  struct Case {
    int64_t sourceThreshold, destThreshold;
    bool sourceAlpha, destAlpha;
  };
  // A 37 x 23 ie8p image has rows of 40 bytes, 920 in all, so a threshold of 100 puts it in a file
  // and INT64_MAX keeps it in memory.
  const Case cases[] = {
      {INT64_MAX, INT64_MAX, true, false},  // memory to memory, the channel is made
      {INT64_MAX, INT64_MAX, false, true},  // the destination's channel goes
      {100, INT64_MAX, true, true},         // file to memory
      {INT64_MAX, 100, false, false},       // memory to file
      {100, 100, true, false},              // file to file, through the files
  };
  for (const Case& c : cases) {
    IEDefaultMemoryThreshold = c.sourceThreshold;
    TIEBitmap src;
    ASSERT_TRUE(src.Allocate(37, 23, ie8p));
    FillPattern(src, 1);
    src.SetPaletteColor(9, TRGB{1, 2, 3});
    src.SetBilevelMethod(0);
    if (c.sourceAlpha) {
      FillPattern(*src.GetAlphaChannel(), 2);
      // A new channel starts with the flag set, so clearing it gives the copy a value that could
      // not come from a freshly made channel.
      src.GetAlphaChannel()->SetFullyOpaque(false);
    }
    IEDefaultMemoryThreshold = c.destThreshold;
    TIEBitmap dst;
    // Starts with another size and format. Its 80 bytes are below a threshold of 100, so in those
    // cases Assign also has to move the destination from memory to a file.
    ASSERT_TRUE(dst.Allocate(5, 5, ie24RGB));
    if (c.destAlpha) dst.GetAlphaChannel();

    dst.Assign(&src);
    EXPECT_EQ(dst.GetWidth(), 37);
    EXPECT_EQ(dst.GetHeight(), 23);
    EXPECT_EQ(dst.GetPixelFormat(), ie8p);
    EXPECT_EQ(dst.Location(), c.destThreshold == 100 ? ieFile : ieMemory);
    // Compares all 40 bytes of a row, so the 3 padding bytes are covered along with the 37 pixels.
    EXPECT_EQ(RowsDifferingFromPattern(dst, 1, 40), 0);
    EXPECT_EQ(RowsDifferingFromPattern(src, 1, 40), 0);
    EXPECT_EQ(dst.GetPaletteColor(9), (TRGB{1, 2, 3}));
    EXPECT_EQ(dst.BilevelMethod(), 0);
    EXPECT_EQ(dst.HasAlphaChannel(), c.sourceAlpha);
    if (c.sourceAlpha) {
      EXPECT_EQ(RowsDifferingFromPattern(*dst.GetAlphaChannel(), 2, 37), 0);
      EXPECT_FALSE(dst.GetAlphaChannel()->FullyOpaque());
    }
    EXPECT_TRUE(dst.NeedsAllocation());

    // Again into the now equal layout: the storage is reused, the pixels are new.
    FillPattern(src, 12);
    // The source loses its channel without merging, so the second Assign must remove the one the
    // destination got from the first.
    src.RemoveAlphaChannel(false, 0);
    dst.Assign(&src);
    EXPECT_EQ(RowsDifferingFromPattern(dst, 12, 40), 0);
    EXPECT_FALSE(dst.HasAlphaChannel());
  }
  EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(BitmapTest, AssignImageKeepsTheOwnAlphaChannel) {
  TIEBitmap src;
  ASSERT_TRUE(src.Allocate(6, 4, ie8g));
  FillPattern(src, 4);
  // Set on the source alone, so the check on dst shows that this flag does not travel with the
  // pixels.
  src.SetFullyOpaque(true);
  TIEBitmap dst;
  ASSERT_TRUE(dst.Allocate(6, 4, ie24RGB));
  dst.SetBilevelMethod(0);
  // A value other than the 255 of a new channel, so a channel that was recreated during the
  // assignment would be noticed.
  std::memset(dst.GetAlphaChannel()->GetScanline(2), 9, 6);
  dst.AssignImage(&src);
  EXPECT_EQ(dst.GetPixelFormat(), ie8g);
  EXPECT_EQ(RowsDifferingFromPattern(dst, 4, 6), 0);
  ASSERT_TRUE(dst.HasAlphaChannel());
  EXPECT_EQ(Row(*dst.GetAlphaChannel(), 2, 6), std::string(6, '\x09'));
  EXPECT_FALSE(dst.FullyOpaque());
  EXPECT_EQ(dst.BilevelMethod(), 0);

  TIEBitmap empty;
  dst.AssignImage(&empty);  // nothing for an empty source
  EXPECT_EQ(dst.GetWidth(), 6);
}

TEST_F(BitmapTest, PaletteIndexesOutsideAreIgnored) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie8p));
  b.SetPaletteColor(255, TRGB{7, 8, 9});
  b.SetPaletteColor(256, TRGB{1, 1, 1});
  b.SetPaletteColor(-1, TRGB{1, 1, 1});
  EXPECT_EQ(b.GetPaletteColor(255), (TRGB{7, 8, 9}));
  // Entries run from 0 to 255. Reading outside them gives a default TRGB, and the two writes above
  // must not have altered entry 255.
  EXPECT_EQ(b.GetPaletteColor(256), TRGB{});
  EXPECT_EQ(b.GetPaletteColor(-1), TRGB{});

  TIEBitmap other;
  ASSERT_TRUE(other.Allocate(4, 4, ie8p));
  b.SetQuantizerColorCount(16);
  b.CopyPaletteTo(&other);
  EXPECT_EQ(other.GetPaletteLen(), 256);
  EXPECT_EQ(other.GetPaletteColor(255), (TRGB{7, 8, 9}));
  EXPECT_EQ(other.QuantizerColorCount(), 16);
  TIEBitmap gray;
  ASSERT_TRUE(gray.Allocate(4, 4, ie8g));
  gray.CopyPaletteTo(&other);  // no entries: the destination's palette goes
  EXPECT_EQ(other.GetPaletteLen(), 0);
  // The quantizer count is copied even from a buffer without palette entries, so the 16 set before
  // is replaced by the gray buffer's 256.
  EXPECT_EQ(other.QuantizerColorCount(), 256);
}

TEST_F(BitmapTest, MoveContentToHandsOverEverything) {
  IEDefaultMemoryThreshold = 1000;
  TIEBitmap src;
  // Rows of 120 bytes make 3600 in all, so the source lies in a file while the small destination
  // starts in memory. The destination takes over the location along with the pixels.
  ASSERT_TRUE(src.Allocate(40, 30, ie24RGB));
  ASSERT_EQ(src.Location(), ieFile);
  FillPattern(src, 5);
  src.GetAlphaChannel();
  TIEBitmap dst;
  ASSERT_TRUE(dst.Allocate(3, 3, ie8g));
  src.MoveContentTo(dst);
  EXPECT_TRUE(src.IsEmpty());
  // The source ends up without a format as well, unlike after FreeImage, which keeps it.
  EXPECT_EQ(src.GetPixelFormat(), ieNoFormat);
  EXPECT_FALSE(src.HasAlphaChannel());
  EXPECT_TRUE(src.NeedsAllocation());
  EXPECT_EQ(dst.GetWidth(), 40);
  EXPECT_EQ(dst.GetHeight(), 30);
  EXPECT_EQ(dst.GetPixelFormat(), ie24RGB);
  EXPECT_EQ(dst.Location(), ieFile);
  EXPECT_TRUE(dst.HasAlphaChannel());
  EXPECT_EQ(RowsDifferingFromPattern(dst, 5, 120), 0);
}

TEST_F(BitmapTest, SetWidthAndHeightKeepTheCommonPixels) {
  struct Case {
    int64_t threshold;
    int32_t newWidth, newHeight;
  };
  // The image starts with 40-byte rows, 600 bytes in all, so a threshold of 1000 leaves it in
  // memory. Widening to 30 makes rows of 92 bytes and 1380 in all, which crosses that threshold
  // during the resize.
  const Case cases[] = {
      {INT64_MAX, 20, 15}, {INT64_MAX, 9, 15}, {INT64_MAX, 13, 40}, {INT64_MAX, 13, 4},
      {1000, 30, 15},      {1000, 5, 7},
  };
  for (const Case& c : cases) {
    IEDefaultMemoryThreshold = c.threshold;
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(13, 15, ie24RGB));
    FillPattern(b, 6);
    FillPattern(*b.GetAlphaChannel(), 7, 13);
    // Taken before resizing, because the comparison below may cover no more bytes than the old
    // rows held.
    const int32_t oldRowLen = b.GetRowLen();
    b.SetWidth(c.newWidth);
    b.SetHeight(c.newHeight);
    EXPECT_EQ(b.GetWidth(), c.newWidth);
    EXPECT_EQ(b.GetHeight(), c.newHeight);
    // Three bytes a pixel, rounded up to 4: width 9 gives 27 and so 28, width 20 gives 60.
    EXPECT_EQ(b.GetRowLen(), (c.newWidth * 3 + 3) / 4 * 4);
    // Row 0 is the anchor: shrinking drops rows from the end and growing adds them there, although
    // rows are stored bottom-up.
    const int32_t rows = std::min(15, c.newHeight);
    EXPECT_EQ(RowsDifferingFromPattern(b, 6, std::min(oldRowLen, b.GetRowLen()), rows), 0)
        << c.newWidth << " x " << c.newHeight;
    TIEBitmap* alpha = b.GetAlphaChannel();
    EXPECT_EQ(alpha->GetWidth(), c.newWidth);
    EXPECT_EQ(alpha->GetHeight(), c.newHeight);
    EXPECT_EQ(RowsDifferingFromPattern(*alpha, 7, std::min(13, c.newWidth), rows), 0);
    EXPECT_TRUE(b.NeedsAllocation());
  }
}

TEST_F(BitmapTest, SetWidthWithoutFormatOrRowsChangesOnlyTheField) {
  TIEBitmap b;
  b.SetWidth(50);
  EXPECT_EQ(b.GetWidth(), 50);
  // A width alone does not make an image; without a format nothing is stored, so rows stay null
  // even when both sizes are set.
  EXPECT_TRUE(b.IsEmpty());
  b.SetHeight(20);
  EXPECT_EQ(b.GetHeight(), 20);
  EXPECT_EQ(b.GetScanline(0), nullptr);
  EXPECT_EQ(b.GetPixelFormat(), ieNoFormat);
}

TEST_F(BitmapTest, SetRowAlignmentReLaysOnlyMemoryPixels) {
  TIEBitmap mem;
  ASSERT_TRUE(mem.Allocate(3, 6, ie24RGB));
  // Just the 9 pixel bytes of each 12-byte row are filled, because the padding has no place in the
  // new layout.
  FillPattern(mem, 8, 9);
  mem.SetRowAlignment(8);
  EXPECT_EQ(mem.RowAlignment(), 8);
  EXPECT_EQ(mem.GetRowLen(), 9);
  EXPECT_EQ(RowsDifferingFromPattern(mem, 8, 9), 0);
  // The rows were really packed closer together, from 12 bytes apart to 9, instead of the field
  // alone changing.
  EXPECT_EQ(static_cast<uint8_t*>(mem.GetScanline(0)) - static_cast<uint8_t*>(mem.GetScanline(1)), 9);
  mem.SetRowAlignment(12);  // rows shorter than their pixels: refused
  EXPECT_EQ(mem.RowAlignment(), 8);

  // The same 72-byte image now exceeds the threshold, which shows the difference for rows in a
  // file: alignment and row length stay, and the storage is marked for reallocation.
  IEDefaultMemoryThreshold = 10;
  TIEBitmap file;
  ASSERT_TRUE(file.Allocate(3, 6, ie24RGB));
  ASSERT_EQ(file.Location(), ieFile);
  FillPattern(file, 8, 9);
  file.SetRowAlignment(8);
  EXPECT_EQ(file.RowAlignment(), 32);
  EXPECT_EQ(file.GetRowLen(), 12);
  EXPECT_TRUE(file.NeedsAllocation());
  EXPECT_EQ(RowsDifferingFromPattern(file, 8, 9), 0);
}

TEST_F(BitmapTest, SetLocationMovesPixelsWhereTheThresholdAllows) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(21, 9, ie8p));
  FillPattern(b, 9);
  b.SetPaletteColor(3, TRGB{3, 4, 5});
  b.GetAlphaChannel()->SetFullyOpaque(false);

  b.SetLocation(ieFile);  // small: the threshold sends it back to memory
  EXPECT_EQ(b.Location(), ieMemory);
  EXPECT_EQ(RowsDifferingFromPattern(b, 9, 21), 0);
  EXPECT_TRUE(b.NeedsAllocation());

  // Changes the threshold of this buffer alone. The image has 24-byte rows and 216 bytes in all,
  // so 100 now allows the move to a file that was turned down above.
  b.SetMemoryThreshold(100);
  b.SetLocation(ieFile);
  EXPECT_EQ(b.Location(), ieFile);
  EXPECT_EQ(RowsDifferingFromPattern(b, 9, 21), 0);
  EXPECT_EQ(b.GetPaletteColor(3), (TRGB{3, 4, 5}));
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_FALSE(b.GetAlphaChannel()->FullyOpaque());

  // Raised first, so that the threshold permits 216 bytes in memory when the move back is
  // requested.
  b.SetMemoryThreshold(INT64_MAX);
  b.SetLocation(ieMemory);
  EXPECT_EQ(b.Location(), ieMemory);
  EXPECT_EQ(RowsDifferingFromPattern(b, 9, 21), 0);
  EXPECT_EQ(b.GetPaletteColor(3), (TRGB{3, 4, 5}));
  EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(BitmapTest, PlatformBitmapLocationTakesFourFormatsOnly) {
  struct Case {
    TIEPixelFormat format;
    bool ok;
    TIEPixelFormat result;
    TPixelFormat platform;
  };
  // Six formats are accepted and map onto four platform ones. Of these, ie16g is the one that
  // changes, to ie8g, so callers must read the format back after Allocate.
  const Case cases[] = {
      {ie1g, true, ie1g, pf1bit},       {ie8p, true, ie8p, pf8bit},       {ie8g, true, ie8g, pf8bit},
      {ie16g, true, ie8g, pf8bit},      {ie24RGB, true, ie24RGB, pf24bit}, {ie32RGB, true, ie32RGB, pf32bit},
      {ie32f, false, ie32f, pfDevice},  {ieCMYK, false, ieCMYK, pfDevice}, {ieRGB48, false, ieRGB48, pfDevice},
      {ieCIELab, false, ieCIELab, pfDevice},
  };
  for (const Case& c : cases) {
    const char* name = IEPixelFormatInfo(c.format).Name;
    TIEBitmap b;
    b.SetLocation(ieTBitmap);
    ASSERT_EQ(b.Location(), ieTBitmap);
    EXPECT_EQ(b.Allocate(9, 4, c.format), c.ok) << name;
    if (!c.ok) {
      EXPECT_EQ(b.GetWidth(), 0) << name;
      EXPECT_EQ(b.GetHeight(), 0) << name;
      continue;
    }
    EXPECT_EQ(b.GetPixelFormat(), c.result) << name;
    ASSERT_NE(b.VclBitmap(), nullptr);
    EXPECT_EQ(b.VclBitmap()->PixelFormat(), c.platform) << name;
    // Platform rows are padded to 32 bits: 9 pixels of 24 bits are 216 bits, rounded to 224, so 28
    // bytes.
    EXPECT_EQ(b.GetRowLen(), (9 * IEPixelFormatInfo(c.result).BitsPerPixel + 31) / 32 * 4) << name;
    // Equal addresses mean that the buffer hands out the platform bitmap's own rows and not a
    // copy.
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(b.GetScanline(y), b.VclBitmap()->ScanLine(y)) << name;
  }
}

TEST_F(BitmapTest, APlatformBitmapsNewPixelsAreZeroAsTheLibrarysLargeBlocksAre) {
  // Small, and past a megabyte, where the platform keeps a freed bitmap's
  // pixels for the next one of their size and where the library's own
  // blocks come zero-filled: a reader that leaves pixels alone shows the
  // same black on either road, never white or an earlier picture.
  for (const auto& [w, h] : {std::pair{9, 4}, std::pair{1000, 400}}) {
    // At 1000 x 400, ie24RGB takes 1200000 bytes and ie32RGB 1600000, so these two are the ones
    // past a megabyte; ie8g takes 400000 and ie1g 51200.
    for (const TIEPixelFormat f : {ie1g, ie8g, ie24RGB, ie32RGB}) {
      const char* name = IEPixelFormatInfo(f).Name;
      SCOPED_TRACE(std::string(name) + " " + std::to_string(w));
      {
        // Filled with 0xA5 and destroyed at the end of this block, so its pixels are free for
        // reuse by the time the next bitmap of that size is made.
        TIEBitmap earlier;
        earlier.SetLocation(ieTBitmap);
        ASSERT_TRUE(earlier.Allocate(w, h, f));
        for (int32_t y = 0; y < h; ++y) std::memset(earlier.GetScanline(y), 0xA5, size_t(earlier.GetRowLen()));
      }
      TIEBitmap b;
      b.SetLocation(ieTBitmap);
      ASSERT_TRUE(b.Allocate(w, h, f));
      ASSERT_EQ(b.Location(), ieTBitmap);
      ASSERT_EQ(b.GetPixelFormat(), f);
      int32_t rowsWithOtherBytes = 0;
      for (int32_t y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
        // Adds 1 for a row with any nonzero byte; the scan includes the padding.
        rowsWithOtherBytes += std::any_of(row, row + b.GetRowLen(), [](uint8_t v) { return v != 0; });
      }
      EXPECT_EQ(rowsWithOtherBytes, 0);
    }
  }
}

TEST_F(BitmapTest, PlatformBitmapLocationKeepsPixelsAndFollowsTheBitmap) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(11, 6, ie24RGB));
  FillPattern(b, 10, 33);
  b.SetLocation(ieTBitmap);
  ASSERT_EQ(b.Location(), ieTBitmap);
  EXPECT_EQ(RowsDifferingFromPattern(b, 10, 33), 0);

  // Changed behind the buffer's back: rows and the next query follow the bitmap.
  b.VclBitmap()->SetSize(20, 3);
  EXPECT_EQ(b.GetScanline(1), b.VclBitmap()->ScanLine(1));
  // Row 3 existed while the bitmap was 6 rows high, so the row check has to use the changed height
  // even before the width or height is queried.
  EXPECT_EQ(b.GetScanline(3), nullptr);
  EXPECT_EQ(b.GetWidth(), 20);
  EXPECT_EQ(b.GetHeight(), 3);
  EXPECT_EQ(b.GetScanline(2), b.VclBitmap()->ScanLine(2));
  EXPECT_EQ(RowsDifferingFromPattern(b, 10, 33, 3), 0);

  b.SetWidth(5);
  // The resize goes through to the platform bitmap itself, so the two sizes stay equal in this
  // direction too.
  EXPECT_EQ(b.VclBitmap()->Width(), 5);
  EXPECT_EQ(RowsDifferingFromPattern(b, 10, 15, 3), 0);

  b.SetLocation(ieMemory);
  EXPECT_EQ(b.Location(), ieMemory);
  // Once the pixels are back in memory there is no platform bitmap, so pointers taken from
  // VclBitmap must not be kept across a change of location.
  EXPECT_EQ(b.VclBitmap(), nullptr);
  EXPECT_EQ(RowsDifferingFromPattern(b, 10, 15), 0);
}

TEST_F(BitmapTest, PlatformBitmapLocationRefusesCMYKButKeepsTheAlphaChannel) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(8, 8, ieCMYK));
  FillPattern(*b.GetAlphaChannel(), 11, 8);
  b.SetLocation(ieTBitmap);
  EXPECT_EQ(b.GetWidth(), 0);
  EXPECT_EQ(b.GetHeight(), 0);
  // After a refused move the channel still holds its 8 x 8 content while the buffer's size is 0 x
  // 0, so the two sizes can differ.
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(RowsDifferingFromPattern(*b.GetAlphaChannel(), 11, 8), 0);
}

TEST_F(BitmapTest, EncapsulatedBitmapIsUsedInPlaceAndOutlivesTheBuffer) {
  TBitmap bmp(6, 5);
  bmp.SetPixelFormat(pf24bit);
  static_cast<uint8_t*>(bmp.ScanLine(2))[4] = 0x5A;
  {
    // The inner block ends the buffer before the bitmap is examined. The bitmap must outlive the
    // buffer, because its rows are used in place.
    TIEBitmap b;
    b.EncapsulateTBitmap(&bmp, true);
    EXPECT_EQ(b.Location(), ieTBitmap);
    EXPECT_EQ(b.GetPixelFormat(), ie24RGB);
    EXPECT_TRUE(b.VclBitmapNotOwned());
    EXPECT_EQ(b.GetWidth(), 6);
    EXPECT_EQ(b.GetScanline(2), bmp.ScanLine(2));
    EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(2))[4], 0x5A);
    // Written through the buffer and read from the bitmap after the buffer is gone, which shows
    // that no final copy step is needed.
    static_cast<uint8_t*>(b.GetScanline(4))[0] = 0x66;
  }
  EXPECT_EQ(bmp.Width(), 6);
  EXPECT_EQ(static_cast<uint8_t*>(bmp.ScanLine(4))[0], 0x66);
}

}  // namespace
