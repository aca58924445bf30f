#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/media/avifile.h"
#include "tests/imaging/io/ffmpegfiles.h"
#include "tests/support/testsupport.h"

namespace {

// Video files made by the ffmpeg program: its test pattern, which draws the
// frame's number, at 64 x 48.
class Video : public FfmpegFiles {
protected:
  // Mean and largest sample difference between the target and ffmpeg's frame.
  static void Compare(TIEBitmap& b, const std::string& ref, double& mean, int& largest) {
    mean = 1e9;
    largest = 256;
    if (b.GetWidth() != 64 || b.GetHeight() != 48 || ref.size() != 64 * 48 * 3) return;
    int64_t sum = 0;
    largest = 0;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const TRGB p = b.GetPixel24(x, y);
        const uint8_t* r = reinterpret_cast<const uint8_t*>(ref.data()) + (y * 64 + x) * 3;
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(int((&p.b)[c]) - int(r[c]));
          sum += d;
          largest = std::max(largest, d);
        }
      }
    mean = double(sum) / (64 * 48 * 3);
  }

};

TEST_F(Video, FramesMatchFfmpegInAnyOrder) {
  struct Case {
    const char* name;
    int rate, frames;
    std::string codec;
    double meanTolerance;
    int delay;
  };
  const std::vector<Case> cases = {
      {"raw.avi", 25, 20, "-c:v rawvideo -pix_fmt bgr24", 0.0, 40},
      {"mpeg4.avi", 10, 30, "-c:v mpeg4 -g 10 -bf 0 -q:v 2", 2.0, 100},
      {"mjpeg.avi", 30, 12, "-c:v mjpeg -q:v 2", 2.0, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Pattern(c.rate, c.frames, c.codec, c.name);
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    int finishes = 0;
    io->OnFinishWork = [&](TObject*) { ++finishes; };
    ASSERT_EQ(io->OpenAVIFile(file), c.frames);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().ImageCount(), c.frames);
    EXPECT_EQ(io->Params().AVIFrameDelay, c.delay);
    // Backwards, forwards and across key frames: each frame is the same picture.
    for (int k : {c.frames - 1, 3, 17 % c.frames, 4, 0, 12 % c.frames}) {
      SCOPED_TRACE(k);
      finishes = 0;
      io->LoadFromAVI(k);
      EXPECT_EQ(finishes, 1);
      EXPECT_FALSE(io->Aborting());
      double mean = 0;
      int largest = 0;
      Compare(target, FfmpegFrame(file, k), mean, largest);
      EXPECT_LE(mean, c.meanTolerance);
      if (c.meanTolerance == 0.0) {
        EXPECT_EQ(largest, 0);
      }
    }
    EXPECT_EQ(io->Params().Width, 64);
    EXPECT_EQ(io->Params().Height, 48);
    EXPECT_EQ(io->Params().BitsPerSample, 8);
    EXPECT_EQ(io->Params().SamplesPerPixel, 3);
    // Past the end: nothing loaded, a failure with one finish.
    finishes = 0;
    io->LoadFromAVI(c.frames);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(io->Aborting());
    io->CloseAVIFile();
    finishes = 0;
    io->LoadFromAVI(0);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(io->Aborting());
  }
}

TEST_F(Video, LoadFromFileTakesTheImageIndex) {
  const std::string file = Pattern(25, 10, "-c:v mpeg4 -g 5 -bf 0 -q:v 2", "clip.avi");
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  int finishes = 0;
  io->OnFinishWork = [&](TObject*) { ++finishes; };
  io->Params().SetImageIndex(7);
  io->LoadFromFile(file);
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(io->Params().FileType, ioAVI);
  EXPECT_EQ(io->Params().FileName, file);
  double mean = 0;
  int largest = 0;
  Compare(target, FfmpegFrame(file, 7), mean, largest);
  EXPECT_LE(mean, 2.0);
}

