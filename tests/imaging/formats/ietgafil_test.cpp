// The Targa reader and writer against Pillow: fixtures written by Pillow and
// ImageMagick (and by hand for what they do not write or read), and files
// written here decoded by Pillow.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/ietgafil.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieexifparams.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/streamtestutil.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/testsupport.h"

namespace {

using namespace pixeltest;

Bytes TGAFixture(const std::string& name) { return Fixture("tga/" + name); }

// The outcome of one load plus the alpha mask the reader handed over. The mask stays null when the
// reader delivers none, and the tests rely on that to tell "no alpha" from "alpha present".
struct Read : Outcome {
  std::unique_ptr<TIEMask> mask;
};

// The reader fills r.mask from inside the lambda, while RunReader's result is assigned afterwards
// through the base-class reference. That assignment touches just the Outcome part, so the mask
// survives it. With preview set, the reader fills in the parameters and leaves the bitmap empty.
Read ReadTGA(const Bytes& bytes, TIEBitmap& bitmap, TIOParamsVals& params, bool preview = false) {
  Read r;
  static_cast<Outcome&>(r) = RunReader(bytes, [&](TStream& s, TIECodecProgress& p) {
    ReadTGAStream(s, bitmap, params, p, preview, r.mask, false);
  });
  return r;
}

// Walks the mask row by row from y = 0, one byte per pixel, which is the order of the alpha bytes
// that Pillow's tobytes() yields, so the two strings compare directly.
std::string AlphaOf(TIEMask& m) {
  std::string out;
  for (int32_t y = 0; y < m.Height(); ++y)
    for (int32_t x = 0; x < m.Width(); ++x) out += char(m.GetPixel(x, y));
  return out;
}

// Pillow's decoding: red, green, blue bytes, then the alpha bytes when the
// picture has alpha ("" otherwise), separated by a '|' line.
std::vector<std::pair<std::string, std::string>> Pillow(const std::vector<std::string>& files) {
  std::vector<imgtest::PythonJob> jobs;
  for (const auto& f : files) jobs.push_back({f, ""});
  // The script returns one byte string per file: four bytes with the length of the RGB part,
  // lowest first, then the RGB bytes, then the alpha bytes. A 7 x 5 picture has 105 RGB bytes and
  // so starts with 105, 0, 0, 0.
  const auto out = imgtest::RunPythonEach(
      "import io\nfrom PIL import Image\n"
      "def run(data, arg):\n"
      "    im = Image.open(io.BytesIO(data))\n"
      "    a = im.convert('RGBA').tobytes()[3::4] if im.mode in ('RGBA', 'LA') else b''\n"
      "    rgb = im.convert('RGB').tobytes()\n"
      "    return len(rgb).to_bytes(4, 'little') + rgb + a\n",
      jobs, "/usr/bin/python3");
  std::vector<std::pair<std::string, std::string>> result;
  for (const std::string& s : out) {
    // A result too short to hold the length field becomes a pair of empty strings instead of being
    // dropped, so that result[i] still belongs to files[i].
    if (s.size() < 4) {
      result.emplace_back();
      continue;
    }
    // The casts to uint8_t matter where char is signed: a byte of 200 would otherwise turn
    // negative and spoil the sum. Three of the four length bytes are used, enough for RGB parts
    // below 16,777,216 bytes.
    const size_t n = uint8_t(s[0]) | uint8_t(s[1]) << 8 | uint8_t(s[2]) << 16;
    result.emplace_back(s.substr(4, n), s.substr(4 + n));
  }
  return result;
}

// ---- reading --------------------------------------------------------------------

TEST(TGARead, PixelsAndAlphaMatchPillow) {
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  const char* const files[] = {"pil_rgb_7x5.tga",   "pil_rgba_rle_9x4.tga", "pil_grey_5x3.tga",
                               "pil_palette_rle_11x4.tga", "pil_1bit_13x3.tga", "im_rle_6x4.tga",
                               "im_flip_5x3.tga",   "hand_extension_2x1.tga", "hand_alpha_zero_2x2.tga",
                               "hand_16bit_4x2.tga"};
  std::vector<std::string> data;
  for (const char* f : files) {
    const Bytes b = TGAFixture(f);
    data.emplace_back(b.begin(), b.end());
  }
  const auto truth = Pillow(data);
  for (size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(files[i]);
    TIEBitmap bitmap;
    TIOParamsVals params;
    Read r = ReadTGA(TGAFixture(files[i]), bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw);
    EXPECT_EQ(RGBOf(bitmap), truth[i].first);
    const std::string& alpha = truth[i].second;
    // Pillow reports alpha bytes even if each of them is 0, whereas the reader gives no mask for
    // such a picture. Both situations therefore expect a null mask.
    if (alpha.empty() || alpha.find_first_not_of('\0') == std::string::npos) {
      EXPECT_EQ(r.mask, nullptr);  // no alpha, or all of it 0
    } else {
      ASSERT_NE(r.mask, nullptr);
      EXPECT_EQ(AlphaOf(*r.mask), alpha);
    }
  }
}

TEST(TGARead, LayoutsPillowDoesNotRead) {
  struct Case {
    const char* file;
    std::string rgb, alpha;
  };
  // Table entries 2, 3, 4 as red, green, blue; rows mirrored.
  const std::string e2 = "\x1e\x14\x0a", e3 = "\x3c\x32\x28", e4 = "\x5a\x50\x46";
  // The first alpha string needs its explicit length of 6, because it begins with a zero byte and
  // would otherwise be empty. In the second case five equal pixels are followed by a different one
  // in rows of three, so the repeated colour continues from the first row into the second.
  const Case cases[] = {
      {"hand_map32_rtl_3x2.tga", e4 + e3 + e2 + e2 + e3 + e4, std::string("\0\x80\xff\xff\x80\0", 6)},
      {"hand_rle_across_rows_3x2.tga", "\3\2\1\3\2\1\3\2\1\3\2\1\3\2\1\x9\x8\x7", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TIEBitmap bitmap;
    TIOParamsVals params;
    Read r = ReadTGA(TGAFixture(c.file), bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw);
    EXPECT_EQ(RGBOf(bitmap), c.rgb);
    if (c.alpha.empty()) {
      EXPECT_EQ(r.mask, nullptr);
    } else {
      ASSERT_NE(r.mask, nullptr);
      EXPECT_EQ(AlphaOf(*r.mask), c.alpha);
    }
  }
}

TEST(TGARead, ExtensionAreaAndItsDefaults) {
  TIEBitmap bitmap;
  // The same params object serves all the reads of this test. The later files have no usable
  // extension area, so the values left by this first read must be replaced by defaults and not
  // carried over.
  TIOParamsVals params;
  ASSERT_FALSE(ReadTGA(TGAFixture("hand_extension_2x1.tga"), bitmap, params, true).aborted);
  EXPECT_EQ(bitmap.GetWidth(), 0);  // parameters only
  EXPECT_EQ(params.TGADescription, "stereo");
  EXPECT_EQ(params.TGAAuthor, "Ann");
  EXPECT_EQ(params.TGAImageName, "Stereo");
  EXPECT_EQ(params.TGABackground, (TRGB{50, 100, 200}));
  EXPECT_DOUBLE_EQ(params.TGAAspectRatio, 1.5);
  EXPECT_DOUBLE_EQ(params.TGAGamma, 2.2);
  EXPECT_DOUBLE_EQ(params.TGADateTime, EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0));
  // The size is reported even in a preview, where the bitmap itself stays at width 0.
  EXPECT_EQ(params.Width, 2);
  EXPECT_EQ(params.DpiX(), IEDefaultDpiX);

  // Without a footer, after a file that had one; and a footer whose offset
  // points past the end.
  Bytes pastEnd = TGAFixture("hand_extension_2x1.tga");
  // The footer is the last 26 bytes and starts with the four-byte offset of the extension area,
  // lowest byte first. Setting the second byte to 0x40 makes that offset at least 16384.
  pastEnd[pastEnd.size() - 26 + 1] = 0x40;
  for (const Bytes& file : {TGAFixture("pil_rgb_7x5.tga"), pastEnd}) {
    TIEBitmap b;
    ASSERT_FALSE(ReadTGA(file, b, params).aborted);
    EXPECT_EQ(params.TGAAuthor, "");
    EXPECT_EQ(params.TGAImageName, "");
    EXPECT_EQ(params.TGABackground, TRGB{});
    EXPECT_DOUBLE_EQ(params.TGAAspectRatio, 1.0);
    EXPECT_DOUBLE_EQ(params.TGAGamma, 2.2);
    // The default is the current day, so the expected value has to be worked out when the test
    // runs.
    EXPECT_DOUBLE_EQ(params.TGADateTime, Date());
  }
}

// Builds the 18-byte Targa header. Two-byte fields go low byte first, so a width of 300 becomes
// 44, 1. The picture's origin, bytes 8 to 11, is fixed at 0. In desc, 0x20 means that the top row
// comes first and the low four bits count the alpha bits, so 0x28 is top-down with 8 bits of
// alpha.
Bytes Header(uint8_t idLen, uint8_t mapType, uint8_t type, uint16_t first, uint16_t length, uint8_t mapBits,
             uint16_t w, uint16_t h, uint8_t depth, uint8_t desc) {
  return {idLen, mapType, type, uint8_t(first), uint8_t(first >> 8), uint8_t(length), uint8_t(length >> 8), mapBits,
          0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), depth, desc};
}

