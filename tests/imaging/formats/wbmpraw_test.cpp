// WBMP reading and writing (against netpbm's wbmptopbm), raw pixels over a
// table of formats, layouts, alignments and text modes with buffers built
// here, and the metafile content tests over hand-made headers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pxmfilt.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/testsupport.h"

namespace {

using pixeltest::Bytes;

// ---- WBMP ----

TEST(WBMPRead, MultiByteIntegers) {
  // The high bit of a byte says that another follows, and the low seven bits are appended to the
  // value: 0x81 0x48 gives 1 x 128 + 72 = 200. In the fourth case the read stops after four bytes
  // although the fourth still has its high bit set, so 0x05 stays unread. A stream that ends too
  // early gives -1.
  struct Case {
    Bytes bytes;
    int32_t value;
    int64_t position;  // after the read
  } const cases[] = {
      {{0x48}, 0x48, 1},
      {{0x81, 0x48}, 200, 2},
      {{0x83, 0xFF, 0x7F}, (3 << 14) | (127 << 7) | 127, 3},
      {{0x81, 0x80, 0x80, 0x80, 0x05}, 1 << 21, 4},  // at most 4 bytes
      {{0x81}, -1, 1},                               // the stream ends inside it
  };
  for (const Case& c : cases) {
    TBytesStream s(c.bytes);
    EXPECT_EQ(ReadWBMPMultiByteInt(s), c.value);
    EXPECT_EQ(s.Position(), c.position);
  }
}

// Keeps what a read leaves behind together, so a test can look at the bitmap, the parameters and
// the outcome after the stream is gone.
struct WBMPRead {
  TIEBitmap bitmap;
  TIOParamsVals params;
  pixeltest::Outcome outcome;
};

// The result lives on the heap because the reader fills its bitmap and params by reference. With
// preview set, the parameters receive the size while the bitmap stays empty.
std::unique_ptr<WBMPRead> ReadWBMP(const Bytes& bytes, bool preview = false) {
  auto r = std::make_unique<WBMPRead>();
  r->outcome = pixeltest::RunReader(
      bytes, [&](TStream& s, TIECodecProgress& p) { ReadWBMPStream(s, r->bitmap, r->params, p, preview); });
  return r;
}

TEST(WBMPRead, HeadersAndRows) {
  // 10 x 2: rows of two bytes, 1 white.
  auto r = ReadWBMP({0, 0, 10, 2, 0xF0, 0x40, 0x0F, 0x80});
  ASSERT_FALSE(r->outcome.aborted);
  ASSERT_EQ(r->bitmap.GetPixelFormat(), ie1g);
  // The leftmost pixel is the highest bit. 0xF0 makes pixels 0 to 3 white and 4 black; pixel 9 is
  // the second bit of 0x40, so it is white. In the second row 0x0F turns pixel 4 white.
  EXPECT_EQ(pixeltest::PixelOf(r->bitmap, 0, 0).g, 255);
  EXPECT_EQ(pixeltest::PixelOf(r->bitmap, 4, 0).g, 0);
  EXPECT_EQ(pixeltest::PixelOf(r->bitmap, 9, 0).g, 255);
  EXPECT_EQ(pixeltest::PixelOf(r->bitmap, 4, 1).g, 255);
  // The low 8 bits of a 2-byte width: 0x81 0x48 is 200.
  auto wide = ReadWBMP({0, 0, 0x81, 0x48, 1}, true);
  // No row data follows this header, so the size has to come from the header alone.
  EXPECT_EQ(wide->params.Width, 200);
  EXPECT_TRUE(wide->bitmap.IsEmpty());
  // The height 0x82 0x00 is 2 x 128 = 256, whose low 8 bits are 0. In the five-byte case the width
  // ends after four 0x80 bytes with the value 0, and the 0x03 meant to finish it is taken as the
  // height.
  struct Case {
    const char* name;
    Bytes bytes;
  } const bad[] = {
      {"width 0", {0, 0, 0, 3}},
      {"height 0 by its low 8 bits", {0, 0, 3, 0x82, 0x00}},
      {"type 1", {1, 0, 3, 3}},
      {"fixed header 1", {0, 1, 3, 3}},
      {"a 5-byte width shifts the header", {0, 0, 0x80, 0x80, 0x80, 0x80, 0x03, 3}},
      {"cut inside the header", {0, 0, 3}},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    auto b = ReadWBMP(c.bytes);
    EXPECT_TRUE(b->outcome.aborted);
    // A bad header is reported through the progress object's abort; an exception would be a
    // different result and fails the test.
    EXPECT_FALSE(b->outcome.threw);
  }
}

Bytes WriteWBMP(TIEBitmap& b) {
  TMemoryStream s;
  TIECodecProgress progress;
  WriteWBMPStream(s, b, progress);
  return pixeltest::BytesOf(s);
}

// Neither side of the written picture exceeds 255, and the other side shrinks in proportion: 300 x
// 100 gives 100 x 255 / 300 = 85 rows. For 1000 x 2 the quotient is 0.51, yet one row remains. The
// sizes 127 and 128 straddle the point where a second length byte is needed: 128 is 0x81 0x00.
TEST(WBMPWrite, SizesAndTheCallersBitmap) {
  struct Case {
    int32_t w, h;
    Bytes header;  // type, fixed, width, height
  } const cases[] = {
      {200, 50, {0, 0, 0x81, 0x48, 50}},
      {300, 100, {0, 0, 0x81, 0x7F, 85}},
      {100, 300, {0, 0, 85, 0x81, 0x7F}},
      {1000, 2, {0, 0, 0x81, 0x7F, 1}},
      {127, 128, {0, 0, 127, 0x81, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TIEBitmap b;
    b.Allocate(c.w, c.h, ie24RGB);
    b.Fill(0);
    b.SetPixel24(0, 0, TRGB{255, 255, 255});
    b.SetPixel24(c.w - 1, c.h - 1, TRGB{255, 255, 255});
    const Bytes out = WriteWBMP(b);
    ASSERT_GE(out.size(), c.header.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + std::ptrdiff_t(c.header.size())), c.header);
    // WBMP has one bit per pixel, so the writer has to convert and cut; neither may show in the
    // bitmap the caller passed.
    EXPECT_EQ(b.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(b.GetWidth(), c.w);
    // The top-left pixel is white in every case (the picture is cut, not scaled).
    EXPECT_EQ(out[c.header.size()] & 0x80, 0x80);
  }
}

TEST(WBMPWrite, NetpbmReadsWhatIsWritten) {
  if (!testsupport::HaveTool("wbmptopbm")) GTEST_SKIP() << "netpbm is not installed";
  TIEBitmap b;
  b.Allocate(13, 5, ie1g);
  b.Fill(0);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 13; ++x)
      if ((x + 2 * y) % 3 == 0) static_cast<uint8_t*>(b.GetScanline(y))[x / 8] |= uint8_t(0x80 >> (x % 8));
  const Bytes out = WriteWBMP(b);
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "a.wbmp", std::string(out.begin(), out.end()));
  const std::string pbm =
      testsupport::RunCommand("wbmptopbm " + testsupport::ShellQuote((dir / "a.wbmp").string()) + " | pamtopnm -plain");
  std::string want;
  for (int32_t y = 0; y < 5; ++y) {
    // A set bit is white in the bitmap, whereas plain PBM writes white as 0, so the digits are the
    // inverse of the bits set above.
    for (int32_t x = 0; x < 13; ++x) want += (x + 2 * y) % 3 == 0 ? "0" : "1";
    want += "\n";
  }
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // prefix is 8 characters long, which is where the substr below begins.
  ASSERT_EQ(pbm.rfind("P1\n13 5\n", 0), 0u);
  std::string got;
  for (char ch : pbm.substr(8))
    if (ch != ' ') got += ch;
  EXPECT_EQ(got, want);
  // And back through our reader.
  auto r = ReadWBMP(out);
  ASSERT_FALSE(r->outcome.aborted);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 13; ++x) EXPECT_EQ(pixeltest::PixelOf(r->bitmap, x, y).g, (x + 2 * y) % 3 == 0 ? 255 : 0);
}

