/*
 * Table-driven checks of the arithmetic that decides how far an image's claimed sizes can be
 * believed: buffer sizes, data ranges inside a file, saturating products, the pixel limit and the
 * union of byte ranges. Most rows sit on a boundary or overflow 64 bits, so a check that
 * multiplied or added first and compared afterwards would give a wrong answer. The pixel limit is
 * state that outlives a call: a scoped object changes it and puts the previous value back when it
 * is destroyed, which is why that test works in nested blocks.
 */
#include "platform/gdi/imagegate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace win;

TEST(ImageGate, BufferSizesInCheckedArithmetic) {
  const struct {
    const char* name;
    // The size is the product of the three factors: 12 * 5 * 3 = 180. For 2^31 * 2^31 * 4 the
    // first product, 2^62, still fits and only the last step overflows, so both multiplications
    // need a check.
    int64_t rowBytes, height, planes, maxBytes;
    bool ok;
    int64_t bytes;
  } cases[] = {
      {"small", 12, 5, 3, kMaxImageBufferBytes, true, 180},
      {"exactly the maximum", 1024, 1024, 4, 4 << 20, true, 4 << 20},
      {"one past the maximum", 1024, 1024, 4, (4 << 20) - 1, false, 0},
      {"past the absurd size", int64_t(1) << 20, int64_t(1) << 12, 2, kMaxImageBufferBytes, false, 0},
      {"rows times height overflows", INT64_MAX / 2, 3, 1, INT64_MAX, false, 0},
      {"times planes overflows", int64_t(1) << 31, int64_t(1) << 31, 4, INT64_MAX, false, 0},
      {"zero height", 12, 0, 1, kMaxImageBufferBytes, false, 0},
      {"negative row", -4, 5, 1, kMaxImageBufferBytes, false, 0},
      {"no planes", 4, 5, 0, kMaxImageBufferBytes, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at -1 so that the rows expecting 0 prove a refused call writes zero instead of
    // leaving the output alone.
    int64_t bytes = -1;
    EXPECT_EQ(ImageBufferBytes(c.rowBytes, c.height, c.planes, bytes, c.maxBytes), c.ok);
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST(ImageGate, PromisedBytesAgainstTheFile) {
  const struct {
    // An empty range may start exactly at the end (100 of 100) but not past it. Offset plus length
    // overflows in the INT64_MAX rows, which must still come out as not fitting.
    int64_t offset, promised, available;
    bool fits;
  } cases[] = {
      {0, 100, 100, true},        {10, 90, 100, true},   {10, 91, 100, false},
      {100, 0, 100, true},        {101, 0, 100, false},  {-1, 10, 100, false},
      {10, -1, 100, false},       {INT64_MAX, INT64_MAX, 100, false},
      {50, INT64_MAX, 100, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImageDataFits(c.offset, c.promised, c.available), c.fits)
        << c.offset << " + " << c.promised << " in " << c.available;
}

TEST(ImageGate, SaturatingProduct) {
  EXPECT_EQ(SaturatingProduct(121, 16257), 121 * 16257);
  EXPECT_EQ(SaturatingProduct(INT64_MAX / 2, 3), INT64_MAX);
  // A negative or zero factor gives 0, not a negative product.
  EXPECT_EQ(SaturatingProduct(-5, 3), 0);
  EXPECT_EQ(SaturatingProduct(5, 0), 0);
}

// Within the limit the header is believed; past it the data must fill the picture.
TEST(ImageGate, PixelLimitAndPlausibleData) {
  EXPECT_EQ(ImagePixelLimit(), kDefaultImagePixelLimit);
  {
    // 40 * 25 is exactly 1000 and passes without data. 50 * 50 is past the limit, so it passes
    // only when the data could hold all 2500 pixels.
    ScopedImagePixelLimit limit(1000);
    const struct {
      const char* name;
      int64_t width, height, plausible;
      bool allowed;
    } cases[] = {
        {"within the limit, no data", 40, 25, 0, true},
        {"one pixel past, no data", 1001, 1, 0, false},
        {"past, data one pixel short", 50, 50, 2499, false},
        {"past, data fills it", 50, 50, 2500, true},
        {"zero width", 0, 50, 1 << 20, false},
        {"overflowing area", INT64_MAX / 2, 3, INT64_MAX, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(ImagePixelsAllowed(c.width, c.height, c.plausible), c.allowed);
    }
    {
      ScopedImagePixelLimit inner(1 << 20);
      EXPECT_TRUE(ImagePixelsAllowed(1001, 1, 0));
    }
    // Leaving the inner scope brings back the enclosing limit of 1000, not the default.
    EXPECT_EQ(ImagePixelLimit(), 1000);
  }
  EXPECT_EQ(ImagePixelLimit(), kDefaultImagePixelLimit);
}

// Blocks that name the same bytes, or overlap, hold those bytes once.
TEST(ImageGate, DistinctBytesCountEachByteOnce) {
  using Ranges = std::vector<std::pair<int64_t, int64_t>>;
  const struct {
    const char* name;
    Ranges ranges;
    // Ranges are offset and length pairs. {0, 10} and {5, 10} merge into 0 to 15, which already
    // holds byte 12, so the total is 15. In the last row the first range is cut off at INT64_MAX,
    // leaving 10 bytes that include the second.
    int64_t bytes;
  } cases[] = {
      {"none", {}, 0},
      {"apart, in order", {{0, 10}, {20, 5}}, 15},
      {"apart, out of order", {{20, 5}, {0, 10}}, 15},
      {"touching", {{0, 10}, {10, 10}}, 20},
      {"the same bytes 512 times", Ranges(512, {100, 2048}), 2048},
      {"partly overlapping", {{0, 10}, {5, 10}, {12, 1}}, 15},
      {"one inside another", {{0, 100}, {10, 5}, {50, 50}}, 100},
      {"empty and negative lengths", {{0, 0}, {5, -3}, {7, 1}}, 1},
      {"a length to the end of 64 bits", {{INT64_MAX - 10, INT64_MAX}, {INT64_MAX - 4, 2}}, 10},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DistinctBytes(c.ranges), c.bytes);
  }
}

}  // namespace