// The first operand is taken by value and extended, so the caller's own array stays unchanged and
// calls can be nested.
Bytes With(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TGARead, BadInput) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool isTGA, aborts;
  };
  // Recognition and loading are judged apart: a header can be plausible and the load still fail.
  // With first index 65535, three bytes make the single table entry and four the indexes, all 1
  // and so below the table's first index, yet the load must finish. In the RLE case each 0xFF
  // announces 128 pixels for a picture of four, and the surplus is dropped. The 65535 x 65535
  // picture would need about 12.9 GB.
  const Case cases[] = {
      {"image type 4", With(Header(0, 0, 4, 0, 0, 0, 2, 2, 24, 0), Bytes(12, 1)), false, true},
      {"depth 7", With(Header(0, 0, 2, 0, 0, 0, 2, 2, 7, 0), Bytes(12, 1)), false, true},
      {"width 0", With(Header(0, 0, 2, 0, 0, 0, 0, 2, 24, 0), Bytes(12, 1)), false, true},
      {"colour map type 2", With(Header(0, 2, 2, 0, 0, 0, 2, 2, 24, 0), Bytes(12, 1)), false, true},
      {"shorter than a header", Bytes(10, 2), false, true},
      {"colour table of 65535 entries", With(Header(0, 1, 1, 0, 65535, 24, 2, 2, 8, 0), Bytes(50, 1)), true, true},
      {"first index 65535", With(Header(0, 1, 1, 65535, 1, 24, 2, 2, 8, 0), Bytes(7, 1)), true, false},
      {"ID of 255 bytes at the end", With(Header(255, 0, 2, 0, 0, 0, 2, 2, 24, 0), Bytes(20, 1)), true, true},
      {"4 bits", With(Header(0, 1, 1, 0, 16, 24, 2, 2, 4, 0), Bytes(60, 1)), true, true},
      {"RLE of 1 bit", With(Header(0, 0, 11, 0, 0, 0, 8, 2, 1, 0), Bytes(4, 0x81)), true, true},
      {"RLE packets past the image", With(Header(0, 0, 10, 0, 0, 0, 2, 2, 24, 0), Bytes(40, 0xFF)), true, false},

      {"65535 x 65535 without data", With(Header(0, 0, 2, 0, 0, 0, 65535, 65535, 24, 0), Bytes(64, 9)), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBytesStream stream(c.bytes);
    EXPECT_EQ(IsTGAStream(stream), c.isTGA);
    // The check has to put the stream back where it was, since a caller goes on to read the same
    // stream from its start.
    EXPECT_EQ(stream.Position(), 0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Read r = ReadTGA(c.bytes, bitmap, params);
    EXPECT_FALSE(r.threw);
    EXPECT_EQ(r.aborted, c.aborts);
    // These failures come before the bitmap gets a size, unlike pixel data that is cut short,
    // which leaves a partly decoded picture.
    if (c.aborts) EXPECT_EQ(bitmap.GetWidth(), 0);
  }
}

// Writes each value as two bytes, low byte first, and drops whatever lies above bit 15. For
// example 31 << 5 is 0x03E0 and becomes 0xE0, 0x03.
Bytes LE16s(const std::vector<uint32_t>& values) {
  Bytes b;
  for (uint32_t v : values) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
  return b;
}

// 16-bit pixels and colour-map entries have 5-bit channels, scaled so that 31
// gives 255; image types 3 and 11 hold a grey byte and an alpha byte instead.
TEST(TGARead, SixteenBitsAsPillowReadsThem) {
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  std::vector<uint32_t> levels, reversed;
  for (uint32_t v = 0; v < 32; ++v) {
    // Red rises, green falls and blue jumps in steps of 7. As 7 and 32 have no common factor, each
    // channel takes all 32 levels once. For v = 1 the channels are 1, 30 and 7.
    levels.push_back(v << 10 | (31 - v) << 5 | (v * 7) % 32);
    // Used as indexes into the colour map, these run from 31 down to 0, so a reader that ignored
    // the indexes and copied the table in order would produce a mirrored row.
    reversed.push_back(31 - v);
  }
  Bytes indexes(reversed.begin(), reversed.end());
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t bits, samples;
    bool magick = false;  // ImageMagick's colours (no alpha) instead of Pillow's
  };
  // The last numbers are the bits and samples the reader must report: 5 and 3 for direct 16-bit
  // colour, 8 and 1 for a colour map. In type 10, 0x82 repeats 0x7E03 (red 31, green 16, blue 3)
  // three times and 0x01 brings two raw pixels, filling the width of 5. In type 11, packets of 3,
  // 2 and 1 pixels fill 3 x 2.
  const Case cases[] = {
      {"type 2, every 5-bit level", With(Header(0, 0, 2, 0, 0, 0, 32, 1, 16, 0x20), LE16s(levels)), 5, 3},
      {"type 10, a run and a raw packet",
       With(Header(0, 0, 10, 0, 0, 0, 5, 1, 16, 0x20), With(Bytes{0x82, 0x03, 0x7E, 0x01}, LE16s({5, 31 << 5}))), 5,
       3},
      {"type 3, grey and alpha",
       With(Header(0, 0, 3, 0, 0, 0, 4, 2, 16, 0x28), Bytes{0, 255, 60, 200, 120, 100, 255, 0, 7, 1, 8, 2, 9, 3, 10, 4}),
       8, 2},
      {"type 11, grey and alpha in packets",
       With(Header(0, 0, 11, 0, 0, 0, 3, 2, 16, 0x08), Bytes{0x82, 100, 50, 0x01, 200, 0, 7, 255, 0x80, 30, 90}), 8,
       2},
      {"type 1, a 16-bit colour map", With(Header(0, 1, 1, 0, 32, 16, 32, 1, 8, 0x20), With(LE16s(levels), indexes)),
       8, 1},
      // Pillow reads 15-bit entries as something else; ImageMagick as 5-5-5.
      {"type 1, a 15-bit colour map", With(Header(0, 1, 1, 0, 32, 15, 32, 1, 8, 0x20), With(LE16s(levels), indexes)),
       8, 1, true},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) files.emplace_back(c.bytes.begin(), c.bytes.end());
  auto truth = Pillow(files);
  testsupport::TempDir dir;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    if (c.magick) {
      // Without ImageMagick just this case is left out; the loop goes on with the others.
      if (!testsupport::HaveTool("/usr/bin/convert")) continue;
      const auto file = dir.Write("m.tga", files[i]);
      // The rgb: output is bare red, green, blue bytes without a header, the same layout as
      // Pillow's first string. The second string stays empty, so no mask is expected.
      truth[i] = {testsupport::RunCommand("/usr/bin/convert " + testsupport::ShellQuote(file.string()) +
                                          " -depth 8 rgb:- 2>/dev/null"),
                  ""};
    }
    TIEBitmap bitmap;
    TIOParamsVals params;
    Read r = ReadTGA(c.bytes, bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw);
    // Every picture here has pixels, so an empty string means that the other decoder gave no
    // result, and there is nothing to compare with.
    ASSERT_FALSE(truth[i].first.empty());
    EXPECT_EQ(RGBOf(bitmap), truth[i].first);
    if (truth[i].second.empty()) {
      EXPECT_EQ(r.mask, nullptr);
    } else {
      ASSERT_NE(r.mask, nullptr);
      EXPECT_EQ(AlphaOf(*r.mask), truth[i].second);
    }
    EXPECT_EQ(params.BitsPerSample, c.bits);
    EXPECT_EQ(params.SamplesPerPixel, c.samples);
  }
}

