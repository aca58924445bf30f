// Video files made by the ffmpeg program from its test pattern, which draws
// the frame's number, at 64 x 48, and ffmpeg's own decoding of a frame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

class FfmpegFiles : public testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  }
  std::string Make(const std::string& name, const std::string& options) {
    std::string path = (dir_ / name).string();
    EXPECT_TRUE(testsupport::RunSucceeds("ffmpeg -v error -y " + options + " " + testsupport::ShellQuote(path) +
                                         " </dev/null"))
        << options;
    return path;
  }
  std::string Pattern(int rate, int frames, const std::string& codec, const std::string& name) {
    return Make(name, "-f lavfi -i testsrc=size=64x48:rate=" + std::to_string(rate) + " -frames:v " +
                          std::to_string(frames) + " " + codec);
  }
  // Frame k as ffmpeg decodes it: rows top first, blue, green, red.
  std::string FfmpegFrame(const std::string& file, int k) {
    return testsupport::RunCommand("ffmpeg -v error -i " + testsupport::ShellQuote(file) + " -vf " +
                                   testsupport::ShellQuote("select=eq(n\\," + std::to_string(k) + ")") +
                                   " -frames:v 1 -f rawvideo -pix_fmt bgr24 - </dev/null");
  }
  // Every frame ffmpeg decodes, in one call, each as FfmpegFrame gives it:
  // passed through as decoded, neither dropped nor repeated for a frame rate.
  std::vector<std::string> FfmpegFrames(const std::string& file, int width, int height) {
    const std::string all = testsupport::RunCommand("ffmpeg -v error -i " + testsupport::ShellQuote(file) +
                                                    " -fps_mode passthrough -f rawvideo -pix_fmt bgr24 - </dev/null");
    const size_t size = size_t(width) * size_t(height) * 3;
    std::vector<std::string> frames;
    for (size_t at = 0; size > 0 && at + size <= all.size(); at += size) frames.push_back(all.substr(at, size));
    return frames;
  }

  testsupport::TempDir dir_;
};
