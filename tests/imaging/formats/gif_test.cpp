// The GIF LZW codec, reader and writer: fixtures against ImageMagick and
// Pillow, hand-made code streams for the edge cases, bad input as a table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/giffilter.h"
#include "imaging/formats/giflzw.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/gifbytes.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace {

using giftest::BitPacker;
using giftest::Bytes;
using giftest::Frame;
using giftest::Gce;
using giftest::Gif;
using giftest::ImageData;
using giftest::LiteralCodes;
using giftest::Uncompressed;

// Builds a colour table of r, g, b bytes with a different colour per entry, so a wrong index shows
// up as a wrong colour. Entry 1 is 41, 22, 225 and entry 3 is 121, 62, 165; the tests spell these
// as TRGB{225, 22, 41} and TRGB{165, 62, 121}, because TRGB lists blue first.
std::vector<uint8_t> Ramp(int entries) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < entries; ++i) {
    rgb.push_back(uint8_t(i * 40 + 1));
    rgb.push_back(uint8_t(i * 20 + 2));
    rgb.push_back(uint8_t(255 - i * 30));
  }
  return rgb;
}

TMemoryStream StreamOf(const Bytes& bytes) {
  TMemoryStream s;
  // An empty vector's data() may be null, so nothing is written for it and the stream stays at
  // size 0.
  if (!bytes.empty()) s.Write(bytes.data(), int32_t(bytes.size()));
  // Writing leaves the position at the end; the readers start at the current position, so it has
  // to go back to 0.
  s.SetPosition(0);
  return s;
}

// Everything one read produces, gathered so that a test can check it after the stream and the
// progress object are gone. The frame count starts at -1, which no test expects, so a reader that
// leaves it unset does not pass for one that reports 0 frames.
struct ReadResult {
  TIEBitmap bitmap;
  TIOParamsVals params;
  std::unique_ptr<TIEMask> mask;
  int32_t frames = -1;
  bool aborted = false;
  std::string reason;
  std::vector<int32_t> progress;
};

// Runs the reader over bytes held in memory. The abort flag and the progress object live only for
// this call; what they recorded is copied into the result before returning, and the callback
// appends each percentage to the result as it arrives.
std::unique_ptr<ReadResult> Read(const Bytes& bytes, int index = 0, bool preview = false, bool nativeFormat = false) {
  auto r = std::make_unique<ReadResult>();
  TMemoryStream s = StreamOf(bytes);
  r->params.GIFImageIndex = index;
  r->params.NativePixelFormat = nativeFormat;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  progress.OnProgress = [&r](TObject*, int32_t percent) { r->progress.push_back(percent); };
  ReadGIFStream(s, r->bitmap, r->frames, r->params, progress, preview, r->mask, false);
  r->aborted = aborting;
  r->reason = progress.AbortMessage();
  return r;
}

// Gives the colour of a pixel whichever of the three formats the bitmap is in, so that
// expectations need not know the format. Any format other than ie1g and ie8p is read as three-byte
// TRGB.
TRGB PixelRGB(TIEBitmap& b, int x, int y) {
  switch (b.GetPixelFormat()) {
    // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted right by 5.
    // A set bit is white and a clear one black, with no palette involved.
    case ie1g: return (static_cast<uint8_t*>(b.GetScanline(y))[x >> 3] >> (7 - (x & 7)) & 1) ? TRGB{255, 255, 255} : TRGB{};
    case ie8p: return b.GetPaletteColor(static_cast<uint8_t*>(b.GetScanline(y))[x]);
    default: return static_cast<TRGB*>(b.GetScanline(y))[x];
  }
}

std::string DataFile(const std::string& name) { return testsupport::DataFile(name).string(); }

// Both tools are needed, since MagickRead takes the frame's numbers from identify and its pixels
// from convert.
bool HaveMagick() { return testsupport::HaveTool("identify") && testsupport::HaveTool("convert"); }

// ---- the LZW codec ------------------------------------------------------------

TEST(GifLzw, RandomBlocksRoundTrip) {
  // A fixed seed gives the same pixels on every run, so a failure can be repeated.
  std::mt19937 random(75);
  for (int bits : {1, 2, 4, 8})
    // The largest runs past the decoder's 64 KB window more than once.
    for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {33, 17}, {300, 211}, {700, 500}})
      for (bool interlaced : {false, true}) {
        // Names the depth, size and row order in every failure message below, as the loops share
        // the same expectations.
        SCOPED_TRACE(testing::Message() << bits << " bits " << w << "x" << h << (interlaced ? " interlaced" : ""));
        Bytes pixels(size_t(w * h));
        // Runs as well as noise, so that long strings and table clears both occur.
        for (size_t i = 0; i < pixels.size(); ++i)
          pixels[i] = uint8_t((i / 5 % 3 == 0 ? random() : i / 7) & ((1u << bits) - 1));
        TMemoryStream s;
        GIFEncodeLZW(s, h, w, interlaced, pixels.data(), bits);
        const int64_t written = s.Size();
        s.SetPosition(0);
        uint8_t minSize = 0;
        s.Read(&minSize, 1);
        // A 1-bit picture is still stored with a minimum code size of 2, the smallest that GIF
        // allows.
        EXPECT_EQ(minSize, std::max(bits, 2));
        s.SetPosition(0);
        // 0xEE cannot occur in pixels of 1, 2 or 4 bits, so at those depths a pixel the decoder
        // never wrote cannot match by chance.
        Bytes back(pixels.size(), 0xEE);
        GIFDecodeLZW(s, h, w, interlaced, back.data());
        // The decoder has to consume its data up to and including the terminating zero block,
        // because a GIF reader looks for the next block right there.
        EXPECT_EQ(s.Position(), written);
        EXPECT_EQ(back, pixels);
      }
}

// Walks the chain of sub-blocks by their length bytes. Noise is used because it hardly compresses,
// which yields a long chain of full blocks.
TEST(GifLzw, EncoderWritesPacketsOf254Bytes) {
  Bytes noise(size_t(200 * 200));
  std::mt19937 random(3);
  for (uint8_t& v : noise) v = uint8_t(random());
  TMemoryStream s;
  GIFEncodeLZW(s, 200, 200, false, noise.data(), 8);
  const uint8_t* m = static_cast<const uint8_t*>(s.Memory());
  // Offset 0 holds the minimum code size; the first length byte is at offset 1.
  size_t at = 1, blocks = 0;
  while (m[at] != 0) {
    const size_t n = m[at];
    at += 1 + n;
    // The position has already moved on, so a nonzero byte here means the block just measured was
    // not the last. Only the last one may be shorter than 254 bytes.
    if (m[at] != 0) EXPECT_EQ(n, 254u) << "block " << blocks;
    ++blocks;
  }
  // The zero length byte that ended the walk is also the last byte of the stream; nothing may
  // follow it.
  EXPECT_EQ(at + 1, size_t(s.Size()));
  // Guards against a walk that ended early and so compared next to nothing: 40000 bytes of noise
  // need well over 100 * 254 = 25400 bytes.
  EXPECT_GT(blocks, 100u);
}

