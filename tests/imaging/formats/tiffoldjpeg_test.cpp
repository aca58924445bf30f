// Old-style JPEG pages (compression 6) of strips: each strip is decoded from
// its own bytes, as djpeg decodes them (libtiff refuses many of these
// layouts), or refused with its reason; what no strip's picture covers
// reads as nothing whatever the bitmap held before; a page whose strips
// hold no JPEG data to fill it is refused before its buffer is made. And an
// uncompressed strip short of its rows is not read into a directory or
// another page's data.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/sysutils.h"
#include "tests/imaging/formats/stoptest.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/imaging/formats/tiffpages.h"
#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::Raster;
using tiffpages::Block;
using tiffpages::OldStylePage;
using tiffpages::ReadInto;
using tiffpages::Stale;

constexpr int32_t kW = 48, kH = 64, kRows = 16;


// Strips of their own bytes, one after another in one blob.
struct Strips {
  std::string blob;
  std::vector<Block> blocks;
  void Add(const std::string& bytes) {
    blocks.push_back({uint32_t(blob.size()), uint32_t(bytes.size())});
    blob += bytes;
  }
};

Raster Band(const Raster& picture, int32_t y0, int32_t rows) {
  const auto from = picture.pixels.begin() + std::ptrdiff_t(picture.Index(0, y0));
  return Raster{picture.width,
                rows,
                picture.channels,
                {from, from + std::ptrdiff_t(size_t(picture.width) * size_t(rows) * size_t(picture.channels))}};
}

// What the page shows: each band (its top row, its strip's picture as djpeg
// decodes it) from its corner, clipped to the band; nothing (0) where no
// picture reaches.
TRGB Expected(const std::vector<std::pair<int32_t, Raster>>& bands, int32_t x, int32_t y) {
  for (size_t i = 0; i < bands.size(); ++i) {
    const auto& [top, picture] = bands[i];
    const int32_t bottom = i + 1 < bands.size() ? bands[i + 1].first : kH;
    if (y < top || y >= bottom) continue;
    if (x >= picture.width || y - top >= picture.height) return tiffpages::Grey(0);
    const uint8_t* px = picture.At(x, y - top);
    return picture.channels == 1 ? tiffpages::Grey(px[0]) : tiffpages::Rgb(px[0], px[1], px[2]);
  }
  return tiffpages::Grey(0);
}


// A load of the page (its blob of blobBytes last in it) that a stop ends
// once a read has brought in byte `mark` of the blob; into `into` when given.
// What it read after the stop, too.
struct StoppedLoad {
  tiffpages::Loaded loaded;
  int64_t after = 0;
};
StoppedLoad LoadStoppedAt(const std::string& page, size_t blobBytes, size_t mark, TIEBitmap* into = nullptr) {
  stoptest::TWatchedStream stream;
  stream.WriteBuffer(page.data(), int64_t(page.size()));
  stream.SetPosition(0);
  std::atomic<bool> aborting{false};
  stream.Flag = &aborting;
  stream.Mark = int64_t(page.size() - blobBytes + mark);
  stream.Raise = [&] { aborting = true; };
  StoppedLoad l{tiffpages::LoadFrom(stream, aborting, {}, false, into)};
  l.after = stream.After;
  return l;
}

// An uncompressed RGB page of the old-style pages' size, every sample 0x5A:
// the page a bitmap held before.
std::string PatternPage() {
  tiffpages::Page p;
  p.w = kW;
  p.h = kH;
  p.spp = 3;
  p.photometric = 2;
  p.strips = {std::string(size_t(kW) * kH * 3, '\x5A')};
  return tiffpages::Build(p);
}

