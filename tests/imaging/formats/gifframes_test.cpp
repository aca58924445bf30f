// The component's composition of a GIF's frames, read in one walk of the
// file: every frame of the GIF fixtures (and of the shared sample files) and
// of small animations built here equals the composition made here of the
// frames as the single-frame reader reads them, one reading of the file per
// frame, by GIF89a's disposals; composing frame k reads about the bytes up to
// it and one count of the rest, not k readings of the file; a stop between
// frames ends the composition; a damaged frame fails only where it is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/giffilter.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/stoptest.h"
#include "tests/support/gifbytes.h"
#include "tests/support/testsupport.h"

namespace {

using giftest::Bytes;
using giftest::Frame;
using giftest::Gce;
using giftest::Gif;

const std::vector<uint8_t> kPalette{200, 100, 50, 30, 60, 250, 10, 220, 90, 250, 250, 5};

// Pixels as blue-green-red with an alpha each, row after row.
struct TPicture {
  int w = 0, h = 0;
  std::vector<TRGB> rgb;
  std::vector<uint8_t> alpha;
  void Make(int width, int height, TRGB colour, uint8_t a) {
    w = width;
    h = height;
    rgb.assign(size_t(w) * h, colour);
    alpha.assign(size_t(w) * h, a);
  }
};

TRGB PixelRGB(TIEBitmap& b, int x, int y) {
  switch (b.GetPixelFormat()) {
    case ie1g:
      return (static_cast<uint8_t*>(b.GetScanline(y))[x >> 3] >> (7 - (x & 7)) & 1) ? TRGB{255, 255, 255} : TRGB{};
    case ie8p: return b.GetPaletteColor(static_cast<uint8_t*>(b.GetScanline(y))[x]);
    default: return static_cast<TRGB*>(b.GetScanline(y))[x];
  }
}

TPicture PictureOf(TIEBitmap& b, const TIEMask* mask) {
  TPicture p;
  p.Make(b.GetWidth(), b.GetHeight(), TRGB{}, 255);
  TIEBitmap* alpha = b.HasAlphaChannel() ? b.GetAlphaChannel() : nullptr;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      p.rgb[size_t(y) * p.w + x] = PixelRGB(b, x, y);
      if (mask) p.alpha[size_t(y) * p.w + x] = uint8_t(mask->GetPixel(x, y));
      if (alpha) p.alpha[size_t(y) * p.w + x] = static_cast<uint8_t*>(alpha->GetScanline(y))[x];
    }
  return p;
}

// Frame k as the single-frame reader reads it, walking the file from its start.
struct TSingle {
  bool ok = false;
  TPicture picture;
  int frames = 0, x = 0, y = 0, screenW = 0, screenH = 0, disposal = 0, delay = 0;
  TRGB background{};
  std::string comments;
};

TSingle ReadSingle(const Bytes& gif, int k) {
  TMemoryStream s;
  s.WriteBuffer(gif.data(), int64_t(gif.size()));
  s.SetPosition(0);
  TIEBitmap bitmap;
  TIOParamsVals p;
  p.GIFImageIndex = k;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  std::unique_ptr<TIEMask> mask;
  TSingle f;
  ReadGIFStream(s, bitmap, f.frames, p, progress, false, mask, false);
  f.ok = !aborting;
  if (!f.ok) return f;
  f.picture = PictureOf(bitmap, mask.get());
  f.x = p.GIFXPos;
  f.y = p.GIFYPos;
  f.screenW = p.GIFWinWidth;
  f.screenH = p.GIFWinHeight;
  f.disposal = p.GIFAction;
  f.delay = p.GIFDelayTime;
  f.background = p.GIFBackground;
  f.comments = p.GIFComments->Text();
  return f;
}

