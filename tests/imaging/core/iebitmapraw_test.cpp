// The raw record "TIEBITMAPRAW": sizes and offsets computed here from the
// record's layout, not asked of the code under test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieglobals.h"
#include "imaging/core/iezlib.h"
#include "platform/classes/streams.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace {

struct FormatBits {
  TIEPixelFormat format;
  int32_t bits;
};
// Bits per pixel are written out by hand, so a wrong entry in the library's own format table
// cannot hide itself in the expected sizes.
constexpr FormatBits kFormats[] = {{ie1g, 1},    {ie8p, 8},     {ie8g, 8},     {ie16g, 16},    {ie24RGB, 24},
                                   {ie32f, 32},  {ieCMYK, 32},  {ieRGB48, 48}, {ieCIELab, 24}, {ie32RGB, 32}};

// Rounds the row's bits up to the alignment, then converts to bytes. Five 24-bit pixels are 120
// bits, rounded to 128 at alignment 32, so 16 bytes; at alignment 8 they stay at 15.
int64_t RowBytes(int32_t width, int32_t bits, int32_t alignment) {
  return (int64_t(width) * bits + alignment - 1) / alignment * alignment / 8;
}

// Here i counts bytes in the row, not pixels. The sum wraps to 8 bits: Sample(14, 2) is 182 + 142
// + 5 = 329, stored as 73.
uint8_t Sample(int32_t i, int32_t y) { return uint8_t(i * 13 + y * 71 + 5); }

// Every byte of a pixel's row gets a value from its place, padding excluded.
void FillRows(TIEBitmap& b, int32_t bits) {
  // Rounded up to whole bytes: five 1-bit pixels still use one byte, and its three spare bits are
  // filled too.
  const int64_t used = (int64_t(b.GetWidth()) * bits + 7) / 8;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int64_t i = 0; i < used; ++i) row[i] = Sample(int32_t(i), y);
  }
}

std::string Bytes(TMemoryStream& s) { return {static_cast<const char*>(s.Memory()), size_t(s.Size())}; }

// Reads a little-endian value, highest byte first. The cast to uint8_t stops a negative char from
// spreading its sign over the bytes already gathered; EF FF FF FF gives -17.
int32_t I32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
  return int32_t(v);
}
// The inverse of I32: the low byte goes first, and shifting an unsigned value keeps negative
// numbers well defined.
void PutI32(std::string& s, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(uint32_t(value) >> (8 * i));
}

class RawRecordTest : public ::testing::Test {
protected:
  void SetUp() override {
    env_.Set("TMPDIR", dir_.Path().string());
    savedThreshold_ = IEDefaultMemoryThreshold;
  }
  void TearDown() override { IEDefaultMemoryThreshold = savedThreshold_; }

  testsupport::TempDir dir_;
  ScopedEnv env_;
  int64_t savedThreshold_ = -1;
};

// A 5 x 3 image of the format with every padded row distinct, its palette
// partly set and, when asked, an alpha channel that is not all opaque.
std::unique_ptr<TIEBitmap> MakeImage(const FormatBits& f, bool alpha, int32_t alignment) {
  auto b = std::make_unique<TIEBitmap>();
  b->SetRowAlignment(alignment);
  // A non-fatal check, because fatal assertions cannot be used in a function that returns a value.
  EXPECT_TRUE(b->Allocate(5, 3, f.format));
  FillRows(*b, f.bits);
  if (f.format == ie8p) b->SetPaletteColor(7, {1, 2, 3});
  b->SetDisplayContrast(-17);
  b->SetChannelOffset(2, 9);
  if (alpha) {
    // The channel is made opaque first and then gets 40 in the last pixel of the last row, so a
    // wrong row length or offset in the alpha data misses it.
    b->GetAlphaChannel()->Fill(255);
    b->SetAlphaValue(4, 2, 40);
  }
  return b;
}

