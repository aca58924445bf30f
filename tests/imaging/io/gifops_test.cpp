// The component's GIF operations with the library's own GIF codec: frames
// composed as ImageMagick's -coalesce composes them, the frame count, the
// frame index and the parameters afterwards, a still GIF without a canvas.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/gifbytes.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

namespace {

class GifOps : public testing::Test {
protected:
  std::unique_ptr<TVovidErIO> MakeIO() {
    auto io = TVovidErIO::CreateFromBitmap(&target_);
    io->OnFinishWork = [this](TObject*) { ++finishes_; };
    return io;
  }
  TIEBitmap target_;
  testsupport::TempDir dir_;
  int finishes_ = 0;
};

// ImageMagick's coalesced frames of the file as RGBA bytes, one string a frame.
std::vector<std::string> Coalesced(const std::string& file, const testsupport::TempDir& dir, int frames) {
  testsupport::RunCommand("convert " + testsupport::ShellQuote(file) + " -coalesce +adjoin rgba:" +
                          testsupport::ShellQuote((dir / "f%d.raw").string()));
  std::vector<std::string> out;
  for (int n = 0; n < frames; ++n) out.push_back(testsupport::ReadFileBytes(dir / ("f" + std::to_string(n) + ".raw")));
  return out;
}

TEST_F(GifOps, ComposedFramesEqualImageMagicksCoalesce) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string file = testsupport::DataFile("gif_anim5.gif").string();
  const std::vector<std::string> truth = Coalesced(file, dir_, 5);
  const int w = 12, h = 10;
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(testing::Message() << "frame " << n);
    finishes_ = 0;
    auto io = MakeIO();
    io->Params().SetImageIndex(n);
    EXPECT_EQ(io->LoadFromFileGIF(file), 5);
    ASSERT_FALSE(io->Aborting());
    EXPECT_EQ(finishes_, 1);
    EXPECT_EQ(io->Params().GIFImageIndex, n);
    EXPECT_EQ(io->Params().ImageIndex(), n);
    EXPECT_EQ(io->Params().GIFAction, 2);
    EXPECT_EQ(io->Params().GIFXPos, 0);
    EXPECT_EQ(io->Params().GIFYPos, 0);
    EXPECT_EQ(io->Params().FileType, ioGIF);
    EXPECT_EQ(io->Params().GIFComments->Count(), 5);
    ASSERT_EQ(target_.GetWidth(), w);
    ASSERT_EQ(target_.GetHeight(), h);
    ASSERT_EQ(target_.GetPixelFormat(), ie24RGB);
    ASSERT_TRUE(target_.HasAlphaChannel());
    ASSERT_EQ(truth[size_t(n)].size(), size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* e = reinterpret_cast<const uint8_t*>(truth[size_t(n)].data()) + (y * w + x) * 4;
        const uint8_t alpha = static_cast<uint8_t*>(target_.GetAlphaChannel()->GetScanline(y))[x];
        ASSERT_EQ(alpha, e[3]) << x << "," << y;
        if (alpha == 0) continue;
        const TRGB c = static_cast<TRGB*>(target_.GetScanline(y))[x];
        ASSERT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{e[0], e[1], e[2]})) << x << "," << y;
      }
  }
}

