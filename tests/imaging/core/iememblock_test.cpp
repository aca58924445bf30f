/*
 * Checks the rules callers of the block allocators rely on: which sizes count as global blocks,
 * which blocks arrive zeroed, and what an impossible request returns. Each block is written over
 * its full size and then released through a call that also sets the caller's pointer to null. The
 * last test follows a bitmap's colour table from gray ramp to edited table to image palette.
 */
#include "imaging/core/iememblock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iefilestorage.h"
#include "platform/vcl/graphics.h"

namespace {

bool AllZero(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(IELargeAlloc, SmallBlocksFromTheHeapLargeOnesZeroFilled) {
  // 0xFFFFF is one byte short of 1 MiB and 0x100000 is exactly 1 MiB, so the pair pins both sides
  // of the limit.
  void* small = IELargeAlloc(0xFFFFF);
  void* large = IELargeAlloc(0x100000);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_FALSE(IELargeBlockIsGlobal(small));
  EXPECT_TRUE(IELargeBlockIsGlobal(large));
  EXPECT_TRUE(AllZero(large, 0x100000));
  // The whole requested range is usable (the sanitizer checks the bounds).
  std::memset(small, 0xAB, 0xFFFFF);
  std::memset(large, 0xCD, 0x100000);
  IELargeFree(small);
  IELargeFree(large);
  EXPECT_EQ(small, nullptr);
  EXPECT_EQ(large, nullptr);
  IELargeFree(small);  // freeing null is harmless
}

TEST(IELargeAlloc, BlocksForOverwriteAndMappedBlocksHoldTheirWholeSize) {
  // Large blocks may be mappings: zero-filled like the global ones.
  const size_t mapped = size_t(32) << 20;
  // The last size is not a multiple of a 4096-byte page, so its final page is only partly used.
  for (size_t size : {size_t(0x100000), mapped, mapped + 12345}) {
    SCOPED_TRACE(size);
    void* zeroed = IELargeAlloc(int64_t(size));
    // Nothing is asserted about the initial contents of this block; a caller must write it before
    // reading.
    void* dirty = IELargeAllocForOverwrite(int64_t(size));
    ASSERT_NE(zeroed, nullptr);
    ASSERT_NE(dirty, nullptr);
    EXPECT_TRUE(IELargeBlockIsGlobal(zeroed));
    EXPECT_TRUE(AllZero(zeroed, size));
    std::memset(zeroed, 0xCD, size);
    std::memset(dirty, 0xAB, size);
    IELargeFree(zeroed);
    IELargeFree(dirty);
    EXPECT_EQ(zeroed, nullptr);
    EXPECT_EQ(dirty, nullptr);
  }
  EXPECT_EQ(IELargeAllocForOverwrite(-1), nullptr);
}

TEST(IEAllocators, RefuseWhatMemoryCannotHold) {
  const int64_t beyond = int64_t(IEGetPhysicalMemory(false)) + 1;
  EXPECT_EQ(IELargeAlloc(beyond), nullptr);
  EXPECT_EQ(IEGlobalAllocZero(beyond), nullptr);
  EXPECT_EQ(IELargeAlloc(-1), nullptr);
  // Starts non-null so that the null seen afterwards can only come from the failed request.
  void* p = reinterpret_cast<void*>(1);
  IETryGetMem(p, INT64_MAX);
  EXPECT_EQ(p, nullptr);

  void* g = IEGlobalAllocZero(4096);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(AllZero(g, 4096));
  IEGlobalFreeAndNil(g);
  EXPECT_EQ(g, nullptr);
}

TEST(IEColorTables, GrayRampAndPalette) {
  TBitmap bmp(4, 2);
  bmp.SetPixelFormat(pf8bit);
  IEGrayColorTable(&bmp);
  EXPECT_TRUE(IEIsGrayColorTable(&bmp));

  std::vector<win::RGBQUAD> table = bmp.ColorTable();
  ASSERT_EQ(table.size(), 256u);
  // One entry with unequal channels is enough to stop the table counting as a gray ramp.
  table[5] = win::RGBQUAD{6, 5, 5, 0};  // blue 6, green 5, red 5
  bmp.SetColorTable(table);
  EXPECT_FALSE(IEIsGrayColorTable(&bmp));

  TIEBitmap image;
  ASSERT_TRUE(image.Allocate(4, 2, ie8p));
  IECopyColorTableToPalette(&bmp, &image);
  EXPECT_EQ(image.GetPaletteColor(5), (TRGB{6, 5, 5}));
  EXPECT_EQ(image.GetPaletteColor(200), (TRGB{200, 200, 200}));

  // Only an 8-bit bitmap into an ie8p image.
  TIEBitmap gray;
  ASSERT_TRUE(gray.Allocate(4, 2, ie8g));
  IECopyColorTableToPalette(&bmp, &gray);
  EXPECT_EQ(gray.GetPaletteLen(), 0);
}

}  // namespace
