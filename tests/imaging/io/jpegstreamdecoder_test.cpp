// One decompressor kept across many JPEG streams (TJpegStreamDecoder) against
// a new one for each (ReadJpegStream): whatever an earlier stream left in the
// kept one (its tables, the markers it saved, the work its scans were
// charged, the bitmap it made) must not show in a later stream's result.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegtables.h"
#include "platform/classes/streams.h"
#include "tests/support/jpeg_eob_scans.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::Raster;

Raster Picture(int32_t w, int32_t h, int32_t channels, int32_t seed) {
  Raster r{w, h, channels, {}};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < channels; ++c)
        r.pixels.push_back(uint8_t((x * (5 + seed) + y * (9 - c) + c * 70 + ((x ^ y) & 8) * seed) & 255));
  return r;
}

// The segments before the first scan split into the tables (DQT, DHT) and
// the rest: a tables-only stream and the abbreviated image.
void SplitTables(const std::string& jpeg, std::string* tables, std::string* image, bool keepQuant = false) {
  std::string t = "\xFF\xD8", i = "\xFF\xD8";
  size_t at = 2;
  while (at + 4 <= jpeg.size() && uint8_t(jpeg[at + 1]) != 0xDA) {
    const uint8_t code = uint8_t(jpeg[at + 1]);
    const size_t end = at + 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
    const bool table = code == 0xC4 || (code == 0xDB && !keepQuant);
    (table ? t : i) += jpeg.substr(at, end - at);
    at = end;
  }
  if (tables) *tables = t + "\xFF\xD9";
  if (image) *image = i + jpeg.substr(at);
}

std::string WithoutHuffmanTables(const std::string& jpeg) {
  std::string image;
  SplitTables(jpeg, nullptr, &image, true);
  return image;
}

// A restart marker where none belongs, 30 bytes into the scan's data: the
// decoder makes up the rest of the segment, with a warning of damage.
std::string WithStrayMarker(const std::string& jpeg) {
  const size_t sos = jpeg.find("\xFF\xDA");
  const size_t data = sos + 2 + (size_t(uint8_t(jpeg[sos + 2])) << 8 | uint8_t(jpeg[sos + 3]));
  return jpeg.substr(0, data + 30) + "\xFF\xD3" + jpeg.substr(data + 30);
}

struct Case {
  std::string name;
  std::string data;
  std::string tables;  // a separate tables-only stream, or none
  TJpegReadOptions options;
};

// What a read gave; its bitmap may be one that earlier reads used too, as
// the strips and tiles of a TIFF page share one.
struct Outcome {
  int32_t rows = 0;
  bool aborted = false;
  std::string reason, thrown;
  TIEBitmap own;
  TIEBitmap* bitmap = &own;
  TIOParamsVals params;
};

template <class Read>
void Run(const Case& c, Outcome& o, Read read) {
  TBytesStream data(std::vector<uint8_t>(c.data.begin(), c.data.end()));
  TBytesStream tables(std::vector<uint8_t>(c.tables.begin(), c.tables.end()));
  TJpegReadOptions options = c.options;
  options.TablesStream = c.tables.empty() ? nullptr : &tables;
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  progress.fOnAbortReason = [&](std::string_view why, const TIEFailure&) {
    if (o.reason.empty()) o.reason = std::string(why);
  };
  try {
    o.rows = read(data, *o.bitmap, o.params, progress, options);
  } catch (const EIEJpegException& e) {
    o.thrown = e.Message();
  }
  o.aborted = aborting.load();
}

void Fresh(const Case& c, Outcome& o) {
  Run(c, o, [](TStream& s, TIEBitmap& b, TIOParamsVals& p, TIEProgressRecord& r, const TJpegReadOptions& opt) {
    return ReadJpegStream(s, b, p, r, opt);
  });
}

void Kept(TJpegStreamDecoder& decoder, const Case& c, Outcome& o) {
  Run(c, o, [&](TStream& s, TIEBitmap& b, TIOParamsVals& p, TIEProgressRecord& r, const TJpegReadOptions& opt) {
    return decoder.Read(s, b, p, r, opt);
  });
}