// Small animations written here, each frame composed and compared with
// ImageMagick's -coalesce of the same file: disposal 3 restores what the frame
// covered, and the palette's colours arrive unchanged through transparent frames.
TEST_F(GifOps, ComposedSmallAnimationsEqualImageMagicksCoalesce) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  using giftest::Frame;
  using giftest::Gce;
  const std::vector<uint8_t> palette{200, 100, 50, 30, 60, 250, 10, 220, 90, 250, 250, 5};
  auto pattern = [](int w, int h) {
    std::vector<int> px;
    for (int i = 0; i < w * h; ++i) px.push_back((i * 7 + i / w) % 4);
    return px;
  };
  constexpr int kNone = 1 << 2, kBackground = 2 << 2, kPrevious = 3 << 2, kTransparent = 1;
  struct Case {
    const char* name;
    int w, h;
    std::vector<Frame> frames;
  };
  const std::vector<Case> cases = {
      {"disposal 3 after an opaque frame", 6, 4,
       {Frame{.w = 6, .h = 4, .gce = Gce(kNone, 10, 0), .pixels = pattern(6, 4)},
        Frame{.x = 1, .y = 1, .w = 3, .h = 2, .gce = Gce(kPrevious, 10, 0), .pixels = std::vector<int>(6, 3)},
        Frame{.x = 5, .y = 3, .gce = Gce(kNone, 10, 0), .pixels = {2}}}},
      // ImageMagick starts from a transparent canvas only when the first frame is transparent.
      {"disposal 3 on the first frame", 4, 3,
       {Frame{.w = 3, .h = 2, .gce = Gce(kPrevious | kTransparent, 10, 3), .pixels = pattern(3, 2)},
        Frame{.x = 3, .y = 2, .gce = Gce(kNone, 10, 0), .pixels = {1}}}},
      {"disposal 3 after disposal 2", 4, 3,
       {Frame{.w = 4, .h = 3, .gce = Gce(kBackground, 10, 0), .pixels = pattern(4, 3)},
        Frame{.x = 1, .y = 1, .w = 2, .h = 2, .gce = Gce(kPrevious, 10, 0), .pixels = {1, 2, 3, 1}},
        Frame{.gce = Gce(kNone, 10, 0), .pixels = {3}}}},
      {"disposal 3 over the screen's edge", 6, 4,
       {Frame{.w = 6, .h = 4, .gce = Gce(kNone, 10, 0), .pixels = pattern(6, 4)},
        Frame{.x = 4, .y = 3, .w = 3, .h = 2, .gce = Gce(kPrevious, 10, 0), .pixels = std::vector<int>(6, 1)},
        Frame{.gce = Gce(kNone, 10, 0), .pixels = {2}}}},
      {"transparent first frame", 4, 3,
       {Frame{.w = 4, .h = 3, .gce = Gce(kNone | kTransparent, 10, 0), .pixels = pattern(4, 3)},
        Frame{.x = 1, .y = 1, .gce = Gce(kNone, 10, 0), .pixels = {3}}}},
      {"transparent frame over an opaque one", 4, 3,
       {Frame{.w = 4, .h = 3, .gce = Gce(kNone, 10, 0), .pixels = pattern(4, 3)},
        Frame{.x = 1, .w = 3, .h = 3, .gce = Gce(kNone | kTransparent, 10, 2), .pixels = {2, 0, 1, 3, 2, 2, 1, 0, 3}}}},
  };
  for (const Case& c : cases) {
    const std::string file = (dir_ / (std::string(c.name) + ".gif")).string();
    const giftest::Bytes bytes = giftest::Gif(c.w, c.h, palette, c.frames);
    testsupport::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
    const int count = int(c.frames.size());
    const std::vector<std::string> truth = Coalesced(file, dir_, count);
    for (int n = 0; n < count; ++n) {
      SCOPED_TRACE(testing::Message() << c.name << ", frame " << n);
      auto io = MakeIO();
      io->Params().SetImageIndex(n);
      EXPECT_EQ(io->LoadFromFileGIF(file), count);
      ASSERT_FALSE(io->Aborting());
      ASSERT_EQ(target_.GetWidth(), c.w);
      ASSERT_EQ(target_.GetHeight(), c.h);
      ASSERT_EQ(truth[size_t(n)].size(), size_t(c.w * c.h * 4));
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          const uint8_t* e = reinterpret_cast<const uint8_t*>(truth[size_t(n)].data()) + (y * c.w + x) * 4;
          const uint8_t alpha =
              target_.HasAlphaChannel() ? static_cast<uint8_t*>(target_.GetAlphaChannel()->GetScanline(y))[x] : 255;
          EXPECT_EQ(alpha, e[3]) << x << "," << y;
          if (alpha == 0 && e[3] == 0) continue;
          const TRGB got = target_.GetPixel24(x, y);
          EXPECT_EQ((std::array<int, 3>{got.r, got.g, got.b}), (std::array<int, 3>{e[0], e[1], e[2]})) << x << "," << y;
        }
    }
  }
}

