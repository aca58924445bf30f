// A TIFF page refused before its buffer is made says why: an old-style JPEG
// page is weighed by the bytes its strips name, as any page is, not by the
// file's size; a page that its data could fill but no buffer may hold is
// too large, not damaged; a compressed page past the pixel limit without
// byte counts names the tag it lacks. And old-style pages that hold their
// pixels load as djpeg decodes their JPEG data.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/tiffilt.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/sysutils.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/imaging/formats/tiffpages.h"
#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace {

using tiffpages::Block;
using tiffpages::OldStylePage;


// A JPEG of width x rows pixels of one grey, as cjpeg codes it.
std::string BlankJpeg(int32_t width, int32_t rows) {
  return testsupport::Cjpeg({width, rows, 3, std::vector<uint8_t>(size_t(width) * rows * 3, 128)});
}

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
//  - old-style pages whose strips all name one JPEG of their rows, with
//    megabytes that no strip names after it (until now the file's size
//    vouched for them, and such a page loaded in seconds and gigabytes), or
//    naming its scan inside the JPEGInterchangeFormat data, whose bytes
//    count once; one that no buffer could hold either is refused for its
//    data, which are the truer reason;
//  - an RGB page of 38000 x 38000, 4,332,000,000 bytes of samples, with
//    data enough to fill it, is too large; with 2 KB it is damaged;
//  - a row of 70 million grey pixels (within the pixel limit) is too large;
//  - compressed pages without byte counts, or a count of 0, name the tag
//    (they were refused for their "0 bytes").
TEST(TiffRefusals, EachPageIsRefusedForItsReasonBeforeItsBuffer) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed (scripts/setup installs them)";
  const std::string jpeg = BlankJpeg(32768, 16), wideJpeg = BlankJpeg(65500, 16);
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(wideJpeg.empty());
  const std::string padding(size_t(2200) << 10, '\0');
  const size_t scan = jpeg.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  const uint32_t size = uint32_t(jpeg.size()), scanSize = uint32_t(jpeg.size() - scan);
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
      {"old-style, 2,048 strips naming one JPEG, 2.2 MB that none names",
       OldStylePage(32768, 32768, 16, jpeg + padding, std::vector<Block>(2048, {0, size})), iefDamaged,
       ClaimRefusal(32768, 32768, jpeg.size() - 2)},
      {"old-style, strips naming the scan of the JPEGInterchangeFormat data",
       OldStylePage(32768, 32768, 16, jpeg + padding, std::vector<Block>(2048, {uint32_t(scan), scanSize}), {0, size}),
       iefDamaged, ClaimRefusal(32768, 32768, jpeg.size() - 2)},
      {"old-style, 65500 x 65500, more than a buffer holds",
       OldStylePage(65500, 65500, 16, wideJpeg, std::vector<Block>(4094, {0, uint32_t(wideJpeg.size())})), iefDamaged,
       ClaimRefusal(65500, 65500, wideJpeg.size() - 2)},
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

// Old-style pages that hold their pixels, past a pixel limit of a quarter
// of them, in the layouts the old-style reader takes: JPEGInterchangeFormat
// naming a JPEG's headers and the one strip its scan; naming the whole JPEG,
// which the one strip names too; naming the headers of strips that each
// hold the entropy-coded data of their own rows (the first strip from its
// scan header, which goes before the others); naming the whole JPEG
// without strip byte counts; and none, the strips each their own rows'
// whole JPEG padded with zeros after its end. Each loads as djpeg decodes
// its JPEG data (the fixture's truth: libtiff converts old-style YCbCr by
// its own rules), row band by row band where the strips are streams of
// their own.
TEST(TiffRefusals, OldStylePagesThatHoldTheirPixelsLoad) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed (scripts/setup installs them)";
  constexpr int32_t kW = 256, kH = 192, kRows = 64;
  win::ScopedImagePixelLimit limit(int64_t(kW) * kH / 4);
  const testsupport::Raster source = testsupport::TexturedRaster(kW, kH, 3);
  const std::string whole = testsupport::Cjpeg(source);
  ASSERT_FALSE(whole.empty());
  const uint32_t scan = uint32_t(whole.find("\xFF\xDA")), size = uint32_t(whole.size());
  // Bands of rows, each its own JPEG of the same tables: the first one's
  // headers and scan header go before every band's entropy-coded data.
  std::vector<std::string> bands;
  std::string headers, bandStrips, paddedStrips;
  std::vector<Block> bandBlocks, paddedBlocks;
  testsupport::Raster banded{kW, kH, 3, {}};
  for (int32_t y = 0; y < kH; y += kRows) {
    const auto from = source.pixels.begin() + std::ptrdiff_t(source.Index(0, y));
    const testsupport::Raster rows{kW, kRows, 3, {from, from + std::ptrdiff_t(size_t(kW) * kRows * 3)}};
    const std::string band = testsupport::Cjpeg(rows);
    ASSERT_FALSE(band.empty());
    const size_t at = band.find("\xFF\xDA");
    const size_t entropy = at + 2 + size_t(uint8_t(band[at + 2]) << 8 | uint8_t(band[at + 3]));
    if (y == 0) headers = band.substr(0, at);
    const std::string strip = band.substr(y == 0 ? at : entropy);
    bandBlocks.push_back({uint32_t(headers.size() + bandStrips.size()), uint32_t(strip.size())});
    bandStrips += strip;
    paddedBlocks.push_back({uint32_t(paddedStrips.size()), uint32_t(band.size() + 300)});
    paddedStrips += band + std::string(300, '\0');
    const testsupport::Raster decoded = testsupport::DjpegBytes(band);
    ASSERT_EQ(decoded.height, kRows);
    banded.pixels.insert(banded.pixels.end(), decoded.pixels.begin(), decoded.pixels.end());
  }
  tiffbuild::Builder alone(false);
  const uint32_t at = alone.Append(whole);
  alone.SetFirstIFD(
      alone.AddIFD({alone.Long(256, {kW}), alone.Long(257, {kH}), alone.Short(258, {8, 8, 8}), alone.Short(259, {6}),
                    alone.Short(262, {6}), alone.Short(277, {3}), alone.Long(513, {at}), alone.Long(514, {size})}));
  const testsupport::Raster picture = testsupport::DjpegBytes(whole);
  const struct {
    const char* name;
    std::string file;
    const testsupport::Raster& truth;
  } pages[] = {
      {"headers, then the scan as the strip", OldStylePage(kW, kH, kH, whole, {{scan, size - scan}}, {0, scan}),
       picture},
      {"the whole JPEG, named by the strip too", OldStylePage(kW, kH, kH, whole, {{0, size}}, {0, size}), picture},
      {"headers, then strips of their own rows' data",
       OldStylePage(kW, kH, kRows, headers + bandStrips, bandBlocks, {0, uint32_t(headers.size())}), banded},
      {"strips of their own rows' whole JPEGs, each padded with zeros",
       OldStylePage(kW, kH, kRows, paddedStrips, paddedBlocks), banded},
      {"the whole JPEG, without strip byte counts", alone.Bytes(), picture},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    ASSERT_EQ(page.truth.width, kW);
    const tiffpages::Loaded l = tiffpages::Load(page.file);
    ASSERT_FALSE(l.aborted) << l.message;
    tiffpages::ExpectPixels(*l.bitmap, kW, kH, [&](int x, int y) {
      const uint8_t* rgb = page.truth.At(x, y);
      return tiffpages::Rgb(rgb[0], rgb[1], rgb[2]);
    });
  }
}

}  // namespace