void ExpectSame(Outcome& got, Outcome& want) {
  EXPECT_EQ(got.rows, want.rows);
  EXPECT_EQ(got.aborted, want.aborted);
  EXPECT_EQ(got.reason, want.reason);
  EXPECT_EQ(got.thrown, want.thrown);
  const TIOParamsVals &g = got.params, &w = want.params;
  EXPECT_EQ(g.Width, w.Width);
  EXPECT_EQ(g.Height, w.Height);
  EXPECT_EQ(g.FullWidth, w.FullWidth);
  EXPECT_EQ(g.JpegProgressive, w.JpegProgressive);
  EXPECT_EQ(g.JpegColorSpace, w.JpegColorSpace);
  EXPECT_EQ(g.JpegWarningCount, w.JpegWarningCount);
  EXPECT_EQ(g.JpegFirstWarningText, w.JpegFirstWarningText);
  EXPECT_EQ(g.JpegLastWarningText, w.JpegLastWarningText);
  EXPECT_EQ(g.JpegDamageWarningCount, w.JpegDamageWarningCount);
  EXPECT_EQ(g.JpegFirstDamageText, w.JpegFirstDamageText);
  ASSERT_EQ(g.JpegMarkers.GetCount(), w.JpegMarkers.GetCount());
  for (int32_t i = 0; i < g.JpegMarkers.GetCount(); ++i) {
    ASSERT_EQ(g.JpegMarkers.GetMarkerType(i), w.JpegMarkers.GetMarkerType(i));
    ASSERT_EQ(g.JpegMarkers.GetMarkerLength(i), w.JpegMarkers.GetMarkerLength(i));
    EXPECT_EQ(std::memcmp(g.JpegMarkers.GetMarkerData(i), w.JpegMarkers.GetMarkerData(i),
                          size_t(g.JpegMarkers.GetMarkerLength(i))),
              0);
  }
  TIEBitmap &gb = *got.bitmap, &wb = *want.bitmap;
  ASSERT_EQ(gb.GetWidth(), wb.GetWidth());
  ASSERT_EQ(gb.GetHeight(), wb.GetHeight());
  if (wb.GetWidth() == 0) return;
  ASSERT_EQ(gb.GetPixelFormat(), wb.GetPixelFormat());
  const size_t rowBytes = size_t(wb.GetRowLen());
  int32_t differing = 0;
  for (int32_t y = 0; y < wb.GetHeight(); ++y)
    differing += std::memcmp(gb.GetScanline(y), wb.GetScanline(y), rowBytes) != 0;
  EXPECT_EQ(differing, 0) << "rows differing from a new decompressor's";
}

// Streams that differ in everything a decompressor keeps or sets up: tables
// (quality, optimised Huffman codes, grey with one of each, arithmetic
// coding with none), sampling, progression, restart intervals, tables from
// a separate stream, tables missing (libjpeg's standard Huffman tables, or
// no quantizer at all), damage, a cut, scans charged to the work watch or
// refused by it, and the read's options.
std::vector<Case> Cases() {
  const Raster colour = Picture(48, 32, 3, 1), other = Picture(40, 24, 3, 2), grey = Picture(32, 24, 1, 3);
  const std::string plain = testsupport::Cjpeg(colour, {"-quality", "90"});
  const std::string sharp = testsupport::Cjpeg(other, {"-quality", "35", "-sample", "1x1", "-optimize"});
  const std::string progressive = testsupport::Cjpeg(colour, {"-quality", "80", "-progressive"});
  std::string plainTables, plainImage, sharpTables, sharpImage;
  SplitTables(plain, &plainTables, &plainImage);
  SplitTables(sharp, &sharpTables, &sharpImage);
  std::vector<Case> cases = {
      {"baseline 4:2:0", plain, {}, {}},
      {"optimised 4:4:4", sharp, {}, {}},
      {"grey", testsupport::Cjpeg(grey, {"-grayscale", "-quality", "60"}), {}, {}},
      {"grey, native", testsupport::Cjpeg(grey, {"-grayscale", "-quality", "95"}), {}, {.NativePixelFormat = true}},
      {"progressive", progressive, {}, {}},
      {"arithmetic", testsupport::Cjpeg(other, {"-arithmetic", "-quality", "70"}), {}, {}},
      {"restart every row", testsupport::Cjpeg(colour, {"-restart", "1", "-quality", "50"}), {}, {}},
      {"stored RGB", testsupport::Cjpeg(other, {"-rgb"}), {}, {.StoredRGB = true}},
      {"YCbCr kept", plain, {}, {.KeepYCbCr = true}},
      {"5 rows", sharp, {}, {.MaxLines = 5}},
      {"header only", progressive, {}, {.HeaderOnly = true}},
      {"tables apart", plainImage, plainTables, {}},
      {"other tables apart", sharpImage, sharpTables, {}},
      {"tables apart with a comment",
       plainImage,
       plainTables.substr(0, 2) + "\xFF\xFE" + char(0) + char(6) + "note" + plainTables.substr(2),
       {}},
      {"tables apart, own tables too", sharp, plainTables, {}},
      {"standard Huffman tables", WithoutHuffmanTables(plain), {}, {}},
      {"no tables", plainImage, {}, {}},
      {"damaged", WithStrayMarker(plain), {}, {}},
      {"cut short", plain.substr(0, plain.size() * 2 / 3), {}, {}},
      {"charged scans", testsupport::WithEobScans(progressive, 60), {}, {}},
      {"refused scans", testsupport::WithEobScans(progressive, 3000), {}, {}},
      {"no picture", "no JPEG here", {}, {}},
      {"bad tables stream", plainImage, "no tables", {}},
  };
  return cases;
}