// A frame larger than the logical screen enlarges the canvas to its own size,
// the new area opaque in the file's background colour; ImageMagick clips at
// the screen instead. Inside the screen both agree.
TEST_F(GifOps, FramesLargerThanTheScreenEnlargeTheCanvas) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string file = testsupport::DataFile("gif_larger.gif").string();
  const std::vector<std::string> truth = Coalesced(file, dir_, 4);
  const int sw = 8, sh = 6;
  const std::array<std::array<int, 2>, 4> sizes{{{8, 6}, {12, 6}, {12, 6}, {12, 9}}};
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(testing::Message() << "frame " << n);
    auto io = MakeIO();
    io->Params().SetImageIndex(n);
    EXPECT_EQ(io->LoadFromFileGIF(file), 4);
    ASSERT_FALSE(io->Aborting());
    ASSERT_EQ(target_.GetWidth(), sizes[size_t(n)][0]);
    ASSERT_EQ(target_.GetHeight(), sizes[size_t(n)][1]);
    ASSERT_EQ(truth[size_t(n)].size(), size_t(sw * sh * 4));
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) {
        const uint8_t* e = reinterpret_cast<const uint8_t*>(truth[size_t(n)].data()) + (y * sw + x) * 4;
        const uint8_t alpha = n == 0 ? 255 : static_cast<uint8_t*>(target_.GetAlphaChannel()->GetScanline(y))[x];
        ASSERT_EQ(alpha, e[3]) << x << "," << y;
        if (alpha == 0) continue;
        const TRGB c = target_.GetPixel24(x, y);
        ASSERT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{e[0], e[1], e[2]})) << x << "," << y;
      }
  }
  // Outside the screen, frame 1 as it is stored, placed at +2+1, up to the
  // canvas's 12 columns; the background colour where no frame drew.
  testsupport::RunCommand("convert " + testsupport::ShellQuote(file + "[1]") + " rgba:" +
                          testsupport::ShellQuote((dir_ / "own1.raw").string()));
  const std::string own = testsupport::ReadFileBytes(dir_ / "own1.raw");
  ASSERT_EQ(own.size(), size_t(12 * 4 * 4));
  auto io = MakeIO();
  io->Params().SetImageIndex(1);
  io->LoadFromFileGIF(file);
  for (int y = 0; y < 6; ++y)
    for (int x = sw; x < 12; ++x) {
      EXPECT_EQ(static_cast<uint8_t*>(target_.GetAlphaChannel()->GetScanline(y))[x], 255) << x << "," << y;
      const TRGB c = target_.GetPixel24(x, y);
      if (y < 1 || y > 4) {
        EXPECT_EQ(c, io->Params().GIFBackground) << x << "," << y;
        continue;
      }
      const uint8_t* e = reinterpret_cast<const uint8_t*>(own.data()) + ((y - 1) * 12 + (x - 2)) * 4;
      EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{e[0], e[1], e[2]})) << x << "," << y;
    }
}

TEST_F(GifOps, StreamLoadOfAnInterlacedTransparentFrame) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string file = testsupport::DataFile("gif_pil_interlaced.gif").string();
  const std::vector<std::string> truth = Coalesced(file, dir_, 2);
  auto io = MakeIO();
  io->Params().SetImageIndex(1);
  std::vector<int32_t> progress;
  io->OnProgress = [&](TObject*, int32_t percent) { progress.push_back(percent); };
  TMemoryStream s;
  s.LoadFromFile(file);
  s.SetPosition(0);
  EXPECT_EQ(io->LoadFromStreamGIF(s), 2);
  ASSERT_FALSE(io->Aborting());
  // Frame 1 of 2 is wanted: one report per frame composed, then the finish's 100.
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 50, 100}));
  ASSERT_EQ(target_.GetWidth(), 9);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const uint8_t* e = reinterpret_cast<const uint8_t*>(truth[1].data()) + (y * 9 + x) * 4;
      ASSERT_EQ(static_cast<uint8_t*>(target_.GetAlphaChannel()->GetScanline(y))[x], e[3]) << x << "," << y;
    }
  EXPECT_EQ(io->Params().GIFImageIndex, 1);
}

TEST_F(GifOps, StillGifKeepsTheReadersPixelFormatAndBackground) {
  // A 2-entry black and white table: the reader's ie1g.
  const std::string bytes = std::string("GIF89a\x03\x00\x01\x00\x80\x01\x00", 13) + std::string("\0\0\0\xff\xff\xff", 6) +
                            std::string("\x2c\0\0\0\0\x03\x00\x01\x00\x00", 10) +
                            // min size 2: clear, 1, 0, clear, 1, end (3 bits each)
                            std::string("\x02\x03\x0c\x98\x02\x00\x3b", 7);
  testsupport::WriteFileBytes(dir_ / "bw.gif", bytes);
  auto io = MakeIO();
  EXPECT_EQ(io->LoadFromFileGIF((dir_ / "bw.gif").string()), 1);
  ASSERT_FALSE(io->Aborting());
  EXPECT_EQ(target_.GetPixelFormat(), ie1g);
  EXPECT_FALSE(target_.HasAlphaChannel());
  EXPECT_EQ(target_.GetWidth(), 3);
  EXPECT_EQ(static_cast<uint8_t*>(target_.GetScanline(0))[0] & 0xE0, 0xA0);
  EXPECT_EQ(io->Background(), TColor(0xFFFFFF)) << "the background index 1 is white";
  EXPECT_EQ(io->Params().FileName, (dir_ / "bw.gif").string());
}

