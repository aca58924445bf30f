// HD Photo through the imaging component against jxrlib's own tools: fixtures
// made by JxrEncApp from PNM files written here, and the files we write
// decoded by JxrDecApp back to PNM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iewic.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/exceptions.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/testsupport.h"

namespace {

using namespace pixeltest;
using testsupport::ShellQuote;
namespace fs = std::filesystem;

bool HaveJxrTools() { return testsupport::HaveTool("JxrEncApp") && testsupport::HaveTool("JxrDecApp"); }
#define REQUIRE_JXR()                                                                      \
  if (!HaveJxrTools() || !IEWICAvailable()) GTEST_SKIP() << "libjxr-tools is not installed"

constexpr int32_t kW = 23, kH = 11;

// The known picture: every sample distinct enough that a swapped channel or
// a shifted row shows.
uint8_t Sample(int32_t x, int32_t y, int c) {
  switch (c) {
    case 0: return uint8_t(x * 11);
    case 1: return uint8_t(y * 23);
    default: return uint8_t((x + y) * 7 + 40);
  }
}
uint16_t Sample16(int32_t x, int32_t y) { return uint16_t(x * 2800 + y * 350); }

std::string PNM(int channels, int maxval) {
  std::string s = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(kW) + " " +
                  std::to_string(kH) + "\n" + std::to_string(maxval) + "\n";
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      if (maxval > 255) {
        // JxrEncApp reads 16-bit PNM samples low byte first, against the
        // format's rule: written so, the file holds the intended values.
        const uint16_t v = Sample16(x, y);
        s += char(v & 0xff);
        s += char(v >> 8);
      } else if (channels == 1) {
        s += char(Sample(x, y, 0));
      } else {
        for (int c = 0; c < 3; ++c) s += char(Sample(x, y, c));
      }
    }
  return s;
}

void RunTool(const std::string& command) {
  int status = 0;
  const std::string out = testsupport::RunCommand(command + " 2>&1", &status);
  ASSERT_EQ(status, 0) << command << "\n" << out;
}

Bytes Encode(const testsupport::TempDir& dir, const std::string& pnm, const std::string& ext, const std::string& args) {
  testsupport::WriteFileBytes(dir / ("in." + ext), pnm);
  RunTool("JxrEncApp -i " + ShellQuote((dir / ("in." + ext)).string()) + " -o " + ShellQuote((dir / "in.jxr").string()) +
      " " + args);
  const std::string b = testsupport::ReadFileBytes(dir / "in.jxr");
  return Bytes(b.begin(), b.end());
}

Outcome Load(const Bytes& bytes, TIEBitmap& bitmap, TIOParamsVals& params) {
  return RunReader(bytes, [&](TStream& s, TIECodecProgress& p) { ReadWICStream(s, bitmap, params, false, p); });
}

Bytes Save(TIEBitmap& bitmap, TIOParamsVals& params, bool* aborted = nullptr) {
  TBytesStream stream;
  bool aborting = false;
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WriteWICStream(stream, bitmap, params, progress);
  if (aborted) *aborted = aborting;
  return Bytes(stream.Bytes().begin(), stream.Bytes().begin() + stream.Size());
}

// Largest difference of any 8-bit sample to the known picture, read from
// ie24RGB (blue, green, red) rows.
int MaxErrorBGR(TIEBitmap& bitmap) {
  int worst = 0;
  for (int32_t y = 0; y < kH; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(row[3 * x + 2 - c]) - Sample(x, y, c)));
  }
  return worst;
}

// ---- reading ----------------------------------------------------------------------

struct ReadCase {
  const char* name;
  int channels, maxval;
  const char* encodeArgs;
  bool native;
  TIEPixelFormat format;
  int32_t bitsPerSample, samplesPerPixel;
  int tolerance;
};