// The layouts of old-style strips, each loaded into a fresh bitmap, into
// one whose rows hold a pattern, and after another page into the same
// bitmap: every pixel is its strip's picture as djpeg decodes it, or
// nothing where no picture reaches (a strip missing, narrower, shorter),
// never what the bitmap held. Until now every later strip was decoded from
// strip 0's first 64 KB (four different strips showed strip 0 four times),
// and what no strip covered kept the allocator's or the earlier page's bytes.
TEST(TiffOldJpeg, EachStripIsItsOwnPictureAndNothingElseIsShown) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed (scripts/setup installs them)";
  const Raster source = testsupport::TexturedRaster(kW, kH, 3);
  std::vector<std::string> bands;  // each band its own whole JPEG
  std::vector<std::pair<int32_t, Raster>> decoded;
  for (int32_t y = 0; y < kH; y += kRows) {
    bands.push_back(testsupport::Cjpeg(Band(source, y, kRows)));
    ASSERT_FALSE(bands.back().empty());
    decoded.emplace_back(y, testsupport::DjpegBytes(bands.back()));
    ASSERT_EQ(decoded.back().second.height, kRows);
  }
  const std::string whole = testsupport::Cjpeg(source);
  const Raster wholePicture = testsupport::DjpegBytes(whole);
  ASSERT_EQ(wholePicture.height, kH);
  const uint32_t scan = uint32_t(whole.find("\xFF\xDA")), size = uint32_t(whole.size());

  // Bands of one stream's tables: the first band's headers as the
  // interchange data, strip 0 from its scan header, the others only their
  // entropy-coded data.
  std::string headers;
  Strips continued;
  for (size_t i = 0; i < bands.size(); ++i) {
    const std::string& band = bands[i];
    const size_t at = band.find("\xFF\xDA");
    const size_t entropy = at + 2 + size_t(uint8_t(band[at + 2]) << 8 | uint8_t(band[at + 3]));
    if (i == 0) headers = band.substr(0, at);
    continued.Add(band.substr(i == 0 ? at : entropy));
  }
  for (Block& k : continued.blocks) k.at += uint32_t(headers.size());

  Strips own, threeOfFour, narrower, shorter, padded, grey, wider;
  const Raster texture = testsupport::TexturedRaster(64, 24, 3);
  Raster narrow{32, kRows, 3, {}};
  for (int32_t y = 16; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) narrow.pixels.insert(narrow.pixels.end(), source.At(x, y), source.At(x, y) + 3);
  const std::string narrowJpeg = testsupport::Cjpeg(narrow);
  const std::string shortJpeg = testsupport::Cjpeg(Band(source, 32, 8));
  const std::string greyJpeg =
      testsupport::Cjpeg(Raster{kW, kRows, 1, std::vector<uint8_t>(size_t(kW) * kRows, 77)}, {"-grayscale"});
  const std::string wideJpeg = testsupport::Cjpeg(texture);
  ASSERT_FALSE(narrowJpeg.empty());
  ASSERT_FALSE(shortJpeg.empty());
  ASSERT_FALSE(greyJpeg.empty());
  ASSERT_FALSE(wideJpeg.empty());
  for (size_t i = 0; i < bands.size(); ++i) {
    own.Add(bands[i]);
    if (i < 3) threeOfFour.Add(bands[i]);
    narrower.Add(i == 1 ? narrowJpeg : bands[i]);
    shorter.Add(i == 2 ? shortJpeg : bands[i]);
    padded.Add(bands[i] + std::string(300, '\0'));
    grey.Add(i == 3 ? greyJpeg : bands[i]);
    wider.Add(i == 0 ? wideJpeg : bands[i]);
  }
  auto with = [&](size_t band, const Raster& picture) {
    std::vector<std::pair<int32_t, Raster>> d = decoded;
    d[band].second = picture;
    return d;
  };
  // The fourth band, which no strip reaches, as a picture of nothing.
  std::vector<std::pair<int32_t, Raster>> three(decoded.begin(), decoded.begin() + 3);
  three.emplace_back(48, Raster{});
  std::vector<std::pair<int32_t, Raster>> sharing;
  for (int32_t y = 0; y < kH; y += kRows) sharing.emplace_back(y, decoded[0].second);

  const struct {
    const char* name;
    std::string file;
    std::vector<std::pair<int32_t, Raster>> truth;
  } cases[] = {
      {"strips of whole JPEGs", OldStylePage(kW, kH, kRows, own.blob, own.blocks), decoded},
      {"strips of whole JPEGs behind the first one's headers as interchange data",
       OldStylePage(kW, kH, kRows, own.blob, own.blocks, {0, uint32_t(bands[0].find("\xFF\xDA"))}), decoded},
      {"strips continuing one stream behind an interchange header",
       OldStylePage(kW, kH, kRows, headers + continued.blob, continued.blocks, {0, uint32_t(headers.size())}), decoded},
      {"one strip", OldStylePage(kW, kH, kH, whole, {{0, size}}), {{0, wholePicture}}},
      {"one strip, its scan inside the interchange data",
       OldStylePage(kW, kH, kH, whole, {{scan, size - scan}}, {0, size}),
       {{0, wholePicture}}},
      {"one strip of the scan after the interchange headers",
       OldStylePage(kW, kH, kH, whole, {{scan, size - scan}}, {0, scan}),
       {{0, wholePicture}}},
      {"three strips listed of four", OldStylePage(kW, kH, kRows, threeOfFour.blob, threeOfFour.blocks), three},
      {"a strip narrower than its band", OldStylePage(kW, kH, kRows, narrower.blob, narrower.blocks),
       with(1, testsupport::DjpegBytes(narrowJpeg))},
      {"a strip shorter than its band", OldStylePage(kW, kH, kRows, shorter.blob, shorter.blocks),
       with(2, testsupport::DjpegBytes(shortJpeg))},
      {"a strip wider and taller than its band", OldStylePage(kW, kH, kRows, wider.blob, wider.blocks),
       with(0, testsupport::DjpegBytes(wideJpeg))},
      {"strips padded with zeros", OldStylePage(kW, kH, kRows, padded.blob, padded.blocks), decoded},
      {"a grey strip in a colour page", OldStylePage(kW, kH, kRows, grey.blob, grey.blocks),
       with(3, testsupport::DjpegBytes(greyJpeg))},
      {"strips sharing one JPEG",
       OldStylePage(kW, kH, kRows, bands[0], std::vector<Block>(4, {0, uint32_t(bands[0].size())})), sharing},
  };
  const std::string before = PatternPage();
  for (const auto& c : cases) {
    for (int way = 0; way < 3; ++way) {
      SCOPED_TRACE(std::string(c.name) + (way == 0   ? ", a fresh bitmap"
                                          : way == 1 ? ", a bitmap of a pattern"
                                                     : ", after another page"));
      TIEBitmap bitmap;
      if (way == 1) {
        ASSERT_TRUE(bitmap.Allocate(kW, kH, ie24RGB));
        Stale(bitmap, 0x5A);
      } else if (way == 2) {
        ASSERT_FALSE(ReadInto(bitmap, before).aborted);
      }
      const tiffpages::Loaded l = ReadInto(bitmap, c.file);
      ASSERT_FALSE(l.aborted) << l.message;
      tiffpages::ExpectPixels(bitmap, kW, kH, [&](int x, int y) { return Expected(c.truth, x, y); });
    }
  }
}

