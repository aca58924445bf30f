// The weighing of a JPEG stream without decoding it against the watch over a
// real decode: over files of every scan kind, refused and loaded, both come
// to the same decision with the same words; and what the walk cannot take
// as JPEG is left to the decoder.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegwork.h"
#include "tests/support/jpeg_eob_scans.h"
#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_scan_scripts.h"

namespace {

struct Decoded {
  bool failed = false;
  std::string reason;
  TIEFailureKind kind = iefDamaged;
};

Decoded Decode(const std::string& jpeg) {
  Decoded d;
  TIEMemStream stream(jpeg.data(), int64_t(jpeg.size()));
  TIEBitmap bitmap;
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  progress.fOnAbortReason = [&](std::string_view why, const TIEFailure& failure) {
    if (!d.reason.empty()) return;
    d.reason = why;
    d.kind = failure.Kind;
  };
  ReadJpegStream(stream, bitmap, params, progress);
  d.failed = aborting.load();
  return d;
}

struct Weighed {
  bool refused = false;
  std::string reason;
};

Weighed Weigh(const std::string& bytes, int64_t limit) {
  TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
  Weighed w;
  w.refused = !JpegWeighStream(stream, limit, w.reason);
  return w;
}

std::string Coded(const testsupport::Raster& r, const testsupport::ScriptedCoding& coding) {
  return testsupport::EncodeScripted(testsupport::PictureOf(r), coding);
}

// A picture of 4 channels, coded as CMYK.
testsupport::Raster Cmyk(int32_t width, int32_t height) {
  testsupport::Raster rgb = testsupport::TexturedRaster(width, height, 3);
  testsupport::Raster r{width, height, 4, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* s = rgb.At(x, y);
      uint8_t* d = r.At(x, y);
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = uint8_t(s[0] ^ s[2]);
    }
  return r;
}

struct Row {
  const char* name;
  std::string jpeg;
};

// Files of every scan kind: sequential and progressive, Huffman and
// arithmetic, interleaved and single-component, DC and AC first scans and
// refinements narrow and full, end-of-band runs past any valid progression,
// grey, 4:2:0, 4:4:4 and CMYK.
std::vector<Row> Rows() {
  using testsupport::BandScript;
  const testsupport::Raster grey = testsupport::TexturedRaster(256, 192, 1);
  const testsupport::Raster colour = testsupport::TexturedRaster(200, 152, 3);
  const testsupport::Raster cmyk = Cmyk(136, 96);
  const std::string dcOnly = Coded(grey, {75, false, 1, 1, {{{0}, 0, 0, 0, 0}}});
  std::vector<Row> rows = {
      {"grey sequential", Coded(grey, {75, false, 1, 1, {}})},
      {"4:2:0 sequential, one scan a component",
       Coded(colour, {75, false, 2, 2, {{{0}, 0, 63, 0, 0}, {{1}, 0, 63, 0, 0}, {{2}, 0, 63, 0, 0}}})},
      {"4:2:0 arithmetic sequential", Coded(colour, {75, true, 2, 2, {}})},
      {"grey, narrow refinements", Coded(grey, {30, false, 1, 1, BandScript(1, 1, 10, 10)})},
      {"grey, narrow refinements, arithmetic", Coded(grey, {30, true, 1, 1, BandScript(1, 1, 10, 10)})},
      {"grey, 4 coefficients a band refined 3 times", Coded(grey, {30, false, 1, 1, BandScript(1, 4, 3, 2)})},
      {"4:2:0, bands of 8 refined 5 times", Coded(colour, {50, false, 2, 2, BandScript(3, 8, 5, 10)})},
      {"4:4:4, full refinements, DC one scan a component",
       Coded(colour, {50, false, 1, 1, BandScript(3, 63, 10, 10, false)})},
      {"4:4:4 arithmetic, one coefficient a band", Coded(colour, {90, true, 1, 1, BandScript(3, 1, 1, 1)})},
      {"CMYK, full refinements one component a scan", Coded(cmyk, {60, false, 1, 1, BandScript(4, 63, 10, 10, false)})},
      {"CMYK arithmetic, full refinements", Coded(cmyk, {60, true, 1, 1, BandScript(4, 63, 10, 10, false)})},
      {"4:2:0 progressive, end-of-band scans",
       testsupport::WithEobScans(Coded(colour, {75, false, 2, 2, BandScript(3, 63, 0, 0)}), 3000)},
      {"grey DC only, full refinements of nothing", testsupport::WithEobScans(dcOnly, 3000, 1, 63, 1, 0)},
  };
  return rows;
}

// Each file, whole and cut short at a few places, weighed as the decoder
// weighs it: refused by both or by neither, with the same reason; a refusal
// is one of work, not of damage.
TEST(JpegWeigh, TheWalkAndTheWatchAgreeOnEveryScanKind) {
  bool sawRefused = false, sawLoaded = false;
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.jpeg.empty());
    for (const size_t size : {row.jpeg.size(), row.jpeg.size() * 3 / 4, row.jpeg.size() / 3}) {
      SCOPED_TRACE("the first " + std::to_string(size) + " bytes");
      const std::string data = row.jpeg.substr(0, size);
      const Decoded d = Decode(data);
      // The walk is given the whole file and told where the data end.
      const Weighed w = Weigh(row.jpeg, int64_t(size));
      const bool refused = d.failed && d.kind == iefWork;
      EXPECT_EQ(w.refused, refused) << d.reason;
      if (refused) {
        EXPECT_EQ(w.reason, d.reason);
      }
      if (size == row.jpeg.size()) {
        (refused ? sawRefused : sawLoaded) = true;
        if (!refused) {
          EXPECT_FALSE(d.failed) << d.reason;
        }
      }
    }
  }
  EXPECT_TRUE(sawRefused);
  EXPECT_TRUE(sawLoaded);
}