TEST(WICRead, FilesOfJxrEncAppDecodeToTheKnownPicture) {
  REQUIRE_JXR();
  const ReadCase cases[] = {
      {"colour lossless", 3, 255, "-q 1", false, ie24RGB, 8, 3, 1},
      {"colour lossless native", 3, 255, "-q 1", true, ie24RGB, 8, 3, 1},
      {"colour lossy", 3, 255, "-q 0.8", false, ie24RGB, 8, 3, 40},
      {"grey native", 1, 255, "-q 1", true, ie8g, 8, 1, 1},
      {"grey as colour", 1, 255, "-q 1", false, ie24RGB, 8, 1, 1},
      {"16-bit grey native", 1, 65535, "-q 1", true, ie16g, 16, 1, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const Bytes file = Encode(dir, PNM(c.channels, c.maxval), c.channels == 1 ? "pgm" : "ppm", c.encodeArgs);
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = c.native;
    const Outcome r = Load(file, bitmap, params);
    ASSERT_FALSE(r.threw);
    ASSERT_FALSE(r.aborted);
    ASSERT_EQ(bitmap.GetPixelFormat(), c.format);
    ASSERT_EQ(bitmap.GetWidth(), kW);
    ASSERT_EQ(bitmap.GetHeight(), kH);
    EXPECT_EQ(params.Width, kW);
    EXPECT_EQ(params.FullHeight, kH);
    EXPECT_EQ(params.BitsPerSample, c.bitsPerSample);
    EXPECT_EQ(params.SamplesPerPixel, c.samplesPerPixel);
    int worst = 0;
    for (int32_t y = 0; y < kH; ++y) {
      auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
      for (int32_t x = 0; x < kW; ++x) {
        if (c.format == ie16g) {
          uint16_t v;
          std::memcpy(&v, row + 2 * x, 2);
          worst = std::max(worst, std::abs(int(v) - int(Sample16(x, y))));
        } else if (c.format == ie8g) {
          worst = std::max(worst, std::abs(int(row[x]) - Sample(x, y, 0)));
        } else if (c.channels == 1) {
          for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(row[3 * x + k]) - Sample(x, y, 0)));
        }
      }
    }
    if (c.format == ie24RGB && c.channels == 3) worst = MaxErrorBGR(bitmap);
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST(WICRead, ResolutionComesFromTheFile) {
  REQUIRE_JXR();
  TIEBitmap source;
  ASSERT_TRUE(source.Allocate(8, 8, ie24RGB));
  TIOParamsVals params;
  params.SetDpiX(300);
  params.SetDpiY(150);
  const Bytes file = Save(source, params);
  TIEBitmap bitmap;
  TIOParamsVals read;
  ASSERT_FALSE(Load(file, bitmap, read).aborted);
  EXPECT_EQ(read.DpiX(), 300);
  EXPECT_EQ(read.DpiY(), 150);
}

// Cut short, damaged, absurd: each a clean abort, never a crash or a throw.
TEST(WICRead, BadFilesAbortCleanly) {
  REQUIRE_JXR();
  testsupport::TempDir dir;
  const Bytes good = Encode(dir, PNM(3, 255), "ppm", "-q 1");
  std::vector<std::pair<std::string, Bytes>> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"signature only", Bytes{'I', 'I', 0xBC, 0x01}});
  cases.push_back({"not HD Photo", Bytes(200, 0x5A)});
  for (size_t cut : {size_t(8), good.size() / 4, good.size() / 2})
    cases.push_back({"cut to " + std::to_string(cut), Bytes(good.begin(), good.begin() + long(cut))});
  // The codestream's size fields, set to 65536 x 65536: the file is far too
  // small to describe that many pixels.
  const std::string sig = "WMPHOTO";
  auto at = std::search(good.begin(), good.end(), sig.begin(), sig.end());
  ASSERT_NE(at, good.end());
  const size_t header = size_t(at - good.begin());
  ASSERT_TRUE(good[header + 10] & 0x80) << "expected the short size fields";
  Bytes absurd = good;
  for (size_t i = 12; i < 16; ++i) absurd[header + i] = 0xFF;
  cases.push_back({"absurd size", absurd});
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(bytes, bitmap, params);
    EXPECT_FALSE(r.threw);
    EXPECT_TRUE(r.aborted);
  }
}

// ---- writing ----------------------------------------------------------------------

TIEBitmap& KnownColour(TIEBitmap& bitmap) {
  bitmap.Allocate(kW, kH, ie24RGB);
  for (int32_t y = 0; y < kH; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) row[3 * x + 2 - c] = Sample(x, y, c);
  }
  return bitmap;
}

