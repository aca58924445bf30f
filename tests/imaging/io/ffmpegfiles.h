// Video files made by the ffmpeg program from its test pattern, which draws
// the frame's number, at 64 x 48, and ffmpeg's own decoding of a frame.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

class FfmpegFiles : public testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  }
  std::string Make(const std::string& name, const std::string& options) {
    const std::string path = (dir_ / name).string();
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

  testsupport::TempDir dir_;
};
