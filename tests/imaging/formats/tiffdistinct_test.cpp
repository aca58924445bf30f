// A TIFF page claims only what its distinct bytes hold: past the pixel limit
// a page whose strips or tiles name the same bytes is refused with its
// reason before any buffer is made, whatever its compression, while the
// same page of blocks with bytes of their own loads; and a stop raised
// while a page's buffer is cleared ends the load there.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/sysutils.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/imaging/formats/tiffpages.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace {

// A grey page of width x height whose blocks (strips of blockH rows, or
// tiles of blockW x blockH) hold `data` each: every block its own copy, or
// all of them the one copy.
std::string GreyPage(int32_t width, int32_t height, int32_t blockW, int32_t blockH, bool tiled, uint16_t compression,
                     const std::string& data, bool shared, uint16_t photometric = 1, uint16_t samples = 1) {
  tiffpages::Page p;
  p.w = width;
  p.h = height;
  p.spp = samples;
  p.photometric = photometric;
  p.compression = compression;
  p.rowsPerStrip = tiled ? 0 : blockH;
  p.tileW = tiled ? blockW : 0;
  p.tileL = tiled ? blockH : 0;
  const int64_t blocks = tiled ? int64_t((width + blockW - 1) / blockW) * ((height + blockH - 1) / blockH)
                               : (height + blockH - 1) / blockH;
  if (shared) {
    p.blob = data;
    p.blocks.assign(size_t(blocks), {0, uint32_t(data.size())});
  } else {
    p.strips.assign(size_t(blocks), data);
  }
  return tiffpages::Build(p);
}

std::string ClaimRefusal(int32_t width, int32_t height, size_t bytes) {
  return "TIFF: the page claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than its " +
         std::to_string(bytes) + " bytes of data can fill";
}

// A 1024 x 1024 grey page, past a pixel limit of a quarter of it, of blank
// strips of 16 rows or tiles of 64 x 64, each compressed as its scheme
// does it: with every block its own bytes the page can be filled by them
// and loads (pixel for pixel the block's samples); with every block naming
// one block's bytes it cannot, and is refused with its reason, as nothing
// but those bytes can describe it.
TEST(TiffDistinctBytes, PastThePixelLimitEachByteCountsOnce) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed (scripts/setup installs them)";
  constexpr int32_t kSide = 1024;
  win::ScopedImagePixelLimit limit(int64_t(kSide) * kSide / 4);
  const struct {
    const char* name;
    uint16_t compression;
  } schemes[] = {{"none", 1}, {"PackBits", 32773}, {"LZW", 5}, {"Deflate", 8}, {"JPEG", 7}};
  for (const auto& scheme : schemes) {
    for (const bool tiled : {false, true}) {
      const int32_t blockW = tiled ? 64 : kSide, blockH = tiled ? 64 : 16;
      const testsupport::Raster blank{blockW, blockH, 1, std::vector<uint8_t>(size_t(blockW) * blockH, 200)};
      const std::string raw(blank.pixels.begin(), blank.pixels.end());
      std::string data;
      switch (scheme.compression) {
        case 1: data = raw; break;
        case 32773: data = tiffpages::PackBits(raw, size_t(blockW)); break;
        case 5: data = tiffpages::Lzw(raw); break;
        case 8: data = tiffpages::Deflate(raw); break;
        default: data = testsupport::Cjpeg(blank, {"-grayscale"}); break;
      }
      ASSERT_FALSE(data.empty());
      // What the block decodes to: its samples, or djpeg's reading of its JPEG.
      const testsupport::Raster block = scheme.compression == 7 ? testsupport::DjpegBytes(data) : blank;
      ASSERT_EQ(block.width, blockW);
      for (const bool shared : {false, true}) {
        SCOPED_TRACE(std::string(scheme.name) + (tiled ? ", tiles" : ", strips") + (shared ? ", shared" : ", own"));
        const tiffpages::Loaded l =
            tiffpages::Load(GreyPage(kSide, kSide, blockW, blockH, tiled, scheme.compression, data, shared));
        if (shared) {
          EXPECT_TRUE(l.aborted);
          EXPECT_EQ(l.message, ClaimRefusal(kSide, kSide, data.size()));
          EXPECT_TRUE(l.bitmap->IsEmpty());
          continue;
        }
        ASSERT_FALSE(l.aborted) << l.message;
        tiffpages::ExpectPixels(*l.bitmap, kSide, kSide,
                                [&](int x, int y) { return tiffpages::Grey(block.At(x % blockW, y % blockH)[0]); });
      }
    }
  }
}