// The pictures of frames 0, 1, ... as GIF89a composes them, each frame read
// alone, up to the first frame the reader refuses. The canvas starts as the
// screen (or the first frame, when larger) in the background colour, clear;
// a frame larger than the canvas enlarges it with opaque background. Before
// a frame, the one before is disposed of: 2 clears its rectangle to the
// background, 3 brings back what it covered. A file of one frame is that frame.
std::vector<TPicture> Sequential(const Bytes& gif) {
  const TSingle first = ReadSingle(gif, 0);
  if (!first.ok) return {};
  if (first.frames == 1) return {first.picture};
  std::vector<TPicture> out;
  TPicture canvas, saved;
  int savedX = 0, savedY = 0;
  int prevX = 0, prevY = 0, prevW = 0, prevH = 0, prevDisposal = 0;
  // The part of a rectangle on the canvas.
  auto clip = [&](int x, int y, int w, int h, int& l, int& t, int& r, int& b) {
    l = std::max(x, 0), t = std::max(y, 0), r = std::min(x + w, canvas.w), b = std::min(y + h, canvas.h);
    return l < r && t < b;
  };
  for (int j = 0; j < first.frames; ++j) {
    const TSingle f = ReadSingle(gif, j);
    if (!f.ok) break;
    int l = 0, t = 0, r = 0, b = 0;
    if (prevDisposal == 2 && clip(prevX, prevY, prevW, prevH, l, t, r, b)) {
      for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) {
          canvas.rgb[size_t(y) * canvas.w + x] = f.background;
          canvas.alpha[size_t(y) * canvas.w + x] = 0;
        }
    } else if (prevDisposal == 3 && saved.w > 0) {
      for (int y = 0; y < saved.h; ++y)
        for (int x = 0; x < saved.w; ++x) {
          canvas.rgb[size_t(savedY + y) * canvas.w + savedX + x] = saved.rgb[size_t(y) * saved.w + x];
          canvas.alpha[size_t(savedY + y) * canvas.w + savedX + x] = saved.alpha[size_t(y) * saved.w + x];
        }
    }
    saved = TPicture{};
    const int w = std::max(f.screenW, f.picture.w), h = std::max(f.screenH, f.picture.h);
    if (canvas.w == 0) {
      canvas.Make(w, h, f.background, 0);
    } else if (canvas.w < w || canvas.h < h) {
      TPicture larger;
      larger.Make(std::max(w, canvas.w), std::max(h, canvas.h), f.background, 255);
      for (int y = 0; y < canvas.h; ++y)
        for (int x = 0; x < canvas.w; ++x) {
          larger.rgb[size_t(y) * larger.w + x] = canvas.rgb[size_t(y) * canvas.w + x];
          larger.alpha[size_t(y) * larger.w + x] = canvas.alpha[size_t(y) * canvas.w + x];
        }
      canvas = larger;
    }
    if (clip(f.x, f.y, f.picture.w, f.picture.h, l, t, r, b)) {
      if (f.disposal == 3) {
        saved.Make(r - l, b - t, TRGB{}, 0);
        savedX = l;
        savedY = t;
      }
      for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) {
          const size_t at = size_t(y) * canvas.w + x, from = size_t(y - f.y) * f.picture.w + (x - f.x);
          if (f.disposal == 3) {
            saved.rgb[size_t(y - t) * saved.w + (x - l)] = canvas.rgb[at];
            saved.alpha[size_t(y - t) * saved.w + (x - l)] = canvas.alpha[at];
          }
          if (f.picture.alpha[from] == 0) continue;
          canvas.rgb[at] = f.picture.rgb[from];
          canvas.alpha[at] = 255;
        }
    }
    prevX = f.x, prevY = f.y, prevW = f.picture.w, prevH = f.picture.h, prevDisposal = f.disposal;
    out.push_back(canvas);
  }
  return out;
}

// Frame k as the component composes it from a stream of the bytes.
struct TComposed {
  int frames = 0;
  bool aborted = false;
  std::string reason, comments;
  int delay = 0;
  TPicture picture;
};

TComposed Compose(const Bytes& gif, int k) {
  TMemoryStream s;
  s.WriteBuffer(gif.data(), int64_t(gif.size()));
  s.SetPosition(0);
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  io->Params().SetImageIndex(k);
  TComposed c;
  c.frames = io->LoadFromStreamGIF(s);
  c.aborted = io->Aborting();
  c.reason = io->AbortMessage();
  c.comments = io->Params().GIFComments->Text();
  c.delay = io->Params().GIFDelayTime;
  if (!c.aborted) c.picture = PictureOf(target, nullptr);
  return c;
}

void ExpectSamePicture(const TPicture& got, const TPicture& want) {
  ASSERT_EQ(got.w, want.w);
  ASSERT_EQ(got.h, want.h);
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x) {
      const size_t at = size_t(y) * want.w + x;
      ASSERT_EQ(got.alpha[at], want.alpha[at]) << "alpha at " << x << "," << y;
      ASSERT_EQ(got.rgb[at], want.rgb[at]) << "colour at " << x << "," << y;
    }
}

Bytes FileBytes(const std::filesystem::path& file) {
  const std::string s = testsupport::ReadFileBytes(file);
  return Bytes(s.begin(), s.end());
}