TEST(JpegStreamDecoder, EveryStreamAfterEveryOtherIsReadAsOnANewDecompressor) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  const std::vector<Case> cases = Cases();
  std::vector<std::unique_ptr<Outcome>> fresh;
  for (const Case& c : cases) {
    ASSERT_FALSE(c.data.empty()) << c.name;
    fresh.push_back(std::make_unique<Outcome>());
    Fresh(c, *fresh.back());
  }
  // The cases must show what they are for.
  auto at = [&](const std::string& name) -> Outcome& {
    for (size_t i = 0; i < cases.size(); ++i)
      if (cases[i].name == name) return *fresh[i];
    throw std::runtime_error(name);
  };
  EXPECT_FALSE(at("standard Huffman tables").aborted);
  EXPECT_TRUE(at("no tables").aborted);
  EXPECT_GT(at("damaged").params.JpegDamageWarningCount, 0);
  EXPECT_FALSE(at("charged scans").aborted);
  EXPECT_NE(at("refused scans").reason.find("more work than its bytes carry"), std::string::npos);
  EXPECT_FALSE(at("bad tables stream").thrown.empty());

  for (size_t first = 0; first < cases.size(); ++first)
    for (size_t then = 0; then < cases.size(); ++then) {
      SCOPED_TRACE(cases[then].name + " after " + cases[first].name);
      TJpegStreamDecoder decoder;
      Outcome before, got;
      got.bitmap = before.bitmap;
      Kept(decoder, cases[first], before);
      Kept(decoder, cases[then], got);
      ExpectSame(got, *fresh[then]);
      if (HasFatalFailure() || HasFailure()) return;
    }
}

// The watch's ledger starts empty for each stream: a stream whose charged
// scans its bytes pay for once is paid for every time it is read, and the
// same bitmap and parameters taken again come out as new.
TEST(JpegStreamDecoder, EachStreamIsChargedAlone) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  const Case charged{
      "charged scans",
      testsupport::WithEobScans(testsupport::Cjpeg(Picture(48, 32, 3, 1), {"-quality", "80", "-progressive"}), 60),
      {},
      {}};
  Outcome want;
  Fresh(charged, want);
  ASSERT_FALSE(want.aborted) << want.reason;
  TJpegStreamDecoder decoder;
  TIEBitmap shared;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("read " + std::to_string(i + 1));
    Outcome got;
    got.bitmap = &shared;
    Kept(decoder, charged, got);
    ExpectSame(got, want);
  }
}

}  // namespace