// ---- raw pixels ----

// Sample k of pixel (x, y), a value that fits a byte.
uint32_t SampleOf(int32_t x, int32_t y, int32_t k) { return uint32_t(x * 37 + y * 11 + k * 71 + 5) % 256; }

// One row of the raw-pixel table; the same values build the file bytes and set the reader's
// parameters, so the two cannot drift apart. Text files have no row padding, and blueFirst changes
// the order only when there are three samples.
struct RawCase {
  const char* name;
  TIEPixelFormat format;
  int32_t samples;      // per pixel
  int32_t sampleBytes;  // 1, 2 or 4 (float)
  bool planar;
  int32_t align;  // bits
  uint8_t text;   // 0 binary, 1 decimal, 2 hexadecimal
  bool blueFirst;
};

// The file's bytes for a w x h image of the case, samples in file order.
Bytes RawFile(const RawCase& c, int32_t w, int32_t h, int32_t header) {
  // The header bytes are 0xEE, not zero, so that a reader starting at the wrong offset takes in
  // visibly foreign values.
  Bytes out(size_t(header), 0xEE);
  const auto put = [&](uint32_t v) {
    if (c.text == 1) {
      // The separator varies with the value to show that the reader takes either: 5 is followed by
      // a newline, 42 by a comma.
      const std::string s = " " + std::to_string(v) + (v % 3 ? "\n" : ",");
      out.insert(out.end(), s.begin(), s.end());
    } else if (c.text == 2) {
      char buf[16];
      // The digits must be upper case, since the reader passes over lower-case ones.
      std::snprintf(buf, sizeof buf, " %X;", v);
      out.insert(out.end(), buf, buf + std::strlen(buf));
    } else if (c.sampleBytes == 4) {
      const float f = float(v) / 255.0f;
      uint8_t b[4];
      std::memcpy(b, &f, 4);
      out.insert(out.end(), b, b + 4);
    } else {
      // Two-byte samples are the byte times 257, written low byte first: 5 becomes 1285, which
      // BitmapSample divides back to 5.
      for (int32_t i = 0; i < c.sampleBytes; ++i) out.push_back(uint8_t((v * (c.sampleBytes == 2 ? 257 : 1)) >> (8 * i)));
    }
  };
  const auto pad = [&](int64_t used) {
    if (c.text) return;
    // Rounds the row up to whole alignment units: 5 bytes with 32-bit alignment are 40 bits,
    // rounded up to 64, so 8 bytes of which 3 are padding.
    const int64_t len = (used * 8 + c.align - 1) / c.align * c.align / 8;
    out.insert(out.end(), size_t(len - used), 0xAB);
  };
  // Maps a position in the file to a sample number: with blueFirst, position 0 holds sample 2.
  // Four-sample pixels keep their order.
  const auto fileSample = [&](int32_t k) { return c.blueFirst && c.samples == 3 ? 2 - k : k; };
  if (c.planar) {
    // Planar files hold all rows of one sample before the next sample begins, and each row of each
    // plane is padded by itself.
    for (int32_t k = 0; k < c.samples; ++k)
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) put(SampleOf(x, y, fileSample(k)));
        pad(int64_t(w) * c.sampleBytes);
      }
  } else {
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x)
        for (int32_t k = 0; k < c.samples; ++k) put(SampleOf(x, y, fileSample(k)));
      pad(int64_t(w) * c.samples * c.sampleBytes);
    }
  }
  return out;
}