TEST(WICWrite, JxrDecAppReadsOurFiles) {
  REQUIRE_JXR();
  struct Case {
    const char* name;
    bool lossless;
    double quality;
    int tolerance;
  };
  const Case cases[] = {{"lossless", true, 0.9, 1}, {"quality 1", false, 1.0, 1}, {"quality 0.7", false, 0.7, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.HDPLossless = c.lossless;
    params.HDPQuality = c.quality;
    bool aborted = true;
    const Bytes file = Save(KnownColour(bitmap), params, &aborted);
    ASSERT_FALSE(aborted);
    testsupport::WriteFileBytes(dir / "ours.wdp", std::string(file.begin(), file.end()));
    RunTool("JxrDecApp -i " + ShellQuote((dir / "ours.wdp").string()) + " -o " + ShellQuote((dir / "out.pnm").string()));
    const std::string pnm = testsupport::ReadFileBytes(dir / "out.pnm");
    const std::string head = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
    ASSERT_EQ(pnm.substr(0, head.size()), head);
    ASSERT_EQ(pnm.size(), head.size() + size_t(kW * kH * 3));
    int worst = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        for (int c2 = 0; c2 < 3; ++c2)
          worst = std::max(worst, std::abs(int(uint8_t(pnm[head.size() + size_t((y * kW + x) * 3 + c2)])) -
                                           Sample(x, y, c2)));
    EXPECT_LE(worst, c.tolerance);
  }
}

// A lower quality must give a smaller file: the setting reaches the codec.
TEST(WICWrite, QualityReachesTheCodec) {
  REQUIRE_JXR();
  TIEBitmap bitmap;
  KnownColour(bitmap);
  TIOParamsVals fine, coarse;
  fine.HDPQuality = 1.0;
  coarse.HDPQuality = 0.3;
  EXPECT_LT(Save(bitmap, coarse).size(), Save(bitmap, fine).size());
}

// Our own files read back in each pixel format the writer takes; CMYK keeps
// the bitmap's convention both ways.
TEST(WICWrite, PixelFormatsRoundTrip) {
  REQUIRE_JXR();
  for (TIEPixelFormat format : {ie1g, ie8g, ie16g, ie24RGB, ieCMYK, ieRGB48}) {
    SCOPED_TRACE(int(format));
    TIEBitmap bitmap;
    ASSERT_TRUE(bitmap.Allocate(kW, kH, format));
    const int32_t rowLen = bitmap.GetRowLen();
    const int32_t used = int32_t((int64_t(kW) * bitmap.GetBitCount() + 7) / 8);
    for (int32_t y = 0; y < kH; ++y) {
      auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
      std::memset(row, 0, size_t(rowLen));
      for (int32_t i = 0; i < used; ++i) row[i] = uint8_t(format == ie1g ? (i * 37 + y * 91) : (i * 7 + y * 29));
      if (format == ie1g && kW % 8) row[used - 1] &= uint8_t(0xFF << (8 - kW % 8));
    }
    TIOParamsVals params;
    params.HDPLossless = true;
    bool aborted = true;
    const Bytes file = Save(bitmap, params, &aborted);
    ASSERT_FALSE(aborted);
    TIEBitmap back;
    TIOParamsVals read;
    read.NativePixelFormat = true;
    ASSERT_FALSE(Load(file, back, read).aborted);
    ASSERT_EQ(back.GetPixelFormat(), format);
    int worst = 0;
    for (int32_t y = 0; y < kH; ++y) {
      auto* a = static_cast<uint8_t*>(bitmap.GetScanline(y));
      std::vector<uint8_t> copy(a, a + used);
      auto* b = static_cast<uint8_t*>(back.GetScanline(y));
      if (format == ie1g && kW % 8) b[used - 1] &= uint8_t(0xFF << (8 - kW % 8));
      for (int32_t i = 0; i < used; ++i) worst = std::max(worst, std::abs(int(copy[size_t(i)]) - int(b[i])));
    }
    EXPECT_LE(worst, format == ie1g ? 0 : 1);
  }
}

TEST(WICWrite, FormatsWithoutALayoutRaise) {
  REQUIRE_JXR();
  for (TIEPixelFormat format : {ie8p, ie32f, ieCIELab, ie32RGB}) {
    TIEBitmap bitmap;
    ASSERT_TRUE(bitmap.Allocate(4, 4, format));
    TIOParamsVals params;
    EXPECT_THROW(Save(bitmap, params), EAssertionFailed) << int(format);
  }
}

TEST(WICRegistry, HDPhotoIsListedWhenTheCodecLoads) {
  REQUIRE_JXR();
  IEFileFormatsFree();
  IERegisterBuiltinFormats();
  EXPECT_EQ(IEFileTypeOfExt(".wdp"), ioHDP);
  EXPECT_EQ(IEFileTypeOfExt("hdp"), ioHDP);
}

}  // namespace