// Every GIF of the fixtures and of the shared sample files, and animations
// of each disposal after each other one, transparent frames, local tables,
// frames past the screen, comments before, between and after the frames.
TEST(GifFrames, EachFrameEqualsTheFramesComposedOneReadingAtATime) {
  struct Case {
    std::string name;
    Bytes gif;
  };
  std::vector<Case> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(testsupport::DataFile("gif_anim5.gif").parent_path()))
    if (e.path().extension() == ".gif") files.push_back(e.path());
  if (!testsupport::SharedDataDir().empty())
    for (const auto& e : std::filesystem::recursive_directory_iterator(testsupport::SharedDataDir()))
      if (e.is_regular_file() && (e.path().extension() == ".gif" || e.path().extension() == ".GIF"))
        files.push_back(e.path());
  ASSERT_GE(files.size(), 3u);
  for (const auto& f : files) cases.push_back({f.filename().string(), FileBytes(f)});
  constexpr int kNone = 1 << 2, kBackground = 2 << 2, kPrevious = 3 << 2, kTransparent = 1;
  auto pattern = [](int w, int h, int seed) {
    std::vector<int> px;
    for (int i = 0; i < w * h; ++i) px.push_back((i * 7 + i / w + seed) % 4);
    return px;
  };
  const Bytes comment{0x21, 0xFE, 3, 'o', 'n', 'e', 0};
  auto withComments = [&](Bytes gif) {
    // One before the first frame (after the table), one after the last.
    gif.insert(gif.begin() + 13 + long(kPalette.size()), comment.begin(), comment.end());
    gif.insert(gif.end() - 1, comment.begin(), comment.end());
    return gif;
  };
  const std::vector<uint8_t> local{0, 0, 0, 90, 90, 90, 255, 0, 0, 0, 0, 255};
  cases.push_back(
      {"every disposal after every other",
       withComments(Gif(
           7, 5, kPalette,
           {
               Frame{.w = 7, .h = 5, .gce = Gce(kNone, 10, 0), .pixels = pattern(7, 5, 0)},
               Frame{.x = 1, .y = 1, .w = 3, .h = 2, .gce = Gce(kPrevious, 10, 0), .pixels = pattern(3, 2, 1)},
               Frame{.x = 2,
                     .y = 2,
                     .w = 4,
                     .h = 3,
                     .gce = Gce(kBackground | kTransparent, 10, 2),
                     .pixels = pattern(4, 3, 2)},
               Frame{.x = 4, .y = 0, .w = 3, .h = 3, .gce = Gce(kPrevious, 10, 0), .pixels = pattern(3, 3, 3)},
               Frame{.x = 0,
                     .y = 3,
                     .w = 5,
                     .h = 2,
                     .localRGB = local,
                     .gce = Gce(kBackground, 10, 0),
                     .pixels = pattern(5, 2, 0)},
               Frame{.x = 6, .y = 4, .gce = Gce(0, 10, 0), .pixels = {1}},
               Frame{.x = 3, .y = 1, .w = 2, .h = 2, .gce = Gce(kNone | kTransparent, 10, 1), .pixels = {1, 2, 3, 1}},
           }))});
  cases.push_back(
      {"frames past the screen, disposal 3 over its edge",
       Gif(4, 3, kPalette,
           {
               Frame{.w = 3, .h = 2, .gce = Gce(kPrevious | kTransparent, 10, 3), .pixels = pattern(3, 2, 1)},
               Frame{.x = 2, .y = 1, .w = 6, .h = 2, .gce = Gce(kPrevious, 10, 0), .pixels = pattern(6, 2, 2)},
               Frame{.w = 2, .h = 5, .interlaced = true, .gce = Gce(kBackground, 10, 0), .pixels = pattern(2, 5, 3)},
               Frame{.x = 1, .y = 1, .gce = Gce(kNone, 10, 0), .pixels = {3}},
           })});
  cases.push_back(
      {"one frame with comments",
       withComments(
           Gif(3, 2, kPalette, {Frame{.w = 3, .h = 2, .gce = Gce(kTransparent, 10, 1), .pixels = pattern(3, 2, 0)}}))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TPicture> truth = Sequential(c.gif);
    const TSingle first = ReadSingle(c.gif, 0);
    ASSERT_FALSE(truth.empty());
    ASSERT_EQ(int(truth.size()), first.frames);
    // One past the last frame composes the last, as it always did.
    for (int k = 0; k <= first.frames; ++k) {
      SCOPED_TRACE(testing::Message() << "frame " << k);
      const TComposed got = Compose(c.gif, k);
      ASSERT_FALSE(got.aborted) << got.reason;
      EXPECT_EQ(got.frames, first.frames);
      // Every comment of the file once, as a reading of one frame finds them.
      EXPECT_EQ(got.comments, first.comments);
      EXPECT_EQ(got.delay, ReadSingle(c.gif, std::min(k, first.frames - 1)).delay);
      ExpectSamePicture(got.picture, truth[size_t(std::min(k, first.frames - 1))]);
    }
  }
}

