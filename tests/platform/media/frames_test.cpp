// The frame getter against ffmpeg's own decoding of the same file, in every
// container it reads: frame 0 is the first picture that decodes, frame k the
// one ffmpeg counts as k, whatever order they are asked in, and no frame past
// the last one ffmpeg decodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/media/avifile.h"
#include "tests/imaging/io/ffmpegfiles.h"
#include "tests/support/testsupport.h"

namespace {

class VideoFrames : public FfmpegFiles {
protected:
  // Mean sample difference between a packed 24-bit DIB (bottom-up rows) and
  // ffmpeg's frame (top row first, blue, green, red); huge when the sizes differ.
  static double MeanDifference(const void* dib, const std::string& ref) {
    win::BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    const int32_t w = h.biWidth, rows = h.biHeight;
    if (h.biBitCount != 24 || w <= 0 || rows <= 0 || ref.size() != size_t(w) * size_t(rows) * 3) return 1e9;
    const auto* pixels = static_cast<const uint8_t*>(dib) + 40;
    const size_t stride = size_t(win::DibRowBytes(w, 24));
    int64_t sum = 0;
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* got = pixels + size_t(rows - 1 - y) * stride;
      const auto* want = reinterpret_cast<const uint8_t*>(ref.data()) + size_t(y) * size_t(w) * 3;
      for (size_t i = 0; i < size_t(w) * 3; ++i) sum += std::abs(int(got[i]) - int(want[i]));
    }
    return double(sum) / double(ref.size());
  }
};

TEST_F(VideoFrames, EveryContainerGivesFfmpegsFramesInAnyOrder) {
  struct Case {
    std::string name, file;
    double tolerance;  // mean sample difference: the colour conversion differs
  };
  // The fuzz target's seeds (fuzz/seeds/README.md says how ffmpeg made them),
  // among them a bare MPEG-1 stream and a transport stream whose frame 0 came
  // back empty, and B frames, which decode out of their order, in every
  // container that holds them.
  const auto seeds = testsupport::DataDir().parent_path().parent_path() / "fuzz" / "seeds" / "avifile";
  std::vector<Case> cases;
  for (const char* seed : {"elementary.m1v", "transport.ts", "program.mpg", "mjpeg.avi", "raw_bgr24.avi", "mpeg4.avi",
                           "quicktime.mov", "wmv.wmv"})
    cases.push_back({seed, (seeds / seed).string(), std::strcmp(seed, "raw_bgr24.avi") == 0 ? 0.0 : 2.0});
  const std::string bFrames = " -g 6 -bf 2 -q:v 4";
  cases.push_back({"MPEG-2 with B frames in a transport stream",
                   Pattern(25, 13, "-c:v mpeg2video" + bFrames + " -f mpegts", "b.ts"), 2.0});
  cases.push_back({"MPEG-2 with B frames in a program stream",
                   Pattern(25, 13, "-c:v mpeg2video" + bFrames + " -f mpeg", "b.mpg"), 2.0});
  cases.push_back(
      {"bare MPEG-2 with B frames", Pattern(25, 13, "-c:v mpeg2video" + bFrames + " -f mpeg2video", "b.m2v"), 2.0});
  cases.push_back({"MPEG-4 with B frames in AVI", Pattern(10, 13, "-c:v mpeg4" + bFrames, "b.avi"), 2.0});
  cases.push_back(
      {"H.264 with B frames in MP4", Pattern(10, 13, "-c:v libx264 -g 6 -bf 2 -pix_fmt yuv420p -f mp4", "b.mp4"), 2.0});

  win::AVIFileInit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::PAVIFILE avi = nullptr;
    ASSERT_EQ(win::AVIFileOpen(&avi, c.file, win::OF_READ, nullptr), win::AVIERR_OK) << win::AVIFileError();
    win::PAVISTREAM stream = nullptr;
    ASSERT_EQ(win::AVIFileGetStream(avi, &stream, win::streamtypeVIDEO, 0), win::AVIERR_OK);
    win::AVISTREAMINFO info;
    ASSERT_EQ(win::AVIStreamInfo(stream, &info, sizeof info), win::AVIERR_OK);
    const auto frames = win::LONG(info.dwLength);
    // As many frames as ffmpeg decodes.
    const std::vector<std::string> truth = FfmpegFrames(c.file, info.rcFrame.Right, info.rcFrame.Bottom);
    ASSERT_GE(frames, 3);
    ASSERT_EQ(truth.size(), size_t(frames));

    win::PGETFRAME getter = win::AVIStreamGetFrameOpen(stream, nullptr);
    ASSERT_NE(getter, nullptr) << win::AVIFileError();
    // Frame 0 first, then every frame from the last back (each a step back),
    // then forwards across the key frames.
    std::vector<win::LONG> order = {0};
    for (win::LONG k = frames - 1; k >= 0; --k) order.push_back(k);
    for (win::LONG k = 1; k < frames; k += 2) order.push_back(k);
    for (win::LONG k : order) {
      SCOPED_TRACE("frame " + std::to_string(k));
      const void* dib = win::AVIStreamGetFrame(getter, k);
      EXPECT_EQ(win::AVIFileError(), "");
      if (dib) {
        // Neighbouring frames of these files differ by as little as 0.4 on
        // the mean: the frame must also be nearer ffmpeg's frame k than any other.
        const double mean = MeanDifference(dib, truth[size_t(k)]);
        EXPECT_LE(mean, c.tolerance);
        for (size_t j = 0; j < truth.size(); ++j) {
          if (j != size_t(k)) {
            EXPECT_LT(mean, MeanDifference(dib, truth[j])) << "nearer ffmpeg's frame " << j;
          }
        }
      } else {
        ADD_FAILURE() << "no frame";
      }
    }
    // Past the end: no frame, and the reason.
    EXPECT_EQ(win::AVIStreamGetFrame(getter, frames), nullptr);
    EXPECT_NE(win::AVIFileError().find("ends"), std::string::npos) << win::AVIFileError();
    win::AVIStreamGetFrameClose(getter);
    win::AVIStreamRelease(stream);
    win::AVIFileRelease(avi);
  }
  win::AVIFileExit();
}

}  // namespace
