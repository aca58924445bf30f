// HD Photo through the imaging component against jxrlib's own tools: fixtures
// made by JxrEncApp from PNM files written here, and the files we write
// decoded by JxrDecApp back to PNM.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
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
#include "platform/wic/hdphoto.h"
#include "platform/wic/helperprocess.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/scoped_env.h"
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
  std::atomic<bool> aborting{false};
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

// A bilevel file says whether its 1 is white or black (the low half of the
// image header's fourth byte), and the codec hands the samples over by that
// mark. JxrEncApp writes white-is-1; the same file patched to black-is-1 must
// read as JxrDecApp reads it, and our bilevel file must reach JxrDecApp as
// the picture it was.
TEST(WICBilevel, BothPolaritiesReadAsJxrDecAppReadsThem) {
  REQUIRE_JXR();
  if (!testsupport::HaveTool("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
  testsupport::TempDir dir;
  std::string pbm = "P4\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n";
  const int32_t rowBytes = (kW + 7) / 8;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t i = 0; i < rowBytes; ++i) pbm += char(uint8_t(i * 37 + y * 91));  // PBM: 1 is black
  testsupport::WriteFileBytes(dir / "in.pbm", pbm);
  RunTool("/usr/bin/convert " + ShellQuote((dir / "in.pbm").string()) +
          " -define quantum:polarity=min-is-white -compress none " + ShellQuote((dir / "in.tif").string()));
  RunTool("JxrEncApp -c 1 -i " + ShellQuote((dir / "in.tif").string()) + " -o " +
          ShellQuote((dir / "white1.wdp").string()));
  std::string white1 = testsupport::ReadFileBytes(dir / "white1.wdp");
  const size_t header = white1.find(std::string("WMPHOTO\0", 8));
  ASSERT_NE(header, std::string::npos);
  ASSERT_EQ(white1[header + 11] & 0x0F, 0) << "JxrEncApp no longer writes white-is-1";
  std::string black1 = white1;
  black1[header + 11] = char(black1[header + 11] | 0x0F);
  testsupport::WriteFileBytes(dir / "black1.wdp", black1);

  // Ours, of the picture as the PBM holds it.
  TIEBitmap source;
  source.Allocate(kW, kH, ie1g);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t i = 0; i < rowBytes; ++i)
      static_cast<uint8_t*>(source.GetScanline(y))[i] = uint8_t(~(i * 37 + y * 91));
  TIOParamsVals params;
  params.HDPLossless = true;
  bool aborted = true;
  const Bytes ours = Save(source, params, &aborted);
  ASSERT_FALSE(aborted);
  testsupport::WriteFileBytes(dir / "ours.wdp", std::string(ours.begin(), ours.end()));

  std::vector<fs::path> decoded;
  for (const char* name : {"white1", "black1", "ours"}) {
    RunTool("JxrDecApp -i " + ShellQuote((dir / (std::string(name) + ".wdp")).string()) + " -o " +
            ShellQuote((dir / (std::string(name) + ".tif")).string()));
    decoded.push_back(dir / (std::string(name) + ".tif"));
  }
  const std::vector<testsupport::PilPicture> truth = testsupport::PilDecodeFiles(decoded);
  ASSERT_EQ(truth.size(), 3u);
  const std::string files[] = {white1, black1, std::string(ours.begin(), ours.end())};
  for (size_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(decoded[f].filename().string());
    ASSERT_TRUE(truth[f].ok) << truth[f].error;
    TIEBitmap bitmap;
    TIOParamsVals read;
    const Outcome r = Load(Bytes(files[f].begin(), files[f].end()), bitmap, read);
    ASSERT_FALSE(r.aborted || r.threw);
    ASSERT_EQ(bitmap.GetPixelFormat(), ie1g);
    int32_t wrong = 0, inverted = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const uint8_t ourValue = PixelOf(bitmap, x, y).r;
        wrong += ourValue != truth[f].Rgba(x, y)[0];
        inverted += ourValue != PixelOf(source, x, y).r;
      }
    EXPECT_EQ(wrong, 0);
    if (f != 1) EXPECT_EQ(inverted, 0);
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

// The parameters' EXIF tags go into the file after the codec wrote it: exiftool
// finds them, jxrlib's own decoder still reads the picture, and so do we.
TEST(WICWrite, ExifTagsAreWrittenIntoTheFile) {
  REQUIRE_JXR();
  if (!testsupport::HaveTool("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  testsupport::TempDir dir;
  TIEBitmap bitmap;
  TIOParamsVals params;
  params.HDPLossless = true;
  params.HasExif = true;
  params.ExifMake = "Duplexion Stereo";
  params.ExifModel = "Twin Lens 2";
  params.ExifArtist = "E. Xample";
  bool aborted = true;
  const Bytes file = Save(KnownColour(bitmap), params, &aborted);
  ASSERT_FALSE(aborted);
  testsupport::WriteFileBytes(dir / "exif.wdp", std::string(file.begin(), file.end()));
  const std::string tags = testsupport::RunCommand("exiftool -s -s -s -Make -Model -Artist " +
                                                   ShellQuote((dir / "exif.wdp").string()));
  EXPECT_EQ(tags, "Duplexion Stereo\nTwin Lens 2\nE. Xample\n");
  RunTool("JxrDecApp -i " + ShellQuote((dir / "exif.wdp").string()) + " -o " + ShellQuote((dir / "out.pnm").string()));
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "out.pnm").size(), std::string("P6\n23 11\n255\n").size() + kW * kH * 3);
  TIEBitmap back;
  TIOParamsVals read;
  ASSERT_FALSE(Load(file, back, read).aborted);
  EXPECT_LE(MaxErrorBGR(back), 1);
  EXPECT_EQ(read.ExifMake, "Duplexion Stereo");
  EXPECT_EQ(read.ExifModel, "Twin Lens 2");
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

// ---- the helper process ----------------------------------------------------------

fs::path SourceDir() { return testsupport::DataDir().parent_path().parent_path(); }

// A picture that is not all one value, so that an untouched bitmap is told
// from one that was written to.
void Mark(TIEBitmap& bitmap) {
  ASSERT_TRUE(bitmap.Allocate(3, 2, ie24RGB));
  for (int32_t y = 0; y < 2; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t i = 0; i < 9; ++i) row[i] = uint8_t(1 + i + 9 * y);
  }
}

void ExpectMarked(TIEBitmap& bitmap) {
  ASSERT_EQ(bitmap.GetWidth(), 3);
  ASSERT_EQ(bitmap.GetHeight(), 2);
  ASSERT_EQ(bitmap.GetPixelFormat(), ie24RGB);
  for (int32_t y = 0; y < 2; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(row[i], 1 + i + 9 * y) << y << "," << i;
  }
}

// Points the codec calls at the misbehaving stand-in for as long as it lives.
class FakeHelper {
public:
  explicit FakeHelper(const std::string& mode, int64_t timeoutMs = 60000) : saved_(wic::HDPhotoLimits()) {
    const fs::path fake = fs::absolute(SourceDir() / "tests/imaging/formats/fake_hdphoto_helper.py");
    env_.Set("DUPLEXION_HDPHOTO_HELPER", fake.string());
    env_.Set("FAKE_HDPHOTO_MODE", mode);
    wic::THDPhotoLimits limits = saved_;
    limits.TimeoutMs = timeoutMs;
    wic::SetHDPhotoLimits(limits);
  }
  ~FakeHelper() { wic::SetHDPhotoLimits(saved_); }
  FakeHelper(const FakeHelper&) = delete;
  FakeHelper& operator=(const FakeHelper&) = delete;

private:
  wic::THDPhotoLimits saved_;
  ScopedEnv env_;  // the helper the test program named comes back
};

// The folder a test runs in, put back when it ends.
class ScopedCurrentFolder {
public:
  explicit ScopedCurrentFolder(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
  ~ScopedCurrentFolder() {
    std::error_code ec;
    fs::current_path(saved_, ec);
  }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
  fs::path saved_;
};

// The helper is the absolute path the environment names (the fake helper
// above is named so), else the one beside the running program, and nothing
// else: not a name looked up from the current folder, where anyone may have
// put a program, nor the place the build wrote the helper (this test program
// has none beside it).
TEST(WICHelper, NoHelperIsTakenFromTheCurrentFolderOrTheBuildsPlace) {
  ASSERT_FALSE(fs::exists(fs::path(wic::RunningProgramDir()) / "duplexion-hdphoto"));
  testsupport::TempDir dir;
  const fs::path planted = dir / "duplexion-hdphoto";
  testsupport::WriteFileBytes(planted, "#!/bin/sh\nexit 0\n");
  fs::permissions(planted, fs::perms::owner_all);
  const ScopedCurrentFolder inside(dir.Path());
  const struct {
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"not named", std::nullopt},
      {"named without a folder", "duplexion-hdphoto"},
      {"named from the current folder", "./duplexion-hdphoto"},
      {"named from the folder above", "../" + dir.Path().filename().string() + "/duplexion-hdphoto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env;
    env.Set("DUPLEXION_HDPHOTO_HELPER", c.value);
    EXPECT_EQ(wic::HDPhotoHelperPath(), "");
  }
}

Bytes Fixture(const fs::path& p) {
  const std::string b = testsupport::ReadFileBytes(p);
  return Bytes(b.begin(), b.end());
}

// Files found by fuzzing that crash jxrlib's decoder itself (a segmentation
// fault in the high-pass decoding, a division by zero in its lookup tables).
// Their containers are sound, so they reach the codec, which dies in the
// helper: the viewer's reader fails cleanly and the bitmap stays as it was.
TEST(WICHelper, FilesThatCrashTheCodecFailCleanly) {
  REQUIRE_JXR();
  for (const char* name : {"highpass-run-crashes-codec.jxr", "lookup-tables-divide-by-zero.jxr"}) {
    SCOPED_TRACE(name);
    const Bytes file = Fixture(SourceDir() / "fuzz/findings/hdphoto" / name);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(wic::HDPhotoContainerSound(file.data(), file.size()));
    wic::THDPDecoded decoded;
    std::string why;
    EXPECT_FALSE(wic::DecodeHDPhoto(file.data(), file.size(), 0, uint64_t(win::ImagePixelLimit()), decoded, &why));
    EXPECT_NE(why.find("crashed"), std::string::npos) << why;
    TIEBitmap bitmap;
    Mark(bitmap);
    TIOParamsVals params;
    const Outcome r = Load(file, bitmap, params);
    EXPECT_FALSE(r.threw);
    EXPECT_TRUE(r.aborted);
    ExpectMarked(bitmap);
  }
}

// Whatever the helper does wrong, the reader fails cleanly and writes
// nothing to the bitmap; its one sound answer is read.
TEST(WICHelper, AnyFaultOfTheHelperIsACleanFailure) {
  REQUIRE_JXR();
  const Bytes file = Fixture(testsupport::DataFile("hdphoto/rgb_20x12.wdp"));
  const win::ScopedImagePixelLimit limit(1 << 12);
  struct Case {
    const char* mode;
    int64_t timeoutMs;
  };
  const Case cases[] = {
      {"crash", 60000},          {"hang", 400},           {"garbage", 60000},         {"silent", 60000},
      {"bad-checksum", 60000},   {"cut-short", 60000},    {"trailing-bytes", 60000},  {"rows-too-short", 60000},
      {"unknown-format", 60000}, {"zero-size", 60000},    {"past-the-pixel-limit", 60000},
      {"wrong-kind", 60000},     {"good-reply-bad-exit", 60000}, {"babble", 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FakeHelper fake(c.mode, c.timeoutMs);
    TIEBitmap bitmap;
    Mark(bitmap);
    TIOParamsVals params;
    const Outcome r = Load(file, bitmap, params);
    EXPECT_FALSE(r.threw);
    EXPECT_TRUE(r.aborted);
    ExpectMarked(bitmap);
  }
  FakeHelper fake("good");
  TIEBitmap bitmap;
  TIOParamsVals params;
  params.NativePixelFormat = true;
  ASSERT_FALSE(Load(file, bitmap, params).aborted);
  ASSERT_EQ(bitmap.GetPixelFormat(), ie8g);
  ASSERT_EQ(bitmap.GetWidth(), 2);
  ASSERT_EQ(bitmap.GetHeight(), 1);
  auto* row = static_cast<uint8_t*>(bitmap.GetScanline(0));
  EXPECT_EQ(row[0], 10);
  EXPECT_EQ(row[1], 200);
}

TEST(WICHelper, FaultsWhileWritingAbortAndWriteNothing) {
  REQUIRE_JXR();
  for (const char* mode : {"crash", "hang", "garbage", "good"}) {
    SCOPED_TRACE(mode);
    // "good" answers a decoded frame, which is no encoded file.
    FakeHelper fake(mode, 400);
    TIEBitmap bitmap;
    TIOParamsVals params;
    bool aborted = false;
    const Bytes file = Save(KnownColour(bitmap), params, &aborted);
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(file.empty()) << file.size();
  }
}

// The helper caps its own address space before it reads the request: the
// same decode that runs with room fails, without a reply, when squeezed.
TEST(WICHelper, TheMemoryLimitReachesTheHelper) {
  REQUIRE_JXR();
  const Bytes file = Fixture(testsupport::DataFile("hdphoto/rgb_20x12.wdp"));
  wic::THDPFieldWriter fields;
  fields.U32(0);
  fields.U64(1 << 20);
  const std::vector<uint8_t> request = wic::PackMessage(wic::hdpDecode, fields.Bytes(), file.data(), file.size());
  const std::string helper = wic::HDPhotoHelperPath();
  ASSERT_FALSE(helper.empty());
  const wic::THelperResult roomy = wic::RunHelper(helper, {"--memory-limit=1000000000"}, request, 60000, 1 << 20);
  ASSERT_TRUE(roomy.Succeeded());
  wic::THDPMessageView reply;
  ASSERT_TRUE(wic::UnpackMessage(roomy.Reply.data(), roomy.Reply.size(), reply));
  EXPECT_EQ(reply.Kind, wic::hdpDecodeReply);
  const wic::THelperResult squeezed = wic::RunHelper(helper, {"--memory-limit=4000000"}, request, 60000, 1 << 20);
  EXPECT_FALSE(squeezed.Succeeded());
  EXPECT_FALSE(wic::UnpackMessage(squeezed.Reply.data(), squeezed.Reply.size(), reply) &&
               reply.Kind == wic::hdpDecodeReply);
}

// The framing refuses any message altered in any byte, cut short or grown.
TEST(WICHelper, FramingRefusesAlteredMessages) {
  const uint8_t payload[5] = {1, 2, 3, 4, 5};
  wic::THDPFieldWriter fields;
  fields.U32(7);
  const std::vector<uint8_t> good = wic::PackMessage(wic::hdpDecode, fields.Bytes(), payload, sizeof payload);
  wic::THDPMessageView view;
  ASSERT_TRUE(wic::UnpackMessage(good.data(), good.size(), view));
  EXPECT_EQ(view.Kind, wic::hdpDecode);
  ASSERT_EQ(view.PayloadSize, 5u);
  EXPECT_EQ(view.Payload[4], 5);
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bad = good;
    bad[i] ^= 0x20;
    EXPECT_FALSE(wic::UnpackMessage(bad.data(), bad.size(), view)) << "byte " << i;
  }
  EXPECT_FALSE(wic::UnpackMessage(good.data(), good.size() - 1, view));
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(wic::UnpackMessage(longer.data(), longer.size(), view));
}

TEST(WICRegistry, HDPhotoIsListedWhenTheCodecLoads) {
  REQUIRE_JXR();
  IEFileFormatsFree();
  IERegisterBuiltinFormats();
  EXPECT_EQ(IEFileTypeOfExt(".wdp"), ioHDP);
  EXPECT_EQ(IEFileTypeOfExt("hdp"), ioHDP);
}

}  // namespace