// n frames of 1 x 1 along the rows of a 64 x 64 screen, in indexes 1 to 3.
Bytes ManyFrames(int n) {
  std::vector<Frame> frames;
  for (int i = 0; i < n; ++i)
    frames.push_back(Frame{.x = i % 64, .y = i / 64 % 64, .gce = Gce(1 << 2, 10, 0), .pixels = {1 + i % 3}});
  return Gif(64, 64, kPalette, frames);
}

TRGB Entry(int index) {
  return TRGB{kPalette[size_t(index) * 3 + 2], kPalette[size_t(index) * 3 + 1], kPalette[size_t(index) * 3]};
}

// The stream's reads are counted: frame k costs one count of the whole file
// (made at frame 0), the bytes up to frame k and what the reader's window
// takes ahead, where composing each frame anew from the file's start read it
// k + 1 times.
TEST(GifFrames, FrameKReadsTheBytesUpToItAndOneCountOfTheFile) {
  constexpr int kFrames = 10000;
  constexpr int64_t kWindow = 65536;
  const Bytes gif = ManyFrames(kFrames);
  const int64_t header = int64_t(Gif(64, 64, kPalette, {}, false).size());
  const int64_t perFrame = (int64_t(gif.size()) - 1 - header) / kFrames;
  ASSERT_GT(int64_t(gif.size()), 3 * kWindow);
  for (int k : {0, 100, kFrames - 1}) {
    SCOPED_TRACE(testing::Message() << "frame " << k);
    stoptest::TWatchedStream s;
    s.WriteBuffer(gif.data(), int64_t(gif.size()));
    s.SetPosition(0);
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    io->Params().SetImageIndex(k);
    EXPECT_EQ(io->LoadFromStreamGIF(s), kFrames);
    ASSERT_FALSE(io->Aborting()) << io->AbortMessage();
    ASSERT_EQ(target.GetWidth(), 64);
    EXPECT_EQ(target.GetPixel24(k % 64, k / 64 % 64), Entry(1 + k % 3));
    const int64_t upToFrame = header + (k + 1) * perFrame;
    EXPECT_LE(s.Taken, int64_t(gif.size()) + upToFrame + 2 * kWindow) << "of " << gif.size();
  }
}

// A stop raised from the progress report of a frame ends the composition
// there: no frame after it is read, nothing more is reported.
TEST(GifFrames, AStopBetweenFramesEndsTheComposition) {
  constexpr int kFrames = 2000;
  const Bytes gif = ManyFrames(kFrames);
  stoptest::TWatchedStream s;
  s.WriteBuffer(gif.data(), int64_t(gif.size()));
  s.SetPosition(0);
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  s.Flag = &io->AbortingFlag();
  io->Params().SetImageIndex(kFrames - 1);
  std::vector<int32_t> reports;
  io->OnProgress = [&](TObject*, int32_t percent) {
    reports.push_back(percent);
    if (percent == 10) io->SetAborting(true);
  };
  io->LoadFromStreamGIF(s);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->AbortMessage(), "stopped by the caller");
  ASSERT_FALSE(reports.empty());
  const auto stop = std::find(reports.begin(), reports.end(), 10);
  ASSERT_NE(stop, reports.end());
  // The finish's 100 may follow.
  EXPECT_LE(reports.end() - stop, 2) << "reports went on to " << reports.back();
  EXPECT_EQ(s.After, 0) << "bytes read after the stop";
}