TEST_F(RawRecordTest, RecordLayoutAndRoundTripPerFormatAlphaAndAlignment) {
  for (const FormatBits& f : kFormats)
    for (bool alpha : {false, true})
      for (int32_t alignment : {8, 16, 32, 64}) {
        SCOPED_TRACE(std::string(IEPixelFormatInfo(f.format).Name) + (alpha ? " alpha" : "") + " align " +
                     std::to_string(alignment));
        auto src = MakeImage(f, alpha, alignment);
        TMemoryStream out;
        ASSERT_TRUE(src->SaveRawToStream(nullptr, 0, &out));
        const std::string rec = Bytes(out);

        // The palette is the variable part of the header, so every field after the count moves by
        // 3 * n bytes.
        const int32_t n = f.format == ie8p ? 256 : 0;
        const int64_t L = RowBytes(5, f.bits, alignment);
        // Alpha rows are expected with 32-bit alignment whatever alignment the image has: 5 bytes
        // become 8.
        const int64_t La = RowBytes(5, 8, 32);
        const int64_t rows = 75 + 3 * n;
        // The 76 bytes are 75 of header and the alpha marker. An ie24RGB image at alignment 32 has
        // 3 rows of 16 bytes, so 124 in all, and 149 with alpha: 3 rows of 8 bytes plus the opaque
        // flag.
        ASSERT_EQ(int64_t(rec.size()), 76 + 3 * n + 3 * L + (alpha ? 1 + 3 * La : 0));
        EXPECT_EQ(rec.substr(0, 12), "TIEBITMAPRAW");
        EXPECT_EQ(I32(rec, 12), 0);
        EXPECT_EQ(I32(rec, 16), n);
        EXPECT_EQ(I32(rec, 20 + 3 * n), 5);
        EXPECT_EQ(I32(rec, 24 + 3 * n), 3);
        EXPECT_EQ(uint8_t(rec[28 + 3 * n]), f.format);
        EXPECT_EQ(I32(rec, 67 + 3 * n), -17);
        EXPECT_EQ(I32(rec, 71 + 3 * n), alignment);
        // Last byte of row 2's pixel data: a known sample at its computed place.
        const int64_t lastByte = (5 * f.bits + 7) / 8 - 1;
        // Row 2 is the third row in the record, so the record runs from the top down although rows
        // in memory lie bottom-up. For 24 bits the last byte has index 14.
        EXPECT_EQ(uint8_t(rec[size_t(rows + 2 * L + lastByte)]), Sample(int32_t(lastByte), 2));
        EXPECT_EQ(uint8_t(rec[size_t(rows + 3 * L)]), alpha ? 1 : 0);
        if (alpha) {
          // Skips the marker byte and two alpha rows, then takes column 4 of row 2.
          EXPECT_EQ(uint8_t(rec[size_t(rows + 3 * L + 1 + 2 * La + 4)]), 40);
          EXPECT_EQ(rec.back(), 0);  // the alpha channel is not fully opaque
        }
        if (f.format == ie8p) EXPECT_EQ(rec.substr(20 + 21, 3), std::string("\1\2\3", 3));

        // Into a fresh buffer in memory and into one whose rows live in a file
        // (which keeps 32-bit rows whatever the record says).
        for (bool inFile : {false, true}) {
          SCOPED_TRACE(inFile ? "into ieFile" : "into ieMemory");
          TIEBitmap dst;
          if (inFile) {
            // A threshold of 1 byte forces the rows into a file. The first image has another size
            // and format, so loading must lay the storage out again.
            dst.SetMemoryThreshold(1);
            ASSERT_TRUE(dst.Allocate(7, 7, ie24RGB));
            ASSERT_EQ(dst.Location(), ieFile);
          }
          if (!alpha) dst.GetAlphaChannel();  // a record without alpha removes it
          // The stream is read twice, and the first load leaves it at its end.
          out.SetPosition(0);
          ASSERT_TRUE(dst.LoadRawFromStream(out));
          // Loading must consume the record exactly, so that data written after it in a stream can
          // be read next.
          EXPECT_EQ(out.Position(), out.Size());
          ASSERT_EQ(dst.GetWidth(), 5);
          ASSERT_EQ(dst.GetHeight(), 3);
          ASSERT_EQ(dst.GetPixelFormat(), f.format);
          EXPECT_EQ(dst.Location(), inFile ? ieFile : ieMemory);
          EXPECT_EQ(dst.DisplayContrast(), -17);
          EXPECT_EQ(dst.ChannelOffset(2), 9);
          EXPECT_EQ(dst.GetPaletteLen(), n);
          if (f.format == ie8p) EXPECT_EQ(dst.GetPaletteColor(7), (TRGB{1, 2, 3}));
          // The comparison stops at the pixel bytes, since the row lengths of source and
          // destination may differ and so may their padding.
          const size_t used = size_t(5 * f.bits + 7) / 8;
          for (int32_t y = 0; y < 3; ++y) {
            std::string want(used, '\0'), got(used, '\0');
            std::memcpy(want.data(), src->GetScanline(y), used);
            std::memcpy(got.data(), dst.GetScanline(y), used);
            EXPECT_EQ(got, want) << "row " << y;
          }
          ASSERT_EQ(dst.HasAlphaChannel(), alpha);
          if (alpha) {
            EXPECT_EQ(dst.GetAlpha(4, 2), 40);
            EXPECT_EQ(dst.GetAlpha(3, 2), 255);
            EXPECT_FALSE(dst.GetAlphaChannel()->FullyOpaque());
          }
        }
      }
}

