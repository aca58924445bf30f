// The BMP writer and its run-length row encoders: the encoders' edge cases,
// written files read by Pillow and ImageMagick, the header fields recomputed
// here, and a round trip through our reader.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/bmpfilt.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "tests/support/streamtestutil.h"
#include "tests/imaging/formats/writertest.h"
#include "tests/support/testsupport.h"

namespace {

// Runs one row through the RLE4 or RLE8 encoder and keeps just the bytes it reports as written.
// They come back as ints so that a failed comparison prints numbers, not characters.
std::vector<int> Encode(bool nibbles, const std::vector<uint8_t>& row) {
  // The encoders are given no buffer size, so the room has to cover their worst case: a single
  // pixel already takes 4 bytes (count, value, end of line), and gets 12 here.
  std::vector<uint8_t> out(row.size() * 10 + 2);
  const int32_t n = nibbles ? EncodeBMPRLE4Row(row.data(), int32_t(row.size()), out.data())
                            : EncodeBMPRLE8Row(row.data(), int32_t(row.size()), out.data());
  return std::vector<int>(out.begin(), out.begin() + n);
}

TEST(BmpRleEncoder, EdgeCases) {
  struct Case {
    const char* name;
    bool nibbles;
    std::vector<uint8_t> row;
    std::vector<int> want;
  };
  // Each expected row ends with the end-of-line code 0, 0. A literal stretch is 0, count, data,
  // padded to an even length, and needs at least three pixels because 0, 2 is the delta escape;
  // two different RLE8 pixels therefore become two runs of one. RLE4 runs alternate two nibbles,
  // so 1, 2 fits in the single run 2, 0x12.
  std::vector<Case> cases = {
      {"three different", false, {1, 2, 3}, {0, 3, 1, 2, 3, 0, 0, 0}},
      {"one pixel", false, {7}, {1, 7, 0, 0}},
      {"two different", false, {7, 8}, {1, 7, 1, 8, 0, 0}},
      {"literal then run", false, {1, 2, 3, 4, 4}, {0, 3, 1, 2, 3, 0, 2, 4, 0, 0}},
      {"rle4 five different", true, {1, 2, 3, 4, 5}, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0}},
      {"rle4 two different", true, {1, 2}, {2, 0x12, 0, 0}},
      {"rle4 one pixel", true, {9}, {1, 0x90, 0, 0}},
      {"rle4 run", true, {6, 6, 6}, {3, 0x66, 0, 0}},
  };
  // A run's count is one byte, so 300 pixels split into 255 and 45.
  cases.push_back({"300 equal", false, std::vector<uint8_t>(300, 9), {255, 9, 45, 9, 0, 0}});
  for (const Case& c : cases) EXPECT_EQ(Encode(c.nibbles, c.row), c.want) << c.name;
  // A literal stretch longer than 255 is cut into chunks of at most 255.
  std::vector<uint8_t> ramp(300);
  // The values cycle through 1, 2, 3, 4, which leaves the encoder no run to use.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i % 2 + i / 2 % 2 * 2 + 1);  // no two equal neighbours
  const std::vector<int> codes = Encode(false, ramp);
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes[0], 0);
  EXPECT_EQ(codes[1], 255);
}

// Random rows decode back through the reader's decoders.
TEST(BmpRleEncoder, RowsDecodeBack) {
  // The fixed seed gives the same rows on each run, so the trial number in a failure message is
  // enough to find the row again.
  std::mt19937 rng(7);
  for (bool nibbles : {false, true}) {
    for (int trial = 0; trial < 200; ++trial) {
      // Widths from 1 to 600 cover odd and even rows, and rows long enough to need more than one
      // code of 255 pixels.
      const int32_t w = int32_t(rng() % 600 + 1);
      std::vector<uint8_t> row(static_cast<size_t>(w));
      const uint32_t levels = nibbles ? 16 : 256;
      // One pixel in four draws a new value and the others copy their left neighbour, which mixes
      // runs with literal stretches. The first pixel has no neighbour and falls back to 0.
      for (auto& v : row) v = uint8_t(rng() % 4 == 0 ? rng() % levels : (&v == row.data() ? 0 : *(&v - 1)));
      std::vector<int> codes = Encode(nibbles, row);
      // The row encoder stops at the end of line; 0, 1 is the end-of-bitmap code that closes the
      // data for the decoder.
      codes.push_back(0);
      codes.push_back(1);
      std::vector<uint8_t> data(codes.begin(), codes.end());
      TIEBitmap b;
      // Both decoders are expected to leave one index per byte, for RLE4 too, so the scanline
      // compares directly with the row.
      b.Allocate(w, 1, ie8p);
      TBMPPalette palette;
      palette.Count = 256;
      TIECodecProgress progress;
      (nibbles ? DecodeBMPRLE4Indexed : DecodeBMPRLE8Indexed)(b, data.data(), int64_t(data.size()), false, progress,
                                                              palette);
      const auto* got = static_cast<uint8_t*>(b.GetScanline(0));
      ASSERT_EQ(std::vector<uint8_t>(got, got + w), row) << nibbles << " " << trial;
    }
  }
}