// One code stream for the decoder with the outcome it should have. An empty list of expected
// pixels means that only the stream position is checked.
struct DecodeCase {
  const char* name;
  Bytes data;
  int w, h;
  bool interlaced;
  bool fails;          // the stream position is put back
  std::vector<int> expected;  // the first pixels, the rest as they were (0xEE)
};

TEST(GifLzw, DecoderCases) {
  std::vector<int> rising;
  for (int i = 0; i < 4000; ++i) rising.push_back(i % 256);
  // At 8 bits the codes 256 and 257 are clear and end, so 258 to 4095 leave room for 3838 strings.
  // The first literal adds none and each later one adds one, which fills the table after 3839
  // literals; 3850 literals run 11 past that point.
  std::vector<int> afterFull(rising.begin(), rising.begin() + 3850);
  // For the interlaced case, six rows of two pixels arrive in the order 0, 4, 2, 1, 3, 5: every
  // eighth row from 0, every eighth from 4, every fourth from 2, then the odd ones. The coded
  // pairs 00, 11, 22, 33, 01, 23 therefore end up, from the top down, as 00, 33, 22, 01, 11, 23.
  const std::vector<DecodeCase> cases = {
      {"min code size 1", ImageData(1, LiteralCodes(2, {1, 2})), 2, 1, false, true, {}},
      {"min code size 10", ImageData(10, LiteralCodes(9, {1, 2})), 2, 1, false, true, {}},
      {"min code size 0", ImageData(0, {0x00}), 2, 1, false, true, {}},
      {"min code size 255", ImageData(255, {0x00}), 2, 1, false, true, {}},
      {"code past the next free", ImageData(2, [] {
         BitPacker b;
         // With a minimum code size of 2, code 4 clears and 5 ends. After the literal 1 the next
         // free code is 6, so 7 refers to a string that cannot exist yet. The pixel decoded before
         // it stays in the output although the decode fails.
         b.Put(4, 3), b.Put(1, 3), b.Put(7, 3), b.Put(5, 3);
         return b.out;
       }()), 3, 1, false, true, {1}},
      // The padding bits of the last byte read as two codes 0; then the data ends.
      {"ends early", ImageData(2, LiteralCodes(2, {1, 2}, 2, false)), 6, 1, false, false, {1, 2, 0, 0, 0xEE, 0xEE}},
      {"over-long", Uncompressed(2, {1, 2, 3, 0, 1, 2, 3, 3, 3}), 2, 2, false, false, {1, 2, 3, 0}},
      // A string code: clear, 1, 6 (= next free: "1 1"), end.
      {"next free code", ImageData(2, [] {
         BitPacker b;
         b.Put(4, 3), b.Put(1, 3), b.Put(6, 3), b.Put(5, 3);
         return b.out;
       }()), 3, 1, false, false, {1, 1, 1}},
      {"interlaced rows", Uncompressed(2, {0, 0, 1, 1, 2, 2, 3, 3, 0, 1, 2, 3}), 2, 6, true, false,
       {0, 0, 3, 3, 2, 2, 0, 1, 1, 1, 2, 3}},
      // Codes go on at 12 bits after the table is full, no clear: decoded, no entry added.
      {"deferred clear", ImageData(8, LiteralCodes(8, afterFull)), 3850, 1, false, false, afterFull},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream s = StreamOf(c.data);
    Bytes out(size_t(c.w * c.h), 0xEE);
    GIFDecodeLZW(s, c.h, c.w, c.interlaced, out.data());
    // A failed decode leaves the stream where it began, and a good one leaves it after the
    // terminator, even when the data hold more pixels than the frame or fewer.
    EXPECT_EQ(s.Position(), c.fails ? 0 : int64_t(c.data.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) ASSERT_EQ(out[i], c.expected[i]) << "pixel " << i;
  }
}

// ---- the reader ----------------------------------------------------------------

// ImageMagick's view of frame n: "w h x y delay disposal" and RGBA bytes.
struct MagickFrame {
  int w = 0, h = 0, x = 0, y = 0, delay = 0, disposal = 0;
  std::string rgba;
};

// Asks ImageMagick for frame n of a file in two runs, one for the numbers and one for the pixels.
// It serves as the independent reference for both the reader and the writer tests.
MagickFrame MagickRead(const std::string& file, int n) {
  MagickFrame m;
  // The suffix [n] selects one frame. The whole argument is quoted, because a shell would
  // otherwise take the brackets for a file name pattern.
  const std::string frame = testsupport::ShellQuote(file + "[" + std::to_string(n) + "]");
  const std::string info = testsupport::RunCommand("identify -format '%w %h %X %Y %T %D' " + frame);
  char disposal[32] = {};
  // %d accepts a leading plus sign, as offsets may be printed with one. %31s leaves room for the
  // terminator in the 32-byte buffer.
  std::sscanf(info.c_str(), "%d %d %d %d %d %31s", &m.w, &m.h, &m.x, &m.y, &m.delay, disposal);
  const std::string d = disposal;
  // Turns the disposal name back into the number stored in the file's control block; any other
  // name, or none, counts as 0.
  m.disposal = d == "None" ? 1 : d == "Background" ? 2 : d == "Previous" ? 3 : 0;
  // With alpha switched on, each pixel has four bytes even in a frame without transparency, which
  // the size checks of the callers rely on.
  m.rgba = testsupport::RunCommand("convert " + frame + " -alpha on rgba:-");
  return m;
}

TEST(GifReader, FramesReadAsImageMagickReadsThem) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  // ImageMagick writes the comment before every frame; the comments of all frames are read.
  struct Row {
    const char* file;
    int frames;
    std::vector<std::string> comments;
  };
  // Each row is a fixture with its frame count and the comment lines expected from it, whichever
  // frame is read.
  for (const Row& row : {Row{"gif_anim5.gif", 5, std::vector<std::string>(5, "five frames")}, Row{"gif_pil_interlaced.gif", 2, {"first"}}})
    for (int n = 0; n < row.frames; ++n) {
      SCOPED_TRACE(testing::Message() << row.file << " frame " << n);
      const std::string file = DataFile(row.file);
      const MagickFrame m = MagickRead(file, n);
      const std::string bytes = testsupport::ReadFileBytes(file);
      auto r = Read(Bytes(bytes.begin(), bytes.end()), n);
      ASSERT_FALSE(r->aborted);
      EXPECT_EQ(r->frames, row.frames);
      EXPECT_EQ(r->params.ImageCount(), row.frames);
      // Text() ends each line with a carriage return and line feed, including the last, so the
      // expected text is built the same way.
      EXPECT_EQ(r->params.GIFComments->Text(), [&] {
        std::string t;
        for (const std::string& c : row.comments) t += c + "\r\n";
        return t;
      }());
      EXPECT_EQ(r->params.GIFXPos, m.x);
      EXPECT_EQ(r->params.GIFYPos, m.y);
      EXPECT_EQ(r->params.GIFDelayTime, m.delay);
      EXPECT_EQ(r->params.GIFAction, m.disposal);
      ASSERT_EQ(r->bitmap.GetWidth(), m.w);
      ASSERT_EQ(r->bitmap.GetHeight(), m.h);
      // Checked before the loop, which indexes into these bytes without further checks.
      ASSERT_EQ(m.rgba.size(), size_t(m.w * m.h * 4));
      bool anyTransparent = false;
      for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
          const uint8_t* e = reinterpret_cast<const uint8_t*>(m.rgba.data()) + (y * m.w + x) * 4;
          // No mask means a fully opaque frame, so it compares as alpha 255.
          const uint8_t alpha = r->mask ? uint8_t(r->mask->GetPixel(x, y)) : 255;
          ASSERT_EQ(alpha, e[3]) << x << "," << y;
          anyTransparent |= e[3] == 0;
          // The colour beneath a transparent pixel is not compared, since it is never seen and the
          // two readers may fill it differently.
          if (e[3] == 0) continue;
          const TRGB c = PixelRGB(r->bitmap, x, y);
          ASSERT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{e[0], e[1], e[2]})) << x << "," << y;
        }
      // A mask is made exactly when some pixel of the frame is transparent; the reference alpha
      // decides which.
      EXPECT_EQ(r->mask != nullptr, anyTransparent);
      // A full read reports these four steps in this order.
      EXPECT_EQ(r->progress, (std::vector<int32_t>{0, 30, 70, 100}));
    }
}