TEST_F(Video, BadFilesFailCleanly) {
  const std::string good = Pattern(25, 20, "-c:v mpeg4 -g 5 -bf 0", "good.avi");
  const std::string bytes = testsupport::ReadFileBytes(good);
  testsupport::WriteFileBytes(dir_ / "cut.avi", bytes.substr(0, bytes.size() / 3));
  std::string corrupt = bytes;
  for (size_t i = 200; i < corrupt.size(); i += 7) corrupt[i] = char(corrupt[i] ^ 0x5A);
  testsupport::WriteFileBytes(dir_ / "corrupt.avi", corrupt);
  testsupport::WriteFileBytes(dir_ / "junk.avi", std::string(4096, 'x'));
  testsupport::WriteFileBytes(dir_ / "empty.avi", "");
  const std::string sound = Make("sound.avi", "-f lavfi -i sine=duration=1");
  for (const std::string name : {"cut.avi", "corrupt.avi", "junk.avi", "empty.avi", "sound.avi", "missing.avi"}) {
    SCOPED_TRACE(name);
    const std::string file = (dir_ / name).string();
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    int finishes = 0;
    io->OnFinishWork = [&](TObject*) { ++finishes; };
    const int32_t frames = io->OpenAVIFile(file);
    if (frames == 0) {
      EXPECT_TRUE(io->Aborting());
    }
    // Every frame the file claims: loaded or failed, never a crash, one finish each.
    for (int32_t k = 0; k < std::min(frames, 40); ++k) {
      finishes = 0;
      io->LoadFromAVI(k);
      EXPECT_EQ(finishes, 1);
    }
    finishes = 0;
    io->LoadFromFile(file);
    EXPECT_EQ(finishes, 1);
  }
  // The files that hold no decodable video at all do not open.
  for (const std::string name : {"junk.avi", "empty.avi", "sound.avi", "missing.avi"}) {
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    EXPECT_EQ(io->OpenAVIFile((dir_ / name).string()), 0) << name;
  }
}

// A failed import says why, in the reader's words, and a load that works
// afterwards forgets the reason.
TEST_F(Video, AFailureCarriesTheReadersReason) {
  const std::string good = Pattern(25, 20, "-c:v mpeg4 -g 5 -bf 0", "good.avi");
  const std::string bytes = testsupport::ReadFileBytes(good);
  testsupport::WriteFileBytes(dir_ / "cut.avi", bytes.substr(0, bytes.size() * 3 / 5));
  testsupport::WriteFileBytes(dir_ / "junk.avi", std::string(4096, 'x'));
  Make("sound.avi", "-f lavfi -i sine=duration=1");
  const struct {
    const char* file;
    int32_t frame;  // asked through the parameters' image index
    const char* reason;
  } cases[] = {
      {"junk.avi", 0, "not a video FFmpeg reads"},
      {"missing.avi", 0, "no such file"},
      {"sound.avi", 0, "no video stream"},
      // The header of a cut file still counts 20 frames; the data ends sooner.
      {"cut.avi", 19, "the video ends after frame "},
      {"good.avi", 20, "frame 20 is not among the video's 20 frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TIEBitmap target;
    target.Allocate(3, 2, ie24RGB);
    auto io = TVovidErIO::CreateFromBitmap(&target);
    int finishes = 0;
    io->OnFinishWork = [&](TObject*) { ++finishes; };
    io->Params().SetImageIndex(c.frame);
    io->LoadFromFile((dir_ / c.file).string());
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(io->Aborting());
    EXPECT_NE(io->AbortMessage().find(c.reason), std::string::npos) << io->AbortMessage();
    EXPECT_EQ(target.GetWidth(), 3);  // nothing was loaded over it
    io->Params().SetImageIndex(0);
    io->LoadFromFile(good);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(io->AbortMessage(), "");
  }
  // A frame asked of no open video.
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  io->LoadFromAVI(0);
  EXPECT_EQ(io->AbortMessage(), "no video is open");
}

TEST_F(Video, WithoutFfmpegAVideoFailsAsAMissingFileDoes) {
  const std::string good = Pattern(25, 6, "-c:v mpeg4 -g 5 -bf 0", "good.avi");
  const std::string missing = (dir_ / "missing.avi").string();
  // The libraries load once per process: the loader is pointed at a name no
  // system has in a process of its own, before anything opened a video.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        win::AVILibraryNames names = win::AVIFileLibraryNames();
        names.Format = "libavformat.so.0-duplexion-absent";
        EXPECT_FALSE(win::AVIFileLoadLibraries(names));
        for (const std::string& file : {good, missing}) {
          SCOPED_TRACE(file);
          TIEBitmap target;
          target.Allocate(3, 2, ie24RGB);
          auto io = TVovidErIO::CreateFromBitmap(&target);
          int finishes = 0;
          io->OnFinishWork = [&](TObject*) { ++finishes; };
          EXPECT_EQ(io->OpenAVIFile(file), 0);
          EXPECT_TRUE(io->Aborting());
          io->LoadFromAVI(0);
          EXPECT_EQ(finishes, 1);
          EXPECT_TRUE(io->Aborting());
          finishes = 0;
          io->LoadFromFile(file);
          EXPECT_EQ(finishes, 1);
          EXPECT_TRUE(io->Aborting());
          EXPECT_EQ(target.GetWidth(), 3);  // nothing was loaded over it
        }
        std::fflush(nullptr);
        std::_Exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
