// A TIFF page refused before its buffer is made says why: a page that its
// data could fill but no buffer may hold is too large, not damaged; a
// compressed page past the pixel limit without byte counts names the tag it
// lacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/tiffilt.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/sysutils.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/imaging/formats/tiffpages.h"
#include "tests/support/testsupport.h"

namespace {

// A page of width x height of `samples` 8-bit samples in one Deflate strip
// of `data` (the gate reads no further), with its count or without.
std::string DeflatePage(int32_t width, int32_t height, int spp, const std::string& data, bool counted = true) {
  tiffpages::Page p;
  p.w = width;
  p.h = height;
  p.spp = spp;
  p.photometric = spp == 3 ? 2 : 1;
  p.compression = 8;
  p.strips = {data};
  p.noByteCounts = !counted;
  return tiffpages::Build(p);
}

std::string ClaimRefusal(int32_t width, int32_t height, size_t bytes, const std::string& samples = "") {
  return "TIFF: the page claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels" + samples +
         ", more than its " + std::to_string(bytes) + " bytes of data can fill";
}

// Pages past the pixel limit (and past the 4 GiB a page buffer may take),
// in files of a few megabytes at most, each refused for its own reason, with
// its kind, before its buffer is made:
//  - an RGB page of 38000 x 38000, 4,332,000,000 bytes of samples, with
//    data enough to fill it, is too large; with 2 KB it is damaged;
//  - a row of 70 million grey pixels (within the pixel limit) is too large;
//  - compressed pages without byte counts, or a count of 0, name the tag
//    (they were refused for their "0 bytes").
TEST(TiffRefusals, EachPageIsRefusedForItsReasonBeforeItsBuffer) {
  constexpr int64_t kHonestDeflate = 4'332'000'000 / 4096 + 1;
  const std::string zeros = tiffpages::Deflate(std::string(size_t(16384) * 64, '\0'));
  tiffpages::Page tiles;
  tiles.w = tiles.h = 16384;
  tiles.compression = 8;
  tiles.tileW = tiles.tileL = 256;
  tiles.strips.assign(size_t(64) * 64, tiffpages::Deflate(std::string(size_t(256) * 256, '\0')));
  tiles.noByteCounts = true;
  tiffpages::Page zeroCount;
  zeroCount.w = zeroCount.h = 16384;
  zeroCount.compression = 8;
  zeroCount.blob = zeros;
  zeroCount.blocks = {{0, 0}};

  const struct {
    const char* name;
    std::string file;
    TIEFailureKind kind;
    std::string why;
  } cases[] = {
      {"RGB Deflate, 38000 x 38000, data enough",
       DeflatePage(38000, 38000, 3, std::string(size_t(kHonestDeflate), '\x55')), iefTooLarge,
       "TIFF: the page of 38000 x 38000 pixels needs 4,332,000,000 bytes, more than the 4 GiB a page may take"},
      {"RGB Deflate, 38000 x 38000, 2 KB", DeflatePage(38000, 38000, 3, std::string(2048, '\x55')), iefDamaged,
       ClaimRefusal(38000, 38000, 2048, " of 3 samples of 8 bits")},
      {"grey Deflate, a row of 70,000,000 pixels", DeflatePage(70'000'000, 1, 1, std::string(4096, '\x55')),
       iefTooLarge,
       "TIFF: a row of the page of 70000000 x 1 pixels needs 70,000,000 bytes as it is decoded, more than the 64 "
       "MiB a row may take"},
      {"grey Deflate, one strip without StripByteCounts", DeflatePage(16384, 16384, 1, zeros, false), iefDamaged,
       "TIFF: the page claims 16384 x 16384 pixels and has no StripByteCounts to vouch for its data"},
      {"grey Deflate, tiles without TileByteCounts", tiffpages::Build(tiles), iefDamaged,
       "TIFF: the page claims 16384 x 16384 pixels and has no TileByteCounts to vouch for its data"},
      {"grey Deflate, one strip of a count of 0", tiffpages::Build(zeroCount), iefDamaged,
       "TIFF: the page claims 16384 x 16384 pixels and its StripByteCounts of 0 vouches for none of its data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.file.size(), size_t(4) << 20);
    // Right after the reset the peak is what is resident.
    ASSERT_TRUE(ResetPeakResidentMemory());
    const uint64_t before = PeakResidentMemory();
    const tiffpages::Loaded l = tiffpages::Load(c.file);
    EXPECT_TRUE(l.aborted);
    EXPECT_EQ(l.message, c.why);
    EXPECT_EQ(int(l.failure.Kind), int(c.kind));
    EXPECT_TRUE(l.bitmap->IsEmpty());
    EXPECT_LT(PeakResidentMemory() - before, uint64_t(64) << 20);
  }
}

}  // namespace