// Strips that hold no picture for their band fail the page with their
// reason: zeros, none of their bytes, or cut short.
TEST(TiffOldJpeg, AStripWithoutAPictureForItsBandIsDamage) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed (scripts/setup installs them)";
  const Raster source = testsupport::TexturedRaster(kW, kH, 3);
  std::vector<std::string> bands;
  for (int32_t y = 0; y < kH; y += kRows) bands.push_back(testsupport::Cjpeg(Band(source, y, kRows)));
  Strips zeros, empty, cut;
  for (size_t i = 0; i < bands.size(); ++i) {
    zeros.Add(i == 2 ? std::string(600, '\0') : bands[i]);
    empty.Add(i == 1 ? std::string() : bands[i]);
    cut.Add(i == 1 ? bands[i].substr(0, bands[i].size() - 40) : bands[i]);
  }
  const struct {
    const char* name;
    std::string file;
    std::string message;  // its start
  } cases[] = {
      {"a strip of zeros", OldStylePage(kW, kH, kRows, zeros.blob, zeros.blocks),
       "TIFF: strip 3 of 4: the JPEG data do not decode ("},
      {"a strip of no bytes", OldStylePage(kW, kH, kRows, empty.blob, empty.blocks),
       "TIFF: strip 2 of 4: the JPEG data do not decode ("},
      {"a strip cut short", OldStylePage(kW, kH, kRows, cut.blob, cut.blocks),
       "TIFF: strip 2 of 4: the JPEG data decode only with warnings of damage, the first: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap bitmap;
    ASSERT_TRUE(bitmap.Allocate(kW, kH, ie24RGB));
    Stale(bitmap, 0x5A);
    const tiffpages::Loaded l = ReadInto(bitmap, c.file);
    EXPECT_TRUE(l.aborted);
    EXPECT_EQ(l.message.substr(0, c.message.size()), c.message) << l.message;
    // What the page keeps of its strips before the damage, and nothing of the pattern.
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
      const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
      bool pattern = true;
      for (int32_t x = 0; x < 3 * bitmap.GetWidth(); ++x) pattern = pattern && row[x] == 0x5A;
      EXPECT_FALSE(pattern) << "row " << y << " keeps the pattern";
    }
  }
}