// Pixel data that ends before the picture does fails the load, with the
// reason; the rows it reaches stay decoded.
TEST(TGARead, PixelDataCutShortFails) {
  struct Case {
    const char* what;
    Bytes bytes;
    TRGB firstPixel;  // of the top row, which the data reaches
  };
  // TRGB lists blue first, as the file does, so file bytes 1, 2, 3 equal TRGB{1, 2, 3}. The half
  // row: 2 x 3 pixels need 18 bytes and 15 are there, which is two and a half rows. In the
  // colour-map case six bytes are the table and four of six indexes follow; the first index, 1,
  // picks 40, 50, 60.
  const Case cases[] = {
      {"raw data short", With(Header(0, 0, 2, 0, 0, 0, 4, 4, 24, 0x20), Bytes{1, 2, 3, 4, 5, 6, 7}), TRGB{1, 2, 3}},
      {"raw rows, the last one half there", With(Header(0, 0, 2, 0, 0, 0, 2, 3, 24, 0x20), Bytes(15, 9)),
       TRGB{9, 9, 9}},
      {"a run packet without its value", With(Header(0, 0, 10, 0, 0, 0, 2, 2, 24, 0x20), Bytes{0x81, 1, 2, 3, 0x81, 4}),
       TRGB{1, 2, 3}},
      {"a raw packet cut short", With(Header(0, 0, 10, 0, 0, 0, 4, 1, 24, 0x20), Bytes{0x03, 1, 2, 3, 4, 5}),
       TRGB{1, 2, 3}},
      {"colour-map indexes cut short",
       With(Header(0, 1, 1, 0, 2, 24, 3, 2, 8, 0x20), Bytes{10, 20, 30, 40, 50, 60, 1, 0, 1, 0}), TRGB{40, 50, 60}},
      {"grey and alpha cut short", With(Header(0, 0, 3, 0, 0, 0, 2, 2, 16, 0x28), Bytes{70, 255, 80, 255, 90}),
       TRGB{70, 70, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBytesStream stream(c.bytes);
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    // The progress object holds a pointer to the flag, so the flag must outlive the call. Keeping
    // both here lets the test look at the flag and at the message afterwards.
    progress.Aborting = &aborting;
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::unique_ptr<TIEMask> mask;
    ReadTGAStream(stream, bitmap, params, progress, false, mask, false);
    EXPECT_TRUE(aborting);
    EXPECT_NE(progress.AbortMessage().find("pixel data ends"), std::string::npos) << progress.AbortMessage();
    // Unlike the cases in BadInput, the bitmap must already have its size, or the pixel checks
    // below would have nothing to read.
    ASSERT_GT(bitmap.GetWidth(), 0);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), c.firstPixel);
    // The data never reaches the last pixel: it is black, not a leftover of a row above.
    EXPECT_EQ(PixelOf(bitmap, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1), TRGB{});
  }
}