TEST_F(RawRecordTest, BlockAndStreamCarryTheSameBytes) {
  auto src = MakeImage({ie24RGB, 24}, true, 32);
  TMemoryStream s;
  // Puts the record at an odd position, so any use of absolute stream offsets would show.
  const std::string prefix = "0123456";
  s.WriteBuffer(prefix.data(), int64_t(prefix.size()));
  ASSERT_TRUE(src->SaveRawToStream(nullptr, 0, &s));
  const std::string stream = Bytes(s).substr(prefix.size());
  ASSERT_EQ(int64_t(stream.size()), src->RawRecordSize());

  std::vector<uint8_t> block(size_t(src->RawRecordSize()));
  // A block one byte too small is refused as a whole. Passing a null stream selects the block,
  // just as a null block selects the stream.
  EXPECT_FALSE(src->SaveRawToStream(block.data(), int64_t(block.size()) - 1, nullptr));
  ASSERT_TRUE(src->SaveRawToStream(block.data(), int64_t(block.size()), nullptr));
  EXPECT_EQ(std::string(block.begin(), block.end()), stream);

  TIEBitmap dst;
  EXPECT_FALSE(dst.LoadRawFromStream(block.data(), int64_t(block.size()) - 1, nullptr));
  ASSERT_TRUE(dst.LoadRawFromStream(block.data(), int64_t(block.size()), nullptr));
  EXPECT_EQ(dst.GetPixel24(4, 2), src->GetPixel24(4, 2));
  EXPECT_EQ(dst.GetAlpha(4, 2), 40);
}

TEST_F(RawRecordTest, TheSmallestRecordsOfTheLayout) {
  // 2 x 2 ie24RGB: rows of 8 bytes, 92 bytes without alpha, 101 with an opaque one.
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 2, ie24RGB));
  b.Fill(0);
  TMemoryStream plain;
  b.SaveRawToStream(nullptr, 0, &plain);
  // 75 bytes of header, two rows of 8 and the marker make 92, so the marker is byte 91. The alpha
  // channel adds two rows of 4 and the opaque flag, which becomes byte 100.
  EXPECT_EQ(plain.Size(), 92);
  EXPECT_EQ(Bytes(plain)[91], 0);
  b.GetAlphaChannel()->Fill(255);
  b.GetAlphaChannel()->SetFullyOpaque(true);
  TMemoryStream withAlpha;
  b.SaveRawToStream(nullptr, 0, &withAlpha);
  EXPECT_EQ(withAlpha.Size(), 101);
  EXPECT_EQ(Bytes(withAlpha)[100], 1);
}

// A record with a palette, an alpha channel and rows; every failure must leave
// a 9 x 9 ie8g buffer holding 0x5A as it was.
std::string SampleRecord() {
  // The result has 893 bytes: 76 fixed, 768 of palette, 24 of pixels and 25 for the alpha channel.
  auto src = MakeImage({ie8p, 8}, true, 32);
  TMemoryStream s;
  src->SaveRawToStream(nullptr, 0, &s);
  return Bytes(s);
}

void ExpectUntouched(TIEBitmap& b, const std::string& why) {
  EXPECT_EQ(b.GetWidth(), 9) << why;
  EXPECT_EQ(b.GetHeight(), 9) << why;
  EXPECT_EQ(b.GetPixelFormat(), ie8g) << why;
  EXPECT_EQ(b.GetPixelByte(8, 8), 0x5A) << why;
  // The sample record carries an alpha channel, so one found here would mean that a failed load
  // was applied in part.
  EXPECT_FALSE(b.HasAlphaChannel()) << why;
}