// A load stopped while its third strip is read keeps the strips before the
// stop and nothing of what the bitmap held: the rest reads as nothing.
TEST(TiffOldJpeg, AStoppedPageShowsNothingBelowTheStop) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed (scripts/setup installs them)";
  const Raster source = testsupport::TexturedRaster(kW, kH, 3);
  Strips own;
  std::vector<std::pair<int32_t, Raster>> decoded;
  for (int32_t y = 0; y < kH; y += kRows) {
    own.Add(testsupport::Cjpeg(Band(source, y, kRows)));
    decoded.emplace_back(y, testsupport::DjpegBytes(own.blob.substr(own.blocks.back().at)));
  }
  const std::string page = OldStylePage(kW, kH, kRows, own.blob, own.blocks, {0, 0}, true);
  TIEBitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(kW, kH, ie24RGB));
  Stale(bitmap, 0x5A);
  // Past the start of strip 3: each strip is read whole, the directory before them.
  const StoppedLoad l = LoadStoppedAt(page, own.blob.size(), own.blocks[2].at + 16, &bitmap);
  EXPECT_TRUE(l.loaded.aborted);
  ASSERT_EQ(bitmap.GetHeight(), kH);
  tiffpages::ExpectPixels(bitmap, kW, kH,
                          [&](int x, int y) { return y < 2 * kRows ? Expected(decoded, x, y) : tiffpages::Grey(0); });
}

// A stop raised while the gate in front of a page past the pixel limit
// reads its strips (64 strips of their own 4 KB of zeros behind interchange
// data of a comment) ends the gate there: nothing is read after it, no
// buffer is made, and the load ends with the caller's stop, not with the
// refusal the page gets unstopped. Until now the gate read on to its end.
TEST(TiffOldJpeg, AStopWhileThePageIsWeighedEndsIt) {
  win::ScopedImagePixelLimit limit(1000);
  const std::string comment = std::string("\xFF\xD8\xFF\xFE\x00\x06", 6) + "note";
  Strips zeros;
  for (int i = 0; i < kH; ++i) zeros.Add(std::string(4096, '\0'));
  for (Block& k : zeros.blocks) k.at += uint32_t(comment.size());
  const std::string page =
      OldStylePage(kW, kH, 1, comment + zeros.blob, zeros.blocks, {0, uint32_t(comment.size())}, true);
  const tiffpages::Loaded unstopped = tiffpages::Load(page);
  EXPECT_TRUE(unstopped.aborted);
  EXPECT_EQ(unstopped.message, "TIFF: the page claims " + std::to_string(kW) + " x " + std::to_string(kH) +
                                   " pixels, more than its 0 bytes of data can fill");

  const StoppedLoad l = LoadStoppedAt(page, comment.size() + zeros.blob.size(), zeros.blocks[40].at + 16);
  EXPECT_TRUE(l.loaded.aborted);
  EXPECT_EQ(l.loaded.message, "");
  EXPECT_TRUE(l.loaded.bitmap->IsEmpty());
  EXPECT_EQ(l.after, 0);
}