TEST(TGARead, PicturesOfManyRowsMatchPillow) {
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  const std::vector<std::string> saves = {"TGA RGB -", "TGA RGB compression=tga_rle", "TGA RGBA -",
                                          "TGA RGBA compression=tga_rle", "TGA P compression=tga_rle", "TGA L -"};
  const auto truth = PillowPictures(saves);
  for (size_t i = 0; i < saves.size(); ++i) {
    SCOPED_TRACE(saves[i]);
    TIEBitmap bitmap;
    TIOParamsVals params;
    // The generated entry carries the encoded file together with the pixels it should decode to,
    // so no stored fixture is involved.
    const Bytes file(truth[i].file.begin(), truth[i].file.end());
    Read r = ReadTGA(file, bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw) << r.message;
    EXPECT_EQ(RGBOf(bitmap), truth[i].rgb);
    if (truth[i].alpha.empty()) {
      EXPECT_EQ(r.mask, nullptr);
    } else {
      ASSERT_NE(r.mask, nullptr);
      EXPECT_EQ(AlphaOf(*r.mask), truth[i].alpha);
    }
  }
}

// ---- the run-length packer ---------------------------------------------------------

TEST(TGAPackRow, Cases) {
  // A packet holds at most 128 values, so one row fits exactly and the other is one value too
  // long.
  Bytes distinct128, distinct129;
  for (int i = 0; i < 129; ++i) {
    if (i < 128) distinct128.push_back(uint8_t(i));
    distinct129.push_back(uint8_t(i));
  }
  struct Case {
    const char* what;
    Bytes row;
    int32_t bytesPerPixel;
    Bytes packed;
  };
  // The high bit of a packet's first byte marks a run, and the low seven bits are the count less
  // one: 0x82 is a run of 3, 0x00 one raw value, 0xFF a run of 128. So 130 equal values give 0xFF,
  // 9 and then 0x81, 9.
  const Case cases[] = {
      {"runs and a raw pixel", {1, 1, 1, 2, 3, 3}, 1, {0x82, 1, 0x00, 2, 0x81, 3}},
      {"raw up to the value before a run", {4, 5, 6, 6}, 1, {0x01, 4, 5, 0x81, 6}},
      {"130 equal: 128 and 2", Bytes(130, 9), 1, {0xFF, 9, 0x81, 9}},
      {"a single equal pair at the start", {7, 7}, 1, {0x81, 7}},
      {"three-byte pixels", {1, 2, 3, 1, 2, 3, 4, 5, 6}, 3, {0x81, 1, 2, 3, 0x00, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out;
    // The packer takes a count of pixels, not bytes: the nine bytes of the three-byte case are
    // passed as 3.
    TGAPackRow(c.row.data(), int32_t(c.row.size()) / c.bytesPerPixel, c.bytesPerPixel, out);
    EXPECT_EQ(out, c.packed);
  }
  // A raw packet that reaches the row's last value takes it: 128 values.
  Bytes out;
  TGAPackRow(distinct128.data(), 128, 1, out);
  EXPECT_EQ(out.size(), 129u);
  EXPECT_EQ(out[0], 0x7F);
  out.clear();
  // With 129 values the first raw packet stops at 127 (header 126) and the second takes the
  // remaining 2 (header 1, at position 1 + 127 = 128). Two headers and 129 values make 131 bytes.
  TGAPackRow(distinct129.data(), 129, 1, out);
  ASSERT_EQ(out.size(), 131u);
  EXPECT_EQ(out[0], 126);
  EXPECT_EQ(out[128], 1);
}

// ---- writing ------------------------------------------------------------------------

void Paint(TIEBitmap& b, int32_t w, int32_t h, int colours) {
  // The format must be ie24RGB, because the rows are filled through TRGB pointers below.
  b.Allocate(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<TRGB*>(b.GetScanline(y));
    for (int32_t x = 0; x < w; ++x) {
      // Runs along each row, so that RLE has both kinds of packet.
      const int k = colours > 0 ? (x / 3 + y) % colours : (x / 2) * 31 + y * 17;
      // The factor 53 is odd, so different k below 256 give different colours. With two colours
      // they are TRGB{0, 100, 0} and TRGB{53, 111, 29}, neither black nor white, as the 1-bit case
      // needs.
      row[x] = TRGB{uint8_t(k * 53), uint8_t(k * 11 + 100), uint8_t(k * 29)};
    }
  }
}

// Runs the writer into memory and returns whatever it wrote, also after an abort, so a caller that
// cares has to pass aborted and look at it.
Bytes Write(TIEBitmap& b, TIOParamsVals& params, TIEMask* mask, bool* aborted = nullptr) {
  TMemoryStream out;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WriteTGAStream(out, b, params, progress, mask);
  if (aborted) *aborted = aborting;
  return BytesOf(out);
}

TEST(TGAWrite, DecodedByPillowToTheSource) {
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  struct Case {
    const char* what;
    int32_t bits, samples, colours;
    bool rle, withMask, grey;
    uint8_t imageType;
  };
  // The last number is the image type expected in the header: 2 raw colour, 3 raw grey, 9 colour
  // map with RLE, 10 colour with RLE. The case with a mask asks for RLE but expects type 2, since
  // a picture with alpha is written uncompressed.
  const Case cases[] = {
      {"24 bits RLE", 8, 3, 0, true, false, false, 10},
      {"24 bits raw", 8, 3, 0, false, false, false, 2},
      {"32 bits with the mask", 8, 3, 0, true, true, false, 2},
      {"8 bits of 40 colours RLE", 8, 1, 40, true, false, false, 9},
      {"8 bits grey", 8, 1, 6, false, false, true, 3},
      // Two colours other than black and white keep themselves in a colour map.
      {"1 bit of two colours", 1, 1, 2, true, false, false, 9},
  };
  std::vector<std::string> files, want, wantAlpha;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIEBitmap source;
    Paint(source, 13, 5, c.colours);
    TIEMask mask;
    if (c.withMask) {
      // The alpha values vary from pixel to pixel and are not all 0; an all-zero alpha channel
      // would read back as no mask.
      mask.AllocateBits(13, 5, 8);
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 13; ++x) mask.SetPixel(x, y, uint32_t((x * 20 + y * 7) % 256));
    }
    TIOParamsVals params;
    params.BitsPerSample = c.bits;
    params.SamplesPerPixel = c.samples;
    params.TGACompressed = c.rle;
    params.TGAGrayLevel = c.grey;
    // Starts as true so that the assertion passes only if Write really stored the writer's flag.
    bool aborted = true;
    const Bytes file = Write(source, params, c.withMask ? &mask : nullptr, &aborted);
    ASSERT_FALSE(aborted);
    ASSERT_GT(file.size(), 18u);
    EXPECT_EQ(file[2], c.imageType);
    files.emplace_back(file.begin(), file.end());
    // Our reader is checked against Pillow above; here it gives the expected
    // picture of grey output, where the source's colours change.
    TIEBitmap back;
    TIOParamsVals readParams;
    Read r = ReadTGA(file, back, readParams);
    ASSERT_FALSE(r.aborted);
    want.push_back(c.grey ? RGBOf(back) : RGBOf(source));
    if (!c.grey) EXPECT_EQ(RGBOf(back), RGBOf(source));
    wantAlpha.push_back(c.withMask ? AlphaOf(mask) : "");
    if (c.grey) {
      // Each pixel the grey level of its colour (weights 21, 71, 8 percent).
      const std::string rgb = RGBOf(source), got = RGBOf(back);
      for (size_t k = 0; k < rgb.size(); k += 3) {
        // A source pixel of TRGB{0, 100, 0} should come out near 71. The tolerance of 1 accepts
        // rounding as well as truncation.
        const double g = 0.21 * uint8_t(rgb[k]) + 0.71 * uint8_t(rgb[k + 1]) + 0.08 * uint8_t(rgb[k + 2]);
        EXPECT_NEAR(uint8_t(got[k]), g, 1.0);
      }
    }
  }
  // All files go to Python in one call after the loop, so the three lists must have grown by one
  // entry per case to stay in step.
  const auto pillow = Pillow(files);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(pillow[i].first, want[i]);
    EXPECT_EQ(pillow[i].second, wantAlpha[i]);
  }
}