TEST(GifReader, EdgeCases) {
  // Both tables have two entries in r, g, b order. Black and white gives a 1-bit bitmap, while the
  // other pair has to become 24-bit, as ie1g can hold no other colours.
  const std::vector<uint8_t> bw{0, 0, 0, 255, 255, 255};
  const std::vector<uint8_t> notBw{200, 10, 20, 10, 200, 30};
  // Frame 1 carries a transparent control block with delay 77 and disposal 3.
  {
    SCOPED_TRACE("control block before frame 1");
    Frame f0{.w = 2, .h = 1, .pixels = {1, 2}};
    // The flag byte 1 | 3 << 2 = 13 has the transparency bit set and disposal 3 in the bits above
    // it. The frame's single pixel has the transparent index 2, so its mask value must be 0.
    Frame f1{.x = 1, .w = 1, .h = 1, .gce = Gce(1 | 3 << 2, 77, 2), .pixels = {2}};
    const Bytes gif = Gif(2, 1, Ramp(4), {f0, f1});
    // A control block applies only to the frame that follows it, so frame 0 must show the defaults
    // and not the values meant for frame 1.
    auto r0 = Read(gif, 0);
    EXPECT_FALSE(r0->params.GIFTransparent);
    EXPECT_EQ(r0->params.GIFDelayTime, 0);
    EXPECT_EQ(r0->params.GIFAction, 0);
    EXPECT_EQ(r0->mask, nullptr);
    auto r1 = Read(gif, 1);
    EXPECT_TRUE(r1->params.GIFTransparent);
    EXPECT_EQ(r1->params.GIFDelayTime, 77);
    EXPECT_EQ(r1->params.GIFAction, 3);
    ASSERT_NE(r1->mask, nullptr);
    EXPECT_EQ(r1->mask->GetPixel(0, 0), 0u);
    EXPECT_EQ(r1->params.GIFXPos, 1);
    EXPECT_EQ(r1->frames, 2);
  }
  {
    SCOPED_TRACE("two entries, not black and white");
    auto r = Read(Gif(3, 1, notBw, {Frame{.w = 3, .h = 1, .pixels = {0, 1, 0}}}));
    EXPECT_EQ(r->bitmap.GetPixelFormat(), ie24RGB);
    // Entry 1 is r 10, g 200, b 30 in the table, which reads 30, 200, 10 in TRGB order.
    EXPECT_EQ(PixelRGB(r->bitmap, 1, 0), (TRGB{30, 200, 10}));
    EXPECT_EQ(PixelRGB(r->bitmap, 2, 0), (TRGB{20, 10, 200}));
    EXPECT_EQ(r->params.BitsPerSample, 1);
  }
  {
    SCOPED_TRACE("9-pixel bilevel row");
    // Nine pixels need two bytes per row, with pixel 8 in the top bit of the second. Row 1 starts
    // with a set pixel, so rows packed without starting on a new byte would fail here.
    auto r = Read(Gif(9, 2, bw, {Frame{.w = 9, .h = 2, .pixels = {0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}}));
    ASSERT_EQ(r->bitmap.GetPixelFormat(), ie1g);
    EXPECT_EQ(PixelRGB(r->bitmap, 8, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(PixelRGB(r->bitmap, 7, 0), (TRGB{}));
    EXPECT_EQ(PixelRGB(r->bitmap, 0, 1), (TRGB{255, 255, 255}));
    // The seven unused bits at the end of the row have to be zero as well.
    EXPECT_EQ(static_cast<uint8_t*>(r->bitmap.GetScanline(1))[1], 0) << "bits past the width";
  }
  {
    SCOPED_TRACE("transparent frame without transparent pixels");
    // The control block names index 3 as transparent, but the pixels use only 0 and 1. The flag
    // and the colour are still reported; just the mask is left out.
    auto r = Read(Gif(2, 1, Ramp(4), {Frame{.w = 2, .h = 1, .gce = Gce(1, 0, 3), .pixels = {0, 1}}}));
    EXPECT_TRUE(r->params.GIFTransparent);
    EXPECT_EQ(r->mask, nullptr);
    EXPECT_EQ(r->params.GIFTranspColor, (TRGB{165, 62, 121}));
  }
  {
    SCOPED_TRACE("index and transparent index past a local table");
    // The local table has two entries, yet a pixel uses index 3 and the control block names index
    // 9. Both are expected to fall back to entry 0, which is r 200, g 10, b 20.
    Frame f{.w = 3, .h = 1, .localRGB = notBw, .gce = Gce(1, 0, 9), .pixels = {1, 3, 0}};
    auto r = Read(Gif(3, 1, Ramp(4), {f}));
    EXPECT_EQ(PixelRGB(r->bitmap, 1, 0), (TRGB{20, 10, 200}));
    EXPECT_EQ(r->params.GIFTranspColor, (TRGB{20, 10, 200}));
    // The map handed out is the frame's own table of two entries, not the global one of four.
    EXPECT_EQ(r->params.ColorMap.size(), 2u);
  }
  {
    SCOPED_TRACE("palette kept with NativePixelFormat");
    // With the native format asked for, the bitmap keeps the file's indexes and palette instead of
    // being expanded to 24 bits.
    auto r = Read(Gif(2, 1, Ramp(4), {Frame{.w = 2, .h = 1, .pixels = {3, 1}}}), 0, false, true);
    ASSERT_EQ(r->bitmap.GetPixelFormat(), ie8p);
    EXPECT_EQ(static_cast<uint8_t*>(r->bitmap.GetScanline(0))[0], 3);
    EXPECT_EQ(r->bitmap.GetPaletteColor(3), (TRGB{165, 62, 121}));
  }
  {
    SCOPED_TRACE("preview");
    // The screen is 5 x 4 and the frame 2 x 1 at 1, 2, so the frame's size cannot be mistaken for
    // the screen's. A preview fills in the parameters and the frame count but makes no bitmap.
    auto r = Read(Gif(5, 4, Ramp(4), {Frame{.x = 1, .y = 2, .w = 2, .h = 1, .pixels = {3, 1}}}), 0, true);
    EXPECT_FALSE(r->aborted);
    EXPECT_TRUE(r->bitmap.IsEmpty());
    EXPECT_EQ(r->params.Width, 2);
    EXPECT_EQ(r->params.GIFWinWidth, 5);
    EXPECT_EQ(r->params.GIFWinHeight, 4);
    EXPECT_EQ(r->params.GIFYPos, 2);
    EXPECT_EQ(r->frames, 1);
  }
}

TEST(GifReader, PicturesOfManyRowsMatchPillow) {
  if (!pixeltest::HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  // These strings choose how Pillow saves its pictures, once in plain row order and once
  // interlaced.
  const std::vector<std::string> saves = {"GIF P interlace=0", "GIF P interlace=1"};
  const auto truth = pixeltest::PillowPictures(saves);
  for (size_t i = 0; i < saves.size(); ++i) {
    SCOPED_TRACE(saves[i]);
    auto r = Read(Bytes(truth[i].file.begin(), truth[i].file.end()));
    ASSERT_FALSE(r->aborted) << r->reason;
    // Compares the whole picture at once with the pixels Pillow reported for the same file.
    EXPECT_EQ(pixeltest::RGBOf(r->bitmap), truth[i].rgb);
  }
}

// One input with the expected outcome. The frame count is checked for failed reads too: a frame
// whose descriptor has begun is counted even if it cannot be decoded.
struct BadCase {
  const char* name;
  Bytes bytes;
  int index;
  bool aborts;
  int frames;
};

TEST(GifReader, BadInput) {
  const Bytes good = Gif(2, 2, Ramp(4), {Frame{.w = 2, .h = 2, .pixels = {1, 2, 3, 0}}});
  // Keeps the first n bytes. The header and screen descriptor take 13 bytes and the table 12, so 9
  // stops in the screen descriptor, 20 in the table, 25 right after it, and 30 five bytes into the
  // image descriptor.
  auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + long(n)); };
  Bytes chain = Gif(2, 2, Ramp(4), {}, false);
  // Each round appends a complete extension: introducer, label, a one-byte sub-block and the
  // terminator. That makes 100000 bytes of valid blocks without a single image or a trailer.
  for (int i = 0; i < 20000; ++i) chain.insert(chain.end(), {0x21, 0x01, 1, 'x', 0});
  // The claimed area is 65535 * 65535 = 4294836225 pixels, more than a signed 32-bit integer can
  // hold, while the data describe two.
  Bytes huge = Gif(65535, 65535, Ramp(4), {Frame{.w = 65535, .h = 65535, .pixels = {1, 2}}});
  const std::vector<BadCase> cases = {
      {"empty", {}, 0, true, 0},
      {"not GIF", Bytes{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0}, 0, true, 0},
      {"truncated header", cut(9), 0, true, 0},
      {"truncated global table", cut(20), 0, true, 0},
      {"header only", cut(25), 0, true, 0},
      {"truncated descriptor", cut(30), 0, true, 1},
      {"missing trailer", cut(good.size() - 1), 0, false, 1},
      // Nothing decoded is a failure, found in bounded time.
      {"endless extension chain", chain, 0, true, 0},
      {"zero-size frame", Gif(2, 2, Ramp(4), {Frame{.w = 0, .h = 0, .data = ImageData(2, LiteralCodes(2, {}))}}), 0,
       true, 1},
      {"frame outside the screen", Gif(2, 2, Ramp(4), {Frame{.x = 60000, .y = 9, .w = 2, .h = 1, .pixels = {1, 2}}}),
       0, false, 1},
      {"frame index past the count", good, 3, true, 1},
      {"disposal 7", Gif(1, 1, Ramp(4), {Frame{.gce = Gce(7 << 2, 0, 0), .pixels = {1}}}), 0, false, 1},
      {"code past the next free", Gif(2, 1, Ramp(4), {Frame{.w = 2, .h = 1, .data = ImageData(2, [] {
                                                         BitPacker b;
                                                         // Clear, literal 1, then 7 while the next free code
                                                         // is 6. Here the codec's failure has to reach the
                                                         // caller as an abort.
                                                         b.Put(4, 3), b.Put(1, 3), b.Put(7, 3);
                                                         return b.out;
                                                       }())}}),
       0, true, 1},
      {"min code size 10", Gif(2, 1, Ramp(4), {Frame{.w = 2, .h = 1, .data = ImageData(10, {0, 0, 0})}}), 0, true, 1},
      {"65535 x 65535 with a few bytes", huge, 0, true, 1},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Read(c.bytes, c.index);
    EXPECT_EQ(r->aborted, c.aborts);
    EXPECT_EQ(r->frames, c.frames);
    // An abort always comes with a message, as the caller has nothing else to show.
    if (c.aborts) EXPECT_NE(r->reason, "") << "a failure says why";
    if (!c.aborts) EXPECT_FALSE(r->bitmap.IsEmpty()) << "a success has a picture";
  }
  // A frame cut inside its data keeps what was decoded.
  auto r = Read(cut(good.size() - 4));
  EXPECT_FALSE(r->aborted);
  EXPECT_EQ(PixelRGB(r->bitmap, 0, 0), (TRGB{225, 22, 41}));
}

// A frame's claimed size buys nothing until its data show that they decode
// and could fill it. Bytes that are not LZW fail within a few codes, before
// the bitmap or the mask is made; past 2048 x 2048 pixels (or a lowered pixel
// limit) the frame's own sub-blocks must hold a byte per 2731 pixels, however
// much follows them. Within that the header is believed, and a frame cut short
// shows the rows it holds, the rest in entry 0.
TEST(GifReader, AClaimedSizeCostsNothingUntilTheDataDecode) {
  const std::vector<uint8_t> rgb = Ramp(4);
  // The table is r, g, b and TRGB is b, g, r, hence the reversed indexes. This is the colour
  // expected wherever the data gave no pixel.
  const TRGB entry0{rgb[2], rgb[1], rgb[0]};
  std::mt19937 random(11);
  Bytes noise(64 << 10);
  for (uint8_t& b : noise) b = uint8_t(random());
  // A frame of the given size over the given data; the trailer follows.
  auto claiming = [&](int w, int h, const Bytes& data, const std::vector<Frame>& more = {}) {
    std::vector<Frame> frames{Frame{.w = w, .h = h, .gce = Gce(1, 0, 3), .data = data}};
    frames.insert(frames.end(), more.begin(), more.end());
    return Gif(w, h, rgb, frames);
  };
  // A hundred literal codes: real LZW, a hundred pixels.
  const Bytes few = ImageData(2, LiteralCodes(2, std::vector<int>(100, 1)));
  // 300 x 200 noisy indexes other than 0, cut in the middle of their data.
  Bytes indexes(300 * 200);
  // Index 0 is left out, so the first pixel showing entry 0 marks exactly where the decoded data
  // stopped.
  for (uint8_t& i : indexes) i = uint8_t(1 + random() % 3);
  TMemoryStream encoded;
  GIFEncodeLZW(encoded, 200, 300, false, indexes.data(), 2);
  const auto* e = static_cast<const uint8_t*>(encoded.Memory());
  // Half of the coded bytes, ending wherever that falls, without a terminator. The frame made from
  // it has no trailer either.
  const Bytes halfCoded(e, e + encoded.Size() / 2);

  // One claimed size with its data, the pixel limit in force, and either the expected refusal or
  // the expected pixels.
  struct Case {
    const char* name;
    Bytes gif;
    int64_t limit;
    const char* refusal;  // null: read; empty: refused for either reason
    // A read: the index of each pixel as coded, and whether the data end in
    // the middle half of the frame rather than after it.
    std::function<size_t(int64_t)> coded = nullptr;
    bool cut = false;
  };
  // Claiming 10551 x 12332 = 130114932 pixels takes about 47644 bytes at one per 2731. The 64 KB
  // of noise would cover that, so it has to fail in decoding. A hundred codes do not, and the
  // other frame's 64 KB must not be counted for them. 2049 x 2048 lies just over the size that is
  // believed without this test. The last case has 60000 pixels against a limit of 1000, but needs
  // only 22 bytes.
  std::vector<Case> cases = {
      {"64 KB of noise in sub-blocks claiming 10551 x 12332", claiming(10551, 12332, ImageData(8, noise)),
       win::kDefaultImagePixelLimit, "the GIF frame's LZW data cannot be decoded"},
      {"a hundred codes claiming 2049 x 2048", claiming(2049, 2048, few), win::kDefaultImagePixelLimit,
       "the GIF frame is larger than its data could describe"},
      {"a hundred codes claiming 10551 x 12332, 64 KB of another frame after them",
       claiming(10551, 12332, few, {Frame{.data = ImageData(8, noise)}}), win::kDefaultImagePixelLimit,
       "the GIF frame is larger than its data could describe"},
      {"a hundred codes claiming 2048 x 2048", claiming(2048, 2048, few), win::kDefaultImagePixelLimit, nullptr,
       [](int64_t i) { return size_t(i < 100 ? 1 : 0); }},
      {"300 x 200 cut in half past a lowered limit",
       Gif(300, 200, rgb, {Frame{.w = 300, .h = 200, .data = halfCoded}}, false), 1000, nullptr,
       [&](int64_t i) { return size_t(indexes[size_t(i)]); }, true},
  };
  // The JPEG cases need an encoder from outside, so they are added only where the tools are
  // installed.
  if (testsupport::HaveJpegTools()) {
    testsupport::Raster picture{256, 256, 3, {}};
    // Noise at a high quality setting keeps the JPEG large, which the size assertion below depends
    // on.
    for (int i = 0; i < 256 * 256 * 3; ++i) picture.pixels.push_back(uint8_t(random()));
    const std::string jpeg = testsupport::Cjpeg(picture, {"-quality", "95"});
    const Bytes jpegBytes(jpeg.begin(), jpeg.end());
    // Enough to pay for the claim, were it LZW.
    ASSERT_GT(jpegBytes.size(), size_t(10551) * 12332 / 2731);
    // Here the first JPEG bytes stand where the minimum code size and the first block length
    // belong. Either refusal is acceptable, so the expected text is left empty.
    cases.push_back({"JPEG bytes right after the descriptor, claiming 10551 x 12332", claiming(10551, 12332, jpegBytes),
                     win::kDefaultImagePixelLimit, ""});
    cases.push_back({"JPEG bytes in sub-blocks, claiming 10551 x 12332",
                     claiming(10551, 12332, ImageData(8, jpegBytes)), win::kDefaultImagePixelLimit,
                     "the GIF frame's LZW data cannot be decoded"});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Holds for this round only; the previous limit comes back when the object goes out of scope.
    const win::ScopedImagePixelLimit limit(k.limit);
    auto r = Read(k.gif);
    if (k.refusal) {
      EXPECT_TRUE(r->aborted);
      EXPECT_NE(r->reason, "");
      // An empty text accepts any reason, and the check above has already made sure that there is
      // one.
      if (*k.refusal) {
        EXPECT_EQ(r->reason, k.refusal);
      }
      // An empty bitmap shows that the refusal came before any memory was spent on the claimed
      // size.
      EXPECT_TRUE(r->bitmap.IsEmpty()) << r->bitmap.GetWidth() << " x " << r->bitmap.GetHeight() << " was made";
      EXPECT_EQ(r->mask, nullptr);
      continue;
    }
    ASSERT_FALSE(r->aborted) << r->reason;
    const int w = r->params.Width, h = r->params.Height;
    ASSERT_EQ(r->bitmap.GetWidth(), w);
    ASSERT_EQ(r->bitmap.GetHeight(), h);
    // The pixels as coded up to where the data end, then entry 0.
    auto pixel = [&](int64_t i) { return PixelRGB(r->bitmap, int(i % w), int(i / w)); };
    // Turns an expected index into the colour the bitmap should show, reversing the table's r, g,
    // b into b, g, r.
    auto coded = [&](int64_t i) {
      const size_t entry = k.coded(i);
      return TRGB{rgb[entry * 3 + 2], rgb[entry * 3 + 1], rgb[entry * 3]};
    };
    const int64_t area = int64_t(w) * h;
    // Counts how many pixels from the top agree with the coded ones. Whatever follows must be
    // entry 0 throughout, so neither stray pixels nor leftover memory can pass.
    int64_t end = 0;
    while (end < area && pixel(end) == coded(end)) ++end;
    for (int64_t i = end; i < area; ++i) ASSERT_EQ(pixel(i), entry0) << "pixel " << i << " of " << area;
    if (k.cut) {
      // Half the bytes of evenly noisy data hold roughly half the pixels. Of 60000, the end must
      // therefore lie between 15000 and 45000; an exact count would tie the test to the encoder's
      // code lengths.
      EXPECT_GT(end, area / 4);
      EXPECT_LT(end, area * 3 / 4);
    } else {
      // The expected indexes include the entry 0 fill here, so a correct picture agrees to its
      // last pixel.
      EXPECT_EQ(end, area);
    }
  }
}

// ---- the writer -----------------------------------------------------------------

Bytes Write(TIEBitmap& bitmap, TIOParamsVals& params, bool* aborted = nullptr) {
  // Writes the bitmap to memory and returns whatever reached the stream, also after an abort, so
  // that a test can look at partial output. Callers that do not care about the abort pass no
  // pointer.
  TMemoryStream s;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WriteGIFStream(s, bitmap, params, progress);
  if (aborted) *aborted = aborting;
  const uint8_t* m = static_cast<const uint8_t*>(s.Memory());
  return Bytes(m, m + s.Size());
}

// Pillow's palette-mode view of the frame's own box: "w h transparency" then
// per pixel "index r g b" (Pillow grows the picture to hold an offset frame).
const char* const kPillowSource = R"PY(
import io
from PIL import Image
def run(data, arg):
    im = Image.open(io.BytesIO(data))
    box = im.tile[0][1]
    im.load()
    im = im.crop(box)
    pal = im.getpalette()
    out = ["%d %d %s %s" % (im.size[0], im.size[1], im.info.get("transparency", -1), im.mode)]
    for i in im.getdata():
        out.append("%d %d %d %d" % (i, pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]))
    return "\n".join(out)
)PY";