// Pages past the pixel limit whose strips hold no JPEG data to fill them,
// in files of about 2 MB, each refused for the bytes that decodes of its
// strips read up to their scans' ends, before its buffer is made (until
// now each loaded in 3-8 s and 3.1 GB): strip 0 a JPEG of 32768 x 16 and
// every other its own 1,100 zero bytes; the same with 2.2 MB of padding
// named by JPEGInterchangeFormat; strips that overlap a strip's width apart
// over the JPEG and zeros; JPEGInterchangeFormat naming that JPEG, which
// every strip's decode reads to its end and no further, its strips their
// own zeros, and the same with the interchange data naming the strips too;
// and strips that are an 8 x 8 JPEG each, padded with zeros to 1,100 bytes.
TEST(TiffOldJpeg, StripsOfNoJpegDataFillNoPage) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed (scripts/setup installs them)";
  const std::string jpeg = testsupport::Cjpeg({32768, 16, 3, std::vector<uint8_t>(size_t(32768) * 16 * 3, 128)});
  const std::string small = testsupport::Cjpeg({8, 8, 3, std::vector<uint8_t>(size_t(8) * 8 * 3, 128)});
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(small.empty());
  constexpr uint32_t kStrip = 1100;
  ASSERT_LT(small.size(), kStrip);
  const std::string zeros(size_t(2047) * kStrip, '\0');
  std::vector<Block> ownZeros = {{0, uint32_t(jpeg.size())}};
  for (uint32_t i = 0; i < 2047; ++i) ownZeros.push_back({uint32_t(jpeg.size()) + i * kStrip, kStrip});
  std::vector<Block> apart, allZeros, padded;
  std::string paddedSmall;
  for (uint32_t i = 0; i < 2048; ++i) {
    apart.push_back({i * kStrip, uint32_t(jpeg.size())});
    allZeros.push_back({uint32_t(jpeg.size()) + i * kStrip, kStrip});
    padded.push_back({i * kStrip, kStrip});
    paddedSmall += small + std::string(kStrip - small.size(), '\0');
  }
  const std::string zeroStrips = zeros + std::string(kStrip, '\0');
  const std::string padding = std::string("\xFF\xD8", 2) + std::string(size_t(2200) << 10, '\0');
  const uint32_t paddingAt = uint32_t(jpeg.size() + zeros.size());
  const uint32_t picture = uint32_t(jpeg.size()), everything = uint32_t(jpeg.size() + zeroStrips.size());
  const auto claim = [](size_t bytes) {
    return "TIFF: the page claims 32768 x 32768 pixels, more than its " + std::to_string(bytes) +
           " bytes of data can fill";
  };
  // What a decode reads of a JPEG up to its scan's end: all but its end of image.
  const size_t read = jpeg.size() - 2;
  const struct {
    const char* name;
    std::string file;
    std::string why;
  } cases[] = {
      {"strip 0 a JPEG, the others zeros", OldStylePage(32768, 32768, 16, jpeg + zeros, ownZeros), claim(read)},
      {"the same, with padding named by JPEGInterchangeFormat",
       OldStylePage(32768, 32768, 16, jpeg + zeros + padding, ownZeros, {paddingAt, uint32_t(padding.size())}),
       claim(read)},
      {"strips a strip's width apart", OldStylePage(32768, 32768, 16, jpeg + zeros, apart), claim(kStrip)},
      {"JPEGInterchangeFormat a whole JPEG, the strips zeros",
       OldStylePage(32768, 32768, 16, jpeg + zeroStrips, allZeros, {0, picture}), claim(read)},
      {"the same, JPEGInterchangeFormat naming the strips too",
       OldStylePage(32768, 32768, 16, jpeg + zeroStrips, allZeros, {0, everything}), claim(read)},
      {"strips of an 8 x 8 JPEG padded with zeros", OldStylePage(32768, 32768, 16, paddedSmall, padded),
       claim(2048 * (small.size() - 2))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.file.size(), size_t(5) << 20);
    ASSERT_TRUE(ResetPeakResidentMemory());
    const uint64_t before = PeakResidentMemory();
    const tiffpages::Loaded l = tiffpages::Load(c.file);
    EXPECT_TRUE(l.aborted);
    EXPECT_EQ(l.message, c.why);
    EXPECT_EQ(int(l.failure.Kind), int(iefDamaged));
    EXPECT_TRUE(l.bitmap->IsEmpty());
    EXPECT_LT(PeakResidentMemory() - before, uint64_t(64) << 20);
  }
}