// A frame with no pixels is refused, as ImageMagick and Pillow refuse it,
// whatever the logical screen says.
TEST_F(GifOps, FramesWithoutPixelsAreRefused) {
  using giftest::Frame;
  const std::vector<uint8_t> palette{200, 100, 50, 30, 60, 250, 10, 220, 90, 250, 250, 5};
  const giftest::Bytes nothing = giftest::ImageData(2, giftest::LiteralCodes(2, {}));
  struct Case {
    const char* name;
    giftest::Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"0 x 0 screen and frame", giftest::Gif(0, 0, palette, {Frame{.w = 0, .h = 0, .data = nothing}})},
      {"screen 0 wide, frame 0 high", giftest::Gif(0, 5, palette, {Frame{.w = 3, .h = 0, .data = nothing}})},
      {"2 x 2 screen, 0 x 0 frame", giftest::Gif(2, 2, palette, {Frame{.w = 0, .h = 0, .data = nothing}})},
      {"0 x 0 screen, frame 0 wide before a real one", giftest::Gif(0, 0, palette,
                                                                    {Frame{.w = 0, .h = 4, .data = nothing},
                                                                     Frame{.w = 2, .h = 1, .pixels = {1, 2}}})},
  };
  std::vector<std::filesystem::path> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.push_back(dir_ / (std::string(c.name) + ".gif"));
    testsupport::WriteFileBytes(files.back(), std::string(c.bytes.begin(), c.bytes.end()));
    finishes_ = 0;
    auto io = MakeIO();
    TMemoryStream s;
    s.LoadFromFile(files.back().string());
    s.SetPosition(0);
    io->LoadFromStreamGIF(s);
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(finishes_, 1);
    if (testsupport::HaveTool("identify")) {
      int status = 0;
      testsupport::RunCommand("identify " + testsupport::ShellQuote(files.back().string()) + " 2>&1", &status);
      EXPECT_NE(status, 0) << "ImageMagick reads it";
    }
  }
  if (!testsupport::HavePil()) return;
  const std::vector<testsupport::PilPicture> pil = testsupport::PilDecodeFiles(files);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(pil[i].ok) << cases[i].name << ": Pillow reads it";
}

TEST_F(GifOps, HugeLogicalScreenIsRefused) {
  // A 65535 x 65535 screen and two 1 x 1 frames: the canvas would be 16 GB.
  std::string frame = std::string("\x2c\0\0\0\0\x01\x00\x01\x00\x00", 10) + std::string("\x02\x02\x4c\x01\x00", 5);
  const std::string bytes = std::string("GIF89a\xff\xff\xff\xff\x81\x00\x00", 13) + std::string(12, '\x40') + frame +
                            frame + ";";
  testsupport::WriteFileBytes(dir_ / "huge.gif", bytes);
  auto io = MakeIO();
  io->LoadFromFileGIF((dir_ / "huge.gif").string());
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(finishes_, 1);
}