TEST(GifWriter, PillowAndImageMagickReadWhatWeWrite) {
  // The depth is the one asked for in the parameters. With alpha the file may need one bit more,
  // as the transparent index takes an entry of its own.
  struct Case {
    const char* name;
    TIEPixelFormat format;
    int bits;
    bool alpha;
  };
  const std::vector<Case> cases = {
      {"24-bit with alpha at 8 bits", ie24RGB, 8, true}, {"24-bit at 4 bits", ie24RGB, 4, false},
      {"1-bit", ie1g, 1, false},                         {"1-bit with alpha", ie1g, 1, true},
      {"palette source", ie8p, 8, false},
  };
  std::vector<imgtest::PythonJob> jobs;
  std::vector<std::vector<TRGB>> colours;
  // These three lists grow by one element per case and are indexed like the cases, so that a
  // single Python run at the end can check all the files.
  std::vector<std::vector<bool>> transparent;
  // A width of 13 is no multiple of 8, so the 1-bit rows end in the middle of a byte.
  const int w = 13, h = 9;
  for (const Case& c : cases) {
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(w, h, c.format));
    std::vector<TRGB> want;
    std::vector<bool> clear;
    if (c.format == ie8p)
      for (int i = 0; i < 256; ++i) b.SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Gives seven values, 0 to 6, which change along both axes. Seven colours fit the 4-bit
        // case without loss, and a swapped axis or a shifted row would show.
        const int v = (x * 5 + y * 3) % 7;
        if (c.format == ie1g) {
          uint8_t* row = static_cast<uint8_t*>(b.GetScanline(y));
          // The bit is set or cleared explicitly, so the result does not depend on what Allocate
          // left in the row.
          if (v & 1) row[x >> 3] |= uint8_t(0x80 >> (x & 7)); else row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
        } else if (c.format == ie8p) {
          static_cast<uint8_t*>(b.GetScanline(y))[x] = uint8_t(v * 30);
        } else {
          static_cast<TRGB*>(b.GetScanline(y))[x] = TRGB{uint8_t(v * 30), uint8_t(v * 11), uint8_t(200 - v * 20)};
        }
        // Read back from the source bitmap, so the expectation is in the same TRGB form for all
        // three formats.
        want.push_back(PixelRGB(b, x, y));
        clear.push_back(c.alpha && v == 3);
      }
    // Clear pixels get alpha 40 and not 0: GIF has no partial transparency, and the writer is
    // expected to turn such a low alpha into fully clear.
    if (c.alpha)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          static_cast<uint8_t*>(b.GetAlphaChannel()->GetScanline(y))[x] = clear[size_t(y * w + x)] ? 40 : 255;
    TIOParamsVals p;
    p.BitsPerSample = c.bits;
    p.GIFXPos = 4;
    // 300 does not fit in one byte. It is stored low byte first as 44, 1, which the descriptor
    // check below expects.
    p.GIFYPos = 300;
    p.GIFDelayTime = 123;
    p.GIFAction = 3;
    p.GIFTranspColor = TRGB{1, 2, 3};
    // Longer than the 255 bytes a sub-block can hold, so the writer has to split it.
    p.GIFComments->Add(std::string(300, 'c'));
    p.GIFComments->Add("");
    p.GIFComments->Add("zwei");
    // Starts as true so that the assertion below passes only if Write really stored its result.
    bool aborted = true;
    const Bytes gif = Write(b, p, &aborted);
    ASSERT_FALSE(aborted) << c.name;
    // Two colours and a transparent index make three entries, which takes 2 bits. At 4 and 8 bits
    // the colours here leave a slot free, so the depth stays as asked.
    const int bits = c.bits == 1 && c.alpha ? 2 : c.bits;
    // The byte layout: screen descriptor, table, control extension, descriptor.
    ASSERT_GT(gif.size(), size_t(13 + (3 << bits) + 18)) << c.name;
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    EXPECT_EQ(gif[6] | gif[7] << 8, w);
    // The top bit announces a global table, and the depth less one appears twice, as colour
    // resolution and as table size. For 4 bits that is 0x80 | 0x30 | 3 = 0xB3.
    EXPECT_EQ(gif[10], 0x80 | (bits - 1) << 4 | (bits - 1)) << c.name;
    // Offset of the control extension: 13 bytes of header and screen descriptor, then three bytes
    // for each of the 1 << bits entries, which makes 61 for 4 bits.
    const size_t g = 13 + (size_t(3) << bits);
    const Bytes gce(gif.begin() + long(g), gif.begin() + long(g + 8));
    // With alpha the transparent index is the last entry. Without it the flag is off and the index
    // byte means nothing, so whatever was written is accepted.
    const int slot = c.alpha ? (1 << bits) - 1 : gce[6];
    EXPECT_EQ(gce, Gce((c.alpha ? 1 : 0) | 3 << 2, 123, slot)) << c.name;
    if (c.alpha) {
      // The file stores red first, so TRGB{1, 2, 3}, whose red is 3, has 3 in its first byte and 1
      // in its third.
      EXPECT_EQ(gif[13 + slot * 3], 3) << "the reserved slot holds GIFTranspColor";
      EXPECT_EQ(gif[13 + slot * 3 + 2], 1);
    }
    const Bytes desc(gif.begin() + long(g + 8), gif.begin() + long(g + 18));
    // Position 4, 300 and the size, each in two bytes with the low one first. The final 0 says
    // that there is no local table and no interlacing.
    EXPECT_EQ(desc, (Bytes{0x2C, 4, 0, 44, 1, w, 0, h, 0, 0})) << c.name;
    // The comment extension: 255 + 45 bytes of the long line, none for the empty one, then "zwei".
    const std::string tail(gif.end() - (2 + 1 + 255 + 1 + 45 + 1 + 4 + 1 + 1), gif.end());
    EXPECT_EQ(tail, "\x21\xFE\xFF" + std::string(255, 'c') + "\x2D" + std::string(45, 'c') + "\x04zwei" +
                        std::string(1, '\0') + "\x3B");
    jobs.push_back({std::string(gif.begin(), gif.end()), ""});
    colours.push_back(want);
    transparent.push_back(clear);
    // A read-back through our reader keeps the frame's parameters.
    auto r = Read(gif);
    EXPECT_EQ(r->params.GIFXPos, 4);
    EXPECT_EQ(r->params.GIFYPos, 300);
    EXPECT_EQ(r->params.GIFDelayTime, 123);
    EXPECT_EQ(r->params.GIFAction, 3);
    // The file holds three sub-blocks, of 255, 45 and 4 bytes, and the count agrees with those. It
    // is not the three strings passed in, since the empty one left nothing in the file.
    EXPECT_EQ(r->params.GIFComments->Count(), 3) << c.name;
    if (c.alpha) EXPECT_EQ(r->params.GIFTranspColor, (TRGB{1, 2, 3}));
    if (HaveMagick()) {
      testsupport::TempDir dir;
      testsupport::WriteFileBytes(dir / "w.gif", std::string(gif.begin(), gif.end()));
      const MagickFrame m = MagickRead((dir / "w.gif").string(), 0);
      EXPECT_EQ(m.delay, 123);
      EXPECT_EQ(m.disposal, 3);
      EXPECT_EQ(m.x, 4);
      EXPECT_EQ(m.y, 300);
      ASSERT_EQ(m.rgba.size(), size_t(w * h * 4));
      for (size_t i = 0; i < want.size(); ++i) {
        const uint8_t* e = reinterpret_cast<const uint8_t*>(m.rgba.data()) + i * 4;
        ASSERT_EQ(e[3], transparent.back()[i] ? 0 : 255) << c.name << " pixel " << i;
        // Only visible pixels have a colour to compare.
        if (e[3] != 0) ASSERT_EQ((std::array<int, 3>{e[0], e[1], e[2]}),
                                 (std::array<int, 3>{want[i].r, want[i].g, want[i].b})) << c.name << " pixel " << i;
      }
    }
  }
  // The checks above have already run, so the test ends here quietly instead of being reported as
  // skipped.
  if (!testsupport::HaveTool("/usr/bin/python3")) return;
  const std::vector<std::string> out = imgtest::RunPythonEach(kPillowSource, jobs, "/usr/bin/python3");
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    std::istringstream in(out[k]);
    // -1 stands for a file without a transparent index and equals no pixel's index, so every pixel
    // then counts as visible.
    int pw = 0, ph = 0, transparency = -1;
    std::string mode;
    in >> pw >> ph >> transparency >> mode;
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    for (size_t i = 0; i < colours[k].size(); ++i) {
      int index = 0, r = 0, g = 0, b = 0;
      in >> index >> r >> g >> b;
      // Checks both directions: clear pixels use the reserved index, and no visible pixel does,
      // even one of a similar colour.
      ASSERT_EQ(index == transparency, transparent[k][i]) << "pixel " << i;
      if (index != transparency)
        ASSERT_EQ((std::array<int, 3>{r, g, b}),
                  (std::array<int, 3>{colours[k][i].r, colours[k][i].g, colours[k][i].b})) << "pixel " << i;
    }
  }
}