// A two-page file whose first page's last uncompressed strip is short of
// its rows: read on where nothing starts among them, but not into the
// second page's strip or a directory right after it, which libtiff does
// not read either.
TEST(TiffOldJpeg, AShortStripIsNotReadIntoAnotherPageOrADirectory) {
  // Page 1: 4 x 3 grey in one strip of 5 bytes (12 needed) at `at`, then
  // what `after` says; page 2: 4 x 1 grey.
  const auto file = [](int after) {
    tiffbuild::Builder b(false);
    const std::string samples = tiffpages::Samples8(4, 3, 1);
    const auto page = [&](uint32_t h, uint32_t strip, uint32_t count) {
      return std::vector<tiffbuild::Entry>{b.Long(256, {4}),  b.Long(257, {h}),  b.Short(258, {8}),
                                           b.Short(259, {1}), b.Short(262, {1}), b.Long(273, {strip}),
                                           b.Short(277, {1}), b.Long(278, {h}),  b.Long(279, {count})};
    };
    const uint32_t at = b.Append(after == 2 ? samples : samples.substr(0, 5));
    uint32_t second = 0;
    if (after == 0) {  // page 2's strip right after, then its directory and page 1's
      const uint32_t strip = b.Append(std::string("\x10\x20\x30\x40", 4));
      second = b.AddIFD(page(1, strip, 4));
    } else if (after == 1) {  // page 2's directory right after
      second = b.AddIFD(page(1, 0, 4));
      b.Append(std::string(16, '\0'));
      const uint32_t strip = b.Append(std::string("\x10\x20\x30\x40", 4));
      b.Patch(second + 2 + 12 * 5 + 8, b.U32(strip));
    } else {  // page 1's rest, then page 2 clear of them
      b.Append(std::string(8, '\0'));
      const uint32_t strip = b.Append(std::string("\x10\x20\x30\x40", 4));
      second = b.AddIFD(page(1, strip, 4));
    }
    b.SetFirstIFD(b.AddIFD(page(3, at, 5), second));
    return b.Bytes();
  };
  const tiffpages::Loaded intoPage = tiffpages::Load(file(0));
  EXPECT_TRUE(intoPage.aborted);
  EXPECT_EQ(intoPage.message,
            "TIFF: strip 1 of 1 holds 5 bytes; its rows need 12 and a block of another page starts within them");
  EXPECT_TRUE(intoPage.bitmap->IsEmpty());
  const tiffpages::Loaded intoDirectory = tiffpages::Load(file(1));
  EXPECT_TRUE(intoDirectory.aborted);
  EXPECT_EQ(intoDirectory.message,
            "TIFF: strip 1 of 1 holds 5 bytes; its rows need 12 and a directory of the file starts within them");
  const tiffpages::Loaded clear = tiffpages::Load(file(2));
  ASSERT_FALSE(clear.aborted) << clear.message;
  ASSERT_EQ(clear.bitmap->GetHeight(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(tiffpages::Pixel(*clear.bitmap, x, y).r, tiffpages::SampleAt(x, y, 0)) << x << "," << y;
  // Page 2 itself loads.
  const tiffpages::Loaded second = tiffpages::Load(file(0), [](TIOParamsVals& p) { p.TIFFImageIndex = 1; });
  ASSERT_FALSE(second.aborted) << second.message;
  EXPECT_EQ(tiffpages::Pixel(*second.bitmap, 2, 0).r, 0x30);
}

}  // namespace