// A canvas past 2048 x 2048 pixels, the logical screen with every frame placed
// on it, is paid by the LZW data of all the frames at 2731 pixels a byte, the
// most a byte of LZW codes can describe. A screen the frames cannot pay for is
// refused before anything of its size is made; a still picture needs no
// canvas, and one that is paid is composed as any other.
TEST_F(GifOps, ALogicalScreenIsPaidByItsFramesData) {
  using giftest::Frame;
  const std::vector<uint8_t> palette{200, 100, 50, 30, 60, 250, 10, 220, 90, 250, 250, 5};
  std::vector<int> noise(64 * 64);
  uint32_t seed = 7;
  for (int& i : noise) i = int((seed = seed * 1103515245u + 12345u) >> 16) % 4;
  auto tiny = [](int x, int y) { return Frame{.x = x, .y = y, .pixels = {1}}; };
  auto noisyAt = [&](int x, int y) {
    return Frame{.x = x, .y = y, .w = 64, .h = 64, .data = giftest::Uncompressed(2, noise)};
  };
  auto line = [](int w, int h) { return Frame{.w = w, .h = h, .pixels = std::vector<int>(size_t(w) * h, 2)}; };
  // The pixels the frames' data pay for: the bytes inside their sub-blocks,
  // without the length bytes, at 2731 a byte.
  auto paidBy = [](const std::vector<Frame>& frames) {
    int64_t bytes = 0;
    for (const Frame& f : frames) {
      const giftest::Bytes data = f.data.empty() ? giftest::Uncompressed(2, f.pixels) : f.data;
      for (size_t at = 1; data[at] != 0; at += data[at] + 1u) bytes += data[at];
    }
    return bytes * 2731;
  };
  // A noisy frame and a tiny one in the far corner of a screen 4096 wide, as
  // high as their data pay for, and one row higher.
  const int paidHeight = int(paidBy({noisyAt(0, 0), tiny(0, 0)}) / 4096);
  ASSERT_GT(int64_t(4096) * paidHeight, int64_t(2048) * 2048);
  auto paying = [&](int h) { return std::vector<Frame>{noisyAt(0, 0), tiny(4095, h - 1)}; };
  struct Case {
    const char* name;
    int w, h;  // the screen
    std::vector<Frame> frames;
    std::string refused;  // the canvas refused, or empty
  };
  const std::vector<Case> cases = {
      {"one 1 x 1 frame on an 11585 x 11585 screen", 11585, 11585, {tiny(0, 0)}, ""},
      {"two 1 x 1 frames on an 11585 x 11585 screen", 11585, 11585, {tiny(0, 0), tiny(0, 0)}, "11585 x 11585"},
      {"three 1 x 1 frames on a 2049 x 2048 screen", 2049, 2048, {tiny(0, 0), tiny(5, 5), tiny(9, 9)}, "2049 x 2048"},
      {"two 1 x 1 frames on a 2048 x 2048 screen", 2048, 2048, {tiny(0, 0), tiny(2047, 2047)}, ""},
      {"a 4000 x 1 and a 1 x 4000 frame on a 1 x 1 screen", 1, 1, {line(4000, 1), line(1, 4000)}, "4000 x 4000"},
      {"a noisy frame and a tiny one on the screen their data pay for", 4096, paidHeight, paying(paidHeight), ""},
      {"the same frames on a screen one row higher", 4096, paidHeight + 1, paying(paidHeight + 1),
       "4096 x " + std::to_string(paidHeight + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const giftest::Bytes bytes = giftest::Gif(c.w, c.h, palette, c.frames);
    auto io = MakeIO();
    io->Params().SetImageIndex(int32_t(c.frames.size()) - 1);
    TIEMemStream s(bytes.data(), int64_t(bytes.size()));
    finishes_ = 0;
    ASSERT_TRUE(ResetPeakResidentMemory());
    const uint64_t before = PeakResidentMemory();
    ASSERT_GT(before, 0u) << "the peak resident memory cannot be read";
    EXPECT_EQ(io->LoadFromStreamGIF(s), int(c.frames.size()));
    // The peak is kept only as far as the kernel's approximate resident
    // counts go: memory released during the load can bring the reading after
    // below the one before. A fall is no growth, not a wrapped difference.
    const int64_t grown = int64_t(PeakResidentMemory()) - int64_t(before);
    EXPECT_EQ(finishes_, 1);
    if (!c.refused.empty()) {
      ASSERT_TRUE(io->Aborting());
      EXPECT_EQ(io->AbortMessage(), "the GIF animation's screen of " + c.refused +
                                        " pixels is larger than its frames' data could describe");
      EXPECT_LT(grown, int64_t(32) << 20) << "a canvas was made";
      continue;
    }
    ASSERT_FALSE(io->Aborting()) << io->AbortMessage();
    if (c.frames.size() == 1) {
      // A still picture is its frame at its own size.
      EXPECT_EQ(target_.GetWidth(), 1);
      EXPECT_EQ(target_.GetHeight(), 1);
      EXPECT_LT(grown, int64_t(32) << 20) << "a canvas was made";
      continue;
    }
    ASSERT_EQ(target_.GetWidth(), c.w);
    ASSERT_EQ(target_.GetHeight(), c.h);
    // Each frame's pixels where it was placed, the screen elsewhere transparent.
    std::vector<int8_t> drawn(size_t(c.w) * c.h, -1);
    for (const Frame& f : c.frames) {
      const std::vector<int>& pixels = f.data.empty() ? f.pixels : noise;
      for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) drawn[size_t(f.y + y) * c.w + f.x + x] = int8_t(pixels[size_t(y * f.w + x)]);
    }
    for (int y = 0; y < c.h; ++y) {
      const auto* alpha = static_cast<const uint8_t*>(target_.GetAlphaChannel()->GetScanline(y));
      const auto* rgb = static_cast<const TRGB*>(target_.GetScanline(y));
      for (int x = 0; x < c.w; ++x) {
        const int index = drawn[size_t(y) * c.w + x];
        if (alpha[x] != (index < 0 ? 0 : 255)) FAIL() << "alpha " << int(alpha[x]) << " at " << x << "," << y;
        if (index < 0) continue;
        const uint8_t* e = &palette[size_t(index) * 3];
        if (rgb[x].r != e[0] || rgb[x].g != e[1] || rgb[x].b != e[2]) FAIL() << "colour at " << x << "," << y;
      }
    }
  }
}

TEST_F(GifOps, SavedFileLoadsBack) {
  ASSERT_TRUE(target_.Allocate(5, 3, ie24RGB));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) static_cast<TRGB*>(target_.GetScanline(y))[x] = TRGB{uint8_t(x * 50), 9, uint8_t(y * 90)};
  auto io = MakeIO();
  io->Params().BitsPerSample = 8;
  const std::string file = (dir_ / "out.gif").string();
  io->SaveToFile(file);
  ASSERT_FALSE(io->Aborting());
  TIEBitmap back;
  auto reader = TVovidErIO::CreateFromBitmap(&back);
  EXPECT_EQ(reader->LoadFromFileGIF(file), 1);
  ASSERT_EQ(back.GetWidth(), 5);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(static_cast<TRGB*>(back.GetScanline(y))[x], (TRGB{uint8_t(x * 50), 9, uint8_t(y * 90)}));
}