// Pillow's reading of a written file: "version duration transparency" and the
// RGBA bytes in hex.
const char* const kPillowRgba = R"PY(
import io
from PIL import Image
def run(data, arg):
    im = Image.open(io.BytesIO(data))
    head = "%s %d %d" % (im.info.get("version", b"?").decode(), im.info.get("duration", 0), im.info.get("transparency", -1))
    return head + "\n" + im.convert("RGBA").tobytes().hex()
)PY";

// What a writer is given comes back as Pillow reads it: the colours of
// pictures that fit the depth asked for (one bit more where the transparent
// index needs it), clear pixels clear, and the GIF version the extensions need.
TEST(GifWriter, PicturesComeBackAsTheyWereGiven) {
  if (!testsupport::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "Pillow is not installed";
  // All 256 entries differ, because red is the index itself, so any two entries that get merged
  // show up as a wrong pixel.
  auto ramp256 = [] {
    std::vector<TRGB> c;
    for (int i = 0; i < 256; ++i) c.push_back(TRGB{uint8_t((i * 7) & 255), uint8_t(255 - i), uint8_t(i)});
    return c;
  };
  auto sixteen = [] {
    std::vector<TRGB> c;
    for (int i = 0; i < 16; ++i) c.push_back(TRGB{uint8_t(i * 16), uint8_t(200 - i * 9), uint8_t(i * i)});
    return c;
  };
  const std::vector<TRGB> blues{{200, 0, 0}, {255, 200, 150}};  // blue, light blue (TRGB is b, g, r)
  // A source picture given by functions of x and y, the depth and version asked for, and the
  // version expected in the file. The two versions differ where the picture needs an extension
  // that GIF87a lacks.
  struct Case {
    const char* name;
    TIEPixelFormat format;  // ie24RGB takes colours[pick]; ie8p has colours as its palette
    int w, h;
    std::vector<TRGB> colours;
    std::function<int(int, int)> pick;
    std::function<bool(int, int)> clear;  // null: no alpha channel
    int bits;
    std::string version = "GIF89a";
    int delay = 0;
    std::string written = "GIF89a";
  };
  // The clear pixels decide how many entries are needed. 16 x 16 picks with the last one clear
  // leave 255 colours, so the transparent index just fits in 256. The 8 x 4 picture uses each of
  // its 16 colours twice and clears only one pixel, so it needs 17 entries and a fifth bit. In the
  // palette case pixel 0, 0 is clear, so entry 0 is unused while entry 255 is taken and must keep
  // its colour.
  const std::vector<Case> cases = {
      {"blue and light blue at 1 bit", ie24RGB, 9, 5, blues, [](int x, int y) { return (x + y) % 2; }, nullptr, 1},
      {"one red colour at 1 bit", ie24RGB, 5, 3, {{30, 20, 220}}, [](int, int) { return 0; }, nullptr, 1},
      {"two-entry palette at 1 bit", ie8p, 7, 3, {{40, 160, 10}, {200, 0, 200}}, [](int x, int) { return x % 2; },
       nullptr, 1},
      {"two colours and clear pixels at 1 bit", ie24RGB, 6, 4, blues, [](int x, int y) { return x * y % 2; },
       [](int x, int) { return x == 0; }, 1},
      {"255 colours and a clear pixel at 8 bits", ie24RGB, 16, 16, ramp256(), [](int x, int y) { return y * 16 + x; },
       [](int x, int y) { return x == 15 && y == 15; }, 8},
      {"16 colours and a clear pixel at 4 bits", ie24RGB, 8, 4, sixteen(), [](int x, int y) { return (y * 8 + x) % 16; },
       [](int x, int y) { return x == 7 && y == 3; }, 4},
      {"palette entry 255 beside clear pixels", ie8p, 16, 16, ramp256(), [](int x, int y) { return y * 16 + x; },
       [](int x, int y) { return x + y == 0; }, 8},
      {"GIF87a with a delay", ie24RGB, 3, 2, blues, [](int x, int) { return x % 2; }, nullptr, 8, "GIF87a", 50},
      {"GIF87a with clear pixels", ie24RGB, 3, 2, blues, [](int x, int) { return x % 2; },
       [](int x, int y) { return x + y == 0; }, 8, "GIF87a"},
      {"GIF87a without extensions", ie24RGB, 3, 2, blues, [](int x, int) { return x % 2; }, nullptr, 8, "GIF87a", 0,
       "GIF87a"},
  };
  std::vector<imgtest::PythonJob> jobs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(c.w, c.h, c.format));
    // The format is part of the loop condition, so the palette is set only for ie8p; 24-bit cases
    // skip the loop.
    for (size_t i = 0; c.format == ie8p && i < c.colours.size(); ++i) b.SetPaletteColor(int32_t(i), c.colours[i]);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        if (c.format == ie8p)
          static_cast<uint8_t*>(b.GetScanline(y))[x] = uint8_t(c.pick(x, y));
        else
          static_cast<TRGB*>(b.GetScanline(y))[x] = c.colours[size_t(c.pick(x, y))];
        // Without a clear function the alpha channel is never asked for, and the file is later
        // expected to have no transparent index.
        if (c.clear) static_cast<uint8_t*>(b.GetAlphaChannel()->GetScanline(y))[x] = c.clear(x, y) ? 0 : 255;
      }
    TIOParamsVals p;
    p.BitsPerSample = c.bits;
    p.GIFVersion = c.version;
    p.GIFDelayTime = c.delay;
    // A GIF87a file reads with no disposal and no comments; that is how it is written back.
    if (c.version == "GIF87a") p.GIFAction = 0;
    bool aborted = true;
    const Bytes gif = Write(b, p, &aborted);
    ASSERT_FALSE(aborted);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), c.written);
    if (c.written == "GIF87a") {
      // The low three bits of the flag byte hold the depth less one; a value of 7 gives 3 << 8 =
      // 768 bytes of table.
      const size_t table = size_t(3) << ((gif[10] & 7) + 1);
      // 0x2C opens an image descriptor. Finding it here shows that no extension was written, as a
      // GIF87a file may contain none.
      EXPECT_EQ(gif[13 + table], 0x2C) << "an image descriptor right after the colour table";
    }
    jobs.push_back({std::string(gif.begin(), gif.end()), ""});
  }
  const std::vector<std::string> out = imgtest::RunPythonEach(kPillowRgba, jobs, "/usr/bin/python3");
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    std::istringstream in(out[k]);
    std::string version, hex;
    int duration = -1, transparency = -2;
    in >> version >> duration >> transparency >> hex;
    EXPECT_EQ(version, c.written);
    // The file counts hundredths of a second and Pillow reports milliseconds, so a delay of 50
    // comes back as 500.
    EXPECT_EQ(duration, c.delay * 10);
    EXPECT_EQ(transparency >= 0, c.clear != nullptr);
    // Four bytes per pixel at two hex digits each. The substrings below rely on this length.
    ASSERT_EQ(hex.size(), size_t(c.w * c.h * 8)) << out[k];
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int at = (y * c.w + x) * 8;
        auto byte = [&](int i) { return std::stoi(hex.substr(size_t(at + i * 2), 2), nullptr, 16); };
        const bool clear = c.clear && c.clear(x, y);
        const TRGB want = c.colours[size_t(c.pick(x, y))];
        const std::array<int, 4> got{byte(0), byte(1), byte(2), byte(3)};
        const std::array<int, 4> expected{want.r, want.g, want.b, 255};
        // For a clear pixel only the alpha matters; a visible one must match in all four values.
        if (clear ? got[3] == 0 : got == expected) continue;
        // Reports the first wrong pixel in detail and only counts the others, so a picture that is
        // wrong throughout does not flood the log.
        if (++wrong == 1)
          ADD_FAILURE() << "first wrong pixel " << x << "," << y << ": " << testing::PrintToString(got) << " for "
                        << (clear ? "a clear pixel" : testing::PrintToString(expected));
      }
    EXPECT_EQ(wrong, 0) << "pixels that differ";
  }
}