// A frame cut short in its data shows the rows it holds; one whose
// descriptor is cut short, whose codes are not LZW or that has no pixels is
// refused when it is asked for or composed on the way to a later one, and
// the frames before it load as they would without it.
TEST(GifFrames, ADamagedFrameFailsOnlyWhereItIsComposed) {
  auto frames = [] {
    std::vector<Frame> f;
    for (int i = 0; i < 4; ++i)
      f.push_back(Frame{.x = i % 2 * 2,
                        .y = i / 2 * 2,
                        .w = 2,
                        .h = 2,
                        .gce = Gce(1 << 2, 10, 0),
                        .pixels = {1 + i % 3, 2, 3 - i % 2, 1}});
    return f;
  };
  const Bytes good = Gif(4, 4, kPalette, frames());
  const int64_t frame2 = int64_t(Gif(4, 4, kPalette, {frames()[0], frames()[1]}, false).size()) + 8;
  ASSERT_EQ(good[size_t(frame2)], 0x2C);
  auto cut = [&](int64_t n) { return Bytes(good.begin(), good.begin() + n); };
  auto with = [&](int i, Frame f) {
    std::vector<Frame> all = frames();
    all[size_t(i)] = f;
    return Gif(4, 4, kPalette, all);
  };
  giftest::BitPacker notLzw;
  notLzw.Put(4, 3), notLzw.Put(1, 3), notLzw.Put(7, 3);
  const char* const kLoads = "";
  struct Case {
    const char* name;
    Bytes gif;
    int frames;
    std::vector<std::string> outcome;  // per frame asked for: kLoads, or the refusal
  };
  const std::string descriptor = "the GIF frame's descriptor or colour table is cut short";
  const std::string lzw = "the GIF frame's LZW data cannot be decoded";
  const std::string empty = "the GIF frame is 0 pixels wide or high";
  const std::vector<Case> cases = {
      {"frame 2 cut short in its data", cut(frame2 + 13), 3, {kLoads, kLoads, kLoads, kLoads}},
      {"frame 2 cut short in its descriptor", cut(frame2 + 5), 3, {kLoads, kLoads, descriptor, descriptor}},
      {"frame 2's codes are not LZW",
       with(2, Frame{.x = 0, .y = 2, .w = 2, .h = 2, .data = giftest::ImageData(2, notLzw.out)}),
       4,
       {kLoads, kLoads, lzw, lzw}},
      {"frame 1 has no pixels",
       with(1, Frame{.w = 0, .h = 2, .data = giftest::ImageData(2, giftest::LiteralCodes(2, {}))}),
       4,
       {kLoads, empty, empty, empty}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TPicture> truth = Sequential(c.gif);
    for (int k = 0; k < int(c.outcome.size()); ++k) {
      SCOPED_TRACE(testing::Message() << "frame " << k);
      const TComposed got = Compose(c.gif, k);
      if (!c.outcome[size_t(k)].empty()) {
        EXPECT_TRUE(got.aborted);
        EXPECT_EQ(got.reason, c.outcome[size_t(k)]);
        continue;
      }
      ASSERT_FALSE(got.aborted) << got.reason;
      EXPECT_EQ(got.frames, c.frames);
      ASSERT_LT(size_t(std::min(k, c.frames - 1)), truth.size());
      ExpectSamePicture(got.picture, truth[size_t(std::min(k, c.frames - 1))]);
    }
  }
}

// A graphic control block ends at its terminator whatever its size byte
// says, its fields taken from its first sub-block, as Pillow reads it: the
// frames after one of 3 or 6 bytes, or of two sub-blocks, are all found, each
// with its own delay and disposal.
TEST(GifFrames, ControlBlocksOfOtherSizesEndAtTheirTerminator) {
  const std::vector<Bytes> controls = {
      {0x21, 0xF9, 4, 1 << 2, 10, 0, 0, 0},
      {0x21, 0xF9, 6, 2 << 2, 20, 0, 0, 9, 9, 0},
      {0x21, 0xF9, 3, 3 << 2, 30, 0, 0},
      {0x21, 0xF9, 4, 1 << 2, 40, 0, 0, 2, 7, 7, 0},
  };
  std::vector<Frame> frames;
  for (const Bytes& gce : controls) frames.push_back(Frame{.x = int(frames.size()), .gce = gce, .pixels = {1}});
  const Bytes gif = Gif(4, 1, kPalette, frames);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << k);
    const TSingle f = ReadSingle(gif, k);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.frames, 4);
    EXPECT_EQ(f.delay, 10 * (k + 1));
    EXPECT_EQ(f.disposal, k == 3 ? 1 : k + 1);
    EXPECT_EQ(f.x, k);
    const TComposed c = Compose(gif, k);
    ASSERT_FALSE(c.aborted) << c.reason;
    EXPECT_EQ(c.frames, 4);
    EXPECT_EQ(c.delay, 10 * (k + 1));
  }
}

}  // namespace