// What is not a JPEG's start, or is cut off or refused before its first
// scan, is the decoder's to judge: the walk lets it through.
TEST(JpegWeigh, DataItCannotWalkAreLeftToTheDecoder) {
  const std::string many = testsupport::WithEobScans(
      Coded(testsupport::TexturedRaster(256, 192, 1), {75, false, 1, 1, testsupport::BandScript(1, 63, 0, 0)}), 3000);
  ASSERT_TRUE(Weigh(many, int64_t(many.size())).refused);
  const size_t frame = many.find("\xFF\xC2");
  ASSERT_NE(frame, std::string::npos);
  // The frame's bytes from its marker on, patched.
  auto patched = [&](std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    std::string s = many;
    for (const auto& [at, value] : bytes) s[frame + at] = char(value);
    return s;
  };
  const struct {
    const char* name;
    std::string bytes;
    int64_t limit;
    bool decoderFails;  // libjpeg refuses it before its first scan
  } cases[] = {
      {"no start of image at the start", std::string(1, '\0') + many, int64_t(many.size()) + 1, false},
      {"nothing", many, 0, false},
      {"the start of image alone", many, 2, false},
      {"a 12-bit frame", patched({{4, 12}}), int64_t(many.size()), true},
      {"a lossless frame", patched({{1, 0xC3}}), int64_t(many.size()), true},
      {"a sampling factor of 5", patched({{11, 0x51}}), int64_t(many.size()), true},
      {"a frame of no rows", patched({{5, 0}, {6, 0}}), int64_t(many.size()), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Weighed w = Weigh(c.bytes, c.limit);
    EXPECT_FALSE(w.refused) << w.reason;
    if (c.decoderFails) {
      const Decoded d = Decode(c.bytes);
      EXPECT_TRUE(d.failed);
      EXPECT_EQ(d.kind, iefDamaged) << d.reason;
    }
  }
}

}  // namespace