// Values the format's 16-bit fields cannot hold are refused before a byte is
// written, with the reason.
TEST(GifWriter, RefusesWhatGifCannotHold) {
  // Each case changes one parameter and leaves the rest at their defaults, so the refusal can only
  // come from that one.
  struct Case {
    const char* name;
    std::function<void(TIOParamsVals&)> set;
  };
  // 65536 is the first value beyond 16 bits, and 8 the first beyond the three bits of the disposal
  // field. Cut down to their fields, both would silently become 0.
  const std::vector<Case> cases = {
      {"x position 65536", [](TIOParamsVals& p) { p.GIFXPos = 65536; }},
      {"negative y position", [](TIOParamsVals& p) { p.GIFYPos = -1; }},
      {"delay 65536", [](TIOParamsVals& p) { p.GIFDelayTime = 65536; }},
      {"negative delay", [](TIOParamsVals& p) { p.GIFDelayTime = -10; }},
      {"disposal 8", [](TIOParamsVals& p) { p.GIFAction = 8; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(3, 2, ie24RGB));
    TIOParamsVals p;
    c.set(p);
    TMemoryStream s;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    // Called directly and not through Write, because the test also needs the abort message.
    WriteGIFStream(s, b, p, progress);
    EXPECT_TRUE(aborting);
    EXPECT_NE(progress.AbortMessage(), "");
    // The values have to be checked before the header goes out, so that a refused picture leaves
    // the stream untouched.
    EXPECT_EQ(s.Size(), 0);
  }
}

TEST(GifWriter, WithoutEncoderAborts) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 2, ie24RGB));
  TIOParamsVals p;
  // The encoder in the parameters and the global default are both taken away, so the writer has
  // none to use.
  p.GIFLZWCompress = nullptr;
  const TGIFLZWCompressProc installed = IEDefGIFLZWCompress;
  IEDefGIFLZWCompress = nullptr;
  bool aborted = false;
  const Bytes gif = Write(b, p, &aborted);
  // The default is shared by the whole program and has to be put back, or later tests that write a
  // GIF would have no encoder.
  IEDefGIFLZWCompress = installed;
  EXPECT_TRUE(aborted);
  // The last byte is the descriptor's flag byte, 0 for no local table and no interlacing. A
  // trailer would have left 0x3B here.
  EXPECT_EQ(gif.back(), 0) << "nothing after the image descriptor";
}

}  // namespace