namespace {

std::string Segment(uint8_t marker, const std::string& payload) {
  const size_t length = payload.size() + 2;
  return std::string{char(0xFF), char(marker), char(length >> 8), char(length)} + payload;
}

// The quantization tables of a tables stream as one segment of 16-bit
// entries, three times the stored ones (past 255 where those pass 85).
std::string WideQuantTables(const std::string& tables) {
  std::string out = "\xFF\xD8", payload;
  size_t at = 2;
  while (at + 4 <= tables.size() && uint8_t(tables[at + 1]) != 0xD9) {
    const size_t length = size_t(uint8_t(tables[at + 2])) << 8 | uint8_t(tables[at + 3]);
    const std::string body = tables.substr(at + 4, length - 2);
    if (uint8_t(tables[at + 1]) != 0xDB) {
      out += tables.substr(at, length + 2);
    } else {
      for (size_t t = 0; t + 65 <= body.size(); t += 65) {
        payload += char(0x10 | (body[t] & 15));
        for (size_t k = 1; k <= 64; ++k) {
          const uint32_t q = 3 * uint8_t(body[t + k]);
          payload += {char(q >> 8), char(q)};
        }
      }
    }
    at += length + 2;
  }
  return out + Segment(0xDB, payload) + "\xFF\xD9";
}

}  // namespace

// A tables stream read once into the few bytes of the tables it leaves
// defined: a picture read after them is read as after the stream itself,
// however the stream defines its tables (behind comments, defined again
// and again, two to a segment, with 16-bit entries, behind stray bytes the
// decoder skips with a warning). A stream the decoder cannot read without
// an error or a picture is not compacted.
TEST(JpegCompactTables, APictureReadsAfterThemAsAfterTheirStream) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg is not installed (scripts/setup installs it)";
  const std::string jpeg = testsupport::Cjpeg(Picture(48, 32, 3, 1), {"-quality", "85"});
  const std::string grey = testsupport::Cjpeg(Picture(40, 24, 1, 2), {"-grayscale", "-quality", "20", "-optimize"});
  std::string tables, image, greyTables, greyImage;
  SplitTables(jpeg, &tables, &image);
  SplitTables(grey, &greyTables, &greyImage);
  const std::string inner = tables.substr(2, tables.size() - 4),
                    greyInner = greyTables.substr(2, greyTables.size() - 4);
  const std::string comments = Segment(0xFE, std::string(60000, 'c')) + Segment(0xE1, std::string(50000, 'a'));
  const struct {
    const char* name;
    std::string image, tables;
  } loads[] = {
      {"as cjpeg made them", image, tables},
      {"behind comments and application data", image, "\xFF\xD8" + comments + comments + inner + "\xFF\xD9"},
      {"another picture's tables first", image, "\xFF\xD8" + greyInner + inner + "\xFF\xD9"},
      {"defined again and again", image, "\xFF\xD8" + greyInner + inner + greyInner + inner + inner + "\xFF\xD9"},
      {"a restart interval and arithmetic conditioning between", image,
       "\xFF\xD8" + Segment(0xDD, std::string("\x00\x01", 2)) + Segment(0xCC, std::string("\x00\x10", 2)) + inner +
           "\xFF\xD9"},
      {"16-bit quantizers", image, WideQuantTables(tables)},
      {"grey", greyImage, greyTables},
      {"no tables at all", image, "\xFF\xD8\xFF\xD9"},
      {"no end of image", image, tables.substr(0, tables.size() - 2)},
      {"bytes before a marker", image, "\xFF\xD8\x12\x34" + inner + "\xFF\xD9"},
  };
  for (const auto& c : loads) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> compact;
    ASSERT_TRUE(
        JpegCompactTables(reinterpret_cast<const uint8_t*>(c.tables.data()), int64_t(c.tables.size()), compact));
    EXPECT_LE(compact.size(), tables.size());
    Outcome whole, compacted;
    Fresh({c.name, c.image, c.tables, {}}, whole);
    Fresh({c.name, c.image, std::string(compact.begin(), compact.end()), {}}, compacted);
    ExpectSame(compacted, whole);
  }
  const struct {
    const char* name;
    std::string tables;
  } refused[] = {
      {"a Huffman table in a slot past the fourth",
       "\xFF\xD8" + Segment(0xC4, std::string(1, '\x05') + std::string(16, '\0')) + "\xFF\xD9"},
      {"more than 256 codes",
       "\xFF\xD8" + Segment(0xC4, std::string(1, '\0') + std::string(16, '\x20') + std::string(512, '\0')) +
           "\xFF\xD9"},
      {"a picture", jpeg},
      {"no start", inner},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> compact;
    EXPECT_FALSE(
        JpegCompactTables(reinterpret_cast<const uint8_t*>(c.tables.data()), int64_t(c.tables.size()), compact));
  }
}