// Sample k (0 red / first) of the bitmap at (x, y), scaled back to a byte.
uint32_t BitmapSample(TIEBitmap& b, int32_t x, int32_t y, int32_t k) {
  switch (b.GetPixelFormat()) {
    case ie24RGB: {
      const TRGB p = b.GetPixel24(x, y);
      return k == 0 ? p.r : k == 1 ? p.g : p.b;
    }
    case ieRGB48: {
      const TRGB48 p = b.GetPixel48(x, y);
      return uint32_t(k == 0 ? p.r : k == 1 ? p.g : p.b) / 257;
    }
    case ie16g: return b.GetPixelWord(x, y) / 257u;
    // Adding a half before the cut to an integer absorbs the rounding error of dividing by 255 and
    // multiplying back.
    case ie32f: return uint32_t(b.GetPixelFloat(x, y) * 255.0f + 0.5f);
    case ieCMYK: return static_cast<uint8_t*>(b.GetScanline(y))[4 * x + k];
    default: return b.GetPixelByte(x, y);
  }
}

TEST(RawPixels, FormatsLayoutsAlignmentsAndTextModes) {
  const RawCase cases[] = {
      {"8g binary", ie8g, 1, 1, false, 8, 0, false},
      {"8g binary, 32-bit rows", ie8g, 1, 1, false, 32, 0, false},
      {"8g decimal", ie8g, 1, 1, false, 8, 1, false},
      {"8g hexadecimal", ie8g, 1, 1, false, 8, 2, false},
      {"RGB binary", ie24RGB, 3, 1, false, 8, 0, false},
      {"BGR binary", ie24RGB, 3, 1, false, 8, 0, true},
      {"RGB binary, 32-bit rows", ie24RGB, 3, 1, false, 32, 0, false},
      {"RGB planar", ie24RGB, 3, 1, true, 8, 0, false},
      {"RGB planar, 32-bit rows", ie24RGB, 3, 1, true, 32, 0, false},
      {"BGR planar", ie24RGB, 3, 1, true, 8, 0, true},
      {"RGB decimal", ie24RGB, 3, 1, false, 8, 1, false},
      {"RGB planar hexadecimal", ie24RGB, 3, 1, true, 8, 2, false},
      {"16g binary", ie16g, 1, 2, false, 8, 0, false},
      {"16g binary, 32-bit rows", ie16g, 1, 2, false, 32, 0, false},
      {"16g decimal", ie16g, 1, 2, false, 8, 1, false},
      {"RGB48 binary", ieRGB48, 3, 2, false, 8, 0, false},
      {"BGR48 binary", ieRGB48, 3, 2, false, 8, 0, true},
      {"RGB48 planar, 64-bit rows", ieRGB48, 3, 2, true, 64, 0, false},
      {"float binary", ie32f, 1, 4, false, 8, 0, false},
      {"CMYK binary", ieCMYK, 4, 1, false, 8, 0, false},
      {"CMYK planar, 32-bit rows", ieCMYK, 4, 1, true, 32, 0, false},
  };
  // A width of 5 makes every case aligned to more than 8 bits need real padding: 15 bytes of RGB
  // grow to 16, 10 bytes of 16-bit grey to 12.
  const int32_t w = 5, h = 3, header = 7;
  for (const RawCase& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap b;
    b.Allocate(w, h, c.format);
    b.Fill(0);
    TIOParamsVals params;
    params.RawPixelsHeaderSize = header;
    params.RawPixelsRowAlign = c.align;
    params.RawPixelsPlanar = c.planar;
    params.RawPixelsDataFormat = c.text;
    params.RawPixelsBlueFirst = c.blueFirst;
    const auto o = pixeltest::RunReader(RawFile(c, w, h, header), [&](TStream& s, TIECodecProgress& p) {
      ReadRawPixelsStream(s, b, params, p);
    });
    ASSERT_FALSE(o.aborted);
    ASSERT_FALSE(o.threw);
    int32_t bad = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t k = 0; k < c.samples; ++k) {
          const uint32_t want = c.text ? SampleOf(x, y, k) & (c.sampleBytes == 1 ? 255 : 65535) : SampleOf(x, y, k);
          // Text 16-bit samples are the numbers themselves, binary ones the byte x 257.
          const uint32_t got = c.text && c.sampleBytes == 2 ? b.GetPixelWord(x, y) : BitmapSample(b, x, y, k);
          // Every mismatch is counted, but only the first three of a case are printed, so a wrong
          // layout does not flood the log.
          if (got != want && bad++ < 3) ADD_FAILURE() << x << "," << y << " sample " << k << ": " << got;
        }
    EXPECT_EQ(bad, 0);
  }
}