TEST(TGAWrite, ExtensionFieldsReadBack) {
  TIEBitmap source;
  Paint(source, 3, 2, 0);
  TIOParamsVals params;
  // The description goes into the ID field, whose length is a single byte, so 300 characters
  // cannot fit and the text is cut on writing.
  params.TGADescription = std::string(300, 'd');
  params.TGAAuthor = "Jo";
  params.TGAImageName = "Pair 7";
  params.TGABackground = TRGB{1, 2, 3};
  params.TGAAspectRatio = 1.5;
  params.TGAGamma = 2.2;
  // The time is given in whole seconds because the extension area stores the date and time as
  // separate integers, with seconds as the smallest unit.
  params.TGADateTime = EncodeDate(2025, 12, 31) + EncodeTime(23, 59, 58, 0);
  params.TGAXPos = 12;
  params.TGAYPos = 34;
  const Bytes file = Write(source, params, nullptr);
  ASSERT_GT(file.size(), 18u);
  EXPECT_EQ(file[0], 255);  // 254 characters and the closing zero
  TIEBitmap back;
  TIOParamsVals r;
  ASSERT_FALSE(ReadTGA(file, back, r).aborted);
  EXPECT_EQ(r.TGADescription, std::string(254, 'd'));
  EXPECT_EQ(r.TGAAuthor, "Jo");
  EXPECT_EQ(r.TGAImageName, "Pair 7");
  EXPECT_EQ(r.TGABackground, (TRGB{1, 2, 3}));
  EXPECT_DOUBLE_EQ(r.TGAAspectRatio, 1.5);
  // The format keeps gamma and aspect ratio as a numerator and a denominator of 16 bits each, so
  // the value is recomputed by a division when it is read.
  EXPECT_DOUBLE_EQ(r.TGAGamma, 2.2);
  EXPECT_DOUBLE_EQ(r.TGADateTime, params.TGADateTime);
  EXPECT_EQ(r.TGAXPos, 12);
  EXPECT_EQ(r.TGAYPos, 34);
  EXPECT_EQ(RGBOf(back), RGBOf(source));
}

TEST(TGAWrite, OtherPixelFormatsAbortAndWriteNothing) {
  TIEBitmap source;
  source.Allocate(4, 4, ie8g);
  TIOParamsVals params;
  bool aborted = false;
  // The output must be empty, not merely incomplete: the pixel format has to be refused before the
  // header goes out. Here aborted starts as false, so a true value can only come from the writer.
  EXPECT_TRUE(Write(source, params, nullptr, &aborted).empty());
  EXPECT_TRUE(aborted);
}

}  // namespace