// Small files that name one block for every block of a page of gigabytes
// (1 GiB, 4 GiB of grey; 4 GiB of colour), as they are met: each is refused
// at the gate in front of the page's buffer, with its reason, so that the
// buffer is never made. Before, the byte counts of the blocks were added up,
// and such a file loaded for tens of seconds in gigabytes.
TEST(TiffDistinctBytes, SharedBytesBuyNoPageOfGigabytes) {
  const struct {
    const char* name;
    int32_t width, height, blockW, blockH;
    bool tiled;
    uint16_t compression, photometric, samples;
    size_t blockBytes;
  } cases[] = {
      {"grey, Deflate, 512 strips over 2 KB", 32768, 32768, 32768, 64, false, 8, 1, 1, 2048},
      {"grey, JPEG, 4,094 strips over 12.6 KB", 65488, 65500, 65488, 16, false, 7, 1, 1, 12600},
      {"colour, JPEG, 1,376 tiles over 20 KB", 32768, 43690, 1024, 1024, true, 7, 6, 3, 20000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = GreyPage(c.width, c.height, c.blockW, c.blockH, c.tiled, c.compression,
                                      std::string(c.blockBytes, '\x55'), true, c.photometric, c.samples);
    ASSERT_LT(page.size(), size_t(64) << 10);
    // Right after the reset the peak is what is resident.
    ASSERT_TRUE(ResetPeakResidentMemory());
    const uint64_t before = PeakResidentMemory();
    const tiffpages::Loaded l = tiffpages::Load(page);
    EXPECT_TRUE(l.aborted);
    EXPECT_EQ(l.message, ClaimRefusal(c.width, c.height, c.blockBytes));
    EXPECT_TRUE(l.bitmap->IsEmpty());
    EXPECT_LT(PeakResidentMemory() - before, uint64_t(64) << 20);
  }
}

// A stream in memory that raises a flag once the reader reads at or past a
// place: the page's directory, which lies after its tiles.
class TFlagAt : public TIEMemStream {
public:
  TFlagAt(const std::string& bytes, int64_t from, std::atomic<bool>& flag)
      : TIEMemStream(bytes.data(), int64_t(bytes.size())), from_(from), flag_(flag) {}
  int32_t Read(void* buffer, int32_t count) override {
    if (Position() >= from_) flag_ = true;
    return TIEMemStream::Read(buffer, count);
  }

private:
  int64_t from_;
  std::atomic<bool>& flag_;
};

// A stop raised before a tiled page's tiles are read (while the directory
// was read) ends the load at the first tile, giving the page up, none of
// which was written: the page is neither cleared whole first nor after.
// The page holds 8192 x 8192 grey pixels in tiles of 256 x 256, each its
// own Deflate data.
TEST(TiffDistinctBytes, AStopBeforeAPageIsClearedEndsTheLoad) {
  constexpr int32_t kSide = 8192, kTile = 256;
  const std::string tile = tiffpages::Deflate(std::string(size_t(kTile) * kTile, '\0'));
  const std::string page = GreyPage(kSide, kSide, kTile, kTile, true, 8, tile, false);
  const int64_t tiles = int64_t(kSide / kTile) * (kSide / kTile);
  std::atomic<bool> stop{false};
  TFlagAt stream(page, 8 + tiles * int64_t((tile.size() + 1) / 2 * 2), stop);
  const tiffpages::Loaded l = tiffpages::LoadFrom(stream, stop, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
  EXPECT_TRUE(stop.load());
  EXPECT_TRUE(l.bitmap->IsEmpty());
  EXPECT_EQ(l.message, "");  // the caller's stop, not a refusal of the reader's
}

}  // namespace