// A picture read from a two-entry palette that is not black and white is
// loaded with BitsPerSample 1; saved again it keeps its two colours, and a
// one-colour picture its one, as Pillow reads both files.
TEST_F(GifOps, TwoColourPicturesSaveWithTheirColours) {
  if (!testsupport::HavePil()) GTEST_SKIP() << "Pillow is not installed";
  using giftest::Frame;
  struct Case {
    const char* name;
    std::vector<uint8_t> palette;
    std::vector<int> pixels;
  };
  const std::vector<Case> cases = {
      {"blue and light blue", {0, 0, 200, 150, 200, 255}, {0, 1, 1, 0, 1, 0}},
      {"red only", {220, 20, 30, 255, 255, 255}, {0, 0, 0, 0, 0, 0}},
  };
  std::vector<std::filesystem::path> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const giftest::Bytes bytes = giftest::Gif(3, 2, c.palette, {Frame{.w = 3, .h = 2, .pixels = c.pixels}});
    files.push_back(dir_ / (std::string(c.name) + ".gif"));
    testsupport::WriteFileBytes(files.back(), std::string(bytes.begin(), bytes.end()));
    auto io = MakeIO();
    io->LoadFromFile(files.back().string());
    ASSERT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().BitsPerSample, 1);
    files.push_back(dir_ / (std::string(c.name) + " saved.gif"));
    io->SaveToFile(files.back().string());
    ASSERT_FALSE(io->Aborting());
  }
  const std::vector<testsupport::PilPicture> pil = testsupport::PilDecodeFiles(files);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(pil[2 * i].ok && pil[2 * i + 1].ok);
    EXPECT_EQ(pil[2 * i + 1].rgba, pil[2 * i].rgba);
  }
}

// A save the GIF writer refuses leaves the file that was there as it was.
TEST_F(GifOps, RefusedSaveLeavesTheFileAlone) {
  ASSERT_TRUE(target_.Allocate(4, 3, ie24RGB));
  target_.Fill(0x336699);
  const std::string file = (dir_ / "kept.gif").string();
  testsupport::WriteFileBytes(file, "what was there");
  auto io = MakeIO();
  io->Params().GIFXPos = 70000;
  io->SaveToFile(file);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(testsupport::ReadFileBytes(file), "what was there");
}

}  // namespace