// The odd width makes rows need padding to four bytes at 1, 4, 8 and 24 bits: 13 pixels of 24 bits
// are 39 bytes, stored as 40.
constexpr int32_t kW = 13, kH = 11;

// Gives at most the asked number of colours, repeating diagonally; with 2 it is a checkerboard.
// The first component stays distinct for i below 256, since 37 is odd and the product wraps modulo
// 256, so no two indices share a colour.
TRGB ColourAt(int32_t x, int32_t y, int colours) {
  const int i = (x * 3 + y * 5) % colours;
  return TRGB{uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 91)};
}

// Reads a little-endian field. The casts to uint8_t keep a byte of 0x80 or more from being
// sign-extended where char is signed. The caller makes sure that four bytes exist at the offset.
uint32_t U32At(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}


TEST(BmpWriter, FilesReadByPillowIdentifyAndOurReader) {
  struct Case {
    const char* name;
    int32_t bps, spp;
    uint8_t version, compression;
    int colours;  // in the picture
    // alpha gives the picture an alpha channel, saveAlpha is what the writer is told. The channel
    // alone makes the file 32-bit; without saveAlpha its alpha bytes are expected to be 255.
    bool alpha, saveAlpha;
    // Expected.
    int bits;
    uint32_t headerSize, bmpCompression;
  };
  const std::vector<Case> cases = {
      {"24", 8, 3, 1, 0, 200, false, false, 24, 40, 0},
      {"32 alpha", 8, 3, 1, 0, 200, true, true, 32, 40, 0},
      {"32 opaque", 8, 3, 1, 0, 200, true, false, 32, 40, 0},
      {"8", 8, 1, 1, 0, 40, false, false, 8, 40, 0},
      {"8 rle", 8, 1, 1, 1, 40, false, false, 8, 40, 1},
      {"4", 4, 1, 1, 0, 9, false, false, 4, 40, 0},
      {"4 rle", 4, 1, 1, 1, 9, false, false, 4, 40, 2},
      {"1 two colours", 1, 1, 1, 0, 2, false, false, 1, 40, 0},
      {"core 8, never compressed", 8, 1, 2, 1, 40, false, false, 8, 12, 0},
      {"64-byte header", 8, 3, 3, 0, 200, false, false, 24, 64, 0},
      {"version 5 writes 40 bytes", 8, 3, 5, 0, 200, false, false, 24, 40, 0},
  };
  std::vector<std::string> files;
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap b;
    b.Allocate(kW, kH, ie24RGB);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) static_cast<TRGB*>(b.GetScanline(y))[x] = ColourAt(x, y, c.colours);
    // The largest alpha is 12 * 19 + 10 = 238, so a stored picture value can't be mistaken for the
    // opaque 255.
    if (c.alpha)
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) b.SetAlphaValue(x, y, uint8_t(x * 19 + y));
    TIOParamsVals params;
    params.BitsPerSample = c.bps;
    params.SamplesPerPixel = c.spp;
    params.BMPVersion = c.version;
    params.BMPCompression = c.compression;
    params.SetDpiX(150);
    params.SetDpiY(150);
    TMemoryStream out;
    TIECodecProgress progress;
    WriteBMPStream(out, b, params, progress, c.saveAlpha);
    out.SetPosition(0);
    const std::string file = imgtest::ReadAll(out);
    // The header fields recomputed.
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(U32At(file, 2), file.size());
    EXPECT_EQ(U32At(file, 14), c.headerSize);
    // The palette is expected at full size, however few colours the picture has: 9 colours at 4
    // bits still take 16 entries, which puts the pixels at 14 + 40 + 16 * 4 = 118. The 12-byte
    // header goes with three-byte entries, without the reserved byte.
    const size_t entries = c.bits <= 8 ? size_t(1) << c.bits : 0;
    EXPECT_EQ(U32At(file, 10), 14 + c.headerSize + entries * (c.headerSize == 12 ? 3 : 4));
    // The 12-byte header has 16-bit width and height, which moves the bit count to offset 24, and
    // it has no compression, image size or resolution fields to check.
    if (c.headerSize == 12) {
      EXPECT_EQ(uint8_t(file[24]), c.bits);
    } else {
      EXPECT_EQ(uint8_t(file[28]), c.bits);
      EXPECT_EQ(U32At(file, 30), c.bmpCompression);
      EXPECT_EQ(U32At(file, 34), file.size() - U32At(file, 10));
      // 150 / 0.0254 is 5905.5 pixels per metre, so the writer has to round up, not truncate.
      EXPECT_EQ(U32At(file, 38), 5906u);  // 150 dpi
    }
    // The last row's end of line is followed by the end of bitmap. The explicit length 4 is needed
    // because the literal starts with a zero byte.
    if (c.bmpCompression) EXPECT_EQ(file.substr(file.size() - 4), std::string("\0\0\0\1", 4));
    if (c.bits == 32)
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          // Rows are stored bottom-up and 32-bit rows need no padding; alpha is the fourth byte of
          // a pixel. Pixel (0, 0) has it at 54 + 10 * 52 + 3 = 577.
          const size_t at = U32At(file, 10) + size_t(kH - 1 - y) * kW * 4 + size_t(x) * 4 + 3;
          ASSERT_EQ(uint8_t(file[at]), c.saveAlpha ? uint8_t(x * 19 + y) : 255);
        }
    // ImageMagick reads it: its size, and every pixel's colour.
    testsupport::WriteFileBytes(dir / "a.bmp", file);
    // Without the tool this block is skipped and the other checks still run.
    if (testsupport::HaveTool("identify")) {
      int status = 0;
      const std::string info =
          testsupport::RunCommand("identify -format '%w %h' " + testsupport::ShellQuote((dir / "a.bmp").string()), &status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(info, "13 11");
      const std::string text =
          testsupport::RunCommand("/usr/bin/convert " + testsupport::ShellQuote((dir / "a.bmp").string()) +
                                  " -depth 8 txt:-");
      std::istringstream lines(text);
      std::string line;
      int checked = 0;
      while (std::getline(lines, line)) {
        int x = 0, y = 0, r = 0, g = 0, bl = 0;
        // Lines that hold no pixel, such as the heading that starts with #, don't give five
        // numbers and are passed over.
        if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &bl) != 5) continue;
        const TRGB want = ColourAt(x, y, c.colours);
        ASSERT_EQ((std::array<int, 3>{r, g, bl}), (std::array<int, 3>{want.r, want.g, want.b})) << x << "," << y;
        ++checked;
      }
      // The exit status of convert isn't read, so this count is what catches output that is empty
      // or cut short.
      EXPECT_EQ(checked, kW * kH);
    }
    // Our reader reads the same pixels back.
    TIEBitmap back;
    TIOParamsVals backParams;
    std::unique_ptr<TIEMask> mask;
    std::atomic<bool> aborted{false};
    TIECodecProgress readProgress;
    readProgress.Aborting = &aborted;
    TMemoryStream in;
    imgtest::Fill(in, file);
    ReadBMPStream(in, back, 0, backParams, readProgress, false, false, mask, false);
    ASSERT_FALSE(aborted);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        // A two-colour file comes back in its two colours.
        const TRGB want = ColourAt(x, y, c.colours);
        // In a one-bit bitmap the leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1.
        const TRGB got = back.GetPixelFormat() == ie1g ? (static_cast<uint8_t*>(back.GetScanline(y))[x / 8] & (0x80 >> x % 8)
                                                              ? TRGB{255, 255, 255}
                                                              : TRGB{})
                                                       : static_cast<TRGB*>(back.GetScanline(y))[x];
        ASSERT_EQ(got, want) << x << "," << y;
      }
    // Reached only when the checks above passed, as a failed ASSERT leaves the test; files[i]
    // therefore belongs to cases[i].
    files.push_back(file);
  }
  // All files are decoded in one call after the loop.
  const auto truth = writertest::DecodeRGBAWithPillow(files);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Pillow drops the last pixel of an odd RLE4 absolute run (ImageMagick
    // above reads it); its other pixels are checked there.
    if (cases[i].bmpCompression == 2) continue;
    // The sizes are asserted first because the loop below indexes the pixels by them.
    ASSERT_EQ(truth[i].width, kW);
    ASSERT_EQ(truth[i].height, kH);
    ASSERT_EQ(truth[i].pixels.size(), size_t(kW * kH));
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const auto& p = truth[i].pixels[size_t(y * kW + x)];
        const TRGB want = ColourAt(x, y, cases[i].colours);
        ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{want.r, want.g, want.b}))
            << x << "," << y;
      }
  }
}

// A stream that runs out of room: the abort flag, and the headers keep their
// zero size and bit-count fields.
TEST(BmpWriter, ShortWriteAbortsWithoutHeaderRewrite) {
  TIEBitmap b;
  // At 24 bits the pixels alone take 100 * 300 = 30000 bytes, far beyond the 2000 given to the
  // stream, so the failure comes while rows are being written.
  b.Allocate(100, 100, ie24RGB);
  TIOParamsVals params;
  params.SamplesPerPixel = 3;
  writertest::TShortStream out(2000);
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WriteBMPStream(out, b, params, progress, false);
  EXPECT_TRUE(aborting);
  out.SetPosition(0);
  const std::string file = imgtest::ReadAll(out);
  ASSERT_GE(file.size(), 54u);
  EXPECT_EQ(U32At(file, 2), 0u);
  EXPECT_EQ(uint8_t(file[28]), 0);
}

}  // namespace