TEST(RawPixels, HexadecimalTextRulesAndBadSetups) {
  // Hexadecimal FF 80 00 fills a row; the same in lower case is skipped over.
  TIEBitmap b;
  b.Allocate(3, 2, ie8g);
  b.Fill(7);
  TIOParamsVals params;
  params.RawPixelsDataFormat = 2;
  // Skipping the lower-case pair leaves five values for six pixels, which shifts the first row by
  // one and starves the second.
  const std::string text = "ff 80 00\nFF 80 00\n";
  const auto o = pixeltest::RunReader(Bytes(text.begin(), text.end()), [&](TStream& s, TIECodecProgress& p) {
    ReadRawPixelsStream(s, b, params, p);
  });
  EXPECT_EQ(b.GetPixelByte(0, 0), 0x80);  // "ff" skipped, then 80 00 FF ...
  EXPECT_EQ(b.GetPixelByte(1, 0), 0x00);
  EXPECT_EQ(b.GetPixelByte(2, 0), 0xFF);
  EXPECT_TRUE(o.aborted);  // the text ran out in the second row

  struct Case {
    const char* name;
    TIEPixelFormat format;
    uint8_t text;
    int32_t header;
    bool threw;
    // The default lets the rows that do not test alignment leave it out.
    int32_t align = 8;
  } const bad[] = {
      {"header larger than the stream", ie8g, 0, 1000, false},
      {"negative header", ie8g, 0, -1, false},
      {"text into a 1-bit bitmap", ie1g, 1, 0, false},
      {"hexadecimal floats", ie32f, 2, 0, true},
      {"binary data too short", ieRGB48, 0, 0, false},
      {"rows aligned to 2^30 bits", ie8g, 0, 0, false, 1 << 30},
      {"alignment of 12 bits", ie8g, 0, 0, false, 12},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    TIEBitmap t;
    t.Allocate(4, 4, c.format);
    TIOParamsVals p;
    p.RawPixelsDataFormat = c.text;
    p.RawPixelsHeaderSize = c.header;
    p.RawPixelsRowAlign = c.align;
    // Twenty bytes would fill a 4 x 4 grey bitmap at 8-bit alignment, so the header and alignment
    // cases fail because of their settings. The 48-bit bitmap needs 96 bytes and really runs
    // short.
    const Bytes data(20, '1');
    const auto r = pixeltest::RunReader(data, [&](TStream& s, TIECodecProgress& pr) {
      ReadRawPixelsStream(s, t, p, pr);
    });
    EXPECT_EQ(r.threw, c.threw);
    // Exactly one of the two outcomes is expected: hexadecimal floats throw without an abort, and
    // the other setups abort without throwing.
    EXPECT_EQ(r.aborted, !c.threw);
  }
}