TEST_F(RawRecordTest, EveryTruncationFailsAndLeavesTheBufferAsItWas) {
  const std::string rec = SampleRecord();
  // Runs from an empty record to one that lacks its last byte, so a cut falls inside the header,
  // the palette, the rows and the alpha data in turn.
  for (size_t len = 0; len < rec.size(); ++len) {
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(9, 9, ie8g));
    b.Fill(0x5A);
    TMemoryStream s;
    s.WriteBuffer(rec.data(), int64_t(len));
    s.SetPosition(0);
    EXPECT_FALSE(b.LoadRawFromStream(s)) << len;
    ExpectUntouched(b, "stream of " + std::to_string(len));
    EXPECT_FALSE(b.LoadRawFromStream(rec.data(), int64_t(len), nullptr)) << len;
    ExpectUntouched(b, "block of " + std::to_string(len));
  }
}

TEST_F(RawRecordTest, FieldsOutsideTheirRangeAreRefusedBeforeAllocating) {
  const std::string rec = SampleRecord();
  // Where the fields after a full palette start: 20 + 768 = 788. Width is at 0 from there, height
  // at 4, the format byte at 8 and the alignment at 51.
  const size_t fields = 20 + 3 * 256;
  struct Case {
    const char* why;
    size_t at;
    int32_t value;
    bool byte;
  };
  // Values are placed in an otherwise valid record. Height 40 would need 320 bytes of rows where
  // 50 bytes are left after the header, so a plausible size must also be checked against the data.
  const Case cases[] = {
      {"magic", 0, 'X', true},
      {"negative version", 12, -1, false},
      {"palette count 300", 16, 300, false},
      {"negative palette count", 16, -3, false},
      {"alignment 0", fields + 51, 0, false},
      {"alignment 24", fields + 51, 24, false},
      {"alignment 128", fields + 51, 128, false},
      {"pixel format 11", fields + 8, 11, true},
      {"no format with a size", fields + 8, 0, true},
      {"negative width", fields, -5, false},
      {"2^30 x 2^30 pixels", fields, 1 << 30, false},
      {"height past the data", fields + 4, 40, false},
  };
  for (const Case& c : cases) {
    std::string bad = rec;
    if (c.byte)
      bad[c.at] = char(c.value);
    else
      PutI32(bad, c.at, c.value);
    // This case needs both sizes changed, and the table holds one value per case, so the height is
    // set here.
    if (std::string(c.why) == "2^30 x 2^30 pixels") PutI32(bad, fields + 4, 1 << 30);
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(9, 9, ie8g));
    b.Fill(0x5A);
    TMemoryStream s;
    s.WriteBuffer(bad.data(), int64_t(bad.size()));
    s.SetPosition(0);
    EXPECT_FALSE(b.LoadRawFromStream(s)) << c.why;
    ExpectUntouched(b, c.why);
  }
}

TEST_F(RawRecordTest, AShortDeflateStreamRaisesTheStreamsError) {
  const std::string rec = SampleRecord();
  TMemoryStream packed;
  {
    // The inner block destroys the compressor before the packed stream is rewound and read.
    TZCompressionStream z(packed, 2);
    z.WriteBuffer(rec.data(), int64_t(rec.size()) - 10);
  }
  packed.SetPosition(0);
  TZDecompressionStream in(packed);
  TIEBitmap b;
  // A short memory stream or block makes the load return false, whereas a short decompression
  // stream throws, so callers that read packed data need to handle both.
  EXPECT_THROW(b.LoadRawFromStream(in), EReadError);

  TMemoryStream whole;
  {
    TZCompressionStream z(whole, 2);
    z.WriteBuffer(rec.data(), int64_t(rec.size()));
  }
  whole.SetPosition(0);
  TZDecompressionStream ok(whole);
  // The complete record loads through the same kind of stream and into the same buffer, so the
  // exception came from the missing bytes and left the buffer usable.
  EXPECT_TRUE(b.LoadRawFromStream(ok));
  EXPECT_EQ(b.GetPaletteColor(7), (TRGB{1, 2, 3}));
}

}  // namespace