// ---- metafiles ----

TEST(MetafileContent, HeadersWithAndWithoutThePlaceableKey) {
  // Builds an 18-byte little-endian metafile header, preceded when placeable is set by a 22-byte
  // block that is zero after its key. Only the low byte of each argument is stored, so the values
  // must stay below 256.
  const auto wmf = [](bool placeable, uint16_t type, uint16_t words, uint16_t params) {
    Bytes b;
    if (placeable) {
      b = {0xD7, 0xCD, 0xC6, 0x9A};
      b.resize(22, 0);
    }
    const Bytes h = {uint8_t(type), 0, uint8_t(words), 0, 0, 3, 0x40, 0, 0, 0, 1, 0, 9, 0, 0, 0, uint8_t(params), 0};
    b.insert(b.end(), h.begin(), h.end());
    b.resize(b.size() + 12, 0);
    return b;
  };
  // The signature sits at bytes 40 to 43, so 44 bytes is the shortest stream that can hold it; at
  // 43 it is not written at all.
  const auto emf = [](size_t size, uint32_t type, bool signature) {
    Bytes b(size, 0);
    if (size >= 4) b[0] = uint8_t(type);
    if (signature && size >= 44) std::memcpy(&b[40], " EMF", 4);
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    bool isWMF, isEMF;
  } const cases[] = {
      {"metafile header", wmf(false, 1, 9, 0), true, false},
      {"placeable header first", wmf(true, 1, 9, 0), true, false},
      {"memory metafile type 2", wmf(false, 2, 9, 0), false, false},
      {"header size 10", wmf(true, 1, 10, 0), false, false},
      {"parameters set", wmf(false, 1, 9, 1), false, false},
      {"EMF of 44 bytes", emf(44, 1, true), false, true},
      {"EMF cut to 43 bytes", emf(43, 1, true), false, false},
      {"EMF record type 2", emf(100, 2, true), false, false},
      {"EMF without signature", emf(100, 1, false), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBytesStream s(c.bytes);
    EXPECT_EQ(IsWMFStream(s), c.isWMF);
    // The content tests must put the position back, because the next one reads the same stream
    // from its start.
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(IsEMFStream(s), c.isEMF);
    EXPECT_EQ(s.Position(), 0);
  }
}

}  // namespace
